/*
 * The choice object decides which entries are selected; the list box passes it focus, mouse and
 * key events and then copies its state back into the native selection. What the choice reports
 * goes as a registered window message to the parent frame, whose WindowProc hands it on to be
 * hidden for and, when asked, carried out. CreateFrame has to succeed before ShowList or ShowAt,
 * which use the list unchecked. ShowList also stores the command id that a later notification runs
 * with.
 */
#include "views/frames/undo_frame.h"

#include "edit/commands/cmd_document.h"
#include "edit/commands/undo_manager.h"
#include "platform/ui/messages.h"
#include "platform/ui/registered_names.h"

namespace {

constexpr int kUndoListWidth = 260;
constexpr int kUndoListHeight = 160;
constexpr int kUndoFrameBorder = 3;  // the frame around the list on every side

// Registering the same string again returns the same id, so list and frame agree on it. The id is
// known only at run time and cannot be a case label.
UINT UndoListNotifyMessage() { return RegisterWindowMessage(kUndoListNotifyMessage); }

}  // namespace

// ---- the list box -------------------------------------------------------------------------------

void CUndoListBox::SetTexts(const std::vector<std::string>& texts) {
  ResetContent();
  for (const std::string& text : texts) AddString(text);
  // Each fill makes a new choice, so nothing chosen in an earlier opening carries over. The
  // callback captures this, which holds because the list box owns the choice.
  m_choice = std::make_unique<CUndoListChoice>(static_cast<int>(texts.size()),
                                               [this](WPARAM flags, LPARAM steps) { Notify(flags, steps); });
  ShowChoice();
}

int CUndoListBox::ChosenCount() const {
  // Counts up to the first unselected entry. With everything chosen the loop ends only because
  // IsSelected must answer false for the index after the last entry.
  int n = 0;
  while (m_choice && m_choice->IsSelected(n)) ++n;
  return n;
}

void CUndoListBox::Notify(WPARAM flags, LPARAM steps) {
  // SendMessage waits for the frame, so hiding and running the steps are finished before the
  // handler that led here goes on.
  if (CWnd* parent = GetParent()) parent->SendMessage(UndoListNotifyMessage(), flags, steps);
}

void CUndoListBox::ShowChoice() {
  if (!m_choice) return;
  for (int i = 0; i < GetCount(); ++i) SetSel(i, m_choice->IsSelected(i) ? TRUE : FALSE);
  SetCaretIndex(m_choice->GetCaret());
}

// The list box's own handling would select single items; the choice always
// runs from the first entry, so the handlers set the selection themselves.
void CUndoListBox::OnSetFocus(CWnd*) {
  if (!m_choice) return;
  m_choice->OnSetFocus();
  ShowChoice();
}

void CUndoListBox::OnLButtonDown(UINT, CPoint point) {
  if (!m_choice) return;
  m_choice->OnLButtonDown(ItemFromPoint(point));
  ShowChoice();
}

void CUndoListBox::OnMouseMove(UINT flags, CPoint point) {
  if (!m_choice) return;
  m_choice->OnMouseMove((flags & MK_LBUTTON) != 0, ItemFromPoint(point));
  ShowChoice();
}

void CUndoListBox::OnLButtonUp(UINT, CPoint point) {
  if (m_choice) m_choice->OnLButtonUp(ItemFromPoint(point));
}

void CUndoListBox::OnKeyDown(UINT vk, UINT repeat, UINT flags) {
  // Only these four keys belong to the choice. Other keys, and all keys before the first SetTexts,
  // keep the list box's own handling.
  if (!m_choice || (vk != VK_RETURN && vk != VK_ESCAPE && vk != VK_UP && vk != VK_DOWN)) {
    CListBox::OnKeyDown(vk, repeat, flags);
    return;
  }
  m_choice->OnKey(static_cast<int>(vk));
  ShowChoice();
}

// ---- the frame ----------------------------------------------------------------------------------

CUndoFrame::CUndoFrame() = default;
CUndoFrame::~CUndoFrame() = default;

BOOL CUndoFrame::CreateFrame(CWnd* owner) {
  const CRect list(0, 0, kUndoListWidth, kUndoListHeight);
  CRect rect = list;
  // The list's 0, 0, 260, 160 grows to -3, -3, 263, 163, an outer size of 266 by 166.
  rect.InflateRect(kUndoFrameBorder, kUndoFrameBorder);
  if (!CreateEx(owner, "", 0, rect)) return FALSE;
  m_list = tk::ui::MakeWnd<CUndoListBox>();
  if (!m_list->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LBS_EXTENDEDSEL | LBS_NOTIFY, list,
                      this, CUndoListBox::kControlId))
    return FALSE;
  SetClientWindow(m_list.get());
  return TRUE;
}

void CUndoFrame::ShowList(UINT commandId, ICmdDocument& doc) {
  m_commandId = commandId;
  CExtUndoManager* manager = doc.GetCmdUndoManager();
  // A document without an undo manager empties the list instead of leaving the texts of the last
  // opening.
  m_list->SetTexts(manager ? UndoListTexts(*manager, commandId) : std::vector<std::string>());
  CRect list;
  m_list->GetWindowRect(&list);
  // Measured from the real list window, as a list box may cut its height to whole rows. A list 260
  // wide gives a frame 266 wide.
  SetWindowPos(0, 0, list.Width() + 2 * kUndoFrameBorder, list.Height() + 2 * kUndoFrameBorder,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CUndoFrame::ShowAt(CPoint at) {
  // Unlike the sizing in ShowList this leaves out SWP_NOACTIVATE: the frame has to become active
  // so that losing activation can close it later.
  SetWindowPos(at.x, at.y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  m_list->SetFocus();
}

LRESULT CUndoFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == UndoListNotifyMessage()) {
    OnListNotify(wParam, lParam);
    return 0;
  }
  // The native list takes Enter as its activation and reports it as a
  // double click.
  if (message == WM_COMMAND && LOWORD(wParam) == CUndoListBox::kControlId && HIWORD(wParam) == LBN_DBLCLK &&
      IsWindowVisible()) {
    // Treated like Enter in the list. The visibility test above keeps a double click that arrives
    // after hiding from running the steps again.
    m_list->OnKeyDown(VK_RETURN, 1, 0);
    return 0;
  }
  return CMiniFrameWnd::WindowProc(message, wParam, lParam);
}

BOOL CUndoFrame::PreTranslateMessage(MSG* msg) {
  if (m_list && msg->message == WM_KEYDOWN && msg->hwnd == m_list->m_hWnd &&
      (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
    // Called directly, and TRUE then stops the message from being dispatched to the native list as
    // well.
    m_list->OnKeyDown(static_cast<UINT>(msg->wParam), 1, 0);
    return TRUE;
  }
  return CMiniFrameWnd::PreTranslateMessage(msg);
}

void CUndoFrame::OnActivate(UINT state, CWnd*, BOOL) {
  if (state == WA_INACTIVE) {
    // Hidden, not destroyed, so the same frame serves the next opening. When OnListNotify has
    // already hidden it, nothing is left to do.
    if (IsWindowVisible()) ShowWindow(SW_HIDE);
  } else if (m_list) {
    m_list->SetFocus();
  }
}

void CUndoFrame::OnListNotify(WPARAM flags, LPARAM steps) {
  // Close alone cancels, close with execute runs the steps, and a notification without close is
  // ignored even if it carries execute.
  if (!(flags & kUndoListClose)) return;
  ShowWindow(SW_HIDE);
  if (!(flags & kUndoListExecute)) return;
  // Asked for at this moment, so the steps run on the document active now and not on one
  // remembered from ShowList. An unset callback counts as no document.
  ICmdDocument* doc = activeDocument ? activeDocument() : nullptr;
  RunUndoListChoice(doc, m_commandId, flags, steps, doc && inPlaceEdit ? inPlaceEdit() : nullptr);
}
