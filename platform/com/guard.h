// The guard every COM method of our servers runs its body in: no C++
// exception leaves a COM method.
//
//   HRESULT Calc::Add(LONG a, LONG b, LONG* sum) {
//     return tk::com::CallGuarded(CLSID_Calc, ICalc::iid, [&]() -> HRESULT {
//       ...
//     });
//   }
//
// An exception thrown by the body becomes a failure result, and this
// thread's error information says what happened (source: the ProgID
// registered for the class, else its GUID text; GUID: the interface):
//   std::bad_alloc             E_OUTOFMEMORY
//   CNotBuiltError             E_NOTIMPL (an operation not built yet)
//   std::logic_error           E_UNEXPECTED (a fault of the server)
//   any other std::exception   E_FAIL
//   anything else              E_UNEXPECTED
// The description is the exception's what() text. What the body had changed
// before it threw stays changed; the object itself goes on answering calls.
#pragma once

#include <string_view>
#include <utility>

#include "platform/com/errorinfo.h"

namespace tk::com {

// Sets the error information for the exception being handled and returns
// its result. Call only inside a catch handler.
HRESULT ReportCurrentException(REFCLSID clsid, REFIID iid) noexcept;
// Same with the source text given.
HRESULT ReportCurrentExceptionFrom(std::string_view source, REFIID iid) noexcept;

template <class F>
HRESULT CallGuarded(REFCLSID clsid, REFIID iid, F&& body) noexcept {
  try {
    return std::forward<F>(body)();
  } catch (...) {
    return ReportCurrentException(clsid, iid);
  }
}

template <class F>
HRESULT CallGuardedFrom(std::string_view source, REFIID iid, F&& body) noexcept {
  try {
    return std::forward<F>(body)();
  } catch (...) {
    return ReportCurrentExceptionFrom(source, iid);
  }
}

}  // namespace tk::com
