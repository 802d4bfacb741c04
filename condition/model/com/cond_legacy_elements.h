// The elements of a condition as the earlier condition family shows them
// (cond_legacy_interfaces.h): one object of the family stands for one
// element of the Condition3 network behind an earlier condition object, as
// long as anyone holds it, so that callers that compare elements by COM
// identity find the same object again. The objects read the network
// through Condition3's own element interfaces, and the edits they offer
// (remove, insert, operand text) run as Condition3's commands, so that
// undo and the condition's events see them.
#pragma once

#include <memory>
#include <unordered_map>

#include "condition/model/include/cond_legacy_interfaces.h"
#include "condition/model/include/zem_interfaces.h"
#include "platform/com/com_ptr.h"

namespace zem {

class CElement;
class CLegacyElement;

class CLegacyElements : public std::enable_shared_from_this<CLegacyElements> {
 public:
  explicit CLegacyElements(ICondition3* condition) : condition_(condition) {}
  CLegacyElements(const CLegacyElements&) = delete;
  CLegacyElements& operator=(const CLegacyElements&) = delete;

  // The family's object standing for the Condition3 element `inner` (any
  // of its interfaces), handed out as `riid`: S_FALSE and null for a null
  // element; E_NOINTERFACE when the element is not one of this server's
  // or its kind has no such interface.
  HRESULT Hand(IUnknown* inner, REFIID riid, void** out);
  template <class I>
  HRESULT Hand(IUnknown* inner, I** out) {
    return Hand(inner, I::iid, reinterpret_cast<void**>(out));
  }

  // The Condition3 element behind an object of the family (any of its
  // interfaces); null for foreign objects and null.
  static CElement* Behind(IUnknown* legacy);

  // A selection of the family (VT_EMPTY, VT_DISPATCH or VT_UNKNOWN of one
  // element, or a one-dimensional array of them, VT_ARRAY|VT_DISPATCH,
  // VT_ARRAY|VT_UNKNOWN or VT_ARRAY|VT_VARIANT) as Condition3 takes it:
  // VT_ARRAY|VT_UNKNOWN of the elements behind, in the given order.
  // E_INVALIDARG for other types and for entries that are not elements of
  // this family.
  static HRESULT ToInner(const VARIANT& selection, VARIANT* inner);

  ICondition3* Condition() const { return condition_.Get(); }

 private:
  friend class CLegacyElement;
  void Forget(CElement* element) { faces_.erase(element); }

  tk::com::ComPtr<ICondition3> condition_;
  // Lookup only; never walked.
  std::unordered_map<CElement*, CLegacyElement*> faces_;
};

// The family's type (ElementConstants of cond_legacy_interfaces.h) of a
// Condition3 element: its base type, with a contact's or FBD input's
// negation, and the target as LAD coil or FBD assignment. Kinds the family
// does not know are pel2::zemUndefinedElement.
LONG LegacyTypeOf(CElement* element);

// The Condition3 insert command for a family element type passed to an
// element's insert operations; -1 for types that cannot be inserted.
LONG InsertCommandOf(LONG legacyType);

// The family's clipboard actions (pel2::IClipboardActions) of `owner`, an
// object of the family, over the Condition3 clipboard actions of `inner`
// (the condition or element behind it): a tear-off that answers every
// other interface through `owner`. Selections and elements go both ways
// through `table`; data and data objects pass unchanged. E_NOINTERFACE
// when `inner` has no clipboard actions.
HRESULT HandLegacyClipboard(IUnknown* owner, IUnknown* inner, std::shared_ptr<CLegacyElements> table,
                            void** out);

}  // namespace zem
