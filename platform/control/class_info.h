// The type information a control gives of its class (IProvideClassInfo):
// a small object per described type that answers its attributes (class id,
// kind), its name, the interfaces a class names with their flags and the
// type information of each; every other question is not answered
// (E_NOTIMPL).
#pragma once

#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/type_info.h"

namespace tk::control {

// One described type.
struct TypeDescription {
  struct Implemented {
    const TypeDescription* type;  // kept as long as the description
    int flags;                    // IMPLTYPEFLAG_
  };
  GUID guid;
  TYPEKIND kind;
  std::string name;
  WORD majorVersion = 1;
  WORD minorVersion = 0;
  // For a class: the interfaces it names, in their order.
  std::vector<Implemented> implemented;
};

// The type information of `type`; the description must outlive the object
// (a table that is never destroyed).
HRESULT CreateTypeInfo(const TypeDescription& type, ITypeInfo** out);

}  // namespace tk::control
