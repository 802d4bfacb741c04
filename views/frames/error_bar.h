// The output bar: a bar docked at the bottom of the main window with a tab
// window of the message and list views. Tab 0 lists the compile messages of
// the active block; the interface list, the operand list and the two
// cross-reference lists are shells that say so until their views are built.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "online/message_view.h"
#include "platform/ui/bars.h"
#include "platform/ui/splitter.h"
#include "views/frames/activate_svr.h"

class CErrorView;
class IFrameDocument;

class CErrorBar : public CControlBar {
 public:
  static constexpr UINT kBarId = 123;
  static constexpr int kTabCount = 5;

  CErrorBar();
  ~CErrorBar() override;
  // Creates the bar on `frame` with its tab window and views.
  BOOL CreateBar(CFrameWnd* frame, CActivateSvr* activationList);
  // 1 shows, 2 toggles, anything else hides; the views are told (code 0).
  void ShowBar(int how);
  BOOL IsVisible() const { return IsWindowVisible(); }
  void SelectTab(int n);
  int GetCurrentTab() const;
  int GetTabCount() const;
  std::string GetTabLabel(int n) const;
  // Codes: 0 block window activated or bar shown, 1 main view switched,
  // 6 idle, 7 tab changed.
  void NotifyViews(int code);
  // The document whose messages tab 0 lists (null: none).
  void SetDocument(IFrameDocument* doc);
  CErrorViewModel& MessageModel() { return m_model; }
  CErrorView* MessageView() const;
  IActivateClt* ActivationClient() { return &m_client; }

  // The bar's context menu: "Allow Docking" (checked while the bar may
  // dock) and "Hide", in the language's texts.
  static constexpr UINT kCmdAllowDocking = 43040, kCmdHideBar = 43041;
  void FillContextMenu(CMenu& menu);
  // Shows the menu at a screen point and answers the command chosen (0:
  // none); tests put in the user's choice.
  std::function<UINT(CMenu& menu, CPoint screenPoint)> trackMenu;

  BOOL PreTranslateMessage(MSG* msg) override;
  void OnContextMenu(CWnd* wnd, CPoint screenPoint) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnDestroy() override;

 private:
  tk::ui::WndPtr<CTabWnd> m_tabs;
  std::vector<tk::ui::WndPtr<CWnd>> m_views;
  CErrorViewModel m_model;
  IFrameDocument* m_doc = nullptr;
  CActivateSvr* m_list = nullptr;
  CActivateClt m_client{[this] { return IsWindowVisible() != FALSE; }, [this] { ActivateCurrentTab(); }};
  void ActivateCurrentTab();
  void ToggleDocking();
};

// Text ids of the output bar's shell tabs and their empty state.
constexpr UINT IDS_OUTPUT_BAR_TITLE = 32926;
constexpr UINT IDS_BAR_SHELL_FIRST = 50981;  // titles of tabs 1..4: 50981..50984
constexpr UINT IDS_BAR_SHELL_EMPTY = 50985;
