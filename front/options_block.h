// The compiler options block of the block source text ("(*$_CMPSET" ...
// "*)", or "CMPSET" ... "END_CMPSET" for the versions up to 4000), its
// reading back by the source import, and the transfer between the settings
// and the compile options page and the message options page.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "front/compiler_settings.h"

// What the block beside its settings decides about the options block.
struct COptionsBlockContext {
  int formatVersion = 3;         // document format version 2 or 3
  int32_t initVarStat = 0;       // the initial-value setting of the static data
  bool extendedActions = false;  // some step action uses the extended action set
  bool secondProductMode = false;
};

// The block version the compiled block needs of these settings: 5100 (SSB
// level 265/266, save switching, or the second product mode), 5000
// (extended actions, FB interface 250, mode-switch lock), 4000 (target
// machine 235, synchronisation, permanent interlock manual, or a message
// use in bit form with exactly one of the acknowledgement bits 0x02 and
// 0x0200 set), else 3000; 2000 for format version 2.
int32_t RequiredOptionsVersion(const CCompilerSettings& settings, const COptionsBlockContext& context);

// The "ASMsgLevel" value of a message use: the keyword of a code or of a
// bit set that has one, else the decimal number (which reads back as the
// same value).
std::string MessageUseKeyword(int32_t use);

// Writes the options block and an empty line after it; stores the version
// in settings.sourceVersion. True while the stream is good.
bool WriteOptionsBlock(std::ostream& out, CCompilerSettings& settings, const COptionsBlockContext& context);

// One problem of an import: the keyword, its value and the message number
// (7502 FB interface "UserDefined" below version 5000, which is then also
// refused as a value; 0 a value the setter refused or a keyword that is
// unknown).
struct COptionsImportProblem {
  std::string keyword;
  std::string value;
  int32_t message = 0;
  bool operator==(const COptionsImportProblem&) const = default;
};

struct COptionsImport {
  bool found = false;       // an options block was there
  int32_t version = 0;      // "Z9Takro-Version"
  int32_t initVarStat = 0;  // "InitVarStat" (0 when absent)
  std::vector<COptionsImportProblem> problems;
};

// Reads the first options block of `text` into the settings through their
// setters. Entries the block's version does not write take the value their
// absence stands for: target machine 233, no synchronisation, no permanent
// interlock in manual mode, no mode-switch lock, no save switching.
COptionsImport ImportOptionsBlock(const std::string& text, CCompilerSettings& settings);

// ---- the compile options page (dialog 143) and its transfer --------------------

struct CCompOptPageData {
  static constexpr unsigned kDialog = 143;
  static constexpr int kWarning = 1033;        // radio: 0 None, 1 All
  static constexpr int kFbInterface = 1029;    // radio: 0 Minimum, 1 Standard, 2 Complex, 3 UserDefined
  static constexpr int kSsbLevel = 1040;       // radio: 0 LowMem, 1 Array, 2 Individual
  static constexpr int kSsbLoad = 1042;        // check: with loading of the step data
  static constexpr int kTargetMachine = 1038;  // radio: 0 plain, 1 with runtime block (button 1043)
  static constexpr int kTargetRuntime = 1043;
  static constexpr int kRuntimeBlock = 1226;
  static constexpr int kRuntimeBlockLabel = 1227;
  static constexpr int kAckRequired = 1027;
  static constexpr int kCritAvail = 1023;
  static constexpr int kStepSkip = 1025;
  static constexpr int kSyncAvail = 1224;
  static constexpr int kPermInterlockManual = 1225;
  static constexpr int kModeSwitchLock = 1295;
  static constexpr int kSaveSwitching = 1297;
  static constexpr int kInterfaceCheck = 1272;

  int warning = 0;
  int fbInterface = 0;
  int ssb = 1;
  int ssbLoad = 1;
  int targetMachine = 0;
  int32_t runtimeBlock = 72;
  int ackRequired = 0;
  int critAvail = 0;
  int stepSkip = 0;
  int syncAvail = 0;
  int permInterlockManual = 0;
  int modeSwitchLock = 0;
  int saveSwitching = 0;
  int interfaceCheck = 0;
  int formatVersion = 3;
};

// The message options page's fields.
struct CMessagePageData {
  int mode = 0;  // 0 none, 1 user messages, 2 messages with or without acknowledgement
  int yesAndSend = 0;
  int interlockAck = 0;
  int supervisionAck = 0;
  int createInterlockAlarm = 1;
  int createSupervisionAlarm = 1;
  std::string interlockText;
  std::string supervisionText;
  int extra = 0;
};

// Fills the page from the settings and keeps the radio values in the
// settings' radio copies.
CCompOptPageData CreateCompOptPage(CCompilerSettings& settings);
// Takes the page's values back.
void ApplyCompOptPage(const CCompOptPageData& page, CCompilerSettings& settings);
// Whether the page differs from the settings (warning level and check 1272
// aside); `interfaceChanged` is set when the FB interface differs.
bool CompOptPageDiffers(const CCompOptPageData& page, const CCompilerSettings& settings,
                        bool* interfaceChanged);

CMessagePageData CreateMessagePage(CCompilerSettings& settings);
void ApplyMessagePage(const CMessagePageData& page, CCompilerSettings& settings);
bool MessagePageDiffers(const CMessagePageData& page, const CCompilerSettings& settings);

// Whether taking a page back would change the settings at all (the values
// the comparisons above leave aside included); a page that would not is
// not taken back, so that a value the page cannot show stays as it is.
bool CompOptPageChangesSettings(const CCompOptPageData& page, const CCompilerSettings& settings);
bool MessagePageChangesSettings(const CMessagePageData& page, const CCompilerSettings& settings);
