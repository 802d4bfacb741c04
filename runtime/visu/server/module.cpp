// qorvisu's entry points: the control, registered as a control, and the
// stock property pages it names.
#include <array>
#include <string>

#include "platform/com/server.h"
#include "runtime/visu/stock_pages.h"
#include "runtime/visu/takro_visu.h"

namespace {

const tk::com::ServerClass kVisuClasses[] = {
    {CLSID_TakroVisu, kProgIdTakroVisu, kViProgIdTakroVisu, "TakroVisu Class",
     &tk::com::CreateComObjectFor<qor::visu::CTakroVisu>},
    // The stock pages the control names for its colours and its font.
    {CLSID_StockColorPage, nullptr, nullptr, "Color Property Page",
     &tk::com::CreateComObjectFor<qor::visu::CStockColorPage>},
    {CLSID_StockFontPage, nullptr, nullptr, "Font Property Page",
     &tk::com::CreateComObjectFor<qor::visu::CStockFontPage>},
};

// What makes the class a control for containers and their toolboxes;
// `typelib` is the type library's id as text.
std::array<tk::com::ServerClassKey, 8> VisuControlKeys(const std::string& typelib) {
  return {{{"Programmable", nullptr},
           {"Control", nullptr},
           {"Insertable", nullptr},
           {"ToolboxBitmap32", "%MODULE%, 101"},
           {"MiscStatus", "0"},
           {"MiscStatus\\1", "131473"},
           {"TypeLib", typelib.c_str()},
           {"Version", "1.0"}}};
}

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid,
                                                                            void** ppv) {
  return tk::com::ServerGetClassObject(kVisuClasses, rclsid, riid, ppv);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return tk::com::ServerCanUnloadNow();
}

extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
  const std::string typelib = tk::com::GuidToString(LIBID_qorvisuLib);
  const HRESULT keys = tk::com::ServerUnregisterKeys(CLSID_TakroVisu, VisuControlKeys(typelib));
  const HRESULT classes = tk::com::ServerUnregister(kVisuClasses);
  return FAILED(keys) ? keys : classes;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  const void* here = reinterpret_cast<const void*>(&DllGetClassObject);
  HRESULT hr = tk::com::ServerRegister(kVisuClasses, here);
  const std::string typelib = tk::com::GuidToString(LIBID_qorvisuLib);
  if (SUCCEEDED(hr)) hr = tk::com::ServerRegisterKeys(CLSID_TakroVisu, VisuControlKeys(typelib), here);
  if (FAILED(hr)) DllUnregisterServer();  // nothing half registered
  return hr;
}
