// The entry points of the version-3 condition control module: its class
// table (the control and its two property pages) and the registration of
// their key trees under HKEY_CLASSES_ROOT.
#include <optional>
#include <string>
#include <vector>

#include "condition/common/control_module.h"
#include "condition/common/control_pages.h"
#include "condition/control3/include/zem_ocx3_interfaces.h"
#include "condition/control3/zem_ocx3.h"
#include "platform/com/activation.h"
#include "platform/com/server.h"
#include "platform/registry/registry.h"

namespace {

using pelctl::CLSID_Z9ZEMOCX3PPG;
using pelctl::CLSID_Z9ZEMOCX3PPG2;
using pelctl::CLSID_ZemOcx3;

HRESULT ServeDefaultPage(REFIID riid, void** ppv) { return pel::CreateDefaultPage(riid, ppv); }

HRESULT ServePresentationPage(REFIID riid, void** ppv) {
  return pel::CreatePresentationPage(pelctl::PresentationPageRanges(), false, riid, ppv);
}

const tk::com::ServerClass kClasses[] = {
    {CLSID_ZemOcx3, pelctl::kProgIdZemOcx3, pelctl::kViProgIdZemOcx3, "Velumar Condition Control 3",
     &tk::com::CreateComObjectFor<pelctl::CZemOcx>},
    {CLSID_Z9ZEMOCX3PPG, pelctl::kProgIdPage1, pelctl::kViProgIdPage1,
     "Velumar Condition Control 3 PropertyPage", &ServeDefaultPage},
    {CLSID_Z9ZEMOCX3PPG2, pelctl::kProgIdPage2, pelctl::kViProgIdPage2,
     "Velumar Condition Control 3 Presentation PropertyPage", &ServePresentationPage},
};

// One key of the control's script beyond what the class table writes.
struct ScriptKey {
  std::string path;  // below HKEY_CLASSES_ROOT
  std::optional<std::string> text;  // default value; none: no value
  bool removeFirst;  // the key and its subtree go before it is written
};

std::vector<ScriptKey> ControlScript() {
  const std::string base = "CLSID\\" + tk::com::GuidToString(CLSID_ZemOcx3);
  const std::string typelib = tk::com::GuidToString(pelctl::LIBID_pelctlLib);
  return {
      {base + "\\Programmable", std::nullopt, true},
      {base + "\\Control", std::nullopt, true},
      {base + "\\Insertable", std::nullopt, true},
      {base + "\\ToolboxBitmap32", std::nullopt, true},  // its text is written with the module's path
      {base + "\\MiscStatus", "0", false},
      {base + "\\MiscStatus\\1", "131473", false},
      {base + "\\TypeLib", typelib, false},
      {base + "\\Version", "1.0", false},
      {base + "\\Verb", std::nullopt, false},
      {base + "\\Verb\\0", "&Properties, 0, 2", false},
      {"CLSID\\" + tk::com::GuidToString(CLSID_Z9ZEMOCX3PPG) + "\\Programmable", std::nullopt, true},
      {"CLSID\\" + tk::com::GuidToString(CLSID_Z9ZEMOCX3PPG2) + "\\Programmable", std::nullopt, true},
  };
}

using pel::DeleteClassesTree;
using pel::WriteClassesKey;

std::string ModulePath() {
  HKEY key = nullptr;
  const std::string path = "CLSID\\" + tk::com::GuidToString(CLSID_ZemOcx3) + "\\InprocServer32";
  char buffer[4096] = {};
  DWORD size = sizeof buffer - 1;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  const LONG rc = RegQueryValueEx(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? std::string(buffer) : std::string();
}

}  // namespace

PEL_CONTROL_CLASS_OBJECT_ENTRY_POINTS(kClasses)

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  try {
    for (const tk::com::ServerClass& c : kClasses)
      if (DeleteClassesTree("CLSID\\" + tk::com::GuidToString(c.clsid)) != ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    if (const HRESULT hr =
            tk::com::ServerRegister(kClasses, reinterpret_cast<const void*>(&DllGetClassObject));
        FAILED(hr))
      return hr;
    const std::string module = ModulePath();
    for (const ScriptKey& key : ControlScript()) {
      if (key.removeFirst && DeleteClassesTree(key.path) != ERROR_SUCCESS) return SELFREG_E_CLASS;
      const bool bitmap = key.path.ends_with("\\ToolboxBitmap32");
      const std::string bitmapText = module + ", 1";
      const char* text = bitmap ? bitmapText.c_str() : key.text ? key.text->c_str() : nullptr;
      if (!WriteClassesKey(key.path, text)) return SELFREG_E_CLASS;
    }
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

// Removes what registration wrote. A key that cannot be removed (another
// product keeps keys below it, the store refuses) is reported instead of
// being passed over as removed; the rest is removed all the same.
extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
  try {
    HRESULT result = S_OK;
    const std::vector<ScriptKey> script = ControlScript();
    for (auto it = script.rbegin(); it != script.rend(); ++it)
      if (DeleteClassesTree(it->path) != ERROR_SUCCESS) result = SELFREG_E_CLASS;
    tk::com::ServerUnregister(kClasses);
    for (const tk::com::ServerClass& c : kClasses) {
      HKEY key = nullptr;
      const std::string path = "CLSID\\" + tk::com::GuidToString(c.clsid);
      if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        RegCloseKey(key);
        result = SELFREG_E_CLASS;  // left behind
      }
    }
    return result;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}
