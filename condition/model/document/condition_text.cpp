// The condition text (bool string) input of the condition: SetBoolString
// and the text parse that replaces the network.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "condition/model/com/com_guard.h"
#include "condition/model/document/condition.h"
#include "condition/model/elements/element_iterator.h"
#include "condition/model/elements/operand.h"
#include "condition/model/model_helpers.h"
#include "condition/model/text/cond_text_parser.h"
#include "condition/model/text/cond_text_writer.h"
#include "platform/com/bstr.h"

namespace zem {

namespace {

using detail::kNoAsciiString;
using detail::kOnlineReadOnly;
using detail::kStructureLocked;
constexpr char kConditionStringError[] = "error in condition string";

}  // namespace

// Empty text drops the network and succeeds without running the parser; any other text is built
// into local `root` and `elements`, and the current network is replaced only once the whole text
// has parsed.
HRESULT CCondition::ParseText(const std::string& text, CondTextDiagnostic* diagnostic) {
  if (diagnostic) *diagnostic = {};
  if (text.empty()) {
    DropNetwork();
    index_.clear();
    return S_OK;
  }
  CModelFactory* factory = ModelFactory();
  // This exit comes before `index_` is moved away, so a missing factory leaves the condition as it
  // was.
  if (!factory) return E_FAIL;
  // The new network is numbered from a cleared index (provisional ids from
  // -1 on); the old network and its index come back when the text fails.
  std::multimap<LONG, IConditionElement*> kept = std::move(index_);
  // A moved-from multimap has unspecified contents, so only this clear guarantees an empty index
  // for the parse.
  index_.clear();
  CConditionTextParser parser;
  CElement* root = nullptr;
  std::vector<tk::com::ComPtr<IUnknown>> elements;
  const HRESULT hr = parser.Parse(text, factory, &root, &elements, diagnostic);
  if (FAILED(hr)) {
    index_ = std::move(kept);
    return hr;
  }
  SetNetwork(std::move(elements), root);
  (void)CheckSyntax(nullptr);
  // The syntax check's result is ignored: text that parses is accepted even if the check objects
  // to it.
  return S_OK;
}

HRESULT CCondition::SetBoolString(BSTR newVal) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (clone_) return E_ACCESSDENIED;
    if (workMode_ == zemOnline) return Error(kOnlineReadOnly, E_FAIL);
    if (IsStructureLocked()) return Error(kStructureLocked, E_FAIL);
    if (language_ != zemKOP) return Error(kNoAsciiString, E_FAIL);
    const HRESULT hr = ParseText(tk::com::BstrToUtf8(newVal));
    if (FAILED(hr)) FireReportProblem(zemLangKop, "", 0);
    // Fires on failure too, after the problem report and before the error is returned, although
    // the old network is still in place.
    FireContentChanged();
    if (FAILED(hr)) return Error(kConditionStringError, hr);
    return S_OK;
  });
}

bool CCondition::BoolStringWritable() {
  // Exactly `kMaxElements` still passes; one more is refused, in line with the parser's limit.
  if (HeldElementCount() > CConditionTextParser::kMaxElements) return false;
  if (!IsHashQuotable(defaultBinOpndText_)) return false;
  const CCondElemIterator elements(this, false);
  for (const CElement* e : elements) {
    const COperand* operand = e ? e->AsOperand() : nullptr;
    if (!operand) continue;
    for (const std::string* text : {&operand->Text(), &operand->Symbol()})
      if (!IsHashQuotable(*text)) return false;
    // Checked besides the stored text and symbol, since this call may yield a different string;
    // one unquotable form refuses the whole condition.
    if (!IsHashQuotable(operand->GetAbsoluteOrText())) return false;
  }
  return true;
}

}  // namespace zem
