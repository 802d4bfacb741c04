// The interface object's part in the print of the interface view: while a
// print is prepared its print mode is 1, and its print settings hold the
// application's text font for the three kinds of printed text.
#pragma once

#include <optional>
#include <string>

#include "host/ifxeditor/ifxeditor.h"

// The fonts the interface object prints with.
struct CIfxPrintFonts {
  tk::ifx::IfxLogFont declarations;
  tk::ifx::IfxLogFont comments;
  tk::ifx::IfxLogFont sections;
};

// Sets the print mode of the interface object `object` to 1 and hands its
// print settings the default font with the face and character set of the
// application's text font and the height of `size` points on the view
// (-size * logPixelsY / 90 pixels) for the declarations, the comments and
// the section lines. Answers the fonts the object then holds; nullopt when
// a step failed (the print mode is 0 again then).
std::optional<CIfxPrintFonts> BeginIfxPrint(IDispatch* object, const std::string& face, BYTE charSet,
                                                  int size, int logPixelsY);
// The print is over: the print mode goes back to 0.
HRESULT EndIfxPrint(IDispatch* object);
