// The properties dialog of an action line: the operator typed or composed
// from its event, its action and the interlock dependency, and the
// operands (the call text of a call).
#pragma once

#include <memory>

#include "platform/ui/dialog.h"
#include "views/dialogs_core/act_operator_choice.h"
#include "views/dialogs_core/prop_data.h"

class CActItem;
class CModelDoc;

class CActPropertyDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = 1090;
  static constexpr int kInterlock = 1102, kEvents = 1103, kActions = 1104, kSecond = 1105, kFirst = 1107,
                       kOperator = 1109;

  CActPropertyDlg(CModelDoc* doc, bool readOnly);
  ~CActPropertyDlg() override;

  // Filled by the caller before DoModal, read after IDOK.
  CActPropData data;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  const CActOperatorChoice& Choice() const { return m_choice; }

 private:
  // The three texts into the working line.
  void TakeTexts();
  // Red for what the working item refuses: the operator, and an operand
  // (or the call) that is not empty.
  void ShowValidity();
  // The operator of 1109 into the lists (an invalid one leaves them).
  bool ParseOperator();
  // The lists and the check box as the choice holds them.
  void ShowChoice();
  // The composed operator into 1109 and the working line.
  void ShowComposed();
  void EnableSecondOperand();

  std::unique_ptr<CActItem> m_work;
  CActOperatorChoice m_choice;
  bool m_readOnly;
  bool m_filling = false;
};
