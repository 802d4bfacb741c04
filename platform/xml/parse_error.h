// Result of the last load of a Document: error code, reason and position.
#pragma once

#include <string>

#include "platform/base/types.h"

namespace tk::xml {

// Error codes of a failed load. All are failure HRESULTs (high bit set) in a
// facility of our own (customer bit set), so they never collide with system
// codes. 0 means the last load succeeded.
//
//   code        meaning
//   0xA0C70001  file or embedded resource not found
//   0xA0C70002  file could not be read
//   0xA0C70003  URL scheme not supported (only res:// and plain paths load)
//   0xA0C70004  declared or detected encoding not supported
//   0xA0C70005  invalid character (bad UTF-8, control character, odd UTF-16 length)
//   0xA0C70006  out of memory
//   0xA0C70010  other syntax error
//   0xA0C70011  unrecognised markup after '<'
//   0xA0C70012  malformed processing instruction or XML declaration
//   0xA0C70013  malformed comment
//   0xA0C70014  malformed CDATA section
//   0xA0C70015  malformed document type declaration
//   0xA0C70016  malformed text content
//   0xA0C70017  malformed start tag
//   0xA0C70018  malformed attribute
//   0xA0C70019  malformed end tag
//   0xA0C7001A  end tag does not match the open element, or element left open
//   0xA0C7001B  more than one top-level element
//   0xA0C7001C  no document element
//   0xA0C7001D  text outside the document element
//   0xA0C7001E  XML declaration not at the start of the document
//   0xA0C7001F  attribute repeated on one element
//   0xA0C70020  elements nested deeper than kMaxNestingDepth
//   0xA0C70021  the document type declaration declares entities or refers
//               to parameter entities
//   0xA0C70022  reference to an entity other than amp, lt, gt, quot, apos
//               (character references are fine)
inline constexpr HRESULT kXmlErrNotFound = hr_(0xA0C70001);
inline constexpr HRESULT kXmlErrRead = hr_(0xA0C70002);
inline constexpr HRESULT kXmlErrUnsupportedUrl = hr_(0xA0C70003);
inline constexpr HRESULT kXmlErrUnsupportedEncoding = hr_(0xA0C70004);
inline constexpr HRESULT kXmlErrInvalidCharacter = hr_(0xA0C70005);
inline constexpr HRESULT kXmlErrOutOfMemory = hr_(0xA0C70006);
inline constexpr HRESULT kXmlErrSyntax = hr_(0xA0C70010);
inline constexpr HRESULT kXmlErrBadMarkup = hr_(0xA0C70011);
inline constexpr HRESULT kXmlErrBadProcessingInstruction = hr_(0xA0C70012);
inline constexpr HRESULT kXmlErrBadComment = hr_(0xA0C70013);
inline constexpr HRESULT kXmlErrBadCData = hr_(0xA0C70014);
inline constexpr HRESULT kXmlErrBadDoctype = hr_(0xA0C70015);
inline constexpr HRESULT kXmlErrBadText = hr_(0xA0C70016);
inline constexpr HRESULT kXmlErrBadStartTag = hr_(0xA0C70017);
inline constexpr HRESULT kXmlErrBadAttribute = hr_(0xA0C70018);
inline constexpr HRESULT kXmlErrBadEndTag = hr_(0xA0C70019);
inline constexpr HRESULT kXmlErrTagMismatch = hr_(0xA0C7001A);
inline constexpr HRESULT kXmlErrMultipleRoots = hr_(0xA0C7001B);
inline constexpr HRESULT kXmlErrNoDocumentElement = hr_(0xA0C7001C);
inline constexpr HRESULT kXmlErrTextOutsideRoot = hr_(0xA0C7001D);
inline constexpr HRESULT kXmlErrMisplacedDeclaration = hr_(0xA0C7001E);
inline constexpr HRESULT kXmlErrDuplicateAttribute = hr_(0xA0C7001F);
inline constexpr HRESULT kXmlErrTooDeep = hr_(0xA0C70020);
inline constexpr HRESULT kXmlErrEntityDeclaration = hr_(0xA0C70021);
inline constexpr HRESULT kXmlErrUndefinedEntity = hr_(0xA0C70022);

// Deepest element nesting a document may have. Readers walk trees
// recursively; a limit keeps hostile input from exhausting their stack.
inline constexpr int kMaxNestingDepth = 4096;

struct ParseError {
  HRESULT code = 0;    // 0 after a successful load
  std::string reason;  // English description, "" when code is 0
  long line = 0;       // 1-based line of the failure point (0 when code is 0)
  long linePos = 0;    // 1-based character position within that line
  long filePos = 0;    // 0-based character offset from the start of the text
  std::string url;     // path or URL given to Load, "" for texts
};

// The reason text of an error code ("" for 0 and unknown codes).
std::string XmlErrorReason(HRESULT code);

}  // namespace tk::xml
