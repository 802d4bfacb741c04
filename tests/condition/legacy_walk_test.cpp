// The earlier condition family as the version-1/2 condition control reads
// it: the condition object created by class id from the registered server
// library (as the editor creates it), handed over through the earlier
// condition interface, and its LAD and FBD networks walked the way the
// control's layout walks them: from the start element along right and
// lower neighbours, and through the inputs of FBD boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "condition/model/include/cond_legacy_interfaces.h"
#include "condition/model/include/cond_server_interfaces.h"
#include "platform/com/com.h"
#include "tests/condition/condition_test_support.h"
#include "tests/condition/legacy_test_support.h"

namespace legacy_walk_test {

using tk::com::Bstr;
using tk::com::ComPtr;
namespace cs = condserver;

using legacy_test_support::As;
using legacy_test_support::Text;
using legacy_test_support::TypeOf;

// Every walk stops after this many steps, so that a broken link shows as a
// failure and not as a hang.
constexpr int kStepLimit = 200;

// The text of an operand element (the control shows the absolute text).
std::string OperandText(pel2::ICondElement* operand) {
  ComPtr<pel2::ICondOperand> o = As<pel2::ICondOperand>(operand);
  if (!o) return "<no operand>";
  Bstr text;
  if (FAILED(o->get_AbsoluteText(&text))) return "<no text>";
  return Text(text);
}

// Reads a network back into a text through the earlier interfaces only.
class Walker {
 public:
  // ---- LAD ----
  // The series from `e` to the element that ends it (a closing, the target
  // or an open branch), which `end` receives.
  std::string Series(ComPtr<pel2::ICondKopNavigator> e, ComPtr<pel2::ICondKopNavigator>& end) {
    std::vector<std::string> parts;
    while (e && ++steps_ < kStepLimit) {
      const LONG type = TypeOf(e.Get());
      if (type == pel2::zemKOPCloseElement || type == pel2::zemKOPTargetElement ||
          type == pel2::zemKOPOpenBranchElement)
        break;
      if (type == pel2::zemKOPContactElement || type == pel2::zemKOPNegContactElement) {
        ComPtr<pel2::ICondContact> contact = As<pel2::ICondContact>(e.Get());
        ComPtr<pel2::ICondElement> operand;
        VARIANT_BOOL negated = VARIANT_FALSE;
        EXPECT_EQ(contact->get_ContactOperand(&operand), S_OK);
        EXPECT_EQ(contact->get_IsNegated(&negated), S_OK);
        EXPECT_EQ(negated == VARIANT_TRUE, type == pel2::zemKOPNegContactElement);
        CheckOwner(operand.Get(), e.Get());
        parts.push_back((negated ? "NOT " : "") + OperandText(operand.Get()));
      } else if (type == pel2::zemKOPCompareElement) {
        parts.push_back(Comparison(e.Get()));
      } else if (type == pel2::zemKOPOpenElement) {
        parts.push_back(Parallel(e, e));
        continue;
      } else if (type != pel2::zemKOPStartElement) {
        parts.push_back("<type " + std::to_string(type) + ">");
      }
      e = Right(e.Get());
    }
    end = e;
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : " AND ") + p;
    return out;
  }

  // A stack of openings: one level per opening, from the top down; each
  // level's series ends at a closing of the closing stack. `next` receives
  // the element after the structure (right of the top closing).
  std::string Parallel(ComPtr<pel2::ICondKopNavigator> opening, ComPtr<pel2::ICondKopNavigator>& next) {
    std::vector<std::string> levels;
    ComPtr<pel2::ICondKopNavigator> topClosing;
    ComPtr<pel2::ICondKopNavigator> upperClosing;
    for (ComPtr<pel2::ICondKopNavigator> o = opening; o && ++steps_ < kStepLimit; o = Lower(o.Get())) {
      EXPECT_EQ(TypeOf(o.Get()), pel2::zemKOPOpenElement);
      ComPtr<pel2::ICondKopNavigator> end;
      std::string level = Series(Right(o.Get()), end);
      EXPECT_EQ(TypeOf(end.Get()), pel2::zemKOPCloseElement) << level;
      // The closings stack the way the openings do.
      if (upperClosing) {
        EXPECT_TRUE(Same(Upper(end.Get()).Get(), upperClosing.Get())) << level;
      }
      if (!topClosing) topClosing = end;
      upperClosing = end;
      levels.push_back(level);
    }
    std::string out = "(";
    for (size_t i = 0; i < levels.size(); ++i) out += (i ? " OR " : "") + levels[i];
    next = topClosing ? Right(topClosing.Get()) : nullptr;
    return out + ")";
  }

  // ---- FBD ----
  // A box with its inputs: "&(a, NOT b, >=1(c, d))".
  std::string Box(pel2::ICondFupNavigator* box) {
    if (!box || ++steps_ >= kStepLimit) return "<none>";
    const LONG type = TypeOf(box);
    std::string out = type == pel2::zemFUPAndElement  ? "&"
                      : type == pel2::zemFUPOrElement ? ">=1"
                      : type == pel2::zemFUPAssignElement
                          ? "="
                          : type == pel2::zemFUPCompareElement ? Comparison(box) : "<type " + std::to_string(type) + ">";
    if (type == pel2::zemFUPCompareElement) return out;
    ComPtr<pel2::ICondInputs> inputs;
    EXPECT_EQ(box->get_Inputs(&inputs), S_OK);
    LONG count = 0;
    if (!inputs || FAILED(inputs->get_Count(&count))) return out + "<no inputs>";
    out += "(";
    for (LONG i = 1; i <= count; ++i) {
      ComPtr<pel2::ICondElement> item;
      EXPECT_EQ(inputs->get_Item(i, &item), S_OK);
      out += (i > 1 ? ", " : "") + Input(item.Get());
    }
    return out + ")";
  }

  std::string Input(pel2::ICondElement* input) {
    const LONG type = TypeOf(input);
    ComPtr<pel2::ICondFupConnect> connect = As<pel2::ICondFupConnect>(input);
    if (!connect) return "<not an input: " + std::to_string(type) + ">";
    VARIANT_BOOL inverted = VARIANT_FALSE, connected = VARIANT_FALSE;
    EXPECT_EQ(connect->get_Inverted(&inverted), S_OK);
    EXPECT_EQ(connect->get_IsConnected(&connected), S_OK);
    EXPECT_EQ(inverted == VARIANT_TRUE, type == pel2::zemFUPNegConnectElement);
    std::string out = inverted ? "NOT " : "";
    ComPtr<pel2::ICondElement> operand;
    ComPtr<pel2::ICondFupNavigator> from;
    EXPECT_EQ(SUCCEEDED(connect->get_InputOperand(&operand)), true);
    EXPECT_EQ(SUCCEEDED(connect->get_ConnectedFrom(&from)), true);
    if (connected == VARIANT_TRUE) {
      // A connected input has no operand of its own.
      EXPECT_FALSE(operand);
      return out + Box(from.Get());
    }
    EXPECT_FALSE(from);
    CheckOwner(operand.Get(), input);
    return out + OperandText(operand.Get());
  }

  // ---- both ----
  std::string Comparison(IUnknown* element) {
    ComPtr<pel2::ICondOperandList> list = As<pel2::ICondOperandList>(element);
    if (!list) return "<no operand list>";
    ComPtr<pel2::ICondElement> op, first, second;
    EXPECT_EQ(list->get_OperatorElement(&op), S_OK);
    EXPECT_EQ(list->get_FirstInput(&first), S_OK);
    EXPECT_EQ(list->get_SecondInput(&second), S_OK);
    // All three belong to the comparison (the figures ask the owner for
    // its operand list to tell the operator from the compared operands).
    for (pel2::ICondElement* part : {op.Get(), first.Get(), second.Get()}) CheckOwner(part, element);
    return OperandText(first.Get()) + " " + OperandText(op.Get()) + " " + OperandText(second.Get());
  }

  static bool Same(IUnknown* a, IUnknown* b) {
    ComPtr<IUnknown> ua = As<IUnknown>(a), ub = As<IUnknown>(b);
    return ua.Get() == ub.Get();
  }
  static ComPtr<pel2::ICondKopNavigator> Right(pel2::ICondKopNavigator* e) { return Move(e, 8); }
  static ComPtr<pel2::ICondKopNavigator> Lower(pel2::ICondKopNavigator* e) { return Move(e, 10); }
  static ComPtr<pel2::ICondKopNavigator> Upper(pel2::ICondKopNavigator* e) { return Move(e, 9); }
  static ComPtr<pel2::ICondKopNavigator> Left(pel2::ICondKopNavigator* e) { return Move(e, 7); }

 private:
  static ComPtr<pel2::ICondKopNavigator> Move(pel2::ICondKopNavigator* e, int position) {
    ComPtr<pel2::ICondKopNavigator> out;
    HRESULT hr = E_FAIL;
    switch (position) {
      case 7: hr = e->GetLeft(&out); break;
      case 8: hr = e->GetRight(&out); break;
      case 9: hr = e->GetUpper(&out); break;
      default: hr = e->GetLower(&out); break;
    }
    EXPECT_TRUE(SUCCEEDED(hr));
    return out;
  }
  static void CheckOwner(pel2::ICondElement* operand, IUnknown* owner) {
    ASSERT_NE(operand, nullptr);
    EXPECT_EQ(TypeOf(operand), pel2::zemOperandElement);
    ComPtr<pel2::ICondElement> up;
    EXPECT_EQ(operand->get_Owner(&up), S_OK);
    EXPECT_TRUE(Same(up.Get(), owner));
  }

  int steps_ = 0;
};

class LegacyWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(zem::test::CallServerExport("DllRegisterServer"), S_OK);
    ASSERT_EQ(tk::com::CreateInstance(cs::CLSID_Condition, &editor, 7), S_OK);
  }
  void TearDown() override {
    editor.Reset();
    condition.Reset();
    EXPECT_EQ(zem::test::CallServerExport("DllUnregisterServer"), S_OK);
  }
  // Writes the text through the editor's interface, switches the language
  // and hands the object over as the control takes it.
  void Load(const std::string& text, LONG language) {
    ASSERT_EQ(editor->SetBoolString(0, Bstr(text)), S_OK) << zem::test::LastErrorText();
    ASSERT_EQ(editor->put_Language(language), S_OK) << zem::test::LastErrorText();
    condition = As<pel2::ICondition>(editor.Get());
    ASSERT_TRUE(condition);
  }
  ComPtr<pel2::ICondElement> Start() {
    ComPtr<pel2::ICondElement> start;
    EXPECT_EQ(condition->get_StartElement(&start), S_OK);
    return start;
  }
  ComPtr<cs::ICondition> editor;
  ComPtr<pel2::ICondition> condition;
};

TEST_F(LegacyWalk, TheEditorsObjectIsTheControlsCondition) {
  Load("CONDITION := E1.0", cs::condKop);
  // The second interface continues the first one's table on the same object.
  ComPtr<pel2::ICondition2> second = As<pel2::ICondition2>(condition.Get());
  ASSERT_TRUE(second);
  EXPECT_TRUE(Walker::Same(second.Get(), editor.Get()));
  ASSERT_EQ(editor->put_MaxOperandLength(120), S_OK);
  LONG length = 0;
  EXPECT_EQ(second->get_MaxOperandLength(&length), S_OK);
  EXPECT_EQ(length, 120);

  Bstr text;
  ASSERT_EQ(condition->GetText(0, &text), S_OK);
  EXPECT_EQ(Text(text), "CONDITION := E1.0");
  ASSERT_EQ(condition->SetText(0, Bstr("CONDITION := E2.0 AND E2.1")), S_OK);
  Bstr written;
  ASSERT_EQ(editor->GetBoolString(0, &written), S_OK);
  EXPECT_EQ(Text(written), "CONDITION := E2.0 AND E2.1");

  LONG language = 0, mode = 0;
  EXPECT_EQ(condition->get_Language(&language), S_OK);
  EXPECT_EQ(language, 2);  // LAD
  EXPECT_EQ(condition->get_WorkMode(&mode), S_OK);
  EXPECT_EQ(mode, 1);  // edit
  VARIANT_BOOL empty = VARIANT_TRUE;
  EXPECT_EQ(condition->get_IsExpressionEmpty(&empty), S_OK);
  EXPECT_EQ(empty, VARIANT_FALSE);
  ASSERT_EQ(condition->SetText(0, Bstr("CONDITION :=")), S_OK);
  EXPECT_EQ(condition->get_IsExpressionEmpty(&empty), S_OK);
  EXPECT_EQ(empty, VARIANT_TRUE);
  ASSERT_EQ(condition->put_Language(1), S_OK);
  EXPECT_EQ(condition->get_Language(&language), S_OK);
  EXPECT_EQ(language, 1);  // FBD
}

TEST_F(LegacyWalk, LadNetworksReadBackAsTheirTexts) {
  struct Case {
    const char* text;
    const char* network;  // as the walker reads it
    const char* target;
  };
  const Case cases[] = {
      {"M1.0 (=) := E1.0", "E1.0", "M1.0"},
      {"M1.0 (=) := E1.0 AND NOT E1.1 AND M2.0", "E1.0 AND NOT E1.1 AND M2.0", "M1.0"},
      {"M1.0 (=) := E1.0 AND (E1.1 OR M2.0)", "E1.0 AND (E1.1 OR M2.0)", "M1.0"},
      {"A4.0 (=) := (E1.0 OR E1.1 OR E1.2) AND MW2 >=I MW4", "(E1.0 OR E1.1 OR E1.2) AND MW2 >=I MW4", "A4.0"},
      {"M1.0 (=) := E1.0 AND (E1.1 AND E1.2 OR E2.2 AND (E2.0 OR E2.1) AND E3.0)",
       "E1.0 AND (E1.1 AND E1.2 OR E2.2 AND (E2.0 OR E2.1) AND E3.0)", "M1.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Load(c.text, cs::condKop);
    ComPtr<pel2::ICondElement> start = Start();
    ASSERT_TRUE(start);
    EXPECT_EQ(TypeOf(start.Get()), pel2::zemKOPStartElement);
    ComPtr<pel2::ICondKopNavigator> first = As<pel2::ICondKopNavigator>(start.Get());
    ASSERT_TRUE(first);
    Walker walker;
    ComPtr<pel2::ICondKopNavigator> end;
    EXPECT_EQ(walker.Series(first, end), c.network);
    // The series ends at the coil; its target and kind are its operands.
    ASSERT_EQ(TypeOf(end.Get()), pel2::zemKOPTargetElement);
    ComPtr<pel2::ICondAssign> coil = As<pel2::ICondAssign>(end.Get());
    ASSERT_TRUE(coil);
    ComPtr<pel2::ICondElement> target, kind;
    EXPECT_EQ(coil->get_TargetOperand(&target), S_OK);
    EXPECT_EQ(OperandText(target.Get()), c.target);
    EXPECT_EQ(coil->get_AssignOperator(&kind), S_OK);
    EXPECT_TRUE(kind);
    // Nothing follows the coil, and LAD elements have no FBD faces.
    EXPECT_FALSE(Walker::Right(end.Get()));
    EXPECT_FALSE(As<pel2::ICondFupNavigator>(end.Get()));
    EXPECT_FALSE(As<pel2::ICondFupConnect>(start.Get()));
  }
}

TEST_F(LegacyWalk, LadNeighboursAreTheSameObjectsBothWays) {
  Load("M1.0 (=) := E1.0 AND (E1.1 OR M2.0) AND E3.0", cs::condKop);
  ComPtr<pel2::ICondKopNavigator> e = As<pel2::ICondKopNavigator>(Start().Get());
  // Along the main series every right neighbour has this element as its
  // left one, and asking again hands out the very same object.
  for (int steps = 0; e && steps < kStepLimit; ++steps) {
    ComPtr<pel2::ICondKopNavigator> right = Walker::Right(e.Get());
    if (!right) break;
    EXPECT_TRUE(Walker::Same(Walker::Left(right.Get()).Get(), e.Get())) << TypeOf(e.Get());
    EXPECT_TRUE(Walker::Same(Walker::Right(e.Get()).Get(), right.Get()));
    VARIANT_BOOL has = VARIANT_FALSE;
    EXPECT_EQ(e->HasRight(&has), S_OK);
    EXPECT_EQ(has, VARIANT_TRUE);
    e = right;
  }
  // The opening of the parallel branch: its stack of two, top and bottom.
  ComPtr<pel2::ICondKopNavigator> opening = Walker::Right(Walker::Right(As<pel2::ICondKopNavigator>(Start().Get()).Get()).Get());
  ASSERT_EQ(TypeOf(opening.Get()), pel2::zemKOPOpenElement);
  ComPtr<pel2::ICondKopNavigator> lower = Walker::Lower(opening.Get());
  ASSERT_EQ(TypeOf(lower.Get()), pel2::zemKOPOpenElement);
  EXPECT_TRUE(Walker::Same(Walker::Upper(lower.Get()).Get(), opening.Get()));
  ComPtr<pel2::ICondKopNavigator> top, bottom;
  EXPECT_EQ(lower->GetUppermost(&top), S_OK);
  EXPECT_EQ(opening->GetLowermost(&bottom), S_OK);
  EXPECT_TRUE(Walker::Same(top.Get(), opening.Get()));
  EXPECT_TRUE(Walker::Same(bottom.Get(), lower.Get()));
  VARIANT_BOOL has = VARIANT_TRUE;
  EXPECT_EQ(opening->HasUpper(&has), S_OK);
  EXPECT_EQ(has, VARIANT_FALSE);
  EXPECT_EQ(opening->HasLower(&has), S_OK);
  EXPECT_EQ(has, VARIANT_TRUE);

  // Elements are found again by their id, and are valid while they are in
  // the network.
  LONG id = 0;
  ComPtr<pel2::ICondElement> element = As<pel2::ICondElement>(Walker::Right(lower.Get()).Get());
  ASSERT_EQ(TypeOf(element.Get()), pel2::zemKOPContactElement);
  ASSERT_EQ(element->get_ID(&id), S_OK);
  ComPtr<pel2::ICondElement> found;
  ASSERT_EQ(condition->GetElementByID(id, &found), S_OK);
  EXPECT_TRUE(Walker::Same(found.Get(), element.Get()));
  VARIANT_BOOL valid = VARIANT_FALSE;
  EXPECT_EQ(condition->IsElementValid(element.Get(), &valid), S_OK);
  EXPECT_EQ(valid, VARIANT_TRUE);
  EXPECT_EQ(condition->IsElementValid(nullptr, &valid), S_OK);
  EXPECT_EQ(valid, VARIANT_FALSE);
}

TEST_F(LegacyWalk, FbdNetworksReadBackThroughTheInputsOfTheirBoxes) {
  struct Case {
    const char* text;
    const char* network;  // the assignment with what feeds it
  };
  const Case cases[] = {
      {"M1.0 (=) := E1.0", "=(E1.0)"},
      {"M1.0 (=) := E1.0 AND E1.1 AND E1.2", "=(&(E1.0, E1.1, E1.2))"},
      {"M1.0 (=) := E1.0 AND NOT E1.1", "=(&(E1.0, NOT E1.1))"},
      {"M1.0 (=) := E1.0 AND (E2.0 OR E2.1)", "=(&(E1.0, >=1(E2.0, E2.1)))"},
      {"M1.0 (=) := (E2.0 OR E2.1) AND MW2 >=I MW4", "=(&(>=1(E2.0, E2.1), MW2 >=I MW4))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Load(c.text, cs::condFup);
    ComPtr<pel2::ICondElement> start = Start();
    ASSERT_TRUE(start);
    EXPECT_EQ(TypeOf(start.Get()), pel2::zemFUPAssignElement);
    ComPtr<pel2::ICondFupNavigator> assign = As<pel2::ICondFupNavigator>(start.Get());
    ASSERT_TRUE(assign);
    EXPECT_EQ(Walker().Box(assign.Get()), c.network);
    ComPtr<pel2::ICondAssign> target = As<pel2::ICondAssign>(start.Get());
    ASSERT_TRUE(target);
    ComPtr<pel2::ICondElement> operand;
    EXPECT_EQ(target->get_TargetOperand(&operand), S_OK);
    EXPECT_EQ(OperandText(operand.Get()), "M1.0");
    // FBD elements have no LAD faces.
    EXPECT_FALSE(As<pel2::ICondKopNavigator>(start.Get()));
    EXPECT_FALSE(As<pel2::ICondContact>(start.Get()));
  }
}

// The moves keyboard navigation asks of the family: the end of a LAD
// series, the box an FBD input leads into and the input a box feeds.
TEST_F(LegacyWalk, NavigatorSlotsLeadToTheSeriesEndTheFedBoxAndTheFeedingOutput) {
  Load("M1.0 (=) := E1.0 AND (E2.0 OR E2.1)", cs::condKop);
  ComPtr<pel2::ICondKopNavigator> start = As<pel2::ICondKopNavigator>(Start().Get());
  ASSERT_TRUE(start);
  ComPtr<pel2::ICondKopNavigator> end;
  ASSERT_EQ(start->GetRightmost(&end), S_OK);
  EXPECT_EQ(TypeOf(end.Get()), pel2::zemKOPTargetElement);
  ComPtr<pel2::ICondKopNavigator> contact;
  ASSERT_EQ(start->GetRight(&contact), S_OK);
  ComPtr<pel2::ICondKopNavigator> fromContact;
  ASSERT_EQ(contact->GetRightmost(&fromContact), S_OK);
  EXPECT_TRUE(Walker::Same(fromContact.Get(), end.Get()));
  ComPtr<pel2::ICondKopNavigator> itself;
  ASSERT_EQ(end->GetRightmost(&itself), S_OK);
  EXPECT_TRUE(Walker::Same(itself.Get(), end.Get()));

  Load("M1.0 (=) := E1.0 AND (E2.0 OR E2.1)", cs::condFup);
  const auto input = [](IUnknown* box, LONG i) {
    ComPtr<pel2::ICondInputs> inputs;
    ComPtr<pel2::ICondElement> item;
    ComPtr<pel2::ICondFupNavigator> nav = As<pel2::ICondFupNavigator>(box);
    EXPECT_TRUE(nav && nav->get_Inputs(&inputs) == S_OK && inputs->get_Item(i, &item) == S_OK);
    return item;
  };
  const auto leadsTo = [](IUnknown* pin) {
    ComPtr<pel2::ICondFupNavigator> to;
    ComPtr<pel2::ICondFupConnect> c = As<pel2::ICondFupConnect>(pin);
    EXPECT_TRUE(c && SUCCEEDED(c->get_ConnectsTo(&to)));
    return to;
  };
  const auto output = [](IUnknown* box) {
    ComPtr<pel2::ICondElement> out;
    ComPtr<pel2::ICondFupNavigator> nav = As<pel2::ICondFupNavigator>(box);
    EXPECT_TRUE(nav && SUCCEEDED(nav->get_OutputElement(&out)));
    return out;
  };
  ComPtr<pel2::ICondElement> assign = Start();
  ComPtr<pel2::ICondElement> fed = input(assign.Get(), 1);
  EXPECT_TRUE(Walker::Same(leadsTo(fed.Get()).Get(), assign.Get()));
  ComPtr<pel2::ICondFupNavigator> andBox;
  ASSERT_EQ(As<pel2::ICondFupConnect>(fed.Get())->get_ConnectedFrom(&andBox), S_OK);
  EXPECT_EQ(TypeOf(andBox.Get()), pel2::zemFUPAndElement);
  EXPECT_TRUE(Walker::Same(output(andBox.Get()).Get(), fed.Get()));
  EXPECT_FALSE(output(assign.Get()));
  ComPtr<pel2::ICondElement> first = input(andBox.Get(), 1);
  EXPECT_TRUE(Walker::Same(leadsTo(first.Get()).Get(), andBox.Get()));
  ComPtr<pel2::ICondElement> second = input(andBox.Get(), 2);
  ComPtr<pel2::ICondFupNavigator> orBox;
  ASSERT_EQ(As<pel2::ICondFupConnect>(second.Get())->get_ConnectedFrom(&orBox), S_OK);
  EXPECT_EQ(TypeOf(orBox.Get()), pel2::zemFUPOrElement);
  EXPECT_TRUE(Walker::Same(output(orBox.Get()).Get(), second.Get()));
}

}  // namespace legacy_walk_test
