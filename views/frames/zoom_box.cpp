/*
 * Builds the entry texts of the zoom choices and turns selected or typed texts back into choices.
 * The special entries are recognised by comparing with their current resource text, so a list has
 * to be filled and read under the same language. Percent values are not limited to the range the
 * list offers; that is left to the caller.
 */
#include "views/frames/zoom_box.h"

#include <cctype>
#include <climits>
#include <cstdio>

#include "platform/resources/language_resources.h"

namespace {

struct Special {
  unsigned id;
  const char* fallback;
  ZoomChoice::Kind kind;
};
// The order here is also the order of the last four entries in ZoomEntries.
constexpr Special kSpecials[] = {
    {IDS_ZOOM_FIT_ALL, "Ganze Seite", ZoomChoice::kFitAll},
    {IDS_ZOOM_FIT_WIDTH, "Seitenbreite", ZoomChoice::kFitWidth},
    {IDS_ZOOM_PREVIOUS, "Vorheriger Zoom", ZoomChoice::kPrevious},
    {IDS_ZOOM_AUTO_FIT, "Automatisch", ZoomChoice::kAutoFit},
};

// The number at the start of `text` after the first '%' became a blank and
// trailing blanks were cut, as a decimal integer (0 when none).
int ReadPercent(std::string text) {
  // "80%" becomes "80 " and then "80". Reading stops at the first non-digit, so later characters
  // do not matter.
  if (const auto pct = text.find('%'); pct != std::string::npos) text[pct] = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > INT_MAX / 10) break;
  }
  return static_cast<int>(value);
}

}  // namespace

std::string FormatZoom(int percent) {
  char text[16];
  // The padding gives " 20%" a leading blank, which ReadPercent and the two readers of typed text
  // skip.
  std::snprintf(text, sizeof text, "%3d%%", percent);
  return text;
}

std::string ZoomEntryText(unsigned id) {
  for (const Special& s : kSpecials)
    if (s.id == id) return tk::resources::AppResources().LoadString(id).value_or(s.fallback);
  return {};
}

std::vector<std::string> ZoomEntries() {
  std::vector<std::string> entries;
  for (int percent = 200; percent >= 20; percent -= 20) entries.push_back(FormatZoom(percent));
  for (const Special& s : kSpecials) entries.push_back(ZoomEntryText(s.id));
  return entries;
}

ZoomChoice ReadZoomSelection(const std::string& text) {
  for (const Special& s : kSpecials)
    if (text == ZoomEntryText(s.id)) return {s.kind, 0};
  // Anything that is no special text counts as a percent entry: " 80%" gives 80, and a text
  // without a number gives kPercent with 0, not kNone.
  return {ZoomChoice::kPercent, ReadPercent(text)};
}

ZoomChoice ReadZoomEdit(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  // A special text beginning with a letter is therefore not recognised when typed; it gives kNone.
  if (i == text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return {};
  return {ZoomChoice::kPercent, ReadPercent(text.substr(i))};
}

bool IsValidZoomDialogText(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string rest = text.substr(i);
  for (const Special& s : kSpecials)
    if (rest == ZoomEntryText(s.id)) return true;
  // Only a '%' at the very end is dropped: "80%" passes, "80 %" fails on the blank, and "%" alone
  // fails as empty.
  if (!rest.empty() && rest.back() == '%') rest.pop_back();
  if (rest.empty()) return false;
  for (char c : rest)
    if (c < '0' || c > '9') return false;
  return true;
}
