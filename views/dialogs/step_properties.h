// The properties dialogs of steps and transitions: name and number checked
// in the compiler's symbol table as the user types (OK only while both are
// valid, the reason in the status bar), the step also with its comment
// head and body and its initial flag.
#pragma once

#include <functional>

#include "platform/ui/dialog.h"
#include "views/dialogs_core/prop_data.h"

class CCompiler;
class CStep;
class CTransition;

inline constexpr int kHelpButton = 57670;

// What the two dialogs share: the checked name and number fields.
class CNodeProperties : public CDialog {
 public:
  // The status bar's idle text (0 clears it).
  std::function<void(UINT)> onIdleText;

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 protected:
  CNodeProperties(UINT templateId, CNodeFieldCheck check, bool readOnly, int nameId, int numberId)
      : CDialog(templateId), m_check(check), m_readOnly(readOnly), m_nameId(nameId), m_numberId(numberId) {}
  // Fills the controls; read-only, every control of the tab order but
  // Cancel and Help is disabled, else the name and number take no more
  // than their limits.
  void InitFields();
  void IdleText(UINT id);
  void EnableOk();

  CNodeFieldCheck m_check;
  bool m_readOnly;
  bool m_filling = false;

 private:
  int m_nameId;
  int m_numberId;
};

class CStepProperties : public CNodeProperties {
 public:
  static constexpr UINT kTemplate = 134;
  static constexpr int kBody = 1007, kInitial = 1006, kName = 1005, kNumber = 1004, kHead = 1010;

  CStepProperties(CStep& step, CCompiler* compiler, bool readOnly);

  // Filled by the caller before DoModal, read after IDOK.
  CStepPropData data;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // With a field not valid, the reason stays in the status bar.
  void OnOK() override;
};

class CTransProperties : public CNodeProperties {
 public:
  static constexpr UINT kTemplate = 135;
  static constexpr int kName = 1009, kNumber = 1008;

  CTransProperties(CTransition& transition, CCompiler* compiler, bool readOnly);

  CTransPropData data;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
};
