// What the tests of the control over the condition server's conditions
// share: the server registered in the program's temporary registry, and a
// view that hosts controls.
#pragma once

#include <dlfcn.h>

#include <string>
#include <vector>

#include "platform/ui/control_host.h"
#include "platform/ui/drag_drop.h"
#include "platform/ui/scroll_view.h"
#include "tests/ui/gui_test.h"

namespace real_condition_support {

// Registers the condition server (the control module is registered for the
// whole program).
inline HRESULT RegisterConditionServer() {
  void* lib = ::dlopen(PELMODEL_SERVER, RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) return E_FAIL;
  auto reg = reinterpret_cast<HRESULT (*)()>(::dlsym(lib, "DllRegisterServer"));
  const HRESULT hr = reg != nullptr ? reg() : E_FAIL;
  ::dlclose(lib);
  return hr;
}

class HostView : public CScrollView {
 public:
  HostView() : controls(this) {}
  void OnDraw(CDC* dc) override { controls.DrawControls(dc); }
  CControlContainer controls;
};

// Offers `text` as CF_TEXT in a drag's data.
inline void OfferText(COleDataObject& data, const std::string& text) {
  data.SetOffered(CF_TEXT);
  std::vector<BYTE> bytes(text.begin(), text.end());
  bytes.push_back(0);
  data.SetData(CF_TEXT, bytes);
}

// A frame whose view of the given size hosts controls; the controls go
// before the frame.
template <int Width, int Height>
class ControlsInView : public WithFrame {
 protected:
  void SetUp() override {
    WithFrame::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(view.Create(&frame, CRect(0, 0, Width, Height), WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST));
    Pump();
  }
  void TearDown() override {
    if (!IsSkipped()) view.controls.DestroyAllControls();
    WithFrame::TearDown();
  }
  HostView view;
};

}  // namespace real_condition_support
