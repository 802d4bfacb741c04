// A property frame's side of the condition controls' pages in tests: a page
// site whose dialog service makes the real child dialogs and records the
// messages a page shows (ending each at once, as OK would), and a frame
// that creates a page by class id and opens it on a set of controls.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "condition/common/control_pages.h"
#include "condition/common/prop_strings.h"
#include "platform/base/codepage.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/ui/control_dialogs.h"
#include "platform/ui/control_host.h"
#include "platform/ui/dialog.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/testing/ui_testing.h"
#include "platform/ui/wnd.h"
#include "tests/ui/page_site.h"

namespace control_page_support {

using tk::com::ComPtr;

// The window layer's dialog service, except that modal dialogs (the pages'
// messages) are recorded and end with OK without being shown.
class RecordingDialogs : public tk::com::ComObject<IControlDialogs> {
 public:
  std::vector<std::string> messages;  // the layouts of the messages shown
  ComPtr<IControlDialog> child;       // the last child dialog made
  HRESULT RunModal(UINT, const char* layout, IControlDialogEvents*, INT_PTR* result) override {
    messages.emplace_back(layout != nullptr ? layout : "");
    *result = IDOK;
    return S_OK;
  }
  HRESULT CreateChild(UINT id, const char* layout, HWND parent, IControlDialogEvents* events,
                      IControlDialog** dialog) override {
    const HRESULT hr = tk::ui::ControlDialogService()->CreateChild(id, layout, parent, events, dialog);
    if (SUCCEEDED(hr)) child = ComPtr<IControlDialog>(*dialog);
    return hr;
  }
  HRESULT GetLayoutSize(UINT id, const char* layout, SIZE* size) override {
    return tk::ui::ControlDialogService()->GetLayoutSize(id, layout, size);
  }
  HRESULT GetModifierKeys(DWORD* keys) override {
    return tk::ui::ControlDialogService()->GetModifierKeys(keys);
  }
  // Whether a recorded message says `text`.
  bool Said(const std::string& text) const {
    for (const std::string& m : messages)
      if (Unescaped(m).find(text) != std::string::npos) return true;
    return false;
  }
  static std::string Unescaped(std::string layout) {
    for (const auto& [entity, c] : {std::pair{"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
      for (std::size_t at = layout.find(entity); at != std::string::npos; at = layout.find(entity, at + 1))
        layout.replace(at, std::string(entity).size(), c);
    return layout;
  }
};

class RecordingPageSite : public tk::testing::PageSite {
 public:
  ComPtr<RecordingDialogs> dialogs = tk::com::MakeComObject<RecordingDialogs>();

 protected:
  HRESULT QueryOtherInterface(REFIID riid, void** ppv) override {
    if (riid != IControlDialogs::iid) return E_NOINTERFACE;
    return dialogs->QueryInterface(riid, ppv);
  }
};

// A view that hosts the controls a page edits.
class PageView : public CScrollView {
 public:
  PageView() : controls(this) {}
  void OnDraw(CDC* dc) override { controls.DrawControls(dc); }
  CControlContainer controls;
};

// A page of a control module, open in `parent` on `objects`.
struct OpenPage {
  ComPtr<IPropertyPage> page;
  ComPtr<RecordingPageSite> site = tk::com::MakeComObject<RecordingPageSite>();
  CDialogControls* items = nullptr;

  void Open(REFCLSID clsid, CWnd& parent, std::vector<IUnknown*> objects) {
    ASSERT_EQ(tk::com::CreateInstance(clsid, &page), S_OK);
    ASSERT_EQ(page->SetPageSite(site.Get()), S_OK);
    ASSERT_EQ(page->SetObjects(static_cast<ULONG>(objects.size()), objects.data()), S_OK);
    PROPPAGEINFO info;
    ASSERT_EQ(page->GetPageInfo(&info), S_OK);
    for (LPOLESTR text : {info.pszTitle, info.pszDocString, info.pszHelpFile}) CoTaskMemFree(text);
    const CRect place(10, 10, 10 + info.size.cx, 10 + info.size.cy);
    ASSERT_EQ(page->Activate(parent.m_hWnd, &place, FALSE), S_OK);
    ASSERT_EQ(page->Show(SW_SHOW), S_OK);
    HWND hwnd = 0;
    ASSERT_TRUE(site->dialogs->child);
    ASSERT_EQ(site->dialogs->child->GetWindow(&hwnd), S_OK);
    items = dynamic_cast<CDialogControls*>(CWnd::FromHandle(hwnd));
    ASSERT_NE(items, nullptr);
  }
  void Close() {
    if (!page) return;
    page->Deactivate();
    page->SetObjects(0, nullptr);
    page->SetPageSite(nullptr);
    page.Reset();
    site->dialogs->child.Reset();
  }
  bool Type(int id, const std::string& text) { return tk::ui::testing::EnterText(*items, id, text); }
  std::string Text(int id) { return items->GetDlgItemText(id); }
};

// A control's per-property browsing as a property browser reaches it:
// the display strings of Appearance and BorderStyle follow the stored
// values, both strings come with the cookies 0 and 1, and no property maps
// to a page.
inline void ExpectPropertyBrowsing(IUnknown* control) {
  ComPtr<pel::IPerPropertyBrowsing> browsing;
  ASSERT_EQ(control->QueryInterface(pel::IPerPropertyBrowsing::iid, browsing.PutVoid()), S_OK);
  const DISPID appearance = pel::kDispidAppearance, border = pel::kDispidBorderStyle;
  auto display = [&](DISPID id) {
    BSTR text = nullptr;
    EXPECT_EQ(browsing->GetDisplayString(id, &text), S_OK);
    const std::string shown = text ? tk::com::BstrToUtf8(text) : std::string();
    SysFreeString(text);
    return shown;
  };
  for (LONG v : {1, 0}) {
    ASSERT_EQ(pel::PutPropertyByName(control, "BorderStyle", tk::com::Variant(static_cast<int>(v))), S_OK);
    ASSERT_EQ(pel::PutPropertyByName(control, "Appearance", tk::com::Variant(static_cast<int>(v))), S_OK);
    EXPECT_EQ(display(border), v == 1 ? "1 - Fixed Single" : "0 - None");
    EXPECT_EQ(display(appearance), v == 1 ? "1 - ThreeD" : "0 - Flat");
  }
  OLECHAR left[] = u"left";  // an unknown property's string is set to none
  BSTR none = left;
  EXPECT_EQ(browsing->GetDisplayString(9, &none), S_FALSE);
  EXPECT_EQ(none, nullptr);

  pel::CALPOLESTR strings{};
  pel::CADWORD cookies{};
  ASSERT_EQ(browsing->GetPredefinedStrings(border, &strings, &cookies), S_OK);
  ASSERT_EQ(strings.cElems, 2u);
  ASSERT_EQ(cookies.cElems, 2u);
  const char* expected[] = {"0 - None", "1 - Fixed Single"};
  for (ULONG i = 0; i < 2; ++i) {
    EXPECT_EQ(tk::Utf16ToUtf8(strings.pElems[i]), expected[i]);
    EXPECT_EQ(cookies.pElems[i], i);
    CoTaskMemFree(strings.pElems[i]);
  }
  CoTaskMemFree(strings.pElems);
  CoTaskMemFree(cookies.pElems);
  EXPECT_EQ(browsing->GetPredefinedStrings(9, &strings, &cookies), S_FALSE);
  EXPECT_EQ(browsing->GetPredefinedStrings(border, nullptr, &cookies), E_POINTER);

  tk::com::Variant value;
  EXPECT_EQ(browsing->GetPredefinedValue(appearance, 1, &value), S_OK);
  EXPECT_EQ(value.Type(), VT_I4);
  EXPECT_EQ(value.lVal, 1);
  EXPECT_EQ(browsing->GetPredefinedValue(appearance, 2, &value), S_FALSE);
  EXPECT_EQ(browsing->GetPredefinedValue(9, 0, &value), E_FAIL);

  for (DISPID id : {appearance, border, DISPID(1), DISPID(9)}) {
    CLSID page = IUnknown::iid;
    EXPECT_EQ(browsing->MapPropertyToPage(id, &page), E_INVALIDARG) << id;
    EXPECT_EQ(page, CLSID_NULL) << id;
  }
}

}  // namespace control_page_support
