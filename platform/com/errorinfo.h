// Error information per thread: a server that fails a call describes the
// failure in an error object (SetErrorInfo); the caller takes it with
// GetErrorInfo. The slot is shared by every library in the process.
#pragma once

#include <string_view>

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

struct IErrorInfo : IUnknown {
  TK_COM_INTERFACE(IErrorInfo, IUnknown, "{1CF2B120-547D-101B-8E65-08002B2BD119}")
  virtual HRESULT GetGUID(GUID* pGUID) = 0;
  virtual HRESULT GetSource(BSTR* pBstrSource) = 0;
  virtual HRESULT GetDescription(BSTR* pBstrDescription) = 0;
  virtual HRESULT GetHelpFile(BSTR* pBstrHelpFile) = 0;
  virtual HRESULT GetHelpContext(DWORD* pdwHelpContext) = 0;
};

struct ICreateErrorInfo : IUnknown {
  TK_COM_INTERFACE(ICreateErrorInfo, IUnknown, "{22F03340-547D-101B-8E65-08002B2BD119}")
  virtual HRESULT SetGUID(REFGUID rguid) = 0;
  virtual HRESULT SetSource(LPOLESTR szSource) = 0;
  virtual HRESULT SetDescription(LPOLESTR szDescription) = 0;
  virtual HRESULT SetHelpFile(LPOLESTR szHelpFile) = 0;
  virtual HRESULT SetHelpContext(DWORD dwHelpContext) = 0;
};

struct ISupportErrorInfo : IUnknown {
  TK_COM_INTERFACE(ISupportErrorInfo, IUnknown, "{DF0B3D60-548F-101B-8E65-08002B2BD119}")
  // S_OK when the interface `riid` sets error information on failure.
  virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;
};

// Replaces this thread's error object (null clears it). `dwReserved` must be 0.
HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo);
// Hands this thread's error object over and clears the slot; S_FALSE and null
// when there is none.
HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo);
// A new, empty error object.
HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo);

namespace tk::com {

// Sets this thread's error object (source = the ProgID registered for `clsid`,
// else its GUID text; interface `iid`; `description` in UTF-8) and returns
// `hr`, so that a method can end with `return ReportError(...)`.
HRESULT ReportError(REFCLSID clsid, std::string_view description, REFIID iid = GUID_NULL,
                    HRESULT hr = E_FAIL) noexcept;
// Same with the source text given.
HRESULT ReportErrorFrom(std::string_view source, std::string_view description,
                        REFIID iid = GUID_NULL, HRESULT hr = E_FAIL) noexcept;

}  // namespace tk::com
