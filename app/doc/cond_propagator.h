// The document's condition property propagator: the condition UI library's
// propagator set to the condition object interface, with the connections of
// the document's condition objects. A property put through it reaches every
// connected condition: 2 the notation (1 FBD, 2 LAD), 5 the work mode
// (2 while the status display runs, else 1).
#pragma once

#include <map>
#include <memory>

#include "condition/ui/include/pelui_interfaces.h"
#include "model/tq_condition.h"
#include "platform/com/com_ptr.h"
#include "platform/com/connection.h"

class CDocConditionPropagator final : public IConditionPropagator {
 public:
  static constexpr DISPID kNotation = 2;
  static constexpr DISPID kWorkMode = 5;

  // Null when the propagator cannot be created.
  static std::shared_ptr<CDocConditionPropagator> Create();
  ~CDocConditionPropagator() override;

  void Connect(condserver::ICondition* condition) override;
  void Disconnect(condserver::ICondition* condition) override;
  // Puts the property on every connected condition; the last failure of a
  // condition, S_FALSE when detached.
  HRESULT Put(DISPID id, LONG value);
  // Unadvises every condition and lets the propagator go; connects nothing
  // afterwards.
  void Detach();
  std::size_t ConnectedCount() const { return m_cookies.size(); }

 private:
  tk::com::ComPtr<IPropertyPropagator> m_propagator;
  tk::com::ComPtr<IConnectionPoint> m_point;
  std::map<condserver::ICondition*, DWORD> m_cookies;
};
