#include "views/text/text_print.h"

#include <algorithm>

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
  for (std::size_t i = 0; i < std::max(l.size(), r.size()); ++i)
    content.lines.push_back({i < l.size() ? l[i] : std::string(), i < r.size() ? r[i] : std::string()});
}

}  // namespace

LOGFONT InterfaceHeadingFont(bool bold) { return CBseView::MakeFont("COURIER", 0, bold ? 800 : 500); }

std::optional<CTextPrintContent> ReadTextPrintContent(int kind, ITextViewSource& source) {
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
      std::string plain;
      for (const char c : *text)
        if (c != '\r') plain += c;
      AddColumns(content, plain, std::string());
      content.leftFont = CCompOptView::MakeFont(font, 500);
      content.rightFont = content.leftFont;
      content.heading = CVwIfx::PrintHeading();
      content.headingFont = InterfaceHeadingFont(source.BoldHeadings());
      return content;
    }
    default:
      return std::nullopt;
  }
}
