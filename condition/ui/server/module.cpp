// The condition UI library's entry points and its class table.
#include <string>

#include "condition/ui/include/pelui_interfaces.h"
#include "condition/ui/op_set.h"
#include "condition/ui/property_propagator.h"
#include "condition/ui/ui_manager.h"
#include "platform/com/activation.h"
#include "platform/com/server.h"
#include "platform/registry/registry.h"

namespace {

// Class lookup, registration and unregistration all read this table, so a class is added to the
// library by adding its row here.
const tk::com::ServerClass kClasses[] = {
    {CLSID_PropertyPropagator, kProgIdPropertyPropagator, kViProgIdPropertyPropagator,
     "PropertyPropagator Class", &pelui::CPropertyPropagator::Create},
    {CLSID_OpSet, kProgIdOpSet, kViProgIdOpSet, "OpSet Class", &pelui::COpSet::Create},
    {CLSID_UIManager, kProgIdUIManager, kViProgIdUIManager, "UIManager Class", &pelui::CUIManager::Create},
};

// Registering and unregistering both build the path here, so the key that one creates is the key
// the other deletes.
std::string ProgrammableKey(REFCLSID clsid) {
  return "CLSID\\" + tk::com::GuidToString(clsid) + "\\Programmable";
}

}  // namespace

// The library keeps no process-wide tables: it may be unloaded once no
// object of it lives.
extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid,
                                                                            void** ppv) {
  return tk::com::ServerGetClassObject(kClasses, rclsid, riid, ppv);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return tk::com::ServerCanUnloadNow();
}

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  const HRESULT hr = tk::com::ServerRegister(kClasses, reinterpret_cast<const void*>(&DllGetClassObject));
  if (FAILED(hr)) return hr;
  try {
    // The key holds no values; its presence is the whole entry. A failure midway leaves the keys
    // of earlier rows in place.
    for (const tk::com::ServerClass& entry : kClasses) {
      HKEY key = nullptr;
      if (RegCreateKeyEx(HKEY_CLASSES_ROOT, ProgrammableKey(entry.clsid).c_str(), 0, nullptr, 0, KEY_WRITE,
                         nullptr, &key, nullptr) != ERROR_SUCCESS)
        return SELFREG_E_CLASS;
      RegCloseKey(key);
    }
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
  // These subkeys go before ServerUnregister runs, since RegDeleteKey by its Windows contract does
  // not delete a key that still has subkeys. Its result is not looked at, so a key that is already
  // missing does not stop the rest.
  try {
    for (const tk::com::ServerClass& entry : kClasses)
      RegDeleteKey(HKEY_CLASSES_ROOT, ProgrammableKey(entry.clsid).c_str());
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  return tk::com::ServerUnregister(kClasses);
}
