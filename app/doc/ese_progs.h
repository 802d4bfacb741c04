// The linked programs of a block: pairs of an FB and a DB number that the
// block keeps in the user attribute "Z9_linklist" of its host object, each
// entry "FB<n>,DB<m>" followed by ';'.
#pragma once

#include <string>
#include <vector>

class CTqDoc;

class CESEProgs {
 public:
  static constexpr const char* kAttribute = "Z9_linklist";

  int GetCount() const { return static_cast<int>(m_entries.size()); }
  // The entry at `index`; the empty text when there is none.
  std::string GetAt(int index) const;
  void Add(const std::string& text) { m_entries.push_back(text); }
  void RemoveAll() { m_entries.clear(); }

  // TRUE when `text` is "FB<n>,DB<m>" with both numbers from 1 to 65535
  // (leading zeros allowed). Once the text holds a ',' its blanks are
  // removed in place. Letters count as they stand: callers upper-case first.
  static bool IsValidEntry(std::string& text);
  // The list from its text form: every valid piece between ';' (blanks
  // removed); invalid and empty pieces are dropped. Answers 1.
  int SetFromText(const std::string& text);
  // The text form: each entry followed by ';'.
  std::string GetText() const;

  // Reads the list from the block's host object: 1 when read; 0 without a
  // document, link or block object, for a source, an online block or a
  // block of format version 2 (the list stays as it was), and when the
  // attribute cannot be read (the list is empty).
  int Load(CTqDoc* doc);
  // Writes the text form to the block's host object (a source's: its FB,
  // the online one when the link is online only); 1 when written.
  int Save(CTqDoc* doc) const;

  // The list as the settings page leaves it: the FB and DB number texts
  // make the only entry ("FB" + fb + ", DB" + db, validated); both empty
  // make the list empty. False (the list unchanged) for an invalid entry.
  bool SetFromNumbers(const std::string& fb, const std::string& db);
  // The FB and DB number texts of the first entry, as the page shows them.
  void GetNumbers(std::string& fb, std::string& db) const;

 private:
  std::vector<std::string> m_entries;
};
