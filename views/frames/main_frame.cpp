/*
 * Runs the program's main window: it builds the toolbars, status bar and output bar, owns the open
 * block windows and passes commands, host messages and help requests on to them. m_blocks owns the
 * windows and also keeps their order, the last activated in front; cycling, numbering and closing
 * all depend on it. BlockWindowActivated brings the status bar, condition menu, output bar, zoom
 * box and find dialog in line with the window that has just come up. Closing a window or the find
 * dialog is posted back to the frame and finished in WindowProc, so that no object is destroyed
 * inside its own handler. The toolbar layout is read from the registry while the frame is created
 * and written back when it closes.
 */
#include "views/frames/main_frame.h"

#include <algorithm>
#include <map>

#include "front/tq_error.h"
#include "platform/registry/registry.h"
#include "platform/ui/app.h"
#include "platform/ui/key_state.h"
#include "platform/ui/print.h"
#include "platform/ui/registered_names.h"
#include "views/chart/tq_view.h"
#include "views/frames/bar_kinds.h"
#include "views/frames/find_replace.h"
#include "views/frames/frame_common.h"
#include "views/frames/frame_doc.h"
#include "views/frames/frame_texts.h"
#include "views/frames/tq_mdi_child_wnd.h"
#include "views/frames/tq_toolbar_frame.h"
#include "views/frames/view_kinds.h"
#include "views/frames/zoom_box.h"
#include "views/frames/zoom_dialog.h"

namespace {

using detail::kKeyRepeatBit;
constexpr UINT kInterfaceUpdateTitle = 32966;
constexpr UINT kErrorReportTitle = 32967;
// The interface bar's palette: four sides with images 12..15 of bitmap 186.
constexpr UINT kPaletteCommands[] = {32968, 32969, 32970, 32971};
// Runs parallel to kPaletteCommands: entry i is the image of command i, so both arrays must keep
// the same length and order. CreateFrame passes their common length as 4.
constexpr int kPaletteImages[] = {12, 13, 14, 15};

using detail::ResourceText;

// The registered names of the host's caption protocol.
UINT Msg(const char* name) { return RegisterWindowMessage(name); }

}  // namespace

// Null when there is no main window or it is of another class, so callers have to test the result.
CMainFrame* GetMainFrame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }

CMainFrame::CMainFrame() : m_client([this] { return IsWindowVisible() != FALSE; }, [this] { SetFocus(); }) {
  // This order ties bars to their layout records: ReadToolBarLayout takes records[i] to belong to
  // m_bars[i], and bars on one side are placed in this order.
  m_bars = {&m_standardBar, &m_viewBar, &m_chainBar, &m_conditionBar};
  // The host's messages are registered once for the whole program.
  for (const char* name : {"AUT_NOTIFY_MESSAGE", "AUT_SDICAPTIONTEXT", "AUT_CAPTIONTEXT", "AUT_ONLINE",
                           "AUT_REFRESHCAPTION", "AUT_WINFLAG", "AUT_PSEUDOINACTIVE", "TqUndoListboxNotify"})
    RegisterWindowMessage(name);
  // The system hands out these ids at run time, the same one for the same name, which is why
  // WindowProc compares them one by one instead of having them as switch cases.
  m_closeDocMessage = RegisterWindowMessage("TkCloseBlockDocument");

  MapCommand(ID_CLOSE_ALL_BLOCKS, [this] { CloseAllBlocks(); });
  m_releaseFindMessage = RegisterWindowMessage("TkReleaseFindDialog");
  MapCommand(ID_EDIT_FIND_REPLACE, [this] { OnFindReplace(); });
  MapCommand(ID_ZOOM_DIALOG, [this] { OnZoomDialog(); });
  MapUpdateCommandUI(ID_ZOOM_DIALOG, [this](CCmdUI* ui) { ui->Enable(ActiveChartView() != nullptr); });
  // The Shift key picks the direction here, not the command id. GetKeyState reports a held key in
  // the high bit of its result, hence the mask 0x8000.
  MapCommand(ID_NEXT_BLOCK_WINDOW, [this] { NextBlockWindow((GetKeyState(VK_SHIFT) & 0x8000) != 0); });
  MapCommand(ID_PREV_BLOCK_WINDOW, [this] { NextBlockWindow((GetKeyState(VK_SHIFT) & 0x8000) != 0); });
  auto cycle = [this] {
    if (GetKeyState(VK_SHIFT) & 0x8000)
      m_activation.ActivatePrev(&m_client);
    else
      m_activation.ActivateNext(&m_client);
  };
  MapCommand(ID_ACTIVATE_NEXT, cycle);
  MapCommand(ID_ACTIVATE_NEXT2, cycle);
  // The view menu's output entry and the view toolbar's message bar button
  // both show or hide the output bar.
  for (UINT id : {ID_VIEW_OUTPUT_BAR, ID_TOGGLE_MESSAGE_BAR}) {
    // m_output is made late in CreateFrame and dropped in OnDestroy, so handlers that can run
    // outside that span test it first.
    MapCommand(id, [this] {
      if (m_output) m_output->ShowBar(2);
    });
    MapUpdateCommandUI(id, [this](CCmdUI* ui) { ui->SetCheck(m_output && m_output->IsVisible()); });
  }
  MapCommand(ID_SHOW_TOOLBARS, [this] { ShowToolbarsDialog(); });
  for (const auto& [id, topic] : {std::pair<UINT, const char*>{ID_HELP_INDEX, "Title.htm"},
                                  {ID_HELP_TOPIC_12, "tkh00012.htm"},
                                  {ID_HELP_FINDER, "tkh00002.htm"}})
    MapCommand(id, [this, topic = std::string(topic)] {
      if (showHelpTopic) showHelpTopic(topic);
    });
  MapCommand(ID_HELP_CURRENT, [this] {
    // Picking this entry from a menu has left the entry's own context behind (see OnMenuSelect).
    // Unless it is cleared, OnCommandHelp would show the help of the menu entry instead of asking
    // the active block window.
    m_menuHelpContext = 0;
    OnCommandHelp(0, 0);
  });
  MapCommand(ID_CONTEXT_HELP, [this] { OnContextHelp(); });
  // F1 (the help command of the accelerators).
  MapCommand(ID_HELP, [this] { SendMessage(WM_COMMANDHELP, 0, 0); });
  // Opens a further window on the active window's document, without a stored state and with the
  // same kind of main view.
  MapCommand(ID_WINDOW_NEW, [this] {
    if (CTqMDIChildWnd* active = GetActiveBlockWindow())
      OpenBlockWindow(active->Document(), nullptr, active->GetMainViewKind());
  });
  MapUpdateCommandUI(ID_WINDOW_NEW, [this](CCmdUI* ui) { ui->Enable(GetActiveBlockWindow() != nullptr); });
  // Without an active block nobody fills the document's panes.
  for (UINT pane : kDocumentPanes)
    MapUpdateCommandUI(pane, [this](CCmdUI* ui) {
      ui->SetText("");
      if (auto* status = dynamic_cast<CStatusCmdUI*>(ui)) status->SetTip("");
      ui->Enable(FALSE);
      // Without a block the message pane alone fills the bar.
      if (!GetActiveBlockWindow()) m_status.SetFullWidth(true);
    });
}

// DestroyWindow runs here while the members are still alive and the object is still a CMainFrame,
// so this class's OnDestroy does the teardown. The two calls after it repeat part of that work for
// a frame whose window was never created.
CMainFrame::~CMainFrame() {
  DestroyWindow();
  m_viewBar.SetActivationList(nullptr);
  m_activation.RemoveClient(&m_client);
}

// Gives up with FALSE at the first piece that cannot be made; what was built until then stays with
// the object and goes with it. An empty workspaceKey means that no toolbar layout is read or
// written.
BOOL CMainFrame::CreateFrame(const std::string& workspaceKey) {
  m_workspaceKey = workspaceKey;
  const std::string title = ResourceText(IDS_MAIN_TITLE, "Z9-TAKRO; Ablaufsteuerungen programmieren");
  if (!Create(title, CRect(0, 0, 1100, 760))) return FALSE;
  LoadMenuBar(IDR_MAINFRAME);
  LoadAccelTable(IDR_MAINFRAME);
  EnableDocking();
  if (!m_standardBar.CreateBar(this, 0) || !m_viewBar.CreateBar(this, 1)) return FALSE;
  if (!m_viewBar.GetZoomCombo()) return FALSE;
  m_viewBar.onZoomKey = [this](UINT key) { OnZoomComboKey(key); };
  m_viewBar.CreatePopupFrame(ID_INTERFACE_BAR, 186, 252, kPaletteCommands, kPaletteImages, 4);
  SetZoomCombo(100, false);
  if (!m_chainBar.CreateBar(this, 2) || !m_conditionBar.CreateBar(this, 3)) return FALSE;
  if (!m_status.CreateBar(this)) return FALSE;
  // Docks all four toolbars, so it has to come after the last of their CreateBar calls.
  ReadToolBarLayout();
  SetPrinterName({});
  // The answer may come when the frame is already gone. The callback therefore holds a weak
  // reference to m_alive, which ends with the frame, and tests it before it touches `this`.
  FindPrinterLater([this, alive = std::weak_ptr<int>(m_alive)](const std::string& printer) {
    if (!alive.expired()) SetPrinterName(printer);
  });

  m_undoFrame = tk::ui::MakeWnd<CUndoFrame>();
  if (!m_undoFrame->CreateFrame(this)) return FALSE;
  // The undo frame asks for the document at the moment it needs one, so it follows a change of the
  // active window without being told. The in-place edit below works the same way.
  m_undoFrame->activeDocument = [this]() -> ICmdDocument* {
    IFrameDocument* doc = GetActiveDocument();
    return doc ? doc->CommandDocument() : nullptr;
  };
  m_undoFrame->inPlaceEdit = [this]() -> ICmdEditorView* {
    IFrameDocument* doc = GetActiveDocument();
    return doc ? doc->FocusedInPlaceEdit() : nullptr;
  };

  m_output = tk::ui::MakeWnd<CErrorBar>();
  if (!m_output->CreateBar(this, &m_activation)) return FALSE;
  DockControlBar(m_output.get(), AFX_IDW_DOCKBAR_BOTTOM);
  // Docked but hidden at the start; the commands mapped in the constructor bring it up.
  ShowControlBar(m_output.get(), FALSE);

  m_caption.Install(m_hWnd, m_hWnd, m_hWnd, title, static_cast<COLORREF>(-1), static_cast<COLORREF>(-1));
  CCaptionPainterEx::PostToAll();
  // The frame first, then the view toolbar; the output bar is in already.
  m_activation.RemoveClient(m_output->ActivationClient());
  m_activation.AddClient(&m_client);
  m_viewBar.SetActivationList(&m_activation);
  // Taken out above and added again as the last, which leaves the order frame, view toolbar,
  // output bar.
  m_activation.AddClient(m_output->ActivationClient());
  RecalcLayout();
  return TRUE;
}

// ---- status texts ------------------------------------------------------------------

void CMainFrame::SetIdleText(int stringId, CModelDoc*) {
  // An id without a string gives an empty text, which clears the idle text. The document argument
  // plays no part.
  SetIdleTextFor(ResourceText(static_cast<UINT>(stringId), ""));
}

ITqView* CMainFrame::GetActiveTqView() { return CTqView::GetActiveTqView(); }

// A document other than the active one cannot change the prompt; a null document skips that test.
// During a progress run the text is only stored, and ShowProgressText shows it when the run ends.
void CMainFrame::SetIdleTextFor(const std::string& text, IFrameDocument* doc) {
  if (doc && doc != GetActiveDocument()) return;
  m_idleText = text;
  if (!m_progressShown) SetMessageText(text);
}

// A non-empty text starts a progress run, an empty one ends it and brings the idle text back.
void CMainFrame::ShowProgressText(const std::string& text) {
  SetMessageText("");
  if (!text.empty()) {
    // The message pane alone, with the text and the indicator after it.
    m_progressShown = true;
    // The run starts at 0 of 1000 and moves with the host's requests 2 and 3 (see OnHostProtocol):
    // with a step of 250, four advances fill it.
    m_progressRange = 1000;
    m_progressPos = 0;
    m_status.SetFullWidth(true);
    m_status.BeginProgress(0, m_progressRange, text);
  } else {
    m_status.EndProgress();
    // Has to be cleared before the idle text is set, because WindowProc drops WM_SETMESSAGESTRING
    // while a progress run is shown.
    m_progressShown = false;
    m_status.SetFullWidth(false);
    SetMessageText(m_idleText);
  }
}

// ---- bars ----------------------------------------------------------------------------

void CMainFrame::SetZoomCombo(int percent, bool fit) {
  CTqCombo* combo = m_viewBar.GetZoomCombo();
  // While the box has the focus the user may be typing in it, so its text is left alone.
  if (!combo || combo->HasFocus()) return;
  const std::string text = fit ? ZoomEntryText(IDS_ZOOM_AUTO_FIT) : FormatZoom(percent);
  if (combo->GetText() == text) return;  // shown already: the box is not drawn again
  // A zoom that is in the list is selected there; any other value, say 137 percent, is only shown
  // as text.
  const int index = combo->FindStringExact(-1, text);
  if (index >= 0)
    combo->SetCurSel(index);
  else
    combo->SetText(text);
}

void CMainFrame::SetConditionNotation(int kind) {
  // 3 stands for the LAD menu and 4 for the FBD menu (see ReplaceConditionMenu). With any other
  // kind the bar and the menu stay as they are.
  if (kind != 3 && kind != 4) return;
  // Nothing changes when the bar and the menu show that kind already (the
  // menu may be open then).
  if (m_conditionBar.GetKind() == kind && m_conditionMenuKind == kind) return;
  m_conditionBar.SetKind(kind);
  RecalcLayout();
  ReplaceConditionMenu(kind);
}

void CMainFrame::ReplaceConditionMenu(int kind) {
  // The condition submenu is the last item of the first of the main menu's
  // third and fourth menus that holds "new chain"; the menu has no other
  // submenu.
  for (int index : {2, 3}) {
    std::unique_ptr<CMenu> menu = GetMenuBarMenu(index);
    if (!menu) continue;
    bool holdsChain = false;
    for (int i = 0; i < menu->GetMenuItemCount() && !holdsChain; ++i)
      holdsChain = menu->GetMenuItemID(i) == ID_NEW_CHAIN;
    if (!holdsChain) continue;
    const int last = menu->GetMenuItemCount() - 1;
    // Removed only if it really is a submenu, so a menu that ends in a plain command loses
    // nothing. The new submenu is appended at the end, where the next call looks for it.
    if (last >= 0 && menu->GetSubMenu(last)) menu->RemoveMenu(static_cast<UINT>(last), MF_BYPOSITION);
    auto sub = std::make_unique<CMenu>();
    std::string title;
    if (sub->LoadPopupMenu(kind == 3 ? kMenuConditionLad : kMenuConditionFbd, 0, &title)) {
      if (title.size() > 1024) title.resize(1024);
      menu->AppendPopup(std::move(sub), title);
    }
    // Stored only when a menu with "new chain" was found. Until then the early return in
    // SetConditionNotation does not apply, and the next activation tries again.
    m_conditionMenuKind = kind;
    return;
  }
}

void CMainFrame::SetPrinterName(const std::string& printer) {
  // Without its string the button keeps the tip the bar gave it.
  const std::string text = ResourceText(kPrintButton, "");
  if (!text.empty()) m_standardBar.SetButtonTip(kPrintButton, PrintButtonTip(text, printer));
}

// Restores the layout as a whole or not at all: the first record that is missing, of the wrong
// type or unusable ends the loop, the count falls short of the bars, and all of them get the
// default layout. The same happens without a workspace key.
void CMainFrame::ReadToolBarLayout() {
  std::vector<CToolBarRecord> records;
  HKEY key = nullptr;
  if (!m_workspaceKey.empty() &&
      RegOpenKeyEx(HKEY_CURRENT_USER, m_workspaceKey.c_str(), 0, KEY_READ, &key) == 0) {
    for (CTqToolBar* bar : m_bars) {
      // One byte more than a record, so that a value one byte too long still arrives with its real
      // size for FromBytes to judge. Longer values already fail in RegQueryValueEx.
      BYTE data[CToolBarRecord::kSize + 1];
      DWORD size = sizeof data, type = 0;
      const char* name = ToolBarKind(bar->GetKind())->registryName;
      if (RegQueryValueEx(key, name, nullptr, &type, data, &size) != 0 || type != REG_BINARY) break;
      const std::optional<CToolBarRecord> record = CToolBarRecord::FromBytes(data, size);
      // A style that names no dock side is refused as well, because the placement below takes the
      // side from it.
      if (!record || !DockBarOfStyle(record->style)) break;
      records.push_back(*record);
    }
    RegCloseKey(key);
  }
  if (records.size() != m_bars.size()) {
    // The default layout: standard and view bars on top, chain and condition bars at the left.
    DockControlBar(&m_standardBar, AFX_IDW_DOCKBAR_TOP, 0, 0);
    DockControlBar(&m_viewBar, AFX_IDW_DOCKBAR_TOP, 0, 1);
    DockControlBar(&m_chainBar, AFX_IDW_DOCKBAR_LEFT, 0, 0);
    DockControlBar(&m_conditionBar, AFX_IDW_DOCKBAR_LEFT, 0, 1);
    for (CTqToolBar* bar : m_bars) {
      ShowControlBar(bar, TRUE);
      bar->Realize();  // sized to its buttons where it docks
    }
    return;
  }
  // Bars on the same side stand in the order of the records.
  std::map<UINT, int> placed;
  for (std::size_t i = 0; i < m_bars.size(); ++i) {
    const CToolBarRecord& r = records[i];
    // A bar that was floating but hidden is docked at the side in its style and then hidden,
    // rather than floated.
    if ((r.style & CBRS_FLOATING) && r.visible) {
      FloatControlBar(m_bars[i], r.rect.TopLeft());
    } else {
      const UINT side = DockBarOfStyle(r.style);
      // A side not seen before starts at 0 in the map. Records for top, left, top therefore give
      // the positions 0, 0 and 1.
      DockControlBar(m_bars[i], side, 0, placed[side]++);
    }
    ShowControlBar(m_bars[i], r.visible);
    m_bars[i]->Realize();
  }
}

void CMainFrame::WriteToolBarLayout() {
  // The dock state is read from the living bars, so this has to run before the frame window is
  // destroyed; OnClose calls it ahead of the base class.
  if (m_workspaceKey.empty() || !GetSafeHwnd()) return;
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, m_workspaceKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                     nullptr) != 0)
    return;
  CDockState state;
  GetDockState(state);
  for (CTqToolBar* bar : m_bars) {
    const CToolBarKind* kind = ToolBarKind(bar->GetKind());
    const CControlBarInfo* info = state.Find(kind->controlId);
    CToolBarRecord record;
    record.visible = info ? info->m_bVisible : bar->IsWindowVisible();
    // Holds when the frame has no dock info for the bar or its dock bar is none of the three
    // tested below. Some side must be stored, since ReadToolBarLayout rejects a style without one.
    DWORD side = CBRS_ALIGN_TOP;
    if (info && info->m_nDockBarID == AFX_IDW_DOCKBAR_BOTTOM) side = CBRS_ALIGN_BOTTOM;
    if (info && info->m_nDockBarID == AFX_IDW_DOCKBAR_LEFT) side = CBRS_ALIGN_LEFT;
    if (info && info->m_nDockBarID == AFX_IDW_DOCKBAR_RIGHT) side = CBRS_ALIGN_RIGHT;
    // The mask cuts off the alignment bits of the kind's default style (0x1000 to 0x8000), so that
    // only the present side is stored. Without it, a bar moved from top to left would carry both
    // sides.
    record.style = (kind->style & 0x0FFF) | side | (info && info->m_bFloating ? CBRS_FLOATING : 0);
    if (info) record.rect = CRect(info->m_pointPos, info->m_size);
    record.dockBarId = info && !info->m_bFloating ? info->m_nDockBarID : 0;
    const auto bytes = record.ToBytes();
    RegSetValueEx(key, kind->registryName, 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
  }
  RegCloseKey(key);
}

// ---- block windows ---------------------------------------------------------------------

CTqMDIChildWnd* CMainFrame::OpenBlockWindow(IFrameDocument& doc, const CBlockWindowState* state,
                                            int defaultKind) {
  auto child = tk::ui::MakeWnd<CTqMDIChildWnd>(*this, doc);
  // On failure the half-made window goes with the local pointer and m_blocks stays untouched. On
  // success the frame keeps ownership and the caller gets a plain pointer.
  if (!child->CreateBlockWindow(state, defaultKind)) return nullptr;
  CTqMDIChildWnd* made = child.get();
  // The window must be in the list before it is activated: GetActiveBlockWindow finds only listed
  // windows, and BlockWindowActivated moves the entry to the front.
  m_blocks.push_back(std::move(child));
  RenumberWindows(doc);
  made->MDIActivate();
  BlockWindowActivated(made);
  return made;
}

void CMainFrame::RenumberWindows(IFrameDocument& doc) {
  // When this answers true, the frame assigns no numbers of its own.
  if (doc.NumberWindows()) return;
  std::vector<CTqMDIChildWnd*> windows;
  for (auto& b : m_blocks)
    if (&b->Document() == &doc) windows.push_back(b.get());
  // A single window gets 0; two or more get 1, 2, 3 and so on in the order of m_blocks.
  int n = windows.size() > 1 ? 1 : 0;
  for (CTqMDIChildWnd* w : windows) w->SetWindowNumber(n ? n++ : 0);
}

void CMainFrame::DestroyBlockWindows(IFrameDocument& doc) {
  // The output bar may be showing this very document, so it lets go before the windows do. If a
  // block window is left, BlockWindowActivated at the end attaches that window's document.
  if (m_output) m_output->SetDocument(nullptr);
  // The windows are moved out of m_blocks first and destroyed together afterwards. Destroying one
  // can activate another, and the code that then runs must not meet a half-dead entry or a list in
  // the middle of an erase.
  std::vector<tk::ui::WndPtr<CTqMDIChildWnd>> going;
  for (auto it = m_blocks.begin(); it != m_blocks.end();) {
    if (&(*it)->Document() == &doc) {
      going.push_back(std::move(*it));
      it = m_blocks.erase(it);
    } else {
      ++it;
    }
  }
  going.clear();
  if (CTqMDIChildWnd* active = GetActiveBlockWindow()) BlockWindowActivated(active);
}

// A null document means the windows of all documents.
std::vector<CTqMDIChildWnd*> CMainFrame::BlockWindows(const IFrameDocument* doc) const {
  std::vector<CTqMDIChildWnd*> windows;
  for (const auto& b : m_blocks)
    if (!doc || &b->Document() == doc) windows.push_back(b.get());
  // The active one first.
  CTqMDIChildWnd* active = GetActiveBlockWindow();
  // The partition is stable, so the other windows keep the order of m_blocks. With no active
  // window nothing matches and the order stays as it is.
  std::stable_partition(windows.begin(), windows.end(), [active](CTqMDIChildWnd* w) { return w == active; });
  return windows;
}

// Also null while the active MDI child is not in m_blocks, as for windows that DestroyBlockWindows
// or OnDestroy has already moved out.
CTqMDIChildWnd* CMainFrame::GetActiveBlockWindow() const {
  CMDIChildWnd* active = MDIGetActive();
  for (const auto& b : m_blocks)
    if (b.get() == active) return b.get();
  return nullptr;
}

IFrameDocument* CMainFrame::GetActiveDocument() const {
  CTqMDIChildWnd* active = GetActiveBlockWindow();
  return active ? &active->Document() : nullptr;
}

void CMainFrame::BlockWindowActivated(CTqMDIChildWnd* child) {
  // The most recently activated window goes to the front of the order.
  auto it =
      std::find_if(m_blocks.begin(), m_blocks.end(), [child](const auto& b) { return b.get() == child; });
  // Only this window changes its place: with A, B, C and C activated the list becomes C, A, B.
  // NextBlockWindow relies on that.
  if (it != m_blocks.end()) std::rotate(m_blocks.begin(), it, it + 1);
  child->Document().Activated();
  // Takes back the full width that the document panes' update handler sets while no block is open.
  m_status.SetFullWidth(false);
  SetConditionNotation(child->Document().ConditionNotation());
  if (m_output) m_output->SetDocument(&child->Document());
  if (const CFrameView* view = child->GetMainView(); view && IsChartViewKind(view->GetViewKind()))
    SetZoomCombo(view->GetZoom(), view->IsAutoFit());
  m_caption.PostRefresh();
  if (m_find) {
    const CFrameView* view = child->GetMainView();
    // Null tells the dialog that the window now in front has no chart to search.
    m_find->OnViewActivated(view ? view->GetChartView() : nullptr);
  }
}

// Has to be called while the view still exists, so that the find dialog can let go of it.
void CMainFrame::ChartViewGoing(CTqView* view) {
  if (m_find && view) m_find->OnViewGone(view);
}

void CMainFrame::OnFindReplace() {
  // There is at most one find dialog; asking again brings up the existing one with the focus in
  // its search text.
  if (m_find && m_find->GetSafeHwnd()) {
    m_find->ShowWindow(SW_SHOW);
    m_find->FocusDlgItem(CFindReplace::kFindText);
    return;
  }
  m_find = tk::ui::MakeWnd<CFindReplace>(*this);
  // Not from inside the dialog's own handler: the dialog goes when the
  // message comes.
  m_find->onRelease = [this] { PostMessage(m_releaseFindMessage, 0, 0); };
  // A failed creation must not leave an object behind.
  if (!m_find->Create(this)) m_find.reset();
}

void CMainFrame::CloseBlockWindow(CTqMDIChildWnd* child) {
  IFrameDocument& doc = child->Document();
  // With another window still open on the document, only this one goes and nothing is asked about
  // saving. The last window takes the document with it, so the changes are settled first.
  if (BlockWindows(&doc).size() > 1) {
    auto it =
        std::find_if(m_blocks.begin(), m_blocks.end(), [child](const auto& b) { return b.get() == child; });
    // Not inside the window's own handler: the window goes when the message comes.
    (*it)->ShowWindow(SW_HIDE);
    // wParam 0 closes this window alone, 1 the whole document. The handle is posted rather than
    // the pointer, because the window may be gone by the time the message is handled.
    PostMessage(m_closeDocMessage, 0, static_cast<LPARAM>(child->m_hWnd));
    return;
  }
  // Any answer but 1 leaves the window and its document open.
  if (doc.SaveModified() != 1) return;
  PostMessage(m_closeDocMessage, 1, static_cast<LPARAM>(child->m_hWnd));
}

void CMainFrame::NextBlockWindow(bool previous) {
  if (m_blocks.size() < 2) return;
  CTqMDIChildWnd* target = nullptr;
  // Back undoes forward. From A, B, C forward gives B, C, A and activates B; back then takes the
  // last entry, A, and BlockWindowActivated rotates it to the front, which is A, B, C again.
  if (previous) {
    target = m_blocks.back().get();
  } else {
    // The active window goes to the back; the one behind it comes up.
    std::rotate(m_blocks.begin(), m_blocks.begin() + 1, m_blocks.end());
    target = m_blocks.front().get();
  }
  if (target != GetActiveBlockWindow()) target->MDIActivate();
  BlockWindowActivated(target);
}

bool CMainFrame::EndViewLoops(const std::vector<CTqMDIChildWnd*>& windows, UINT message, WPARAM wParam,
                              LPARAM lParam) {
  // The callback keeps the window handle by value instead of `this`, so it does not depend on the
  // frame object when it runs.
  const HWND self = m_hWnd;
  // Stops at the first window that has a loop to end. The callback posts the same message again,
  // so on true the caller must return at once; it is entered anew, and several waiting views are
  // ended one per round.
  for (CTqMDIChildWnd* window : windows)
    if (window->EndViewLoop([=] { ::PostMessage(self, message, wParam, lParam); })) return true;
  return false;
}

void CMainFrame::CloseAllBlocks() {
  if (EndViewLoops(BlockWindows(), WM_COMMAND, ID_CLOSE_ALL_BLOCKS, 0)) return;
  // Collected before anything closes, because closing changes m_blocks. A document with several
  // windows is listed once, so its user is asked about saving only once.
  std::vector<IFrameDocument*> docs;
  for (const auto& b : m_blocks)
    if (std::find(docs.begin(), docs.end(), &b->Document()) == docs.end()) docs.push_back(&b->Document());
  for (IFrameDocument* doc : docs) {
    // A refusal stops the whole run; the documents closed before it stay closed.
    if (doc->SaveModified() != 1) return;
    if (onCloseDocument) onCloseDocument(*doc);
  }
}

void CMainFrame::ShowToolbarsDialog() {
  if (!askShownToolbars) return;
  // The dialog lists the bars as condition, chain, standard, view.
  const std::array<CTqToolBar*, 4> bars = {&m_conditionBar, &m_chainBar, &m_standardBar, &m_viewBar};
  // Carries the present state into the dialog and its choice back out, by index in `bars`. When
  // the dialog answers false, the array is ignored and no bar changes.
  std::array<int, 4> shown{};
  for (std::size_t i = 0; i < bars.size(); ++i) shown[i] = bars[i]->IsWindowVisible() ? 1 : 0;
  if (!askShownToolbars(shown)) return;
  for (std::size_t i = 0; i < bars.size(); ++i) ShowControlBar(bars[i], shown[i] ? TRUE : FALSE);
  RecalcLayout();
}

std::string CMainFrame::CaptionText() const {
  CTqMDIChildWnd* active = GetActiveBlockWindow();
  if (!active) return MakeCaptionText(std::nullopt, 0, false);
  return (active->Document().StatusDisplayOn() ? "@" : "") + active->CaptionText();
}

// ---- messages ------------------------------------------------------------------------------

LRESULT CMainFrame::OnHostProtocol(WPARAM what, LPARAM argument) {
  // Requests 5 to 8 go to this document and are dropped when no block window is active; the answer
  // is 1 either way.
  IFrameDocument* doc = GetActiveDocument();
  switch (what) {
    case 1:
      m_progressRange = static_cast<int>(argument);
      m_progressStep = 1;
      m_progressPos = 0;
      // From here on WindowProc keeps other texts out of the message pane. Reaching the range does
      // not end the run; ShowProgressText with an empty text does.
      m_progressShown = true;
      m_status.BeginProgress(0, m_progressRange);
      break;
    case 2:
      m_progressStep = static_cast<int>(argument);
      break;
    case 3:
      // Held at the range, so that a step that does not divide it cannot overshoot: with range 10
      // and step 4 the positions are 4, 8 and 10.
      m_progressPos = std::min(m_progressPos + m_progressStep, m_progressRange);
      m_status.SetProgress(m_progressPos);
      break;
    case 4:
      SetIdleTextFor(ReadHostText(reinterpret_cast<const char*>(argument)));
      break;
    case 5:
      if (doc) doc->InterfaceUpdateDone(argument);
      break;
    case 6:
      if (doc) doc->InterfaceItemChanged(argument);
      break;
    case 7:
      if (doc) doc->SetFBInterface(argument);
      break;
    case 8:
      if (doc) doc->CreateInterfaceItem(argument);
      break;
    case 9: {
      // The one request whose answer is not the fixed 1: the host gets the result of the error
      // report.
      CTqError error;
      error.Log(static_cast<LONG>(argument), kErrorReportTitle, 3, "TKR");
      return error.Report();
    }
    default:
      break;
  }
  return 1;
}

LRESULT CMainFrame::OnStatusPaneDoubleClick(int index) {
  // The insert/overwrite pane: Insert to the focus window toggles the mode.
  IFrameDocument* doc = GetActiveDocument();
  CWnd* focus = CWnd::GetFocus();
  const UINT id = m_status.GetItemID(index);
  // The key goes to the focus window as if typed. The lParam of 1 means a repeat count of one with
  // no other bit set, so PreTranslateMessage does not take it for an auto-repeat.
  if (id == kInsertPane && doc && !doc->IsReadOnlyOrOnline() && focus)
    focus->PostMessage(WM_KEYDOWN, VK_INSERT, 1);
  // The CPU state panes: the CPU mode tool of the block's controller.
  if ((id == kCpuStatePane || id == kCpuImagePane) && doc) {
    const std::optional<CDocPaneFacts> facts = doc->PaneFacts();
    if (facts && facts->cpuLink) SendMessage(WM_COMMAND, kCmdCpuMode, 0);
  }
  return 1;
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER) return OnHostProtocol(wParam, lParam);
  if (message == WM_SETMESSAGESTRING) {
    // The progress run keeps the message pane; the idle prompt gives way to the idle text.
    if (m_progressShown) return 0;
    // The text is passed in lParam with the id 0, so that the base class shows it as it stands
    // instead of loading a string by id.
    if (wParam == AFX_IDS_IDLEMESSAGE && !m_idleText.empty())
      return CMDIFrameWnd::WindowProc(message, 0, reinterpret_cast<LPARAM>(m_idleText.c_str()));
    return CMDIFrameWnd::WindowProc(message, wParam, lParam);
  }
  if (message == WM_MENUSELECT) {
    OnMenuSelect(wParam, lParam);
    return 0;
  }
  // A menu command chosen in context-help mode shows its help instead of running.
  if (message == WM_COMMAND && IsInContextHelp() && HIWORD(wParam) == 0 && lParam == 0) {
    // A high word and an lParam of 0 mark a menu command. Accelerators (high word 1) and control
    // notifications (lParam the control's window) still run as usual.
    EndContextHelp(nullptr, CPoint());
    WinHelp(MenuCommandHelpContext(LOWORD(wParam)));
    return 0;
  }
  if (message == WM_COMMANDHELP) return OnCommandHelp(wParam, lParam);
  if (message == kStatusPaneNotify + 5) return OnStatusPaneDoubleClick(HIWORD(wParam));
  if (message == Msg("AUT_CAPTIONTEXT"))
    return CopyCaptionText(CaptionText(), reinterpret_cast<char*>(lParam), static_cast<std::size_t>(wParam));
  if (message == Msg("AUT_ONLINE")) {
    IFrameDocument* doc = GetActiveDocument();
    return doc && (doc->StatusDisplayOn() || doc->OpenedOnline()) ? 1 : 0;
  }
  if (message == Msg("AUT_WINFLAG")) return kMainFrameWindowFlags;
  if (message == m_releaseFindMessage) {
    m_find.reset();
    return 0;
  }
  if (message == m_closeDocMessage) {
    CWnd* wnd = CWnd::FromHandle(static_cast<HWND>(lParam));
    auto it = std::find_if(m_blocks.begin(), m_blocks.end(), [wnd](const auto& b) { return b.get() == wnd; });
    // The window can have gone between posting and now; the message then has nothing left to do.
    if (it == m_blocks.end()) return 0;
    // Taken before the erase below, which ends both the iterator and the window; RenumberWindows
    // still needs the document.
    IFrameDocument& doc = (*it)->Document();
    // The windows go once a view waiting for the mouse has left its loop.
    if (EndViewLoops(wParam == 0 ? std::vector<CTqMDIChildWnd*>{it->get()} : BlockWindows(&doc), message,
                     wParam, lParam))
      return 0;
    if (wParam == 0) {
      m_blocks.erase(it);
      RenumberWindows(doc);
    } else if (onCloseDocument) {
      onCloseDocument(doc);
    } else {
      // Without a close hook the frame can only remove the document's windows.
      DestroyBlockWindows(doc);
    }
    return 0;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == ID_ZOOM_COMBO && HIWORD(wParam) == CBN_SELCHANGE) {
    OnZoomSelection();
    return 0;
  }
  return CMDIFrameWnd::WindowProc(message, wParam, lParam);
}

BOOL CMainFrame::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header && header->code == TBN_DROPDOWN) {
    // NMTOOLBAR begins with an NMHDR, so once the code says TBN_DROPDOWN the same lParam can be
    // read as the larger structure.
    const auto* tb = reinterpret_cast<const NMTOOLBAR*>(lParam);
    if (static_cast<UINT>(tb->iItem) == ID_INTERFACE_BAR) {
      m_viewBar.OnDropDown(ID_INTERFACE_BAR);
      *result = 0;
      return TRUE;
    }
    if (static_cast<UINT>(tb->iItem) == kCmdEditUndo || static_cast<UINT>(tb->iItem) == kCmdEditRedo) {
      // The list of the steps, below the button's left edge.
      IFrameDocument* doc = GetActiveDocument();
      ICmdDocument* commands = doc ? doc->CommandDocument() : nullptr;
      if (commands && m_undoFrame) {
        m_undoFrame->ShowList(static_cast<UINT>(tb->iItem), *commands);
        m_undoFrame->ShowAt(CPoint(tb->rcButton.left, tb->rcButton.bottom));
      }
      *result = 0;
      return TRUE;
    }
  }
  return CMDIFrameWnd::OnNotify(wParam, lParam, result);
}

void CMainFrame::OnZoomSelection() {
  CComboBox* combo = m_viewBar.GetZoomCombo();
  if (!combo) return;
  const int index = combo->GetCurSel();
  if (index < 0) return;
  ApplyZoom(ReadZoomSelection(combo->GetLBText(index)));
}

// Null both without a block window and when its main view is not a chart; the zoom commands do
// nothing in either case.
CFrameView* CMainFrame::ActiveChartView() {
  CTqMDIChildWnd* active = GetActiveBlockWindow();
  CFrameView* view = active ? active->GetMainView() : nullptr;
  return view && IsChartViewKind(view->GetViewKind()) ? view : nullptr;
}

void CMainFrame::OnZoomDialog() {
  CFrameView* view = ActiveChartView();
  if (!view) return;
  CZoomDialog dialog;
  dialog.SetInitialText(view->IsAutoFit() ? ZoomEntryText(IDS_ZOOM_AUTO_FIT) : FormatZoom(view->GetZoom()));
  if (dialog.DoModal(this) == IDOK) ApplyZoom(ReadZoomSelection(dialog.GetText()));
}

void CMainFrame::ApplyZoom(const ZoomChoice& choice) {
  CFrameView* view = ActiveChartView();
  if (!view) return;
  // Read before the view changes, because it becomes the zoom that "previous" goes back to.
  const int current = view->GetZoom();
  switch (choice.kind) {
    case ZoomChoice::kPrevious:
      // 0 means that no zoom has been replaced yet.
      if (m_previousZoom == 0) return;
      view->SetAutoFit(false);
      view->SetZoom(m_previousZoom);
      // The two values swap, so repeating the choice toggles. After going from 100 to 150,
      // "previous" shows 100 and keeps 150, and the next one shows 150 again.
      m_previousZoom = current;
      break;
    case ZoomChoice::kAutoFit:
      m_previousZoom = current;
      view->SetAutoFit(true);
      break;
    case ZoomChoice::kFitAll:
    case ZoomChoice::kFitWidth:
      m_previousZoom = current;
      view->SetAutoFit(false);
      view->ZoomToFit(choice.kind == ZoomChoice::kFitWidth);
      break;
    case ZoomChoice::kPercent:
      if (choice.percent <= 0) return;
      m_previousZoom = current;
      view->SetAutoFit(false);
      view->SetZoom(choice.percent);
      break;
    case ZoomChoice::kNone:
      return;
  }
  view->Invalidate();
}

void CMainFrame::OnMenuSelect(WPARAM wParam, LPARAM lParam) {
  const UINT flags = HIWORD(wParam);
  // A closed menu reports the flags 0xFFFF, in which the MF_POPUP bit is set too, so that case is
  // ruled out first. For a submenu the low word is its position and not a command id, hence the
  // separate lookup.
  if (flags != 0xFFFF && (flags & MF_POPUP)) {
    const DWORD context = PopupHelpContext(LOWORD(wParam));
    if (IsInContextHelp() && context != 0) {
      EndContextHelp(nullptr, CPoint());
      WinHelp(context);
      return;
    }
    CMDIFrameWnd::WindowProc(WM_MENUSELECT, wParam, lParam);
    // Remembered for OnCommandHelp, so that F1 with the menu open shows the help of the marked
    // entry.
    m_menuHelpContext = context;
    return;
  }
  CMDIFrameWnd::WindowProc(WM_MENUSELECT, wParam, lParam);
  // A closed menu leaves no context behind, so that F1 afterwards is the
  // help of what has the focus.
  m_menuHelpContext = flags == 0xFFFF ? 0 : MenuCommandHelpContext(LOWORD(wParam));
}

void CMainFrame::WinHelp(DWORD context) {
  // A context of 0 stands for "no help", so callers may pass on a lookup's result untested.
  if (context == 0 || !showHelpContext) return;
  const DWORD mapped = HelpFileContext(context);
  // Without the hasHelpTopic hook no topic is checked and the mapped context is shown as it is.
  if (hasHelpTopic && !hasHelpTopic(mapped)) return;
  showHelpContext(mapped);
}

void CMainFrame::OnContextHelp() {
  BeginContextHelp([this](CWnd* target, CPoint screen) { ContextHelpClicked(target, screen); });
}

void CMainFrame::ContextHelpClicked(CWnd* target, CPoint screen) {
  if (target == nullptr) return;  // cancelled
  // The window under the pointer or the nearest parent that has a context.
  LRESULT context = 0;
  for (CWnd* w = target; w != nullptr && context == 0; w = w == this ? nullptr : w->GetParent()) {
    // A fresh copy for each window, because ScreenToClient overwrites its argument and each parent
    // needs the point in its own client coordinates. The interface bar, for one, picks the tab
    // under it.
    CPoint at = screen;
    w->ScreenToClient(&at);
    context = w->SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(at.x, at.y));
  }
  // When no window up to the frame has answered, the frame's own help is shown.
  WinHelp(context != 0 ? static_cast<DWORD>(context) : kMainFrameHelpContext);
}

bool CMainFrame::OnCmdMsg(UINT id, Query query, CCmdUI* ui) {
  // Before the insert menu opens, its condition submenu follows the active
  // block; the update goes on to the handlers.
  if (id == ID_SUPERVISION_U && query == Query::update)
    if (IFrameDocument* doc = GetActiveDocument()) SetConditionNotation(doc->ConditionNotation());
  // The output bar gets the first chance at a command; only what it does not handle goes on to the
  // frame's usual routing.
  if (m_output && m_output->RouteCommand(id, query, ui)) return true;
  return CMDIFrameWnd::OnCmdMsg(id, query, ui);
}

LRESULT CMainFrame::OnCommandHelp(WPARAM wParam, LPARAM lParam) {
  if (m_menuHelpContext != 0 && lParam == 0) {
    WinHelp(m_menuHelpContext);
    return TRUE;
  }
  // Keeps the request from circling: the block window asked below may hand it back up to the
  // frame, which would send it down again. The nested call answers 0, not handled.
  if (m_inHelp) return 0;
  m_inHelp = true;
  LRESULT answer = 1;
  if (CTqMDIChildWnd* active = GetActiveBlockWindow()) {
    answer = active->SendMessage(WM_COMMANDHELP, wParam, lParam);
  } else if (showHelpTopic) {
    showHelpTopic("Title.htm");
  }
  m_inHelp = false;
  return answer;
}

// FALSE only skips the translation. The message is still dispatched, so a held cursor key goes on
// moving in the window with the focus.
BOOL CMainFrame::PreTranslateMessage(MSG* msg) {
  // An auto-repeated key runs no accelerator again.
  if (msg->message == WM_KEYDOWN && (static_cast<UINT>(msg->lParam) & kKeyRepeatBit)) return FALSE;
  return CMDIFrameWnd::PreTranslateMessage(msg);
}

void CMainFrame::OnZoomComboKey(UINT key) {
  // Enter or Tab released in the zoom box zooms the active view; Escape returns to it.
  CFrameView* view = ActiveChartView();
  CTqCombo* combo = m_viewBar.GetZoomCombo();
  if (!view || !combo) return;
  if (key != VK_ESCAPE) {
    const ZoomChoice choice = ReadZoomEdit(combo->GetText());
    if (choice.kind == ZoomChoice::kNone) return;  // the focus stays in the box
    view->SetAutoFit(false);
    view->SetZoom(choice.percent);
    view->Invalidate();
  }
  // The focus must leave the box first, because SetZoomCombo does nothing while the box has it.
  // The box then shows the view's actual zoom, which also discards a text left by Escape.
  view->SetFocus();
  SetZoomCombo(view->GetZoom(), view->IsAutoFit());
}

void CMainFrame::OnUpdateCmdUI() {
  CMDIFrameWnd::OnUpdateCmdUI();
  if (m_output) m_output->NotifyViews(6);  // the cross-reference lists' marks
}

void CMainFrame::OnClose() {
  // If a view has to leave its loop first, WM_CLOSE comes again by itself and nothing has been
  // saved yet.
  if (EndViewLoops(BlockWindows(), WM_CLOSE, 0, 0)) return;
  if (onSaveWorkspace) onSaveWorkspace();
  WriteToolBarLayout();
  CMDIFrameWnd::OnClose();
}

void CMainFrame::OnDestroy() {
  m_viewBar.SetActivationList(nullptr);
  // The windows go one by one; each may activate another meanwhile.
  std::vector<tk::ui::WndPtr<CTqMDIChildWnd>> going = std::move(m_blocks);
  m_blocks.clear();
  // The block windows go before the output bar, because their going can still activate another
  // window and reach code that uses the bar.
  going.clear();
  m_output.reset();
  m_caption.Uninstall();
  m_activation.RemoveClient(&m_client);
  CMDIFrameWnd::OnDestroy();
}
