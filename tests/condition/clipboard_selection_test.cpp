// Copy, cut and drag of a selection of elements through the condition's
// IClipboardActions, as the condition control hands its selection (an array
// of element faces).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "condition/model/com/zem_data_object.h"
#include "condition/model/document/condition.h"
#include "condition/model/include/zem_interfaces.h"
#include "platform/com/com.h"
#include "platform/com/data_object.h"
#include "tests/condition/condition_test_support.h"

namespace zem {
namespace clipboard_selection_test {

using tk::com::Bstr;
using tk::com::ComPtr;
using zem::test::ElementArray;
using zem::test::ElementByLabel;
using zem::test::KopCondition;
using zem::test::KopLogicText;

// Serves conditions and single elements alike, since both answer for IClipboardActions. A failed
// query is recorded without stopping the test, and the pointer that comes back is then null.
ComPtr<IClipboardActions> ActionsOf(IUnknown* c) {
  ComPtr<IClipboardActions> a;
  EXPECT_EQ(c->QueryInterface(IClipboardActions::iid, a.PutVoid()), S_OK);
  return a;
}

// Looks the elements up in the order of the labels. A label that finds nothing is recorded as a
// failure and left out, so the selection gets shorter instead of holding a null. The pointers are
// raw, and no reference is taken here.
std::vector<CElement*> Labelled(ICondition3* c, const std::vector<std::string>& labels) {
  std::vector<CElement*> out;
  for (const std::string& l : labels) {
    CElement* e = ElementByLabel(c, l);
    EXPECT_NE(e, nullptr) << l;
    if (e) out.push_back(e);
  }
  return out;
}

// LAD: the logic part of the condition text; FBD: the whole text.
std::string TextOf(ICondition3* c) {
  // Preset to LAD, so a language query that fails without writing its result falls through to the
  // LAD text.
  ConditionConstants language = zemKOP;
  c->get_Language(&language);
  if (language == zemKOP) return KopLogicText(c);
  std::string out;
  // The marker in angle brackets matches no expected network text, so a failed write shows up in
  // the comparison of the caller.
  if (FAILED(static_cast<CCondition*>(c)->WriteText(&out))) return "<no text>";
  std::string plain;
  for (size_t i = 0; i < out.size(); ++i) {
    // Drops the two-character quote marks around operands: #"E1"# OR #"E2"# becomes E1 OR E2. The
    // extra increment skips the second character of a mark, and the length test keeps the
    // look-ahead inside the string.
    if (i + 1 < out.size() && ((out[i] == '#' && out[i + 1] == '"') || (out[i] == '"' && out[i + 1] == '#'))) {
      ++i;
      continue;
    }
    plain += out[i];
  }
  while (!plain.empty() && plain.back() == ' ') plain.pop_back();
  // Only spaces at the end are trimmed. The one written before a closing bracket stays, which is
  // why expected FBD texts read "(E1 OR E2 )AND E3".
  return plain;
}

// The network the data object carries, read into a new condition of the
// source's language, as condition text.
std::string PastedText(IDataObject* data, ConditionConstants language) {
  // Judges a payload by what a paste makes of it, not by its raw XML, so the expected values can
  // be written as short condition texts.
  const std::string xml = zem::test::DataXml(data);
  ComPtr<ICondition3> target = KopCondition("");
  // The target starts out as LAD and is switched while its network is still empty, before the
  // paste.
  if (language == zemFUP) target->put_Language(zemFUP);
  VARIANT text = zem::test::BstrVariant(xml);
  const HRESULT hr = zem::test::PasteIntoEmptyNetwork(target.Get(), ZemClipboardFormat(kZemFormatXml), text);
  // Cleared ahead of the result check, so the string is released on the failure return as well.
  VariantClear(&text);
  // A refused paste comes back as text with its decimal result, for example "<paste 1>" for
  // S_FALSE, and so fails the comparison with the reason visible.
  if (hr != S_OK) return "<paste " + std::to_string(hr) + ">";
  return TextOf(target.Get());
}

// The ids are part of the text, so equal texts mean the same elements with the same ids, not
// merely the same logic.
std::string XmlOf(ICondition3* c) { return zem::test::XmlWithIds(c); }

// One row of the copy and cut test. Both texts hold the logic part only, without the coil, and
// leftText is compared only where canCut is true.
struct SelectionCase {
  const char* network;
  std::vector<std::string> selected;
  bool canCut;
  const char* copied;    // the copy pasted elsewhere
  const char* leftText;  // the source after the cut
};

class ClipboardSelectionCases : public ::testing::TestWithParam<SelectionCase> {};

// Runs one selection through copy, cut, undo and redo on the same condition. The order matters:
// the copy must leave the network as it was, because the cut and the undo are measured against the
// same first snapshot.
TEST_P(ClipboardSelectionCases, CopyCutUndoRedo) {
  const SelectionCase& k = GetParam();
  ComPtr<ICondition3> c = KopCondition(k.network);
  ComPtr<IClipboardActions> actions = ActionsOf(c.Get());
  const std::string before = XmlOf(c.Get());
  ElementArray selection(Labelled(c.Get(), k.selected), false);

  VARIANT_BOOL can = VARIANT_FALSE;
  EXPECT_EQ(actions->CanCopy(selection.Get(), &can), S_OK);
  EXPECT_EQ(can, VARIANT_TRUE);
  ComPtr<IDataObject> copy;
  ASSERT_EQ(actions->Copy(selection.Get(), &copy), S_OK) << zem::test::LastErrorText();
  ASSERT_TRUE(copy);
  EXPECT_EQ(PastedText(copy.Get(), zemKOP), k.copied);
  EXPECT_EQ(XmlOf(c.Get()), before) << "a copy leaves the source alone";

  EXPECT_EQ(actions->CanCut(selection.Get(), &can), k.canCut ? S_OK : S_FALSE);
  // The cut overwrites its argument with the element left current, so it works on a duplicate and
  // the selection itself stays as it was.
  tk::com::Variant arg;
  VariantCopy(&arg, &selection.Get());
  ComPtr<IDataObject> cut;
  const HRESULT hr = actions->Cut(&arg, &cut);
  // A refused cut answers S_FALSE, hands out no data and leaves the network alone. The row ends
  // here, as there is no step to undo.
  if (!k.canCut) {
    EXPECT_EQ(hr, S_FALSE);
    EXPECT_FALSE(cut);
    EXPECT_EQ(XmlOf(c.Get()), before);
    return;
  }
  ASSERT_EQ(hr, S_OK) << zem::test::LastErrorText();
  ASSERT_TRUE(cut);
  EXPECT_EQ(PastedText(cut.Get(), zemKOP), k.copied);
  EXPECT_EQ(KopLogicText(c.Get()), k.leftText);
  // The argument names the element the removal left current.
  EXPECT_EQ(arg.vt, VT_UNKNOWN);
  // Taken with ids before the undo, so the redo has to bring back the same elements and not just
  // equal logic.
  const std::string after = XmlOf(c.Get());

  ComPtr<IZemUndoManager> undo;
  ASSERT_EQ(c->get_UndoManager(&undo), S_OK);
  ASSERT_EQ(undo->Undo(0), S_OK);
  EXPECT_EQ(XmlOf(c.Get()), before);
  ASSERT_EQ(undo->Redo(0), S_OK);
  EXPECT_EQ(XmlOf(c.Get()), after);
}

// The rows cover one contact, two contacts that are not neighbours, a branch contact with the one
// after it, and a negated contact. In the third row E2 and E3 are copied in series, and the source
// branch shrinks to E1 alone.
INSTANTIATE_TEST_SUITE_P(
    Lad, ClipboardSelectionCases,
    ::testing::Values(SelectionCase{"A1 := E1 AND E2 AND E3", {"E2"}, true, "E2", "E1 AND E3"},
                      SelectionCase{"A1 := E1 AND E2 AND E3", {"E1", "E3"}, true, "E1 AND E3", "E2"},
                      SelectionCase{"A1 := (E1 OR E2) AND E3", {"E2", "E3"}, true, "E2 AND E3", "E1"},
                      SelectionCase{"A1 := E1 AND NOT E2", {"E2"}, true, "NOT E2", "E1"}));

// The first round selects only E2, the second adds the element labelled "assign". Only the target
// flag of the clone may follow that change; the start flag stays false in both rounds.
TEST(ClipboardSelection, CloneFlagsFollowTheSelection) {
  ComPtr<ICondition3> c = KopCondition("A1 := E1 AND E2 AND E3");
  ComPtr<IClipboardActions> actions = ActionsOf(c.Get());
  for (bool withTarget : {false, true}) {
    std::vector<std::string> labels{"E2"};
    if (withTarget) labels.push_back("assign");
    ElementArray selection(Labelled(c.Get(), labels), false);
    ComPtr<IDataObject> copy;
    ASSERT_EQ(actions->Copy(selection.Get(), &copy), S_OK);
    FORMATETC f = zem::test::HGlobalFormat(ZemClipboardFormat(kZemFormatCondition));
    STGMEDIUM m{};
    ASSERT_EQ(copy->GetData(&f, &m), S_OK);
    ComPtr<ICondition3> clone;
    // The condition is read out of the global memory before the medium is released, because the
    // handle is no longer valid after that.
    ASSERT_EQ(UnmarshalInterfaceFromHGlobal(m.hGlobal, ICondition3::iid, clone.PutVoid()), S_OK);
    ReleaseStgMedium(&m);
    // Preset to true, so the expected false must have been written by the call.
    VARIANT_BOOL has = VARIANT_TRUE;
    EXPECT_EQ(clone->get_HasCloneStartElement(&has), S_OK);
    EXPECT_EQ(has, VARIANT_FALSE);
    EXPECT_EQ(clone->get_HasCloneTargetAssignElement(&has), S_OK);
    EXPECT_EQ(has, withTarget ? VARIANT_TRUE : VARIANT_FALSE) << withTarget;
  }
}

// Goes through an empty selection, a locked structure and the online state in turn. The first two
// are answered with S_FALSE, the online state with E_FAIL and an error text.
TEST(ClipboardSelection, RefusalsAndOnlineState) {
  ComPtr<ICondition3> c = KopCondition("A1 := E1 AND E2");
  ComPtr<IClipboardActions> actions = ActionsOf(c.Get());
  ElementArray selection(Labelled(c.Get(), {"E1"}), false);
  VARIANT_BOOL can = VARIANT_TRUE;

  // Nothing copyable: an empty selection.
  ElementArray none({}, false);
  EXPECT_EQ(actions->CanCopy(none.Get(), &can), S_FALSE);
  EXPECT_EQ(can, VARIANT_FALSE);
  ComPtr<IDataObject> data;
  EXPECT_EQ(actions->Copy(none.Get(), &data), S_FALSE);
  EXPECT_FALSE(data);

  ASSERT_EQ(c->put_Lock(zemLockStructure), S_OK);
  EXPECT_EQ(actions->CanCut(selection.Get(), &can), S_FALSE);
  EXPECT_EQ(can, VARIANT_FALSE);
  EXPECT_EQ(actions->CanCopy(selection.Get(), &can), S_OK) << "a locked structure may still be copied";
  // The lock is lifted first, so that the refusals below come from the online state alone.
  ASSERT_EQ(c->put_Lock(0), S_OK);

  ASSERT_EQ(c->put_WorkMode(zemOnline), S_OK);
  EXPECT_EQ(actions->CanCopy(selection.Get(), &can), E_FAIL);
  EXPECT_EQ(zem::test::LastErrorText(), "Not allowed in online state!");
  // Preset to a value that is no expected answer, which shows that the refused call still resets
  // the effects to 0.
  LONG effects = 9;
  EXPECT_EQ(actions->get_AllowedDragEffects(selection.Get(), &effects), E_FAIL);
  EXPECT_EQ(effects, 0);
}

// An element asked about a selection of several elements answers as its
// condition does: the cut takes them all, a paste is refused.
TEST(ClipboardSelection, AnElementHandsASelectionOfSeveralToItsCondition) {
  // The element asked is E2, which is not in the selection of E1 and E3. The cut must therefore
  // follow the selection handed in: E2 is what stays.
  ComPtr<ICondition3> c = KopCondition("A1 := E1 AND E2 AND E3");
  ComPtr<IClipboardActions> element;
  ASSERT_EQ(ElementByLabel(c.Get(), "E2")->Unknown()->QueryInterface(IClipboardActions::iid, element.PutVoid()),
            S_OK);
  ElementArray selection(Labelled(c.Get(), {"E1", "E3"}), false);
  const std::string before = XmlOf(c.Get());

  // The same variant goes to the refused paste and then to the cut, so the paste must leave the
  // selection in it intact.
  tk::com::Variant at;
  VariantCopy(&at, &selection.Get());
  ComPtr<IDataObject> copy;
  ASSERT_EQ(ActionsOf(c.Get())->Copy(selection.Get(), &copy), S_OK);
  VARIANT text = zem::test::BstrVariant(zem::test::DataXml(copy.Get()));
  EXPECT_EQ(element->Paste(&at, ZemClipboardFormat(kZemFormatXml), text, zemAppend), S_FALSE);
  VariantClear(&text);
  EXPECT_EQ(XmlOf(c.Get()), before);

  ComPtr<IDataObject> cut;
  ASSERT_EQ(element->Cut(&at, &cut), S_OK) << zem::test::LastErrorText();
  ASSERT_TRUE(cut);
  EXPECT_EQ(PastedText(cut.Get(), zemKOP), "E1 AND E3");
  EXPECT_EQ(KopLogicText(c.Get()), "E2");
  ComPtr<IZemUndoManager> undo;
  ASSERT_EQ(c->get_UndoManager(&undo), S_OK);
  ASSERT_EQ(undo->Undo(0), S_OK);
  EXPECT_EQ(XmlOf(c.Get()), before);
}

TEST(ClipboardSelection, DragCopiesAndOnlyAMoveRemoves) {
  // The effects are the OLE drop effects: 1 is a copy, 2 is a move, and the 3 expected below is
  // both combined.
  for (LONG effect : {1L, 2L}) {
    ComPtr<ICondition3> c = KopCondition("A1 := E1 AND E2 AND E3");
    ComPtr<IClipboardActions> actions = ActionsOf(c.Get());
    ElementArray selection(Labelled(c.Get(), {"E2"}), false);
    LONG effects = 0;
    EXPECT_EQ(actions->get_AllowedDragEffects(selection.Get(), &effects), S_OK);
    EXPECT_EQ(effects, 3);
    ComPtr<IDataObject> data;
    // Fetching the data is what starts the drag: it marks the selected element as a drag source
    // and puts the condition in its dragging state until Dropped is called.
    ASSERT_EQ(actions->get_DragDropData(selection.Get(), &data), S_OK);
    EXPECT_EQ(PastedText(data.Get(), zemKOP), "E2");
    EXPECT_TRUE(ElementByLabel(c.Get(), "E2")->dragSource);
    EXPECT_TRUE(static_cast<CCondition*>(c.Get())->IsDragInProgress());
    // Hovering changes nothing; the drop ends the drag.
    EXPECT_EQ(KopLogicText(c.Get()), "E1 AND E2 AND E3");
    ComPtr<IConditionElement> left;
    ASSERT_EQ(actions->Dropped(effect, selection.Get(), &left), S_OK) << zem::test::LastErrorText();
    EXPECT_FALSE(static_cast<CCondition*>(c.Get())->IsDragInProgress());
    // The mark is looked up only after a copy, since a move has taken E2 out of the network and
    // the lookup would find no element.
    if (effect == 1) {
      EXPECT_EQ(KopLogicText(c.Get()), "E1 AND E2 AND E3");
      EXPECT_FALSE(ElementByLabel(c.Get(), "E2")->dragSource);
    } else {
      EXPECT_EQ(KopLogicText(c.Get()), "E1 AND E3");
    }
  }
}

// Returns the first OR box the iterator meets, or null if the network has none. With several OR
// boxes the result depends on the order of the iteration.
CElement* FupOrBox(ICondition3* c) {
  for (CElement* e : CCondElemIterator(static_cast<CCondition*>(c), true))
    if (e->ElementId() == zemFUPOrElement) return e;
  return nullptr;
}

TEST(ClipboardSelection, FupSelectionCopyAndCut) {
  ComPtr<ICondition3> c = zem::test::FupCondition("A1(=) := (E1 OR E2) AND E3");
  ComPtr<IClipboardActions> actions = ActionsOf(c.Get());
  const std::string before = XmlOf(c.Get());
  // The OR box feeds the first input of the AND box.
  ASSERT_NE(FupOrBox(c.Get()), nullptr);
  ElementArray selection({FupOrBox(c.Get())}, false);
  ComPtr<IDataObject> copy;
  ASSERT_EQ(actions->Copy(selection.Get(), &copy), S_OK) << zem::test::LastErrorText();
  // The text has no assignment in front, because the selection held the box without the A1 output.
  EXPECT_EQ(PastedText(copy.Get(), zemFUP), "E1 OR E2");

  tk::com::Variant arg;
  VariantCopy(&arg, &selection.Get());
  ComPtr<IDataObject> cut;
  ASSERT_EQ(actions->Cut(&arg, &cut), S_OK) << zem::test::LastErrorText();
  EXPECT_EQ(PastedText(cut.Get(), zemFUP), "E1 OR E2");
  // The FBD removal keeps the first input of a removed box in its place.
  EXPECT_EQ(TextOf(c.Get()), "A1 (=) :=E1 AND E3");
  // The undo also gives the pin check below its full network again; the pin is looked up afresh
  // after it.
  ComPtr<IZemUndoManager> undo;
  ASSERT_EQ(c->get_UndoManager(&undo), S_OK);
  ASSERT_EQ(undo->Undo(0), S_OK);
  EXPECT_EQ(XmlOf(c.Get()), before);

  // Pins alone are no copy.
  ElementArray pins({ElementByLabel(c.Get(), "E3")}, false);
  VARIANT_BOOL can = VARIANT_TRUE;
  EXPECT_EQ(actions->CanCopy(pins.Get(), &can), S_FALSE);
  EXPECT_EQ(can, VARIANT_FALSE);
}

// Boxes that feed a later input of an unselected box: the copy holds them
// alone (the boxes above are rearranged in the copy so that the path to
// them runs through first inputs); the source network stays as it was.
TEST(ClipboardSelection, FupBoxesAtLaterInputs) {
  // Boxes have no operand label to be found by, so each row names a box by an operand at one of
  // its inputs. In the second row E1 stands for the inner AND box, not for the OR box or the outer
  // AND box around it.
  struct Row {
    const char* what;
    const char* network;
    std::vector<const char*> boxes;  // an input operand of each selected box
    const char* copied;
  } rows[] = {
      {"at the second input beside an operand", "A1(=) := E3 AND (E1 OR E2)", {"E1"}, "E1 OR E2"},
      {"two levels down", "A1(=) := E4 AND (E5 OR (E1 AND E2))", {"E1"}, "E1 AND E2"},
      {"beside another box", "A1(=) := (E5 OR E6) AND (E1 OR E2)", {"E1"}, "E1 OR E2"},
      {"at the first input still", "A1(=) := (E1 OR E2) AND E3", {"E1"}, "E1 OR E2"},
      {"two boxes at two inputs keep the box between them", "A1(=) := E3 AND (E1 OR E2) AND (E5 OR E6)",
       {"E1", "E5"}, "(E1 OR E2 )AND (E5 OR E6 )"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ComPtr<ICondition3> c = zem::test::FupCondition(row.network);
    const std::string before = XmlOf(c.Get());
    std::vector<CElement*> boxes;
    for (const char* label : row.boxes) {
      // The cast gives null both for a label that is not found and for an element that is not an
      // FBD pin, so the one assertion covers both before the box is used.
      auto* pin = dynamic_cast<CFupConnect*>(ElementByLabel(c.Get(), label));
      ASSERT_TRUE(pin && pin->OwnerBox()) << label;
      boxes.push_back(pin->OwnerBox());
    }
    ElementArray selection(boxes, false);
    ComPtr<IDataObject> copy;
    ASSERT_EQ(ActionsOf(c.Get())->Copy(selection.Get(), &copy), S_OK) << zem::test::LastErrorText();
    EXPECT_EQ(PastedText(copy.Get(), zemFUP), row.copied);
    // The rearranging must happen in the copy only, so the source is compared with its ids after
    // each row.
    EXPECT_EQ(XmlOf(c.Get()), before);
  }
}

// The pin at the first input of the AND box, fed by the OR box.
CFupConnect* FedPin(ICondition3* c) {
  // The second test keeps out an OR box that reports the AND base type. The cast and the access to
  // the first input rely on the element being a box.
  for (CElement* e : CCondElemIterator(static_cast<CCondition*>(c), true))
    if (e->GetBaseType() == zemFUPAndElement && e->ElementId() != zemFUPOrElement)
      return static_cast<CFupBoxImpl*>(e)->Inputs()->At(0);
  return nullptr;
}

// Here the pin is asked, not the box, and it acts on the whole box set that feeds it. Cutting the
// selected OR box leaves E1 in its place, but cutting at the pin takes E1 and E2 along and leaves
// "A1 := E3".
TEST(ClipboardSelection, FupBoxSetBehindAPin) {
  for (const char* how : {"copy", "cut", "drag copy", "drag move"}) {
    SCOPED_TRACE(how);
    // Held as a string so that the comparisons below look at the characters and not at pointers.
    const std::string h = how;
    ComPtr<ICondition3> c = zem::test::FupCondition("A1(=) := (E1 OR E2) AND E3");
    const std::string before = XmlOf(c.Get());
    CFupConnect* pin = FedPin(c.Get());
    ASSERT_NE(pin, nullptr);
    ASSERT_TRUE(pin->SourceBox());
    ComPtr<IClipboardActions> actions = ActionsOf(pin->Unknown());
    ComPtr<IDataObject> data;
    // An empty variant means no selection, so the pin answers for itself. The cut may write the
    // element left current into it, hence the clear after the branches.
    VARIANT none;
    VariantInit(&none);
    if (h == "copy") {
      ASSERT_EQ(actions->Copy(none, &data), S_OK) << zem::test::LastErrorText();
    } else if (h == "cut") {
      VARIANT_BOOL can = VARIANT_FALSE;
      EXPECT_EQ(actions->CanCut(none, &can), S_OK);
      ASSERT_EQ(actions->Cut(&none, &data), S_OK) << zem::test::LastErrorText();
    } else {
      ASSERT_EQ(actions->get_DragDropData(none, &data), S_OK) << zem::test::LastErrorText();
      // The drag mark sits on the feeding box, although the drag was started at the pin.
      EXPECT_TRUE(pin->SourceBox()->dragSource);
      EXPECT_EQ(XmlOf(c.Get()), before) << "the drag alone changes nothing";
      ComPtr<IConditionElement> left;
      ASSERT_EQ(actions->Dropped(h == "drag move" ? 2 : 1, none, &left), S_OK) << zem::test::LastErrorText();
    }
    VariantClear(&none);
    ASSERT_TRUE(data);
    EXPECT_EQ(PastedText(data.Get(), zemFUP), "E1 OR E2");
    const bool removed = h == "cut" || h == "drag move";
    EXPECT_EQ(TextOf(c.Get()), removed ? "A1 (=) :=E3" : "A1 (=) :=(E1 OR E2 )AND E3");
    if (removed) {
      ComPtr<IZemUndoManager> undo;
      ASSERT_EQ(c->get_UndoManager(&undo), S_OK);
      ASSERT_EQ(undo->Undo(0), S_OK);
      EXPECT_EQ(XmlOf(c.Get()), before);
    } else {
      // After a copy or a finished copy drag, no element of the condition may still be marked as a
      // drag source.
      for (CElement* e : CCondElemIterator(static_cast<CCondition*>(c.Get()))) EXPECT_FALSE(e->dragSource);
    }
  }
}

}  // namespace clipboard_selection_test
}  // namespace zem
