// The services a hosted condition control asks its site for: the window
// layer's dialogs (its about box), and the clipboard and drag source for
// condition data. Condition data travel as condition XML and as plain
// text, the data formats the controls read; nothing else leaves or enters
// a control this way.
#include "condition/model/include/zem_formats.h"
#include "platform/ui/control_dialogs.h"
#include "platform/ui/control_transfer_site.h"
#include "platform/ui/registered_names.h"
#include "views/hosting/ole_control_ex.h"

std::vector<UINT> COleControlContainerEx::ConditionTransferFormats() {
  return {RegisterClipboardFormat(kZemXmlFormatName), CF_TEXT};
}

HRESULT COleControlContainerEx::QuerySiteService(UINT, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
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
