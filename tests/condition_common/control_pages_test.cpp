// The controls' presentation page when a control refuses a value that
// passed the page: the refusal is reported with the control's reason and
// the page keeps its changes instead of counting them as applied.
#include "condition/common/control_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/errorinfo.h"
#include "tests/condition_common/common_test_support.h"

namespace control_pages_test {

using pel::test::PageDialog;
using pel::test::PropertyObject;
using tk::com::ComPtr;

// A control that refuses every line width above 10, as a control does.
class Refusing final : public tk::com::ComObject<IDispatch> {
 public:
  // The store does the work of a dispatch object; the methods below forward to it, so names, ids
  // and values are those of a PropertyObject.
  ComPtr<PropertyObject> store = tk::com::MakeComObject<PropertyObject>();
  HRESULT GetTypeInfoCount(UINT* n) override { return store->GetTypeInfoCount(n); }
  HRESULT GetTypeInfo(UINT i, LCID l, ITypeInfo** t) override { return store->GetTypeInfo(i, l, t); }
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT n, LCID l, DISPID* id) override {
    return store->GetIDsOfNames(iid, names, n, l, id);
  }
  HRESULT Invoke(DISPID id, REFIID iid, LCID l, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* e,
                 UINT* a) override {
    // The limit applies to a put whatever its id; gets and other flag combinations go straight to
    // the store.
    if (flags == DISPATCH_PROPERTYPUT) {
      tk::com::Variant v(params->rgvarg[0]);
      // The conversion lets a text such as "20" be compared as a number. A value that does not
      // convert to VT_I4 is not refused here but handed on.
      if (SUCCEEDED(v.ChangeType(VT_I4)) && v.lVal > 10)
        return tk::com::ReportError(GUID_NULL, "Value out of range!", GUID_NULL, E_INVALIDARG);
    }
    return store->Invoke(id, iid, l, flags, params, result, e, a);
  }
};

TEST(ControlPages, AValueTheControlRefusesIsReportedAndStaysToBeApplied) {
  // The page itself takes 0 to 1000, so 20 passes its range and meets the control's limit of 10.
  pel::CPresentationPPG page({{pel::kPageLineWidth, "LineWidth", 0, 1000}});
  std::vector<std::string> messages;
  page.SetMessageSink([&](const std::string& text) { messages.push_back(text); });
  PageDialog dialog;
  auto accepting = tk::com::MakeComObject<PropertyObject>();
  auto refusing = tk::com::MakeComObject<Refusing>();
  // The accepting object comes first, so the one failure among the two must be enough to make
  // Apply fail.
  IUnknown* objects[] = {static_cast<IDispatch*>(accepting.Get()), static_cast<IDispatch*>(refusing.Get())};
  ASSERT_EQ(page.SetObjects(2, objects), S_OK);
  page.AttachDialog(&dialog);

  dialog.texts[pel::kPageLineWidth] = "20";
  page.OnControlChange(pel::kPageLineWidth);
  EXPECT_EQ(page.Apply(), E_FAIL);
  EXPECT_EQ(messages, std::vector<std::string>{"LineWidth: Value out of range!"});
  EXPECT_EQ(page.IsPageDirty(), S_OK);
  EXPECT_TRUE(page.Table()[0].modified);

  // No OnControlChange follows this edit: the mark left by the failed Apply is what makes the
  // second Apply write the 8.
  dialog.texts[pel::kPageLineWidth] = "8";
  EXPECT_EQ(page.Apply(), S_OK);
  EXPECT_EQ(page.IsPageDirty(), S_FALSE);
  EXPECT_EQ(messages.size(), 1u);
  tk::com::Variant v;
  ASSERT_EQ(pel::GetPropertyByName(refusing.Get(), "LineWidth", &v), S_OK);
  // The store may hold the value in the type the page wrote, so it is converted before lVal is
  // read.
  ASSERT_EQ(v.ChangeType(VT_I4), S_OK);
  EXPECT_EQ(v.lVal, 8);
  // The dialog is declared after the page and destroyed before it, so the page lets go of it
  // first.
  page.DetachDialog();
}

}  // namespace control_pages_test
