// IUnknown and the way interfaces declare their identity.
//
// Every interface is a struct deriving from exactly one other interface and
// opening with TK_COM_INTERFACE(Self, Base, "{iid}"); that gives it
// `static constexpr IID iid` (read with IidOf<I>()) and the link to its base,
// which the object helper follows so that QueryInterface also answers the
// base interfaces (IDispatch for a dual interface).
//
// Objects are only used in-process from C++: methods are ordinary virtual
// functions; an object is destroyed by its own Release, never through an
// interface pointer.
#pragma once

#include <type_traits>

#include "platform/base/types.h"
#include "platform/com/guid.h"

#define TK_COM_INTERFACE(Self_, Base_, iid_text)                 \
 public:                                                         \
  using Self = Self_;                                            \
  using Base = Base_;                                            \
  static constexpr IID iid = ::tk::com::MakeGuid(iid_text);      \
                                                                 \
 protected:                                                      \
  ~Self_() = default;                                            \
                                                                 \
 public:

struct IUnknown {
  using Self = IUnknown;
  using Base = void;
  static constexpr IID iid = tk::com::MakeGuid("{00000000-0000-0000-C000-000000000046}");

  virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;

namespace tk::com {

// True for a type that declares its own interface identity.
template <class I>
concept ComInterface = std::is_base_of_v<IUnknown, I> && std::is_same_v<typename I::Self, I>;

template <class I>
constexpr const IID& IidOf() {
  static_assert(ComInterface<I>, "interface lacks TK_COM_INTERFACE (its own iid and base)");
  return I::iid;
}

}  // namespace tk::com
