// The editor's side of the condition control: the wrappers through which a
// view creates one control per shown condition and calls it, the dispatch
// driver that pushes the drawing settings into a control, and the per-view
// cache that keeps the controls of the conditions still shown across
// relayouts.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "condition/control2/include/zem_ocx_interfaces.h"
#include "graphics/figures/gr_condition_host.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "views/hosting/ole_control_ex.h"

class CTqCondition;

// A failed call through a dispatch driver: the failing result and the
// control's error description.
class COleDispatchException : public std::runtime_error {
 public:
  COleDispatchException(HRESULT hr, DISPID member, const std::string& description);
  HRESULT GetResult() const { return m_hr; }
  DISPID GetMember() const { return m_member; }

 private:
  HRESULT m_hr;
  DISPID m_member;
};

// The window object that creates the condition control and calls its font
// and page-break members.
class CZemOcx : public CWindowlessControl {
 public:
  // Creates the control in `parent` (windowless, no persistence).
  BOOL Create(const char* windowName, DWORD style, const CRect& rect, CWnd* parent, UINT id);
  // Puts the font by reference (null: the control's own).
  HRESULT SetFont(IDispatch* font);
  // The control's nearest vertical (horizontal) cut to `position`; 0 when
  // the call fails.
  LONG GetVerticalCutNear(LONG position);
  LONG GetHorizontalCutNear(LONG position);
};

// The control wrapper the views use: it remembers the condition wrapper
// whose condition object the control edits, and is what a condition
// figure drives.
class CZemOcxEx : public CZemOcx, public IConditionControl {
 public:
  CZemOcxEx() = default;
  ~CZemOcxEx() override;

  // Stores the wrapper and puts its condition object (null when none)
  // into the control's Condition by reference.
  HRESULT SetCondition(CTqCondition* condition);
  CTqCondition* GetCondition() const { return m_condition; }

  // ---- IConditionControl
  IUnknown* GetControlUnknown() const override { return CWindowlessControl::GetControlUnknown(); }
  BOOL HasSite() const override { return GetControlSite() != nullptr; }
  void SetPositionProvider(IProvidePosition* provider) override;
  void SetWindowPos(const CRect& device) override;
  void Draw(CDC* dc) override;
  BOOL IsFocusControl() const override;
  HRESULT GetExtent(SIZE* himetric) override;
  HRESULT SetExtent(SIZE himetric) override;
  HRESULT AdviseEvents(IUnknown* sink, DWORD* cookie) override;
  HRESULT UnadviseEvents(DWORD cookie) override;
  HRESULT ConnectionDistY(LONG* value) override;
  HRESULT ToolTipMessage(LONG x, LONG y, tk::com::Variant* text) override;
  HRESULT DoCommand(LONG id) override;
  HRESULT CanDoCommand(LONG id, VARIANT_BOOL* can) override;
  HRESULT SelectElement(const tk::com::Variant& element) override;
  HRESULT SelectedElements(tk::com::Variant* elements) override;
  HRESULT SelectedOperands(tk::com::Variant* operands) override;
  HRESULT EditBox(LONG* hwnd) override;
  HRESULT Edit() override;
  HRESULT FinishEditing(BOOL keepChanges) override;
  HRESULT EditedOperandId(LONG* id, BOOL* ok) override;
  HRESULT SelectElementsInRect(LONG left, LONG top, LONG right, LONG bottom, LONG combine, LONG state) override;
  HRESULT VerticalCutNear(LONG position, LONG* cut) override;
  HRESULT HorizontalCutNear(LONG position, LONG* cut) override;

 private:
  HRESULT Call(DISPID member, WORD kind, const std::vector<tk::com::Variant>& args, tk::com::Variant* result);
  CTqCondition* m_condition = nullptr;
};

// Pushes drawing settings into one control, one property put per setter.
// A failing put throws COleDispatchException.
class CZemOcxDispatch {
 public:
  explicit CZemOcxDispatch(IDispatch* control) : m_control(control) {}
  explicit CZemOcxDispatch(const CWindowlessControl& control) : m_control(control.GetDispatch()) {}

  void SetBackColor(COLORREF color);
  void SetBorderStyle(LONG style);
  void SetForeColor(COLORREF color);
  void SetEnabled(BOOL enabled);
  void SetAppearance(LONG appearance);
  void SetFillColor(COLORREF color);
  void SetDrawOptions(LONG options);
  void SetSelectionColor(COLORREF color);
  void SetOnlineActiveColor(COLORREF color);
  void SetOnlineInactiveColor(COLORREF color);
  void SetOnlineUnknownColor(COLORREF color);
  void SetOperandCharsPerLine(LONG chars);
  void SetOperandMaxLines(LONG lines);
  void SetInsertMode(LONG mode);
  void SetActiveBackColor(COLORREF color);
  void SetLocked(BOOL locked);
  void SetLineWidth(LONG width);
  void SetShowSymbols(BOOL show);
  void SetOperandsLocked(BOOL locked);
  void SetGraphicSettings(LONG settings);
  void SetHandleOperandCursor(BOOL handle);
  void SetEnableDragDrop(BOOL enable);
  void SetEnableMultiselection(BOOL enable);
  void SetLineBreakSigns(const std::string& signs);

 private:
  void Put(DISPID member, const tk::com::Variant& value);
  tk::com::ComPtr<IDispatch> m_control;
};

// The view's side of its control cache: it makes a control for a condition
// and destroys one.
class IZemOcxCreator {
 public:
  // A new control for `condition`; the cache owns it.
  virtual std::unique_ptr<CZemOcxEx> CreateControl(CTqCondition* condition, int x, int y) = 0;
  // Detaches and destroys a control the cache lets go of.
  virtual void ReleaseControl(std::unique_ptr<CZemOcxEx> control, CTqCondition* condition) = 0;

 protected:
  ~IZemOcxCreator() = default;
};

// The controls of one view, one per shown condition. A relayout marks all
// unused, asks for the control of every condition it shows again and then
// releases the rest. Entries stand in the order they were made.
class CZemOcxCache {
 public:
  explicit CZemOcxCache(IZemOcxCreator* creator) : m_creator(creator) {}
  ~CZemOcxCache();
  CZemOcxCache(const CZemOcxCache&) = delete;
  CZemOcxCache& operator=(const CZemOcxCache&) = delete;

  // The condition's control: its entry (taken off the release candidates),
  // else a new one from the creator, entered also when that is null.
  CZemOcxEx* GetOrCreate(CTqCondition* condition, int x, int y);
  CZemOcxEx* Find(CTqCondition* condition) const;
  void MarkAllUnused();
  // Releases every release candidate through the creator and forgets it.
  void ReleaseUnused();
  void KeepAll();
  // Forgets the entry without releasing its control (the caller takes it).
  std::unique_ptr<CZemOcxEx> Remove(CTqCondition* condition);
  void ReleaseAll();
  // Forgets the creator and every entry (their controls are destroyed
  // without the creator's release).
  void Clear();
  int GetCount() const { return static_cast<int>(m_controls.size()); }

 private:
  struct Entry {
    CTqCondition* condition;
    std::unique_ptr<CZemOcxEx> control;
    bool candidate = false;  // released by the next ReleaseUnused
  };
  IZemOcxCreator* m_creator;
  std::vector<Entry> m_controls;
};
