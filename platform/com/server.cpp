/*
 * Keeps the registry entries of a COM server library and hands out its class objects, working from
 * the ServerClass table the caller passes in. Registration finds the library's path from an
 * address inside it, then writes the CLSID keys and the ProgID keys that point back at them.
 * Unregistration walks the same names and deletes sub-keys before their parents. The registry
 * functions turn exceptions into SELFREG_E_CLASS, because they are noexcept and build strings that
 * may throw.
 */
#include "platform/com/server.h"

#include <dlfcn.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/com/classes_root.h"
#include "platform/registry/registry.h"

namespace tk::com {

namespace {

// Null passes because both ProgIDs of a ServerClass are optional, so callers still need their own
// null test before using the pointer.
bool IsValidProgId(const char* progId) { return !progId || detail::IsValidProgId(progId); }

bool SetValue(const std::string& subkey, const char* name, const std::string& value) {
  return detail::WriteClassesRootString(subkey, name, value);
}

// Deletes one key; a key that is gone already is fine. A key with sub-keys of
// someone else's is left (the registry refuses to delete it).
void DeleteKey(const std::string& subkey) { RegDeleteKey(HKEY_CLASSES_ROOT, subkey.c_str()); }

// Removes a ProgID key and its CLSID / CurVer sub-keys while it names `clsidText`.
void RemoveProgId(const char* progId, const std::string& clsidText) {
  if (!progId || !IsValidProgId(progId)) return;
  const std::string base(progId);
  // The owner is read before anything is deleted. When the CLSID value cannot be read, removal
  // goes on, which also clears a ProgID key whose registration stopped before that value was
  // written.
  const std::optional<std::string> owner = detail::ReadClassesRootString(base + "\\CLSID");
  if (owner && *owner != clsidText) return;  // taken over by another class since
  // Sub-keys go first, since the registry refuses to delete a key that still has some.
  DeleteKey(base + "\\CurVer");
  DeleteKey(base + "\\CLSID");
  DeleteKey(base);
}

void UnregisterClass(const ServerClass& c) {
  const std::string clsidText = GuidToString(c.clsid);
  const std::string base = "CLSID\\" + clsidText;
  // The ProgIDs are handled before the CLSID branch, and each is checked against this class by its
  // own CLSID value.
  RemoveProgId(c.versionIndependentProgId, clsidText);
  RemoveProgId(c.progId, clsidText);
  DeleteKey(base + "\\InprocServer32");
  DeleteKey(base + "\\ProgID");
  DeleteKey(base + "\\VersionIndependentProgID");
  DeleteKey(base);
}

// Returns false at the first write that fails and leaves the earlier keys in place; ServerRegister
// then undoes them through UnregisterClass. Both ProgIDs are checked before the first write.
bool RegisterClass(const ServerClass& c, const std::string& path) {
  if (!IsValidProgId(c.progId) || !IsValidProgId(c.versionIndependentProgId)) return false;
  const std::string clsidText = GuidToString(c.clsid);
  const std::string base = "CLSID\\" + clsidText;
  const std::string description = c.description ? c.description : "";
  bool ok = SetValue(base, nullptr, description) &&
            SetValue(base + "\\InprocServer32", nullptr, path) &&
            SetValue(base + "\\InprocServer32", "ThreadingModel", "Apartment");
  if (ok && c.progId) {
    ok = SetValue(base + "\\ProgID", nullptr, c.progId) && SetValue(c.progId, nullptr, description) &&
         SetValue(std::string(c.progId) + "\\CLSID", nullptr, clsidText);
  }
  if (ok && c.versionIndependentProgId) {
    const std::string vi(c.versionIndependentProgId);
    ok = SetValue(base + "\\VersionIndependentProgID", nullptr, vi) && SetValue(vi, nullptr, description) &&
         SetValue(vi + "\\CLSID", nullptr, clsidText);
    // CurVer leads from the version-independent name to the versioned one, for example from
    // Tk.Calc to Tk.Calc.1. It is left out when both names are equal, as the key would then point
    // at itself.
    if (ok && c.progId && vi != c.progId) ok = SetValue(vi + "\\CurVer", nullptr, c.progId);
  }
  return ok;
}

}  // namespace

HRESULT ServerGetClassObject(std::span<const ServerClass> classes, REFCLSID clsid, REFIID riid,
                             void** ppv) noexcept {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // The first entry with a matching CLSID decides the result, even if creating its factory fails.
  for (const ServerClass& c : classes) {
    if (c.clsid != clsid) continue;
    ComPtr<IClassFactory> factory;
    const HRESULT hr = CreateClassFactory(c.create, &factory);
    if (FAILED(hr)) return hr;
    // QueryInterface takes the caller's reference. The local ComPtr drops its own on return, so a
    // factory that lacks riid goes away here.
    return factory->QueryInterface(riid, ppv);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

// S_FALSE is a success code too, so a caller must compare with S_OK and not use SUCCEEDED.
HRESULT ServerCanUnloadNow() noexcept { return detail::ModuleLockCount() == 0 ? S_OK : S_FALSE; }

namespace {

// The absolute path of the library that holds an address; empty when unknown.
std::string LibraryPathOf(const void* addressInLibrary) {
  Dl_info info{};
  if (!::dladdr(addressInLibrary, &info) || !info.dli_fname || !*info.dli_fname) return {};
  // The loader may report a relative name, which is resolved against the current directory at the
  // time of the call. Normalizing works on the text only and does not follow symbolic links.
  return std::filesystem::absolute(info.dli_fname).lexically_normal().string();
}

}  // namespace

HRESULT ServerRegister(std::span<const ServerClass> classes, const void* addressInLibrary) noexcept {
  try {
    const std::string path = LibraryPathOf(addressInLibrary);
    if (path.empty()) return SELFREG_E_CLASS;
    for (const ServerClass& c : classes) {
      // Classes earlier in the table stay registered when a later one fails.
      if (!RegisterClass(c, path)) {
        UnregisterClass(c);  // no half-registered class
        return SELFREG_E_CLASS;
      }
    }
    return S_OK;
  } catch (...) {
    return SELFREG_E_CLASS;
  }
}

HRESULT ServerRegisterKeys(REFCLSID clsid, std::span<const ServerClassKey> keys,
                           const void* addressInLibrary) noexcept {
  try {
    const std::string path = LibraryPathOf(addressInLibrary);
    if (path.empty()) return SELFREG_E_CLASS;
    const std::string base = "CLSID\\" + GuidToString(clsid) + "\\";
    for (const ServerClassKey& k : keys) {
      std::string text = k.text ? k.text : "";
      // Replaces the first %MODULE% only; 8 is the length of that marker. With the path /opt/a.so,
      // "%MODULE%, 1" becomes "/opt/a.so, 1".
      if (const std::size_t at = text.find("%MODULE%"); at != std::string::npos) text.replace(at, 8, path);
      HKEY key = nullptr;
      // The key is created even when it has no text, because its mere presence can be the
      // information.
      if (RegCreateKeyEx(HKEY_CLASSES_ROOT, (base + k.subkey).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                         KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return SELFREG_E_CLASS;
      RegCloseKey(key);
      if (k.text && !detail::WriteClassesRootString(base + k.subkey, nullptr, text)) return SELFREG_E_CLASS;
    }
    return S_OK;
  } catch (...) {
    return SELFREG_E_CLASS;
  }
}

HRESULT ServerUnregisterKeys(REFCLSID clsid, std::span<const ServerClassKey> keys) noexcept {
  try {
    const std::string base = "CLSID\\" + GuidToString(clsid) + "\\";
    HRESULT result = S_OK;
    // A table lists a parent before its children, so going backwards empties each parent before
    // its turn.
    for (auto k = keys.rbegin(); k != keys.rend(); ++k) {
      const LONG rc = RegDeleteKey(HKEY_CLASSES_ROOT, (base + k->subkey).c_str());
      // A missing key counts as removed, so a second run succeeds. Another failure is remembered,
      // but the loop goes on to delete what it can.
      if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) result = SELFREG_E_CLASS;
    }
    return result;
  } catch (...) {
    return SELFREG_E_CLASS;
  }
}

HRESULT ServerUnregister(std::span<const ServerClass> classes) noexcept {
  try {
    for (const ServerClass& c : classes) UnregisterClass(c);
    return S_OK;
  } catch (...) {
    return SELFREG_E_CLASS;
  }
}

// Does nothing if the library cannot be found from the address. Repeated calls are harmless:
// RTLD_NODELETE stays in force after dlclose, which only gives back the reference this dlopen
// took.
void PinServerLibrary(const void* addressInLibrary) noexcept {
  Dl_info info{};
  if (!::dladdr(addressInLibrary, &info) || !info.dli_fname || !*info.dli_fname) return;
  // Loaded already: this only marks the library as never unloaded.
  if (void* h = ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) ::dlclose(h);
}

}  // namespace tk::com
