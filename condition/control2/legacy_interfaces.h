// The earlier condition interfaces as the control calls them: the family
// the figures read (condition/control2/layout/cond_interfaces.h), and the
// condition's second interface from which the control reads the longest
// operand text. Slots the control never calls keep their positions.
#pragma once

#include "condition/control2/layout/cond_interfaces.h"

namespace legacy {

using pel2::ICondElement;
using pel2::ICondition;

// Languages of a condition.
enum : LONG { kLanguageFbd = 1, kLanguageLad = 2 };
// Work modes.
enum : LONG { kModeEdit = 1, kModeOnline = 2 };

struct ICondition2 : ICondition {
  TK_COM_INTERFACE(ICondition2, ICondition, "{0AEAD11D-7A6D-4E79-BFD6-67EDE9288DE6}")
  virtual HRESULT Unused37() = 0;
  virtual HRESULT Unused38() = 0;
  virtual HRESULT Unused39() = 0;
  virtual HRESULT Unused40() = 0;
  virtual HRESULT Unused41() = 0;
  virtual HRESULT Unused42() = 0;
  virtual HRESULT Unused43() = 0;
  virtual HRESULT Unused44() = 0;
  virtual HRESULT Unused45() = 0;
  virtual HRESULT Unused46() = 0;
  virtual HRESULT Unused47() = 0;
  virtual HRESULT Unused48() = 0;
  virtual HRESULT Unused49() = 0;
  virtual HRESULT Unused50() = 0;
  virtual HRESULT get_MaxOperandLength(LONG* length) = 0;  // 51
};

}  // namespace legacy
