/*
 * Connects the page logic to a container that hosts property pages. Activate asks the page site
 * for the dialog service and creates the child dialog with a link object as its event receiver.
 * When the dialog initializes, the link hands itself to the page logic, which from then on reads
 * and writes controls through it, while control notifications travel the other way. Deactivate
 * undoes this in a fixed order and also serves failed activations and the destructor. A site must
 * be set before Activate, GetPageInfo or ShowMessage can succeed.
 */
#include "condition/common/multi_page_object.h"

#include <array>
#include <string>

#include "platform/com/activation.h"

namespace pel {

using tk::com::ComPtr;

namespace {
// Room for an item's text; the page logic cuts what it writes further.
constexpr UINT kTextRoom = 256;
// The notification of a list or combo box whose selection changed.
constexpr UINT kSelectionChanged = 1;
}  // namespace

// The page's side of its dialog: the dialog as the page logic drives it, and
// the changes its controls report.
class CComMultiPPGObject::CDialogLink : public tk::com::ComObject<IControlDialogEvents>, public IPageDialog {
 public:
  explicit CDialogLink(CComMultiPPG& page) : page_(&page) {}
  // The page object lets go: later calls of the dialog change nothing.
  void Detach() {
    page_ = nullptr;
    dialog_ = nullptr;
  }

  HRESULT OnInitDialog(IControlDialog* dialog) override {
    if (page_ == nullptr || dialog == nullptr) return E_UNEXPECTED;
    // Stored before AttachDialog, because the page may fill its controls from inside that call and
    // the setters below do nothing while dialog_ is null.
    dialog_ = dialog;
    page_->AttachDialog(this);
    return S_OK;
  }
  // Only the notification that means "changed" for a control of the table
  // counts: edit fields their text change, list and combo boxes a new
  // selection, check boxes a click.
  HRESULT OnCommand(IControlDialog*, int id, UINT code) override {
    if (page_ == nullptr) return S_FALSE;
    for (const PageControlRow& row : page_->Table()) {
      if (row.id != id) continue;
      // The default covers every kind that is not an edit field, list or combo box. An edit field
      // that merely loses the focus therefore reports nothing to the page.
      UINT change = BN_CLICKED;
      if (row.kind == PageControlKind::edit) change = EN_CHANGE;
      if (row.kind == PageControlKind::listBox || row.kind == PageControlKind::comboBox) change = kSelectionChanged;
      if (code == change) page_->OnControlChange(id);
      break;
    }
    return S_FALSE;
  }

  int GetCheck(int id) override {
    int state = 0;
    if (dialog_ != nullptr) dialog_->GetCheck(id, &state);
    return state;
  }
  void SetCheck(int id, int state) override {
    if (dialog_ != nullptr) dialog_->SetCheck(id, state);
  }
  std::string GetText(int id) override {
    // Zero-filled, so a call that succeeds without writing still yields an empty string. The
    // terminator takes one place, which leaves 255 characters of text.
    std::array<char, kTextRoom> buffer{};
    if (dialog_ == nullptr || FAILED(dialog_->GetItemText(id, buffer.data(), kTextRoom, nullptr))) return {};
    return buffer.data();
  }
  void SetText(int id, const std::string& text) override {
    if (dialog_ != nullptr) dialog_->SetItemText(id, text.c_str());
  }
  int GetSelection(int id) override {
    // -1 stands for no selection and also for no dialog. It is set again on failure because the
    // call may have changed index before failing.
    int index = -1;
    if (dialog_ != nullptr && FAILED(dialog_->GetSelection(id, &index))) index = -1;
    return index;
  }
  void SetSelection(int id, int index) override {
    if (dialog_ != nullptr) dialog_->SetSelection(id, index);
  }
  void Enable(int id, bool on) override {
    if (dialog_ != nullptr) dialog_->EnableItem(id, on ? TRUE : FALSE);
  }
  void ShowWindow(int cmd) override {
    if (dialog_ != nullptr) dialog_->Show(cmd);
  }

 private:
  // Not owned. Detach clears it, since a dialog that still holds a reference to this link could
  // call it after the page has let go.
  CComMultiPPG* page_;
  IControlDialog* dialog_ = nullptr;  // the page object holds it
};

CComMultiPPGObject::CComMultiPPGObject(std::unique_ptr<CComMultiPPG> page, StringLoader strings, std::string layout)
    : page_(std::move(page)), strings_(std::move(strings)), layout_(std::move(layout)) {
  page_->SetSite(this);
  // The sink captures this, so it must not outlive the object; the destructor takes it back.
  page_->SetMessageSink([this](const std::string& text) { ShowMessage(text); });
}

CComMultiPPGObject::~CComMultiPPGObject() {
  // The dialog goes first, while the page can still report through its site and sink. Both are
  // then cleared because page_ is destroyed only after this body, and after site_, and must not
  // call back into a half-destroyed object.
  Deactivate();
  page_->SetSite(nullptr);
  page_->SetMessageSink(nullptr);
}

namespace {

// A message dialog's events: OK and closing end it.
class CMessageEvents final : public tk::com::ComObject<IControlDialogEvents> {
 public:
  HRESULT OnInitDialog(IControlDialog*) override { return S_OK; }
  HRESULT OnCommand(IControlDialog*, int, UINT) override { return S_FALSE; }
};

// Makes text fit into a quoted attribute of the layout, where a bare quote or angle bracket would
// end the value or break the element. For example, A&B becomes A&amp;&amp;B, which the layout
// reads as A&&B and the control shows as A&B.
std::string EscapedForLayout(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;&amp;";
        break;  // a literal ampersand, not a mnemonic
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

HRESULT CComMultiPPGObject::ShowMessage(const std::string& text) const {
  const ComPtr<IControlDialogs> dialogs = Dialogs();
  if (!dialogs) return E_NOINTERFACE;
  const std::string layout = R"(<dialog id="0" caption="Error" cx="240" cy="62">
  <control kind="static" x="10" y="10" cx="220" cy="26" text=")" +
                             EscapedForLayout(text) + R"("/>
  <control kind="button" id="1" x="95" y="42" cx="50" cy="14" style="BS_DEFPUSHBUTTON|WS_TABSTOP" text="OK"/>
</dialog>)";
  try {
    const auto events = tk::com::MakeComObject<CMessageEvents>();
    // Required by the call but not evaluated: the message has one button, so how it ended makes no
    // difference.
    INT_PTR result = 0;
    return dialogs->RunModal(0, layout.c_str(), events.Get(), &result);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// Asks the site anew on each call, so nothing of the service has to be dropped when the site
// changes. The result is null without a site or when the site does not offer the service.
ComPtr<IControlDialogs> CComMultiPPGObject::Dialogs() const {
  ComPtr<IControlDialogs> dialogs;
  if (site_) site_->QueryInterface(IControlDialogs::iid, dialogs.PutVoid());
  return dialogs;
}

void CComMultiPPGObject::OnStatusChange(DWORD flags) {
  if (site_) site_->OnStatusChange(flags);
}

HRESULT CComMultiPPGObject::SetPageSite(IPropertyPageSite* site) {
  // A held site is not replaced directly; the container has to pass null first. Passing null twice
  // is harmless.
  if (site != nullptr && site_) return E_UNEXPECTED;
  site_ = ComPtr<IPropertyPageSite>(site);
  return S_OK;
}

HRESULT CComMultiPPGObject::Activate(HWND parent, LPCRECT rect, BOOL) {
  if (rect == nullptr) return E_POINTER;
  if (!site_ || dialog_) return E_UNEXPECTED;
  const ComPtr<IControlDialogs> dialogs = Dialogs();
  if (!dialogs) return E_NOINTERFACE;
  try {
    // The link must exist before CreateChild, which takes it as the event receiver. On failure
    // Deactivate also detaches a page that was already attached during initialization.
    link_ = tk::com::MakeComObject<CDialogLink>(*page_);
    const HRESULT hr = dialogs->CreateChild(static_cast<UINT>(page_->DialogId()),
                                            layout_.empty() ? nullptr : layout_.c_str(), parent, link_.Get(), &dialog_);
    if (FAILED(hr)) {
      Deactivate();
      return hr;
    }
  } catch (const std::bad_alloc&) {
    Deactivate();
    return E_OUTOFMEMORY;
  }
  dialog_->Move(rect);
  pageSize_ = SIZE{rect->right - rect->left, rect->bottom - rect->top};
  return S_OK;
}

HWND CComMultiPPGObject::DialogWindow() const {
  HWND hwnd = 0;
  if (dialog_) dialog_->GetWindow(&hwnd);
  return hwnd;
}

HRESULT CComMultiPPGObject::Deactivate() {
  // The order matters: the page stops using the link before the link forgets the dialog, and the
  // link's plain pointer is cleared before dialog_ releases the object behind it. With nothing
  // active the calls on dialog_ and link_ are skipped, so repeating Deactivate is allowed.
  if (dialog_) dialog_->Destroy();
  page_->DetachDialog();
  if (link_) link_->Detach();
  dialog_.Reset();
  link_.Reset();
  return S_OK;
}

// A missing string becomes an allocated empty one, so the result is null only when memory runs
// out. The receiver owns it and frees it with CoTaskMemFree.
LPOLESTR CComMultiPPGObject::Text(UINT id) const {
  if (LPOLESTR text = LoadStringTaskMemWide(strings_, id)) return text;
  auto* empty = static_cast<LPOLESTR>(CoTaskMemAlloc(sizeof(OLECHAR)));
  if (empty != nullptr) empty[0] = 0;
  return empty;
}

HRESULT CComMultiPPGObject::GetPageInfo(PROPPAGEINFO* info) {
  if (info == nullptr) return E_POINTER;
  const ComPtr<IControlDialogs> dialogs = Dialogs();
  // The size comes from the layout, not from a window, so a container can ask before Activate. It
  // also replaces the page size kept from an earlier Activate.
  SIZE size{};
  if (!dialogs || FAILED(dialogs->GetLayoutSize(static_cast<UINT>(page_->DialogId()),
                                                layout_.empty() ? nullptr : layout_.c_str(), &size)))
    return E_UNEXPECTED;
  info->cb = sizeof(PROPPAGEINFO);
  info->pszTitle = Text(page_->TitleId());
  info->size = size;
  info->pszDocString = Text(page_->DocStringId());
  info->pszHelpFile = Text(page_->HelpFileId());
  info->dwHelpContext = 0;
  pageSize_ = size;
  return S_OK;
}

HRESULT CComMultiPPGObject::Move(LPCRECT rect) {
  // Checked before rect, so an inactive page answers E_UNEXPECTED even for a null rect. The stored
  // page size stays as it was.
  if (!dialog_) return E_UNEXPECTED;
  if (rect == nullptr) return E_POINTER;
  return dialog_->Move(rect);
}

HRESULT CComMultiPPGObject::TranslateAccelerator(MSG* msg) {
  if (msg == nullptr) return E_POINTER;
  HRESULT result = S_FALSE;
  const bool key = msg->message >= WM_KEYFIRST && msg->message <= 0x108;
  const bool mouse = msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSEWHEEL;
  if (dialog_ && (key || mouse) && dialog_->TranslateKey(msg) == S_OK) result = S_OK;
  // Help is asked for even when the dialog took the key, and it does not change the result. If the
  // modifier state cannot be read, F1 does nothing here.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
    DWORD modifiers = 0;
    const ComPtr<IControlDialogs> dialogs = Dialogs();
    if (dialogs && SUCCEEDED(dialogs->GetModifierKeys(&modifiers)) && modifiers == 0) Help(nullptr);
  }
  return result;
}

}  // namespace pel
