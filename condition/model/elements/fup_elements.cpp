/*
 * Builds networks of FBD boxes and pins, works out their online state and writes them as condition
 * text and XML. A box holds its pins; a pin holds an operand or names its source box, which names
 * that pin back as its output, so both ends of a link must change together. CreateFupBox picks the
 * class and BuildPins fills the box from its description, whose parameter order fixes the pin
 * positions used later. Evaluation and writing recurse from box to pin to source box, sharing one
 * FupWalk whose budget stops circular links. Deletion follows the same path and sets its flag
 * first.
 */
#include "condition/model/elements/fup_elements.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <utility>

#include "condition/model/catalogue/object_type_catalog.h"
#include "condition/model/document/condition.h"
#include "condition/model/elements/kop_elements.h"
#include "condition/model/elements/pin_list.h"
#include "condition/model/model_helpers.h"
#include "condition/model/text/cond_text_writer.h"
#include "condition/model/text/string_options.h"
#include "platform/base/not_built.h"
#include "platform/com/bstr.h"
#include "platform/com/enumerators.h"
#include "platform/com/variant.h"

namespace zem {

using tk::com::ComPtr;

namespace {

using detail::CatalogEntry;
using detail::CountParamsOf;
using detail::IsBase;
using detail::Op;
using detail::OptionsOf;

// The three kinds share one input list in the order of the description, so input position n
// belongs to the n-th parameter that passes this test.
bool IsInputSpecifier(ZemMetaParamSpecifier s) {
  return s == zemMetaLineIn || s == zemMetaInParam || s == zemMetaInOutParam;
}

using detail::NthParam;

// The line output is not among them: it has no pin in the outputs list, only a name kept in
// outputName_.
bool IsOutSpecifier(ZemMetaParamSpecifier s) { return s == zemMetaOutParam; }

using detail::FormalName;
using detail::Upper;

// Id -5 gives "@-5 "; the trailing blank separates the mark from what follows.
std::string IdMark(const CElement* e) { return "@" + std::to_string(e->Id()) + " "; }

// The writing options come from `e`, not from the operand; a null operand gives an empty text.
std::string OperandText(const CElement* e, COperand* op) {
  std::string out;
  if (op) op->WriteOperandText(out, OptionsOf(e));
  return out;
}

using detail::NewObject;

using detail::HandNavigator;

}  // namespace

// ---- CFupConnect ------------------------------------------------------------------

CFupConnect::~CFupConnect() {
  // The box that fed the pin must not name a pin that is gone.
  if (sourceBox_ && sourceBox_->OutputPin() == this) sourceBox_->SetOutputPin(nullptr);
  // The operand may live on through other references and must not point back to this pin. One that
  // has passed to another owner is left alone.
  if (operand_ && operand_->GetOwnerElement() == this) operand_->SetOwner(nullptr);
}

// As in the other getters here, a deleted element answers E_UNEXPECTED before the output pointer
// is checked.
HRESULT CFupConnect::get_Inverted(VARIANT_BOOL* pVal) {
  return Guarded(IFupConnect::iid, [&]() -> HRESULT {
    if (deleted_) return E_UNEXPECTED;
    if (!pVal) return E_POINTER;
    *pVal = IsNegated() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT CFupConnect::get_Operand(IOperand** pVal) {
  return Guarded(IFupConnect::iid, [&]() -> HRESULT {
    if (deleted_) return E_UNEXPECTED;
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    // No operand is not an error: the caller gets null and S_FALSE, and must therefore test for
    // S_OK before using the pointer.
    if (!operand_) return S_FALSE;
    return operand_->QueryInterface(IOperand::iid, reinterpret_cast<void**>(pVal));
  });
}

// Leads to the box this pin belongs to; get_ConnectsFrom leads the other way, to the box that
// feeds it.
HRESULT CFupConnect::get_ConnectsTo(IFupNavigator** pVal) {
  return Guarded(IFupConnect::iid, [&] { return HandNavigator(deleted_, ownerBox_, pVal); });
}

HRESULT CFupConnect::get_ConnectsFrom(IFupNavigator** pVal) {
  return Guarded(IFupConnect::iid, [&] { return HandNavigator(deleted_, sourceBox_, pVal); });
}

HRESULT CFupConnect::get_IsConnected(VARIANT_BOOL* pVal) {
  return Guarded(IFupConnect::iid, [&]() -> HRESULT {
    if (deleted_) return E_UNEXPECTED;
    if (!pVal) return E_POINTER;
    *pVal = IsConnected() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

void CFupConnect::SetSourceBox(CFupBoxImpl* box) {
  // The old box is released only if it still names this pin. FupLinkBox depends on that: by then
  // it has given the old box to another pin, and that new link must survive.
  if (sourceBox_ && sourceBox_->OutputPin() == this) sourceBox_->SetOutputPin(nullptr);
  sourceBox_ = box;
  if (!box) return;
  // Sets the other end of the link. The pin that `box` fed before is not told, so the caller has
  // to relink it.
  box->SetOutputPin(this);
  fromPowerRail = false;
}

// Replaces the operand; `deleteOld` says whether the one replaced is marked deleted. A null
// operand empties the pin.
void CFupConnect::AssignOperand(COperand* operand, bool applyDescription, bool deleteOld) {
  HoldOperand(operand_, operand, this, deleteOld);
  if (!operand_ || !applyDescription) return;
  ParamDescEntry desc;
  // The slot comes from the owner box if there is one, so a pin that is to be described by its
  // position must be in its box's list already.
  if (!FindOperandSlot(&desc)) return;
  operand_->InitFromParamDesc(desc, false, false);
  if (Condition()) operand_->SetFormalName(KopParamName(Condition(), desc));
}

// Hands the operand over alive and without an owner, where AssignOperand with null and `deleteOld`
// would mark it deleted. The pin is empty afterwards.
ComPtr<COperand> CFupConnect::TakeOperand() {
  ComPtr<COperand> op = operand_;
  if (op && op->GetOwnerElement() == this) op->SetOwner(nullptr);
  operand_ = nullptr;
  return op;
}

// With `apply` false only the description is stored, which suits a pin whose operand is attached
// later or already described. Either way SetPinKind accepts the pin from now on.
void CFupConnect::SetParamDesc(const ParamDescEntry& desc, bool apply) {
  paramDesc_ = desc;
  if (apply && operand_) {
    operand_->InitFromParamDesc(desc, false, false);
    operand_->SetFormalName(KopParamName(Condition(), desc));
  }
  described_ = true;
}

const std::string& CFupConnect::DataType() const {
  // The empty string is never destroyed, so the returned reference stays good even while static
  // objects are torn down at program end.
  static const std::string& none = *new std::string;
  return paramDesc_.datatype ? *paramDesc_.datatype : none;
}

std::string CFupConnect::GetPinName() const { return KopParamName(Condition(), paramDesc_); }

bool CFupConnect::InitPin(LONG elementId, bool withOperand) {
  if (withOperand) {
    ComPtr<COperand> op = COperand::Create(Condition());
    if (!op) return false;
    if (Condition()) op->SetID(Condition()->NextNegativeID());
    AssignOperand(op.Get(), false, true);
  }
  // SetPinKind refuses a pin that is not marked as described, so this comes first. Its result is
  // not passed on: a pin without an owner box gets no description yet, and AttachTo calls
  // SetPinKind again once it has one.
  described_ = true;
  SetPinKind(elementId);
  return true;
}

bool CFupConnect::SetPinKind(LONG elementId) {
  if (!described_) return false;
  SetValid(true);
  if (elementId != zemFUPConnectElement && elementId != zemFUPNegConnectElement) return false;
  // The id is set before the description is looked up and stays even when no parameter is found.
  SetElementId(elementId);
  ParamDescEntry desc;
  if (!ownerBox_ || !ownerBox_->GetPinParamDesc(this, &desc)) return false;
  SetParamDesc(desc, true);
  return true;
}

// Places the pin by what it is dropped on: in front of all inputs of a logic box, behind those of
// an assignment as a virtual line input, or directly after another pin of a logic box. An
// assignment's inputs are not extended through one of its pins.
bool CFupConnect::AttachTo(CElement* element) {
  if (auto* box = dynamic_cast<CFupBoxImpl*>(element)) {
    if (IsBase(box, zemFUPAndElement)) {
      box->Inputs()->InsertFront(this);
      ownerBox_ = box;
      virtualLineIn = false;
    } else if (IsBase(box, zemTargetElement)) {
      box->Inputs()->Append(this);
      ownerBox_ = box;
      virtualLineIn = true;
    }
  } else if (auto* pin = dynamic_cast<CFupConnect*>(element)) {
    CFupBoxImpl* owner = pin->OwnerBox();
    if (owner && IsBase(owner, zemFUPAndElement) && owner->Inputs()->InsertAfter(pin, this)) {
      ownerBox_ = owner;
      virtualLineIn = false;
    }
  }
  // Comes last, because the parameter is found through the owner box and the pin's place in its
  // list. If no case above applied and the pin has no owner, this returns false.
  return SetPinKind(ElementId());
}

// All tests must pass. A pin with an owner needs a box with exactly one line input, which rules
// out the pins of edges and comparators.
bool CFupConnect::CanConnectTo() const {
  if (ownerBox_ && CountParamsOf(ownerBox_->Description(), zemMetaLineIn) != 1) return false;
  if (ownerBox_ && sourceBox_ && IsBase(ownerBox_, zemTargetElement) && IsBase(sourceBox_, zemTargetElement))
    return false;
  if (DataType() != "bool") return false;
  // The type alone is not enough: the parameter must also be marked as connectable, and an in-out
  // parameter is refused even then.
  if ((paramDesc_.attributes & zemMetaIsBoolConnectable) == 0 || paramDesc_.specifier == zemMetaInOutParam)
    return false;
  return !IsBase(sourceBox_, zemTargetElement);
}

// Deletes the pin with all that hangs on it: its operand and the box that feeds it, which deletes
// its own inputs in turn. Passing false does nothing, so a deletion cannot be undone.
void CFupConnect::SetDeleted(bool deleted) {
  if (!deleted || deleted_) return;
  deleted_ = true;  // first: a network whose links run in a circle ends here
  ownerBox_ = nullptr;
  if (operand_) {
    if (!operand_->IsDeleted()) operand_->SetDeleted(true);
    operand_->SetOwner(nullptr);
    operand_ = nullptr;
  }
  if (CFupBoxImpl* source = sourceBox_) {
    // Both ends of the link are cut before the box is deleted, so its SetDeleted does not come
    // back to this pin.
    sourceBox_ = nullptr;
    if (source->OutputPin() == this) source->SetOutputPin(nullptr);
    if (!source->IsDeleted()) source->SetDeleted(true);
  }
  // A clone does not unregister, so deleting a copy leaves the condition's list of elements alone.
  if (Condition() && !clone_) Condition()->UnregisterElement(Id(), Face());
}

// The entry for callers outside the recursion: it starts a fresh walk, which FupOnlineState then
// hands on from box to box.
LONG CFupConnect::UpdateOnlineState(LONG in) {
  FupWalk walk;
  return FupOnlineState(in, walk);
}

LONG CFupConnect::FupOnlineState(LONG in, FupWalk& walk) {
  SetOnlineStateIn(in);
  LONG state = OnlineSelf();
  if (sourceBox_) {
    // Remains 0, undecided, if the walk may go no deeper. A box that feeds the pin takes
    // precedence over an operand.
    state = 0;
    if (walk.Enter()) {
      state = sourceBox_->FupOnlineState(in, walk);
      walk.Leave();
    }
  } else if (operand_)
    state = operand_->UpdateOnlineState(in);
  // In these states 1 acts as true, 2 as false and 0 as undecided. Negation swaps 1 and 2 and
  // leaves anything else undecided.
  if (IsNegated()) state = state == 1 ? 2 : state == 2 ? 1 : 0;
  SetOnlineStateSelf(state);
  SetOnlineStateOut(state);
  return OnlineOut();
}

void CFupConnect::WriteFupText(std::string& out, FupWalk& walk) {
  if (!walk.Step()) return;
  if (IsNegated()) out += Op(this, 0);
  if (sourceBox_) {
    if (!walk.Enter()) return;
    // The negation covers the whole box that feeds the pin; a midline
    // writes its input in front of "AND", which must not take part of it.
    const bool parens =
        IsBase(ownerBox_, zemFUPAndElement) || IsBase(ownerBox_, zemMidlineElement) || IsNegated();
    // Example: a negated pin fed by an OR box writes the negation, then "(", the OR text and ")".
    // Without the brackets the negation would cover only the first input.
    if (parens) out += "(";
    sourceBox_->WriteFupText(out, walk);
    if (parens) out += ")";
    walk.Leave();
  } else if (operand_) {
    operand_->WriteOperandText(out, OptionsOf(this));
  }
}

// The owner box does the numbering; a pin without one gives -1.
LONG CFupConnect::GetOperandIndex() const { return ownerBox_ ? ownerBox_->GetPinIndex(this) : -1; }

// While the pin has an owner its position there decides; only a pin on its own falls back on the
// description it stores.
bool CFupConnect::FindOperandSlot(ParamDescEntry* out) const {
  if (!out) return false;
  if (ownerBox_) return ownerBox_->GetPinParamDesc(this, out);
  *out = paramDesc_;
  return true;
}

// ---- CFupConnections --------------------------------------------------------------

HRESULT CFupConnections::get_Count(LONG* pVal) {
  // The three collection getters share the list helpers, which get the deleted flag so that a
  // deleted list can be told from an empty one.
  return Guarded(IFupConnections::iid, [&] { return PinListCount(deleted_, items_, pVal); });
}

HRESULT CFupConnections::get_Item(LONG Index, IFupConnect** ppItem) {
  return Guarded(IFupConnections::iid,
                 [&] { return PinListItem<IFupConnect>(deleted_, items_, Index, ppItem); });
}

HRESULT CFupConnections::get__NewEnum(IUnknown** ppUnk) {
  return Guarded(IFupConnections::iid, [&] { return PinListEnum<IFupConnect>(deleted_, items_, ppUnk); });
}

void CFupConnections::Append(CFupConnect* pin) {
  if (pin) items_.emplace_back(pin);
}

void CFupConnections::InsertFront(CFupConnect* pin) {
  if (pin) items_.insert(items_.begin(), ComPtr<CFupConnect>(pin));
}

bool CFupConnections::InsertAfter(CFupConnect* after, CFupConnect* pin) {
  if (!after || !pin) return false;
  // Only logic boxes can grow in the middle of their list. In the others a pin's position selects
  // its parameter, so an insertion would shift the parameters of the pins behind it.
  if (after->OwnerBox() && !IsBase(after->OwnerBox(), zemFUPAndElement)) return false;
  const LONG at = IndexOf(after);
  if (at < 0) return false;
  // Inserting after the first pin of [a, b] gives [a, new, b]. The owner box of the new pin is not
  // set here; AttachTo does that.
  items_.insert(items_.begin() + at + 1, ComPtr<CFupConnect>(pin));
  return true;
}

// Drops the list's reference and nothing else: owner box, operand and source box stay with the
// pin. A caller that still needs the pin must hold a reference of its own.
void CFupConnections::Remove(CFupConnect* pin) {
  auto it = std::find_if(items_.begin(), items_.end(), [pin](const auto& p) { return p.Get() == pin; });
  if (it != items_.end()) items_.erase(it);
}

// Counts from 0 and gives null outside the range, which callers use to test whether a pin exists.
CFupConnect* CFupConnections::At(LONG index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return items_[static_cast<size_t>(index)].Get();
}

LONG CFupConnections::IndexOf(const CFupConnect* pin) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].Get() == pin) return static_cast<LONG>(i);
  return -1;
}

void CFupConnections::SetDeleted(bool deleted) {
  if (!deleted || deleted_) return;
  deleted_ = true;
  // The pins are moved out first, so the loop is unaffected if a deletion reaches this list again.
  // The clear() after it makes the list empty for certain, which a move alone does not promise.
  std::vector<ComPtr<CFupConnect>> pins = std::move(items_);
  items_.clear();
  for (const auto& pin : pins)
    if (!pin->IsDeleted()) pin->SetDeleted(true);
}

// ---- CFupBoxImpl: construction and interfaces -------------------------------------

CFupBoxImpl::~CFupBoxImpl() {
  // Pins and operands can outlive the box through other references, so those that still name it
  // are reset. The ownership tests spare pins and operands that have moved to another box.
  for (CFupConnections* pins : {inputs_.Get(), outputs_.Get()}) {
    if (!pins) continue;
    for (const auto& pin : pins->Pins())
      if (pin->OwnerBox() == this) pin->SetOwnerBox(nullptr);
  }
  // The pin this box fed must lose its source as well, or it would go on naming a box that is
  // gone.
  if (output_ && output_->SourceBox() == this) output_->SetSourceBox(nullptr);
  for (COperand* op : {operator_.Get(), instance_.Get()})
    if (op && op->GetOwnerElement() == this) op->SetOwner(nullptr);
}

// The lists are made here because this step can report a failure. A box whose construction failed
// may lack one, hence the null tests in the destructor and elsewhere.
HRESULT CFupBoxImpl::FinalConstruct() {
  inputs_ = NewObject<CFupConnections>();
  outputs_ = NewObject<CFupConnections>();
  return inputs_ && outputs_ ? S_OK : E_OUTOFMEMORY;
}

HRESULT CFupBoxImpl::get_Operator(IOperand** pVal) {
  return Guarded(IFupBox::iid, [&]() -> HRESULT {
    if (deleted_) return E_UNEXPECTED;
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    // Holding an operand is not enough: the description must also have exactly one identifier.
    // get_Instance applies the same rule to the instance.
    if (!operator_ || CountParamsOf(Description(), zemMetaIdentifier) != 1) return E_FAIL;
    return operator_->QueryInterface(IOperand::iid, reinterpret_cast<void**>(pVal));
  });
}

HRESULT CFupBoxImpl::get_Instance(IOperand** pVal) {
  return Guarded(IFupBox::iid, [&]() -> HRESULT {
    if (deleted_) return E_UNEXPECTED;
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    if (!instance_ || CountParamsOf(Description(), zemMetaInstance) != 1) return E_FAIL;
    return instance_->QueryInterface(IOperand::iid, reinterpret_cast<void**>(pVal));
  });
}

namespace {
// Serves both pin lists with the same order of checks; `pVal` is cleared before the list is looked
// at.
HRESULT HandPins(bool deleted, CFupConnections* pins, IFupConnections** pVal) {
  if (deleted) return E_UNEXPECTED;
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  if (!pins) return E_FAIL;
  return pins->QueryInterface(IFupConnections::iid, reinterpret_cast<void**>(pVal));
}
}  // namespace

HRESULT CFupBoxImpl::get_Outputs(IFupConnections** pVal) {
  return Guarded(IFupBox::iid, [&] { return HandPins(deleted_, outputs_.Get(), pVal); });
}

HRESULT CFupBoxImpl::get_Inputs(IFupConnections** pVal) {
  return Guarded(IFupBox::iid, [&] { return HandPins(deleted_, inputs_.Get(), pVal); });
}

HRESULT CFupBoxImpl::get_Output(IFupConnect** pVal) {
  return Guarded(IFupNavigator::iid, [&]() -> HRESULT {
    if (deleted_) return E_UNEXPECTED;
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    // A box that feeds nothing, such as the outermost assignment, gives null and S_FALSE.
    if (!output_) return S_FALSE;
    return output_->QueryInterface(IFupConnect::iid, reinterpret_cast<void**>(pVal));
  });
}

// ---- CFupBoxImpl: descriptions, operands and pins ---------------------------------

const ObjectDescEntry* CFupBoxImpl::Description() const {
  // The box's own description goes first, even when the catalogue knows the id too.
  if (dynamic && ownDescription_) return ownDescription_.get();
  return CatalogEntry(ElementId());
}

// Finds a pin's parameter by position: inputs count among line input, in and in-out parameters,
// outputs among out parameters only. With the parameters line input, out, in, the input at index 1
// belongs to the third parameter.
bool CFupBoxImpl::GetPinParamDesc(const CFupConnect* pin, ParamDescEntry* out) const {
  if (!pin || !out) return false;
  LONG index = inputs_ ? inputs_->IndexOf(pin) : -1;
  const ParamDescEntry* p = nullptr;
  if (index >= 0) {
    p = NthParam(Description(), index, IsInputSpecifier);
  } else if ((index = outputs_ ? outputs_->IndexOf(pin) : -1) >= 0) {
    p = NthParam(Description(), index, IsOutSpecifier);
  }
  if (!p) return false;
  *out = *p;
  return true;
}

// The numbering is 0 for the operator, 1 for the instance, then the inputs and after them the
// outputs. With 3 inputs the second output has 2 + 3 + 1 = 6.
LONG CFupBoxImpl::GetPinIndex(const CFupConnect* pin) const {
  const LONG in = inputs_ ? inputs_->IndexOf(pin) : -1;
  if (in >= 0) return 2 + in;
  const LONG out = outputs_ ? outputs_->IndexOf(pin) : -1;
  if (out >= 0) return 2 + inputs_->GetCount() + out;
  return -1;
}

LONG CFupBoxImpl::GetOperandIndex(const COperand* operand) const {
  if (!operand) return -1;
  if (operand == operator_.Get()) return 0;
  if (operand == instance_.Get()) return 1;
  for (CFupConnections* pins : {inputs_.Get(), outputs_.Get()}) {
    // An operand on a pin that a box feeds is passed over and ends as -1.
    for (const auto& pin : pins->Pins())
      if (pin->Operand() == operand && !pin->IsConnected()) return GetPinIndex(pin.Get());
  }
  return -1;
}

// Operator and instance take the first parameter of their kind. Another operand is searched for
// among the pins, and the pin's position gives the parameter.
bool CFupBoxImpl::FindOperandSlot(const COperand* operand, ParamDescEntry* out) const {
  if (!operand || !out) return false;
  const ParamDescEntry* p = nullptr;
  if (operand == operator_.Get()) p = Description() ? Description()->FirstParam(zemMetaIdentifier) : nullptr;
  if (operand == instance_.Get()) p = Description() ? Description()->FirstParam(zemMetaInstance) : nullptr;
  if (p) {
    *out = *p;
    return true;
  }
  for (CFupConnections* pins : {inputs_.Get(), outputs_.Get()}) {
    for (const auto& pin : pins->Pins())
      if (pin->Operand() == operand) return GetPinParamDesc(pin.Get(), out);
  }
  return false;
}

// Creates an operand that nobody owns yet; SetOperator or SetInstance attaches it. Without a
// condition it receives no new id here.
ComPtr<COperand> CFupBoxImpl::NewOperand(const ParamDescEntry& desc) {
  ComPtr<COperand> op = COperand::Create(Condition());
  if (!op) return nullptr;
  if (Condition()) op->SetID(Condition()->NextNegativeID());
  op->InitFromParamDesc(desc, true, false);
  return op;
}

void CFupBoxImpl::SetOperator(COperand* operand, bool initFromDesc, bool markOldDeleted) {
  // The operand must be held before the lookup, since FindOperandSlot recognises the operator by
  // comparing it with operator_.
  HoldOperand(operator_, operand, this, markOldDeleted);
  ParamDescEntry desc;
  if (operator_ && initFromDesc && FindOperandSlot(operator_.Get(), &desc))
    operator_->InitFromParamDesc(desc, true, true);
}

void CFupBoxImpl::SetInstance(COperand* operand, bool initFromDesc, bool markOldDeleted) {
  HoldOperand(instance_, operand, this, markOldDeleted);
  ParamDescEntry desc;
  if (instance_ && initFromDesc && FindOperandSlot(instance_.Get(), &desc))
    instance_->InitFromParamDesc(desc, false, false);
}

namespace {
ComPtr<CFupConnect> NewFupPin(CCondition* c, const ParamDescEntry& desc) {
  ComPtr<COperand> op = COperand::Create(c);
  ComPtr<CFupConnect> pin = NewObject<CFupConnect>();
  if (!op || !pin) {
    // If only the pin could not be made, the operand that already exists is marked deleted and not
    // left behind.
    if (op) op->SetDeleted(true);
    return nullptr;
  }
  pin->SetCondition(c);
  if (c) {
    pin->SetID(c->NextNegativeID());
    op->SetID(c->NextNegativeID());
  }
  op->InitFromParamDesc(desc, false, false);
  // Stored without applying it: the operand has just been described above and is attached only in
  // the next step.
  pin->SetParamDesc(desc, false);
  pin->AssignOperand(op.Get(), false, true);
  op->SetFormalName(KopParamName(c, desc));
  return pin;
}
}  // namespace

// The returned pointer is not counted; it is good as long as the pin stays in the list.
CFupConnect* CFupBoxImpl::AddInputParam(const ParamDescEntry& desc) {
  ComPtr<CFupConnect> pin = NewFupPin(Condition(), desc);
  if (!pin) return nullptr;
  AddInputPin(pin.Get());
  return pin.Get();
}

CFupConnect* CFupBoxImpl::AddOutputParam(const ParamDescEntry& desc) {
  ComPtr<CFupConnect> pin = NewFupPin(Condition(), desc);
  if (!pin) return nullptr;
  AddOutputPin(pin.Get());
  return pin.Get();
}

// Owner and list entry belong together, because pins find their parameter through both. The list a
// pin comes from is not touched, so it must be removed there first.
void CFupBoxImpl::AddInputPin(CFupConnect* pin) {
  if (!pin || !inputs_) return;
  pin->SetOwnerBox(this);
  inputs_->Append(pin);
}

void CFupBoxImpl::AddOutputPin(CFupConnect* pin) {
  if (!pin || !outputs_) return;
  pin->SetOwnerBox(this);
  outputs_->Append(pin);
}

// Counts from 1, unlike At; a number outside the list gives null.
CFupConnect* CFupBoxImpl::Input(LONG i) const { return inputs_ ? inputs_->At(i - 1) : nullptr; }

// Null for types without a line input, even though Input(1) may exist and hold an ordinary
// parameter.
CFupConnect* CFupBoxImpl::GetLineInPin() const {
  return CountParamsOf(Description(), zemMetaLineIn) == 1 ? Input(1) : nullptr;
}

// True if neither neighbour on the main line is an assignment: not the box that feeds the first
// input, nor the one this box feeds.
bool CFupBoxImpl::IsAwayFromAssignments() const {
  CFupConnect* first = Input(1);
  if (first && IsBase(first->SourceBox(), zemTargetElement)) return false;
  return !(output_ && IsBase(output_->OwnerBox(), zemTargetElement));
}

bool CFupBoxImpl::BuildPins(LONG elementId) {
  // Pins are built once; ResetPins is what allows another build.
  if (pinsBuilt_) return false;
  const ObjectDescEntry* entry = CatalogEntry(elementId);
  // An id unknown to the catalogue passes only for a dynamic box that already brings its own
  // description.
  if (!entry && !(dynamic && ownDescription_)) return false;
  SetElementId(elementId);
  // A description the box already has is kept. Otherwise a dynamic type gets a copy of the
  // catalogue's.
  if (!ownDescription_ || !dynamic) {
    if (entry && entry->dynamic) {
      dynamic = true;
      ownDescription_ = std::make_unique<ObjectDescEntry>(*entry);
    } else {
      dynamic = false;
    }
  }
  pinsBuilt_ = true;
  // The pins are added in the order of the description, and GetPinParamDesc depends on just that
  // order.
  const ObjectDescEntry params = *Description();
  for (const ParamDescEntry& p : params.params) {
    switch (p.specifier) {
      case zemMetaLineOut:
        outputName_ = KopParamName(Condition(), p);
        break;
      case zemMetaIdentifier:
        if (ComPtr<COperand> op = NewOperand(p)) {
          SetOperator(op.Get(), false, true);
          // The operator of the plain function type starts as not valid.
          if (elementId == zemFunctionElement) op->SetValid(false);
        }
        break;
      case zemMetaInstance:
        if (ComPtr<COperand> op = NewOperand(p)) SetInstance(op.Get(), false, true);
        break;
      case zemMetaOutParam:
        AddOutputParam(p);
        break;
      case zemMetaInParam:
      case zemMetaLineIn:
      case zemMetaInOutParam:
        AddInputParam(p);
        break;
      default:
        break;
    }
  }
  return pinsBuilt_;
}

bool CFupBoxImpl::ResetPins() {
  outputName_.clear();
  ReleaseHeldOperand(operator_, this, true);
  ReleaseHeldOperand(instance_, this, true);
  // std::addressof gives the address of the ComPtr itself, since & on a ComPtr yields the inner
  // pointer for out parameters. New lists are needed because a deleted list stays deleted.
  for (ComPtr<CFupConnections>* pins : {std::addressof(outputs_), std::addressof(inputs_)}) {
    if (*pins) (*pins)->SetDeleted(true);
    *pins = NewObject<CFupConnections>();
  }
  // Allows BuildPins to run again. The element id stays as it was.
  pinsBuilt_ = false;
  dynamic = false;
  ownDescription_.reset();
  return inputs_ && outputs_;
}

void CFupBoxImpl::SetDeleted(bool deleted) {
  if (!deleted || deleted_) return;
  deleted_ = true;  // first: a network whose links run in a circle ends here
  ReleaseHeldOperand(operator_, this, true);
  ReleaseHeldOperand(instance_, this, true);
  if (outputs_) outputs_->SetDeleted(true);
  // A pin outside that this box fed stays in its own box and merely loses its source.
  if (output_ && output_->SourceBox() == this) output_->SetSourceBox(nullptr);
  output_ = nullptr;
  // Goes up the network: each input deletes the box that feeds it, so the whole branch behind this
  // box disappears.
  if (inputs_) inputs_->SetDeleted(true);
  if (Condition() && !clone_) Condition()->UnregisterElement(Id(), Face());
}

// Pins of a type other than "bool" follow the state of the box; "bool" pins keep the state they
// have.
void CFupBoxImpl::SetOnlineStateSelf(LONG s) {
  CElement::SetOnlineStateSelf(s);
  for (CFupConnections* pins : {inputs_.Get(), outputs_.Get()}) {
    if (!pins) continue;
    for (const auto& pin : pins->Pins())
      if (pin->DataType() != "bool") pin->SetOnlineStateSelf(s);
  }
}

LONG CFupBoxImpl::UpdateOnlineState(LONG in) {
  FupWalk walk;
  return FupOnlineState(in, walk);
}

// The power flow of assignments, function boxes, edges and midlines: the
// state of the line input is the flow into the box.
LONG CFupBoxImpl::FupOnlineState(LONG in, FupWalk& walk) {
  // A box whose line input is not fed by a box counts as fully supplied, so flow starts at 1.
  LONG flow = 1;
  if (inputs_) {
    for (const auto& pin : inputs_->Pins()) {
      if (!pin->IsConnected()) continue;
      // All fed inputs are evaluated, so that the boxes behind them get their states too, but only
      // the line input decides the flow into this box.
      const LONG state = pin->FupOnlineState(in, walk);
      if (pin->Specifier() == zemMetaLineIn) flow = state;
    }
  }
  // The box's present state goes into the algorithm, which may replace it.
  LONG self = OnlineSelf();
  LONG out = 0;
  ApplyPowerflow(GetPowerflowAlgorithm(), flow, &self, &out);
  SetOnlineStateIn(flow);
  SetOnlineStateSelf(self);
  SetOnlineStateOut(self);
  return OnlineOut();
}

// Without ids a single blank takes the place of the mark, so the following text stays separated.
std::string CFupBoxImpl::IdMarkOrBlank() const { return OptionsOf(this).IDs ? IdMark(this) : " "; }

// The text is built in a fresh string, so a writer that looks at what is already there sees
// nothing. A missing pin gives an empty text.
std::string CFupBoxImpl::PinText(LONG i, FupWalk& walk) {
  std::string out;
  if (CFupConnect* pin = Input(i)) pin->WriteFupText(out, walk);
  return out;
}

// ---- the box classes --------------------------------------------------------------

bool CFupNode::BuildPins(LONG elementId) {
  if (pinsBuilt_) return false;
  const ObjectDescEntry* entry = CatalogEntry(elementId);
  if (!entry) return false;
  SetElementId(elementId);
  dynamic = false;
  pinsBuilt_ = true;
  const ObjectDescEntry params = *entry;
  for (const ParamDescEntry& p : params.params) {
    switch (p.specifier) {
      case zemMetaLineOut:
        SetOutputName(KopParamName(Condition(), p));
        break;
      case zemMetaIdentifier:
        if (ComPtr<COperand> op = NewOperand(p)) SetOperator(op.Get(), false, true);
        break;
      case zemMetaLineIn:
        // The catalogue describes just one line input; how many pins are made from it is set by
        // the creator through initialInputCount.
        for (LONG i = 0; i < initialInputCount; ++i) AddInputParam(p);
        break;
      default:
        break;
    }
  }
  // Back to two, so the requested number holds for this build only.
  initialInputCount = 2;
  return true;
}

// Position does not matter here: all inputs share the one line input parameter. A pin that is not
// an input of this box has no parameter.
bool CFupNode::GetPinParamDesc(const CFupConnect* pin, ParamDescEntry* out) const {
  if (!pin || !out || Inputs()->IndexOf(pin) < 0) return false;
  const ParamDescEntry* p = Description() ? Description()->FirstParam(zemMetaLineIn) : nullptr;
  if (!p) return false;
  *out = *p;
  return true;
}

// Any operand other than the operator is taken as that of an input, without a search through the
// pins.
bool CFupNode::FindOperandSlot(const COperand* operand, ParamDescEntry* out) const {
  if (!operand || !out) return false;
  const ParamDescEntry* p = nullptr;
  if (operand == OperatorOperand())
    p = Description() ? Description()->FirstParam(zemMetaIdentifier) : nullptr;
  else
    p = Description() ? Description()->FirstParam(zemMetaLineIn) : nullptr;
  if (!p) return false;
  *out = *p;
  return true;
}

LONG CFupNode::FupOnlineState(LONG in, FupWalk& walk) {
  SetOnlineStateIn(in);
  // The ids are looked up by name in the catalogue; the fixed constants stand in when the lookup
  // gives no positive id.
  const LONG orId = CObjectTypeCatalog::Get().GetElementIdFromName("Fup OR Element");
  const LONG andId = CObjectTypeCatalog::Get().GetElementIdFromName("Fup AND Element");
  const bool isOr = ElementId() == (orId > 0 ? orId : static_cast<LONG>(zemFUPOrElement));
  const bool isAnd = ElementId() == (andId > 0 ? andId : static_cast<LONG>(zemFUPAndElement));
  // The start value is the one that changes nothing: 2 for OR, 1 for AND.
  LONG state = isOr ? 2 : 1;
  LONG active = 0;
  LONG inactive = 0;
  for (const auto& pin : Inputs()->Pins()) {
    const LONG v = pin->FupOnlineState(in, walk);
    // For AND a 2 settles the result, and a 0 only displaces a 1. Inputs 1, 0, 2 take the state
    // from 1 through 0 to 2, while 2, 1 stays at 2.
    if (isAnd) {
      if (v == 2)
        state = 2;
      else if (v == 0 && state == 1)
        state = 0;
    } else if (isOr) {
      // For OR a 1 settles the result. Inputs 2, 0, 2 give 0, since one input is undecided; a
      // further 1 would still make it 1.
      if (v == 1)
        state = 1;
      else if (state == 2)
        state = v;
    } else {
      // The remaining kind gives 1 once one input is 1 and another is 2: inputs 1, 2 give 1,
      // inputs 1, 1 give 2, and inputs 1, 0 give 0.
      if (v == 1) {
        ++active;
      } else if (v == 2) {
        ++inactive;
      } else if ((active == 0) != (inactive == 0)) {
        state = 0;
        continue;
      } else {
        ++inactive;
      }
      if (active > 0 && inactive > 0)
        state = 1;
      else if (state != 0)
        state = 2;
    }
  }
  SetOnlineStateSelf(state);
  SetOnlineStateOut(state);
  return state;
}

void CFupNode::WriteFupText(std::string& out, FupWalk& walk) {
  // An id that is neither OR nor AND takes the third operator. It is written between the inputs
  // only, so a box with one input shows none.
  const int op = ElementId() == zemFUPOrElement ? 2 : ElementId() == zemFUPAndElement ? 1 : 3;
  for (LONG i = 0; i < Inputs()->GetCount() && !walk.exhausted; ++i) {
    if (i > 0) AppendOperatorText(out, Op(this, op));
    Inputs()->At(i)->WriteFupText(out, walk);
  }
}

bool CFupAssign::BuildPins(LONG elementId) {
  if (!CFupBoxImpl::BuildPins(elementId)) return false;
  if (elementId == zemTargetElementEMPTY) {
    // CreateFupBox has given the box an id before this runs; it must be unregistered under that id
    // before StoreId sets it to 0.
    if (Condition()) Condition()->UnregisterElement(Id(), Face());
    StoreId(0);
    SetValid(true);
    if (CFupConnect* first = Input(1)) first->SetElementId(zemFUPConnectElement);
  }
  return true;
}

void CFupAssign::WriteFupText(std::string& out, FupWalk& walk) {
  // An assignment writes only at the start of a text; called after other text has been written it
  // adds nothing.
  if (!out.empty()) return;
  const CStringOptions& o = OptionsOf(this);
  const LONG inputs = Inputs()->GetCount();
  // An empty assignment has no target to name and shows only the logic in front of it. "COIL()"
  // stands for one without inputs.
  if (ElementId() == zemTargetElementEMPTY) {
    if (inputs == 0)
      out += "COIL()";
    else
      out += PinText(1, walk);
    return;
  }
  COperand* inst = InstanceOperand();
  // An operand with id 0 counts as absent here, and likewise the second one below.
  const bool hasI = inst && inst->Id() != 0;
  COperand* second = inputs > 1 ? Input(2)->Operand() : nullptr;
  const bool hasS = second && second->Id() != 0;
  const std::string opText = OperatorPlainText();
  // The old form has no place for a second operand, so an assignment with one is written in the
  // new form even when OldForms is set. Without an instance the condition's default operand text
  // takes its place.
  if (!hasS && o.OldForms) {
    out += hasI ? OperandText(this, inst) : (Condition() ? Condition()->DefaultBinOpndText() : std::string());
    if (OperatorOperand() && !opText.empty()) {
      out += "(";
      AppendCoilKindText(out, opText);
      out += ")";
    }
  } else {
    // With kind K, instance A and second operand B this gives "COIL ( K, A, B)". Missing operands
    // are left out together with their comma.
    out += "COIL ( ";
    AppendCoilKindText(out, opText);
    if (hasI) out += ", " + OperandText(this, inst);
    if (hasS) out += ", " + OperandText(this, second);
    out += ")";
    if (o.IDs) out += IdMark(this);
  }
  out += " ";
  // The old form writes the operator even when no input follows it.
  if (inputs > 0 || o.OldForms) out += Op(this, 4);
  if (inputs > 0) out += PinText(1, walk);
}

// Nothing is computed from the inputs: the state already stored in the comparator is passed on as
// its output.
LONG CFupCompare::FupOnlineState(LONG in, FupWalk&) {
  SetOnlineStateIn(in);
  SetOnlineStateOut(OnlineSelf());
  return OnlineOut();
}

void CFupCompare::WriteFupText(std::string& out, FupWalk& walk) {
  const CStringOptions& o = OptionsOf(this);
  COperand* op = OperatorOperand();
  // TypedCMPs selects the absolute text of the comparison operator, otherwise its symbol is
  // preferred.
  const std::string oText = !op           ? std::string()
                            : o.TypedCMPs ? op->GetAbsoluteOrText()
                                          : op->GetSymbolOrText();
  const std::string m = IdMarkOrBlank();
  const std::string a = PinText(1, walk);
  std::string b;
  // All inputs from the second on are joined without a separator to form the right-hand side.
  for (LONG i = 2; i <= Inputs()->GetCount(); ++i) b += PinText(i, walk);
  // With a, operator O and b the old form is infix, "aO b" without ids, and the new one is
  // "COMPARE ( O, a, b) ".
  if (o.OldForms)
    out += a + oText + m + b;
  else
    out += "COMPARE ( " + oText + ", " + a + ", " + b + ")" + m;
}

void CFupEdge::WriteFupText(std::string& out, FupWalk& walk) {
  const bool old = OptionsOf(this).OldForms != 0;
  // The old forms know no edge element, so its text is enclosed in #" and "#. The id mark stays
  // outside.
  if (old) out += "#\"";
  out += "EDGE ( " + OperatorPlainText() + ", " + PinText(1, walk) + ", " +
         OperandText(this, InstanceOperand()) + ")";
  if (old) out += "\"#";
  out += IdMarkOrBlank();
}

void CFupMidline::WriteFupText(std::string& out, FupWalk& walk) {
  const bool old = OptionsOf(this).OldForms != 0;
  // The input stands in front, joined by the AND operator: an input x gives x, the operator, then
  // "MIDLINE ( ... )". That is why a pin of a midline brackets a box that feeds it.
  out += PinText(1, walk);
  out += Op(this, 1);
  if (old) out += "#\"";
  out += "MIDLINE ( " + OperatorPlainText() + ", " + OperandText(this, InstanceOperand()) + " )";
  if (old) out += "\"#";
  out += IdMarkOrBlank();
}

void CFupBox::WriteFupText(std::string& out, FupWalk& walk) {
  const CStringOptions& o = OptionsOf(this);
  // The old forms show a function box only as this fixed text; name and parameters are dropped.
  if (o.OldForms) {
    out += "#\"BOX\"#";
    return;
  }
  const bool longParams = o.LongParams != 0;
  out += "FUNCTION(" + OperatorPlainText() + ", ";
  if (COperand* inst = InstanceOperand()) out += "INSTANCE := " + OperandText(this, inst) + ", ";
  if (CFupConnect* first = Input(1)) {
    out += first->GetPinName();
    if (longParams) out += " / IN : BOOL";
    out += " := " + PinText(1, walk);
  }
  // The line output is listed with its name and nothing after ":=", since it has no operand. With
  // name F, line input E and line output Q the text starts "FUNCTION(F, E := x, Q := ".
  out += ", " + OutputName();
  if (longParams) out += " / OUT : BOOL";
  out += " := ";
  for (LONG i = 2; i <= Inputs()->GetCount(); ++i) {
    CFupConnect* pin = Input(i);
    out += ", " + pin->GetPinName();
    if (longParams) out += " / IN : " + Upper(pin->DataType());
    out += " := " + PinText(i, walk);
  }
  // An output without an operand is left out entirely.
  for (const auto& pin : Outputs()->Pins()) {
    COperand* op = pin->Operand();
    if (!op) continue;
    out += ", " + FormalName(op);
    if (longParams) out += " / OUT : " + Upper(op->DataType());
    out += " := " + OperandText(this, op);
  }
  out += ")";
  if (o.IDs) out += IdMark(this);
}

// ---- creation and linking ---------------------------------------------------------

ComPtr<CFupBoxImpl> CreateFupBox(CCondition* condition, LONG elementId, LONG inputs) {
  const ObjectDescEntry* entry = CatalogEntry(elementId);
  if (!entry) return nullptr;
  ComPtr<CFupBoxImpl> box;
  // The base element in the catalogue chooses the class, so all logic types share CFupNode. An
  // unknown base gives null.
  switch (entry->baseElemId) {
    case zemFUPAndElement: {
      ComPtr<CFupNode> node = NewObject<CFupNode>();
      // Only logic boxes use `inputs`; a negative number counts as 0.
      if (node) node->initialInputCount = std::max<LONG>(inputs, 0);
      box = node;
      break;
    }
    case zemTargetElement:
      box = NewObject<CFupAssign>();
      break;
    case zemFUPCompareElement:
      box = NewObject<CFupCompare>();
      break;
    case zemFUPEdgeElementPos:
      box = NewObject<CFupEdge>();
      break;
    case zemMidlineElement:
      box = NewObject<CFupMidline>();
      break;
    case zemFunctionElement:
      box = NewObject<CFupBox>();
      break;
    default:
      return nullptr;
  }
  if (!box) return nullptr;
  // Condition and id come before BuildPins: the new pins and operands draw their ids from the
  // condition, and an empty assignment gives its id back there.
  box->SetCondition(condition);
  if (condition) box->SetID(condition->NextNegativeID());
  if (!box->BuildPins(elementId)) {
    // Marking the box deleted also clears the pins and operands built so far.
    box->SetDeleted(true);
    return nullptr;
  }
  return box;
}

// Puts `newBox` into the line at `element`. If box A feeds pin P, afterwards A feeds the first
// input of the new box and the new box feeds P; an operand on P moves to that first input instead.
bool FupLinkBox(CFupBoxImpl* newBox, CElement* element) {
  if (!newBox || !element) return false;
  CFupConnect* pin = nullptr;
  if (auto* asPin = dynamic_cast<CFupConnect*>(element)) {
    pin = asPin;
    pin->virtualLineIn = false;
  } else if (auto* box = dynamic_cast<CFupBoxImpl*>(element)) {
    // At an assignment the new box goes in front of it, at its first input; at any other box it
    // goes behind, at the pin that box feeds.
    pin = IsBase(box, zemTargetElement) ? box->Input(1) : box->OutputPin();
  }
  CFupConnect* first = newBox->Input(1);
  if (!pin || !first) return false;
  // The old box must change hands before `pin` gets its new source. It then no longer names `pin`,
  // so SetSourceBox leaves the fresh link alone.
  if (CFupBoxImpl* old = pin->SourceBox()) {
    first->TakeOperand();
    first->SetSourceBox(old);
  } else if (ComPtr<COperand> op = pin->TakeOperand()) {
    // The operand moves to another parameter and is therefore described again by its new slot.
    first->AssignOperand(op.Get(), true, true);
  }
  pin->SetSourceBox(newBox);
  return true;
}

bool WriteFupText(CFupBoxImpl* top, std::string* out) {
  // `out` must not be null; earlier content is discarded, which an assignment at the top needs in
  // order to write at all.
  out->clear();
  if (!top) return false;
  FupWalk walk;
  top->WriteFupText(*out, walk);
  // False means that the walk ran out and the text is incomplete.
  return !walk.exhausted;
}

// ---- condition XML ----------------------------------------------------------------

namespace {

// An element without a condition behaves as if the switch were on.
bool FactorySwitch(const CElement* e) { return !e->Condition() || e->Condition()->FupFactorySwitch(); }

// No operand, a blank text or one of the condition's placeholder texts.
bool TextCountsEmpty(const COperand* op) {
  if (!op) return true;
  const std::string& text = op->Text();
  if (text.find_first_not_of(' ') == std::string::npos) return true;
  const CElement* owner = const_cast<COperand*>(op)->GetOwnerElement();
  // The operand's own condition is asked first, then that of its owner. With neither, only a blank
  // text counts as empty.
  const CCondition* c = op->Condition() ? op->Condition() : owner ? owner->Condition() : nullptr;
  return c && (text == c->DefaultBinOpndText() || text == c->DefaultOpndText() ||
               text == c->DefaultNotRequiredOpndText());
}

using detail::kOnlineStringBits;
using detail::WriteYesNo;

void WriteDescribedBits(xml::XmlWriter& w, LONG a, bool full) {
  // The short form serves instances and outputs, which carry only this flag; inputs ask for the
  // full set.
  WriteYesNo(w, xml::kOnlineString, (a & kOnlineStringBits) != 0);
  if (!full) return;
  WriteYesNo(w, xml::kIsBoolConnectable, (a & zemMetaIsBoolConnectable) != 0);
  WriteYesNo(w, xml::kIsNumConnectable, (a & zemMetaIsNumConnectable) != 0);
  w.AttributeWord(xml::kIsEdgeDriven, (a & zemMetaIsPosEdgeDriven)   ? xml::kPos
                                      : (a & zemMetaIsNegEdgeDriven) ? xml::kNeg
                                                                     : xml::kNone);
}

const ParamDescEntry* FirstParamOf(const ObjectDescEntry* desc, LONG specifier) {
  if (!desc) return nullptr;
  for (const ParamDescEntry& p : desc->params)
    if (p.specifier == specifier) return &p;
  return nullptr;
}

}  // namespace

// A negation alone makes an input count as used, even over an empty operand.
bool CFupConnect::IsEmptyInput() const {
  return !IsConnected() && !IsNegated() && TextCountsEmpty(Operand());
}

void CFupConnect::WriteFupXml(xml::XmlWriter& w, bool inBranch, bool withUid, FupWalk& walk) {
  // `withUid` is false when the enclosing element already carries the uid of this pin, which would
  // otherwise appear twice.
  const auto uid = [&] {
    if (withUid) AddUidAndHostData(w);
  };
  auto* node = dynamic_cast<CFupNode*>(ownerBox_);
  // Inside a branch, the only input of a one-input logic box that feeds an assignment gets an AND
  // element of its own around a negation or contact.
  const bool wrap = inBranch && node && node->Inputs()->GetCount() == 1 && node->OutputPin() &&
                    IsBase(node->OutputPin()->OwnerBox(), zemTargetElement) && FactorySwitch(this);
  if (sourceBox_) {
    if (!walk.Enter()) return;
    if (IsNegated()) {
      if (wrap) {
        w.Start(xml::kAnd);
        uid();
        w.EndStart();
      }
      w.Start(xml::kNot);
      uid();
      w.EndStart();
    }
    // The box is written inside the NOT, so the negation covers all of it.
    sourceBox_->WriteFupXml(w, inBranch, walk);
    if (IsNegated()) {
      w.End(xml::kNot);
      if (wrap) w.End(xml::kAnd);
    }
    walk.Leave();
    return;
  }
  if (!operand_) return;
  // The operand of an in-out parameter is written bare, without a contact element around it.
  if (operand_->Specifier() == zemMetaInOutParam) {
    operand_->WriteXml(w);
    return;
  }
  const auto attributes = [&] {
    if (IsNegated()) w.AttributeWord(xml::kIsNegated, xml::kYes);
    if (fromPowerRail) w.AttributeWord(xml::kIsFromPowerRail, xml::kYes);
    uid();
  };
  if (wrap) {
    // With `wrap` set the same attributes go on both the AND and the contact inside it.
    w.Start(xml::kAnd);
    attributes();
    w.EndStart();
  }
  w.Start(xml::kContact);
  attributes();
  w.EndStart();
  operand_->WriteXml(w);
  w.End(xml::kContact);
  if (wrap) w.End(xml::kAnd);
}

// Core-only XML leaves out names, types and flags. A dynamic box writes them all the same, since
// it carries a description of its own.
bool CFupBoxImpl::XmlDescribed() const {
  return !(Condition() && Condition()->Options().XmlCoreOnly) || dynamic;
}

void CFupBoxImpl::WriteLineOutParam(xml::XmlWriter& w) {
  w.Start(xml::kLineOut);
  if (XmlDescribed()) w.Attribute(xml::kName, outputName_);
  // EndStart(true) closes the element as empty, so no End follows.
  w.EndStart(true);
}

void CFupBoxImpl::WriteInstanceParam(xml::XmlWriter& w) {
  // An instance the description does not provide for is not written, even if the box holds one.
  if (CountParamsOf(Description(), zemMetaInstance) != 1 || !instance_) return;
  w.Start(xml::kInstance);
  if (XmlDescribed()) {
    w.Attribute(xml::kType, instance_->DataType());
    if (!instance_->IsRequiredNow()) w.AttributeWord(xml::kIsRequired, xml::kNo);
    if (dynamic) {
      const ParamDescEntry* p = FirstParamOf(Description(), zemMetaInstance);
      WriteDescribedBits(w, p ? p->attributes : 0, false);
    }
  }
  w.EndStart();
  instance_->WriteXml(w);
  w.End(xml::kInstance);
}

void CFupBoxImpl::WriteInParam(xml::XmlWriter& w, CFupConnect* pin, FupWalk& walk) {
  if (!pin) return;
  COperand* operand = pin->Operand();
  // An input fed by a box (the signal of an edge box) encloses that box.
  if (!operand && !pin->IsConnected()) return;
  // The operand knows best what it stands for now; the pin's description serves only where a box
  // feeds the pin and there is no operand.
  const LONG specifier = operand ? operand->Specifier() : pin->Specifier();
  const xml::Word element = specifier == zemMetaInOutParam ? xml::kInOutParam : xml::kInParam;
  w.Start(element);
  if (XmlDescribed()) {
    w.Attribute(xml::kName, operand ? FormalName(operand) : pin->GetPinName());
    w.Attribute(xml::kType, operand ? operand->DataType() : pin->DataType());
    // For an operand the present state decides, for a fed pin the flag in the parameter's
    // attributes.
    if (operand ? !operand->IsRequiredNow() : (pin->ParamDesc().attributes & zemMetaIsRequired) == 0)
      w.AttributeWord(xml::kIsRequired, xml::kNo);
    if (dynamic) WriteDescribedBits(w, pin->ParamDesc().attributes, true);
  }
  // The pin's uid goes on the parameter element, which is why WriteFupXml below is called without
  // one.
  pin->AddUidAndHostData(w);
  w.EndStart();
  if (operand)
    operand->WriteXml(w);
  else
    pin->WriteFupXml(w, false, false, walk);
  w.End(element);
}

void CFupBoxImpl::WriteOutParams(xml::XmlWriter& w) {
  for (const auto& pin : outputs_->Pins()) {
    COperand* op = pin->Operand();
    // Without an operand there is no value to write, and the output is left out.
    if (!op) continue;
    w.Start(xml::kOutParam);
    if (XmlDescribed()) {
      w.Attribute(xml::kName, pin->GetPinName());
      w.Attribute(xml::kType, op->DataType());
      if (!op->IsRequiredNow()) w.AttributeWord(xml::kIsRequired, xml::kNo);
      if (dynamic) WriteDescribedBits(w, pin->ParamDesc().attributes, false);
    }
    pin->AddUidAndHostData(w);
    w.EndStart();
    op->WriteXml(w);
    w.End(xml::kOutParam);
  }
}

void CFupBoxImpl::WriteLineInPin(xml::XmlWriter& w, CFupConnect* pin, bool inBranch, FupWalk& walk) {
  // Decides where the uid goes: on the line input element for a pin that is fed and not negated,
  // otherwise on the NOT or contact inside. The calls below pass the opposite of this flag so that
  // it is not written twice.
  const bool pinAttributes = pin && pin->IsConnected() && !pin->IsNegated();
  const auto attributes = [&] {
    if (XmlDescribed()) w.Attribute(xml::kName, Input(1) ? Input(1)->GetPinName() : std::string());
    if (dynamic && pin && (pin->ParamDesc().attributes & zemMetaIsRequired) == 0)
      w.AttributeWord(xml::kIsRequired, xml::kNo);
    if (pinAttributes) pin->AddUidAndHostData(w);
  };
  // One-input logic boxes that the XML leaves out show the input they hold.
  CFupConnect* shown = pin;
  // Looks through boxes that leave no trace in the XML: a pin fed by a left-out box over an empty
  // operand counts as empty itself. The depth limit ends the search if links run in a circle.
  for (int depth = 0; shown && shown->IsConnected() && !shown->IsNegated() && depth < FupWalk::kMaxDepth;
       ++depth) {
    auto* node = dynamic_cast<CFupNode*>(shown->SourceBox());
    if (!node || !node->LeftOutInXml()) break;
    shown = node->Input(1);
  }
  const bool empty = !pin || (shown && !shown->IsConnected() && shown->Operand() && !shown->IsNegated() &&
                              TextCountsEmpty(shown->Operand()) && !inBranch);
  if (empty) {
    w.Start(xml::kLineIn);
    attributes();
    w.EndStart(true);
    return;
  }
  // The branch point provides the enclosing element here, so the logic is written without a line
  // input of its own.
  if (inBranch) {
    pin->WriteFupXml(w, inBranch, !pinAttributes, walk);
    return;
  }
  w.Start(xml::kLineIn);
  attributes();
  w.EndStart();
  pin->WriteFupXml(w, false, !pinAttributes, walk);
  w.End(xml::kLineIn);
}

bool CFupNode::LeftOutInXml() const {
  // Only a logic box with a single input can be dropped without changing the logic, and not where
  // it feeds a virtual line input.
  if (Inputs()->GetCount() != 1 || !FactorySwitch(this) || (OutputPin() && OutputPin()->virtualLineIn))
    return false;
  // An open branch is written inside its box.
  CFupConnect* only = Inputs()->At(0);
  if (!only->IsConnected() && only->Operand() && only->Operand()->ReaderFlag()) return false;
  // The signal of an edge or comparator is an operand unless a box feeds it.
  const CFupBoxImpl* fed = OutputPin() ? OutputPin()->OwnerBox() : nullptr;
  if (IsBase(fed, zemFUPEdgeElementPos) || IsBase(fed, zemFUPCompareElement)) return false;
  // A parameter of a function box takes the box's own placeholder for an
  // empty operand: an empty input shows the logic box, so that it reads
  // back where it stood.
  const bool emptyInput = !only->IsConnected() && !only->IsNegated() && TextCountsEmpty(only->Operand());
  // The first input of a function box is its line input and is exempt: there an empty logic box
  // may still be left out.
  return !(emptyInput && IsBase(fed, zemFunctionElement) && OutputPin() != fed->Input(1));
}

void CFupNode::WriteFupXml(xml::XmlWriter& w, bool inBranch, FupWalk& walk) {
  const xml::Word name = ElementId() == zemFUPOrElement    ? xml::kOr
                         : ElementId() == zemFUPAndElement ? xml::kAnd
                                                           : xml::kXor;
  const LONG count = Inputs()->GetCount();
  // A negated one-input box over an empty input is an empty negation (it
  // reads back as such, as an AND box).
  if (count == 1 && (ElementId() == zemFUPAndElement || LeftOutInXml()) && OutputPin() &&
      OutputPin()->IsNegated()) {
    CFupConnect* only = Input(1);
    if (!only->IsNegated() && !only->IsConnected() && only->Operand() && TextCountsEmpty(only->Operand()))
      return;
  }
  const bool transparent = LeftOutInXml();
  // A left-out box writes neither element nor uid; its input appears directly in the enclosing
  // element.
  if (!transparent) {
    w.Start(name);
    AddUidAndHostData(w);
    w.EndStart();
  }
  for (const auto& pin : Inputs()->Pins()) {
    // An input that stands for an open branch read from XML.
    if (!pin->IsConnected() && pin->Operand() && pin->Operand()->ReaderFlag()) {
      w.Start(xml::kOpenBranch);
      w.EndStart(true);
      continue;
    }
    // The `inBranch` flag is passed on, because the pin may have to supply the AND that a left-out
    // box does not write.
    pin->WriteFupXml(w, inBranch, true, walk);
  }
  if (!transparent) w.End(name);
}

void CFupBoxImpl::WriteBoxContact(xml::XmlWriter& w, FupWalk& walk) {
  w.Start(xml::kBoxContact);
  w.Attribute(xml::kName, OperatorPlainText());
  AddUidAndHostData(w);
  w.EndStart();
  // Comparators and edges have no line input pin, so an empty element keeps its place in the
  // structure. Their inputs, the first included, follow as parameters.
  w.Start(xml::kLineIn);
  if (XmlDescribed()) w.Attribute(xml::kName, "");
  w.EndStart(true);
  WriteLineOutParam(w);
  WriteInstanceParam(w);
  for (const auto& pin : inputs_->Pins()) WriteInParam(w, pin.Get(), walk);
  w.End(xml::kBoxContact);
}

void CFupCompare::WriteFupXml(xml::XmlWriter& w, bool, FupWalk& walk) { WriteBoxContact(w, walk); }

void CFupEdge::WriteFupXml(xml::XmlWriter& w, bool, FupWalk& walk) { WriteBoxContact(w, walk); }

void CFupMidline::WriteFupXml(xml::XmlWriter& w, bool, FupWalk& walk) {
  w.Start(xml::kMidline);
  w.Attribute(xml::kName, OperatorPlainText());
  AddUidAndHostData(w);
  w.EndStart();
  // Unlike an edge, a midline writes its real line input; its remaining content is the line output
  // and the instance.
  WriteLineInPin(w, GetLineInPin(), false, walk);
  WriteLineOutParam(w);
  WriteInstanceParam(w);
  w.End(xml::kMidline);
}

bool CFupAssign::HasOpenParamInput() const {
  if (Inputs()->GetCount() <= 1) return false;
  // If the second input holds an operand the third is examined, otherwise the second itself. A pin
  // there without an operand is the open one: line input, operand, fed pin gives true.
  const LONG k = Input(2)->Operand() ? 3 : 2;
  CFupConnect* pin = Input(k);
  return pin && !pin->Operand();
}

// The virtual line inputs are nested, not listed: with inputs 2 to 4 the element for 2 encloses
// that for 3, which encloses that for 4. Each level takes one step of the walk's depth and gives
// it back.
void CFupAssign::WriteVirtualLineIns(xml::XmlWriter& w, LONG k, FupWalk& walk) {
  if (!walk.Enter()) return;
  w.Start(xml::kVirtualLineIn);
  w.EndStart();
  WriteLineInPin(w, Input(k), false, walk);
  if (Input(k + 1)) WriteVirtualLineIns(w, k + 1, walk);
  w.End(xml::kVirtualLineIn);
  walk.Leave();
}

void CFupAssign::WriteFupXml(xml::XmlWriter& w, bool inBranch, FupWalk& walk) {
  const bool nested = inBranch;
  const bool empty = ElementId() == zemTargetElementEMPTY;
  CFupConnect* first = Input(1);
  if (empty && first && !first->IsNegated() &&
      (IsBase(first->SourceBox(), zemFunctionElement) || IsBase(first->SourceBox(), zemMidlineElement))) {
    // An empty assignment behind a function box or midline adds nothing, so that box is written in
    // its place.
    first->WriteFupXml(w, inBranch, true, walk);
    return;
  }
  const auto startAssign = [&] {
    w.Start(xml::kAssign);
    // A placeholder stands for no name: the type read from "" is this one.
    w.Attribute(xml::kName,
                empty || TextCountsEmpty(OperatorOperand()) ? std::string() : OperatorPlainText());
    AddUidAndHostData(w);
    w.EndStart();
  };
  bool assignWritten = false;
  if (!nested) {
    // An assignment that feeds another one is part of a branch: the shared logic goes into the
    // branch input and the targets into the branch output.
    if (OutputPin()) {
      w.Start(xml::kBranchPoint);
      // The id is fixed and must equal the reference each target writes in its branch value below.
      w.Attribute(xml::kBPId, "BP1");
      w.EndStart();
      w.Start(xml::kBranchInput);
      w.EndStart();
      inBranch = true;
    } else {
      startAssign();
      assignWritten = true;
    }
  }
  CFupConnect* lineIn = GetLineInPin();
  const bool virtualFirst = first && first->virtualLineIn;
  // True for the assignment where the chain begins, whose line input no other assignment feeds. It
  // writes the shared logic and then switches from branch input to branch output; assignments
  // further along only add their target.
  const bool d = lineIn && !dynamic_cast<CFupAssign*>(lineIn->SourceBox()) && !assignWritten;
  if (!virtualFirst) WriteLineInPin(w, lineIn, inBranch, walk);
  if (inBranch && d) {
    w.End(xml::kBranchInput);
    w.Start(xml::kBranchOutput);
    w.EndStart();
    inBranch = false;
  }
  // These targets open their element only now, after the shared logic; a plain assignment has done
  // so already.
  const bool branched = inBranch || nested || d;
  if (branched) startAssign();
  // A target below the branch point takes its value first, an empty one
  // too: without it the target would not read back.
  if (branched && !(empty && virtualFirst)) {
    w.Start(xml::kLineIn);
    w.Attribute(xml::kName, first ? first->GetPinName() : std::string());
    w.EndStart();
    w.Start(xml::kBranchValue);
    w.Attribute(xml::kBPRef, "BP1");
    w.EndStart(true);
    w.End(xml::kLineIn);
  }
  bool parameters = true;
  if (empty && !virtualFirst) {
    w.Start(xml::kOpenAssign);
    w.EndStart(true);
    // After the open assignment element parameters follow only if a box feeds one of them.
    parameters = HasOpenParamInput();
  }
  if (parameters) {
    const LONG count = Inputs()->GetCount();
    LONG k = virtualFirst ? 1 : 2;
    // With more than two inputs, a second one that holds an operand is passed over here and
    // written last.
    if (count > 2 && Input(k) && Input(k)->Operand()) ++k;
    WriteInstanceParam(w);
    // A fed pin starts the nest of virtual line inputs, which also covers the pins behind it; an
    // operand is written as a plain parameter.
    if (CFupConnect* pin = Input(k)) {
      if (pin->IsConnected())
        WriteVirtualLineIns(w, k, walk);
      else if (pin->Operand())
        WriteInParam(w, pin, walk);
    }
    if (count > 2 && Input(2)->Operand() && k != 2) WriteInParam(w, Input(2), walk);
  }
  w.End(xml::kAssign);
  // Only the outermost call closes the branch, although a nested one may have opened the branch
  // output.
  if (!nested && (inBranch || d)) {
    w.End(xml::kBranchOutput);
    w.End(xml::kBranchPoint);
  }
}

void CFupBox::WriteFupXml(xml::XmlWriter& w, bool, FupWalk& walk) {
  const CStringOptions& o = OptionsOf(this);
  COperand* op = OperatorOperand();
  w.Start(xml::kBox);
  w.Attribute(xml::kName, OperatorPlainText());
  if (dynamic) w.AttributeWord(xml::kIsDynamic, xml::kYes);
  if (op && !op->Comment().empty()) w.Attribute(xml::kComment, op->Comment());
  // The symbol is written only when the XmlSymbols option asks for it; the two comments need no
  // option.
  if (op && !op->Symbol().empty() && o.XmlSymbols) w.Attribute(xml::kSName, op->GetSymbolOrText());
  if (op && !op->SymbolComment().empty()) w.Attribute(xml::kSComment, op->SymbolComment());
  AddUidAndHostData(w);
  w.EndStart();
  WriteLineInPin(w, GetLineInPin(), false, walk);
  WriteLineOutParam(w);
  WriteInstanceParam(w);
  // Starts at 2 because Input(1) has been written as the line input.
  for (LONG i = 2; i <= Inputs()->GetCount(); ++i) {
    CFupConnect* pin = Input(i);
    // Any input other than a plain in parameter is written as an in-out parameter.
    const xml::Word element = pin->Specifier() == zemMetaInParam ? xml::kInParam : xml::kInOutParam;
    w.Start(element);
    if (XmlDescribed()) {
      w.Attribute(xml::kName, pin->GetPinName());
      w.Attribute(xml::kType, pin->DataType());
      if ((pin->ParamDesc().attributes & zemMetaIsRequired) == 0) w.AttributeWord(xml::kIsRequired, xml::kNo);
      if (dynamic) WriteDescribedBits(w, pin->ParamDesc().attributes, true);
    }
    pin->AddUidAndHostData(w);
    w.EndStart();
    // Called without the uid, which is on the parameter element already; a box that feeds the pin
    // is written inside that element.
    pin->WriteFupXml(w, false, false, walk);
    w.End(element);
  }
  WriteOutParams(w);
  w.End(xml::kBox);
}

bool WriteFupXml(CFupBoxImpl* top, xml::XmlWriter& w) {
  if (!top) return false;
  FupWalk walk;
  top->WriteFupXml(w, false, walk);
  // False means that the walk ran out, so what has been written so far must not be used as the
  // whole network.
  return !walk.exhausted;
}

}  // namespace zem
