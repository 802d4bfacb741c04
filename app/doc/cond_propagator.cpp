/*
 * Wires condition objects to one COM property propagator through its connection point, so that one
 * property put can reach them all. Create hands the object out only when both interfaces are
 * there. Connect keeps the cookie that Disconnect and Detach need to undo a connection, and after
 * Detach both pointers are null, so Connect and Put do nothing.
 */
#include "app/doc/cond_propagator.h"

#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/variant.h"

std::shared_ptr<CDocConditionPropagator> CDocConditionPropagator::Create() {
  auto made = std::make_shared<CDocConditionPropagator>();
  if (FAILED(tk::com::CreateInstance(CLSID_PropertyPropagator, &made->m_propagator, CLSCTX_ALL)) ||
      !made->m_propagator)
    return nullptr;
  const tk::com::Bstr type(tk::com::GuidToString(condserver::ICondition::iid));
  if (FAILED(made->m_propagator->put_InterfaceType(type.Get()))) return nullptr;
  made->m_propagator->QueryInterface(IConnectionPoint::iid, reinterpret_cast<void**>(&made->m_point));
  if (!made->m_point) return nullptr;
  return made;
}

CDocConditionPropagator::~CDocConditionPropagator() { Detach(); }

void CDocConditionPropagator::Connect(condserver::ICondition* condition) {
  if (!m_point || !condition || m_cookies.contains(condition)) return;
  DWORD cookie = 0;
  // Only a nonzero cookie is kept, because Unadvise needs it later.
  if (SUCCEEDED(m_point->Advise(condition, &cookie)) && cookie != 0) m_cookies.emplace(condition, cookie);
}

void CDocConditionPropagator::Disconnect(condserver::ICondition* condition) {
  auto it = m_cookies.find(condition);
  if (it == m_cookies.end()) return;
  const DWORD cookie = it->second;
  // The entry goes before Unadvise, so a call back into Disconnect during the release finds
  // nothing to undo twice.
  m_cookies.erase(it);
  if (m_point) m_point->Unadvise(cookie);
}

HRESULT CDocConditionPropagator::Put(DISPID id, LONG value) {
  if (!m_propagator) return S_FALSE;
  return tk::com::InvokeDispatch(m_propagator.Get(), id, DISPATCH_PROPERTYPUT,
                                 {tk::com::Variant(static_cast<int>(value))});
}

void CDocConditionPropagator::Detach() {
  if (m_point)
    for (const auto& [condition, cookie] : m_cookies) m_point->Unadvise(cookie);
  m_cookies.clear();
  m_point.Reset();
  m_propagator.Reset();
}
