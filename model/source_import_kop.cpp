/*
 * Assembles a condition's expression tree from a stream of parser callbacks. Operand text grows
 * from part and base into m_operand, which goes onto the current node or into one of three slots
 * that hold the pieces of a comparison. m_current moves up and down the tree under m_root, while
 * an operator word waits in m_pending until EndElement puts it on the node. EndExpression takes
 * the finished tree, normalises it and passes it to the builder. While m_current is null, the
 * callbacks leave the tree alone until BeginExpression starts a new one.
 */
#include "model/source_import_kop.h"

#include <utility>

#include "model/model_common.h"
#include "model/syntax_string.h"
#include "platform/base/not_built.h"

namespace {

// {9A01A7C9-90B6-4512-A3B9-5A7AD98A497A}
constexpr CLSID kClsidTqKopInput = tk::com::MakeGuid("{9A01A7C9-90B6-4512-A3B9-5A7AD98A497A}");

using model_detail::Text;

struct CTreeWord {
  const char* word;
  int kind;
};
constexpr CTreeWord kTreeWords[] = {
    {"AND", kTreeAnd},   {"OR", kTreeOr},     {"NAND", kTreeNand}, {"NOR", kTreeNor},     {"NOT", kTreeNot},
    {"NOP", kTreeNop},   {"GR", kTreeGr},     {"EQ", kTreeEq},     {"KL", kTreeKl},       {"NEQ", kTreeNeq},
    {"GREQ", kTreeGreq}, {"KLEQ", kTreeKleq}, {"REAL", kTreeReal}, {"SINT", kTreeSint}, {"DINT", kTreeDint},
};

}  // namespace

int NegatedKopTreeKind(int kind) {
  switch (kind) {
    case kTreeAnd: return kTreeNand;
    case kTreeNand: return kTreeAnd;
    case kTreeOr: return kTreeNor;
    case kTreeNor: return kTreeOr;
    case kTreeNot: return kTreeNop;
    case kTreeNop: return kTreeNot;
    case kTreeGr: return kTreeKleq;
    case kTreeKleq: return kTreeGr;
    case kTreeEq: return kTreeNeq;
    case kTreeNeq: return kTreeEq;
    case kTreeKl: return kTreeGreq;
    case kTreeGreq: return kTreeKl;
    default: return kind;
  }
}

// Nodes are held by unique_ptr, so the returned pointer stays valid when the vector grows.
CKopTreeNode* CKopTreeNode::AddChild(int childKind) {
  auto child = std::make_unique<CKopTreeNode>();
  child->kind = childKind;
  child->parent = this;
  children.push_back(std::move(child));
  return children.back().get();
}

namespace {

// `negate`: the node stands under an odd number of negations. The depth of
// a tree is bounded by kMaxKopTreeDepth, and so is this recursion.
void Normalize(CKopTreeNode& node, bool negate) {
  int kind = node.kind;
  // A group (an operand node with children) joins its children by AND.
  if ((kind == kTreeNop || kind == kTreeNot) && !node.children.empty())
    kind = kind == kTreeNop ? kTreeAnd : kTreeNand;
  // A group has to become AND or NAND before this step: a negated group of a and b is NAND here,
  // and under a further negation plain AND.
  if (negate) kind = NegatedKopTreeKind(kind);
  switch (kind) {
    case kTreeNand:
    case kTreeNor:
      // NOT (a AND b) is NOT a OR NOT b, and the other way round.
      node.kind = kind == kTreeNand ? kTreeOr : kTreeAnd;
      for (auto& child : node.children) Normalize(*child, true);
      return;
    case kTreeAnd:
    case kTreeOr:
      node.kind = kind;
      for (auto& child : node.children) Normalize(*child, false);
      return;
    // Just the kind changes: a > b under a negation becomes a <= b with both operands kept.
    default:
      // Contacts and comparisons; a comparison's type child stays.
      node.kind = kind;
      return;
  }
}

}  // namespace

void NormalizeKopTree(CKopTreeNode& root) { Normalize(root, false); }

// ---- the callback object ---------------------------------------------------------------

CTqKopInput::CTqKopInput(CKop* target, IKopTreeBuilder* builder) : m_target(target), m_builder(builder) {}

CTqKopInput::~CTqKopInput() = default;

HRESULT CTqKopInput::SetOperandAddress(BSTR text, VARIANT_BOOL set) {
  m_base.clear();
  if (set == VARIANT_TRUE) {
    m_base = Text(text);
    if (m_base == "#3#") m_base.clear();
  }
  return S_OK;
}

HRESULT CTqKopInput::SetOperandPart(BSTR text, VARIANT_BOOL set) {
  m_part.clear();
  if (set == VARIANT_TRUE) m_part = Text(text);
  return S_OK;
}

HRESULT CTqKopInput::PushOperandPart() {
  m_previous = std::exchange(m_part, std::string());
  return S_OK;
}

// Puts the text between the pushed part and the current one: "a" and "b" with "." give "a.b". If
// either part is empty, the other stands alone without the separator.
HRESULT CTqKopInput::JoinOperandParts(BSTR text) {
  if (m_part.empty()) {
    m_part = std::exchange(m_previous, std::string());
  } else if (!m_previous.empty()) {
    m_part = m_previous + Text(text) + m_part;
    m_previous.clear();
  }
  return S_OK;
}

void CTqKopInput::MakeIndexed() {
  m_operand = m_part.empty() ? m_base : m_base + "[" + m_part + "]";
  m_base.clear();
  m_part.clear();
}

HRESULT CTqKopInput::MakeIndexedOperand() {
  MakeIndexed();
  return S_OK;
}

HRESULT CTqKopInput::StartOperandBase() {
  m_base = std::exchange(m_part, std::string());
  return S_OK;
}

// The operand so far is taken out first because MakeIndexed overwrites m_operand. With "a"
// remembered, base "b" and part "2" the result is "a.b[2]".
HRESULT CTqKopInput::AppendMember() {
  const std::string remembered = std::exchange(m_operand, std::string());
  MakeIndexed();
  if (remembered.empty()) return S_OK;
  m_operand = m_operand.empty() ? remembered : remembered + "." + m_operand;
  return S_OK;
}

HRESULT CTqKopInput::AppendBlankPart() {
  if (m_operand.empty())
    m_operand = m_part;
  else if (!m_part.empty())
    m_operand += " " + m_part;
  m_part.clear();
  return S_OK;
}

HRESULT CTqKopInput::SetOperandText(BSTR text) {
  m_operand = Text(text);
  return S_OK;
}

// Storing a slot also empties the slots after it, so a new left side does not meet an old
// comparator or right side. An index outside 0 to 2 is ignored and m_operand is kept.
HRESULT CTqKopInput::StoreOperand(LONG index) {
  if (index < 0 || index > 2) return S_OK;
  m_slots[2].clear();
  if (index == 0) m_slots[0].clear(), m_slots[1].clear();
  if (index == 1) m_slots[1].clear();
  m_slots[index] = std::exchange(m_operand, std::string());
  return S_OK;
}

HRESULT CTqKopInput::EndElement() {
  if (m_current) m_current->kind = m_pending;
  m_pending = kTreeNop;
  return S_OK;
}

HRESULT CTqKopInput::AddOperandToElement() {
  if (m_current) m_current->text = CSyntaxOpd::NormalizeOperandText(m_operand);
  m_operand.clear();
  return S_OK;
}

// Reads the comparator from slot 1 and the right operand from slot 2. The kind already on the node
// tells whether a NOT came before, so EndElement has to run first; run afterwards, it would
// overwrite the comparison.
HRESULT CTqKopInput::SetComparator() {
  if (!m_current) return S_OK;
  const std::string& c = m_slots[1];
  int kind = kTreeGreq;
  // Longer operators are tested before their one-character beginnings, or "<=" would be taken for
  // "<".
  if (c.rfind("<=", 0) == 0)
    kind = kTreeKleq;
  else if (c.rfind("<>", 0) == 0)
    kind = kTreeNeq;
  else if (c.rfind("<", 0) == 0)
    kind = kTreeKl;
  else if (c.rfind("=", 0) == 0)
    kind = kTreeEq;
  else if (c.rfind(">=", 0) == 0)
    kind = kTreeGreq;
  else if (c.rfind(">", 0) == 0)
    kind = kTreeGr;
  const int remembered = m_current->kind;
  m_current->kind = remembered == kTreeNot ? NegatedKopTreeKind(kind) : kind;
  m_pending = kTreeNop;
  int type = kTreeDint;
  // The third character picks the type node: "==I" gives kTreeSint, "<>R" gives kTreeReal.
  if (c.size() > 2 && c[2] == 'I') type = kTreeSint;
  if (c.size() > 2 && c[2] == 'R') type = kTreeReal;
  CKopTreeNode* right = m_current->AddChild(type);
  right->text = std::exchange(m_slots[2], std::string());
  m_slots[1].clear();
  return S_OK;
}

int CTqKopInput::Depth(const CKopTreeNode* node) const {
  int depth = 0;
  for (; node && depth <= kMaxKopTreeDepth; node = node->parent) ++depth;
  return depth;
}

HRESULT CTqKopInput::BeginSubExpression() {
  if (!m_current) return S_OK;
  // The root counts as depth 1, so nesting stops with a node at depth 256. A comparison's type
  // child may lie one deeper, but Normalize does not descend into it.
  if (Depth(m_current) >= kMaxKopTreeDepth) return E_INVALIDARG;
  m_current = m_current->AddChild(kTreeNop);
  return S_OK;
}

HRESULT CTqKopInput::EndSubExpression() {
  if (m_current) m_current = m_current->parent;
  return S_OK;
}

HRESULT CTqKopInput::Reset() {
  m_current = nullptr;
  m_root.reset();
  return S_OK;
}

HRESULT CTqKopInput::BeginExpression() {
  m_root = std::make_unique<CKopTreeNode>();
  m_current = m_root.get();
  return S_OK;
}

HRESULT CTqKopInput::SetOperator(BSTR word) {
  const std::string w = Text(word);
  int code = -1;
  for (const CTreeWord& t : kTreeWords)
    if (w == t.word) code = t.kind;
  if (code < 0) return S_OK;
  // NOT followed by AND waits as NAND, and a second NOT cancels the first. Another pending
  // operator stays until EndElement, whatever word follows.
  if (m_pending == kTreeNop) {
    m_pending = code;
  } else if (m_pending == kTreeNot) {
    if (code == kTreeNot)
      m_pending = kTreeNop;
    else if (code == kTreeAnd)
      m_pending = kTreeNand;
    else if (code == kTreeOr)
      m_pending = kTreeNor;
  }
  return S_OK;
}

HRESULT CTqKopInput::EndExpression() {
  return tk::com::CallGuarded(kClsidTqKopInput, ITqKopInput::iid, [&]() -> HRESULT {
    // The tree leaves the object first, so it is freed on each way out, a failed build included.
    std::unique_ptr<CKopTreeNode> root = std::move(m_root);
    m_current = nullptr;
    if (!root) return S_FALSE;
    NormalizeKopTree(*root);
    if (!m_builder) NotBuilt("the condition networks (a condition from an expression tree)");
    if (!m_target || !m_builder->BuildFromTree(*m_target, *root)) return E_FAIL;
    // After a success the target is let go, and a further tree gets E_FAIL; after a failed build
    // it is kept.
    m_target = nullptr;
    return S_OK;
  });
}
