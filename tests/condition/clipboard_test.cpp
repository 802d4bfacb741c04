// Copy, cut and paste through IClipboardActions, and the data object that
// carries the formats.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "condition/model/com/zem_data_object.h"
#include "condition/model/document/condition.h"
#include "condition/model/include/zem_interfaces.h"
#include "platform/com/com.h"
#include "platform/com/data_object.h"
#include "platform/com/rt/process_state.h"
#include "tests/condition/condition_test_support.h"

namespace zem {
namespace {

using tk::com::Bstr;
using tk::com::ComPtr;

using zem::test::kShortCore;
// In words: (E1 OR E2) AND E3 drives the coil operand A1 with the function "=". The parallel block
// nested in a series gives a copy both kinds of structure to reproduce. The text is in the short
// form, so it has to be read with kShortCore, as NewCondition does.
const char kNetwork[] =
    "<DC Co=\"\"><Z9><A N=\"=\"><LI><AN><OR><C IF=\"y\"><O N=\"E1\"/></C><C IF=\"y\"><O N=\"E2\"/></C></OR>"
    "<C><O N=\"E3\"/></C></AN></LI><I><O N=\"A1\"/></I></A></Z9></DC>";

// Without xml the condition stays as Create made it, for a caller that reads XML with other
// options, as ElementAndOperandCopies does. The checks are EXPECT because gtest's ASSERT needs a
// function that returns void; a failure is recorded and the caller goes on.
ComPtr<ICondition3> NewCondition(const char* xml = nullptr) {
  ComPtr<ICondition3> c;
  EXPECT_EQ(CCondition::Create(ICondition3::iid, c.PutVoid()), S_OK);
  if (xml) {
    EXPECT_EQ(c->SetXmlString(static_cast<StringOptionsConstants>(kShortCore), Bstr(xml)), S_OK);
  }
  return c;
}

// The short form is the default because kNetwork and kEmptyNetworkXml are written in it. Options 0
// give the long form that the XML clipboard format carries, so a comparison with TextData(data,
// kXml) has to pass 0. A failed read gives an empty string and no test failure of its own.
std::string Xml(ICondition3* c, LONG options = kShortCore) {
  Bstr text;
  if (FAILED(c->GetXmlString(static_cast<StringOptionsConstants>(options), &text))) return "";
  return tk::com::BstrToUtf8(text);
}

// Takes IUnknown so that the condition, an element and an operand can be asked alike; what Copy,
// Cut or Paste refers to then depends on which of them was asked. The returned pointer owns the
// reference that QueryInterface added.
ComPtr<IClipboardActions> Actions(IUnknown* object) {
  ComPtr<IClipboardActions> a;
  EXPECT_EQ(object->QueryInterface(IClipboardActions::iid, a.PutVoid()), S_OK);
  return a;
}

// No target device, the content aspect, index -1 for the whole data and a memory block as medium:
// the one combination the data object takes. DataObjectTakesOnlyPlainFormats changes these fields
// one at a time to see each refusal.
FORMATETC Format(CLIPFORMAT format) { return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

std::string TextData(IDataObject* data, CLIPFORMAT format) {
  FORMATETC f = Format(format);
  STGMEDIUM m{};
  if (FAILED(data->GetData(&f, &m))) return "<none>";
  std::string text = TextOfHGlobal(m.hGlobal);
  // The medium belongs to the caller after GetData. It is released only now that the text has been
  // copied into the string.
  ReleaseStgMedium(&m);
  return text;
}

// Reads an interface pointer out of the block stored under the format. The result holds its own
// reference, but that does not keep a cloned element usable: ElementAndOperandCopies shows that
// the clone is closed once the data object is gone.
template <class I>
ComPtr<I> Unmarshalled(IDataObject* data, CLIPFORMAT format) {
  FORMATETC f = Format(format);
  STGMEDIUM m{};
  EXPECT_EQ(data->GetData(&f, &m), S_OK);
  ComPtr<I> object;
  EXPECT_EQ(UnmarshalInterfaceFromHGlobal(m.hGlobal, I::iid, object.PutVoid()), S_OK);
  ReleaseStgMedium(&m);
  return object;
}

// Keeps the order of the enumerator, and the tests compare the whole vector, so the order in which
// a copy offers its formats is checked too. For data without formats EnumFormatEtc answers
// S_FALSE, so this helper suits only data that offer at least one.
std::vector<CLIPFORMAT> Formats(IDataObject* data) {
  ComPtr<IEnumFORMATETC> e;
  EXPECT_EQ(data->EnumFormatEtc(DATADIR_GET, &e), S_OK);
  std::vector<CLIPFORMAT> out;
  FORMATETC f{};
  while (e->Next(1, &f, nullptr) == S_OK) out.push_back(f.cfFormat);
  return out;
}

// The variant owns the new BSTR; the caller frees it with VariantClear.
VARIANT BstrArg(const std::string& text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = tk::com::Utf8ToBstr(text);
  return v;
}

VARIANT UnknownArg(IUnknown* object) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_UNKNOWN;
  v.punkVal = object;
  // VariantClear releases the pointer of a VT_UNKNOWN variant. Without this AddRef it would give
  // up a reference that belongs to the caller's smart pointer.
  object->AddRef();
  return v;
}

// The id is handed out at run time by the name table, so this cannot be a compile-time constant
// and must not be written as a number in a test.
const CLIPFORMAT kXml = ZemClipboardFormat(kZemFormatXml);
// DROPEFFECT_COPY of OLE.
constexpr LONG kDropCopyEffect = 1;

// A selection of no elements.
VARIANT EmptyArray() {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_UNKNOWN;
  // Lower bound 0 and no elements: the type is that of a real selection, with nothing in it.
  // CanPaste therefore answers S_FALSE, where a selection of a wrong type such as a string gets
  // E_INVALIDARG. VariantClear destroys the array.
  v.parray = SafeArrayCreateVector(VT_UNKNOWN, 0, 0);
  return v;
}

// The server's formats come from the process-wide name table that the
// window layer's RegisterClipboardFormat shares: a name another module
// registered first keeps its id, and the server's ids resolve to their
// names there (in any case).
TEST(ClipboardTest, FormatsShareTheProcessWideNameTable) {
  // Registered directly in the table and not through the server's functions, which is how a
  // foreign module would take an id.
  const unsigned other = tk::com::rt::RegisterName("Another module's format");
  const CLIPFORMAT xml = ZemClipboardFormat(kZemFormatXml);
  EXPECT_NE(xml, other);
  // The lookup ignores case, so the lower-case name finds the existing id. The spelling that the
  // table gives back below is still the upper-case one.
  EXPECT_EQ(xml, tk::com::rt::RegisterName("cf_zem_xml"));
  std::string name;
  ASSERT_TRUE(tk::com::rt::RegisteredName(xml, &name));
  EXPECT_EQ(name, "CF_ZEM_XML");
  EXPECT_EQ(ClipboardFormatName(static_cast<CLIPFORMAT>(other)), "Another module's format");
  // An empty name gets no id; 0 stands for failure.
  EXPECT_EQ(RegisterClipboardFormatName(""), 0);
}

// Copies a network through its start element, checks the clone in the data, then puts each form of
// the data into a fresh empty network and takes it back through the undo manager.
TEST(ClipboardTest, ConditionCopyPastesIntoAnEmptyConditionAndUndoes) {
  ComPtr<ICondition3> source = NewCondition(kNetwork);
  // VT_EMPTY names no selection, so the call is about the object that is asked: refused by the
  // condition, the whole network for the start element.
  VARIANT none;
  VariantInit(&none);
  ComPtr<IDataObject> data;
  // The condition itself hands out no data; its start element copies it.
  EXPECT_EQ(Actions(source.Get())->Copy(none, &data), S_FALSE);
  // S_FALSE is a success code, so a caller has to look at the pointer as well: it stays null.
  EXPECT_FALSE(data);
  ComPtr<IConditionElement> start;
  ASSERT_EQ(source->get_StartElement(&start), S_OK);
  ASSERT_EQ(Actions(start.Get())->Copy(none, &data), S_OK);
  ASSERT_TRUE(data);
  EXPECT_EQ(Formats(data.Get()), (std::vector<CLIPFORMAT>{kXml, ZemClipboardFormat(kZemFormatCondition)}));
  const std::string xml = TextData(data.Get(), kXml);
  // The copy is a clone with the whole network, start and target included.
  ComPtr<ICondition3> copied = Unmarshalled<ICondition3>(data.Get(), ZemClipboardFormat(kZemFormatCondition));
  ASSERT_TRUE(copied);
  EXPECT_NE(copied.Get(), source.Get());
  // Data text and clone agree in the long form. The comparison with the source that follows leaves
  // the ids out, as a clone need not carry the ids of its source.
  EXPECT_EQ(xml, Xml(copied.Get(), 0));
  EXPECT_EQ(Xml(copied.Get(), zemXMLNoIDs), Xml(source.Get(), zemXMLNoIDs));
  VARIANT_BOOL flag = VARIANT_FALSE;
  EXPECT_EQ(copied->get_HasCloneStartElement(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE);
  EXPECT_EQ(copied->get_HasCloneTargetAssignElement(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE);
  EXPECT_EQ(copied->put_Name(Bstr("x")), E_ACCESSDENIED) << "a clone takes no change";

  // Every form of the data goes into an empty network: XML and condition
  // data pasted at its empty coil, plain text dropped there (a paste takes
  // plain text as operand text only).
  struct Case {
    // Each row owns its argument, which is cleared at the end of its pass. The drop flag sends the
    // plain-text row through CanDrop and Drop of the coil, as CanPaste refuses that format there.
    const char* what;
    LONG format;
    VARIANT arg;
    bool drop;
  } cases[] = {{"XML text", kXml, BstrArg(xml), false},
               {"plain text", CF_TEXT, BstrArg(xml), true},
               {"condition", ZemClipboardFormat(kZemFormatCondition), UnknownArg(source.Get()), false}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    ComPtr<ICondition3> target = NewCondition(zem::test::kEmptyNetworkXml);
    // The condition itself takes no paste; its empty coil does.
    ComPtr<IClipboardActions> actions = Actions(target.Get());
    // Starts as true so that the refusal has to write false. The accepted call further down then
    // has to turn this false into true.
    VARIANT_BOOL can = VARIANT_TRUE;
    EXPECT_EQ(actions->CanPaste(none, c.format, c.arg, zemAppend, &can), S_FALSE);
    EXPECT_EQ(can, VARIANT_FALSE);
    VARIANT selection;
    VariantInit(&selection);
    EXPECT_EQ(actions->Paste(&selection, c.format, c.arg, zemAppend), S_FALSE);
    EXPECT_EQ(Xml(target.Get()), zem::test::kEmptyNetworkXml);
    ComPtr<IConditionElement> start;
    ASSERT_EQ(target->get_StartElement(&start), S_OK);
    ComPtr<IKopNavigator> navigator = start.As<IKopNavigator>();
    ASSERT_TRUE(navigator);
    ComPtr<IKopNavigator> coil;
    // In an empty network the coil is the direct right neighbour of the start element. With
    // content, this step would reach the first element of the logic instead.
    ASSERT_EQ(navigator->GetRight(&coil), S_OK);
    ASSERT_TRUE(coil);
    VARIANT at = UnknownArg(coil.Get());
    if (c.drop) {
      ComPtr<IClipboardActions> coilActions = Actions(coil.Get());
      ComPtr<IConditionElement> dropAt;
      // The same coil and the same text: pasting is refused, while the drop asked for next is
      // accepted.
      EXPECT_EQ(actions->CanPaste(at, c.format, c.arg, zemAppend, &can), S_FALSE);
      EXPECT_EQ(coilActions->CanDrop(c.format, c.arg, VARIANT_FALSE, kDropCopyEffect, &dropAt, &can), S_OK);
      EXPECT_EQ(can, VARIANT_TRUE);
      // CanDrop only asks; the network must still be empty before the real Drop.
      EXPECT_EQ(Xml(target.Get()), zem::test::kEmptyNetworkXml);
      ASSERT_EQ(coilActions->Drop(c.format, c.arg, VARIANT_FALSE, kDropCopyEffect), S_OK);
    } else {
      EXPECT_EQ(actions->CanPaste(at, c.format, c.arg, zemAppend, &can), S_OK);
      EXPECT_EQ(can, VARIANT_TRUE);
      ASSERT_EQ(actions->Paste(&at, c.format, c.arg, zemAppend), S_OK);
    }
    VariantClear(&at);
    EXPECT_EQ(Xml(target.Get()), Xml(source.Get()));
    // The paste is one command of the undo manager.
    ComPtr<IZemUndoManager> undo;
    // The target is new for each row, so the paste or drop is the first command and sits at
    // position 0.
    ASSERT_EQ(target->get_UndoManager(&undo), S_OK);
    ASSERT_EQ(undo->Undo(0), S_OK);
    EXPECT_EQ(Xml(target.Get()), zem::test::kEmptyNetworkXml);
    ASSERT_EQ(undo->Redo(0), S_OK);
    EXPECT_EQ(Xml(target.Get()), Xml(source.Get()));
    VariantClear(&c.arg);
  }
}

// Refusals of the whole condition (which takes no paste) and of the empty
// coil of an empty network; none changes the network or records a step.
TEST(ClipboardTest, RefusedPastesChangeNothing) {
  ComPtr<ICondition3> source = NewCondition(kNetwork);
  const std::string xml = Xml(source.Get(), 0);
  VARIANT none;
  VariantInit(&none);
  struct Case {
    const char* what;
    // Selects the starting network: kNetwork if true, else the empty one. A refusal must leave
    // either as it was.
    bool targetHasContent;
    bool atCoil;  // at the network's coil, else the whole condition
    LONG format;
    std::string text;
    VARIANT selection;  // for the whole condition
    // A plain LONG, so that a row can pass 3, a value that the server must reject as an unknown
    // insert mode.
    LONG mode;
    // The two answers may differ. For complete XML followed by a further element, CanPaste says
    // S_FALSE while Paste returns S_OK, and the network still stays as it was. A caller cannot
    // conclude from S_OK alone that something was pasted.
    HRESULT canResult;
    HRESULT pasteResult;
  } cases[] = {
      {"open-branch format", false, false, ZemClipboardFormat(kZemFormatOpenBranch), xml, none, zemAppend, S_FALSE,
       E_INVALIDARG},
      {"text selection", false, false, kXml, xml, BstrArg("x"), zemAppend, E_INVALIDARG, E_INVALIDARG},
      {"unknown insert mode", false, false, kXml, xml, none, 3, E_INVALIDARG, E_INVALIDARG},
      {"the whole condition", false, false, kXml, xml, none, zemAppend, S_FALSE, S_FALSE},
      {"a whole condition with content", true, false, kXml, xml, none, zemAppend, S_FALSE, S_FALSE},
      {"a selection", false, false, kXml, xml, EmptyArray(), zemAppend, S_FALSE, S_FALSE},
      {"incomplete text at the coil", false, true, kXml, xml + "<INCOMPLETE/>", none, zemAppend, S_FALSE, S_OK},
      {"malformed text at the coil", false, true, kXml, "<DOCUMENT><Z9ZEMNETWORK><ASSIGN", none, zemAppend, S_FALSE,
       E_FAIL},
      {"open-branch format at the coil", false, true, ZemClipboardFormat(kZemFormatOpenBranch), xml, none, zemAppend,
       S_FALSE, E_INVALIDARG},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    ComPtr<ICondition3> target = NewCondition(c.targetHasContent ? kNetwork : zem::test::kEmptyNetworkXml);
    // The long form is compared here, so a change in something that the short form leaves out
    // would be noticed as well.
    const std::string before = Xml(target.Get(), 0);
    ComPtr<IClipboardActions> actions = Actions(target.Get());
    if (c.atCoil) {
      CElement* coil = zem::test::ElementByLabel(target.Get(), "empty");
      ASSERT_NE(coil, nullptr);
      // The coil itself is asked now and is the position, so no selection is passed.
      VariantClear(&c.selection);
      actions = Actions(coil->Unknown());
    }
    VARIANT arg = BstrArg(c.text);
    VARIANT_BOOL can = VARIANT_TRUE;
    EXPECT_EQ(actions->CanPaste(c.selection, c.format, arg, static_cast<InsertModeConstants>(c.mode), &can),
              c.canResult);
    EXPECT_EQ(can, VARIANT_FALSE);
    // Paste is called although CanPaste has just refused: a caller that skips the question must
    // not get through either.
    EXPECT_EQ(actions->Paste(&c.selection, c.format, arg, static_cast<InsertModeConstants>(c.mode)),
              c.pasteResult);
    EXPECT_EQ(Xml(target.Get(), 0), before);
    ComPtr<IZemUndoManager> undo;
    ASSERT_EQ(target->get_UndoManager(&undo), S_OK);
    Bstr description;
    EXPECT_EQ(undo->get_Description(0, &description), E_INVALIDARG);  // no command recorded
    VariantClear(&arg);
    VariantClear(&c.selection);
  }
}

// The start element stands for the network: its cut takes the whole
// network as one command; the condition itself is not cut.
TEST(ClipboardTest, CutTakesTheWholeNetworkAsOneCommand) {
  // Cutting goes through the condition's interface both times. Without a selection it is refused;
  // with the start element as selection it takes the network.
  ComPtr<ICondition3> c = NewCondition(kNetwork);
  const std::string before = Xml(c.Get());
  VARIANT selection;
  VariantInit(&selection);
  ComPtr<IDataObject> data;
  VARIANT_BOOL can = VARIANT_TRUE;
  EXPECT_EQ(Actions(c.Get())->CanCut(selection, &can), S_FALSE);
  EXPECT_EQ(can, VARIANT_FALSE);
  EXPECT_EQ(Actions(c.Get())->Cut(&selection, &data), S_FALSE);
  EXPECT_FALSE(data);
  EXPECT_EQ(Xml(c.Get()), before);
  ComPtr<IConditionElement> start;
  ASSERT_EQ(c->get_StartElement(&start), S_OK);
  VARIANT at = UnknownArg(start.Get());
  EXPECT_EQ(Actions(c.Get())->CanCut(at, &can), S_OK);
  EXPECT_EQ(can, VARIANT_TRUE);
  ASSERT_EQ(Actions(c.Get())->Cut(&at, &data), S_OK);
  VariantClear(&at);
  // Position 0 means that the text begins with the long form's root tag, not with the short <DC of
  // kNetwork.
  EXPECT_EQ(TextData(data.Get(), kXml).find("<DOCUMENT"), 0u);
  EXPECT_EQ(Xml(c.Get()), zem::test::kEmptyNetworkXml);
  const std::string after = Xml(c.Get());
  ComPtr<IZemUndoManager> undo;
  ASSERT_EQ(c->get_UndoManager(&undo), S_OK);
  ASSERT_EQ(undo->Undo(0), S_OK);
  EXPECT_EQ(Xml(c.Get()), before);
  ASSERT_EQ(undo->Redo(0), S_OK);
  EXPECT_EQ(Xml(c.Get()), after);
  // The second undo brings the network back, so the refusals below come from the online mode and
  // not from there being nothing to cut.
  ASSERT_EQ(undo->Undo(0), S_OK);
  // The data hold a copy of what was cut.
  EXPECT_EQ(Xml(Unmarshalled<ICondition3>(data.Get(), ZemClipboardFormat(kZemFormatCondition)).Get()), before);
  // Online, nothing can be cut.
  ASSERT_EQ(c->put_WorkMode(zemOnline), S_OK);
  // Offline the same call gives S_FALSE. Online it is an error, even for the condition itself.
  EXPECT_EQ(Actions(c.Get())->CanCut(selection, &can), E_FAIL);
  EXPECT_EQ(can, VARIANT_FALSE);
  // A pointer of its own, as data still holds the first cut; it must remain null through both
  // refused calls.
  ComPtr<IDataObject> none;
  EXPECT_EQ(Actions(c.Get())->Cut(&selection, &none), E_FAIL);
  at = UnknownArg(start.Get());
  EXPECT_EQ(Actions(c.Get())->Cut(&at, &none), E_FAIL);
  VariantClear(&at);
  EXPECT_FALSE(none);
  EXPECT_EQ(Xml(c.Get()), before);
}

TEST(ClipboardTest, ElementAndOperandCopies) {
  ComPtr<ICondition3> c = NewCondition(kNetwork);
  ComPtr<IOperands> operands;
  ASSERT_EQ(c->get_Operands(&operands), S_OK);
  ComPtr<IOperand> e1;
  // The collection counts from 1. The loop has no bound of its own: if no operand reads E1, it is
  // a failing get_Item that ends the test.
  for (LONG i = 1;; ++i) {
    ASSERT_EQ(operands->get_Item(i, &e1), S_OK);
    Bstr t;
    e1->get_Text(&t);
    if (tk::com::BstrToUtf8(t) == "E1") break;
  }
  VARIANT none;
  VariantInit(&none);

  // The operand: its text and a reference to it.
  ComPtr<IDataObject> data;
  ASSERT_EQ(Actions(e1.Get())->Copy(none, &data), S_OK);
  // The text comes first, then the reference. Unlike an element, an operand is not cloned: the
  // pointer unmarshalled below is the original object.
  EXPECT_EQ(Formats(data.Get()), (std::vector<CLIPFORMAT>{CF_TEXT, ZemClipboardFormat(kZemFormatOperand)}));
  EXPECT_EQ(TextData(data.Get(), CF_TEXT), "E1");
  EXPECT_EQ(Unmarshalled<IOperand>(data.Get(), ZemClipboardFormat(kZemFormatOperand)).Get(), e1.Get());

  // The contact: a clone in the smallest network around it.
  ComPtr<IConditionElement> owner;
  ASSERT_EQ(e1.As<IConditionElement>()->get_Owner(&owner), S_OK);
  ComPtr<IDataObject> elementData;
  ASSERT_EQ(Actions(owner.Get())->Copy(none, &elementData), S_OK);
  const std::string xml = TextData(elementData.Get(), kXml);
  // Created without XML because the copied text is in the long form and has to be read with
  // options 0.
  ComPtr<ICondition3> pasted = NewCondition();
  ASSERT_EQ(pasted->SetXmlString(static_cast<StringOptionsConstants>(0), Bstr(xml)), S_OK);
  // Only the contact E1 stands between start and target. E2, E3 and the coil A1 of the source are
  // not carried along, and the target is the empty one.
  EXPECT_EQ(Xml(pasted.Get()),
            "<DC Co=\"\"><Z9><A N=\"\"><LI><C IF=\"y\"><O N=\"E1\"/></C></LI><OA/></A></Z9></DC>");
  ComPtr<IConditionElement> clone =
      Unmarshalled<IConditionElement>(elementData.Get(), ZemClipboardFormat(kZemFormatElement));
  ASSERT_TRUE(clone);
  EXPECT_NE(clone.Get(), owner.Get());
  ElementConstants type{};
  EXPECT_EQ(clone->get_Type(&type), S_OK);
  EXPECT_EQ(type, zemKOPContactElement);
  // A clone takes no edits; once the data are gone it is closed.
  EXPECT_EQ(Actions(clone.Get())->CanCopy(none, nullptr), E_ACCESSDENIED);
  elementData = nullptr;
  // The smart pointer still holds a reference, so the call reaches a live object; E_UNEXPECTED is
  // the answer of a closed element.
  EXPECT_EQ(clone->get_Type(&type), E_UNEXPECTED);
  // The copied element itself is unchanged.
  EXPECT_EQ(owner->get_Type(&type), S_OK);
  // Of the structural elements only the start element copies: the whole
  // network.
  ComPtr<IConditionElement> start;
  ASSERT_EQ(c->get_StartElement(&start), S_OK);
  VARIANT_BOOL can = VARIANT_FALSE;
  EXPECT_EQ(Actions(start.Get())->CanCopy(none, &can), S_OK);
  EXPECT_EQ(can, VARIANT_TRUE);
}

// The first five rows are refused for one reason each. The last row is accepted, and its block is
// what the rest of the test reads, so it has to stay the last.
TEST(ClipboardTest, DataObjectTakesOnlyPlainFormats) {
  ComPtr<CZemDataObject> data = tk::com::MakeComObject<CZemDataObject>();
  struct Case {
    const char* what;
    FORMATETC format;
    // Kept apart from the tymed in the format so that the two can disagree, as in the row with
    // TYMED_GDI.
    DWORD mediumTymed;
    // True hands the medium over to the data object. False, where the caller would keep it, is
    // refused with E_INVALIDARG.
    BOOL release;
    HRESULT result;
  } cases[] = {
      {"medium kept by the caller", Format(kXml), TYMED_HGLOBAL, 0, E_INVALIDARG},
      {"other aspect", {kXml, nullptr, 2, -1, TYMED_HGLOBAL}, TYMED_HGLOBAL, 1, DV_E_DVASPECT},
      {"other index", {kXml, nullptr, DVASPECT_CONTENT, 0, TYMED_HGLOBAL}, TYMED_HGLOBAL, 1, DV_E_LINDEX},
      {"stream medium", {kXml, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM}, TYMED_ISTREAM, 1, DV_E_TYMED},
      {"medium of another type", Format(kXml), TYMED_GDI, 1, DV_E_TYMED},
      {"memory block", Format(kXml), TYMED_HGLOBAL, 1, S_OK},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    STGMEDIUM m{};
    m.tymed = c.mediumTymed;
    m.hGlobal = GlobalAlloc(GMEM_MOVEABLE, 4);
    const HRESULT hr = data->SetData(&c.format, &m, c.release);
    EXPECT_EQ(hr, c.result);
    // The block changes owner only when SetData succeeds. After a refusal it is still the test's
    // to free; after success, freeing it here would destroy the stored data.
    if (FAILED(hr)) GlobalFree(m.hGlobal);
  }
  // GetData hands out the same block each time; releasing a copy keeps it.
  FORMATETC f = Format(kXml);
  STGMEDIUM a{}, b{};
  ASSERT_EQ(data->GetData(&f, &a), S_OK);
  ReleaseStgMedium(&a);
  ASSERT_EQ(data->GetData(&f, &b), S_OK);
  // Four bytes is what the accepted row allocated, so the stored block outlived the release of the
  // first medium.
  EXPECT_EQ(GlobalSize(b.hGlobal), 4u);
  ReleaseStgMedium(&b);
  FORMATETC other = Format(CF_TEXT);
  EXPECT_EQ(data->QueryGetData(&other), DV_E_FORMATETC);
  // Null for both format and medium empties the object: the format stored above is no longer
  // found, and the enumeration answers S_FALSE.
  EXPECT_EQ(data->SetData(nullptr, nullptr, 0), S_OK);
  EXPECT_EQ(data->QueryGetData(&f), DV_E_FORMATETC);
  ComPtr<IEnumFORMATETC> e;
  EXPECT_EQ(data->EnumFormatEtc(DATADIR_GET, &e), S_FALSE);
  // A block that refers to nothing of this process unmarshals to nothing.
  HGLOBAL foreign = GlobalAlloc(GMEM_MOVEABLE, 64);
  ComPtr<IUnknown> object;
  EXPECT_EQ(UnmarshalInterfaceFromHGlobal(foreign, IUnknown::iid, object.PutVoid()), E_INVALIDARG);
  GlobalFree(foreign);
}

}  // namespace
}  // namespace zem
