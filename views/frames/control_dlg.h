// The sequencer control dialog: the user operates the sequencer of the
// tested block (the four operating modes, the mode switches, the pulses,
// step selection by number), sees the sequencer's two error flags as lamps
// and an activity bar that shows whether the status still arrives. Every
// action goes to the document's sequencer controller; the controller's
// monitoring job refreshes the dialog after every answer.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "online/seq_control.h"
#include "online/views/online_bar.h"
#include "platform/ui/wnd.h"
#include "views/chart/error_led.h"
#include "views/frames/non_modal_dlg.h"
#include "views/frames/square_check_box.h"

class CCompilerSettings;

// What the dialog asks of its document.
class IControlDlgOwner {
 public:
  virtual ~IControlDlgOwner() = default;
  // The document's text for the title.
  virtual std::string DocumentText() = 0;
  virtual int BlockNumber() = 0;
  // The block's compiler settings (null: none).
  virtual const CCompilerSettings* Settings() = 0;
  // Closes the dialog through the document (its command 32869).
  virtual void CloseDialog() = 0;
};

class CControlDlg : public CNonModalDlg, public IControlDlg {
 public:
  static constexpr UINT kTemplate = 197;
  // Controls of the template.
  static constexpr int kAuto = 1310, kMan = 1311, kTap = 1312, kTop = 1313;
  static constexpr int kTmsHalt = 1197, kHalt = 1198, kOpsOn = 1199, kLock = 1200, kSup = 1201,
                       kAckReq = 1214, kSskip = 1212, kIlPerm = 1215, kTPerm = 1216;
  static constexpr int kStepOn = 1192, kStepOff = 1193, kAck = 1194, kInit = 1195, kOff = 1196, kTPush = 1209;
  static constexpr int kNumber = 1213, kSize = 1256, kHelpExtended = 1296, kClose = 1298;
  // The standard size's help button: the framework's help id.
  static constexpr int kHelpStandard = 57670;
  static constexpr int kLampError = 1273, kLampFault = 1274, kActivity = 1275, kStandardFrame = 1260;
  static constexpr int kSwitchGroup = 1302, kIlPermLabel = 1304;
  // Button texts of the size switch and the refresh timer's periods.
  static constexpr UINT kStandardText = 32784, kExtendedText = 32798;
  static constexpr UINT kRefreshTimer = 1;
  static constexpr UINT kPeriodMs = 5000, kPeriodAfterCommandMs = 10000;
  static constexpr LONG kMsgSwitchesChanged = 7623, kMsgModeChanged = 7624;

  CControlDlg(CTqController& controller, IControlDlgOwner& owner);
  ~CControlDlg() override;

  BOOL Create(CWnd* parent);
  // After every answer of the controller's monitoring job.
  void Refresh() override;
  // Before the document closes the dialog: a changed switch shows the
  // extended size and reports 7623, a changed mode 7624.
  void CheckChanges();
  void SetExtended(bool extended);
  bool IsExtended() const { return m_extended; }
  int GetShownMode() const { return m_shownMode; }
  const COnlineBar& ActivityBar() const { return m_bar; }
  const CErrorLED& Lamp(int index) const { return index == 0 ? m_lampError : m_lampFault; }
  // The check box that takes the place of a mode radio or of SSKIP (null
  // for the other controls).
  CSpecialCheckBox* SpecialBox(int id);

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT_PTR id) override;
  void OnDestroy() override;
  void OnCancel() override;
  void OnClose() override;

 private:
  void RestartTimer(bool afterCommand);
  void OnMode(int mode);
  void OnSwitch(int control);
  void OnStep(bool on);
  void ShowValues();
  bool RowSet(DWORD modeWord, int row) const;
  void MarkChanges(DWORD modeWord);
  // The control of the template, or the check box in its place.
  void EnableControl(int id, bool enable);
  void ShowControl(int id, bool show);
  void CheckControl(int id, bool check);
  void BoldControl(int id, bool bold);

  CTqController& m_controller;
  IControlDlgOwner& m_owner;
  COnlineBar m_bar;
  CErrorLED m_lampError, m_lampFault;
  // The four mode radios and SSKIP take a click only in their square.
  static constexpr int kSpecialIds[] = {kAuto, kMan, kTap, kTop, kSskip};
  CSpecialCheckBox m_special[5];
  std::string m_numberText;
  // The switch states the last refresh showed, by control.
  std::map<int, BOOL> m_checks;
  int m_shownMode = -1;
  DWORD m_lastModeWord = 0;
  DWORD m_openingModeWord = 0;
  WORD m_openingFlagWord = 0;
  // Controls marked as changed since the dialog opened.
  std::map<int, bool> m_marks;
  CRect m_standardRect, m_extendedRect;
  bool m_extended = true;
  bool m_initialised = false;
};

// The window that shows a dialog's controls in its extended size only.
bool IsExtendedControl(int id);
