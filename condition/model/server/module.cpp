// The condition server's entry points and its class table.
#include <new>
#include <string>

#include "condition/model/com/check_strings.h"
#include "condition/model/com/cond_server.h"
#include "condition/model/com/zem_object_types.h"
#include "condition/model/document/condition.h"
#include "condition/model/include/cond_server_interfaces.h"
#include "condition/model/include/zem_types.h"
#include "condition/model/module/module_state.h"
#include "platform/com/activation.h"
#include "platform/com/errorinfo.h"
#include "platform/com/server.h"
#include "platform/registry/registry.h"

namespace {

// Gives the class table a plain function to point at; with noexcept, an exception from Create ends
// the process instead of unwinding into the COM caller.
HRESULT CreateCondition3(REFIID riid, void** ppv) noexcept { return zem::CCondition::Create(riid, ppv); }

// Class lookup, registration and unregistration all read this one table, so a class added here
// takes part in all three. The extra Programmable and TypeLib keys are not driven by it and are
// handled by name below.
const tk::com::ServerClass kClasses[] = {
    {CLSID_Condition3, kProgIdCondition3, kViProgIdCondition3, "Condition3 Class", &CreateCondition3},
    {CLSID_ZemCheckStrings3, kProgIdZemCheckStrings3, kViProgIdZemCheckStrings3, "ZemCheckStrings3 Class",
     &zem::CZemCheckStrings::Create},
    {CLSID_ZemObjectTypes, kProgIdZemObjectTypes, kViProgIdZemObjectTypes, "ZemObjectTypes Class",
     &zem::CZemObjectTypes::Create},
    // The earlier condition family over the same condition model.
    {condserver::CLSID_Condition, condserver::kProgIdCondition, condserver::kViProgIdCondition, "Condition Class",
     &zem::CCondServer::Create},
    {condserver::CLSID_CheckStrings, condserver::kProgIdCheckStrings, condserver::kViProgIdCheckStrings,
     "CheckStrings Class", &zem::CCondCheckStrings::Create},
};

std::string ClsidKey(REFCLSID clsid) { return "CLSID\\" + tk::com::GuidToString(clsid); }

// Creates or opens a key under HKEY_CLASSES_ROOT. A null value leaves just the key, which is how
// Programmable is written; a null name with a value sets the key's default value. Returns the
// first registry error met.
LONG WriteKey(const std::string& subkey, const char* name, const std::string* value) {
  HKEY key = nullptr;
  LONG rc =
      RegCreateKeyEx(HKEY_CLASSES_ROOT, subkey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  if (value) {
    // The size of a REG_SZ value counts the terminating NUL, so a text of 38 characters is stored
    // as 39 bytes.
    rc = RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value->c_str()),
                       static_cast<DWORD>(value->size() + 1));
  }
  RegCloseKey(key);
  return rc;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid,
                                                                            void** ppv) {
  // The catalogue and the other tables of the module live as long as the
  // process; so does the module.
  tk::com::PinServerLibrary(reinterpret_cast<const void*>(&DllGetClassObject));
  try {
    // Runs on every request but returns early once its flag is set, so later requests cost little
    // more than a lock.
    zem::ModuleFirstCall();
  } catch (...) {
    // Without a language resource the built-in texts serve.
  }
  return tk::com::ServerGetClassObject(kClasses, rclsid, riid, ppv);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  const HRESULT hr = tk::com::ServerCanUnloadNow();
  // The language resource is dropped on S_OK alone, as a server still in use may need its texts. A
  // later DllGetClassObject loads it again.
  if (hr == S_OK) zem::ModuleCanUnload();
  return hr;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  // The table's own entries go in first, then the extra keys below the same CLSID keys. An early
  // return does not take back keys already written.
  HRESULT hr = tk::com::ServerRegister(kClasses, reinterpret_cast<const void*>(&DllGetClassObject));
  if (FAILED(hr)) return hr;
  try {
    // Condition3 and ZemCheckStrings3 are programmable; ZemObjectTypes names
    // its type library instead.
    for (REFCLSID clsid : {CLSID_Condition3, CLSID_ZemCheckStrings3}) {
      if (WriteKey(ClsidKey(clsid) + "\\Programmable", nullptr, nullptr) != ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    }
    const std::string typeLib = tk::com::GuidToString(LIBID_ZemObjectTypesTypeLib);
    if (WriteKey(ClsidKey(CLSID_ZemObjectTypes) + "\\TypeLib", nullptr, &typeLib) != ERROR_SUCCESS) {
      return SELFREG_E_CLASS;
    }
  } catch (...) {
    // Building the key strings can throw, and no exception may leave a C entry point, so each one
    // is turned into this code.
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
  try {
    // Subkeys go before the class keys above them, since RegDeleteKey refuses a key that still has
    // subkeys.
    for (REFCLSID clsid : {CLSID_Condition3, CLSID_ZemCheckStrings3}) {
      // The result is ignored, so a key that is already gone does not stop the rest of the
      // removal.
      RegDeleteKey(HKEY_CLASSES_ROOT, (ClsidKey(clsid) + "\\Programmable").c_str());
    }
    RegDeleteKey(HKEY_CLASSES_ROOT, (ClsidKey(CLSID_ZemObjectTypes) + "\\TypeLib").c_str());
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  return tk::com::ServerUnregister(kClasses);
}
