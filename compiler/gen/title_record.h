// The texts a compiled block carries for the host's block editors: the
// block's title record (attribute 0x12000D8) and one network text element
// per network (section 0x12000C8), and the network title writer that
// decides what is written when.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/blkcomp/blkcomp.h"

namespace tk::comp::gen {

struct GenContext;

// Builds and writes the two stored formats. Results are host codes (0 or
// 0xFFDE00nn).
class BlockTitleRecord {
 public:
  explicit BlockTitleRecord(HAUTOBJ block) : block_(block) {}

  // The title record bytes of a title and a comment (carriage returns left
  // out of the comment).
  static std::vector<uint8_t> TitleRecordBytes(std::string_view title, std::string_view comment);
  uint32_t WriteTitleRecord(std::string_view title, std::string_view comment);

  // Network text element: start, title and comment (right after start),
  // entries, write as element index n of the section.
  uint32_t StartElement();
  uint32_t AddTitleAndComment(std::string_view title, std::string_view comment);
  uint32_t AddEntry(int type, std::string_view text, uint8_t value);
  uint32_t WriteElement(uint32_t index);

  int State() const { return state_; }
  // The element built so far.
  std::vector<uint8_t> ElementBytes() const { return {buffer_.begin(), buffer_.begin() + used_}; }
  size_t Capacity() const { return buffer_.size(); }

 private:
  void Reserve(size_t need);
  void Insert(size_t at, const uint8_t* bytes, size_t count);

  HAUTOBJ block_ = nullptr;
  int state_ = 0;  // 0 idle, 1 started, 2 title and comment, 3 entries
  std::vector<uint8_t> buffer_;
  size_t used_ = 0;
  size_t next_entry_ = 0;
  int counter_ = 0;
};

// One per compile: a title element for every network and the block title.
// The first failure is recorded and switches the writer off.
class NetTitles {
 public:
  explicit NetTitles(GenContext& ctx);

  bool Enabled() const { return enabled_; }
  void WriteEmptyTitle(int32_t element);
  // Title entry " <name> <number as %04d>" (" ??? %04d" without a name).
  void WriteNetworkTitle(int32_t element, int32_t number, std::string_view name, std::string_view comment);
  // Default title "TAKRO FB".
  void WriteBlockTitle(std::string_view title, std::string_view text);

 private:
  bool Check();
  void Fail(int32_t detail);

  GenContext& ctx_;
  BlockTitleRecord writer_;
  bool enabled_ = false;
};

}  // namespace tk::comp::gen
