// FBD element operations: type changes in place, the texts a replacing box
// or pin takes over, copies for the clipboard (clones, element payloads,
// drag data), the tooltips of pins and boxes and the boxes' operand checker.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "condition/model/catalogue/dynamic_box_meta.h"
#include "condition/model/catalogue/object_type_catalog.h"
#include "condition/model/com/zem_data_object.h"
#include "condition/model/document/condition.h"
#include "condition/model/elements/fup_elements.h"
#include "condition/model/elements/kop_elements.h"
#include "condition/model/model_helpers.h"
#include "platform/base/not_built.h"
#include "platform/com/bstr.h"

namespace zem {

using tk::com::ComPtr;

namespace {

using detail::CatalogEntry;
using detail::CountParamsOf;
using detail::IsBase;
using detail::kDropCopy;
using detail::kDropMove;

// Only plain in parameters whose datatype is spelled exactly "bool" count; line inputs and in-out
// parameters do not, and a null description gives 0. CFupBox::IsCompatibleWith compares the result
// with the number of such inputs that a box feeds.
LONG CountBoolInParams(const ObjectDescEntry* desc) {
  if (!desc) return 0;
  return static_cast<LONG>(
      std::count_if(desc->params.begin(), desc->params.end(), [](const ParamDescEntry& p) {
        return p.specifier == zemMetaInParam && p.datatype.value_or("") == "bool";
      }));
}

using detail::NewObject;

// A new, empty box of the class of `box`.
ComPtr<CFupBoxImpl> NewBoxOfClass(const CFupBoxImpl* box) {
  // The runtime class decides, not the element id. A class outside this list gives null, and
  // CreateClone then returns no clone.
  if (dynamic_cast<const CFupNode*>(box)) return NewObject<CFupNode>();
  if (dynamic_cast<const CFupAssign*>(box)) return NewObject<CFupAssign>();
  if (dynamic_cast<const CFupCompare*>(box)) return NewObject<CFupCompare>();
  if (dynamic_cast<const CFupEdge*>(box)) return NewObject<CFupEdge>();
  if (dynamic_cast<const CFupMidline*>(box)) return NewObject<CFupMidline>();
  if (dynamic_cast<const CFupBox*>(box)) return NewObject<CFupBox>();
  return nullptr;
}

using detail::FormalName;

// Pin `i` (from 1) of a collection reached through its interface.
ComPtr<IFupConnect> PinAt(IFupConnections* pins, LONG i) {
  // The interface counts from 1 while CFupConnections::At counts from 0, so CopyPinTexts asks for
  // i + 1 on the source side and i on the target side.
  ComPtr<IFupConnect> pin;
  if (!pins || FAILED(pins->get_Item(i, &pin))) return nullptr;
  return pin;
}

// A null list and a failed call both count as 0, so loops over the result simply do nothing.
LONG CountOf(IFupConnections* pins) {
  LONG n = 0;
  if (!pins || FAILED(pins->get_Count(&n))) return 0;
  return n;
}

// Each pin of `to` takes the negation and text of the pin at the same
// position of `from`.
void CopyPinTexts(IFupConnections* from, CFupConnections* to) {
  if (!from || !to) return;
  // Positions beyond the shorter list stay as they are: with 3 source pins and 2 target pins only
  // the first two are copied.
  const LONG n = std::min(CountOf(from), to->GetCount());
  for (LONG i = 0; i < n; ++i)
    if (ComPtr<IFupConnect> source = PinAt(from, i + 1)) to->At(i)->CopyFromPin(source.Get());
}

// ---- the clipboard ----

// The boxes that feed a pin are copied, dragged and moved as a set of
// boxes, in edit mode only.
CCondition* BoxSetCondition(CFupConnect* pin) {
  // Outside edit mode the result is null, which the callers turn into E_FAIL or into "cannot be
  // cut".
  CCondition* c = pin->Condition();
  return c && c->GetWorkMode() == zemEdit ? c : nullptr;
}

using detail::StartDrag;

using detail::EndDrag;

}  // namespace

// ---- the clipboard frame of a clone ----------------------------------------------

bool IsFupElement(const CElement* element) {
  return dynamic_cast<const CFupBoxImpl*>(element) || dynamic_cast<const CFupConnect*>(element);
}

// Makes a clone the whole network of `holder`. The network starts at an assignment, so a clone
// that is not one itself is put behind a newly created empty assignment: a box becomes the source
// of its input, a pin takes the place of that input.
HRESULT PlaceFupClone(CCondition* holder, CElement* clone, const ComPtr<IUnknown>& cloneObject) {
  if (!holder || !clone) return E_FAIL;
  const HRESULT hr = holder->put_Language(zemFUP);
  if (FAILED(hr)) return hr;
  // This list collects a reference to the clone and, if one is made, to the new assignment; both
  // go to SetNetwork together with the start element.
  std::vector<ComPtr<IUnknown>> elements{cloneObject};
  CElement* start = clone;
  if (!IsBase(clone, zemTargetElement)) {
    ComPtr<CFupBoxImpl> assign = CreateFupBox(holder, zemTargetElementEMPTY);
    CFupConnect* input = assign ? assign->Input(1) : nullptr;
    if (!input) return E_FAIL;
    if (auto* box = dynamic_cast<CFupBoxImpl*>(clone)) {
      // The operand of the new input is dropped and marked deleted first, because a pin shows
      // either an operand or the box that feeds it.
      input->AssignOperand(nullptr, false, true);
      input->SetSourceBox(box);
    } else if (auto* pin = dynamic_cast<CFupConnect*>(clone)) {
      // Remove gives up the list's reference, so `old` keeps the pin alive until it has been
      // marked deleted.
      ComPtr<CFupConnect> old(input);
      assign->Inputs()->Remove(input);
      old->SetDeleted(true);
      // The pin is appended, which makes it Input(1) as long as the removed pin was the only
      // input.
      assign->AddInputPin(pin);
    } else {
      return E_FAIL;
    }
    elements.emplace_back(assign->GetUnknown());
    start = assign.Get();
  }
  // Only the clone still needs its condition here: CreateFupBox has already given `holder` to the
  // assignment, its pins and their operands.
  clone->JoinCondition(holder);
  holder->SetNetwork(std::move(elements), start);
  return S_OK;
}

// ---- dynamic descriptions --------------------------------------------------------------

bool CFupBoxImpl::UsesOwnDescription() const {
  // Narrower than the choice made in Description(): a dynamic box prefers its own description
  // there even if the catalogue knows the type, but this is true only when the catalogue has no
  // entry for the id.
  return dynamic && ownDescription_ && !CatalogEntry(ElementId());
}

// A box that is not dynamic gives false even if its catalogue entry would match `desc`.
bool CFupBoxImpl::HasSameDescription(const ObjectDescEntry& desc) const {
  return dynamic && ownDescription_ && SameBoxDescription(*ownDescription_, desc);
}

// ---- the operand checker of the boxes -----------------------------------------------

CFupBoxChecker::CFupBoxChecker(CFupBoxImpl* box) : CBoxOperandChecker(box), box_(box) {}

std::vector<CheckSlot> CFupBoxChecker::Slots() { return FupBoxCheckSlots(box_); }

COperand* CFupBoxChecker::TypeNameOperand() { return box_ ? box_->OperatorOperand() : nullptr; }

void CFupBoxChecker::ChangeBoxType(LONG elementId) {
  if (box_) box_->ChangeType(elementId);
}

// ---- pins: tooltips ---------------------------------------------------------------

CElement* CFupConnect::GoverningElement() const {
  // An assignment that feeds the pin governs it before the box the pin belongs to. A pin of any
  // box other than an assignment is governed by that box.
  if (IsBase(sourceBox_, zemTargetElement)) return sourceBox_;
  if (!IsBase(ownerBox_, zemTargetElement)) return ownerBox_;
  // Along a chain of assignments (one's output feeds the next one's line
  // input) the outermost assignment governs.
  CFupBoxImpl* last = ownerBox_;
  // The walk's budget ends the loop when assignments link back to each other; the result is then
  // null.
  FupWalk walk;
  // If assignment A feeds the line input of B and B feeds nothing, `last` goes from A to B and B
  // is returned. A chain that leads into a box other than an assignment has no governing element.
  for (CFupConnect* out = last->OutputPin(); out && out->OwnerBox(); out = last->OutputPin()) {
    if (!walk.Step() || !IsBase(out->OwnerBox(), zemTargetElement)) return nullptr;
    last = out->OwnerBox();
  }
  return last;
}

// Pins have no checker of their own here; the checker of the governing element is used, and null
// means that there is none.
COperandChecker* CFupConnect::GetOperandChecker() {
  CElement* governing = GoverningElement();
  return governing ? governing->GetOperandChecker() : nullptr;
}

// A formal tip for a pin with a parameter name comes from the checker, which knows the operand's
// description. In the other cases the governing element builds its own tip, and the base class
// steps in only when no element governs.
HRESULT CFupConnect::BuildToolTip(BSTR* out, bool formal) {
  CElement* governing = GoverningElement();
  if (formal && !GetPinName().empty()) {
    COperandChecker* checker = governing ? governing->GetOperandChecker() : nullptr;
    if (!checker) return E_FAIL;
    return checker->GetOperandDescription(this, out, true);
  }
  if (governing) return governing->BuildToolTip(out, formal);
  return CElement::BuildToolTip(out, formal);
}

// An empty assignment reports success without writing to `out`, so the caller must have set it
// beforehand.
HRESULT CFupAssign::BuildToolTip(BSTR* out, bool formal) {
  if (ElementId() == zemTargetElementEMPTY) return S_OK;
  return CFupBoxImpl::BuildToolTip(out, formal);
}

// ---- pins: copies and the clipboard -------------------------------------------------

ComPtr<CFupConnect> CFupConnect::ClonePin() {
  ComPtr<CFupConnect> copy = NewObject<CFupConnect>();
  if (!copy) return nullptr;
  // Marked before anything else: SetDeleted does not unregister a clone from the condition, which
  // matters for the early exit at the end.
  copy->SetClone();
  copy->CopyFrom(*this);
  if (sourceBox_) {
    // The boxes behind the pin are not copied: the copy holds an empty
    // operand of the pin's parameter that cannot be edited.
    ComPtr<COperand> empty = NewObject<COperand>();
    if (empty) {
      empty->SetClone();
      // The placeholder operand gets a fresh negative id from the condition, or -1 when the pin
      // has no condition.
      empty->StoreId(Condition() ? Condition()->NextNegativeID() : -1);
      // The operand must be attached before SetParamDesc, which applies the description only to an
      // operand the pin already holds.
      copy->AssignOperand(empty.Get(), false, false);
      copy->SetParamDesc(paramDesc_, true);
      empty->SetEditable(false);
    }
  } else if (operand_) {
    // The fields are copied directly and the operand is attached without a description, so it
    // keeps the state CloneOperand gave it.
    copy->paramDesc_ = paramDesc_;
    copy->described_ = described_;
    if (ComPtr<COperand> op = operand_->CloneOperand()) copy->AssignOperand(op.Get(), false, false);
  }
  copy->cloneDragEffects = DragEffectsThis();
  // A pin with neither an operand nor a source box, or whose operand could not be made, has no
  // usable copy. CopyFromBox relies on the null to leave it out.
  if (!copy->operand_) {
    copy->SetDeleted(true);
    return nullptr;
  }
  return copy;
}

ComPtr<IUnknown> CFupConnect::CreateClone() {
  ComPtr<CFupConnect> copy = ClonePin();
  return copy ? ComPtr<IUnknown>(copy->GetUnknown()) : nullptr;
}

// The box behind the pin is not visited. A copied pin has none, since ClonePin puts an empty
// operand in its place.
void CFupConnect::JoinCondition(CCondition* condition) {
  SetCondition(condition);
  if (operand_) operand_->SetCondition(condition);
}

// A pin fed by a box stands for the boxes behind it, so the condition collects them. The last
// argument tells a plain copy (false) from a drag (true, in DragDataThis).
HRESULT CFupConnect::CopyThis(IDataObject** pp) {
  if (sourceBox_) {
    CCondition* c = BoxSetCondition(this);
    if (!pp) return E_POINTER;
    return c ? c->CopyFupBoxes(this, pp, false) : E_FAIL;
  }
  return CopyCloneToDataObject(this, pp);
}

HRESULT CFupConnect::DragDataThis(IDataObject** pp) {
  if (sourceBox_) {
    CCondition* c = BoxSetCondition(this);
    if (!c) return E_FAIL;
    const HRESULT hr = c->CopyFupBoxes(this, pp, true);
    // Tested against S_OK and not with SUCCEEDED: another success code such as S_FALSE does not
    // count as a started drag.
    if (hr == S_OK) c->SetDragInProgress(true);
    return hr;
  }
  return StartDrag(this, pp);
}

// For a fed pin the condition decides about the whole set of boxes; outside edit mode the answer
// is no.
bool CFupConnect::CanCutThis() {
  if (!sourceBox_) return CElement::CanCutThis();
  CCondition* c = BoxSetCondition(this);
  return c && c->CanCutFupBoxes(this);
}

// Copying is always offered for a fed pin, moving only if the boxes can be cut. In a work mode
// other than zemEdit the result is therefore kDropCopy alone.
LONG CFupConnect::DragEffectsThis() {
  if (!sourceBox_) return CElement::DragEffectsThis();
  return kDropCopy | (CanCutThis() ? kDropMove : 0);
}

HRESULT CFupConnect::CutThis(IDataObject** pp) {
  if (!sourceBox_) return CElement::CutThis(pp);
  CCondition* c = BoxSetCondition(this);
  return c ? c->CutFupBoxes(this, pp) : E_FAIL;
}

// Ends a drag that started at this pin. The drag marks are cleared before `effect` is looked at,
// so a cancelled or refused drop leaves none behind.
HRESULT CFupConnect::DroppedHere(LONG effect, IConditionElement** /*ppElem*/) {
  if (sourceBox_) {
    if (CCondition* c = Condition()) c->SetFupBoxesDragged(this, false);
  }
  EndDrag(this, true);
  // An effect of 0 is a cancelled drop and passes; a nonzero one must share at least one bit with
  // the offered effects.
  if (effect != 0 && (effect & DragEffectsThis()) == 0) return E_UNEXPECTED;
  // Only a move takes the source away. A copy and a cancelled drop are finished here.
  if ((effect & kDropMove) == 0) return S_OK;
  if (sourceBox_) {
    CCondition* c = BoxSetCondition(this);
    return c ? c->DroppedFupBoxes(this, 2) : E_FAIL;
  }
  return RemoveForCut(this, 2);
}

// Reads everything it needs through the interfaces before it writes, so a failing call leaves this
// pin unchanged.
bool CFupConnect::CopyFromPin(IFupConnect* source) {
  if (deleted_ || !source) return false;
  VARIANT_BOOL inverted = VARIANT_FALSE;
  if (FAILED(source->get_Inverted(&inverted))) return false;
  ComPtr<IOperand> op;
  // get_Operand answers S_FALSE for a pin without an operand, which SUCCEEDED would let through.
  if (source->get_Operand(&op) != S_OK || !op) return false;
  VARIANT_BOOL symbolic = VARIANT_FALSE;
  // Without a condition `symbolic` stays false and the absolute text is taken.
  if (Condition()) Condition()->get_SymbolicLeading(&symbolic);
  tk::com::Bstr text;
  if (FAILED(symbolic == VARIANT_TRUE ? op->get_Symbolic(&text) : op->get_Absolute(&text))) return false;
  // Only a negated source changes the element id; a plain one leaves the id of this pin as it is.
  if (inverted == VARIANT_TRUE) SetElementId(zemFUPNegConnectElement);
  if (operand_) operand_->SetText(tk::com::BstrToUtf8(text), false);
  return true;
}

// ---- boxes: copies and the clipboard -------------------------------------------------

void CFupBoxImpl::CopyFromBox(const CFupBoxImpl& source) {
  CopyFrom(source);
  // A copy checks nothing.
  SetOperandChecker(nullptr);
  // The description is owned by one box, so the copy needs its own. Sharing the pointer would
  // leave one box with a description the other has freed.
  if (source.dynamic && source.ownDescription_)
    ownDescription_ = std::make_unique<ObjectDescEntry>(*source.ownDescription_);
  pinsBuilt_ = source.pinsBuilt_;
  // The cloned operands are taken over as they are: the first flag would describe them anew, the
  // second would mark the replaced operand deleted.
  if (source.operator_) SetOperator(source.operator_->CloneOperand().Get(), false, false);
  if (source.instance_) SetInstance(source.instance_->CloneOperand().Get(), false, false);
  outputName_ = source.outputName_;
  // A pin whose copy holds nothing is left out.
  for (const auto& pin : source.outputs_->Pins())
    if (ComPtr<CFupConnect> copy = pin->ClonePin()) AddOutputPin(copy.Get());
  // The pins are added in their old order, because GetPinParamDesc finds a pin's parameter by its
  // position in the list.
  for (const auto& pin : source.inputs_->Pins())
    if (ComPtr<CFupConnect> copy = pin->ClonePin()) AddInputPin(copy.Get());
}

ComPtr<IUnknown> CFupBoxImpl::CreateClone() {
  ComPtr<CFupBoxImpl> copy = NewBoxOfClass(this);
  if (!copy) return nullptr;
  copy->SetClone();
  copy->CopyFromBox(*this);
  copy->cloneDragEffects = DragEffectsThis();
  // A box without an operator operand has no clone; the half-made copy is marked deleted, which
  // takes its pins and operands with it.
  if (!copy->operator_) {
    copy->SetDeleted(true);
    return nullptr;
  }
  return ComPtr<IUnknown>(copy->GetUnknown());
}

// Carries the condition down to operands and pins, where each pin passes it on to its own operand.
// A null condition can be passed down the same way.
void CFupBoxImpl::JoinCondition(CCondition* condition) {
  SetCondition(condition);
  for (COperand* op : {operator_.Get(), instance_.Get()})
    if (op) op->SetCondition(condition);
  for (CFupConnections* pins : {inputs_.Get(), outputs_.Get()}) {
    if (!pins) continue;
    for (const auto& pin : pins->Pins()) pin->JoinCondition(condition);
  }
}

HRESULT CFupBoxImpl::CopyThis(IDataObject** pp) { return CopyCloneToDataObject(this, pp); }

HRESULT CFupBoxImpl::DragDataThis(IDataObject** pp) { return StartDrag(this, pp); }

HRESULT CFupBoxImpl::DroppedHere(LONG effect, IConditionElement** /*ppElem*/) {
  EndDrag(this, false);
  // Each bit of `effect` must have been offered: copy and move together are refused for a box that
  // offers only copy.
  if (effect != 0 && (effect & ~DragEffectsThis()) != 0) return E_UNEXPECTED;
  if ((effect & kDropMove) == 0) return S_OK;
  return RemoveForCut(this, 2);
}

// An empty assignment offers nothing to copy, and a condition whose NoExplicitTargetFlag is set
// blocks copying for its assignments too.
bool CFupAssign::CanCopyThis() {
  return ElementId() != zemTargetElementEMPTY && !(Condition() && Condition()->NoExplicitTargetFlag());
}

// ---- boxes: taking the texts of another box ---------------------------------------

void CFupBoxImpl::AssignTexts(IFupBox* source) {
  // Pins are paired by position, not by name, first the inputs and then the outputs. Pins without
  // a partner keep their text.
  if (deleted_ || !source) return;
  ComPtr<IFupConnections> pins;
  if (SUCCEEDED(source->get_Inputs(&pins))) CopyPinTexts(pins.Get(), inputs_.Get());
  pins = nullptr;
  if (SUCCEEDED(source->get_Outputs(&pins))) CopyPinTexts(pins.Get(), outputs_.Get());
}

void CFupNode::AssignTexts(IFupBox* source) {
  if (deleted_ || !source) return;
  ComPtr<IFupConnections> pins;
  // The inputs are brought up to the source's number first, since the base class fills only pins
  // that exist. A box with 2 inputs that takes over 4 gets two new ones; surplus inputs are not
  // removed.
  const LONG wanted = SUCCEEDED(source->get_Inputs(&pins)) ? CountOf(pins.Get()) : 0;
  const ParamDescEntry* lineIn = Description() ? Description()->FirstParam(zemMetaLineIn) : nullptr;
  if (lineIn) {
    const ParamDescEntry desc = *lineIn;
    FupWalk walk;
    while (Inputs()->GetCount() < wanted && walk.Step())
      if (!AddInputParam(desc)) break;
  }
  CFupBoxImpl::AssignTexts(source);
}

// ---- boxes: type changes -----------------------------------------------------------

bool CFupBoxImpl::IsCompatibleWith(LONG otherId, bool sameBase) const {
  // The numbers of instance, out, in and in-out parameters must agree one by one. Line inputs and
  // identifiers are not compared, nor are names and datatypes.
  const ObjectDescEntry* other = CatalogEntry(otherId);
  if (!other) return false;
  if (sameBase && other->baseElemId != GetBaseType()) return false;
  const ObjectDescEntry* own = Description();
  for (ZemMetaParamSpecifier s : {zemMetaInstance, zemMetaOutParam, zemMetaInParam, zemMetaInOutParam})
    if (CountParamsOf(own, s) != CountParamsOf(other, s)) return false;
  return true;
}

// Parameter counts may differ and `sameBase` is ignored, because ChangeType builds the pins of an
// assignment anew.
bool CFupAssign::IsCompatibleWith(LONG otherId, bool) const {
  const ObjectDescEntry* other = CatalogEntry(otherId);
  return other && other->baseElemId == GetBaseType();
}

bool CFupBox::IsCompatibleWith(LONG otherId, bool sameBase) const {
  const ObjectDescEntry* other = CatalogEntry(otherId);
  if (!other) return false;
  const LONG base = other->baseElemId;
  const bool generic = ElementId() == zemFunctionElement;
  // The plain function type may also turn into a logic box, midline, edge or comparator.
  // BeginTypeChange still insists on the same base, so such a change is not done in place.
  if (generic) {
    if (base == zemFUPAndElement || base == zemMidlineElement) {
      sameBase = false;
    } else if (base == zemFUPEdgeElementPos || base == zemFUPCompareElement) {
      // Neither has a line input that could keep the logic feeding it.
      const CFupConnect* lineIn = GetLineInPin();
      if (lineIn && lineIn->IsConnected()) return false;
      sameBase = false;
    }
  }
  if (sameBase && base != GetBaseType()) return false;
  if (generic) return true;
  const ObjectDescEntry* own = Description();
  // A missing family counts as an empty one, so two types without a family match each other.
  if ((own ? own->family.value_or("") : std::string()) != other->family.value_or("")) return false;
  // The new type must have a place for every "bool" input fed by a box.
  LONG connected = 0;
  // Example: with two "bool" in parameters fed by boxes, a type that has only one such parameter
  // is refused.
  for (const auto& pin : Inputs()->Pins())
    if (pin->Specifier() == zemMetaInParam && pin->DataType() == "bool" && pin->IsConnected()) ++connected;
  return connected == 0 || CountBoolInParams(other) >= connected;
}

// Checks the new type and, if it fits, gives the box its id and description. Null means that
// neither has changed. The result points to the catalogue entry, not to the box's own copy.
const ObjectDescEntry* CFupBoxImpl::BeginTypeChange(LONG newId) {
  if (!pinsBuilt_ || deleted_) return nullptr;
  SetValid(true);
  // Must come before the fields are written, since the comparison reads the description of the old
  // type.
  if (!IsCompatibleWith(newId, false)) return nullptr;
  const ObjectDescEntry* next = CatalogEntry(newId);
  // The class writes the box: it takes only FBD types of its own base.
  if (!next || next->baseElemId != GetBaseType() || (next->language & zemFUP) == 0) return nullptr;
  // A dynamic type needs a private copy of its description; for any other the copy is dropped, so
  // that Description() falls back to the catalogue.
  if (next->dynamic) {
    dynamic = true;
    ownDescription_ = std::make_unique<ObjectDescEntry>(*next);
  } else {
    dynamic = false;
    ownDescription_.reset();
  }
  SetElementId(newId);
  return next;
}

void CFupBoxImpl::DescribeNameOperand(const ParamDescEntry& p, LONG newId, bool instance) {
  const bool keep = newId != zemTargetElement;
  // An operand that is already there is kept and described again, so its identity survives the
  // type change. Only a missing one is created.
  if (COperand* held = instance ? instance_.Get() : operator_.Get()) {
    held->InitFromParamDesc(p, true, keep);
    if (!instance && newId != zemFunctionElement) held->SetValid(true);
    return;
  }
  ComPtr<COperand> op = COperand::Create(Condition());
  if (!op) return;
  op->InitFromParamDesc(p, true, keep);
  if (instance) {
    SetInstance(op.Get(), false, true);
  } else {
    // As in BuildPins, a newly made operator of the plain function type starts as not valid.
    if (newId == zemFunctionElement) op->SetValid(false);
    SetOperator(op.Get(), false, true);
  }
}

bool CFupBoxImpl::ChangeType(LONG newId) {
  // Function boxes and assignments build their pins anew; the others keep
  // them and describe them again.
  const bool rebuild = IsBase(this, zemFunctionElement) || IsBase(this, zemTargetElement);
  // Both lists are made before the box is touched, so a failed allocation leaves it as it was.
  ComPtr<CFupConnections> newInputs, newOutputs;
  if (rebuild) {
    newInputs = NewObject<CFupConnections>();
    newOutputs = NewObject<CFupConnections>();
    if (!newInputs || !newOutputs) return false;
  }
  const ObjectDescEntry* next = BeginTypeChange(newId);
  if (!next) return false;
  const ObjectDescEntry params = *next;
  CCondition* c = Condition();
  ComPtr<CFupConnections> oldInputs, oldOutputs;
  if (rebuild) {
    // From here on the box starts with empty lists; the old pins wait in these locals until the
    // loop has taken what it can use.
    oldInputs = std::exchange(inputs_, newInputs);
    oldOutputs = std::exchange(outputs_, newOutputs);
    // Only an operand the new type has no parameter for is dropped. The others are described again
    // in the loop.
    if (CountParamsOf(&params, zemMetaInstance) == 0) SetInstance(nullptr, false, true);
    if (CountParamsOf(&params, zemMetaIdentifier) == 0) SetOperator(nullptr, false, true);
  }
  // Moves an old pin into the new list.
  const auto move = [](CFupConnections* from, CFupConnect* pin, auto add) {
    // Between Remove and `add` this may be the only reference that keeps the pin alive.
    ComPtr<CFupConnect> hold(pin);
    from->Remove(pin);
    add(pin);
  };
  const auto addInput = [this](CFupConnect* pin) { AddInputPin(pin); };
  const auto addOutput = [this](CFupConnect* pin) { AddOutputPin(pin); };

  // Used when pins are kept: Input(1) is the line input if the type has one, so the other inputs
  // start at 2, otherwise at 1.
  LONG inPos = CountParamsOf(&params, zemMetaLineIn) == 1 ? 2 : 1;
  LONG outPos = 1;
  for (const ParamDescEntry& p : params.params) {
    const std::string name = KopParamName(c, p);
    switch (p.specifier) {
      case zemMetaLineOut:
        outputName_ = name;
        break;
      case zemMetaIdentifier:
        DescribeNameOperand(p, newId, false);
        break;
      case zemMetaInstance:
        DescribeNameOperand(p, newId, true);
        break;
      case zemMetaLineIn: {
        if (!rebuild) {
          if (CFupConnect* first = Input(1)) first->SetParamDesc(p, true);
          break;
        }
        // The first old input becomes the line input whatever it held, including the boxes behind
        // it.
        ComPtr<CFupConnect> first(oldInputs->At(0));
        if (first) move(oldInputs.Get(), first.Get(), addInput);
        if (!params.params.empty() && params.params.size() <= 3) {
          // A type with no further inputs keeps only the logic that feeds
          // the old ones.
          const std::vector<ComPtr<CFupConnect>> rest = oldInputs->Pins();
          // Runs over a copy of the list, because `move` takes pins out of oldInputs meanwhile.
          for (const auto& pin : rest) {
            if (!pin->IsConnected()) {
              if (COperand* op = pin->Operand(); op && !op->IsDeleted()) op->SetDeleted(true);
              continue;
            }
            move(oldInputs.Get(), pin.Get(), addInput);
            pin->SetParamDesc(p, true);
          }
        }
        if (first)
          first->SetParamDesc(p, true);
        else
          AddInputParam(p);
        break;
      }
      case zemMetaInParam:
      case zemMetaInOutParam: {
        if (!rebuild) {
          if (CFupConnect* pin = Input(inPos)) pin->SetParamDesc(p, true);
          ++inPos;
          break;
        }
        ComPtr<CFupConnect> taken;
        // Fed inputs are placed first. With A fed and B not, the new "bool" parameters X and B are
        // served in order: X takes A, then B finds no fed input left and takes B by its name.
        if (p.datatype.value_or("") == "bool") {
          for (const auto& pin : oldInputs->Pins())
            if (pin->IsConnected()) {
              taken = pin;
              break;
            }
        }
        if (!taken && !name.empty()) {
          for (const auto& pin : oldInputs->Pins())
            if (pin->GetPinName() == name) {
              // A fed pin of the same name ends the search without being taken: it waits for a
              // "bool" parameter or goes with the old list.
              if (!pin->IsConnected()) taken = pin;
              break;
            }
        }
        if (taken) {
          move(oldInputs.Get(), taken.Get(), addInput);
          taken->SetParamDesc(p, true);
        } else {
          AddInputParam(p);
        }
        break;
      }
      case zemMetaOutParam: {
        if (!rebuild) {
          // outPos counts from 1 and At from 0.
          if (CFupConnect* pin = outputs_->At(outPos - 1)) pin->SetParamDesc(p, true);
          ++outPos;
          break;
        }
        ComPtr<CFupConnect> moved;
        // Outputs are matched by the formal name of their operand only; one without an operand
        // cannot be carried over.
        for (const auto& pin : oldOutputs->Pins())
          if (pin->Operand() && FormalName(pin->Operand()) == name) {
            moved = pin;
            break;
          }
        if (moved) {
          move(oldOutputs.Get(), moved.Get(), addOutput);
          moved->SetParamDesc(p, true);
        } else {
          AddOutputParam(p);
        }
        break;
      }
      default:
        break;
    }
  }
  // What the new type has no place for goes, with the networks behind it.
  if (oldOutputs) oldOutputs->SetDeleted(true);
  if (oldInputs) oldInputs->SetDeleted(true);
  return true;
}

// The number of inputs stays: a logic box describes all of them by its single line input
// parameter, so no pins are added, moved or removed.
bool CFupNode::ChangeType(LONG newId) {
  const ObjectDescEntry* next = BeginTypeChange(newId);
  if (!next) return false;
  const ObjectDescEntry params = *next;
  // An input read as an open branch is a plain empty input once the box
  // has changed.
  for (const auto& pin : Inputs()->Pins())
    if (COperand* op = pin->Operand()) op->SetReaderFlag(false);
  for (const ParamDescEntry& p : params.params) {
    switch (p.specifier) {
      case zemMetaLineOut:
        SetOutputName(KopParamName(Condition(), p));
        break;
      case zemMetaIdentifier:
        DescribeNameOperand(p, newId, false);
        break;
      case zemMetaLineIn:
        for (const auto& pin : Inputs()->Pins()) pin->SetParamDesc(p, true);
        break;
      default:
        break;
    }
  }
  return true;
}

void CFupAssign::MakeEmpty() {
  // Must precede StoreId, because the element is unregistered under the id it still has.
  if (Condition()) Condition()->UnregisterElement(Id(), Face());
  StoreId(0);
  SetValid(true);
  if (CFupConnect* first = Input(1)) first->SetElementId(zemFUPConnectElement);
}

// An empty assignment has id 0. One that turns into another type needs an id again and gets a
// fresh negative one.
bool CFupAssign::ChangeType(LONG newId) {
  if (!CFupBoxImpl::ChangeType(newId)) return false;
  if (newId == zemTargetElementEMPTY)
    MakeEmpty();
  else if (Id() == 0 && Condition())
    SetID(Condition()->NextNegativeID());
  return true;
}

}  // namespace zem
