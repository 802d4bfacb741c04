#include "platform/com/errorinfo.h"

#include <string>

#include "platform/com/activation.h"
#include "platform/com/com_ptr.h"
#include "platform/com/rt/process_state.h"

HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo) {
  if (dwReserved != 0) return E_INVALIDARG;
  if (perrinfo) perrinfo->AddRef();
  if (IErrorInfo* old = tk::com::rt::ExchangeThreadErrorInfo(perrinfo)) old->Release();
  return S_OK;
}

HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo) {
  if (!pperrinfo) return E_POINTER;
  *pperrinfo = nullptr;
  if (dwReserved != 0) return E_INVALIDARG;
  *pperrinfo = tk::com::rt::ExchangeThreadErrorInfo(nullptr);
  return *pperrinfo ? S_OK : S_FALSE;
}

HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo) {
  return tk::com::rt::NewErrorInfo(pperrinfo);
}

namespace tk::com {

HRESULT ReportErrorFrom(std::string_view source, std::string_view description, REFIID iid,
                        HRESULT hr) noexcept {
  try {
    ComPtr<ICreateErrorInfo> create;
    if (FAILED(CreateErrorInfo(&create))) return hr;
    Bstr src(source);
    Bstr desc(description);
    create->SetGUID(iid);
    create->SetSource(src.Get());
    create->SetDescription(desc.Get());
    ComPtr<IErrorInfo> info = create.As<IErrorInfo>();
    SetErrorInfo(0, info.Get());
  } catch (...) {
    // out of memory: the caller still gets its result
  }
  return hr;
}

HRESULT ReportError(REFCLSID clsid, std::string_view description, REFIID iid,
                    HRESULT hr) noexcept {
  try {
    std::string source;
    if (FAILED(ProgIdFromClsid(clsid, &source))) source = GuidToString(clsid);
    return ReportErrorFrom(source, description, iid, hr);
  } catch (...) {
    return hr;
  }
}

}  // namespace tk::com
