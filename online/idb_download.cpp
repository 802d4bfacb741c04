#include "online/idb_download.h"

#include <memory>

#include "host/onlblock/onlblock.h"

namespace tk::online {

namespace {
constexpr uint32_t kDownloadAnswerMs = 30000;
}  // namespace

uint32_t ReloadControllerBlocks(const std::string& onlinePath, std::string* problem) {
  std::unique_ptr<tk::onl::Connection> link;
  const uint32_t rc = tk::onl::Connection::Open(onlinePath, link, nullptr, tk::onl::kWindowDeadlines);
  if (rc == tk::onl::kOnlUnreachable) return 0;
  if (rc) return rc;
  // Loading the blocks takes longer than an answer does.
  link->SetAnswerTimeout(kDownloadAnswerMs);
  return link->Download(problem);
}

}  // namespace tk::online
