// The interface view (view kind 8): the block's interface as the
// block-interface editor writes it, its declaration sections line by line.
#pragma once

#include <string>
#include <vector>

#include "platform/draw/gdi.h"
#include "views/text/text_view.h"

class CVwIfx : public CTqTextView {
 public:
  static constexpr int kViewKind = 8;
  static constexpr UINT kTitle = 50441;    // "%s: Variablen"
  static constexpr UINT kHeading = 50210;  // the heading of the first printed page

  int GetTextViewKind() const override { return kViewKind; }
  // String 50441 after its first four characters, "Variablen" without it.
  std::string GetViewTitle() const override;
  std::vector<std::string> GetTextLines() const override { return m_lines; }
  // Whether the document has a block interface to show.
  bool HasInterface() const { return m_hasInterface; }
  const LOGFONT& TextFont() const { return m_font; }

  // Shows a declaration text (lines ended by CR LF or LF).
  void SetDeclarationText(const std::string& text, const CTextFontInfo& font);
  // The printed heading: string 50210 without trailing blanks, its last
  // character replaced by a colon.
  static std::string PrintHeading();

 protected:
  void FillContent() override;
  void DrawContent(CDC* dc) override;
  CSize MeasureContent(CDC* dc, int& lineHeight) override;

 private:
  std::vector<std::string> m_lines;
  std::string m_text;
  LOGFONT m_font{};
  bool m_hasInterface = false;
};
