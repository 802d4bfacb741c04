// Declaration source text:
//   VAR_INPUT | VAR_OUTPUT | VAR_IN_OUT | VAR | VAR_TEMP  items  END_VAR
//   item  := name [ { attr := 'value' ; ... } ] : type [ := initial ] ; [ // comment ]
//   type  := elementary | STRING [ [n] ] | UDT n
//          | ARRAY [ lo .. hi { , lo .. hi } ] OF type
//          | STRUCT items END_STRUCT
// A "//" comment on the line of an item's ";" (of a STRUCT: of its keyword)
// is the item's comment; other comments and "(* *)" are skipped.
#include <cctype>
#include <set>

#include "host/blkcomp/decl.h"

namespace tk::blkcomp {

namespace {

// Longest item name accepted, in bytes. Attribute names are read by SysAttrs without this limit.
constexpr size_t kMaxName = 79;
// Bounds the recursion between Type, Items and Item. STRUCT and ARRAY each cost a level, so an
// ARRAY OF STRUCT at the top puts its members at depth 2.
constexpr int kMaxTypeNesting = 16;

// Recursive descent in one pass, with p_ as the only cursor. The result is a flat list: a head
// item goes in first, then its element or members, and a STRUCT is closed by an END item. The
// small readers (Word, Keyword, Punct, Integer) just return false, leaving the caller free to try
// something else; the grammar methods record the error through Fail. Error state and top-level
// names are not reset, so one object serves one Run.
class Parser {
 public:
  explicit Parser(std::string_view text) : t_(text) {}

  // Layout runs only on a completely parsed list. After an error the partial Decl is destroyed and
  // null returned; errorPosition is written only in that case.
  std::unique_ptr<Decl> Run(size_t* errorPosition) {
    auto decl = std::make_unique<Decl>();
    decl_ = decl.get();
    bool ok = ParseAll();
    if (!ok) {
      if (errorPosition) *errorPosition = errorPos_;
      return nullptr;
    }
    decl->Layout();
    return decl;
  }

 private:
  // The first failure wins, so outer levels may call this again without moving the reported
  // position. Callers that have read past the offending word put p_ back on it first.
  bool Fail() {
    if (!failed_) errorPos_ = p_;
    failed_ = true;
    return false;
  }

  void SkipSpace() {
    while (p_ < t_.size()) {
      char c = t_[p_];
      if (std::isspace(static_cast<unsigned char>(c))) {
        ++p_;
      } else if (t_.compare(p_, 2, "//") == 0) {
        while (p_ < t_.size() && t_[p_] != '\n') ++p_;
      } else if (t_.compare(p_, 2, "(*") == 0) {
        // Comments do not nest: the first "*)" ends one. An unclosed comment swallows the rest of
        // the text.
        size_t e = t_.find("*)", p_ + 2);
        p_ = e == std::string_view::npos ? t_.size() : e + 2;
      } else {
        break;
      }
    }
  }

  // A "//" comment on the rest of the current line, else empty.
  std::string LineComment() {
    // Works from p_ without SkipSpace, which would discard the very comment wanted here. It must
    // therefore be called directly after the ";" or keyword, before any other reader.
    size_t q = p_;
    while (q < t_.size() && (t_[q] == ' ' || t_[q] == '\t')) ++q;
    if (t_.compare(q, 2, "//") != 0) return {};
    q += 2;
    size_t e = q;
    while (e < t_.size() && t_[e] != '\n' && t_[e] != '\r') ++e;
    std::string_view c = t_.substr(q, e - q);
    while (!c.empty() && (c.front() == ' ' || c.front() == '\t')) c.remove_prefix(1);
    while (!c.empty() && (c.back() == ' ' || c.back() == '\t')) c.remove_suffix(1);
    p_ = e;
    return std::string(c);
  }

  // Moves p_ over blanks and comments but not over the word, so on success p_ stands on its first
  // character. The view points into t_.
  bool PeekWord(std::string_view* word) {
    SkipSpace();
    size_t q = p_;
    if (q >= t_.size() || !(std::isalpha(static_cast<unsigned char>(t_[q])) || t_[q] == '_')) return false;
    while (q < t_.size() && (std::isalnum(static_cast<unsigned char>(t_[q])) || t_[q] == '_')) ++q;
    *word = t_.substr(p_, q - p_);
    return true;
  }
  bool Word(std::string_view* word) {
    if (!PeekWord(word)) return false;
    p_ += word->size();
    return true;
  }
  bool Keyword(std::string_view kw) {
    std::string_view w;
    if (PeekWord(&w) && EqualsNoCase(w, kw)) {
      p_ += w.size();
      return true;
    }
    return false;
  }
  bool Punct(std::string_view s) {
    SkipSpace();
    if (t_.compare(p_, s.size(), s) == 0) {
      p_ += s.size();
      return true;
    }
    return false;
  }
  // On failure p_ stays before the sign or digits. Reading stops at the first non-digit, so
  // "-12..3" gives -12 and leaves ".." for Punct.
  bool Integer(long* out) {
    SkipSpace();
    size_t q = p_;
    bool neg = false;
    if (q < t_.size() && (t_[q] == '-' || t_[q] == '+')) neg = t_[q++] == '-';
    size_t d = q;
    long v = 0;
    while (q < t_.size() && std::isdigit(static_cast<unsigned char>(t_[q]))) {
      v = v * 10 + (t_[q] - '0');
      // Checked after each digit, so v cannot overflow however many digits follow.
      if (v > 1000000) return false;
      ++q;
    }
    if (q == d) return false;
    p_ = q;
    *out = neg ? -v : v;
    return true;
  }

  bool ParseAll() {
    SkipSpace();
    while (p_ < t_.size()) {
      std::string_view w;
      if (!Word(&w)) return Fail();
      std::string u = Upper(w);
      uint8_t section;
      if (u == "VAR_INPUT") section = BC_SECTION_IN;
      else if (u == "VAR_OUTPUT") section = BC_SECTION_OUT;
      else if (u == "VAR_IN_OUT") section = BC_SECTION_IN_OUT;
      else if (u == "VAR") section = BC_SECTION_STAT;
      else if (u == "VAR_TEMP") section = BC_SECTION_TEMP;
      else {
        // Word leaves p_ right behind the word, so this puts the error position on its start.
        p_ -= w.size();
        return Fail();
      }
      if (!Items(section, 0, "END_VAR")) return false;
      SkipSpace();
    }
    return true;
  }

  // Items up to the closing keyword (consumed, with an optional ";" after
  // END_STRUCT). Names are unique in one scope.
  bool Items(uint8_t section, int depth, std::string_view closing) {
    std::set<std::string> names;
    for (;;) {
      std::string_view w;
      // Text that ends before the closing keyword fails here.
      if (!PeekWord(&w)) return Fail();
      if (EqualsNoCase(w, closing)) {
        p_ += w.size();
        return true;
      }
      if (depth == 0) {
        std::string u = Upper(w);
        if (u == "END_STRUCT" || u.rfind("VAR", 0) == 0) return Fail();
      }
      // Top-level names share one set for the whole parse, so a name used in VAR_INPUT cannot come
      // back in VAR. Each STRUCT gets its own set. Upper makes "Speed" and "SPEED" duplicates.
      std::set<std::string>& scope = depth == 0 ? topNames_ : names;
      if (!scope.insert(Upper(w)).second) return Fail();
      if (!Item(section, depth)) return false;
    }
  }

  bool Item(uint8_t section, int depth) {
    std::string_view name;
    size_t namePos = p_;
    if (!Word(&name) || name.size() > kMaxName) {
      p_ = namePos;
      SkipSpace();
      return Fail();
    }
    DeclItem item;
    item.section = section;
    item.name = std::string(name);
    if (Punct("{") && !SysAttrs(&item)) return false;
    if (!Punct(":")) return Fail();
    // Type appends further items, so the item is addressed by index from here on; a reference need
    // not survive the list growing.
    size_t index = decl_->items.size();
    decl_->items.push_back(item);
    if (!Type(index, section, depth)) return false;
    if (Punct(":=")) {
      if (!InitValue(index)) return false;
    }
    // Required after END_STRUCT as well, since Items consumes only the keyword.
    if (!Punct(";")) return Fail();
    std::string comment = LineComment();
    // A comment already taken at the STRUCT keyword is kept; one behind the final ";" is used only
    // when there was none.
    if (!comment.empty() && decl_->items[index].comment.empty()) decl_->items[index].comment = comment;
    return true;
  }

  // Entered with "{" consumed; "{}" is accepted. A value runs to the next quote with no escapes,
  // and the ";" may be left out before "}".
  bool SysAttrs(DeclItem* item) {
    for (;;) {
      if (Punct("}")) return true;
      std::string_view n;
      if (!Word(&n)) return Fail();
      if (!Punct(":=")) return Fail();
      SkipSpace();
      if (p_ >= t_.size() || t_[p_] != '\'') return Fail();
      size_t e = t_.find('\'', p_ + 1);
      if (e == std::string_view::npos) return Fail();
      item->sysAttrs.emplace_back(std::string(n), std::string(t_.substr(p_ + 1, e - p_ - 1)));
      p_ = e + 1;
      if (!Punct(";") && !(SkipSpace(), p_ < t_.size() && t_[p_] == '}')) return Fail();
    }
  }

  // The type of the item at index (already in the list); appends element
  // and member items behind it.
  bool Type(size_t index, uint8_t section, int depth) {
    if (depth > kMaxTypeNesting) return Fail();
    std::string_view w;
    size_t typePos = p_;
    if (!Word(&w)) return Fail();
    std::string u = Upper(w);
    if (u == "STRUCT") {
      decl_->items[index].type = BC_TYPE_STRUCT;
      // Must be read before Items, whose first SkipSpace would drop it.
      std::string comment = LineComment();
      // The comment of ARRAY [..] OF STRUCT belongs to the array.
      size_t owner = (decl_->items[index].name.empty() && index > 0) ? index - 1 : index;
      // Parsed items have a name, so an empty one marks an array element, whose head is the item
      // just before it.
      decl_->items[owner].comment = comment;
      if (!Items(section, depth + 1, "END_STRUCT")) return false;
      DeclItem end;
      end.kind = BC_ITEM_END;
      end.section = section;
      end.type = BC_TYPE_STRUCT;
      decl_->items.push_back(end);
      return true;
    }
    if (u == "ARRAY") {
      DeclItem& a = decl_->items[index];
      a.type = BC_TYPE_ARRAY;
      if (!Punct("[")) return Fail();
      std::vector<Bounds> dims;
      do {
        long lo, hi;
        if (!Integer(&lo) || !Punct("..") || !Integer(&hi)) return Fail();
        // Bounds must fit a signed 16-bit number, and a seventh dimension is refused. Equal bounds
        // are allowed and mean one element.
        if (lo > hi || lo < -32768 || hi > 32767 || dims.size() >= 6) return Fail();
        dims.push_back(Bounds{static_cast<int>(lo), static_cast<int>(hi)});
      } while (Punct(","));
      if (!Punct("]") || !Keyword("OF")) return Fail();
      decl_->items[index].dims = std::move(dims);
      // The unnamed element goes directly behind the head; InitValue relies on finding it at index
      // + 1.
      size_t elem = decl_->items.size();
      DeclItem e;
      e.section = section;
      decl_->items.push_back(e);
      size_t before = p_;
      std::string_view ew;
      if (PeekWord(&ew) && EqualsNoCase(ew, "ARRAY")) {
        p_ = before;
        return Fail();  // arrays of arrays are written with several dimensions
      }
      return Type(elem, section, depth + 1);
    }
    if (u == "STRING") {
      DeclItem& s = decl_->items[index];
      s.type = BC_TYPE_STRING;
      // For strings typeNumber holds the length: 254 when none is given, 20 for STRING[20].
      s.typeNumber = 254;
      if (Punct("[")) {
        long n;
        SkipSpace();
        size_t at = p_;
        if (!Integer(&n) || n < 1 || n > 254) {
          p_ = at;
          return Fail();
        }
        if (!Punct("]")) return Fail();
        decl_->items[index].typeNumber = static_cast<uint16_t>(n);
      }
      return true;
    }
    if (u.rfind("UDT", 0) == 0) {
      long n = -1;
      // Both "UDT5" and "UDT 5" are accepted. The limit of five digits keeps stol in range; 99999
      // gets through it and is refused by the check below.
      if (u.size() > 3) {
        std::string digits = u.substr(3);
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 5) {
          p_ = typePos;
          SkipSpace();
          return Fail();
        }
        n = std::stol(digits);
      } else if (!Integer(&n)) {
        return Fail();
      }
      if (n < 0 || n > 65535) return Fail();
      decl_->items[index].type = BC_TYPE_UDT;
      decl_->items[index].typeNumber = static_cast<uint16_t>(n);
      // Only the number is recorded; no member items are added for the UDT here.
      decl_->items[index].unresolved = true;
      return true;
    }
    bool sfb = u.rfind("SFB", 0) == 0;
    if ((sfb || u.rfind("FB", 0) == 0) && TypeFromName(u) == std::nullopt) {
      // A multiple instance of a function block: a static of the interface.
      size_t skip = sfb ? 3 : 2;
      long n = -1;
      if (u.size() > skip) {
        std::string digits = u.substr(skip);
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 5) {
          p_ = typePos;
          SkipSpace();
          return Fail();
        }
        n = std::stol(digits);
      } else if (!Integer(&n)) {
        return Fail();
      }
      // The depth test keeps instances out of STRUCT members and array elements. Number 0 is
      // refused here, though a UDT may have it.
      if (n < 1 || n > 65535 || section != BC_SECTION_STAT || depth != 0) {
        p_ = typePos;
        SkipSpace();
        return Fail();
      }
      DeclItem& it = decl_->items[index];
      it.type = sfb ? BC_TYPE_SFB : BC_TYPE_BLOCK_FB;
      it.typeNumber = static_cast<uint16_t>(n);
      it.instance = true;
      it.unresolved = true;
      return true;
    }
    std::optional<uint8_t> type = TypeFromName(u);
    if (!type || *type == BC_TYPE_ARRAY || *type == BC_TYPE_STRUCT) {
      p_ = typePos;
      SkipSpace();
      return Fail();
    }
    decl_->items[index].type = *type;
    return true;
  }

  // One value text up to "," ";" or ")" outside quotes.
  bool ValueText(std::string* out) {
    SkipSpace();
    size_t q = p_;
    bool quoted = false;
    while (q < t_.size()) {
      char c = t_[q];
      if (c == '\'') {
        quoted = !quoted;
      } else if (!quoted && (c == ',' || c == ';' || c == ')' || c == '\n' || c == '\r')) {
        break;
      } else if (quoted && c == '$' && q + 1 < t_.size()) {
        // Inside quotes "$" takes the next character with it, so the quote in 'a$'b' does not end
        // the text.
        ++q;
      }
      ++q;
    }
    std::string_view v = t_.substr(p_, q - p_);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    if (v.empty() || quoted) return Fail();
    *out = std::string(v);
    p_ = q;
    return true;
  }

  bool InitValue(size_t index) {
    DeclItem& it = decl_->items[index];
    if (it.type == BC_TYPE_STRUCT || it.type == BC_TYPE_UDT || it.instance) {
      SkipSpace();
      return Fail();
    }
    if (it.type == BC_TYPE_ARRAY) {
      size_t elem = index + 1;
      if (elem >= decl_->items.size()) return Fail();
      uint8_t et = decl_->items[elem].type;
      uint16_t en = decl_->items[elem].typeNumber;
      if (!IsElementary(et) && et != BC_TYPE_STRING) return Fail();
      std::vector<InitEntry> entries;
      do {
        InitEntry e;
        // Repetition: n(value)
        SkipSpace();
        size_t save = p_;
        long rep;
        // "3(0)" is three times 0. For "1.5" Integer reads the 1 but no "(" follows, so p_ goes
        // back to save and ValueText reads the whole value.
        if (Integer(&rep) && Punct("(")) {
          if (rep < 1 || rep > 65535) return Fail();
          e.repeat = static_cast<uint16_t>(rep);
          if (!ValueText(&e.text) || !Punct(")")) return Fail();
        } else {
          p_ = save;
          if (!ValueText(&e.text)) return Fail();
        }
        size_t at = p_;
        if (!ParseInitValue(et, en, e.text, &e.value)) {
          p_ = at - e.text.size();
          return Fail();
        }
        entries.push_back(std::move(e));
      } while (Punct(","));
      decl_->items[index].arrayInit = std::move(entries);
      return true;
    }
    std::string text;
    if (!ValueText(&text)) return Fail();
    uint32_t v;
    if (!ParseInitValue(it.type, it.typeNumber, text, &v)) {
      p_ -= text.size();
      return Fail();
    }
    DeclItem& again = decl_->items[index];
    again.initText = text;
    // The 32 bits are kept as they are: 0xFFFFFFFF is stored as -1.
    again.value = static_cast<int32_t>(v);
    return true;
  }

  // Not owned: the source text must outlive the parser. Names, comments and values are copied into
  // the items.
  std::string_view t_;
  size_t p_ = 0;
  size_t errorPos_ = 0;
  bool failed_ = false;
  Decl* decl_ = nullptr;
  std::set<std::string> topNames_;
};

}  // namespace

// The error position is a byte offset into text. Empty text, or text holding only comments, gives
// a Decl without items, not null.
std::unique_ptr<Decl> ParseDeclSource(std::string_view text, size_t* errorPosition) {
  Parser parser(text);
  return parser.Run(errorPosition);
}

}  // namespace tk::blkcomp
