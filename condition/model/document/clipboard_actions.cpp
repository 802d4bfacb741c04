// The clipboard actions of the condition and of its elements: the guards,
// copy (condition, element and operand payloads), cut and paste of whole
// networks, drag and drop.
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "condition/model/com/com_guard.h"
#include "condition/model/com/zem_data_object.h"
#include "condition/model/commands/cmd_branch_close.h"
#include "condition/model/commands/cmd_del_cnd.h"
#include "condition/model/commands/cmd_insert.h"
#include "condition/model/commands/cmd_replace_network.h"
#include "condition/model/document/condition.h"
#include "condition/model/document/sub_condition.h"
#include "condition/model/elements/element.h"
#include "condition/model/elements/element_iterator.h"
#include "condition/model/elements/fup_elements.h"
#include "condition/model/elements/fup_remove.h"
#include "condition/model/elements/kop_box.h"
#include "condition/model/elements/kop_elements.h"
#include "condition/model/elements/kop_links.h"
#include "condition/model/elements/kop_remove.h"
#include "condition/model/elements/operand.h"
#include "condition/model/factories/kop_builder.h"
#include "condition/model/model_helpers.h"
#include "platform/base/not_built.h"
#include "platform/com/bstr.h"

namespace zem {

using tk::com::ComPtr;

namespace {

using detail::kDropCopy;
using detail::kDropMove;
constexpr LONG kDropLink = 4;
using detail::kOriginCut;
constexpr LONG kOriginPaste = 1;
using detail::kOriginDrop;
constexpr char kIncomplete[] = "<INCOMPLETE/>";

using detail::Vb;

enum class Selection { kThis, kMany, kBad };
Selection KindOf(const VARIANT& v) {
  if (v.vt == VT_EMPTY) return Selection::kThis;
  if (v.vt == (VT_ARRAY | VT_UNKNOWN)) return Selection::kMany;
  return Selection::kBad;
}

// ---- element payloads ----

void CopyOperand(const COperand* from, COperand* to) {
  if (!from || !to) return;
  to->SetText(from->Text(), false);
  to->SetSymbol(from->Symbol());
  to->SetComments(from->Comment(), from->SymbolComment());
  to->SetEditable(from->Editable());
  to->SetHostData(from->HostData());
}

// A copy of `source` in a new condition, as the smallest network around
// it: start, element, empty coil (a coil: start, coil).
HRESULT CloneIntoCondition(CSimpleObject* source, ComPtr<ICondition3>& holder, CElement** clone) {
  ComPtr<ICondition3> c;
  HRESULT hr = CCondition::Create(ICondition3::iid, c.PutVoid());
  if (FAILED(hr)) return hr;
  auto* cond = static_cast<CCondition*>(c.Get());
  if (CCondition* from = source->Condition()) cond->put_MnemonicMode(from->GetMnemonicMode());
  CKopNetworkBuilder builder(cond);
  CElement* start = builder.Add(zemKOPStartElement);
  CElement* element = builder.Add(source->ElementId());
  if (!start || !element) return E_FAIL;
  auto* copy = static_cast<CSimpleObject*>(element);
  CopyOperand(source->OperatorOperand(), copy->OperatorOperand());
  CopyOperand(source->InstanceOperand(), copy->InstanceOperand());
  CopyOperand(source->Operand1(), copy->Operand1());
  CopyOperand(source->Operand2(), copy->Operand2());
  copy->SetHostData(source->HostData());
  CKopNetworkBuilder::LinkRight(start, copy);
  if (source->GetBaseType() != zemTargetElement) {
    CElement* coil = builder.Add(zemTargetElementEMPTY);
    if (!coil) return E_FAIL;
    CKopNetworkBuilder::LinkRight(copy, coil);
  }
  hr = builder.Install();
  if (FAILED(hr)) return hr;
  copy->SetClone();
  holder = c;
  *clone = copy;
  return S_OK;
}

// A clone joins a new condition as the smallest network around it: start,
// element, empty coil for the elements of a row; a box pin stands in no
// network of its own.
HRESULT PlaceCloneInCondition(CElement* source, const ComPtr<IUnknown>& cloneObject,
                              ComPtr<ICondition3>& holder) {
  ComPtr<ICondition3> c;
  HRESULT hr = CCondition::Create(ICondition3::iid, c.PutVoid());
  if (FAILED(hr)) return hr;
  auto* cond = static_cast<CCondition*>(c.Get());
  if (CCondition* from = source->Condition()) cond->put_MnemonicMode(from->GetMnemonicMode());
  CElement* clone = ElementOf(cloneObject.Get());
  if (!clone) return E_FAIL;
  if (IsFupElement(clone)) {
    hr = PlaceFupClone(cond, clone, cloneObject);
    if (SUCCEEDED(hr)) holder = c;
    return hr;
  }
  switch (clone->GetBaseType()) {
    case zemKOPContactElement:
    case zemKOPNegContactElement:
    case zemKOPCompareElement:
    case zemKOPNegationElement:
    case zemKOPEdgeElementPos:
    case zemMidlineElement:
    case zemFunctionElement: {
      CKopNetworkBuilder builder(cond);
      CElement* start = builder.Add(zemKOPStartElement);
      CElement* coil = builder.Add(zemTargetElementEMPTY);
      if (!start || !coil) return E_FAIL;
      CKopNetworkBuilder::LinkRight(start, clone);
      CKopNetworkBuilder::LinkRight(clone, coil);
      hr = builder.Install();
      if (FAILED(hr)) return hr;
      break;
    }
    default:
      break;
  }
  cond->AdoptElement(cloneObject);
  clone->JoinCondition(cond);
  holder = c;
  return S_OK;
}

// Open-branch ends may be dropped onto the contact-like elements and the
// start, open and close elements.
bool AcceptsOpenBranchDrops(CElement* e) {
  switch (e->GetBaseType()) {
    case zemKOPContactElement:
    case zemKOPNegContactElement:
    case zemKOPCompareElement:
    case zemKOPNegationElement:
    case zemKOPEdgeElementPos:
    case zemMidlineElement:
    case zemKOPStartElement:
    case zemKOPOpenElement:
    case zemKOPCloseElement:
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---- elements ------------------------------------------------------------------------

namespace {
HRESULT Guard(const CElement& e) {
  if (e.IsDeleted()) return E_UNEXPECTED;
  if (e.IsClone()) return E_ACCESSDENIED;
  return S_OK;
}

// After a cut or paste: the selection names the element the condition
// made current, or nothing.
void ReplaceSelection(VARIANT* selection, CCondition* condition) {
  VariantClear(selection);
  IConditionElement* current = condition ? condition->GetCurrentElement() : nullptr;
  if (!current) return;
  selection->vt = VT_UNKNOWN;
  selection->punkVal = current;
  current->AddRef();
}
}  // namespace

HRESULT CElement::ClipCanCopy(const VARIANT& selection, VARIANT_BOOL* pb) {
  if (HRESULT hr = Guard(*this); FAILED(hr)) return hr;
  if (!pb) return E_POINTER;
  *pb = VARIANT_FALSE;
  const Selection kind = KindOf(selection);
  if (kind == Selection::kBad) return E_INVALIDARG;
  *pb = Vb(kind == Selection::kThis && CanCopyThis());
  return *pb ? S_OK : S_FALSE;
}

namespace {
// Copy and DragDropData: the element's data by `hook`; none for a selection.
template <class Hook>
HRESULT DataOfElement(CElement& e, const VARIANT& selection, IDataObject** pp, Hook hook) {
  if (HRESULT hr = Guard(e); FAILED(hr)) return hr;
  if (!pp) return E_POINTER;
  *pp = nullptr;
  const Selection kind = KindOf(selection);
  if (kind == Selection::kBad) return E_INVALIDARG;
  if (kind == Selection::kMany) return S_FALSE;
  try {
    return hook(pp);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}
}  // namespace

HRESULT CElement::ClipCopy(const VARIANT& selection, IDataObject** pp) {
  return DataOfElement(*this, selection, pp, [this](IDataObject** out) { return CopyThis(out); });
}

HRESULT CElement::ClipCanCut(const VARIANT& selection, VARIANT_BOOL* pb) {
  if (HRESULT hr = Guard(*this); FAILED(hr)) return hr;
  if (!pb) return E_POINTER;
  *pb = VARIANT_FALSE;
  const Selection kind = KindOf(selection);
  if (kind == Selection::kBad) return E_INVALIDARG;
  *pb = Vb(kind == Selection::kThis && CanCutThis());
  return *pb ? S_OK : S_FALSE;
}

HRESULT CElement::ClipCut(VARIANT* selection, IDataObject** pp) {
  if (HRESULT hr = Guard(*this); FAILED(hr)) return hr;
  if (!selection || !pp) return E_POINTER;
  *pp = nullptr;
  const Selection kind = KindOf(*selection);
  if (kind == Selection::kBad) return E_INVALIDARG;
  if (!condition_) return E_FAIL;
  // A selection of several elements is the condition's to cut.
  if (kind == Selection::kMany) return condition_->Cut(selection, pp);
  // The removal may take the element out of its network.
  ComPtr<IUnknown> keepAlive(Unknown());
  CCondition* condition = condition_;
  const HRESULT hr = CutThis(pp);
  if (SUCCEEDED(hr) && *pp) ReplaceSelection(selection, condition);
  return hr;
}

HRESULT CElement::ClipCanPaste(const VARIANT& selection, LONG format, const VARIANT& data, LONG insertMode,
                               VARIANT_BOOL* pb) {
  if (HRESULT hr = Guard(*this); FAILED(hr)) return hr;
  if (!pb) return E_POINTER;
  *pb = VARIANT_FALSE;
  if (insertMode != zemAppend && insertMode != zemReplace) return E_INVALIDARG;
  const Selection kind = KindOf(selection);
  if (kind == Selection::kBad) return E_INVALIDARG;
  if (!IsPasteDataAcceptable(format, data) || format == ZemClipboardFormat(kZemFormatOpenBranch))
    return S_FALSE;
  *pb = Vb(kind == Selection::kThis && CanPasteHere(format, data, insertMode));
  return *pb ? S_OK : S_FALSE;
}

HRESULT CElement::ClipPaste(VARIANT* selection, LONG format, const VARIANT& data, LONG insertMode) {
  if (HRESULT hr = Guard(*this); FAILED(hr)) return hr;
  if (!selection) return E_POINTER;
  if (!IsPasteDataAcceptable(format, data) || format == ZemClipboardFormat(kZemFormatOpenBranch) ||
      (insertMode != zemAppend && insertMode != zemReplace))
    return E_INVALIDARG;
  const Selection kind = KindOf(*selection);
  if (kind == Selection::kBad) return E_INVALIDARG;
  if (!condition_) return E_FAIL;
  // A selection of several elements is the condition's to paste at.
  if (kind == Selection::kMany) return condition_->Paste(selection, format, data, static_cast<InsertModeConstants>(insertMode));
  ComPtr<IUnknown> keepAlive(Unknown());
  CCondition* condition = condition_;
  const HRESULT hr = PasteHere(format, data, insertMode);
  if (hr == S_OK) ReplaceSelection(selection, condition);
  return hr;
}

HRESULT CElement::ClipDragEffects(const VARIANT& selection, LONG* p) {
  // A clone answers what its source allowed, whatever it is asked.
  if (clone_ && p) {
    *p = cloneDragEffects;
    return S_OK;
  }
  if (HRESULT hr = Guard(*this); FAILED(hr)) return hr;
  if (!p) return E_POINTER;
  *p = 0;
  const Selection kind = KindOf(selection);
  if (kind == Selection::kBad) return E_INVALIDARG;
  if (kind == Selection::kThis) *p = DragEffectsThis();
  return *p ? S_OK : S_FALSE;
}

HRESULT CElement::ClipDropEffects(LONG* p) {
  if (HRESULT hr = Guard(*this); FAILED(hr)) return hr;
  if (!p) return E_POINTER;
  *p = DropEffects();
  return *p ? S_OK : S_FALSE;
}

HRESULT CElement::ClipDragData(const VARIANT& selection, IDataObject** pp) {
  return DataOfElement(*this, selection, pp, [this](IDataObject** out) { return DragDataThis(out); });
}

HRESULT CElement::ClipCanDrop(LONG format, const VARIANT& data, VARIANT_BOOL internal, LONG effect,
                              IConditionElement** ppElem, VARIANT_BOOL* pb) {
  if (!ppElem) return E_POINTER;
  *ppElem = nullptr;
  if (HRESULT hr = Guard(*this); FAILED(hr)) return hr;
  if (!pb) return E_POINTER;
  *pb = VARIANT_FALSE;
  *pb = Vb(IsPasteDataAcceptable(format, data) && CanDropHere(format, data, internal, effect));
  return *pb ? S_OK : S_FALSE;
}

HRESULT CElement::ClipDrop(LONG format, const VARIANT& data, VARIANT_BOOL internal, LONG effect) {
  if (HRESULT hr = Guard(*this); FAILED(hr)) return hr;
  if (!IsPasteDataAcceptable(format, data)) return E_INVALIDARG;
  ComPtr<IUnknown> keepAlive(Unknown());
  return DropHere(format, data, internal, effect);
}

HRESULT CElement::ClipDropped(LONG effect, const VARIANT&, IConditionElement** ppElem) {
  if (!ppElem) return E_POINTER;
  *ppElem = nullptr;
  if (HRESULT hr = Guard(*this); FAILED(hr)) return hr;
  ComPtr<IUnknown> keepAlive(Unknown());
  return DroppedHere(effect, ppElem);
}

HRESULT CElement::ClipClose() {
  if (deleted_) return E_UNEXPECTED;
  if (!clone_) return E_ACCESSDENIED;
  SetDeleted(true);
  return S_OK;
}

// The hooks of the element classes that have no clipboard code of their
// own: operands and the contact-like elements and coils are copied; the
// rest waits for the insert and removal commands.

bool CElement::CanCopyThis() {
  return (dynamic_cast<COperand*>(this) || dynamic_cast<CSimpleObject*>(this)) && condition_;
}

HRESULT CElement::CopyThis(IDataObject** pp) {
  if (!condition_) return S_FALSE;
  if (auto* operand = dynamic_cast<COperand*>(this)) return BuildOperandDataObject(operand, pp);
  auto* simple = dynamic_cast<CSimpleObject*>(this);
  if (!simple) return S_FALSE;
  ComPtr<ICondition3> holder;
  CElement* clone = nullptr;
  HRESULT hr = CloneIntoCondition(simple, holder, &clone);
  if (FAILED(hr)) return hr;
  hr = BuildElementDataObject(clone, holder.Get(), pp);
  if (!*pp) clone->SetDeleted(true);
  return hr;
}

namespace {
// Contacts, coils and the other elements of a row are cut and moved;
// operands go with their elements.
// FBD boxes likewise: the removal keeps what fed the box's first input in
// its place. An FBD assignment goes only where the user edits targets.
bool IsRemovableKind(CElement* e) {
  if (dynamic_cast<CSimpleObject*>(e)) return true;
  if (!dynamic_cast<CFupBoxImpl*>(e)) return false;
  CCondition* c = e->Condition();
  return e->GetBaseType() != zemTargetElement || (c && c->EditableTargetFlag());
}
}  // namespace

bool CElement::CanCutThis() {
  return condition_ && IsRemovableKind(this) && CanCopyThis() && CanRemove(this);
}

HRESULT CElement::CutThis(IDataObject** pp) {
  if (!CanCutThis()) return E_FAIL;
  // The copy is handed out only once the removal is done.
  ComPtr<IDataObject> data;
  HRESULT hr = CopyThis(&data);
  if (FAILED(hr) || !data) return FAILED(hr) ? hr : E_FAIL;
  hr = RemoveForCut(this, kOriginCut);
  if (hr != S_OK) return hr;
  *pp = data.Detach();
  return S_OK;
}

bool CElement::CanPasteHere(LONG format, const VARIANT& data, LONG insertMode) {
  return CanPasteAtElement(this, format, data, insertMode);
}

HRESULT CElement::PasteHere(LONG format, const VARIANT& data, LONG insertMode) {
  return PasteAtElement(this, format, data, insertMode);
}

LONG CElement::DragEffectsThis() {
  if (!CanCopyThis()) return 0;
  return kDropCopy | (IsRemovableKind(this) && CanRemove(this) ? kDropMove : 0);
}

LONG CElement::DropEffects() { return 0; }

HRESULT CElement::DragDataThis(IDataObject** pp) {
  const HRESULT hr = CopyThis(pp);
  if (SUCCEEDED(hr) && *pp) {
    dragSource = true;
    if (condition_) condition_->SetDragInProgress(true);
  }
  return hr;
}

bool CElement::CanDropHere(LONG format, const VARIANT& data, VARIANT_BOOL internal, LONG effect) {
  return CanDropAtElement(this, format, data, internal, effect);
}

HRESULT CElement::DropHere(LONG format, const VARIANT& data, VARIANT_BOOL internal, LONG effect) {
  return DropAtElement(this, format, data, internal, effect);
}

HRESULT CElement::DroppedHere(LONG effect, IConditionElement** ppElem) {
  dragSource = false;
  if (condition_) condition_->SetDragInProgress(false);
  const LONG allowed = DragEffectsThis();
  if (effect != 0 && (effect & ~allowed) != 0) return E_UNEXPECTED;
  if ((effect & kDropMove) == 0) return S_OK;  // a copy changes nothing
  CCondition* condition = condition_;
  const HRESULT hr = RemoveForCut(this, kOriginDrop);
  if (hr != S_OK || !condition) return hr;
  if (IConditionElement* current = condition->GetCurrentElement()) {
    *ppElem = current;
    current->AddRef();
  }
  return S_OK;
}

// ---- what the element classes share -------------------------------------------------

bool CanRemove(CElement* element) {
  CCondition* c = element ? element->Condition() : nullptr;
  if (!c || c->GetWorkMode() != zemEdit || c->IsStructureLocked()) return false;
  if (c->GetLanguage() == zemFUP) return CRmFupElementStrategy::CanRemove(element);
  return CRmKopElementStrategy::CanRemove(element);
}

HRESULT RemoveForCut(CElement* element, LONG origin) {
  CElement* owner = element ? element->GetOwnerElement() : nullptr;
  if (!owner) owner = element;
  if (!owner || !owner->Condition()) return E_FAIL;
  return owner->Condition()->RemoveForCutCommand(owner, origin);
}

namespace {
bool IsSubConditionFormat(LONG format, bool withText) {
  return format == ZemClipboardFormat(kZemFormatCondition) || format == ZemClipboardFormat(kZemFormatXml) ||
         (withText && format == CF_TEXT);
}
}  // namespace

namespace {
// An element pasted or dropped at an element: the insert command of its
// base type at the paste reference, appending, with the pasted element's
// operand texts. Null when the paste does nothing; `hr` says why (S_OK
// nothing to do, S_FALSE no room).
std::unique_ptr<CCmdInsertElement> ElementPasteCommand(CElement* target, const VARIANT& data, LONG insertMode,
                                                       LONG origin, bool checkRoom, HRESULT* hr) {
  *hr = S_OK;
  CElement* pasted = data.vt == VT_UNKNOWN ? ElementOf(data.punkVal) : nullptr;
  if (!pasted) {
    *hr = E_INVALIDARG;
    return nullptr;
  }
  const LONG base = pasted->GetBaseType();
  CElement* reference = PasteReference(target, base != zemTargetElement);
  CCondition* condition = reference ? reference->Condition() : nullptr;
  if (!condition || insertMode == zemReplace) return nullptr;
  if (condition->IsClone() || condition->GetWorkMode() != zemEdit || condition->IsStructureLocked())
    return nullptr;
  if (condition->GetLanguage() == zemKOP && !HasKopNavigator(pasted)) return nullptr;
  // The end of an open branch closes the branch at the reference; that
  // adds no element.
  const bool closesBranch = base == zemKOPCloseElement || base == zemKOPOpenBranchElement;
  if (checkRoom && !closesBranch) {
    SHORT max = 0, count = 0;
    condition->get_MaxElementCount(&max);
    condition->get_ActElementCount(&count);
    if (max > 0 && max - (count + OpenBranchesOf(condition)) <= 0) {
      *hr = S_FALSE;
      return nullptr;
    }
  }
  std::unique_ptr<CCmdInsertElement> command;
  switch (base) {
    case zemKOPOpenElement:
      command = std::make_unique<CCmdInsertKopOpen>(condition, origin);
      break;
    case zemKOPCloseElement:
    case zemKOPOpenBranchElement:
      if (condition->GetLanguage() == zemKOP)
        command = std::make_unique<CCmdInsertKopClose>(condition, origin);
      break;
    case zemKOPContactElement:
    case zemKOPCompareElement:
    case zemKOPNegationElement:
    case zemKOPEdgeElementPos:
    case zemFUPAndElement:
    case zemFUPEdgeElementPos:
    case zemFUPCompareElement:
    case zemFUPConnectElement:
    case zemTargetElement:
    case zemFunctionElement:
    case zemMidlineElement:
      command = CreateInsertCommand(base, condition, origin);
      if (command) {
        command->SetElementId(pasted->ElementId());
        command->TakeOverOperands(pasted->Unknown(), condition->SymbolicLeadingFlag());
      }
      break;
    default:
      break;
  }
  if (!command) return nullptr;
  command->SetTarget(reference);
  command->SetReplace(false);
  return command;
}

bool CanPasteElementAt(CElement* target, const VARIANT& data, LONG insertMode, bool checkRoom) {
  HRESULT hr = S_OK;
  std::unique_ptr<CCmdInsertElement> command =
      ElementPasteCommand(target, data, insertMode, 0, checkRoom, &hr);
  return command && command->CanExecute();
}

HRESULT PasteElementAt(CElement* target, const VARIANT& data, LONG insertMode, LONG origin) {
  HRESULT hr = S_OK;
  std::unique_ptr<CCmdInsertElement> command =
      ElementPasteCommand(target, data, insertMode, origin, true, &hr);
  if (hr == S_FALSE && target->Condition()) target->Condition()->FireReportProblem(zemMaxOpReached, "", 0);
  if (!command) return hr;
  if (!command->CanExecute()) return S_FALSE;
  CCondition* condition = target->Condition();
  return condition && condition->ExecuteCommand(std::move(command)) ? S_OK : S_FALSE;
}
}  // namespace

bool CanPasteAtElement(CElement* target, LONG format, const VARIANT& data, LONG insertMode) {
  if (!target || !IsPasteDataAcceptable(format, data)) return false;
  if (IsSubConditionFormat(format, false))
    return CanPasteSubCondition(target, format, data, insertMode, true);
  if (format == ZemClipboardFormat(kZemFormatElement))
    return CanPasteElementAt(target, data, insertMode, true);
  return false;
}

HRESULT PasteAtElement(CElement* target, LONG format, const VARIANT& data, LONG insertMode) {
  if (!target || !target->Condition()) return E_FAIL;
  if (IsSubConditionFormat(format, false))
    return PasteSubCondition(target, format, data, insertMode, kOriginPaste);
  if (format == ZemClipboardFormat(kZemFormatElement))
    return PasteElementAt(target, data, insertMode, kOriginPaste);
  return E_FAIL;
}

HRESULT DropAtElement(CElement* target, LONG format, const VARIANT& data, VARIANT_BOOL internal,
                      LONG effect) {
  if (!target || !target->Condition()) return E_FAIL;
  if (!CanDropAtElement(target, format, data, internal, effect)) return E_INVALIDARG;
  if (format == ZemClipboardFormat(kZemFormatElement) || format == ZemClipboardFormat(kZemFormatOpenBranch))
    return PasteElementAt(target, data, zemAppend, kOriginDrop);
  return PasteSubCondition(target, format, data, zemAppend, kOriginDrop);
}

bool CanDropAtElement(CElement* target, LONG format, const VARIANT& data, VARIANT_BOOL internal,
                      LONG effect) {
  if (!target || target->dragSource) return false;  // no drop onto the element being dragged
  const bool copyOrMove = (effect & (kDropCopy | kDropMove)) != 0;
  const bool pasteTest = (copyOrMove && (format == ZemClipboardFormat(kZemFormatCondition) ||
                                         format == ZemClipboardFormat(kZemFormatElement) ||
                                         format == CF_TEXT || format == ZemClipboardFormat(kZemFormatXml))) ||
                         (format == ZemClipboardFormat(kZemFormatOpenBranch) && internal == VARIANT_TRUE &&
                          (effect & kDropLink) != 0 && AcceptsOpenBranchDrops(target));
  if (!pasteTest) return false;
  // Only the drop decides: the test reads the data without touching either
  // condition.
  if (IsSubConditionFormat(format, true)) return CanPasteSubCondition(target, format, data, zemAppend, false);
  // An element, or the end of an open branch dragged inside the control.
  return CanPasteElementAt(target, data, zemAppend, false);
}

HRESULT CopyCloneToDataObject(CElement* source, IDataObject** pp) {
  if (!pp) return E_POINTER;
  *pp = nullptr;
  if (!source || !source->Condition()) return S_FALSE;
  ComPtr<IUnknown> cloneObject = source->CreateClone();
  CElement* clone = ElementOf(cloneObject.Get());
  // A clone that lacks an operand was discarded: the data object cannot be
  // built.
  if (!clone) return BuildElementDataObject(nullptr, nullptr, pp);
  ComPtr<ICondition3> holder;
  HRESULT hr = PlaceCloneInCondition(source, cloneObject, holder);
  if (FAILED(hr)) {
    clone->SetDeleted(true);
    return hr;
  }
  hr = BuildElementDataObject(clone, holder.Get(), pp);
  if (!*pp) clone->SetDeleted(true);
  return hr;
}

// ---- the condition ------------------------------------------------------------------

namespace {
HRESULT ConditionGuard(bool clone) { return clone ? E_ACCESSDENIED : S_OK; }

// One element as the argument: the clipboard actions of that element of
// the condition; null for an element of another condition. The element
// answers for itself (with an empty argument).
ComPtr<IClipboardActions> OneElement(CCondition* c, const VARIANT& v) {
  CElement* e = CCondElemIterator(c, false).Find(v.punkVal);
  if (!e) return nullptr;
  ComPtr<IClipboardActions> actions;
  // The smart pointer is filled at the end of the statement.
  const HRESULT hr = e->Unknown()->QueryInterface(IClipboardActions::iid, actions.PutVoid());
  return SUCCEEDED(hr) ? actions : nullptr;
}
bool IsOneElement(const VARIANT& v) { return v.vt == VT_UNKNOWN && v.punkVal; }
// The clipboard actions of an element of the condition; null for none or
// for an element that is not (or no longer) part of it. The pointer is
// compared only, never followed, until it is known to be a member.
ComPtr<IClipboardActions> MemberActions(CCondition* c, CElement* e) {
  if (!e) return nullptr;
  const CCondElemIterator members(c);
  if (std::find(members.Elements().begin(), members.Elements().end(), e) == members.Elements().end())
    return nullptr;
  ComPtr<IClipboardActions> actions;
  // The smart pointer is filled at the end of the statement.
  const HRESULT hr = e->Unknown()->QueryInterface(IClipboardActions::iid, actions.PutVoid());
  return SUCCEEDED(hr) ? actions : nullptr;
}
bool ReadLocked(const ComPtr<IClipboardActions>& a) {
  CElement* e = a ? ElementOf(a.Get()) : nullptr;
  return e && (e->LockOptions() & zemLockElemNoRead) != 0;
}
// Cut and paste hand the element's answer (the element left selected) on
// to the caller's argument.
void HandOnSelection(VARIANT* from, VARIANT* to) {
  VariantClear(to);
  *to = *from;
  VariantInit(from);
}
}  // namespace

ComPtr<CCondition> CCondition::NewTrialCondition(ConditionConstants language) {
  ComPtr<ICondition3> trial;
  if (FAILED(CCondition::Create(ICondition3::iid, trial.PutVoid()))) return nullptr;
  ComPtr<CCondition> t(static_cast<CCondition*>(trial.Get()));
  t->language_ = language;
  t->objectSet_ = objectSet_;
  t->mnemonicMode_ = mnemonicMode_;
  t->SetXmlCheckOff(true);
  t->syntaxCheckSuspended_ = true;
  return t;
}

bool CCondition::PrePasteCheckText(const std::string& xml, std::string* out) {
  *out = xml;
  // The client's check may replace the text or refuse it.
  if (ComPtr<IXMLPrePasteCheck> check = prePasteCheck_.As<IXMLPrePasteCheck>()) {
    tk::com::Bstr text(*out);
    BSTR raw = text.Detach();
    VARIANT_BOOL go = VARIANT_TRUE;
    const HRESULT hr = check->Check(&raw, &go);
    text.Attach(raw);
    if (SUCCEEDED(hr)) {
      if (go == VARIANT_FALSE) return false;
      *out = tk::com::BstrToUtf8(text.Get());
    }
  }
  return out->find(kIncomplete) == std::string::npos && !out->empty();
}

HRESULT CCondition::RemoveForCutCommand(CElement* element, LONG origin) {
  if (!element || workMode_ != zemEdit) return E_FAIL;
  if (clone_) return E_ACCESSDENIED;
  if (IsStructureLocked()) return S_FALSE;
  // A lone coil or assignment is emptied (by a command of its own); any
  // other element is removed by the removal command of the language, which
  // keeps the cut's or the move's origin for its undo text.
  const bool lone = language_ == zemFUP
                        ? element->GetBaseType() == zemTargetElement && !IsChainedFupAssignment(element)
                        : IsKopTarget(element) && !element->right && !element->up;
  std::unique_ptr<CCmdZem> command;
  if (lone) {
    command = CreateRemoveCommand({element}, origin);
  } else if (language_ == zemFUP) {
    command = std::make_unique<CCmdRemoveFupElement>(this, origin, element);
  } else if (language_ == zemKOP) {
    command = std::make_unique<CCmdRemoveKopElements>(this, origin, std::vector<CElement*>{element});
  }
  if (!command) return E_FAIL;  // the empty coil stays
  if (!command->CanExecute()) return S_FALSE;
  ComPtr<CCondition> keepAlive(this);
  return ExecuteCommand(std::move(command)) ? S_OK : S_FALSE;
}

bool CCondition::PastedXml(LONG format, const VARIANT& data, std::string* xml) {
  xml->clear();
  if (!IsPasteDataAcceptable(format, data)) return false;
  if (format == ZemClipboardFormat(kZemFormatCondition)) {
    ComPtr<ICondition3> pasted;
    // The smart pointer is filled at the end of the statement.
    const HRESULT found = data.punkVal->QueryInterface(ICondition3::iid, pasted.PutVoid());
    if (FAILED(found) || !pasted) return false;
    tk::com::Bstr text;
    if (FAILED(pasted->GetXmlString(zemXMLNoIDs, &text))) return false;
    *xml = tk::com::BstrToUtf8(text);
    return !xml->empty();
  }
  if (format != CF_TEXT && format != ZemClipboardFormat(kZemFormatXml)) return false;
  return PrePasteCheckText(tk::com::BstrToUtf8(data.bstrVal), xml);
}

bool CCondition::CanPasteHere(LONG format, const VARIANT& data, LONG insertMode) {
  if (insertMode != zemAppend || workMode_ != zemEdit || IsStructureLocked()) return false;
  // A network dropped onto the condition itself goes only into a condition
  // without content; everything else is pasted or dropped at an element.
  VARIANT_BOOL empty = VARIANT_FALSE;
  get_IsExpressionEmpty(&empty);
  if (!empty) return false;
  std::string xml;
  if (!PastedXml(format, data, &xml)) return false;
  // A trial read in a condition of the same language and object set.
  ComPtr<CCondition> t = NewTrialCondition(language_);
  if (!t || FAILED(t->ReadXmlWithOptions(xml, zemXMLNoIDs, true))) return false;
  return t->HasStartElement();
}

HRESULT CCondition::PasteHere(LONG format, const VARIANT& data, LONG insertMode, LONG origin) {
  if (workMode_ != zemEdit) return Error("Not allowed in online state!", E_FAIL);
  if (IsStructureLocked()) return S_OK;
  if (format == ZemClipboardFormat(kZemFormatCondition) && insertMode != zemAppend) return E_FAIL;
  VARIANT_BOOL empty = VARIANT_FALSE;
  get_IsExpressionEmpty(&empty);
  // A network with content takes dropped conditions at its elements only.
  if (!empty) return S_FALSE;
  std::string xml;
  if (!PastedXml(format, data, &xml)) return S_OK;  // refused by the check: nothing pasted
  auto command = std::make_unique<CCmdReplaceNetwork>(this, origin, std::move(xml), zemXMLNoIDs, "Paste");
  command->SetFromXmlPaste();
  if (!command->CanExecute()) return S_FALSE;
  return ExecuteCommand(std::move(command)) ? S_OK : Error("error in condition string", E_FAIL);
}

HRESULT CCondition::CanCopy(VARIANT selection, VARIANT_BOOL* pb) {
  return Guarded(IClipboardActions::iid, [&]() -> HRESULT {
    if (HRESULT hr = ConditionGuard(clone_); FAILED(hr)) return hr;
    if (!pb) return E_POINTER;
    *pb = VARIANT_FALSE;
    if (workMode_ != zemEdit) return Error("Not allowed in online state!", E_FAIL);
    if (IsOneElement(selection)) {
      ComPtr<IClipboardActions> element = OneElement(this, selection);
      if (!element || ReadLocked(element)) return S_FALSE;
      return element->CanCopy(VARIANT{}, pb);
    }
    const Selection kind = KindOf(selection);
    if (kind == Selection::kBad) return E_INVALIDARG;
    if (kind == Selection::kMany) {
      std::vector<CElement*> set;
      const HRESULT hr = SelectionCanCopy(selection, &set);
      *pb = Vb(hr == S_OK);
      return hr;
    }
    // The whole condition is copied through its start element.
    return S_FALSE;
  });
}

HRESULT CCondition::Copy(VARIANT selection, IDataObject** pp) {
  return Guarded(IClipboardActions::iid, [&]() -> HRESULT {
    if (HRESULT hr = ConditionGuard(clone_); FAILED(hr)) return hr;
    if (!pp) return E_POINTER;
    *pp = nullptr;
    if (workMode_ != zemEdit) return Error("Not allowed in online state!", E_FAIL);
    if (IsOneElement(selection)) {
      ComPtr<IClipboardActions> element = OneElement(this, selection);
      if (!element || ReadLocked(element)) return S_FALSE;
      return element->Copy(VARIANT{}, pp);
    }
    const Selection kind = KindOf(selection);
    if (kind == Selection::kBad) return E_INVALIDARG;
    if (kind == Selection::kMany) return SelectionCopy(selection, pp, false);
    return S_FALSE;  // no data for the whole condition
  });
}

HRESULT CCondition::CanCut(VARIANT selection, VARIANT_BOOL* pb) {
  return Guarded(IClipboardActions::iid, [&]() -> HRESULT {
    if (HRESULT hr = ConditionGuard(clone_); FAILED(hr)) return hr;
    if (!pb) return E_POINTER;
    *pb = VARIANT_FALSE;
    if (workMode_ != zemEdit) return Error("Not allowed in online state!", E_FAIL);
    if (IsOneElement(selection)) {
      ComPtr<IClipboardActions> element = OneElement(this, selection);
      return element ? element->CanCut(VARIANT{}, pb) : S_FALSE;
    }
    const Selection kind = KindOf(selection);
    if (kind == Selection::kBad) return E_INVALIDARG;
    if (kind == Selection::kMany) return SelectionCanCut(selection, pb);
    // The whole condition is cut through its start element.
    return S_FALSE;
  });
}

HRESULT CCondition::Cut(VARIANT* selection, IDataObject** pp) {
  return Guarded(IClipboardActions::iid, [&]() -> HRESULT {
    if (HRESULT hr = ConditionGuard(clone_); FAILED(hr)) return hr;
    if (!selection || !pp) return E_POINTER;
    *pp = nullptr;
    if (workMode_ != zemEdit) return Error("Not allowed in online state!", E_FAIL);
    if (IsOneElement(*selection)) {
      ComPtr<IClipboardActions> element = OneElement(this, *selection);
      if (!element) return S_FALSE;
      VARIANT left{};
      const HRESULT hr = element->Cut(&left, pp);
      if (SUCCEEDED(hr)) HandOnSelection(&left, selection);
      VariantClear(&left);
      return hr;
    }
    const Selection kind = KindOf(*selection);
    if (kind == Selection::kBad) return E_INVALIDARG;
    if (kind == Selection::kMany) return SelectionCut(selection, pp);
    return S_FALSE;  // no data for the whole condition, nothing removed
  });
}

HRESULT CCondition::CutCondition(IDataObject** pp) {
  *pp = nullptr;
  if (workMode_ != zemEdit) return E_FAIL;
  if (IsStructureLocked()) return S_FALSE;
  ComPtr<CCondition> keepAlive(this);
  // The data hold a copy: the network itself goes.
  ComPtr<IDataObject> data;
  HRESULT hr = CopyCondition(&data);
  if (!data) return FAILED(hr) ? hr : E_FAIL;
  // The whole network goes, as one undoable edit.
  auto command = std::make_unique<CCmdDelCnd>(this, kOriginCut);
  if (!command->CanExecute() || !ExecuteCommand(std::move(command))) return S_FALSE;
  *pp = data.Detach();
  return S_OK;
}

HRESULT CCondition::CanPaste(VARIANT selection, LONG format, VARIANT data, InsertModeConstants mode,
                             VARIANT_BOOL* pb) {
  return Guarded(IClipboardActions::iid, [&]() -> HRESULT {
    if (HRESULT hr = ConditionGuard(clone_); FAILED(hr)) return hr;
    if (!pb) return E_POINTER;
    *pb = VARIANT_FALSE;
    if (workMode_ != zemEdit) return Error("Not allowed in online state!", E_FAIL);
    if (mode != zemAppend && mode != zemReplace) return E_INVALIDARG;
    if (IsOneElement(selection)) {
      ComPtr<IClipboardActions> element = OneElement(this, selection);
      return element ? element->CanPaste(VARIANT{}, format, data, mode, pb) : S_FALSE;
    }
    if (KindOf(selection) == Selection::kBad) return E_INVALIDARG;
    // Pastes go to an element: into an empty network at its start element
    // or its empty coil or assignment.
    return S_FALSE;
  });
}

HRESULT CCondition::Paste(VARIANT* selection, LONG format, VARIANT data, InsertModeConstants mode) {
  return Guarded(IClipboardActions::iid, [&]() -> HRESULT {
    if (HRESULT hr = ConditionGuard(clone_); FAILED(hr)) return hr;
    if (!selection) return E_POINTER;
    if (workMode_ != zemEdit) return Error("Not allowed in online state!", E_FAIL);
    if (!IsPasteDataAcceptable(format, data) || format == ZemClipboardFormat(kZemFormatOpenBranch) ||
        (mode != zemAppend && mode != zemReplace))
      return E_INVALIDARG;
    if (IsOneElement(*selection)) {
      ComPtr<IClipboardActions> element = OneElement(this, *selection);
      if (!element) return S_FALSE;
      ComPtr<CCondition> keepAlive(this);
      VARIANT left{};
      const HRESULT hr = element->Paste(&left, format, data, mode);
      if (hr == S_OK) HandOnSelection(&left, selection);
      VariantClear(&left);
      return hr;
    }
    if (KindOf(*selection) == Selection::kBad) return E_INVALIDARG;
    return S_FALSE;  // neither the whole condition nor a selection takes a paste
  });
}

HRESULT CCondition::get_AllowedDragEffects(VARIANT selection, LONG* p) {
  return Guarded(IClipboardActions::iid, [&]() -> HRESULT {
    if (HRESULT hr = ConditionGuard(clone_); FAILED(hr)) return hr;
    if (!p) return E_POINTER;
    *p = 0;
    if (workMode_ != zemEdit) return Error("Not allowed in online state!", E_FAIL);
    if (IsOneElement(selection)) {
      ComPtr<IClipboardActions> element = OneElement(this, selection);
      if (!element) return S_FALSE;
      // A LAD pin whose drag has begun: what is dragged is the end of the row
      // that fed it.
      if (IsKopPin(ElementOf(element.Get())))
        if (ComPtr<IClipboardActions> end = MemberActions(this, DragElementPart()))
          return end->get_AllowedDragEffects(VARIANT{}, p);
      return element->get_AllowedDragEffects(VARIANT{}, p);
    }
    const Selection kind = KindOf(selection);
    if (kind == Selection::kBad) return E_INVALIDARG;
    if (kind == Selection::kMany) return SelectionDragEffects(selection, p);
    *p = kDropCopy | kDropMove;
    return S_OK;
  });
}

HRESULT CCondition::get_AllowedDropEffects(LONG* p) {
  return Guarded(IClipboardActions::iid, [&]() -> HRESULT {
    if (HRESULT hr = ConditionGuard(clone_); FAILED(hr)) return hr;
    if (!p) return E_POINTER;
    VARIANT_BOOL empty = VARIANT_FALSE;
    get_IsExpressionEmpty(&empty);
    *p = empty && workMode_ == zemEdit && !IsStructureLocked() ? kDropCopy | kDropMove : 0;
    return *p ? S_OK : S_FALSE;
  });
}

HRESULT CCondition::get_DragDropData(VARIANT selection, IDataObject** pp) {
  return Guarded(IClipboardActions::iid, [&]() -> HRESULT {
    if (KindOf(selection) == Selection::kMany) {
      if (HRESULT hr = ConditionGuard(clone_); FAILED(hr)) return hr;
      if (!pp) return E_POINTER;
      *pp = nullptr;
      if (workMode_ != zemEdit) return Error("Not allowed in online state!", E_FAIL);
      return SelectionCopy(selection, pp, true);
    }
    if (HRESULT hr = ConditionGuard(clone_); FAILED(hr)) return hr;
    if (!pp) return E_POINTER;
    *pp = nullptr;
    if (workMode_ != zemEdit) return Error("Not allowed in online state!", E_FAIL);
    const Selection kind = KindOf(selection);
    if (!IsOneElement(selection)) return kind == Selection::kBad ? E_INVALIDARG : S_FALSE;
    // The dragged element answers the drop later (Dropped).
    ComPtr<IClipboardActions> element = OneElement(this, selection);
    if (!element) return S_OK;
    if (ReadLocked(element)) return S_FALSE;
    CElement* dragged = ElementOf(element.Get());
    if (IsKopPin(dragged)) {
      // Dragging a pin drags the row that feeds it away from it: the wire
      // comes off (one undoable removal) and the end of the open branch it
      // leaves is what is dragged. A pin without a feeding row has nothing
      // to drag (and its removal would change nothing).
      auto* pin = dynamic_cast<CKopConnect*>(dragged);
      if (!pin || !pin->IsConnected()) return E_FAIL;
      ComPtr<CCondition> keepAlive(this);
      ComPtr<IConditionElement> end;
      const HRESULT removed = RemoveManyEx(selection, &end);
      if (FAILED(removed)) return removed;
      element = end ? MemberActions(this, ElementOf(end.Get())) : nullptr;
      if (!element) return E_FAIL;
      dragged = ElementOf(element.Get());
    }
    SetDragElement(dragged);
    return element->get_DragDropData(VARIANT{}, pp);
  });
}

HRESULT CCondition::CanDrop(LONG format, VARIANT data, VARIANT_BOOL, LONG effect, IConditionElement** ppElem,
                            VARIANT_BOOL* pb) {
  return Guarded(IClipboardActions::iid, [&]() -> HRESULT {
    if (!ppElem) return E_POINTER;
    *ppElem = nullptr;
    if (HRESULT hr = ConditionGuard(clone_); FAILED(hr)) return hr;
    if (!pb) return E_POINTER;
    *pb = VARIANT_FALSE;
    if (!IsPasteDataAcceptable(format, data) || format == ZemClipboardFormat(kZemFormatOpenBranch))
      return S_FALSE;
    if ((effect & (kDropCopy | kDropMove)) == 0) return S_FALSE;
    *pb = Vb(CanPasteHere(format, data, zemAppend));
    return *pb ? S_OK : S_FALSE;
  });
}

HRESULT CCondition::Drop(LONG format, VARIANT data, VARIANT_BOOL internal, LONG effect) {
  return Guarded(IClipboardActions::iid, [&]() -> HRESULT {
    if (HRESULT hr = ConditionGuard(clone_); FAILED(hr)) return hr;
    if (!IsPasteDataAcceptable(format, data)) return E_INVALIDARG;
    ComPtr<IConditionElement> none;
    VARIANT_BOOL can = VARIANT_FALSE;
    CanDrop(format, data, internal, effect, &none, &can);
    if (!can) return E_INVALIDARG;
    ComPtr<CCondition> keepAlive(this);
    return PasteHere(format, data, zemAppend, kOriginDrop);
  });
}

HRESULT CCondition::Dropped(LONG effect, VARIANT selection, IConditionElement** ppElem) {
  return Guarded(IClipboardActions::iid, [&]() -> HRESULT {
    if (!ppElem) return E_POINTER;
    *ppElem = nullptr;
    if (HRESULT hr = ConditionGuard(clone_); FAILED(hr)) return hr;
    if (CElement* dragged = DragElementPart()) {
      // A drag of one element ends at that element. The drop may have taken
      // it out of the network (the end of an open branch that closed): then
      // it has nothing left to do. The pointer is compared only, never
      // followed, until it is known to be an element of the network.
      SetDragElement(nullptr);
      ComPtr<IClipboardActions> element = MemberActions(this, dragged);
      if (!element) {
        dragInProgress_ = false;
        return S_OK;
      }
      return element->Dropped(effect, VARIANT{}, ppElem);
    }
    if (KindOf(selection) == Selection::kMany) return SelectionDropped(effect, selection, ppElem);
    // Nothing was dragged from the condition itself (it hands out no data):
    // no effect can have come of it.
    dragInProgress_ = false;
    return effect != 0 ? E_UNEXPECTED : S_OK;
  });
}

HRESULT CCondition::Close() {
  return Guarded(IClipboardActions::iid, [&]() -> HRESULT {
    // The condition is no clone of anything.
    return clone_ ? S_OK : E_ACCESSDENIED;
  });
}

}  // namespace zem
