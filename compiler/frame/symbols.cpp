/*
 * Keeps the named and numbered steps or transitions of a block in a fixed array, where an entry's
 * index stays the same from Define to Remove. Two lookups, byName_ and byNumber_, lead to that
 * index and must change together with the entry. The editing methods do all their checks first, so
 * an error code means that nothing was changed. A step table and a transition table can be tied
 * together through SetOther, and to the interface through SetLink, so that a name is unique across
 * them.
 */
#include "compiler/frame/symbols.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>
#include <unordered_set>

#include "compiler/frame/ifx_link.h"
#include "compiler/frame/options.h"
#include "platform/base/codepage.h"

namespace tk::comp {

namespace {

constexpr std::string_view kReserved[] = {
    "STEP", "INITIAL_STEP", "END_STEP", "TRANSITION", "END_TRANSITION", "KOP", "END_KOP",
    "FUNCTION_BLOCK", "FB", "END_FUNCTION_BLOCK", "SUPERVISION", "END_SUPERVISION", "INTERLOCK",
    "END_INTERLOCK", "FROM", "TO", "CONDITION", "AND", "OR", "NOT", "TRUE", "__ERROR", "CMPSET",
    "END_CMPSET", "PERM_CONDITION_AT_BEGIN", "PERM_CONDITION_AT_END", "END_PERM_CONDITION", "OB",
    "FC", "DB", "SFC", "SFB", "SDB", "UDT", "ORGANIZATION_BLOCK", "END_ORGANIZATION_BLOCK",
    "FUNCTION", "END_FUNCTION", "DATA_BLOCK", "END_DATA_BLOCK", "SYSTEM_FUNCTION",
    "END_SYSTEM_FUNCTION", "SYSTEM_FUNCTION_BLOCK", "END_SYSTEM_FUNCTION_BLOCK",
    "SYSTEM_DATA_BLOCK", "SYSTEM_END_DATA_BLOCK", "KNOW_HOW_PROTECT", "FAMILY", "AUTHOR", "NAME",
    "UNLINKED", "STANDARD", "VERSION", "READ_ONLY", "TITLE", "CODE_VERSION1", "FALSE", "OF",
    "TYPE", "END_TYPE", "BEGIN", "NETWORK", "VAR_INPUT", "VAR_OUTPUT", "VAR_IN_OUT", "VAR",
    "VAR_TEMP", "END_VAR", "VOID", "BOOL", "BYTE", "CHAR", "WORD", "INT", "DWORD", "DINT", "REAL",
    "DATE", "TIME_OF_DAY", "TOD", "TIME", "Y4TIME", "DATE_AND_TIME", "DT", "ARRAY", "STRUCT",
    "END_STRUCT", "STRING", "POINTER", "ANY", "BLOCK_FB", "BLOCK_FC", "BLOCK_DB", "BLOCK_SFB",
    "BLOCK_SFC", "BLOCK_SDB", "COUNTER", "TIMER"};

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsReservedName(std::string_view name) {
  // Every name a chart defines is checked here: the words in one case-blind
  // set, made once.
  using Words = std::unordered_set<std::string_view, SymbolTable::NameHash, SymbolTable::NameEqual>;
  // The set is never destroyed, so it can still be used while other static objects are torn down.
  // Its views point into string literals and stay valid.
  static const Words& words = *new Words(std::begin(kReserved), std::end(kReserved));
  if (words.count(name) != 0) return true;
  for (std::string_view prefix : {std::string_view("FB"), std::string_view("SFB"), std::string_view("UDT")}) {
    // The size test leaves the bare prefix to the word list. FB12 and fb12 are reserved, FB12a is
    // not.
    if (name.size() > prefix.size() && SymbolTable::NameEqual{}(name.substr(0, prefix.size()), prefix) &&
        std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(), IsAsciiDigit))
      return true;
  }
  return false;
}

bool IsValidName(std::string_view name) {
  if (name.empty() || name.size() > 24) return false;
  if (!IsAsciiLetter(name.front()) || name.back() == '_') return false;
  for (size_t i = 1; i < name.size(); ++i) {
    char c = name[i];
    if (c == '_') {
      if (name[i - 1] == '_') return false;
    } else if (!IsAsciiLetter(c) && !IsAsciiDigit(c)) {
      return false;
    }
  }
  return !IsReservedName(name);
}

// FNV-1a over the upper-case form. It must fold case exactly as NameEqual does, because names that
// compare equal, such as Step1 and STEP1, need the same hash.
size_t SymbolTable::NameHash::operator()(std::string_view name) const {
  size_t h = 14695981039346656037ull;
  for (char c : name) h = (h ^ static_cast<unsigned char>(tk::AsciiUpper(c))) * 1099511628211ull;
  return h;
}

// By the case rules of std::toupper, character by character, without copies.
bool SymbolTable::NameEqual::operator()(std::string_view a, std::string_view b) const {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && tk::AsciiUpper(a[i]) != tk::AsciiUpper(b[i])) return false;
  return true;
}

SymbolTable::SymbolTable(bool steps, const Options& options) : steps_(steps), options_(options) {
  Reset();
}

void SymbolTable::Index(int index) {
  const Entry& e = entries_[static_cast<size_t>(index)];
  // Free entries stay out of the lookup. try_emplace keeps an entry that already holds the name,
  // and Unindex therefore erases a name only if it leads to its own index.
  if (e.number != -1 && !e.name.empty()) byName_.try_emplace(e.name, index);
}

void SymbolTable::Unindex(int index) {
  auto it = byName_.find(std::string_view(entries_[static_cast<size_t>(index)].name));
  if (it != byName_.end() && it->second == index) byName_.erase(it);
}

void SymbolTable::Reset() {
  for (Entry& e : entries_) e = Entry{};
  byName_.clear();
  // kNone is 255 and fits the byte; it cannot clash with an entry, as Define hands out indexes 1
  // to 250 and the head has 0.
  byNumber_.fill(static_cast<uint8_t>(kNone));
  firstFree_ = 1;
  Entry& head = entries_[0];
  head.number = 0;
  byNumber_[0] = 0;
  head.name = steps_ ? "TqS_0" : "TqT_0";
  head.operand = options_.IndividualRecords() ? "#" + head.name : (steps_ ? "#TqS[0]" : "#TqT[0]");
  Index(0);
}

// Entry 7 of the step table becomes #TqS[7], or # and its name with individual records. The text
// follows the options at the time of the call, and Rename has to build it anew because the name
// may be part of it.
void SymbolTable::SetOperand(int index) {
  Entry& e = entries_[static_cast<size_t>(index)];
  if (options_.IndividualRecords()) {
    e.operand.assign("#").append(e.name);
    return;
  }
  char digits[12];
  char* end = std::to_chars(std::begin(digits), std::end(digits), index).ptr;
  e.operand.assign(steps_ ? "#TqS[" : "#TqT[").append(digits, end).push_back(']');
}

int32_t SymbolTable::CheckName(std::string_view name) const {
  return IsValidName(name) ? CheckValidName(name) : 206;
}

// A name held by this table or by the other one gives 202, as does an interface item; a name the
// link refuses gives 206. An entry's own name counts as held, so a rename that changes only the
// case returns 202.
int32_t SymbolTable::CheckValidName(std::string_view name) const {
  if (HoldsName(name) || (other_ && other_->HoldsName(name))) return 202;
  if (link_) {
    if (link_->IsItemName(name)) return 202;
    if (link_->RefusesName(name)) return 206;
  }
  return 0;
}

int32_t SymbolTable::Define(int32_t number, std::string_view name, const char* comment) {
  if (number < 1 || number > 999) return 205;
  if (!IsValidName(name)) return 206;
  // This test stands between the two name checks so that a number in use (201) is reported before
  // a name in use (202).
  if (IndexOfNumber(number) != kNone) return 201;
  if (int32_t code = CheckValidName(name)) return code;
  for (int i = firstFree_; i <= kMaxElements; ++i) {
    Entry& e = entries_[static_cast<size_t>(i)];
    if (e.number != -1) continue;
    // Entries below i were found in use and i is taken now, so the next search can start behind
    // it.
    firstFree_ = i + 1;
    e.number = number;
    byNumber_[static_cast<size_t>(number)] = static_cast<uint8_t>(i);
    e.name.assign(name.substr(0, 24));
    SetOperand(i);
    if (steps_) {
      const std::string_view text = comment ? std::string_view(comment) : std::string_view();
      // Step text is cut to 2047 characters, and a null comment gives an empty text.
      e.text.assign(text.substr(0, 2047));
    }
    Index(i);
    return 0;
  }
  return steps_ ? 101 : 102;
}

int32_t SymbolTable::Rename(int32_t number, std::string_view name) {
  int index = IndexOfNumber(number);
  if (index == kNone || number == 0) return 205;
  if (int32_t code = CheckName(name)) return code;
  Entry& e = entries_[static_cast<size_t>(index)];
  // The old name has to leave the lookup before it is overwritten, since Unindex finds the entry
  // through that name.
  Unindex(index);
  e.name.assign(name);
  SetOperand(index);
  Index(index);
  return 0;
}

// Only the number moves: the index, name and operand stay as they are. The entry's present number
// counts as in use and returns 201, and the head at index 0 cannot be renumbered.
int32_t SymbolTable::Renumber(std::string_view name, int32_t number) {
  int index = IndexOfName(name);
  if (index == kNone || index == 0) return 206;
  if (number < 1 || number > 999) return 205;
  if (IndexOfNumber(number) != kNone) return 201;
  Entry& e = entries_[static_cast<size_t>(index)];
  if (e.number >= 0 && e.number < kNumbers)
    byNumber_[static_cast<size_t>(e.number)] = static_cast<uint8_t>(kNone);
  e.number = number;
  byNumber_[static_cast<size_t>(number)] = static_cast<uint8_t>(index);
  return 0;
}

int32_t SymbolTable::Remove(int32_t number) {
  int index = IndexOfNumber(number);
  if (index == kNone || index == 0) return 205;
  Unindex(index);
  Entry& e = entries_[static_cast<size_t>(index)];
  e.number = -1;
  e.name.clear();
  e.operand.clear();
  e.text.clear();
  byNumber_[static_cast<size_t>(number)] = static_cast<uint8_t>(kNone);
  // Keeps the rule that no free entry lies below firstFree_: with firstFree_ at 9, removing entry
  // 4 sets it to 4, and the next Define fills entry 4.
  firstFree_ = std::min(firstFree_, index);
  return 0;
}

// Position of the number in ascending order, counted from 1, or 0 if it is not in use. With 5, 10
// and 20 defined, 20 has rank 3; the head is not counted.
int32_t SymbolTable::Rank(int32_t number) const {
  if (number < 1 || IndexOfNumber(number) == kNone) return 0;
  int32_t rank = 1;
  for (int i = 1; i < kEntries; ++i) {
    int32_t n = entries_[static_cast<size_t>(i)].number;
    if (n != -1 && n < number) ++rank;
  }
  return rank;
}

const SymbolTable::Entry& SymbolTable::At(int index) const {
  // An index out of range yields a shared entry with number -1 and empty texts, so callers need no
  // null check.
  static const Entry& kFree = *new Entry();
  if (index < 0 || index >= kEntries) return kFree;
  return entries_[static_cast<size_t>(index)];
}

int SymbolTable::IndexOfNumber(int32_t number) const {
  if (number < 0 || number >= kNumbers) return kNone;
  return byNumber_[static_cast<size_t>(number)];
}

int SymbolTable::IndexOfName(std::string_view name) const {
  if (name.empty()) return kNone;
  auto it = byName_.find(name);
  return it == byName_.end() ? kNone : it->second;
}

int32_t SymbolTable::NumberOfName(std::string_view name) const {
  int index = IndexOfName(name);
  return index == kNone ? -1 : entries_[static_cast<size_t>(index)].number;
}

}  // namespace tk::comp
