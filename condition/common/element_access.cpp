#include "condition/common/element_access.h"

#include "condition/model/include/zem_interfaces.h"

namespace pel {

using tk::com::ComPtr;

namespace {

ComPtr<IConditionElement> AsElement(IUnknown* p) {
  ComPtr<IConditionElement> e;
  if (p) ComPtr<IUnknown>(p).As(&e);
  return e;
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

const CElementAccess3& CElementAccess3::Instance() {
  static const CElementAccess3& instance = *new CElementAccess3;
  return instance;
}

}  // namespace pel
