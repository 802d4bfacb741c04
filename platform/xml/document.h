// XML document: load, parse errors, tree access, save.
//
// Loading never reaches outside the process except for the one file a
// caller names: document type declarations are skipped, a document that
// declares entities or refers to any other than the five predefined ones
// (character references are fine) is refused with a parse error, and only
// res:// URLs and plain file paths load.
//
// Text encodings: a text given as a string (LoadXml) is characters already
// (UTF-8 or UTF-16), and a declared encoding is not consulted. Bytes
// (LoadBytes, files, resources) are decoded by their byte order mark (UTF-8,
// UTF-16 LE/BE), else by the declared encoding: UTF-8 (also when none is
// declared), US-ASCII, ISO-8859-1 and windows-1252 (both read as
// windows-1252); any other declared encoding fails to load.
//
// White space: text nodes of white space only are dropped unless
// SetPreserveWhitespace(true) was called before loading.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/xml/node.h"
#include "platform/xml/parse_error.h"

namespace pugi {
class xml_document;
}

namespace tk::xml {

struct SaveOptions {
  bool declaration = false;  // start with <?xml version="1.0" encoding="UTF-8"?>
  bool indent = false;       // one node per line, indented by tabs
};

class Document {
 public:
  Document();
  ~Document();
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Each load first empties the document; a failed load leaves it empty
  // and GetParseError() describes the failure. True on success.
  bool LoadXml(std::string_view utf8);
  bool LoadXml(std::u16string_view utf16);
  bool LoadBytes(std::string_view bytes);
  // A file path, or "res://<module path>/<TYPE>/<name>" for the embedded
  // text registered as "<TYPE>/<name>" (the module path is not used).
  bool Load(const std::string& pathOrUrl);
  // The embedded text registered under "<TYPE>/<name>".
  bool LoadResource(std::string_view typeAndName);

  const ParseError& GetParseError() const { return error_; }

  void SetPreserveWhitespace(bool preserve) { preserveWhitespace_ = preserve; }
  bool PreserveWhitespace() const { return preserveWhitespace_; }

  // The document node (type 9): build a new document with
  // AsNode().AddElement("ROOT").
  Node AsNode() const;
  Node DocumentElement() const;

  void Clear();

  // The document as UTF-8. An XML declaration that was loaded is not
  // written (it may name another encoding); SaveOptions::declaration writes
  // a fresh one.
  std::string Save(const SaveOptions& options = {}) const;
  // Writes Save(options) to a file, replacing it atomically where the base
  // layer offers that. False with `error` set on failure.
  bool SaveFile(const std::string& path, const SaveOptions& options = {},
                std::string* error = nullptr) const;

 private:
  bool LoadDecoded(std::string_view utf8);
  bool Fail(HRESULT code, std::string_view text, std::size_t byteOffset, std::string detail = {});

  std::unique_ptr<pugi::xml_document> doc_;
  ParseError error_;
  bool preserveWhitespace_ = false;
  std::string url_;
};

// Registry of embedded XML texts, process-wide. Names are "<TYPE>/<name>",
// e.g. "ZEMXML/Elements.xml", compared exactly. A later registration under
// the same name replaces the text.
void RegisterResource(std::string_view typeAndName, std::string text);
std::optional<std::string> FindResource(std::string_view typeAndName);
// "<TYPE>/<name>" of a res:// URL (the last two path components), nullopt
// when `url` is not a res:// URL with both.
std::optional<std::string> ResourceNameFromUrl(std::string_view url);

}  // namespace tk::xml
