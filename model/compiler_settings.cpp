#include "model/compiler_settings.h"

#include <ostream>

#include "model/model_doc.h"
#include "platform/base/not_built.h"

CCompilerSettings& DefaultCompilerSettings() {
  static CCompilerSettings& settings = *new CCompilerSettings;
  return settings;
}

namespace {

// Every key line of the section starts with nine blanks.
constexpr const char* kKey = "         ";

const char* Flag(BOOL on) { return on ? "T" : "F"; }

const char* WarningName(LONG v) {
  switch (v) {
    case CCompilerSettings::kWarnNone:
      return "None";
    case CCompilerSettings::kWarnNet:
      return "Net";
    case CCompilerSettings::kWarnNetCond:
      return "NetCond";
    case CCompilerSettings::kWarnAll:
      return "All";
    default:
      return "0";
  }
}

const char* InterfaceName(LONG v) {
  switch (v) {
    case CCompilerSettings::kUserDefined:
      return "UserDefined";
    case CCompilerSettings::kComplex:
      return "Complex";
    case CCompilerSettings::kStandard:
      return "Standard";
    case CCompilerSettings::kMinimum:
      return "Minimum";
    default:
      return "0";
  }
}

const char* StepStructureName(LONG v) {
  switch (v) {
    case CCompilerSettings::kArrSeq:
      return "ArrSeq";
    case CCompilerSettings::kArray:
      return "Array";
    case CCompilerSettings::kIndividual:
      return "Individual";
    case CCompilerSettings::kArrayNoLoad:
      return "ArrayNoLoad";
    case CCompilerSettings::kIndividualNoLoad:
      return "IndividualNoLoad";
    case CCompilerSettings::kLowMem:
      return "LowMem";
    case CCompilerSettings::kLowMemNoLoad:
      return "LowMemNoLoad";
    default:
      return "0";
  }
}

// The five modes every settings version knows.
bool IsNamedMode(LONG v) {
  switch (v) {
    case CCompilerSettings::kMsgNo:
    case CCompilerSettings::kMsgNoAck:
    case CCompilerSettings::kMsgAck:
    case CCompilerSettings::kMsgYes:
    case CCompilerSettings::kMsgYesAndSend:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string CCompilerSettings::MessageModeName() const {
  switch (messageOption) {
    case kMsgNoAck:
    case kMsgIlNoAckSvNoAck:
      return "NoAck";
    case kMsgAck:
    case kMsgIlAckSvAck:
      return "Ack";
    case kMsgYes:
      return "Yes";
    case kMsgYesAndSend:
      return "YesAndSend";
    case kMsgIlAckSvNoAck:
      return "IlAckAndSvNoAck";
    case kMsgIlNoAckSvAck:
      return "IlNoAckAndSvAck";
    default:
      return "No";
  }
}

BOOL CCompilerSettings::NeedsVersion5000(CModelDoc* doc) const {
  if (fbInterface == kUserDefined || swmLocked) return TRUE;
  if (!doc) NotBuilt("the compiler's question whether the actions need settings version 5000");
  return doc->UsesExtendedActions();
}

BOOL CCompilerSettings::NeedsVersion5100() const {
  return ssbLevel == kLowMem || ssbLevel == kLowMemNoLoad || saveSwitching;
}

int CCompilerSettings::ChooseVersion(int formatVersion, int form, CModelDoc* doc) const {
  if (formatVersion == 2) return 2000;
  if (form == 2 || NeedsVersion5100()) return 5100;
  if (NeedsVersion5000(doc)) return 5000;
  const bool needs4000 =
      targetMachine == kKX500StdBlock || syncAvail || permILMan || !IsNamedMode(messageOption);
  return needs4000 ? 4000 : 3000;
}

BOOL CCompilerSettings::WriteSource(std::ostream& out, int formatVersion, int form, CModelDoc* doc) {
  const int version = ChooseVersion(formatVersion, form, doc);
  const bool framed = version >= 5000;
  DWORD initVarStat = 0;
  if (framed) {
    if (!doc) NotBuilt("the compiler front's interface text");
    std::string text;
    doc->GetInterfaceText(text, initVarStat);
  }
  m_version = version;
  out << (framed ? "(*$_CMPSET" : "CMPSET") << "\n";
  out << kKey << "Z9Takro-Version: " << version << "\n";
  out << kKey << "WarningLevel: " << WarningName(warningLevel) << "\n";
  out << kKey << "FBInterface: " << InterfaceName(fbInterface) << "\n";
  out << kKey << "SSBLevel: " << StepStructureName(ssbLevel) << "\n";
  out << kKey << "ASMsgLevel: " << MessageModeName() << "\n";
  if (targetMachine == kKX500StdBlock) {
    out << kKey << "TargetMachine: KX500StdBlock\n";
    out << kKey << "RuntimeBlock: FC " << runtimeBlock << "\n";
  } else if (version > 3000) {
    out << kKey << "TargetMachine: KX500\n";
    out << kKey << "RuntimeBlock: FC \n";
  }
  out << kKey << "CritAvail: " << Flag(critAvail) << "\n";
  out << kKey << "SSkipOn: " << Flag(sSkipOn) << "\n";
  out << kKey << "AckReq: " << Flag(ackReq) << "\n";
  if (syncAvail) {
    out << kKey << "SyncAvail: T\n";
    out << kKey << "PermILMan: " << Flag(permILMan) << "\n";
  } else if (version > 3000) {
    out << kKey << "SyncAvail: F\n";
    out << kKey << "PermILMan: F\n";
  }
  if (framed) {
    out << kKey << "SWMLocked: " << Flag(swmLocked) << "\n";
    out << kKey << "InitVarStat: " << initVarStat << "\n";
    if (version == 5100) out << kKey << "SaveSwitching: " << Flag(saveSwitching) << "\n";
  }
  out << (framed ? "*)" : "END_CMPSET") << "\n\n";
  return out.good() ? TRUE : FALSE;
}
