#include "condition/model/xml/xml_reader.h"

#include "condition/model/module/module_path.h"
#include "condition/model/module/zem_resources.h"

namespace zem {

bool CXMLReader::CheckParseError(tk::xml::ParseError* error) {
  const tk::xml::ParseError& e = document_.GetParseError();
  if (error) *error = e;
  if (e.code == 0) return true;
  ReportParseError(e);
  return false;
}

HRESULT CXMLReader::ReportParseError(const tk::xml::ParseError& error) {
  // Line, position and reason are read but not reported.
  return error.code;
}

bool CXMLReader::SelectFirstNode(const tk::xml::Node& node, std::string_view name, tk::xml::Node* out) {
  if (node.IsNull()) return false;
  for (tk::xml::Node child = node.FirstChild(); child; child = child.NextSibling()) {
    if (child.IsElement() && child.Name() == name) {
      *out = child;
      return true;
    }
  }
  return false;
}

bool CXMLReader::GetNodeNameAndText(const tk::xml::Node& node, std::string* name, std::string* text) {
  if (node.IsNull()) return false;
  *name = node.Name();
  if (text) *text += node.DirectText();
  return true;
}

bool CXMLReader::GetAttribute(const tk::xml::Node& node, std::string_view name,
                              std::optional<std::string>* value) {
  value->reset();
  if (node.IsNull() || !node.IsElement()) return false;
  *value = node.GetAttribute(name);
  return true;
}

bool CXMLReader::HasAttribute(const tk::xml::Node& node, std::string_view name) {
  return !node.IsNull() && node.IsElement() && node.HasAttribute(name);
}

bool CXMLReader::ParseYesNo(const std::optional<std::string>& value, bool defaultValue, bool shortForm) {
  if (!value || value->empty()) return defaultValue;
  return *value == (shortForm ? "y" : "yes");
}

bool CObjectTypeReader::LoadDocument() {
  if (!Prepare()) return false;
  const std::optional<std::string> url = GetURL();
  if (!url) return false;
  RegisterZemXmlResources();
  const bool loaded = Doc().Load(*url);
  return CheckParseError() && loaded;
}

std::string ZemResourceUrl(std::string_view resourceName) {
  std::string url = "res://" + ModulePath() + "/ZEMXML/";
  url += resourceName;
  return url;
}

}  // namespace zem
