// The printed form of the text views: the lines of the block properties,
// the compile options or the interface as two columns with their fonts,
// and the heading of the interface's first page. It is read from the
// document without a window, so that a print job can print a text view
// that is not open.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/draw/gdi.h"
#include "views/text/text_source.h"

struct CTextPrintContent {
  struct CLine {
    std::string left;
    std::string right;
    // The interface: a comment printed right after the left text in the
    // comment font, and whether the line is a section line (VAR_INPUT ..
    // END_VAR, printed in the section font).
    std::string comment;
    bool section = false;
  };
  int kind = 0;  // 6 block properties, 7 compile options, 8 interface
  std::vector<CLine> lines;
  LOGFONT leftFont{};  // heights in tenths of a millimetre
  LOGFONT rightFont{};
  int rightOffset = 0;  // where the right column starts, tenths of a millimetre
  LOGFONT commentFont{};
  LOGFONT sectionFont{};
  // Printed above the first line of the first page only (the interface).
  std::string heading;
  LOGFONT headingFont{};
};

// The content of a text view of `kind` from the document; nullopt for
// another kind or when the document has nothing to show in it (no block,
// no block link, no interface). The interface prints in `interfaceFonts`,
// or without them in the application's text font.
std::optional<CTextPrintContent> ReadTextPrintContent(int kind, ITextViewSource& source,
                                                      const CInterfacePrintFonts* interfaceFonts = nullptr);

// The font of the interface's printed heading: 80 high, 40 wide, "COURIER",
// bold when the drawing settings ask for bold headings.
LOGFONT InterfaceHeadingFont(bool bold);
