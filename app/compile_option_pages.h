// The two compile options pages of the settings sheet without their
// windows: the compile options page (dialog 143) and the message options
// page (dialog 1291). Their fields and the transfer to and from the compile
// settings are the options block's (front/options_block.h); here are
// the exchange with the controls and the rules that enable, disable, show
// and hide controls as the user chooses. The pages of app/sheet run this on
// their controls, tests on a stand-in.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "app/settings_part.h"
#include "front/compiler_settings.h"
#include "front/options_block.h"
#include "platform/ui/data_exchange.h"

// Enabling and showing controls by id (a page's controls, or a stand-in).
class IControlStates {
 public:
  virtual ~IControlStates() = default;
  virtual void EnableItem(int id, bool enable) = 0;
  virtual void ShowItem(int id, bool show) = 0;
};

// The buttons of the compile options page's radio groups, in value order
// (each group's first button is the one the page data names).
struct CCompOptButtons {
  static constexpr std::array<int, 2> kWarning = {1033, 1034};
  static constexpr std::array<int, 4> kFbInterface = {1029, 1030, 1031, 1032};
  static constexpr std::array<int, 3> kSsbLevel = {1040, 1044, 1045};
  static constexpr std::array<int, 2> kTargetMachine = {1038, 1043};
};

// Controls <-> the compile options page's fields; the runtime block must lie
// in 0 to 65535.
void ExchangeCompOptPage(CDataExchange* dx, CCompOptPageData& page);

// The message options page's fields (dialog 1291).
struct CSettOptPg2Data {
  static constexpr unsigned kDialog = 1291;
  // Message mode: three buttons, modes 0, 1 and 2.
  static constexpr int kModeNone = 1101;
  static constexpr int kModeUser = 1039;
  static constexpr int kModeAck = 1014;
  static constexpr int kYesAndSend = 1041;       // mode 1
  static constexpr int kInterlockAck = 1137;     // mode 2
  static constexpr int kSupervisionAck = 1142;   // mode 2
  static constexpr int kInterlockAlarm = 1228;   // radio 1228..1229
  static constexpr int kSupervisionAlarm = 1230; // radio 1230..1231
  static constexpr int kInterlockText = 1232;
  static constexpr int kSupervisionText = 1233;
  static constexpr int kShared = 1272;
  static constexpr int kMessageConfig = 1234;
  // Shown only outside the settings variant (button 1234 and check 1272
  // only inside it).
  static constexpr std::array<int, 14> kOutsideVariant = {1228, 1229, 1230, 1231, 1232, 1233, 1235,
                                                          1237, 1238, 1240, 1255, 1275, 1285, 1286};

  CMessagePageData message;  // `extra` is the shared check 1272
  int formatVersion = 3;     // versions 1 and 2 offer no mode 2
  int enabled = 1;           // 0 while the step structure is LowMem: mode 0 only
  bool variant = false;      // the application's settings variant
  bool messageConfigAllowed = false;  // the document's block allows the message configuration
};

void ExchangeSettOptPg2(CDataExchange* dx, CSettOptPg2Data& page);

// The message options page's rules.
class CSettOptPg2Logic {
 public:
  CSettOptPg2Logic(CDialogItems& items, IControlStates& states, CSettOptPg2Data& data)
      : m_items(items), m_states(states), m_data(data) {}

  // Called when the shared check 1272 changes (after the page took its data).
  std::function<void(int value)> onShared;
  // Button 1234: the host's message configuration, which answers the two
  // alarm classes' acknowledgement flags (false: it did not run).
  std::function<bool(int& interlockAck, int& supervisionAck)> onMessageConfig;

  // Opening: the control set of the variant or the other one, then the
  // mode's controls.
  void OnInit();
  // A button or check of the page clicked; true when the page handled it.
  bool OnCommand(int id);
  // The companion page's step structure: LowMem (false) allows mode 0 only
  // (applied at once when the page is up, else when it opens).
  void SetEnabled(bool enabled);
  // Enables the mode's controls as the current mode asks.
  void ApplyMode();
  // The shared check as the other page sets it.
  void SetShared(int value);

 private:
  int CheckedMode() const;
  bool m_shown = false;  // OnInit ran: the controls are there
  CDialogItems& m_items;
  IControlStates& m_states;
  CSettOptPg2Data& m_data;
};

// The compile options page's rules.
class CCompOptLogic {
 public:
  static constexpr int kModeLabel = 1037;
  static constexpr int kVersionLabel = 1035;
  static constexpr int kNotVariant = 1255;  // shown in place of 1272 outside the variant
  static constexpr unsigned kModeLabelText = 50023;

  CCompOptLogic(CDialogItems& items, IControlStates& states, CCompOptPageData& data)
      : m_items(items), m_states(states), m_data(data) {}

  // The message page that follows the step structure (null: none).
  CSettOptPg2Logic* companion = nullptr;
  // Called when the interface check 1272 changes (after the page took its data).
  std::function<void(int value)> onShared;

  // Opening: version 2 disables what it does not know; the variant shows
  // 1272 in place of 1255, else 1255 shows and label 1037 gets its text.
  void OnInit(bool variant);
  // Shown: the controls that follow other controls' values.
  void OnShow();
  // A button or check of the page clicked; true when the page handled it.
  bool OnCommand(int id);
  void SetShared(int value);

 private:
  bool Checked(int id) const { return m_items.IsDlgButtonChecked(id) == BST_CHECKED; }
  void TakeData();
  void ApplyLowMem(bool lowMem);
  CDialogItems& m_items;
  IControlStates& m_states;
  CCompOptPageData& m_data;
};

// The default compile options of the application ("Settings\Compiler").
class CDefaultCompileOptions : public ICompileOptionSettings {
 public:
  void Load(CTqApp& app) override;
  void Save(CTqApp& app) const override;
  LONG InterfaceOption() const override { return m_options.messageUse; }
  CCompilerSettings* GetOptions() override { return &m_options; }

  CCompilerSettings m_options;
};
