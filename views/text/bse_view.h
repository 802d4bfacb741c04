// The block properties view (view kind 6): the block's properties from the
// host's project as two columns, the labels and beside them the values.
#pragma once

#include <string>
#include <vector>

#include "platform/draw/gdi.h"
#include "views/text/bse.h"
#include "views/text/text_view.h"

class CBseView : public CTqTextView {
 public:
  static constexpr int kViewKind = 6;

  int GetTextViewKind() const override { return kViewKind; }
  // String 50439 after its first four characters ("%s: "); empty without it.
  std::string GetViewTitle() const override;
  std::vector<std::string> GetTextLines() const override;
  const CBse& Page() const { return m_page; }
  const LOGFONT& LabelFont() const { return m_labelFont; }
  const LOGFONT& ValueFont() const { return m_valueFont; }

  // The fonts as the view makes them: 80 high, 40 wide, of the application's
  // text face.
  static LOGFONT MakeFont(const std::string& face, BYTE charSet, LONG weight);

 protected:
  void FillContent() override;
  // The page is read once, at the initial update.
  bool RefillsOnUpdate() const override { return false; }
  void DrawContent(CDC* dc) override;
  CSize MeasureContent(CDC* dc, int& lineHeight) override;

 private:
  std::string m_faceName = "Courier New";
  int m_charSet = 0;
  LOGFONT m_valueFont{};
  LOGFONT m_labelFont{};
  CBse m_page;
  // The labels stand out only in the print manager's first print mode,
  // which the screen never is in.
  bool m_firstPrintMode = false;
};
