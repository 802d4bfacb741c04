// What the tests of the control over the condition server's conditions
// share: the server registered in the program's temporary registry, and a
// view that hosts controls.
#pragma once

#include <dlfcn.h>

#include <string>
#include <vector>

#include "condition/control2/include/zem_ocx_interfaces.h"
#include "condition/model/include/cond_server_interfaces.h"
#include "platform/draw/targets.h"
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

// The version-2 control made by class id inside a view of type `View` (a
// scroll view whose `controls` container hosts it), over the condition
// "M1.0 (=) := E1.0 AND E1.1" of the condition server in LAD.
template <class View>
class LadControlIn : public WithFrame {
 protected:
  void SetUp() override {
    WithFrame::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(RegisterConditionServer(), S_OK);
    ASSERT_TRUE(view.Create(&frame, CRect(0, 0, 480, 360), WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST));
    Pump();
    ASSERT_EQ(tk::com::CreateInstance(condserver::CLSID_Condition, &condition), S_OK);
    ASSERT_EQ(condition->SetBoolString(0, tk::com::Bstr("M1.0 (=) := E1.0 AND E1.1")), S_OK);
    ASSERT_EQ(condition->put_Language(condserver::condKop), S_OK);
    ASSERT_EQ(view.controls.CreateControl(CLSID_ZemOcx2, kRect, 1), S_OK);
    control = view.controls.template GetControlInterface<IZemOcx2>(1);
    ASSERT_TRUE(control);
    tk::com::ComPtr<IDispatch> object;
    ASSERT_EQ(condition.As(&object), S_OK);
    ASSERT_EQ(control->putref_Condition(object.Get()), S_OK);
  }
  void TearDown() override {
    if (control) control->putref_Condition(nullptr);
    control.Reset();
    if (!IsSkipped()) view.controls.DestroyAllControls();
    WithFrame::TearDown();
  }
  // Where an operand text is drawn.
  CPoint TextAt(const std::string& wanted) {
    CRecordingDC dc;
    EXPECT_EQ(view.controls.DrawControlTo(1, &dc, kRect), S_OK);
    for (const DrawRecord& rec : dc.Records())
      if (rec.op == "drawtext" && rec.args.size() >= 4 && rec.text == wanted)
        return CRect(rec.args[0], rec.args[1], rec.args[2], rec.args[3]).CenterPoint();
    ADD_FAILURE() << wanted;
    return CPoint(-1, -1);
  }
  void Click(CPoint at) {
    view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  }
  // The running in-place editor; 0 for none.
  HWND Editor() {
    LONG box = 0;
    EXPECT_EQ(control->get_EditBox(&box), S_OK);
    return static_cast<HWND>(box);
  }

  static constexpr CRect kRect{10, 10, 470, 200};
  View view;
  tk::com::ComPtr<condserver::ICondition> condition;
  tk::com::ComPtr<IZemOcx2> control;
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
