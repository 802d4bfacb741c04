/*
 * Turns a text view's data into lines and fonts for printing, without needing an open view.
 * ReadTextPrintContent picks the branch by view kind, reads the source and builds the columns in a
 * temporary page, or splits the interface text into declarations, comments and section lines. The
 * fonts come from the view classes' own font makers, or for the interface from the caller when
 * given.
 */
#include "views/text/text_print.h"

#include <algorithm>
#include <cctype>

#include "views/text/bse.h"
#include "views/text/bse_view.h"
#include "views/text/comp_opt_view.h"
#include "views/text/text_view.h"
#include "views/text/vw_ifx.h"

namespace {

// Two column texts line by line.
void AddColumns(CTextPrintContent& content, const std::string& left, const std::string& right) {
  const std::vector<std::string> l = SplitColumnLines(left);
  const std::vector<std::string> r = SplitColumnLines(right);
  // The shorter column is filled up with empty strings, so no line of the longer one is lost.
  for (std::size_t i = 0; i < std::max(l.size(), r.size()); ++i) {
    CTextPrintContent::CLine line;
    line.left = i < l.size() ? l[i] : std::string();
    line.right = i < r.size() ? r[i] : std::string();
    content.lines.push_back(std::move(line));
  }
}

// A line of the interface's declaration text: a section line, or the
// declaration with its comment ("//" outside quotes) apart.
CTextPrintContent::CLine InterfaceLine(const std::string& text) {
  CTextPrintContent::CLine line;
  // The trimmed, upper-case copy serves the keyword comparison alone; the printed text keeps its
  // own case and indentation.
  std::string word = text;
  while (!word.empty() && (word.back() == ' ' || word.back() == '\t' || word.back() == ';')) word.pop_back();
  word.erase(0, word.find_first_not_of(" \t"));
  std::transform(word.begin(), word.end(), word.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // The whole line must equal a keyword: "  var_input ;" is a section line, while "VAR_INPUT // x"
  // is not and goes on to the comment search.
  for (const char* keyword : {"VAR_INPUT", "VAR_OUTPUT", "VAR_IN_OUT", "VAR", "VAR_TEMP", "END_VAR"})
    if (word == keyword) {
      line.left = text;
      line.section = true;
      return line;
    }
  // Slashes inside quotes do not start a comment. In s := 'a//b'; // note the first pair is passed
  // over and the split comes at the second. A quote left open hides the rest of its line, but the
  // state starts afresh with the next line.
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      line.left = text.substr(0, i);
      // The comment keeps its slashes, and the left part its trailing blanks, so both printed in a
      // row give the whole line again.
      line.comment = text.substr(i);
      return line;
    }
  }
  line.left = text;
  return line;
}

}  // namespace

LOGFONT InterfaceHeadingFont(bool bold) { return CBseView::MakeFont("COURIER", 0, bold ? 800 : 500); }

std::optional<CTextPrintContent> ReadTextPrintContent(int kind, ITextViewSource& source,
                                                      const CInterfacePrintFonts* interfaceFonts) {
  CTextPrintContent content;
  content.kind = kind;
  const CTextFontInfo font = source.TextFont();
  switch (kind) {
    case CBseView::kViewKind: {
      CBseLink link;
      if (!source.BlockPropertyLink(link)) return std::nullopt;
      CBse page;
      page.Fill(link);
      AddColumns(content, page.PropertyLabels(), page.PropertyValues());
      content.leftFont = CBseView::MakeFont(font.face, font.charSet, 500);
      // Labels and values print in the same regular font.
      content.rightFont = content.leftFont;
      content.rightOffset = CBse::kPropertyValueOffset;
      return content;
    }
    case CCompOptView::kViewKind: {
      const CCompilerSettings* options = source.CompileOptions();
      if (options == nullptr) return std::nullopt;
      CBse page;
      page.FillCompileOptions(*options);
      AddColumns(content, page.OptionLabels(), page.OptionValues());
      content.leftFont = CCompOptView::MakeFont(font, source.BoldHeadings() ? 800 : 500);
      content.rightFont = CCompOptView::MakeFont(font, 500);
      content.rightOffset = CCompOptView::kValueOffset;
      return content;
    }
    case CVwIfx::kViewKind: {
      std::optional<std::string> text = source.InterfaceText();
      if (!text) return std::nullopt;
      // Carriage returns must go before the split: InterfaceLine does not trim them, so "VAR" with
      // one at its end would match no keyword.
      std::string plain;
      for (const char c : *text)
        if (c != '\r') plain += c;
      for (const std::string& line : SplitColumnLines(plain)) content.lines.push_back(InterfaceLine(line));
      if (interfaceFonts != nullptr) {
        content.leftFont = interfaceFonts->declarations;
        content.commentFont = interfaceFonts->comments;
        content.sectionFont = interfaceFonts->sections;
      } else {
        // The fallback font is scaled from points to tenths of a millimetre, and comments and
        // section lines share it.
        content.leftFont = CCompOptView::MakeFont(font, 500);
        content.commentFont = content.leftFont;
        content.sectionFont = content.leftFont;
      }
      // The interface lines leave the right text empty and the right offset at 0; their second
      // part is the comment.
      content.rightFont = content.leftFont;
      content.heading = CVwIfx::PrintHeading();
      content.headingFont = InterfaceHeadingFont(source.BoldHeadings());
      return content;
    }
    default:
      return std::nullopt;
  }
}
