// The block number dialog (template 179): asks for the number of a
// function block, 0 to 65535; its parent window comes to the front first.
#pragma once

#include "views/dialogs/tq_dialog_base.h"

class CFBNrDialog : public CTqDialogBase {
 public:
  static constexpr UINT kTemplate = 179;
  static constexpr int kNumber = 1076;

  explicit CFBNrDialog(CWnd* parent) : CTqDialogBase(kTemplate, parent), m_parent(parent) {}

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;

  int m_number = 1;

 private:
  CWnd* m_parent;
};
