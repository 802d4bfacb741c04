// The block window's interface bar: a docked bar with three tabs, the tree
// overview, the chain overview and the interface editor. Its views come
// with their own windows; until then each tab shows its title and says that
// its content is not built. The bar's state (side, visibility, size, tab)
// goes into the window's layout as a bar record.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/bars.h"
#include "platform/ui/splitter.h"
#include "views/frames/bar_info.h"

class CIfxBar : public CControlBar {
 public:
  static constexpr UINT kBarId = 1294;
  static constexpr int kTabCount = 3;

  CIfxBar();
  ~CIfxBar() override;
  // Creates the bar on the block window `frame`, not yet docked.
  BOOL CreateBar(CFrameWnd* frame);
  // Activates tab n and gives it the focus.
  void SelectTab(int n);
  int GetCurrentTab() const;
  int GetTabCount() const;
  std::string GetTabLabel(int n) const;
  // The text a tab shows while its view is not built.
  std::string GetTabEmptyText(int n) const;

  // The bar's record: where it docks or floats, visible, size, the tab.
  TqSECControlBarInfoEx GetBarInfo() const;
  // Docks (or floats) the bar as the record says, shows or hides it and
  // selects its tab.
  void SetBarInfo(const TqSECControlBarInfoEx& info);
  // The side the bar is docked at (AFX_IDW_DOCKBAR_*), 0 when it floats.
  UINT GetDockSide() const;

  void OnSize(UINT type, int cx, int cy) override;

 private:
  tk::ui::WndPtr<CTabWnd> m_tabs;
  std::vector<tk::ui::WndPtr<CWnd>> m_views;
};
