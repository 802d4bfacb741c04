/*
 * Lets the user pick one of the caller's objects or, with new names allowed, give a folder and a
 * name. The constructor settles the first selection and creates the controls. While the dialog is
 * open, OnCommand copies a picked entry's folder and name into the controls only; DoDataExchange
 * later brings them into the members that the getters return.
 */
#include "views/dialogs/object_browser_dlg.h"

#include "platform/resources/language_resources.h"
#include "platform/ui/bars.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/lists.h"
#include "platform/ui/messages.h"

namespace {

constexpr UINT kBrowserCancelText = 50141;

std::vector<std::string> EntryTexts(const std::vector<CBrowserEntry>& entries) {
  std::vector<std::string> texts;
  for (const CBrowserEntry& e : entries) texts.push_back(e.text);
  return texts;
}

}  // namespace

// An entry index out of range becomes -1: with three entries, 5 selects none and `folder` is kept.
// The test reads m_entries, not the parameter, which has been moved from; this needs m_entries
// declared before m_entry.
CObjectBrowserDlg::CObjectBrowserDlg(const std::string& caption, std::vector<std::string> folders,
                                     std::vector<CBrowserEntry> entries, bool namesNew, int entry, int folder)
    : CDialog(caption, CSize(460, 330)),
      m_entries(std::move(entries)),
      m_namesNew(namesNew),
      m_entry(entry >= 0 && entry < static_cast<int>(m_entries.size()) ? entry : -1),
      m_folder(folder) {
  // A valid first entry overrides the `folder` argument and fills in the name.
  if (m_entry >= 0) {
    m_folder = m_entries[static_cast<size_t>(m_entry)].folder;
    m_name = m_entries[static_cast<size_t>(m_entry)].name;
  }
  AddListBox(kList, CRect(10, 10, 340, 220), EntryTexts(m_entries));
  AddStatic(kFolderLabel, "Ordner:", CRect(10, 234, 70, 254));
  AddComboBox(kFolder, CRect(74, 230, 340, 330), std::move(folders), true);
  AddStatic(kNameLabel, "Name:", CRect(10, 270, 70, 290));
  AddEdit(kName, CRect(74, 266, 340, 290));
  AddButton(IDOK, "OK", CRect(354, 10, 450, 36));
  AddButton(IDCANCEL, tk::resources::AppResources().LoadString(kBrowserCancelText).value_or("Abbrechen"),
            CRect(354, 44, 450, 70));
}

BOOL CObjectBrowserDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  for (int id : {kFolder, kName, kFolderLabel, kNameLabel}) ShowDlgItem(id, m_namesNew);
  // The first entry is preselected only when picking is the sole way to answer; with new names
  // allowed, the list stays without a selection until the user makes one.
  if (m_entry < 0 && !m_namesNew && !m_entries.empty()) SetComboSel(kList, 0);
  FocusDlgItem(m_namesNew ? kName : kList);
  return TRUE;
}

void CObjectBrowserDlg::DoDataExchange(CDataExchange* dx) {
  DDX_LBIndex(dx, kList, m_entry);
  DDX_CBIndex(dx, kFolder, m_folder);
  DDX_Text(dx, kName, m_name);
}

BOOL CObjectBrowserDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // A chosen entry names its folder and its name.
  if (LOWORD(wParam) == kList && HIWORD(wParam) == CBN_SELCHANGE) {
    // The index is checked before use, as it is negative when nothing is selected.
    const int index = GetComboSel(kList);
    if (index >= 0 && index < static_cast<int>(m_entries.size())) {
      SetComboSel(kFolder, m_entries[static_cast<size_t>(index)].folder);
      SetDlgItemText(kName, m_entries[static_cast<size_t>(index)].name);
    }
    return TRUE;
  }
  // A double click on an entry, or Enter in the list, chooses it as OK does.
  if (LOWORD(wParam) == kList && HIWORD(wParam) == LBN_DBLCLK) {
    OnOK();
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}
