// A small embedded control for the hosting tests: it paints its ambient
// background with a figure in its foreground colour, fires Click(x, y) on a
// left click, takes the Return key and passes other keys to its container.
// It draws into any DC (IViewObject), keeps a number as its state
// (IPersistStreamInit: "TKTC" and the number, little-endian) and, windowless,
// takes drops of CF_TEXT.
#pragma once

#include <string>

#include "platform/ui/ole_control.h"

constexpr CLSID CLSID_TestControl = tk::com::MakeGuid("{4E7C2A10-3B5D-4F61-9A0E-7C18D2B4E301}");
constexpr const char* kTestControlProgId = "TkTest.Control.1";
// The same control without a window: the container draws it and passes it the mouse.
constexpr CLSID CLSID_TestWindowlessControl = tk::com::MakeGuid("{4E7C2A10-3B5D-4F61-9A0E-7C18D2B4E304}");
constexpr IID DIID_TestControlEvents = tk::com::MakeGuid("{4E7C2A10-3B5D-4F61-9A0E-7C18D2B4E302}");
constexpr DISPID DISPID_TESTCONTROL_CLICK = 1;

// What the test reads back from the control.
struct ITestControl : IUnknown {
  TK_COM_INTERFACE(ITestControl, IUnknown, "{4E7C2A10-3B5D-4F61-9A0E-7C18D2B4E303}")
  virtual COLORREF BackColor() = 0;
  virtual COLORREF ForeColor() = 0;
  virtual BOOL UserMode() = 0;
  virtual HWND Window() = 0;
  virtual int KeysTaken() = 0;
  virtual CRect Position() = 0;
  virtual int State() = 0;
  virtual void SetState(int value) = 0;  // marks the state changed
  virtual DWORD LastTargetDeviceSize() = 0;  // of the last IViewObject::Draw (0: none)
  virtual std::string Dropped() = 0;        // the text of the last drop
  virtual int DragLeaves() = 0;
};

// A windowless operand control: it activates through IOleInPlaceSiteWindowless,
// shows one operand text and, on a left click, takes the focus and the
// capture, scrolls itself into view when part of it lies outside the
// container's window (IOleInPlaceSite::Scroll), and edits its operand in an
// edit window made by its site: Return keeps the text (and reports the
// property change), Escape drops it. It keeps the operand as the property
// "Operand" (IPersistPropertyBag).
constexpr CLSID CLSID_TestOperandControl = tk::com::MakeGuid("{4E7C2A10-3B5D-4F61-9A0E-7C18D2B4E305}");
constexpr DISPID DISPID_TESTOPERAND = 7;

struct ITestOperandControl : IUnknown {
  TK_COM_INTERFACE(ITestOperandControl, IUnknown, "{4E7C2A10-3B5D-4F61-9A0E-7C18D2B4E306}")
  virtual std::string Operand() = 0;
  virtual HWND Editor() = 0;  // 0 while no edit runs
  virtual int MouseMessages() = 0;  // mouse messages it got
  virtual BOOL ActivatedWindowless() = 0;
  // Draws a marker through the site's DC outside painting; the site's answer.
  virtual HRESULT DrawMarker(DWORD flags) = 0;
};
