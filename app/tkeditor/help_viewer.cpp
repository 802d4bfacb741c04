/*
 * Turns help requests into calls on one shared COM object. A request fetches the object, passes
 * its text as a BSTR, frees that BSTR and reduces the HRESULT to a bool; an exception on the way
 * also ends as false. ReleaseHelpViewer gives the object up at shutdown.
 */
#include "app/tkeditor/help_viewer.h"

#include "platform/com/activation.h"

namespace {

// The help object: made on first use and kept until shutdown releases it;
// a failed attempt is tried again at the next request.
IHelpViewer* g_viewer = nullptr;

IHelpViewer* HelpViewer() {
  IHelpViewer*& viewer = g_viewer;
  if (!viewer) {
    CLSID clsid{};
    if (FAILED(tk::com::ClsidFromString(kHelpViewerClsid, &clsid))) return nullptr;
    // The reference lets CreateInstance fill the shared pointer itself, so a failure has to set it
    // back to null.
    if (FAILED(tk::com::CreateInstance(clsid, &viewer,
                                       CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER)))
      viewer = nullptr;
  }
  return viewer;
}

}  // namespace

bool ShowHelpTopic(const std::string& compiledHelpFile, const std::string& topic) {
  try {
    IHelpViewer* viewer = HelpViewer();
    if (!viewer) return false;
    // "tkapphela.chm" and "Title.htm" go out as "tkapphela.chm::Title.htm".
    BSTR text = tk::com::Utf8ToBstr(compiledHelpFile + "::" + topic);
    const HRESULT hr = viewer->ShowTopic(text);
    SysFreeString(text);
    return SUCCEEDED(hr);
  } catch (...) {
    return false;
  }
}

bool ShowHelpContext(const std::string& compiledHelpFile, DWORD context) {
  try {
    IHelpViewer* viewer = HelpViewer();
    if (!viewer) return false;
    BSTR file = tk::com::Utf8ToBstr(compiledHelpFile);
    const HRESULT hr = viewer->ShowContext(file, context);
    SysFreeString(file);
    return SUCCEEDED(hr);
  } catch (...) {
    return false;
  }
}

bool ShowHelpOnHelp(const std::string& compiledHelpFile) {
  try {
    IHelpViewer* viewer = HelpViewer();
    if (!viewer) return false;
    BSTR file = tk::com::Utf8ToBstr(compiledHelpFile);
    const HRESULT hr = viewer->ShowHelpOnHelp(file);
    SysFreeString(file);
    return SUCCEEDED(hr);
  } catch (...) {
    return false;
  }
}

void ReleaseHelpViewer() {
  if (g_viewer) g_viewer->Release();
  // Null makes the next request create a new object and a second release do nothing.
  g_viewer = nullptr;
}
