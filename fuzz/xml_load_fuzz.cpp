// Loads arbitrary bytes as an XML document; on success walks the tree, runs
// the selections the readers use and serialises. Saved output must always
// load again.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/xml/document.h"

namespace {

void Walk(const tk::xml::Node& root) {
  // Iterative: documents may be nested up to the depth limit.
  tk::xml::Node n = root.FirstChild();
  while (!n.IsNull()) {
    (void)n.Name();
    (void)n.Value();
    (void)n.DirectText();
    for (const tk::xml::Node& a : n.Attributes()) (void)a.Xml();
    if (n.HasAttribute("UID")) (void)n.GetAttribute("UID");
    if (n.HasChildNodes()) {
      n = n.FirstChild();
      continue;
    }
    while (n != root && n.NextSibling().IsNull()) n = n.Parent();
    if (n == root) break;
    n = n.NextSibling();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  tk::xml::Document doc;
  doc.SetPreserveWhitespace(size % 2 == 1);
  if (!doc.LoadBytes(bytes)) {
    if (doc.GetParseError().code == 0) std::abort();
    return 0;
  }
  const tk::xml::Node root = doc.DocumentElement();
  if (root.IsNull()) std::abort();
  Walk(doc.AsNode());
  (void)root.Text();
  (void)root.Xml();
  for (const char* xpath : {".//AND", "./NAME", "//*", "*", ".", ".//AND//OR//BOX | .//AND//OR//NOT"}) {
    (void)root.SelectNodes(xpath);
  }
  (void)doc.AsNode().GetElementsByTagName("*");
  const std::string saved = doc.Save({.declaration = true, .indent = size % 3 == 0});
  tk::xml::Document again;
  if (!again.LoadXml(saved)) std::abort();
  return 0;
}
