// The entry points of the condition control module and its class table.
#include <string>

#include "condition/common/control_module.h"
#include "condition/common/control_pages.h"
#include "condition/control2/zem_ocx.h"
#include "platform/com/activation.h"
#include "platform/com/server.h"
#include "platform/registry/registry.h"

namespace {

HRESULT ServeDefaultPage(REFIID riid, void** ppv) { return pel::CreateDefaultPage(riid, ppv); }

HRESULT ServePresentationPage(REFIID riid, void** ppv) {
  return pel::CreatePresentationPage(pellegacy::PresentationPageRanges(), true, riid, ppv);
}

// Both control classes carry the same version-independent ProgID; DllRegisterServer settles
// afterwards that it names version 2. A class added here is registered and unregistered with the
// others.
const tk::com::ServerClass kClasses[] = {
    {CLSID_ZemOcx, kProgIdZemOcx, kViProgIdZemOcx, "ZemOcx Class", &pellegacy::CZemOcx::CreateVersion1},
    {CLSID_ZemOcx2, kProgIdZemOcx2, kViProgIdZemOcx, "ZemOcx2 Class", &pellegacy::CZemOcx::CreateVersion2},
    {CLSID_Z9ZEMOCXPPG, "Korvath.Z9ZEMPPG.1", "Korvath.Z9ZEMPPG", "Z9ZEMOCXPPG Class", &ServeDefaultPage},
    {CLSID_Z9ZEMOCXPPG2, "Korvath.Z9ZEMPPG2.1.1", "Korvath.Z9ZEMPPG2.1", "Z9ZEMOCXPPG2 Class",
     &ServePresentationPage},
};

using pel::WriteClassesKey;

// The control keys beside what the class table registers.
bool RegisterControl(REFCLSID clsid) {
  const std::string base = "CLSID\\" + tk::com::GuidToString(clsid);
  const std::string typelib = tk::com::GuidToString(LIBID_pellegacyLib);
  // The chain stops at the first key that cannot be written; the keys written before it stay.
  return WriteClassesKey(base + "\\Programmable", nullptr) && WriteClassesKey(base + "\\Control", nullptr) &&
         WriteClassesKey(base + "\\Insertable", nullptr) && WriteClassesKey(base + "\\MiscStatus", "0") &&
         WriteClassesKey(base + "\\MiscStatus\\1", "131473") &&
         WriteClassesKey(base + "\\TypeLib", typelib.c_str()) && WriteClassesKey(base + "\\Version", "1.0") &&
         WriteClassesKey(base + "\\Verb\\0", "&Properties, 0, 2");
}

void UnregisterControl(REFCLSID clsid) {
  const std::string base = "CLSID\\" + tk::com::GuidToString(clsid);
  // RegDeleteKey does not take a key that still has subkeys, so MiscStatus\1 comes before
  // MiscStatus and Verb\0 before Verb. Results are ignored, so a missing key does not hold up the
  // rest.
  for (const char* sub : {"\\Programmable", "\\Control", "\\Insertable", "\\MiscStatus\\1", "\\MiscStatus",
                          "\\TypeLib", "\\Version", "\\Verb\\0", "\\Verb"})
    RegDeleteKey(HKEY_CLASSES_ROOT, (base + sub).c_str());
}

}  // namespace

PEL_CONTROL_CLASS_OBJECT_ENTRY_POINTS(kClasses)

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  // The class table goes first, so that the ProgID keys written below have the last word on the
  // version.
  const HRESULT hr = tk::com::ServerRegister(kClasses, reinterpret_cast<const void*>(&DllGetClassObject));
  if (FAILED(hr)) return hr;
  try {
    // The version-independent ProgID names the version-2 class.
    if (!WriteClassesKey(std::string(kViProgIdZemOcx) + "\\CurVer", kProgIdZemOcx2) ||
        !WriteClassesKey(std::string(kViProgIdZemOcx) + "\\CLSID",
                         tk::com::GuidToString(CLSID_ZemOcx2).c_str()) ||
        !RegisterControl(CLSID_ZemOcx) || !RegisterControl(CLSID_ZemOcx2))
      return SELFREG_E_CLASS;
  } catch (...) {
    // Building the key names can throw, and no exception may leave a C entry point.
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// Takes the control's own subkeys away before ServerUnregister deals with the classes they stand
// under, the reverse of the order in which DllRegisterServer made them.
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
