/*
 * Turns a condition written as text into records of operation and operand, and converts such
 * records to and from the C array form. Read runs Scan over the text and Parser over the tokens,
 * giving a Node tree with contacts and comparators as leaves. FirstBad stops the conversion at an
 * element without a statement form; otherwise Writer flattens the tree into LogicLines, from which
 * ConditionStatements builds the records. CondNetworkSize shares the reading step but only counts
 * elements. The tree has to outlive the lines and the index table, because both point into it.
 */
#include "front/cond_statements.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "front/message_numbers.h"
#include "front/tq_error.h"
#include "platform/base/codepage.h"

namespace {

// Bounds the recursion between Expression and Primary, so that deeply nested text fails instead of
// exhausting the stack.
constexpr size_t kMaxNesting = 128;
constexpr size_t kOperationMax = sizeof(gc_statement::operation) - 1;  // 14
constexpr size_t kOperandMax = sizeof(gc_statement::operand) - 1;      // 255

// Three blocks of six, one per type letter, each in the same order. The position is the offset
// from kCondElemFirstComparator, so moving an entry changes its code, and CondComparatorCode
// counts on the blocks of six.
constexpr std::array<const char*, 18> kComparators = {">I", "<I", "<>I", "==I", ">=I", "<=I",
                                                      ">R", "<R", "<>R", "==R", ">=R", "<=R",
                                                      ">D", "<D", "<>D", "==D", ">=D", "<=D"};

// ---- the network read from the expression ---------------------------------

struct Node {
  enum class Kind { kContact, kNegContact, kCompare, kAnd, kOr, kBad };
  Kind kind = Kind::kContact;
  std::string first;   // contact operand, comparator input 1
  std::string second;  // comparator input 2
  int32_t code = 0;    // comparator code, or the code of an element that cannot be converted
  int32_t id = 0;      // element identifier ("@n"), 0 when the text gives none
  std::vector<Node> kids;
};

// kOther covers '/', ':=' and a single '='. No grammar rule takes it, so outside a group passed
// over by SkipGroup it makes the parse fail.
enum class Tok { kEnd, kAnd, kOr, kXor, kNot, kOpen, kClose, kComma, kCmp, kId, kOperand, kKeyword, kOther };

struct Token {
  Tok kind = Tok::kEnd;
  std::string text;
  int32_t id = 0;
};

// Signs belong to a word, so a-b is one operand and not a subtraction. Bytes from 0x80 on let the
// non-ASCII characters of UTF-8 names through.
bool IsWordChar(unsigned char c) {
  return std::isalnum(c) || c == '%' || c == '+' || c == '-' || c == '?' || c == '[' || c == ']' ||
         c == '_' || c >= 0x80;
}

std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

// The scanner of the expression; false on a character that starts no token.
bool Scan(std::string_view s, std::vector<Token>* out) {
  size_t i = 0;
  // Reading past the end yields 0, which continues no token, so the lookaheads below need no
  // bounds checks of their own.
  auto at = [&](size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0; };
  while (i < s.size()) {
    const unsigned char c = at(i);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    switch (c) {
      case '&':
        out->push_back({Tok::kAnd, {}, 0});
        ++i;
        continue;
      case '|':
        out->push_back({Tok::kOr, {}, 0});
        ++i;
        continue;
      case '^':
        out->push_back({Tok::kXor, {}, 0});
        ++i;
        continue;
      case '!':
        out->push_back({Tok::kNot, {}, 0});
        ++i;
        continue;
      case '(':
        out->push_back({Tok::kOpen, {}, 0});
        ++i;
        continue;
      case ')':
        out->push_back({Tok::kClose, {}, 0});
        ++i;
        continue;
      case ',':
        out->push_back({Tok::kComma, {}, 0});
        ++i;
        continue;
      case '/':
        out->push_back({Tok::kOther, "/", 0});
        ++i;
        continue;
      default:
        break;
    }
    if (c == '@') {
      size_t k = i + 1;
      const bool negative = at(k) == '-';
      if (negative) ++k;
      if (!std::isdigit(at(k))) return false;
      int64_t value = 0;
      for (; std::isdigit(at(k)); ++k) {
        value = value * 10 + (at(k) - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however many digits
        // follow.
        if (value > 2147483647) return false;
      }
      out->push_back({Tok::kId, {}, static_cast<int32_t>(negative ? -value : value)});
      i = k;
      continue;
    }
    if (c == ':' && at(i + 1) == '=') {
      out->push_back({Tok::kOther, ":=", 0});
      i += 2;
      continue;
    }
    if (c == '=' || c == '<' || c == '>') {
      size_t k = i + 1;
      if ((c == '=' && at(k) == '=') || (c == '<' && (at(k) == '=' || at(k) == '>')) ||
          (c == '>' && at(k) == '='))
        ++k;
      if (c == '=' && k == i + 1) {
        out->push_back({Tok::kOther, "=", 0});  // a coil kind
        i = k;
        continue;
      }
      if (at(k) == 'I' || at(k) == 'R' || at(k) == 'D' || at(k) == 'X') ++k;
      out->push_back({Tok::kCmp, std::string(s.substr(i, k - i)), 0});
      i = k;
      continue;
    }
    if (c == '#' && at(i + 1) == '"') {  // #"..."#: the text between the marks
      const size_t end = s.find("\"#", i + 2);
      if (end == std::string_view::npos) return false;
      // This form gives an operand even when the text spells a keyword such as AND.
      out->push_back({Tok::kOperand, std::string(s.substr(i + 2, end - i - 2)), 0});
      i = end + 2;
      continue;
    }
    if (!(IsWordChar(c) || c == '.' || c == '"' || c == '#' || c == ':')) return false;
    const size_t start = i;
    while (i < s.size()) {
      const unsigned char d = at(i);
      if (IsWordChar(d) || d == '.' || d == '#' || d == ':') {
        // The := has to stay outside the word to be scanned as a token of its own; a colon
        // elsewhere belongs to the word.
        if (d == ':' && at(i + 1) == '=') break;
        ++i;
      } else if (d == '"') {
        // A quoted part is taken whole with its quotes, blanks and operators included, so "A B".C
        // is one operand.
        const size_t close = s.find('"', i + 1);
        if (close == std::string_view::npos) return false;
        i = close + 1;
      } else {
        break;
      }
    }
    std::string word(s.substr(start, i - start));
    const std::string up = Upper(word);
    if (up == "AND")
      out->push_back({Tok::kAnd, {}, 0});
    else if (up == "OR")
      out->push_back({Tok::kOr, {}, 0});
    else if (up == "XOR")
      out->push_back({Tok::kXor, {}, 0});
    else if (up == "NOT")
      out->push_back({Tok::kNot, {}, 0});
    else if (up == "COMPARE" || up == "EDGE" || up == "MIDLINE" || up == "FUNCTION" || up == "COIL")
      out->push_back({Tok::kKeyword, up, 0});
    else
      out->push_back({Tok::kOperand, std::move(word), 0});
  }
  // The parser stops on this end token, and Read recognises a blank text by a list of exactly one
  // token.
  out->push_back({Tok::kEnd, {}, 0});
  return true;
}

// Reads the expression into a tree: AND binds tighter than XOR, XOR tighter
// than OR. Forms that cannot be converted become kBad nodes, so that the
// element count still sees them; a text that is no expression fails.
class Parser {
 public:
  // Keeps a reference, so the token list must outlive the parser. It must hold at least the end
  // token, because positions are clamped to size() - 1 and Take stays on the last token.
  explicit Parser(const std::vector<Token>& tokens) : t_(tokens) {}

  bool Parse(Node* root) {
    if (Kind() == Tok::kEnd) return false;
    if (!Expression(root, 0) || Kind() != Tok::kEnd) return false;
    return true;
  }

 private:
  Tok Kind(size_t ahead = 0) const { return t_[std::min(i_ + ahead, t_.size() - 1)].kind; }
  const Token& Take() {
    const Token& t = t_[std::min(i_, t_.size() - 1)];
    if (i_ < t_.size() - 1) ++i_;
    return t;
  }
  int32_t OptionalId() { return Kind() == Tok::kId ? Take().id : 0; }
  static int Precedence(Tok t) { return t == Tok::kAnd ? 3 : t == Tok::kXor ? 2 : t == Tok::kOr ? 1 : 0; }

  // Merges the two sides of one operator. A side of the same kind is dissolved into the new node,
  // so a AND b AND c is one node with three kids and no AND sits directly in an AND; Writer
  // depends on that. XOR becomes a bad node that keeps both sides for counting.
  static Node Join(Tok op, Node left, Node right) {
    if (op == Tok::kXor) {
      Node bad;
      bad.kind = Node::Kind::kBad;
      bad.code = kCondElemXor;
      bad.kids.push_back(std::move(left));
      bad.kids.push_back(std::move(right));
      return bad;
    }
    const Node::Kind kind = op == Tok::kAnd ? Node::Kind::kAnd : Node::Kind::kOr;
    Node joined;
    joined.kind = kind;
    for (Node* part : {&left, &right}) {
      if (part->kind == kind)
        for (Node& k : part->kids) joined.kids.push_back(std::move(k));
      else
        joined.kids.push_back(std::move(*part));
    }
    return joined;
  }

  // Parses by operator precedence with two stacks; values holds one entry more than ops at the
  // start of each round. In a OR b AND c the OR waits, because AND binds tighter (3 against 1),
  // and at the end b AND c is joined before the OR. A token that is no operator has precedence 0,
  // which joins all that waits and ends the loop, leaving that token to the caller.
  bool Expression(Node* out, size_t depth) {
    if (depth > kMaxNesting) return false;
    std::vector<Node> values;
    std::vector<Tok> ops;
    Node first;
    if (!Primary(&first, depth)) return false;
    values.push_back(std::move(first));
    for (;;) {
      const Tok next = Kind();
      const int p = Precedence(next);
      while (!ops.empty() && (p == 0 || Precedence(ops.back()) >= p)) {
        Node right = std::move(values.back());
        values.pop_back();
        values.back() = Join(ops.back(), std::move(values.back()), std::move(right));
        ops.pop_back();
      }
      if (p == 0) break;
      ops.push_back(Take().kind);
      Node term;
      if (!Primary(&term, depth)) return false;
      values.push_back(std::move(term));
    }
    *out = std::move(values.front());
    return true;
  }

  // Skips a parenthesised group (the opening parenthesis is next).
  bool SkipGroup() {
    if (Kind() != Tok::kOpen) return false;
    size_t level = 0;
    // The first token taken is the opening parenthesis, which brings the level to 1 before the
    // condition is tested. The contents are only balanced, not parsed, and a text that ends inside
    // the group fails.
    do {
      const Tok k = Take().kind;
      if (k == Tok::kEnd) return false;
      if (k == Tok::kOpen) ++level;
      if (k == Tok::kClose) --level;
    } while (level > 0);
    return true;
  }

  // An identifier after the operand is consumed even when id is null, so that it does not stand in
  // the way of the next token.
  bool Operand(std::string* text, int32_t* id) {
    if (Kind() != Tok::kOperand) return false;
    *text = Take().text;
    const int32_t own = OptionalId();
    if (id) *id = own;
    return true;
  }

  bool Primary(Node* out, size_t depth) {
    switch (Kind()) {
      case Tok::kOpen: {
        Take();
        if (!Expression(out, depth + 1) || Kind() != Tok::kClose) return false;
        Take();
        return true;
      }
      case Tok::kNot: {
        Take();
        // Only a single operand can be negated as a contact. NOT before a group becomes a bad node
        // that keeps the inner expression, so NOT (a AND b) counts as three elements.
        if (Kind() == Tok::kOperand) {
          out->kind = Node::Kind::kNegContact;
          return Operand(&out->first, &out->id);
        }
        if (Kind() != Tok::kOpen) return false;
        Take();
        out->kind = Node::Kind::kBad;
        out->code = kCondElemNot;
        if (Kind() != Tok::kClose) {
          Node inner;
          if (!Expression(&inner, depth + 1)) return false;
          out->kids.push_back(std::move(inner));
        }
        if (Kind() != Tok::kClose) return false;
        Take();
        return true;
      }
      case Tok::kKeyword: {
        const std::string word = Take().text;
        if (word == "COMPARE") {
          // COMPARE ( comparator , operand , operand ) [id]
          if (Kind() != Tok::kOpen || Kind(1) != Tok::kCmp) return false;
          Take();
          out->kind = Node::Kind::kCompare;
          out->code = CondComparatorCode(Upper(Take().text));
          if (Kind() != Tok::kComma) return false;
          Take();
          if (!Operand(&out->first, nullptr) || Kind() != Tok::kComma) return false;
          Take();
          if (!Operand(&out->second, nullptr) || Kind() != Tok::kClose) return false;
          Take();
          // Only the identifier after the closing parenthesis is kept; those behind the two inputs
          // are read and dropped.
          out->id = OptionalId();
          return true;
        }
        out->kind = Node::Kind::kBad;
        // The contents of the group are skipped, so the element counts as one whatever it
        // encloses, and the code tells the error report its kind.
        out->code = word == "EDGE"       ? kCondElemEdge
                    : word == "MIDLINE"  ? kCondElemMidline
                    : word == "FUNCTION" ? kCondElemBox
                                         : kCondElemCoil;
        if (!SkipGroup()) return false;
        out->id = OptionalId();
        return true;
      }
      case Tok::kOperand: {
        std::string operand;
        int32_t id = 0;
        Operand(&operand, &id);
        // A comparator after the operand makes that operand the first input. The identifier is
        // then the one behind the comparator, and one written after the first operand is not used.
        if (Kind() == Tok::kCmp) {
          // operand comparator [id] operand
          out->kind = Node::Kind::kCompare;
          out->code = CondComparatorCode(Upper(Take().text));
          out->id = OptionalId();
          out->first = std::move(operand);
          return Operand(&out->second, nullptr);
        }
        out->kind = Node::Kind::kContact;
        out->first = std::move(operand);
        out->id = id;
        return true;
      }
      default:
        return false;
    }
  }

  const std::vector<Token>& t_;
  size_t i_ = 0;
};

// The elements of the network (contacts, comparators and the elements that
// cannot be converted), in the order of the expression.
int CountElements(const Node& n) {
  switch (n.kind) {
    case Node::Kind::kAnd:
    case Node::Kind::kOr: {
      int count = 0;
      for (const Node& k : n.kids) count += CountElements(k);
      return count;
    }
    case Node::Kind::kBad: {
      int count = 1;
      for (const Node& k : n.kids) count += CountElements(k);
      return count;
    }
    default:
      return 1;
  }
}

// The first element that cannot be converted (depth first), or null.
const Node* FirstBad(const Node& n) {
  // A node is tested before its kids, so for an XOR around a NOT group the XOR is reported.
  if (n.kind == Node::Kind::kBad) return &n;
  if (n.kind == Node::Kind::kCompare && n.code == 0) return &n;
  for (const Node& k : n.kids)
    if (const Node* bad = FirstBad(k)) return bad;
  return nullptr;
}

enum class ReadResult { kEmpty, kNetwork, kNotConvertible };

// Sorts the text into three cases. The root is meaningful only for kNetwork: for kEmpty it stays
// as passed in, and for kNotConvertible it may be partly filled.
ReadResult Read(const std::string& expression, Node* root) {
  std::vector<Token> tokens;
  if (!Scan(expression, &tokens)) return ReadResult::kNotConvertible;
  if (tokens.size() == 1) return ReadResult::kEmpty;
  if (!Parser(tokens).Parse(root)) return ReadResult::kNotConvertible;
  return ReadResult::kNetwork;
}

// ---- statements --------------------------------------------------------------

// One line of the logic; `leaf` is the element whose operand (or criteria
// bit) the line reads, null for a line without operand.
struct LogicLine {
  std::string op;
  const Node* leaf = nullptr;
  int part = 0;  // low-memory comparators: 1 first input, 2 second input, 3 the comparison
};

class Writer {
 public:
  Writer(char andLetter, bool lowMemory) : and_(1, andLetter), lowMemory_(lowMemory) {}

  void Top(const Node& n) {
    if (n.kind == Node::Kind::kOr)
      Or(n);
    else
      And(n);
  }
  const std::vector<LogicLine>& Lines() const { return lines_; }

 private:
  // In low-memory mode the comparison is computed in place, so one element takes three lines that
  // share a leaf.
  void Comparison(const Node& leaf) {
    lines_.push_back({"L", &leaf, 1});
    lines_.push_back({"L", &leaf, 2});
    lines_.push_back({CondComparatorText(leaf.code), &leaf, 3});
  }
  // One series term (or a whole series).
  void And(const Node& n) {
    if (n.kind != Node::Kind::kAnd) {
      Term(n);
      return;
    }
    for (const Node& k : n.kids) Term(k);
  }
  void Term(const Node& k) {
    switch (k.kind) {
      case Node::Kind::kContact:
        lines_.push_back({and_, &k, 0});
        break;
      case Node::Kind::kNegContact:
        lines_.push_back({and_ + "N", &k, 0});
        break;
      case Node::Kind::kCompare:
        if (lowMemory_)
          Comparison(k);
        else
          lines_.push_back({and_, &k, 0});
        break;
      // With bad nodes refused beforehand and nested series dissolved by Join, only a parallel
      // group can arrive here.
      default:  // a parallel group inside the series
        lines_.push_back({and_ + "(", nullptr, 0});
        Or(k);
        lines_.push_back({")", nullptr, 0});
        break;
    }
  }
  // A parallel group: single contacts as "O"/"ON", series (and low-memory
  // comparisons) after an "O" without operand.
  void Or(const Node& n) {
    for (size_t i = 0; i < n.kids.size(); ++i) {
      const Node& k = n.kids[i];
      if (k.kind == Node::Kind::kContact || (k.kind == Node::Kind::kCompare && !lowMemory_)) {
        lines_.push_back({"O", &k, 0});
      } else if (k.kind == Node::Kind::kNegContact) {
        lines_.push_back({"ON", &k, 0});
      } else {
        // The first branch needs no O because nothing of this group has been read yet. With the
        // letter U, a OR b AND c gives O a, O, U b, U c, and a AND b OR c gives U a, U b, O c.
        if (i > 0) lines_.push_back({"O", nullptr, 0});
        And(k);
      }
    }
  }

  std::string and_;
  bool lowMemory_;
  std::vector<LogicLine> lines_;
};

std::string Crit(int k) {
  char text[32];
  std::snprintf(text, sizeof text, "CRIT[%d]", k);
  return text;
}

std::string OrDefault(const std::string& text, const char* fallback) {
  return text.empty() ? fallback : text;
}

void CollectIds(const Node& n, std::vector<const Node*>* leaves) {
  if (n.kind == Node::Kind::kContact || n.kind == Node::Kind::kNegContact || n.kind == Node::Kind::kCompare) {
    leaves->push_back(&n);
    return;
  }
  for (const Node& k : n.kids) CollectIds(k, leaves);
}

}  // namespace

const char* CondComparatorText(int32_t code) {
  if (code < kCondElemFirstComparator || code > kCondElemLastComparator) return "NIL_CMP";
  return kComparators[static_cast<size_t>(code - kCondElemFirstComparator)];
}

int32_t CondComparatorCode(const std::string& text) {
  for (size_t i = 0; i < kComparators.size(); ++i)
    if (text == kComparators[i]) return kCondElemFirstComparator + static_cast<int32_t>(i);
  // Without its type letter a comparator compares as the condition network
  // types it: REAL when its third character is 'R', otherwise DINT.
  if (text.empty() || (text[0] != '<' && text[0] != '>' && text[0] != '=')) return 0;
  int32_t kind = 0;  // the position within a type's six comparators
  // The forms <= and <> must be tested before the plain < they begin with; a plain > matches no
  // test and keeps 0. So == without a letter gets position 3 of the DINT block, table index 15,
  // which is ==D.
  if (text.rfind("<=", 0) == 0)
    kind = 5;
  else if (text.rfind("<>", 0) == 0)
    kind = 2;
  else if (text[0] == '<')
    kind = 1;
  else if (text[0] == '=')
    kind = 3;
  else if (text.rfind(">=", 0) == 0)
    kind = 4;
  const int32_t real = kCondElemFirstComparator + 6, dint = kCondElemFirstComparator + 12;
  return (text.size() > 2 && text[2] == 'R' ? real : dint) + kind;
}

// Stops at the first record with both fields empty; a null list gives an empty result. strnlen
// keeps the read inside a field that is filled to its last byte.
std::vector<CStatementText> StatementTexts(const gc_statement* list) {
  std::vector<CStatementText> out;
  for (const gc_statement* s = list; s && (s->operation[0] || s->operand[0]); ++s)
    out.push_back({tk::Cp1252ToUtf8({s->operation, strnlen(s->operation, sizeof s->operation)}),
                   tk::Cp1252ToUtf8({s->operand, strnlen(s->operand, sizeof s->operand)})});
  return out;
}

// The extra zeroed record ends the list, and the zero filling also terminates each text. Texts are
// cut after the conversion to code page 1252, at 14 and 255 bytes. A record with both texts empty
// would end the list early for StatementTexts. The result holds null when the allocation fails.
CStatementList MakeStatementList(const std::vector<CStatementText>& records) {
  CStatementList list(static_cast<gc_statement*>(std::calloc(records.size() + 1, sizeof(gc_statement))));
  if (!list) return list;
  for (size_t i = 0; i < records.size(); ++i) {
    const std::string op = tk::Utf8ToCp1252(records[i].operation);
    const std::string operand = tk::Utf8ToCp1252(records[i].operand);
    std::memcpy(list.get()[i].operation, op.data(), std::min(op.size(), kOperationMax));
    std::memcpy(list.get()[i].operand, operand.data(), std::min(operand.size(), kOperandMax));
  }
  return list;
}

// The size is 2 plus the elements, so a AND b gives 4. A result above 2 means that the text is not
// blank, which StepOrTransitionStatements relies on.
int CondNetworkSize(const std::string& expression) {
  Node root;
  switch (Read(expression, &root)) {
    case ReadResult::kEmpty:
      return 2;
    case ReadResult::kNotConvertible:
      return 3;  // something that is not empty
    case ReadResult::kNetwork:
      break;
  }
  return 2 + CountElements(root);
}

CCondStatementsResult ConditionStatements(const CCondStatementsInput& input) {
  CCondStatementsResult result;
  // Drops the list, records the error and moves the result out, so the enclosing function has to
  // return at once.
  auto fail = [&](int32_t error, int32_t shown) {
    result.list.reset();
    result.error = error;
    result.shownNumber = shown;
    CTqError report(error, 0, 3, "TKR", shown);
    return std::move(result);
  };
  Node root;
  switch (Read(input.expression, &root)) {
    case ReadResult::kEmpty:
      // A blank condition is no error; it returns before any statement is written, the coil
      // included.
      return result;
    case ReadResult::kNotConvertible:
      return fail(kMsgElementNotConvertible, kCondElemUnknown);
    case ReadResult::kNetwork:
      break;
  }
  if (const Node* bad = FirstBad(root))
    return fail(kMsgElementNotConvertible, bad->code ? bad->code : kCondElemUnknown);

  const char andLetter = input.andLetter == 'A' ? 'A' : 'U';
  Writer writer(andLetter, input.lowMemory);
  writer.Top(root);
  const std::vector<LogicLine>& lines = writer.Lines();

  // Criteria indexes in the order in which the logic reads the elements.
  std::vector<std::pair<const Node*, int>> order;
  // Gives a leaf the next free index at its first appearance and the same one afterwards, so the
  // three lines of a low-memory comparison share one index. Leaves are told apart by address,
  // because several may carry identifier 0.
  auto indexOf = [&](const Node* leaf) {
    for (const auto& [n, k] : order)
      if (n == leaf) return k;
    order.emplace_back(leaf, static_cast<int>(order.size()));
    return static_cast<int>(order.size()) - 1;
  };

  std::vector<CStatementText> records;
  const std::string andText(1, andLetter);
  if (!input.lowMemory) {
    for (const LogicLine& line : lines) {
      if (!line.leaf) continue;
      const int k = indexOf(line.leaf);
      if (line.leaf->kind == Node::Kind::kCompare) {
        records.push_back({"L", OrDefault(line.leaf->first, "NO_OPD1")});
        records.push_back({"L", OrDefault(line.leaf->second, "NO_OPD2")});
        records.push_back({CondComparatorText(line.leaf->code), ""});
      } else {
        // The bit holds the plain state of the operand even for a negated contact; the negation
        // comes later, with the N of the logic line that reads the bit.
        records.push_back({andText, OrDefault(line.leaf->first, "NO_OPND")});
      }
      records.push_back({"=", Crit(k)});
    }
    records.push_back({"NOP", "1"});
    // Counting afresh matches the indexes given above, because in this mode each leaf has exactly
    // one line and both loops run in the same order.
    int l = 0;
    for (const LogicLine& line : lines) records.push_back({line.op, line.leaf ? Crit(l++) : std::string()});
    // The result of the whole logic goes to the first index after the elements, CRIT[2] for two
    // elements.
    if (!input.coilKind.empty()) records.push_back({"=", Crit(static_cast<int>(order.size()))});
  } else {
    for (const LogicLine& line : lines) {
      if (!line.leaf) {
        records.push_back({line.op, ""});
        continue;
      }
      // Called only to assign the index, which the statements of this mode do not use but the
      // criteria pairs below need.
      indexOf(line.leaf);
      switch (line.part) {
        case 1:
          records.push_back({"L", OrDefault(line.leaf->first, "NO_OPD1")});
          break;
        case 2:
          records.push_back({"L", OrDefault(line.leaf->second, "NO_OPD2")});
          break;
        case 3:
          records.push_back({line.op, ""});
          break;
        default:
          records.push_back({line.op, OrDefault(line.leaf->first, "NO_OPND")});
          break;
      }
    }
  }
  if (!input.coilKind.empty()) records.push_back({input.coilKind, input.coilOperand});

  result.list = MakeStatementList(records);
  if (!result.list) return fail(kMsgOutOfMemory, -1);
  std::vector<const Node*> leaves;
  CollectIds(root, &leaves);
  for (const Node* leaf : leaves) {
    int index = -1;
    for (const auto& [n, k] : order)
      if (n == leaf) index = k;
    result.criteria.emplace_back(leaf->id, index);
  }
  return result;
}

CCondStatementsResult StepOrTransitionStatements(const std::string& expression, char andLetter,
                                                 bool lowMemory) {
  // Only a blank text has size 2. One that cannot be converted has 3 and goes on, so that
  // ConditionStatements reports the error.
  if (CondNetworkSize(expression) <= 2) return {};
  CCondStatementsInput input;
  input.expression = expression;
  input.andLetter = andLetter;
  input.lowMemory = lowMemory;
  return ConditionStatements(input);
}
