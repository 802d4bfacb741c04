#include "platform/com/guard.h"

#include <exception>
#include <new>
#include <stdexcept>

#include "platform/base/not_built.h"
#include "platform/com/activation.h"
#include "platform/com/guid.h"

namespace tk::com {

namespace {

struct Classified {
  HRESULT hr;
  const char* description;  // lives as long as the exception being handled
};

// Must run inside a catch handler.
Classified ClassifyCurrent() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return {E_OUTOFMEMORY, "Out of memory"};
  } catch (const CNotBuiltError& e) {
    return {E_NOTIMPL, e.what()};
  } catch (const std::logic_error& e) {
    return {E_UNEXPECTED, e.what()};
  } catch (const std::exception& e) {
    return {E_FAIL, e.what()};
  } catch (...) {
    return {E_UNEXPECTED, "Unexpected exception"};
  }
}

}  // namespace

HRESULT ReportCurrentExceptionFrom(std::string_view source, REFIID iid) noexcept {
  const Classified c = ClassifyCurrent();
  return ReportErrorFrom(source, c.description, iid, c.hr);
}

HRESULT ReportCurrentException(REFCLSID clsid, REFIID iid) noexcept {
  const Classified c = ClassifyCurrent();
  return ReportError(clsid, c.description, iid, c.hr);
}

}  // namespace tk::com
