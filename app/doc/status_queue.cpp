/*
 * Keeps bare pointers to the services that wait for an idle pass, each at most once and the newest
 * at the head. The queue owns none of them, so a service must be removed before it is destroyed.
 */
#include "app/doc/status_queue.h"

#include <algorithm>

void CStatusQueue::AddRecentJob(IStatusService* service) {
  if (service && !Holds(service)) m_queue.push_front(service);
}

void CStatusQueue::RemoveRecentJob(IStatusService* service) {
  m_queue.erase(std::remove(m_queue.begin(), m_queue.end(), service), m_queue.end());
}

bool CStatusQueue::Holds(const IStatusService* service) const {
  return std::find(m_queue.begin(), m_queue.end(), service) != m_queue.end();
}

void CStatusQueue::ServeIdle(bool moreIdle) {
  if (!moreIdle) {
    if (!m_queue.empty()) m_queue.pop_front();
    return;
  }
  const IStatusService* previous = nullptr;
  while (!m_queue.empty()) {
    IStatusService* service = m_queue.front();
    // Taken out first, so that Holds lets the service queue itself again; it then stands at the
    // head, equals `previous` and is dropped.
    m_queue.pop_front();
    // A service may queue itself again (or close) while it is served.
    if (service != previous && !service->IsClosing()) service->ServeQueued();
    previous = service;
  }
}
