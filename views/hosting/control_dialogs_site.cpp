// The dialog service a hosted condition control asks its site for (its
// about box): the window layer's.
#include "platform/ui/control_dialogs.h"
#include "views/hosting/ole_control_ex.h"

HRESULT COleControlContainerEx::QuerySiteService(UINT, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (riid != IControlDialogs::iid) return E_NOINTERFACE;
  IControlDialogs* service = tk::ui::ControlDialogService();
  service->AddRef();
  *ppv = service;
  return S_OK;
}
