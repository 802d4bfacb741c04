// The block window's interface bar: a docked bar with three tabs, the tree
// overview, the chain overview and the interface editor (`CViewIfx`). The
// two overviews are chart views of the block window's document; without a
// chart they show their title and say so. The bar's state (side, visibility, size, tab) goes into the
// window's layout as a bar record, the interface editor's own state beside it.
// The bar is a control bar that hosts controls: the interface editor's view
// holds the editor's control.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/bars.h"
#include "platform/ui/splitter.h"
#include "views/frames/bar_info.h"
#include "views/ifx/view_ifx.h"

class CTqView;
class IFrameDocument;

class CIfxBar : public COleControlBar {
 public:
  static constexpr UINT kBarId = 1294;
  static constexpr int kTabCount = 3;

  CIfxBar();
  ~CIfxBar() override;
  static constexpr int kInterfaceTab = 2;

  // Creates the bar on the block window `frame`, not yet docked; `doc` is
  // what the interface editor's view asks of its document (null: the view
  // shows nothing).
  // `chart`: the document whose chart the two overview tabs show (null, or
  // a document without a chart: they show their empty state).
  BOOL CreateBar(CFrameWnd* frame, IIfxViewDocument* doc = nullptr, IFrameDocument* chart = nullptr);
  // The chart view of an overview tab (0 the tree, 1 the chain overview);
  // null while the tab shows its empty state.
  CTqView* GetOverview(int tab) const;
  // The interface editor's view; null when it could not be made.
  CViewIfx* GetInterfaceView() const { return m_ifxView; }
  // Runs a command through the active tab's view while the keyboard focus
  // is inside the bar; false when the bar has not handled it.
  bool RouteCommand(UINT id, Query query, CCmdUI* ui);
  // Before the window's stored tab is selected: the interface editor reads
  // the interface (its dispatch 36 with TRUE), the tab is selected without
  // bringing up the message bar.
  void PrepareStoredTab(int tab);
  // Activates tab n and gives it the focus; the interface editor's tab
  // makes its view the block window's active view.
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
  BOOL PreTranslateMessage(MSG* msg) override;
  // WM_HELPHITTEST (lParam a point of the bar's client area): the answer of
  // the window of the tab whose header lies under it; 0 over no tab.
  LRESULT OnHelpHitTest(WPARAM wParam, LPARAM lParam);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  tk::ui::WndPtr<CTabWnd> m_tabs;
  std::vector<tk::ui::WndPtr<CWnd>> m_views;
  CViewIfx* m_ifxView = nullptr;
  CTqView* m_overviews[2] = {nullptr, nullptr};
};
