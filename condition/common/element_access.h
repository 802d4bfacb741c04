// What the figure framework asks of a condition element. The two condition
// controls show elements of two interface families; each control hands its
// figures an access object for its family. CElementAccess3 answers for the
// version-3 family (IConditionElement, IKopNavigator, IFupConnect).
#pragma once

#include "platform/base/types.h"
#include "platform/com/com_ptr.h"
#include "platform/com/unknown.h"

namespace pel {

// Directions of the LAD links between elements.
enum class LadLink { left, right, up, down };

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
  // One process-wide instance (stateless, never destroyed).
  static const CElementAccess3& Instance();
};

}  // namespace pel
