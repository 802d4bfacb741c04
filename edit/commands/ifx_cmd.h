// The block-interface editor's recorded steps as a caller that holds only
// their IDispatch drives them: method 3 answers a step's description, 5
// redoes and 6 undoes a step. Each call is one Invoke.
#pragma once

#include <string>

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"

class IfxCmd {
 public:
  static constexpr DISPID kText = 3, kRedo = 5, kUndo = 6;

  explicit IfxCmd(IDispatch* steps) : m_steps(steps) {}
  // The step's description in the editor's code page; empty when the call
  // fails or answers no text.
  std::string GetText(LONG step) const {
    tk::com::Variant result;
    if (FAILED(Call(kText, step, &result)) || result.vt != VT_BSTR) return {};
    return tk::com::BstrToCp1252(result.bstrVal);
  }
  // The editor's answer (0 done); the failure of the call itself as its HRESULT.
  HRESULT Redo(LONG step, LONG* answer = nullptr) const { return Step(kRedo, step, answer); }
  HRESULT Undo(LONG step, LONG* answer = nullptr) const { return Step(kUndo, step, answer); }

 private:
  HRESULT Call(DISPID id, LONG step, tk::com::Variant* result) const {
    if (!m_steps) return E_POINTER;
    return tk::com::InvokeDispatch(m_steps, id, DISPATCH_METHOD, {tk::com::Variant(static_cast<int>(step))}, result);
  }
  HRESULT Step(DISPID id, LONG step, LONG* answer) const {
    tk::com::Variant result, value;
    const HRESULT hr = Call(id, step, &result);
    if (answer) *answer = SUCCEEDED(hr) && SUCCEEDED(value.ChangeType(VT_I4, &result)) ? value.lVal : 0;
    return hr;
  }
  IDispatch* m_steps;
};
