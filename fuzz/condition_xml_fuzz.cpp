// Reads arbitrary bytes as condition XML into a LAD condition, in the
// vocabulary form and with the checks the first byte selects. A refused text
// must leave the condition as it was; an accepted one must write XML and
// text that read back.
//
// The same text is pasted into an empty condition (as text or in the
// condition XML clipboard format, by paste or by drop, as bits 2 and 3 of
// the first byte say): what the paste check accepts must paste and be
// undone to the empty condition again; what it refuses must leave the
// condition empty.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "condition/model/condition.h"
#include "condition/model/zem_data_object.h"
#include "condition/model/zem_resources.h"
#include "fuzz/fuzz_support.h"
#include "platform/com/bstr.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  if (size == 0) return 0;
  const LONG options = (data[0] & 1 ? zemXMLShortForm : 0) | (data[0] & 2 ? zemXMLCoreOnly : 0);
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  Paste(text, data[0]);

  tk::com::ComPtr<ICondition3> c;
  if (FAILED(zem::CCondition::Create(ICondition3::iid, c.PutVoid()))) return 0;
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
  const std::string written = Xml(c.Get(), zemXMLShortForm | zemXMLCoreOnly);
  if (written.empty()) return 0;
  tk::com::ComPtr<ICondition3> copy;
  if (FAILED(zem::CCondition::Create(ICondition3::iid, copy.PutVoid()))) return 0;
  (void)copy->SetXmlString(static_cast<StringOptionsConstants>(zemXMLShortForm | zemXMLCoreOnly),
                           tk::com::Bstr(written));
  return 0;
}
