/*
 * Checks compiler option values, moves them between an object and HKEY_CURRENT_USER, and adapts
 * them to older block versions. Two tables pair registry names with member pointers, so Load and
 * Save work through the same lists and stay in step. Key holds the opened handle for the length of
 * one call. Message use has two encodings, a plain code or two packed bytes, and IsValidMessageUse
 * accepts both for the setter and the two version methods.
 */
#include "front/compiler_settings.h"

#include "compiler/registry/z9reg.h"

namespace {

// Checks one byte of a message-use bit set: bits 0 to 2 exclude one another, and bit 7 may join
// one of them or stand alone. So 0x81 passes, 0x03 fails with two kinds, 0x08 fails on the mask,
// and 0 passes.
bool IsByteValid(int32_t b) {
  if (b & ~(0x01 | 0x02 | 0x04 | 0x80)) return false;
  int kinds = ((b & 0x01) ? 1 : 0) + ((b & 0x02) ? 1 : 0) + ((b & 0x04) ? 1 : 0);
  return kinds <= 1;
}

// The numeric registry values in their stored order; the texts follow.
struct NumberValue {
  const char* name;
  int32_t CCompilerSettings::*field;
};
// A field without a row in these tables is neither loaded nor saved, as with conditionEditor. The
// names are the stored format, so renaming one makes Load miss values already written.
constexpr NumberValue kNumbers[] = {
    {"WarningLevel", &CCompilerSettings::warningLevel},
    {"FBInterface", &CCompilerSettings::fbInterface},
    {"SSBLevel", &CCompilerSettings::ssbLevel},
    {"CritAvail", &CCompilerSettings::critAvail},
    {"StepSkipOn", &CCompilerSettings::stepSkipOn},
    {"AckRequest", &CCompilerSettings::ackRequired},
    {"TargetMachine", &CCompilerSettings::targetMachine},
    {"RuntimeBlock", &CCompilerSettings::runtimeBlock},
    {"SyncAvail", &CCompilerSettings::syncAvail},
    {"PermILMan", &CCompilerSettings::permInterlockManual},
    {"ASMsgLevel", &CCompilerSettings::messageUse},
    {"InterlockMeldungAnlegen", &CCompilerSettings::createInterlockAlarm},
    {"SupervisionMeldungAnlegen", &CCompilerSettings::createSupervisionAlarm},
    {"BAWSperre", &CCompilerSettings::modeSwitchLock},
    {"SaveSwitching", &CCompilerSettings::saveSwitching},
};
struct TextValue {
  const char* name;
  std::string CCompilerSettings::*field;
};
constexpr TextValue kTexts[] = {
    {"SupervisionDefaultMeldung", &CCompilerSettings::supervisionAlarmText},
    {"InterlockDefaultMeldung", &CCompilerSettings::interlockAlarmText},
};

// A key of HKEY_CURRENT_USER, closed when the holder goes.
class Key {
 public:
  // A failed call leaves a null handle, which is the callers' only sign of failure and which the
  // destructor skips. Opening for reading does not create a missing key.
  Key(const std::string& path, bool create) {
    LONG rc = create ? Z9RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                        nullptr, &key_, nullptr)
                     : Z9RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key_);
    if (rc != ERROR_SUCCESS) key_ = nullptr;
  }
  ~Key() {
    if (key_) Z9RegCloseKey(key_);
  }
  // A copy would close the same handle twice.
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

std::string SectionPath(const std::string& appKey) {
  return appKey.empty() ? std::string(CCompilerSettings::kSection)
                        : appKey + "\\" + CCompilerSettings::kSection;
}

}  // namespace

int CCompilerSettings::SetWarningLevel(int32_t level) {
  if (level != 210 && level != 213) return 0;
  warningLevel = level;
  return 1;
}

int CCompilerSettings::SetConditionEditor(int32_t editor) {
  if (editor != 226 && editor != 227) return 0;
  conditionEditor = editor;
  return 1;
}

int CCompilerSettings::SetFBInterface(int32_t fb) {
  if (fb < 250 || fb > 253) return 0;
  fbInterface = fb;
  return 1;
}

int CCompilerSettings::SetSSBLevel(int32_t level) {
  if (level < 261 || level > 266) return 0;
  ssbLevel = level;
  return 1;
}

bool CCompilerSettings::IsValidMessageUse(int32_t use) {
  // The codes must be matched first, because as bit sets they would fail: 240 is 0xF0, and bits 4
  // to 6 are not allowed.
  switch (use) {
    case 240:
    case 241:
    case 242:
    case 245:
    case 246:
      return true;
    default:
      break;
  }
  // Zero is refused here although IsByteValid accepts a zero byte, so one byte may be empty, as in
  // 0x0100, but not both.
  if (use <= 0 || (use & ~0xFFFF)) return false;
  return IsByteValid(use & 0xFF) && IsByteValid((use >> 8) & 0xFF);
}

int CCompilerSettings::SetMessageUse(int32_t use) {
  if (!IsValidMessageUse(use)) return 0;
  messageUse = use;
  return 1;
}

int CCompilerSettings::SetTargetMachine(int32_t machine) {
  if (machine != 233 && machine != 235) return 0;
  targetMachine = machine;
  return 1;
}

int CCompilerSettings::SetRuntimeBlock(int32_t number) {
  if (number < 0 || number > 65535) return 0;
  runtimeBlock = number;
  return 1;
}

bool CCompilerSettings::Load(const std::string& appKey) {
  Key key(SectionPath(appKey), false);
  if (!key.get()) return false;
  for (const NumberValue& v : kNumbers) {
    DWORD type = 0, value = 0, size = sizeof value;
    if (Z9RegQueryValueEx(key.get(), v.name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof value)
      this->*v.field = static_cast<int32_t>(value);
  }
  for (const TextValue& v : kTexts) {
    DWORD type = 0, size = 0;
    // The first query passes no buffer and asks only for the type and the byte count, which sizes
    // the buffer for the second.
    if (Z9RegQueryValueEx(key.get(), v.name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ)
      continue;
    std::string text(size, '\0');
    if (Z9RegQueryValueEx(key.get(), v.name, nullptr, &type, reinterpret_cast<LPBYTE>(text.data()), &size) !=
        ERROR_SUCCESS)
      continue;
    // The stored size normally counts the terminating NUL, which must not become part of the
    // string, or equal texts would compare as different.
    text.resize(std::min<size_t>(size, text.size()));
    while (!text.empty() && text.back() == '\0') text.pop_back();
    this->*v.field = text;
  }
  return true;
}

bool CCompilerSettings::Save(const std::string& appKey) const {
  Key key(SectionPath(appKey), true);
  if (!key.get()) return false;
  bool ok = true;
  for (const NumberValue& v : kNumbers) {
    DWORD value = static_cast<DWORD>(this->*v.field);
    // The call stands before ok in the condition, so one failed write does not stop the remaining
    // ones but still makes the result false.
    ok = Z9RegSetValueEx(key.get(), v.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                         sizeof value) == ERROR_SUCCESS &&
         ok;
  }
  for (const TextValue& v : kTexts) {
    const std::string& text = this->*v.field;
    ok = Z9RegSetValueEx(key.get(), v.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS &&
         ok;
  }
  return ok;
}

bool CCompilerSettings::SameOptions(const CCompilerSettings& other) const {
  // Taking over the other object's page states in a temporary makes them equal by force, and the
  // defaulted operator== decides on the rest. A field added to the class is therefore compared
  // unless it is also copied here.
  CCompilerSettings mine = *this;
  mine.warningRadio = other.warningRadio;
  mine.fbInterfaceRadio = other.fbInterfaceRadio;
  mine.ssbRadio = other.ssbRadio;
  mine.ssbLoadCheck = other.ssbLoadCheck;
  mine.targetMachineRadio = other.targetMachineRadio;
  mine.messageMode = other.messageMode;
  mine.yesAndSend = other.yesAndSend;
  mine.interlockAck = other.interlockAck;
  mine.supervisionAck = other.supervisionAck;
  return mine == other;
}

// Afterwards NeedsVersion4000 answers false, since the options it looks at have been reset or
// turned into a plain code.
void CCompilerSettings::RestrictToVersion2() {
  targetMachine = 233;
  syncAvail = 0;
  permInterlockManual = 0;
  modeSwitchLock = 0;
  saveSwitching = 0;
  if (fbInterface != 253) fbInterface = 252;
  if (ssbLevel == 263 || ssbLevel == 265 || ssbLevel == 266) ssbLevel = 261;
  if (ssbLevel == 264) ssbLevel = 262;
  if (messageUse == 240 || messageUse == 245 || messageUse == 246) return;
  // Only 241, 242, bit sets and invalid values get this far. A bit set keeps a meaning of its own
  // only with bit 0 in both bytes: 0x8181 becomes 246 and 0x0101 becomes 245, while 0x8101, with
  // bit 7 in just one byte, drops to 240 like the rest.
  bool bitSet = IsValidMessageUse(messageUse) && messageUse != 241 && messageUse != 242;
  if (bitSet && (messageUse & 0x01) && (messageUse & 0x100)) {
    bool sendI = messageUse & 0x80, sendS = messageUse & 0x8000;
    if (sendI && sendS) {
      messageUse = 246;
      return;
    }
    if (!sendI && !sendS) {
      messageUse = 245;
      return;
    }
  }
  messageUse = 240;
}

bool CCompilerSettings::NeedsVersion4000() const {
  if (targetMachine == 235 || syncAvail || permInterlockManual) return true;
  if (!IsValidMessageUse(messageUse) || messageUse == 240 || messageUse == 241 || messageUse == 242 ||
      messageUse == 245 || messageUse == 246)
    return false;
  // True when one byte holds bit 1 and the other bit 2: 0x0402 and 0x0204 qualify, 0x0202 does
  // not.
  return ((messageUse & 0x02) && (messageUse & 0x400)) || ((messageUse & 0x04) && (messageUse & 0x200));
}
