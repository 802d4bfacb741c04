// The combo box of the zoom toolbar: Tab, Enter and Escape released in its
// edit field go to the box's owner instead of the field.
#pragma once

#include "platform/ui/bars.h"

class CTqCombo;

// Who hears the keys the box takes (the zoom toolbar).
class ITqComboOwner {
 public:
  virtual ~ITqComboOwner() = default;
  virtual void OnComboKey(UINT key, CTqCombo* combo) = 0;
};

class CTqCombo : public CComboBox, private CWnd::IWindowHook {
 public:
  explicit CTqCombo(ITqComboOwner* owner) : m_owner(owner) {}
  ~CTqCombo() override;
  // TRUE while the focus window is a child of the box (its edit field).
  BOOL HasFocus() const;

  int OnCreate() override;
  void OnDestroy() override;

 private:
  BOOL OnHookedMessage(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void Unhook();

  ITqComboOwner* m_owner;
  HWND m_edit = 0;  // the hooked edit field
};
