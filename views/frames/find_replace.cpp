/*
 * Drives a find and replace session over the chart view of the active block window. Control
 * changes flow through ApplyOptions into the shared FindOptions() and the text search. A command
 * then binds the active chart view, SyncWithView lines the search up with that view's selection,
 * SearchStep moves m_cursor on, and ShowHit displays the result and puts the buttons and focus
 * back. m_boundView is the view being worked on, m_lastView the one that showed the last match;
 * both, like m_cursor, are borrowed pointers, so OnViewGone has to run before a view disappears.
 * Window access is guarded by m_mode == 0 and m_hWnd.
 */
#include "views/frames/find_replace.h"

#include <memory>

#include "edit/commands/cmd_document.h"
#include "edit/commands/cmd_replace.h"
#include "edit/commands/undo_manager.h"
#include "front/tq_error.h"
#include "graphics/figures/gr_draw_info.h"
#include "model/model_doc.h"
#include "model/object.h"
#include "model/search_pos.h"
#include "platform/resources/language_resources.h"
#include "platform/ui/input.h"
#include "views/chart/cursor_switch.h"
#include "views/chart/tq_view.h"
#include "views/frames/frame_doc.h"
#include "views/frames/main_frame.h"
#include "views/frames/tq_mdi_child_wnd.h"

namespace {

constexpr int kAnswerNo = 7;

// Indexed in step with CFindOptions::kinds and kKindBoxes: entry i is the scope flag for box i, so
// the three arrays must keep the same order.
constexpr DWORD kKindScopes[7] = {kScopeBlockComment, kScopeStepComments, kScopeInterlocks,
                                  kScopeSupervisions, kScopeActions,      kScopeTransConditions,
                                  kScopePermanent};

BOOL ShowSymbolsOf(CTqView* view) {
  const CGrDrawInfo* info = view ? view->Core().GetDrawInfo() : nullptr;
  return info ? info->GetShowSymbols() : FALSE;
}

std::string ResourceText(UINT id) {
  return tk::resources::AppResources().LoadString(id).value_or(std::string());
}

}  // namespace

DWORD CFindOptions::Scope() const {
  if (allKinds) return kScopeAll;
  // The node flag is the base even with no kind checked. With just kinds[0] and kinds[4] set, the
  // result is kScopeNodes | kScopeBlockComment | kScopeActions.
  DWORD scope = kScopeNodes;
  for (int i = 0; i < 7; ++i)
    if (kinds[i]) scope |= kKindScopes[i];
  return scope;
}

int CFindOptions::Direction() const { return directionIndex == 0 ? 1 : directionIndex == 1 ? -1 : 0; }

CFindOptions& FindOptions() {
  // Allocated once and not deleted, so the reference stays usable even while other static objects
  // are being destroyed at exit.
  static CFindOptions& options = *new CFindOptions;
  return options;
}

CFindReplace::CFindReplace(CMainFrame& main, int mode)
    : CNonModalDlg(kTemplate, &main), m_main(main), m_search(nullptr), m_mode(mode) {}

CFindReplace::~CFindReplace() = default;

BOOL CFindReplace::Create(CWnd* parent) {
  // A new dialog starts without a match, so the ApplyOptions calls made during initialisation
  // leave Replace disabled.
  m_cursor = nullptr;
  if (!CreateModeless(parent)) return FALSE;
  // Measured once the window is shown: the compact dialog ends at the
  // marker control's bottom right corner, the frame around the client area
  // stays as it is.
  GetWindowRect(&m_fullRect);
  m_compactRect = m_fullRect;
  CRect client, mark;
  GetClientRect(&client);
  // Only the differences are subtracted, which keeps caption and borders: with a client bottom of
  // 400 and a mark bottom of 150, the window rectangle loses 250 in height. If the mark is not
  // found, the compact size equals the full size.
  if (GetDlgItemClientRect(kCompactMark, &mark)) {
    m_compactRect.right -= client.right - mark.right;
    m_compactRect.bottom -= client.bottom - mark.bottom;
  }
  Collapse(true);
  return TRUE;
}

// The text is remembered for OnInitDialog as well, where an empty one means the shared find text
// is used. An empty text leaves an open dialog's field as it is.
void CFindReplace::SetFindText(const std::string& text) {
  m_initialFindText = text;
  if (!text.empty() && m_hWnd && m_mode == 0) SetDlgItemText(kFindText, text);
}

// ---- the views --------------------------------------------------------------------------

CTqView* CFindReplace::ActiveChartView() {
  CTqMDIChildWnd* window = m_main.GetActiveBlockWindow();
  CFrameView* view = window ? window->GetMainView() : nullptr;
  CTqView* chart = view ? view->GetChartView() : nullptr;
  if (chart == nullptr) return nullptr;
  // Looking the view up has a side effect: it also becomes its window's active view. The result is
  // null when there is no active block window, main view or chart view.
  window->SetActiveView(view);
  return chart;
}

// Finds the owner by comparing pointers with the main chart view of each open block window,
// without dereferencing the view. A view that is no window's main chart view yields null, which
// ReadOnly treats as not writable.
IFrameDocument* CFindReplace::DocumentOf(CTqView* view) const {
  if (view == nullptr) return nullptr;
  for (CTqMDIChildWnd* window : m_main.BlockWindows()) {
    const CFrameView* main = window->GetMainView();
    if (main && main->GetChartView() == view) return &window->Document();
  }
  return nullptr;
}

bool CFindReplace::ReadOnly(CTqView* view) const {
  IFrameDocument* doc = DocumentOf(view);
  return doc == nullptr || doc->IsReadOnlyOrOnline();
}

int CFindReplace::FocusedControl() const {
  // Without a dialog window, or when the focus is on no control with a positive id, the find text
  // field is the fallback.
  const int id = m_mode == 0 && m_hWnd ? FocusedDlgItem() : -1;
  return id > 0 ? id : kFindText;
}

// A false result means the edit is still open; the callers then give up their search or
// replacement instead of working on a text that is being edited.
bool CFindReplace::EndViewEdit(CTqView* view) { return view->Core().EndTextEdit(true, 0); }

// Views that are neither bound nor last shown are ignored. Otherwise the search is detached before
// the pointers are dropped, and the restart flag makes a later step begin afresh.
void CFindReplace::OnViewGone(CTqView* view) {
  if (view == nullptr || (view != m_boundView && view != m_lastView)) return;
  // The cursor lies in the view's document, which may go with it.
  m_cursor = nullptr;
  m_search.Attach(nullptr);
  if (m_lastView == view) m_lastView = nullptr;
  if (m_boundView == view) {
    m_boundView = nullptr;
    m_replaceEnabled = 0;
    if (m_hWnd && m_mode == 0) EnableDlgItem(kReplace, false);
  }
  m_restart = 1;
}

void CFindReplace::OnViewActivated(CTqView* view) {
  if (view == nullptr) view = ActiveChartView();
  if (view == nullptr) {
    m_replaceEnabled = 0;
    m_boundView = nullptr;
    if (m_hWnd && m_mode == 0) EnableDlgItem(kReplace, false);
    return;
  }
  const CFindOptions& options = FindOptions();
  // The replace field and Replace All depend on the document, so they are worked out again only
  // when the document changes, for example not when switching between two views of one document.
  if (m_boundView == nullptr || view->GetDocument() != m_boundView->GetDocument()) {
    const bool writable = !ReadOnly(view);
    m_replaceAllEnabled = !options.findText.empty() && !options.replaceText.empty() && writable;
    m_replaceFieldEnabled = writable;
    if (m_hWnd && m_mode == 0) {
      EnableDlgItem(kReplaceAll, m_replaceAllEnabled != 0);
      EnableDlgItem(kReplaceText, writable);
    }
  }
  // Replace stays off after an activation until a match is shown or the options are applied again
  // with a valid cursor.
  m_replaceEnabled = 0;
  m_boundView = view;
  if (m_hWnd && m_mode == 0) EnableDlgItem(kReplace, false);
}

// ---- the dialog -------------------------------------------------------------------------

void CFindReplace::WriteControls() {
  const CFindOptions& o = FindOptions();
  // Filling a field can raise EN_CHANGE. Without this flag OnCommand would call ApplyOptions,
  // which reads the controls back: setting the find text would then overwrite the stored replace
  // text with the still unfilled field.
  m_reading = true;
  SetDlgItemText(kFindText, o.findText);
  SetDlgItemText(kReplaceText, o.replaceText);
  const int radios[3] = {kDirectionFirst, kDirectionSecond, kDirectionThird};
  for (int i = 0; i < 3; ++i) CheckDlgButton(radios[i], o.directionIndex == i ? 1 : 0);
  CheckDlgButton(kAllKinds, o.allKinds ? 1 : 0);
  for (int i = 0; i < 7; ++i) CheckDlgButton(kKindBoxes[i], o.kinds[i] ? 1 : 0);
  CheckDlgButton(kMatchCase, o.matchCase ? 1 : 0);
  CheckDlgButton(kWholeWords, o.wholeWords ? 1 : 0);
  m_reading = false;
}

void CFindReplace::ReadControls() {
  CFindOptions& o = FindOptions();
  o.findText = GetDlgItemText(kFindText);
  o.replaceText = GetDlgItemText(kReplaceText);
  const int radios[3] = {kDirectionFirst, kDirectionSecond, kDirectionThird};
  // If no radio button is checked, the previous directionIndex is kept.
  for (int i = 0; i < 3; ++i)
    if (IsDlgButtonChecked(radios[i])) o.directionIndex = i;
  o.allKinds = IsDlgButtonChecked(kAllKinds) ? 1 : 0;
  for (int i = 0; i < 7; ++i) o.kinds[i] = IsDlgButtonChecked(kKindBoxes[i]) ? 1 : 0;
  o.matchCase = IsDlgButtonChecked(kMatchCase) ? 1 : 0;
  o.wholeWords = IsDlgButtonChecked(kWholeWords) ? 1 : 0;
}

void CFindReplace::EnableButtons() {
  if (!m_hWnd || m_mode != 0) return;
  EnableDlgItem(kFindNext, m_findEnabled != 0);
  EnableDlgItem(kReplace, m_replaceEnabled != 0);
  EnableDlgItem(kReplaceAll, m_replaceAllEnabled != 0);
}

BOOL CFindReplace::OnInitDialog() {
  const BOOL result = CNonModalDlg::OnInitDialog();
  WriteControls();
  m_boundView = ActiveChartView();
  // Needs m_boundView from the line before. This flag covers the replace field, which
  // EnableButtons does not touch.
  m_replaceFieldEnabled = m_boundView != nullptr && !ReadOnly(m_boundView);
  if (result) {
    ApplyOptions();
    EnableDlgItem(kReplace, m_replaceEnabled != 0);
    EnableDlgItem(kReplaceAll, m_replaceAllEnabled != 0);
    EnableDlgItem(kReplaceText, m_replaceFieldEnabled != 0);
    // The suggested text goes in with notifications suppressed, so the ApplyOptions call below is
    // what carries it into the shared options and the search. The earlier call could only see the
    // text from WriteControls.
    m_reading = true;
    SetDlgItemText(kFindText, m_initialFindText.empty() ? FindOptions().findText : m_initialFindText);
    m_reading = false;
    ApplyOptions();
    FocusDlgItem(kFindText);
  }
  m_restart = 1;
  return result;
}

// The window is merely hidden here; the object is still executing, so its release is left to the
// owner behind onRelease.
void CFindReplace::OnCancel() {
  if (m_mode == 0 && m_hWnd) ShowWindow(SW_HIDE);
  if (onRelease) onRelease();
}

BOOL CFindReplace::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (code == EN_CHANGE) {
    if ((id == kFindText || id == kReplaceText) && !m_reading) ApplyOptions();
    return TRUE;
  }
  // BN_CLICKED is 0; a notification code of 1 is what Windows sends for an accelerator, so
  // shortcuts reach the same handlers as clicks.
  if (code == BN_CLICKED || code == 1) {
    switch (id) {
      case kFindNext:
        OnFindNext();
        return TRUE;
      case kReplace:
        OnReplace();
        return TRUE;
      case kReplaceAll:
        OnReplaceAll();
        return TRUE;
      case kToggle:
        OnToggleOptions();
        return TRUE;
      case kAllKinds:
      case kDirectionFirst:
      case kDirectionSecond:
      case kDirectionThird:
      case kMatchCase:
      case kWholeWords:
        if (!m_reading) ApplyOptions();
        return TRUE;
      default:
        for (int box : kKindBoxes)
          if (id == box) {
            if (!m_reading) ApplyOptions();
            return TRUE;
          }
        break;
    }
  }
  return CNonModalDlg::OnCommand(wParam, lParam);
}

void CFindReplace::Collapse(bool compact) {
  // The full rectangle is empty until Create has measured the window, and resizing before that
  // would use meaningless sizes.
  if (m_mode != 0 || !m_hWnd || m_fullRect.IsRectEmpty()) return;
  CRect now;
  GetWindowRect(&now);
  const CRect& size = compact ? m_compactRect : m_fullRect;
  // The option part is hidden with the dialog's lower part, so that nothing
  // keeps the window at its full size.
  for (int id : kOptionControls) ShowDlgItem(id, !compact);
  // The current top left corner is kept, so a dialog the user has moved changes size in place.
  MoveWindow(now.left, now.top, size.Width(), size.Height());
  SetDlgItemText(kToggle, ResourceText(compact ? kShowOptionsText : kHideOptionsText));
  m_compact = compact ? 1 : 0;
}

void CFindReplace::OnToggleOptions() { Collapse(m_compact == 0); }

// Makes the shared options effective. With a dialog they are first read from its controls; the
// window-less instance takes them as they stand. The search parameters are then set, a restart is
// requested, and the button flags are derived from the texts, the bound view's writability and the
// cursor.
void CFindReplace::ApplyOptions() {
  m_replaced = 0;
  CFindOptions& o = FindOptions();
  if (m_mode == 0 && m_hWnd) {
    ReadControls();
    // The boxes for single kinds matter only while "all kinds" is off, since Scope() ignores them
    // otherwise.
    for (int box : kKindBoxes) EnableDlgItem(box, o.allKinds == 0);
  }
  m_direction = o.Direction();
  m_search.SetScope(o.Scope());
  m_search.SetPattern(o.findText);
  m_search.SetMatchCase(o.matchCase);
  m_search.SetWholeWord(o.wholeWords);
  m_search.SetDirection(m_direction);
  m_restart = 1;
  m_findEnabled = !o.findText.empty();
  if (!o.replaceText.empty() && m_boundView != nullptr && !ReadOnly(m_boundView)) {
    m_replaceAllEnabled = 1;
    // Replacing one match needs a valid current match, whereas Replace All needs just the texts
    // and a writable view.
    m_replaceEnabled = m_cursor != nullptr && m_cursor->IsSearchPosValid();
  } else {
    m_replaceAllEnabled = m_replaceEnabled = 0;
  }
  EnableButtons();
}

// ---- searching --------------------------------------------------------------------------

void CFindReplace::OnFindNext() {
  // Taken before PrepareSearch disables the buttons, because a disabled button cannot keep the
  // focus. After a click on Find Next this holds 1062, and ShowHit returns the focus there.
  m_focus = FocusedControl();
  CCursorSwitch wait;
  if (PrepareSearch(false)) DoFind(false);
}

void CFindReplace::OnReplace() {
  m_focus = FocusedControl();
  CCursorSwitch wait;
  if (!PrepareSearch(true)) return;
  // Replaces only if the match last shown is in the bound view and still valid. Otherwise this
  // press just finds the next match, so the user sees a text before it is changed.
  if (m_lastView == m_boundView && m_boundView && !m_boundView->IsSearchInvalid() && m_cursor) Replace(false);
  DoFind(true);
}

void CFindReplace::OnReplaceAll() {
  m_focus = FocusedControl();
  CCursorSwitch wait;
  const CFindOptions& o = FindOptions();
  if (o.findText.empty() || o.replaceText.empty()) {
    MessageBeep(0xFFFFFFFF);
    return;
  }
  Collapse(true);
  m_boundView = ActiveChartView();
  if (m_boundView && EndViewEdit(m_boundView)) {
    PrepareSearch(true);
    SyncWithView();
    Replace(true);
  }
}

bool CFindReplace::PrepareSearch(bool replace) {
  const CFindOptions& o = FindOptions();
  if (o.findText.empty() || (replace && o.replaceText.empty())) {
    MessageBeep(0xFFFFFFFF);
    return false;
  }
  if (m_mode == 0 && m_hWnd) {
    // The button states are saved in the flags and the buttons disabled while the command runs;
    // EnableButtons restores them from the flags, as updated by the outcome.
    m_findEnabled = IsDlgItemEnabled(kFindNext);
    m_replaceEnabled = IsDlgItemEnabled(kReplace);
    m_replaceAllEnabled = IsDlgItemEnabled(kReplaceAll);
    EnableDlgItem(kFindNext, false);
    EnableDlgItem(kReplace, false);
    EnableDlgItem(kReplaceAll, false);
  }
  Collapse(true);
  m_boundView = ActiveChartView();
  if (replace) {
    if (m_boundView == nullptr) return false;
    // The invalid flag is carried across the end of the edit, so that closing the match's own
    // in-place editor does not make OnReplace reject that match.
    const bool invalid = m_boundView->IsSearchInvalid();
    if (!EndViewEdit(m_boundView)) return false;
    m_boundView->SetSearchInvalid(invalid);
  }
  return true;
}

CLObject* CFindReplace::SyncWithView() {
  if (m_boundView == nullptr) return nullptr;
  CModelDoc* doc = m_boundView->GetDocument();
  // The search is attached again when the view differs from the last one shown, its match was
  // invalidated or the document's search list is outdated. The old cursor is dropped with it.
  if (m_boundView != m_lastView || m_boundView->IsSearchInvalid() ||
      (doc && doc->Services().TextSearch().IsSearchListOutdated())) {
    m_search.Attach(m_boundView);
    m_restart = 0;
    m_cursor = nullptr;
  }
  CLObject* selected = m_search.GetActiveObject();
  // A selection other than the last match means the user has moved on, so the search starts again
  // from the selected object.
  if (selected != m_cursor) {
    m_search.Start();
    m_cursor = selected;
  }
  return selected;
}

int CFindReplace::SearchStep() {
  CCursorSwitch wait;
  if (m_boundView == nullptr) return kSearchNoObject;
  // DoFind treats 6 like a hit in that it leaves its loop without a message.
  if (!EndViewEdit(m_boundView)) return 6;
  m_search.SetVariant(ShowSymbolsOf(m_boundView));
  // Replace All leaves old positions behind, so it forces a new start just as changed options do.
  if (m_restart || m_replacedAll) {
    m_search.Start();
    m_replacedAll = 0;
  }
  m_restart = 0;
  return m_search.FindNext(m_cursor);
}

void CFindReplace::DoFind(bool replace) {
  // Kept so that answering No to the wrap question can return to the object selected when the
  // command began.
  CLObject* previous = SyncWithView();
  bool activate = true, clearAfter = false;
  CTqError error;
  for (;;) {
    const int result = SearchStep();
    if (result == kSearchFound || result == 6) break;
    if (result == kSearchWrappedDown || result == kSearchWrappedUp) {
      const int answer =
          error.Log(result == kSearchWrappedDown ? kQuestionEnd : kQuestionBegin, kTitleCommand, 3);
      // Any other answer goes round the loop again; the restart flag is already cleared, so the
      // next step carries on past the wrap.
      if (answer == kAnswerNo) {
        m_cursor = previous;
        m_search.Start();
        activate = false;
        break;
      }
      continue;
    }
    // Once something has been replaced, running out of matches is reported as the end of the
    // search and not as "nothing found".
    if (result == kSearchBackAtStart || (replace && m_replaced)) {
      error.Log(kMsgBackAtStart, kTitleCommand, 3);
      clearAfter = true;
      activate = false;
    } else {  // nothing found, no object in scope or no view
      error.Log(kMsgNothingFound, kTitleCommand, 3);
      m_cursor = nullptr;
    }
    break;
  }
  ShowHit(activate);
  // Cleared only after ShowHit has used it to show the object. The next SyncWithView then sees any
  // selected object as different and starts anew.
  if (clearAfter) m_cursor = nullptr;
}

void CFindReplace::ShowHit(bool activate) {
  if (m_cursor != nullptr) {
    CCursorSwitch wait;
    CSearchPos pos;
    m_cursor->GetSearchPos(pos);
    // The selected length is that of the find text, whatever GetSearchPos filled in.
    pos.length = static_cast<int>(FindOptions().findText.size());
    CTqView* shown = nullptr;
    for (CTqMDIChildWnd* window : m_main.BlockWindows()) {
      const CFrameView* main = window->GetMainView();
      if (main == nullptr || main->GetChartView() != m_boundView) continue;
      // Going to the position may bring up another chart view than the bound one, so the view
      // returned here becomes both bound and last view below.
      CFrameView* view = window->GoToPosition(pos.kind);
      shown = view ? view->GetChartView() : nullptr;
      if (shown) shown->Core().GoToObject(pos.object ? pos.object : m_cursor);
      break;
    }
    if (shown) {
      m_boundView = m_lastView = shown;
      // The match opens in the view's in-place editor, its text selected.
      if (activate && pos.length > 0)
        shown->Core().ActivateObject(m_cursor, pos.field, pos.character, pos.length);
      // Set after the object has been shown and opened, so the match counts as valid for the next
      // OnReplace whatever those calls did to the flag.
      shown->SetSearchInvalid(false);
      shown->SetSearchMatch(m_cursor, pos);
    }
    m_replaceEnabled =
        shown && !ReadOnly(shown) && m_cursor->IsSearchPosValid() && !FindOptions().replaceText.empty();
  } else {
    // Without a match an open in-place edit is ended, and there is nothing left to replace.
    if (m_boundView) m_boundView->Core().EndTextEdit(false, 0);
    m_replaceEnabled = 0;
  }
  EnableButtons();
  // Showing the match activated its block window; the user goes on typing
  // where they were in the dialog.
  if (m_mode == 0 && m_hWnd && m_focus) FocusDlgItem(m_focus);
}

// ---- replacing --------------------------------------------------------------------------

void CFindReplace::Replace(bool all) {
  if (m_boundView == nullptr) return;
  // What was typed at the match is kept before its text is replaced.
  if (m_boundView->Core().HasTextEdit() && !m_boundView->Core().EndTextEdit(true, 2)) return;
  CCursorSwitch wait;
  CModelDoc* doc = m_boundView->GetDocument();
  ICmdDocument* cmdDoc = CmdDocumentOf(doc);
  // Opens an operand update that must be closed again; the single replacement also closes it
  // before passing an exception on.
  if (cmdDoc) cmdDoc->BeginCmdOperandUpdate();
  const CFindOptions& o = FindOptions();
  const int variant = ShowSymbolsOf(m_boundView);
  if (all) {
    const CReplaceAllResult result = RunReplaceAll(doc, m_boundView, o.findText, o.replaceText,
                                                   m_search.GetScope(), o.matchCase, o.wholeWords, variant);
    CTqError error;
    if (result.parameter.empty())
      error.Log(static_cast<LONG>(result.message), kTitleCommand, 3);
    else
      error.Log(static_cast<LONG>(result.message), kTitleCommand, result.parameter, "", 3);
    // Makes the next SearchStep start over, as the texts have changed throughout the scope.
    m_replacedAll = 1;
    m_replaceEnabled = 0;
    EnableButtons();
  } else {
    // The last argument tells the command whether the search runs backward, which is the case for
    // m_direction -1 but not for 0, the whole chart.
    auto command = std::make_unique<CCmdReplaceString>(doc, o.findText, o.replaceText, m_cursor, variant,
                                                       o.matchCase, m_direction == -1);
    CExtUndoManager* undo = cmdDoc ? cmdDoc->GetCmdUndoManager() : nullptr;
    // The list takes the command when it registers itself; until then (and
    // for a command that did not run) it is ours.
    CTqCommand* raw = command.release();
    std::unique_ptr<CTqCommand> own;
    try {
      raw->DoWithSelection(undo ? undo->GetCommandList() : nullptr, nullptr);
    } catch (...) {
      if (!raw->IsHeld()) own.reset(raw);
      if (cmdDoc) cmdDoc->EndCmdOperandUpdate();
      throw;
    }
    if (!raw->IsHeld()) own.reset(raw);
    m_search.ResetMatchCount();
    // The replacement itself must not count as an outside change, so the DoFind that follows in
    // OnReplace can continue from the current cursor.
    m_boundView->SetSearchInvalid(false);
    m_replaced = 1;
  }
  if (cmdDoc) cmdDoc->EndCmdOperandUpdate();
}

// ---- the scripted commands --------------------------------------------------------------

void CFindReplace::FindScripted() {
  // Scope and direction are fixed to everything and the whole chart, whatever the shared options
  // say; texts, case and whole-word settings still come from them. Without an active chart view
  // nothing happens.
  m_cursor = nullptr;
  const CFindOptions& o = FindOptions();
  m_search.SetScope(kScopeAll);
  m_direction = 0;
  m_search.SetDirection(0);
  m_search.SetPattern(o.findText);
  m_search.SetMatchCase(o.matchCase);
  m_search.SetWholeWord(o.wholeWords);
  m_restart = 1;
  m_boundView = ActiveChartView();
  if (m_boundView) DoFind(false);
}

void CFindReplace::ReplaceAllScripted() {
  m_cursor = nullptr;
  // Must be set before Replace, which takes the scope from m_search and not from the shared
  // options.
  m_search.SetScope(kScopeAll);
  const CFindOptions& o = FindOptions();
  if (o.findText.empty() || o.replaceText.empty()) {
    MessageBeep(0xFFFFFFFF);
    return;
  }
  m_boundView = ActiveChartView();
  if (m_boundView && EndViewEdit(m_boundView)) {
    SyncWithView();
    Replace(true);
  }
}
