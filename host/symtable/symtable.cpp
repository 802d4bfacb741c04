/*
 * Keeps symbols as child objects of a table object, with text, address, type and comment held as
 * string attributes. Lookups walk the entries afresh on each call, so nothing is cached between
 * calls. Adding runs both lookups first, which keeps symbol and address each unique under their
 * own comparison rules.
 */
#include "host/symtable/symtable.h"

#include <cctype>
#include <memory>

#include "platform/base/codepage.h"

namespace tk::symtable {

// Yields a comparison key only: "m 1.0" and "M1.0" both give "M1.0", while the table stores the
// address as it was passed.
std::string NormaliseAddress(std::string_view absolute) {
  std::string out;
  for (char c : absolute)
    if (!std::isspace(static_cast<unsigned char>(c))) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

namespace {

struct ArrayDeleter {
  void operator()(AUTArray_* a) const { AUTObjectArrayDelete(a); }
};
using Array = std::unique_ptr<AUTArray_, ArrayDeleter>;

// Cutting at the first NUL makes the result right whether or not the reported size counts a
// terminator. An absent attribute and a failed read both come back empty.
std::string Str(HAUTOBJ o, int id) {
  int n = AUTGetStringAttributeSize(o, id);
  if (n <= 0) return {};
  std::string s(static_cast<size_t>(n), '\0');
  if (AUTGetStringAttribute(o, id, s.data(), n) != AUT_OK) return {};
  s.resize(s.find('\0') == std::string::npos ? s.size() : s.find('\0'));
  return s;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The temporary array is freed on return, so the handles are copied out first. A null table or a
// failed query gives an empty list.
std::vector<HAUTOBJ> Entries(HAUTOBJ table) {
  std::vector<HAUTOBJ> out;
  Array a(AUTObjectArrayCreate());
  if (!a || !table) return out;
  if (AUTGetObjectArray(SYMTAB_TYPE_SYMBOL, table, nullptr, 0, a.get()) != AUT_OK) return out;
  int n = AUTObjectArraySize(a.get());
  for (int i = 0; i < n; ++i) out.push_back(AUTObjectArrayGetAt(a.get(), i));
  return out;
}

bool ValidSymbol(const char* s) {
  if (!s || !*s) return false;
  std::string_view v(s);
  // The limit applies to the length in Windows-1252, not to the bytes of the argument.
  if (tk::Cp1252Length(v) > SYMTAB_MAX_SYMBOL) return false;
  for (char c : v)
    if (static_cast<unsigned char>(c) < 0x20 || c == '"') return false;
  return true;
}

}  // namespace

std::vector<Symbol> List(HAUTOBJ table) {
  std::vector<Symbol> out;
  for (HAUTOBJ e : Entries(table))
    out.push_back(Symbol{Str(e, SYMTAB_ATTR_TEXT), Str(e, SYMTAB_ATTR_ADDRESS), Str(e, SYMTAB_ATTR_TYPE),
                         Str(e, SYMTAB_ATTR_COMMENT)});
  return out;
}

}  // namespace tk::symtable

using tk::symtable::NormaliseAddress;

extern "C" HAUTOBJ SymtabOfProgram(HAUTOBJ program, int create) {
  if (!program) return nullptr;
  HAUTOBJ table = AUTFindObject(AUT_TYPE_SYMBOL_TABLE, program, nullptr);
  if (!table && create) table = AUTCreateWithName(AUT_TYPE_SYMBOL_TABLE, program, "Symbols", 0);
  return table;
}

extern "C" HAUTOBJ AUTSymToAbs(HAUTOBJ table, const char* symbol) {
  if (!table || !symbol) return nullptr;
  std::string want = tk::symtable::Upper(symbol);
  for (HAUTOBJ e : tk::symtable::Entries(table))
    if (tk::symtable::Upper(tk::symtable::Str(e, SYMTAB_ATTR_TEXT)) == want) return e;
  return nullptr;
}

extern "C" HAUTOBJ AUTAbsStringToSym(HAUTOBJ table, const char* absolute) {
  if (!table || !absolute) return nullptr;
  std::string want = NormaliseAddress(absolute);
  // A blank address would otherwise match an entry whose address is empty.
  if (want.empty()) return nullptr;
  for (HAUTOBJ e : tk::symtable::Entries(table))
    if (NormaliseAddress(tk::symtable::Str(e, SYMTAB_ATTR_ADDRESS)) == want) return e;
  return nullptr;
}

extern "C" int SymtabAdd(HAUTOBJ table, const char* symbol, const char* absolute, const char* type,
                         const char* comment) {
  if (!table || !tk::symtable::ValidSymbol(symbol) || !absolute || NormaliseAddress(absolute).empty())
    return AUT_E_ARG;
  // Checked before the update opens, so this return needs no AUTEndUpdate. With "M 1.0" stored,
  // adding "m1.0" gives AUT_E_EXISTS.
  if (AUTSymToAbs(table, symbol) || AUTAbsStringToSym(table, absolute)) return AUT_E_EXISTS;
  int rc = AUTBeginUpdate(table);
  if (rc != AUT_OK) return rc;
  HAUTOBJ e = AUTCreateWithName(SYMTAB_TYPE_SYMBOL, table, symbol, 0);
  rc = e ? AUT_OK : AUT_E_ARG;
  if (rc == AUT_OK) rc = AUTSetStringAttribute(e, SYMTAB_ATTR_TEXT, symbol);
  if (rc == AUT_OK) rc = AUTSetStringAttribute(e, SYMTAB_ATTR_ADDRESS, absolute);
  if (rc == AUT_OK) rc = AUTSetStringAttribute(e, SYMTAB_ATTR_TYPE, type ? type : "");
  if (rc == AUT_OK) rc = AUTSetStringAttribute(e, SYMTAB_ATTR_COMMENT, comment ? comment : "");
  // A partly filled entry is removed while the update is still open.
  if (rc != AUT_OK && e) AUTDeleteObject(e);
  // Runs on success and failure alike to balance AUTBeginUpdate; an earlier error takes precedence
  // over its result.
  int end = AUTEndUpdate(table);
  return rc != AUT_OK ? rc : end;
}

extern "C" int SymtabDelete(HAUTOBJ table, const char* symbol) {
  // The lookup ignores case and returns null for a null table or symbol, which then reports
  // AUT_E_NOTFOUND.
  HAUTOBJ e = AUTSymToAbs(table, symbol);
  return e ? AUTDeleteObject(e) : AUT_E_NOTFOUND;
}
