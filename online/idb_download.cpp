/*
 * Posts one download request over a connection of its own and leaves it to repeated Poll calls to
 * move the answers along until the callback, or a connection error, sets the result.
 */
#include "online/idb_download.h"

#include "host/onlblock/onlblock.h"

namespace tk::online {

namespace {
// Loading the blocks takes longer than an answer does.
constexpr uint32_t kDownloadAnswerMs = 30000;
}  // namespace

CControllerReload::CControllerReload(const std::string& onlinePath) {
  m_result = tk::onl::Connection::Begin(onlinePath, m_link, tk::onl::WindowDeadlines());
  if (m_result == 0)
    m_result = m_link->PostDownload([this](uint32_t result, const std::string& problem) {
      m_result = result;
      if (result != 0) m_problem = problem;
      m_done = true;
    });
  if (m_result == tk::onl::kOnlUnreachable) m_result = 0;
  if (m_result != 0 || !m_link) m_done = true;
}

CControllerReload::~CControllerReload() = default;

bool CControllerReload::Poll() {
  if (!m_done && m_link) {
    uint32_t r = m_link->Poll();
    // Greeted: the loading has its own time.
    if (r == 0 && !m_greeted && m_link->Outstanding() == 1) {
      m_greeted = true;
      m_link->SetAnswerTimeout(kDownloadAnswerMs);
    }
    if (r == 0) r = m_link->PollDue();
    // The callback may have run inside these polls; its own result then stands.
    if (r != 0 && !m_done) {
      m_result = r;
      m_done = true;
    }
  }
  // Dropped only here, because the callback may run inside the link's own poll.
  if (m_done) m_link.reset();
  return m_done;
}

}  // namespace tk::online
