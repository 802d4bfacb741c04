// Nodes of a Document: lightweight handles into the tree it owns.
//
// A Node is a pair of pointers, cheap to copy and compare; a default Node is
// null. A handle is valid as long as its document keeps the node: loading,
// clearing or destroying the document, or removing the node (or an
// ancestor) with RemoveChild, invalidates it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
struct xml_node_struct;
struct xml_attribute_struct;
}  // namespace pugi

namespace tk::xml {

// Node type numbers of the DOM.
enum class NodeType : int {
  Null = 0,
  Element = 1,
  Attribute = 2,
  Text = 3,
  CData = 4,
  ProcessingInstruction = 7,  // the XML declaration is one too, named "xml"
  Comment = 8,
  Document = 9,
};

class NodeList;

class Node {
 public:
  Node() = default;

  bool IsNull() const { return node_ == nullptr; }
  explicit operator bool() const { return node_ != nullptr; }
  friend bool operator==(const Node&, const Node&) = default;

  NodeType Type() const;
  int TypeNumber() const { return static_cast<int>(Type()); }
  bool IsElement() const { return Type() == NodeType::Element; }

  // DOM nodeName: the tag or attribute name, the target of a processing
  // instruction, "#text", "#cdata-section", "#comment", "#document".
  std::string Name() const;
  // DOM nodeValue: the text of text, CDATA, comment and attribute nodes, the
  // data of a processing instruction; "" for elements and the document.
  std::string Value() const;

  // Navigation. Attribute nodes have no parent and no siblings (as in the
  // DOM); the document node has no parent.
  Node Parent() const;
  Node FirstChild() const;
  Node LastChild() const;
  Node NextSibling() const;
  Node PreviousSibling() const;
  NodeList ChildNodes() const;
  bool HasChildNodes() const { return !FirstChild().IsNull(); }
  Node OwnerDocument() const;     // the document node; null for the document itself
  Node DocumentElement() const;   // the document element of this node's document

  // Attributes of an element, in document order (attribute nodes).
  NodeList Attributes() const;
  // nullopt when the attribute is missing (or this is not an element); ""
  // when it is present with an empty value.
  std::optional<std::string> GetAttribute(std::string_view name) const;
  bool HasAttribute(std::string_view name) const;

  // The values of the direct text children (type 3) concatenated in
  // document order; CDATA, comments, PIs and child elements add nothing.
  std::string DirectText() const;
  // DOM text: all descendant text and CDATA of an element or the document;
  // the value of any other node.
  std::string Text() const;
  // DOM xml: the node serialised as UTF-8 without added white space, e.g.
  // <A x="1">t</A>; an attribute gives x="1".
  std::string Xml() const;

  // XPath selection relative to this node (pugixml's XPath 1.0: "./NAME",
  // ".//NAME", "NAME", "/ROOT/NAME", "//NAME", "*", "./*", ".", unions ...).
  // nullopt when the expression is invalid or does not give a node set
  // (`error` receives the reason); otherwise the nodes in document order.
  std::optional<NodeList> SelectNodes(std::string_view xpath, std::string* error = nullptr) const;
  // nullopt on an invalid expression; a null Node when nothing matched.
  std::optional<Node> SelectSingleNode(std::string_view xpath, std::string* error = nullptr) const;
  // All descendant elements of that name in document order; "*" for all.
  NodeList GetElementsByTagName(std::string_view name) const;

  // Building. The Add... functions create a node as a child of this element
  // (or of the document: one element, comments and PIs only) before
  // `before`, or at the end when `before` is null. They return the new node,
  // or null when the node cannot go there (wrong parent, `before` not a
  // child, invalid name).
  Node AddElement(std::string_view name, Node before);
  Node AddElement(std::string_view name);
  Node AddText(std::string_view text, Node before);
  Node AddText(std::string_view text);
  Node AddCData(std::string_view text, Node before);
  Node AddCData(std::string_view text);
  Node AddComment(std::string_view text, Node before);
  Node AddComment(std::string_view text);
  // Moves `child`, a node of the same document, to the end of this node's
  // children or before `before`. Null when the move is not possible (other
  // document, `child` is this node or one of its ancestors, ...).
  Node AppendChild(Node child);
  Node InsertBefore(Node child, Node before);
  // Removes a child with its subtree; handles to them become invalid.
  bool RemoveChild(Node child);
  // Sets (or adds at the end) an attribute of an element; false when this is
  // not an element or the name is not a valid XML name.
  bool SetAttribute(std::string_view name, std::string_view value);
  bool RemoveAttribute(std::string_view name);

  // Internal: construction from the tree's own pointers.
  Node(pugi::xml_node_struct* node, pugi::xml_attribute_struct* attribute)
      : node_(node), attribute_(attribute) {}
  pugi::xml_node_struct* RawNode() const { return node_; }
  pugi::xml_attribute_struct* RawAttribute() const { return attribute_; }

 private:
  pugi::xml_node_struct* node_ = nullptr;            // the node, or the owner element of an attribute
  pugi::xml_attribute_struct* attribute_ = nullptr;  // set for attribute nodes
};

// A snapshot list of nodes (child lists, selections).
class NodeList {
 public:
  NodeList() = default;
  explicit NodeList(std::vector<Node> items) : items_(std::move(items)) {}

  std::size_t Length() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  // Null for an index past the end.
  Node Item(std::size_t index) const { return index < items_.size() ? items_[index] : Node(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  const std::vector<Node>& Items() const { return items_; }

 private:
  std::vector<Node> items_;
};

// True for a valid XML name (as accepted for elements and attributes built
// through Node).
bool IsValidXmlName(std::string_view name);

}  // namespace tk::xml
