// The compiler settings of a block: the option codes of the compiler
// library and the switches passed to it before every compile. One object
// per block (owned by the block's document) and one of the application
// with the defaults for new blocks, kept in the registry.
#pragma once

#include <cstdint>
#include <string>

class CCompilerSettings {
 public:
  CCompilerSettings() = default;
  virtual ~CCompilerSettings() = default;
  CCompilerSettings(const CCompilerSettings&) = default;
  CCompilerSettings& operator=(const CCompilerSettings&) = default;
  bool operator==(const CCompilerSettings&) const = default;
  // Equal but for the copies of the option pages' radio and check states,
  // which every opening of the pages makes anew.
  bool SameOptions(const CCompilerSettings& other) const;

  // Setters answer 1 and store the value when it is accepted, else 0 and
  // leave the field as it was.
  int SetWarningLevel(int32_t level);      // 210, 213
  int SetConditionEditor(int32_t editor);  // 226, 227
  int SetFBInterface(int32_t fb);          // 250..253
  int SetSSBLevel(int32_t level);          // 261..266
  int SetMessageUse(int32_t use);          // 240, 241, 242, 245, 246 or a valid bit set
  int SetTargetMachine(int32_t machine);   // 233, 235
  int SetRuntimeBlock(int32_t number);     // 0..65535
  // Whether a message-use value is one of the codes or a bit set that
  // obeys the rules (per byte at most one of yes/with/without, no other bits).
  static bool IsValidMessageUse(int32_t use);

  // Registry values under <appKey>\Settings\Compiler of HKEY_CURRENT_USER;
  // appKey is "Software\<profile base>". Load keeps a field whose value is
  // missing or not a number (text); Save writes every value. false when the
  // key cannot be opened or a value cannot be written.
  static constexpr const char* kSection = "Settings\\Compiler";
  bool Load(const std::string& appKey);
  bool Save(const std::string& appKey) const;

  // Reduces the settings to what block format version 2 supports.
  void RestrictToVersion2();
  // Whether the settings need a block of version 4000 or later.
  bool NeedsVersion4000() const;

  int32_t warningLevel = 213;
  int32_t conditionEditor = 227;
  int32_t fbInterface = 252;
  int32_t ssbLevel = 261;
  int32_t messageUse = 240;
  int32_t critAvail = 0;
  int32_t stepSkipOn = 0;
  int32_t ackRequired = 1;
  int32_t targetMachine = 235;
  int32_t runtimeBlock = 72;
  int32_t syncAvail = 0;
  int32_t permInterlockManual = 0;
  int32_t warningRadio = 0;
  int32_t fbInterfaceRadio = 0;
  int32_t ssbRadio = 1;
  int32_t ssbLoadCheck = 1;
  int32_t messageMode = 0;
  int32_t targetMachineRadio = 0;
  int32_t yesAndSend = 1;
  int32_t interlockAck = 0;
  int32_t supervisionAck = 0;
  int32_t createInterlockAlarm = 1;
  int32_t createSupervisionAlarm = 1;
  std::string interlockAlarmText = "Z9TAKRO Interlock Error: ";
  std::string supervisionAlarmText = "Z9TAKRO Supervision Fault: ";
  int32_t interfaceCheck = 0;
  int32_t messagePageExtra = 0;
  int32_t modeSwitchLock = 0;
  int32_t sourceVersion = 0;
  int32_t saveSwitching = 0;
};
