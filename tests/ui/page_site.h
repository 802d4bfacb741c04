// The page site of a property frame, for the tests of property pages: it
// records the status changes its page tells and offers the window layer's
// dialog service unless told not to.
#pragma once

#include <vector>

#include "platform/com/object.h"
#include "platform/ui/control_dialogs.h"

namespace tk::testing {

class PageSite : public tk::com::ComObject<IPropertyPageSite> {
 public:
  bool offersDialogs = true;
  std::vector<DWORD> statuses;
  HRESULT OnStatusChange(DWORD flags) override {
    statuses.push_back(flags);
    return S_OK;
  }
  HRESULT GetLocaleID(LCID* locale) override { return *locale = 0, S_OK; }
  HRESULT GetPageContainer(IUnknown**) override { return E_NOTIMPL; }
  HRESULT TranslateAccelerator(MSG*) override { return S_FALSE; }

 protected:
  HRESULT QueryOtherInterface(REFIID riid, void** ppv) override {
    if (!offersDialogs || riid != IControlDialogs::iid) return E_NOINTERFACE;
    IControlDialogs* service = tk::ui::ControlDialogService();
    service->AddRef();
    *ppv = service;
    return S_OK;
  }
};

}  // namespace tk::testing
