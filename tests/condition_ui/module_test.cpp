// The module as a client reaches it: the three classes registered by class
// id and ProgID, created through CoCreateInstance, the UI manager reading the
// language files that lie beside the module.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "condition/ui/include/pelui_interfaces.h"
#include "platform/com/com.h"
#include "tests/condition_ui/server_support.h"

namespace module_test {

using condition_ui_test::CallModuleExport;
using condition_ui_test::ReadClassesValue;
using tk::com::ComPtr;

// Checks the built module from outside, through the registry and class creation, with no call into
// its classes by C++ name. The fixture calls the module's own register and unregister exports
// around each test, so the registry entries are the state that the two steps share. The first test
// compares the entries with the constants clients use and checks that unregistering removes them.
// The second creates UI managers and operation sets from those entries and reads texts, toolbar
// pictures and operation states.
const std::string kModule = PELUI_SERVER;

// Registration has to come first: class creation and the ProgID lookup depend on the entries it
// writes.
class PeluiModule : public ::testing::Test {
 protected:
  // A fatal failure here skips the test body, which could find no class without the entries.
  void SetUp() override { ASSERT_EQ(CallModuleExport(kModule, "DllRegisterServer"), S_OK); }
  void TearDown() override { EXPECT_EQ(CallModuleExport(kModule, "DllUnregisterServer"), S_OK); }
};

TEST_F(PeluiModule, RegistersTheThreeClasses) {
  const struct {
    CLSID clsid;
    const char* progId;
    const char* viProgId;
    const char* description;
  } classes[] = {
      {CLSID_PropertyPropagator, kProgIdPropertyPropagator, kViProgIdPropertyPropagator,
       "PropertyPropagator Class"},
      {CLSID_OpSet, "Korvath.OpSet.1", "Korvath.OpSet", "OpSet Class"},
      {CLSID_UIManager, "Korvath.UIManager.1", "Korvath.UIManager", "UIManager Class"},
  };
  for (const auto& c : classes) {
    const std::string key = "CLSID\\" + tk::com::GuidToString(c.clsid);
    EXPECT_EQ(ReadClassesValue(key), c.description);
    // The server path is registered in absolute form, so a relative kModule is resolved against
    // the working directory before the comparison.
    EXPECT_EQ(ReadClassesValue(key + "\\InprocServer32"), std::filesystem::absolute(kModule).string());
    EXPECT_EQ(ReadClassesValue(key + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(ReadClassesValue(key + "\\ProgID"), c.progId);
    // The ProgID without a version leads to the current one: Korvath.OpSet\CurVer holds
    // Korvath.OpSet.1.
    EXPECT_EQ(ReadClassesValue(std::string(c.viProgId) + "\\CurVer"), c.progId);
    // Only the presence of this key counts; its value is not compared.
    EXPECT_TRUE(ReadClassesValue(key + "\\Programmable").has_value()) << c.description;
    CLSID byName{};
    EXPECT_EQ(tk::com::ClsidFromProgId(c.viProgId, &byName), S_OK);
    EXPECT_EQ(byName, c.clsid);
  }
  EXPECT_EQ(CallModuleExport(kModule, "DllUnregisterServer"), S_OK);
  EXPECT_FALSE(ReadClassesValue("CLSID\\" + tk::com::GuidToString(CLSID_UIManager)).has_value());
  EXPECT_FALSE(ReadClassesValue("Korvath.OpSet").has_value());
  // Registered again so that TearDown finds the entries it is there to remove.
  EXPECT_EQ(CallModuleExport(kModule, "DllRegisterServer"), S_OK);
}

TEST_F(PeluiModule, CreatesTheUIManagerAndOperationSetsByClassId) {
  ComPtr<IUIManager> german;
  ASSERT_EQ(CoCreateInstance(CLSID_UIManager, nullptr, CLSCTX_ALL, IUIManager::iid,
                             reinterpret_cast<void**>(&german)),
            S_OK);
  ComPtr<IUIManager> english;
  ASSERT_EQ(tk::com::CreateInstance(CLSID_UIManager, &english, CLSCTX_INPROC_SERVER), S_OK);
  ASSERT_EQ(english->put_Language(zemEnglish), S_OK);
  // Reads the menu text of the first category; collections count from 1. The string belongs to the
  // caller, so it is copied and then freed.
  const auto ladMenu = [](IUIManager* manager) {
    ComPtr<IUICategories> categories;
    EXPECT_EQ(manager->get_UICategories(&categories), S_OK);
    ComPtr<IUICategory> lad;
    EXPECT_EQ(categories->get_Item(1, &lad), S_OK);
    BSTR text = nullptr;
    EXPECT_EQ(lad->get_MenuText(&text), S_OK);
    std::string out = tk::com::BstrToUtf8(text);
    SysFreeString(text);
    return out;
  };
  // No host language: the default language takes the first file, German.
  EXPECT_EQ(ladMenu(german.Get()), "&KOP-Elemente");
  EXPECT_EQ(ladMenu(english.Get()), "&LAD Elements");
  LanguageConstants language = zemDefaultLanguage;
  // Asked after the menu text on purpose: fetching the categories loads the file, and from then on
  // the language is that of the file instead of the default constant.
  EXPECT_EQ(german->get_Language(&language), S_OK);
  EXPECT_EQ(language, zemGerman);

  // The toolbar bitmaps shipped beside the module: one 16 x 15 image per
  // element of the category, asked as a client asks (by name), in
  // hundredths of a millimetre.
  ComPtr<IUICategories> categories;
  ASSERT_EQ(english->get_UICategories(&categories), S_OK);
  for (LONG index : {1, 2}) {
    ComPtr<IUICategory> category;
    ASSERT_EQ(categories->get_Item(index, &category), S_OK);
    ComPtr<IUIItems> items;
    ASSERT_EQ(category->get_UIItems(&items), S_OK);
    LONG count = 0;
    EXPECT_EQ(items->get_Count(&count), S_OK);
    ComPtr<IDispatch> picture;
    ASSERT_EQ(category->get_ToolBarBitmap(&picture), S_OK) << "category " << index;
    ASSERT_TRUE(picture);
    // 2540 hundredths of a millimetre make an inch of 96 pixels. Six images give 16 * 6 * 2540 /
    // 96 = 2540; the height is 15 * 2540 / 96 = 396, the fraction dropped. Multiplying before
    // dividing keeps the rounding to that one step.
    for (const auto& [name, value] : {std::pair{"Type", 1L}, {"Width", 16 * count * 2540L / 96}, {"Height", 15 * 2540L / 96}}) {
      tk::com::Variant got;
      EXPECT_EQ(tk::com::GetProperty(picture.Get(), name, &got), S_OK) << name;
      EXPECT_EQ(got.lVal, value) << "category " << index << " " << name;
    }
  }

  ComPtr<ISelectOpSet> select;
  ASSERT_EQ(CoCreateInstance(CLSID_OpSet, nullptr, CLSCTX_ALL, ISelectOpSet::iid,
                             reinterpret_cast<void**>(&select)),
            S_OK);
  EXPECT_EQ(select->EnableOp(zemFupAssign), S_OK);
  ComPtr<IOpSet> ops;
  // Both interfaces belong to one object, so what was enabled through ISelectOpSet shows up in
  // IOpSet.
  ASSERT_EQ(select->QueryInterface(IOpSet::iid, reinterpret_cast<void**>(&ops)), S_OK);
  BOOL enabled = FALSE;
  EXPECT_EQ(ops->get_IsOpEnabled(zemFupAssign, &enabled), S_OK);
  // S_FALSE is the answer for a known code that is not enabled; it still counts as success for
  // SUCCEEDED.
  EXPECT_EQ(ops->get_IsOpEnabled(zemFupOr, &enabled), S_FALSE);
  ComPtr<IOpSet> byProgId;
  CLSID clsid{};
  ASSERT_EQ(tk::com::ClsidFromProgId("Korvath.OpSet.1", &clsid), S_OK);
  EXPECT_EQ(tk::com::CreateInstance(clsid, &byProgId, CLSCTX_ALL), S_OK);
}

}  // namespace module_test
