/*
 * Turns a compile message list and a document's state, title and warning level into the text of
 * the message view. The same header, summary and count lines feed both the drawn lines and the
 * copied text. The model keeps a plain pointer to the list, and its queries cope with a null one.
 * Reading message texts can move the list's selection, so loops over them save and restore it.
 */
#include "online/message_view.h"

#include <algorithm>

#include "online/online_common.h"
#include "platform/resources/language_resources.h"

namespace {

using online_detail::Resource;

}  // namespace

// Scans once, left to right, so inserted numbers are not searched again. With 2 and 5, "%d/%d/%d"
// becomes "2/5/%d".
std::string FormatCounts(const std::string& text, int first, int second) {
  std::string out;
  int used = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 'd' && used < 2) {
      out += std::to_string(used == 0 ? first : second);
      ++used;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

void CErrorViewModel::SetDocument(int state, const std::string& title, int warningLevel) {
  m_state = state;
  m_title = title;
  m_warningLevel = warningLevel;
}

// The size test also keeps substr from starting past the end of a short or missing text.
std::string CErrorViewModel::Title() {
  std::string t = Resource(kTitle);
  return t.size() > 4 ? t.substr(4) : std::string();
}

std::string CErrorViewModel::HeaderLine() const {
  const std::string state = m_state >= 0 && m_state < 5 ? Resource(kStateTexts[m_state]) : std::string();
  return state + " " + m_title;
}

std::string CErrorViewModel::SummaryLine() const {
  const int s = m_list ? m_list->GetSummaryState(m_warningLevel) : 0;
  return Resource(kSummaryTexts[std::clamp(s, 0, 3)]);
}

// The zero test looks at both counts before the warning level picks the text.
std::string CErrorViewModel::CountLine() const {
  if (!m_list) return {};
  const int errors = m_list->GetErrorCount(), warnings = m_list->GetWarningCount();
  if (errors == 0 && warnings == 0) return {};
  if (m_warningLevel == 210) return FormatCounts(Resource(kCountsNoWarnings), errors);
  return FormatCounts(Resource(kCounts), errors, warnings);
}

int CErrorViewModel::MessageCount() const { return m_list ? m_list->GetTextCount() : 0; }

std::vector<std::string> CErrorViewModel::Lines() {
  std::vector<std::string> lines{HeaderLine()};
  if (!m_hasResults || !m_list || !m_list->HasTraceBuffer()) return lines;
  lines.push_back(SummaryLine());
  lines.emplace_back();
  const int selection = m_list->GetSelection();
  for (int i = 0; i < MessageCount(); ++i) lines.push_back(m_list->GetText(i, false));
  m_list->Select(selection, false);  // reading the texts leaves the selection as it was
  if (std::string counts = CountLine(); !counts.empty()) lines.push_back(counts);
  return lines;
}

std::string CErrorViewModel::CopyText() {
  std::string out = HeaderLine() + "\n" + SummaryLine() + "\n\n";
  if (m_list) {
    const int selection = m_list->GetSelection();
    for (int i = 0; i < MessageCount(); ++i) out += m_list->GetText(i, false) + "\n";
    m_list->Select(selection, false);
  }
  out += "\n";
  if (std::string counts = CountLine(); !counts.empty()) out += counts;
  return out;
}

// With a line height of 16, y 20 and scroll 32 give 52 / 16 = 3, which is message 0 after the
// three leading lines.
int CErrorViewModel::HitTest(int y, int scrollY, int lineHeight) const {
  if (lineHeight <= 0 || y + scrollY < 0) return -1;
  const int line = (y + scrollY) / lineHeight - kFirstMessageLine;
  return line >= 0 && line < MessageCount() ? line : -1;
}

// An empty list returns early because clamp needs an upper bound of at least 0. The result is read
// back from the list after Select.
int CErrorViewModel::MoveSelection(int delta) {
  if (!m_list) return 0;
  const int count = MessageCount();
  if (count == 0) return 0;
  const int target = std::clamp(m_list->GetSelection() + delta, 0, count - 1);
  m_list->Select(target, true);
  return m_list->GetSelection();
}

CErrorViewModel::ScrollSizes CErrorViewModel::Sizes(int longestLine, int averageChar, int clientWidth,
                                                    int lineHeight) const {
  return {std::max(longestLine + averageChar, clientWidth), lineHeight * (MessageCount() + 4)};
}
