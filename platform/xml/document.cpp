#include "platform/xml/document.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <unordered_set>
#include <vector>

#include <pugixml.hpp>

#include "platform/base/codepage.h"
#include "platform/base/file_io.h"
#include "platform/xml/name_chars.h"
#include "platform/xml/tree_walk.h"

namespace tk::xml {

std::string XmlErrorReason(HRESULT code) {
  switch (code) {
    case kXmlErrNotFound: return "The file or embedded resource was not found";
    case kXmlErrRead: return "The file could not be read";
    case kXmlErrUnsupportedUrl: return "Only res:// URLs and file paths can be loaded";
    case kXmlErrUnsupportedEncoding: return "The encoding of the document is not supported";
    case kXmlErrInvalidCharacter: return "Invalid character in the document";
    case kXmlErrOutOfMemory: return "Not enough memory to load the document";
    case kXmlErrSyntax: return "Syntax error";
    case kXmlErrBadMarkup: return "Unrecognised markup after '<'";
    case kXmlErrBadProcessingInstruction: return "Malformed processing instruction or XML declaration";
    case kXmlErrBadComment: return "Malformed comment";
    case kXmlErrBadCData: return "Malformed CDATA section";
    case kXmlErrBadDoctype: return "Malformed document type declaration";
    case kXmlErrBadText: return "Malformed text content";
    case kXmlErrBadStartTag: return "Malformed start tag";
    case kXmlErrBadAttribute: return "Malformed attribute";
    case kXmlErrBadEndTag: return "Malformed end tag";
    case kXmlErrTagMismatch: return "End tag does not match the open element, or an element is not closed";
    case kXmlErrMultipleRoots: return "Only one top-level element is allowed";
    case kXmlErrNoDocumentElement: return "The document has no document element";
    case kXmlErrTextOutsideRoot: return "Text is not allowed outside the document element";
    case kXmlErrMisplacedDeclaration: return "The XML declaration must be at the start of the document";
    case kXmlErrDuplicateAttribute: return "An attribute is repeated on one element";
    case kXmlErrTooDeep: return "Elements are nested too deeply";
    case kXmlErrEntityDeclaration: return "The document type declaration declares or uses entities";
    case kXmlErrUndefinedEntity: return "Reference to an entity that is not predefined";
    default: return {};
  }
}

namespace {

HRESULT CodeOfStatus(pugi::xml_parse_status status) {
  switch (status) {
    case pugi::status_file_not_found: return kXmlErrNotFound;
    case pugi::status_io_error: return kXmlErrRead;
    case pugi::status_out_of_memory: return kXmlErrOutOfMemory;
    case pugi::status_unrecognized_tag: return kXmlErrBadMarkup;
    case pugi::status_bad_pi: return kXmlErrBadProcessingInstruction;
    case pugi::status_bad_comment: return kXmlErrBadComment;
    case pugi::status_bad_cdata: return kXmlErrBadCData;
    case pugi::status_bad_doctype: return kXmlErrBadDoctype;
    case pugi::status_bad_pcdata: return kXmlErrBadText;
    case pugi::status_bad_start_element: return kXmlErrBadStartTag;
    case pugi::status_bad_attribute: return kXmlErrBadAttribute;
    case pugi::status_bad_end_element: return kXmlErrBadEndTag;
    case pugi::status_end_element_mismatch: return kXmlErrTagMismatch;
    case pugi::status_no_document_element: return kXmlErrNoDocumentElement;
    default: return kXmlErrSyntax;
  }
}

// Offset of the first byte that is not valid UTF-8 or not an XML character
// (controls other than tab, LF, CR; U+FFFE, U+FFFF), npos when all are.
std::size_t FindInvalidCharacter(std::string_view s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return i;
      ++i;
      continue;
    }
    std::size_t len;
    char32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    } else {
      return i;
    }
    if (i + len > n) return i;
    for (std::size_t k = 1; k < len; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return i;
      cp = (cp << 6) | (t & 0x3F);
    }
    const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF) {
      return i;
    }
    i += len;
  }
  return std::string_view::npos;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char a = s[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != prefix[i]) return false;
  }
  return true;
}

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

struct DeclaredEncoding {
  std::string name;     // lower case
  std::size_t offset;   // of the name in the bytes
};

// The encoding named by an XML declaration at the very start of 8-bit text.
std::optional<DeclaredEncoding> FindDeclaredEncoding(std::string_view bytes) {
  if (bytes.size() < 6 || bytes.substr(0, 5) != "<?xml" || !IsXmlSpace(bytes[5])) return std::nullopt;
  const std::size_t end = bytes.find("?>");
  const std::string_view decl = bytes.substr(0, end);
  std::size_t pos = decl.find("encoding");
  if (pos == std::string_view::npos) return std::nullopt;
  pos += 8;
  while (pos < decl.size() && IsXmlSpace(decl[pos])) ++pos;
  if (pos >= decl.size() || decl[pos] != '=') return std::nullopt;
  ++pos;
  while (pos < decl.size() && IsXmlSpace(decl[pos])) ++pos;
  if (pos >= decl.size() || (decl[pos] != '"' && decl[pos] != '\'')) return std::nullopt;
  const char quote = decl[pos++];
  const std::size_t close = decl.find(quote, pos);
  if (close == std::string_view::npos) return std::nullopt;
  return DeclaredEncoding{LowerAscii(decl.substr(pos, close - pos)), pos};
}

struct EntityUse {
  HRESULT code;
  std::size_t offset;
  std::string name;
};

// The first entity the text declares (in its document type declaration) or
// refers to, other than character references and the five predefined
// entities. Runs on text the parser accepted, so comments, CDATA sections,
// processing instructions and the declaration are closed.
std::optional<EntityUse> FindForeignEntity(std::string_view s) {
  const std::size_t n = s.size();
  auto skipPast = [&](std::size_t from, std::string_view end) {
    const std::size_t at = s.find(end, from);
    return at == std::string_view::npos ? n : at + end.size();
  };
  auto nameAt = [&](std::size_t from) {
    std::size_t end = from;
    if (end < n && detail::IsNameStart(static_cast<unsigned char>(s[end]))) {
      while (end < n && detail::IsNameChar(static_cast<unsigned char>(s[end]))) ++end;
    }
    return s.substr(from, end - from);
  };
  std::size_t i = 0;
  while (i < n) {
    const std::string_view rest = s.substr(i);
    if (rest.starts_with("<!--")) {
      i = skipPast(i + 4, "-->");
    } else if (rest.starts_with("<![CDATA[")) {
      i = skipPast(i + 9, "]]>");
    } else if (rest.starts_with("<?")) {
      i = skipPast(i + 2, "?>");
    } else if (rest.starts_with("<!DOCTYPE")) {
      // Its internal subset may declare entities and refer to parameter
      // entities; quoted literals and comments are skipped.
      std::size_t j = i + 9;
      int depth = 0;
      while (j < n) {
        const char c = s[j];
        if (c == '"' || c == '\'') {
          j = skipPast(j + 1, std::string_view(&s[j], 1));
          continue;
        }
        if (depth > 0 && s.substr(j).starts_with("<!--")) {
          j = skipPast(j + 4, "-->");
          continue;
        }
        if (depth > 0 && s.substr(j).starts_with("<!ENTITY")) return EntityUse{kXmlErrEntityDeclaration, j, {}};
        if (depth > 0 && c == '%' && !nameAt(j + 1).empty()) {
          return EntityUse{kXmlErrEntityDeclaration, j, std::string(nameAt(j + 1))};
        }
        if (c == '[') ++depth;
        if (c == ']') --depth;
        ++j;
        if (c == '>' && depth <= 0) break;
      }
      i = j;
    } else if (s[i] == '&') {
      const std::string_view name = nameAt(i + 1);
      const std::size_t after = i + 1 + name.size();
      if (!name.empty() && after < n && s[after] == ';' && name != "amp" && name != "lt" && name != "gt" &&
          name != "quot" && name != "apos") {
        return EntityUse{kXmlErrUndefinedEntity, i, std::string(name)};
      }
      ++i;
    } else {
      ++i;
    }
  }
  return std::nullopt;
}

bool IsWhitespaceOnly(const char* s) {
  for (; *s != '\0'; ++s) {
    if (!IsXmlSpace(*s)) return false;
  }
  return true;
}

bool HasDuplicateAttribute(pugi::xml_node element) {
  pugi::xml_attribute first = element.first_attribute();
  if (!first || !first.next_attribute()) return false;
  std::unordered_set<std::string_view> seen;
  for (pugi::xml_attribute a : element.attributes()) {
    if (!seen.insert(a.name()).second) return true;
  }
  return false;
}

// Byte offset of a parsed node in the text it was parsed from: its name
// (less the '<') for elements, its value for text.
std::size_t OffsetOf(pugi::xml_node n) {
  const ptrdiff_t off = n.offset_debug();
  if (off < 0) return 0;
  auto result = static_cast<std::size_t>(off);
  if (n.type() == pugi::node_element && result > 0) --result;
  return result;
}

struct ResourceRegistry {
  std::mutex mutex;
  std::map<std::string, std::string, std::less<>> texts;
};

ResourceRegistry& Resources() {
  static ResourceRegistry& registry = *new ResourceRegistry;
  return registry;
}

}  // namespace

// ---- resources ----------------------------------------------------------------

void RegisterResource(std::string_view typeAndName, std::string text) {
  ResourceRegistry& r = Resources();
  std::lock_guard lock(r.mutex);
  r.texts.insert_or_assign(std::string(typeAndName), std::move(text));
}

std::optional<std::string> FindResource(std::string_view typeAndName) {
  ResourceRegistry& r = Resources();
  std::lock_guard lock(r.mutex);
  auto it = r.texts.find(typeAndName);
  if (it == r.texts.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> ResourceNameFromUrl(std::string_view url) {
  if (!StartsWithNoCase(url, "res://")) return std::nullopt;
  const std::string_view rest = url.substr(6);
  const std::size_t last = rest.rfind('/');
  if (last == std::string_view::npos || last == 0 || last + 1 == rest.size()) return std::nullopt;
  const std::size_t prev = rest.rfind('/', last - 1);
  const std::size_t typeStart = prev == std::string_view::npos ? 0 : prev + 1;
  if (typeStart == last) return std::nullopt;
  return std::string(rest.substr(typeStart));
}

// ---- document -----------------------------------------------------------------

Document::Document() : doc_(std::make_unique<pugi::xml_document>()) {}
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

void Document::Clear() {
  if (doc_) {
    doc_->reset();
  } else {
    doc_ = std::make_unique<pugi::xml_document>();
  }
  error_ = ParseError();
}

Node Document::AsNode() const {
  if (!doc_) return {};
  return Node(doc_->internal_object(), nullptr);
}

Node Document::DocumentElement() const { return AsNode().DocumentElement(); }

bool Document::Fail(HRESULT code, std::string_view text, std::size_t byteOffset, std::string detail) {
  if (doc_) doc_->reset();
  error_ = ParseError();
  error_.code = code;
  error_.reason = XmlErrorReason(code);
  if (!detail.empty()) error_.reason += ": " + detail;
  error_.url = url_;
  // Lines and positions count characters; CR LF and a lone CR end a line
  // like LF does.
  long line = 1;
  long linePos = 1;
  long filePos = 0;
  const std::size_t end = std::min(byteOffset, text.size());
  for (std::size_t i = 0; i < end; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) == 0x80) continue;  // UTF-8 continuation byte
    ++filePos;
    if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
      ++line;
      linePos = 1;
    } else {
      ++linePos;
    }
  }
  error_.line = line;
  error_.linePos = linePos;
  error_.filePos = filePos;
  return false;
}

bool Document::LoadXml(std::string_view utf8) {
  Clear();
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
  return LoadDecoded(utf8);
}

bool Document::LoadXml(std::u16string_view utf16) {
  Clear();
  if (!utf16.empty() && utf16.front() == u'\xFEFF') utf16.remove_prefix(1);
  const std::string utf8 = tk::Utf16ToUtf8(utf16);
  return LoadDecoded(utf8);
}

bool Document::LoadBytes(std::string_view bytes) {
  Clear();
  auto starts = [&](std::string_view p) { return bytes.substr(0, p.size()) == p; };
  using namespace std::string_view_literals;
  if (starts("\xEF\xBB\xBF"sv)) return LoadDecoded(bytes.substr(3));
  if (starts("\x00\x00\xFE\xFF"sv) || starts("\xFF\xFE\x00\x00"sv)) {
    return Fail(kXmlErrUnsupportedEncoding, {}, 0, "UTF-32");
  }
  int utf16 = 0;  // 1 little endian, 2 big endian
  std::size_t skip = 0;
  if (starts("\xFF\xFE"sv)) {
    utf16 = 1;
    skip = 2;
  } else if (starts("\xFE\xFF"sv)) {
    utf16 = 2;
    skip = 2;
  } else if (starts("<\x00"sv)) {
    utf16 = 1;
  } else if (starts("\x00<"sv)) {
    utf16 = 2;
  }
  if (utf16 != 0) {
    const std::string_view body = bytes.substr(skip);
    if (body.size() % 2 != 0) return Fail(kXmlErrInvalidCharacter, {}, 0, "incomplete UTF-16 character at the end");
    std::u16string units(body.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
      const auto b0 = static_cast<unsigned char>(body[2 * i]);
      const auto b1 = static_cast<unsigned char>(body[2 * i + 1]);
      units[i] = static_cast<char16_t>(utf16 == 1 ? (b0 | (b1 << 8)) : ((b0 << 8) | b1));
    }
    return LoadDecoded(tk::Utf16ToUtf8(units));
  }

  const std::optional<DeclaredEncoding> enc = FindDeclaredEncoding(bytes);
  if (!enc || enc->name == "utf-8" || enc->name == "us-ascii") return LoadDecoded(bytes);
  if (enc->name == "iso-8859-1" || enc->name == "windows-1252" || enc->name == "latin1" ||
      enc->name == "cp1252") {
    return LoadDecoded(tk::Cp1252ToUtf8(bytes));
  }
  if (enc->name == "utf-16" || enc->name == "ucs-2") {
    return Fail(kXmlErrUnsupportedEncoding, bytes, enc->offset, "UTF-16 declared for 8-bit text");
  }
  return Fail(kXmlErrUnsupportedEncoding, bytes, enc->offset, "'" + enc->name + "'");
}

bool Document::LoadResource(std::string_view typeAndName) {
  Clear();
  std::optional<std::string> text = FindResource(typeAndName);
  if (!text) return Fail(kXmlErrNotFound, {}, 0, std::string(typeAndName));
  return LoadBytes(*text);
}

bool Document::Load(const std::string& pathOrUrl) {
  Clear();
  url_ = pathOrUrl;
  bool ok = false;
  if (StartsWithNoCase(pathOrUrl, "res://")) {
    std::optional<std::string> name = ResourceNameFromUrl(pathOrUrl);
    ok = name ? LoadResource(*name) : Fail(kXmlErrNotFound, {}, 0, pathOrUrl);
  } else if (const std::size_t scheme = pathOrUrl.find("://");
             scheme != std::string::npos && scheme > 0 &&
             std::all_of(pathOrUrl.begin(), pathOrUrl.begin() + static_cast<std::ptrdiff_t>(scheme), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '+' || c == '-' || c == '.';
             })) {
    ok = Fail(kXmlErrUnsupportedUrl, {}, 0, pathOrUrl);
  } else {
    std::error_code ec;
    if (!std::filesystem::exists(pathOrUrl, ec)) {
      ok = Fail(kXmlErrNotFound, {}, 0, pathOrUrl);
    } else {
      std::string why;
      std::optional<std::string> bytes = tk::ReadWholeFile(pathOrUrl, &why);
      ok = bytes ? LoadBytes(*bytes) : Fail(kXmlErrRead, {}, 0, why.empty() ? pathOrUrl : why);
    }
  }
  url_.clear();
  return ok;
}

bool Document::LoadDecoded(std::string_view text) {
  if (!doc_) doc_ = std::make_unique<pugi::xml_document>();
  if (const std::size_t bad = FindInvalidCharacter(text); bad != std::string_view::npos) {
    return Fail(kXmlErrInvalidCharacter, text, bad);
  }
  // Fragment mode keeps top-level text so that it can be refused below;
  // document type declarations are skipped, never interpreted (one that
  // declares entities is refused below).
  unsigned flags = pugi::parse_default | pugi::parse_comments | pugi::parse_pi | pugi::parse_declaration |
                   pugi::parse_fragment;
  if (preserveWhitespace_) flags |= pugi::parse_ws_pcdata;
  const pugi::xml_parse_result result = doc_->load_buffer(text.data(), text.size(), flags, pugi::encoding_utf8);
  if (!result) {
    return Fail(CodeOfStatus(result.status), text, static_cast<std::size_t>(std::max<ptrdiff_t>(result.offset, 0)));
  }
  // Entities other than the predefined ones would either be expanded (and
  // reach files or grow without bound) or read as something the writer did
  // not mean: such documents are refused.
  if (const std::optional<EntityUse> entity = FindForeignEntity(text)) {
    return Fail(entity->code, text, entity->offset, entity->name);
  }

  // Top level: an optional leading declaration, exactly one element, no text.
  std::vector<pugi::xml_node> blanks;
  pugi::xml_node root;
  for (pugi::xml_node c : doc_->children()) {
    switch (c.type()) {
      case pugi::node_declaration:
        if (c != doc_->first_child()) return Fail(kXmlErrMisplacedDeclaration, text, OffsetOf(c));
        break;
      case pugi::node_pcdata:
        if (!IsWhitespaceOnly(c.value())) {
          std::size_t at = OffsetOf(c);
          while (at < text.size() && IsXmlSpace(text[at])) ++at;
          return Fail(kXmlErrTextOutsideRoot, text, at);
        }
        blanks.push_back(c);
        break;
      case pugi::node_cdata: return Fail(kXmlErrTextOutsideRoot, text, OffsetOf(c));
      case pugi::node_element:
        if (root) return Fail(kXmlErrMultipleRoots, text, OffsetOf(c));
        root = c;
        break;
      default: break;
    }
  }
  if (!root) return Fail(kXmlErrNoDocumentElement, text, text.size());

  // Nesting depth and repeated attributes. Offsets are only meaningful
  // before the tree is changed, so this runs before the blanks go.
  if (HasDuplicateAttribute(root)) return Fail(kXmlErrDuplicateAttribute, text, OffsetOf(root));
  pugi::xml_node bad;
  HRESULT badCode = 0;
  WalkDescendants(root, [&](pugi::xml_node n, int depth) {
    if (bad) return false;
    if (n.type() != pugi::node_element) return true;
    if (depth + 1 > kMaxNestingDepth) {
      bad = n;
      badCode = kXmlErrTooDeep;
    } else if (HasDuplicateAttribute(n)) {
      bad = n;
      badCode = kXmlErrDuplicateAttribute;
    }
    return !bad;
  });
  if (bad) return Fail(badCode, text, OffsetOf(bad));

  for (pugi::xml_node b : blanks) doc_->remove_child(b);
  return true;
}

std::string Document::Save(const SaveOptions& options) const {
  std::string out;
  if (options.declaration) {
    out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    if (options.indent) out += '\n';
  }
  if (!doc_) return out;
  detail::StringWriter w;
  const unsigned flags = options.indent ? pugi::format_indent : pugi::format_raw;
  for (pugi::xml_node c : doc_->children()) {
    if (c.type() == pugi::node_declaration) continue;
    c.print(w, "\t", flags, pugi::encoding_utf8);
  }
  out += w.out;
  return out;
}

bool Document::SaveFile(const std::string& path, const SaveOptions& options, std::string* error) const {
  return tk::WriteFileAtomically(path, Save(options), error);
}

}  // namespace tk::xml
