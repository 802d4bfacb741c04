// The compile options view (view kind 7): a text view that draws the
// block's compile options as two columns, the labels in the title font and
// the values beside them, 15 cm to the right.
#pragma once

#include <string>

#include "online/comp_opt_text.h"
#include "platform/draw/gdi.h"
#include "platform/ui/wnd.h"

// The application's text font as the view takes it.
struct CTextFontInfo {
  std::string face = "Courier New";
  int size = 10;  // points
  BYTE charSet = 0;
};

class CCompOptView : public CWnd {
 public:
  static constexpr int kViewKind = 7;
  static constexpr int kValueOffset = 1500;  // tenths of a millimetre

  // Fills the page from the block's compile options and makes the fonts:
  // the title font bold (800) when the document's drawing settings ask for
  // bold headings, else regular (500); the body font regular.
  void OnInitialUpdate(const CCompilerSettings& options, const CTextFontInfo& font, bool boldHeadings);
  void OnDraw(CDC* dc) override;
  std::string GetViewTitle() const { return CCompOptText::Title(); }
  const CCompOptText& Page() const { return m_page; }

  // The column texts drawn into `rect` (device points, passed by value).
  static void DrawOptionLabels(CDC* dc, const CCompOptText& page, CRect rect);
  static void DrawOptionValues(CDC* dc, const CCompOptText& page, CRect rect);

 private:
  CCompOptText m_page;
  LOGFONT m_titleFont{};
  LOGFONT m_bodyFont{};
  bool m_boldHeadings = false;
  bool m_filled = false;
};
