// Reads arbitrary bytes as condition XML into a LAD or FBD condition, in the
// language, vocabulary form and with the checks the first byte selects. A refused text
// must leave the condition as it was; an accepted one must write XML that
// reads back to the same text. Then each of the network's first elements is
// removed as the control removes it, where the removal rules allow it: the
// rest must be written as XML that reads back, and undoing the removal must
// give the network back.
//
// The same text is pasted into an empty condition (as text or in the
// condition XML clipboard format, by paste or by drop, as bits 2 and 3 of
// the first byte say): what the paste check accepts must paste and be
// undone to the empty condition again; what it refuses must leave the
// condition empty.
//
// With bit 6 the text is also pasted at each of the first elements of a
// small network, as the control pastes at its selection.
//
// Finally the network is switched to the other language where the
// condition says it can be: the switched network must write XML that reads
// back in its new language, and a switch the condition refuses must leave
// language and network as they were.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "condition/model/com/zem_data_object.h"
#include "condition/model/document/condition.h"
#include "condition/model/elements/element_iterator.h"
#include "condition/model/module/zem_resources.h"
#include "fuzz/fuzz_support.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"

namespace {

using tkfuzz::Require;

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  ::setenv("TK_REGISTRY", (tkfuzz::ScratchDir("condition_xml") / "registry.db").c_str(), 1);
  zem::RegisterZemXmlResources();
}

std::string Xml(ICondition3* c, LONG options) {
  tk::com::Bstr text;
  (void)c->GetXmlString(static_cast<StringOptionsConstants>(options), &text);
  return tk::com::BstrToUtf8(text);
}

// No network at all (a network of a coil alone holds no expression, but is
// there).
bool Empty(ICondition3* c) {
  tk::com::ComPtr<IConditionElement> start;
  return c->get_StartElement(&start) == S_FALSE;
}

// Pastes (or drops) `text` into an empty condition.
void Paste(const std::string& text, std::uint8_t selector) {
  tk::com::ComPtr<ICondition3> c;
  if (FAILED(zem::CCondition::Create(ICondition3::iid, c.PutVoid()))) return;
  tk::com::ComPtr<IClipboardActions> clip = c.As<IClipboardActions>();
  Require(clip != nullptr, "a condition has clipboard actions");
  const LONG format = selector & 4 ? zem::ZemClipboardFormat(zem::kZemFormatXml) : CF_TEXT;
  const tk::com::Variant payload(text);
  tk::com::Variant none;
  VARIANT_BOOL can = VARIANT_FALSE;
  HRESULT hr = S_OK;
  if (selector & 8) {
    tk::com::ComPtr<IConditionElement> at;
    clip->CanDrop(format, payload, VARIANT_FALSE, 1, &at, &can);
    hr = clip->Drop(format, payload, VARIANT_FALSE, 1);
  } else {
    clip->CanPaste(none, format, payload, zemAppend, &can);
    tk::com::Variant selection;
    hr = clip->Paste(&selection, format, payload, zemAppend);
  }
  if (!can) {
    Require(Empty(c.Get()), "a paste the check refuses leaves the condition empty");
    return;
  }
  Require(hr == S_OK, "a paste the check accepts is done");
  Require(!Empty(c.Get()), "a pasted network is in the condition");
  const std::string written = Xml(c.Get(), zemXMLShortForm | zemXMLCoreOnly);
  tk::com::ComPtr<ICondition3> copy;
  if (SUCCEEDED(zem::CCondition::Create(ICondition3::iid, copy.PutVoid())))
    Require(SUCCEEDED(copy->SetXmlString(static_cast<StringOptionsConstants>(zemXMLShortForm | zemXMLCoreOnly),
                                         tk::com::Bstr(written))),
            "a pasted network writes XML that reads back");
  tk::com::ComPtr<IZemUndoManager> undo;
  Require(c->get_UndoManager(&undo) == S_OK && undo, "the condition's undo manager");
  Require(undo->Undo(0) == S_OK, "a paste is undone");
  Require(Empty(c.Get()), "undoing a paste empties the condition again");
}

// Without ids: elements read without one get provisional ids.
constexpr LONG kCore = zemXMLShortForm | zemXMLCoreOnly | zemXMLNoIDs;

// The network of a document written in kCore, without the document's
// comment (read only with the checks on) and with the branch points' ids
// (numbered anew by each read) blanked.
std::string Network(const std::string& xml) {
  const size_t body = xml.find("<Z9>");
  std::string out = body == std::string::npos ? xml : xml.substr(body);
  for (const char* attr : {" BD=\"", " BR=\""}) {
    for (size_t at = out.find(attr); at != std::string::npos; at = out.find(attr, at + 1)) {
      const size_t from = at + 5;
      const size_t to = out.find('"', from);
      if (to == std::string::npos) break;
      out.replace(from, to - from, "#");
    }
  }
  return out;
}

// Reads `written` into a new condition; requires it to be read and written
// again to the same network.
void RequireReadsBack(const std::string& written, ConditionConstants language, const char* what) {
  tk::com::ComPtr<ICondition3> copy;
  if (FAILED(zem::CCondition::Create(ICondition3::iid, copy.PutVoid()))) return;
  Require(copy->put_Language(language) == S_OK, "an empty condition takes either language");
  Require(SUCCEEDED(copy->SetXmlString(static_cast<StringOptionsConstants>(kCore), tk::com::Bstr(written))), what);
  Require(Network(Xml(copy.Get(), kCore)) == Network(written), what);
}

// The element at `index` of the network's element list, or null.
IUnknown* NthElement(ICondition3* c, size_t index) {
  zem::CCondElemIterator elements(static_cast<zem::CCondition*>(c), true);
  return index < elements.Count() ? elements.Elements()[index]->Unknown() : nullptr;
}

// Undo snapshots carry no symbols (the operand checker gives them back).
constexpr LONG kUndone = kCore | zemXMLNoSymbols;

ConditionConstants LanguageOf(ICondition3* c);

// Pastes `text` (condition XML) at the network's element `index`, as the
// control pastes at its selected element: what the check refuses leaves
// the network; what it accepts is pasted, writes XML that reads back, and
// is undone to the network before.
void PasteAt(ICondition3* c, size_t index, const std::string& text) {
  IUnknown* element = NthElement(c, index);
  if (!element) return;
  tk::com::ComPtr<IClipboardActions> actions;
  // The out pointer is stored when the full expression ends: test it apart.
  if (FAILED(element->QueryInterface(IClipboardActions::iid, actions.PutVoid()))) return;
  if (!actions) return;
  const std::string before = Network(Xml(c, kUndone));
  const LONG format = zem::ZemClipboardFormat(zem::kZemFormatXml);
  const tk::com::Variant payload(text);
  tk::com::Variant none;
  VARIANT_BOOL can = VARIANT_FALSE;
  (void)actions->CanPaste(none, format, payload, zemAppend, &can);
  Require(Network(Xml(c, kUndone)) == before, "a paste check leaves the network");
  tk::com::Variant selection;
  const HRESULT hr = actions->Paste(&selection, format, payload, zemAppend);
  if (!can || hr != S_OK) {
    Require(Network(Xml(c, kUndone)) == before, "a paste that is not done leaves the network");
    return;
  }
  const std::string after = Xml(c, kCore);
  if (!after.empty()) RequireReadsBack(after, LanguageOf(c), "a network pasted into writes XML that reads back");
  tk::com::ComPtr<IZemUndoManager> undo;
  Require(c->get_UndoManager(&undo) == S_OK && undo, "the condition's undo manager");
  Require(undo->Undo(0) == S_OK, "a paste at an element is undone");
  Require(Network(Xml(c, kUndone)) == before, "undoing a paste at an element gives the network back");
}

ConditionConstants LanguageOf(ICondition3* c) {
  ConditionConstants language = zemKOP;
  (void)c->get_Language(&language);
  return language;
}

void SwitchLanguage(ICondition3* c) {
  const ConditionConstants from = LanguageOf(c);
  const ConditionConstants to = from == zemKOP ? zemFUP : zemKOP;
  const std::string before = Network(Xml(c, kUndone));
  VARIANT_BOOL can = VARIANT_FALSE;
  Require(c->CanSwitchLanguageTo(to, &can) == S_OK, "the language trial answers");
  Require(Network(Xml(c, kUndone)) == before, "the language trial leaves the network");
  const HRESULT hr = c->put_Language(to);
  if (!can || FAILED(hr)) {
    Require(!can == FAILED(hr), "the language trial and the switch agree");
    Require(LanguageOf(c) == from, "a refused switch keeps the language");
    Require(Network(Xml(c, kUndone)) == before, "a refused switch keeps the network");
    return;
  }
  Require(LanguageOf(c) == to, "a switch changes the language");
  const std::string switched = Xml(c, kCore);
  if (!switched.empty()) RequireReadsBack(switched, to, "a switched network writes XML that reads back");
}

void RemoveEach(ICondition3* c) {
  const std::string before = Xml(c, kUndone);
  tk::com::ComPtr<IZemUndoManager> undo;
  Require(c->get_UndoManager(&undo) == S_OK && undo, "the condition's undo manager");
  for (size_t i = 0; i < 12; ++i) {
    IUnknown* element = NthElement(c, i);
    if (!element) return;
    tk::com::Variant selection;
    selection.vt = VT_ARRAY | VT_UNKNOWN;
    selection.parray = SafeArrayCreateVector(VT_UNKNOWN, 0, 1);
    if (!selection.parray) return;
    LONG at = 0;
    SafeArrayPutElement(selection.parray, &at, element);
    VARIANT_BOOL can = VARIANT_FALSE;
    if (c->CanRemoveMany(selection, &can) != S_OK || !can) continue;
    if (c->RemoveMany(selection) != S_OK) {
      Require(Network(Xml(c, kUndone)) == Network(before), "a removal that is not done leaves the network");
      continue;
    }
    const std::string after = Xml(c, kCore);
    if (!after.empty()) RequireReadsBack(after, LanguageOf(c), "the network left by a removal writes XML that reads back");
    Require(undo->Undo(0) == S_OK, "a removal is undone");
    Require(Network(Xml(c, kUndone)) == Network(before), "undoing a removal gives the network back");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  if (size == 0) return 0;
  const LONG options = (data[0] & 1 ? zemXMLShortForm : 0) | (data[0] & 2 ? zemXMLCoreOnly : 0);
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  Paste(text, data[0]);

  tk::com::ComPtr<ICondition3> c;
  if (FAILED(zem::CCondition::Create(ICondition3::iid, c.PutVoid()))) return 0;
  const ConditionConstants language = data[0] & 16 ? zemFUP : zemKOP;
  if (c->put_Language(language) != S_OK) std::abort();
  const std::string seed =
      "<DC Co=\"\"><Z9><A N=\"=\"><LI><C><O N=\"E1\"/></C></LI><I><O N=\"A1\"/></I></A></Z9></DC>";
  if (FAILED(c->SetXmlString(static_cast<StringOptionsConstants>(zemXMLShortForm | zemXMLCoreOnly),
                             tk::com::Bstr(seed))))
    std::abort();
  const std::string before = Xml(c.Get(), 0);
  if (FAILED(c->SetXmlString(static_cast<StringOptionsConstants>(options), tk::com::Bstr(text)))) {
    if (Xml(c.Get(), 0) != before) tkfuzz::Fail("a refused text changed the condition");
    return 0;
  }
  tk::com::Bstr boolText;
  (void)c->GetBoolString(zemNewForms, &boolText);
  const std::string written = Xml(c.Get(), kCore);
  if (written.empty()) return 0;
  RequireReadsBack(written, language, "an accepted network writes XML that reads back to the same text");
  RemoveEach(c.Get());
  // The seed network takes the text at one of its elements.
  if (data[0] & 64) {
    tk::com::ComPtr<ICondition3> host;
    // (the smart pointer is filled at the end of the statement)
    const HRESULT made = zem::CCondition::Create(ICondition3::iid, host.PutVoid());
    if (SUCCEEDED(made) && host->put_Language(language) == S_OK &&
        SUCCEEDED(host->SetXmlString(static_cast<StringOptionsConstants>(zemXMLShortForm | zemXMLCoreOnly),
                                     tk::com::Bstr(seed))))
      for (size_t i = 0; i < 3; ++i) PasteAt(host.Get(), i, text);
  }
  if (data[0] & 32) SwitchLanguage(c.Get());
  return 0;
}
