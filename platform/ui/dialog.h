// Dialogs and property sheets. A dialog's controls are declared by id
// (Add... before the dialog is created; dialog layouts as resource data come
// later) and reached by id: GetDlgItemText, CheckDlgButton, ... and the
// DDX_/DDV_ exchange in DoDataExchange.
//
// Modal run: OnInitDialog (default: UpdateData(FALSE)), then buttons:
// IDOK calls OnOK (UpdateData(TRUE), then EndDialog(IDOK) when valid),
// IDCANCEL and closing call OnCancel (EndDialog(IDCANCEL)), other buttons
// send WM_COMMAND with their id to the dialog.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/data_exchange.h"
#include "platform/ui/wnd.h"

class wxDialog;
class wxNotebook;
class wxButton;
namespace tk::ui {
struct WxAccess;
}
namespace tk::resources {
struct DialogTemplate;
}

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int ID_APPLY_NOW = 0x3021;
constexpr int IDHELP = 9;

// Controls declared by id on a parent window, reachable through CDialogItems.
class CDialogControls : public CDialogItems {
 public:
  enum class Kind { text, edit, multilineEdit, check, radio, radioGroupStart, comboEdit, comboList, button, listBox, spin };
  struct ControlDecl {
    int id;
    Kind kind;
    std::string text;
    CRect rect;
    std::vector<std::string> items;
    DWORD style = 0;  // WS_DISABLED, ES_READONLY
    int min = 0, max = 100;  // the range of a spin control
    int buddy = 0;           // the edit a spin control counts in
  };

  void AddStatic(int id, const std::string& text, const CRect& rc) { controlDecls_.push_back({id, Kind::text, text, rc, {}}); }
  void AddEdit(int id, const CRect& rc, bool multiline = false) {
    controlDecls_.push_back({id, multiline ? Kind::multilineEdit : Kind::edit, {}, rc, {}});
  }
  void AddCheckBox(int id, const std::string& text, const CRect& rc) { controlDecls_.push_back({id, Kind::check, text, rc, {}}); }
  void AddRadioButton(int id, const std::string& text, const CRect& rc, bool firstInGroup) {
    controlDecls_.push_back({id, firstInGroup ? Kind::radioGroupStart : Kind::radio, text, rc, {}});
  }
  void AddComboBox(int id, const CRect& rc, std::vector<std::string> items, bool dropList) {
    controlDecls_.push_back({id, dropList ? Kind::comboList : Kind::comboEdit, {}, rc, std::move(items)});
  }
  void AddButton(int id, const std::string& text, const CRect& rc) { controlDecls_.push_back({id, Kind::button, text, rc, {}}); }
  // A list box of one selection; its selection is exchanged like a combo
  // box's (DDX_LBIndex, DDX_LBString; GetComboSel and SetComboSel reach it).
  void AddListBox(int id, const CRect& rc, std::vector<std::string> items) {
    controlDecls_.push_back({id, Kind::listBox, {}, rc, std::move(items)});
  }
  // A spin control (up-down arrows) counting from `min` to `max` in the
  // edit `buddyId`: an arrow takes the edit's number, steps it within the
  // range and writes it back (the edit tells EN_CHANGE). The number is
  // exchanged through the edit (DDX_Text).
  void AddSpinButton(int id, const CRect& rc, int min, int max, int buddyId) {
    ControlDecl d{id, Kind::spin, {}, rc, {}};
    d.min = min;
    d.max = max;
    d.buddy = buddyId;
    controlDecls_.push_back(d);
  }

  bool HasDlgItem(int id) const override;
  std::string GetDlgItemText(int id) const override;
  void SetDlgItemText(int id, const std::string& text) override;
  UINT IsDlgButtonChecked(int id) const override;
  void CheckDlgButton(int id, UINT check) override;
  int GetComboSel(int id) const override;
  void SetComboSel(int id, int index) override;
  void FocusDlgItem(int id) override;
  // The id of the control with the keyboard focus; -1 when none has it.
  int FocusedDlgItem() const;
  void EnableDlgItem(int id, bool enable);
  bool IsDlgItemEnabled(int id) const;
  // The ids of the controls with the tab-stop style (WS_TABSTOP), in tab
  // order.
  std::vector<int> GetTabStopItems() const;
  // The colour of a control's text; without a colour the control's own.
  void SetDlgItemTextColour(int id, std::optional<COLORREF> colour);
  std::optional<COLORREF> GetDlgItemTextColour(int id) const;
  // A control's text in a bold copy of the dialog's font, or in the
  // dialog's font again.
  void SetDlgItemBold(int id, bool bold);
  bool IsDlgItemBold(int id) const;
  void ShowDlgItem(int id, bool show);
  bool IsDlgItemVisible(int id) const;
  // The control's rectangle in the dialog's client coordinates; false
  // without it.
  bool GetDlgItemClientRect(int id, RECT* rect) const;
  // The edits tell EN_KILLFOCUS when the user leaves them (asked before
  // the controls are made).
  void NotifyEditKillFocus() { killFocusNotes_ = true; }
  // Limits what the user may type into a one-line edit (made).
  void LimitDlgItemText(int id, int chars);
  // Replaces the entries of a combo box or a list box (declared or made).
  void SetComboItems(int id, const std::vector<std::string>& items);

  // Declares the controls of dialog resource `templateId` (positions in
  // dialog units, converted when the controls are made); answers its caption
  // and size in dialog units, nullopt when there is no such resource.
  std::optional<std::pair<std::string, CSize>> AddTemplateControls(UINT templateId);
  // Declares the controls of a dialog layout (positions in dialog units).
  void AddLayoutControls(const tk::resources::DialogTemplate& layout);

 private:
  friend struct tk::ui::WxAccess;
  friend class CDialog;
  friend class CPropertyPage;
  wxWindow* GetDlgItemWx(int id) const;
  // Makes the declared controls on `parent`; `onButton` gets button ids,
  // `onChange` the id and notification of edits, checks and combo boxes.
  void CreateControls(wxWindow* parent, wxEvtHandler* events, std::function<void(int)> onButton,
                      std::function<void(int, UINT)> onChange);

  std::vector<ControlDecl> controlDecls_;
  wxWindow* parent_ = nullptr;
  bool dialogUnits_ = false;  // the rectangles are in dialog units
  bool killFocusNotes_ = false;
};


class CDialog : public CWnd, public CDialogControls {
 public:
  explicit CDialog(std::string title = {}, CSize size = CSize(360, 240));
  // The dialog of resource `templateId`: its caption, size and controls.
  // Without the resource the dialog has no controls and DoModal answers -1.
  explicit CDialog(UINT templateId);
  // The dialog of a layout given as data.
  explicit CDialog(const tk::resources::DialogTemplate& layout);
  ~CDialog() override;

  virtual INT_PTR DoModal(CWnd* parent = nullptr);
  BOOL CreateModeless(CWnd* parent);
  // Makes the dialog as a hidden child window of `parent` (no caption, no
  // frame) at its top-left corner and runs OnInitDialog. Its buttons and
  // items send WM_COMMAND to it.
  BOOL CreateChild(CWnd* parent);
  void EndDialog(int result);

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  virtual void DoDataExchange(CDataExchange* dx) {}
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  // IDOK and IDCANCEL (also sent or posted) call OnOK and OnCancel.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 protected:
  unsigned EventsWanted() const override { return kSize | kFocus; }

 private:
  BOOL CreateDialog(CWnd* parent);
  std::string title_;
  CSize size_;
  bool sizeInDialogUnits_ = false;
  bool missingTemplate_ = false;
  int result_ = IDCANCEL;
};

class CPropertySheet;

// A page of a property sheet. The sheet creates it when first shown.
class CPropertyPage : public CWnd, public CDialogControls {
 public:
  explicit CPropertyPage(std::string caption) : caption_(std::move(caption)) {}
  // The page of dialog resource `templateId`; its caption is the tab text.
  explicit CPropertyPage(UINT templateId);
  const std::string& GetCaption() const { return caption_; }

  virtual BOOL OnInitDialog() { return UpdateData(FALSE); }
  virtual void DoDataExchange(CDataExchange* dx) {}
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  // The page becomes the shown one; FALSE keeps the previous page.
  virtual BOOL OnSetActive() { return TRUE; }
  // The page is left (or OK/Apply pressed): default validates and stores.
  virtual BOOL OnKillActive() { return UpdateData(TRUE); }
  // OK or Apply: the page writes its values; FALSE stops the sheet from closing.
  virtual BOOL OnApply() {
    SetModified(FALSE);
    return TRUE;
  }
  virtual void OnCancel() {}
  // Marks the page changed; the sheet enables Apply while any page is.
  void SetModified(BOOL changed = TRUE);
  BOOL IsModified() const { return modified_; }
  CPropertySheet* GetSheet() const { return sheet_; }
  bool IsCreated() const { return initialized_; }  // OnInitDialog has run

 protected:
  unsigned EventsWanted() const override { return kSize | kFocus; }

 private:
  friend class CPropertySheet;
  void CreatePage(wxWindow* book);
  std::string caption_;
  bool initialized_ = false;
  CPropertySheet* sheet_ = nullptr;
  BOOL modified_ = FALSE;
};

class CPropertySheet : public CWnd {
 public:
  explicit CPropertySheet(std::string title) : title_(std::move(title)) {}
  ~CPropertySheet() override;
  void AddPage(CPropertyPage* page);  // the caller keeps the page
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  CPropertyPage* GetPage(int index) const;
  int GetActiveIndex() const { return active_; }
  BOOL SetActivePage(int index);
  INT_PTR DoModal(CWnd* parent = nullptr);
  // OK/Apply: the active page is validated, then every created page applies.
  BOOL Apply();
  void PageModified();  // a page changed its modified mark
  // IDOK, IDCANCEL and ID_APPLY_NOW (also sent or posted) act as the
  // buttons; the sheet's OnCmdMsg sees each command (IDHELP too) first and
  // takes it when it answers true.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // A Help button (IDHELP) beside the others; asked before DoModal.
  void SetHelpButton(bool show) { helpButton_ = show; }
  // The buttons while the sheet runs, as windows of their own: IDOK,
  // IDCANCEL, ID_APPLY_NOW and IDHELP (when it has one); null otherwise.
  // A derived class may move, hide, enable and retitle them (best in
  // OnShowWindow, which the sheet gets once laid out, before it shows).
  CWnd* GetDlgItem(int id) const;
  // The tab control's rectangle in the sheet's client coordinates (empty
  // while the sheet does not run).
  CRect GetTabControlRect() const;
  // The page shown (null before the sheet runs).
  CPropertyPage* GetActivePage() const { return GetPage(active_); }

 private:
  BOOL Activate(int index);
  void EndSheet(int result);
  int result_ = IDCANCEL;
  std::string title_;
  std::vector<CPropertyPage*> pages_;
  int active_ = -1;
  wxNotebook* book_ = nullptr;
  wxButton* apply_ = nullptr;
  std::vector<tk::ui::WndPtr<CWnd>> buttons_;
  bool helpButton_ = false;
  bool switching_ = false;
};

// A message box over `owner` (null: the main window); answers the button pressed.
// The labels of the message box's buttons, from the program's language
// resources (without them the toolkit's own).
inline constexpr UINT kMessageBoxYes = 61440;
inline constexpr UINT kMessageBoxNo = 61441;
inline constexpr UINT kMessageBoxCancel = 61442;
inline constexpr UINT kMessageBoxOk = 61443;
int AfxMessageBox(const std::string& text, UINT type = 0);
// The same with a title of its own (empty: the program's name).
int AfxMessageBox(const std::string& text, UINT type, const std::string& title);
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
