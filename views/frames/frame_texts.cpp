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

namespace {
// The system colours the panes are drawn in: button text and the active border.
constexpr COLORREF kBarText = RGB(0, 0, 0);
constexpr COLORREF kBarFace = RGB(236, 236, 236);
constexpr COLORREF kStatusErrorFace = RGB(255, 0, 0), kStatusErrorText = RGB(255, 255, 255);
}  // namespace

std::optional<CPaneLook> DocumentOnlinePane(unsigned paneId, const CDocPaneFacts& facts) {
  CPaneLook look;
  switch (paneId) {
    case 50058:  // CPU state, text and animation
    case 50059:  // CPU state, image
      if (!facts.statistics.empty() && facts.statusDisplayOn && facts.cpuLink) {
        look.text = facts.statistics;
        return look;
      }
      // While the status display runs the panes show it (the animation
      // turns with the answers); otherwise they are off.
      look.enabled = facts.statusDisplayOn;
      return look;
    case 50062:  // CPU mode
      look.enabled = facts.cpuReachable && (facts.onlineBlock || facts.statusDisplayOn);
      look.mode = 0;
      if (!look.enabled) return look;
      look.colours = std::pair{kBarText, kBarFace};
      // The shared mode of the controller watches it: the bar's CPU mode on.
      if (facts.cpuModeReady) {
        look.textId = 50060;
        look.tipId = 50061;
        look.mode = 1;
      }
      return look;
    case 50065:  // online path
      look.enabled = facts.onlinePath == 1;
      if (look.enabled) look.tipId = 50063;
      return look;
    case 57347:  // status error marker
      if (facts.statusDisplayOn && (facts.errorWord & 1) != 0) {
        look.textId = 57348;
        look.colours = std::pair{kStatusErrorText, kStatusErrorFace};
      } else {
        look.colours = std::pair{kBarText, kBarFace};
      }
      return look;
    case 57350:  // user name
      if (facts.userName) {
        look.text = *facts.userName;
        look.tipId = 57349;
      } else {
        look.text = " ";
      }
      return look;
    default:
      return std::nullopt;
  }
}

std::string PrintButtonTip(const std::string& resourceText, const std::string& printer) {
  const std::size_t nl = resourceText.find('\n');
  std::string tip = nl == std::string::npos ? resourceText : resourceText.substr(nl + 1);
  if (!printer.empty()) tip += " (" + printer + ")";
  // 80 characters, not bytes: a character is cut whole.
  std::size_t characters = 0, end = 0;
  while (end < tip.size() && characters < 80) {
    ++end;
    while (end < tip.size() && (static_cast<unsigned char>(tip[end]) & 0xC0) == 0x80) ++end;
    ++characters;
  }
  tip.resize(end);
  return tip;
}
