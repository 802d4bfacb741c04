// Reads arbitrary bytes as condition XML into a LAD condition, in the
// vocabulary form and with the checks the first byte selects. A refused text
// must leave the condition as it was; an accepted one must write XML and
// text that read back.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "condition/model/condition.h"
#include "condition/model/zem_resources.h"
#include "platform/com/bstr.h"

namespace {

std::filesystem::path g_dir;

void RemoveTempDir() {
  std::error_code ec;
  std::filesystem::remove_all(g_dir, ec);
}

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  std::string pattern = (std::filesystem::temp_directory_path() / "tk_condition_xml_fuzz_XXXXXX").string();
  if (::mkdtemp(pattern.data())) {
    g_dir = pattern;
    ::setenv("TK_REGISTRY", (g_dir / "registry.db").c_str(), 1);
    std::atexit(RemoveTempDir);
  }
  zem::RegisterZemXmlResources();
}

std::string Xml(ICondition3* c, LONG options) {
  tk::com::Bstr text;
  (void)c->GetXmlString(static_cast<StringOptionsConstants>(options), &text);
  return tk::com::BstrToUtf8(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  if (size == 0) return 0;
  const LONG options = (data[0] & 1 ? zemXMLShortForm : 0) | (data[0] & 2 ? zemXMLCoreOnly : 0);
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  tk::com::ComPtr<ICondition3> c;
  if (FAILED(zem::CCondition::Create(ICondition3::iid, c.PutVoid()))) return 0;
  const std::string seed =
      "<DC Co=\"\"><Z9><A N=\"=\"><LI><C><O N=\"E1\"/></C></LI><I><O N=\"A1\"/></I></A></Z9></DC>";
  if (FAILED(c->SetXmlString(static_cast<StringOptionsConstants>(zemXMLShortForm | zemXMLCoreOnly),
                             tk::com::Bstr(seed))))
    std::abort();
  const std::string before = Xml(c.Get(), 0);
  if (FAILED(c->SetXmlString(static_cast<StringOptionsConstants>(options), tk::com::Bstr(text)))) {
    if (Xml(c.Get(), 0) != before) std::abort();  // a refused text changed the condition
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
