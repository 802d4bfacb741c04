// Condition texts of the earlier condition family ("head := expression") as
// the editor and the version-1/2 control hand them to a condition object, in
// LAD or FBD as the first byte selects; the rest is the text. A refused text
// leaves the condition's text and language as they were and reports no
// change; an accepted one reports one change, and its written text (unless
// the network has no text form), read into a new condition of the same
// language, is accepted, gives the same network and is written the same
// again.
#include <cstdint>
#include <optional>
#include <string>

#include "condition/model/com/cond_server.h"
#include "condition/model/include/cond_server_interfaces.h"
#include "condition/model/include/zem_interfaces.h"
#include "condition/model/module/zem_resources.h"
#include "fuzz/fuzz_support.h"
#include "platform/com/bstr.h"
#include "platform/com/com.h"

namespace {

using tkfuzz::Require;
namespace cs = condserver;

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  ::setenv("TK_REGISTRY", (tkfuzz::ScratchDir("cond_server_text") / "registry.db").c_str(), 1);
  zem::RegisterZemXmlResources();
}

// Counts the content changes the condition reports.
class Changes final : public tk::com::ComObject<cs::_IConditionEvents2> {
 public:
  HRESULT ContentChanged() override {
    ++count;
    return S_OK;
  }
  HRESULT LanguageChanged() override {
    ++languageChanges;
    return S_OK;
  }
  HRESULT OnlineStateChanged() override { return S_OK; }
  HRESULT SyntaxCheckFinished() override { return S_OK; }
  HRESULT ReportProblem(LONG) override { return S_OK; }
  HRESULT ContentChanging() override { return S_OK; }
  int count = 0;
  int languageChanges = 0;
};

tk::com::ComPtr<cs::ICondition> NewCondition(LONG language) {
  tk::com::ComPtr<cs::ICondition> c;
  const HRESULT made = zem::CCondServer::Create(cs::ICondition::iid, c.PutVoid());
  if (FAILED(made) || !c) tkfuzz::Fail("make a condition");
  if (language != cs::condKop) Require(SUCCEEDED(c->put_Language(language)), "switch a new condition to FBD");
  return c;
}

// The condition's text; none when its network has no text form (an operand
// the text cannot quote), which the condition reports as a failure.
std::optional<std::string> Read(cs::ICondition* c) {
  tk::com::Bstr text;
  if (FAILED(c->GetText(0, &text))) return std::nullopt;
  return tk::com::BstrToUtf8(text);
}

// The condition's network as condition XML without element ids.
std::string Network(cs::ICondition* c) {
  tk::com::Bstr xml;
  Require(SUCCEEDED(static_cast<zem::CCondServer*>(c)->Inner()->GetXmlString(zemXMLNoIDs, &xml)),
          "a condition writes its network");
  return tk::com::BstrToUtf8(xml);
}

LONG Language(cs::ICondition* c) {
  LONG language = -1;
  Require(SUCCEEDED(c->get_Language(&language)), "a condition tells its language");
  return language;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Setup();
  if (size == 0) return 0;
  const LONG language = data[0] & 1 ? cs::condFup : cs::condKop;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  tk::com::ComPtr<cs::ICondition> c = NewCondition(language);
  Require(SUCCEEDED(c->SetText(0, tk::com::Bstr("Verriegelung ( C ) := E1.0 AND (M2.0 OR NOT M2.1)"))),
          "the starting text reads");
  const std::optional<std::string> before = Read(c.Get());
  Require(before.has_value(), "the starting text writes");

  auto changes = tk::com::MakeComObject<Changes>();
  tk::com::ComPtr<IConnectionPointContainer> container;
  tk::com::ComPtr<IConnectionPoint> point;
  DWORD cookie = 0;
  Require(SUCCEEDED(c->QueryInterface(IConnectionPointContainer::iid, container.PutVoid())),
          "a condition has events");
  Require(SUCCEEDED(container->FindConnectionPoint(cs::_IConditionEvents2::iid, &point)) &&
              SUCCEEDED(point->Advise(static_cast<cs::_IConditionEvents2*>(changes.Get()), &cookie)),
          "listen to the condition");

  const HRESULT hr = c->SetText(0, tk::com::Bstr(text));
  Require(Language(c.Get()) == language && changes->languageChanges == 0, "a text keeps the language");
  if (FAILED(hr)) {
    Require(Read(c.Get()) == before, "a refused text leaves the condition as it was");
    Require(changes->count == 0, "a refused text reports no change");
  } else {
    Require(changes->count == 1, "an accepted text reports one change");
    if (const std::optional<std::string> written = Read(c.Get())) {
      tk::com::ComPtr<cs::ICondition> again = NewCondition(language);
      Require(SUCCEEDED(again->SetText(0, tk::com::Bstr(*written))), "a written text reads back");
      Require(Read(again.Get()) == written, "a written text reads back the same");
      Require(Network(again.Get()) == Network(c.Get()), "a written text reads back to the same network");
    }
  }
  point->Unadvise(cookie);
  return 0;
}
