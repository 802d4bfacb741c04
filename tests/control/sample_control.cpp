// The sample counter as an in-process server module on the control base.
#include "tests/control/sample_control.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/control/control_base.h"
#include "platform/draw/gdi_objects.h"

namespace {

class CSampleCounter : public tk::control::CControl<ISampleCounter> {
 public:
  explicit CSampleCounter(tk::control::ControlKind kind = tk::control::ControlKind::windowed)
      : CControl(kind == tk::control::ControlKind::windowed ? CLSID_SampleCounter : CLSID_SampleWindowlessCounter,
                 DIID_SampleCounterEvents, kind) {}

  // ---- drawing, messages, state: all a control class writes
  void OnDraw(CDC& dc, const CRect& bounds) override {
    dc.FillSolidRect(&bounds, AmbientBackColor());
    dc.SetMapMode(MM_TEXT);
    dc.SelectObject(&pen_);
    dc.SelectObject(&brush_);
    dc.SetTextColor(AmbientForeColor());
    dc.SetBkMode(TRANSPARENT);
    dc.IntersectClipRect(&bounds);
    const int length = std::min(bounds.Width(), count_ * kSampleBarStep);
    if (length > 0) dc.Rectangle(bounds.left, bounds.top, bounds.left + length, bounds.top + bounds.Height() / 2);
  }
  bool OnMessage(UINT message, WPARAM, LPARAM lParam, LRESULT& result) override {
    if (message != WM_LBUTTONDOWN) return false;
    Bump();
    FireEvent(DISPID_SAMPLE_CLICKED,
              {tk::com::Variant(count_), tk::com::Variant(GET_X_LPARAM(lParam)), tk::com::Variant(GET_Y_LPARAM(lParam))});
    result = 0;
    return true;
  }
  bool OnKey(const MSG& msg) override {
    if (msg.message != WM_KEYDOWN || msg.wParam != VK_SPACE) return false;
    Bump();
    return true;
  }
  HRESULT SaveState(std::vector<BYTE>& bytes) override {
    const auto v = static_cast<std::uint32_t>(count_);
    bytes = {'T', 'K', 'S', 'C', static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
             static_cast<BYTE>(v >> 24)};
    return S_OK;
  }
  HRESULT LoadState(const std::vector<BYTE>& b) override {
    if (b.size() != 8 || std::memcmp(b.data(), "TKSC", 4) != 0) return E_FAIL;
    const std::uint32_t v = b[4] | (b[5] << 8) | (b[6] << 16) | (static_cast<std::uint32_t>(b[7]) << 24);
    if (v > 1000000) return E_FAIL;
    count_ = static_cast<int>(v);
    return S_OK;
  }
  void InitState() override { count_ = 0; }
  void OnAmbientChanged(DISPID) override {
    pen_.DeleteObject();
    pen_.CreatePen(PS_SOLID, 3, AmbientForeColor());
  }

  // ---- ISampleCounter
  int Count() override { return count_; }
  void SetCount(int count) override {
    count_ = count;
    SetModified();
    Invalidate();
  }
  HWND ControlWindow() override { return Window(); }
  COLORREF BackColor() override { return AmbientBackColor(); }
  std::string Font() override { return AmbientFont(); }

 private:
  void Bump() {
    ++count_;
    SetModified();
    Invalidate();
  }

  int count_ = -1;  // before InitNew or Load
  CPen pen_{PS_SOLID, 3, RGB(0, 0, 0)};
  CBrush brush_{RGB(0, 128, 255)};
};

HRESULT CreateWindowless(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  tk::com::ComPtr<CSampleCounter> control;
  const HRESULT hr = tk::com::CreateComObject(&control, tk::control::ControlKind::windowless);
  return FAILED(hr) ? hr : control->QueryInterface(riid, ppv);
}

const tk::com::ServerClass kClasses[] = {
    {CLSID_SampleCounter, kSampleCounterProgId, "TkSample.Counter", "Sample counter control",
     &tk::com::CreateComObjectFor<CSampleCounter>},
    {CLSID_SampleWindowlessCounter, "TkSample.WindowlessCounter.1", "TkSample.WindowlessCounter",
     "Sample counter control without a window", &CreateWindowless},
};

}  // namespace

TK_COM_SERVER_ENTRY_POINTS(kClasses)
