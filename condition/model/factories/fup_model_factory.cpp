/*
 * Builds the FBD element graph of a condition bottom-up from operands, pins and boxes. Boxes are
 * joined through input pins: a pin carries an operand or is fed by a source box, and a box that
 * already has an output pin is refused as the source of a second one. A call takes elements that
 * earlier calls returned and works them into its result, so the caller must go on with the
 * returned element, which can be one of the arguments, extended. Null reports failure. The scope
 * flags and the open-branch mark carry state between calls until Reset clears them.
 */
#include "condition/model/factories/fup_model_factory.h"

#include "condition/model/catalogue/object_type_catalog.h"
#include "condition/model/document/condition.h"
#include "condition/model/elements/fup_elements.h"
#include "condition/model/elements/operand.h"
#include "condition/model/model_helpers.h"
#include "platform/base/codepage.h"

namespace zem {

using tk::com::ComPtr;

namespace {

using detail::kOpenBranchMark;

using detail::IsBase;
CFupConnect* AsPin(CElement* e) { return IsBase(e, zemFUPConnectElement) ? dynamic_cast<CFupConnect*>(e) : nullptr; }
using detail::AsBox;

// A text that stands for no operand: blank or the condition's placeholder.
bool IsBinPlaceholderText(const CCondition* c, const std::string& text) {
  // Only spaces at the ends are cut, inner ones stay: for "  x " first and last are both 2, so the
  // trimmed text is "x". Without a condition only blank text counts as a placeholder.
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return true;
  const auto last = text.find_last_not_of(' ');
  const std::string trimmed = text.substr(first, last - first + 1);
  return c && trimmed == c->DefaultBinOpndText();
}

}  // namespace

CFupModelFactory::CFupModelFactory(CCondition* condition) : CModelFactory(condition) {}

// The open-branch mark has to go as well as the scopes: left set, it would make FinishNetwork
// return null for the next network too.
void CFupModelFactory::Reset() {
  CModelFactory::Reset();
  scopes_.clear();
  placeholderSeen_ = 0;
}

// Gives null back so that a caller can drop a half-built element and report the failure in one
// return statement.
CElement* CFupModelFactory::Fail(CElement* element) {
  Discard(element);
  return nullptr;
}

// ---- pins and boxes -------------------------------------------------------------------------

CFupBoxImpl* CFupModelFactory::NewBox(LONG baseType, LONG concreteType, LONG inputs) {
  // Creation has two stages, the element and then its pins for the concrete type; a failure in the
  // second discards the first, so callers get a complete box or null.
  CElement* e = nullptr;
  if (FAILED(CreateElement(&e, baseType))) return nullptr;
  auto* box = AsBox(e);
  if (!box) return static_cast<CFupBoxImpl*>(Fail(e));
  // Has to stand before BuildPins, so that the wanted input count is known when the pins are made.
  // MakeBox and GroupOperand ask for 0 and add their pins themselves through AddInput.
  if (auto* node = dynamic_cast<CFupNode*>(box)) node->initialInputCount = inputs;
  if (!box->BuildPins(concreteType)) return static_cast<CFupBoxImpl*>(Fail(box));
  return box;
}

// The pin gets its owner before it enters the list, and its parameter description is looked up
// only once it is there, when the box can place it. Inserting at the front keeps the written order
// when a left operand joins an existing box.
void CFupModelFactory::AddInput(CFupBoxImpl* box, CFupConnect* pin, bool front) {
  pin->SetOwnerBox(box);
  pin->virtualLineIn = false;
  if (front)
    box->Inputs()->InsertFront(pin);
  else
    box->Inputs()->Append(pin);
  ParamDescEntry desc;
  if (box->GetPinParamDesc(pin, &desc)) pin->SetParamDesc(desc, true);
}

// Turns an element into something a box can take as input. A pin comes back as it is, with its
// negation; an operand or a box is wrapped in a new plain pin. The new pin has no id assigned yet,
// which MakePin and GroupOperand make up for.
CFupConnect* CFupModelFactory::AsInput(CElement* x) {
  if (!Usable(x)) return nullptr;
  if (CFupConnect* pin = AsPin(x)) return pin;
  auto* box = AsBox(x);
  auto* operand = IsBase(x, zemOperandElement) ? dynamic_cast<COperand*>(x) : nullptr;
  if (!box && !operand) return nullptr;
  if (box && box->OutputPin()) return nullptr;  // feeds a pin already
  CElement* e = nullptr;
  if (FAILED(CreateElement(&e, zemFUPConnectElement))) return nullptr;
  auto* pin = static_cast<CFupConnect*>(e);
  pin->SetElementId(zemFUPConnectElement);
  if (operand)
    pin->AssignOperand(operand, false, true);
  else
    pin->SetSourceBox(box);
  return pin;
}

// A pin passed in is reused, not wrapped again, and its type is overwritten. CreateContact on a
// negated pin therefore makes it a plain one; to toggle the negation, use CreateNot.
CElement* CFupModelFactory::MakePin(LONG type, CElement* operand) {
  CFupConnect* pin = AsInput(operand);
  if (!pin) return nullptr;
  ApplyTypeAvailability(pin, type);
  pin->SetElementId(type);
  AssignId(pin, 0);
  return pin;
}

CElement* CFupModelFactory::CreateContact(CElement* operand) {
  return MakePin(zemFUPConnectElement, operand);
}
CElement* CFupModelFactory::CreateNegContact(CElement* operand) {
  return MakePin(zemFUPNegConnectElement, operand);
}

CElement* CFupModelFactory::CreateNot(CElement* x) {
  // Negating an existing pin toggles it in place, so a double NOT cancels out: an operand becomes
  // a negated pin, and the second call turns that same pin plain. Operands and boxes have no
  // negation of their own and need a pin from MakePin.
  if (CFupConnect* pin = Usable(x) ? AsPin(x) : nullptr) {
    pin->SetElementId(pin->IsNegated() ? zemFUPConnectElement : zemFUPNegConnectElement);
    return pin;
  }
  return MakePin(zemFUPNegConnectElement, x);
}

CElement* CFupModelFactory::GroupOperand(CElement* x) {
  CFupConnect* pin = Usable(x) ? AsPin(x) : nullptr;
  // Only a pin that carries an operand directly is grouped. A pin fed by a box, or anything else,
  // is returned unchanged, as is everything while the factory switch is on.
  if (Condition()->FupFactorySwitch() || !pin || pin->SourceBox()) return x;
  CFupBoxImpl* box = NewBox(zemFUPAndElement, zemFUPAndElement, 0);
  if (!box) return nullptr;
  AssignId(box, 0);
  AddInput(box, pin, false);
  // The caller gets a new pin fed by the one-input AND box, not the box. The original pin sits
  // inside the box with its negation intact, so a later NOT on the result toggles the outer pin
  // only.
  CFupConnect* out = AsInput(box);
  if (!out) return nullptr;
  AssignId(out, 0);
  return out;
}

CElement* CFupModelFactory::MakeBox(LONG t, CElement* a, CElement* b) {
  if (!Usable(a) || !Usable(b) || a == b || t <= 0) return nullptr;
  const LONG ta = a->ElementId();
  const LONG tb = b->ElementId();
  const bool flatten = Condition()->FupFactorySwitch();
  std::uint8_t fresh = 1;
  // The top scope entry tells whether the next combination must open a box of its own. It is read
  // and cleared in one go, so with an entry of 1 "a AND b AND c" opens a box for a and b, and the
  // second AND then adds c to it. Without a scope, or in flatten mode, fresh stays 1.
  if (!flatten && !scopes_.empty()) {
    fresh = scopes_.back();
    scopes_.back() = 0;
  }
  auto* boxA = IsBase(a, zemFUPAndElement) ? AsBox(a) : nullptr;
  auto* boxB = IsBase(b, zemFUPAndElement) ? AsBox(b) : nullptr;
  if (flatten && ta == t && tb == t && boxA && boxB) {
    // The loop runs over a copy, because Remove changes the list being read. The copy's references
    // also keep each pin alive between leaving boxB and joining boxA. Inputs a, b and c, d end up
    // as a, b, c, d.
    std::vector<ComPtr<CFupConnect>> pins = boxB->Inputs()->Pins();
    for (const auto& pin : pins) {
      boxB->Inputs()->Remove(pin.Get());
      AddInput(boxA, pin.Get(), false);
    }
    Discard(boxB);
    return boxA;
  }
  if (fresh == 0 || flatten) {
    // An existing box of the same type is extended only while it has no output pin. Once wrapped
    // in a pin, perhaps a negated one, it is a closed unit: adding inputs to it would change what
    // that pin delivers.
    if (ta == t && boxA && !boxA->OutputPin()) {
      CFupConnect* pin = AsInput(b);
      if (!pin) return nullptr;
      AddInput(boxA, pin, false);
      return boxA;
    }
    if (tb == t && boxB && !boxB->OutputPin()) {
      CFupConnect* pin = AsInput(a);
      if (!pin) return nullptr;
      // The left operand goes in front: a joined to a box holding b, c gives a, b, c.
      AddInput(boxB, pin, true);
      return boxB;
    }
  }
  CFupBoxImpl* box = NewBox(zemFUPAndElement, t, 0);
  if (!box) return nullptr;
  AssignId(box, 0);
  CFupConnect* pinA = AsInput(a);
  // b is wrapped only after a succeeded, so the single test of pinB covers both failures.
  CFupConnect* pinB = pinA ? AsInput(b) : nullptr;
  if (!pinB) return Fail(box);
  AddInput(box, pinA, false);
  AddInput(box, pinB, false);
  if (COperand* op = box->OperatorOperand()) op->SetEditable(false);
  box->MarkDescribed();
  return box;
}

CElement* CFupModelFactory::CreateAnd(CElement* a, CElement* b) {
  // A midline takes what stands before it at its input, unless its input
  // is fed already ("a AND (b AND MIDLINE ...)" keeps b).
  if (auto* midline = IsBase(b, zemMidlineElement) ? AsBox(b) : nullptr; midline && Usable(b)) {
    // With an empty input found, the outcome is settled here: the midline is returned, now fed by
    // a, or null if the connection fails. There is no fallback to an AND box.
    if (CFupConnect* in = midline->Input(1); in && in->IsEmptyInput())
      return ReplaceInput(midline, 1, a) ? b : nullptr;
  }
  return MakeBox(zemFUPAndElement, a, b);
}

CElement* CFupModelFactory::CreateXor(CElement* a, CElement* b) {
  // A name that cannot be resolved gives -1, which MakeBox rejects through its t <= 0 test. Unlike
  // the operator boxes below, XOR has no fallback type.
  return MakeBox(ResolveElementId("XOR", zemFUPAndElement), a, b);
}

CElement* CFupModelFactory::CreateOr(CElement* a, CElement* b) { return MakeBox(zemFUPOrElement, a, b); }

// ---- operands and targets ---------------------------------------------------------------------

CElement* CFupModelFactory::CreateOperand(std::string_view text, LONG id) {
  CElement* e = nullptr;
  if (FAILED(CreateElement(&e, zemOperandElement))) return nullptr;
  auto* operand = static_cast<COperand*>(e);
  operand->SetText(std::string(text), true);
  AssignId(operand, id);
  // The operand is still returned, so building can go on; it is FinishNetwork that later refuses
  // the whole network because of this mark.
  if (text == kOpenBranchMark) placeholderSeen_ = 1;
  return operand;
}

CElement* CFupModelFactory::FinishNetwork(CElement* content) {
  if (placeholderSeen_ || !Usable(content)) return nullptr;
  return content;
}

CElement* CFupModelFactory::CreateTarget(std::string_view operatorName, LONG id, CElement* first,
                                         CElement* second, bool empty) {
  auto* firstOperand = first && Usable(first) ? dynamic_cast<COperand*>(first) : nullptr;
  auto* secondOperand = second && Usable(second) ? dynamic_cast<COperand*>(second) : nullptr;
  // A missing operand is allowed and becomes the placeholder text below, but an element that is
  // given and is not a usable operand fails the call.
  if ((first && !firstOperand) || (second && !secondOperand)) return nullptr;
  CCondition* c = Condition();
  std::string name(operatorName);
  // In a clone whose target may not be edited or is not explicit, the entered target is
  // overridden: "S" with an operand becomes "=" with the placeholder as its instance text, and the
  // operand's id is not taken over either.
  const bool fixedTarget = c->IsClone() && (!c->EditableTargetFlag() || c->NoExplicitTargetFlag());
  if (fixedTarget) name = "=";
  LONG type = zemTargetElementEMPTY;
  if (!empty) {
    type = ResolveElementId(name, zemTargetElement);
    if (type == -1) type = zemTargetElement;
  }
  CFupBoxImpl* target = NewBox(zemTargetElement, type);
  if (!target) return nullptr;
  if (!empty) ApplyTypeAvailability(target, type);
  AssignId(target, id);
  const std::string placeholder = c->DefaultBinOpndText();
  if (COperand* instance = target->InstanceOperand()) {
    std::string text = firstOperand ? firstOperand->Text() : placeholder;
    if (fixedTarget) text = placeholder;
    instance->SetText(text, true);
    if (firstOperand && firstOperand->Id() != 0 && !fixedTarget) instance->SetID(firstOperand->Id());
  }
  // Only text and id were copied into the target's own instance operand, so the given one is no
  // longer needed. It must not be discarded before that copy.
  if (firstOperand) Discard(firstOperand);
  if (COperand* op = target->OperatorOperand()) {
    op->SetKindText(name);
    op->SetEditable(false);
  }
  if (c->NoExplicitTargetFlag() && target->InstanceOperand()) target->InstanceOperand()->SetEditable(false);
  // Only target types with a second input show the second operand; for the others it is discarded
  // unread.
  if (CFupConnect* pin2 = target->Input(2)) {
    if (COperand* op = pin2->Operand()) {
      op->SetText(secondOperand ? secondOperand->Text() : placeholder, true);
      if (c->NoExplicitTargetFlag()) op->SetEditable(false);
    }
  }
  if (secondOperand) Discard(secondOperand);
  return target;
}

// Moves what x delivers onto an existing pin, which keeps its place in its box. When x is itself a
// pin, its content and negation are transferred and the emptied pin is discarded. A plain x leaves
// the type of the receiving pin as it was.
bool CFupModelFactory::ConnectInputToElement(CFupConnect* pin, CElement* x) {
  if (!pin || !Usable(x)) return false;
  if (CFupConnect* given = AsPin(x)) {
    if (given == pin) return false;
    if (CFupBoxImpl* source = given->SourceBox()) {
      // The source must be detached first: while it still feeds the given pin it has an output
      // pin, and the recursive call would refuse it.
      given->SetSourceBox(nullptr);
      if (!ConnectInputToElement(pin, source)) return false;
      if (given->IsNegated()) pin->SetElementId(zemFUPNegConnectElement);
    } else {
      // The local reference keeps the operand alive between leaving the given pin and being
      // assigned to the new one.
      ComPtr<COperand> op = given->TakeOperand();
      pin->AssignOperand(op.Get(), true, true);
      if (given->IsNegated()) pin->SetElementId(zemFUPNegConnectElement);
    }
    Discard(given);
    return true;
  }
  if (auto* box = AsBox(x)) {
    // Refuses a box that feeds another pin already, and the pin's own box, which would feed
    // itself.
    if (box->OutputPin() || box == pin->OwnerBox()) return false;
    // The operand is cleared before the source is set, so that the pin does not carry both.
    pin->AssignOperand(nullptr, false, true);
    pin->SetSourceBox(box);
    return true;
  }
  if (auto* operand = IsBase(x, zemOperandElement) ? dynamic_cast<COperand*>(x) : nullptr) {
    pin->AssignOperand(operand, true, true);
    return true;
  }
  return false;
}

bool CFupModelFactory::ReplaceInput(CFupBoxImpl* box, LONG index, CElement* x) {
  CFupConnect* pin = box ? box->Input(index) : nullptr;
  return pin && ConnectInputToElement(pin, x);
}

CElement* CFupModelFactory::AttachTarget(CElement* target, CElement* network) {
  auto* assign = IsBase(target, zemTargetElement) && Usable(target) ? AsBox(target) : nullptr;
  if (!assign) return nullptr;
  if (!network) return assign;
  // Several targets ("COIL (S, a) := COIL (R, b) := x") arrive as a chain of
  // assignments, each feeding the first input of the one before: the logic
  // goes to the innermost one, so that no target is cut off.
  CFupBoxImpl* inner = assign;
  // For S fed by R, inner moves from the S box to the R box and stops there, as R's first input
  // has no further target behind it. The walk also stops at the network itself. The step limit
  // ends it should the chain run in a circle.
  for (size_t steps = 0; steps < 100000; ++steps) {
    CFupConnect* first = inner->Input(1);
    CFupBoxImpl* fed = first ? first->SourceBox() : nullptr;
    if (!fed || fed == network || !IsBase(fed, zemTargetElement) || !Usable(fed)) break;
    inner = fed;
  }
  CFupConnect* p = inner->Input(1);
  if (!p || !Usable(network) || network == target) return nullptr;
  if (CFupConnect* x = AsPin(network)) {
    if (CFupBoxImpl* source = x->SourceBox()) {
      x->SetSourceBox(nullptr);
      p->AssignOperand(nullptr, false, true);
      p->SetSourceBox(source);
    } else if (COperand* given = x->Operand()) {
      // Here the pin keeps its own operand and takes over only text and id. Placeholder text is
      // skipped, so an empty network does not overwrite what the pin shows. The symbolic or
      // absolute form is chosen by the condition's setting.
      const std::string shown = given->Text();
      if (!IsBinPlaceholderText(Condition(), shown) && p->Operand()) {
        VARIANT_BOOL symbolic = VARIANT_FALSE;
        Condition()->get_SymbolicLeading(&symbolic);
        p->Operand()->SetText(
            symbolic != VARIANT_FALSE ? given->GetSymbolOrText() : given->GetAbsoluteOrText(), false);
        if (given->Id() != 0) p->Operand()->SetID(given->Id());
      }
    }
    if (x->IsNegated()) p->SetElementId(zemFUPNegConnectElement);
    Discard(x);
    // The outermost target is returned although the logic went to the innermost, because the outer
    // one is the root of the chain.
    return assign;
  }
  if (auto* box = AsBox(network)) {
    if (box->OutputPin()) return nullptr;
    p->AssignOperand(nullptr, false, true);
    p->SetSourceBox(box);
    return assign;
  }
  return nullptr;
}

// ---- operator boxes ----------------------------------------------------------------------------

void CFupModelFactory::TakeInstance(CFupBoxImpl* box, COperand* given) {
  // The box keeps its own instance operand and takes only text and id, the id only if it is not 0.
  // The given operand is discarded even when the box has no instance.
  if (COperand* own = box->InstanceOperand()) {
    own->SetText(given->Text(), true);
    if (given->Id() != 0) own->SetID(given->Id());
  }
  Discard(given);
}

void CFupModelFactory::SetOperatorText(CFupBoxImpl* box, std::string_view text, LONG) {
  if (COperand* op = box->OperatorOperand()) {
    op->SetText(std::string(text), true);
    op->SetEditable(false);
  }
}

CElement* CFupModelFactory::CreateCompare(std::string_view operatorName, LONG id, CElement* first,
                                          CElement* second) {
  if (!Usable(first) || !Usable(second) || first == second) return nullptr;
  LONG type = ResolveElementId(operatorName, zemFUPCompareElement);
  // An unresolved operator does not fail the call: the box gets the base comparison type and still
  // shows the entered operator text.
  if (type == -1) type = zemFUPCompareElement;
  CFupBoxImpl* box = NewBox(zemFUPCompareElement, type);
  if (!box) return nullptr;
  AssignId(box, id);
  ApplyTypeAvailability(box, type);
  SetOperatorText(box, operatorName, id);
  if (!ReplaceInput(box, 1, first) || !ReplaceInput(box, 2, second)) return Fail(box);
  return box;
}

CElement* CFupModelFactory::CreateEdge(std::string_view operatorName, LONG id, CElement* first,
                                       CElement* second) {
  // The first argument must be a bare operand, since it names the instance; the second is the
  // signal and may be a pin, a box or an operand, as it goes through ReplaceInput to input 1.
  auto* instance = Usable(first) ? dynamic_cast<COperand*>(first) : nullptr;
  if (!instance || !Usable(second) || first == second) return nullptr;
  LONG type = ResolveElementId(operatorName, zemFUPEdgeElementPos);
  if (type == -1) type = zemFUPEdgeElementPos;
  CFupBoxImpl* box = NewBox(zemFUPEdgeElementPos, type);
  if (!box) return nullptr;
  ApplyTypeAvailability(box, type);
  AssignId(box, id);
  SetOperatorText(box, operatorName, id);
  TakeInstance(box, instance);
  if (!ReplaceInput(box, 1, second)) return Fail(box);
  return box;
}

// Input 1 is left unconnected here; CreateAnd feeds it when the midline is its right-hand operand.
CElement* CFupModelFactory::CreateMidline(std::string_view operatorName, LONG id, CElement* operand) {
  auto* instance = Usable(operand) ? dynamic_cast<COperand*>(operand) : nullptr;
  if (!instance) return nullptr;
  LONG type = ResolveElementId(operatorName, zemMidlineElement);
  if (type == -1) type = zemMidlineElement;
  CFupBoxImpl* box = NewBox(zemMidlineElement, type);
  if (!box) return nullptr;
  ApplyTypeAvailability(box, type);
  AssignId(box, id);
  SetOperatorText(box, operatorName, id);
  TakeInstance(box, instance);
  return box;
}

// ---- function boxes ----------------------------------------------------------------------------

namespace {

using Search = CModelFactory::RecordSearch;
using detail::FindRecord;

}  // namespace

// Matches the parameter records of the text against the pins of the box. A matched record is
// erased at once, so it cannot serve two pins and whatever is left at the end names no pin of the
// box. The logic for the line input is handed out through firstInput for the caller to connect.
bool CFupModelFactory::BindFupBoxParameters(CFupBoxImpl* box, ParameterList* parameters,
                                            CElement** firstInput, bool dynamic, LONG concreteType) {
  *firstInput = nullptr;
  // Only a dynamic box may come without parameters.
  if (!parameters || parameters->empty()) return dynamic;
  ParameterList& records = *parameters;
  const auto remove = [&records](size_t i) {
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(i));
  };
  CFupConnect* lineIn = box->Input(1);
  size_t index = 0;
  // For a known type the line input must be the very first record; found at any other index, it
  // fails the binding. A dynamic box skips the test and its first record is taken as the line
  // input.
  if (!dynamic && (!lineIn ||
                   FindRecord(records, lineIn->GetPinName(), "IN", "BOOL", zemMetaLineIn, concreteType,
                              &index) != Search::kFound ||
                   index != 0))
    return false;
  CElement* input = records.front().element;
  // The line input takes logic, that is a pin or a box, not a bare operand.
  if (input && (!Usable(input) || dynamic_cast<COperand*>(input))) return false;
  *firstInput = input;
  remove(0);
  // A dynamic box has no resolved type to check pins against, so the other records stay in the
  // list unmatched.
  if (dynamic) return true;
  switch (FindRecord(records, box->OutputName(), "OUT", "BOOL", zemMetaLineOut, concreteType, &index)) {
    case Search::kMismatch:
      return false;
    case Search::kFound:
      // The line output may be left out, but if it is named it must not carry a value.
      if (records[index].element) return false;
      remove(index);
      break;
    case Search::kNotFound:
      break;
  }
  const auto bindPins = [&](CFupConnections* pins, LONG from, const char* direction,
                            ZemMetaParamSpecifier specifier) {
    if (!pins) return true;
    // At counts from 0 and Input from 1, so starting the inputs at 1 skips the line input matched
    // above: of three inputs, At(1) and At(2) are bound. Outputs start at 0.
    for (LONG i = from; i < pins->GetCount(); ++i) {
      CFupConnect* pin = pins->At(i);
      if (!pin) return false;
      COperand* pinOperand = pin->Operand();
      if (FindRecord(records, pin->GetPinName(), direction, pin->DataType(), specifier, concreteType,
                     &index) != Search::kFound)
        return false;
      // A record without a value still has to exist for the pin, but leaves the pin's operand as
      // it is.
      if (CElement* value = records[index].element) {
        auto* given = Usable(value) ? dynamic_cast<COperand*>(value) : nullptr;
        if (!given || !pinOperand) return false;
        pinOperand->SetText(given->Text(), false);
        if (given->Id() != 0) pinOperand->SetID(given->Id());
        Discard(given);
      }
      remove(index);
    }
    return true;
  };
  if (!bindPins(box->Inputs(), 1, "IN", zemMetaInParam)) return false;
  if (!bindPins(box->Outputs(), 0, "OUT", zemMetaOutParam)) return false;
  if (!records.empty()) return false;
  FreeParameterList(parameters);
  return true;
}

CElement* CFupModelFactory::CreateBox(std::string_view boxName, LONG id, std::string_view instanceText,
                                      LONG instanceId, ParameterList* parameters) {
  LONG type = ResolveElementId(boxName, zemFunctionElement);
  const bool dynamicBox = type == -1;
  if (dynamicBox) type = zemFunctionElement;
  CElement* e = nullptr;
  if (FAILED(CreateElement(&e, zemFunctionElement))) return nullptr;
  auto* box = AsBox(e);
  if (!box) return Fail(e);
  // The mark is set before BuildPins, so that the box is known to be dynamic while its pins are
  // made.
  if (dynamicBox) box->dynamic = true;
  if (!box->BuildPins(type)) return Fail(box);
  ApplyTypeAvailability(box, type);
  CElement* firstInput = nullptr;
  if (!BindFupBoxParameters(box, parameters, &firstInput, dynamicBox, type)) return Fail(box);
  // The type is only the generic function element here, so the entered name has to be kept as the
  // operator text.
  if (dynamicBox && box->OperatorOperand()) box->OperatorOperand()->SetText(std::string(boxName), true);
  AssignId(box, id);
  if (!dynamicBox) {
    COperand* instance = box->InstanceOperand();
    if (!instanceText.empty()) {
      if (instance) {
        instance->SetText(std::string(instanceText), true);
        if (instanceId != 0) instance->SetID(instanceId);
      }
    } else if (instance) {
      return Fail(box);  // the box names an instance and the text gives none
    }
  }
  if (COperand* op = box->OperatorOperand()) op->SetID(Condition()->NextNegativeID());
  // Connected last, when parameters and instance have passed their checks, so an earlier failure
  // does not leave the logic tied to a discarded box.
  if (firstInput && !ReplaceInput(box, 1, firstInput)) return Fail(box);
  return box;
}

}  // namespace zem
