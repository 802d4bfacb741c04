// Reads arbitrary bytes as condition XML into an FBD condition, in the
// vocabulary form and with the checks the first byte selects. A refused text
// must leave the condition as it was; an accepted one must write XML that
// reads back to the same text. Then the network is switched to LAD: the
// trial must answer what the switch does, a refused switch must leave the
// FBD network as it was, and a network that came to LAD must be written
// as LAD XML.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "condition/model/document/condition.h"
#include "condition/model/module/zem_resources.h"
#include "fuzz/fuzz_support.h"
#include "platform/com/bstr.h"

namespace {

using tkfuzz::Require;

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  ::setenv("TK_REGISTRY", (tkfuzz::ScratchDir("condition_fup_xml") / "registry.db").c_str(), 1);
  zem::RegisterZemXmlResources();
}

// Without ids: elements read without one get provisional ids.
constexpr LONG kCore = zemXMLShortForm | zemXMLCoreOnly | zemXMLNoIDs;
// A switch carries no symbols (the operand checker gives them back).
constexpr LONG kSwitched = kCore | zemXMLNoSymbols;

std::string Xml(ICondition3* c, LONG options) {
  tk::com::Bstr text;
  (void)c->GetXmlString(static_cast<StringOptionsConstants>(options), &text);
  return tk::com::BstrToUtf8(text);
}

// The network of a document written in kCore, with the branch points' ids
// (numbered anew by each LAD read) blanked.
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

tk::com::ComPtr<ICondition3> NewCondition(ConditionConstants language) {
  tk::com::ComPtr<ICondition3> c;
  if (FAILED(zem::CCondition::Create(ICondition3::iid, c.PutVoid()))) return nullptr;
  if (FAILED(c->put_Language(language))) std::abort();
  return c;
}

// Reads `written` into a new FBD condition; requires it to be read and
// written again to the same network.
void RequireReadsBack(const std::string& written, const char* what) {
  tk::com::ComPtr<ICondition3> copy = NewCondition(zemFUP);
  if (!copy) return;
  Require(SUCCEEDED(copy->SetXmlString(static_cast<StringOptionsConstants>(kCore), tk::com::Bstr(written))), what);
  Require(Network(Xml(copy.Get(), kCore)) == Network(written), what);
}

ConditionConstants LanguageOf(ICondition3* c) {
  ConditionConstants language = zemKOP;
  (void)c->get_Language(&language);
  return language;
}

void SwitchToLad(ICondition3* c) {
  const std::string before = Network(Xml(c, kSwitched));
  VARIANT_BOOL can = VARIANT_FALSE;
  Require(c->CanSwitchLanguageTo(zemKOP, &can) == S_OK, "the language trial answers");
  Require(Network(Xml(c, kSwitched)) == before, "a language trial leaves the network");
  Require(LanguageOf(c) == zemFUP, "a language trial leaves the language");
  const HRESULT hr = c->put_Language(zemKOP);
  Require(SUCCEEDED(hr) == (can == VARIANT_TRUE), "the trial answers what the switch does");
  if (FAILED(hr)) {
    Require(LanguageOf(c) == zemFUP, "a refused switch keeps the language");
    Require(Network(Xml(c, kSwitched)) == before, "a refused switch keeps the network");
    return;
  }
  Require(LanguageOf(c) == zemKOP, "a switch changes the language");
  // Whether LAD XML reads back is the LAD reader's and writer's matter,
  // which the condition_xml target tries.
  Require(!Xml(c, kCore).empty(), "a switched network writes LAD XML");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  if (size == 0) return 0;
  const LONG options = (data[0] & 1 ? zemXMLShortForm : 0) | (data[0] & 2 ? zemXMLCoreOnly : 0);
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  tk::com::ComPtr<ICondition3> c = NewCondition(zemFUP);
  if (!c) return 0;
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
  const std::string written = Xml(c.Get(), kCore);
  if (written.empty()) return 0;
  RequireReadsBack(written, "an accepted network writes XML that reads back to the same text");
  SwitchToLad(c.Get());
  return 0;
}
