// The window layer's dialog service for control modules (control_dialogs.h):
// modal dialogs and child dialogs of property pages, made as CDialogs from a
// dialog layout of the language resources or one given as data.
#include "platform/ui/control_dialogs.h"

#include <wx/dcscreen.h>
#include <wx/settings.h>
#include <wx/wx.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "platform/resources/language_resources.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "platform/ui/key_state.h"
#include "platform/ui/wx_access.h"
#include "platform/xml/document.h"

namespace tk::ui {

namespace {

namespace res = tk::resources;

// The layout of `templateId`, or the one of the <dialog> element in `layout`.
std::optional<res::DialogTemplate> LayoutOf(UINT templateId, const char* layout) {
  if (layout == nullptr) return res::AppResources().LoadDialog(templateId);
  xml::Document doc;
  doc.SetPreserveWhitespace(true);
  std::string text = "<resources><dialogs>";
  text += layout;
  text += "</dialogs></resources>";
  if (!doc.LoadXml(text)) return std::nullopt;
  res::ResourceItems items;
  std::string error;
  if (!res::ReadResourceItems(doc.DocumentElement(), "", items, &error)) return std::nullopt;
  // One dialog and nothing else.
  if (items.dialogs.size() != 1 || !items.menus.empty() || !items.accelerators.empty() || !items.toolbars.empty())
    return std::nullopt;
  return items.dialogs.begin()->second;
}

// The text cut to at most `room` bytes at a character boundary.
std::size_t CutAt(const std::string& text, std::size_t room) {
  if (text.size() <= room) return text.size();
  std::size_t n = room;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

int MulDivRounded(int a, int b, int c) { return static_cast<int>((static_cast<long long>(a) * b + c / 2) / c); }

class CDialogObject;

// The dialog window of one CDialogObject.
class CServiceDialog : public CDialog {
 public:
  CServiceDialog(const res::DialogTemplate& layout, CDialogObject* owner, bool modal)
      : CDialog(layout), owner_(owner), modal_(modal) {}

  BOOL OnInitDialog() override;
  void OnOK() override { Forward(IDOK); }
  void OnCancel() override { Forward(IDCANCEL); }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void Forward(int id);
  CDialogObject* owner_;  // owns this dialog
  bool modal_;
};

class CDialogObject : public com::ComObject<IControlDialog> {
 public:
  CDialogObject(IControlDialogEvents* events, bool modal) : events_(events), modal_(modal) {}

  // Makes the dialog object's window: a modal run (answers its result) or a child.
  INT_PTR RunModal(const res::DialogTemplate& layout, CWnd* owner) {
    dialog_ = std::make_unique<CServiceDialog>(layout, this, true);
    const INT_PTR result = dialog_->DoModal(owner);
    Forget();
    return result;
  }
  bool CreateChild(const res::DialogTemplate& layout, CWnd* parent) {
    dialog_ = std::make_unique<CServiceDialog>(layout, this, false);
    if (dialog_->CreateChild(parent)) return true;
    Forget();
    return false;
  }
  IControlDialogEvents* Events() const { return events_.Get(); }

  HRESULT GetWindow(HWND* hwnd) override {
    if (hwnd == nullptr) return E_POINTER;
    *hwnd = 0;
    if (!Alive()) return E_UNEXPECTED;
    *hwnd = dialog_->m_hWnd;
    return S_OK;
  }
  HRESULT GetItemText(int id, char* buffer, UINT size, UINT* length) override {
    if (length != nullptr) *length = 0;
    return WithItem(id, [&] {
      const std::string text = dialog_->GetDlgItemText(id);
      if (length != nullptr) *length = static_cast<UINT>(text.size());
      if (buffer == nullptr || size == 0) return text.empty() ? S_OK : S_FALSE;
      const std::size_t n = CutAt(text, size - 1);
      std::memcpy(buffer, text.data(), n);
      buffer[n] = '\0';
      return n == text.size() ? S_OK : S_FALSE;
    });
  }
  HRESULT SetItemText(int id, const char* text) override {
    return WithItem(id, [&] {
      dialog_->SetDlgItemText(id, text != nullptr ? text : "");
      return S_OK;
    });
  }
  HRESULT ShowItem(int id, BOOL show) override {
    return WithItem(id, [&] {
      dialog_->ShowDlgItem(id, show != FALSE);
      return S_OK;
    });
  }
  HRESULT IsItemVisible(int id, BOOL* visible) override {
    if (visible == nullptr) return E_POINTER;
    return WithItem(id, [&] {
      *visible = dialog_->IsDlgItemVisible(id) ? TRUE : FALSE;
      return S_OK;
    });
  }
  HRESULT EnableItem(int id, BOOL enable) override {
    return WithItem(id, [&] {
      dialog_->EnableDlgItem(id, enable != FALSE);
      return S_OK;
    });
  }
  HRESULT IsItemEnabled(int id, BOOL* enabled) override {
    if (enabled == nullptr) return E_POINTER;
    return WithItem(id, [&] {
      *enabled = dialog_->IsDlgItemEnabled(id) ? TRUE : FALSE;
      return S_OK;
    });
  }
  HRESULT GetCheck(int id, int* state) override {
    if (state == nullptr) return E_POINTER;
    return WithItem(id, [&] {
      *state = static_cast<int>(dialog_->IsDlgButtonChecked(id));
      return S_OK;
    });
  }
  HRESULT SetCheck(int id, int state) override {
    if (state < 0 || state > 2) return E_INVALIDARG;
    return WithItem(id, [&] {
      dialog_->CheckDlgButton(id, static_cast<UINT>(state));
      return S_OK;
    });
  }
  HRESULT GetSelection(int id, int* index) override {
    if (index == nullptr) return E_POINTER;
    return WithItem(id, [&] {
      *index = dialog_->GetComboSel(id);
      return S_OK;
    });
  }
  HRESULT SetSelection(int id, int index) override {
    return WithItem(id, [&] {
      dialog_->SetComboSel(id, index);
      return S_OK;
    });
  }
  HRESULT EndDialog(int result) override {
    if (!Alive() || !modal_) return E_UNEXPECTED;
    dialog_->EndDialog(result);
    return S_OK;
  }
  HRESULT Show(int cmd) override {
    if (!Alive() || modal_) return E_UNEXPECTED;
    dialog_->ShowWindow(cmd);
    return S_OK;
  }
  HRESULT Move(LPCRECT rect) override {
    if (rect == nullptr) return E_POINTER;
    if (!Alive() || modal_) return E_UNEXPECTED;
    dialog_->MoveWindow(rect, TRUE);
    dialog_->Invalidate();
    return S_OK;
  }
  HRESULT Destroy() override {
    if (!dialog_ || modal_) return E_UNEXPECTED;
    if (Alive()) dialog_->DestroyWindow();  // else its parent took the window along
    Forget();
    return S_OK;
  }
  HRESULT TranslateKey(MSG* msg) override {
    if (msg == nullptr) return E_POINTER;
    if (!Alive()) return E_UNEXPECTED;
    if (msg->message != WM_KEYDOWN || msg->wParam != VK_TAB || !Holds(msg->hwnd)) return S_FALSE;
    wxWindow* panel = WxOf(dialog_.get());
    const int direction = (GetKeyState(VK_SHIFT) & 0x8000) != 0 ? wxNavigationKeyEvent::IsBackward
                                                                : wxNavigationKeyEvent::IsForward;
    wxWindow* focus = wxWindow::FindFocus();
    if (focus != nullptr && focus != panel && focus->GetParent() == panel) {
      focus->Navigate(direction);
    } else {
      panel->NavigateIn(direction);
    }
    return S_OK;
  }

 private:
  bool Alive() const { return dialog_ && dialog_->m_hWnd != 0; }
  template <class F>
  HRESULT WithItem(int id, F&& body) {
    if (!Alive()) return E_UNEXPECTED;
    if (!dialog_->HasDlgItem(id)) return E_INVALIDARG;
    return body();
  }
  // Whether `hwnd` is the dialog or one of its items.
  bool Holds(HWND hwnd) const {
    if (hwnd == dialog_->m_hWnd) return true;
    const CWnd* wnd = CWnd::FromHandle(hwnd);
    return wnd != nullptr && wnd->GetParent() == dialog_.get();
  }
  // The window is gone: the dialog object lets go of it and of the events.
  void Forget() {
    dialog_.reset();
    events_.Reset();
  }

  com::ComPtr<IControlDialogEvents> events_;
  std::unique_ptr<CServiceDialog> dialog_;
  bool modal_;
};

BOOL CServiceDialog::OnInitDialog() {
  if (IControlDialogEvents* events = owner_->Events()) events->OnInitDialog(owner_);
  return TRUE;
}

void CServiceDialog::Forward(int id) {
  // The events may end the run; the dialog object stays while they run.
  com::ComPtr<CDialogObject> keep(owner_);
  com::ComPtr<IControlDialogEvents> events(owner_->Events());
  const HRESULT hr = events ? events->OnCommand(owner_, id, BN_CLICKED) : S_FALSE;
  if (hr == S_FALSE && modal_) EndDialog(id);
}

BOOL CServiceDialog::OnCommand(WPARAM wParam, LPARAM) {
  const int id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (code == BN_CLICKED && (id == IDOK || id == IDCANCEL)) {
    Forward(id);
    return TRUE;
  }
  com::ComPtr<CDialogObject> keep(owner_);
  com::ComPtr<IControlDialogEvents> events(owner_->Events());
  if (events) events->OnCommand(owner_, id, code);
  return TRUE;
}

class CDialogService : public com::ComObject<IControlDialogs> {
 public:
  HRESULT RunModal(UINT templateId, const char* layout, IControlDialogEvents* events, INT_PTR* result) override {
    if (result == nullptr) return E_POINTER;
    *result = 0;
    return com::CallGuardedFrom("control dialogs", IControlDialogs::iid, [&]() -> HRESULT {
      const std::optional<res::DialogTemplate> found = LayoutOf(templateId, layout);
      if (!found) return E_INVALIDARG;
      if (wxTheApp == nullptr) return E_UNEXPECTED;
      // Over the active window: the one that holds the focus, else the main window.
      CWnd* owner = CWnd::GetFocus();
      if (owner == nullptr) owner = AfxGetMainWnd();
      const com::ComPtr<CDialogObject> dialog = com::MakeComObject<CDialogObject>(events, true);
      *result = dialog->RunModal(*found, owner);
      return *result == -1 ? E_FAIL : S_OK;
    });
  }
  HRESULT CreateChild(UINT templateId, const char* layout, HWND parent, IControlDialogEvents* events,
                      IControlDialog** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return com::CallGuardedFrom("control dialogs", IControlDialogs::iid, [&]() -> HRESULT {
      const std::optional<res::DialogTemplate> found = LayoutOf(templateId, layout);
      CWnd* parentWnd = CWnd::FromHandle(parent);
      if (!found || parentWnd == nullptr || WxOf(parentWnd) == nullptr) return E_INVALIDARG;
      com::ComPtr<CDialogObject> dialog = com::MakeComObject<CDialogObject>(events, false);
      if (!dialog->CreateChild(*found, parentWnd)) return E_FAIL;
      *out = dialog.Detach();
      return S_OK;
    });
  }
  HRESULT GetLayoutSize(UINT templateId, const char* layout, SIZE* size) override {
    if (size == nullptr) return E_POINTER;
    *size = SIZE{};
    return com::CallGuardedFrom("control dialogs", IControlDialogs::iid, [&]() -> HRESULT {
      const std::optional<res::DialogTemplate> found = LayoutOf(templateId, layout);
      if (!found) return E_INVALIDARG;
      if (wxTheApp == nullptr) return E_UNEXPECTED;
      // The dialog font on the screen: the average width of the letters and
      // the character height.
      wxScreenDC dc;
      dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
      const int letters = dc.GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz").GetWidth();
      const int average = (letters + 26) / 52;
      const int height = dc.GetCharHeight();
      size->cx = MulDivRounded(found->cx, average, 4);
      size->cy = MulDivRounded(found->cy, height, 8);
      return S_OK;
    });
  }
  HRESULT GetModifierKeys(DWORD* keys) override {
    if (keys == nullptr) return E_POINTER;
    *keys = 0;
    if ((GetKeyState(VK_SHIFT) & 0x8000) != 0) *keys |= kModifierShift;
    if ((GetKeyState(VK_CONTROL) & 0x8000) != 0) *keys |= kModifierControl;
    if ((GetKeyState(VK_MENU) & 0x8000) != 0) *keys |= kModifierAlt;
    return S_OK;
  }
};

}  // namespace

IControlDialogs* ControlDialogService() {
  // Never destroyed: sites hand it out for as long as the process runs.
  static IControlDialogs* const service = com::MakeComObject<CDialogService>().Detach();
  return service;
}

}  // namespace tk::ui
