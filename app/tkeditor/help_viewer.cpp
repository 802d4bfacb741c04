#include "app/tkeditor/help_viewer.h"

#include "platform/com/activation.h"

bool ShowHelpTopic(const std::string& compiledHelpFile, const std::string& topic) {
  // Made on first use and kept for the rest of the run; a failed attempt is
  // tried again at the next request.
  static IHelpViewer* viewer = nullptr;
  try {
    if (!viewer) {
      CLSID clsid{};
      if (FAILED(tk::com::ClsidFromString(kHelpViewerClsid, &clsid))) return false;
      if (FAILED(tk::com::CreateInstance(
              clsid, &viewer, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER))) {
        viewer = nullptr;
        return false;
      }
    }
    BSTR text = tk::com::Utf8ToBstr(compiledHelpFile + "::" + topic);
    const HRESULT hr = viewer->ShowTopic(text);
    SysFreeString(text);
    return SUCCEEDED(hr);
  } catch (...) {
    return false;
  }
}
