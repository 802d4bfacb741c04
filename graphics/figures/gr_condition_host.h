// What a condition figure needs of the view that hosts its condition
// control: the view hands these down to the figures it lays out; the
// hosting in views/ implements them.
#pragma once

#include <vector>

#include "condition/control2/include/zem_ocx_events.h"
#include "platform/base/geometry.h"
#include "platform/base/types.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

class CDC;
class CGrCondition;
class CTqCondition;
struct IUnknown;

// Gives a hosted control its current rectangle, in the view's logical units.
class IProvidePosition {
 public:
  virtual void ProvidePosition(RECT* rect) = 0;

 protected:
  ~IProvidePosition() = default;
};

// The figure of a condition listens to its control through the control's
// vtable event interface _IZemOcxEvents2 (zem_ocx_events.h, shared with
// the control).

// One condition control hosted windowless in a view, as its figure drives
// it. Every call answers the control's HRESULT; without a control (its
// creation failed) they answer E_FAIL and change nothing.
class IConditionControl {
 public:
  // The control object (no reference added); null when creation failed.
  virtual IUnknown* GetControlUnknown() const = 0;
  // Whether the control lives in a windowless site of the view's container.
  virtual BOOL HasSite() const = 0;
  virtual void SetPositionProvider(IProvidePosition* provider) = 0;
  // Places the control at a rectangle of the view's client area (device units).
  virtual void SetWindowPos(const CRect& device) = 0;
  // Draws the control into `dc` at its position provider's rectangle.
  virtual void Draw(CDC* dc) = 0;
  // Whether the control is the one with the keyboard focus in its view.
  virtual BOOL IsFocusControl() const = 0;

  // The control's natural size and giving it one, in 0.01 mm.
  virtual HRESULT GetExtent(SIZE* himetric) = 0;
  virtual HRESULT SetExtent(SIZE himetric) = 0;
  // Its events (the vtable event interface): connects `sink`.
  virtual HRESULT AdviseEvents(IUnknown* sink, DWORD* cookie) = 0;
  virtual HRESULT UnadviseEvents(DWORD cookie) = 0;

  // The control's members, by name.
  virtual HRESULT ConnectionDistY(LONG* value) = 0;
  virtual HRESULT ToolTipMessage(LONG x, LONG y, tk::com::Variant* text) = 0;
  virtual HRESULT DoCommand(LONG id) = 0;
  virtual HRESULT CanDoCommand(LONG id, VARIANT_BOOL* can) = 0;
  virtual HRESULT SelectElement(const tk::com::Variant& element) = 0;
  virtual HRESULT SelectedElements(tk::com::Variant* elements) = 0;
  virtual HRESULT SelectedOperands(tk::com::Variant* operands) = 0;
  virtual HRESULT EditBox(LONG* hwnd) = 0;
  virtual HRESULT Edit() = 0;
  virtual HRESULT FinishEditing(BOOL keepChanges) = 0;
  virtual HRESULT EditedOperandId(LONG* id, BOOL* ok) = 0;
  virtual HRESULT SelectElementsInRect(LONG left, LONG top, LONG right, LONG bottom, LONG combine, LONG state) = 0;
  virtual HRESULT VerticalCutNear(LONG position, LONG* cut) = 0;
  virtual HRESULT HorizontalCutNear(LONG position, LONG* cut) = 0;

 protected:
  ~IConditionControl() = default;
};

// The view that hosts the condition controls, as a condition figure reaches it.
class IConditionControlHost {
 public:
  // The view's control for the condition (from its control cache; made
  // when the condition has none yet); null when the view has no control
  // for it.
  virtual IConditionControl* GetOrCreateControl(CTqCondition* condition, int x, int y) = 0;
  // Registers the control with the drawing settings and gives it them.
  virtual void ApplyDrawSettings(IConditionControl* control) = 0;
  // A logical point of the view in device units of its client area.
  virtual CPoint LogicalToDevice(CPoint logical) = 0;
  // The view has a control container (a window that hosts controls).
  virtual BOOL HasControlContainer() const = 0;
  // The view drops its active control.
  virtual void DropActiveControl() = 0;
  // Starts the view's rubber band at a point of its client area.
  virtual void StartRubberBand(CPoint point) = 0;
  // Sends a message to a window of the view (a control's operand edit box).
  virtual LRESULT SendWindowMessage(LONG hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // The figure's control opened its operand edit box: the view watches
  // the typing in it for undo.
  virtual void OnOperandEditBegun(CGrCondition* figure, LONG hwnd) {}

 protected:
  ~IConditionControlHost() = default;
};
