// The property page object of a multi-object page: IPropertyPage over the
// page logic (CComMultiPPG). Its dialog is made by the container: the page
// asks its page site for the dialog service (platform/ui/control_dialogs.h)
// and creates the page's dialog there as a child of the frame's window.
#pragma once

#include <memory>
#include <string>

#include "condition/common/multi_page.h"
#include "condition/common/prop_strings.h"
#include "platform/com/object.h"
#include "platform/ui/control_dialogs.h"

namespace pel {

class CComMultiPPGObject : public tk::com::ComObject<IPropertyPage>, private IPageStatusSink {
 public:
  // `strings` gives the module's string resources (title, help file, doc
  // string of the page); `layout` is the page's dialog layout as data (the
  // text of a <dialog> element), empty for the dialog resource of the page's
  // dialog id in the program's language resources.
  CComMultiPPGObject(std::unique_ptr<CComMultiPPG> page, StringLoader strings, std::string layout = {});
  ~CComMultiPPGObject() override;

  CComMultiPPG& Page() const { return *page_; }

  // Holds a non-null site (E_UNEXPECTED while one is held); null lets go.
  HRESULT SetPageSite(IPropertyPageSite* site) override;
  // rect null: E_POINTER; no page site: E_UNEXPECTED; a site without the
  // dialog service: E_NOINTERFACE. Creates the dialog (its controls are
  // loaded), moves it to rect and keeps rect's size as the page size.
  HRESULT Activate(HWND parent, LPCRECT rect, BOOL modal) override;
  HRESULT Deactivate() override;
  // info null: E_POINTER; no dialog service or no layout: E_UNEXPECTED.
  HRESULT GetPageInfo(PROPPAGEINFO* info) override;
  HRESULT SetObjects(ULONG count, IUnknown** objects) override { return page_->SetObjects(count, objects); }
  HRESULT Show(UINT cmd) override { return page_->Show(static_cast<int>(cmd)); }
  HRESULT Move(LPCRECT rect) override;
  HRESULT IsPageDirty() override { return page_->IsPageDirty(); }
  HRESULT Apply() override { return page_->Apply(); }
  HRESULT Help(LPCOLESTR) override { return page_->Help(); }
  // Key and mouse messages go to the dialog's own handling (S_OK when it
  // took them); afterwards F1 pressed without Alt, Shift and Control asks
  // for Help.
  HRESULT TranslateAccelerator(MSG* msg) override;

  SIZE PageSize() const { return pageSize_; }
  // The page's dialog window; 0 while the page is not active.
  HWND DialogWindow() const;
  // Shows a message with an OK button, modal over the page, through the
  // page site's dialog service; E_NOINTERFACE without one.
  HRESULT ShowMessage(const std::string& text) const;

 private:
  class CDialogLink;
  void OnStatusChange(DWORD flags) override;
  tk::com::ComPtr<IControlDialogs> Dialogs() const;
  LPOLESTR Text(UINT id) const;

  std::unique_ptr<CComMultiPPG> page_;
  StringLoader strings_;
  std::string layout_;
  tk::com::ComPtr<IPropertyPageSite> site_;
  tk::com::ComPtr<CDialogLink> link_;
  tk::com::ComPtr<IControlDialog> dialog_;
  SIZE pageSize_{};
};

}  // namespace pel
