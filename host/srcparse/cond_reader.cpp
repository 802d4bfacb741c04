/*
 * Turns a condition text into a tree and replays that tree as editor callbacks. ReadCondition cuts
 * off what precedes the expression, Tokenize splits the rest, Reader builds the nodes by recursive
 * descent and Emitter walks them. The whole text is parsed before the first callback, so a faulty
 * text leaves the callback object uncalled. Faults in the text travel as Fault and refusals by the
 * callback as Stopped; ReadCondition catches both and turns them into result codes.
 */
#include "host/srcparse/cond_reader.h"

#include <memory>
#include <new>
#include <vector>

namespace tk::srcparse {

namespace {

// Quote marks stay in the text, so an operand written as "AND" with its quotes differs from the
// keyword AND.
struct Token {
  std::string text;
  size_t column = 0;  // 1-based, in bytes of the expression
};

// A comparison uses text, comparator and right; kAnd and kOr use children alone. The negation
// covers the whole node, chain or comparison included.
struct Node {
  enum Kind { kOperand, kComparison, kAnd, kOr } kind = kOperand;
  bool negated = false;
  std::string text, comparator, right;
  std::vector<std::unique_ptr<Node>> children;
};

// The column counts from 1 over the whole condition text, including the part before ":=".
struct Fault {
  std::string what;
  size_t column;
};
// Carries a callback result other than S_OK, which may also be a success code such as S_FALSE.
struct Stopped {
  HRESULT hr;
};

// One or two signs and at most one capital letter after them: "<>", ">=" and ">=I" pass, ">=IX"
// does not. The test sees whole tokens, so a comparator needs blanks around it; "a>=b" stays one
// operand.
bool IsComparator(std::string_view t) {
  if (t.empty() || t.size() > 3) return false;
  size_t signs = 0;
  while (signs < t.size() && (t[signs] == '<' || t[signs] == '>' || t[signs] == '=')) ++signs;
  if (signs == 0 || signs > 2) return false;
  return signs == t.size() || (signs + 1 == t.size() && t.back() >= 'A' && t.back() <= 'Z');
}

std::vector<Token> Tokenize(std::string_view s, size_t base) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c == '(' || c == ')') {
      tokens.push_back({std::string(1, c), base + i + 1});
      ++i;
      continue;
    }
    const size_t start = i;
    // This form ends at its own closing mark, so blanks, parentheses and single double quotes
    // inside it belong to the token.
    if (s.substr(i, 2) == "#\"") {
      const size_t close = s.find("\"#", i + 2);
      if (close == std::string_view::npos) throw Fault{"the quoted text is not closed by \"#", base + i + 1};
      i = close + 2;
    } else {
      bool quote = false;
      // Blanks and parentheses end the word unless a double quote is open, so "My Tag".x is one
      // token.
      for (; i < s.size(); ++i) {
        if (s[i] == '"') quote = !quote;
        if (quote) continue;
        if (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n' || s[i] == '(' || s[i] == ')') break;
      }
      if (quote) throw Fault{"the quoted name is not closed by \"", base + start + 1};
    }
    tokens.push_back({std::string(s.substr(start, i - start)), base + start + 1});
  }
  return tokens;
}

class Reader {
 public:
  Reader(std::vector<Token> tokens, size_t end) : tokens_(std::move(tokens)), end_(end) {}

  std::unique_ptr<Node> Expression() {
    auto root = Or(0);
    // Or stops at the first token it cannot use; a stray ")" or a second operand without AND or OR
    // between them ends up here.
    if (pos_ < tokens_.size()) throw Fault{"unexpected " + tokens_[pos_].text, tokens_[pos_].column};
    return root;
  }

 private:
  const Token* Peek() const { return pos_ < tokens_.size() ? &tokens_[pos_] : nullptr; }
  size_t Column() const { return pos_ < tokens_.size() ? tokens_[pos_].column : end_; }
  void Deeper(int depth) const {
    if (depth > kMaxConditionDepth) throw Fault{"the condition is nested too deeply", Column()};
  }

  // A single part is returned as it is, so a chain node has at least two children. "a OR b AND c"
  // gives an OR of a and an AND of b and c, because Or takes its parts from And.
  std::unique_ptr<Node> Chain(Node::Kind kind, const char* word, int depth,
                              std::unique_ptr<Node> (Reader::*part)(int)) {
    auto first = (this->*part)(depth);
    if (!Peek() || Peek()->text != word) return first;
    auto chain = std::make_unique<Node>();
    chain->kind = kind;
    chain->children.push_back(std::move(first));
    while (Peek() && Peek()->text == word) {
      ++pos_;
      chain->children.push_back((this->*part)(depth));
    }
    return chain;
  }
  std::unique_ptr<Node> Or(int depth) { return Chain(Node::kOr, "OR", depth, &Reader::And); }
  std::unique_ptr<Node> And(int depth) { return Chain(Node::kAnd, "AND", depth, &Reader::Unary); }

  std::unique_ptr<Node> Unary(int depth) {
    // Limits this recursion and with it the depth of the tree that Emitter::Content walks later.
    Deeper(depth);
    const Token* t = Peek();
    if (!t) throw Fault{"an operand expected", Column()};
    if (t->text == "NOT") {
      ++pos_;
      auto inner = Unary(depth + 1);
      // Flips the flag instead of setting it, so NOT NOT a is plain a. As Unary reads a comparison
      // whole, NOT a == b negates the comparison, not a.
      inner->negated = !inner->negated;
      return inner;
    }
    if (t->text == "(") {
      ++pos_;
      auto inner = Or(depth + 1);
      if (!Peek() || Peek()->text != ")") throw Fault{") expected", Column()};
      ++pos_;
      return inner;
    }
    if (t->text == ")" || t->text == "AND" || t->text == "OR" || IsComparator(t->text))
      throw Fault{"an operand expected instead of " + t->text, t->column};
    auto leaf = std::make_unique<Node>();
    leaf->text = t->text;
    ++pos_;
    if (Peek() && IsComparator(Peek()->text)) {
      leaf->kind = Node::kComparison;
      leaf->comparator = Peek()->text;
      ++pos_;
      const Token* right = Peek();
      if (!right || right->text == "(" || right->text == ")" || right->text == "AND" || right->text == "OR" ||
          right->text == "NOT" || IsComparator(right->text))
        throw Fault{"the comparison's second operand expected", Column()};
      leaf->right = right->text;
      ++pos_;
    }
    return leaf;
  }

  std::vector<Token> tokens_;
  size_t pos_ = 0;
  size_t end_;
};

class Emitter {
 public:
  explicit Emitter(ITqKopInput* cb) : cb_(cb) {}

  // The root is framed by the caller's BeginExpression and EndExpression; each child of a chain
  // gets its own sub-expression. For "a AND b" the operator AND goes out first, then a and b.
  void Content(const Node& n) {
    if (n.negated) Word(&ITqKopInput::SetOperator, "NOT");
    switch (n.kind) {
      case Node::kOperand:
        Word(&ITqKopInput::SetOperandText, n.text);
        Do(cb_->AddOperandToElement());
        Do(cb_->EndElement());
        break;
      case Node::kComparison:
        Do(cb_->EndElement());
        Word(&ITqKopInput::SetOperandText, n.text);
        Do(cb_->AddOperandToElement());
        Word(&ITqKopInput::SetOperandText, n.comparator);
        Do(cb_->StoreOperand(1));
        Word(&ITqKopInput::SetOperandText, n.right);
        Do(cb_->StoreOperand(2));
        Do(cb_->SetComparator());
        break;
      case Node::kAnd:
      case Node::kOr:
        Word(&ITqKopInput::SetOperator, n.kind == Node::kAnd ? "AND" : "OR");
        Do(cb_->EndElement());
        for (const auto& child : n.children) {
          Do(cb_->BeginSubExpression());
          Content(*child);
          Do(cb_->EndSubExpression());
        }
        break;
    }
  }

 private:
  void Do(HRESULT hr) {
    if (hr != S_OK) throw Stopped{hr};
  }
  void Word(HRESULT (ITqKopInput::*method)(BSTR), std::string_view text) {
    com::Bstr b(text);
    Do((cb_->*method)(b));
  }
  ITqKopInput* cb_;
};

// The expression of a text: after its last ":=" outside quoted texts.
size_t ExpressionStart(std::string_view text) {
  size_t start = 0;
  bool quote = false;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text.substr(i, 2) == "#\"") {
      const size_t close = text.find("\"#", i + 2);
      if (close == std::string_view::npos) break;
      // With the loop's own step this passes both closing characters.
      i = close + 1;
      continue;
    }
    if (text[i] == '"') quote = !quote;
    if (!quote && text.substr(i, 2) == ":=") start = i + 2;
  }
  return start;
}

}  // namespace

HRESULT ReadCondition(std::string_view utf8, ITqKopInput* callback, LONG* value, std::string* error) {
  // Preset so that a caller who gets an early return does not read an old value.
  if (value) *value = S_FALSE;
  if (error) error->clear();
  if (!callback) return E_POINTER;
  try {
    if (utf8.size() > kMaxConditionBytes) throw Fault{"the condition text is too long", 1};
    const size_t start = ExpressionStart(utf8);
    std::vector<Token> tokens = Tokenize(utf8.substr(start), start);
    if (tokens.empty()) {
      // No expression: no tree.
      const HRESULT hr = callback->EndExpression();
      // EndExpression is judged by FAILED alone: its other success codes reach the caller through
      // value and do not stop the reading.
      if (FAILED(hr)) return hr;
      if (value) *value = hr;
      return S_OK;
    }
    const std::unique_ptr<Node> root = Reader(std::move(tokens), utf8.size() + 1).Expression();
    Emitter emit(callback);
    HRESULT hr = callback->BeginExpression();
    if (hr != S_OK) throw Stopped{hr};
    emit.Content(*root);
    hr = callback->EndExpression();
    if (FAILED(hr)) return hr;
    if (value) *value = hr;
    return S_OK;
  } catch (const Fault& f) {
    if (error) *error = "column " + std::to_string(f.column) + ": " + f.what;
    return S_FALSE;
  } catch (const Stopped& s) {
    // A stop with a success code looks like a faulty text by its S_FALSE, but leaves error empty.
    return FAILED(s.hr) ? s.hr : S_FALSE;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace tk::srcparse
