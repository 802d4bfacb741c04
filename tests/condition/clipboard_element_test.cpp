// Copy, cut, paste and drag of single elements and of conditions at an
// element, through IClipboardActions as the condition control calls it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "condition/model/com/zem_data_object.h"
#include "condition/model/document/condition.h"
#include "condition/model/include/zem_interfaces.h"
#include "platform/com/data_object.h"
#include "tests/condition/condition_test_support.h"

namespace clipboard_element_test {

using namespace zem;
using tk::com::Bstr;
using tk::com::ComPtr;
using zem::test::ElementByLabel;
using zem::test::ElementLabel;
using zem::test::KopCondition;
using zem::test::KopLogicText;
using zem::test::NewestUndoText;
using zem::test::XmlWithIds;

const LONG kConditionFormat = ZemClipboardFormat(kZemFormatCondition);
const LONG kXmlFormat = ZemClipboardFormat(kZemFormatXml);

ComPtr<IClipboardActions> Actions(IUnknown* object) {
  ComPtr<IClipboardActions> a;
  EXPECT_EQ(object->QueryInterface(IClipboardActions::iid, a.PutVoid()), S_OK);
  return a;
}
ComPtr<IClipboardActions> Actions(CElement* e) { return e ? Actions(e->Unknown()) : nullptr; }

VARIANT Empty() {
  VARIANT v;
  VariantInit(&v);
  return v;
}

// The condition a condition payload carries.
ComPtr<ICondition3> DataCondition(IDataObject* data) {
  FORMATETC f = zem::test::HGlobalFormat(static_cast<CLIPFORMAT>(kConditionFormat));
  STGMEDIUM m{};
  EXPECT_EQ(data->GetData(&f, &m), S_OK);
  ComPtr<ICondition3> c;
  EXPECT_EQ(UnmarshalInterfaceFromHGlobal(m.hGlobal, ICondition3::iid, c.PutVoid()), S_OK);
  ReleaseStgMedium(&m);
  return c;
}

// The events of a condition while it is watched.
struct Watch {
  ComPtr<zem::test::ConditionEventLog> log = tk::com::MakeComObject<zem::test::ConditionEventLog>();
  explicit Watch(ICondition3* c) {
    ComPtr<IConnectionPoint> point;
    EXPECT_EQ(ComPtr<ICondition3>(c).As<IConnectionPointContainer>()->FindConnectionPoint(_IConditionEvents3::iid,
                                                                                           &point),
              S_OK);
    DWORD cookie = 0;
    EXPECT_EQ(point->Advise(log->GetUnknown(), &cookie), S_OK);
  }
};

std::string Joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : " ") + p;
  return out;
}

// A whole LAD condition copied through the clipboard is pasted at a contact
// of another one; an FBD box copied from one FBD condition goes to a pin of
// another as its condition XML.
TEST(ClipboardElementTest, CopyAndPasteBetweenTwoConditions) {
  {
    SCOPED_TRACE("LAD");
    ComPtr<ICondition3> source = KopCondition("A1 := E1 AND E2");
    ComPtr<ICondition3> target = KopCondition("E3 AND E4");
    ComPtr<IDataObject> data;
    // The whole condition is copied through its start element.
    ASSERT_EQ(Actions(ElementByLabel(source.Get(), "start"))->Copy(Empty(), &data), S_OK);
    ASSERT_TRUE(data);
    ComPtr<ICondition3> copied = DataCondition(data.Get());
    ASSERT_TRUE(copied);
    VARIANT arg = zem::test::UnknownVariant(copied.Get());
    VARIANT selection = Empty();
    ASSERT_EQ(Actions(ElementByLabel(target.Get(), "E4"))->Paste(&selection, kConditionFormat, arg, zemAppend), S_OK)
        << zem::test::LastErrorText();
    // The empty coil gave way to the pasted one.
    EXPECT_EQ(KopLogicText(target.Get()), "E3 AND E4 AND E1 AND E2");
    EXPECT_NE(ElementByLabel(target.Get(), "A1"), nullptr);
    EXPECT_EQ(ElementLabel(selection.punkVal), "A1");
    EXPECT_EQ(KopLogicText(source.Get()), "E1 AND E2");
    VariantClear(&selection);
    VariantClear(&arg);
  }
  {
    SCOPED_TRACE("FBD");
    ComPtr<ICondition3> source = zem::test::FupCondition("A1(=) := E1 OR E2");
    ComPtr<ICondition3> target = zem::test::FupCondition("A2(=) := E3 AND E4");
    CElement* orBox = nullptr;
    for (CElement* e : CCondElemIterator(static_cast<CCondition*>(source.Get()), true))
      if (e->ElementId() == zemFUPOrElement) orBox = e;
    ASSERT_NE(orBox, nullptr);
    ComPtr<IDataObject> data;
    ASSERT_EQ(Actions(orBox)->Copy(Empty(), &data), S_OK);
    ASSERT_TRUE(data);
    VARIANT arg = zem::test::BstrVariant(zem::test::DataXml(data.Get()));
    ComPtr<IClipboardActions> pin = Actions(ElementByLabel(target.Get(), "E4"));
    VARIANT_BOOL can = VARIANT_FALSE;
    EXPECT_EQ(pin->CanPaste(Empty(), kXmlFormat, arg, zemAppend, &can), S_OK);
    VARIANT selection = Empty();
    ASSERT_EQ(pin->Paste(&selection, kXmlFormat, arg, zemAppend), S_OK);
    std::string text;
    auto* cond = static_cast<CCondition*>(target.Get());
    cond->Options().Set(0);
    ASSERT_EQ(cond->WriteText(&text), S_OK);
    EXPECT_EQ(text, "#\"A2\"# (=) :=#\"E3\"# AND #\"E4\"# AND (#\"E1\"# OR #\"E2\"# )");
    EXPECT_EQ(selection.vt, VT_UNKNOWN);
    EXPECT_EQ(NewestUndoText(target.Get()), "FUP-Elemente einfügen");
    VariantClear(&selection);
    VariantClear(&arg);
  }
}

// Asking whether a drop would be taken reads the data and leaves both
// conditions alone: an FBD condition over a LAD network keeps its language
// and network, and neither condition fires an event or records an undo
// step. Only the drop changes the target.
TEST(ClipboardElementTest, HoveringADragNeverChangesTheModel) {
  ComPtr<ICondition3> source = zem::test::FupCondition("A1(=) := E1");
  ComPtr<ICondition3> target = KopCondition("A2 := E3 AND E4");
  const std::string sourceBefore = XmlWithIds(source.Get());
  const std::string targetBefore = XmlWithIds(target.Get());
  Watch sourceEvents(source.Get());
  Watch targetEvents(target.Get());
  VARIANT arg = zem::test::UnknownVariant(source.Get());
  ComPtr<IClipboardActions> at = Actions(ElementByLabel(target.Get(), "E4"));
  for (LONG effect : {1, 2, 3}) {
    SCOPED_TRACE(effect);
    VARIANT_BOOL can = VARIANT_FALSE;
    ComPtr<IConditionElement> dropTarget;
    EXPECT_EQ(at->CanDrop(kConditionFormat, arg, VARIANT_FALSE, effect, &dropTarget, &can), S_OK);
    EXPECT_EQ(can, VARIANT_TRUE);
  }
  ConditionConstants language = zemKOP;
  source->get_Language(&language);
  EXPECT_EQ(language, zemFUP);
  EXPECT_EQ(XmlWithIds(source.Get()), sourceBefore);
  EXPECT_EQ(XmlWithIds(target.Get()), targetBefore);
  EXPECT_EQ(Joined(sourceEvents.log->events), "");
  EXPECT_EQ(Joined(targetEvents.log->events), "");
  EXPECT_EQ(NewestUndoText(target.Get()), "<none>");
  EXPECT_EQ(NewestUndoText(source.Get()), "<none>");
  // The drop itself: the pasted coil joins the network's coil in parallel;
  // the dragged condition is still the FBD one it was.
  ASSERT_EQ(at->Drop(kConditionFormat, arg, VARIANT_FALSE, 1), S_OK);
  EXPECT_NE(XmlWithIds(target.Get()), targetBefore);
  EXPECT_NE(ElementByLabel(target.Get(), "A1"), nullptr);
  EXPECT_EQ(NewestUndoText(target.Get()), "KOP-Elemente einfügen");
  source->get_Language(&language);
  EXPECT_EQ(language, zemFUP);
  EXPECT_EQ(XmlWithIds(source.Get()), sourceBefore);
  VariantClear(&arg);
}

// A condition whose structure is locked, or which is online, takes no
// paste and no drop at any element, and gives no element away by a cut or
// a move.
TEST(ClipboardElementTest, LockedOrOnlineConditionsTakeNoDropOrPaste) {
  struct Case {
    const char* what;
    LONG lock;
    WorkModeConstants mode;
    HRESULT paste;
  } cases[] = {
      {"structure locked", zemLockStructure, zemEdit, S_OK},
      {"online", zemLockNothing, zemOnline, E_FAIL},
  };
  for (const Case& c : cases) {
    for (bool asXml : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (asXml ? " (XML)" : " (condition)"));
      ComPtr<ICondition3> source = KopCondition("E1 AND E2");
      ComPtr<ICondition3> target = KopCondition("A2 := E3 AND E4");
      ASSERT_EQ(target->put_Lock(c.lock), S_OK);
      ASSERT_EQ(target->put_WorkMode(c.mode), S_OK);
      const std::string before = XmlWithIds(target.Get());
      Bstr text;
      ASSERT_EQ(source->GetXmlString(static_cast<StringOptionsConstants>(0), &text), S_OK);
      VARIANT arg = asXml ? zem::test::BstrVariant(tk::com::BstrToUtf8(text)) : zem::test::UnknownVariant(source.Get());
      const LONG format = asXml ? kXmlFormat : kConditionFormat;
      for (const char* label : {"E3", "E4", "A2", "start"}) {
        SCOPED_TRACE(label);
        ComPtr<IClipboardActions> at = Actions(ElementByLabel(target.Get(), label));
        VARIANT_BOOL can = VARIANT_TRUE;
        EXPECT_EQ(at->CanPaste(Empty(), format, arg, zemAppend, &can), S_FALSE);
        EXPECT_EQ(can, VARIANT_FALSE);
        can = VARIANT_TRUE;
        ComPtr<IConditionElement> dropTarget;
        EXPECT_EQ(at->CanDrop(format, arg, VARIANT_FALSE, 1, &dropTarget, &can), S_FALSE);
        EXPECT_EQ(can, VARIANT_FALSE);
        VARIANT selection = Empty();
        // The start element takes no condition XML at all.
        const bool startXml = asXml && std::string(label) == "start";
        EXPECT_EQ(at->Paste(&selection, format, arg, zemAppend), startXml ? E_FAIL : c.paste);
        EXPECT_EQ(at->Drop(format, arg, VARIANT_FALSE, 1), E_INVALIDARG);
      }
      // Nor does an element leave.
      ComPtr<IClipboardActions> contact = Actions(ElementByLabel(target.Get(), "E3"));
      VARIANT_BOOL can = VARIANT_TRUE;
      EXPECT_EQ(contact->CanCut(Empty(), &can), S_FALSE);
      VARIANT selection = Empty();
      ComPtr<IDataObject> data;
      EXPECT_EQ(contact->Cut(&selection, &data), E_FAIL);
      EXPECT_EQ(data.Get(), nullptr);
      LONG effects = 0;
      EXPECT_EQ(contact->get_AllowedDragEffects(Empty(), &effects), S_OK);
      EXPECT_EQ(effects, 1);
      ComPtr<IConditionElement> current;
      EXPECT_EQ(contact->Dropped(2, Empty(), &current), E_UNEXPECTED);
      EXPECT_EQ(XmlWithIds(target.Get()), before);
      EXPECT_EQ(NewestUndoText(target.Get()), "<none>");
      VariantClear(&arg);
    }
  }
}

// Cut of one element: the copy leaves once the element is gone, the
// selection names what the removal left current, and undo and redo give
// the exact networks back. A lone coil leaves the empty coil behind; the
// empty coil itself cannot go.
TEST(ClipboardElementTest, CutOfSingleElements) {
  struct Case {
    const char* what;
    const char* start;
    const char* label;
    HRESULT cut;
    const char* logic;
    const char* copied;  // a piece of the copied XML
    // The empty coil that replaces a lone coil is made without an id; the
    // redo reads it with a new one, so that row compares without ids.
    bool idsStable;
  } cases[] = {
      {"first contact", "A2 := E3 AND E4", "E3", S_OK, "E4", "E3", true},
      {"last contact", "A2 := E3 AND E4", "E4", S_OK, "E3", "E4", true},
      {"contact in a branch", "A2 := (E3 OR E4) AND E5", "E4", S_OK, "E3 AND E5", "E4", true},
      {"lone coil", "A2 := E3", "A2", S_OK, "E3", "A2", false},
      {"empty coil", "E3", "empty", E_FAIL, "E3", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ComPtr<ICondition3> cond = KopCondition(c.start);
    const std::string before = XmlWithIds(cond.Get());
    ComPtr<IClipboardActions> element = Actions(ElementByLabel(cond.Get(), c.label));
    ASSERT_TRUE(element);
    VARIANT_BOOL can = VARIANT_FALSE;
    element->CanCut(Empty(), &can);
    EXPECT_EQ(can, c.cut == S_OK ? VARIANT_TRUE : VARIANT_FALSE);
    VARIANT selection = Empty();
    ComPtr<IDataObject> data;
    ASSERT_EQ(element->Cut(&selection, &data), c.cut) << zem::test::LastErrorText();
    EXPECT_EQ(KopLogicText(cond.Get()), c.logic);
    if (c.cut != S_OK) {
      EXPECT_EQ(data.Get(), nullptr);
      EXPECT_EQ(XmlWithIds(cond.Get()), before);
      continue;
    }
    ASSERT_TRUE(data);
    EXPECT_NE(zem::test::DataXml(data.Get()).find(c.copied), std::string::npos);
    EXPECT_EQ(selection.vt, VT_UNKNOWN);
    const auto snapshot = [&] {
      if (c.idsStable) return XmlWithIds(cond.Get());
      Bstr text;
      cond->GetXmlString(static_cast<StringOptionsConstants>(zem::test::kShortCore), &text);
      return tk::com::BstrToUtf8(text);
    };
    const std::string after = snapshot();
    ComPtr<IZemUndoManager> undo;
    ASSERT_EQ(cond->get_UndoManager(&undo), S_OK);
    ASSERT_EQ(undo->Undo(0), S_OK);
    EXPECT_EQ(XmlWithIds(cond.Get()), before);
    ASSERT_EQ(undo->Redo(0), S_OK);
    EXPECT_EQ(snapshot(), after);
    VariantClear(&selection);
  }
}

// A contact dragged from one condition onto a contact of another: both
// effects paste it there; only a move takes it out of its own condition,
// and only once the drop is over.
TEST(ClipboardElementTest, MoveByDragRemovesTheSourceOnlyOnAMove) {
  struct Case {
    LONG effect;
    bool asElement;  // the element format, else the condition XML
    const char* sourceAfter;
  } cases[] = {{1, false, "E1 AND E2"}, {2, false, "E2"}, {1, true, "E1 AND E2"}, {2, true, "E2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.effect) + (c.asElement ? " element" : " XML"));
    ComPtr<ICondition3> source = KopCondition("A1 := E1 AND E2");
    ComPtr<ICondition3> target = KopCondition("A2 := E3 AND E4");
    CElement* dragged = ElementByLabel(source.Get(), "E1");
    ComPtr<IClipboardActions> from = Actions(dragged);
    LONG effects = 0;
    EXPECT_EQ(from->get_AllowedDragEffects(Empty(), &effects), S_OK);
    EXPECT_EQ(effects, 3);
    ComPtr<IDataObject> data;
    ASSERT_EQ(from->get_DragDropData(Empty(), &data), S_OK);
    ASSERT_TRUE(data);
    EXPECT_TRUE(dragged->dragSource);
    EXPECT_TRUE(static_cast<CCondition*>(source.Get())->IsDragInProgress());
    const LONG format = c.asElement ? ZemClipboardFormat(kZemFormatElement) : kXmlFormat;
    VARIANT arg = c.asElement ? zem::test::UnknownVariant(zem::test::DataElement(data.Get()).Get())
                              : zem::test::BstrVariant(zem::test::DataXml(data.Get()));
    ComPtr<IClipboardActions> to = Actions(ElementByLabel(target.Get(), "E3"));
    VARIANT_BOOL can = VARIANT_FALSE;
    ComPtr<IConditionElement> dropTarget;
    EXPECT_EQ(to->CanDrop(format, arg, VARIANT_FALSE, c.effect, &dropTarget, &can), S_OK);
    EXPECT_EQ(KopLogicText(target.Get()), "E3 AND E4");
    // The source stays until the drag source hears of the drop.
    EXPECT_EQ(KopLogicText(source.Get()), "E1 AND E2");
    ASSERT_EQ(to->Drop(format, arg, VARIANT_FALSE, c.effect), S_OK) << zem::test::LastErrorText();
    EXPECT_EQ(KopLogicText(target.Get()), "E3 AND E1 AND E4");
    EXPECT_EQ(KopLogicText(source.Get()), "E1 AND E2");
    ComPtr<IConditionElement> current;
    ASSERT_EQ(from->Dropped(c.effect, Empty(), &current), S_OK);
    EXPECT_EQ(KopLogicText(source.Get()), c.sourceAfter);
    EXPECT_FALSE(static_cast<CCondition*>(source.Get())->IsDragInProgress());
    if (c.effect == 2) {
      EXPECT_NE(current.Get(), nullptr);
    } else {
      EXPECT_FALSE(dragged->dragSource);
      EXPECT_EQ(NewestUndoText(source.Get()), "<none>");
    }
    VariantClear(&arg);
  }
}

// A paste that would take the network past MaxElementCount is refused: the
// check answers no, the paste reports zemMaxOpReached and changes nothing.
TEST(ClipboardElementTest, PastesBeyondTheElementLimitAreRefused) {
  ComPtr<ICondition3> cond = KopCondition("A2 := E3 AND E4");
  SHORT count = 0;
  ASSERT_EQ(cond->get_ActElementCount(&count), S_OK);
  ComPtr<ICondition3> source = KopCondition("E1 AND E2");
  SHORT pasted = 0;
  ASSERT_EQ(source->get_ActElementCount(&pasted), S_OK);
  VARIANT arg = zem::test::UnknownVariant(source.Get());
  ComPtr<IClipboardActions> at = Actions(ElementByLabel(cond.Get(), "E3"));
  struct Case {
    SHORT room;  // elements the limit leaves beyond the network and the paste
    HRESULT can;
    HRESULT paste;
    const char* events;
  } cases[] = {{0, S_FALSE, S_FALSE, "problem"}, {1, S_OK, S_OK, "before content after"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    ASSERT_EQ(cond->put_MaxElementCount(static_cast<SHORT>(count + pasted + c.room)), S_OK);
    const std::string before = XmlWithIds(cond.Get());
    Watch events(cond.Get());
    VARIANT_BOOL can = VARIANT_FALSE;
    EXPECT_EQ(at->CanPaste(Empty(), kConditionFormat, arg, zemAppend, &can), c.can);
    VARIANT selection = Empty();
    EXPECT_EQ(at->Paste(&selection, kConditionFormat, arg, zemAppend), c.paste);
    std::vector<std::string> seen;
    for (const std::string& e : events.log->events)
      if (e == "problem" || e == "before" || e == "content" || e == "after") seen.push_back(e);
    EXPECT_EQ(Joined(seen), c.events);
    if (c.paste != S_OK) {
      EXPECT_EQ(XmlWithIds(cond.Get()), before);
    } else {
      EXPECT_EQ(KopLogicText(cond.Get()), "E3 AND E1 AND E2 AND E4");
    }
    VariantClear(&selection);
  }
  VariantClear(&arg);
}

// The control hands one selected element to the condition's own clipboard
// actions: the element answers, the selection comes back naming what the
// operation left selected, and a drag of it ends at the condition.
TEST(ClipboardElementTest, TheConditionHandsOneElementToItself) {
  ComPtr<ICondition3> cond = KopCondition("A2 := E3 AND E4 AND E5");
  ComPtr<IClipboardActions> actions = Actions(cond.Get());
  VARIANT e3 = zem::test::UnknownVariant(ElementByLabel(cond.Get(), "E3")->Unknown());
  VARIANT_BOOL can = VARIANT_FALSE;
  EXPECT_EQ(actions->CanCopy(e3, &can), S_OK);
  EXPECT_EQ(actions->CanCut(e3, &can), S_OK);
  LONG effects = 0;
  EXPECT_EQ(actions->get_AllowedDragEffects(e3, &effects), S_OK);
  EXPECT_EQ(effects, 3);
  // An element of another condition is none of this one's.
  ComPtr<ICondition3> other = KopCondition("E9");
  VARIANT foreign = zem::test::UnknownVariant(ElementByLabel(other.Get(), "E9")->Unknown());
  EXPECT_EQ(actions->CanCut(foreign, &can), S_FALSE);
  EXPECT_EQ(can, VARIANT_FALSE);
  // Cut: the argument names the element left selected.
  ComPtr<IDataObject> data;
  ASSERT_EQ(actions->Cut(&e3, &data), S_OK);
  EXPECT_TRUE(data);
  EXPECT_EQ(KopLogicText(cond.Get()), "E4 AND E5");
  EXPECT_EQ(e3.vt, VT_UNKNOWN);
  // A move drag of E4 through the condition: the drop removes it.
  VARIANT e4 = zem::test::UnknownVariant(ElementByLabel(cond.Get(), "E4")->Unknown());
  ComPtr<IDataObject> dragged;
  ASSERT_EQ(actions->get_DragDropData(e4, &dragged), S_OK);
  EXPECT_TRUE(dragged);
  ComPtr<IConditionElement> current;
  ASSERT_EQ(actions->Dropped(2, Empty(), &current), S_OK);
  EXPECT_EQ(KopLogicText(cond.Get()), "E5");
  EXPECT_NE(current.Get(), nullptr);
  // Online, every such call is refused.
  VARIANT e5 = zem::test::UnknownVariant(ElementByLabel(cond.Get(), "E5")->Unknown());
  ASSERT_EQ(cond->put_WorkMode(zemOnline), S_OK);
  EXPECT_EQ(actions->CanCut(e5, &can), E_FAIL);
  EXPECT_EQ(zem::test::LastErrorText(), "Not allowed in online state!");
  EXPECT_EQ(actions->Cut(&e5, &data), E_FAIL);
  EXPECT_EQ(KopLogicText(cond.Get()), "E5");
  for (VARIANT* v : {&e3, &e4, &e5, &foreign}) VariantClear(v);
}

}  // namespace clipboard_element_test
