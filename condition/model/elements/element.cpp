/*
 * Holds the behaviour shared by the elements of a condition network: neighbour links and deletion,
 * type lookups, online power flow, and the COM methods clients call. Type facts come from the
 * shared catalogue through the element id, while the attached condition supplies language, work
 * mode, structure lock and registration. Online values enter through UpdateOnlineState, are
 * combined by the element's power flow algorithm and are read back with GetOnline. An edit passes
 * the state checks, becomes an insert command and is run by the condition, not by the element
 * itself.
 */
#include "condition/model/elements/element.h"

#include <vector>

#include "condition/model/catalogue/object_type_catalog.h"
#include "condition/model/commands/cmd_insert.h"
#include "condition/model/document/condition.h"
#include "condition/model/elements/kop_box.h"
#include "condition/model/model_helpers.h"
#include "condition/model/xml/xml_vocabulary.h"
#include "platform/com/bstr.h"

namespace zem {

namespace {
using detail::Vb;

// Null for an id the catalogue does not know, so callers must test the result. The catalogue is
// loaded on demand before the search.
const ObjectDescEntry* DescOf(LONG elementId) {
  auto& catalog = CObjectTypeCatalog::Get();
  catalog.EnsureLoaded();
  return catalog.FindById(elementId);
}
}  // namespace

// The reference QueryInterface adds is released again before returning, so the result is a
// borrowed pointer: whoever holds `unknown` must keep the object alive while using it. Null also
// for objects that do not offer IElementAccess.
CElement* ElementOf(IUnknown* unknown) {
  if (!unknown) return nullptr;
  void* raw = nullptr;
  if (FAILED(unknown->QueryInterface(IElementAccess::iid, &raw)) || !raw) return nullptr;
  auto* access = static_cast<IElementAccess*>(raw);
  CElement* element = access->Element();
  access->Release();
  return element;
}

// Deletion is one-way: false is ignored and a second call does nothing. The flag is set before the
// links go, so a cascade that meets this element again sees it as deleted and stops.
void CElement::SetDeleted(bool deleted) {
  if (!deleted || deleted_) return;
  deleted_ = true;
  DetachLinks();
}

namespace {
// The right neighbours still to be marked deleted while a row is deleted
// (iteratively, so that a long row does not nest one call per element).
thread_local std::vector<CElement*>* g_rightCascade = nullptr;
}  // namespace

// Unlinks the element on all four sides, then deletes what stood to its right; upper and lower
// neighbours are only unlinked. In a row A-B-C, deleting A queues B; deleting B adds C to the same
// queue, and C has nothing further to add.
void CElement::DetachLinks() {
  CElement* next = right;
  // No neighbour keeps a link to a deleted element: an element may be
  // destroyed once it is deleted (a box's pins go with their box).
  if (left && left->right == this) left->right = nullptr;
  // A neighbour's back link is cleared only if it still points here, since it may already have
  // been relinked to another element.
  if (right && right->left == this) right->left = nullptr;
  if (up && up->down == this) up->down = nullptr;
  if (down && down->up == this) down->up = nullptr;
  left = right = up = down = nullptr;
  // A deleted LAD element takes its row to the right with it.
  if (!next || next->IsDeleted()) return;
  // A cascade is already running further up the stack: hand the neighbour to its loop instead of
  // recursing.
  if (g_rightCascade) {
    g_rightCascade->push_back(next);
    return;
  }
  std::vector<CElement*> queue{next};
  g_rightCascade = &queue;
  // The queue lives on this stack frame, so the thread-wide pointer to it must be cleared on every
  // way out, exceptions included.
  struct Reset {
    ~Reset() { g_rightCascade = nullptr; }
  } reset;
  // Goes by index because SetDeleted can append to the queue during the loop, which would
  // invalidate iterators.
  for (size_t i = 0; i < queue.size(); ++i)
    if (!queue[i]->IsDeleted()) queue[i]->SetDeleted(true);
}

// The copy starts without a condition and without online values, and its neighbour links are not
// taken over. It carries the same id as its source until SetID gives it another.
void CElement::CopyFrom(const CElement& other) {
  elementId_ = other.elementId_;
  id_ = other.id_;
  condition_ = nullptr;
  onlineIn_ = onlineSelf_ = onlineOut_ = 0;
  if (other.dynamic) dynamic = true;
  hostData_ = other.hostData_;
}

// The condition registers elements by id, so the old id must be unregistered before it is
// overwritten.
void CElement::SetID(LONG newId) {
  if (condition_) condition_->UnregisterElement(id_, Face());
  id_ = newId;
  if (condition_) condition_->RegisterElement(id_, Face());
}

// The catalogue entry wins; only a dynamic element missing there falls back to its own
// description. Other unknown elements yield null.
const ObjectDescEntry* CElement::TypeDesc() const {
  const ObjectDescEntry* desc = DescOf(elementId_);
  return desc || !dynamic ? desc : OwnDescription();
}

ElementConstants CElement::GetBaseType() const {
  const ObjectDescEntry* desc = TypeDesc();
  return desc ? desc->baseElemId : static_cast<ElementConstants>(elementId_);
}

LONG CElement::GetPowerflowAlgorithm() const {
  const ObjectDescEntry* desc = TypeDesc();
  return desc ? desc->powerflow : zemPfUndef;
}

LONG CElement::CountParams(ZemMetaParamSpecifier specifier) const {
  const ObjectDescEntry* desc = TypeDesc();
  if (!desc) return 0;
  LONG n = 0;
  for (const auto& p : desc->params) n += p.specifier == specifier ? 1 : 0;
  return n;
}

// Only a clear "not contained" makes the element invalid. Without a set description, or when the
// query fails, it counts as available.
void CElement::UpdateAvailability() {
  if (!condition_) return;
  IZemSetDescription* set = condition_->SetDescription();
  if (!set) {
    SetValid(true);
    return;
  }
  VARIANT_BOOL contained = VARIANT_TRUE;
  if (FAILED(set->IsElementContained(elementId_, &contained))) contained = VARIANT_TRUE;
  SetValid(contained != VARIANT_FALSE);
}

bool CElement::OnlineValid() const { return condition_ && condition_->IsOnlineValid(); }

void CElement::ResetOnlineState() {
  onlineIn_ = onlineSelf_ = onlineOut_ = 0;
  onlineString_.clear();
}

// Works on three states: 1 and 2 are opposites, 0 means no known state. With zemPfInAndNotSelf, in
// 1 and self 2 give out 1, while in 1 and self 1 give out 2.
void CElement::ApplyPowerflow(LONG algorithm, LONG in, LONG* self, LONG* out) {
  // An unknown input only matters to algorithms that read it, and likewise an unknown own state.
  // So zemPfSelf with in 0 and self 1 still gives 1, and zemPfIn with self 0 and in 2 gives 2.
  if ((in == 0 && algorithm != zemPfSelf && algorithm != zemPfNotSelf) ||
      (*self == 0 && algorithm != zemPfIn && algorithm != zemPfNotIn && algorithm != zemPfNotInSelfActive)) {
    *self = 0;
    *out = 0;
    return;
  }
  switch (algorithm) {
    case zemPfInAndSelf:
      *out = in == 1 && *self == 1 ? 1 : 2;
      break;
    case zemPfInAndNotSelf:
      *out = in == 1 && *self == 2 ? 1 : 2;
      break;
    case zemPfSelf:
      *out = *self;
      break;
    case zemPfNotSelf:
      *out = *self == 1 ? 2 : 1;
      break;
    // The element has no state of its own here: self is overwritten with the input.
    case zemPfIn:
      *self = *out = in;
      break;
    case zemPfNotIn:
      *self = *out = in == 1 ? 2 : 1;
      break;
    case zemPfNotInSelfActive:
      *self = 1;
      *out = in == 1 ? 2 : 1;
      break;
    // An algorithm without a case, such as that of an element with no description, leaves both
    // states unknown.
    default:
      *self = *out = 0;
      break;
  }
}

// The algorithm may rewrite the own state, so it works on a local copy that is stored through
// SetOnlineStateSelf afterwards.
LONG CElement::PropagateKopOnlineState(LONG in) {
  onlineIn_ = Clamp(in);
  LONG self = onlineSelf_;
  LONG out = 0;
  ApplyPowerflow(GetPowerflowAlgorithm(), onlineIn_, &self, &out);
  SetOnlineStateSelf(self);
  onlineOut_ = Clamp(out);
  return onlineOut_;
}

LONG CElement::UpdateOnlineState(LONG in) {
  if (condition_ && condition_->GetLanguage() == zemKOP) return PropagateKopOnlineState(in);
  // The FBD power flow comes with the FBD boxes.
  ResetOnlineState();
  return 0;
}

// The id is written only when the condition's XmlIDs option asks for it; empty host data leaves no
// attribute at all.
void CElement::AddUidAndHostData(xml::XmlWriter& w) const {
  if (condition_ && condition_->Options().XmlIDs) w.AttributeNumber(xml::kUID, id_);
  if (!hostData_.empty()) w.Attribute(xml::kHostData, hostData_);
}

// ---- IConditionElement ----------------------------------------------------------

HRESULT CElement::GetType(ElementConstants* p) {
  // Answers the catalogue's base type; GetConcreteType gives the element's own id.
  if (deleted_) return E_UNEXPECTED;
  if (!p) return E_POINTER;
  *p = GetBaseType();
  return S_OK;
}

HRESULT CElement::GetID(LONG* p) {
  if (deleted_) return E_UNEXPECTED;
  if (!p) return E_POINTER;
  *p = id_;
  return S_OK;
}

HRESULT CElement::GetOnline(LONG which, OnlineStateConstants* p) {
  if (deleted_) return E_UNEXPECTED;
  if (!p) return E_POINTER;
  if (!condition_) return E_UNEXPECTED;
  // 0 selects the input, 1 the own state, any other value the output. While the condition is not
  // online the answer is 0, whatever is stored.
  const LONG value = which == 0 ? onlineIn_ : which == 1 ? onlineSelf_ : onlineOut_;
  *p = static_cast<OnlineStateConstants>(OnlineValid() ? value : 0);
  return S_OK;
}

HRESULT CElement::GetOwner(IConditionElement** pp) {
  if (deleted_ || !condition_) return E_UNEXPECTED;
  if (!pp) return E_POINTER;
  CElement* owner = GetOwnerElement();
  // An element without an owner is its own owner. The caller receives a counted reference and must
  // release it.
  if (!owner) owner = this;
  return owner->Unknown()->QueryInterface(IConditionElement::iid, reinterpret_cast<void**>(pp));
}

HRESULT CElement::GetConcreteType(LONG* p) {
  if (deleted_) return E_UNEXPECTED;
  if (!p) return E_POINTER;
  *p = elementId_;
  return S_OK;
}

HRESULT CElement::GetToolTipText(VARIANT_BOOL formal, BSTR* p) {
  if (deleted_) return E_UNEXPECTED;
  if (!p) return E_POINTER;
  *p = nullptr;
  // Only VARIANT_TRUE (-1) asks for the formal text; a plain 1 counts as false.
  return BuildToolTip(p, formal == VARIANT_TRUE);
}

HRESULT CElement::BuildToolTip(BSTR* out, bool formal) {
  // The texts come from the client's operand checker, through the
  // element's own.
  COperandChecker* checker = GetOperandChecker();
  if (!checker) return E_FAIL;
  return checker->GetOperandDescription(this, out, formal);
}

HRESULT CElement::GetOnlineStateString(BSTR* p) {
  if (deleted_) return E_UNEXPECTED;
  if (!p) return E_POINTER;
  // While not online the call still succeeds, with a null string.
  if (!condition_) return E_UNEXPECTED;
  *p = OnlineValid() ? tk::com::Utf8ToBstr(onlineString_) : nullptr;
  return S_OK;
}

HRESULT CElement::GetValid(VARIANT_BOOL* p) {
  if (deleted_) return E_UNEXPECTED;
  if (!p) return E_POINTER;
  if (!condition_) return E_UNEXPECTED;
  *p = Vb(IsValid());
  return S_OK;
}

HRESULT CElement::GetHostdata(BSTR* p) {
  if (deleted_) return E_UNEXPECTED;
  if (!p) return E_POINTER;
  *p = tk::com::Utf8ToBstr(hostData_);
  return S_OK;
}

HRESULT CElement::PutHostdata(BSTR v) {
  if (deleted_) return E_UNEXPECTED;
  if (clone_) return E_ACCESSDENIED;
  hostData_ = tk::com::BstrToUtf8(v);
  return S_OK;
}

HRESULT CElement::GetLockOptions(LONG* p) {
  if (!p) return E_POINTER;
  *p = lockOptions_;
  return S_OK;
}

HRESULT CElement::PutLockOptions(LONG v) {
  if (clone_) return E_ACCESSDENIED;
  lockOptions_ = v;
  return S_OK;
}

// ---- IConditionElementPriv ------------------------------------------------------

HRESULT CElement::CheckEditable() {
  if (deleted_) return E_UNEXPECTED;
  if (clone_) return E_ACCESSDENIED;
  if (!condition_) return E_UNEXPECTED;
  if (condition_->IsStructureLocked() || condition_->GetWorkMode() != zemEdit) return E_FAIL;
  return S_OK;
}

HRESULT CElement::CanEdit(VARIANT_BOOL* pb) {
  if (deleted_ || !condition_) return E_UNEXPECTED;
  if (condition_->IsStructureLocked()) return E_FAIL;
  if (clone_) return E_ACCESSDENIED;
  if (!pb) return E_POINTER;
  *pb = VARIANT_FALSE;
  return condition_->GetWorkMode() == zemEdit ? S_OK : E_FAIL;
}

HRESULT CElement::CanDoCommand(LONG cmdId, LONG insertMode, VARIANT_BOOL* pbCanDo) {
  if (deleted_) return E_UNEXPECTED;
  if (clone_) return E_ACCESSDENIED;
  if (!condition_) return E_UNEXPECTED;
  if (!pbCanDo) return E_POINTER;
  if (condition_->IsStructureLocked()) return S_FALSE;
  *pbCanDo = VARIANT_FALSE;
  // A LAD box pin that logic may not feed takes nothing.
  if (auto* pin = dynamic_cast<CKopConnect*>(this); pin && !pin->CanTakeConnection()) return S_FALSE;
  if ((insertMode != zemAppend && insertMode != zemReplace) || cmdId < 1) return E_INVALIDARG;
  if (condition_->GetWorkMode() != zemEdit) return E_FAIL;
  auto& catalog = CObjectTypeCatalog::Get();
  catalog.EnsureLoaded();
  LONG elementId = 0;
  if (FAILED(catalog.GetElementIdOfCmdId(cmdId, &elementId))) return E_FAIL;
  // Languages are bit flags, so an element type may serve several; one shared bit with the
  // condition's language is enough.
  if ((catalog.GetLanguageOfId(elementId) & condition_->GetLanguage()) == 0) return E_FAIL;
  if (IZemSetDescription* set = condition_->SetDescription()) {
    VARIANT_BOOL contained = VARIANT_TRUE;
    if (SUCCEEDED(set->IsElementContained(elementId, &contained)) && contained == VARIANT_FALSE)
      return E_FAIL;
  }
  *pbCanDo = CanInsertHere(elementId, insertMode) ? VARIANT_TRUE : VARIANT_FALSE;
  return *pbCanDo == VARIANT_TRUE ? S_OK : S_FALSE;
}

// Builds the same command DoCommand would run, asks it and throws it away, so the check and the
// execution follow the same rules.
bool CElement::CanInsertHere(LONG elementId, LONG insertMode) {
  std::unique_ptr<CCmdInsertElement> command = MakeInsertCommand(this, insertMode, elementId);
  if (!command) return false;
  // With the element count at its limit only replacements remain.
  if (!command->IsReplace() && !HasRoomForElement(condition_)) return false;
  return command->CanExecute();
}

// Repeats the checks instead of relying on an earlier CanDoCommand, as the network may have
// changed since. S_FALSE means refused by a lock, lack of room or the command itself; failures of
// state or arguments give error codes.
HRESULT CElement::DoCommand(LONG cmdId, LONG insertMode, IConditionElement** ppNew) {
  if (deleted_) return E_UNEXPECTED;
  if (clone_) return E_ACCESSDENIED;
  if (!condition_) return E_UNEXPECTED;
  if ((insertMode != zemAppend && insertMode != zemReplace) || cmdId < 1) return E_INVALIDARG;
  if (condition_->IsStructureLocked()) return S_FALSE;
  if (condition_->GetWorkMode() != zemEdit) return E_FAIL;
  if (ppNew) *ppNew = nullptr;
  auto& catalog = CObjectTypeCatalog::Get();
  catalog.EnsureLoaded();
  LONG elementId = 0;
  if (FAILED(catalog.GetElementIdOfCmdId(cmdId, &elementId))) return E_FAIL;
  if (IZemSetDescription* set = condition_->SetDescription()) {
    VARIANT_BOOL contained = VARIANT_TRUE;
    if (SUCCEEDED(set->IsElementContained(elementId, &contained)) && contained == VARIANT_FALSE)
      return E_FAIL;
  }
  std::unique_ptr<CCmdInsertElement> command = MakeInsertCommand(this, insertMode, elementId);
  if (!command) return E_FAIL;
  if (!command->IsReplace() && !HasRoomForElement(condition_)) return S_FALSE;
  if (!command->CanExecute()) return S_FALSE;
  // The command may remove this very element, for instance on a replace, so nothing after it may
  // use members. The local pointer and its counted reference keep the condition usable until the
  // result is fetched.
  CCondition* condition = condition_;
  tk::com::ComPtr<CCondition> keepAlive(condition);
  if (!condition->ExecuteCommand(std::move(command))) return S_FALSE;
  if (ppNew) {
    *ppNew = condition->GetCurrentElement();
    // The out pointer is a reference the caller must release; it stays null when there is no
    // current element.
    if (*ppNew) (*ppNew)->AddRef();
  }
  return S_OK;
}

HRESULT CElement::GetTypeChoices(LONG* pCount, BSTR** ppNames) {
  if (deleted_) return E_UNEXPECTED;
  if (!pCount || !ppNames) return E_POINTER;
  if (clone_) return E_ACCESSDENIED;
  if (!condition_) return E_UNEXPECTED;
  *pCount = 0;
  *ppNames = nullptr;
  // Under a structure lock there is simply nothing to choose: success with an empty list.
  if (condition_->IsStructureLocked()) return S_OK;
  return BuildTypeChoices(this, pCount, ppNames) ? S_OK : E_FAIL;
}

HRESULT CElement::GetObjectDesc(ZemMetaObjectDesc* desc) {
  const ObjectDescEntry* entry = TypeDesc();
  if (!entry || !desc) return E_FAIL;
  entry->CopyTo(desc);
  return S_OK;
}

// The index counts from 0, so with three parameters 0 to 2 are valid. The negative test must come
// before the cast to size_t, which would turn -1 into a huge index.
HRESULT CElement::GetParamDesc(LONG index, ZemMetaParamDesc* desc) {
  const ObjectDescEntry* entry = TypeDesc();
  if (!entry || !desc || index < 0 || index >= static_cast<LONG>(entry->params.size())) return E_FAIL;
  entry->params[static_cast<size_t>(index)].CopyTo(desc);
  return S_OK;
}

}  // namespace zem
