// The property page that edits the same named properties on several objects
// at once. The page logic is headless: it drives its dialog through
// IPageDialog (the window side implements it) and reaches the objects only
// through IDispatch, by property name.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "condition/common/prop_strings.h"
#include "platform/com/com_ptr.h"

namespace pel {

enum class PageControlKind { checkBox = 0, edit = 1, listBox = 2, comboBox = 3 };

// One row of a page's control table.
struct PageControlRow {
  int id;
  std::string property;
  PageControlKind kind;
  bool modified = false;
};

// The page's dialog as the page logic uses it.
class IPageDialog {
 public:
  virtual ~IPageDialog() = default;
  virtual int GetCheck(int id) = 0;  // 0, 1, or 2 (indeterminate)
  virtual void SetCheck(int id, int state) = 0;
  virtual std::string GetText(int id) = 0;
  virtual void SetText(int id, const std::string& text) = 0;
  virtual int GetSelection(int id) = 0;  // -1 when none
  virtual void SetSelection(int id, int index) = 0;
  virtual void Enable(int id, bool on) = 0;
  virtual void ShowWindow(int cmd) = 0;
};

// The page site as the page tells it about changes.
class IPageStatusSink {
 public:
  virtual ~IPageStatusSink() = default;
  virtual void OnStatusChange(DWORD flags) = 0;
};

// Status bits told to the page site.
constexpr DWORD kPageStatusDirty = 0x1;
constexpr DWORD kPageStatusValidate = 0x2;

class CComMultiPPG {
 public:
  CComMultiPPG(UINT titleId, UINT helpFileId, UINT docStringId, int dialogId, std::vector<PageControlRow> table);
  virtual ~CComMultiPPG() = default;
  CComMultiPPG(const CComMultiPPG&) = delete;
  CComMultiPPG& operator=(const CComMultiPPG&) = delete;

  void SetSite(IPageStatusSink* site) { site_ = site; }
  // Where the page's messages to the user go (the page object shows them
  // over its dialog); without one they are dropped.
  using MessageSink = std::function<void(const std::string&)>;
  void SetMessageSink(MessageSink sink) { messages_ = std::move(sink); }
  // The dialog of an activated page (null: none). Attaching it initialises
  // it: the controls are loaded and the change marks cleared.
  void AttachDialog(IPageDialog* dialog);
  void DetachDialog() { dialog_ = nullptr; initialised_ = false; }

  // Holds the objects (releasing earlier ones); reloads an initialised dialog.
  HRESULT SetObjects(ULONG count, IUnknown** objects);
  const std::vector<tk::com::ComPtr<IUnknown>>& Objects() const { return objects_; }
  // E_UNEXPECTED without a dialog.
  HRESULT Show(int cmd);
  HRESULT IsPageDirty() const { return dirty_ ? S_OK : S_FALSE; }
  // Validate (failure: E_UNEXPECTED, nothing written), ApplyValues, then the
  // change marks and the dirty state are cleared.
  HRESULT Apply();
  // The page's help; there is none (E_FAIL).
  virtual HRESULT Help() const { return E_FAIL; }

  // A control reported a change: its row is marked, the page becomes dirty
  // and the site hears it.
  void OnControlChange(int id);

  // Fills one control from the objects' common value.
  HRESULT LoadControl(int id);
  // Writes one marked control to every object (E_FAIL when any refuses).
  HRESULT ApplyControl(int id);

  const std::vector<PageControlRow>& Table() const { return table_; }
  int DialogId() const { return dialogId_; }
  UINT TitleId() const { return titleId_; }
  UINT HelpFileId() const { return helpFileId_; }
  UINT DocStringId() const { return docStringId_; }

  // The objects' common value of a property: S_OK with the value (empty
  // when there are no objects), S_FALSE when some object could not give it,
  // E_FAIL when the values differ.
  HRESULT CommonValue(const std::string& property, VARIANT* out) const;

 protected:
  // What a page class writes; the defaults do nothing.
  virtual HRESULT LoadValues() { return S_OK; }
  virtual HRESULT ApplyValues() { return S_OK; }
  virtual HRESULT Validate() { return S_OK; }
  IPageDialog* Dialog() const { return dialog_; }
  PageControlRow* Row(int id);
  void ShowMessage(const std::string& text) const {
    if (messages_) messages_(text);
  }

 private:
  void ClearModified();
  UINT titleId_, helpFileId_, docStringId_;
  int dialogId_;
  std::vector<PageControlRow> table_;
  std::vector<tk::com::ComPtr<IUnknown>> objects_;
  std::vector<int> disabled_;
  IPageStatusSink* site_ = nullptr;
  MessageSink messages_;
  IPageDialog* dialog_ = nullptr;
  bool initialised_ = false;
  bool dirty_ = false;
};

// Whether two property values count as the same on a page (b converted to
// a's type first).
bool SamePropertyValue(const VARIANT& a, const VARIANT& b);

}  // namespace pel
