/*
 * Enters a modeless dialog in the main frame's activation list while its window exists. OnCreate
 * adds the client and OnDestroy takes it out; between them Cycle asks the list for the neighbour.
 * A null m_list means the dialog is not entered.
 */
#include "views/frames/non_modal_dlg.h"

#include "platform/ui/accelerators.h"
#include "platform/ui/key_state.h"
#include "views/frames/main_frame.h"

CNonModalDlg::CNonModalDlg(UINT templateId, CMainFrame* main) : CDialog(templateId), m_main(main) {
  MapCommand(ID_ACTIVATE_NEXT, [this] { Cycle(); });
  MapCommand(ID_ACTIVATE_NEXT2, [this] { Cycle(); });
}

CNonModalDlg::~CNonModalDlg() {
  DestroyWindow();
  // OnDestroy clears m_list, so this removes the client only if that has not run.
  if (m_list) m_list->RemoveClient(m_client.get());
}

CMainFrame* CNonModalDlg::Main() const { return m_main ? m_main : GetMainFrame(); }

int CNonModalDlg::OnCreate() {
  const int result = CDialog::OnCreate();
  if (CMainFrame* main = Main(); main && result == 0) {
    m_client =
        std::make_unique<CActivateClt>([this] { return IsWindowVisible() != FALSE; }, [this] { SetFocus(); });
    m_list = &main->ActivationList();
    m_list->AddClient(m_client.get());
  }
  return result;
}

void CNonModalDlg::OnDestroy() {
  // The list was given a raw pointer, so the client leaves it before reset() deletes the object.
  if (m_list) m_list->RemoveClient(m_client.get());
  m_list = nullptr;
  m_client.reset();
  CDialog::OnDestroy();
}

void CNonModalDlg::Cycle() {
  if (!m_list || !m_client) return;
  if (GetKeyState(VK_SHIFT) & 0x8000)
    m_list->ActivatePrev(m_client.get());
  else
    m_list->ActivateNext(m_client.get());
}

BOOL CNonModalDlg::PreTranslateMessage(MSG* msg) {
  // The application's shortcuts first.
  if (CMainFrame* main = Main();
      main && main->GetAccelTable() && m_hWnd && TranslateAccelerator(m_hWnd, main->GetAccelTable(), msg))
    return TRUE;
  return CDialog::PreTranslateMessage(msg);
}
