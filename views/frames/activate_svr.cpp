/*
 * Keeps clients in the order they were added and passes activation to the nearest willing one in
 * either direction.
 */
#include "views/frames/activate_svr.h"

#include <algorithm>

void CActivateSvr::AddClient(IActivateClt* client) {
  if (client) m_clients.push_back(client);
}

void CActivateSvr::RemoveClient(IActivateClt* client) {
  if (!client) return;
  // Drops each entry of this client, so one added twice is gone after a single call.
  m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), client), m_clients.end());
}

bool CActivateSvr::Walk(IActivateClt* from, int step) {
  const auto at = std::find(m_clients.begin(), m_clients.end(), from);
  if (at == m_clients.end() || m_clients.size() <= 1) return false;
  const int n = static_cast<int>(m_clients.size());
  const int start = static_cast<int>(at - m_clients.begin());
  // Adding n keeps the index from going negative: with four clients, stepping back from 0 gives (0
  // - 1 + 4) % 4 = 3.
  for (int i = (start + step + n) % n; i != start; i = (i + step + n) % n) {
    // A client's action may change the list; the walk ends with it.
    IActivateClt* client = m_clients[static_cast<std::size_t>(i)];
    if (client->CanActivate()) {
      client->Activate();
      return true;
    }
  }
  return false;
}
