// Common base of the server's XML readers: one document, parse-error check,
// node and attribute access; and the loading framework of the readers of the
// embedded XML resources.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/types.h"
#include "platform/xml/document.h"

namespace zem {

// What a reader failed on. `text`: the parser's message, the XML of the
// node at which reading failed, or the wrong value itself; `context`: what
// was wrong or missing there (absent where the reader gives none);
// `detail`: one ZemXmlProblemDetail bit (zemXMLSyntax for a text that does
// not parse).
struct CXMLReadingException {
  std::string text;
  std::optional<std::string> context;
  LONG detail = 0;
};

class CXMLReader {
 public:
  CXMLReader() = default;
  virtual ~CXMLReader() = default;
  CXMLReader(const CXMLReader&) = delete;
  CXMLReader& operator=(const CXMLReader&) = delete;

  tk::xml::Document& Doc() { return document_; }

  // True when the last load succeeded; otherwise reports the parse error
  // (ReportParseError) and answers false. `error` receives a copy.
  bool CheckParseError(tk::xml::ParseError* error = nullptr);
  // Reads line, position, code and reason; answers the code.
  virtual HRESULT ReportParseError(const tk::xml::ParseError& error);

  // First child element of `node` named `name` exactly; false and `out`
  // untouched when there is none.
  static bool SelectFirstNode(const tk::xml::Node& node, std::string_view name, tk::xml::Node* out);
  // The node name, and the direct text children appended to `text`.
  static bool GetNodeNameAndText(const tk::xml::Node& node, std::string* name, std::string* text);
  // True for an element (value: nullopt when the attribute is missing, ""
  // when present and empty); false for any other node.
  static bool GetAttribute(const tk::xml::Node& node, std::string_view name,
                           std::optional<std::string>* value);
  static bool HasAttribute(const tk::xml::Node& node, std::string_view name);
  // Missing or empty: the default; otherwise true only for "yes" (or "y"
  // when `shortForm`), compared exactly.
  static bool ParseYesNo(const std::optional<std::string>& value, bool defaultValue, bool shortForm);

 private:
  tk::xml::Document document_;
};

// Reader of one XML text embedded in the server.
class CObjectTypeReader : public CXMLReader {
 public:
  // Prepare, GetURL, load the document, check the parse error.
  bool LoadDocument();
  // Reads the loaded document.
  virtual bool CheckRoot() = 0;

 protected:
  virtual bool Prepare() = 0;
  virtual std::optional<std::string> GetURL() = 0;
};

// "res://" + module path + "/ZEMXML/" + name.
std::string ZemResourceUrl(std::string_view resourceName);

}  // namespace zem
