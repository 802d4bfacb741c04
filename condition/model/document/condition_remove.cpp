// Condition3 members that remove elements (RemoveMany, RemoveManyEx,
// CanRemoveMany), answer questions about the network's structure
// (HasPreConnectFunction, OpenBranchesInClone, the drag element) and make
// clones.
#include <algorithm>
#include <new>

#include "condition/model/catalogue/object_type_catalog.h"
#include "condition/model/catalogue/object_type_set.h"
#include "condition/model/commands/cmd_insert.h"
#include "condition/model/document/condition.h"
#include "condition/model/elements/element_iterator.h"
#include "condition/model/elements/fup_remove.h"
#include "condition/model/elements/kop_links.h"
#include "condition/model/elements/kop_remove.h"
#include "condition/model/model_helpers.h"
#include "platform/com/errorinfo.h"
#include "platform/com/safearray.h"

namespace zem {

using tk::com::ComPtr;

namespace {

using detail::kNullPointer;
constexpr char kNotOnline[] = "Not allowed in online state!";
constexpr LONG kOriginDelete = 0;
// Copy and move.
constexpr LONG kCloneEffects = 3;

HRESULT ConditionError(std::string_view text, HRESULT hr) {
  return tk::com::ReportError(CLSID_Condition3, text, ICondition3::iid, hr);
}

// A lone coil: the network's coil with no right neighbour and no up link.
bool IsLoneTarget(const CElement* e) { return IsKopTarget(e) && !e->right && !e->up; }

// A lone assignment: one that is not chained with another assignment.
bool IsLoneAssignment(const CElement* e) {
  // Accepts null and answers false for it.
  return e && e->GetBaseType() == zemTargetElement && !IsChainedFupAssignment(e);
}

}  // namespace

// ---- collecting the elements to remove -----------------------------------------

void CCondition::AddRemovableElement(IUnknown* unknown, const CCondElemIterator& members, bool clipboardMode,
                                     std::vector<CElement*>* out) {
  // Turns one COM object into the element to remove and adds it to the list. Whatever does not
  // qualify is skipped without an error, so a selection can shrink, even to nothing, while the
  // caller still sees success.
  if (!unknown) return;
  ComPtr<IConditionElement> element;
  // (the smart pointer is filled at the end of the statement)
  const HRESULT found = unknown->QueryInterface(IConditionElement::iid, element.PutVoid());
  if (FAILED(found) || !element) return;
  // The lookup goes through this condition's own elements, so an element of another condition is
  // dropped here even though it has the right interface.
  CElement* e = members.Find(element.Get());
  if (!e || (e->LockOptions() & zemLockElemNoRead) != 0) return;
  // An operand is traced to the element it belongs to; an element without an owner stands for
  // itself.
  CElement* owner = e->GetOwnerElement();
  if (!owner) owner = e;
  const LONG ownerBase = BaseTypeOf(owner);
  // For the clipboard any owned part, such as a coil's operand, selects its whole owner, but pins
  // and the LAD open and close elements cannot be picked. For plain removal the same operand is
  // ignored, while an operand on a pin selects that pin.
  if (clipboardMode) {
    const LONG base = BaseTypeOf(owner);
    if (language_ == zemKOP && (base == 0 || base == zemKOPOpenElement || base == zemKOPCloseElement ||
                                base == zemKOPConnectElement))
      return;
    if (language_ == zemFUP && base == zemFUPConnectElement) return;
  } else if (owner != e && ownerBase != zemFUPConnectElement && ownerBase != zemKOPConnectElement) {
    // An operand stands for its element only when that is a pin.
    return;
  }
  // Two operands of one box would name it twice. Keeping it once matters beyond tidiness, since a
  // list of exactly one element takes a different path in CanRemoveElements and
  // CreateRemoveCommand.
  if (std::find(out->begin(), out->end(), owner) == out->end()) out->push_back(owner);
}

// Accepts a single VT_UNKNOWN or a one-dimensional array of VT_UNKNOWN or VT_VARIANT. The result
// keeps the order of first appearance, and S_OK does not promise that it holds anything.
HRESULT CCondition::CollectElements(const VARIANT& elements, bool clipboardMode,
                                    std::vector<CElement*>* out) {
  out->clear();
  const CCondElemIterator members(this);
  if (elements.vt == VT_UNKNOWN) {
    AddRemovableElement(elements.punkVal, members, clipboardMode, out);
    return S_OK;
  }
  // The type must match exactly, so an array passed with VT_BYREF is refused as well.
  if (elements.vt != (VT_ARRAY | VT_UNKNOWN) && elements.vt != (VT_ARRAY | VT_VARIANT))
    return ConditionError("Invalid parameter type!", E_INVALIDARG);
  SAFEARRAY* array = elements.parray;
  if (!array) return ConditionError("Cannot access array!", E_INVALIDARG);
  if (SafeArrayGetDim(array) != 1) return ConditionError("Array has more than one dimension!", E_INVALIDARG);
  LONG lower = 0, upper = -1;
  void* data = nullptr;
  // SafeArrayAccessData comes last because it locks the array: if any of the three calls fails, no
  // lock is left to release.
  if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper)) ||
      FAILED(SafeArrayAccessData(array, &data)))
    return ConditionError("Cannot access array data!", E_INVALIDARG);
  // The data pointer starts at the first entry whatever the lower bound is, so the loop counts
  // from 0: bounds 1 to 3 give 3 entries at 0, 1 and 2, and bounds 0 to -1 give none.
  const LONG count = upper - lower + 1;
  for (LONG i = 0; i < count; ++i) {
    if (elements.vt == (VT_ARRAY | VT_UNKNOWN)) {
      AddRemovableElement(static_cast<IUnknown**>(data)[i], members, clipboardMode, out);
    } else {
      const VARIANT& v = static_cast<VARIANT*>(data)[i];
      // Entries of any other type, VT_DISPATCH included, are passed over.
      if (v.vt == VT_UNKNOWN) AddRemovableElement(v.punkVal, members, clipboardMode, out);
    }
  }
  // Pairs with SafeArrayAccessData above; a return added inside the loop would leave the array
  // locked.
  SafeArrayUnaccessData(array);
  return S_OK;
}

// One element is judged by the single-element rule of its language. Any other count, zero
// included, goes to the rule for many, and a language other than FBD or LAD allows nothing.
bool CCondition::CanRemoveElements(const std::vector<CElement*>& elements) {
  if (language_ == zemFUP) {
    if (elements.size() == 1) return CRmFupElementStrategy::CanRemove(elements.front());
    return CRmFupElementStrategy::CanRemoveMany(elements);
  }
  if (language_ != zemKOP) return false;
  if (elements.size() == 1) return CRmKopElementStrategy::KopCanRemoveElement(elements.front());
  return CRmKopElementStrategy::CanRemoveMany(elements);
}

// Picks the command and hands it to the caller without running it. Null means there is nothing to
// do, because the lone target is already empty, or that the language is neither FBD nor LAD.
// Callers must test for null and then ask CanExecute.
std::unique_ptr<CCmdZem> CCondition::CreateRemoveCommand(std::vector<CElement*> elements, LONG origin) {
  if (language_ == zemFUP) {
    // A lone assignment is emptied in place instead of removed, like the lone coil in LAD below.
    if (elements.size() == 1 && IsLoneAssignment(elements.front())) {
      if (elements.front()->ElementId() == zemTargetElementEMPTY) return nullptr;
      return MakeEmptyTargetCommand(elements.front(), origin);
    }
    if (elements.size() == 1)
      return std::make_unique<CCmdRemoveFupElement>(this, kOriginDelete, elements.front());
    return std::make_unique<CCmdRemoveFupElements>(this, origin, std::move(elements));
  }
  if (language_ != zemKOP) return nullptr;
  if (elements.size() == 1 && IsLoneTarget(elements.front())) {
    if (elements.front()->ElementId() == zemTargetElementEMPTY) return nullptr;
    // The coil stays as an empty coil.
    return MakeEmptyTargetCommand(elements.front(), 1);
  }
  // For a single element the caller's origin is replaced by kOriginDelete, so cutting one element,
  // which arrives with origin 1, is passed on as 0. Reading size() beside std::move is sound here:
  // the move is only a cast, and the vector is not emptied until the constructor runs.
  return std::make_unique<CCmdRemoveKopElements>(this, elements.size() == 1 ? kOriginDelete : origin,
                                                 std::move(elements));
}

// Shared by RemoveMany and RemoveManyEx, which check clone, mode and lock first. A missing command
// is E_FAIL, while one that cannot run or does not succeed is S_FALSE.
HRESULT CCondition::RemoveElements(const VARIANT& saElements, IConditionElement** current) {
  std::vector<CElement*> elements;
  if (HRESULT hr = CollectElements(saElements, false, &elements); FAILED(hr)) return hr;
  std::unique_ptr<CCmdZem> command = CreateRemoveCommand(std::move(elements), kOriginDelete);
  if (!command) return E_FAIL;
  if (!command->CanExecute()) return S_FALSE;
  // Running the command may reach event sinks that drop the last outside reference, and
  // currentElement_ is still read afterwards.
  ComPtr<CCondition> keepAlive(this);
  if (!ExecuteCommand(std::move(command))) return S_FALSE;
  // Read after the command, so this is the current element as the removal left it. It may be null
  // even with S_OK; otherwise the caller owns the added reference.
  if (current) {
    *current = currentElement_.Get();
    if (*current) (*current)->AddRef();
  }
  return S_OK;
}

HRESULT CCondition::RemoveMany(VARIANT saElements) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (clone_) return E_ACCESSDENIED;
    // The test is for edit mode, so every other mode gets this text, not just the online one.
    if (workMode_ != zemEdit) return Error(kNotOnline, E_FAIL);
    if (IsStructureLocked()) return S_FALSE;
    return RemoveElements(saElements, nullptr);
  });
}

HRESULT CCondition::RemoveManyEx(VARIANT saElements, IConditionElement** ppCndElem) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (clone_) return E_ACCESSDENIED;
    if (!ppCndElem) return Error("Invalid pointer ppCndElem!", E_POINTER);
    *ppCndElem = nullptr;
    // The out pointer is already null at this point, so every failure from here on leaves the
    // caller nothing to release.
    if (workMode_ != zemEdit) return Error(kNotOnline, E_FAIL);
    if (IsStructureLocked()) return S_FALSE;
    return RemoveElements(saElements, ppCndElem);
  });
}

HRESULT CCondition::CanRemoveMany(VARIANT saElements, VARIANT_BOOL* pbCanDo) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (clone_) return E_ACCESSDENIED;
    if (!pbCanDo) return Error("Invalid pointer pbCanDo!", E_POINTER);
    if (IsStructureLocked()) return S_FALSE;
    *pbCanDo = VARIANT_FALSE;
    if (workMode_ != zemEdit) return Error(kNotOnline, E_FAIL);
    std::vector<CElement*> elements;
    // Collects with the same non-clipboard rules as RemoveElements, so the question and the
    // removal judge the same list. No command is built and the network stays as it is.
    if (HRESULT hr = CollectElements(saElements, false, &elements); FAILED(hr)) return hr;
    if (!CanRemoveElements(elements)) return S_FALSE;
    *pbCanDo = VARIANT_TRUE;
    return S_OK;
  });
}

// ---- structure questions ---------------------------------------------------------

HRESULT CCondition::get_HasPreConnectFunction(VARIANT_BOOL* pbHas) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (!pbHas) return Error(kNullPointer, E_POINTER);
    bool has = false;
    // Looks for an element whose right neighbour is a LAD pin, meaning that logic runs into a box
    // input.
    for (CElement* e : CCondElemIterator(this, true))
      if (IsKopPin(e->right)) has = true;
    *pbHas = has ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT CCondition::get_HasCloneStartElement(VARIANT_BOOL* pbHas) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (!pbHas) return Error(kNullPointer, E_POINTER);
    *pbHas = cloneHasStart_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT CCondition::get_HasCloneTargetAssignElement(VARIANT_BOOL* pbHas) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (!pbHas) return Error(kNullPointer, E_POINTER);
    *pbHas = cloneHasTargetAssign_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT CCondition::get_OpenBranchesInClone(SHORT* pnOpenBr) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (!pnOpenBr) return Error(kNullPointer, E_POINTER);
    // Only open branch elements that have an up link count; outside LAD the answer is 0.
    LONG count = 0;
    if (language_ == zemKOP) {
      for (CElement* e : CCondElemIterator(this, true))
        if (e->ElementId() == zemKOPOpenBranchElement && e->up) ++count;
    }
    *pnOpenBr = static_cast<SHORT>(count);
    return S_OK;
  });
}

HRESULT CCondition::GetDragElement(IConditionElement** ppICndElem) {
  return Guarded(ICondition3::iid, [&]() -> HRESULT {
    if (!ppICndElem) return Error(kNullPointer, E_POINTER);
    // Handed out with a reference of its own: the caller releases it.
    *ppICndElem = dragElement_ ? dragElement_->Face() : nullptr;
    if (*ppICndElem) (*ppICndElem)->AddRef();
    return S_OK;
  });
}

// ---- clones --------------------------------------------------------------------

void CCondition::CopyFrom(CCondition& source) {
  // Settings come first because the network is read further down in the copy's own language_ and
  // with its options_, so both must already match the source.
  name_ = source.name_;
  noExplicitTarget_ = source.noExplicitTarget_;
  connectedEmptyKop_ = source.connectedEmptyKop_;
  editableTarget_ = source.editableTarget_;
  allowNegatedSubTrees_ = source.allowNegatedSubTrees_;
  symbolicLeading_ = source.symbolicLeading_;
  onlineValid_ = source.onlineValid_;
  maxElementCount_ = source.maxElementCount_;
  language_ = source.language_;
  defaultBinOpndText_ = source.defaultBinOpndText_;
  defaultOpndText_ = source.defaultOpndText_;
  defaultNotRequiredOpndText_ = source.defaultNotRequiredOpndText_;
  enableIncrementalCheck_ = source.enableIncrementalCheck_;
  objectSet_ = source.objectSet_;
  options_.Set(source.options_.Get());
  if (undoManager_) undoManager_->SetReleased(true);
  undoManager_ = nullptr;
  DropNetwork();
  index_.clear();
  // The copy starts in edit mode even when the source is online.
  workMode_ = zemEdit;
  mnemonicMode_ = zemMnemonicGerman;
  currentElement_ = nullptr;
  dragElement_ = nullptr;
  // The network comes over as the source's core XML, written with options
  // of its own: the source's options are given back afterwards.
  const LONG sourceOptions = source.options_.Get();
  // This is a reference, so the lines below change the source itself until Set puts the saved
  // value back.
  CStringOptions& o = source.options_;
  o.Symbols = 0;
  o.IDs = 1;
  o.ShortOPs = 1;
  o.XmlSymbols = 0;
  o.XmlIDs = 1;
  o.XmlShortForm = 1;
  o.XmlCoreOnly = 1;
  std::string xml;
  // The result is kept and tested only after the options are restored; returning early on failure
  // would leave the source with the options meant for the copy.
  const HRESULT written = source.WriteXml(&xml);
  source.options_.Set(sourceOptions);
  // If writing fails, the copy keeps its settings but has no network, and nothing is reported.
  // CopySelection notices this by comparing the element counts of both conditions.
  if (SUCCEEDED(written)) {
    options_.XmlShortForm = 1;
    options_.XmlCoreOnly = 1;
    // The flag keeps the read quiet, as in ConvertNetwork's trial. Its former value is put back
    // instead of a plain false, in case it was already set.
    const bool wasInUndo = inUndo_;
    inUndo_ = true;
    ReadXmlWithOptions(xml, options_.Get(), false);
    inUndo_ = wasInUndo;
  }
  for (CElement* e : CCondElemIterator(this)) e->SetClone();
}

// Answers null when the new condition cannot be created.
ComPtr<CCondition> CCondition::CreateClone() {
  ComPtr<ICondition3> made;
  if (FAILED(Create(ICondition3::iid, made.PutVoid()))) return nullptr;
  ComPtr<CCondition> copy(static_cast<CCondition*>(made.Get()));
  // Marks the copy so that editing members such as RemoveMany refuse it with E_ACCESSDENIED;
  // CopySelection lifts the mark briefly for its own removal.
  copy->clone_ = true;
  copy->CopyFrom(*this);
  copy->allowedEffects_ = kCloneEffects;
  // A clone observes neither its object set nor the catalogue.
  copy->LeaveObjectSet();
  // Must follow CopyFrom, which has just given the copy the source's object set.
  if (copy->registeredWithCatalog_) CObjectTypeCatalog::Get().UnregisterCondition(copy.Get());
  copy->registeredWithCatalog_ = false;
  return copy;
}

}  // namespace zem
