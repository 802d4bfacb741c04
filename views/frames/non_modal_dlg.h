// The base of the editor's modeless dialogs: while the dialog exists it is
// one of the main window's activation clients, so that commands 32892 and
// 32938 pass the focus on from it (Shift going back), and the application's
// shortcuts reach it while it has the focus.
#pragma once

#include <memory>

#include "platform/ui/dialog.h"
#include "views/frames/activate_svr.h"

class CMainFrame;

class CNonModalDlg : public CDialog {
 public:
  // `main`: the main frame whose activation list the dialog joins (null:
  // the program's main window).
  explicit CNonModalDlg(UINT templateId, CMainFrame* main = nullptr);
  ~CNonModalDlg() override;

  // The dialog's entry in the main window's activation list (null before
  // the window exists or without a main frame).
  IActivateClt* ActivationClient() const { return m_client.get(); }

  int OnCreate() override;
  void OnDestroy() override;
  BOOL PreTranslateMessage(MSG* msg) override;

 private:
  void Cycle();
  CMainFrame* Main() const;
  CMainFrame* m_main;
  CActivateSvr* m_list = nullptr;
  std::unique_ptr<CActivateClt> m_client;
};
