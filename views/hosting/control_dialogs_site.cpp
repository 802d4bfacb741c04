// The services a hosted condition control asks its site for: the window
// layer's dialogs (its about box), the clipboard and drag source for
// condition data, and the text cursor over its operands. Condition data travel as condition XML and as plain
// text, the data formats the controls read; nothing else leaves or enters
// a control this way.
#include "condition/model/include/zem_formats.h"
#include "platform/com/object.h"
#include "platform/ui/control_dialogs.h"
#include "platform/ui/control_transfer_site.h"
#include "platform/ui/registered_names.h"
#include "views/hosting/ole_control_ex.h"

// What one control asked of the pointer; the hosting view shows it while
// the pointer is over the control.
class COleControlContainerEx::CTextCursor final : public tk::com::ComObject<IControlCursorSite> {
 public:
  HRESULT SetTextCursor(BOOL show) override {
    show_ = show != FALSE;
    return S_OK;
  }
  HRESULT GetTextCursor() override { return show_ ? S_OK : S_FALSE; }

 private:
  bool show_ = false;
};

BOOL COleControlContainerEx::WantsTextCursorAt(CPoint point) const {
  const auto it = textCursors_.find(ControlFromPoint(point));
  return it != textCursors_.end() && it->second->GetTextCursor() == S_OK;
}

std::vector<UINT> COleControlContainerEx::ConditionTransferFormats() {
  return {RegisterClipboardFormat(kZemXmlFormatName), CF_TEXT};
}

HRESULT COleControlContainerEx::QuerySiteService(UINT id, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (riid == IControlCursorSite::iid) {
    tk::com::ComPtr<CTextCursor>& cursor = textCursors_[id];
    if (!cursor) cursor = tk::com::MakeComObject<CTextCursor>();
    IControlCursorSite* service = cursor.Get();
    service->AddRef();
    *ppv = service;
    return S_OK;
  }
  if (riid == IControlDialogs::iid) {
    IControlDialogs* service = tk::ui::ControlDialogService();
    service->AddRef();
    *ppv = service;
    return S_OK;
  }
  if (riid == IControlClipboard::iid) {
    const HWND owner = GetHostWnd() != nullptr ? GetHostWnd()->m_hWnd : 0;
    return tk::ui::MakeDesktopClipboard(owner, ConditionTransferFormats())
        .CopyTo(reinterpret_cast<IControlClipboard**>(ppv));
  }
  if (riid == IControlDragSource::iid) {
    return tk::ui::MakeWindowDragSource(ConditionTransferFormats())
        .CopyTo(reinterpret_cast<IControlDragSource**>(ppv));
  }
  return E_NOINTERFACE;
}
