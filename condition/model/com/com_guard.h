// The guard every COM method of the condition server runs its body in
// (tk::com::CallGuarded, with the server's class as the source of the error
// information): no exception leaves a method of the server.
#pragma once

#include <utility>

#include "condition/model/include/zem_types.h"
#include "platform/com/guard.h"

namespace zem {

template <class F>
HRESULT Guarded(REFIID iid, F&& body) noexcept {
  return tk::com::CallGuarded(CLSID_Condition3, iid, std::forward<F>(body));
}

}  // namespace zem
