/*
 * Reads condition elements and operands, and writes operand text, through COM interfaces, handing
 * back plain values or IUnknown pointers. The accessors query their argument for the interface
 * they need, so a null or unsuitable object leads to the method's failure value: null, -1, 0,
 * false or an empty string. Connection targets and neighbours go through ElementOf, so a result
 * that isn't null supports IConditionElement. HRESULTs are not passed on, so a caller can't tell a
 * failed read from a missing interface.
 */
#include "condition/common/element_access.h"

#include "condition/model/include/zem_interfaces.h"
#include "platform/com/bstr.h"

namespace pel {

using tk::com::ComPtr;

namespace {

ComPtr<IConditionElement> AsElement(IUnknown* p) {
  ComPtr<IConditionElement> e;
  if (p) ComPtr<IUnknown>(p).As(&e);
  return e;
}

ComPtr<IOperand> AsOperand(IUnknown* p) {
  ComPtr<IOperand> o;
  if (p) ComPtr<IUnknown>(p).As(&o);
  return o;
}

// Checks both the call and the pointer, because a getter may succeed and still leave a null BSTR.
// Text leaves in code page 1252, and SetOperandText takes it back in the same encoding.
std::string Ansi(HRESULT hr, const tk::com::Bstr& text) {
  return SUCCEEDED(hr) && text.Get() ? tk::com::BstrToCp1252(text.Get()) : std::string();
}

// Whether the owner's operator (read through I) is the operand.
template <class I>
bool IsOperatorOf(IUnknown* owner, IUnknown* operand) {
  ComPtr<I> box;
  ComPtr<IOperand> op;
  if (FAILED(ComPtr<IUnknown>(owner).As(&box)) || FAILED(box->get_Operator(&op)) || !op) return false;
  return tk::com::IsSameObject(op.Get(), operand);
}

}  // namespace

ComPtr<IUnknown> CElementAccess3::ElementOf(IUnknown* any) const {
  ComPtr<IConditionElement> e = AsElement(any);
  return ComPtr<IUnknown>(e.Get());
}

LONG CElementAccess3::TypeOf(IUnknown* element) const {
  ComPtr<IConditionElement> e = AsElement(element);
  ElementConstants t = zemUndefinedElement;
  if (!e || FAILED(e->get_Type(&t))) return -1;
  return t;
}

// An element without an owner gives the same null as a failed read, so walking up the owners ends
// at null in both cases.
ComPtr<IUnknown> CElementAccess3::OwnerOf(IUnknown* element) const {
  ComPtr<IConditionElement> e = AsElement(element);
  ComPtr<IConditionElement> owner;
  if (!e || FAILED(e->get_Owner(&owner))) return nullptr;
  return ComPtr<IUnknown>(owner.Get());
}

LONG CElementAccess3::LockOptionsOf(IUnknown* element) const {
  ComPtr<IConditionElement> e = AsElement(element);
  LONG options = 0;
  if (!e || FAILED(e->get_LockOptions(&options))) return 0;
  return options;
}

// The element type chooses the interface: a FUP connection is followed through ConnectsTo, a KOP
// connection through its right neighbour. Other element types and a null connection answer null.
ComPtr<IUnknown> CElementAccess3::ConnectionTarget(IUnknown* connection) const {
  const LONG type = TypeOf(connection);
  if (type == zemFUPConnectElement) {
    ComPtr<IFupConnect> c;
    ComPtr<IFupNavigator> to;
    if (FAILED(ComPtr<IUnknown>(connection).As(&c)) || FAILED(c->get_ConnectsTo(&to)) || !to) return nullptr;
    return ElementOf(to.Get());
  }
  if (type == zemKOPConnectElement) {
    ComPtr<IKopConnect> c;
    ComPtr<IKopNavigator> right;
    if (FAILED(ComPtr<IUnknown>(connection).As(&c)) || FAILED(c->get_Right(&right)) || !right) return nullptr;
    return ElementOf(right.Get());
  }
  return nullptr;
}

ComPtr<IUnknown> CElementAccess3::Neighbour(IUnknown* element, LadLink link) const {
  ComPtr<IKopNavigator> nav;
  if (!element || FAILED(ComPtr<IUnknown>(element).As(&nav))) return nullptr;
  ComPtr<IKopNavigator> next;
  HRESULT hr = E_FAIL;
  switch (link) {
    case LadLink::left: hr = nav->GetLeft(&next); break;
    case LadLink::right: hr = nav->GetRight(&next); break;
    case LadLink::up: hr = nav->GetUp(&next); break;
    case LadLink::down: hr = nav->GetDown(&next); break;
  }
  if (FAILED(hr) || !next) return nullptr;
  return ElementOf(next.Get());
}

LONG CElementAccess3::OnlineStateOf(IUnknown* element, StateOf which) const {
  ComPtr<IConditionElement> e = AsElement(element);
  if (!e) return -1;
  OnlineStateConstants state = zemUndefinedOnlState;
  HRESULT hr = E_FAIL;
  switch (which) {
    case StateOf::in:
      hr = e->get_OnlineStateIn(&state);
      break;
    case StateOf::self:
      hr = e->get_OnlineStateSelf(&state);
      break;
    case StateOf::out:
      hr = e->get_OnlineStateOut(&state);
      break;
  }
  // -1 also covers a value of which outside the three cases, since hr starts as E_FAIL and stays
  // so.
  return SUCCEEDED(hr) ? state : -1;
}

std::string CElementAccess3::OperandText(IUnknown* operand, bool symbolic) const {
  ComPtr<IOperand> op = AsOperand(operand);
  if (!op) return {};
  tk::com::Bstr text;
  const HRESULT hr = symbolic ? op->get_Symbolic(&text) : op->get_Absolute(&text);
  return Ansi(hr, text);
}

bool CElementAccess3::OperandFlagOf(IUnknown* operand, OperandFlag flag) const {
  ComPtr<IOperand> op = AsOperand(operand);
  if (!op) return false;
  VARIANT_BOOL v = VARIANT_FALSE;
  HRESULT hr = E_FAIL;
  switch (flag) {
    case OperandFlag::editable:
      hr = op->get_Editable(&v);
      break;
    case OperandFlag::correct:
      hr = op->get_IsCorrect(&v);
      break;
    case OperandFlag::real:
      hr = op->get_IsOperand(&v);
      break;
  }
  return SUCCEEDED(hr) && v != VARIANT_FALSE;
}

std::string CElementAccess3::OnlineStringOf(IUnknown* element) const {
  ComPtr<IConditionElement> e = AsElement(element);
  if (!e) return {};
  tk::com::Bstr text;
  const HRESULT hr = e->get_OnlineStateString(&text);
  return Ansi(hr, text);
}

std::string CElementAccess3::FormalNameOf(IUnknown* operand) const {
  ComPtr<IOperand> op = AsOperand(operand);
  if (!op) return {};
  tk::com::Bstr name;
  const HRESULT hr = op->get_FormalName(&name);
  return Ansi(hr, name);
}

bool CElementAccess3::SetOperandText(IUnknown* operand, const std::string& text) const {
  ComPtr<IOperand> op = AsOperand(operand);
  if (!op) return false;
  tk::com::Bstr value = tk::com::Bstr::FromCp1252(text);
  return SUCCEEDED(op->put_Text(value.Get()));
}

// The owner may be a KOP box, a FUP box or a simple object, so the three interfaces are tried in
// turn until one yields an operator that is the same COM object as operand. An interface the owner
// doesn't support just counts as no match.
bool CElementAccess3::IsOwnersOperator(IUnknown* operand) const {
  ComPtr<IUnknown> owner = OwnerOf(operand);
  if (!owner || !operand) return false;
  return IsOperatorOf<IKopBox>(owner.Get(), operand) || IsOperatorOf<IFupBox>(owner.Get(), operand) ||
         IsOperatorOf<ISimpleObject>(owner.Get(), operand);
}

const CElementAccess3& CElementAccess3::Instance() {
  // The object is made on first use and isn't destroyed at exit, so the reference stays valid
  // while other static objects are torn down.
  static const CElementAccess3& instance = *new CElementAccess3;
  return instance;
}

}  // namespace pel
