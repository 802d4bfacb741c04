/*
 * Converts the list of linked FB and DB pairs between its stored text, the single pair of the
 * settings page and the entries in memory. Text from the block and from the page is upper-cased
 * first and then passes IsValidEntry, which also strips the blanks, so these two paths add entries
 * in the form "FB5,DB10". Load and Save reach the host object through the document's link.
 */
#include "app/doc/ese_progs.h"

#include <algorithm>
#include <cctype>

#include "app/doc/block_link.h"
#include "app/doc/tq_doc.h"
#include "host/objbase/aut.h"

namespace {

// Decimal digits only, at least one, a value from 1 to 65535.
bool IsBlockNumber(const std::string& digits) {
  if (digits.empty()) return false;
  long value = 0;
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    // The cap keeps a long row of digits from overflowing: 100000 is already out of range, and the
    // next step reaches at most 1000009 before it is cut back.
    value = std::min(value * 10 + (c - '0'), 100000L);
  }
  return value >= 1 && value <= 65535;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::string CESEProgs::GetAt(int index) const {
  return index >= 0 && index < GetCount() ? m_entries[static_cast<std::size_t>(index)] : std::string();
}

bool CESEProgs::IsValidEntry(std::string& text) {
  if (text.find(',') == std::string::npos) return false;
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  if (text.compare(0, 2, "FB") != 0) return false;
  const std::size_t comma = text.find(',');
  if (!IsBlockNumber(text.substr(2, comma - 2))) return false;
  const std::string rest = text.substr(comma + 1);
  return rest.compare(0, 2, "DB") == 0 && IsBlockNumber(rest.substr(2));
}

int CESEProgs::SetFromText(const std::string& text) {
  RemoveAll();
  // With the added ';' the search below succeeds for every start, so the last piece needs no case
  // of its own. A text that already ends in ';' yields one empty piece more, which is dropped.
  const std::string all = text + ";";
  std::size_t start = 0;
  while (start < all.size()) {
    const std::size_t end = all.find(';', start);
    std::string piece = all.substr(start, end - start);
    if (IsValidEntry(piece)) Add(piece);
    start = end + 1;
  }
  return 1;
}

std::string CESEProgs::GetText() const {
  std::string text;
  for (const std::string& entry : m_entries) text += entry + ";";
  return text;
}

int CESEProgs::Load(CTqDoc* doc) {
  CBlockLink* link = doc ? doc->GetLink() : nullptr;
  HAUTOBJ block = link ? link->GetBlockObject() : nullptr;
  if (!block || link->IsSource() || link->IsOnline() || link->GetFormatVersion() <= 2) return 0;
  RemoveAll();
  const int size = AUTGetUserAttributeSize(block, kAttribute);
  if (size < 0) return 0;
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  if (AUTGetUserAttribute(block, kAttribute, text.data(), static_cast<int>(text.size())) != AUT_OK) return 0;
  // The buffer has one byte more than the reported size for the terminator. Cutting there keeps
  // zero bytes out of the last piece, where they would fail the digit test.
  text.resize(text.find('\0'));
  return SetFromText(Upper(text));
}

int CESEProgs::Save(CTqDoc* doc) const {
  CBlockLink* link = doc ? doc->GetLink() : nullptr;
  HAUTOBJ block = link ? link->GetBlockObject() : nullptr;
  if (!block) return 0;
  HAUTOBJ target = block;
  if (link->IsSource()) target = link->IsOnlineOnly() ? link->GetOnlineFB() : link->GetOfflineFB();
  if (!target) return 0;
  return AUTSetUserAttribute(target, kAttribute, GetText().c_str()) == AUT_OK ? 1 : 0;
}

bool CESEProgs::SetFromNumbers(const std::string& fb, const std::string& db) {
  if (fb.empty() && db.empty()) {
    RemoveAll();
    return true;
  }
  std::string entry = Upper("FB" + fb + ", DB" + db);
  if (!IsValidEntry(entry)) return false;
  RemoveAll();
  Add(entry);
  return true;
}

void CESEProgs::GetNumbers(std::string& fb, std::string& db) const {
  fb.clear();
  db.clear();
  if (m_entries.empty()) return;
  const std::string& first = m_entries.front();
  if (first.compare(0, 2, "FB") == 0) fb = first.substr(2, first.find(',') - 2);
  if (const std::size_t at = first.find("DB"); at != std::string::npos) db = first.substr(at + 2);
}
