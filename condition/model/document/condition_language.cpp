// The language of a condition: switching a network between LAD and FBD
// (the network is written as core XML and read by the reader of the other
// language), the trial whether it can be switched, and the online states
// kept across both.
#include <string>

#include "condition/model/document/condition.h"
#include "condition/model/elements/element_iterator.h"
#include "condition/model/elements/fup_elements.h"
#include "condition/model/elements/operand.h"

namespace zem {

using tk::com::ComPtr;

namespace {

// Restores a flag of the condition when the conversion is over.
class FlagScope {
 public:
  FlagScope(bool& flag, bool value) : flag_(flag), old_(flag) { flag_ = value; }
  ~FlagScope() { flag_ = old_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
  bool old_;
};

bool IsPlaceholderText(const CCondition& c, const std::string& text) {
  return text.find_first_not_of(' ') == std::string::npos || text == c.DefaultBinOpndText() ||
         text == c.DefaultOpndText() || text == c.DefaultNotRequiredOpndText();
}

}  // namespace

HRESULT CCondition::put_Language(ConditionConstants newVal) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (newVal == language_) return S_OK;
    if (newVal != zemFUP && newVal != zemKOP) return E_INVALIDARG;
    ComPtr<CCondition> keepAlive(this);  // a sink may drop the last reference
    const HRESULT result = ConvertNetwork(newVal, false);
    FireContentChanged();
    if (SUCCEEDED(result)) FireLanguageChanged();
    if (workMode_ == zemOnline) FireOnlineStateChanged();
    return result;
  });
}

HRESULT CCondition::CanSwitchLanguageTo(ConditionConstants desiredLanguage, VARIANT_BOOL* pbYesNo) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (clone_) return E_ACCESSDENIED;
    if (!pbYesNo) return Error("Null pointer assignment!", E_POINTER);
    *pbYesNo = VARIANT_FALSE;
    if (workMode_ == zemOnline) return S_OK;
    if (desiredLanguage == language_ || !start_) {
      *pbYesNo = VARIANT_TRUE;
      return S_OK;
    }
    if (desiredLanguage != zemFUP && desiredLanguage != zemKOP) return S_OK;
    const HRESULT result = ConvertNetwork(desiredLanguage, true);
    *pbYesNo = result == S_OK ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

// The network is written as core XML with ids and read in `language`. A
// change keeps the new network, or, when the reader of the new language
// refuses it, reads the text back in the old language; a trial always reads
// it back. The online states go with the ids. Answers the result of the
// read in `language` (S_OK for an empty condition).
HRESULT CCondition::ConvertNetwork(ConditionConstants language, bool trial) {
  const ConditionConstants old = language_;
  options_.XmlSymbols = 0;
  options_.XmlIDs = 1;
  options_.XmlCoreOnly = 1;
  options_.XmlShortForm = 0;
  // The trial reads silently and runs no syntax check.
  FlagScope suspended(syntaxCheckSuspended_, trial || syntaxCheckSuspended_);
  FlagScope quiet(inUndo_, trial || inUndo_);
  // An empty condition only changes its language.
  if (!start_) {
    if (!trial) language_ = language;
    return S_OK;
  }
  std::string xml;
  // A network that writes no XML (links that make no tree or run in a
  // circle) is not converted: it keeps its language.
  if (FAILED(WriteXml(&xml))) return E_FAIL;
  language_ = language;
  SaveOnlineStates();
  const HRESULT result = ReadXmlWithOptions(xml, options_.Get(), false);
  if (trial || FAILED(result)) {
    language_ = old;
    // A network that does not read back keeps the language it is in: the
    // new one when the first read installed it.
    if (FAILED(ReadXmlWithOptions(xml, options_.Get(), false)) && SUCCEEDED(result)) language_ = language;
  }
  RestoreOnlineStates();
  if (trial && language_ == zemKOP && startPart_ && !KopTreeRoot()) {
    // No event follows a trial: the kept tree is rebuilt quietly.
    kopTree_ = CKopTree(true).Build(startPart_, KopRowEnd(startPart_));
  }
  return result;
}

void CCondition::SaveOnlineStates() {
  savedOnlineStates_.clear();
  savedOnlineTexts_.clear();
  if (workMode_ != zemOnline) return;
  for (const auto& [id, face] : index_) {
    const CElement* e = ElementOf(face);
    if (!e) continue;
    savedOnlineStates_[id] = e->OnlineSelf();
    if (!e->OnlineString().empty()) savedOnlineTexts_[id] = e->OnlineString();
  }
}

void CCondition::RestoreOnlineStates() {
  for (CElement* e : CCondElemIterator(this)) e->ResetOnlineState();
  if (workMode_ == zemOnline) {
    for (const auto& [id, face] : index_) {
      CElement* e = ElementOf(face);
      if (!e) continue;
      const auto state = savedOnlineStates_.find(id);
      e->SetOnlineStateSelf(state == savedOnlineStates_.end() ? 0 : state->second);
      if (const auto text = savedOnlineTexts_.find(id); text != savedOnlineTexts_.end())
        e->SetOnlineString(text->second);
    }
    // After the saved states: an operand new to the network has none, and
    // a placeholder input stays powered as the next status values say.
    MarkFupPlaceholderInputs();
    UpdatePowerFlow();
  }
  savedOnlineStates_.clear();
  savedOnlineTexts_.clear();
}

void CCondition::MarkFupPlaceholderInputs() {
  if (language_ != zemFUP) return;
  for (CElement* e : CCondElemIterator(this, true)) {
    const ElementConstants base = e->GetBaseType();
    if (base != zemTargetElement && base != zemFunctionElement && base != zemMidlineElement) continue;
    auto* box = dynamic_cast<CFupBoxImpl*>(e);
    CFupConnect* first = box ? box->Input(1) : nullptr;
    COperand* op = first && !first->IsConnected() ? first->Operand() : nullptr;
    if (op && IsPlaceholderText(*this, op->Text())) op->SetOnlineStateSelf(zemActiveOnlState);
  }
}

}  // namespace zem
