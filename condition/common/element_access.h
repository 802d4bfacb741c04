// What the figure framework asks of a condition element. The two condition
// controls show elements of two interface families; each control hands its
// figures an access object for its family. CElementAccess3 answers for the
// version-3 family (IConditionElement, IKopNavigator, IFupConnect).
#pragma once

#include <string>

#include "platform/base/types.h"
#include "platform/com/com_ptr.h"
#include "platform/com/unknown.h"

namespace pel {

// Directions of the LAD links between elements.
enum class LadLink { left, right, up, down };
// The online states of an element: its incoming line, itself, its outgoing
// line.
enum class StateOf { in, self, out };
// The flags of an operand element: editable, correct, a real operand (one
// that takes dropped text).
enum class OperandFlag { editable, correct, real };

class IElementAccess {
 public:
  virtual ~IElementAccess() = default;
  // The family's element interface of any interface of an element, as an
  // IUnknown pointer of that interface (null when the query fails).
  virtual tk::com::ComPtr<IUnknown> ElementOf(IUnknown* any) const = 0;
  // The element's type (ElementConstants numbering), -1 when it cannot be read.
  virtual LONG TypeOf(IUnknown* element) const = 0;
  virtual tk::com::ComPtr<IUnknown> OwnerOf(IUnknown* element) const = 0;
  // Lock option bits; 0 when they cannot be read.
  virtual LONG LockOptionsOf(IUnknown* element) const = 0;
  // FBD connection (type 15): the element it leads to; LAD connection
  // (type 21): the element on its right. Null for anything else.
  virtual tk::com::ComPtr<IUnknown> ConnectionTarget(IUnknown* connection) const = 0;
  // The LAD neighbour of an element in a direction, null when there is none.
  virtual tk::com::ComPtr<IUnknown> Neighbour(IUnknown* element, LadLink link) const = 0;
  // An online state (0 undefined, 1 active, 2 inactive); -1 when it cannot
  // be read.
  virtual LONG OnlineStateOf(IUnknown* element, StateOf which) const = 0;
  // The element's online value as text (ANSI code page); empty when it has
  // none or it cannot be read.
  virtual std::string OnlineStringOf(IUnknown*) const { return {}; }

  // Operand elements. Texts are in the ANSI code page (one byte a
  // character); an operand that cannot be read gives empty texts and false
  // flags.
  virtual std::string OperandText(IUnknown* operand, bool symbolic) const = 0;
  virtual bool OperandFlagOf(IUnknown* operand, OperandFlag flag) const = 0;
  virtual std::string FormalNameOf(IUnknown* operand) const = 0;
  // Sets the operand's text; false when the operand refused it.
  virtual bool SetOperandText(IUnknown* operand, const std::string& text) const = 0;
  // Whether the operand is the operator of the element that owns it.
  virtual bool IsOwnersOperator(IUnknown* operand) const = 0;
};

// The version-3 family of the condition model's type library.
class CElementAccess3 final : public IElementAccess {
 public:
  tk::com::ComPtr<IUnknown> ElementOf(IUnknown* any) const override;
  LONG TypeOf(IUnknown* element) const override;
  tk::com::ComPtr<IUnknown> OwnerOf(IUnknown* element) const override;
  LONG LockOptionsOf(IUnknown* element) const override;
  tk::com::ComPtr<IUnknown> ConnectionTarget(IUnknown* connection) const override;
  tk::com::ComPtr<IUnknown> Neighbour(IUnknown* element, LadLink link) const override;
  LONG OnlineStateOf(IUnknown* element, StateOf which) const override;
  std::string OnlineStringOf(IUnknown* element) const override;
  std::string OperandText(IUnknown* operand, bool symbolic) const override;
  bool OperandFlagOf(IUnknown* operand, OperandFlag flag) const override;
  std::string FormalNameOf(IUnknown* operand) const override;
  bool SetOperandText(IUnknown* operand, const std::string& text) const override;
  bool IsOwnersOperator(IUnknown* operand) const override;
  // One process-wide instance (stateless, never destroyed).
  static const CElementAccess3& Instance();
};

}  // namespace pel
