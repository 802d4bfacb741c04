/*
 * Builds a small PE library in memory and checks that IconImage joins its group and image
 * resources into an icon file, with the group chosen by index or by id. Group and Emit write the
 * resources and Library adds the headers around them, while IconFileOf puts together the expected
 * file from the same inputs. Damaged copies of the library then go through the same reader.
 */
#include "setup/icon_file.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/setup/setup_fixture.h"

namespace tk::setup::test {
namespace {

// Writes the low byte first and fills the string with zeros up to the place if it is too short.
// Bits above 16 are dropped.
void Put16(std::string& s, std::size_t at, std::uint32_t v) {
  if (s.size() < at + 2) s.resize(at + 2);
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}

void Put32(std::string& s, std::size_t at, std::uint32_t v) {
  Put16(s, at, v & 0xFFFF);
  Put16(s, at + 2, v >> 16);
}

// A resource tree: a directory of (id, child), or data at a leaf.
struct ResEntry;
// A node without children is a leaf. The vector may name ResEntry before it is complete, as long
// as the definition follows before its members are used.
struct ResNode {
  std::vector<ResEntry> children;
  std::string data;
};
struct ResEntry {
  std::uint32_t first;
  ResNode second;
};

constexpr std::uint32_t kSectionRva = 0x1000;

// Writes `node` at the end of `out` (offsets relative to the section).
std::uint32_t Emit(const ResNode& node, std::string& out) {
  // Room for the header and all entries is reserved before the children are written, so each child
  // lands behind its parent and its offset is known when Emit returns.
  const auto at = static_cast<std::uint32_t>(out.size());
  if (node.children.empty()) {  // data entry, then the data
    // A data entry takes 16 bytes and its data follows directly. Unlike the directory offsets,
    // this address counts from the image base, hence kSectionRva.
    Put32(out, at, kSectionRva + at + 16);
    Put32(out, at + 4, static_cast<std::uint32_t>(node.data.size()));
    Put32(out, at + 12, 0);
    out += node.data;
    return at;
  }
  // The count of id entries is the upper half of this word; the lower half, the count of named
  // entries, stays 0.
  Put32(out, at + 12, static_cast<std::uint32_t>(node.children.size()) << 16);  // ids only
  out.resize(at + 16 + 8 * node.children.size());
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    const ResNode& child = node.children[i].second;
    const std::uint32_t offset = Emit(child, out);
    Put32(out, at + 16 + 8 * i, node.children[i].first);
    // The high bit tells a subdirectory from a data entry.
    Put32(out, at + 20 + 8 * i, child.children.empty() ? offset : offset | 0x80000000u);
  }
  return at;
}

// Adds the language level, so that a tree runs from type through id to language.
ResNode Resource(const std::string& data) { return ResNode{{{1033, ResNode{{}, data}}}, {}}; }

// A group of icons: one 14-byte entry per icon id.
std::string Group(const std::vector<std::pair<std::uint16_t, std::size_t>>& icons) {
  std::string g;
  Put16(g, 0, 0);
  Put16(g, 2, 1);
  Put16(g, 4, static_cast<std::uint32_t>(icons.size()));
  for (std::size_t i = 0; i < icons.size(); ++i) {
    const std::size_t e = 6 + 14 * i;
    g.resize(e + 14);
    g[e] = static_cast<char>(16 * (i + 1));  // width
    g[e + 1] = static_cast<char>(16 * (i + 1));
    Put16(g, e + 4, 1);
    Put16(g, e + 6, 32);
    Put32(g, e + 8, static_cast<std::uint32_t>(icons[i].second));
    // The id stands where an icon file has the image's offset, which is why the two kinds of entry
    // differ in length.
    Put16(g, e + 12, icons[i].first);
  }
  return g;
}

// A library whose resources hold icons 1 to 3 and the groups 10 (icons 1
// and 2) and 20 (icon 3).
std::string Library() {
  ResNode icons{{{1, Resource("IMG1")}, {2, Resource("IMG22")}, {3, Resource("IMG333")}}, {}};
  ResNode groups{{{10, Resource(Group({{1, 4}, {2, 5}}))}, {20, Resource(Group({{3, 6}}))}}, {}};
  // Type 3 holds the single images and type 14 the groups.
  const ResNode root{{{3, icons}, {14, groups}}, {}};
  std::string section;
  Emit(root, section);

  std::string pe(512, '\0');
  pe[0] = 'M';
  pe[1] = 'Z';
  Put32(pe, 0x3C, 64);
  Put32(pe, 64, 0x4550);  // "PE\0\0"
  Put16(pe, 64 + 6, 1);   // sections
  // The size of the optional header, which puts the section table at 64 + 24 + 224 = 312.
  Put16(pe, 64 + 20, 224);
  const std::size_t opt = 64 + 24;
  Put16(pe, opt, 0x10B);
  Put32(pe, opt + 92, 16);
  // Entry 2 of the data directories, 8 bytes each: the resources.
  Put32(pe, opt + 96 + 16, kSectionRva);
  Put32(pe, opt + 96 + 20, static_cast<std::uint32_t>(section.size()));
  const std::size_t table = opt + 224;
  pe.replace(table, 5, ".rsrc");
  Put32(pe, table + 8, static_cast<std::uint32_t>(section.size()));
  Put32(pe, table + 12, kSectionRva);
  Put32(pe, table + 16, static_cast<std::uint32_t>(section.size()));
  // The section starts at file offset 512, so address 0x1000 + n is found at 512 + n.
  Put32(pe, table + 20, 512);
  return pe + section;
}

// The icon file of a group: header, 16-byte entries, the images.
std::string IconFileOf(const std::string& group, const std::vector<std::string>& images) {
  std::string ico = group.substr(0, 6);
  // For two images the first starts at 6 + 32 = 38, and the second follows the 4 bytes of "IMG1"
  // at 42.
  std::size_t offset = 6 + 16 * images.size();
  for (std::size_t i = 0; i < images.size(); ++i) {
    ico += group.substr(6 + 14 * i, 8);
    std::string numbers;
    Put32(numbers, 0, static_cast<std::uint32_t>(images[i].size()));
    Put32(numbers, 4, static_cast<std::uint32_t>(offset));
    ico += numbers;
    offset += images[i].size();
  }
  for (const std::string& image : images) ico += image;
  return ico;
}

TEST(IconFileTest, IconsOfProgramsAreFoundByIndexAndByIdAndIconFilesStand) {
  const std::string library = Library();
  const std::string first = IconFileOf(Group({{1, 4}, {2, 5}}), {"IMG1", "IMG22"});
  const std::string second = IconFileOf(Group({{3, 6}}), {"IMG333"});
  struct Case {
    const std::string* file;
    // From 0 up it is a position, below 0 the negated id of a group: -20 asks for group 20.
    int index;
    std::optional<std::string> icon;
  };
  const Case cases[] = {
      {&library, 0, first},   {&library, 1, second},       {&library, -20, second},
      {&library, -10, first}, {&library, 2, std::nullopt}, {&library, -11, std::nullopt},
      {&first, 0, first},     {&first, 1, std::nullopt},   {nullptr, 0, std::nullopt},
  };
  const std::string text = "not an icon";
  for (const Case& c : cases) {
    const std::string& file = c.file ? *c.file : text;
    EXPECT_EQ(IconImage(file, c.index), c.icon) << c.index;
  }
}

TEST(IconFileTest, DamagedFilesGiveNoIcon) {
  const std::string library = Library();
  // Every cut and every byte turned over: no read past the end (the
  // sanitizer watches), at most an icon.
  for (std::size_t n = 0; n < library.size(); ++n) {
    IconImage(library.substr(0, n), 0);
    std::string bent = library;
    bent[n] = static_cast<char>(~bent[n]);
    IconImage(bent, 1);
  }
  std::string looped = library;  // a directory that names itself
  // Points the root's first entry back to offset 0 as a subdirectory, so the reader must stop by
  // itself.
  Put32(looped, 512 + 16 + 4, 0x80000000u);
  EXPECT_EQ(IconImage(looped, 0), std::nullopt);
}

}  // namespace
}  // namespace tk::setup::test
