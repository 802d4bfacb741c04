// Block interfaces in memory: a flat list of items in declaration order,
// with the layout of the instance data and the temporary area.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/blkcomp/blkcomp.h"

namespace tk::blkcomp {

// A size in bits rounded up to whole 16-bit words.
inline uint32_t EvenBits(uint32_t bits) {
  uint32_t bytes = (bits + 7) / 8;
  return (bytes + (bytes & 1)) * 8;
}

struct Bounds {
  int lower = 0;
  int upper = 0;
};

struct InitEntry {
  uint16_t repeat = 1;
  std::string text;  // the value as written ("TRUE", "16#FF", "'abc'", "T#5S")
  uint32_t value = 0;  // its binary value for the elementary types that have one
};

struct DeclItem {
  uint8_t kind = BC_ITEM_TOP;  // BC_ITEM_END set on creation, the others by Layout
  uint8_t section = BC_SECTION_STAT;
  std::string name;
  uint8_t type = BC_TYPE_BOOL;
  uint16_t typeNumber = 0;  // UDT number, STRING length
  bool unresolved = false;  // UDT or function block not found in the project
  bool instance = false;    // a multiple instance: type FB or SFB, typeNumber its block
  uint32_t udtBytes = 0;    // size of a resolved UDT, instance data of a multiple instance
  std::vector<std::pair<std::string, std::string>> sysAttrs;
  std::string comment;
  // Scalars: the initial value (empty text: none). Arrays: the entries.
  std::string initText;
  int32_t value = 0;
  std::vector<Bounds> dims;  // ARRAY only
  std::vector<InitEntry> arrayInit;
  // Computed by Layout.
  uint32_t bitAddress = 0;
  uint16_t memberCount = 0;
  uint32_t sizeBits = 0;
};

// What a name lookup in an interface that no longer changes needs: the
// extent of every item and the first top-level item of each name (upper
// case), so that a lookup does not walk the list.
struct DeclLookup {
  std::vector<size_t> extent;
  std::unordered_map<std::string, size_t> top;
};

class Decl {
 public:
  std::vector<DeclItem> items;
  // Set by inserts of a run (DeclInsert mode 197); the next lookup lays the
  // list out.
  bool layoutPending = false;

  // Recomputes kinds, member counts, addresses and the section totals.
  void Layout();
  BCDECLINFO Info() const;
  // Index of the item that closes the one at i (END_STRUCT, element type,
  // or i itself), i.e. the last position belonging to it.
  size_t Extent(size_t i) const;
  // 0-based position of a name or dotted path; nullopt when not found.
  std::optional<size_t> Find(std::string_view path) const;
  std::optional<size_t> FindElement(uint32_t element) const;

  // The array value record handed out by DeclGetInitValue.
  const BCARRAYVALUE* ArrayValue(size_t i);

  // Builds the lookup index of a declaration that is shared read-only from
  // now on (a decoded interface); items must not change afterwards.
  void Freeze();
  // The index Freeze made; null for a declaration that may still change.
  const DeclLookup* Lookup() const { return lookup_.get(); }

 private:
  struct ArrayView {
    std::vector<BCARRAYVALUE> dims;
    std::vector<BCINITREC> values;
  };
  std::vector<std::unique_ptr<ArrayView>> views_;
  BCDECLINFO info_{};
  std::unique_ptr<const DeclLookup> lookup_;
};

// Type helpers.
bool IsElementary(uint8_t type);
std::string TypeName(uint8_t type, uint16_t number);
std::optional<uint8_t> TypeFromName(std::string_view upperName);
// Bits taken by one value of an elementary type (BOOL 1).
uint32_t ElementaryBits(uint8_t type, uint16_t number);
// Parses an initial value for an elementary type; nullopt when it does not
// fit the type. value gets the binary form (0 for texts without one).
bool ParseInitValue(uint8_t type, uint16_t number, std::string_view text, uint32_t* value);
// Y4TIME: the 16-bit word (time base in bits 12-13, three BCD digits) of a
// duration, and back (nullopt for a word that is none).
uint16_t Y4TimeWord(uint32_t ms);
std::optional<uint32_t> Y4TimeMs(uint16_t word);
// The eight BCD bytes of a DATE_AND_TIME value text (DT#1995-03-01-12:30:00.5):
// year (1990..2089), month, day, hour, minute, second, milliseconds in three
// digits and the weekday (1 Sunday) in the low half of the last byte.
bool DateAndTimeBytes(std::string_view text, uint8_t out[8]);
// Canonical text of a scalar value set by number.
std::string ValueText(uint8_t type, int32_t value);

bool EqualsNoCase(std::string_view a, std::string_view b);
std::string Upper(std::string_view s);

// Parser (decl_parse.cpp). On failure returns null and sets *errorPosition.
std::unique_ptr<Decl> ParseDeclSource(std::string_view text, size_t* errorPosition);

// Text form (decl_text.cpp), lines ending in "\r\n".
std::string DeclToText(const Decl& decl);

// Binary form (decl_binary.cpp): version 2; version 1 only for tests and
// for what older project files hold, which DeclFromBytes reads as well.
constexpr int kBinaryVersion = 2;
std::vector<uint8_t> DeclToBytes(const Decl& decl, int version = kBinaryVersion);
// nullptr for damaged input.
std::unique_ptr<Decl> DeclFromBytes(const uint8_t* data, size_t size);
bool IsStubInterface(const uint8_t* data, size_t size);

}  // namespace tk::blkcomp
