/*
 * Drives the host's operand dialog through late-bound dispatch calls. Create makes the object or
 * answers null; each later call overwrites m_last with its own result, so a caller that cares has
 * to read LastResult after each step.
 */
#include "app/doc/host_dialog.h"

#include "platform/com/activation.h"
#include "platform/com/safearray.h"

using tk::com::Variant;

std::unique_ptr<HostDialog> HostDialog::Create(const char* fallbackClsid) {
  CLSID clsid{};
  tk::com::ComPtr<IDispatch> object;
  if (SUCCEEDED(tk::com::ClsidFromProgId(kProgId, &clsid)))
    tk::com::CreateInstance(clsid, &object, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER);
  // Also tried when the ProgID is registered but its object could not be made; only an in-process
  // server is accepted here.
  if (!object && fallbackClsid && SUCCEEDED(tk::com::ClsidFromString(fallbackClsid, &clsid)))
    tk::com::CreateInstance(clsid, &object, CLSCTX_INPROC_SERVER);
  if (!object) return nullptr;
  return std::make_unique<HostDialog>(object.Get());
}

void HostDialog::SetFlags(HAUTOBJ symbolTable) {
  LONG flags = symbolTable ? static_cast<LONG>(AUTGetObjectID(symbolTable)) : 0;
  Variant value;
  value.vt = VT_BYREF | VT_I4;
  value.plVal = &flags;
  m_last = tk::com::InvokeDispatch(m_object.Get(), kFlags, DISPATCH_PROPERTYPUT, {value});
}

void HostDialog::SetItem(long item, const std::vector<std::string>& names) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(names.size()));
  if (!array) {
    m_last = E_OUTOFMEMORY;
    return;
  }
  for (LONG i = 0; i < static_cast<LONG>(names.size()); ++i) {
    tk::com::Bstr name(names[static_cast<std::size_t>(i)]);
    // SafeArrayPutElement stores its own copy of the string, so `name` may go at the end of each
    // pass.
    SafeArrayPutElement(array, &i, name.Get());
  }
  Variant list;
  list.vt = VT_ARRAY | VT_BSTR;
  list.parray = array;
  Variant byRef;
  byRef.vt = VT_BYREF | VT_VARIANT;
  // This variant only points at `list`, which therefore has to outlive the call.
  byRef.pvarVal = &list;
  m_last = tk::com::InvokeDispatch(m_object.Get(), kItem, DISPATCH_PROPERTYPUT,
                                   {Variant(static_cast<int>(item)), byRef});
}

void HostDialog::Show() { m_last = tk::com::InvokeDispatch(m_object.Get(), kShow, DISPATCH_METHOD, {}); }

void HostDialog::SetText(const std::string& text) {
  m_last = tk::com::InvokeDispatch(m_object.Get(), kText, DISPATCH_PROPERTYPUT, {Variant(text)});
}
