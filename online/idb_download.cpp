#include "online/idb_download.h"

#include <memory>

#include "host/onlblock/onlblock.h"
#include "online/inst_db.h"

namespace tk::online {

namespace {

// The block library's numbers of the data area and of a bit access.
constexpr uint8_t kAreaData = 5;
constexpr uint8_t kSizeBit = 1;
// The INIT member of MOP.
constexpr int kModeInit = 13;

}  // namespace

uint32_t SetSequencerInit(const std::string& onlinePath, HAUTOBJ onlineDB) {
  CInstDB layout(onlineDB);
  if (!onlineDB || layout.Read() != 0) return 1;
  layout.ComputeOffsets();
  const DWORD mask = layout.ModeMask(kModeInit);
  if (mask == 0 || layout.Mop() <= 0) return 1;
  int index = 0;
  while (!(mask & (DWORD{1} << index))) ++index;
  std::unique_ptr<tk::onl::Connection> link;
  if (uint32_t rc = tk::onl::Connection::Open(onlinePath, link, nullptr, tk::onl::kWindowDeadlines)) return rc;
  tk::onl::Address address;
  address.area = kAreaData;
  address.size = kSizeBit;
  address.db = layout.DbNumber();
  address.byte = static_cast<uint32_t>(layout.Mop() + index / 8);
  address.bit = static_cast<uint8_t>(index % 8);
  return link->Write(address, 1);
}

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
