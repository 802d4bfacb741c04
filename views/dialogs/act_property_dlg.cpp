/*
 * Keeps an action line's operator in two forms at once, as typed text and as a choice of event,
 * action and interlock, with a working item judging the texts. A typed operator is parsed into the
 * lists when its field loses the focus, while a click in the lists or the check box composes a new
 * operator text. Either way the second operand's field and the red marking are then brought up to
 * date from the working item. Filling controls raises notifications of its own, so a shared flag
 * makes the command handler ignore them.
 */
#include "views/dialogs/act_property_dlg.h"

#include "model/act_list.h"
#include "platform/ui/bars.h"
#include "platform/ui/messages.h"
#include "views/dialogs/step_properties.h"
#include "views/dialogs/tq_dialog_base.h"

CActPropertyDlg::CActPropertyDlg(CModelDoc* doc, bool readOnly)
    : CDialog(kTemplate), m_work(std::make_unique<CActItem>(doc)), m_readOnly(readOnly) {
  NotifyEditKillFocus();
}

// Defined here because the unique_ptr needs the complete CActItem to delete it, and the header
// only declares that class.
CActPropertyDlg::~CActPropertyDlg() = default;

BOOL CActPropertyDlg::OnInitDialog() {
  m_filling = true;
  CDialog::OnInitDialog();
  if (m_readOnly) {
    DisableDlgItemsExcept(*this, {IDCANCEL, kHelpButton, 0});
    m_filling = false;
    return TRUE;
  }
  SetComboItems(kEvents, CActOperatorChoice::EventTexts());
  SetComboItems(kActions, CActOperatorChoice::FullActions());
  LimitDlgItemText(kOperator, kOperatorChars);
  // The texts go into the working item first, because ParseOperator asks it whether the operator
  // is valid.
  TakeTexts();
  if (ParseOperator()) {
    m_choice.Compose();
    ShowComposed();
  }
  EnableSecondOperand();
  ShowValidity();
  m_filling = false;
  FocusDlgItem(kOperator);
  return TRUE;
}

// The three texts are all that is exchanged with the caller. A choice in the lists or the check
// box gets out only through the operator text that ShowComposed writes.
void CActPropertyDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, kOperator, data.op);
  DDX_Text(dx, kFirst, data.first);
  DDX_Text(dx, kSecond, data.second);
}

void CActPropertyDlg::TakeTexts() {
  // The operator goes first: it decides whether the first field is a call text or an operand.
  m_work->SetText(GetDlgItemText(kOperator));
  if (m_work->IsCall()) {
    m_work->SetCallString(GetDlgItemText(kFirst));
  } else {
    m_work->SetOperand1(GetDlgItemText(kFirst));
    m_work->SetOperand2(GetDlgItemText(kSecond));
  }
}

void CActPropertyDlg::ShowValidity() {
  constexpr COLORREF kRefused = RGB(255, 0, 0);
  const bool call = m_work->IsCall() != FALSE;
  const bool operatorOk = m_work->IsOperatorValid() != FALSE;
  const bool firstOk =
      GetDlgItemText(kFirst).empty() || (call ? m_work->IsCallValid() : m_work->IsOperand1Valid());
  const bool secondOk = call || GetDlgItemText(kSecond).empty() || m_work->IsOperand2Valid();
  SetDlgItemTextColour(kOperator, operatorOk ? std::nullopt : std::optional<COLORREF>(kRefused));
  SetDlgItemTextColour(kFirst, firstOk ? std::nullopt : std::optional<COLORREF>(kRefused));
  SetDlgItemTextColour(kSecond, secondOk ? std::nullopt : std::optional<COLORREF>(kRefused));
}

bool CActPropertyDlg::ParseOperator() {
  const std::string op = GetDlgItemText(kOperator);
  if (!m_choice.Parse(op, !op.empty() && m_work->IsOperatorValid())) return false;
  ShowChoice();
  return true;
}

void CActPropertyDlg::ShowChoice() {
  // The flag is saved and put back, not cleared, since OnInitDialog also comes through here with
  // it already set.
  const bool filling = m_filling;
  m_filling = true;
  SetComboItems(kActions, m_choice.Actions());
  SetComboSel(kActions, m_choice.GetActionSel());
  SetComboSel(kEvents, m_choice.GetEventSel());
  EnableDlgItem(kEvents, m_choice.IsEventEnabled());
  CheckDlgButton(kInterlock, m_choice.IsInterlocked() ? BST_CHECKED : BST_UNCHECKED);
  m_filling = filling;
}

void CActPropertyDlg::ShowComposed() {
  const std::string op = m_choice.GetOperator();
  ShowChoice();
  const bool filling = m_filling;
  m_filling = true;
  SetDlgItemText(kOperator, op);
  m_filling = filling;
  // The text was set under the flag, so no notification carries it to the working item. It is set
  // here before the two steps below, which read that item.
  m_work->SetText(op);
  EnableSecondOperand();
  ShowValidity();
}

void CActPropertyDlg::EnableSecondOperand() {
  const bool second = !m_work->IsCall() && m_work->HasOperand2();
  // An operand left in a disabled field would still be handed to the caller, so it is emptied.
  if (!second && !GetDlgItemText(kSecond).empty()) {
    const bool filling = m_filling;
    m_filling = true;
    SetDlgItemText(kSecond, std::string());
    m_filling = filling;
  }
  EnableDlgItem(kSecond, second);
}

BOOL CActPropertyDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  const bool list = code == CBN_SELCHANGE && (id == kEvents || id == kActions);
  if (code == EN_CHANGE || code == EN_KILLFOCUS || list || (code == BN_CLICKED && id == kInterlock)) {
    if (m_filling || m_readOnly) return TRUE;
    if (list && id == kEvents) {
      m_choice.SelectEvent(GetComboSel(kEvents));
      ShowComposed();
    } else if (list) {
      m_choice.SelectAction(GetComboSel(kActions));
      ShowComposed();
    } else if (code == BN_CLICKED) {
      m_choice.SetInterlock(IsDlgButtonChecked(kInterlock) == BST_CHECKED);
      ShowComposed();
    } else if (code == EN_KILLFOCUS && (id == kOperator || id == kFirst || id == kSecond)) {
      TakeTexts();
      // Only the operator's own field is parsed again, and its text stays as typed; ShowComposed
      // is not called here.
      if (id == kOperator) ParseOperator();
      EnableSecondOperand();
      ShowValidity();
    }
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}
