// Operation sets: filled through ISelectOpSet, asked through IOpSet, and
// what they allow of the condition control's insert commands.
#include "condition/ui/op_set.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "condition/ui/include/pelui_interfaces.h"
#include "platform/com/com.h"
#include "tests/condition_ui/server_support.h"

namespace op_set_test {

using condition_ui_test::TakeErrorText;
using pelui::COpSet;
using tk::com::ComPtr;
using tk::com::Variant;

// Exercises COpSet directly, without registration: a set is filled through its select methods and
// then read back whole. Enabled does the reading by asking for each code from -1 to 9 and
// returning those answered with S_OK, while it checks that the HRESULT and the returned flag
// agree. Comparing complete sets shows surplus codes as well as missing ones. Later tests cover
// refused arguments, clones, calls through IDispatch and the link from operations to the insert
// commands of a control.
std::set<LONG> Enabled(IOpSet* ops) {
  std::set<LONG> out;
  // The valid codes run from 0 to 8; -1 and 9 lie one step outside each end and must be refused.
  for (LONG code = -1; code <= 9; ++code) {
    // TRUE is 1 and VARIANT_TRUE is -1, so this start value matches neither expected answer. The
    // flag passes only if the call really wrote it.
    BOOL enabled = TRUE;
    const HRESULT hr = ops->get_IsOpEnabled(static_cast<OpConstants>(code), &enabled);
    if (hr == S_OK) {
      EXPECT_EQ(enabled, VARIANT_TRUE) << code;
      out.insert(code);
    } else if (hr == S_FALSE) {
      EXPECT_EQ(enabled, FALSE) << code;
    } else {
      EXPECT_EQ(hr, E_INVALIDARG) << code;
      // A refusal is right only outside the range; a known code that ends up here fails the test.
      EXPECT_TRUE(code < 0 || code > 8) << code;
    }
  }
  return out;
}

TEST(OpSet, StartsEmptyAndEnablesEveryCodeOnce) {
  ComPtr<COpSet> ops = tk::com::MakeComObject<COpSet>();
  EXPECT_EQ(Enabled(ops.Get()), std::set<LONG>{});
  EXPECT_EQ(ops->EnableOp(zemFupCmp), S_OK);
  // Enabling a code twice is no error: S_FALSE says that nothing changed. DisableOp answers a code
  // that was not enabled in the same way.
  EXPECT_EQ(ops->EnableOp(zemFupCmp), S_FALSE);
  EXPECT_EQ(ops->DisableOp(zemKopCoil), S_FALSE);
  EXPECT_EQ(ops->DisableOp(zemFupCmp), S_OK);
  EXPECT_EQ(ops->EnableAll(), S_OK);
  EXPECT_EQ(Enabled(ops.Get()), (std::set<LONG>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(ops->DisableAll(), S_OK);
  EXPECT_EQ(Enabled(ops.Get()), std::set<LONG>{});
}

TEST(OpSet, PredefinedSetsAddTheirOperation) {
  const struct {
    MultiOpConstants set;
    LONG code;
  } cases[] = {{zemTakroTrans, 0}, {zemTakroIL, 4},     {zemTakroSV, 8},
               {zemTakroPerm, 5},  {zemAndElements, 6}, {zemOrElements, 6}};
  for (const auto& c : cases) {
    ComPtr<COpSet> ops = tk::com::MakeComObject<COpSet>();
    EXPECT_EQ(ops->EnableMultiOps(c.set), S_OK);
    // Adding the same set again answers S_OK, unlike a repeated EnableOp, and must leave the one
    // code in place.
    EXPECT_EQ(ops->EnableMultiOps(c.set), S_OK);
    EXPECT_EQ(Enabled(ops.Get()), std::set<LONG>{c.code}) << c.set;
  }
  ComPtr<COpSet> ops = tk::com::MakeComObject<COpSet>();
  ops->EnableMultiOps(zemAndElements);
  ops->EnableMultiOps(zemOrElements);
  // Both element sets stand for code 6, so together they still yield a single entry, zemFupOr.
  EXPECT_EQ(Enabled(ops.Get()), std::set<LONG>{zemFupOr});
}

TEST(OpSet, RefusesUnknownCodesWithErrorInformation) {
  ComPtr<COpSet> ops = tk::com::MakeComObject<COpSet>();
  const struct {
    const char* what;
    // The lambdas hold ops by reference and run later in the loop, all against the same set.
    std::function<HRESULT()> call;
    HRESULT hr;
    const char* text;
  } cases[] = {
      {"IsOpEnabled(9)",
       [&] {
         BOOL b = TRUE;
         return ops->get_IsOpEnabled(static_cast<OpConstants>(9), &b);
       },
       E_INVALIDARG, "Unknown language element!"},
      {"IsOpEnabled(-1)",
       [&] {
         BOOL b = TRUE;
         return ops->get_IsOpEnabled(static_cast<OpConstants>(-1), &b);
       },
       E_INVALIDARG, "Unknown language element!"},
      {"IsOpEnabled(null)", [&] { return ops->get_IsOpEnabled(zemKopCoil, nullptr); }, E_POINTER,
       "Null pointer assignment!"},
      {"EnableOp(9)", [&] { return ops->EnableOp(static_cast<OpConstants>(9)); }, E_INVALIDARG,
       "Unknown language element!"},
      {"DisableOp(-1)", [&] { return ops->DisableOp(static_cast<OpConstants>(-1)); }, E_INVALIDARG,
       "Unknown language element!"},
      {"EnableMultiOps(6)", [&] { return ops->EnableMultiOps(static_cast<MultiOpConstants>(6)); },
       E_INVALIDARG, "Unknown operation set!"},
      {"EnableMultiOps(-1)", [&] { return ops->EnableMultiOps(static_cast<MultiOpConstants>(-1)); },
       E_INVALIDARG, "Unknown operation set!"},
      {"Clone(null)", [&] { return ops->Clone(nullptr); }, E_POINTER, "Null pointer assignment!"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.call(), c.hr) << c.what;
    // GetErrorInfo takes the error object away from the thread, so the text is fetched right after
    // each call and cannot be left over from an earlier row.
    EXPECT_EQ(TakeErrorText(), c.text) << c.what;
  }
  // None of the refused calls may have changed the set.
  EXPECT_EQ(Enabled(ops.Get()), std::set<LONG>{});
  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(ops->QueryInterface(ISupportErrorInfo::iid, reinterpret_cast<void**>(&support)), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IOpSet::iid), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(ISelectOpSet::iid), S_OK);
  // Error information is promised for the two interfaces of the set itself, not for the plain
  // IDispatch.
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IDispatch::iid), S_FALSE);
}

TEST(OpSet, ACloneIsIndependent) {
  ComPtr<COpSet> ops = tk::com::MakeComObject<COpSet>();
  ops->EnableOp(zemKopContact);
  ops->EnableOp(zemFupAssign);
  ComPtr<ISelectOpSet> copy;
  // Clone hands out the select interface; IOpSet has to be queried from the copy before its
  // contents can be read.
  ASSERT_EQ(ops->Clone(&copy), S_OK);
  ComPtr<IOpSet> copyOps;
  ASSERT_EQ(copy->QueryInterface(IOpSet::iid, reinterpret_cast<void**>(&copyOps)), S_OK);
  EXPECT_EQ(Enabled(copyOps.Get()), (std::set<LONG>{zemKopContact, zemFupAssign}));
  // The copy is emptied and refilled, then both sets are read: the original must keep its two
  // codes and the copy must hold just the new one.
  copy->DisableAll();
  copy->EnableOp(zemKopCoil);
  EXPECT_EQ(Enabled(ops.Get()), (std::set<LONG>{zemKopContact, zemFupAssign}));
  EXPECT_EQ(Enabled(copyOps.Get()), std::set<LONG>{zemKopCoil});
}

// Both interfaces by name and id through the one IDispatch.
TEST(OpSet, AnswersBothInterfacesThroughDispatch) {
  ComPtr<COpSet> ops = tk::com::MakeComObject<COpSet>();
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(ops->QueryInterface(IDispatch::iid, reinterpret_cast<void**>(&dispatch)), S_OK);
  EXPECT_EQ(tk::com::CallMethod(dispatch.Get(), "EnableOp", {Variant(zemFupAssign)}), S_OK);
  Variant enabled;
  // IsOpEnabled is a property with an argument, so the code travels as a parameter of the property
  // get.
  EXPECT_EQ(tk::com::InvokeDispatch(dispatch.Get(), dispidIsOpEnabled, DISPATCH_PROPERTYGET,
                                    {Variant(zemFupAssign)}, &enabled),
            S_OK);
  EXPECT_EQ(enabled.vt, VT_BOOL);
  EXPECT_EQ(enabled.boolVal, VARIANT_TRUE);
  // The S_FALSE of a disabled code comes through Invoke unchanged. The same variant is used again,
  // so the flag must go from VARIANT_TRUE to VARIANT_FALSE.
  EXPECT_EQ(tk::com::InvokeDispatch(dispatch.Get(), dispidIsOpEnabled, DISPATCH_PROPERTYGET,
                                    {Variant(zemFupOr)}, &enabled),
            S_FALSE);
  EXPECT_EQ(enabled.boolVal, VARIANT_FALSE);
  Variant copy;
  EXPECT_EQ(tk::com::CallMethod(dispatch.Get(), "Clone", {}, &copy), S_OK);
  // Through IDispatch the copy arrives as an object in the result variant instead of through an
  // out pointer.
  EXPECT_EQ(copy.vt, VT_DISPATCH);
  EXPECT_EQ(tk::com::InvokeDispatch(dispatch.Get(), dispidEnableMultiOps, DISPATCH_METHOD, {Variant(9)}),
            E_INVALIDARG);
  EXPECT_EQ(TakeErrorText(), "Unknown operation set!");
}

// The insert commands of the condition control (LAD 1 to 6, FBD 17 to 22)
// that a set allows; branches and Boolean inputs depend on no operation.
TEST(OpSet, EnablesAndDisablesTheInsertCommandsOfAControl) {
  const std::vector<LONG> commands = {1, 2, 3, 4, 5, 6, 17, 18, 19, 20, 21, 22};
  // Branches are 4 and 5, Boolean inputs 19 and 20. They are expected in each case, even with an
  // empty set.
  const std::set<LONG> always = {4, 5, 19, 20};
  const struct {
    const char* what;
    std::function<void(ISelectOpSet*)> fill;
    std::set<LONG> allowed;  // besides `always`
  } cases[] = {
      {"empty", [](ISelectOpSet*) {}, {}},
      {"all", [](ISelectOpSet* s) { s->EnableAll(); }, {1, 2, 3, 6, 17, 18, 21, 22}},
      {"contact", [](ISelectOpSet* s) { s->EnableOp(zemKopContact); }, {1}},
      {"negated contact and compare",
       [](ISelectOpSet* s) {
         s->EnableOp(zemKopContactNeg);
         s->EnableOp(zemKopCompare);
       },
       {2, 3}},
      {"coil", [](ISelectOpSet* s) { s->EnableOp(zemKopCoil); }, {6}},
      {"OR box without assignment", [](ISelectOpSet* s) { s->EnableOp(zemFupOr); }, {18}},
      {"assignment without OR box", [](ISelectOpSet* s) { s->EnableOp(zemFupAssign); }, {22}},
      {"all but the assignment",
       [](ISelectOpSet* s) {
         // Taking one operation out of the full set removes just its command, here 22.
         s->EnableAll();
         s->DisableOp(zemFupAssign);
       },
       {1, 2, 3, 6, 17, 18, 21}},
      {"FBD and- and or-elements",
       [](ISelectOpSet* s) {
         // Both sets enable the same operation, so command 18 is allowed while the AND box,
         // command 17, is not.
         s->EnableMultiOps(zemAndElements);
         s->EnableMultiOps(zemOrElements);
       },
       {18}},
      {"FBD compare", [](ISelectOpSet* s) { s->EnableOp(zemFupCmp); }, {21}},
  };
  for (const auto& c : cases) {
    ComPtr<COpSet> ops = tk::com::MakeComObject<COpSet>();
    c.fill(ops.Get());
    std::set<LONG> allowed;
    // The whole command list is asked in each case, so a command allowed by mistake shows up as
    // well as one that is missing.
    for (LONG command : commands)
      if (InsertCommandAllowed(ops.Get(), command)) allowed.insert(command);
    std::set<LONG> expected = c.allowed;
    expected.insert(always.begin(), always.end());
    EXPECT_EQ(allowed, expected) << c.what;
  }
  // Without a set, a command that needs an operation is refused and one that needs none is still
  // allowed.
  EXPECT_FALSE(InsertCommandAllowed(nullptr, 22));
  EXPECT_TRUE(InsertCommandAllowed(nullptr, 4));
}

}  // namespace op_set_test
