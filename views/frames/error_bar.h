// The output bar: a bar docked at the bottom of the main window with a tab
// window of the message and list views. Tab 0 lists the compile messages of
// the active block, then come the interface list, the operand list and the
// two cross-reference lists (readers, writers) of the active block window.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "online/message_view.h"
#include "platform/ui/bars.h"
#include "platform/ui/splitter.h"
#include "views/bars/bar_context.h"
#include "views/frames/activate_svr.h"

class CBarView;
class CErrorView;
class IFrameDocument;

class CErrorBar : public CControlBar, private IBarContext {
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
  // 4 document closing, 5 status display switched, 6 idle, 7 tab changed
  // (to the selected tab's view alone).
  void NotifyViews(int code);
  // The view of tab n below the messages (1..4); null for another tab.
  CBarView* BarView(int n) const;
  // The document whose messages tab 0 lists (null: none; the list views
  // then let go of what they showed).
  void SetDocument(IFrameDocument* doc);
  CErrorViewModel& MessageModel() { return m_model; }
  CErrorView* MessageView() const;
  IActivateClt* ActivationClient() { return &m_client; }

  // The bar's context menu: "Allow Docking" (checked while the bar may
  // dock) and "Hide", in the language's texts.
  static constexpr UINT kCmdAllowDocking = 43040, kCmdHideBar = 43041;
  // The message view's next and previous message.
  static constexpr UINT kCmdNextMessage = 32780, kCmdPreviousMessage = 32781;
  void FillContextMenu(CMenu& menu);
  // Shows the menu at a screen point and answers the command chosen (0:
  // none); tests put in the user's choice.
  std::function<UINT(CMenu& menu, CPoint screenPoint)> trackMenu;

  // Runs a command through the current tab's view while the keyboard
  // focus is inside it; false when that view has not handled it.
  bool RouteCommand(UINT id, Query query, CCmdUI* ui);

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
  // The message view's jump to the object of message `index`, and its
  // steps to the next and previous message, through the document.
  void GoToMessage(int index);
  bool StepMessage(UINT id, Query query, CCmdUI* ui);
  // ---- IBarContext: the active block window
  CModelDoc* ActiveDocument() override;
  int MainViewKind() override;
  CStep* ShownStep() override;
  int PermanentSelector() override;
  bool StatusDisplayOn() override;
  HWND InterfaceEditorWindow() override;
  bool RouteInterfaceCommand(UINT id, Query query, CCmdUI* ui) override;
  bool ToggleInterfaceInsertMode() override;
  void ApplyInterfaceInsertMode() override;
  bool TranslateMainAccelerators(MSG* msg) override;
  DWORD ChangeMask() override;
  CSelManager* SelectionManager() override;
  void ShowHelp(DWORD context) override;
};

constexpr UINT IDS_OUTPUT_BAR_TITLE = 32926;
