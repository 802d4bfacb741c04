/*
 * Turns typing in a condition's edit box into a single open command of the document that can be
 * undone. The constructor hooks the box and asks for change notices; OnChange compares the text
 * with the last one seen, opens a command at the first difference and afterwards updates it. Undo
 * and redo work while that command is still the helper's open one. Detaching, by the destructor or
 * when the box is destroyed, takes back a command still open. The box is looked up by its handle
 * at each use, since it can vanish first.
 */
#include "views/chart/zem_edit_ctrl.h"

#include "edit/commands/cmd_document.h"
#include "graphics/figures/gr_condition.h"
#include "model/kop.h"
#include "platform/ui/edit.h"
#include "platform/ui/window_table.h"

CZemEditCtrl::CZemEditCtrl(CGrCondition* figure, HWND hwnd, CModelDoc* doc)
    : m_figure(figure), m_hwnd(hwnd), m_doc(doc) {
  CWnd* box = Box();
  if (box == nullptr) return;
  box->AddWindowHook(this);
  m_active = true;
  // The box tells its owner every change of its text.
  const auto mask = static_cast<DWORD>(box->SendMessage(EM_GETEVENTMASK, 0, 0));
  box->SendMessage(EM_SETEVENTMASK, 0, static_cast<LPARAM>(mask | ENM_CHANGE));
  m_last = BoxText();
}

CZemEditCtrl::~CZemEditCtrl() { Detach(); }

CWnd* CZemEditCtrl::Box() const { return ::IsWindow(m_hwnd) ? CWnd::FromHandle(m_hwnd) : nullptr; }

std::string CZemEditCtrl::BoxText() const {
  auto* edit = dynamic_cast<CEdit*>(Box());
  return edit != nullptr ? edit->GetText() : std::string();
}

CEditCmdHelper* CZemEditCtrl::Helper() const {
  ICmdDocument* doc = CmdDocumentOf(m_doc);
  return doc != nullptr ? doc->GetCmdEditHelper() : nullptr;
}

// The stored pointer is compared, not followed, until it proves to be the helper's open command;
// one closed elsewhere thus yields null.
CCmdChangeEditCtrl* CZemEditCtrl::OwnCommand() const {
  CEditCmdHelper* helper = Helper();
  if (helper == nullptr || m_command == nullptr || helper->GetOpenCommand() != m_command) return nullptr;
  return m_command;
}

void CZemEditCtrl::OnChange() {
  if (!m_active || m_setting) return;
  const std::string text = BoxText();
  if (text == m_last) return;
  if (CEditCmdHelper* helper = Helper(); helper != nullptr) {
    if (OwnCommand() != nullptr) {
      helper->SetNewText(text);
    } else if (!helper->HasCommand() && m_figure != nullptr && m_figure->GetCondition() != nullptr) {
      helper->OpenForCondition(m_figure->GetCondition()->GetTqCondition(), m_last, text, this);
      m_command = helper->GetOpenCommand();
    }
  }
  // Moves on even if no command was opened, so the next command starts from this text.
  m_last = text;
}

bool CZemEditCtrl::CanUndoRedo(bool redo) const {
  const CCmdChangeEditCtrl* command = OwnCommand();
  if (!m_active || command == nullptr) return false;
  return (redo ? const_cast<CCmdChangeEditCtrl*>(command)->CanRedo() : command->IsDone()) != 0;
}

bool CZemEditCtrl::UndoRedo(bool redo) {
  // Takes in typing not yet reported, so the step works on the current text.
  OnChange();
  if (!CanUndoRedo(redo)) return false;
  ICmdDocument* doc = CmdDocumentOf(m_doc);
  if (redo)
    doc->RedoCmdStep(false);
  else
    doc->UndoCmdStep(false);
  if (CWnd* box = Box()) box->SetFocus();
  return true;
}

BOOL CZemEditCtrl::OnHookedMessage(CWnd*, UINT message, WPARAM, LPARAM lParam, LRESULT*) {
  // Text set from outside becomes the known text, so the change notice after it opens no command.
  if (message == WM_SETTEXT && !m_setting && lParam != 0) m_last = reinterpret_cast<const char*>(lParam);
  if (message == WM_DESTROY) Detach();
  return FALSE;
}

void CZemEditCtrl::Detach() {
  if (!m_active) return;
  // Cleared first, so changes caused by the taking back are ignored.
  m_active = false;
  // A change the control took has closed the command already.
  if (OwnCommand() != nullptr) Helper()->TakeBackOpen();
  m_command = nullptr;
  if (CWnd* box = Box()) box->RemoveWindowHook(this);
}

void CZemEditCtrl::SetWindowText(const std::string& text) {
  auto* edit = dynamic_cast<CEdit*>(Box());
  if (edit == nullptr) return;
  m_setting = true;
  edit->SetText(text);
  m_setting = false;
  m_last = text;
}

void CZemEditCtrl::GetSelection(long& start, long& end) {
  int from = 0, to = 0;
  if (auto* edit = dynamic_cast<CEdit*>(Box())) edit->GetSel(from, to);
  start = from;
  end = to;
}

void CZemEditCtrl::SetSelection(long start, long end) {
  auto* edit = dynamic_cast<CEdit*>(Box());
  if (edit == nullptr) return;
  // A negative start puts the caret behind the text, as the position lies beyond any real length.
  if (start < 0)
    edit->SetSel(1 << 30, 1 << 30);
  else
    edit->SetSel(static_cast<int>(start), static_cast<int>(end));
}
