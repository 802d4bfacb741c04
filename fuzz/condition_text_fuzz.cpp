// Reads arbitrary bytes as a condition text (bool string) into a LAD or an
// FBD condition, as the first byte selects, together with the string
// options of the write-back. A refused text must leave the condition's
// network as it was. An accepted one is written back under the options and
// read into a new condition of the same language: that must succeed, build
// the same network (the same XML) and, without identifiers (a LAD box takes
// a new one), write the same text again.
#include <cstdint>
#include <string>

#include "condition/model/document/condition.h"
#include "condition/model/elements/element.h"
#include "condition/model/elements/element_iterator.h"
#include "condition/model/module/zem_resources.h"
#include "condition/model/text/cond_text_lexer.h"
#include "fuzz/fuzz_support.h"
#include "platform/com/bstr.h"

namespace {

using tkfuzz::Require;

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  ::setenv("TK_REGISTRY", (tkfuzz::ScratchDir("condition_text") / "registry.db").c_str(), 1);
  zem::RegisterZemXmlResources();
}

constexpr LONG kCore = zemXMLShortForm | zemXMLCoreOnly | zemXMLNoIDs;

std::string Xml(ICondition3* c) {
  tk::com::Bstr text;
  if (FAILED(c->GetXmlString(static_cast<StringOptionsConstants>(kCore), &text))) return "<none>";
  return tk::com::BstrToUtf8(text);
}

tk::com::ComPtr<ICondition3> NewCondition(ConditionConstants language) {
  tk::com::ComPtr<ICondition3> c;
  if (FAILED(zem::CCondition::Create(ICondition3::iid, c.PutVoid()))) return c;
  if (language != zemKOP && FAILED(c->put_Language(language))) c = nullptr;
  return c;
}

zem::CCondition* Impl(ICondition3* c) { return static_cast<zem::CCondition*>(c); }

// The text form has one target (the LAD writer refuses more).
bool OneTarget(ICondition3* c) {
  const zem::CCondElemIterator elements(Impl(c), true);
  int targets = 0;
  for (const zem::CElement* e : elements) targets += e->GetBaseType() == zemTargetElement;
  return targets <= 1;
}

// The condition's text under `options`: through GetBoolString in LAD, the
// condition's writer in FBD. Empty when there is none.
std::string Write(ICondition3* c, ConditionConstants language, LONG options) {
  if (language == zemKOP) {
    tk::com::Bstr text;
    if (FAILED(c->GetBoolString(static_cast<StringOptionsConstants>(options), &text))) return {};
    return tk::com::BstrToUtf8(text);
  }
  Impl(c)->Options().Set(options);
  std::string out;
  if (FAILED(Impl(c)->WriteText(&out))) return {};
  return out;
}

}  // namespace

// Condition texts are short: longer inputs only slow the campaign down (the
// seed of the text size limit is longer and runs in the replay).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  tkfuzz::DefaultMaxLen(argc, argv, 1024);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  if (size == 0) return 0;
  const std::uint8_t selector = data[0];
  const ConditionConstants language = selector & 1 ? zemFUP : zemKOP;
  const LONG options = zemNewForms | zemTypedCMPs | (selector & 2 ? zemShortOPs : 0) | (selector & 4 ? zemIDs : 0) |
                       (selector & 8 ? zemLongParams : 0) | (selector & 16 ? zemSymbols : 0);
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  tk::com::ComPtr<ICondition3> c = NewCondition(language);
  if (!c) return 0;
  if (FAILED(Impl(c.Get())->ParseText("COIL ( S, q ) := a AND (b OR c)"))) tkfuzz::Fail("the seed network reads");
  // The seed network's XML in each language, written once: it is the same
  // for every input.
  static std::string* const seed = new std::string[2];
  std::string& before = seed[language == zemKOP ? 0 : 1];
  if (before.empty()) before = Xml(c.Get());
  zem::CondTextDiagnostic diagnostic;
  if (FAILED(Impl(c.Get())->ParseText(text, &diagnostic))) {
    Require(diagnostic.problem != zem::CondTextProblem::kNone, "a refused text names its problem");
    Require(Xml(c.Get()) == before, "a refused text leaves the network as it was");
    return 0;
  }
  // No text form: several targets, or texts that would not read back
  // (GetBoolString refuses both).
  if (!OneTarget(c.Get()) || !Impl(c.Get())->BoolStringWritable()) return 0;
  const std::string written = Write(c.Get(), language, options);
  if (written.empty()) return 0;  // no text form (preconnected box, no network, unquotable operand)
  const std::string xml = Xml(c.Get());
  tk::com::ComPtr<ICondition3> again = NewCondition(language);
  if (!again) return 0;
  Require(SUCCEEDED(Impl(again.Get())->ParseText(written)), "a written text reads back");
  Require(Xml(again.Get()) == xml, "a written text reads back into the same network");
  if (!(options & zemIDs)) Require(Write(again.Get(), language, options) == written, "a read text writes the same");
  return 0;
}
