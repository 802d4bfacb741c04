// What the text views read from their document. The document lives above
// the views; the program hands each text view an implementation.
#pragma once

#include <optional>
#include <string>

#include "platform/base/types.h"
#include "platform/draw/gdi.h"

class CCompilerSettings;
struct CBseLink;

// The application's default text font as the text views take it.
struct CTextFontInfo {
  std::string face = "Courier New";
  int size = 10;  // points
  BYTE charSet = 0;
};

// The fonts the interface object prints the interface with, heights in
// tenths of a millimetre.
struct CInterfacePrintFonts {
  LOGFONT declarations;
  LOGFONT comments;
  LOGFONT sections;  // the section lines (VAR_INPUT .. END_VAR)
};

class ITextViewSource {
 public:
  virtual ~ITextViewSource() = default;
  // The block's compile options; null without a block.
  virtual const CCompilerSettings* CompileOptions() = 0;
  // The host objects of the block's link; false without a link.
  virtual bool BlockPropertyLink(CBseLink& link) = 0;
  // The declaration text of the block's interface; nullopt without an
  // interface editor.
  virtual std::optional<std::string> InterfaceText() = 0;
  virtual CTextFontInfo TextFont() = 0;
  // The drawing settings ask for bold headings.
  virtual bool BoldHeadings() = 0;
  // A print of the interface begins: the interface object is told so and
  // takes the application's text font; the fonts it then prints with.
  // nullopt without an interface object (or when it refused): the print
  // takes the application's text font itself, and no end follows.
  virtual std::optional<CInterfacePrintFonts> BeginInterfacePrint() = 0;
  // The print that began is over.
  virtual void EndInterfacePrint() = 0;
};
