/*
 * Carries each box's tick to and from the m_show entry at its position.
 */
#include "app/sheet/show_toolbars.h"


CShowToolbars::CShowToolbars(CWnd* parent) : CDialog(kDialog), m_parent(parent) {}

void CShowToolbars::DoDataExchange(CDataExchange* dx) {
  for (std::size_t i = 0; i < kBoxes.size(); ++i) DDX_Check(dx, kBoxes[i], m_show[i]);
}
