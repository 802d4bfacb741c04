// The linked programs page of the settings sheet (dialog 1290) without its
// window: the FB and DB number texts that make the block's one linked
// program, the list box of entries typed for checking, and what the page
// does when it is left, confirmed or cancelled. The page edits the list
// through IProgramList, which the program implements over the document.
#pragma once

#include <string>
#include <vector>

// The linked programs of the block the settings sheet edits.
class IProgramList {
 public:
  virtual ~IProgramList() = default;
  // The FB and DB number texts of the first entry.
  virtual void GetNumbers(std::string& fb, std::string& db) = 0;
  // The list made of the two number texts ("FB" + fb + ", DB" + db as the
  // only entry, both empty: no entry); false (the list unchanged) when the
  // entry is not valid.
  virtual bool SetFromNumbers(const std::string& fb, const std::string& db) = 0;
  // The whole list as its text form, and the list from that form again.
  virtual std::string GetText() = 0;
  virtual void SetText(const std::string& text) = 0;
  // Whether `text` is a valid entry; its blanks go once it holds a ','.
  virtual bool IsValidEntry(std::string& text) = 0;
  // Writes the list to the block's host object.
  virtual void Save() = 0;
  // The document counts a change of the block (it shows as modified).
  virtual void MarkChanged() = 0;
  // Tells the user that an entry is not valid (error 7609).
  virtual void ReportInvalid() = 0;
};

class CEsePgLogic {
 public:
  static constexpr unsigned kDialog = 1290;
  static constexpr int kList = 1242;
  static constexpr int kNewEntry = 1244;
  static constexpr int kAdd = 1249;
  static constexpr int kDelete = 1252;
  static constexpr int kFbNumber = 1308;
  static constexpr int kDbNumber = 1309;

  explicit CEsePgLogic(IProgramList& list) : m_list(list) {}

  // The page opens: the numbers of the first entry, an empty list box.
  void Init();
  // Button 1249: the new entry text, upper-cased, is checked; a valid one
  // (blanks removed) goes to the end of the list box and the text is
  // cleared, an invalid one is reported. False for an invalid entry.
  bool Add();
  // Button 1252: the list box line `index` goes (nothing for -1).
  void Delete(int index);
  // The text of an FB or DB number changed.
  void NumbersEdited() { m_changed = true; }
  // The page is left: a changed page makes the list of the two numbers;
  // false (the page stays) when they make no valid entry.
  bool KillActive();
  // OK: a changed page marks the document changed and writes the list.
  void Apply();
  // Cancel: the list as it was when the page opened.
  void Cancel();

  std::vector<std::string> m_lines;  // list box 1242 (never stored)
  std::string m_newEntry;            // edit 1244
  std::string m_fbText;              // edit 1308
  std::string m_dbText;              // edit 1309
  bool m_changed = false;

 private:
  IProgramList& m_list;
  std::string m_before;        // the list when the page opened
  bool m_listTouched = false;  // the list took the page's numbers
};
