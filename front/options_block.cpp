/*
 * Turns a set of compiler settings into a bracketed text block of keyword lines, reads such a
 * block back, and translates the same settings to and from the data of two option pages. Writing
 * first works out the version the settings need, and that version decides the brackets and which
 * entries appear. Reading passes most coded values through the settings' setters and collects what
 * it cannot use as problems instead of stopping. Each page has a create, an apply and two compare
 * functions. Create also stores the shown choices in the settings, and the compare functions
 * measure against them, so create has to run first.
 */
#include "front/options_block.h"

#include <charconv>
#include <optional>
#include <ostream>
#include <sstream>
#include <string_view>
#include <utility>

#include "front/message_numbers.h"

namespace {

// One keyword and the value it stands for. The tables are searched from the front in both
// directions, and a miss gives null or no value, which the callers have to handle.
struct Named {
  int32_t value;
  const char* name;
};

constexpr Named kWarningLevels[] = {{210, "None"}, {211, "Net"}, {212, "NetCond"}, {213, "All"}};
constexpr Named kFbInterfaces[] = {
    {250, "UserDefined"}, {251, "Complex"}, {252, "Standard"}, {253, "Minimum"}};
constexpr Named kSsbLevels[] = {
    {260, "ArrSeq"},           {261, "Array"},  {262, "Individual"},  {263, "ArrayNoLoad"},
    {264, "IndividualNoLoad"}, {265, "LowMem"}, {266, "LowMemNoLoad"}};
// Message uses with a keyword: the five codes and the bit sets that mean
// exactly what a keyword says.
constexpr Named kMessageUses[] = {{240, "No"},
                                  {241, "NoAck"},
                                  {242, "Ack"},
                                  {245, "Yes"},
                                  {246, "YesAndSend"},
                                  {1026, "IlAckAndSvNoAck"},
                                  {516, "IlNoAckAndSvAck"}};
// Used for writing only: the import looks keywords up in kMessageUses, so 0x0101 is written as
// "Yes" and comes back as 245.
constexpr Named kMessageBitSets[] = {
    {0x0101, "Yes"}, {0x8181, "YesAndSend"}, {0x0202, "Ack"}, {0x0404, "NoAck"}};

template <size_t N>
const char* NameOf(const Named (&table)[N], int32_t value) {
  for (const Named& n : table)
    if (n.value == value) return n.name;
  return nullptr;
}

template <size_t N>
std::optional<int32_t> ValueOf(const Named (&table)[N], std::string_view name) {
  for (const Named& n : table)
    if (name == n.name) return n.value;
  return std::nullopt;
}

// The whole text must be one decimal number that fits 32 bits. "12a", an empty text, a leading
// plus sign and an overflow all give no value; a minus sign is accepted.
std::optional<int32_t> Number(std::string_view text) {
  int32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Stripping the carriage return lets lines with CR LF ends match the bracket lines after getline.
// The result is a view into the caller's text and lives no longer than that text.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

const char* Flag(int32_t value) { return value ? "T" : "F"; }

// Plain codes have to be told apart before bits are tested, because their numbers contain the same
// bits: 242 is 0xF2, so it has 0x02 set without 0x0200 and would pass for a one-sided
// acknowledgement.
bool IsCode(int32_t use) { return use == 240 || use == 241 || use == 242 || use == 245 || use == 246; }

// A message use in bit form with exactly one of the acknowledgement bits:
// the compiled block needs version 4 for it.
bool OneSidedAcknowledgement(int32_t use) {
  // 1026 is 0x0402, with 0x02 set and 0x0200 clear, so it counts; 0x0202 has both bits and does
  // not.
  return !IsCode(use) && (((use & 0x02) != 0) != ((use & 0x0200) != 0));
}

bool UsesExtendedActions(const CCompilerSettings& s, const COptionsBlockContext& c) {
  return c.extendedActions || s.fbInterface == 250 || s.modeSwitchLock;
}
bool NeedsSaveSwitching(const CCompilerSettings& s) {
  return s.ssbLevel == 265 || s.ssbLevel == 266 || s.saveSwitching;
}

}  // namespace

// The tests run from the highest demand down and the first hit wins: SSB level 265 together with
// FB interface 250 gives 5100, not 5000. A format version below 3 comes before all of them and
// gives 2000 whatever the settings say.
int32_t RequiredOptionsVersion(const CCompilerSettings& settings, const COptionsBlockContext& context) {
  if (context.formatVersion < 3) return 2000;
  if (NeedsSaveSwitching(settings) || context.secondProductMode) return 5100;
  if (UsesExtendedActions(settings, context)) return 5000;
  if (settings.NeedsVersion4000() || OneSidedAcknowledgement(settings.messageUse)) return 4000;
  return 3000;
}

// A use without a keyword is written in decimal, for example 0x0102 as "258", which the import can
// parse as a number.
std::string MessageUseKeyword(int32_t use) {
  if (const char* name = NameOf(kMessageUses, use)) return name;
  if (const char* name = NameOf(kMessageBitSets, use)) return name;
  return std::to_string(use);
}

// The settings are not const because the computed version is stored in them. That happens before
// any output, so the new version stays even if the stream fails.
bool WriteOptionsBlock(std::ostream& out, CCompilerSettings& s, const COptionsBlockContext& context) {
  const int32_t version = RequiredOptionsVersion(s, context);
  // Selects the opening and the closing line together. The import derives the closing line it
  // waits for from the opening one, so the two must stay paired.
  const bool pragma = version >= 5000;
  s.sourceVersion = version;
  auto entry = [&out](const char* keyword, const std::string& value) {
    out << "         " << keyword << ": " << value << "\n";
  };
  // A value missing from its table arrives as a null pointer, from which no std::string may be
  // built; "0" is written in its place.
  auto named = [](const char* name) { return std::string(name ? name : "0"); };
  out << (pragma ? "(*$_CMPSET" : "CMPSET") << "\n";
  // Must stay ahead of FBInterface, since the import checks that entry against the version read so
  // far.
  entry("Z9Takro-Version", std::to_string(version));
  entry("WarningLevel", named(NameOf(kWarningLevels, s.warningLevel)));
  entry("FBInterface", named(NameOf(kFbInterfaces, s.fbInterface)));
  entry("SSBLevel", named(NameOf(kSsbLevels, s.ssbLevel)));
  entry("ASMsgLevel", MessageUseKeyword(s.messageUse));
  if (s.targetMachine == 235) {
    entry("TargetMachine", "KX500StdBlock");
    entry("RuntimeBlock", "FC " + std::to_string(s.runtimeBlock));
  } else if (s.targetMachine == 233 && version > 3000) {
    // The block number stays blank for this machine; the import takes a bare "FC" as no number and
    // leaves the stored one alone.
    entry("TargetMachine", "KX500");
    entry("RuntimeBlock", "FC ");
  }
  entry("CritAvail", Flag(s.critAvail));
  entry("SSkipOn", Flag(s.stepSkipOn));
  entry("AckReq", Flag(s.ackRequired));
  // At 3000 and below the pair is left out when synchronisation is off, which the import's reset
  // to 0 matches.
  if (s.syncAvail || version > 3000) {
    entry("SyncAvail", Flag(s.syncAvail));
    // The stored value, also without synchronisation: it decides the
    // block version the compiler needs.
    entry("PermILMan", Flag(s.permInterlockManual));
  }
  // Version 5100 is tested as well because a low-memory level or save switching reaches it without
  // any extended action.
  if (UsesExtendedActions(s, context) || version == 5100) {
    entry("SWMLocked", Flag(s.modeSwitchLock));
    entry("InitVarStat", std::to_string(context.initVarStat));
  }
  // Writes the stored flag, not the reason for the version: level 265 with the flag clear gives
  // 5100 and "F".
  if (version == 5100) entry("SaveSwitching", Flag(s.saveSwitching));
  out << (pragma ? "*)" : "END_CMPSET") << "\n\n";
  return static_cast<bool>(out);
}

// Reads the first block in the text and skips everything before it. Without an opening line the
// settings stay untouched; without a closing line reading runs to the end of the text. Entries
// that are absent keep the current setting, apart from those reset below.
COptionsImport ImportOptionsBlock(const std::string& text, CCompilerSettings& s) {
  COptionsImport result;
  std::istringstream in(text);
  std::string line;
  std::string_view close;
  while (std::getline(in, line)) {
    const std::string_view t = Trim(line);
    if (t == "(*$_CMPSET")
      close = "*)";
    else if (t == "CMPSET")
      close = "END_CMPSET";
    else
      continue;
    break;
  }
  if (close.empty()) return result;
  result.found = true;
  // What a block that does not write an entry stands for.
  s.SetTargetMachine(233);
  // Reset because the writer omits these entries in some versions; otherwise values from earlier
  // settings would survive the import.
  s.syncAvail = 0;
  s.permInterlockManual = 0;
  s.modeSwitchLock = 0;
  s.saveSwitching = 0;
  auto problem = [&](std::string_view keyword, std::string_view value, int32_t message) {
    result.problems.push_back({std::string(keyword), std::string(value), message});
  };
  // Accepts exactly "T" or "F"; on any other value the field keeps what it had.
  auto flag = [&](std::string_view keyword, std::string_view value, int32_t* field) {
    if (value == "T")
      *field = 1;
    else if (value == "F")
      *field = 0;
    else
      problem(keyword, value, 0);
  };
  // A keyword's value, else a decimal number, through a setter.
  auto set = [&](std::string_view keyword, std::string_view value, std::optional<int32_t> named,
                 auto setter) {
    // The keyword's value comes first, then the number, so "WarningLevel: 213" works like "All". A
    // value the setter refuses is reported in the same way as an unreadable one.
    const std::optional<int32_t> v = named ? named : Number(value);
    if (!v || !(s.*setter)(*v)) problem(keyword, value, 0);
  };
  while (std::getline(in, line)) {
    // The views taken here point into the line buffer and end with this iteration, which is why a
    // problem copies its texts.
    const std::string_view t = Trim(line);
    if (t == close) break;
    if (t.empty()) continue;
    const size_t colon = t.find(':');
    if (colon == std::string_view::npos) {
      problem(t, {}, 0);
      continue;
    }
    const std::string_view keyword = Trim(t.substr(0, colon));
    const std::string_view value = Trim(t.substr(colon + 1));
    if (keyword == "Z9Takro-Version") {
      if (const auto v = Number(value))
        result.version = *v;
      else
        problem(keyword, value, 0);
    } else if (keyword == "WarningLevel") {
      set(keyword, value, ValueOf(kWarningLevels, value), &CCompilerSettings::SetWarningLevel);
    } else if (keyword == "FBInterface") {
      const std::optional<int32_t> fb = ValueOf(kFbInterfaces, value);
      if (fb == 250 && result.version < 5000) {
        // Below version 5000 the name stands for no value, which the
        // setter refuses as well.
        problem(keyword, value, kMsgNotInThisVersion);
        // This one line files two problems, so their count can exceed the number of refused lines.
        problem(keyword, value, 0);
      } else {
        set(keyword, value, fb, &CCompilerSettings::SetFBInterface);
      }
    } else if (keyword == "SSBLevel") {
      set(keyword, value, ValueOf(kSsbLevels, value), &CCompilerSettings::SetSSBLevel);
    } else if (keyword == "ASMsgLevel") {
      set(keyword, value, ValueOf(kMessageUses, value), &CCompilerSettings::SetMessageUse);
    } else if (keyword == "TargetMachine") {
      std::optional<int32_t> machine;
      if (value == "KX500StdBlock")
        machine = 235;
      else if (value == "KX500")
        machine = 233;
      set(keyword, value, machine, &CCompilerSettings::SetTargetMachine);
    } else if (keyword == "RuntimeBlock") {
      // "FC 70" and "70" both give 70. If nothing is left after "FC", the entry is passed over
      // without a problem.
      std::string_view number = value;
      if (number.substr(0, 2) == "FC") number = Trim(number.substr(2));
      if (!number.empty()) set(keyword, number, std::nullopt, &CCompilerSettings::SetRuntimeBlock);
    } else if (keyword == "CritAvail") {
      flag(keyword, value, &s.critAvail);
    } else if (keyword == "SSkipOn") {
      flag(keyword, value, &s.stepSkipOn);
    } else if (keyword == "AckReq") {
      flag(keyword, value, &s.ackRequired);
    } else if (keyword == "SyncAvail") {
      flag(keyword, value, &s.syncAvail);
    } else if (keyword == "PermILMan") {
      flag(keyword, value, &s.permInterlockManual);
    } else if (keyword == "SWMLocked") {
      flag(keyword, value, &s.modeSwitchLock);
    } else if (keyword == "SaveSwitching") {
      flag(keyword, value, &s.saveSwitching);
    } else if (keyword == "InitVarStat") {
      // Returned in the result rather than the settings, as the writer also takes it from the
      // context.
      if (const auto v = Number(value))
        result.initVarStat = *v;
      else
        problem(keyword, value, 0);
    } else {
      problem(keyword, value, 0);
    }
  }
  // Without a usable version entry the settings keep their previous source version.
  if (result.version) s.sourceVersion = result.version;
  return result;
}

// ---- pages ------------------------------------------------------------------------

CCompOptPageData CreateCompOptPage(CCompilerSettings& s) {
  // The page offers two warning choices, so 211 and 212 show as 0, and applying the page then
  // stores 210.
  CCompOptPageData p;
  p.warning = s.warningLevel == 213 ? 1 : 0;
  // The choices count against the codes: 253 is 0 and 250 is 3. An unknown code also shows as 0.
  p.fbInterface = s.fbInterface == 250 ? 3 : s.fbInterface == 251 ? 2 : s.fbInterface == 252 ? 1 : 0;
  // Splits the level into a kind and a load flag, so 264 becomes kind 2 without load. Levels 260
  // and 261 both show as kind 1 with load, and applying that pair gives 261.
  switch (s.ssbLevel) {
    case 262:
      p.ssb = 2, p.ssbLoad = 1;
      break;
    case 263:
      p.ssb = 1, p.ssbLoad = 0;
      break;
    case 264:
      p.ssb = 2, p.ssbLoad = 0;
      break;
    case 265:
      p.ssb = 0, p.ssbLoad = 1;
      break;
    case 266:
      p.ssb = 0, p.ssbLoad = 0;
      break;
    default:
      p.ssb = 1, p.ssbLoad = 1;
      break;
  }
  p.targetMachine = s.targetMachine == 235 ? 1 : 0;
  p.runtimeBlock = s.runtimeBlock;
  p.ackRequired = s.ackRequired;
  p.critAvail = s.critAvail;
  p.stepSkip = s.stepSkipOn;
  p.syncAvail = s.syncAvail;
  p.permInterlockManual = s.permInterlockManual;
  p.modeSwitchLock = s.modeSwitchLock;
  p.saveSwitching = s.saveSwitching;
  p.interfaceCheck = s.interfaceCheck;
  // Keeps the choices as shown. Because several codes share one choice, comparing these values
  // avoids reporting a change when the user has touched nothing.
  s.warningRadio = p.warning;
  s.fbInterfaceRadio = p.fbInterface;
  s.ssbRadio = p.ssb;
  s.ssbLoadCheck = p.ssbLoad;
  s.targetMachineRadio = p.targetMachine;
  return p;
}

void ApplyCompOptPage(const CCompOptPageData& p, CCompilerSettings& s) {
  s.warningLevel = p.warning == 1 ? 213 : 210;
  s.fbInterface = p.fbInterface == 1 ? 252 : p.fbInterface == 2 ? 251 : p.fbInterface == 3 ? 250 : 253;
  switch (p.ssb) {
    case 0:
      s.ssbLevel = p.ssbLoad ? 265 : 266;
      break;
    case 2:
      s.ssbLevel = p.ssbLoad ? 262 : 264;
      break;
    default:
      s.ssbLevel = p.ssbLoad ? 261 : 263;
      break;
  }
  if (p.targetMachine == 1) {
    s.targetMachine = 235;
    // Taken over for this machine only; with the other choice the stored number remains.
    s.runtimeBlock = p.runtimeBlock;
  } else {
    s.targetMachine = 233;
  }
  s.ackRequired = p.ackRequired;
  s.critAvail = p.critAvail;
  s.stepSkipOn = p.stepSkip;
  s.syncAvail = p.syncAvail;
  s.permInterlockManual = p.permInterlockManual;
  s.modeSwitchLock = p.modeSwitchLock;
  s.saveSwitching = p.saveSwitching;
  s.interfaceCheck = p.interfaceCheck;
}

// Leaves out the warning choice and the interface check, which CompOptPageChangesSettings adds.
// The optional out parameter is filled even when nothing differs.
bool CompOptPageDiffers(const CCompOptPageData& p, const CCompilerSettings& s, bool* interfaceChanged) {
  const bool fb = p.fbInterface != s.fbInterfaceRadio;
  if (interfaceChanged) *interfaceChanged = fb;
  // Runtime block numbers are compared in their low 16 bits, so 0x10005 equals 5.
  return fb || p.ssb != s.ssbRadio || p.ssbLoad != s.ssbLoadCheck ||
         p.targetMachine != s.targetMachineRadio || p.ackRequired != s.ackRequired ||
         p.critAvail != s.critAvail || p.stepSkip != s.stepSkipOn || p.syncAvail != s.syncAvail ||
         p.permInterlockManual != s.permInterlockManual || p.modeSwitchLock != s.modeSwitchLock ||
         p.saveSwitching != s.saveSwitching || (p.runtimeBlock & 0xFFFF) != (s.runtimeBlock & 0xFFFF);
}

// Codes are recognised before bit sets. A use of 240, or a bit set with none of the tested bits,
// matches no branch and leaves the page data at its initial mode.
CMessagePageData CreateMessagePage(CCompilerSettings& s) {
  CMessagePageData p;
  const int32_t use = s.messageUse;
  if (use == 241 || use == 242) {
    p.mode = 2;
    p.interlockAck = p.supervisionAck = use == 242 ? 1 : 0;
  } else if (use == 245 || use == 246) {
    p.mode = 1;
    p.yesAndSend = use == 246 ? 1 : 0;
  } else if (!IsCode(use) && (use & 0x0101)) {
    // Tested ahead of the acknowledgement bits, so a set holding both sorts, such as 0x0102, shows
    // as mode 1.
    p.mode = 1;
    p.yesAndSend = (use & 0x8080) ? 1 : 0;
  } else if (!IsCode(use) && (use & 0x0606)) {
    // For 1026, or 0x0402, the interlock box is set and the supervision box is clear.
    p.mode = 2;
    p.interlockAck = (use & 0x02) ? 1 : 0;
    p.supervisionAck = (use & 0x0200) ? 1 : 0;
  }
  p.createInterlockAlarm = s.createInterlockAlarm;
  p.createSupervisionAlarm = s.createSupervisionAlarm;
  p.interlockText = s.interlockAlarmText;
  p.supervisionText = s.supervisionAlarmText;
  p.extra = s.messagePageExtra;
  // The starting point for MessagePageDiffers, in page terms, so that 0x0202 and 242 compare
  // alike.
  s.messageMode = p.mode;
  s.yesAndSend = p.yesAndSend;
  s.interlockAck = p.interlockAck;
  s.supervisionAck = p.supervisionAck;
  return p;
}

// Equal acknowledgements on both sides give a plain code, 242 or 241; unequal ones need the bit
// sets 1026 or 516, which raise the required version to at least 4000 from format version 3 on.
void ApplyMessagePage(const CMessagePageData& p, CCompilerSettings& s) {
  if (p.mode == 1)
    s.messageUse = p.yesAndSend ? 246 : 245;
  else if (p.mode == 2)
    s.messageUse = p.interlockAck && p.supervisionAck ? 242
                   : p.interlockAck                   ? 1026
                   : p.supervisionAck                 ? 516
                                                      : 241;
  else
    s.messageUse = 240;
  s.createInterlockAlarm = p.createInterlockAlarm;
  s.createSupervisionAlarm = p.createSupervisionAlarm;
  s.interlockAlarmText = p.interlockText;
  s.supervisionAlarmText = p.supervisionText;
  s.messagePageExtra = p.extra;
}

// Compares just the fields that count in the chosen mode; acknowledgement boxes changed while mode
// 1 is selected make no difference.
bool MessagePageDiffers(const CMessagePageData& p, const CCompilerSettings& s) {
  if (p.mode != s.messageMode) return true;
  if (p.mode == 1) return p.yesAndSend != s.yesAndSend;
  if (p.mode == 2) return p.interlockAck != s.interlockAck || p.supervisionAck != s.supervisionAck;
  return false;
}

bool CompOptPageChangesSettings(const CCompOptPageData& p, const CCompilerSettings& s) {
  return CompOptPageDiffers(p, s, nullptr) || p.warning != s.warningRadio || p.interfaceCheck != s.interfaceCheck;
}

// Adds the alarm switches, texts and extra field, which the page holds unconverted and which are
// therefore compared with the settings directly.
bool MessagePageChangesSettings(const CMessagePageData& p, const CCompilerSettings& s) {
  return MessagePageDiffers(p, s) || p.createInterlockAlarm != s.createInterlockAlarm ||
         p.createSupervisionAlarm != s.createSupervisionAlarm || p.interlockText != s.interlockAlarmText ||
         p.supervisionText != s.supervisionAlarmText || p.extra != s.messagePageExtra;
}
