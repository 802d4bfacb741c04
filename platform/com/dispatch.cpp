#include "platform/com/dispatch.h"

#include <new>
#include <string>

#include "platform/base/codepage.h"
#include "platform/com/com_ptr.h"
#include "platform/com/guard.h"

namespace tk::com {

namespace detail {

bool DispNameEquals(std::string_view a, std::string_view b) { return tk::AnsiCompareNoCase(a, b) == 0; }

std::string OleToUtf8(const OLECHAR* text) {
  return text ? tk::Utf16ToUtf8(std::u16string_view(text)) : std::string();
}

namespace {

// Fills *excep from an error object.
void FillExcepInfo(IErrorInfo* info, HRESULT hr, EXCEPINFO* excep) {
  *excep = EXCEPINFO{};
  excep->scode = hr;
  info->GetSource(&excep->bstrSource);
  info->GetDescription(&excep->bstrDescription);
  info->GetHelpFile(&excep->bstrHelpFile);
  info->GetHelpContext(&excep->dwHelpContext);
}

// A failed handler: with error information and somewhere to put it, the
// caller gets EXCEPINFO and DISP_E_EXCEPTION; else the plain result (the error
// information stays for GetErrorInfo).
HRESULT HandlerFailure(HRESULT hr, EXCEPINFO* excep) {
  ComPtr<IErrorInfo> info;
  GetErrorInfo(0, &info);
  if (!info) return hr;
  if (!excep) {
    SetErrorInfo(0, info.Get());
    return hr;
  }
  FillExcepInfo(info.Get(), hr, excep);
  return DISP_E_EXCEPTION;
}

HRESULT ConvertArgument(const VARIANT& src, VARTYPE type, Variant* out) {
  HRESULT hr = VariantCopyInd(out, &src);
  if (FAILED(hr)) return hr == E_OUTOFMEMORY ? hr : DISP_E_TYPEMISMATCH;
  if (type == VT_VARIANT || out->vt == type) return S_OK;
  hr = out->ChangeType(type);
  if (FAILED(hr)) return hr == DISP_E_OVERFLOW || hr == E_OUTOFMEMORY ? hr : DISP_E_TYPEMISMATCH;
  return S_OK;
}

}  // namespace

HRESULT RunDispatchCall(std::span<const VARTYPE> types, std::size_t optional, WORD kind,
                        DISPPARAMS* p, VARIANT* result, EXCEPINFO* excep, UINT* argErr,
                        const std::function<HRESULT(DispCall&)>& handler) noexcept {
  const bool put = (kind & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  if (result) VariantInit(result);
  if (p->cArgs < p->cNamedArgs || (p->cArgs && !p->rgvarg) ||
      (p->cNamedArgs && !p->rgdispidNamedArgs)) {
    return E_INVALIDARG;
  }
  if (put) {
    if (p->cNamedArgs != 1 || p->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) return DISP_E_PARAMNOTFOUND;
  } else if (p->cNamedArgs != 0) {
    return DISP_E_NONAMEDARGS;
  }
  const std::size_t positional = p->cArgs - p->cNamedArgs;
  const std::size_t declared = types.size() - (put && !types.empty() ? 1 : 0);
  const std::size_t required = optional < declared ? declared - optional : 0;
  if (positional > declared || positional < required) return DISP_E_BADPARAMCOUNT;

  try {
    DispCall call;
    call.params = p;
    call.args.resize(declared + (put ? 1 : 0));
    for (std::size_t i = 0; i < declared; ++i) {
      if (i >= positional) {
        call.args[i] = Variant::Error(DISP_E_PARAMNOTFOUND);
        continue;
      }
      const UINT index = p->cArgs - 1 - static_cast<UINT>(i);
      const VARIANT& arg = p->rgvarg[index];
      HRESULT hr;
      if (DispCall::IsMissing(arg)) {
        hr = i < required ? DISP_E_PARAMNOTOPTIONAL : S_OK;
        if (SUCCEEDED(hr)) call.args[i] = Variant::Error(DISP_E_PARAMNOTFOUND);
      } else {
        hr = ConvertArgument(arg, types[i], &call.args[i]);
      }
      if (FAILED(hr)) {
        if (argErr) *argErr = index;
        return hr;
      }
    }
    if (put) {
      const VARTYPE type = types.empty() ? VARTYPE{VT_VARIANT} : types.back();
      const HRESULT hr = ConvertArgument(p->rgvarg[0], type, &call.args.back());
      if (FAILED(hr)) {
        if (argErr) *argErr = 0;
        return hr;
      }
    }

    SetErrorInfo(0, nullptr);  // only what the handler reports counts
    const HRESULT hr = CallGuardedFrom("", GUID_NULL, [&] { return handler(call); });
    if (FAILED(hr)) return HandlerFailure(hr, excep);
    if (result && !put) call.result.Detach(result);
    return hr;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

}  // namespace detail

HRESULT GetDispId(IDispatch* object, std::string_view name, DISPID* id) {
  if (!object || !id) return E_POINTER;
  *id = DISPID_UNKNOWN;
  std::u16string wide = tk::Utf8ToUtf16(name);
  LPOLESTR names[] = {wide.data()};
  return object->GetIDsOfNames(IID_NULL, names, 1, 0, id);
}

HRESULT InvokeDispatch(IDispatch* object, DISPID id, WORD flags, const std::vector<Variant>& args,
                       Variant* result) {
  if (!object) return E_POINTER;
  const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  if (put && args.empty()) return E_INVALIDARG;
  // Shallow copies in reverse order; the callee does not take ownership.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS params{reversed.data(), put ? &putId : nullptr, static_cast<UINT>(reversed.size()),
                    put ? 1u : 0u};
  EXCEPINFO excep{};
  UINT argErr = 0;
  VARIANT out;
  VariantInit(&out);
  HRESULT hr = object->Invoke(id, IID_NULL, 0, flags, &params, result ? &out : nullptr, &excep, &argErr);
  if (result) result->Attach(&out);
  if (hr == DISP_E_EXCEPTION) {
    if (excep.pfnDeferredFillIn) excep.pfnDeferredFillIn(&excep);
    const HRESULT code = FAILED(excep.scode) ? excep.scode : DISP_E_EXCEPTION;
    ComPtr<ICreateErrorInfo> create;
    if (SUCCEEDED(CreateErrorInfo(&create))) {
      create->SetSource(excep.bstrSource);
      create->SetDescription(excep.bstrDescription);
      create->SetHelpFile(excep.bstrHelpFile);
      create->SetHelpContext(excep.dwHelpContext);
      SetErrorInfo(0, create.As<IErrorInfo>().Get());
    }
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
    hr = code;
  }
  return hr;
}

HRESULT CallMethod(IDispatch* object, std::string_view name, const std::vector<Variant>& args,
                   Variant* result) {
  DISPID id;
  const HRESULT hr = GetDispId(object, name, &id);
  if (FAILED(hr)) return hr;
  return InvokeDispatch(object, id, DISPATCH_METHOD, args, result);
}

HRESULT GetProperty(IDispatch* object, std::string_view name, Variant* result) {
  DISPID id;
  const HRESULT hr = GetDispId(object, name, &id);
  if (FAILED(hr)) return hr;
  return InvokeDispatch(object, id, DISPATCH_PROPERTYGET, {}, result);
}

HRESULT PutProperty(IDispatch* object, std::string_view name, const Variant& value) {
  DISPID id;
  const HRESULT hr = GetDispId(object, name, &id);
  if (FAILED(hr)) return hr;
  return InvokeDispatch(object, id, DISPATCH_PROPERTYPUT, {value}, nullptr);
}

}  // namespace tk::com
