/*
 * Builds two byte layouts in memory and writes them to a block through the blkcomp calls: a title
 * record kept as an attribute, and text elements kept in a section. The title record is made and
 * written in one call. An element is built in steps (start, optional title and comment, entries,
 * write), and state_ refuses steps that come out of order. NetTitles drives both through one
 * writer, turns failures into compile errors and stops writing once the context holds an error.
 */
#include "compiler/gen/title_record.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "compiler/gen/gen_context.h"

namespace tk::comp::gen {

namespace {

constexpr uint32_t kHostNoBlock = 0xFFDE0022u;
constexpr uint32_t kNoMemory = 0xFFDE0001u;
constexpr uint32_t kState = 0xFFDE000Du;
constexpr uint32_t kEmptyText = 0xFFDE0004u;
constexpr size_t kStartSize = 4096;
constexpr size_t kGrowth = 1024;
constexpr uint8_t kTitleOffset = 6;
constexpr uint8_t kEntryHeader = 6;

// Line feeds stay, so "a\r\nb" becomes "a\nb". Callers must take sizes from the result, not from
// the text passed in.
std::string WithoutReturns(std::string_view text) {
  std::string r;
  r.reserve(text.size());
  for (char c : text)
    if (c != '\r') r += c;
  return r;
}

uint16_t Get16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
// Stores the low byte first and drops everything above 16 bits, so lengths and offsets have to be
// checked before they get here.
void Put16(std::vector<uint8_t>& b, size_t at, size_t v) {
  b[at] = static_cast<uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

}  // namespace

std::vector<uint8_t> BlockTitleRecord::TitleRecordBytes(std::string_view title, std::string_view comment) {
  const std::string text = WithoutReturns(comment);
  // The 4 counts the leading 3, the two offset bytes and the title's closing zero, which makes
  // this the index of the comment's first byte. Title "AB" gives 6: 03 06 00 41 42 00, then the
  // comment.
  const size_t offset = title.size() + 4;
  std::vector<uint8_t> r;
  r.reserve(offset + text.size() + 1);
  r.push_back(3);
  r.push_back(static_cast<uint8_t>(offset & 0xFF));
  r.push_back(static_cast<uint8_t>((offset >> 8) & 0xFF));
  r.insert(r.end(), title.begin(), title.end());
  r.push_back(0);
  r.insert(r.end(), text.begin(), text.end());
  r.push_back(0);
  return r;
}

uint32_t BlockTitleRecord::WriteTitleRecord(std::string_view title, std::string_view comment) {
  if (!block_) return kHostNoBlock;
  uint32_t size = 0;
  if (uint32_t rc = blkcomp_GetAttrSize(block_, BC_ATTR_TITLE_RECORD, &size)) return rc;
  // An existing record is reset and released at its full old size before the new one is written;
  // size 0 means there is nothing to release.
  if (size != 0) {
    if (uint32_t rc = blkcomp_ResetAttr(block_, BC_ATTR_TITLE_RECORD, 1, 0)) return rc;
    if (uint32_t rc = blkcomp_ReleaseAttr(block_, BC_ATTR_TITLE_RECORD, size)) return rc;
  }
  std::vector<uint8_t> record;
  try {
    record = TitleRecordBytes(title, comment);
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
  if (uint32_t rc = blkcomp_ResetAttr(block_, BC_ATTR_TITLE_RECORD, 1, 0)) return rc;
  return blkcomp_WriteAttr(block_, BC_ATTR_TITLE_RECORD, static_cast<uint32_t>(record.size()), record.data(), 0);
}

uint32_t BlockTitleRecord::StartElement() {
  try {
    // Works from any state: an unfinished element is simply overwritten with zeros.
    buffer_.assign(kStartSize, 0);
  } catch (const std::bad_alloc&) {
    buffer_.clear();
    state_ = 0;
    return kNoMemory;
  }
  // Byte 0 is the title offset, bytes 1-2 the comment offset, bytes 3-4 the offset of the first
  // entry, byte 5 the entry header size. The last two zeros end the still empty title and comment.
  const std::array<uint8_t, 8> empty = {kTitleOffset, 7, 0, 8, 0, kEntryHeader, 0, 0};
  std::copy(empty.begin(), empty.end(), buffer_.begin());
  used_ = empty.size();
  next_entry_ = 0;
  counter_ = 0;
  state_ = 1;
  return 0;
}

// Grows in steps of 1024 bytes until `need` bytes fit.
void BlockTitleRecord::Reserve(size_t need) {
  // Starts from the present capacity and never shrinks: a need of 4097 takes 4096 to 5120.
  size_t capacity = buffer_.size();
  while (capacity < need) capacity = capacity / kGrowth * kGrowth + kGrowth;
  if (capacity != buffer_.size()) buffer_.resize(capacity, 0);
}

void BlockTitleRecord::Insert(size_t at, const uint8_t* bytes, size_t count) {
  // Must come before any iterator is taken, because growing can move the buffer. For the same
  // reason `bytes` must not point into buffer_.
  Reserve(used_ + count);
  std::copy_backward(buffer_.begin() + static_cast<long>(at), buffer_.begin() + static_cast<long>(used_),
                     buffer_.begin() + static_cast<long>(used_ + count));
  std::copy(bytes, bytes + count, buffer_.begin() + static_cast<long>(at));
  used_ += count;
}

uint32_t BlockTitleRecord::AddTitleAndComment(std::string_view title, std::string_view comment) {
  // Refused once entries exist, since inserting text in front of them would leave next_entry_
  // pointing at the wrong place.
  if (state_ != 1) return kState;
  try {
    const std::string text = WithoutReturns(comment);
    // Keeps both stored offsets within 16 bits.
    if (used_ + title.size() + text.size() > 0xFFFF) return kNoMemory;
    Insert(kTitleOffset, reinterpret_cast<const uint8_t*>(title.data()), title.size());
    // The title pushes comment and entries back, the comment only the entries. Title "AB" and
    // comment "xyz" move the offsets from 7 and 8 to 9 and 13.
    Put16(buffer_, 1, Get16(buffer_, 1) + title.size());
    Put16(buffer_, 3, Get16(buffer_, 3) + title.size());
    Insert(Get16(buffer_, 1), reinterpret_cast<const uint8_t*>(text.data()), text.size());
    Put16(buffer_, 3, Get16(buffer_, 3) + text.size());
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
  state_ = 2;
  return 0;
}

uint32_t BlockTitleRecord::AddEntry(int type, std::string_view text, uint8_t value) {
  if (state_ == 0) return kState;
  // The first call fixes where entries begin, whether or not a title and comment were added; after
  // that the title step is closed.
  if (state_ == 1 || state_ == 2) {
    next_entry_ = Get16(buffer_, 3);
    counter_ = 0;
    state_ = 3;
  }
  if (type == 3) return 0;
  // Type 0 writes nothing but is counted, so the next written entry carries the distance from the
  // previous one. Type 3 returned above without counting.
  ++counter_;
  if (type == 0) return 0;
  if (text.empty()) return kEmptyText;
  if (text.size() > 0xFFFF) return kNoMemory;
  // After two type 0 calls, a type 1 entry gets number 2, while another written type gets 3 and
  // the 0x80 flag.
  const size_t number = static_cast<size_t>(type == 1 ? counter_ - 1 : counter_);
  try {
    std::vector<uint8_t> entry(kEntryHeader + text.size());
    Put16(entry, 0, text.size());
    Put16(entry, 2, number);
    entry[4] = type == 1 ? 0 : 0x80;
    entry[5] = value;
    std::copy(text.begin(), text.end(), entry.begin() + kEntryHeader);
    Insert(next_entry_, entry.data(), entry.size());
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
  next_entry_ += kEntryHeader + text.size();
  counter_ = 0;
  return 0;
}

uint32_t BlockTitleRecord::WriteElement(uint32_t index) {
  if (state_ == 0) return kState;
  std::array<uint32_t, 10> info{};
  if (uint32_t rc = blkcomp_GetBlockInfo(block_, info.data())) return rc;
  const uint32_t count = info[4];
  // Elements may only be replaced or added directly at the end. With 3 present, index 2 is
  // replaced as number 3, index 3 is appended, and index 4 is refused with the built element kept.
  if (index > count) return kState;
  const uint32_t rc =
      index < count
          ? blkcomp_WriteSection(block_, BC_SECTION_NETWORK_TEXT, index + 1, static_cast<uint32_t>(used_),
                                 buffer_.data(), 0, BC_WRITE_REPLACE)
          : blkcomp_WriteSection(block_, BC_SECTION_NETWORK_TEXT, index, static_cast<uint32_t>(used_),
                                 buffer_.data(), 0, BC_WRITE_APPEND);
  // Dropped even when the write failed, so a retry has to begin with StartElement.
  buffer_ = {};
  used_ = 0;
  state_ = 0;
  return rc;
}

// ---- network title writer ------------------------------------------------

NetTitles::NetTitles(GenContext& ctx) : ctx_(ctx), writer_(ctx.host.block) {
  if (!ctx.host.block) {
    ctx.Error(0, 0, 0, 7);
    return;
  }
  // enabled_ is set only here, so a writer created after an error stays off for good.
  if (ctx.HasErrors()) return;
  enabled_ = true;
}

bool NetTitles::Check() {
  // Errors reported by other parts of the compile switch the writer off too, not just its own.
  if (ctx_.HasErrors()) enabled_ = false;
  return enabled_;
}

void NetTitles::Fail(int32_t detail) {
  ctx_.Error(0, 0, detail, 49);
  enabled_ = false;
}

void NetTitles::WriteEmptyTitle(int32_t element) {
  if (!Check()) return;
  if (writer_.StartElement() != 0) return Fail(1130);
  // The sign is tested first because the cast would turn -1 into a huge index.
  if (element < 0 || writer_.WriteElement(static_cast<uint32_t>(element)) != 0) Fail(1131);
}

void NetTitles::WriteNetworkTitle(int32_t element, int32_t number, std::string_view name, std::string_view comment) {
  if (!Check()) return;
  if (writer_.StartElement() != 0) return Fail(1132);
  // The element's own title stays empty; the visible title goes into an entry below.
  if (writer_.AddTitleAndComment({}, comment) != 0) return Fail(1134);
  std::string title = name.empty() ? " ???" : " " + std::string(name);
  std::array<char, 16> digits{};
  std::snprintf(digits.data(), digits.size(), " %04d", number);
  title += digits.data();
  // As the first entry it gets number 1. Name "S1" with number 7 gives the 8 characters " S1
  // 0007", stored after the header 08 00 01 00 80 28.
  if (writer_.AddEntry(2, title, 40) != 0) return Fail(1135);
  if (element < 0 || writer_.WriteElement(static_cast<uint32_t>(element)) != 0) Fail(1133);
}

void NetTitles::WriteBlockTitle(std::string_view title, std::string_view text) {
  if (!Check()) return;
  if (writer_.WriteTitleRecord(title.empty() ? "TAKRO FB" : title, text) != 0) Fail(1136);
}

}  // namespace tk::comp::gen
