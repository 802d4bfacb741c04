// The condition's own clipboard answers (the whole condition hands out
// nothing; its start element copies, cuts and drags the whole network), the
// drag marks of a selection, clipboard XML read for a paste, and the end of
// an open LAD branch dragged to where the branch closes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "condition/model/com/zem_data_object.h"
#include "condition/model/document/condition.h"
#include "condition/model/document/sub_condition.h"
#include "condition/model/elements/element_iterator.h"
#include "condition/model/elements/fup_elements.h"
#include "condition/model/elements/kop_box.h"
#include "condition/model/elements/kop_elements.h"
#include "condition/model/elements/kop_links.h"
#include "condition/model/include/zem_interfaces.h"
#include "tests/condition/condition_test_support.h"

namespace clipboard_condition_test {

using namespace zem;
using tk::com::Bstr;
using tk::com::ComPtr;
using zem::test::ElementArray;
using zem::test::ElementByLabel;
using zem::test::KopCondition;
using zem::test::NewestUndoText;
using zem::test::XmlWithIds;

constexpr LONG kCopy = 1;
constexpr LONG kMove = 2;
constexpr LONG kLink = 4;

VARIANT Empty() {
  VARIANT v;
  VariantInit(&v);
  return v;
}

CCondition* Part(ICondition3* c) { return static_cast<CCondition*>(c); }

ComPtr<IClipboardActions> Actions(IUnknown* object) {
  ComPtr<IClipboardActions> a;
  EXPECT_EQ(object->QueryInterface(IClipboardActions::iid, a.PutVoid()), S_OK);
  return a;
}
ComPtr<IClipboardActions> Actions(CElement* e) { return Actions(e->Unknown()); }

std::string Text(ICondition3* c) {
  Bstr text;
  if (FAILED(c->GetBoolString(zemNewForms, &text))) return "<no text>";
  return tk::com::BstrToUtf8(text);
}

// The end of the open branch (the open-branch element with an element above
// it).
CElement* OpenBranchEnd(ICondition3* c) {
  for (CElement* e : CCondElemIterator(Part(c), true))
    if (IsKopOpenBranch(e) && e->up) return e;
  return nullptr;
}

ComPtr<IConditionElement> OpenBranchData(IDataObject* data) {
  FORMATETC f = zem::test::HGlobalFormat(ZemClipboardFormat(kZemFormatOpenBranch));
  STGMEDIUM m{};
  EXPECT_EQ(data->GetData(&f, &m), S_OK);
  ComPtr<IConditionElement> element;
  EXPECT_EQ(UnmarshalInterfaceFromHGlobal(m.hGlobal, IConditionElement::iid, element.PutVoid()), S_OK);
  ReleaseStgMedium(&m);
  return element;
}

void ExpectUndoRedo(ICondition3* c, const std::string& before, const std::string& after) {
  ComPtr<IZemUndoManager> undo;
  ASSERT_EQ(c->get_UndoManager(&undo), S_OK);
  ASSERT_EQ(undo->Undo(0), S_OK);
  EXPECT_EQ(XmlWithIds(c), before);
  ASSERT_EQ(undo->Redo(0), S_OK);
  EXPECT_EQ(XmlWithIds(c), after);
}

// ---- the whole condition ---------------------------------------------------------------

// The whole condition copies nothing and hands out no drag data; it allows
// copy and move, and a drop reported back for it is an error unless it
// says that nothing happened. Online every method refuses.
TEST(ClipboardCondition, TheWholeConditionAnswers) {
  for (const bool fbd : {false, true}) {
    SCOPED_TRACE(fbd ? "FBD" : "LAD");
    ComPtr<ICondition3> c = fbd ? zem::test::FupCondition("A1(=) := E1 AND E2") : KopCondition("A1 := E1 AND E2");
    ComPtr<IClipboardActions> actions = Actions(c.Get());
    const std::string before = XmlWithIds(c.Get());
    VARIANT_BOOL can = VARIANT_TRUE;
    EXPECT_EQ(actions->CanCopy(Empty(), &can), S_FALSE);
    EXPECT_EQ(can, VARIANT_FALSE);
    ComPtr<IDataObject> data;
    EXPECT_EQ(actions->Copy(Empty(), &data), S_FALSE);
    EXPECT_FALSE(data);
    EXPECT_EQ(actions->get_DragDropData(Empty(), &data), S_FALSE);
    EXPECT_FALSE(data);
    LONG effects = 0;
    EXPECT_EQ(actions->get_AllowedDragEffects(Empty(), &effects), S_OK);
    EXPECT_EQ(effects, kCopy | kMove);
    ComPtr<IConditionElement> left;
    EXPECT_EQ(actions->Dropped(0, Empty(), &left), S_OK);
    for (LONG effect : {kCopy, kMove, kLink, kCopy | kMove}) {
      EXPECT_EQ(actions->Dropped(effect, Empty(), &left), E_UNEXPECTED) << effect;
      EXPECT_FALSE(left);
    }
    EXPECT_EQ(XmlWithIds(c.Get()), before) << "a drop reported for the whole condition removes nothing";
    EXPECT_EQ(NewestUndoText(c.Get()), "<none>");

    ASSERT_EQ(c->put_WorkMode(zemOnline), S_OK);
    VARIANT selection = Empty();
    EXPECT_EQ(actions->CanCopy(Empty(), &can), E_FAIL);
    EXPECT_EQ(zem::test::LastErrorText(), "Not allowed in online state!");
    EXPECT_EQ(actions->Copy(Empty(), &data), E_FAIL);
    EXPECT_EQ(actions->CanCut(Empty(), &can), E_FAIL);
    EXPECT_EQ(actions->Cut(&selection, &data), E_FAIL);
    VARIANT text = zem::test::BstrVariant("x");
    EXPECT_EQ(actions->CanPaste(Empty(), CF_TEXT, text, zemAppend, &can), E_FAIL);
    EXPECT_EQ(actions->Paste(&selection, CF_TEXT, text, zemAppend), E_FAIL);
    VariantClear(&text);
    EXPECT_EQ(actions->get_AllowedDragEffects(Empty(), &effects), E_FAIL);
    EXPECT_EQ(actions->get_DragDropData(Empty(), &data), E_FAIL);
    EXPECT_EQ(XmlWithIds(c.Get()), before);
  }
}

// The whole condition is neither cut nor pasted into, and a selection takes
// no paste; a selection of a structure-locked condition is not cut. None of
// these changes the network or records a step (the start element and the
// empty coil or assignment take cut and paste, clipboard_test).
TEST(ClipboardCondition, TheWholeConditionIsNotCutAndNeitherItNorASelectionTakesAPaste) {
  struct Row {
    const char* what;
    bool fbd;
    const char* network;
    bool selection;  // E1 as a selection, else the whole condition
    bool locked;
    HRESULT canCut, cut, canPaste, paste;
  } rows[] = {
      {"LAD, the whole condition", false, "A1 := E1 AND E2", false, false, S_FALSE, S_FALSE, S_FALSE, S_FALSE},
      {"LAD, an empty network", false, "", false, false, S_FALSE, S_FALSE, S_FALSE, S_FALSE},
      {"FBD, the whole condition", true, "A1(=) := E1 AND E2", false, false, S_FALSE, S_FALSE, S_FALSE, S_FALSE},
      {"LAD, a selection takes no paste", false, "A1 := E1 AND E2", true, false, S_OK, S_OK, S_FALSE, S_FALSE},
      {"FBD, a selection takes no paste", true, "A1(=) := E1 AND E2", true, false, S_OK, S_OK, S_FALSE, S_FALSE},
      {"LAD, a selection under a structure lock", false, "A1 := E1 AND E2", true, true, S_FALSE, S_FALSE, S_FALSE,
       S_FALSE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ComPtr<ICondition3> c = row.fbd ? zem::test::FupCondition(row.network) : KopCondition(row.network);
    if (!*row.network) {
      ASSERT_EQ(c->SetXmlString(static_cast<StringOptionsConstants>(zem::test::kShortCore),
                                Bstr(zem::test::kEmptyNetworkXml)),
                S_OK);
    }
    if (row.locked) {
      ASSERT_EQ(c->put_Lock(zemLockStructure), S_OK);
    }
    ComPtr<IClipboardActions> actions = Actions(c.Get());
    ComPtr<ICondition3> pasted = KopCondition("E5 AND E6");
    const std::string before = XmlWithIds(c.Get());
    const auto argument = [&]() {
      tk::com::Variant v;
      if (row.selection) {
        CElement* e1 = ElementByLabel(c.Get(), "E1");
        if (auto* pin = dynamic_cast<CFupConnect*>(e1)) e1 = pin->OwnerBox();
        ElementArray one({e1}, false);
        VariantCopy(&v, &one.Get());
      }
      return v;
    };
    // The pastes first: a cut of the selection that is allowed comes last.
    for (const bool asXml : {false, true}) {
      const LONG format = asXml ? ZemClipboardFormat(kZemFormatXml) : ZemClipboardFormat(kZemFormatCondition);
      const tk::com::Variant data = asXml ? tk::com::Variant(zem::test::XmlWithIds(pasted.Get()))
                                          : tk::com::Variant(static_cast<IUnknown*>(pasted.Get()));
      tk::com::Variant arg = argument();
      VARIANT_BOOL can = VARIANT_TRUE;
      EXPECT_EQ(actions->CanPaste(arg, format, data, zemAppend, &can), row.canPaste);
      EXPECT_EQ(can, row.canPaste == S_OK ? VARIANT_TRUE : VARIANT_FALSE);
      EXPECT_EQ(actions->Paste(&arg, format, data, zemAppend), row.paste);
      EXPECT_EQ(XmlWithIds(c.Get()), before);
    }
    tk::com::Variant arg = argument();
    VARIANT_BOOL can = VARIANT_FALSE;
    EXPECT_EQ(actions->CanCut(arg, &can), row.canCut);
    EXPECT_EQ(can, row.canCut == S_OK ? VARIANT_TRUE : VARIANT_FALSE);
    ComPtr<IDataObject> data;
    EXPECT_EQ(actions->Cut(&arg, &data), row.cut);
    EXPECT_EQ(static_cast<bool>(data), row.cut == S_OK);
    if (row.cut == S_OK) {
      EXPECT_NE(XmlWithIds(c.Get()), before);
      ExpectUndoRedo(c.Get(), before, XmlWithIds(c.Get()));
    } else {
      EXPECT_EQ(XmlWithIds(c.Get()), before);
      EXPECT_EQ(NewestUndoText(c.Get()), "<none>");
      EXPECT_EQ(arg.vt, row.selection ? VT_ARRAY | VT_UNKNOWN : VT_EMPTY) << "the argument is left as it was";
    }
  }
}

// The condition hands out no sub-condition of its elements (a copy of a
// selection is the way to one): E_NOTIMPL without error information, for
// every argument, the out pointer cleared.
TEST(ClipboardCondition, SubConditionIsNotImplemented) {
  ComPtr<ICondition3> c = KopCondition("A1 := E1 AND E2");
  ElementArray selection({ElementByLabel(c.Get(), "E1")}, false);
  const tk::com::Variant one(static_cast<IUnknown*>(ElementByLabel(c.Get(), "E2")->Unknown()));
  for (const VARIANT* arg : {static_cast<const VARIANT*>(&one), &selection.Get()}) {
    zem::test::LastErrorText();  // clears what an earlier call left
    ComPtr<ICondition3> sub(c.Get());
    EXPECT_EQ(c->get_SubCondition(*arg, &sub), E_NOTIMPL);
    EXPECT_FALSE(sub);
    EXPECT_EQ(zem::test::LastErrorText(), "<none>");
  }
  EXPECT_EQ(c->get_SubCondition(Empty(), nullptr), E_NOTIMPL);
}

// ---- a LAD pin dragged through the condition ---------------------------------------------

// The R input of an SR box, fed by the row `feed` (made by a paste) unless
// `feed` is empty.
CElement* SrInputR(ICondition3* c, const char* feed) {
  CElement* r = nullptr;
  for (CElement* e : CCondElemIterator(Part(c), true)) {
    auto* box = dynamic_cast<CKopBox*>(e);
    if (!box || !box->Inputs()) continue;
    for (const auto& pin : box->Inputs()->Pins())
      if (pin->GetPinName() == "R") r = pin.Get();
  }
  if (!r || !*feed) return r;
  ComPtr<ICondition3> row = KopCondition(feed);
  VARIANT arg = zem::test::UnknownVariant(row.Get());
  VARIANT left = Empty();
  EXPECT_EQ(Actions(r)->Paste(&left, ZemClipboardFormat(kZemFormatCondition), arg, zemAppend), S_OK);
  VariantClear(&left);
  VariantClear(&arg);
  return r;
}

// Dragging a LAD pin that a row feeds pulls the wire off the pin (one
// undoable step) and drags the end of the open branch that the row leaves;
// the condition's effects for the pin are then that end's. A pin without a
// feeding row, or one of a locked condition, hands out nothing and changes
// nothing.
TEST(ClipboardCondition, ADraggedLadPinDragsItsFeedingRowAway) {
  const char* sr = "FUNCTION ( SR, INSTANCE := M1, S := a, Q := , R := e )";
  {
    ComPtr<ICondition3> c = KopCondition(sr);
    CElement* pin = SrInputR(c.Get(), "c AND d");
    ASSERT_NE(pin, nullptr);
    ASSERT_TRUE(static_cast<CKopConnect*>(pin)->IsConnected());
    const std::string before = XmlWithIds(c.Get());
    ComPtr<IClipboardActions> actions = Actions(c.Get());
    VARIANT arg = zem::test::UnknownVariant(pin->Unknown());
    LONG effects = 0;
    EXPECT_EQ(actions->get_AllowedDragEffects(arg, &effects), S_OK);
    EXPECT_EQ(effects, kCopy | kMove) << "the pin's own, before the drag";
    ComPtr<IDataObject> data;
    ASSERT_EQ(actions->get_DragDropData(arg, &data), S_OK) << zem::test::LastErrorText();
    ASSERT_TRUE(data);
    EXPECT_EQ(zem::test::DataFormats(data.Get()), std::vector<CLIPFORMAT>{ZemClipboardFormat(kZemFormatOpenBranch)});
    // The wire is off: the pin holds an operand again, the row ends in an
    // open branch, which is the condition's drag element.
    EXPECT_FALSE(static_cast<CKopConnect*>(pin)->IsConnected());
    CElement* end = Part(c.Get())->DragElementPart();
    ASSERT_NE(end, nullptr);
    EXPECT_TRUE(IsKopOpenBranch(end));
    EXPECT_EQ(OpenBranchData(data.Get()).As<IConditionElement>() != nullptr, true);
    EXPECT_EQ(NewestUndoText(c.Get()), "KOP-Element löschen");
    const std::string after = XmlWithIds(c.Get());
    EXPECT_NE(after, before);
    EXPECT_EQ(actions->get_AllowedDragEffects(arg, &effects), S_OK);
    EXPECT_EQ(effects, kLink) << "the end of the branch is linked where it is dropped";
    // The drag ends where it began: the drag element lets go, the step stays.
    ComPtr<IConditionElement> left;
    EXPECT_EQ(actions->Dropped(0, arg, &left), S_OK);
    EXPECT_EQ(Part(c.Get())->DragElementPart(), nullptr);
    EXPECT_FALSE(Part(c.Get())->IsDragInProgress());
    EXPECT_EQ(XmlWithIds(c.Get()), after);
    // The newest step (the feeding row's paste is the one before it).
    ComPtr<IZemUndoManager> undo;
    ASSERT_EQ(c->get_UndoManager(&undo), S_OK);
    ASSERT_EQ(undo->Undo(1), S_OK);
    EXPECT_EQ(XmlWithIds(c.Get()), before);
    ASSERT_EQ(undo->Redo(1), S_OK);
    EXPECT_EQ(XmlWithIds(c.Get()), after);
    VariantClear(&arg);
  }
  for (const bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "locked" : "a pin without feeding row");
    ComPtr<ICondition3> c = KopCondition(sr);
    CElement* pin = SrInputR(c.Get(), locked ? "c" : "");
    ASSERT_NE(pin, nullptr);
    if (locked) {
      ASSERT_EQ(c->put_Lock(zemLockStructure), S_OK);
    }
    const std::string before = XmlWithIds(c.Get());
    const std::string undoBefore = NewestUndoText(c.Get());
    VARIANT arg = zem::test::UnknownVariant(pin->Unknown());
    ComPtr<IDataObject> data;
    EXPECT_EQ(Actions(c.Get())->get_DragDropData(arg, &data), E_FAIL);
    EXPECT_FALSE(data);
    EXPECT_EQ(Part(c.Get())->DragElementPart(), nullptr);
    EXPECT_EQ(XmlWithIds(c.Get()), before);
    EXPECT_EQ(NewestUndoText(c.Get()), undoBefore);
    VariantClear(&arg);
  }
}

// A selection's drop is refused only for an effect that shares no bit with
// the allowed ones; a move among the bits removes the selection.
TEST(ClipboardCondition, ASelectionsDropIsRefusedOnlyWithoutACommonEffect) {
  struct Row {
    LONG effect;
    HRESULT hr;
    const char* text;  // afterwards
  } rows[] = {
      {kCopy, S_OK, "COIL ( #\"\"#, #\"A1\"# ) :=#\"E1\"# AND #\"E2\"# "},
      {kCopy | kLink, S_OK, "COIL ( #\"\"#, #\"A1\"# ) :=#\"E1\"# AND #\"E2\"# "},
      {kLink, E_UNEXPECTED, "COIL ( #\"\"#, #\"A1\"# ) :=#\"E1\"# AND #\"E2\"# "},
      {kMove | kLink, S_OK, "COIL ( #\"\"#, #\"A1\"# ) :=#\"E2\"# "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.effect);
    ComPtr<ICondition3> c = KopCondition("A1 := E1 AND E2");
    ComPtr<IClipboardActions> actions = Actions(c.Get());
    ElementArray selection({ElementByLabel(c.Get(), "E1")}, false);
    ComPtr<IDataObject> data;
    ASSERT_EQ(actions->get_DragDropData(selection.Get(), &data), S_OK);
    EXPECT_TRUE(ElementByLabel(c.Get(), "E1")->dragSource);
    ComPtr<IConditionElement> left;
    EXPECT_EQ(actions->Dropped(row.effect, selection.Get(), &left), row.hr);
    EXPECT_EQ(Text(c.Get()), row.text);
    for (CElement* e : CCondElemIterator(Part(c.Get()))) EXPECT_FALSE(e->dragSource);
  }
}

// ---- the start element stands for the whole network ----------------------------------

TEST(ClipboardCondition, TheStartElementCopiesCutsAndDragsTheNetwork) {
  ComPtr<ICondition3> c = KopCondition("A1 := E1 AND (E2 OR E3)");
  const std::string before = XmlWithIds(c.Get());
  CElement* start = ElementByLabel(c.Get(), "start");
  ComPtr<IClipboardActions> actions = Actions(start);
  LONG effects = 0;
  EXPECT_EQ(actions->get_AllowedDragEffects(Empty(), &effects), S_OK);
  EXPECT_EQ(effects, kCopy | kMove);
  LONG drops = 0;
  EXPECT_EQ(actions->get_AllowedDropEffects(&drops), S_OK);
  EXPECT_EQ(drops, kCopy | kMove | kLink);
  // Other structural elements are neither copied nor dragged.
  CElement* open = ElementByLabel(c.Get(), "open");
  ASSERT_NE(open, nullptr);
  VARIANT_BOOL can = VARIANT_TRUE;
  EXPECT_EQ(Actions(open)->CanCopy(Empty(), &can), S_FALSE);
  EXPECT_EQ(Actions(open)->get_AllowedDragEffects(Empty(), &effects), S_FALSE);

  // A drag: every element is marked; hovering over the network's own
  // elements is refused and changes nothing; a copy drop ends the marks.
  ComPtr<IDataObject> data;
  VARIANT startArg = zem::test::UnknownVariant(start->Unknown());
  ASSERT_EQ(Actions(c.Get())->get_DragDropData(startArg, &data), S_OK);
  for (CElement* e : CCondElemIterator(Part(c.Get()))) EXPECT_TRUE(e->dragSource);
  ComPtr<ICondition3> dragged = [&] {
    FORMATETC f = zem::test::HGlobalFormat(ZemClipboardFormat(kZemFormatCondition));
    STGMEDIUM m{};
    EXPECT_EQ(data->GetData(&f, &m), S_OK);
    ComPtr<ICondition3> out;
    EXPECT_EQ(UnmarshalInterfaceFromHGlobal(m.hGlobal, ICondition3::iid, out.PutVoid()), S_OK);
    ReleaseStgMedium(&m);
    return out;
  }();
  ASSERT_TRUE(dragged);
  EXPECT_NE(dragged.Get(), c.Get());
  VARIANT arg = zem::test::UnknownVariant(dragged.Get());
  ComPtr<IConditionElement> dropTarget;
  EXPECT_EQ(Actions(ElementByLabel(c.Get(), "E1"))
                ->CanDrop(ZemClipboardFormat(kZemFormatCondition), arg, VARIANT_TRUE, kCopy, &dropTarget, &can),
            S_FALSE);
  EXPECT_EQ(XmlWithIds(c.Get()), before);
  ComPtr<IConditionElement> left;
  EXPECT_EQ(Actions(c.Get())->Dropped(kCopy, Empty(), &left), S_OK);
  for (CElement* e : CCondElemIterator(Part(c.Get()))) EXPECT_FALSE(e->dragSource);
  EXPECT_EQ(XmlWithIds(c.Get()), before);

  // The copy pastes into another network; the dragged clone stays a clone.
  ComPtr<ICondition3> other = KopCondition("E5 AND E6");
  VARIANT selection = Empty();
  ASSERT_EQ(Actions(ElementByLabel(other.Get(), "E6"))
                ->Paste(&selection, ZemClipboardFormat(kZemFormatCondition), arg, zemAppend),
            S_OK)
      << zem::test::LastErrorText();
  EXPECT_EQ(zem::test::KopLogicText(other.Get()), "E5 AND E6 AND E1 AND (E2 OR E3 )");
  EXPECT_EQ(dragged->put_Name(Bstr("x")), E_ACCESSDENIED);
  VariantClear(&selection);
  VariantClear(&arg);
  VariantClear(&startArg);

  // Condition XML is not pasted at the start element.
  VARIANT xml = zem::test::BstrVariant(zem::test::DataXml(data.Get()));
  EXPECT_EQ(actions->CanPaste(Empty(), ZemClipboardFormat(kZemFormatXml), xml, zemAppend, &can), S_FALSE);
  selection = Empty();
  EXPECT_EQ(actions->Paste(&selection, ZemClipboardFormat(kZemFormatXml), xml, zemAppend), E_FAIL);
  VariantClear(&xml);
  EXPECT_EQ(XmlWithIds(c.Get()), before);

  // The cut: a copy on the clipboard, the content deleted as one step.
  selection = Empty();
  ComPtr<IDataObject> cut;
  ASSERT_EQ(actions->Cut(&selection, &cut), S_OK);
  EXPECT_EQ(Text(c.Get()), "COIL()");
  EXPECT_EQ(NewestUndoText(c.Get()), "Bedingung ausschneiden");
  EXPECT_NE(zem::test::DataXml(cut.Get()).find("E3"), std::string::npos);
  ComPtr<IZemUndoManager> undo;
  ASSERT_EQ(c->get_UndoManager(&undo), S_OK);
  ASSERT_EQ(undo->Undo(0), S_OK);
  EXPECT_EQ(XmlWithIds(c.Get()), before);
}

// ---- drag marks of a selection -----------------------------------------------------

TEST(ClipboardCondition, MarkDraggedTakesAOneDimensionalElementArray) {
  ComPtr<ICondition3> c = KopCondition("A1 := E1 AND E2");
  ComPtr<ICondition3> other = KopCondition("A2 := E3");
  CCondition* part = Part(c.Get());
  CElement* e1 = ElementByLabel(c.Get(), "E1");
  CElement* e3 = ElementByLabel(other.Get(), "E3");
  ElementArray both({e1, e3}, false);
  ASSERT_EQ(part->MarkDragged(both.Get(), true), S_OK);
  EXPECT_TRUE(e1->dragSource);
  EXPECT_FALSE(e3->dragSource) << "an element of another condition is left alone";
  EXPECT_FALSE(ElementByLabel(c.Get(), "E2")->dragSource);
  ASSERT_EQ(part->MarkDragged(both.Get(), false), S_OK);
  EXPECT_FALSE(e1->dragSource);

  VARIANT one = zem::test::UnknownVariant(e1->Unknown());
  EXPECT_EQ(part->MarkDragged(one, true), E_INVALIDARG);
  EXPECT_EQ(zem::test::LastErrorText(), "Invalid parameter type!");
  VariantClear(&one);
  ElementArray variants({e1}, true);
  EXPECT_EQ(part->MarkDragged(variants.Get(), true), E_INVALIDARG);
  VARIANT noArray = Empty();
  noArray.vt = VT_ARRAY | VT_UNKNOWN;
  EXPECT_EQ(part->MarkDragged(noArray, true), E_INVALIDARG);
  EXPECT_EQ(zem::test::LastErrorText(), "Cannot access array!");
  SAFEARRAYBOUND bounds[2] = {{1, 0}, {1, 0}};
  VARIANT twoDims = Empty();
  twoDims.vt = VT_ARRAY | VT_UNKNOWN;
  twoDims.parray = SafeArrayCreate(VT_UNKNOWN, 2, bounds);
  EXPECT_EQ(part->MarkDragged(twoDims, true), E_INVALIDARG);
  EXPECT_EQ(zem::test::LastErrorText(), "Array has more than one dimension!");
  VariantClear(&twoDims);
  EXPECT_FALSE(e1->dragSource);
}

// ---- clipboard XML read for a paste -------------------------------------------------

TEST(ClipboardCondition, ParseForPasteKeepsTheTargetWhereTargetsAreNotEdited) {
  ComPtr<ICondition3> source = zem::test::FupCondition("A1(=) := E1 OR E2");
  Bstr text;
  ASSERT_EQ(source->GetXmlString(static_cast<StringOptionsConstants>(0), &text), S_OK);
  const std::string xml = tk::com::BstrToUtf8(text);
  struct Row {
    const char* what;
    VARIANT_BOOL editable;
    VARIANT_BOOL noExplicit;
    const char* target;
  } rows[] = {
      {"targets edited", VARIANT_TRUE, VARIANT_FALSE, "A1"},
      {"targets not editable", VARIANT_FALSE, VARIANT_FALSE, "A2"},
      {"no explicit target", VARIANT_TRUE, VARIANT_TRUE, "A2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ComPtr<ICondition3> c = zem::test::FupCondition("A2(=) := E3 AND E4");
    ASSERT_EQ(c->put_EditableTarget(row.editable), S_OK);
    ASSERT_EQ(c->put_NoExplicitTarget(row.noExplicit), S_OK);
    const std::string before = XmlWithIds(c.Get());
    DetachedNetwork net;
    ASSERT_EQ(Part(c.Get())->ParseForPaste(zemXMLNoIDs, xml, &net), S_OK) << zem::test::LastErrorText();
    auto* top = dynamic_cast<CFupBoxImpl*>(net.start);
    ASSERT_TRUE(top && top->InstanceOperand());
    EXPECT_EQ(top->InstanceOperand()->Text(), row.target);
    EXPECT_EQ(XmlWithIds(c.Get()), before) << "the parsed network is not linked in";
    EXPECT_EQ(Part(c.Get())->GetXmlTargetContext(), nullptr);
    net.Discard();
    EXPECT_EQ(Part(c.Get())->ParseForPaste(zemXMLNoIDs, "", &net), E_FAIL);
    EXPECT_EQ(Part(c.Get())->ParseForPaste(zemXMLNoIDs, "<DOCUMENT><Z9ZEMNETWORK>", &net), E_FAIL);
    EXPECT_EQ(net.start, nullptr);
  }
}

// ---- the end of an open branch ------------------------------------------------------

// Dragged inside the control with the link effect, the end of an open
// branch closes the branch where it is dropped; the hover test changes
// nothing. Pasted as an element, an open-branch or close element does the
// same.
TEST(ClipboardCondition, TheEndOfAnOpenBranchClosesItWhereItIsDropped) {
  const char* network = "COIL ( =, x ) := a AND (b OR c AND #1# )";
  const char* closed = "COIL ( =, #\"x\"# ) :=#\"a\"# AND (#\"b\"# OR #\"c\"# )";
  ComPtr<ICondition3> c = KopCondition(network);
  const std::string before = XmlWithIds(c.Get());
  CElement* end = OpenBranchEnd(c.Get());
  ASSERT_NE(end, nullptr);
  LONG effects = 0;
  EXPECT_EQ(Actions(end)->get_AllowedDragEffects(Empty(), &effects), S_OK);
  EXPECT_EQ(effects, kLink);
  ComPtr<IDataObject> data;
  VARIANT endArg = zem::test::UnknownVariant(end->Unknown());
  ASSERT_EQ(Actions(c.Get())->get_DragDropData(endArg, &data), S_OK);
  VariantClear(&endArg);
  EXPECT_EQ(zem::test::DataFormats(data.Get()),
            (std::vector<CLIPFORMAT>{static_cast<CLIPFORMAT>(ZemClipboardFormat(kZemFormatOpenBranch))}));
  ComPtr<IConditionElement> clone = OpenBranchData(data.Get());
  ASSERT_TRUE(clone);
  ElementConstants type = zemUndefinedElement;
  ASSERT_EQ(clone->get_Type(&type), S_OK);
  EXPECT_EQ(type, zemKOPOpenBranchElement);
  VARIANT arg = zem::test::UnknownVariant(clone.Get());
  const LONG format = ZemClipboardFormat(kZemFormatOpenBranch);

  struct Hover {
    const char* at;
    VARIANT_BOOL internal;
    LONG effect;
    bool can;
  } hovers[] = {
      {"b", VARIANT_TRUE, kLink, true},   {"b", VARIANT_FALSE, kLink, false}, {"b", VARIANT_TRUE, kCopy, false},
      {"a", VARIANT_TRUE, kLink, false},  {"x", VARIANT_TRUE, kLink, false},
  };
  for (const Hover& h : hovers) {
    SCOPED_TRACE(std::string(h.at) + " " + std::to_string(h.internal) + " " + std::to_string(h.effect));
    VARIANT_BOOL can = VARIANT_FALSE;
    ComPtr<IConditionElement> dropTarget;
    Actions(ElementByLabel(c.Get(), h.at))->CanDrop(format, arg, h.internal, h.effect, &dropTarget, &can);
    EXPECT_EQ(can == VARIANT_TRUE, h.can);
    EXPECT_EQ(XmlWithIds(c.Get()), before);
  }
  EXPECT_EQ(NewestUndoText(c.Get()), "<none>");
  // The open-branch format is never pasted.
  VARIANT_BOOL can = VARIANT_TRUE;
  EXPECT_EQ(Actions(ElementByLabel(c.Get(), "b"))->CanPaste(Empty(), format, arg, zemAppend, &can), S_FALSE);
  VARIANT selection = Empty();
  EXPECT_EQ(Actions(ElementByLabel(c.Get(), "b"))->Paste(&selection, format, arg, zemAppend), E_INVALIDARG);

  ASSERT_EQ(Actions(ElementByLabel(c.Get(), "b"))->Drop(format, arg, VARIANT_TRUE, kLink), S_OK)
      << zem::test::LastErrorText();
  EXPECT_EQ(Text(c.Get()), closed);
  EXPECT_EQ(zem::test::KopLinkFaults(Part(c.Get())), "");
  EXPECT_EQ(NewestUndoText(c.Get()), "KOP-Verzweigung zu einfügen");
  const std::string after = XmlWithIds(c.Get());
  // The source hears of the drop; the dragged end is gone by now.
  ComPtr<IConditionElement> left;
  EXPECT_EQ(Actions(c.Get())->Dropped(kLink, Empty(), &left), S_OK);
  EXPECT_EQ(XmlWithIds(c.Get()), after);
  ExpectUndoRedo(c.Get(), before, after);
  VariantClear(&arg);

  // Pasted as an element: the branch closes with the paste's origin.
  for (LONG pastedType : {zemKOPOpenBranchElement, zemKOPCloseElement}) {
    SCOPED_TRACE(pastedType);
    ComPtr<ICondition3> d = KopCondition(network);
    const std::string dBefore = XmlWithIds(d.Get());
    ComPtr<IUnknown> pasted = OpenBranchEnd(d.Get())->CreateClone();
    ASSERT_TRUE(pasted);
    ElementOf(pasted.Get())->SetElementId(pastedType);
    VARIANT element = zem::test::UnknownVariant(pasted.Get());
    const LONG elementFormat = ZemClipboardFormat(kZemFormatElement);
    ComPtr<IClipboardActions> at = Actions(ElementByLabel(d.Get(), "b"));
    can = VARIANT_FALSE;
    EXPECT_EQ(at->CanPaste(Empty(), elementFormat, element, zemAppend, &can), S_OK);
    EXPECT_EQ(XmlWithIds(d.Get()), dBefore);
    EXPECT_EQ(Actions(ElementByLabel(d.Get(), "a"))->CanPaste(Empty(), elementFormat, element, zemAppend, &can),
              S_FALSE);
    selection = Empty();
    ASSERT_EQ(at->Paste(&selection, elementFormat, element, zemAppend), S_OK);
    EXPECT_EQ(Text(d.Get()), closed);
    EXPECT_EQ(NewestUndoText(d.Get()), "KOP-Verzweigung zu einfügen");
    ExpectUndoRedo(d.Get(), dBefore, XmlWithIds(d.Get()));
    VariantClear(&selection);
    VariantClear(&element);
    ElementOf(pasted.Get())->SetDeleted(true);
  }
}

// A locked or online condition takes no open-branch drop.
TEST(ClipboardCondition, ALockedOrOnlineConditionTakesNoBranchEnd) {
  for (const bool online : {false, true}) {
    SCOPED_TRACE(online ? "online" : "locked");
    ComPtr<ICondition3> c = KopCondition("COIL ( =, x ) := a AND (b OR c AND #1# )");
    ComPtr<IUnknown> clone = OpenBranchEnd(c.Get())->CreateClone();
    ASSERT_TRUE(clone);
    if (online) {
      ASSERT_EQ(c->put_WorkMode(zemOnline), S_OK);
    } else {
      ASSERT_EQ(c->put_Lock(zemLockStructure), S_OK);
    }
    const std::string before = XmlWithIds(c.Get());
    VARIANT arg = zem::test::UnknownVariant(clone.Get());
    const LONG format = ZemClipboardFormat(kZemFormatOpenBranch);
    ComPtr<IClipboardActions> at = Actions(ElementByLabel(c.Get(), "b"));
    VARIANT_BOOL can = VARIANT_TRUE;
    ComPtr<IConditionElement> dropTarget;
    at->CanDrop(format, arg, VARIANT_TRUE, kLink, &dropTarget, &can);
    EXPECT_EQ(can, VARIANT_FALSE);
    EXPECT_NE(at->Drop(format, arg, VARIANT_TRUE, kLink), S_OK);
    EXPECT_EQ(XmlWithIds(c.Get()), before);
    EXPECT_EQ(NewestUndoText(c.Get()), "<none>");
    VariantClear(&arg);
    ElementOf(clone.Get())->SetDeleted(true);
  }
}

// ---- cut of an FBD box ------------------------------------------------------------

std::string FupText(ICondition3* c) { return zem::test::FupLogicText(c); }

struct BoxCutRow {
  const char* what;
  const char* network;
  const char* box;  // an input operand of the box, or "assign"
  bool editableTarget;
  bool allowed;
  const char* copied;  // the cut box in a network of its own
  const char* after;
  const char* selected;  // the element left selected
};

const BoxCutRow kBoxCutRows[] = {
    {"a box at the first input: its first input takes its place", "A1(=) := (E1 OR E2) AND E3", "E1", true, true,
     "E1 OR E2", "A1 (=) :=E1 AND E3", "15"},
    {"the top box: the box at its first input feeds the target", "A1(=) := (E1 OR E2) AND E3", "E3", true, true,
     "??.? AND E3", "A1 (=) :=E1 OR E2", "15"},
    {"a box at a later input", "A1(=) := E3 AND (E1 OR E2)", "E1", true, true, "E1 OR E2",
     "A1 (=) :=E3 AND E1", "15"},
    {"the assignment where targets are not edited", "A1(=) := E1 AND E2", "assign", false, false, nullptr,
     "A1 (=) :=E1 AND E2", nullptr},
};

TEST(ClipboardCondition, CutOfAnFbdBox) {
  for (const BoxCutRow& row : kBoxCutRows) {
    SCOPED_TRACE(row.what);
    ComPtr<ICondition3> c = zem::test::FupCondition(row.network);
    ASSERT_EQ(c->put_EditableTarget(row.editableTarget ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
    CElement* box = ElementByLabel(c.Get(), row.box);
    if (auto* pin = dynamic_cast<CFupConnect*>(box)) box = pin->OwnerBox();
    ASSERT_NE(box, nullptr);
    const std::string before = XmlWithIds(c.Get());
    ComPtr<IClipboardActions> actions = Actions(box);
    VARIANT_BOOL can = VARIANT_FALSE;
    EXPECT_EQ(actions->CanCut(Empty(), &can), row.allowed ? S_OK : S_FALSE);
    LONG effects = 0;
    EXPECT_EQ(actions->get_AllowedDragEffects(Empty(), &effects), S_OK);
    EXPECT_EQ(effects, row.allowed ? kCopy | kMove : kCopy);
    VARIANT selection = Empty();
    ComPtr<IDataObject> data;
    const HRESULT hr = actions->Cut(&selection, &data);
    EXPECT_EQ(FupText(c.Get()), row.after);
    if (!row.allowed) {
      EXPECT_EQ(hr, E_FAIL);
      EXPECT_FALSE(data);
      EXPECT_EQ(XmlWithIds(c.Get()), before);
      EXPECT_EQ(NewestUndoText(c.Get()), "<none>");
      continue;
    }
    ASSERT_EQ(hr, S_OK) << zem::test::LastErrorText();
    ASSERT_TRUE(data);
    EXPECT_TRUE(zem::test::DataElement(data.Get()));
    ComPtr<ICondition3> holder = KopCondition("");
    ASSERT_EQ(holder->put_Language(zemFUP), S_OK);
    ASSERT_EQ(holder->SetXmlString(static_cast<StringOptionsConstants>(0), Bstr(zem::test::DataXml(data.Get()))),
              S_OK);
    EXPECT_EQ(FupText(holder.Get()), row.copied);
    EXPECT_EQ(selection.vt == VT_UNKNOWN ? zem::test::ElementLabel(selection.punkVal) : "-", row.selected);
    EXPECT_EQ(NewestUndoText(c.Get()), "FUP-Element ausschneiden");
    ExpectUndoRedo(c.Get(), before, XmlWithIds(c.Get()));
    VariantClear(&selection);
  }
}

// A single element cut through its own clipboard actions shows the cut
// text; cut as a selection of one through the condition, the delete text.
TEST(ClipboardCondition, UndoTextsOfSingleElementCuts) {
  for (const bool fbd : {false, true}) {
    SCOPED_TRACE(fbd ? "FBD" : "LAD");
    const char* network = fbd ? "A1(=) := (E1 OR E2) AND E3" : "A1 := E1 AND E2";
    const auto element = [&](ICondition3* c) {
      CElement* e = ElementByLabel(c, "E1");
      if (auto* pin = dynamic_cast<CFupConnect*>(e)) e = pin->OwnerBox();
      return e;
    };
    ComPtr<ICondition3> c = fbd ? zem::test::FupCondition(network) : KopCondition(network);
    VARIANT selection = Empty();
    ComPtr<IDataObject> data;
    ASSERT_EQ(Actions(element(c.Get()))->Cut(&selection, &data), S_OK);
    EXPECT_EQ(NewestUndoText(c.Get()), fbd ? "FUP-Element ausschneiden" : "KOP-Element ausschneiden");
    VariantClear(&selection);

    ComPtr<ICondition3> d = fbd ? zem::test::FupCondition(network) : KopCondition(network);
    ElementArray one({element(d.Get())}, false);
    tk::com::Variant arg;
    VariantCopy(&arg, &one.Get());
    data = nullptr;
    ASSERT_EQ(Actions(d.Get())->Cut(&arg, &data), S_OK) << zem::test::LastErrorText();
    EXPECT_EQ(NewestUndoText(d.Get()), fbd ? "FUP-Element löschen" : "KOP-Element löschen");
  }
}


// A network read without ids (its elements have none) comes back exactly,
// ids included, on undo and redo of an edit: a snapshot gives an element
// without id none again instead of a new provisional id.
TEST(ClipboardCondition, ANetworkReadWithoutIdsComesBackExactlyOnUndoAndRedo) {
  const char* xml =
      "<DC Co=\"\"><Z9><A N=\"=\"><LI><AN><C IF=\"y\"><O N=\"E1\"/></C><C><O N=\"E2\"/></C><C><O N=\"E3\"/></C>"
      "</AN></LI><I><O N=\"A1\"/></I></A></Z9></DC>";
  for (const bool fbd : {false, true}) {
    SCOPED_TRACE(fbd ? "FBD" : "LAD");
    ComPtr<ICondition3> c;
    ASSERT_EQ(CCondition::Create(ICondition3::iid, c.PutVoid()), S_OK);
    if (fbd) {
      ASSERT_EQ(c->put_Language(zemFUP), S_OK);
    }
    ASSERT_EQ(c->SetXmlString(static_cast<StringOptionsConstants>(zem::test::kShortCore), Bstr(xml)), S_OK);
    const std::string before = XmlWithIds(c.Get());
    CElement* e2 = ElementByLabel(c.Get(), "E2");
    ASSERT_NE(e2, nullptr);
    if (auto* pin = dynamic_cast<CFupConnect*>(e2)) {
      // FBD: the input's operand text changes.
      ASSERT_EQ(pin->Operand()->put_Text(Bstr("E9")), S_OK);
    } else {
      ElementArray one({e2}, false);
      ComPtr<IConditionElement> next;
      ASSERT_EQ(c->RemoveManyEx(one.Get(), &next), S_OK);
    }
    const std::string after = XmlWithIds(c.Get());
    ASSERT_NE(after, before);
    ExpectUndoRedo(c.Get(), before, after);
  }
}

}  // namespace clipboard_condition_test
