#include "platform/xml/node.h"

#include <new>

#include <pugixml.hpp>

#include "platform/xml/name_chars.h"
#include "platform/xml/tree_walk.h"

namespace tk::xml {

namespace {

// Attribute value escaping as the serialiser does it for elements ('>' stays).
void AppendEscapedAttribute(std::string& out, std::string_view value) {
  for (char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '"': out += "&quot;"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "&#" + std::to_string(static_cast<unsigned char>(c)) + ";";
        } else {
          out += c;
        }
    }
  }
}

}  // namespace

bool IsValidXmlName(std::string_view name) {
  if (name.empty() || !detail::IsNameStart(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name) {
    if (!detail::IsNameChar(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

namespace {

pugi::xml_node P(pugi::xml_node_struct* n) { return pugi::xml_node(n); }

Node Wrap(pugi::xml_node n) { return Node(n.internal_object(), nullptr); }

}  // namespace

NodeType Node::Type() const {
  if (node_ == nullptr) return NodeType::Null;
  if (attribute_ != nullptr) return NodeType::Attribute;
  switch (P(node_).type()) {
    case pugi::node_document: return NodeType::Document;
    case pugi::node_element: return NodeType::Element;
    case pugi::node_pcdata: return NodeType::Text;
    case pugi::node_cdata: return NodeType::CData;
    case pugi::node_comment: return NodeType::Comment;
    case pugi::node_pi:
    case pugi::node_declaration: return NodeType::ProcessingInstruction;
    default: return NodeType::Null;  // document types are never kept
  }
}

std::string Node::Name() const {
  if (node_ == nullptr) return {};
  if (attribute_ != nullptr) return pugi::xml_attribute(attribute_).name();
  pugi::xml_node n = P(node_);
  switch (n.type()) {
    case pugi::node_document: return "#document";
    case pugi::node_pcdata: return "#text";
    case pugi::node_cdata: return "#cdata-section";
    case pugi::node_comment: return "#comment";
    case pugi::node_declaration: return "xml";
    default: return n.name();
  }
}

std::string Node::Value() const {
  if (node_ == nullptr) return {};
  if (attribute_ != nullptr) return pugi::xml_attribute(attribute_).value();
  pugi::xml_node n = P(node_);
  switch (n.type()) {
    case pugi::node_pcdata:
    case pugi::node_cdata:
    case pugi::node_comment:
    case pugi::node_pi: return n.value();
    case pugi::node_declaration: {
      // The pseudo-attributes as written: version="1.0" encoding="..."
      std::string out;
      for (pugi::xml_attribute a : n.attributes()) {
        if (!out.empty()) out += ' ';
        out += a.name();
        out += "=\"";
        out += a.value();
        out += '"';
      }
      return out;
    }
    default: return {};
  }
}

Node Node::Parent() const {
  if (node_ == nullptr || attribute_ != nullptr) return {};
  return Wrap(P(node_).parent());
}

Node Node::FirstChild() const {
  if (node_ == nullptr || attribute_ != nullptr) return {};
  return Wrap(P(node_).first_child());
}

Node Node::LastChild() const {
  if (node_ == nullptr || attribute_ != nullptr) return {};
  return Wrap(P(node_).last_child());
}

Node Node::NextSibling() const {
  if (node_ == nullptr || attribute_ != nullptr) return {};
  return Wrap(P(node_).next_sibling());
}

Node Node::PreviousSibling() const {
  if (node_ == nullptr || attribute_ != nullptr) return {};
  return Wrap(P(node_).previous_sibling());
}

NodeList Node::ChildNodes() const {
  std::vector<Node> items;
  if (node_ != nullptr && attribute_ == nullptr) {
    for (pugi::xml_node c : P(node_).children()) items.push_back(Wrap(c));
  }
  return NodeList(std::move(items));
}

Node Node::OwnerDocument() const {
  if (node_ == nullptr || Type() == NodeType::Document) return {};
  return Wrap(P(node_).root());
}

Node Node::DocumentElement() const {
  if (node_ == nullptr) return {};
  pugi::xml_node doc = P(node_).root();
  for (pugi::xml_node c : doc.children()) {
    if (c.type() == pugi::node_element) return Wrap(c);
  }
  return {};
}

NodeList Node::Attributes() const {
  std::vector<Node> items;
  if (Type() == NodeType::Element) {
    for (pugi::xml_attribute a : P(node_).attributes()) items.emplace_back(node_, a.internal_object());
  }
  return NodeList(std::move(items));
}

std::optional<std::string> Node::GetAttribute(std::string_view name) const {
  if (Type() != NodeType::Element) return std::nullopt;
  pugi::xml_attribute a = P(node_).attribute(std::string(name).c_str());
  if (!a) return std::nullopt;
  return std::string(a.value());
}

bool Node::HasAttribute(std::string_view name) const { return GetAttribute(name).has_value(); }

std::string Node::DirectText() const {
  std::string out;
  if (node_ == nullptr || attribute_ != nullptr) return out;
  for (pugi::xml_node c : P(node_).children()) {
    if (c.type() == pugi::node_pcdata) out += c.value();
  }
  return out;
}

std::string Node::Text() const {
  NodeType t = Type();
  if (t != NodeType::Element && t != NodeType::Document) return Value();
  std::string out;
  WalkDescendants(P(node_), [&](pugi::xml_node n, int) {
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) out += n.value();
    return true;
  });
  return out;
}

std::string Node::Xml() const {
  if (node_ == nullptr) return {};
  if (attribute_ != nullptr) {
    pugi::xml_attribute a(attribute_);
    std::string out = a.name();
    out += "=\"";
    AppendEscapedAttribute(out, a.value());
    out += '"';
    return out;
  }
  detail::StringWriter w;
  P(node_).print(w, "", pugi::format_raw, pugi::encoding_utf8);
  return std::move(w.out);
}

std::optional<NodeList> Node::SelectNodes(std::string_view xpath, std::string* error) const {
  try {
    pugi::xpath_query query(std::string(xpath).c_str());
    if (!query) {
      if (error) *error = query.result().description();
      return std::nullopt;
    }
    if (query.return_type() != pugi::xpath_type_node_set) {
      if (error) *error = "expression does not select nodes";
      return std::nullopt;
    }
    std::vector<Node> items;
    if (node_ != nullptr) {
      pugi::xpath_node context = attribute_ != nullptr
                                     ? pugi::xpath_node(pugi::xml_attribute(attribute_), P(node_))
                                     : pugi::xpath_node(P(node_));
      pugi::xpath_node_set set = query.evaluate_node_set(context);
      set.sort();
      items.reserve(set.size());
      for (const pugi::xpath_node& x : set) {
        if (x.attribute()) {
          items.emplace_back(x.parent().internal_object(), x.attribute().internal_object());
        } else {
          items.push_back(Wrap(x.node()));
        }
      }
    }
    return NodeList(std::move(items));
  } catch (const pugi::xpath_exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

std::optional<Node> Node::SelectSingleNode(std::string_view xpath, std::string* error) const {
  std::optional<NodeList> list = SelectNodes(xpath, error);
  if (!list) return std::nullopt;
  return list->Item(0);
}

NodeList Node::GetElementsByTagName(std::string_view name) const {
  std::vector<Node> items;
  NodeType t = Type();
  if (t != NodeType::Element && t != NodeType::Document) return NodeList();
  const bool all = name == "*";
  WalkDescendants(P(node_), [&](pugi::xml_node n, int) {
    if (n.type() == pugi::node_element && (all || name == n.name())) items.push_back(Wrap(n));
    return true;
  });
  return NodeList(std::move(items));
}

// ---- building ---------------------------------------------------------------

namespace {

bool HasElementChild(pugi::xml_node n, pugi::xml_node except = pugi::xml_node()) {
  for (pugi::xml_node c : n.children()) {
    if (c.type() == pugi::node_element && c != except) return true;
  }
  return false;
}

// Whether `before` may serve as the insertion point below `parent`.
bool IsInsertionPoint(const Node& parent, const Node& before) {
  if (before.IsNull()) return true;
  return before.RawAttribute() == nullptr && before.Parent() == parent;
}

pugi::xml_node AddChild(pugi::xml_node parent, pugi::xml_node_type type, const Node& before) {
  if (before.IsNull()) return parent.append_child(type);
  return parent.insert_child_before(type, P(before.RawNode()));
}

}  // namespace

Node Node::AddElement(std::string_view name, Node before) {
  NodeType t = Type();
  if (t != NodeType::Element && t != NodeType::Document) return {};
  if (!IsValidXmlName(name) || !IsInsertionPoint(*this, before)) return {};
  if (t == NodeType::Document && HasElementChild(P(node_))) return {};
  pugi::xml_node n = AddChild(P(node_), pugi::node_element, before);
  if (!n) return {};
  n.set_name(std::string(name).c_str());
  return Wrap(n);
}

Node Node::AddText(std::string_view text, Node before) {
  if (Type() != NodeType::Element || !IsInsertionPoint(*this, before)) return {};
  pugi::xml_node n = AddChild(P(node_), pugi::node_pcdata, before);
  if (!n) return {};
  n.set_value(std::string(text).c_str());
  return Wrap(n);
}

Node Node::AddCData(std::string_view text, Node before) {
  if (Type() != NodeType::Element || !IsInsertionPoint(*this, before)) return {};
  pugi::xml_node n = AddChild(P(node_), pugi::node_cdata, before);
  if (!n) return {};
  n.set_value(std::string(text).c_str());
  return Wrap(n);
}

Node Node::AddComment(std::string_view text, Node before) {
  NodeType t = Type();
  if (t != NodeType::Element && t != NodeType::Document) return {};
  if (!IsInsertionPoint(*this, before)) return {};
  pugi::xml_node n = AddChild(P(node_), pugi::node_comment, before);
  if (!n) return {};
  n.set_value(std::string(text).c_str());
  return Wrap(n);
}

Node Node::AddElement(std::string_view name) { return AddElement(name, Node()); }
Node Node::AddText(std::string_view text) { return AddText(text, Node()); }
Node Node::AddCData(std::string_view text) { return AddCData(text, Node()); }
Node Node::AddComment(std::string_view text) { return AddComment(text, Node()); }

Node Node::AppendChild(Node child) { return InsertBefore(child, Node()); }

Node Node::InsertBefore(Node child, Node before) {
  NodeType t = Type();
  if (t != NodeType::Element && t != NodeType::Document) return {};
  if (child.IsNull() || child.attribute_ != nullptr || child == before) return {};
  if (!IsInsertionPoint(*this, before)) return {};
  NodeType ct = child.Type();
  if (ct == NodeType::Document) return {};
  if (t == NodeType::Document) {
    if (ct == NodeType::Text || ct == NodeType::CData) return {};
    if (ct == NodeType::Element && HasElementChild(P(node_), P(child.node_))) return {};
  }
  // pugixml refuses moves between documents and moves of an ancestor below
  // its own descendant.
  pugi::xml_node moved = before.IsNull() ? P(node_).append_move(P(child.node_))
                                         : P(node_).insert_move_before(P(child.node_), P(before.node_));
  return Wrap(moved);
}

bool Node::RemoveChild(Node child) {
  if (node_ == nullptr || attribute_ != nullptr || child.IsNull() || child.attribute_ != nullptr) return false;
  if (child.Parent() != *this) return false;
  return P(node_).remove_child(P(child.node_));
}

bool Node::SetAttribute(std::string_view name, std::string_view value) {
  if (Type() != NodeType::Element || !IsValidXmlName(name)) return false;
  const std::string key(name);
  pugi::xml_node n = P(node_);
  pugi::xml_attribute a = n.attribute(key.c_str());
  if (!a) a = n.append_attribute(key.c_str());
  return a && a.set_value(std::string(value).c_str());
}

bool Node::RemoveAttribute(std::string_view name) {
  if (Type() != NodeType::Element) return false;
  return P(node_).remove_attribute(std::string(name).c_str());
}

}  // namespace tk::xml
