// What the text views read from their document. The document lives above
// the views; the program hands each text view an implementation.
#pragma once

#include <optional>
#include <string>

#include "platform/base/types.h"

class CCompilerSettings;
struct CBseLink;

// The application's default text font as the text views take it.
struct CTextFontInfo {
  std::string face = "Courier New";
  int size = 10;  // points
  BYTE charSet = 0;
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
};
