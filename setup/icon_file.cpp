/*
 * Turns the bytes of a file and an index into a complete icon file. IconImage passes an icon file
 * through as it is; for anything else Resources finds the resource section through the PE headers,
 * and GroupIcon walks its tree of types, names and languages to gather one group and its images.
 * Offsets inside the tree count from the start of that section, while a leaf holds an address of
 * the loaded image, which the section table turns into a file offset. Reads are checked against
 * the length, so a truncated file gives nothing.
 */
#include "setup/icon_file.h"

#include <cstdint>
#include <vector>

namespace tk::setup {

namespace {

constexpr std::uint32_t kResourceIcon = 3;
constexpr std::uint32_t kResourceGroupIcon = 14;
constexpr std::size_t kIconHeader = 6;
constexpr std::size_t kIconEntry = 16;
constexpr std::size_t kGroupEntry = 14;

// Little-endian reads that fail instead of reading past the end.
class Bytes {
 public:
  explicit Bytes(const std::string& data) : data_(data) {}
  // The size is compared with what remains after `at`, because a sum of the two could wrap round
  // and pass.
  bool Has(std::size_t at, std::size_t size) const { return at <= data_.size() && size <= data_.size() - at; }
  std::optional<std::uint32_t> U16(std::size_t at) const {
    if (!Has(at, 2)) return std::nullopt;
    return Byte(at) | Byte(at + 1) << 8;
  }
  std::optional<std::uint32_t> U32(std::size_t at) const {
    if (!Has(at, 4)) return std::nullopt;
    return Byte(at) | Byte(at + 1) << 8 | Byte(at + 2) << 16 | static_cast<std::uint32_t>(Byte(at + 3)) << 24;
  }
  const std::string& Data() const { return data_; }

 private:
  // Going through unsigned char keeps bytes from 0x80 up from being sign-extended into the upper
  // bits of the values put together above.
  std::uint32_t Byte(std::size_t at) const { return static_cast<unsigned char>(data_[at]); }
  // Held by reference: the string must outlive this object, as `*group` does in GroupIcon.
  const std::string& data_;
};

void PutU16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8 & 0xFF);
}

void PutU32(std::string& out, std::uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

// The whole table of entries must be present, so two images need 6 + 2 * 16 = 38 bytes. Where the
// images lie is not checked.
bool IsIconFile(const Bytes& b) {
  const auto reserved = b.U16(0), type = b.U16(2), count = b.U16(4);
  return reserved && type && count && *reserved == 0 && *type == 1 && *count > 0 &&
         b.Has(kIconHeader, *count * kIconEntry);
}

// The resource section of a program or library.
class Resources {
 public:
  explicit Resources(const Bytes& b) : b_(b) { ok_ = Locate(); }
  bool Ok() const { return ok_; }

  // The entries of a directory: (name or id, offset of what it leads to);
  // named entries first, as the directory lists them.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> Entries(std::uint32_t dir) const {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    // A directory starts with 16 bytes, of which the last four count its named and its numbered
    // entries; 8 bytes for each entry follow.
    const auto named = b_.U16(base_ + dir + 12), ids = b_.U16(base_ + dir + 14);
    if (!named || !ids) return out;
    for (std::uint32_t i = 0; i < *named + *ids; ++i) {
      const auto name = b_.U32(base_ + dir + 16 + 8 * i), target = b_.U32(base_ + dir + 20 + 8 * i);
      // A count larger than the file can hold ends here, and the entries read so far are kept.
      if (!name || !target) break;
      out.emplace_back(*name, *target);
    }
    return out;
  }
  // The sub-directory an entry leads to.
  static std::optional<std::uint32_t> Directory(std::uint32_t target) {
    // The top bit marks a sub-directory: 0x80000030 leads to the directory at 0x30, while a plain
    // 0x30 is the offset of a data entry.
    if (!(target & 0x80000000u)) return std::nullopt;
    return target & 0x7FFFFFFFu;
  }
  std::optional<std::uint32_t> ById(std::uint32_t dir, std::uint32_t id) const {
    for (const auto& [name, target] : Entries(dir))
      if (name == id) return Directory(target);
    return std::nullopt;
  }
  // The data below a name's directory (its first language).
  std::optional<std::string> Data(std::uint32_t name_dir) const {
    const auto languages = Entries(name_dir);
    // At the language level the entry must lead to data; a further sub-directory is refused.
    if (languages.empty() || Directory(languages.front().second)) return std::nullopt;
    const std::size_t entry = base_ + languages.front().second;
    const auto rva = b_.U32(entry), size = b_.U32(entry + 4);
    if (!rva || !size) return std::nullopt;
    const auto at = FileOffset(*rva, *size);
    if (!at) return std::nullopt;
    return b_.Data().substr(*at, *size);
  }

 private:
  bool Locate() {
    const auto mz = b_.U16(0), pe_at = b_.U32(0x3C);
    if (!mz || *mz != 0x5A4D || !pe_at) return false;
    const std::size_t pe = *pe_at;
    const auto signature = b_.U32(pe), sections = b_.U16(pe + 6), optional_size = b_.U16(pe + 20);
    if (!signature || *signature != 0x4550 || !sections || !optional_size) return false;
    const std::size_t opt = pe + 24;
    const auto magic = b_.U16(opt);
    if (!magic || (*magic != 0x10B && *magic != 0x20B)) return false;
    // The directories begin after 96 bytes of a 32-bit optional header or 112 of a 64-bit one, and
    // the four bytes before them give their number. Resources are the third, so fewer than three
    // means there are none.
    const std::size_t directories = opt + (*magic == 0x10B ? 96 : 112);
    const auto count = b_.U32(directories - 4);
    if (!count || *count < 3) return false;
    const auto rva = b_.U32(directories + 2 * 8);
    // The section table must be known before FileOffset is called below, since it searches that
    // table.
    section_table_ = opt + *optional_size;
    sections_ = *sections;
    if (!rva || *rva == 0) return false;
    const auto at = FileOffset(*rva, 16);
    if (!at) return false;
    base_ = *at;
    return true;
  }
  // Where `size` bytes at an address of the loaded image lie in the file.
  std::optional<std::size_t> FileOffset(std::uint32_t rva, std::uint32_t size) const {
    for (std::uint32_t i = 0; i < sections_; ++i) {
      const std::size_t s = section_table_ + 40 * i;
      const auto address = b_.U32(s + 12), raw_size = b_.U32(s + 16), raw_at = b_.U32(s + 20);
      if (!address || !raw_size || !raw_at) return std::nullopt;
      if (rva < *address || rva - *address >= *raw_size) continue;
      const std::size_t at = std::size_t{*raw_at} + (rva - *address);
      // The range must end within the section's file data. For a section at 0x1000 with 0x200
      // bytes, 0x20 bytes at 0x11F0 start inside but run past 0x1200, which gives nothing.
      if (rva - *address > *raw_size - std::min(*raw_size, size) || !b_.Has(at, size)) return std::nullopt;
      return at;
    }
    return std::nullopt;
  }

  const Bytes& b_;
  bool ok_ = false;
  std::size_t base_ = 0, section_table_ = 0;
  std::uint32_t sections_ = 0;
};

std::optional<std::string> GroupIcon(const Resources& res, int index) {
  const auto groups = res.ById(0, kResourceGroupIcon);
  const auto icons = res.ById(0, kResourceIcon);
  if (!groups || !icons) return std::nullopt;
  const auto entries = res.Entries(*groups);
  std::optional<std::uint32_t> group_dir;
  if (index >= 0) {
    if (static_cast<std::size_t>(index) < entries.size())
      group_dir = Resources::Directory(entries[static_cast<std::size_t>(index)].second);
  } else {
    // Widened before the sign is changed, since the lowest int has no positive counterpart; -5
    // looks up id 5.
    group_dir = res.ById(*groups, static_cast<std::uint32_t>(-static_cast<std::int64_t>(index)));
  }
  if (!group_dir) return std::nullopt;
  const auto group = res.Data(*group_dir);
  if (!group) return std::nullopt;
  const Bytes g(*group);
  const auto count = g.U16(4);
  if (!count || *count == 0 || !g.Has(kIconHeader, *count * kGroupEntry)) return std::nullopt;

  std::vector<std::string> images;
  for (std::uint32_t i = 0; i < *count; ++i) {
    // The last two bytes of a 14-byte group entry are the id of its image, where an icon file has
    // a four-byte offset instead.
    const auto id = g.U16(kIconHeader + i * kGroupEntry + 12);
    const auto image_dir = id ? res.ById(*icons, *id) : std::nullopt;
    const auto image = image_dir ? res.Data(*image_dir) : std::nullopt;
    // One missing image gives up the whole group, as the table written below has an entry for
    // each.
    if (!image) return std::nullopt;
    images.push_back(*image);
  }
  std::string out;
  PutU16(out, 0);
  PutU16(out, 1);
  PutU16(out, *count);
  // The images follow the table in the order of its entries. With two images the first starts at 6
  // + 2 * 16 = 38; if it has 1000 bytes, the second starts at 1038.
  std::size_t offset = kIconHeader + *count * kIconEntry;
  for (std::uint32_t i = 0; i < *count; ++i) {
    out += group->substr(kIconHeader + i * kGroupEntry, 8);  // size, colours, planes, bits
    // The size comes from the data found, not from the group entry, so that it agrees with the
    // offsets.
    PutU32(out, static_cast<std::uint32_t>(images[i].size()));
    PutU32(out, static_cast<std::uint32_t>(offset));
    offset += images[i].size();
  }
  for (const std::string& image : images) out += image;
  return out;
}

}  // namespace

std::optional<std::string> IconImage(const std::string& file, int index) {
  const Bytes b(file);
  if (IsIconFile(b)) return index == 0 ? std::optional<std::string>(file) : std::nullopt;
  const Resources res(b);
  if (!res.Ok()) return std::nullopt;
  return GroupIcon(res, index);
}

}  // namespace tk::setup
