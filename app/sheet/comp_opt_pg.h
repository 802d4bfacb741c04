// The compile options pages of the settings sheet on the window layer: the
// compile options page (dialog 143) and the message options page (dialog
// 1291). Their fields, exchange and rules are window-free
// (app/compile_option_pages.h).
#pragma once

#include "app/compile_option_pages.h"
#include "platform/ui/dialog.h"

// A page's controls as the page rules enable and show them.
class CPageStates : public IControlStates {
 public:
  explicit CPageStates(CDialogControls& controls) : m_controls(controls) {}
  void EnableItem(int id, bool enable) override { m_controls.EnableDlgItem(id, enable); }
  void ShowItem(int id, bool show) override { m_controls.ShowDlgItem(id, show); }

 private:
  CDialogControls& m_controls;
};

class CCompOptPg : public CPropertyPage {
 public:
  CCompOptPg(const CCompOptPageData& data, bool variant);
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void DoDataExchange(CDataExchange* dx) override { ExchangeCompOptPage(dx, m_data); }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnApply() override {
    m_applied = true;
    return CPropertyPage::OnApply();
  }

  CCompOptPageData m_data;
  bool m_applied = false;  // OK or Apply took the page's fields
  CPageStates m_states{*this};
  CCompOptLogic m_logic{*this, m_states, m_data};

 private:
  bool m_variant;
};

class CSettOptPg2 : public CPropertyPage {
 public:
  explicit CSettOptPg2(const CSettOptPg2Data& data);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override { ExchangeSettOptPg2(dx, m_data); }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnApply() override {
    m_applied = true;
    return CPropertyPage::OnApply();
  }

  CSettOptPg2Data m_data;
  bool m_applied = false;
  CPageStates m_states{*this};
  CSettOptPg2Logic m_logic{*this, m_states, m_data};
};
