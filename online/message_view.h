// What the compile message view shows and how it answers the user, without
// a window: its lines (document state, summary, the message texts, the
// count line), the selection moved by keys and clicks, the copied text and
// the scroll sizes. The window draws these lines and passes its input here.
#pragma once

#include <string>
#include <vector>

#include "online/compile_messages.h"

class CErrorViewModel {
 public:
  // Resource strings of the view.
  static constexpr UINT kTitle = 50087;
  static constexpr UINT kStateTexts[5] = {50117, 50118, 50119, 50120, 50142};
  static constexpr UINT kSummaryTexts[4] = {50077, 50079, 50078, 50075};
  static constexpr UINT kCountsNoWarnings = 50074;  // error count only (warning level 210)
  static constexpr UINT kCounts = 50086;            // error and warning count
  static constexpr int kFirstMessageLine = 3;

  explicit CErrorViewModel(CCompileMessageList* list = nullptr) : m_list(list) {}

  void SetList(CCompileMessageList* list) { m_list = list; }
  // The document's compile state (0..4), its title and its warning level.
  void SetDocument(int state, const std::string& title, int warningLevel);
  void SetHasResults(bool hasResults) { m_hasResults = hasResults; }
  bool HasResults() const { return m_hasResults; }

  // The title: resource string 50087 without its first four characters.
  static std::string Title();

  // Every line as drawn: line 0, and with results the summary, an empty
  // line, the message texts and the count line (when a count is not 0).
  std::vector<std::string> Lines();
  std::string HeaderLine() const;
  std::string SummaryLine() const;
  // Empty when both counts are 0.
  std::string CountLine() const;
  // Line 0, line 1, an empty line, the messages, an empty line and the
  // count line, each ended by a line feed (the count line when not empty).
  std::string CopyText();

  // The message under a point of the client area (y in pixels, scroll
  // position in pixels); -1 above the first or below the last message.
  int HitTest(int y, int scrollY, int lineHeight) const;
  // Keys: +1/-1 for Down/Up, ±(visible lines - 2) for Page Down/Up, the
  // selection kept inside the messages; the new selection.
  int MoveSelection(int delta);
  int PageDelta(int visibleLines) const { return visibleLines > 3 ? visibleLines - 2 : 1; }
  int MessageCount() const;
  int Selection() const { return m_list ? m_list->GetSelection() : 0; }

  // Scroll sizes in pixels: width of the longest line plus one average
  // character (at least the client width), height line height × (messages + 4).
  struct ScrollSizes {
    int width = 0, height = 0;
  };
  ScrollSizes Sizes(int longestLine, int averageChar, int clientWidth, int lineHeight) const;

 private:
  CCompileMessageList* m_list;
  int m_state = 0;
  std::string m_title;
  int m_warningLevel = 213;
  bool m_hasResults = true;  // set when the view is made
};

// A resource text with up to two "%d" filled in; any other "%" sequence is
// kept as it stands (the texts are data, never a format of their own).
std::string FormatCounts(const std::string& text, int first, int second = 0);
