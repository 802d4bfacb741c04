// The printer options page of the settings sheet (dialog 1093) on the
// window layer; its fields, exchange, checks and rules are window-free
// (app/printer_settings.h).
#pragma once

#include "app/printer_settings.h"
#include "app/sheet/comp_opt_pg.h"
#include "platform/ui/dialog.h"

class CPrintOpt : public CPropertyPage {
 public:
  explicit CPrintOpt(const CPrintOptData& data);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override { m_data.Exchange(dx); }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // Takes the controls, then checks the step range and the zoom boxes: an
  // invalid one is reported (7610, 7617) and keeps the page.
  BOOL OnKillActive() override { return Validate(); }
  BOOL Validate();
  void OnCancel() override { m_logic.OnCancel(); }
  BOOL OnApply() override {
    m_applied = true;
    return CPropertyPage::OnApply();
  }

  CPrintOptData m_data;
  bool m_applied = false;
  CPageStates m_states{*this};
  CPrintOptLogic m_logic{*this, m_states};
};
