// Cut, copy, paste and drops through the earlier condition family's
// clipboard actions, as the version-2 control calls them on the condition
// objects created by class id: the family's elements go in and come back,
// the data travel as condition XML, and each change is one undo record of
// the condition that changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "condition/model/include/cond_legacy_interfaces.h"
#include "condition/model/include/cond_server_interfaces.h"
#include "platform/com/com.h"
#include "platform/com/variant.h"
#include "tests/condition/condition_test_support.h"
#include "tests/condition/legacy_test_support.h"

namespace legacy_clipboard_test {

using tk::com::Bstr;
using tk::com::ComPtr;
using tk::com::Variant;
namespace cs = condserver;

using legacy_test_support::As;
using legacy_test_support::Text;
using legacy_test_support::TypeOf;

// The undo records of one condition.
class Records final : public tk::com::ComObject<cs::_IUndoEvents> {
 public:
  HRESULT CommandExecuted(LONG record) override {
    made.push_back(record);
    return S_OK;
  }
  std::vector<LONG> made;
};

// One earlier condition object with its undo manager and records.
struct Side {
  ComPtr<cs::ICondition> editor;
  ComPtr<cs::IUndoManager> undo;
  ComPtr<Records> records = tk::com::MakeComObject<Records>();

  void Open(const std::string& text) {
    ASSERT_EQ(tk::com::CreateInstance(cs::CLSID_Condition, &editor, 7), S_OK);
    ASSERT_EQ(editor->SetBoolString(0, Bstr(text)), S_OK) << zem::test::LastErrorText();
    ASSERT_EQ(editor->put_Language(cs::condKop), S_OK);
    ASSERT_EQ(editor->get_UndoManager(&undo), S_OK);
    ComPtr<IConnectionPointContainer> container = As<IConnectionPointContainer>(undo.Get());
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(cs::_IUndoEvents::iid, &point), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(static_cast<cs::_IUndoEvents*>(records.Get()), &cookie), S_OK);
  }
  std::string Read() {
    Bstr text;
    EXPECT_EQ(editor->GetText(0, &text), S_OK);
    return Text(text);
  }
  ComPtr<pel2::IClipboardActions> Actions() { return As<pel2::IClipboardActions>(editor.Get()); }
  // The n-th element right of the LAD start (0: the start).
  ComPtr<pel2::ICondElement> Nth(int n) { return legacy_test_support::NthRight(editor.Get(), n); }
};

// A selection of one element of the family, as the control's selection set
// builds it.
Variant One(pel2::ICondElement* element) { return Variant(static_cast<IDispatch*>(element)); }

// The condition XML of a data object as the control reads it.
Variant XmlOf(IDataObject* data) {
  const std::string xml = zem::test::DataXml(data);
  EXPECT_NE(xml, "<none>");
  return Variant(Bstr(xml));
}

constexpr LONG kMove = 2;  // the drop effect of a move

LONG XmlFormat() { return zem::ZemClipboardFormat(zem::kZemFormatXml); }

class LegacyClipboard : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(zem::test::CallServerExport("DllRegisterServer"), S_OK); }
  void TearDown() override {
    a = Side();
    b = Side();
    EXPECT_EQ(zem::test::CallServerExport("DllUnregisterServer"), S_OK);
  }
  Side a;
  Side b;
};

TEST_F(LegacyClipboard, CopyInOneConditionPastesInAnotherAsOneUndoRecord) {
  a.Open("M1.0 (=) := E1.0 AND E1.1");
  b.Open("M2.0 (=) := E2.0");
  ComPtr<pel2::IClipboardActions> from = a.Actions();
  ASSERT_TRUE(from);
  const Variant copied = One(a.Nth(2).Get());
  VARIANT_BOOL can = VARIANT_FALSE;
  ASSERT_EQ(from->CanCopy(copied, &can), S_OK);
  EXPECT_EQ(can, VARIANT_TRUE);
  ComPtr<IDataObject> data;
  ASSERT_EQ(from->Copy(copied, &data), S_OK) << zem::test::LastErrorText();
  ASSERT_TRUE(data);
  EXPECT_TRUE(a.records->made.empty());  // a copy changes nothing
  EXPECT_EQ(a.Read(), "M1.0 (=) := E1.0 AND E1.1");

  const Variant xml = XmlOf(data.Get());
  ComPtr<pel2::IClipboardActions> to = b.Actions();
  Variant at = One(b.Nth(1).Get());
  ASSERT_EQ(to->CanPaste(at, XmlFormat(), xml, 1, &can), S_OK) << zem::test::LastErrorText();
  EXPECT_EQ(can, VARIANT_TRUE);
  ASSERT_EQ(to->Paste(&at, XmlFormat(), xml, 1), S_OK) << zem::test::LastErrorText();
  EXPECT_EQ(b.Read(), "M2.0 (=) := E2.0 AND E1.1");
  // What the paste leaves selected is an element of the family.
  ASSERT_EQ(at.vt, VT_DISPATCH);
  EXPECT_GT(TypeOf(at.punkVal), 0);
  ASSERT_EQ(b.records->made.size(), 1u);
  ASSERT_EQ(b.undo->Undo(b.records->made[0]), S_OK);
  EXPECT_EQ(b.Read(), "M2.0 (=) := E2.0");
}

TEST_F(LegacyClipboard, CutOfTheStartTakesTheWholeNetwork) {
  a.Open("M1.0 (=) := E1.0 AND E1.1");
  ComPtr<pel2::IClipboardActions> from = a.Actions();
  Variant whole = One(a.Nth(0).Get());
  VARIANT_BOOL can = VARIANT_FALSE;
  ASSERT_EQ(from->CanCut(whole, &can), S_OK);
  EXPECT_EQ(can, VARIANT_TRUE);
  ComPtr<IDataObject> data;
  ASSERT_EQ(from->Cut(&whole, &data), S_OK) << zem::test::LastErrorText();
  ASSERT_TRUE(data);
  VARIANT_BOOL empty = VARIANT_FALSE;
  ASSERT_EQ(a.editor->get_IsExpressionEmpty(&empty), S_OK);
  EXPECT_EQ(empty, VARIANT_TRUE);
  ASSERT_EQ(a.records->made.size(), 1u);
  // The data hold the whole network.
  const std::string xml = zem::test::DataXml(data.Get());
  EXPECT_NE(xml.find("E1.0"), std::string::npos) << xml;
  EXPECT_NE(xml.find("E1.1"), std::string::npos) << xml;
  ASSERT_EQ(a.undo->Undo(a.records->made[0]), S_OK);
  EXPECT_EQ(a.Read(), "M1.0 (=) := E1.0 AND E1.1");
}

TEST_F(LegacyClipboard, ElementsDecideDropsAndNameTheirTargetInTheFamily) {
  a.Open("M1.0 (=) := E1.0 AND E1.1");
  b.Open("M2.0 (=) := E2.0");
  ComPtr<pel2::ICondElement> contact = b.Nth(1);
  ComPtr<pel2::IClipboardActions> target = As<pel2::IClipboardActions>(contact.Get());
  ASSERT_TRUE(target);
  // A tear-off of the element: one identity with it.
  EXPECT_EQ(As<IUnknown>(target.Get()).Get(), As<IUnknown>(contact.Get()).Get());
  EXPECT_TRUE(As<pel2::ICondKopNavigator>(target.Get()));

  ComPtr<IDataObject> data;
  ASSERT_EQ(a.Actions()->get_DragDropData(One(a.Nth(1).Get()), &data), S_OK) << zem::test::LastErrorText();
  const Variant xml = XmlOf(data.Get());
  // A contact takes drops (copy, move and link): a drag over it is offered there.
  LONG effects = 0;
  EXPECT_EQ(target->get_AllowedDropEffects(&effects), S_OK);
  EXPECT_EQ(effects, 7);
  ComPtr<pel2::ICondElement> to;
  VARIANT_BOOL can = VARIANT_FALSE;
  ASSERT_EQ(target->CanDrop(XmlFormat(), xml, VARIANT_FALSE, kMove, &to, &can), S_OK);
  EXPECT_EQ(can, VARIANT_TRUE);
  if (to) {
    EXPECT_GT(TypeOf(to.Get()), 0);
  }
  EXPECT_TRUE(b.records->made.empty());  // asking changes nothing
  ASSERT_EQ(target->Drop(XmlFormat(), xml, VARIANT_FALSE, kMove), S_OK) << zem::test::LastErrorText();
  EXPECT_EQ(b.Read(), "M2.0 (=) := E2.0 AND E1.0");
  EXPECT_EQ(b.records->made.size(), 1u);
  // The source ends the move: the dragged contact goes.
  ComPtr<pel2::ICondElement> next;
  ASSERT_EQ(a.Actions()->Dropped(kMove, One(a.Nth(1).Get()), &next), S_OK) << zem::test::LastErrorText();
  EXPECT_EQ(a.Read(), "M1.0 (=) := E1.1");
}

TEST_F(LegacyClipboard, RefusesSelectionsOfOtherObjects) {
  a.Open("M1.0 (=) := E1.0");
  b.Open("M2.0 (=) := E2.0");
  ComPtr<pel2::IClipboardActions> actions = a.Actions();
  VARIANT_BOOL can = VARIANT_TRUE;
  // An object that is no element of the family.
  EXPECT_EQ(actions->CanCopy(Variant(static_cast<IUnknown*>(b.records.Get())), &can), E_INVALIDARG);
  Variant text(Bstr("E1.0"));
  ComPtr<IDataObject> data;
  EXPECT_EQ(actions->Cut(&text, &data), E_INVALIDARG);
  EXPECT_FALSE(data);
  EXPECT_EQ(a.Read(), "M1.0 (=) := E1.0");
}

}  // namespace legacy_clipboard_test
