// A small control on the control base, for its tests: a counter that paints
// its ambient background with a bar in its foreground colour as long as the
// count, counts left clicks (event Clicked(count, x, y)) and the space key,
// and keeps the count as its state ("TKSC" and the count, little-endian).
// Its drawing is careless on purpose: it leaves its own pen, brush, mapping
// and colours in the DC, which the base puts back.
#pragma once

#include "platform/ui/ole_control.h"

constexpr CLSID CLSID_SampleCounter = tk::com::MakeGuid("{9A1D3C52-7B40-4E8F-A2C6-5D0E81F4B701}");
constexpr CLSID CLSID_SampleWindowlessCounter = tk::com::MakeGuid("{9A1D3C52-7B40-4E8F-A2C6-5D0E81F4B702}");
constexpr IID DIID_SampleCounterEvents = tk::com::MakeGuid("{9A1D3C52-7B40-4E8F-A2C6-5D0E81F4B703}");
constexpr const char* kSampleCounterProgId = "TkSample.Counter.1";
constexpr DISPID DISPID_SAMPLE_CLICKED = 1;
constexpr int kSampleBarStep = 10;  // pixels of bar per count

// What the tests read back from the control.
struct ISampleCounter : IUnknown {
  TK_COM_INTERFACE(ISampleCounter, IUnknown, "{9A1D3C52-7B40-4E8F-A2C6-5D0E81F4B704}")
  virtual int Count() = 0;
  virtual void SetCount(int count) = 0;  // marks the state changed
  virtual HWND ControlWindow() = 0;
  virtual COLORREF BackColor() = 0;
  virtual std::string Font() = 0;
};
