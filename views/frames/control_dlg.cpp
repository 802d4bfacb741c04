/*
 * Turns clicks in a sequencer dialog into calls on the controller and shows the state that the
 * controller reads back. Refresh decodes the mode word and the flag word into m_checks,
 * m_shownMode, the lamps and the enabled states, and ShowValues copies the first two to the
 * controls. The first Refresh also stores the opening words, against which MarkChanges and
 * CheckChanges compare later ones. Five template controls are hidden behind check boxes with the
 * same ids, so the control helpers look for such a box first or update both.
 */
#include "views/frames/control_dlg.h"

#include <cstdio>
#include <cstdlib>

#include "front/compiler_settings.h"
#include "platform/resources/language_resources.h"
#include "platform/ui/app.h"
#include "views/dialogs/warn_msg_dlg.h"
#include "views/frames/main_frame.h"

namespace {

// A control, the MOP row it shows and whether it is a mode (0) or a
// switch (1).
struct CChange {
  int control, row, kind;
};
constexpr CChange kChanges[] = {
    {1310, 0, 0},  {1312, 2, 0},  {1313, 3, 0},  {1311, 1, 0},  {1212, 11, 1}, {1214, 10, 1}, {1198, 14, 1},
    {1197, 15, 1}, {1215, 28, 1}, {1216, 29, 1}, {1199, 16, 1}, {1201, 9, 1},  {1200, 8, 1},
};

constexpr int kExtendedControls[] = {1296, 1298, 1212, 1214, 1198, 1197, 1215,
                                     1304, 1216, 1199, 1201, 1200, 1302};
// The index is the mode number that goes to SetMode and is held in m_shownMode: 0 auto, 1 manual,
// 2 TAP, 3 TOP. ShowValues depends on this order.
constexpr int kModeControls[] = {CControlDlg::kAuto, CControlDlg::kMan, CControlDlg::kTap, CControlDlg::kTop};
constexpr const char* kModeTexts[] = {"AUTO", "MAN", "TAP", "TOP"};

// The compile-option bits of the trailer: the operating-mode switch is
// locked (bit 6), the permanent interlock only in manual mode (bit 5).
constexpr WORD kSwmLocked = 0x40, kIlpMan = 0x20;

std::string Text(UINT id, const char* fallback) {
  return tk::resources::AppResources().LoadString(id).value_or(std::string(fallback));
}

}  // namespace

bool IsExtendedControl(int id) {
  for (int c : kExtendedControls)
    if (c == id) return true;
  return false;
}

// The controller holds a pointer to the dialog from here until the destructor clears it. The
// destructor still uses the controller, so the controller must outlive the dialog.
CControlDlg::CControlDlg(CTqController& controller, IControlDlgOwner& owner)
    : CNonModalDlg(kTemplate), m_controller(controller), m_owner(owner) {
  m_controller.SetDialog(this);
}

CControlDlg::~CControlDlg() {
  m_controller.SetDialog(nullptr);
  DestroyWindow();
}

BOOL CControlDlg::Create(CWnd* parent) {
  if (!CreateModeless(parent)) return FALSE;
  char title[64];
  // Block 5 with data block 12 adds ": FB5,DB12" to the document's text.
  std::snprintf(title, sizeof title, ": FB%d,DB%u", m_owner.BlockNumber(), m_controller.GetDbNumber());
  SetWindowText(m_owner.DocumentText() + title);
  // The sizes once shown: the extended one is the whole dialog, the
  // standard one ends with its frame control.
  GetWindowRect(&m_extendedRect);
  m_standardRect = m_extendedRect;
  CRect client, frame;
  GetClientRect(&client);
  if (GetDlgItemClientRect(kStandardFrame, &frame)) {
    // The window shrinks by the gap between the client edge and the frame control, which leaves
    // its borders intact. With a client right edge of 600 and a frame right edge of 400, the
    // standard window is 200 narrower.
    m_standardRect.right -= client.right - frame.right;
    m_standardRect.bottom -= client.bottom - frame.bottom;
  }
  // The standard size is taken once the window is up (at the first
  // refresh): the toolkit sizes a window that is being shown itself.
  return TRUE;
}

BOOL CControlDlg::OnInitDialog() {
  CNonModalDlg::OnInitDialog();
  // The lamps and the activity bar take the places of their marks.
  CRect place;
  const struct {
    CWnd* window;
    int id;
  } made[] = {{&m_lampError, kLampError}, {&m_lampFault, kLampFault}, {&m_bar, kActivity}};
  for (const auto& m : made) {
    if (!GetDlgItemClientRect(m.id, &place)) continue;
    ShowDlgItem(m.id, false);
    // The offset gives the new window an id of its own beside the hidden mark, for example 1373
    // for the mark 1273.
    m.window->Create(this, place, WS_CHILD | WS_VISIBLE, static_cast<UINT>(m.id) + 100);
  }
  // The mode radios and SSKIP become check boxes that take a click only in
  // their square; the template's controls stay hidden.
  for (size_t i = 0; i < std::size(kSpecialIds); ++i) {
    // m_special runs parallel to kSpecialIds. The box takes over the id of the control it
    // replaces, so its clicks arrive in OnCommand under that same id.
    const int id = kSpecialIds[i];
    if (!GetDlgItemClientRect(id, &place)) continue;
    const std::string text = GetDlgItemText(id);
    ShowDlgItem(id, false);
    m_special[i].Create(text, this, place, static_cast<UINT>(id));
  }
  RestartTimer(false);
  const CTrailer& trailer = m_controller.InstDB().Trailer();
  if (trailer.flagBits & kSwmLocked)
    for (int id : kModeControls) EnableControl(id, false);
  if (trailer.reduced) EnableControl(kSskip, false);
  // Until the first refresh nothing is known of the sequencer.
  for (int id : kModeControls) CheckControl(id, false);
  EnableDlgItem(kNumber, false);
  return TRUE;
}

void CControlDlg::OnDestroy() {
  KillTimer(kRefreshTimer);
  CNonModalDlg::OnDestroy();
}

// Cancel and close do not go on to the base class; the owner is asked to close the dialog instead.
void CControlDlg::OnCancel() { m_owner.CloseDialog(); }
void CControlDlg::OnClose() { m_owner.CloseDialog(); }

// The timer is a watchdog: each refresh and each command starts it anew, so it fires only after a
// full period without either. A command allows 10 seconds for the next answer, and the refresh
// that follows goes back to 5.
void CControlDlg::RestartTimer(bool afterCommand) {
  if (GetSafeHwnd() == 0) return;
  KillTimer(kRefreshTimer);
  SetTimer(kRefreshTimer, afterCommand ? kPeriodAfterCommandMs : kPeriodMs);
}

void CControlDlg::OnTimer(UINT_PTR id) {
  if (id != kRefreshTimer) return CNonModalDlg::OnTimer(id);
  // No status answer within the period.
  m_bar.Fill();
}

// Null also comes back for a special id whose box was never created. The helpers below then work
// on the template control alone.
CSpecialCheckBox* CControlDlg::SpecialBox(int id) {
  for (size_t i = 0; i < std::size(kSpecialIds); ++i)
    if (kSpecialIds[i] == id) return m_special[i].GetSafeHwnd() != 0 ? &m_special[i] : nullptr;
  return nullptr;
}

void CControlDlg::EnableControl(int id, bool enable) {
  EnableDlgItem(id, enable);
  if (CSpecialCheckBox* box = SpecialBox(id)) {
    box->EnableWindow(enable ? TRUE : FALSE);
    box->Invalidate();
  }
}

// Where a box exists only the box is shown or hidden, because the template control underneath has
// to stay hidden.
void CControlDlg::ShowControl(int id, bool show) {
  if (CSpecialCheckBox* box = SpecialBox(id))
    box->ShowWindow(show ? SW_SHOW : SW_HIDE);
  else
    ShowDlgItem(id, show);
}

void CControlDlg::CheckControl(int id, bool check) {
  CheckDlgButton(id, check ? BST_CHECKED : BST_UNCHECKED);
  if (CSpecialCheckBox* box = SpecialBox(id)) box->SetCheck(check ? BST_CHECKED : BST_UNCHECKED);
}

void CControlDlg::BoldControl(int id, bool bold) {
  if (CSpecialCheckBox* box = SpecialBox(id))
    box->SetBold(bold);
  else
    SetDlgItemBold(id, bold);
}

// A row with mask 0 has no bit in the mode word and reads as not set.
bool CControlDlg::RowSet(DWORD modeWord, int row) const {
  const DWORD mask = m_controller.InstDB().ModeMask(row);
  return mask != 0 && (modeWord & mask) != 0;
}

BOOL CControlDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (code != BN_CLICKED) return CNonModalDlg::OnCommand(wParam, lParam);
  switch (id) {
    case kAuto:
    case kMan:
    case kTap:
    case kTop:
      OnMode(id == kAuto ? 0 : id == kMan ? 1 : id == kTap ? 2 : 3);
      return TRUE;
    case kStepOn:
    case kStepOff:
      OnStep(id == kStepOn);
      return TRUE;
    case kAck:
      m_controller.PulseAck();
      RestartTimer(true);
      return TRUE;
    case kInit:
      m_controller.PulseInit();
      RestartTimer(true);
      return TRUE;
    case kOff:
      m_controller.PulseOff();
      RestartTimer(true);
      return TRUE;
    case kTPush:
      m_controller.PulseTPush();
      RestartTimer(true);
      return TRUE;
    case kTmsHalt:
    case kHalt:
    case kLock:
    case kSup:
    case kAckReq:
    case kSskip:
    case kIlPerm:
    case kTPerm:
    case kOpsOn:
      OnSwitch(id);
      return TRUE;
    case kSize:
      // The switch to the extended part is warned of first.
      if (!m_extended) CWarnMsgDlg::ShowUnlessDismissed(this);
      SetExtended(!m_extended);
      return TRUE;
    case kClose:
    case IDCANCEL:
      m_owner.CloseDialog();
      return TRUE;
    case kHelpExtended:
    case kHelpStandard:
      // The dialog's topic in the help file.
      if (auto* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) main->WinHelp(0x20000 + kTemplate);
      return TRUE;
    default:
      return CNonModalDlg::OnCommand(wParam, lParam);
  }
}

void CControlDlg::OnMode(int mode) {
  m_controller.SetMode(mode);
  RestartTimer(true);
  // The new mode is shown at once, before the controller confirms it. The next Refresh replaces it
  // with what the mode word says.
  m_shownMode = mode;
  ShowValues();
}

void CControlDlg::OnSwitch(int control) {
  // What the last refresh showed decides the write, not the click: the
  // switch goes to the other state (1199 shows the inverse of OPS_ZERO).
  const BOOL shown = m_checks[control];
  switch (control) {
    case kTmsHalt:
      m_controller.SetTmsHalt(!shown);
      break;
    case kHalt:
      m_controller.SetHalt(!shown);
      break;
    case kLock:
      m_controller.SetLock(!shown);
      break;
    case kSup:
      m_controller.SetSup(!shown);
      break;
    case kAckReq:
      m_controller.SetAckReq(!shown);
      break;
    case kSskip:
      m_controller.SetSskip(!shown);
      break;
    case kIlPerm:
      m_controller.SetIlPerm(!shown);
      break;
    case kTPerm:
      m_controller.SetTPerm(!shown);
      break;
    case kOpsOn:
      m_controller.SetOpsZero(shown);
      break;
    default:
      break;
  }
  RestartTimer(true);
  // m_checks has not changed, so this puts back the check that the click may have flipped. The new
  // state appears once a Refresh has read it.
  ShowValues();
}

void CControlDlg::OnStep(bool on) {
  m_numberText = GetDlgItemText(kNumber);
  // strtol stops at the first character that is not a digit: "12a" gives 12, and an empty field
  // gives 0.
  const int number = static_cast<int>(std::strtol(m_numberText.c_str(), nullptr, 10));
  if (on)
    m_controller.SelectStepOn(number, TRUE);
  else
    m_controller.SelectStepOff(number, TRUE);
  RestartTimer(true);
}

// A shown mode of -1 matches no index and clears all four mode boxes.
void CControlDlg::ShowValues() {
  if (GetSafeHwnd() == 0) return;
  for (const auto& [control, checked] : m_checks) CheckControl(control, checked != FALSE);
  for (int i = 0; i < 4; ++i) CheckControl(kModeControls[i], m_shownMode == i);
}

void CControlDlg::Refresh() {
  if (GetSafeHwnd() == 0) return;
  RestartTimer(false);
  const DWORD a = m_controller.GetModeWord();
  const WORD b = m_controller.GetFlagWord();
  // Bit 1 of the flag word drives the error lamp and bit 2 the fault lamp, so 0x0004 lights only
  // the second.
  m_lampError.SetState((b >> 1) & 1);
  m_lampFault.SetState((b >> 2) & 1);
  m_checks[kTmsHalt] = RowSet(a, kRowTmsHalt);
  m_checks[kHalt] = RowSet(a, kRowHalt);
  m_checks[kLock] = RowSet(a, kRowLock);
  m_checks[kSup] = RowSet(a, kRowSup);
  m_checks[kAckReq] = RowSet(a, kRowAckReq);
  m_checks[kSskip] = RowSet(a, kRowSskip);
  m_checks[kTPerm] = RowSet(a, kRowTPerm);
  m_checks[kIlPerm] = RowSet(a, kRowIlPerm);
  // This switch shows the inverse of its row, so it reads as checked when the row's bit is clear
  // or the row has no mask.
  m_checks[kOpsOn] = !RowSet(a, kRowOpsZero);
  // If several mode bits are set, the first match in the order auto, TOP, TAP, manual wins. TAP
  // and manual together therefore show as 2.
  m_shownMode = RowSet(a, kRowAuto)  ? 0
                : RowSet(a, kRowTop) ? 3
                : RowSet(a, kRowTap) ? 2
                : RowSet(a, kRowMan) ? 1
                                     : -1;
  const bool man = m_shownMode == 1;
  EnableControl(kNumber, man);
  const CTrailer& trailer = m_controller.InstDB().Trailer();
  const CCompilerSettings* settings = m_owner.Settings();
  // TOP needs a format mark of at least 50, settings without a mode switch lock, and either target
  // 233 or a runtime block above 71: 72 passes, 71 does not.
  const bool topAllowed = trailer.formatMark >= 50 && settings && settings->modeSwitchLock == 0 &&
                          (settings->targetMachine == 233 || settings->runtimeBlock > 71);
  // The lock bit is tested again here because this line runs on each refresh and would otherwise
  // undo the disabling done in OnInitDialog.
  EnableControl(kTop, topAllowed && !(trailer.flagBits & kSwmLocked));
  EnableControl(kTPush, m_shownMode == 2 || m_shownMode == 3);
  EnableControl(kStepOn, man);
  EnableControl(kStepOff, man);
  // This part needs a real mode word and so waits for the first refresh. m_extended starts as
  // true, which is why SetExtended(false) really shrinks the window here. The enabled states set
  // below last, since the lines above do not touch these controls.
  if (!m_initialised) {
    m_initialised = true;
    SetExtended(false);
    m_openingModeWord = a;
    m_openingFlagWord = b;
    if (trailer.fbIf == 253) {
      EnableControl(kAck, false);
      EnableControl(kAckReq, false);
      m_checks[kAckReq] = FALSE;
    }
    if (trailer.release < 30) {
      m_checks[kSup] = m_checks[kLock] = TRUE;
      m_checks[kOpsOn] = m_checks[kTmsHalt] = m_checks[kHalt] = FALSE;
      for (int id : {kSup, kLock, kOpsOn, kTmsHalt, kHalt}) EnableControl(id, false);
    }
    const bool release40 = trailer.release >= 40;
    EnableControl(kIlPermLabel, release40);
    // Release 40 or later is not enough here: with flag bit 0x20 set the switch stays disabled,
    // although its label is enabled.
    EnableControl(kIlPerm, release40 && !(trailer.flagBits & kIlpMan));
    EnableControl(kTPerm, release40);
  }
  // The marks are compared with the opening word, so this has to follow the block above. On the
  // first refresh both words are equal and nothing is marked.
  MarkChanges(a);
  m_bar.Step();
  m_lastModeWord = a;
  ShowValues();
}

void CControlDlg::MarkChanges(DWORD modeWord) {
  std::map<int, bool> marks;
  for (const CChange& c : kChanges) {
    const bool before = RowSet(m_openingModeWord, c.row), now = RowSet(modeWord, c.row);
    // A mode is marked only when it was the opening one and has been left; a switch is marked when
    // it differs in either direction. Going from auto to manual marks auto and leaves manual
    // plain.
    marks[c.control] = c.kind == 0 ? before && !now : before != now;
  }
  marks[kIlPermLabel] = marks[kIlPerm];
  // A control's font changes only when its mark does.
  for (const auto& [control, marked] : marks) {
    auto known = m_marks.find(control);
    if (known != m_marks.end() && known->second == marked) continue;
    m_marks[control] = marked;
    BoldControl(control, marked);
  }
}

void CControlDlg::CheckChanges() {
  // Without a refresh there is no opening state to compare with. A mode that was changed and then
  // restored is not reported either, because only the last word counts.
  if (!m_initialised || m_lastModeWord == m_openingModeWord) return;
  bool switches = false, mode = false;
  for (const CChange& c : kChanges) {
    // Comparing row by row ignores bits that belong to none of the listed controls. One call can
    // find both kinds of change and then reports both.
    if (RowSet(m_lastModeWord, c.row) == RowSet(m_openingModeWord, c.row)) continue;
    (c.kind == 0 ? mode : switches) = true;
  }
  if (switches) {
    SetExtended(true);
    ReportControlError(kMsgSwitchesChanged);
  }
  if (mode) ReportControlError(kMsgModeChanged);
}

void CControlDlg::SetExtended(bool extended) {
  if (extended == m_extended) return;
  m_extended = extended;
  if (GetSafeHwnd() == 0) return;
  SetDlgItemText(kSize, extended ? Text(kStandardText, "<< Standard") : Text(kExtendedText, "erweitert >>"));
  // The controls first, so that none keeps the window at the other size.
  for (int id : kExtendedControls) ShowControl(id, extended);
  // The standard size has its own help and cancel buttons; the extended list holds the matching
  // pair, 1296 and 1298, so the two pairs swap places.
  ShowDlgItem(kHelpStandard, !extended);
  ShowDlgItem(IDCANCEL, !extended);
  CRect now;
  GetWindowRect(&now);
  // Only the size comes from the stored rectangle. The position is the current one, so a dialog
  // the user has moved stays where it is.
  const CRect& size = extended ? m_extendedRect : m_standardRect;
  MoveWindow(now.left, now.top, size.Width(), size.Height(), TRUE);
}
