// The block number dialog (template 179): asks for the number of a
// function block, 0 to 65535; its parent window comes to the front first.
#pragma once

#include "platform/ui/dialog.h"

class CFBNrDialog : public CDialog {
 public:
  static constexpr UINT kTemplate = 179;
  static constexpr int kNumber = 1076;

  explicit CFBNrDialog(CWnd* parent) : CDialog(kTemplate), m_parent(parent) {}

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;

  int m_number = 1;

 private:
  CWnd* m_parent;
};
