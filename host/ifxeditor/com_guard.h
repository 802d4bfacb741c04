// The guard every COM method of the block-interface editor server runs its
// body in (tk::com::CallGuarded, with the editor's class as the source of the
// error information): no exception leaves a method of the server.
#pragma once

#include <utility>

#include "host/ifxeditor/ifxeditor.h"
#include "platform/com/guard.h"

namespace tk::ifx {

template <class F>
HRESULT Guarded(REFIID iid, F&& body) noexcept {
  return com::CallGuarded(CLSID_IfxEditor, iid, std::forward<F>(body));
}

}  // namespace tk::ifx
