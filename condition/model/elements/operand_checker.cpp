/*
 * Asks the condition's ICheckOperands2 client whether an element and its operands are correct, and
 * writes the answers back into the model. A checker turns its owner into an ordered list of slots;
 * CRecordChecker::Check makes one record per slot, calls the client once and hands ids, codes and
 * texts back by the same index. The derived checkers choose which operands get a slot, which
 * operand leads to the element, and in what order findings are listed. Negations have no records
 * and call the client directly. Code 0 means correct throughout, and without a client nothing is
 * asked.
 */
#include "condition/model/elements/operand_checker.h"

#include <algorithm>
#include <initializer_list>

#include "condition/model/catalogue/object_type_catalog.h"
#include "condition/model/document/condition.h"
#include "condition/model/elements/fup_elements.h"
#include "condition/model/elements/kop_box.h"
#include "condition/model/elements/kop_elements.h"
#include "condition/model/elements/operand.h"
#include "platform/com/bstr.h"

namespace zem {

using tk::com::ComPtr;

namespace {

// The strings of one client call: the texts sent and the answer slots; all
// freed with the call.
class CallStrings {
 public:
  CallStrings() = default;
  // A copy would hold the same strings and free them a second time.
  CallStrings(const CallStrings&) = delete;
  CallStrings& operator=(const CallStrings&) = delete;
  ~CallStrings() {
    for (BSTR b : owned_) SysFreeString(b);
  }
  // A new text the call owns (null stays null).
  BSTR Text(const std::string* utf8) {
    if (!utf8) return nullptr;
    BSTR b = tk::com::Utf8ToBstr(*utf8);
    // The records only borrow these pointers, so the CallStrings object has to live until the
    // client call has returned.
    owned_.push_back(b);
    return b;
  }

 private:
  std::vector<BSTR> owned_;
};

// The text of an answer slot (empty for null).
std::string AnswerText(BSTR b) { return b ? tk::com::BstrToUtf8(b) : std::string(); }

// Decides by base type alone; null is no pin.
bool IsPin(const CElement* e) {
  if (!e) return false;
  const LONG base = e->GetBaseType();
  return base == zemFUPConnectElement || base == zemFUPNegConnectElement || base == zemKOPConnectElement;
}

// The element an operand belongs to for the client: its owner, or the box
// of the pin that holds it.
CElement* ElementOfOperand(COperand* operand) {
  // An operand on a box input is owned by the pin, so the client is given the box; an operand held
  // directly by a contact gives the contact itself. Null comes back for an operand without owner.
  if (!operand) return nullptr;
  CElement* owner = operand->GetOwnerElement();
  if (!owner) return nullptr;
  if (auto* kop = owner->AsKopConnect()) return kop->GetBox();
  if (auto* fup = owner->AsFupConnect()) return fup->OwnerBox();
  return owner;
}

CCondition* ConditionOf(const CElement* e) { return e ? e->Condition() : nullptr; }

// Null when the element, its condition or the client is absent; callers take that as nobody to
// ask.
ComPtr<ICheckOperands2> ClientOf(const CElement* e) {
  CCondition* c = ConditionOf(e);
  return c ? c->OperandClient() : nullptr;
}

// Index of the slot that carries `operand`, -1 when none does.
LONG CheckSlotOf(const std::vector<CheckSlot>& slots, const COperand* operand) {
  // An output pin without operand has a slot that is not wired and carries no operand, so a search
  // for null would match it without this test.
  if (!operand) return -1;
  for (size_t i = 0; i < slots.size(); ++i)
    if (!slots[i].wired && slots[i].operand == operand) return static_cast<LONG>(i);
  return -1;
}

// Appends the finding of the slot carrying `operand` when its code is set.
void AppendSlot(const std::vector<CheckSlot>& slots, const std::vector<LONG>& ids,
                const std::vector<LONG>& codes, const COperand* operand, CheckErrorList& list) {
  // An operand the element does not have finds no slot (-1) and is passed over, so callers may
  // name every possible operand.
  const LONG i = CheckSlotOf(slots, operand);
  if (i >= 0 && codes[i] != 0) list.push_back({ids[i], codes[i]});
}

// The id the slot carrying `operand` holds after the answer.
LONG IdOfSlot(const std::vector<CheckSlot>& slots, const std::vector<LONG>& ids, const COperand* operand) {
  // The ids are read after the call because the client may have replaced them; 0 stands for no
  // slot.
  const LONG i = CheckSlotOf(slots, operand);
  return i >= 0 ? ids[i] : 0;
}

// An identifier is the operator text or type name: Check sends its plain text even when symbols
// lead, and takes a text back for it only on function boxes. With noAdditional the client gets no
// place for the additional text.
CheckSlot OperandSlot(COperand* operand, bool identifier, bool noAdditional = false) {
  CheckSlot slot;
  slot.operand = operand;
  slot.identifier = identifier;
  slot.noAdditional = noAdditional;
  return slot;
}

}  // namespace

// Gives the operand's place within its owner, which is not its record position. In an edge without
// instance operand, Operand1 is record 1 but still has index 2. Returns -1 when there is no owner
// or the owner does not know the operand.
LONG OperandIndexInOwner(const COperand* operand) {
  if (!operand) return -1;
  CElement* owner = const_cast<COperand*>(operand)->GetOwnerElement();
  if (!owner) return -1;
  if (auto* pin = owner->AsKopConnect()) return pin->GetOperandIndex(operand);
  if (auto* pin = owner->AsFupConnect()) return pin->GetOperandIndex();
  if (auto* box = owner->AsKopBox()) return box->GetOperandIndex(operand);
  if (auto* box = owner->AsFupBox()) return box->GetOperandIndex(operand);
  if (auto* simple = owner->AsSimpleObject()) {
    if (operand == simple->OperatorOperand()) return 0;
    if (operand == simple->InstanceOperand()) return 1;
    if (operand == simple->Operand1()) return 2;
    if (operand == simple->Operand2()) return 3;
  }
  return -1;
}

// ---- the base -------------------------------------------------------------------

void COperandChecker::CheckIfClient(COperand* operand, CheckErrorList* list, bool xmlPaste) {
  // Without a client the codes of the last check stay as they are and the list gets nothing.
  if (ClientOf(owner_)) Check(operand, list, xmlPaste);
}

// Describes an operand, a pin or the element itself. On success the caller owns the string in
// `text`; on failure it stays null.
HRESULT COperandChecker::GetOperandDescription(CElement* object, BSTR* text, bool formal) {
  if (!text) return E_POINTER;
  *text = nullptr;
  // The checker's owner comes first; the object's own condition is tried only when the owner leads
  // to no client.
  CElement* self = owner_ ? owner_ : object;
  ComPtr<ICheckOperands2> client = ClientOf(self);
  if (!client && object) client = ClientOf(object);
  if (!client) return E_FAIL;  // no client, no description

  CElement* element = self;
  OperandDescription record{};
  LONG id = 0;
  LONG code = 0;
  CallStrings strings;
  bool withRecord = false;
  auto* operand = dynamic_cast<COperand*>(object);
  if (operand) {
    // An operand sitting on a pin is described under its box, so the element changes here.
    element = ElementOfOperand(operand);
    withRecord = true;
    const std::string& name = operand->FormalName();
    // Just one of the two texts is sent. With `formal` set and the formal name "IN" the client
    // gets "IN" and no typed text; with an empty name it gets the operand's text despite `formal`.
    const bool showFormal = formal && !name.empty();
    const std::string typed = operand->GetAbsoluteOrText();
    record.nIndex = OperandIndexInOwner(operand);
    record.specifier = static_cast<ZemMetaParamSpecifier>(operand->Specifier());
    record.bstrOperandTyped = showFormal ? nullptr : strings.Text(&typed);
    record.bstrFormalName = showFormal ? strings.Text(&name) : nullptr;
    id = operand->Id();
    // The operand's own code wins, and the element code shows only when that is 0: codes 0 and 5
    // send 5, codes 3 and 5 send 3.
    code = operand->CheckError() != 0 ? operand->CheckError() : operand->SecondError();
  } else if (object && object != self && IsPin(object)) {
    withRecord = true;
    std::string name;
    if (auto* pin = dynamic_cast<CKopConnect*>(object)) {
      element = pin->GetBox();
      // Wired pins are numbered by the same call in CKopBoxChecker::Slots, so the client sees one
      // index for a pin in both places.
      record.nIndex = pin->GetOperandIndex(nullptr);
      record.specifier = static_cast<ZemMetaParamSpecifier>(pin->Specifier());
      name = pin->GetPinName();
    } else if (auto* fpin = dynamic_cast<CFupConnect*>(object)) {
      element = fpin->OwnerBox();
      record.nIndex = fpin->GetOperandIndex();
      record.specifier = static_cast<ZemMetaParamSpecifier>(fpin->Specifier());
      name = fpin->GetPinName();
    }
    // A pin has no typed text, so without `formal` both texts stay null and the client has only
    // index, specifier, id and code to go by.
    record.bstrFormalName = formal && !name.empty() ? strings.Text(&name) : nullptr;
    id = object->Id();
    code = object->IsValid() ? 0 : 1;
  }
  // Reached with null when the operand has no owner or the pin has no box.
  if (!element) return E_FAIL;
  // Id and code point at locals that are not read after the call: a description changes nothing in
  // the model.
  record.pID = &id;
  record.plValid = &code;
  BSTR answer = nullptr;
  // A null record asks for the element as a whole.
  const HRESULT hr = client->GetOperandDescription(element->ElementId(), element->Id(),
                                                   withRecord ? &record : nullptr, &answer);
  if (FAILED(hr)) {
    // A string left by a failed call is freed here; otherwise it would pass to nobody.
    SysFreeString(answer);
    return hr;
  }
  *text = answer;
  return S_OK;
}

// ---- the record engine ----------------------------------------------------------

bool CRecordChecker::Check(COperand* operand, CheckErrorList* list, bool xmlPaste) {
  // DataOperand has to run before Slots, because CReadOperandChecker remembers there the operand
  // its slot is made from. The method returns false only when there is no element or no client to
  // ask; a call that failed still returns true.
  CElement* element = ElementOfOperand(DataOperand(operand));
  CCondition* condition = ConditionOf(element);
  ComPtr<ICheckOperands2> client = condition ? condition->OperandClient() : nullptr;
  if (!element || !client) return false;
  // Id and validity travel both ways: the present state goes in as 0 or 1, and the client may
  // overwrite either.
  LONG objId = element->Id();
  LONG objValid = element->IsValid() ? 0 : 1;

  const std::vector<CheckSlot> slots = Slots();
  const size_t m = slots.size();
  // These vectors get their full size now and must not grow later, since the records hold the
  // addresses of their entries.
  std::vector<OperandDescription> records(m);
  std::vector<LONG> ids(m, 0), codes(m, 0);
  std::vector<BSTR> abs(m, nullptr), additional(m, nullptr);
  CallStrings strings;
  const bool symbolic = condition->SymbolicLeadingFlag();
  for (size_t i = 0; i < m; ++i) {
    const CheckSlot& slot = slots[i];
    OperandDescription& r = records[i];
    r.pbstrAbs = &abs[i];
    // Where no slot is offered, the entry in `additional` stays null and reads as an empty text.
    r.pbstrAdditional = slot.noAdditional ? nullptr : &additional[i];
    r.pID = &ids[i];
    r.plValid = &codes[i];
    if (slot.wired) {
      // A wired pin has no operand text, so the record describes the connection: index, specifier,
      // formal name, and the pin's own id and validity.
      r.nIndex = slot.index;
      r.nConnected = 1;
      r.specifier = static_cast<ZemMetaParamSpecifier>(slot.specifier);
      r.bstrFormalName = slot.formalName.empty() ? nullptr : strings.Text(&slot.formalName);
      ids[i] = slot.pin ? slot.pin->Id() : 0;
      codes[i] = slot.pin && !slot.pin->IsValid() ? -1 : 0;
    } else if (COperand* op = slot.operand) {
      // For an operand with text "M 1.0" and symbol "Motor", the client gets "Motor" when symbols
      // lead and "M 1.0" otherwise. An operand without symbol sends its text in both cases.
      const std::string typed = symbolic && !slot.identifier ? op->GetSymbolOrText() : op->Text();
      // OldText is filled only while a text change is checked; at other times the old and the
      // typed text sent are equal.
      const std::string& old = op->OldText().empty() ? typed : op->OldText();
      r.nIndex = OperandIndexInOwner(op);
      r.specifier = static_cast<ZemMetaParamSpecifier>(op->Specifier());
      r.bstrOperandTyped = strings.Text(&typed);
      r.bstrOldOperand = strings.Text(&old);
      r.bstrFormalName = op->FormalName().empty() ? nullptr : strings.Text(&op->FormalName());
      ids[i] = op->Id();
      codes[i] = op->CheckError();
    }
  }
  // Kept to tell which ids the client replaced, so that SetID runs only for those.
  const std::vector<LONG> idsBefore = ids;
  LONG changed = -1;
  // The record position of the operand that was edited. It stays -1 when the whole element is
  // checked or the operand has no slot.
  if (operand) changed = CheckSlotOf(slots, operand);
  // A client that edits the condition from inside the call must not leave
  // the objects of the records behind: they live on until the answers are
  // written, and deleted ones take no answer.
  std::vector<ComPtr<IUnknown>> keep{element->Unknown()};
  for (const CheckSlot& slot : slots) {
    if (slot.operand) keep.emplace_back(slot.operand->Unknown());
    if (slot.pin) keep.emplace_back(slot.pin->Unknown());
  }

  CallStrings answers;
  const HRESULT hr =
      client->CheckOperand(xmlPaste ? VARIANT_TRUE : VARIANT_FALSE, element->ElementId(), &objId, &objValid,
                           static_cast<SHORT>(changed), static_cast<SHORT>(m), m ? records.data() : nullptr);
  // Whatever the client put into the answer slots is freed with the call.
  struct FreeAnswers {
    // Held by reference, so the destructor sees what the client stored, and it runs on the early
    // return below too. It has to be declared after both vectors in order to be destroyed before
    // them.
    std::vector<BSTR>& a;
    std::vector<BSTR>& b;
    ~FreeAnswers() {
      for (BSTR s : a) SysFreeString(s);
      for (BSTR s : b) SysFreeString(s);
    }
  } freeAnswers{abs, additional};

  // The client deleted the element during the call, so nothing is written back or listed; the
  // result is still true because the client was asked.
  if (element->IsDeleted()) return true;
  // Ids and validity are taken over whatever `hr` says; entries the client did not touch still
  // hold the values sent. Only the texts depend on success.
  if (objId != element->Id()) element->SetID(objId);
  element->SetValid(objValid == 0);
  const bool functionBox = element->GetBaseType() == zemFunctionElement;
  for (size_t i = 0; i < m; ++i) {
    const CheckSlot& slot = slots[i];
    if (slot.wired) {
      if (!slot.pin || slot.pin->IsDeleted()) continue;
      // A pin keeps no error code, only valid or not; the code itself reaches the caller through
      // the list.
      slot.pin->SetValid(codes[i] == 0);
      if (ids[i] != idsBefore[i]) slot.pin->SetID(ids[i]);
      continue;
    }
    COperand* op = slot.operand;
    if (!op || op->IsDeleted()) continue;
    op->SetCheckError(codes[i]);
    if (ids[i] != idsBefore[i]) op->SetID(ids[i]);
    // A client that fails, or answers no text, leaves the text as it was.
    const std::string absAnswer = AnswerText(abs[i]);
    const bool textAnswered = SUCCEEDED(hr) && !absAnswer.empty();
    // An answer "M 1.0" with the additional text "Motor" makes text and absolute "M 1.0" and the
    // symbol "Motor".
    if (!slot.identifier) {
      if (textAnswered) {
        op->SetTexts(absAnswer, AnswerText(additional[i]), absAnswer);
      } else if (SUCCEEDED(hr)) {
        // The call succeeded without a text: the operand keeps its text, takes the additional
        // answer as symbol, even an empty one, and loses its absolute text. GetAbsoluteOrText then
        // falls back to the text.
        op->SetTexts(op->Text(), AnswerText(additional[i]), std::string());
      }
    } else if (functionBox && textAnswered) {
      // The type name of a function box takes the name the client gives it.
      op->SetTexts(absAnswer, std::string(), absAnswer);
    }
    // COperand::IsValid tests both codes, so a non-zero element code makes the operand incorrect
    // even when its own code is 0.
    if (StoresElementCode(slot)) op->SetSecondError(objValid);
  }
  // Callers that need no findings pass null; the model has been updated by now either way.
  if (list) AppendErrors(slots, ids, codes, objId, objValid, *list);
  return true;
}

void CRecordChecker::AppendErrors(const std::vector<CheckSlot>& slots, const std::vector<LONG>& ids,
                                  const std::vector<LONG>& codes, LONG, LONG, CheckErrorList& list) {
  // The plain form lists operand codes in slot order and leaves out the element's verdict;
  // checkers that report it override this.
  for (size_t i = 0; i < slots.size(); ++i)
    if (codes[i] != 0) list.push_back({ids[i], codes[i]});
}

namespace {

CSimpleObject* Simple(CElement* e) { return e ? e->AsSimpleObject() : nullptr; }

// The identifier record (with or without the additional slot), then the
// operands the element has, in record order.
std::vector<CheckSlot> KindSlots(COperand* identifier, bool identifierAdditional,
                                 std::initializer_list<COperand*> operands) {
  // Missing operands leave no gap, so later records move up: a comparison without Operand1 has its
  // operator at 0 and Operand2 at 1. Look operands up with CheckSlotOf, not by a fixed position.
  std::vector<CheckSlot> slots;
  if (identifier) slots.push_back(OperandSlot(identifier, true, !identifierAdditional));
  for (COperand* op : operands)
    if (op) slots.push_back(OperandSlot(op, false));
  return slots;
}

// The findings of the operands in `order`, then the verdict under the
// identifier's id.
void AppendKindErrors(const std::vector<CheckSlot>& slots, const std::vector<LONG>& ids,
                      const std::vector<LONG>& codes, std::initializer_list<const COperand*> order,
                      const COperand* identifier, LONG objValid, CheckErrorList& list) {
  // The order of findings is independent of the slot order. For a comparison whose operator has
  // code 3, Operand1 0 and Operand2 7, with verdict 1, the list gets 7, then 3, then 1 under the
  // operator's id.
  for (const COperand* op : order) AppendSlot(slots, ids, codes, op, list);
  if (objValid != 0) list.push_back({IdOfSlot(slots, ids, identifier), objValid});
}

}  // namespace

// ---- contact ----------------------------------------------------------------------

void CReadOperandChecker::CheckElement(CheckErrorList* list, bool xmlPaste) {
  // Serves two kinds of owner: an FBD pin with its operand, and a contact.
  CElement* owner = Owner();
  if (!owner) return;
  if (auto* pin = owner->AsFupConnect()) {
    // A connected pin takes its value from the logic, so an operand it may still hold is not
    // checked.
    if (pin->Operand() && !pin->IsConnected()) CheckIfClient(pin->Operand(), list, xmlPaste);
    return;
  }
  // With null, DataOperand picks the contact's instance operand and the client is told that no
  // single operand changed.
  if (owner->GetBaseType() == zemKOPContactElement) CheckIfClient(nullptr, list, xmlPaste);
}

COperand* CReadOperandChecker::DataOperand(COperand* checked) {
  if (!checked) {
    CElement* owner = Owner();
    if (auto* pin = owner ? owner->AsFupConnect() : nullptr) {
      checked = pin->Operand();
    } else if (auto* contact = Simple(owner)) {
      checked = contact->InstanceOperand();
    }
  }
  // Stored even when null, so that Slots cannot use the operand of an earlier check.
  checked_ = checked;
  return checked;
}

std::vector<CheckSlot> CReadOperandChecker::Slots() {
  if (!checked_) return {};
  // The only record is the operand itself, so an operand passed to Check is always reported as
  // changed at position 0.
  return {OperandSlot(checked_, false)};
}

// ---- target -----------------------------------------------------------------------

void CWriteOperandChecker::CheckElement(CheckErrorList* list, bool xmlPaste) {
  CCondition* c = ConditionOf(Owner());
  // The client is asked only when targets are editable and explicit ones are not ruled out; both
  // flags belong to the condition.
  if (c && c->EditableTargetFlag() && !c->NoExplicitTargetFlag()) {
    CheckIfClient(nullptr, list, xmlPaste);
    return;
  }
  // Targets the user does not write are correct without asking.
  if (auto* target = Simple(Owner())) {
    for (COperand* op : {target->OperatorOperand(), target->InstanceOperand(), target->Operand1()})
      if (op) op->SetCheckError(0);
  }
}

void CWriteOperandChecker::CheckIfClient(COperand* operand, CheckErrorList* list, bool xmlPaste) {
  // An empty target is not sent to the client, and CheckElement passes through here as well.
  if (Owner() && Owner()->ElementId() == zemTargetElementEMPTY) return;
  CRecordChecker::CheckIfClient(operand, list, xmlPaste);
}

std::vector<CheckSlot> CWriteOperandChecker::Slots() {
  CSimpleObject* target = Simple(Owner());
  if (!target) return {};
  // The operator and Operand1 count only if the target says it has them, while the instance
  // operand needs only to exist.
  return KindSlots(target->HasOperator() ? target->OperatorOperand() : nullptr, false,
                   {target->InstanceOperand(), target->HasOperand1() ? target->Operand1() : nullptr});
}

COperand* CWriteOperandChecker::DataOperand(COperand*) {
  auto* target = Simple(Owner());
  // Serves only to find the element, so the edited operand does not matter. If it is null, Check
  // finds no element and returns false.
  return target ? target->InstanceOperand() : nullptr;
}

// ---- comparison, edge, midline ----------------------------------------------------

std::vector<CheckSlot> CCompareChecker::Slots() {
  CSimpleObject* cmp = Simple(Owner());
  // Here the operator's record also offers the additional slot, unlike the other kinds; Check does
  // not store what comes back in it.
  return cmp ? KindSlots(cmp->OperatorOperand(), true, {cmp->Operand1(), cmp->Operand2()})
             : std::vector<CheckSlot>{};
}

COperand* CCompareChecker::DataOperand(COperand*) {
  CSimpleObject* cmp = Simple(Owner());
  // Operand1 stands for the comparison whichever operand was edited.
  return cmp ? cmp->Operand1() : nullptr;
}

void CCompareChecker::AppendErrors(const std::vector<CheckSlot>& slots, const std::vector<LONG>& ids,
                                   const std::vector<LONG>& codes, LONG, LONG objValid,
                                   CheckErrorList& list) {
  if (CSimpleObject* cmp = Simple(Owner()))
    AppendKindErrors(slots, ids, codes, {cmp->Operand1(), cmp->Operand2(), cmp->OperatorOperand()},
                     cmp->OperatorOperand(), objValid, list);
}

std::vector<CheckSlot> CEdgeChecker::Slots() {
  CSimpleObject* edge = Simple(Owner());
  // Records go out as operator, instance, Operand1; the findings below are listed in another
  // order.
  return edge ? KindSlots(edge->OperatorOperand(), false, {edge->InstanceOperand(), edge->Operand1()})
              : std::vector<CheckSlot>{};
}

COperand* CEdgeChecker::DataOperand(COperand*) {
  CSimpleObject* edge = Simple(Owner());
  return edge ? edge->Operand1() : nullptr;
}

void CEdgeChecker::AppendErrors(const std::vector<CheckSlot>& slots, const std::vector<LONG>& ids,
                                const std::vector<LONG>& codes, LONG, LONG objValid, CheckErrorList& list) {
  // The edge's Operand1 is reported first, then the operator, then the instance operand, and last
  // the verdict on the edge.
  if (CSimpleObject* edge = Simple(Owner()))
    AppendKindErrors(slots, ids, codes, {edge->Operand1(), edge->OperatorOperand(), edge->InstanceOperand()},
                     edge->OperatorOperand(), objValid, list);
}

std::vector<CheckSlot> CMidlineChecker::Slots() {
  CSimpleObject* midline = Simple(Owner());
  // A midline has no Operand1 record; its instance operand is the data operand and also leads
  // Check to the element.
  return midline ? KindSlots(midline->OperatorOperand(), false, {midline->InstanceOperand()})
                 : std::vector<CheckSlot>{};
}

COperand* CMidlineChecker::DataOperand(COperand*) {
  CSimpleObject* midline = Simple(Owner());
  return midline ? midline->InstanceOperand() : nullptr;
}

void CMidlineChecker::AppendErrors(const std::vector<CheckSlot>& slots, const std::vector<LONG>& ids,
                                   const std::vector<LONG>& codes, LONG, LONG objValid,
                                   CheckErrorList& list) {
  if (CSimpleObject* midline = Simple(Owner()))
    AppendKindErrors(slots, ids, codes, {midline->InstanceOperand(), midline->OperatorOperand()},
                     midline->OperatorOperand(), objValid, list);
}

// ---- negation ---------------------------------------------------------------------

bool CNegationChecker::Check(COperand*, CheckErrorList* list, bool xmlPaste) {
  // A negation has no operands, so the client gets a count of 0, no records and -1 as the changed
  // position.
  CElement* negation = Owner();
  ComPtr<ICheckOperands2> client = ClientOf(negation);
  if (!negation || !client) return false;
  LONG objId = negation->Id();
  // Starts as correct whatever the present state, so a client that leaves it alone makes the
  // negation valid.
  LONG objValid = 0;
  // Keeps the object alive in case the client removes it during the call; IsDeleted is read
  // afterwards.
  ComPtr<IUnknown> keep(negation->Unknown());
  client->CheckOperand(xmlPaste ? VARIANT_TRUE : VARIANT_FALSE, negation->ElementId(), &objId, &objValid, -1,
                       0, nullptr);
  if (negation->IsDeleted()) return true;
  if (objId != negation->Id()) negation->SetID(objId);
  negation->SetValid(objValid == 0);
  // Listed under the id as answered, which may differ from the one sent.
  if (list && objValid != 0) list->push_back({objId, objValid});
  return true;
}

// ---- boxes ------------------------------------------------------------------------

namespace {

// Type name, instance, input pins (wired: fed by logic or without operand),
// output pins; `pinIndex` gives a wired pin's place among the box's parts.
template <class Box, class PinIndex>
std::vector<CheckSlot> BoxSlots(Box* box, PinIndex pinIndex) {
  std::vector<CheckSlot> slots;
  slots.push_back(OperandSlot(box->OperatorOperand(), true, true));
  if (box->InstanceOperand()) slots.push_back(OperandSlot(box->InstanceOperand(), false));
  if (auto* inputs = box->Inputs()) {
    for (const auto& pin : inputs->Pins()) {
      CheckSlot slot;
      slot.pin = pin.Get();
      // An operand is checked only on an input that is not connected. An input fed by logic goes
      // out as wired even if it still holds an operand, and so does an empty input.
      if (pin->Operand() && !pin->IsConnected()) {
        slot.operand = pin->Operand();
      } else {
        slot.wired = true;
        slot.index = pinIndex(pin.Get());
        slot.specifier = pin->Specifier();
        slot.formalName = pin->GetPinName();
      }
      slots.push_back(std::move(slot));
    }
  }
  if (auto* outputs = box->Outputs()) {
    for (const auto& pin : outputs->Pins()) {
      CheckSlot slot;
      slot.pin = pin.Get();
      // Without operand the slot is neither wired nor filled. Its record still takes a place in
      // the count, but Check writes nothing back for it.
      slot.operand = pin->Operand();
      slots.push_back(std::move(slot));
    }
  }
  return slots;
}

}  // namespace

void CBoxOperandChecker::CheckIfClient(COperand* operand, CheckErrorList* list, bool xmlPaste) {
  CElement* box = Owner();
  if (!box || !ClientOf(box)) return;
  Check(operand, list, xmlPaste);
  // The check may have deleted the box or given it a new type name. Only a dynamic function box
  // goes on to follow its name to another type.
  if (box->IsDeleted() || box->GetBaseType() != zemFunctionElement || !IsDynamicBox()) return;
  COperand* typeName = TypeNameOperand();
  if (!typeName) return;
  CCondition* c = ConditionOf(box);
  // Looks up the name as it stands after the client's answer, so this must come after Check.
  const LONG id = CObjectTypeCatalog::Get().FindByMnemonic(
      typeName->Text(), zemFunctionElement, c ? c->SetDescription() : nullptr, zemMnemonicGerman, -1, 0);
  // 0 means the catalogue has no such name, and the box keeps its type.
  if (id != 0) ChangeBoxType(id);
}

bool CBoxOperandChecker::IsDynamicBox() {
  CElement* box = Owner();
  if (!box) return false;
  const ObjectDescEntry* desc = box->TypeDesc();
  // Either the box itself or its type description can make it dynamic; a box without description
  // relies on its own flag.
  return box->dynamic || (desc && desc->dynamic);
}

void CBoxOperandChecker::AppendErrors(const std::vector<CheckSlot>& slots, const std::vector<LONG>& ids,
                                      const std::vector<LONG>& codes, LONG objId, LONG objValid,
                                      CheckErrorList& list) {
  for (size_t i = 0; i < slots.size(); ++i) {
    // An output pin without operand has no record of its own to report.
    if (!slots[i].operand && !slots[i].wired) continue;
    if (codes[i] != 0) list.push_back({ids[i], codes[i]});
  }
  // The verdict on a box is listed under the box's own id, where the simple elements use the id of
  // their operator operand.
  if (objValid != 0) list.push_back({objId, objValid});
}

std::vector<CheckSlot> CKopBoxChecker::Slots() {
  auto* box = (Owner() ? Owner()->AsKopBox() : nullptr);
  if (!box) return {};
  return BoxSlots(box, [](const CKopConnect* pin) { return pin->GetOperandIndex(nullptr); });
}

COperand* CKopBoxChecker::TypeNameOperand() {
  auto* box = (Owner() ? Owner()->AsKopBox() : nullptr);
  return box ? box->OperatorOperand() : nullptr;
}

void CKopBoxChecker::ChangeBoxType(LONG elementId) {
  if (auto* box = (Owner() ? Owner()->AsKopBox() : nullptr)) box->ChangeType(elementId);
}

std::vector<CheckSlot> FupBoxCheckSlots(CFupBoxImpl* box) {
  if (!box) return {};
  // Here the box numbers its wired pins, while a ladder pin gives its own index; otherwise both
  // kinds of box share the same slot order.
  return BoxSlots(box, [box](const CFupConnect* pin) { return box->GetPinIndex(pin); });
}

std::unique_ptr<COperandChecker> MakeKopOperandChecker(CElement* element) {
  // Null also comes back for kinds without a checker, so callers must test the result.
  if (!element) return nullptr;
  // The class tests come before the switch: a box or comparison object gets its checker whatever
  // base type it reports, and the switch then sorts the rest by base type.
  if (element->AsKopBox()) return std::make_unique<CKopBoxChecker>(element);
  if (element->AsKopCompare()) return std::make_unique<CCompareChecker>(element);
  switch (element->GetBaseType()) {
    case zemKOPContactElement:
      return std::make_unique<CReadOperandChecker>(element);
    case zemTargetElement:
      return std::make_unique<CWriteOperandChecker>(element);
    case zemKOPCompareElement:
      return std::make_unique<CCompareChecker>(element);
    case zemKOPEdgeElementPos:
      return std::make_unique<CEdgeChecker>(element);
    case zemMidlineElement:
      return std::make_unique<CMidlineChecker>(element);
    case zemKOPNegationElement:
      return std::make_unique<CNegationChecker>(element);
    case zemFunctionElement:
      return std::make_unique<CKopBoxChecker>(element);
    default:
      return nullptr;
  }
}

}  // namespace zem
