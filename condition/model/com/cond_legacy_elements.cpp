/*
 * Wraps the network's elements in objects that answer the earlier family's interfaces, and finds
 * the element behind such an object again. Hand is the way out: it looks the element up in a table
 * of faces and makes a face when there is none, so repeated requests meet the same object. Behind
 * and ToInner are the way in, for one object and for a whole selection. A face shares ownership of
 * the table and keeps its element alive; on its final release it has the table forget it.
 * Neighbours, operands and newly inserted elements that a face returns go through Hand as well.
 */
#include "condition/model/com/cond_legacy_elements.h"

#include <string>
#include <utility>
#include <vector>

#include "condition/model/elements/element.h"
#include "condition/model/elements/fup_elements.h"
#include "condition/model/elements/kop_box.h"
#include "condition/model/elements/kop_elements.h"
#include "condition/model/elements/operand.h"
#include "condition/model/include/cond_server_interfaces.h"
#include "platform/com/errorinfo.h"
#include "platform/com/guard.h"
#include "platform/com/object.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"

namespace zem {

using tk::com::ComPtr;

namespace {

// The interfaces that every element of the family answers, and those that
// depend on its kind.
enum Face : unsigned {
  // The bits are joined in FacesOf and tested one by one in CLegacyElement::QueryInterface. An
  // interface without a bit, such as ICondElement, is not refused there for any kind of element.
  kKopNavigator = 1u << 0,
  kOperand = 1u << 1,
  kOperandList = 1u << 2,
  kContact = 1u << 3,
  kAssign = 1u << 4,
  kFupConnect = 1u << 5,
  kFupNavigator = 1u << 6,
};

// The LAD navigator depends on whether the element itself answers IKopNavigator; the other bits
// follow from the family type. An FBD comparison, for example, gets kOperandList | kFupNavigator,
// which is 4 + 64 = 68, plus 1 if it also answers the LAD navigator.
unsigned FacesOf(CElement* element, LONG type) {
  unsigned faces = 0;
  IUnknown* unknown = element->Unknown();
  void* kop = nullptr;
  if (SUCCEEDED(unknown->QueryInterface(IKopNavigator::iid, &kop)) && kop) {
    faces |= kKopNavigator;
    // Only the answer to the query matters, so the reference it added is given back at once.
    static_cast<IKopNavigator*>(kop)->Release();
  }
  switch (type) {
    case pel2::zemOperandElement:
      faces |= kOperand;
      break;
    case pel2::zemKOPContactElement:
    case pel2::zemKOPNegContactElement:
      faces |= kContact;
      break;
    case pel2::zemKOPCompareElement:
      faces |= kOperandList;
      break;
    case pel2::zemKOPTargetElement:
      faces |= kAssign;
      break;
    case pel2::zemFUPOrElement:
    case pel2::zemFUPAndElement:
      faces |= kFupNavigator;
      break;
    case pel2::zemFUPAssignElement:
      faces |= kAssign | kFupNavigator;
      break;
    case pel2::zemFUPCompareElement:
      faces |= kOperandList | kFupNavigator;
      break;
    case pel2::zemFUPConnectElement:
    case pel2::zemFUPNegConnectElement:
      faces |= kFupConnect;
      break;
    // The start, open, close and open-branch types end here with no more than the navigator bit
    // found above.
    default:
      break;
  }
  return faces;
}

// The class of the family's objects as the error information names it.
constexpr const char* kSource = condserver::kProgIdCondition;

HRESULT Refuse(std::string_view what, REFIID iid, HRESULT hr) {
  return tk::com::ReportErrorFrom(kSource, what, iid, hr);
}

// The input pin `index` (1-based) of an FBD box, or null.
CFupConnect* InputPin(CElement* box, LONG index) {
  ComPtr<IFupNavigator> navigator;
  const HRESULT hr = box->Unknown()->QueryInterface(IFupNavigator::iid, navigator.PutVoid());
  if (FAILED(hr) || !navigator) return nullptr;
  ComPtr<IFupConnections> inputs;
  ComPtr<IFupConnect> pin;
  // The order of the tests matters: get_Item may be called only once `inputs` is known to be set.
  if (FAILED(navigator->get_Inputs(&inputs)) || !inputs || FAILED(inputs->get_Item(index, &pin)) || !pin)
    return nullptr;
  // The reference in `pin` ends with this function, so the result is borrowed: it is good only
  // while something else, such as the network, holds the pin.
  return dynamic_cast<CFupConnect*>(ElementOf(pin.Get()));
}

}  // namespace

// The type is worked out anew on each call, because negation is read from the contact or pin
// itself and can differ from one call to the next. Both forms of a contact, and both forms of a
// pin, get the same bits in FacesOf, so a change of negation does not change the interfaces a face
// answers. A null element counts as undefined.
LONG LegacyTypeOf(CElement* element) {
  if (!element) return pel2::zemUndefinedElement;
  // The catalogue files the OR box under the AND family, so a base element
  // id is taken as it is; catalogue types by their base.
  const LONG id = element->ElementId();
  // The range is half open: zemUndefinedLastElement itself and negative ids already go by the base
  // type.
  const LONG kind = id >= 0 && id < zemUndefinedLastElement ? id : element->GetBaseType();
  switch (kind) {
    case zemOperandElement:
      return pel2::zemOperandElement;
    case zemKOPContactElement: {
      auto* contact = dynamic_cast<CSimpleObject*>(element);
      return contact && contact->IsNegatedContact() ? pel2::zemKOPNegContactElement
                                                    : pel2::zemKOPContactElement;
    }
    case zemKOPNegContactElement:
      return pel2::zemKOPNegContactElement;
    case zemKOPCompareElement:
      return pel2::zemKOPCompareElement;
    case zemKOPStartElement:
      return pel2::zemKOPStartElement;
    case zemKOPOpenElement:
      return pel2::zemKOPOpenElement;
    case zemKOPCloseElement:
      return pel2::zemKOPCloseElement;
    case zemKOPOpenBranchElement:
      return pel2::zemKOPOpenBranchElement;
    case zemTargetElement:
    case zemTargetElementEMPTY:
      // A target's id does not tell the two languages apart, so the class decides: an FBD box is
      // an assignment, and everything else is a LAD coil.
      return dynamic_cast<CFupBoxImpl*>(element) ? pel2::zemFUPAssignElement : pel2::zemKOPTargetElement;
    case zemFUPOrElement:
      return pel2::zemFUPOrElement;
    case zemFUPAndElement:
      return pel2::zemFUPAndElement;
    case zemFUPCompareElement:
      return pel2::zemFUPCompareElement;
    case zemFUPConnectElement:
    case zemFUPNegConnectElement: {
      auto* pin = dynamic_cast<CFupConnect*>(element);
      // Both pin ids lead here and the pin's own state decides, so a pin filed under the plain id
      // still reports the negated type while it is negated. An element that is no CFupConnect
      // counts as plain.
      return pin && pin->IsNegated() ? pel2::zemFUPNegConnectElement : pel2::zemFUPConnectElement;
    }
    default:
      return pel2::zemUndefinedElement;
  }
}

// Insert and CanInsert take any result below zero as "cannot be inserted". That covers operands,
// the LAD start, open-branch and target elements and the FBD assignment, as well as unknown
// numbers. A new command added here must therefore have an id of zero or more.
LONG InsertCommandOf(LONG legacyType) {
  switch (legacyType) {
    case pel2::zemKOPContactElement:
      return zemID_INSERT_KOP_CONTACT;
    case pel2::zemKOPNegContactElement:
      return zemID_INSERT_KOP_CONTACT_NEG;
    case pel2::zemKOPCompareElement:
      return zemID_INSERT_KOP_COMPARE;
    case pel2::zemKOPOpenElement:
      return zemID_INSERT_KOP_OPEN;
    case pel2::zemKOPCloseElement:
      return zemID_INSERT_KOP_CLOSE;
    case pel2::zemFUPAndElement:
      return zemID_INSERT_FUP_ANDBOX;
    case pel2::zemFUPOrElement:
      return zemID_INSERT_FUP_ORBOX;
    case pel2::zemFUPConnectElement:
      return zemID_INSERT_FUP_BINENTRY;
    case pel2::zemFUPNegConnectElement:
      return zemID_INSERT_FUP_NBINENTRY;
    case pel2::zemFUPCompareElement:
      return zemID_INSERT_FUP_COMPARE;
    default:
      return -1;
  }
}

// The family is called through its tables of methods: no type information,
// names or Invoke.
template <class... Interfaces>
class LegacyObject : public tk::com::ComObject<Interfaces...> {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
};

// ---- the inputs collection of an FBD box ------------------------------------

class CLegacyInputs final : public LegacyObject<pel2::ICondInputs, ISupportErrorInfo> {
 public:
  // The collection is a snapshot: it holds the faces that get_Inputs gathered, and an input added
  // to the box later does not appear in it. Holding the faces also keeps their elements alive
  // while the collection exists.
  explicit CLegacyInputs(std::vector<ComPtr<pel2::ICondElement>> items) : items_(std::move(items)) {}

  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
    return riid == pel2::ICondInputs::iid ? S_OK : S_FALSE;
  }

  HRESULT get_Count(LONG* count) override {
    if (!count) return Refuse("Null pointer assignment!", pel2::ICondInputs::iid, E_POINTER);
    *count = static_cast<LONG>(items_.size());
    return S_OK;
  }
  HRESULT get_Item(LONG index, pel2::ICondElement** input) override {
    if (!input) return Refuse("Null pointer assignment!", pel2::ICondInputs::iid, E_POINTER);
    *input = nullptr;
    // Indexes count from 1, as in Condition3's own collection. With three inputs, 1 to 3 are valid
    // and 3 reads items_[2], while 0 and 4 are refused.
    if (index < 1 || index > static_cast<LONG>(items_.size()))
      return Refuse("Index out of range!", pel2::ICondInputs::iid, E_INVALIDARG);
    return items_[static_cast<size_t>(index - 1)].CopyTo(input);
  }

 private:
  std::vector<ComPtr<pel2::ICondElement>> items_;
};

// ---- one element of the family ----------------------------------------------

class CLegacyElement final
    : public LegacyObject<pel2::ICondElement, pel2::ICondKopNavigator, pel2::ICondOperand,
                          pel2::ICondOperandList, pel2::ICondContact, pel2::ICondAssign,
                          pel2::ICondFupConnect, pel2::ICondFupNavigator, ISupportErrorInfo> {
  using ComBase = LegacyObject<pel2::ICondElement, pel2::ICondKopNavigator, pel2::ICondOperand,
                               pel2::ICondOperandList, pel2::ICondContact, pel2::ICondAssign,
                               pel2::ICondFupConnect, pel2::ICondFupNavigator, ISupportErrorInfo>;

 public:
  // `element` must not be null, since its IUnknown is taken here; Hand has checked that before it
  // makes a face.
  CLegacyElement(std::shared_ptr<CLegacyElements> owner, CElement* element)
      : owner_(std::move(owner)), element_(element), keep_(element->Unknown()) {}

  // The table stores the face's plain pointer, so the entry has to go before the object does, or a
  // later Hand would return a dead face. The element is still valid at this point, as keep_ is
  // released only when the members are destroyed.
  void FinalRelease() override { owner_->Forget(element_); }
  CElement* Element() const { return element_; }

  // Only the interfaces of the element's kind; never Condition3's own.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // The class implements the interfaces of every kind at once, so the base class alone would
    // answer them all. The bits cut this down first: an AND box answers ICondFupNavigator but
    // refuses ICondOperandList.
    const unsigned faces = FacesOf(element_, LegacyTypeOf(element_));
    // True only if `riid` is the interface in question and its bit is missing; an unrelated `riid`
    // passes all the tests and is left to the base class.
    const auto refuses = [&](REFIID iid, unsigned face) { return riid == iid && !(faces & face); };
    if (refuses(pel2::ICondKopNavigator::iid, kKopNavigator) || refuses(pel2::ICondOperand::iid, kOperand) ||
        refuses(pel2::ICondOperandList::iid, kOperandList) || refuses(pel2::ICondContact::iid, kContact) ||
        refuses(pel2::ICondAssign::iid, kAssign) || refuses(pel2::ICondFupConnect::iid, kFupConnect) ||
        refuses(pel2::ICondFupNavigator::iid, kFupNavigator))
      return E_NOINTERFACE;
    return ComBase::QueryInterface(riid, ppv);
  }

  // The answer covers the whole family and does not depend on the element's kind: S_OK is returned
  // even for an interface that this element's QueryInterface refuses.
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
    return riid == pel2::ICondElement::iid || riid == pel2::ICondKopNavigator::iid ||
                   riid == pel2::ICondOperand::iid || riid == pel2::ICondOperandList::iid ||
                   riid == pel2::ICondContact::iid || riid == pel2::ICondAssign::iid ||
                   riid == pel2::ICondFupConnect::iid || riid == pel2::ICondFupNavigator::iid
               ? S_OK
               : S_FALSE;
  }

  // ---- ICondElement ----
  HRESULT get_Type(LONG* type) override {
    return Run(pel2::ICondElement::iid, type, [&] {
      *type = LegacyTypeOf(element_);
      return S_OK;
    });
  }
  HRESULT get_ID(LONG* id) override {
    return Run(pel2::ICondElement::iid, id, [&] { return element_->Face()->get_ID(id); });
  }
  HRESULT get_OnlineStateIn(LONG* state) override { return Online(0, state); }
  HRESULT get_OnlineStateSelf(LONG* state) override { return Online(1, state); }
  HRESULT get_OnlineStateOut(LONG* state) override { return Online(2, state); }
  // An operand belongs to its contact, comparator or coil; an operand at an
  // FBD input to that input, but the operands of an FBD comparison to the
  // comparison. Other elements belong to the element Condition3 names.
  HRESULT get_Owner(pel2::ICondElement** owner) override {
    return Run(pel2::ICondElement::iid, owner, [&]() -> HRESULT {
      *owner = nullptr;
      CElement* up = nullptr;
      if (auto* operand = dynamic_cast<COperand*>(element_)) {
        up = operand->GetOwnerElement();
        // A LAD box's pin is replaced by its box, so the operand's owner is the box. If GetBox
        // gives null, the next cast gives null too and the call ends in S_FALSE.
        if (auto* pin = dynamic_cast<CKopConnect*>(up)) up = pin->GetBox();
        // For an operand at the second input of an FBD comparison, `up` is first the pin and then
        // the comparison box. At an input of an AND box the test below fails and the pin stays the
        // owner.
        if (auto* pin = dynamic_cast<CFupConnect*>(up)) {
          if (pin->OwnerBox() && LegacyTypeOf(pin->OwnerBox()) == pel2::zemFUPCompareElement)
            up = pin->OwnerBox();
        }
      } else {
        ComPtr<IConditionElement> inner;
        // A failing inner call is treated like a missing owner: `up` stays null and the caller
        // gets S_FALSE rather than the error.
        if (SUCCEEDED(element_->Face()->get_Owner(&inner)) && inner) up = ElementOf(inner.Get());
      }
      // An element named as its own owner counts as having none, so a caller who climbs from owner
      // to owner does not go round on one element.
      if (!up || up == element_) return S_FALSE;
      return owner_->Hand(up->Unknown(), owner);
    });
  }
  HRESULT Remove(pel2::ICondElement** select) override {
    return Run(pel2::ICondElement::iid, select, [&]() -> HRESULT {
      *select = nullptr;
      // The element is wrapped as a selection of one, so that a single removal runs through the
      // same condition command as CCondServer::RemoveMany.
      tk::com::Variant me(element_->Unknown());
      ComPtr<IConditionElement> next;
      const HRESULT hr = owner_->Condition()->RemoveManyEx(me, &next);
      if (FAILED(hr)) return hr;
      if (next) owner_->Hand(next.Get(), select);
      return hr;
    });
  }
  HRESULT CanRemove(VARIANT_BOOL* can) override {
    return Run(pel2::ICondElement::iid, can, [&]() -> HRESULT {
      *can = VARIANT_FALSE;
      tk::com::Variant me(element_->Unknown());
      const HRESULT hr = owner_->Condition()->CanRemoveMany(me, can);
      // S_FALSE overrides whatever the inner call left in the flag.
      if (hr == S_FALSE) *can = VARIANT_FALSE;
      return hr;
    });
  }
  HRESULT Insert(LONG type, LONG insertMode, pel2::ICondElement** inserted) override {
    return Run(pel2::ICondElement::iid, inserted, [&]() -> HRESULT {
      *inserted = nullptr;
      const LONG command = InsertCommandOf(type);
      if (command < 0)
        return Refuse("Element type cannot be inserted!", pel2::ICondElement::iid, E_INVALIDARG);
      ComPtr<IConditionElementPriv> priv;
      // The command goes to the element itself, so this element is the reference point of the
      // insertion, and `insertMode` is passed on unchanged.
      HRESULT hr = element_->Unknown()->QueryInterface(IConditionElementPriv::iid, priv.PutVoid());
      if (FAILED(hr)) return hr;
      ComPtr<IConditionElement> created;
      hr = priv->DoCommand(command, insertMode, &created);
      // The insertion has already happened here. If the new element cannot be handed out, the
      // command's code is still returned and the caller's pointer is null.
      if (SUCCEEDED(hr) && created) owner_->Hand(created.Get(), inserted);
      return hr;
    });
  }
  HRESULT CanInsert(LONG type, LONG insertMode, VARIANT_BOOL* can) override {
    return Run(pel2::ICondElement::iid, can, [&]() -> HRESULT {
      *can = VARIANT_FALSE;
      const LONG command = InsertCommandOf(type);
      // A type without a command is a plain "no" when only asking, with S_FALSE and no error
      // information; Insert refuses the same type with E_INVALIDARG.
      if (command < 0) return S_FALSE;
      ComPtr<IConditionElementPriv> priv;
      const HRESULT hr = element_->Unknown()->QueryInterface(IConditionElementPriv::iid, priv.PutVoid());
      if (FAILED(hr)) return hr;
      return priv->CanDoCommand(command, insertMode, can);
    });
  }

  // ---- ICondKopNavigator ----
  HRESULT GetLeft(pel2::ICondKopNavigator** out) override { return Step(&IKopNavigator::GetLeft, out); }
  HRESULT GetRight(pel2::ICondKopNavigator** out) override { return Step(&IKopNavigator::GetRight, out); }
  HRESULT GetUpper(pel2::ICondKopNavigator** out) override { return Step(&IKopNavigator::GetUp, out); }
  HRESULT GetLower(pel2::ICondKopNavigator** out) override { return Step(&IKopNavigator::GetDown, out); }
  HRESULT GetUppermost(pel2::ICondKopNavigator** out) override {
    return Step(&IKopNavigator::GetUpmost, out);
  }
  HRESULT GetLowermost(pel2::ICondKopNavigator** out) override {
    return Step(&IKopNavigator::GetDownmost, out);
  }
  HRESULT GetRightmost(pel2::ICondKopNavigator** out) override {
    return Step(&IKopNavigator::GetRightmost, out);
  }
  HRESULT HasLeft(VARIANT_BOOL* has) override { return Has(&IKopNavigator::HasLeft, has); }
  HRESULT HasRight(VARIANT_BOOL* has) override { return Has(&IKopNavigator::HasRight, has); }
  HRESULT HasUpper(VARIANT_BOOL* has) override { return Has(&IKopNavigator::HasUp, has); }
  HRESULT HasLower(VARIANT_BOOL* has) override { return Has(&IKopNavigator::HasDown, has); }

  // ---- ICondOperand ----
  HRESULT get_Text(BSTR* text) override { return OperandText(&IOperand::get_Text, text); }
  // A new text is Condition3's operand command (undo, checks, events).
  HRESULT put_Text(BSTR text) override {
    return tk::com::CallGuardedFrom(kSource, pel2::ICondOperand::iid, [&]() -> HRESULT {
      ComPtr<IOperand> operand = Inner<IOperand>();
      return operand ? operand->put_Text(text) : E_NOINTERFACE;
    });
  }
  HRESULT get_AbsoluteText(BSTR* text) override { return OperandText(&IOperand::get_Absolute, text); }
  HRESULT get_SymbolicText(BSTR* text) override { return OperandText(&IOperand::get_Symbolic, text); }
  HRESULT get_IsCorrect(VARIANT_BOOL* flag) override { return OperandFlag(&IOperand::get_IsCorrect, flag); }
  HRESULT get_IsEditable(VARIANT_BOOL* flag) override { return OperandFlag(&IOperand::get_Editable, flag); }
  HRESULT get_IsOperand(VARIANT_BOOL* flag) override { return OperandFlag(&IOperand::get_IsOperand, flag); }
  HRESULT get_FormalName(BSTR* name) override { return OperandText(&IOperand::get_FormalName, name); }

  // ---- ICondOperandList: operator, first and second compared operand ----
  HRESULT get_OperatorElement(pel2::ICondElement** out) override { return ComparisonPart(0, out); }
  HRESULT get_FirstInput(pel2::ICondElement** out) override { return ComparisonPart(1, out); }
  HRESULT get_SecondInput(pel2::ICondElement** out) override { return ComparisonPart(2, out); }

  // ---- ICondContact ----
  HRESULT get_ContactOperand(pel2::ICondElement** out) override {
    return Run(pel2::ICondContact::iid, out, [&]() -> HRESULT {
      *out = nullptr;
      auto* contact = dynamic_cast<CSimpleObject*>(element_);
      return HandOperand(contact ? contact->InstanceOperand() : nullptr, out);
    });
  }
  HRESULT get_IsNegated(VARIANT_BOOL* negated) override {
    // Negation is derived from the family type and not asked separately, so this answer and
    // get_Type cannot disagree. get_Inverted does the same for pins.
    return Run(pel2::ICondContact::iid, negated, [&] {
      *negated = LegacyTypeOf(element_) == pel2::zemKOPNegContactElement ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    });
  }

  // ---- ICondAssign: the target operand and the assignment's kind ----
  HRESULT get_TargetOperand(pel2::ICondElement** out) override { return AssignPart(false, out); }
  HRESULT get_AssignOperator(pel2::ICondElement** out) override { return AssignPart(true, out); }

  // ---- ICondFupConnect ----
  HRESULT get_Inverted(VARIANT_BOOL* inverted) override {
    return Run(pel2::ICondFupConnect::iid, inverted, [&] {
      *inverted = LegacyTypeOf(element_) == pel2::zemFUPNegConnectElement ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    });
  }
  // A connected input has no operand of its own.
  HRESULT get_InputOperand(pel2::ICondElement** out) override {
    return Run(pel2::ICondFupConnect::iid, out, [&]() -> HRESULT {
      *out = nullptr;
      auto* pin = dynamic_cast<CFupConnect*>(element_);
      if (!pin || pin->IsConnected()) return S_FALSE;
      return HandOperand(pin->Operand(), out);
    });
  }
  HRESULT get_ConnectedFrom(pel2::ICondFupNavigator** out) override {
    return Run(pel2::ICondFupConnect::iid, out, [&]() -> HRESULT {
      *out = nullptr;
      auto* pin = dynamic_cast<CFupConnect*>(element_);
      // A pin without a source box gives S_FALSE. A source box is handed out as ICondFupNavigator,
      // which FacesOf grants to the AND, OR, assignment and comparison boxes.
      if (!pin || !pin->SourceBox()) return S_FALSE;
      return owner_->Hand(pin->SourceBox()->Unknown(), out);
    });
  }
  HRESULT get_ConnectsTo(pel2::ICondFupNavigator** out) override {
    return Linked(pel2::ICondFupConnect::iid, &IFupConnect::get_ConnectsTo, out);
  }
  HRESULT get_IsConnected(VARIANT_BOOL* connected) override {
    return Run(pel2::ICondFupConnect::iid, connected, [&] {
      auto* pin = dynamic_cast<CFupConnect*>(element_);
      *connected = pin && pin->IsConnected() ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    });
  }

  // ---- ICondFupNavigator: the output and the inputs in the box's order ----
  HRESULT get_OutputElement(pel2::ICondElement** out) override {
    return Linked(pel2::ICondFupNavigator::iid, &IFupNavigator::get_Output, out);
  }
  HRESULT get_Inputs(pel2::ICondInputs** out) override {
    return Run(pel2::ICondFupNavigator::iid, out, [&]() -> HRESULT {
      *out = nullptr;
      ComPtr<IFupNavigator> navigator = Inner<IFupNavigator>();
      ComPtr<IFupConnections> inputs;
      if (!navigator) return E_NOINTERFACE;
      HRESULT hr = navigator->get_Inputs(&inputs);
      if (FAILED(hr)) return hr;
      LONG count = 0;
      // If the box gives no collection, `count` stays 0 and the caller receives an empty
      // collection, not an error.
      if (inputs && FAILED(hr = inputs->get_Count(&count))) return hr;
      std::vector<ComPtr<pel2::ICondElement>> items;
      // The inner collection counts from 1 and the vector from 0, so input 1 lands in items[0],
      // where CLegacyInputs::get_Item(1) finds it again. One failing input ends the whole call,
      // and the faces gathered so far are released with the vector.
      for (LONG i = 1; i <= count; ++i) {
        ComPtr<IFupConnect> pin;
        if (FAILED(hr = inputs->get_Item(i, &pin))) return hr;
        ComPtr<pel2::ICondElement> item;
        if (FAILED(hr = owner_->Hand(pin.Get(), &item))) return hr;
        items.push_back(std::move(item));
      }
      ComPtr<CLegacyInputs> collection = tk::com::MakeComObject<CLegacyInputs>(std::move(items));
      if (!collection) return E_OUTOFMEMORY;
      return collection->QueryInterface(pel2::ICondInputs::iid, reinterpret_cast<void**>(out));
    });
  }

  // The family's clipboard actions, over the element's own.
  HRESULT QueryOtherInterface(REFIID riid, void** ppv) override {
    // A removed element offers no clipboard actions. Otherwise the face's IUnknown is given as
    // owner, which makes the clipboard object share the face's identity, while the element's own
    // IUnknown supplies the actions to call.
    if (riid != pel2::IClipboardActions::iid || element_->IsDeleted()) return E_NOINTERFACE;
    return HandLegacyClipboard(GetUnknown(), element_->Unknown(), owner_, ppv);
  }

  // ---- entries the family keeps but this server does not offer ----
  HRESULT Unused11() override { return NotOffered(); }
  HRESULT Unused12() override { return NotOffered(); }
  HRESULT Unused15() override { return NotOffered(); }
  HRESULT Unused17() override { return NotOffered(); }

 private:
  static HRESULT NotOffered() {
    return Refuse("Not implemented by the condition server!", pel2::ICondElement::iid, E_NOTIMPL);
  }

  // The body behind the checks every member makes: a null out-pointer and
  // an element that has left its network are refused.
  template <class T, class F>
  HRESULT Run(REFIID iid, T* out, F&& body) {
    // The pointer is tested first because the bodies write through it without a test of their own.
    // Run itself writes nothing to *out, so a body that can end without a result clears it as its
    // first step. Asking IsDeleted works even after the removal, as keep_ still holds the element.
    return tk::com::CallGuardedFrom(kSource, iid, [&]() -> HRESULT {
      if (!out) return Refuse("Null pointer assignment!", iid, E_POINTER);
      if (element_->IsDeleted()) return Refuse("The element has been removed!", iid, E_UNEXPECTED);
      return body();
    });
  }

  template <class I>
  ComPtr<I> Inner() const {
    // The interface is queried afresh on each call and not kept. A failed query gives a null
    // pointer, which the callers must test before use.
    ComPtr<I> out;
    if (FAILED(element_->Unknown()->QueryInterface(I::iid, out.PutVoid()))) out.Reset();
    return out;
  }

  // `which` is 0 for the state before the element, 1 for its own and any other value for the state
  // after it; the getters above pass 0, 1 and 2.
  HRESULT Online(int which, LONG* state) {
    return Run(pel2::ICondElement::iid, state, [&] {
      *state = which == 0   ? element_->OnlineIn()
               : which == 1 ? element_->OnlineSelf()
                            : element_->OnlineOut();
      return S_OK;
    });
  }

  // The element an inner getter links to, handed out in this family; S_FALSE
  // when there is none.
  template <class Inner_, class Linked_, class Out>
  HRESULT Linked(REFIID iid, HRESULT (Inner_::*get)(Linked_**), Out** out) {
    return Run(iid, out, [&]() -> HRESULT {
      *out = nullptr;
      // Both interface types are deduced from the member pointer: passing
      // &IFupConnect::get_ConnectsTo makes this line query IFupConnect, so one body serves the
      // pins and the boxes.
      ComPtr<Inner_> inner = Inner<Inner_>();
      if (!inner) return E_NOINTERFACE;
      ComPtr<Linked_> linked;
      const HRESULT hr = (inner.Get()->*get)(&linked);
      if (FAILED(hr)) return hr;
      if (!linked) return S_FALSE;
      return owner_->Hand(linked.Get(), out);
    });
  }

  // `move` picks the direction, and everything else is the same for the seven moves. The neighbour
  // comes back as ICondKopNavigator, so a caller can chain steps; S_FALSE with a null pointer
  // marks the end of the way.
  HRESULT Step(HRESULT (IKopNavigator::*move)(IKopNavigator**), pel2::ICondKopNavigator** out) {
    return Run(pel2::ICondKopNavigator::iid, out, [&]() -> HRESULT {
      *out = nullptr;
      ComPtr<IKopNavigator> navigator = Inner<IKopNavigator>();
      if (!navigator) return E_NOINTERFACE;
      ComPtr<IKopNavigator> next;
      const HRESULT hr = (navigator.Get()->*move)(&next);
      if (FAILED(hr)) return hr;
      if (!next) return S_FALSE;
      return owner_->Hand(next.Get(), out);
    });
  }
  HRESULT Has(HRESULT (IKopNavigator::*ask)(VARIANT_BOOL*), VARIANT_BOOL* has) {
    return Run(pel2::ICondKopNavigator::iid, has, [&]() -> HRESULT {
      ComPtr<IKopNavigator> navigator = Inner<IKopNavigator>();
      return navigator ? (navigator.Get()->*ask)(has) : E_NOINTERFACE;
    });
  }

  // The text getters share this body and differ only in the IOperand member called. By COM's rules
  // the returned BSTR belongs to the caller, who frees it; it is set to null first, so that an
  // early failure leaves nothing to free.
  HRESULT OperandText(HRESULT (IOperand::*get)(BSTR*), BSTR* text) {
    return Run(pel2::ICondOperand::iid, text, [&]() -> HRESULT {
      *text = nullptr;
      ComPtr<IOperand> operand = Inner<IOperand>();
      return operand ? (operand.Get()->*get)(text) : E_NOINTERFACE;
    });
  }
  HRESULT OperandFlag(HRESULT (IOperand::*get)(VARIANT_BOOL*), VARIANT_BOOL* flag) {
    return Run(pel2::ICondOperand::iid, flag, [&]() -> HRESULT {
      ComPtr<IOperand> operand = Inner<IOperand>();
      return operand ? (operand.Get()->*get)(flag) : E_NOINTERFACE;
    });
  }

  HRESULT HandOperand(COperand* operand, pel2::ICondElement** out) {
    // A missing operand is a normal answer. The callers have set *out to null before they come
    // here, so S_FALSE goes with a null pointer.
    if (!operand) return S_FALSE;
    return owner_->Hand(operand->Unknown(), out);
  }

  // Part 0 the operator, 1 and 2 the compared operands: a LAD comparison
  // holds them itself, an FBD comparison holds the compared ones at its
  // first two inputs.
  HRESULT ComparisonPart(int part, pel2::ICondElement** out) {
    return Run(pel2::ICondOperandList::iid, out, [&]() -> HRESULT {
      *out = nullptr;
      // The element's class tells the language: CSimpleObject is the LAD form and CFupBoxImpl the
      // FBD form. Any other class ends in S_FALSE.
      if (auto* simple = dynamic_cast<CSimpleObject*>(element_)) {
        COperand* operand = part == 0   ? simple->OperatorOperand()
                            : part == 1 ? simple->Operand1()
                                        : simple->Operand2();
        return HandOperand(operand, out);
      }
      if (auto* box = dynamic_cast<CFupBoxImpl*>(element_)) {
        if (part == 0) return HandOperand(box->OperatorOperand(), out);
        // The part number serves directly as the 1-based input index: part 2, the second operand,
        // reads input 2. If the box has no such input, InputPin gives null and the answer is
        // S_FALSE.
        CFupConnect* pin = InputPin(element_, part);
        return HandOperand(pin ? pin->Operand() : nullptr, out);
      }
      return S_FALSE;
    });
  }

  HRESULT AssignPart(bool kind, pel2::ICondElement** out) {
    // `kind` chooses between the assignment's operator (true) and its target operand (false). Coil
    // and box keep both under the same names but in unrelated classes, hence the two branches.
    return Run(pel2::ICondAssign::iid, out, [&]() -> HRESULT {
      *out = nullptr;
      if (auto* coil = dynamic_cast<CSimpleObject*>(element_))
        return HandOperand(kind ? coil->OperatorOperand() : coil->InstanceOperand(), out);
      if (auto* box = dynamic_cast<CFupBoxImpl*>(element_))
        return HandOperand(kind ? box->OperatorOperand() : box->InstanceOperand(), out);
      return S_FALSE;
    });
  }

  // Shared ownership keeps the table alive until the last face is gone, so FinalRelease can rely
  // on it.
  std::shared_ptr<CLegacyElements> owner_;
  // A plain pointer that also serves as the key in the table. It stays valid through keep_, even
  // after the element has left its network.
  CElement* element_;
  ComPtr<IUnknown> keep_;  // the element lives as long as its face
};

// ---- the table of faces -----------------------------------------------------

HRESULT CLegacyElements::Hand(IUnknown* inner, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // No element is not an error: S_FALSE and a null pointer, which many of the getters pass on as
  // they are.
  if (!inner) return S_FALSE;
  CElement* element = ElementOf(inner);
  if (!element) return E_NOINTERFACE;
  // Reusing the face gives an element one COM identity as long as someone holds that face, so
  // callers can compare two results for equality.
  if (auto found = faces_.find(element); found != faces_.end())
    return found->second->QueryInterface(riid, out);
  // shared_from_this requires that the table itself is owned by a std::shared_ptr; called on any
  // other instance it throws.
  ComPtr<CLegacyElement> face = tk::com::MakeComObject<CLegacyElement>(shared_from_this(), element);
  if (!face) return E_OUTOFMEMORY;
  // The entry adds no reference. If the query below refuses the interface, `face` holds the last
  // reference to a new object, and its release takes the entry out again through FinalRelease.
  faces_.emplace(element, face.Get());
  return face->QueryInterface(riid, out);
}

// The query comes first so that any interface pointer of a face will do, not just ICondElement.
// The result is null for a null pointer or a foreign object; otherwise it is borrowed and good
// only while the face or the network holds the element.
CElement* CLegacyElements::Behind(IUnknown* legacy) {
  if (!legacy) return nullptr;
  ComPtr<pel2::ICondElement> element;
  const HRESULT hr = legacy->QueryInterface(pel2::ICondElement::iid, element.PutVoid());
  if (FAILED(hr) || !element) return nullptr;
  // Only this server's objects answer the family from a CLegacyElement.
  auto* face = dynamic_cast<CLegacyElement*>(element.Get());
  return face ? face->Element() : nullptr;
}

// The result is an array of IUnknown whatever the selection's form: one object gives one entry,
// and VT_EMPTY an array of length 0. The type is set last, so after a failure `inner` is still an
// empty variant.
HRESULT CLegacyElements::ToInner(const VARIANT& selection, VARIANT* inner) {
  // VariantInit does not free earlier contents, so the caller must pass a variant that owns
  // nothing.
  VariantInit(inner);
  std::vector<CElement*> elements;
  // The collected pointers hold no references; the faces in the caller's selection keep the
  // elements alive during the call.
  const auto take = [&](IUnknown* entry) {
    CElement* element = Behind(entry);
    if (!element) return false;
    elements.push_back(element);
    return true;
  };
  const VARTYPE type = selection.vt;
  if (type == VT_EMPTY) {
  } else if (type == VT_DISPATCH || type == VT_UNKNOWN) {
    if (!take(selection.punkVal)) return E_INVALIDARG;
  } else if (type == (VT_ARRAY | VT_DISPATCH) || type == (VT_ARRAY | VT_UNKNOWN) ||
             type == (VT_ARRAY | VT_VARIANT)) {
    SAFEARRAY* array = selection.parray;
    if (!array || SafeArrayGetDim(array) != 1) return E_INVALIDARG;
    LONG lower = 0, upper = -1;
    if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper)))
      return E_INVALIDARG;
    // The array's own bounds are used, as it need not start at 0: bounds 1 to 3 give three
    // entries, which land at 0 to 2 of the result in the same order.
    for (LONG i = lower; i <= upper; ++i) {
      if (type == (VT_ARRAY | VT_VARIANT)) {
        tk::com::Variant entry;
        if (FAILED(SafeArrayGetElement(array, &i, &entry))) return E_INVALIDARG;
        // The type is tested before punkVal is read, since the variant's fields share their
        // storage. One entry that is no face refuses the whole selection, so a command does not
        // run on part of it.
        if ((entry.vt != VT_DISPATCH && entry.vt != VT_UNKNOWN) || !take(entry.punkVal)) return E_INVALIDARG;
      } else {
        ComPtr<IUnknown> entry;
        if (FAILED(SafeArrayGetElement(array, &i, &entry))) return E_INVALIDARG;
        if (!take(entry.Get())) return E_INVALIDARG;
      }
    }
  } else {
    // The types are compared exactly, so by-reference variants (VT_BYREF) are refused here too.
    return E_INVALIDARG;
  }
  SAFEARRAY* out = SafeArrayCreateVector(VT_UNKNOWN, 0, static_cast<ULONG>(elements.size()));
  if (!out) return E_OUTOFMEMORY;
  for (LONG i = 0; i < static_cast<LONG>(elements.size()); ++i) {
    // For VT_UNKNOWN the interface pointer itself is passed, not its address, and the array takes
    // its own reference. Destroying the array after a failure releases the entries already stored.
    if (FAILED(SafeArrayPutElement(out, &i, elements[static_cast<size_t>(i)]->Unknown()))) {
      SafeArrayDestroy(out);
      return E_OUTOFMEMORY;
    }
  }
  inner->vt = VT_ARRAY | VT_UNKNOWN;
  // From here the array belongs to `inner`; clearing that variant destroys the array and releases
  // its elements.
  inner->parray = out;
  return S_OK;
}

}  // namespace zem
