// The compile options of a block (each block keeps its own copy) and their
// section of the block source text.
#pragma once

#include <iosfwd>
#include <string>

#include "platform/base/types.h"

class CModelDoc;

class CCompilerSettings {
 public:
  // Condition editor of the block.
  static constexpr LONG kFBD = 226, kLAD = 227;
  // Warning levels.
  static constexpr LONG kWarnNone = 210, kWarnNet = 211, kWarnNetCond = 212, kWarnAll = 213;
  // FB interfaces.
  static constexpr LONG kUserDefined = 250, kComplex = 251, kStandard = 252, kMinimum = 253;
  // Step structures.
  static constexpr LONG kArrSeq = 260, kArray = 261, kIndividual = 262, kArrayNoLoad = 263,
                        kIndividualNoLoad = 264, kLowMem = 265, kLowMemNoLoad = 266;
  // Target machines.
  static constexpr LONG kKX500 = 233, kKX500StdBlock = 235;
  // Acknowledgement-message modes: the plain codes 240 to 246 and the
  // bit-coded interlock/supervision combinations (interlock acknowledged
  // 0x2 or not 0x4, supervision acknowledged 0x200 or not 0x400).
  static constexpr LONG kMsgNo = 240, kMsgNoAck = 241, kMsgAck = 242, kMsgYes = 245, kMsgYesAndSend = 246;
  static constexpr LONG kMsgIlAckSvAck = 514, kMsgIlNoAckSvAck = 516, kMsgIlAckSvNoAck = 1026,
                        kMsgIlNoAckSvNoAck = 1028;

  LONG conditionEditor = kLAD;
  LONG warningLevel = kWarnAll;
  LONG fbInterface = kStandard;
  LONG ssbLevel = kArray;
  LONG messageOption = kMsgNo;
  LONG targetMachine = kKX500;
  LONG runtimeBlock = 0;  // FC number of the runtime block (KX500StdBlock)
  BOOL critAvail = FALSE;
  BOOL sSkipOn = FALSE;
  BOOL ackReq = FALSE;
  BOOL syncAvail = FALSE;
  BOOL permILMan = FALSE;
  BOOL swmLocked = FALSE;
  BOOL saveSwitching = FALSE;
  // The two option words the settings command compares.
  DWORD optionWords[2] = {0, 0};

  // The settings version of the last text written (0 before any).
  int GetVersion() const { return m_version; }
  void SetVersion(int version) { m_version = version; }

  // The name written for ASMsgLevel; "No" for a code without a name.
  std::string MessageModeName() const;
  // Whether a block with these options uses what settings version 5000
  // brings (a user-defined interface, SWMLocked; the block's actions are
  // asked of the document only when these do not decide) or 5100 (the
  // low-memory step structures, SaveSwitching).
  BOOL NeedsVersion5000(CModelDoc* doc) const;
  BOOL NeedsVersion5100() const;
  // The version of a text of a block of the format version in the form
  // (2000, 3000, 4000, 5000 or 5100).
  int ChooseVersion(int formatVersion, int form, CModelDoc* doc) const;

  // Writes the compile-settings section of the block source text, ending
  // with an empty line, and keeps the version written. The InitVarStat
  // number of versions 5000 and 5100 comes with the interface text of the
  // document's compiler front. TRUE while the stream is good.
  BOOL WriteSource(std::ostream& out, int formatVersion, int form, CModelDoc* doc);

 private:
  int m_version = 0;
};

// The application's default compile options, which every new block copies.
// One process-wide object (never destroyed); the application loads it.
CCompilerSettings& DefaultCompilerSettings();
