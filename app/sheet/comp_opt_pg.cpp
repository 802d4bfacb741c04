/*
 * Connects two property pages to their window-free logic objects. The framework's callbacks start
 * the logic and hand it button clicks, while the logic works on the page's own data and controls.
 */
#include "app/sheet/comp_opt_pg.h"

// ---- compile options ------------------------------------------------------------------------

CCompOptPg::CCompOptPg(const CCompOptPageData& data, bool variant)
    : CPropertyPage(CCompOptPageData::kDialog), m_data(data), m_variant(variant) {}

BOOL CCompOptPg::OnInitDialog() {
  const BOOL ok = CPropertyPage::OnInitDialog();
  // Runs after the base class has set up the dialog, as the logic acts on its controls.
  m_logic.OnInit(m_variant);
  return ok;
}

BOOL CCompOptPg::OnSetActive() {
  m_logic.OnShow();
  return TRUE;
}

BOOL CCompOptPg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Other notifications, and clicks the logic does not take, go on to the base class.
  if (HIWORD(wParam) == BN_CLICKED && m_logic.OnCommand(LOWORD(wParam))) return TRUE;
  return CPropertyPage::OnCommand(wParam, lParam);
}

// ---- message options ------------------------------------------------------------------------

CSettOptPg2::CSettOptPg2(const CSettOptPg2Data& data) : CPropertyPage(CSettOptPg2Data::kDialog), m_data(data) {}

BOOL CSettOptPg2::OnInitDialog() {
  const BOOL ok = CPropertyPage::OnInitDialog();
  m_logic.OnInit();
  return ok;
}

BOOL CSettOptPg2::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED && m_logic.OnCommand(LOWORD(wParam))) return TRUE;
  return CPropertyPage::OnCommand(wParam, lParam);
}
