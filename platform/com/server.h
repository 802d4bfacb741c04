// In-process servers: a shared library that serves COM classes.
//
//   static const tk::com::ServerClass kClasses[] = {
//       {CLSID_Calc, "Tk.Calc.1", "Tk.Calc", "Calculator", &tk::com::CreateComObjectFor<Calc>},
//   };
//   TK_COM_SERVER_ENTRY_POINTS(kClasses)
//
// defines DllGetClassObject, DllCanUnloadNow, DllRegisterServer and
// DllUnregisterServer with C linkage. The library may be unloaded while no
// object of it (including class objects) lives and no LockServer lock is held.
//
// Registration writes, under HKEY_CLASSES_ROOT:
//   CLSID\{clsid}                           (default) = description
//   CLSID\{clsid}\InprocServer32            (default) = this library's absolute path,
//                                           ThreadingModel = "Apartment"
//   CLSID\{clsid}\ProgID                    (default) = ProgID
//   CLSID\{clsid}\VersionIndependentProgID  (default) = version-independent ProgID
//   <ProgID>                                (default) = description; \CLSID = {clsid}
//   <version-independent ProgID>            (default) = description; \CLSID = {clsid};
//                                           \CurVer = ProgID
// Unregistration removes exactly these keys (a ProgID only while it still
// names this class; a key that has gained other sub-keys stays).
#pragma once

#include <span>

#include "platform/com/activation.h"
#include "platform/com/object.h"

namespace tk::com {

struct ServerClass {
  CLSID clsid;
  const char* progId;                    // may be null
  const char* versionIndependentProgId;  // may be null
  const char* description;
  CreatorFn create;
};

HRESULT ServerGetClassObject(std::span<const ServerClass> classes, REFCLSID clsid, REFIID riid,
                             void** ppv) noexcept;
HRESULT ServerCanUnloadNow() noexcept;
// `addressInLibrary`: any address inside the server library (finds its path).
HRESULT ServerRegister(std::span<const ServerClass> classes, const void* addressInLibrary) noexcept;
HRESULT ServerUnregister(std::span<const ServerClass> classes) noexcept;

// Keys of a class beyond what the class table writes (a control's
// Programmable, Control, MiscStatus, ...), below CLSID\{clsid}: the sub-key
// and its default text (null: none); "%MODULE%" in a text stands for the
// library's path. Registration writes them in their order; unregistration
// removes them in the reverse order, and answers SELFREG_E_CLASS when one
// stays (another product keeps keys below it).
struct ServerClassKey {
  const char* subkey;
  const char* text;
};
HRESULT ServerRegisterKeys(REFCLSID clsid, std::span<const ServerClassKey> keys,
                           const void* addressInLibrary) noexcept;
HRESULT ServerUnregisterKeys(REFCLSID clsid, std::span<const ServerClassKey> keys) noexcept;

// Keeps the server library that holds `addressInLibrary` loaded for the life
// of the process. A server with process-wide tables (catalogues, lookup
// tables) calls it before it makes them: they are never destroyed, neither at
// exit nor when the library would be unloaded, so the library must stay.
// DllCanUnloadNow still answers whether objects live; unloading then only
// drops the runtime's handle.
void PinServerLibrary(const void* addressInLibrary) noexcept;

}  // namespace tk::com

#define TK_COM_SERVER_ENTRY_POINTS(classes) TK_COM_SERVER_ENTRY_POINTS_IMPL(classes, false)
// For a server with process-wide tables: the library stays loaded once it
// has served a class (PinServerLibrary).
#define TK_COM_PINNED_SERVER_ENTRY_POINTS(classes) TK_COM_SERVER_ENTRY_POINTS_IMPL(classes, true)

#define TK_COM_SERVER_ENTRY_POINTS_IMPL(classes, pinned)                                       \
  extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(                 \
      REFCLSID rclsid, REFIID riid, void** ppv) {                                              \
    if (pinned) ::tk::com::PinServerLibrary(reinterpret_cast<const void*>(&DllGetClassObject)); \
    return ::tk::com::ServerGetClassObject(classes, rclsid, riid, ppv);                        \
  }                                                                                            \
  extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {                \
    return ::tk::com::ServerCanUnloadNow();                                                    \
  }                                                                                            \
  extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {              \
    return ::tk::com::ServerRegister(classes, reinterpret_cast<const void*>(&DllGetClassObject)); \
  }                                                                                            \
  extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {            \
    return ::tk::com::ServerUnregister(classes);                                               \
  }
