/*
 * Runs the dialogs that show a function block beside its instance data block and let the user type
 * or browse for the data block's name. The base class keeps both texts in members; UpdateData
 * moves them to and from the controls through the virtual DoDataExchange, so a derived dialog's
 * check boxes travel along. Browsing goes through the link, which is held by reference and must
 * outlive the dialog. CObjectChoiceDlg stands apart: it builds its controls in code and yields a
 * list index.
 */
#include "views/dialogs/idb_dialogs.h"

#include "platform/resources/language_resources.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/messages.h"

namespace {
constexpr UINT kCancelText = 50141;
}  // namespace

// ---- CInstanceDBDialog ---------------------------------------------------------------------

CInstanceDBDialog::CInstanceDBDialog(UINT templateId, IInstanceDBLink& link, const std::string& dbText,
                                     bool newName)
    : CTqDialogBase(templateId, nullptr),
      m_link(link),
      m_fbText("FB" + std::to_string(link.GetFBNumber())),
      m_dbText(dbText),
      m_newName(newName) {}

BOOL CInstanceDBDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // Seven characters hold the longest text a WORD number can give: "FB65535" has exactly seven.
  LimitDlgItemText(kFB, kNameChars);
  LimitDlgItemText(kDB, kNameChars);
  FocusDlgItem(kDB);
  return TRUE;
}

void CInstanceDBDialog::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, kFB, m_fbText);
  DDV_MaxChars(dx, m_fbText, kNameChars);
  DDX_Text(dx, kDB, m_dbText);
  DDV_MaxChars(dx, m_dbText, kNameChars);
}

BOOL CInstanceDBDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == kBrowse && HIWORD(wParam) == BN_CLICKED) {
    if (m_link.Browse(m_newName)) {
      // The controls are read first so that input not yet in the members, such as the check boxes
      // of CDownLoad, survives the UpdateData(FALSE) below. Only then is the data block's text
      // replaced: number 12 gives "DB12".
      UpdateData(TRUE);
      m_dbText = "DB" + std::to_string(m_link.GetDBNumber());
      UpdateData(FALSE);
      OnBrowsed();
    }
    // The click counts as handled even when nothing was chosen; the typed text then stays.
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

// ---- the three dialogs -------------------------------------------------------------------------

CIDBGen::CIDBGen(IInstanceDBLink& link, const std::string& dbText, UINT titleId)
    : CInstanceDBDialog(kTemplate, link, dbText, true), m_titleId(titleId) {}

BOOL CIDBGen::OnInitDialog() {
  CInstanceDBDialog::OnInitDialog();
  if (m_titleId != 0)
    if (auto title = tk::resources::AppResources().LoadString(m_titleId)) SetWindowText(*title);
  return TRUE;
}

CStatusStartDlg::CStatusStartDlg(IInstanceDBLink& link, const std::string& dbText)
    : CInstanceDBDialog(kTemplate, link, dbText, false) {}

// The reset and FC checks start set only when they are also offered: resetAvailable without
// downloadDB gives m_reset 0. The flags are ints because DDX_Check exchanges ints.
CDownLoad::CDownLoad(IInstanceDBLink& link, const std::string& dbText, bool downloadDB, bool offerFunction,
                     bool functionChecked, int functionNumber, bool resetAvailable)
    : CInstanceDBDialog(kTemplate, link, dbText, false),
      m_downloadDB(downloadDB ? 1 : 0),
      m_reset(resetAvailable && downloadDB ? 1 : 0),
      m_function(offerFunction && functionChecked ? 1 : 0),
      m_functionText(offerFunction ? "FC" + std::to_string(functionNumber) : std::string()),
      m_offerFunction(offerFunction),
      m_resetAvailable(resetAvailable) {}

BOOL CDownLoad::OnInitDialog() {
  CInstanceDBDialog::OnInitDialog();
  EnableDlgItem(kDB, m_downloadDB != 0);
  EnableDlgItem(kBrowse, m_downloadDB != 0);
  EnableDlgItem(kReset, m_downloadDB != 0 && m_resetAvailable);
  if (!m_offerFunction)
    for (int id : {kFunctionText, kFunctionLabel, kFunctionNote, kFunction}) EnableDlgItem(id, false);
  // Moves the focus off the data block's field, where the base put it and which may be disabled by
  // now.
  FocusDlgItem(IDOK);
  return TRUE;
}

void CDownLoad::DoDataExchange(CDataExchange* dx) {
  CInstanceDBDialog::DoDataExchange(dx);
  DDX_Check(dx, kDownloadDB, m_downloadDB);
  DDX_Check(dx, kReset, m_reset);
  DDX_Check(dx, kFunction, m_function);
  DDX_Text(dx, kFunctionText, m_functionText);
}

void CDownLoad::EnableDBControls(bool on) {
  EnableDlgItem(kDB, on);
  EnableDlgItem(kBrowse, on);
  EnableDlgItem(kReset, on && m_resetAvailable);
  if (!on) {
    // The exchange reads the reset box whether or not it is enabled, so it must be cleared here or
    // ResetSequencer would still report it.
    CheckDlgButton(kReset, 0);
  } else {
    // Switching the data block on checks the reset anew, even if the user had cleared it before.
    if (m_resetAvailable) CheckDlgButton(kReset, 1);
    FocusDlgItem(kBrowse);
  }
}

BOOL CDownLoad::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == kDownloadDB && HIWORD(wParam) == BN_CLICKED) {
    EnableDBControls(IsDlgButtonChecked(kDownloadDB) != 0);
    return TRUE;
  }
  return CInstanceDBDialog::OnCommand(wParam, lParam);
}

// ---- CObjectChoiceDlg -------------------------------------------------------------------------

CObjectChoiceDlg::CObjectChoiceDlg(const std::string& caption, std::vector<std::string> names)
    : CDialog(caption, CSize(300, 260)), m_empty(names.empty()) {
  // The names are moved away here; m_empty was taken from them earlier, in the initialiser list.
  AddListBox(kList, CRect(10, 10, 190, 240), std::move(names));
  AddButton(IDOK, "OK", CRect(200, 10, 290, 36));
  AddButton(IDCANCEL, tk::resources::AppResources().LoadString(kCancelText).value_or("Abbrechen"),
            CRect(200, 44, 290, 70));
}

BOOL CObjectChoiceDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!m_empty) SetComboSel(kList, 0);
  FocusDlgItem(kList);
  return TRUE;
}

void CObjectChoiceDlg::DoDataExchange(CDataExchange* dx) { DDX_LBIndex(dx, kList, m_choice); }
