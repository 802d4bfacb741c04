#include "app/compile_option_pages.h"

#include "app/settings_note.h"
#include "app/tq_app.h"
#include "platform/resources/language_resources.h"

#include <cstddef>

namespace {

constexpr int kModeButtons[3] = {CSettOptPg2Data::kModeNone, CSettOptPg2Data::kModeUser,
                                 CSettOptPg2Data::kModeAck};

// Controls that a block of format version 2 does not offer.
constexpr int kNotInVersion2[] = {1035, 1042, 1038, 1043, 1227, 1226, 1224, 1225, 1037, 1295, 1040, 1297};

// A radio group whose buttons are named one by one: the index of the checked
// one (unchanged when none is).
template <std::size_t N>
void ExchangeRadio(CDataExchange* dx, const std::array<int, N>& buttons, int& value) {
  CDialogItems* items = dx->m_pDlgItems;
  for (std::size_t i = 0; i < N; ++i) {
    if (dx->m_bSaveAndValidate) {
      if (items->IsDlgButtonChecked(buttons[i]) == BST_CHECKED) value = static_cast<int>(i);
    } else {
      items->CheckDlgButton(buttons[i], value == static_cast<int>(i) ? BST_CHECKED : BST_UNCHECKED);
    }
  }
}

template <std::size_t N>
int IndexOf(const std::array<int, N>& buttons, int id) {
  for (std::size_t i = 0; i < N; ++i)
    if (buttons[i] == id) return static_cast<int>(i);
  return -1;
}

}  // namespace

void ExchangeCompOptPage(CDataExchange* dx, CCompOptPageData& p) {
  ExchangeRadio(dx, CCompOptButtons::kWarning, p.warning);
  ExchangeRadio(dx, CCompOptButtons::kFbInterface, p.fbInterface);
  ExchangeRadio(dx, CCompOptButtons::kSsbLevel, p.ssb);
  DDX_Check(dx, CCompOptPageData::kSsbLoad, p.ssbLoad);
  ExchangeRadio(dx, CCompOptButtons::kTargetMachine, p.targetMachine);
  int runtime = p.runtimeBlock;
  DDX_Text(dx, CCompOptPageData::kRuntimeBlock, runtime);
  DDV_MinMaxInt(dx, runtime, 0, 65535);
  p.runtimeBlock = runtime;
  DDX_Check(dx, CCompOptPageData::kAckRequired, p.ackRequired);
  DDX_Check(dx, CCompOptPageData::kCritAvail, p.critAvail);
  DDX_Check(dx, CCompOptPageData::kStepSkip, p.stepSkip);
  DDX_Check(dx, CCompOptPageData::kSyncAvail, p.syncAvail);
  DDX_Check(dx, CCompOptPageData::kPermInterlockManual, p.permInterlockManual);
  DDX_Check(dx, CCompOptPageData::kModeSwitchLock, p.modeSwitchLock);
  DDX_Check(dx, CCompOptPageData::kSaveSwitching, p.saveSwitching);
  DDX_Check(dx, CCompOptPageData::kInterfaceCheck, p.interfaceCheck);
}

void ExchangeSettOptPg2(CDataExchange* dx, CSettOptPg2Data& p) {
  CDialogItems* items = dx->m_pDlgItems;
  if (dx->m_bSaveAndValidate) {
    for (int mode = 0; mode < 3; ++mode)
      if (items->IsDlgButtonChecked(kModeButtons[mode]) == BST_CHECKED) p.message.mode = mode;
  } else {
    for (int mode = 0; mode < 3; ++mode)
      items->CheckDlgButton(kModeButtons[mode], p.message.mode == mode ? BST_CHECKED : BST_UNCHECKED);
  }
  DDX_Check(dx, CSettOptPg2Data::kYesAndSend, p.message.yesAndSend);
  DDX_Check(dx, CSettOptPg2Data::kInterlockAck, p.message.interlockAck);
  DDX_Check(dx, CSettOptPg2Data::kSupervisionAck, p.message.supervisionAck);
  DDX_Radio(dx, CSettOptPg2Data::kInterlockAlarm, p.message.createInterlockAlarm, 2);
  DDX_Radio(dx, CSettOptPg2Data::kSupervisionAlarm, p.message.createSupervisionAlarm, 2);
  DDX_Text(dx, CSettOptPg2Data::kInterlockText, p.message.interlockText);
  DDX_Text(dx, CSettOptPg2Data::kSupervisionText, p.message.supervisionText);
  DDX_Check(dx, CSettOptPg2Data::kShared, p.message.extra);
}

// ---- message options page ----------------------------------------------------------------

int CSettOptPg2Logic::CheckedMode() const {
  for (int mode = 0; mode < 3; ++mode)
    if (m_items.IsDlgButtonChecked(kModeButtons[mode]) == BST_CHECKED) return mode;
  return 0;
}

void CSettOptPg2Logic::OnInit() {
  m_shown = true;
  for (int id : CSettOptPg2Data::kOutsideVariant) m_states.ShowItem(id, !m_data.variant);
  m_states.ShowItem(CSettOptPg2Data::kMessageConfig, m_data.variant);
  m_states.ShowItem(CSettOptPg2Data::kShared, m_data.variant);
  m_states.EnableItem(CSettOptPg2Data::kMessageConfig, m_data.variant && m_data.messageConfigAllowed);
  ApplyMode();
}

void CSettOptPg2Logic::ApplyMode() {
  if (!m_data.enabled) {
    m_data.message.mode = 0;
    for (int mode = 0; mode < 3; ++mode)
      m_items.CheckDlgButton(kModeButtons[mode], mode == 0 ? BST_CHECKED : BST_UNCHECKED);
  }
  const int mode = CheckedMode();
  m_states.EnableItem(CSettOptPg2Data::kModeUser, m_data.enabled != 0);
  m_states.EnableItem(CSettOptPg2Data::kModeAck, m_data.enabled != 0 && m_data.formatVersion > 2);
  m_states.EnableItem(CSettOptPg2Data::kYesAndSend, m_data.enabled && mode == 1);
  m_states.EnableItem(CSettOptPg2Data::kInterlockAck, m_data.enabled && mode == 2);
  m_states.EnableItem(CSettOptPg2Data::kSupervisionAck, m_data.enabled && mode == 2);
}

void CSettOptPg2Logic::SetEnabled(bool enabled) {
  m_data.enabled = enabled ? 1 : 0;
  if (m_shown) ApplyMode();
}

void CSettOptPg2Logic::SetShared(int value) {
  m_data.message.extra = value;
  m_items.CheckDlgButton(CSettOptPg2Data::kShared, value ? BST_CHECKED : BST_UNCHECKED);
}

bool CSettOptPg2Logic::OnCommand(int id) {
  switch (id) {
    case CSettOptPg2Data::kModeNone:
    case CSettOptPg2Data::kModeUser:
    case CSettOptPg2Data::kModeAck:
      m_data.message.mode = CheckedMode();
      ApplyMode();
      return true;
    case CSettOptPg2Data::kShared:
      RunDataExchange(&m_items, TRUE, [this](CDataExchange* dx) { ExchangeSettOptPg2(dx, m_data); });
      if (onShared) onShared(m_data.message.extra);
      return true;
    case CSettOptPg2Data::kMessageConfig: {
      if (!onMessageConfig) return true;
      RunDataExchange(&m_items, TRUE, [this](CDataExchange* dx) { ExchangeSettOptPg2(dx, m_data); });
      int interlock = m_data.message.interlockAck, supervision = m_data.message.supervisionAck;
      if (!onMessageConfig(interlock, supervision)) return true;
      m_data.message.interlockAck = interlock;
      m_data.message.supervisionAck = supervision;
      m_items.CheckDlgButton(CSettOptPg2Data::kInterlockAck, interlock ? BST_CHECKED : BST_UNCHECKED);
      m_items.CheckDlgButton(CSettOptPg2Data::kSupervisionAck, supervision ? BST_CHECKED : BST_UNCHECKED);
      return true;
    }
    default:
      return false;
  }
}

// ---- compile options page -----------------------------------------------------------------

void CCompOptLogic::OnInit(bool variant) {
  if (m_data.formatVersion < 3)
    for (int id : kNotInVersion2) m_states.EnableItem(id, false);
  m_states.ShowItem(kNotVariant, !variant);
  m_states.ShowItem(CCompOptPageData::kInterfaceCheck, variant);
  if (!variant)
    m_items.SetDlgItemText(kModeLabel, tk::resources::AppResources()
                                           .LoadString(kModeLabelText)
                                           .value_or("Maximal\n (ab V5.0)"));
}

void CCompOptLogic::ApplyLowMem(bool lowMem) {
  for (int id : {CCompOptPageData::kCritAvail, CCompOptPageData::kStepSkip, CCompOptPageData::kTargetMachine})
    m_states.EnableItem(id, !lowMem);
  if (companion) companion->SetEnabled(!lowMem);
}

void CCompOptLogic::OnShow() {
  const bool v3 = m_data.formatVersion >= 3;
  m_states.EnableItem(CCompOptPageData::kAckRequired, !Checked(CCompOptPageData::kFbInterface));
  const bool runtime = Checked(CCompOptPageData::kTargetRuntime);
  m_states.EnableItem(CCompOptPageData::kRuntimeBlock, v3 && runtime);
  m_states.EnableItem(CCompOptPageData::kRuntimeBlockLabel, v3 && runtime);
  if (Checked(CCompOptPageData::kSyncAvail)) {
    m_states.EnableItem(CCompOptPageData::kPermInterlockManual, v3);
  } else {
    m_items.CheckDlgButton(CCompOptPageData::kPermInterlockManual, BST_UNCHECKED);
    m_data.permInterlockManual = 0;
    m_states.EnableItem(CCompOptPageData::kPermInterlockManual, false);
  }
  if (Checked(CCompOptPageData::kSsbLevel)) ApplyLowMem(true);
  if (!v3) m_states.EnableItem(CCompOptPageData::kTargetMachine, false);
}

void CCompOptLogic::TakeData() {
  RunDataExchange(&m_items, TRUE, [this](CDataExchange* dx) { ExchangeCompOptPage(dx, m_data); });
}

void CCompOptLogic::SetShared(int value) {
  m_data.interfaceCheck = value;
  m_items.CheckDlgButton(CCompOptPageData::kInterfaceCheck, value ? BST_CHECKED : BST_UNCHECKED);
}

bool CCompOptLogic::OnCommand(int id) {
  if (const int fb = IndexOf(CCompOptButtons::kFbInterface, id); fb >= 0) {
    if (fb == 0) {
      m_items.CheckDlgButton(CCompOptPageData::kAckRequired, BST_UNCHECKED);
      m_data.ackRequired = 0;
    }
    m_states.EnableItem(CCompOptPageData::kAckRequired, fb != 0);
    m_data.fbInterface = fb;
    return true;
  }
  if (const int ssb = IndexOf(CCompOptButtons::kSsbLevel, id); ssb >= 0) {
    m_data.ssb = ssb;
    if (ssb == 0) {
      for (int box : {CCompOptPageData::kCritAvail, CCompOptPageData::kStepSkip})
        m_items.CheckDlgButton(box, BST_UNCHECKED);
      m_data.critAvail = m_data.stepSkip = 0;
      m_items.CheckDlgButton(CCompOptPageData::kTargetMachine, BST_UNCHECKED);
      m_items.CheckDlgButton(CCompOptPageData::kTargetRuntime, BST_CHECKED);
      m_data.targetMachine = 1;
      m_states.EnableItem(CCompOptPageData::kRuntimeBlock, true);
      m_states.EnableItem(CCompOptPageData::kRuntimeBlockLabel, true);
    }
    ApplyLowMem(ssb == 0);
    return true;
  }
  switch (id) {
    case CCompOptPageData::kAckRequired:
      if (m_data.fbInterface != 0) m_data.ackRequired = Checked(id) ? 1 : 0;
      return true;
    case CCompOptPageData::kSyncAvail:
      // The stored value is the state before the click.
      if (m_data.syncAvail) {
        m_items.CheckDlgButton(CCompOptPageData::kPermInterlockManual, BST_UNCHECKED);
        m_states.EnableItem(CCompOptPageData::kPermInterlockManual, false);
      } else {
        m_states.EnableItem(CCompOptPageData::kPermInterlockManual, true);
      }
      TakeData();
      return true;
    case CCompOptPageData::kTargetMachine:
    case CCompOptPageData::kTargetRuntime: {
      const bool runtime = id == CCompOptPageData::kTargetRuntime;
      m_states.EnableItem(CCompOptPageData::kRuntimeBlock, runtime);
      m_states.EnableItem(CCompOptPageData::kRuntimeBlockLabel, runtime);
      m_data.targetMachine = runtime ? 1 : 0;
      return true;
    }
    case CCompOptPageData::kInterfaceCheck:
      TakeData();
      if (onShared) onShared(m_data.interfaceCheck);
      return true;
    default:
      return false;
  }
}

// ---- default compile options --------------------------------------------------------------

namespace {

// The stored values the editor checks as it takes them.
struct CodedValue {
  const char* name;
  int32_t CCompilerSettings::*field;
  int (CCompilerSettings::*set)(int32_t);
};
const CodedValue kCodedValues[] = {
    {"WarningLevel", &CCompilerSettings::warningLevel, &CCompilerSettings::SetWarningLevel},
    {"FBInterface", &CCompilerSettings::fbInterface, &CCompilerSettings::SetFBInterface},
    {"SSBLevel", &CCompilerSettings::ssbLevel, &CCompilerSettings::SetSSBLevel},
    {"ASMsgLevel", &CCompilerSettings::messageUse, &CCompilerSettings::SetMessageUse},
    {"TargetMachine", &CCompilerSettings::targetMachine, &CCompilerSettings::SetTargetMachine},
    {"RuntimeBlock", &CCompilerSettings::runtimeBlock, &CCompilerSettings::SetRuntimeBlock},
};
struct SwitchValue {
  const char* name;
  int32_t CCompilerSettings::*field;
};
const SwitchValue kSwitchValues[] = {
    {"CritAvail", &CCompilerSettings::critAvail},
    {"StepSkipOn", &CCompilerSettings::stepSkipOn},
    {"AckRequest", &CCompilerSettings::ackRequired},
    {"SyncAvail", &CCompilerSettings::syncAvail},
    {"PermILMan", &CCompilerSettings::permInterlockManual},
    {"InterlockMeldungAnlegen", &CCompilerSettings::createInterlockAlarm},
    {"SupervisionMeldungAnlegen", &CCompilerSettings::createSupervisionAlarm},
    {"BAWSperre", &CCompilerSettings::modeSwitchLock},
    {"SaveSwitching", &CCompilerSettings::saveSwitching},
};

std::string CompilerEntry(const char* name) { return std::string(CCompilerSettings::kSection) + "\\" + name; }

}  // namespace

void CDefaultCompileOptions::Load(CTqApp& app) {
  CCompilerSettings stored = m_options;
  stored.Load("Software\\" + app.GetProfileBase());
  // A value the editor would not have written keeps the current one.
  CCompilerSettings taken = stored;
  for (const CodedValue& v : kCodedValues) {
    taken.*v.field = m_options.*v.field;
    if (!(taken.*v.set)(stored.*v.field))
      NoteSettingIgnored(CompilerEntry(v.name), "not a value of the compile options");
  }
  for (const SwitchValue& v : kSwitchValues) {
    if (stored.*v.field != 0 && stored.*v.field != 1) {
      taken.*v.field = m_options.*v.field;
      NoteSettingIgnored(CompilerEntry(v.name), "neither 0 nor 1");
    }
  }
  m_options = taken;
}

void CDefaultCompileOptions::Save(CTqApp& app) const { m_options.Save("Software\\" + app.GetProfileBase()); }
