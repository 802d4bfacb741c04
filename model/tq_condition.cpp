#include "model/tq_condition.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <set>

#include "front/compiler_front.h"
#include "front/message_numbers.h"
#include "front/tq_error.h"
#include "model/kop.h"
#include "model/model_common.h"
#include "model/model_doc.h"
#include "model/node.h"
#include "model/step.h"
#include "platform/base/not_built.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/connection.h"
#include "platform/resources/language_resources.h"

using condserver::ICondition;
using tk::com::ComPtr;

namespace {

// The condition object may live in another server: in-process server,
// in-process handler or local server.
constexpr DWORD kConditionContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

// Settings the editor gives every condition object.
constexpr LONG kEditMode = condserver::condEdit;
constexpr LONG kNoLock = 0;
constexpr LONG kMaxElements = 32;
constexpr LONG kMaxOperandLength = 512;

using model_detail::kCmdPaste;
using model_detail::kContextMenu;

std::string TextOrEmpty(BSTR b) { return b ? tk::com::BstrToUtf8(b) : std::string(); }
BSTR NewBstr(const std::string& s) { return tk::com::Utf8ToBstr(s); }

// Fills an out-text with a new BSTR (the caller frees it).
void PutText(BSTR* out, const std::string& s) { *out = NewBstr(s); }

HRESULT Advise(IUnknown* source, REFIID iid, IUnknown* sink, DWORD& cookie) {
  cookie = 0;
  if (!source) return E_POINTER;
  ComPtr<IConnectionPointContainer> container;
  HRESULT hr = source->QueryInterface(IConnectionPointContainer::iid, container.PutVoid());
  if (FAILED(hr) || !container) return FAILED(hr) ? hr : E_NOINTERFACE;
  ComPtr<IConnectionPoint> point;
  hr = container->FindConnectionPoint(iid, &point);
  if (FAILED(hr) || !point) return FAILED(hr) ? hr : E_FAIL;
  return point->Advise(sink, &cookie);
}

void Unadvise(IUnknown* source, REFIID iid, DWORD& cookie) {
  if (!source || !cookie) return;
  ComPtr<IConnectionPointContainer> container;
  source->QueryInterface(IConnectionPointContainer::iid, container.PutVoid());
  ComPtr<IConnectionPoint> point;
  if (container && SUCCEEDED(container->FindConnectionPoint(iid, &point)) && point) point->Unadvise(cookie);
  cookie = 0;
}

// Says on stderr, once per text, what the editor has not built yet.
void SayNotBuilt(const char* what) {
  static std::mutex& lock = *new std::mutex;
  static std::set<std::string>& said = *new std::set<std::string>;
  std::lock_guard<std::mutex> guard(lock);
  if (said.insert(what).second) std::fprintf(stderr, "condition wrapper: %s\n", what);
}

// Runs an event handler; what the editor has not built yet is said and
// answered E_NOTIMPL, nothing else leaves the handler.
template <class F>
HRESULT Entry(F f) noexcept {
  try {
    f();
    return S_OK;
  } catch (const CNotBuiltError& e) {
    SayNotBuilt(e.what());
    return E_NOTIMPL;
  } catch (...) {
    return E_FAIL;
  }
}

std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const size_t last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

}  // namespace

std::string UnwrapOperandMarks(const std::string& text) {
  if (text.size() < 4 || text.compare(0, 2, "#\"") != 0) return text;
  const size_t close = text.find("\"#", 2);
  if (close == std::string::npos || close + 2 != text.size()) return text;
  return text.substr(2, close - 2);
}

// ---- the operands of a condition --------------------------------------------------

CConditionOperandsIterator::CConditionOperandsIterator(CKop* condition) {
  Fill(condition ? condition->ConditionObject() : nullptr);
}

CConditionOperandsIterator::CConditionOperandsIterator(CTqCondition* wrapper) {
  Fill(wrapper ? wrapper->ConditionObject() : nullptr);
}

void CConditionOperandsIterator::Fill(ICondition* condition) {
  if (!condition) return;
  ComPtr<condserver::IOperands> operands;
  if (FAILED(condition->get_Operands(&operands)) || !operands) return;
  LONG count = 0;
  if (FAILED(operands->get_Count(&count))) return;
  for (LONG i = 0; i < count; ++i) {
    ComPtr<condserver::IOperand> operand;
    if (SUCCEEDED(operands->get_Item(i, &operand)) && operand) m_operands.push_back(std::move(operand));
  }
}

condserver::IOperand* CConditionOperandsIterator::GetNext(int& position) const {
  condserver::IOperand* operand = GetAt(position);
  if (operand) ++position;
  return operand;
}

condserver::IOperand* CConditionOperandsIterator::GetAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  condserver::IOperand* operand = m_operands[static_cast<size_t>(index)].Get();
  operand->AddRef();
  return operand;
}

int CConditionOperandsIterator::IndexOfElement(LONG element) const {
  for (size_t i = 0; i < m_operands.size(); ++i) {
    ComPtr<condserver::IConditionElement> e;
    LONG id = 0;
    if (SUCCEEDED(m_operands[i]->get_Element(&e)) && e && SUCCEEDED(e->get_ID(&id)) && id == element)
      return static_cast<int>(i);
  }
  return -1;
}

// ---- the wrapper -------------------------------------------------------------------

CTqCondition::CTqCondition(CKop* owner) : m_owner(owner) {}

CTqCondition::~CTqCondition() { Disconnect(); }

CModelDoc* CTqCondition::Document() const { return m_owner ? m_owner->GetDocument() : nullptr; }

LONG CTqCondition::CheckWithFront(COperandCheck (CCompiler::*check)(const std::string&), BSTR operand, BSTR* text,
                                  BSTR* comment) const {
  CCompiler* front = Front();
  if (!front) return -1;
  try {
    const COperandCheck answer = (front->*check)(UnwrapOperandMarks(TextOrEmpty(operand)));
    PutText(text, answer.text);
    PutText(comment, answer.alternative);
    return answer.code;
  } catch (...) {
    return -1;
  }
}

CCompiler* CTqCondition::Front() const {
  CModelDoc* doc = Document();
  return doc ? doc->Services().CompileFront().GetCompiler() : nullptr;
}

// ---- the condition classes ------------------------------------------------------------

struct CConditionClassScope::CKept {
  struct CFactory {
    CLSID clsid;
    DWORD context;
    ComPtr<IClassFactory> factory;
  };
  std::vector<CFactory> factories;
};

namespace {

// The kept factories of this thread's outermost scope; null outside one.
thread_local CConditionClassScope::CKept* t_kept = nullptr;
thread_local int t_scopes = 0;

}  // namespace

CConditionClassScope::CConditionClassScope() {
  if (t_scopes++ == 0) {
    m_kept = std::make_unique<CKept>();
    t_kept = m_kept.get();
  }
}

CConditionClassScope::~CConditionClassScope() {
  if (--t_scopes == 0) t_kept = nullptr;
}

HRESULT CreateConditionClassObject(REFCLSID clsid, DWORD context, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!t_kept) return CoCreateInstance(clsid, nullptr, context, iid, object);
  auto& factories = t_kept->factories;
  auto it = std::find_if(factories.begin(), factories.end(),
                         [&](const auto& f) { return f.clsid == clsid && f.context == context; });
  if (it == factories.end()) {
    ComPtr<IClassFactory> factory;
    const HRESULT hr = CoGetClassObject(clsid, context, nullptr, IClassFactory::iid, factory.PutVoid());
    if (FAILED(hr)) return hr;
    if (!factory) return E_NOINTERFACE;
    it = factories.insert(factories.end(), {clsid, context, std::move(factory)});
  }
  return it->factory->CreateInstance(nullptr, iid, object);
}

BOOL CTqCondition::CreateConditionObject() {
  if (m_condition) return TRUE;
  void* raw = nullptr;
  if (FAILED(CreateConditionClassObject(condserver::CLSID_Condition, kConditionContext, ICondition::iid,
                                        &raw)) ||
      !raw) {
    return FALSE;
  }
  m_condition.Attach(static_cast<ICondition*>(raw));
  CModelDoc* doc = Document();
  m_condition->put_Language(doc ? doc->Services().Conditions().GetConditionLanguage() : condserver::condKop);
  m_condition->put_WorkMode(kEditMode);
  m_condition->put_Lock(kNoLock);
  m_condition->put_MaxElementCount(kMaxElements);
  m_condition->put_MaxOperandLength(kMaxOperandLength);
  if (doc) ConnectPropagator(doc->Services().Conditions().GetPropertyPropagator());
  if (SUCCEEDED(m_condition->get_UndoManager(&m_undoManager)) && m_undoManager) {
    Advise(m_undoManager.Get(), condserver::_IUndoEvents::iid, static_cast<condserver::_IUndoEvents*>(this),
           m_undoCookie);
  }
  Advise(m_condition.Get(), condserver::_IConditionEvents2::iid,
         static_cast<condserver::_IConditionEvents2*>(this), m_conditionCookie);
  m_condition->putref_OperandChecker(static_cast<condserver::ICheckOperands*>(this));
  m_condition->put_SymbolicLeading(doc && doc->Services().Conditions().GetOperandPriority() ? VARIANT_TRUE
                                                                                            : VARIANT_FALSE);
  return TRUE;
}

void CTqCondition::ConnectPropagator(std::shared_ptr<IConditionPropagator> propagator) {
  if (!m_condition || propagator == m_propagator) return;
  if (m_propagator) m_propagator->Disconnect(m_condition.Get());
  m_propagator = std::move(propagator);
  if (m_propagator) m_propagator->Connect(m_condition.Get());
}

void CTqCondition::Disconnect() {
  if (m_condition) {
    m_condition->putref_OperandChecker(nullptr);
    Unadvise(m_undoManager.Get(), condserver::_IUndoEvents::iid, m_undoCookie);
    Unadvise(m_condition.Get(), condserver::_IConditionEvents2::iid, m_conditionCookie);
    if (m_propagator) m_propagator->Disconnect(m_condition.Get());
  }
  m_propagator.reset();
  m_operands.reset();
  m_absoluteTexts.clear();
  m_absoluteKept = false;
  m_owner = nullptr;
  m_undoManager.Reset();
  m_condition.Reset();
}

ICondition* CTqCondition::GetConditionObject() const {
  if (m_condition) m_condition->AddRef();
  return m_condition.Get();
}

condserver::IUndoManager* CTqCondition::GetUndoManager() const {
  if (!m_condition) return nullptr;
  condserver::IUndoManager* undo = nullptr;
  if (FAILED(m_condition->get_UndoManager(&undo))) return nullptr;
  return undo;
}

std::unique_ptr<ITqCommand> CTqCondition::CreateUndoCommand() {
  if (!m_undoEnabled) return nullptr;
  CModelDoc* doc = Document();
  if (!doc) return nullptr;
  return doc->Services().Commands().NewCmdZem(this, 0, FALSE);
}

BOOL CTqCondition::SetUndoEnabled(BOOL enabled) {
  const BOOL before = m_undoEnabled;
  m_undoEnabled = enabled;
  return before;
}

CConditionOperandsIterator* CTqCondition::GetOperandsIterator() {
  if (!m_operands) m_operands = std::make_unique<CConditionOperandsIterator>(this);
  return m_operands.get();
}

BOOL CTqCondition::ReadOperandText(int index, int variant, std::string& text) {
  CConditionOperandsIterator* operands = GetOperandsIterator();
  ComPtr<condserver::IOperand> operand;
  operand.Attach(operands->GetAt(index));
  if (!operand) return FALSE;
  tk::com::Bstr answer;
  const HRESULT hr = variant == 1 ? operand->get_Symbolic(&answer) : operand->get_Absolute(&answer);
  if (FAILED(hr)) return FALSE;
  text = answer.Get() ? answer.ToUtf8() : std::string();
  return TRUE;
}

const std::vector<std::string>& CTqCondition::GetAbsoluteOperandTexts() {
  LONG revision = 0;
  const bool known = m_condition && SUCCEEDED(m_condition->get_OperandRevision(&revision));
  if (known && m_absoluteKept && revision == m_absoluteRevision) return m_absoluteTexts;
  m_absoluteTexts.clear();
  m_absoluteKept = false;
  if (!m_condition) return m_absoluteTexts;
  const int count = GetOperandsIterator()->GetCount();
  for (int i = 0; i < count; ++i) {
    if (!ReadOperandText(i, 0, m_absoluteTexts.emplace_back())) {
      m_absoluteTexts.pop_back();
      break;
    }
  }
  m_absoluteKept = known;
  m_absoluteRevision = revision;
  return m_absoluteTexts;
}

// ---- IUnknown -------------------------------------------------------------------------

HRESULT CTqCondition::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid == IUnknown::iid || riid == condserver::_IUndoEvents::iid) {
    *ppv = static_cast<condserver::_IUndoEvents*>(this);
  } else if (riid == condserver::ICheckOperands::iid) {
    *ppv = static_cast<condserver::ICheckOperands*>(this);
  } else if (riid == condserver::_IConditionEvents::iid || riid == condserver::_IConditionEvents2::iid) {
    *ppv = static_cast<condserver::_IConditionEvents2*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

// The count is kept for the COM rules only: the owner deletes the wrapper.
ULONG CTqCondition::AddRef() { return ++m_refs; }
ULONG CTqCondition::Release() { return --m_refs; }

// ---- undo events ------------------------------------------------------------------------

HRESULT CTqCondition::CommandExecuted(LONG record) {
  m_lastUndoRecord = record;
  return Entry([&] {
    CModelDoc* doc = Document();
    IEditCmdHelper* helper = doc ? doc->Services().Conditions().GetEditCmdHelper() : nullptr;
    if (helper && helper->HasOpenCommand()) {
      helper->TakeConditionChange(this);
      return;
    }
    if (!m_undoEnabled || !doc) return;
    std::unique_ptr<ITqCommand> command = doc->Services().Commands().NewCmdZem(this, record, TRUE);
    if (!command) NotBuilt("the change command of conditions (CCmdZem)");
    doc->Services().Commands().DoInCurrentCmdList(std::move(command));
  });
}

// ---- condition events ----------------------------------------------------------------------

HRESULT CTqCondition::ContentChanged() {
  m_operands.reset();
  m_absoluteKept = false;
  return Entry([&] {
    CModelDoc* doc = Document();
    if (!doc || !m_updateOperandTables) return;
    CNode* node = m_owner->GetOwnerNode();
    doc->Services().OperandTables().RefreshOperandTables(*doc, node ? node->FindPrevStep() : nullptr);
  });
}

HRESULT CTqCondition::ContentChanging() {
  return Entry([&] { m_wasEmpty = m_owner && m_owner->IsEmpty() ? TRUE : FALSE; });
}

HRESULT CTqCondition::ReportProblem(LONG code) {
  if (code != condserver::condProblemPaste) return S_OK;
  return Entry([] {
    std::string title = "Einfuegen";
    if (auto menu = tk::resources::AppResources().LoadMenu(kContextMenu)) {
      if (auto text = tk::resources::FindMenuItemText(*menu, kCmdPaste)) title = *text;
    }
    title.erase(std::remove(title.begin(), title.end(), '&'), title.end());
    AUTSetErrorTitle(title.c_str());
    CTqError error(kMsgPasteFailed, 0, 3, "TKR");
  });
}

HRESULT CTqCondition::LanguageChanged() { return S_OK; }
HRESULT CTqCondition::OnlineStateChanged() { return S_OK; }
HRESULT CTqCondition::SyntaxCheckFinished() { return S_OK; }

// ---- operand checks ------------------------------------------------------------------------

HRESULT CTqCondition::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }
HRESULT CTqCondition::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
HRESULT CTqCondition::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }
HRESULT CTqCondition::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return E_NOTIMPL;
}

HRESULT CTqCondition::CheckOperand(BSTR operand, BSTR* text, BSTR* comment, LONG* result) {
  if (!text || !comment || !result) return E_POINTER;
  *result = CheckWithFront(&CCompiler::CheckCondOperand, operand, text, comment);
  return S_OK;
}

HRESULT CTqCondition::CheckCoil(BSTR operand, BSTR coilKind, BSTR* text, BSTR* comment, BSTR* coilKindOut,
                                LONG* result, LONG* coilKindResult) {
  if (!text || !comment || !coilKindOut || !result || !coilKindResult) return E_POINTER;
  if (!Front()) {
    *result = -1;
    *coilKindResult = -1;
    return S_OK;
  }
  *result = CheckWithFront(&CCompiler::CheckCoil, operand, text, comment);
  std::string kind = Trim(TextOrEmpty(coilKind));
  std::transform(kind.begin(), kind.end(), kind.begin(), [](unsigned char c) { return std::toupper(c); });
  if (kind.empty() || kind == "=" || kind == "R" || kind == "S") {
    *coilKindResult = 0;
  } else {
    kind.clear();
    *coilKindResult = 503;
  }
  PutText(coilKindOut, kind);
  return S_OK;
}

HRESULT CTqCondition::CheckComparator(BSTR first, BSTR second, BSTR third, BSTR* firstText, BSTR* firstComment,
                                      BSTR* secondText, BSTR* secondComment, BSTR* comparator,
                                      BSTR* typedComparator, LONG* firstResult, LONG* secondResult,
                                      LONG* comparatorResult, LONG* result) {
  if (!firstText || !firstComment || !secondText || !secondComment || !comparator || !typedComparator ||
      !firstResult || !secondResult || !comparatorResult || !result) {
    return E_POINTER;
  }
  CCompiler* front = Front();
  *firstResult = *secondResult = *comparatorResult = *result = -1;
  if (!front) return S_OK;
  try {
    const CComparatorCheck check = front->CheckComparator(
        UnwrapOperandMarks(TextOrEmpty(first)), UnwrapOperandMarks(TextOrEmpty(second)), TextOrEmpty(third));
    PutText(firstText, check.opd1);
    PutText(firstComment, check.opd1Alternative);
    PutText(secondText, check.opd2);
    PutText(secondComment, check.opd2Alternative);
    PutText(comparator, check.plain);
    PutText(typedComparator, check.typed);
    *firstResult = check.opd1Code;
    *secondResult = check.opd2Code;
    *comparatorResult = check.comparatorCode;
    *result = check.code;
  } catch (...) {
  }
  return S_OK;
}

HRESULT CTqCondition::GetOperandDescription(BSTR operand, LONG message, BSTR* description) {
  if (!description) return E_POINTER;
  std::string answer;
  try {
    const std::string name = TextOrEmpty(operand);
    CModelDoc* doc = Document();
    if (name.empty()) {
      if (m_owner) answer = m_owner->GetLocationTitle();
    } else if (message != 0) {
      answer = tk::online::GetHostMessageText(message);
    } else if (CCompiler* front = doc ? doc->Services().CompileFront().GetCompiler() : nullptr) {
      CSignalDesc desc;
      const int mode = doc->Services().Conditions().IsMessageBarOnThirdTab() ? 0 : 2;
      if (front->GetSignalListDesc(name, mode, desc) == 0) {
        answer = desc.absolute + " / " + desc.dataType + " / " + desc.symbolic + " / " + desc.comment;
      }
    }
  } catch (...) {
    answer.clear();
  }
  *description = NewBstr(answer);
  return S_OK;
}
