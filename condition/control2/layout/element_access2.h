// Reading the earlier condition family: the element access that the shared
// figure framework uses, and small readers for the figures.
#pragma once

#include <string>

#include "condition/common/element_access.h"
#include "condition/control2/layout/cond_interfaces.h"
#include "platform/com/com_ptr.h"

namespace pel2 {

using tk::com::ComPtr;

class CElementAccess2 final : public pel::IElementAccess {
 public:
  ComPtr<IUnknown> ElementOf(IUnknown* any) const override;
  LONG TypeOf(IUnknown* element) const override;
  ComPtr<IUnknown> OwnerOf(IUnknown* element) const override;
  // The earlier family has no lock options.
  LONG LockOptionsOf(IUnknown*) const override { return 0; }
  // The earlier family has no connection elements of its own.
  ComPtr<IUnknown> ConnectionTarget(IUnknown*) const override { return nullptr; }
  ComPtr<IUnknown> Neighbour(IUnknown* element, pel::LadLink link) const override;
  LONG OnlineStateOf(IUnknown* element, pel::StateOf which) const override;
  std::string OperandText(IUnknown* operand, bool symbolic) const override;
  bool OperandFlagOf(IUnknown* operand, pel::OperandFlag flag) const override;
  std::string FormalNameOf(IUnknown* operand) const override;
  bool SetOperandText(IUnknown* operand, const std::string& text) const override;
  bool IsOwnersOperator(IUnknown* operand) const override;
  // One process-wide instance (stateless, never destroyed).
  static const CElementAccess2& Instance();
};

// The interface I of p, null when p is null or lacks it.
template <class I>
ComPtr<I> Query(IUnknown* p) {
  ComPtr<I> out;
  if (p) p->QueryInterface(tk::com::IidOf<I>(), reinterpret_cast<void**>(&out));
  return out;
}

// The element as figures hold it: its ICondElement pointer.
ComPtr<IUnknown> AsElement(IUnknown* any);
// The element type; -1 when it cannot be read.
LONG TypeOf(IUnknown* element);
// Online states (in, self, out); -1 when they cannot be read.
using pel::StateOf;
LONG OnlineState(IUnknown* element, StateOf which);
// The LAD neighbour in a direction, null when there is none.
ComPtr<IUnknown> Neighbour(IUnknown* element, pel::LadLink link);
// The first or last element of the element's stack.
ComPtr<IUnknown> Uppermost(IUnknown* element);
ComPtr<IUnknown> Lowermost(IUnknown* element);
// Whether a LAD link exists.
bool HasNeighbour(IUnknown* element, pel::LadLink link);
// A VARIANT_BOOL answer; false when the call fails.
inline bool IsTrue(HRESULT hr, VARIANT_BOOL b) { return SUCCEEDED(hr) && b != VARIANT_FALSE; }
// A VARIANT_BOOL getter's answer; false for no object or a failing call.
template <class I>
bool ReadBool(I* object, HRESULT (I::*get)(VARIANT_BOOL*)) {
  if (!object) return false;
  VARIANT_BOOL v = VARIANT_FALSE;
  const HRESULT hr = (object->*get)(&v);
  return IsTrue(hr, v);
}
// The element a getter of the element's interface I answers (an operand,
// an input, ...); null for no such interface or a failing call.
template <class I>
ComPtr<IUnknown> Part(IUnknown* element, HRESULT (I::*get)(ICondElement**)) {
  ComPtr<I> c = Query<I>(element);
  ComPtr<ICondElement> e;
  if (!c || FAILED(((*c).*get)(&e))) return nullptr;
  return ComPtr<IUnknown>(e.Get());
}
// A text of the family in the ANSI code page (one byte a character); empty
// for an absent text.
std::string AnsiText(BSTR text);

}  // namespace pel2
