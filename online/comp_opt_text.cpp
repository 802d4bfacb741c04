/*
 * Turns one block's compiler settings into a label column and a value column. Fill starts both
 * texts afresh and appends row by row, and every append before the last row adds as many line
 * feeds to one column as to the other, which is what keeps label and value on the same height. The
 * helpers above it map setting codes to string resources, mostly giving an empty text for an
 * unknown code.
 */
#include "online/comp_opt_text.h"

#include "platform/resources/language_resources.h"

namespace {

// A missing string leaves its place empty.
std::string Text(UINT id) { return tk::resources::AppResources().LoadString(id).value_or(""); }

std::string FbInterfaceText(int32_t fb) {
  switch (fb) {
    case 250: return Text(50269);
    case 251: return Text(50234);
    case 252: return Text(50233);
    case 253: return Text(50232);
    default: return {};
  }
}

std::string SsbText(int32_t ssb) {
  switch (ssb) {
    case 261: return Text(50235);
    case 262: return Text(50236);
    case 263: return Text(50237);
    case 264: return Text(50238);
    case 265:
    case 266: return Text(50424);
    default: return {};
  }
}

std::string WarningText(int32_t level) {
  if (level == 210) return Text(50242);
  if (level == 213) return Text(50243);
  return {};
}

// Codes 241 and 1028, like 242 and 514, share a text. Unlike the other helpers, an unknown code
// still gets a string, 50244.
std::string MessageText(int32_t use) {
  switch (use) {
    case 241:
    case 1028: return Text(50248) + "\n" + Text(50010);
    case 242:
    case 514: return Text(50247) + "\n" + Text(50011);
    case 245: return Text(50245);
    case 246: return Text(50246);
    case 516: return Text(50248) + "\n" + Text(50011);
    case 1026: return Text(50247) + "\n" + Text(50010);
    default: return Text(50244);
  }
}

}  // namespace

void CCompOptText::Entry(UINT label, const std::string& value) {
  m_labels += Text(label) + "\n\n";
  m_values += value + "\n\n";
}

void CCompOptText::ShortEntry(UINT label, const std::string& value) {
  m_labels += Text(label) + "\n";
  m_values += value + "\n";
}

void CCompOptText::AddOptionLine(UINT id, const CCompilerSettings* options) {
  // The inner call passes null options, so it adds just its own line and cannot recurse again.
  if (id == kSyncAvail && options && options->permInterlockManual) AddOptionLine(kPermInterlockManual, nullptr);
  m_labels += "\n";
  m_values += Text(id) + "\n";
}

void CCompOptText::Fill(const CCompilerSettings& o) {
  m_labels = Text(kHeading) + "\n\n\n";
  m_values = "\n\n\n";
  Entry(kFbInterface, FbInterfaceText(o.fbInterface));
  Entry(kSsbLevel, SsbText(o.ssbLevel));
  // Any other machine code adds no row to either column.
  if (o.targetMachine == 233) {
    Entry(kTargetMachine, Text(50239));
  } else if (o.targetMachine == 235) {
    // Three line feeds here match the one after the first value line plus the two after the block
    // number.
    m_labels += Text(kTargetMachine) + "\n\n\n";
    m_values += Text(50240) + "\n" + Text(50015) + std::to_string(o.runtimeBlock) + "\n\n";
  }
  // No line feed follows this label, so the first option text stands beside it.
  m_labels += Text(kOptions);
  if (o.critAvail) AddOptionLine(kCritAvail, &o);
  if (o.stepSkipOn) AddOptionLine(kStepSkip, &o);
  if (o.ackRequired) AddOptionLine(kAckRequired, &o);
  if (o.syncAvail) AddOptionLine(kSyncAvail, &o);
  if (o.saveSwitching) AddOptionLine(kSaveSwitching, &o);
  if (o.modeSwitchLock) AddOptionLine(kModeSwitchLock, &o);
  m_labels += "\n";
  m_values += "\n";
  Entry(kWarnings, WarningText(o.warningLevel));
  // The message text may hold a line feed of its own, which only the last row can have without
  // shifting later ones.
  ShortEntry(kMessages, MessageText(o.messageUse));
}

std::string CCompOptText::Title() {
  const std::string text = Text(kTitle);
  // The length test also keeps substr from throwing on a missing or very short string.
  return text.size() > 4 ? text.substr(4) : std::string();
}
