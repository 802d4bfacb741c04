#include "views/frames/frame_texts.h"

#include <algorithm>
#include <cstring>

std::string MakeCaptionText(const std::optional<CCaptionParts>& parts, int windowNumber, bool onlinePrefix) {
  std::string text;
  if (!parts) {
    text = kDefaultCaptionText;
  } else {
    text = parts->block + ";" + (parts->viewTitle.empty() ? std::string("View") : parts->viewTitle) + ";" +
           parts->path;
    if (windowNumber >= 1) text += ";" + std::to_string(windowNumber);
  }
  return onlinePrefix ? "@" + text : text;
}

std::string ReadHostText(const char* text, std::size_t bound) {
  if (!text) return {};
  const void* end = std::memchr(text, '\0', bound);
  if (!end) return "???";
  return std::string(text, static_cast<const char*>(end));
}

long CopyCaptionText(const std::string& text, char* buffer, std::size_t size) {
  if (buffer && size > 0) {
    const std::size_t n = std::min(text.size(), std::min(size, kHostTextBound) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<long>(text.size());
}

std::optional<CPaneTexts> DocumentPaneTexts(unsigned paneId, const CDocPaneFacts& facts) {
  switch (paneId) {
    case 50035:  // edit mode
      if (facts.readOnlyOrOnline) return CPaneTexts{50031, 50034};
      return facts.insertMode ? CPaneTexts{50029, 50032} : CPaneTexts{50030, 50033};
    case 50040:  // change state
      if (facts.automationInstance) return std::nullopt;
      if (!facts.changed) return CPaneTexts{};
      if (!facts.source && facts.compileChanges) return CPaneTexts{50038, 50039};
      return CPaneTexts{50036, 50037};
    case 50046:  // write protection of the block's folder
      return facts.containerProtected ? CPaneTexts{50041, 50044} : CPaneTexts{50042, 50045};
    default:
      return std::nullopt;
  }
}
