// The linked programs page of the settings sheet (dialog 1290): the FB and
// DB numbers of the block's linked program, and a list box to check
// entries in. What it does is CEsePgLogic's (app/program_list_page.h).
#pragma once

#include "app/program_list_page.h"
#include "platform/ui/dialog.h"

class CEsePg : public CPropertyPage {
 public:
  explicit CEsePg(IProgramList& list);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnKillActive() override;
  BOOL OnApply() override;
  void OnCancel() override;

  CEsePgLogic m_logic;

 private:
  bool m_filling = false;  // the page fills its edits itself
};
