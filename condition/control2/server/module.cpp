// The entry points of the condition control module and its class table.
#include <string>

#include "condition/control2/zem_ocx.h"
#include "platform/com/activation.h"
#include "platform/com/server.h"
#include "platform/registry/registry.h"

namespace {

const tk::com::ServerClass kClasses[] = {
    {CLSID_ZemOcx, kProgIdZemOcx, kViProgIdZemOcx, "ZemOcx Class", &pellegacy::CZemOcx::CreateVersion1},
    {CLSID_ZemOcx2, kProgIdZemOcx2, kViProgIdZemOcx, "ZemOcx2 Class", &pellegacy::CZemOcx::CreateVersion2},
};

// Writes a key with a default text (null: none) below HKEY_CLASSES_ROOT.
bool WriteKey(const std::string& path, const char* text, const char* valueName = nullptr) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  bool ok = true;
  if (text != nullptr)
    ok = RegSetValueEx(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                       static_cast<DWORD>(std::char_traits<char>::length(text) + 1)) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

// The control keys beside what the class table registers.
bool RegisterControl(REFCLSID clsid) {
  const std::string base = "CLSID\\" + tk::com::GuidToString(clsid);
  const std::string typelib = tk::com::GuidToString(LIBID_pellegacyLib);
  return WriteKey(base + "\\Programmable", nullptr) && WriteKey(base + "\\Control", nullptr) &&
         WriteKey(base + "\\Insertable", nullptr) && WriteKey(base + "\\MiscStatus", "0") &&
         WriteKey(base + "\\MiscStatus\\1", "131473") && WriteKey(base + "\\TypeLib", typelib.c_str()) &&
         WriteKey(base + "\\Version", "1.0") && WriteKey(base + "\\Verb\\0", "&Properties, 0, 2");
}

void UnregisterControl(REFCLSID clsid) {
  const std::string base = "CLSID\\" + tk::com::GuidToString(clsid);
  for (const char* sub : {"\\Programmable", "\\Control", "\\Insertable", "\\MiscStatus\\1", "\\MiscStatus",
                          "\\TypeLib", "\\Version", "\\Verb\\0", "\\Verb"})
    RegDeleteKey(HKEY_CLASSES_ROOT, (base + sub).c_str());
}

}  // namespace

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
    // The version-independent ProgID names the version-2 class.
    if (!WriteKey(std::string(kViProgIdZemOcx) + "\\CurVer", kProgIdZemOcx2) ||
        !WriteKey(std::string(kViProgIdZemOcx) + "\\CLSID", tk::com::GuidToString(CLSID_ZemOcx2).c_str()) ||
        !RegisterControl(CLSID_ZemOcx) || !RegisterControl(CLSID_ZemOcx2))
      return SELFREG_E_CLASS;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
  try {
    UnregisterControl(CLSID_ZemOcx);
    UnregisterControl(CLSID_ZemOcx2);
  } catch (...) {
    // Unregistration answers S_OK whatever is left.
  }
  tk::com::ServerUnregister(kClasses);
  return S_OK;
}
