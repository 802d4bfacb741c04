// The compile options view (view kind 7): a text view that draws the
// block's compile options as two columns, the labels in the title font and
// the values beside them, 15 cm to the right.
#pragma once

#include <string>
#include <vector>

#include "online/comp_opt_text.h"
#include "platform/draw/gdi.h"
#include "views/text/bse.h"
#include "views/text/text_view.h"

class CCompOptView : public CTqTextView {
 public:
  static constexpr int kViewKind = 7;
  static constexpr int kValueOffset = CBse::kOptionValueOffset;  // tenths of a millimetre

  // Fills the page from the block's compile options and makes the fonts:
  // the title font bold (800) when the document's drawing settings ask for
  // bold headings, else regular (500); the body font regular.
  void Fill(const CCompilerSettings& options, const CTextFontInfo& font, bool boldHeadings);
  int GetTextViewKind() const override { return kViewKind; }
  std::string GetViewTitle() const override { return CCompOptText::Title(); }
  std::vector<std::string> GetTextLines() const override;
  const CBse& Page() const { return m_page; }
  bool IsFilled() const { return m_filled; }

  // A font of the application's text face in points, tenths of a
  // millimetre high.
  static LOGFONT MakeFont(const CTextFontInfo& info, LONG weight);

 protected:
  void FillContent() override;
  void DrawContent(CDC* dc) override;
  CSize MeasureContent(CDC* dc, int& lineHeight) override;

 private:
  CBse m_page;
  LOGFONT m_titleFont{};
  LOGFONT m_bodyFont{};
  bool m_boldHeadings = false;
  bool m_filled = false;
};
