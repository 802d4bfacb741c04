// The editor's main window: an MDI frame with the menus and accelerators of
// resource 129, the four toolbars (the view toolbar with the zoom box), the
// status bar, the output bar docked below and the block windows as its
// children. The host's caption library asks it for texts with registered
// messages, and the compiler library and the interface editor report
// progress and interface changes with WM_USER.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/main_frame.h"
#include "platform/ui/frame.h"
#include "views/frames/activate_svr.h"
#include "views/frames/caption_painter.h"
#include "views/frames/error_bar.h"
#include "views/frames/tq_status_bar.h"
#include "views/frames/tq_tool_bar.h"
#include "views/frames/undo_frame.h"

class CFindReplace;
class CFrameView;
class CTqMDIChildWnd;
class CTqView;
class IFrameDocument;
struct CBlockWindowState;

// Frame and resource ids.
constexpr UINT IDR_MAINFRAME = 129;
constexpr UINT IDR_ACCELERATORS2 = 240;
constexpr UINT IDS_MAIN_TITLE = 130;
// Commands of the main frame.
constexpr UINT ID_CLOSE_ALL_BLOCKS = 32826;
constexpr UINT ID_NEXT_BLOCK_WINDOW = 32940;
constexpr UINT ID_PREV_BLOCK_WINDOW = 32942;
constexpr UINT ID_WINDOW_NEW = 57648;
// The main menu's condition submenu ends the menu that holds it.
constexpr UINT ID_NEW_CHAIN = 32785;
// Its update brings the condition submenu up to date.
constexpr UINT ID_SUPERVISION_U = 32914;
constexpr UINT ID_SHOW_TOOLBARS = 32871;
// The output bar on and off (the command of the bar's title text).
constexpr UINT ID_VIEW_OUTPUT_BAR = 32926;
constexpr UINT ID_TOGGLE_MESSAGE_BAR = 32885;
constexpr UINT ID_INTERFACE_BAR = 32895;
constexpr UINT ID_HELP_INDEX = 57666;
constexpr UINT ID_HELP_FINDER = 57668;
constexpr UINT ID_HELP_TOPIC_12 = 32829;
constexpr UINT ID_HELP_CURRENT = 32861;
constexpr UINT ID_HELP = 57670;
constexpr UINT ID_CONTEXT_HELP = 57669;
constexpr UINT ID_EDIT_FIND_REPLACE = 57636;
// The window-state flag word answered to "AUT_WINFLAG".
constexpr LRESULT kMainFrameWindowFlags = 0;

class CMainFrame : public CMDIFrameWnd, public IMainFrame {
 public:
  CMainFrame();
  ~CMainFrame() override;

  // Creates the window with menus, bars and the output bar; the toolbar
  // records are read from and written to `workspaceKey` below
  // HKEY_CURRENT_USER (empty: not stored). FALSE when any part fails.
  BOOL CreateFrame(const std::string& workspaceKey);

  // ---- IMainFrame
  void SetIdleText(int stringId, CModelDoc* doc) override;
  void SetIdleMessage(const std::string& text) override { SetIdleTextFor(text); }
  ITqView* GetActiveTqView() override;

  // ---- status texts
  // Shown in the message pane instead of the idle prompt; acts only without
  // a document or for the active block's document.
  void SetIdleTextFor(const std::string& text, IFrameDocument* doc = nullptr);
  void ClearIdleText(IFrameDocument* doc = nullptr) { SetIdleTextFor("", doc); }
  const std::string& GetIdleText() const { return m_idleText; }
  // Non-empty: a progress run starts with the text; empty: it ends.
  void ShowProgressText(const std::string& text);
  bool IsProgressShown() const { return m_progressShown; }
  int ProgressRange() const { return m_progressRange; }
  int ProgressPos() const { return m_progressPos; }

  // ---- bars
  // Writes the percent (or the automatic-fit text) into the zoom box unless it has the focus.
  void SetZoomCombo(int percent, bool fit);
  // Switches the condition toolbar and the condition menu to 3 (LAD) or 4 (FBD).
  void SetConditionNotation(int kind);
  // The kind whose condition menu the main menu holds (0: none yet).
  int GetConditionMenuKind() const { return m_conditionMenuKind; }
  CTqStatusBar& GetStatusBar() { return m_status; }
  // The print button's tooltip names the printer a print goes to once the
  // print system told it ("": none known).
  void SetPrinterName(const std::string& printer);
  std::string GetPrintButtonTip() const { return m_standardBar.GetButtonTip(kPrintButton); }
  static constexpr UINT kPrintButton = 32868;
  CTqToolBar& GetToolBar(int index) { return *m_bars[static_cast<std::size_t>(index)]; }
  CComboToolBar& GetViewToolBar() { return m_viewBar; }
  CErrorBar* GetOutputBar() { return m_output.get(); }
  // With the focus in the output bar, its view has the commands first.
  bool OnCmdMsg(UINT id, Query query, CCmdUI* ui) override;
  CUndoFrame* GetUndoFrame() { return m_undoFrame.get(); }
  CActivateSvr& ActivationList() { return m_activation; }
  IActivateClt* ActivationClient() { return &m_client; }

  // ---- block windows
  CTqMDIChildWnd* OpenBlockWindow(IFrameDocument& doc, const CBlockWindowState* state, int defaultKind);
  // Destroys the block windows of `doc` (the document is closing).
  void DestroyBlockWindows(IFrameDocument& doc);
  // The document's windows, or all, in the MDI order from the active one.
  std::vector<CTqMDIChildWnd*> BlockWindows(const IFrameDocument* doc = nullptr) const;
  CTqMDIChildWnd* GetActiveBlockWindow() const;
  IFrameDocument* GetActiveDocument() const;
  // A block window's close: its document closes with its last window
  // (after the save question).
  void CloseBlockWindow(CTqMDIChildWnd* child);
  void BlockWindowActivated(CTqMDIChildWnd* child);
  // A block window's chart view is about to go (its window closes or
  // shows another view kind).
  void ChartViewGoing(CTqView* view);
  // ---- find and replace
  // Command 57636: the find and replace dialog, made on first use and
  // brought to the front with the focus afterwards.
  void OnFindReplace();
  CFindReplace* GetFindDialog() const { return m_find.get(); }
  // Called (posted) to close a document whose last window goes; the
  // application closes it and destroys its windows.
  std::function<void(IFrameDocument&)> onCloseDocument;
  // Called before the main window goes, to save the workspace.
  std::function<void()> onSaveWorkspace;
  // The toolbar dialog (command 32871): shows the visibility of the
  // condition, chain, standard and view toolbars, in this order, and answers
  // false when the user cancels.
  std::function<bool(std::array<int, 4>&)> askShownToolbars;
  // Shows a topic of the help file (help index, topics 32829 and the help
  // finder).
  std::function<void(const std::string& topic)> showHelpTopic;
  // Shows the topic of a help context of the help file.
  std::function<void(DWORD context)> showHelpContext;
  // Whether the help file has a topic for a context; help for a context
  // without one is dropped (unset: every context goes to the help).
  std::function<bool(DWORD context)> hasHelpTopic;
  // The editor's "WindowRecycling" setting: a step opened by a double click
  // that no block window shows in detail gets a block window of its own
  // (off: the clicked window shows it).
  std::function<bool()> windowRecycling;
  // Help for a context, in the help file's terms; nothing for a context
  // the help file has no topic for.
  void WinHelp(DWORD context);
  // The help context of the menu item or popup highlighted last (0: none).
  DWORD MenuHelpContext() const { return m_menuHelpContext; }
  // Shift+F1: the help cursor until a click; the help of what was clicked.
  void OnContextHelp();

  // "Doc;View;Path;2" or the active block's caption text.
  std::string CaptionText() const;
  // The previous zoom of the zoom box's previous-zoom entry.
  int PreviousZoom() const { return m_previousZoom; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The status bar's left double-click on a pane.
  LRESULT OnStatusPaneDoubleClick(int index);
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnClose() override;
  void OnDestroy() override;
  void OnUpdateCmdUI() override;

 private:
  LRESULT OnHostProtocol(WPARAM what, LPARAM argument);
  // F1: the active block window's help, without one the help index.
  LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);
  void OnMenuSelect(WPARAM wParam, LPARAM lParam);
  // The context of a click in context-help mode (null window: cancelled).
  void ContextHelpClicked(CWnd* target, CPoint screen);
  void OnZoomSelection();
  // Tab, Enter or Escape released in the zoom box's edit field.
  void OnZoomComboKey(UINT key);
  void ApplyZoom(const struct ZoomChoice& choice);
  // The main view of the active block window when it is a chart view kind.
  CFrameView* ActiveChartView();
  // Command 32813: the zoom dialog, showing the active chart view's zoom.
  void OnZoomDialog();
  void NextBlockWindow(bool previous);
  void CloseAllBlocks();
  // Whether a chart view of one of the windows waits for the mouse in a
  // loop of its own: the loop is ended and the message posted to this
  // window again once it returned (the views must not go before).
  bool EndViewLoops(const std::vector<CTqMDIChildWnd*>& windows, UINT message, WPARAM wParam, LPARAM lParam);
  void ShowToolbarsDialog();
  // The main menu's condition submenu becomes the one of that kind.
  void ReplaceConditionMenu(int kind);
  void ReadToolBarLayout();
  void WriteToolBarLayout();
  void RenumberWindows(IFrameDocument& doc);

  std::string m_workspaceKey;
  CTqToolBar m_standardBar, m_chainBar, m_conditionBar;
  CComboToolBar m_viewBar;
  std::vector<CTqToolBar*> m_bars;  // standard, view, chain, condition
  CTqStatusBar m_status;
  tk::ui::WndPtr<CErrorBar> m_output;
  tk::ui::WndPtr<CUndoFrame> m_undoFrame;
  tk::ui::WndPtr<CFindReplace> m_find;
  UINT m_releaseFindMessage = 0;
  std::vector<tk::ui::WndPtr<CTqMDIChildWnd>> m_blocks;
  CCaptionPainterEx m_caption;
  CActivateSvr m_activation;
  CActivateClt m_client;
  std::string m_idleText;
  bool m_progressShown = false;
  int m_progressRange = 0, m_progressStep = 1, m_progressPos = 0;
  int m_previousZoom = 0;
  UINT m_closeDocMessage = 0;
  bool m_inHelp = false;
  DWORD m_menuHelpContext = 0;
  int m_conditionMenuKind = 0;
  // Lives as long as the frame: an answer of the print system that comes
  // after the frame went finds it expired.
  std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// The main window when it is the editor's main frame, else null.
CMainFrame* GetMainFrame();
