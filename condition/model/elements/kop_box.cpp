/*
 * Implements the LAD boxes and comparators and the pins and pin lists they work with. A box lays
 * out its pins from a type description, in parameter order, so that a pin's position in its list
 * leads back to its parameter. A pin either holds an operand or is fed by logic, and cutting,
 * pasting, type changes and output all treat these two cases differently. XML is written in steps
 * that share a cursor in the box: WriteXml first, then WriteXmlBranchEnd for the connected
 * branches in rising order, then WriteXmlEnd.
 */
#include "condition/model/elements/kop_box.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <set>
#include <utility>

#include "condition/model/catalogue/dynamic_box_meta.h"
#include "condition/model/catalogue/object_type_catalog.h"
#include "condition/model/com/zem_data_object.h"
#include "condition/model/commands/cmd_insert.h"
#include "condition/model/document/condition.h"
#include "condition/model/elements/kop_tree.h"
#include "condition/model/elements/operand_checker.h"
#include "condition/model/elements/pin_list.h"
#include "condition/model/model_helpers.h"
#include "condition/model/text/string_options.h"
#include "condition/model/xml/xml_vocabulary.h"
#include "platform/base/not_built.h"
#include "platform/com/bstr.h"
#include "platform/com/enumerators.h"
#include "platform/com/variant.h"

namespace zem {

using tk::com::ComPtr;

namespace {

// Longest walk along the links of a network that the rules below follow; a
// network read from outside input may be shaped so that a walk never ends.
constexpr int kWalkLimit = 100000;

using detail::IsBase;
using detail::kOnlineStringBits;
using detail::OptionsOf;

using detail::FormalName;
using detail::Upper;

// In and in-out parameters share the input pin list, so input positions count both kinds. With the
// parameters out A, in B, in-out C, input pin 1 belongs to C.
bool IsInOrInOut(ZemMetaParamSpecifier s) { return s == zemMetaInParam || s == zemMetaInOutParam; }

using detail::NthParam;

const ParamDescEntry* FirstParam(const ObjectDescEntry* desc, ZemMetaParamSpecifier s) {
  return NthParam(desc, 0, [s](ZemMetaParamSpecifier x) { return x == s; });
}

using detail::CatalogEntry;
using detail::CountParamsOf;
using detail::NewObject;

// ---- XML parameter writers shared by the box and its pins ----

void WriteLineOut(xml::XmlWriter& w, bool described, const std::string& name) {
  w.Start(xml::kLineOut);
  if (described) w.Attribute(xml::kName, name);
  w.EndStart(true);
}

using detail::WriteYesNo;

// Elements walked when a network is not shaped as the rules expect end the
// walk: a guard shared by one rule's walks.
struct WalkGuard {
  // The count is lowered before it is tested, so a walk gets 99999 steps and the next call answers
  // false. The rules below treat a walk that runs out as a refusal.
  int left = kWalkLimit;
  bool Step() { return --left > 0; }
};

// Whether the element lies in a parallel branch that opens at the power
// rail.
bool IsInRailBranch(CElement* element) {
  // Walks left to the opening element of the branch that encloses `element`, then asks whether
  // that opening hangs on the power rail. Reaching the left end without meeting an opening element
  // means the element is in no branch.
  WalkGuard guard;
  CElement* e = element;
  while (e && !IsBase(e, zemKOPOpenElement)) {
    if (!guard.Step()) return false;
    // A closing element met on the way belongs to a parallel structure that lies before the
    // element, not around it. Its own opening must not end the search, so the walk jumps over it
    // to what stands left of that opening.
    if (IsBase(e, zemKOPCloseElement)) {
      // Pass the parallel structure that ends here.
      CElement* inner = e;
      while (inner->left && !IsBase(inner->left, zemKOPOpenElement)) {
        if (!guard.Step()) return false;
        inner = inner->left;
      }
      CElement* open = inner->left;
      if (!open) return false;
      // With nothing left of the opening, the opening itself becomes the current element, and the
      // loop condition ends the walk there.
      e = open->left ? open->left : open;
      continue;
    }
    e = e->left;
  }
  if (!e) return false;
  // The link to what precedes the branch is read at the topmost opening element, so the up links
  // are climbed before `left` is tested.
  while (e->up) {
    if (!guard.Step()) return false;
    e = e->up;
  }
  return IsBase(e->left, zemKOPStartElement);
}

// No condition, or a condition that cannot answer, counts as check off, which lifts the position
// rules in IsTypeAllowed.
bool IncrementalCheckOn(CCondition* c) {
  VARIANT_BOOL on = VARIANT_FALSE;
  return c && SUCCEEDED(c->get_EnableIncrementalCheck(&on)) && on != VARIANT_FALSE;
}

// Whether an element of base type `type` may stand at `element` under the
// condition's incremental check.
bool IsTypeAllowed(CElement* element, LONG type) {
  // The early exits run from general to special: no element, check off, a type other than
  // negation, function or midline, and a place in a rail branch are all allowed. What passes these
  // exits is judged by the LAD tree.
  if (!element) return true;
  if (!IncrementalCheckOn(element->Condition())) return true;
  if (type != zemKOPNegationElement && type != zemFunctionElement && type != zemMidlineElement) return true;
  if (IsInRailBranch(element)) return true;
  // A closing element stands for the place behind the parallel connection, so its right neighbour
  // is judged in its stead. With no neighbour there the place is refused.
  if (IsBase(element, zemKOPCloseElement)) {
    if (!element->right) return false;
    element = element->right;
  }
  // Outside a rail branch the element must not stand inside a parallel
  // connection of the condition's LAD tree (an element without a node, as
  // in a clone, passes). The tree is made when first looked at.
  if (CCondition* c = element->Condition()) c->KopTreeRoot();
  WalkGuard guard;
  // The walk goes from the element's own node up through its parents; a single parallel node among
  // them refuses the type, however deep the element is nested below it.
  for (const CKopTreeNode* node = element->treeNode; node; node = node->Parent()) {
    if (!guard.Step()) return false;
    if (node->Kind() == kKopParallel) return false;
  }
  return true;
}

// Whether the box stands where logic may feed its pins.
bool IsConnectablePosition(CElement* box) {
  // Works in two passes: left from the box to find where its row begins, then right again from
  // there to see what lies between. The row must begin at the power rail, directly or by way of
  // the topmost row of its branch.
  WalkGuard guard;
  CElement* r = box;
  while (r->left) {
    if (!guard.Step()) return false;
    r = r->left;
  }
  CElement* anchor = r;
  bool lower = false;
  // A leftmost element with an up link starts a lower row. Only the topmost element of that column
  // has the left link to the rail, so it is climbed to, and `lower` records that the way back
  // starts in the lower row.
  if (r->up) {
    CElement* top = r;
    while (top->up) {
      if (!guard.Step()) return false;
      top = top->up;
    }
    anchor = top->left;
    lower = true;
  }
  if (!IsBase(anchor, zemKOPStartElement)) return false;
  CElement* e = lower ? r->right : anchor->right;
  // Follows the network right towards the box. A target met first refuses the position; reaching
  // the box, or running off the right end without meeting a target, allows it.
  while (e) {
    if (!guard.Step()) return false;
    // An element in a lower row is swapped for the topmost of its column. One without an up link
    // is swapped for the lowest of its column, but on the rail's own row not at the first element,
    // because `lower` becomes true only after the first step to the right.
    if (e->up) {
      while (e->up) {
        if (!guard.Step()) return false;
        e = e->up;
      }
    } else if (lower) {
      while (e->down) {
        if (!guard.Step()) return false;
        e = e->down;
      }
    }
    if (e == box) return true;
    if (IsBase(e, zemTargetElement)) return false;
    // From an opening branch on the box counts as connectable without walking further, except when
    // it stands directly behind the opening of a parallel connection; then the walk goes on to the
    // right.
    if (IsBase(e, zemKOPOpenBranchElement) && !IsBase(box->left, zemKOPOpenElement)) return true;
    e = e->right;
    if (IsBase(e, zemTargetElement)) return false;
    lower = true;
  }
  return true;
}

// ---- clipboard ----

using detail::kDropCopy;
using detail::kDropMove;
constexpr LONG kDropAll = 7;
using detail::kOriginCut;
using detail::kOriginDrop;

// The formats a box takes for a paste (a pin: not the XML text).
bool IsPasteFormat(LONG format, bool withXml) {
  return format == ZemClipboardFormat(kZemFormatCondition) ||
         format == ZemClipboardFormat(kZemFormatElement) ||
         (withXml && format == ZemClipboardFormat(kZemFormatXml));
}

// Copies the element and removes it; the copy is handed out only when the
// removal is done.
HRESULT CutElement(CElement* e, IDataObject** pp) {
  ComPtr<IDataObject> data;
  HRESULT hr = e->CopyThis(&data);
  // A copy that reports success but hands out no object is turned into E_FAIL, so the element is
  // not removed without a copy of it existing.
  if (FAILED(hr) || !data) return FAILED(hr) ? hr : E_FAIL;
  hr = RemoveForCut(e, kOriginCut);
  // Compared with S_OK and not tested with FAILED: a success code such as S_FALSE also means the
  // element was not taken out, and then `*pp` stays untouched and the copy is released.
  if (hr != S_OK) return hr;
  *pp = data.Detach();
  return S_OK;
}

using detail::StartDrag;

using detail::EndDrag;

// A move removes the dragged element; the condition's current element is
// answered.
HRESULT RemoveMoved(CElement* e, IConditionElement** ppElem) {
  // The condition is read before the removal, so `e` need not be touched again once it may be
  // gone.
  CCondition* c = e->Condition();
  const HRESULT hr = RemoveForCut(e, kOriginDrop);
  if (hr != S_OK || !c) return hr;
  if (IConditionElement* current = c->GetCurrentElement()) {
    *ppElem = current;
    // The caller receives the element as an out parameter and owns a reference to it, while
    // GetCurrentElement answers a plain pointer.
    current->AddRef();
  }
  return S_OK;
}

HRESULT DropAt(CElement* e, LONG format, const VARIANT& data, VARIANT_BOOL internal, LONG effect) {
  // Asks the element's own virtual rule first, so a drop on a pin is also bound by
  // CanTakeConnection and not just by the general rule for elements.
  if (!e->CanDropHere(format, data, internal, effect)) return E_INVALIDARG;
  return DropAtElement(e, format, data, internal, effect);
}

}  // namespace

// ---- CKopConnect ----------------------------------------------------------------

CKopConnect::CKopConnect() : KopObject(zemKOPConnectElement) {}

CKopConnect::~CKopConnect() {
  // The operand may outlive the pin in other hands. Its back pointer is cleared only while it
  // still names this pin, since the operand may have been given to another owner meanwhile.
  if (operand_ && operand_->GetOwnerElement() == this) operand_->SetOwner(nullptr);
}

// A pin without an operand is no error: the answer is S_FALSE with a null pointer. The order of
// the checks is part of the behaviour, so a deleted pin answers E_UNEXPECTED even when `pVal` is
// null.
HRESULT CKopConnect::get_Operand(IOperand** pVal) {
  return Guarded(IKopConnect::iid, [&]() -> HRESULT {
    if (deleted_) return E_UNEXPECTED;
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    if (!operand_) return S_FALSE;
    return operand_->QueryInterface(IOperand::iid, reinterpret_cast<void**>(pVal));
  });
}

namespace {
using detail::HandNavigator;
}  // namespace

// Seen from a pin, left is the logic that feeds it and right is the element that owns it; the two
// are kept in separate fields, so either can be missing without the other.
HRESULT CKopConnect::get_Left(IKopNavigator** pVal) {
  return Guarded(IKopConnect::iid, [&] { return HandNavigator(deleted_, leftElement_, pVal); });
}

HRESULT CKopConnect::get_Right(IKopNavigator** pVal) {
  return Guarded(IKopConnect::iid, [&] { return HandNavigator(deleted_, ownerBox_, pVal); });
}

HRESULT CKopConnect::get_IsConnected(VARIANT_BOOL* pVal) {
  return Guarded(IKopConnect::iid, [&]() -> HRESULT {
    if (deleted_) return E_UNEXPECTED;
    if (!pVal) return E_POINTER;
    *pVal = IsConnected() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

// Null when the pin has no owner or belongs to a comparator, edge or target, so callers have to
// test the result before they use rules that need a box.
CKopBox* CKopConnect::GetKopBox() const { return dynamic_cast<CKopBox*>(ownerBox_); }

void CKopConnect::SetOperand(COperand* operand) {
  // The old operand loses its back pointer before the new one gets its own. In this order, setting
  // the same operand again still ends with the pin as its owner; null leaves the pin without an
  // operand.
  if (operand_ && operand_->GetOwnerElement() == this) operand_->SetOwner(nullptr);
  operand_ = operand;
  if (operand_) operand_->SetOwner(this);
}

// With `redescribeOperand` false the operand keeps its own description and name, as needed for an
// operand that was just described or that moves along with its pin in ChangeType. Either way the
// pin counts as described afterwards, which RefreshParamDesc requires.
void CKopConnect::SetParamDesc(const ParamDescEntry& desc, bool redescribeOperand) {
  paramDesc_ = desc;
  if (redescribeOperand && operand_) {
    operand_->InitFromParamDesc(desc, false, false);
    operand_->SetFormalName(KopParamName(Condition(), desc));
  }
  described_ = true;
}

// Looks the parameter up again by the pin's present position in its box, so the lists have to be
// in parameter order by then. The valid flag and element id are set before the lookup and stay set
// when it fails.
bool CKopConnect::RefreshParamDesc() {
  if (!described_) return false;
  SetValid(true);
  SetElementId(zemKOPConnectElement);
  CKopBox* box = GetKopBox();
  ParamDescEntry desc;
  if (!box || !box->GetPinParamDesc(this, &desc)) return false;
  SetParamDesc(desc, true);
  return true;
}

const std::string& CKopConnect::DataType() const {
  // The function answers a reference, so the empty string must outlive the call. It is allocated
  // once and not destroyed, which keeps the reference usable even while static objects are torn
  // down at exit.
  static const std::string& none = *new std::string;
  return paramDesc_.datatype ? *paramDesc_.datatype : none;
}

bool CKopConnect::IsBoolPin() const { return DataType() == "bool"; }

std::string CKopConnect::GetPinName() const { return KopParamName(Condition(), paramDesc_); }

// Logic may feed a pin when its box stands in a fitting position and the parameter is a bool
// marked as connectable and not in-out. Pins of comparators, edges and targets fail at once, since
// GetKopBox answers null for them. Whether the pin is fed already is not asked here.
bool CKopConnect::CanTakeConnection() const {
  CKopBox* box = GetKopBox();
  if (!box || !IsConnectablePosition(box)) return false;
  return IsBoolPin() && (paramDesc_.attributes & zemMetaIsBoolConnectable) != 0 &&
         paramDesc_.specifier != zemMetaInOutParam;
}

void CKopConnect::SetDeleted(bool deleted) {
  // Deletion goes one way: `false` is ignored and a second call does nothing, so a list and
  // another owner may both delete the same pin.
  if (!deleted || deleted_) return;
  ownerBox_ = nullptr;
  if (operand_) {
    // The operand is marked deleted while the pin still holds it; dropping the reference at the
    // end may destroy it.
    operand_->SetDeleted(true);
    operand_->SetOwner(nullptr);
    operand_ = nullptr;
  }
  // The logic that fed the pin belongs to the condition's network, which
  // removes it on its own; its row no longer ends in this pin.
  if (left && left->right == this) left->right = nullptr;
  leftElement_ = nullptr;
  // A clone skips this, so deleting a copy leaves the condition's register of elements alone.
  if (Condition() && !clone_) Condition()->UnregisterElement(Id(), Face());
  deleted_ = true;
  DetachLinks();
}

LONG CKopConnect::UpdateOnlineState(LONG in) {
  // The state is taken from the first source that applies: the output of the feeding logic, the
  // incoming state for a pin that is not bool, the operand for a bool pin. A bool pin with neither
  // keeps the state it had. Self, in and out then all get the same value.
  LONG state = OnlineSelf();
  if (leftElement_)
    state = leftElement_->OnlineOut();
  else if (!IsBoolPin())
    state = in;
  else if (operand_)
    state = operand_->UpdateOnlineState(in);
  SetOnlineStateSelf(state);
  SetOnlineStateOut(state);
  SetOnlineStateIn(state);
  return OnlineOut();
}

CElement* CKopConnect::WriteOwnText(std::string& out, CElement*& next) {
  // A connected pin ends the row that feeds it; the condition writes no
  // text of such networks.
  if (leftElement_) return nullptr;
  if (operand_) operand_->WriteOperandText(out, OptionsOf(this));
  return WriteRightText(next);
}

void CKopConnect::WriteXml(xml::XmlWriter& w) {
  // A connected pin writes nothing here because the logic that feeds it is written in its place,
  // between WritePinStart and WritePinEnd of the box.
  if (leftElement_ || !operand_) return;
  // An in-out operand is written bare inside the pin's element; other operands are wrapped in a
  // contact element that carries the pin's uid.
  if (operand_->Specifier() == zemMetaInOutParam) {
    operand_->WriteXml(w);
    return;
  }
  w.Start(xml::kContact);
  AddUidAndHostData(w);
  w.EndStart();
  operand_->WriteXml(w);
  w.End(xml::kContact);
}

// With `operand` null the pin asks for its own place, found by its position in the box's lists, so
// this works for a pin without an operand too. The numbers agree with CKopBox::GetOperandIndex. -1
// means no place was found.
LONG CKopConnect::GetOperandIndex(const COperand* operand) const {
  if (CKopBox* box = GetKopBox()) {
    if (operand) return box->GetOperandIndex(operand);
    const LONG in = box->Inputs() ? box->Inputs()->IndexOf(this) : -1;
    if (in >= 0) return in + 2;
    const LONG out = box->Outputs() ? box->Outputs()->IndexOf(this) : -1;
    if (out >= 0) return box->Inputs()->GetCount() + out + 2;
    return -1;
  }
  // A comparator, edge or target numbers its in operands 2 and 3.
  auto* simple = dynamic_cast<CSimpleObject*>(ownerBox_);
  const COperand* own = operand ? operand : operand_.Get();
  if (!simple || !own) return -1;
  if (own == simple->Operand1()) return 2;
  if (own == simple->Operand2()) return 3;
  return -1;
}

bool CKopConnect::FindOperandSlot(const COperand* operand, ParamDescEntry* out) const {
  if (!out) return false;
  // For a pin of a box, a null `operand` stands for the pin's own operand, and the box decides by
  // its lists.
  if (CKopBox* box = GetKopBox()) return box->FindOperandSlot(operand ? operand : operand_.Get(), out);
  if (!ownerBox_) return false;
  // Both in operands of a comparator, edge or target take the first in
  // parameter's description.
  const ParamDescEntry* p = FirstParam(CatalogEntry(ownerBox_->ElementId()), zemMetaInParam);
  if (!p) return false;
  *out = *p;
  return true;
}

// ---- CKopConnect: clone, tooltip, clipboard ---------------------------------------

ComPtr<CKopConnect> CKopConnect::ClonePin() {
  // An unconnected pin is copied together with its operand. A connected one is copied as if it had
  // been unplugged, because a clone of a pin or box does not carry the network to its left.
  ComPtr<CKopConnect> copy = NewObject<CKopConnect>();
  if (!copy) return nullptr;
  copy->SetClone();
  copy->CopyFrom(*this);
  if (!IsConnected()) {
    copy->paramDesc_ = paramDesc_;
    copy->described_ = described_;
    if (operand_) copy->SetOperand(operand_->CloneOperand().Get());
  } else {
    // The logic that feeds the pin is not copied: the copy gets an empty
    // operand of the pin's parameter.
    ComPtr<COperand> empty = NewObject<COperand>();
    if (empty) {
      empty->SetClone();
      CCondition* c = Condition();
      // The placeholder operand takes a fresh negative id from the condition; without a condition
      // it gets -1.
      empty->StoreId(c ? c->NextNegativeID() : -1);
      empty->SetEditable(false);
      copy->SetOperand(empty.Get());
    }
    // Here the description has to reach the operand as well, since the new one has neither
    // parameter data nor a formal name. The copied operand of the other branch brings its own.
    copy->SetParamDesc(paramDesc_, true);
  }
  copy->cloneDragEffects = DragEffectsThis();
  // An unconnected pin is worth copying only with its operand. Null tells CKopBox::CreateClone to
  // leave the pin out.
  if (!IsConnected() && !copy->operand_) {
    copy->SetDeleted(true);
    return nullptr;
  }
  return copy;
}

ComPtr<IUnknown> CKopConnect::CreateClone() {
  ComPtr<CKopConnect> copy = ClonePin();
  return copy ? ComPtr<IUnknown>(copy->GetUnknown()) : nullptr;
}

void CKopConnect::JoinCondition(CCondition* condition) {
  SetCondition(condition);
  if (operand_) operand_->SetCondition(condition);
}

COperandChecker* CKopConnect::GetOperandChecker() {
  return ownerBox_ ? ownerBox_->GetOperandChecker() : nullptr;
}

HRESULT CKopConnect::BuildToolTip(BSTR* out, bool formal) {
  // A pin with a parameter name describes that parameter through the checker of its owner. In the
  // other cases the tip of the whole owning element is shown, and a pin without an owner falls
  // back to the general tip.
  if (formal && !GetPinName().empty()) {
    if (deleted_) return E_UNEXPECTED;
    if (!out) return E_POINTER;
    COperandChecker* checker = GetOperandChecker();
    if (!checker) return E_FAIL;
    return checker->GetOperandDescription(this, out, true);
  }
  if (ownerBox_) return ownerBox_->BuildToolTip(out, formal);
  return CElement::BuildToolTip(out, formal);
}

bool CKopConnect::CanCopyThis() { return Condition() != nullptr; }

HRESULT CKopConnect::CopyThis(IDataObject** pp) { return CopyCloneToDataObject(this, pp); }

// A copy leaves out the logic that feeds a connected pin, as ClonePin shows, so cutting such a pin
// would lose that logic.
bool CKopConnect::CanCutThis() { return !IsConnected() && CanRemove(this); }

HRESULT CKopConnect::CutThis(IDataObject** pp) {
  if (IsConnected() || !CanCutThis()) return E_FAIL;
  return CutElement(this, pp);
}

// Logic pasted at an input that logic may feed goes into its feeding row.
bool CKopConnect::CanPasteHere(LONG format, const VARIANT& data, LONG insertMode) {
  if (!IsPasteFormat(format, false) || !CanTakeConnection()) return false;
  return CanPasteAtElement(this, format, data, insertMode);
}

// The two refusals differ: a format that pins do not take is E_FAIL, while a pin that logic may
// not feed answers S_FALSE, which FAILED does not catch.
HRESULT CKopConnect::PasteHere(LONG format, const VARIANT& data, LONG insertMode) {
  if (!IsPasteFormat(format, false)) return E_FAIL;
  if (!CanTakeConnection()) return S_FALSE;
  return PasteAtElement(this, format, data, insertMode);
}

LONG CKopConnect::DragEffectsThis() { return kDropCopy | (CanRemove(this) ? kDropMove : 0); }

LONG CKopConnect::DropEffects() { return kDropAll; }

HRESULT CKopConnect::DragDataThis(IDataObject** pp) { return StartDrag(this, pp); }

bool CKopConnect::CanDropHere(LONG format, const VARIANT& data, VARIANT_BOOL internal, LONG effect) {
  return CanTakeConnection() && CanDropAtElement(this, format, data, internal, effect);
}

HRESULT CKopConnect::DropHere(LONG format, const VARIANT& data, VARIANT_BOOL internal, LONG effect) {
  return DropAt(this, format, data, internal, effect);
}

HRESULT CKopConnect::DroppedHere(LONG effect, IConditionElement** ppElem) {
  // The drag is ended before any check, so it is over even when the effect is refused below.
  EndDrag(this, false);
  if (effect != 0 && (effect & DragEffectsThis()) == 0) return E_UNEXPECTED;
  // Without the move bit nothing is removed; this covers a copy and also effect 0, where no drop
  // took place.
  if ((effect & kDropMove) == 0) return S_OK;
  if (IsConnected()) return E_FAIL;
  return RemoveMoved(this, ppElem);
}

// ---- CKopConnections ------------------------------------------------------------

HRESULT CKopConnections::get_Count(LONG* pVal) {
  return Guarded(IKopConnections::iid, [&] { return PinListCount(deleted_, items_, pVal); });
}

HRESULT CKopConnections::get_Item(LONG Index, IKopConnect** ppItem) {
  return Guarded(IKopConnections::iid,
                 [&] { return PinListItem<IKopConnect>(deleted_, items_, Index, ppItem); });
}

HRESULT CKopConnections::get__NewEnum(IUnknown** ppUnk) {
  return Guarded(IKopConnections::iid, [&] { return PinListEnum<IKopConnect>(deleted_, items_, ppUnk); });
}

HRESULT CKopConnections::Add(CKopConnect* pin) {
  // The list takes a reference of its own, which keeps the pin alive. Duplicates are not looked
  // for, so a pin must be added once.
  if (!pin) return E_POINTER;
  items_.emplace_back(pin);
  return S_OK;
}

// Drops the list's reference, which may be the last one, so a caller that goes on using the pin
// must hold it, as ChangeType does. A pin that is not in the list is ignored.
void CKopConnections::Remove(CKopConnect* pin) {
  auto it = std::find_if(items_.begin(), items_.end(), [pin](const auto& p) { return p.Get() == pin; });
  if (it != items_.end()) items_.erase(it);
}

// Positions count from 0, and a position outside the list answers null instead of failing;
// SetOperandTexts relies on this when it gets more texts than there are pins.
CKopConnect* CKopConnections::At(LONG index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return items_[static_cast<size_t>(index)].Get();
}

LONG CKopConnections::IndexOf(const CKopConnect* pin) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].Get() == pin) return static_cast<LONG>(i);
  return -1;
}

void CKopConnections::SetDeleted(bool deleted) {
  if (!deleted || deleted_) return;
  // Taken out first: deleting a pin must not find it in the list again.
  std::vector<ComPtr<CKopConnect>> pins = std::move(items_);
  items_.clear();
  // The local vector keeps the pins referenced until the loop is through, so a pin cannot vanish
  // while it is being deleted.
  for (const auto& pin : pins)
    if (!pin->IsDeleted()) pin->SetDeleted(true);
  deleted_ = true;
}

// ---- CKopBox: construction, interface -------------------------------------------

CKopBox::CKopBox() : KopObject(zemFunctionElement) {
  SetOperandChecker(std::make_unique<CKopBoxChecker>(this));
}

CKopBox::~CKopBox() {
  // Pins that clients still hold must not name a box that is gone.
  for (CKopConnections* pins : {inputs_.Get(), outputs_.Get()}) {
    if (!pins) continue;
    for (const auto& pin : pins->Pins()) pin->SetRight(nullptr);
  }
  // Operands follow the same rule as in the pin's destructor: the back pointer is cleared only
  // where it still names this box.
  for (COperand* op : {operator_.Get(), instance_.Get()})
    if (op && op->GetOwnerElement() == this) op->SetOwner(nullptr);
}

HRESULT CKopBox::FinalConstruct() {
  // The lists are made here and not in the constructor because running out of memory can be
  // reported from here as a result code.
  inputs_ = NewObject<CKopConnections>();
  outputs_ = NewObject<CKopConnections>();
  return inputs_ && outputs_ ? S_OK : E_OUTOFMEMORY;
}

HRESULT CKopBox::get_Operator(IOperand** pVal) {
  return Guarded(IKopBox::iid, [&]() -> HRESULT {
    if (deleted_) return E_UNEXPECTED;
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    if (!operator_) return E_FAIL;
    // An operator operand that exists is still withheld, with S_FALSE and null, unless the type
    // describes exactly one identifier parameter.
    if (CountParamsOf(Description(), zemMetaIdentifier) != 1) return S_FALSE;
    return operator_->QueryInterface(IOperand::iid, reinterpret_cast<void**>(pVal));
  });
}

HRESULT CKopBox::get_Instance(IOperand** pVal) {
  return Guarded(IKopBox::iid, [&]() -> HRESULT {
    if (deleted_) return E_UNEXPECTED;
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    // Unlike a pin without an operand, which answers S_FALSE, a box without an instance answers
    // E_FAIL. Clients can tell the two apart.
    if (!instance_) return E_FAIL;
    return instance_->QueryInterface(IOperand::iid, reinterpret_cast<void**>(pVal));
  });
}

HRESULT CKopBox::get_Outputs(IKopConnections** pVal) {
  return Guarded(IKopBox::iid, [&]() -> HRESULT {
    if (deleted_) return E_UNEXPECTED;
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    if (!outputs_) return E_FAIL;
    return outputs_->QueryInterface(IKopConnections::iid, reinterpret_cast<void**>(pVal));
  });
}

HRESULT CKopBox::get_Inputs(IKopConnections** pVal) {
  return Guarded(IKopBox::iid, [&]() -> HRESULT {
    if (deleted_) return E_UNEXPECTED;
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    if (!inputs_) return E_FAIL;
    return inputs_->QueryInterface(IKopConnections::iid, reinterpret_cast<void**>(pVal));
  });
}

// ---- CKopBox: descriptions and operand places -----------------------------------

const ObjectDescEntry* CKopBox::Description() const {
  // The catalogue wins; the box's own description counts only for a dynamic box whose type id the
  // catalogue does not know. The pointer may lead into ownDescription_, so it must not be kept
  // across SetOwnDescription, InitFromType, ClearOperands or ChangeType, which can replace or drop
  // that object.
  const ObjectDescEntry* entry = CatalogEntry(ElementId());
  if (!entry && dynamic && ownDescription_) return ownDescription_.get();
  return entry;
}

void CKopBox::SetOwnDescription(const ObjectDescEntry& desc) {
  ownDescription_ = std::make_unique<ObjectDescEntry>(desc);
}

bool CKopBox::UsesOwnDescription() const { return dynamic && ownDescription_ && !CatalogEntry(ElementId()); }

bool CKopBox::HasSameDescription(const ObjectDescEntry& desc) const {
  return dynamic && ownDescription_ && SameBoxDescription(*ownDescription_, desc);
}

bool CKopBox::RequiresInstance() const { return CountParamsOf(Description(), zemMetaInstance) > 0; }

// The pin's position in its list is also its parameter's position among the parameters of its
// kind. For the parameters out A, in B, in-out C, output 0 finds A and input 1 finds C. False when
// the pin is in neither list or the description has no such parameter.
bool CKopBox::GetPinParamDesc(const CKopConnect* pin, ParamDescEntry* out) const {
  if (!pin || !out) return false;
  LONG index = inputs_ ? inputs_->IndexOf(pin) : -1;
  bool input = index >= 0;
  if (!input) index = outputs_ ? outputs_->IndexOf(pin) : -1;
  if (index < 0) return false;
  const ParamDescEntry* p =
      input ? NthParam(Description(), index, IsInOrInOut)
            : NthParam(Description(), index, [](ZemMetaParamSpecifier s) { return s == zemMetaOutParam; });
  if (!p) return false;
  *out = *p;
  return true;
}

LONG CKopBox::GetOperandIndex(const COperand* operand) const {
  // Without this test a null operand would match a missing instance and be answered as 1.
  if (!operand) return -1;
  if (operand == instance_.Get()) return 1;
  if (operand == operator_.Get()) return 0;
  // Number 0 is the operator, 1 the instance, and the pins follow from 2 on, inputs before
  // outputs. With two inputs and two outputs the inputs are 2 and 3 and the outputs 4 and 5.
  // Number 1 stays reserved in a box without an instance, so the pin numbers do not shift.
  const LONG inputs = inputs_ ? inputs_->GetCount() : 0;
  for (LONG i = 0; i < inputs; ++i)
    if (inputs_->At(i)->Operand() == operand) return i + 2;
  const LONG outputs = outputs_ ? outputs_->GetCount() : 0;
  for (LONG j = 0; j < outputs; ++j)
    if (outputs_->At(j)->Operand() == operand) return inputs + j + 2;
  return -1;
}

// Recognises the operand by identity in the place where it hangs, so it must be attached to the
// box before this is asked. An operand that is not attached finds no slot and leaves `out`
// untouched.
bool CKopBox::FindOperandSlot(const COperand* operand, ParamDescEntry* out) const {
  if (!out || !operand) return false;
  const ObjectDescEntry* desc = Description();
  if (!desc) return false;
  const ParamDescEntry* p = nullptr;
  if (operand == operator_.Get()) {
    p = FirstParam(desc, zemMetaIdentifier);
  } else if (operand == instance_.Get()) {
    p = FirstParam(desc, zemMetaInstance);
  } else {
    for (LONG i = 0; !p && inputs_ && i < inputs_->GetCount(); ++i)
      if (inputs_->At(i)->Operand() == operand) p = NthParam(desc, i, IsInOrInOut);
    for (LONG j = 0; !p && outputs_ && j < outputs_->GetCount(); ++j)
      if (outputs_->At(j)->Operand() == operand)
        p = NthParam(desc, j, [](ZemMetaParamSpecifier s) { return s == zemMetaOutParam; });
  }
  if (!p) return false;
  *out = *p;
  return true;
}

// ---- CKopBox: operands and pins ---------------------------------------------------

void CKopBox::SetOperator(COperand* operand, bool initFromDesc, bool markOldDeleted) {
  // The operand is put in place first, because FindOperandSlot can find its parameter only once it
  // is the box's operator.
  HoldOperand(operator_, operand, this, markOldDeleted);
  ParamDescEntry desc;
  if (operator_ && initFromDesc && FindOperandSlot(operator_.Get(), &desc))
    operator_->InitFromParamDesc(desc, true, true);
}

void CKopBox::SetInstance(COperand* operand, bool initFromDesc, bool markOldDeleted) {
  HoldOperand(instance_, operand, this, markOldDeleted);
  ParamDescEntry desc;
  if (instance_ && initFromDesc && FindOperandSlot(instance_.Get(), &desc))
    instance_->InitFromParamDesc(desc, true, true);
}

namespace {
// A new pin with a new operand described by `desc`, both registered in the
// condition under fresh ids; null when either cannot be made.
ComPtr<CKopConnect> NewKopPin(CCondition* c, const ParamDescEntry& desc) {
  ComPtr<COperand> op = COperand::Create(c);
  ComPtr<CKopConnect> pin = NewObject<CKopConnect>();
  if (!op || !pin) {
    // The operand is already registered in the condition at this point; releasing it alone would
    // not take it out, so it is marked deleted.
    if (op) op->SetDeleted(true);
    return nullptr;
  }
  pin->SetCondition(c);
  if (c) pin->SetID(c->NextNegativeID());
  op->InitFromParamDesc(desc, false, false);
  pin->SetOperand(op.Get());
  op->SetFormalName(KopParamName(c, desc));
  // The operand was described just above, so only the pin takes the description here. This also
  // marks the pin as described, and RefreshParamDesc will work on it later.
  pin->SetParamDesc(desc, false);
  return pin;
}
}  // namespace

CKopConnect* CKopBox::AddInputPin(const ParamDescEntry& desc) {
  ComPtr<CKopConnect> pin = NewKopPin(Condition(), desc);
  if (!pin) return nullptr;
  AppendInputPin(pin.Get(), false);
  // The pointer is borrowed: the input list holds the reference that keeps the new pin alive.
  return pin.Get();
}

COperand* CKopBox::AddOutputPin(const ParamDescEntry& desc) {
  ComPtr<CKopConnect> pin = NewKopPin(Condition(), desc);
  if (!pin) return nullptr;
  AppendOutputPin(pin.Get(), false);
  // Unlike AddInputPin, this answers the operand of the new pin and not the pin itself.
  return pin->Operand();
}

void CKopBox::AppendInputPin(CKopConnect* pin, bool initOperand) {
  if (!pin || !inputs_) return;
  // The pin is given its owner and its place in the list before the lookup, since the parameter of
  // its operand follows from that place. Appending in another order than that of the parameters
  // would describe the operand wrongly.
  pin->SetRight(this);
  inputs_->Add(pin);
  ParamDescEntry desc;
  if (initOperand && pin->Operand() && FindOperandSlot(pin->Operand(), &desc))
    pin->Operand()->InitFromParamDesc(desc, false, false);
}

void CKopBox::AppendOutputPin(CKopConnect* pin, bool initOperand) {
  if (!pin || !outputs_) return;
  pin->SetRight(this);
  outputs_->Add(pin);
  ParamDescEntry desc;
  if (initOperand && pin->Operand() && FindOperandSlot(pin->Operand(), &desc))
    pin->Operand()->InitFromParamDesc(desc, false, false);
}

// ---- CKopBox: building and changing the type ------------------------------------

namespace {
// The operator or instance operand of a box for parameter `p`: created when
// missing, described again when present.
void DescribeNameOperand(CKopBox* box, const ParamDescEntry& p, LONG type, bool instance) {
  COperand* held = instance ? box->InstanceOperand() : box->OperatorOperand();
  if (!held) {
    ComPtr<COperand> op = COperand::Create(box->Condition());
    if (!op) return;  // skipped: the build goes on
    op->InitFromParamDesc(p, true, false);
    // A new name operand of the plain function element starts out invalid, as no concrete type
    // stands behind it yet. Once the box has another type, an operand already held is made valid
    // again below.
    if (type == zemFunctionElement) op->SetValid(false);
    if (instance)
      box->SetInstance(op.Get(), false, true);
    else
      box->SetOperator(op.Get(), false, true);
    return;
  }
  held->InitFromParamDesc(p, true, true);
  if (type != zemFunctionElement) held->SetValid(true);
}
}  // namespace

bool CKopBox::InitFromType(LONG elementId) {
  // The pins are built once. ClearOperands has to run before the box can be built again, otherwise
  // a second call would append the whole set of pins a second time.
  if (pinsBuilt_) return false;
  SetElementId(elementId);
  const ObjectDescEntry* desc = Description();
  if (!desc) {
    // For an unknown type the id is set to 0, so the box does not keep an id it has no description
    // for. The id it had before is not restored.
    SetElementId(0);
    return false;
  }
  // A dynamic box that was given its own description beforehand keeps it. Otherwise the catalogue
  // decides: a dynamic entry is copied into the box, so that later changes to the description
  // concern this box alone.
  if (!ownDescription_ || !dynamic) {
    const ObjectDescEntry* entry = CatalogEntry(elementId);
    if (entry && entry->dynamic) {
      dynamic = true;
      ownDescription_ = std::make_unique<ObjectDescEntry>(*entry);
      desc = ownDescription_.get();
    } else {
      dynamic = false;
    }
  }
  pinsBuilt_ = true;
  const ObjectDescEntry params = *desc;  // the walk below may replace the own description
  CCondition* c = Condition();
  // Pins are appended in the order of the description, which establishes the match of positions
  // that GetPinParamDesc and FindOperandSlot depend on.
  for (const ParamDescEntry& p : params.params) {
    switch (p.specifier) {
      case zemMetaLineOut:
        enoName_ = KopParamName(c, p);
        break;
      case zemMetaLineIn:
        enName_ = KopParamName(c, p);
        break;
      case zemMetaIdentifier:
        DescribeNameOperand(this, p, elementId, false);
        break;
      case zemMetaInstance:
        DescribeNameOperand(this, p, elementId, true);
        break;
      case zemMetaOutParam:
        AddOutputPin(p);
        break;
      case zemMetaInParam:
      case zemMetaInOutParam:
        AddInputPin(p);
        break;
      default:
        break;
    }
  }
  return true;
}

// Takes the box back to the state before InitFromType, with empty lists and no description. The
// old pins are marked deleted along with their operands. False means that a new list could not be
// made.
bool CKopBox::ClearOperands() {
  enName_.clear();
  enoName_.clear();
  ReleaseHeldOperand(operator_, this, true);
  ReleaseHeldOperand(instance_, this, true);
  // The & operator of ComPtr serves out parameters, as in CutElement, so std::addressof is used to
  // get at the smart pointer itself and replace it.
  for (ComPtr<CKopConnections>* pins : {std::addressof(inputs_), std::addressof(outputs_)}) {
    if (*pins) (*pins)->SetDeleted(true);
    *pins = NewObject<CKopConnections>();
  }
  pinsBuilt_ = false;
  dynamic = false;
  ownDescription_.reset();
  // This list holds plain pointers to the pins that were just released, so it must be emptied
  // together with them.
  inputPinList_.clear();
  return inputs_ && outputs_;
}

bool CKopBox::IsCompatibleWith(LONG newId, bool sameBase) {
  const ObjectDescEntry* next = CatalogEntry(newId);
  if (!next) return false;
  const LONG newBase = next->baseElemId;
  // A plain function element has no settled type yet, so for the base types listed below it may
  // change to another base type. For other base types the demand of `sameBase` stands.
  const bool generic = ElementId() == zemFunctionElement;
  if (generic) {
    // Negation, function and midline types depend on the position in the network. The place is
    // judged at the element to the left of the box, or at the box itself when nothing stands
    // there.
    if ((newBase == zemKOPNegationElement || newBase == zemFunctionElement || newBase == zemMidlineElement) &&
        !IsTypeAllowed(left ? left : this, newBase))
      return false;
    switch (newBase) {
      case zemKOPContactElement:
      case zemKOPCompareElement:
      case zemKOPNegationElement:
      case zemKOPEdgeElementPos:
      case zemFunctionElement:
      case zemMidlineElement:
        sameBase = false;
        break;
      default:
        break;
    }
  }
  if (sameBase && newBase != GetBaseType()) return false;
  if (generic) return true;
  const ObjectDescEntry* own = Description();
  const std::optional<std::string> ownFamily = own ? own->family : std::nullopt;
  // A box with a settled type may change only within its family; two types without a family count
  // as equal here.
  if (ownFamily != next->family) return false;
  const LONG newBools = CObjectTypeCatalog::Get().CountParamsOfDatatype(newId, zemMetaInParam, "bool");
  // The new type needs room for the logic that already feeds the box. With three bool inputs fed
  // and two bool in parameters in the new type the change is refused; with two or fewer fed it
  // passes.
  LONG connectedBools = 0;
  if (!inputs_) return false;
  for (const auto& pin : inputs_->Pins())
    if (pin->Specifier() == zemMetaInParam && pin->IsConnected() && pin->IsBoolPin()) ++connectedBools;
  return !(connectedBools >= 1 && connectedBools > newBools);
}

// Decides whether ChangeType may keep the pins where they are and just describe them again. That
// needs equal parameter counts of each kind, and no connected input may come to stand at a
// parameter that is not bool, since logic delivers a bool.
bool CKopBox::NeedsPinMigration(LONG newId) {
  const ObjectDescEntry* next = CatalogEntry(newId);
  if (!next) return true;
  const ObjectDescEntry* own = Description();
  for (ZemMetaParamSpecifier s : {zemMetaInstance, zemMetaOutParam, zemMetaInParam, zemMetaInOutParam})
    if (CountParamsOf(own, s) != CountParamsOf(next, s)) return true;
  for (LONG k = 0; inputs_ && k < inputs_->GetCount(); ++k) {
    if (!inputs_->At(k)->IsConnected()) continue;
    const ParamDescEntry* p = NthParam(next, k, [](ZemMetaParamSpecifier s) { return s == zemMetaInParam; });
    if (p && p->datatype.value_or("") != "bool") return true;
  }
  return false;
}

bool CKopBox::ChangeType(LONG newId) {
  if (!pinsBuilt_ || deleted_) return false;
  SetValid(true);
  // Mode 1 asks the rule for changing an existing box, which leads to IsCompatibleWith. All
  // refusals up to the creation of the new lists leave the pins as they were.
  if (!KopCanInsertBox(this, 1, newId)) return false;
  const ObjectDescEntry* next = CatalogEntry(newId);
  if (!next) return false;  // nothing changed
  const ObjectDescEntry params = *next;
  CCondition* c = Condition();

  const bool rebuild = NeedsPinMigration(newId);
  ComPtr<CKopConnections> oldOutputs, oldInputs;
  if (rebuild) {
    // The old pins are set aside and not deleted yet, so that the walk over the new parameters can
    // take over those that fit.
    oldOutputs = std::move(outputs_);
    oldInputs = std::move(inputs_);
    outputs_ = NewObject<CKopConnections>();
    inputs_ = NewObject<CKopConnections>();
    if (!outputs_ || !inputs_) {
      // No room for the new lists: the box stays as it was.
      outputs_ = std::move(oldOutputs);
      inputs_ = std::move(oldInputs);
      return false;
    }
    enName_.clear();
    enoName_.clear();
    dynamic = false;
    ownDescription_.reset();
    // An instance or operator goes only when the new type has no parameter for it. One that stays
    // is described again by DescribeNameOperand during the walk below.
    if (CountParamsOf(&params, zemMetaInstance) == 0) ReleaseHeldOperand(instance_, this, true);
    if (CountParamsOf(&params, zemMetaIdentifier) == 0) ReleaseHeldOperand(operator_, this, true);
  }

  if (next->dynamic) {
    dynamic = true;
    ownDescription_ = std::make_unique<ObjectDescEntry>(*next);
  } else {
    dynamic = false;
    ownDescription_.reset();
  }
  SetElementId(newId);

  // Old input pins in their order; a moved pin is taken out of the list.
  std::vector<ComPtr<CKopConnect>> oldIns;
  // This is a second set of references beside oldInputs. A slot set to null marks a pin as taken,
  // so it cannot be handed out twice, and the remaining positions do not shift while the loops
  // run.
  if (oldInputs) oldIns = oldInputs->Pins();
  size_t boolCursor = 0;
  LONG outK = 0, inK = 0;
  for (const ParamDescEntry& p : params.params) {
    const std::string name = KopParamName(c, p);
    switch (p.specifier) {
      case zemMetaLineOut:
        enoName_ = name;
        break;
      case zemMetaLineIn:
        enName_ = name;
        break;
      case zemMetaIdentifier:
        DescribeNameOperand(this, p, newId, false);
        break;
      case zemMetaInstance:
        DescribeNameOperand(this, p, newId, true);
        break;
      case zemMetaOutParam: {
        // Without a rebuild the number of pins already matches, so each pin stays at its position
        // and only takes the new description, together with its operand.
        if (!rebuild) {
          if (CKopConnect* pin = outputs_->At(outK))
            pin->SetParamDesc(p, true);
          else
            AddOutputPin(p);
        } else {
          // The pin whose operand carries the parameter's name moves over.
          CKopConnect* moved = nullptr;
          // The search does not stop at a match, so with several operands of the same name the
          // last one moves.
          for (const auto& pin : oldOutputs->Pins())
            if (pin->Operand() && FormalName(pin->Operand()) == name) moved = pin.Get();
          if (moved) {
            // Taking the pin out of the old list may drop its last reference, so it is held until
            // the new list has it.
            ComPtr<CKopConnect> hold(moved);
            oldOutputs->Remove(moved);
            AppendOutputPin(moved, false);
            moved->SetParamDesc(p, true);
          } else {
            AddOutputPin(p);
          }
        }
        ++outK;
        break;
      }
      case zemMetaInParam:
      case zemMetaInOutParam: {
        if (!rebuild) {
          if (CKopConnect* pin = inputs_->At(inK))
            pin->SetParamDesc(p, true);
          else
            AddInputPin(p);
          ++inK;
          break;
        }
        ComPtr<CKopConnect> taken;
        // Bool parameters take the connected pins first, in their old order and whatever their
        // names, so that feeding logic is kept. With the old inputs a (fed), b, c (fed) and the
        // new bool parameters x, y, z, x takes a, y takes c, and z goes on to the search by name.
        if (p.datatype.value_or("") == "bool") {
          for (; boolCursor < oldIns.size() && !taken; ++boolCursor)
            if (oldIns[boolCursor] && oldIns[boolCursor]->IsConnected())
              taken = std::exchange(oldIns[boolCursor], nullptr);
        }
        if (!taken) {
          // The rest is matched by name, but a connected pin is not taken this way, as the
          // parameter may not be bool. The search ends at the first pin of that name even if it
          // cannot be used, and then a new pin is made.
          for (auto& pin : oldIns)
            if (pin && pin->GetPinName() == name) {
              if (!pin->IsConnected()) taken = std::exchange(pin, nullptr);
              break;
            }
        }
        if (taken) {
          // Taken pins must leave the old list, because deleting that list at the end deletes the
          // pins still in it.
          oldInputs->Remove(taken.Get());
          AppendInputPin(taken.Get(), false);
          taken->SetParamDesc(p, false);
        } else {
          AddInputPin(p);
        }
        ++inK;
        break;
      }
      default:
        break;
    }
  }
  // What the new type has no place for goes with the old lists.
  if (oldOutputs) oldOutputs->SetDeleted(true);
  if (oldInputs) oldInputs->SetDeleted(true);
  // The plain pointers may name pins that were just deleted; an empty list makes the next GetPin
  // build it anew.
  inputPinList_.clear();
  return true;
}

void CKopBox::SetOperandTexts(const std::string& operatorText, const std::string& instanceText,
                              const std::vector<std::string>& outputTexts,
                              const std::vector<std::string>& inputTexts) {
  CCondition* c = Condition();
  if (operator_ && !dynamic) {
    // The operator text is set only when it does not resolve to the type the box already has; a
    // text that names the present type changes nothing. A dynamic box skips this altogether.
    const LONG id = CObjectTypeCatalog::Get().FindByMnemonic(operatorText, GetBaseType(),
                                                             c ? c->SetDescription() : nullptr, -1, -1, 0);
    if (id != ElementId()) operator_->SetText(operatorText, false);
  }
  if (instance_) instance_->SetText(instanceText, false);
  if (!outputs_ || !inputs_) return;
  // Texts go to the pins by position. Surplus texts are ignored, and pins beyond the last text
  // keep theirs.
  for (size_t k = 0; k < outputTexts.size(); ++k)
    if (CKopConnect* pin = outputs_->At(static_cast<LONG>(k)); pin && pin->Operand())
      pin->Operand()->SetText(outputTexts[k], false);
  for (size_t k = 0; k < inputTexts.size(); ++k)
    if (CKopConnect* pin = inputs_->At(static_cast<LONG>(k)); pin && pin->Operand())
      pin->Operand()->SetText(inputTexts[k], false);
}

// ---- CKopBox: the input pin list ------------------------------------------------------

LONG CKopBox::RebuildPinList() {
  // The enable input counts as connected unless the box stands directly at the power rail or
  // behind an opening element. With logic before the box and two of three inputs fed,
  // connectedCount_ is 3. The XML cursors restart too, so a call in the middle of writing would
  // lose the place.
  enConnected_ = !(IsBase(left, zemKOPStartElement) || IsBase(left, zemKOPOpenElement));
  connectedCount_ = enConnected_ ? 1 : 0;
  inputPinList_.clear();
  xmlPinCursor_ = 0;
  xmlBranchIndex_ = 0;
  if (inputs_) {
    for (const auto& pin : inputs_->Pins()) {
      inputPinList_.push_back(pin.Get());
      if (pin->IsConnected()) ++connectedCount_;
    }
  }
  return connectedCount_;
}

CKopConnect* CKopBox::GetPin(LONG index) {
  // The list is built when first needed and serves as a cache of plain pointers, in the order of
  // the input pins.
  if (inputPinList_.empty()) RebuildPinList();
  if (index < 0 || index >= static_cast<LONG>(inputPinList_.size())) return nullptr;
  return inputPinList_[static_cast<size_t>(index)];
}

bool CKopBox::HasConnectedPin() {
  if (inputPinList_.empty()) RebuildPinList();
  return std::any_of(inputPinList_.begin(), inputPinList_.end(),
                     [](CKopConnect* p) { return p->IsConnected(); });
}

// ---- CKopBox: deletion, online state ------------------------------------------------

void CKopBox::SetDeleted(bool deleted) {
  if (!deleted || deleted_) return;
  ReleaseHeldOperand(operator_, this, true);
  ReleaseHeldOperand(instance_, this, true);
  inputPinList_.clear();
  // The pins are deleted through their lists, and each unregisters itself. The lists are null
  // afterwards, which is why the other methods test inputs_ and outputs_ before use.
  for (ComPtr<CKopConnections>* pins : {std::addressof(outputs_), std::addressof(inputs_)}) {
    if (*pins) (*pins)->SetDeleted(true);
    *pins = nullptr;
  }
  if (Condition() && !clone_) Condition()->UnregisterElement(Id(), Face());
  deleted_ = true;
  DetachLinks();
}

// ---- CKopBox: clone, clipboard ------------------------------------------------------

ComPtr<IUnknown> CKopBox::CreateClone() {
  ComPtr<CKopBox> copy = NewObject<CKopBox>();
  if (!copy) return nullptr;
  copy->SetClone();
  copy->CopyFrom(*this);
  // The description has to be in the copy before any operand is set, because SetOperator,
  // SetInstance and the appending of pins with `true` look up their parameter in it.
  if (dynamic && ownDescription_) copy->ownDescription_ = std::make_unique<ObjectDescEntry>(*ownDescription_);
  copy->pinsBuilt_ = pinsBuilt_;
  if (operator_) copy->SetOperator(operator_->CloneOperand().Get(), true, false);
  if (instance_) copy->SetInstance(instance_->CloneOperand().Get(), true, false);
  copy->enName_ = enName_;
  copy->enoName_ = enoName_;
  // A pin whose copy lacks its operand is left out.
  if (outputs_)
    for (const auto& pin : outputs_->Pins())
      if (ComPtr<CKopConnect> c = pin->ClonePin()) copy->AppendOutputPin(c.Get(), true);
  if (inputs_)
    for (const auto& pin : inputs_->Pins())
      if (ComPtr<CKopConnect> c = pin->ClonePin()) copy->AppendInputPin(c.Get(), true);
  copy->cloneDragEffects = DragEffectsThis();
  return ComPtr<IUnknown>(copy->GetUnknown());
}

// Pins and operands each keep a condition of their own, so the change has to be passed down to all
// of them. Ids and registration are not touched here.
void CKopBox::JoinCondition(CCondition* condition) {
  SetCondition(condition);
  for (COperand* op : {operator_.Get(), instance_.Get()})
    if (op) op->SetCondition(condition);
  for (CKopConnections* pins : {inputs_.Get(), outputs_.Get()}) {
    if (!pins) continue;
    for (const auto& pin : pins->Pins()) pin->JoinCondition(condition);
  }
}

bool CKopBox::CanCopyThis() { return Condition() != nullptr; }

HRESULT CKopBox::CopyThis(IDataObject** pp) { return CopyCloneToDataObject(this, pp); }

bool CKopBox::CanCutThis() { return CanRemove(this); }

HRESULT CKopBox::CutThis(IDataObject** pp) {
  if (!CanCutThis()) return E_FAIL;
  return CutElement(this, pp);
}

bool CKopBox::CanPasteHere(LONG format, const VARIANT& data, LONG insertMode) {
  if (!IsPasteFormat(format, true)) return false;
  return CanPasteAtElement(this, format, data, insertMode);
}

HRESULT CKopBox::PasteHere(LONG format, const VARIANT& data, LONG insertMode) {
  if (!IsPasteFormat(format, true)) return E_FAIL;
  return PasteAtElement(this, format, data, insertMode);
}

LONG CKopBox::DragEffectsThis() { return CanCutThis() ? kDropCopy | kDropMove : kDropCopy; }

LONG CKopBox::DropEffects() { return kDropAll; }

HRESULT CKopBox::DragDataThis(IDataObject** pp) { return StartDrag(this, pp); }

bool CKopBox::CanDropHere(LONG format, const VARIANT& data, VARIANT_BOOL internal, LONG effect) {
  return CanDropAtElement(this, format, data, internal, effect);
}

HRESULT CKopBox::DropHere(LONG format, const VARIANT& data, VARIANT_BOOL internal, LONG effect) {
  return DropAt(this, format, data, internal, effect);
}

HRESULT CKopBox::DroppedHere(LONG effect, IConditionElement** ppElem) {
  EndDrag(this, false);
  // No bit may be set that the box does not offer: when it may not be removed, an effect with the
  // move bit is refused. Effect 0 passes and ends without a removal.
  if (effect != 0 && (effect & ~DragEffectsThis()) != 0) return E_UNEXPECTED;
  if ((effect & kDropMove) == 0) return S_OK;
  return RemoveMoved(this, ppElem);
}

void CKopBox::SetOnlineStateSelf(LONG s) {
  CElement::SetOnlineStateSelf(s);
  // Pins that are not bool show the state of the box. Bool pins are left out because their state
  // comes from their own operand or feeding logic.
  for (CKopConnections* pins : {inputs_.Get(), outputs_.Get()}) {
    if (!pins) continue;
    for (const auto& pin : pins->Pins())
      if (!pin->IsBoolPin()) pin->SetOnlineStateSelf(s);
  }
}

LONG CKopBox::UpdateOnlineState(LONG in) {
  // The rule for pins applies to LAD alone; in the other languages, or without a condition, the
  // box behaves like any element.
  if (!Condition() || Condition()->GetLanguage() != zemKOP) return CElement::UpdateOnlineState(in);
  for (CKopConnections* pins : {inputs_.Get(), outputs_.Get()}) {
    if (!pins) continue;
    for (const auto& pin : pins->Pins())
      if (!pin->IsConnected()) pin->UpdateOnlineState(in);
  }
  return PropagateKopOnlineState(in);
}

// ---- CKopBox: condition text ------------------------------------------------------

namespace {

std::string SeriesOperator(const CElement* e) {
  return std::string(OptionsOf(e).OperatorText(1).value_or(""));
}

void AppendPinTexts(std::string& out, CKopConnections* pins, const char* direction, const CStringOptions& o) {
  if (!pins) return;
  for (const auto& pin : pins->Pins()) {
    COperand* op = pin->Operand();
    // A pin without an operand is left out. An input IN1 of type bool gives ", IN1 := " and its
    // operand, or with long parameters ", IN1 / IN : BOOL := " and its operand.
    if (!op) continue;
    out += ", ";
    out += FormalName(op);
    if (o.LongParams) {
      out += direction;
      out += Upper(op->DataType());
    }
    out += " := ";
    op->WriteOperandText(out, o);
  }
}
}  // namespace

CElement* CKopBox::WriteOwnText(std::string& out, CElement*& next) {
  const CStringOptions& o = OptionsOf(this);
  if (o.OldForms) {
    out += "#\"BOX\"#";
  } else {
    // What has been written so far is the logic in front of the box, and it becomes the value of
    // the enable input. The text "A" before a box ADD with the line names EN and ENO and no pins
    // turns into "FUNCTION(ADD, EN := A, ENO := )".
    const std::string before = std::move(out);
    out = "FUNCTION(";
    out += operator_ ? operator_->Text() : std::string();
    out += ", ";
    if (instance_) {
      out += "INSTANCE := ";
      instance_->WriteOperandText(out, o);
      out += ", ";
    }
    out += enName_;
    if (o.LongParams) out += " / IN : BOOL";
    out += " := " + before + ", ";
    out += enoName_;
    if (o.LongParams) out += " / OUT : BOOL";
    out += " := ";
    AppendPinTexts(out, inputs_.Get(), " / IN : ", o);
    AppendPinTexts(out, outputs_.Get(), " / OUT : ", o);
    out += ")";
    if (o.IDs) out += "@" + std::to_string(Id()) + " ";
  }
  if (KopSeriesDue(this)) out += SeriesOperator(this);
  return WriteRightText(next);
}

// ---- CKopBox: condition XML -------------------------------------------------------

bool CKopBox::Described() const { return !(Condition() && Condition()->Options().XmlCoreOnly) || dynamic; }

void CKopBox::WritePinStart(xml::XmlWriter& w, CKopConnect* pin) {
  w.Start(pin->Specifier() == zemMetaInParam ? xml::kInParam : xml::kInOutParam);
  if (Described()) {
    const LONG a = pin->ParamDesc().attributes;
    w.Attribute(xml::kName, pin->GetPinName());
    w.Attribute(xml::kType, pin->DataType());
    // Only the exception is written: a pin without this attribute is a required one.
    if (!(a & zemMetaIsRequired)) w.AttributeWord(xml::kIsRequired, xml::kNo);
    if (dynamic) {
      WriteYesNo(w, xml::kOnlineString, (a & kOnlineStringBits) != 0);
      WriteYesNo(w, xml::kIsBoolConnectable, (a & zemMetaIsBoolConnectable) != 0);
      WriteYesNo(w, xml::kIsNumConnectable, (a & zemMetaIsNumConnectable) != 0);
      w.AttributeWord(xml::kIsEdgeDriven, (a & zemMetaIsPosEdgeDriven)   ? xml::kPos
                                          : (a & zemMetaIsNegEdgeDriven) ? xml::kNeg
                                                                         : xml::kNone);
    }
  }
  pin->AddUidAndHostData(w);
  w.EndStart();
}

void CKopBox::WritePinEnd(xml::XmlWriter& w, CKopConnect* pin) {
  w.End(pin->Specifier() == zemMetaInParam ? xml::kInParam : xml::kInOutParam);
}

void CKopBox::WriteLineOutAndInstance(xml::XmlWriter& w) {
  // Must be written once per box, after the enable input is closed. WriteXml does it when only
  // pins are fed, WriteXmlBranchEnd when the enable input is fed, and WriteXmlEnd when nothing is;
  // these three cases exclude each other.
  WriteLineOut(w, Described(), enoName_);
  if (!instance_) return;
  w.Start(xml::kInstance);
  if (Described()) {
    w.Attribute(xml::kType, instance_->DataType());
    if (!instance_->IsRequiredNow()) w.AttributeWord(xml::kIsRequired, xml::kNo);
    if (dynamic) {
      const ParamDescEntry* p = FirstParam(Description(), zemMetaInstance);
      WriteYesNo(w, xml::kOnlineString, p && (p->attributes & kOnlineStringBits) != 0);
    }
  }
  w.EndStart();
  instance_->WriteXml(w);
  w.End(xml::kInstance);
}

void CKopBox::WriteMiddle(xml::XmlWriter& w) {
  // Writes pins from the cursor on until one is fed by logic. The cursor has then already moved
  // past that pin, so the open element belongs to the pin at cursor minus one, which
  // WriteXmlBranchEnd uses.
  while (xmlPinCursor_ < static_cast<LONG>(inputPinList_.size())) {
    CKopConnect* pin = inputPinList_[static_cast<size_t>(xmlPinCursor_++)];
    WritePinStart(w, pin);
    if (pin->IsConnected()) return;  // stays open for the logic that feeds it
    pin->WriteXml(w);
    WritePinEnd(w, pin);
  }
}

void CKopBox::WriteXml(xml::XmlWriter& w) {
  // Resets cursors and counts for this writing. Take a box at the rail with the inputs a, b (fed)
  // and c: WriteXml writes a and opens b, the feeding logic follows, WriteXmlBranchEnd(0) closes b
  // and writes c, and WriteXmlEnd adds the outputs and closes the box.
  RebuildPinList();
  w.Start(xml::kBox);
  w.Attribute(xml::kName, operator_ ? operator_->Text() : std::string());
  if (dynamic) w.AttributeWord(xml::kIsDynamic, xml::kYes);
  if (operator_) {
    if (!operator_->Comment().empty()) w.Attribute(xml::kComment, operator_->Comment());
    if (!operator_->Symbol().empty() && OptionsOf(this).XmlSymbols)
      w.Attribute(xml::kSName, operator_->Symbol());
    if (!operator_->SymbolComment().empty()) w.Attribute(xml::kSComment, operator_->SymbolComment());
  }
  AddUidAndHostData(w);
  w.EndStart();
  w.Start(xml::kLineIn);
  if (Described()) {
    w.Attribute(xml::kName, enName_);
    const ParamDescEntry* lineIn = FirstParam(Description(), zemMetaLineIn);
    if (dynamic && lineIn && !(lineIn->attributes & zemMetaIsRequired))
      w.AttributeWord(xml::kIsRequired, xml::kNo);
  }
  // With logic before the box the element stays open, and branch 0 is written into it. Otherwise
  // it is closed empty, and the first fed pin takes branch 0.
  w.EndStart(!enConnected_);
  if (!enConnected_ && connectedCount_ >= 1) {
    WriteLineOutAndInstance(w);
    WriteMiddle(w);
  }
}

LONG CKopBox::GetXmlBranchCount() {
  if (inputPinList_.empty()) RebuildPinList();
  return connectedCount_;
}

// Branches have to be ended in rising order from 0, each once. Any other index answers false and
// writes nothing, since the end tag would close the wrong element.
bool CKopBox::WriteXmlBranchEnd(LONG index, xml::XmlWriter& w) {
  if (index < 0 || index > connectedCount_ - 1 || index != xmlBranchIndex_) return false;
  ++xmlBranchIndex_;
  // With a fed enable input, branch 0 belongs to it and the pins begin at branch 1; without one,
  // branch 0 is the first fed pin.
  if (index == 0 && enConnected_) {
    w.End(xml::kLineIn);
    WriteLineOutAndInstance(w);
  } else if (xmlPinCursor_ > 0) {
    // The pin element the branch was written into is the one the cursor
    // has just passed.
    WritePinEnd(w, inputPinList_[static_cast<size_t>(xmlPinCursor_ - 1)]);
  }
  WriteMiddle(w);
  return true;
}

void CKopBox::WriteXmlEnd(xml::XmlWriter& w) {
  if (connectedCount_ == 0) WriteLineOutAndInstance(w);
  // Branches the tree writer left out are closed empty, so that the
  // elements opened for them are balanced.
  while (xmlBranchIndex_ < connectedCount_)
    if (!WriteXmlBranchEnd(xmlBranchIndex_, w)) break;
  // When nothing is connected, WriteMiddle has not run yet and writes all the inputs here. After
  // the last branch the cursor is already at the end, and the call adds nothing.
  WriteMiddle(w);
  const bool described = Described();
  if (outputs_) {
    for (const auto& pin : outputs_->Pins()) {
      COperand* op = pin->Operand();
      // An output pin without an operand gets no element at all, not an empty one.
      if (!op) continue;
      w.Start(xml::kOutParam);
      if (described) {
        w.Attribute(xml::kName, pin->GetPinName());
        w.Attribute(xml::kType, op->DataType());
        if (!op->IsRequiredNow()) w.AttributeWord(xml::kIsRequired, xml::kNo);
        if (dynamic)
          WriteYesNo(w, xml::kOnlineString, (pin->ParamDesc().attributes & kOnlineStringBits) != 0);
      }
      pin->AddUidAndHostData(w);
      w.EndStart();
      op->WriteXml(w);
      w.End(xml::kOutParam);
    }
  }
  w.End(xml::kBox);
}

// ---- CKopCompare --------------------------------------------------------------------

CKopCompare::CKopCompare() : CSimpleObject(zemKOPCompareElement) {}

CElement* CKopCompare::WriteOwnText(std::string& out, CElement*& next) {
  const CStringOptions& o = OptionsOf(this);
  std::string t1, t2;
  if (Operand1()) Operand1()->WriteOperandText(t1, o);
  if (Operand2()) Operand2()->WriteOperandText(t2, o);
  std::string op;
  if (COperand* oper = OperatorOperand())
    op = o.TypedCMPs ? oper->GetAbsoluteOrText() : oper->GetSymbolOrText();
  // The suffix follows the closing bracket in the new form but stands between operator and second
  // operand in the old one. For a == b with id 7 and ids switched on, the new form gives "COMPARE
  // ( ==, a, b)@7 " and the old one "a==@7 b".
  const std::string suffix = o.IDs ? "@" + std::to_string(Id()) + " " : " ";
  if (!o.OldForms)
    out += "COMPARE ( " + op + ", " + t1 + ", " + t2 + ")" + suffix;
  else
    out += t1 + op + suffix + t2;
  if (KopSeriesDue(this)) out += SeriesOperator(this);
  return WriteRightText(next);
}

void CKopCompare::WriteXml(xml::XmlWriter& w) {
  w.Start(xml::kBoxContact);
  w.Attribute(xml::kName, OperatorText());
  AddUidAndHostData(w);
  w.EndStart();
  w.Start(xml::kLineIn);
  if (Described()) w.Attribute(xml::kName, std::string());
  w.EndStart(true);
  WriteLineOut(w, Described(), LineOutName());
  if (HasOperand1()) WriteInParam(w, Operand1(), Connect1());
  if (HasOperand2()) WriteInParam(w, Operand2(), Connect2());
  w.End(xml::kBoxContact);
}

// Nothing is left to close: a comparator has no branches that stay open, so WriteXml writes its
// element from start to end.
void CKopCompare::WriteXmlEnd(xml::XmlWriter&) {}

ComPtr<IUnknown> CKopCompare::CreateClone() {
  ComPtr<CKopCompare> copy = NewObject<CKopCompare>();
  if (!copy) return nullptr;
  copy->SetClone();
  copy->CopyElementFrom(*this);
  copy->cloneDragEffects = DragEffectsThis();
  // A comparator is copied whole or not at all. If the operator or one of the two operands is
  // missing, the copy is marked deleted before it is let go, and the caller gets null.
  if (!copy->OperatorOperand() || !copy->Operand1() || !copy->Operand2()) {
    copy->SetDeleted(true);
    return nullptr;
  }
  return ComPtr<IUnknown>(copy->GetUnknown());
}

HRESULT CKopCompare::CopyThis(IDataObject** pp) { return CopyCloneToDataObject(this, pp); }

// ---- networks ------------------------------------------------------------------------

bool HasKopPreConnection(CElement* start) {
  // Searches everything that can be reached from `start` over the four links, with a stack of its
  // own in place of recursion, so long networks do not deepen the call stack. The network counts
  // as soon as one element has a pin as its right neighbour.
  std::vector<CElement*> stack;
  std::set<CElement*> seen;
  if (start) stack.push_back(start);
  while (!stack.empty() && seen.size() < static_cast<size_t>(kWalkLimit)) {
    CElement* e = stack.back();
    stack.pop_back();
    // An element is usually reached from several neighbours, as links run both ways; without this
    // test the search would go round in circles.
    if (!seen.insert(e).second) continue;
    if (IsBase(e->right, zemKOPConnectElement)) return true;
    for (CElement* next : {e->right, e->down, e->up, e->left})
      if (next) stack.push_back(next);
  }
  return false;
}

// ---- the LAD box insertion rule -------------------------------------------------------

bool KopIsTypeAllowed(CElement* element, LONG type) { return IsTypeAllowed(element, type); }

bool KopCanInsertBox(CElement* element, LONG mode, LONG elementId) {
  if (!element || IsBase(element, zemTargetElement)) return false;
  // Any mode but 1 means inserting at `element`; then the series rule has to hold as well.
  if (mode != 1) {
    // The plain function element is asked as a contact would be.
    if (elementId == zemFunctionElement)
      return IsTypeAllowed(element, zemKOPContactElement) && KopSeriesRule(element);
    return IsTypeAllowed(element, zemFunctionElement) && KopSeriesRule(element);
  }
  // Mode 1 changes the type of `element` itself, so it must be a box of the function kind. The
  // series rule is not asked, because the box keeps its place. Passing `true` asks for the same
  // base type, which IsCompatibleWith relaxes for a plain function element.
  if (!IsTypeAllowed(element, zemFunctionElement)) return false;
  auto* box = dynamic_cast<CKopBox*>(element);
  return box && IsBase(box, zemFunctionElement) && box->IsCompatibleWith(elementId, true);
}

}  // namespace zem
