// The compiler-interface form of conditions: element records, the network
// walk, the expression tree and the conversions between text, tree and
// network.
#include "model/cond_network.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "condition/model/include/cond_server_interfaces.h"
#include "front/message_numbers.h"
#include "front/tq_error.h"
#include "model/kop.h"
#include "model/permanent_kop.h"
#include "model/syntax_string.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"

namespace {

// SetCompif returns the first two codes and the checked copy the last two. Their top bit is set,
// so as LONG they are negative, while failures of the network library are passed on as its own
// result cast to LONG.
constexpr LONG kErrNoNetwork = static_cast<LONG>(0xFFDE000Bu);
constexpr LONG kErrNoRecords = static_cast<LONG>(0xFFDE0004u);
constexpr LONG kErrNoRecord = static_cast<LONG>(0xFFDE0026u);
constexpr LONG kErrNotPlaced = static_cast<LONG>(0xFFDE0035u);
constexpr int kCopyLimit = 33;         // records a copy keeps
constexpr int kCheckedCopyLimit = 37;  // records the compile run's copy keeps
// The walk and the group stack of GetCompifText share this bound. Levels 0 to 15 are usable, and a
// group that would need level 16 ends the walk.
constexpr int kMaxDepth = 16;          // nesting of branch groups

// Walk codes.
enum : int {
  kWalkOver = 0,
  kWalkGroup = 1,
  kWalkBranch = 2,
  kWalkLastBranch = 3,
  // Codes 4 to 7 all report the end of a branch, and Next() returns 5 and 6 as plain numbers.
  // GetCompifText tests the range from first to last, so no other meaning may be put between them.
  kWalkBranchEndFirst = 4,
  kWalkBranchEndLast = 7,
  kWalkContact = 10,
  kWalkBox = 11,
  kWalkEnd = 13,
};

bool IsComparisonKind(int kind) { return kind >= kTreeGr && kind <= kTreeKleq; }

// Copies the neighbours out of the library's array and frees that array at once, so callers own a
// plain vector. The library's order is kept, because the walk picks a branch by its index here. A
// failed query looks the same as an element without neighbours: an empty vector.
std::vector<HBCNETELEM> Connected(HBCNET net, HBCNETELEM element, int direction) {
  std::vector<HBCNETELEM> out;
  BCNETELEMS* list = nullptr;
  if (blkcomp_NetGetElements(net, element, direction, &list) != BC_OK || !list) return out;
  out.assign(list->elements, list->elements + list->count);
  blkcomp_FreeArray(list);
  return out;
}

// Operator offset of a comparison kind in a box type.
int BoxOffset(int kind) {
  // These offsets and the table in ComparisonOfType are inverse to each other: kTreeGreq gives 4
  // here, and index 4 there gives kTreeGreq. Changing one alone would turn a comparison into
  // another one on the way from text to network and back.
  switch (kind) {
    case kTreeGr: return 0;
    case kTreeKl: return 1;
    case kTreeNeq: return 2;
    case kTreeEq: return 3;
    case kTreeGreq: return 4;
    case kTreeKleq: return 5;
    default: return 3;
  }
}

// Comparison kind of a record's box type.
int ComparisonOfType(SHORT type) {
  if (type < BC_NET_TYPE_BOX_MIN || type > BC_NET_TYPE_BOX_MAX) return kTreeEq;
  // The six operators repeat for each operand type, so the remainder by 6 finds the operator
  // whatever the type. This holds as long as each type's block of six starts a multiple of 6 above
  // BC_NET_TYPE_BOX_MIN.
  static constexpr int kinds[6] = {kTreeGr, kTreeKl, kTreeNeq, kTreeEq, kTreeGreq, kTreeKleq};
  return kinds[(type - BC_NET_TYPE_BOX_MIN) % 6];
}

int TypeNodeOfType(SHORT type) {
  if (type >= 96 && type <= 101) return kTreeSint;
  if (type >= 102 && type <= 107) return kTreeReal;
  return kTreeDint;
}

bool IsBlankText(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c == ' ' || c == '\t'; });
}

// An operand of a written condition text: quoted when it fails the shape
// test, "#3#" when empty.
std::string OperandText(const std::string& text) {
  if (IsBlankText(text)) return "#3#";
  return IsKopOperandShape(text) ? text : "#\"" + text + "\"#";
}

// Used for a single text: highest starts at 0 and grows over the whole recursion. The record map
// is held by reference and must outlive the writer.
struct TextWriter {
  const CKopTreeRecords& records;
  BOOL numbering;
  LONG highest = 0;

  std::string Number(const CKopTreeNode& node) {
    auto it = records.find(&node);
    // Nodes without a record, such as the marker contacts of GetCompifText, stay unnumbered even
    // when numbering is on.
    if (!numbering || it == records.end() || !it->second) return {};
    // Positions count from 0 and element ids from 1: position 4 is written as "@5 ". The blank
    // behind the digits separates the id from an operand that follows it.
    const LONG number = it->second->position + 1;
    highest = std::max(highest, number);
    char buf[24];
    std::snprintf(buf, sizeof buf, "@%ld ", static_cast<long>(number));
    return buf;
  }

  std::string Write(const CKopTreeNode& node, int depth) {
    if (depth > kMaxKopTreeDepth) return {};
    if (IsComparisonKind(node.kind)) {
      // The table is indexed by the distance from kTreeGr, so it depends on the order of the
      // comparison kinds in the tree enumeration.
      static constexpr const char* ops[6] = {" >", " ==", " <", " <>", " >=", " <="};
      const CKopTreeNode* type = node.children.empty() ? nullptr : node.children.front().get();
      const char* letter = type && type->kind == kTreeReal ? "R " : type && type->kind == kTreeSint ? "I " : "D ";
      // The id stands between the type letter and the right operand. A real kTreeGr comparison of
      // MD4 with MD8 at position 2 becomes "(MD4 >R @3 MD8)". The right operand is the text of the
      // type node, the comparison's first child.
      return "(" + OperandText(node.text) + ops[node.kind - kTreeGr] + letter + Number(node) +
             OperandText(type ? type->text : std::string()) + ")";
    }
    if (node.children.empty()) {
      if (node.kind == kTreeNop || node.kind == kTreeNot) {
        // An empty text writes nothing at all, while a text of blanks writes "#3#". A caller that
        // wants an empty contact to appear has to set "#3#" itself, as GetCompifText does.
        if (node.text.empty()) return {};
        // "NOT" stands inside the parentheses: the condition object reads
        // "NOT (...)" as a negation of what the parentheses hold, not as a
        // negated contact.
        return std::string("(") + (node.kind == kTreeNot ? "NOT " : "") +
               (IsBlankText(node.text) ? std::string("#3#") : OperandText(node.text) + Number(node)) + ") ";
      }
      return {};
    }
    // A group with one member adds no operator and no parentheses, so the branch nodes that
    // GetCompifText creates for single contacts leave no trace in the text.
    if (node.children.size() == 1) return Write(*node.children.front(), depth + 1);
    std::string out;
    if (node.kind == kTreeOr || node.kind == kTreeNor) {
      out = Write(*node.children.front(), depth + 1);
      for (size_t i = 1; i < node.children.size(); ++i) out += " " + std::string(" OR ") + Write(*node.children[i], depth + 1);
      return out;
    }
    // Each AND member gets its own parentheses so that an OR below it stays grouped. OR members
    // are joined bare, since an AND among them already brackets its own members.
    out = "(" + Write(*node.children.front(), depth + 1) + ")";
    for (size_t i = 1; i < node.children.size(); ++i)
      out += " " + std::string(" AND (") + Write(*node.children[i], depth + 1) + ")";
    return out;
  }
};

// A comparison has a child, its type node with the right operand, but counts as a leaf here.
// Otherwise Flatten would replace the comparison by that child.
bool IsInner(const CKopTreeNode& n) { return !n.children.empty() && !IsComparisonKind(n.kind); }

// Works from the bottom up: the children are flattened first, then wrappers with one member are
// dropped and members of the same kind are lifted into this node. OR(A, OR(B, C)) becomes OR(A, B,
// C). The node passed in stays in place even when it ends with a single member.
void Flatten(CKopTreeNode& node, int depth) {
  if (depth > kMaxKopTreeDepth || !IsInner(node)) return;
  for (auto& child : node.children) Flatten(*child, depth + 1);
  std::vector<std::unique_ptr<CKopTreeNode>> members;
  for (auto& child : node.children) {
    std::unique_ptr<CKopTreeNode> c = std::move(child);
    while (IsInner(*c) && c->children.size() == 1) {
      // The child is moved out first because it belongs to the node that the next statement
      // destroys.
      std::unique_ptr<CKopTreeNode> only = std::move(c->children.front());
      c = std::move(only);
    }
    if (IsInner(*c) && c->kind == node.kind) {
      for (auto& grandchild : c->children) members.push_back(std::move(grandchild));
    } else {
      members.push_back(std::move(c));
    }
  }
  // Lifted grandchildren and unwrapped nodes still point to their former parent, which goes away
  // with the old list, so every member gets its parent set again.
  for (auto& m : members) m->parent = &node;
  node.children = std::move(members);
}

// A copy of a tree with its texts through the operand-text normaliser.
std::unique_ptr<CKopTreeNode> CopyTree(const CKopTreeNode& from, CKopTreeNode* parent, int depth) {
  auto node = std::make_unique<CKopTreeNode>();
  node->kind = from.kind;
  node->text = CSyntaxOpd::NormalizeOperandText(from.text);
  node->parent = parent;
  // Nodes beyond the depth limit are copied without their children, which bounds the recursion on
  // a very deep tree.
  if (depth <= kMaxKopTreeDepth)
    for (const auto& child : from.children) node->children.push_back(CopyTree(*child, node.get(), depth + 1));
  return node;
}

}  // namespace

// ---- expression tree ------------------------------------------------------------

void FlattenKopTree(CKopTreeNode& root) { Flatten(root, 0); }

// Tests the form of an operand without changing it; blanks at both ends are ignored. An operand is
// a row of parts joined by ".", each a quoted name or a word, and each may be followed by an index
// in brackets. "M1.0", "16#FF" and "#3#" pass, while "a__b" and an empty text do not. OperandText
// quotes what fails.
BOOL IsKopOperandShape(const std::string& text) {
  auto blank = [](unsigned char c) { return c == ' ' || c == '\t'; };
  auto digit = [](unsigned char c) { return std::isdigit(c) != 0; };
  auto alnum = [](unsigned char c) { return std::isalnum(c) != 0; };
  size_t b = 0, e = text.size();
  while (b < e && blank(text[b])) ++b;
  while (e > b && blank(text[e - 1])) --e;
  const std::string t = text.substr(b, e - b);
  const size_t n = t.size();
  if (n == 0) return FALSE;
  // A constant with a base of two digits: "16#FF" has digits at 0 and 1, "#" at 2 and hexadecimal
  // digits behind. From four characters on, a text that starts with a digit is decided here and
  // does not reach the part loop.
  if (n >= 4 && digit(t[0])) {
    if (!digit(t[1]) || t[2] != '#') return FALSE;
    return std::all_of(t.begin() + 3, t.end(), [](unsigned char c) { return std::isxdigit(c) != 0; }) ? TRUE
                                                                                                      : FALSE;
  }
  if (n == 3 && t[0] == '#' && digit(t[1]) && t[2] == '#') return TRUE;
  if (digit(t[0])) return FALSE;
  size_t i = 0;
  bool first = true;
  for (;;) {
    // One part: a quoted name, or letters and digits with single "_" / "#".
    bool lenient = false;  // behind a blank, a closing quote or "]"
    // Reached with nothing left when the text ends behind a ".", so "M1." fails.
    if (i >= n) return FALSE;
    if (t[i] == '"') {
      const size_t close = t.find('"', i + 1);
      if (close == std::string::npos) return FALSE;
      i = close + 1;
      lenient = true;
    } else {
      const size_t start = i;
      unsigned char prev = 0;
      for (; i < n && (alnum(t[i]) || t[i] == '_' || t[i] == '#'); ++i) {
        const bool mark = t[i] == '_' || t[i] == '#';
        // Two marks in a row are refused in any mix: "a_#b" fails as "a__b" does. The check behind
        // the loop refuses a mark at the end of a word.
        if (mark && (prev == '_' || prev == '#')) return FALSE;
        prev = static_cast<unsigned char>(t[i]);
      }
      if (i == start || prev == '_' || prev == '#') return FALSE;
      // Only the first part must not start with a digit; in "M1.0" the second part is the plain
      // number 0.
      if (first && digit(t[start])) return FALSE;
    }
    first = false;
    for (;;) {
      while (i < n && blank(t[i])) {
        ++i;
        lenient = true;
      }
      if (i >= n) return TRUE;
      if (t[i] == '[') {
        // "[" digits {"," digits} "]" with optional blanks.
        ++i;
        for (;;) {
          while (i < n && blank(t[i])) ++i;
          const size_t start = i;
          while (i < n && digit(t[i])) ++i;
          // Every place between the brackets and commas needs a digit: "F[1, 2]" passes, "F[]" and
          // "F[1,]" fail.
          if (i == start) return FALSE;
          while (i < n && blank(t[i])) ++i;
          if (i < n && t[i] == ',') {
            ++i;
            continue;
          }
          if (i < n && t[i] == ']') break;
          return FALSE;
        }
        ++i;
        lenient = true;
        continue;
      }
      break;
    }
    if (t[i] == '.') {
      ++i;
      while (i < n && blank(t[i])) ++i;
      continue;
    }
    // Text left over behind a part is accepted if a blank, a closing quote or "]" came before it:
    // "abc +x" passes, "abc+x" fails.
    return lenient ? TRUE : FALSE;
  }
}

// Sets highest to the largest id written, or to 0 when the text holds none.
std::string KopTreeToText(const CKopTreeNode& root, const CKopTreeRecords& records, BOOL numbering, LONG& highest) {
  TextWriter writer{records, numbering};
  std::string text = writer.Write(root, 0);
  highest = writer.highest;
  return text;
}

// Builds into a condition of its own and then copies the result over, so the target's network is
// not touched while the elements are being created. The caller's tree stays unchanged too, since
// normalising and flattening work on a copy. CopyCompif reports no result, so the return value is
// true in every case.
bool CKopNetworkBuilder::BuildFromTree(CKop& target, const CKopTreeNode& root) {
  std::unique_ptr<CKopTreeNode> tree = CopyTree(root, nullptr, 0);
  FlattenKopTree(*tree);
  CKop built(target.GetDocument());
  built.BuildFromTree(tree.get());
  target.CopyCompif(built);
  return true;
}

// Drops "@" with its digits, also "@-3", but leaves the blank behind it: "(A@5 )" becomes "(A )".
// An "@" without digits is kept.
std::string WithoutElementIds(const std::string& text) {
  std::string out;
  bool quoted = false;
  for (size_t i = 0; i < text.size();) {
    // An operand quoted as #"..."# is copied whole, since an "@" in it belongs to the name. When
    // the closing mark is absent, the rest of the text is copied as it stands.
    if (!quoted && text.compare(i, 2, "#\"") == 0) {
      const size_t end = text.find("\"#", i + 2);
      const size_t stop = end == std::string::npos ? text.size() : end + 2;
      out.append(text, i, stop - i);
      i = stop;
      continue;
    }
    if (text[i] == '"') quoted = !quoted;
    if (!quoted && text[i] == '@') {
      size_t j = i + 1;
      if (j < text.size() && text[j] == '-') ++j;
      if (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
        i = j;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

// Runs the text through the source parser, which gets the target condition and the network builder
// by way of the input object. Returns the parser's result, or the failure of creating either
// object.
HRESULT ParseConditionTextToNetwork(CKop& target, const std::string& text) {
  tk::com::ComPtr<ITqSourceParser> parser;
  const HRESULT made = tk::com::CreateInstance(CLSID_TqSourceParser, &parser, CLSCTX_ALL);
  // A creation that reports success but yields no pointer is turned into E_FAIL, so the caller
  // cannot take it for S_OK.
  if (FAILED(made) || !parser) return FAILED(made) ? made : E_FAIL;
  CKopNetworkBuilder builder;
  // The builder lives on the stack and is handed over by address. It is declared before the input,
  // so the input pointer is released before the builder is destroyed.
  tk::com::ComPtr<CTqKopInput> input = tk::com::MakeComObject<CTqKopInput>(&target, &builder);
  if (!input) return E_OUTOFMEMORY;
  // The compiler form carries the condition object's element ids; the
  // network numbers its elements itself.
  const tk::com::Bstr body(WithoutElementIds(text));
  LONG value = 0;
  return parser->ParseCondition(body.Get(), input.Get(), &value);
}

// ---- the state a condition keeps -------------------------------------------------------

CKopCompif::CKopCompif() {
  HBCNETELEM start = 0, end = 0;
  // When the library cannot create a network, the object stays usable with a null network and no
  // records. Otherwise it starts with the end element and its record, which BuildFromTree looks up
  // as its starting point.
  if (blkcomp_NetCreate(&network, &start, &end) != BC_OK) {
    network = nullptr;
    return;
  }
  auto record = std::make_unique<CKopOpInfo>();
  record->type = kKopOpEnd;
  record->element = end;
  records.insert(records.begin(), std::move(record));
}

CKopCompif::~CKopCompif() {
  // The object owns its network handle, so the same handle must not be stored in two conditions.
  // CopyNetwork therefore duplicates the network.
  if (network) blkcomp_NetFree(network);
}

// ---- the walk ----------------------------------------------------------------------------

CKopNetWalk::CKopNetWalk(HBCNET network) : m_network(network) {
  // Without a network or a root the walk is over from the start. The first Next() then returns
  // kWalkOver, and callers need no check of their own.
  BCNETROOT root{};
  if (!network || blkcomp_NetGetRoot(network, &root) != BC_OK) {
    m_over = true;
    return;
  }
  m_current = root.start;
}

// Handle 0 and a failed query both give an Info whose ok flag is not set. Next() can therefore
// pass on a missing neighbour as 0 and test once after reading it.
CKopNetWalk::Info CKopNetWalk::Read(HBCNETELEM element) const {
  Info info;
  BCNETELEMINFO raw{};
  if (!element || blkcomp_NetGetElementInfo(m_network, element, &raw) != BC_OK) return info;
  info.partner = raw.partner;
  info.subKind = raw.subKind;
  info.kind = raw.kind;
  info.ok = true;
  return info;
}

std::vector<HBCNETELEM> CKopNetWalk::Downstream(HBCNETELEM element) const {
  return Connected(m_network, element, BC_NET_DOWNSTREAM);
}

// Moves one element on and tells what was reached. Each open group keeps the number of its current
// branch and of its last one, both from 0. Contact A followed by B parallel to C gives 10 (A), 1
// (group), 10 (B), 4 (first branch end), 3 (last branch), 10 (C), 6 (last branch end), 13 (end),
// then 0. Once the walk is over it stays over.
int CKopNetWalk::Next() {
  // Every element is reached once per branch it closes; twice the library's
  // bound covers every network.
  if (m_over || ++m_steps > static_cast<int>(2 * BC_NET_MAX_ELEMENTS)) {
    m_over = true;
    return kWalkOver;
  }
  const Info e = Read(m_current);
  HBCNETELEM next = 0;
  bool left = false;
  if (!e.ok) {
    m_over = true;
    return kWalkOver;
  }
  if (e.kind == BC_NET_START || e.kind == BC_NET_CONTACT || e.kind == BC_NET_NCONTACT || e.kind == BC_NET_BOX) {
    const std::vector<HBCNETELEM> down = Downstream(m_current);
    next = down.empty() ? 0 : down[0];
  } else if (e.kind == BC_NET_JOINT && e.subKind == 0) {
    if (m_depth < 0 || m_depth >= kMaxDepth) {
      m_over = true;
      return kWalkOver;
    }
    const std::vector<HBCNETELEM> down = Downstream(m_current);
    // The counter of the group chooses the branch to enter. It was raised when the walk came back
    // to this opening joint.
    const int at = m_counter[m_depth];
    next = at >= 0 && at < static_cast<int>(down.size()) ? down[at] : 0;
  } else if (e.kind == BC_NET_JOINT && e.subKind == 1) {
    if (m_depth < 0 || m_depth >= kMaxDepth) {
      m_over = true;
      return kWalkOver;
    }
    // At a closing joint the walk leaves the group if the last branch is done, and otherwise goes
    // back to the opening joint by way of the partner handle.
    if (m_counter[m_depth] == m_limit[m_depth]) {
      const std::vector<HBCNETELEM> down = Downstream(m_current);
      next = down.empty() ? 0 : down[0];
      --m_depth;
      // Remembers that the step leaves a group. If another opening joint follows directly, it
      // starts a new group and is not the next branch of the one just closed.
      left = true;
    } else {
      next = e.partner;
    }
  } else {
    m_over = true;
    return kWalkOver;
  }
  const Info n = Read(next);
  int code = kWalkOver;
  if (!n.ok) {
    m_over = true;
    return kWalkOver;
  }
  if (n.kind == BC_NET_CONTACT || n.kind == BC_NET_NCONTACT) {
    code = kWalkContact;
  } else if (n.kind == BC_NET_BOX) {
    code = kWalkBox;
  } else if (n.kind == BC_NET_END) {
    code = kWalkEnd;
  } else if (n.kind == BC_NET_JOINT && n.subKind == 0) {
    if (e.kind == BC_NET_JOINT && e.subKind == 1 && !left) {
      ++m_counter[m_depth];
      code = m_counter[m_depth] == m_limit[m_depth] ? kWalkLastBranch : kWalkBranch;
    } else {
      if (m_depth + 1 >= kMaxDepth) {
        m_over = true;
        return kWalkOver;
      }
      ++m_depth;
      m_counter[m_depth] = 0;
      // Holds the index of the last branch, not the count: a group of three branches has limit 2
      // and counts 0, 1, 2.
      m_limit[m_depth] = static_cast<int>(Downstream(next).size()) - 1;
      code = kWalkGroup;
    }
  } else if (n.kind == BC_NET_JOINT && n.subKind == 1) {
    const std::vector<HBCNETELEM> down = Downstream(next);
    const Info d = Read(down.empty() ? 0 : down[0]);
    if (m_depth < 0 || m_depth >= kMaxDepth) {
      m_over = true;
      return kWalkOver;
    }
    // The closing joint is followed directly by the closing joint of the enclosing group, so the
    // code also depends on the enclosing counter. That is why at least two levels must be open
    // here.
    if (d.ok && d.kind == BC_NET_JOINT && d.subKind == 1) {
      if (m_depth < 1) {
        m_over = true;
        return kWalkOver;
      }
      code = m_counter[m_depth] == 0 && m_counter[m_depth - 1] == 0 ? 4
             : m_counter[m_depth] != m_limit[m_depth]                ? 5
                                                                     : 7;
    } else {
      code = m_counter[m_depth] == 0 ? 4 : m_counter[m_depth] == m_limit[m_depth] ? 6 : 5;
    }
  } else {
    m_over = true;
    return kWalkOver;
  }
  // The position changes only after the step has been given a code; the error paths above leave it
  // where it was.
  m_current = next;
  return code;
}

// ---- network primitives of a condition ------------------------------------------------------

HBCNETELEM CKop::GetUpstream(HBCNETELEM element, int n) {
  const std::vector<HBCNETELEM> up = Connected(m_compif.network, element, BC_NET_UPSTREAM);
  return n >= 0 && n < static_cast<int>(up.size()) ? up[n] : 0;
}

HBCNETELEM CKop::GetDownstream(HBCNETELEM element, int n) {
  const std::vector<HBCNETELEM> down = Connected(m_compif.network, element, BC_NET_DOWNSTREAM);
  return n >= 0 && n < static_cast<int>(down.size()) ? down[n] : 0;
}

int CKop::GetDownstreamCount(HBCNETELEM element) {
  return static_cast<int>(Connected(m_compif.network, element, BC_NET_DOWNSTREAM).size());
}

SHORT CKop::GetInputIndex(HBCNETELEM element, HBCNETELEM from) {
  BCNETELEMINFO info{};
  if (blkcomp_NetGetElementInfo(m_compif.network, element, &info) != BC_OK) return 0;
  if (info.kind == BC_NET_CONTACT || (info.kind == BC_NET_JOINT && info.subKind == 1)) return 1;
  if ((info.kind == BC_NET_JOINT && info.subKind == 0) || info.kind == BC_NET_START) {
    const std::vector<HBCNETELEM> down = Connected(m_compif.network, element, BC_NET_DOWNSTREAM);
    // The result counts from 1, so that 0 can mean that the element was not found among the first
    // 16.
    for (size_t i = 0; i < down.size() && i < 16; ++i)
      if (down[i] == from) return static_cast<SHORT>(i + 1);
  }
  return 0;
}

// New records go to the front of the list, so the latest stands first and the end record moves to
// the back. No record is made for type 1, and the caller gets null. The records are held by
// pointer, so the cursor stays valid when the list grows.
CKopOpInfo* CKop::CreateRecord(HBCNETELEM element, SHORT type) {
  if (type == 1) return nullptr;
  auto record = std::make_unique<CKopOpInfo>();
  record->type = type;
  record->element = element;
  m_compif.records.insert(m_compif.records.begin(), std::move(record));
  return m_compif.records.front().get();
}

CKopOpInfo* CKop::FindRecord(HBCNETELEM element) const {
  for (const auto& r : m_compif.records)
    if (r->element == element) return r.get();
  return nullptr;
}

BOOL CKop::RemoveRecord(HBCNETELEM element) {
  auto& list = m_compif.records;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& r) { return r->element == element; });
  if (it == list.end()) return FALSE;
  // The cursor is a plain pointer into the list and would dangle once the record is erased.
  if (m_compif.cursor == it->get()) m_compif.cursor = nullptr;
  list.erase(it);
  return TRUE;
}

BOOL CKop::SetElementType(CKopOpInfo* record, SHORT type) {
  if (!record) return FALSE;
  // The network is changed first, and the record follows only if that worked, so both keep the
  // same type.
  if (blkcomp_NetSetElementType(m_compif.network, record->element, type, m_compif.owner, 0) != BC_OK) return FALSE;
  record->type = type;
  return TRUE;
}

// Puts a new contact directly in front of the cursor's element and moves the cursor to it. On
// failure the cursor stays where it was, which is how BuildNode notices.
void CKop::AppendSeries() {
  CKopOpInfo* at = m_compif.cursor;
  if (!at) return;
  HBCNETELEM element = 0;
  if (blkcomp_NetAddElement(m_compif.network, GetUpstream(at->element, 0), at->element, kKopOpContact,
                            m_compif.owner, 0, &element, nullptr) != BC_OK)
    return;
  m_compif.cursor = CreateRecord(element, kKopOpContact);
}

// Adds a branch beside the cursor's element: a small network with one contact is inserted between
// the element's neighbours. The cursor moves to the new contact, or stays unchanged on failure.
void CKop::OpenParallel() {
  CKopOpInfo* at = m_compif.cursor;
  if (!at) return;
  HBCNET part = nullptr;
  HBCNETELEM start = 0, end = 0, element = 0;
  if (blkcomp_NetCreate(&part, &start, &end) != BC_OK) return;
  if (blkcomp_NetAddElement(part, start, end, kKopOpContact, m_compif.owner, 0, &element, nullptr) != BC_OK ||
      blkcomp_NetInsert(m_compif.network, GetUpstream(at->element, 0), GetDownstream(at->element, 0), part) !=
          BC_OK) {
    blkcomp_NetFree(part);  // an insert that worked took the part over
    return;
  }
  m_compif.cursor = CreateRecord(element, kKopOpContact);
}

// Inserts a comparison box next to the cursor's element and then deletes that element. The box
// goes in first, while the neighbours used as insertion points are still joined through the old
// element.
void CKop::ReplaceByBox(SHORT type) {
  CKopOpInfo* at = m_compif.cursor;
  if (!at) return;
  const HBCNETELEM replaced = at->element;
  HBCNETELEM from = 0, to = 0;
  if (m_compif.cursorFlag == 1 || at->marker == kKopMarker1 || at->type == kKopOpEnd) {
    from = GetUpstream(replaced, 0);
    to = replaced;
    // When the second marker stands directly before the end element, the box goes in front of the
    // marker.
    if (at->type == kKopOpEnd && m_compif.hasMarker2 && from == m_compif.marker2) {
      to = from;
      from = GetUpstream(from, 0);
    }
  } else {
    from = replaced;
    to = GetDownstream(replaced, 0);
  }
  HBCNETELEM box = 0;
  if (blkcomp_NetAddElement(m_compif.network, from, to, kKopOpBox, m_compif.owner, 0, &box, nullptr) != BC_OK) return;
  // The cursor moves to the box before the old record is removed, so RemoveRecord does not clear
  // it.
  m_compif.cursor = CreateRecord(box, type);
  BCNETELEMS* removed = nullptr;
  if (blkcomp_NetDeleteElements(m_compif.network, 1, &replaced, &removed) == BC_OK) {
    if (removed) blkcomp_FreeArray(removed);
    RemoveRecord(replaced);
  }
}

// Leaves an empty network with just the end record. If the old network cannot be freed, nothing is
// changed.
BOOL CKop::ResetNetwork() {
  CKopCompif& c = m_compif;
  if (c.network && blkcomp_NetFree(c.network) != BC_OK) return FALSE;
  c.network = nullptr;
  c.records.clear();
  // Cursor and markers refer to the records and elements just dropped, so they are cleared before
  // anything new is created.
  c.cursor = nullptr;
  c.hasMarker1 = c.hasMarker2 = false;
  HBCNETELEM start = 0, end = 0;
  if (blkcomp_NetCreate(&c.network, &start, &end) != BC_OK) {
    c.network = nullptr;
    return FALSE;
  }
  c.words[2] = 1;
  c.words[3] = 1;
  c.words[4] = 0;
  return CreateRecord(end, kKopOpEnd) ? TRUE : FALSE;
}

// Takes over the network and the records on success (0). If it returns an error, the network
// handle still belongs to the caller and the condition keeps its former state, whereas the record
// list passed in is gone in any case.
LONG CKop::SetCompif(HBCNET network, std::unique_ptr<CKopOpInfoList> records) {
  if (!network) return kErrNoNetwork;
  if (!records) return kErrNoRecords;
  if (m_compif.network) {
    const BCRESULT r = blkcomp_NetFree(m_compif.network);
    if (r != BC_OK) return static_cast<LONG>(r);
  }
  m_compif.network = network;
  m_compif.records = std::move(*records);
  m_compif.cursor = nullptr;
  m_compif.hasMarker1 = m_compif.hasMarker2 = false;
  return 0;
}

namespace {

// The copy of a network and its records (the first `limit` walk positions).
LONG CopyNetwork(CKop& target, CKop& source, bool checked) {
  // Records cannot be copied by element handle, since the copied network is addressed through
  // handles of its own. Source and copy are matched by walk position instead: the n-th element of
  // one corresponds to the n-th of the other.
  CKopCompif& t = target.Compif();
  CKopCompif& s = source.Compif();
  const int limit = checked ? kCheckedCopyLimit : kCopyLimit;
  if (!checked) {
    std::copy(std::begin(s.owner), std::end(s.owner), std::begin(t.owner));
    // The low four flag bits come from the source and the high four stay: 0xA5 with a source of
    // 0x3C gives 0xAC.
    t.flags = static_cast<BYTE>((t.flags & 0xF0) | (s.flags & 0x0F));
  }
  // A source without a network is no error; the target keeps its network and records.
  if (!s.network) return 0;
  if (t.network) {
    const BCRESULT r = blkcomp_NetFree(t.network);
    if (r != BC_OK) return static_cast<LONG>(r);
    t.network = nullptr;
  }
  t.records.clear();
  t.cursor = nullptr;
  t.hasMarker1 = t.hasMarker2 = false;
  std::copy(std::begin(s.words), std::end(s.words), std::begin(t.words));
  const BCRESULT r = blkcomp_NetCopy(s.network, &t.network);
  if (r != BC_OK) {
    t.network = nullptr;
    return static_cast<LONG>(r);
  }
  std::vector<std::unique_ptr<CKopOpInfo>> byPosition(limit);
  for (int n = 0; n < limit; ++n) {
    const HBCNETELEM from = source.GetNthElement(n);
    if (!from) break;
    CKopOpInfo* record = source.FindRecord(from);
    if (!record) {
      if (checked) return kErrNoRecord;
      break;
    }
    // The source's records are numbered as a side effect. The loop below needs these positions,
    // and the element ids in the condition text are derived from them.
    record->position = n;
    auto copy = std::make_unique<CKopOpInfo>(*record);
    copy->element = target.GetNthElement(n);
    copy->position = 0;
    byPosition[n] = std::move(copy);
  }
  // The list in the order of the source's list.
  CKopOpInfoList list;
  for (const auto& record : s.records) {
    const LONG at = record->position;
    // Moving a copy out empties its slot, so a second record with the same position counts as not
    // placed. The plain copy then ends its list here, while the checked one fails.
    if (at < 0 || at >= limit || !byPosition[at]) {
      if (checked) {
        t.records.clear();
        return kErrNotPlaced;
      }
      break;
    }
    list.push_back(std::move(byPosition[at]));
  }
  t.records = std::move(list);
  for (const auto& record : t.records) {
    // The markers are taken from the copied records, so they hold handles of the target's network
    // and not the source's.
    if (record->marker == kKopMarker1) t.marker1 = record->element, t.hasMarker1 = true;
    if (record->marker == kKopMarker2) t.marker2 = record->element, t.hasMarker2 = true;
  }
  return 0;
}

}  // namespace

void CKop::CopyCompif(CKop& source) {
  if (&source == this) return;
  CopyNetwork(*this, source, false);
}

LONG CKop::CopyCompifChecked(CKop& source) {
  if (&source == this) return -1;
  const LONG result = CopyNetwork(*this, source, true);
  // The comparer is shared only after a copy that worked. AddRef comes before Release so that the
  // object survives when both conditions already hold the same one.
  if (result == 0 && source.m_comparer) {
    source.m_comparer->AddRef();
    if (m_comparer) m_comparer->Release();
    m_comparer = source.m_comparer;
  }
  return result;
}

// Counts contacts and boxes in walk order from 0, with the end element as the last position. With
// two contacts, 2 gives the end element and 3 gives 0. Each call walks from the start again.
HBCNETELEM CKop::GetNthElement(int n) {
  CKopNetWalk walk(m_compif.network);
  int position = 0;
  for (int code = walk.Next(); code != kWalkOver; code = walk.Next()) {
    if (code == kWalkContact || code == kWalkBox) {
      if (position == n) return walk.Element();
      ++position;
    } else if (code == kWalkEnd) {
      return position == n ? walk.Element() : 0;
    }
  }
  return 0;
}

// ---- conversions ---------------------------------------------------------------------------

BOOL CKop::PutCompif() {
  std::string body;
  if (!GetText(body, TRUE, 0, TRUE)) return FALSE;
  return ParseToNetwork(body);
}

BOOL CKop::ParseToNetwork(const std::string& text) {
  // An empty text counts as blank too and leads to an empty network without starting the parser.
  if (IsBlankText(text)) return ResetNetwork();
  // Only S_OK counts; another success code such as S_FALSE also yields FALSE.
  return ParseConditionTextToNetwork(*this, text) == S_OK ? TRUE : FALSE;
}

// Turns the network into an expression tree along the walk and writes that tree as text with
// element ids. A contact or box becomes a child of the current AND node, and a group becomes an OR
// node with one AND node per branch. If the walk or the tree breaks off, the text covers what was
// collected so far.
std::string CKop::GetCompifText(LONG& highest) {
  CKopTreeNode root;
  root.kind = kTreeAnd;
  CKopTreeRecords records;
  CKopTreeNode* current = &root;
  CKopTreeNode* orAt[kMaxDepth] = {};
  int level = -1;
  // A network holds a bounded number of elements, and so the tree; a node
  // the tree cannot take is told as a message.
  size_t nodes = 1;
  auto add = [&](CKopTreeNode* parent, int kind, const std::string& text = {}) -> CKopTreeNode* {
    // A null parent is refused here as well, so a failed add for a group makes the add for its
    // branch fail, and one test is enough for both.
    if (!parent || ++nodes > 4 * static_cast<size_t>(BC_NET_MAX_ELEMENTS)) {
      m_compif.messages.push_back({kMsgNetworkTooLarge, -1, 100, {}});
      return nullptr;
    }
    CKopTreeNode* node = parent->AddChild(kind);
    node->text = CSyntaxOpd::NormalizeOperandText(text);
    return node;
  };
  CKopNetWalk walk(m_compif.network);
  for (int code = walk.Next(); code != kWalkOver; code = walk.Next()) {
    CKopOpInfo* record = FindRecord(walk.Element());
    if (code == kWalkGroup) {
      if (++level >= kMaxDepth) break;
      CKopTreeNode* group = add(current, kTreeOr);
      CKopTreeNode* branch = add(group, kTreeAnd);
      if (!branch) break;
      orAt[level] = group;
      current = branch;
    } else if (code == kWalkBranch || code == kWalkLastBranch) {
      // The branch end lowered the level, so raising it again returns to the same group, whose
      // node is still in orAt.
      if (++level >= kMaxDepth || !orAt[level]) break;
      CKopTreeNode* branch = add(orAt[level], kTreeAnd);
      if (!branch) break;
      current = branch;
    } else if (code >= kWalkBranchEndFirst && code <= kWalkBranchEndLast) {
      if (level < 0 || !orAt[level]) break;
      // Elements behind the group belong in series beside it, so the tree goes back to the AND
      // node that holds the group. If another branch follows instead, it sets current anew.
      current = orAt[level]->parent;
      --level;
    } else if (code == kWalkContact) {
      CKopTreeNode* node = add(current, kTreeNop);
      if (!node) break;
      if (!record) {
        CTqError(kMsgNoElementRecord, 0, 3);
        node->text = "#3#";
        break;
      }
      if (record->marker == kKopMarker1) {
        node->text = "#1#";
      } else if (record->marker == kKopMarker2) {
        node->text = "#2#";
      } else {
        node->text = CSyntaxOpd::NormalizeOperandText(record->operand[0]);
        // Marker contacts are not entered in the map, so "#1#" and "#2#" are written without an
        // element id.
        records[node] = record;
        if (node->text.empty()) node->text = "#3#";
      }
      if (record->type == kKopOpNegContact) node->kind = kTreeNot;
    } else if (code == kWalkBox) {
      if (!record) {
        CTqError(kMsgNoElementRecord, 0, 3);
        break;
      }
      CKopTreeNode* node = add(current, ComparisonOfType(record->type), record->operand[0]);
      // The right operand is stored as the text of the type node, the form that both TextWriter
      // and BuildNode read.
      if (!node || !add(node, TypeNodeOfType(record->type), record->operand[1])) break;
      records[node] = record;
    } else if (code != kWalkEnd) {
      break;
    }
  }
  return KopTreeToText(root, records, TRUE, highest);
}

// The opposite direction to PutCompif: the network is written as text, the highest id is kept, and
// the composed text becomes the condition's text.
BOOL CKop::GetCompif() {
  LONG highest = 0;
  const std::string body = GetCompifText(highest);
  SetHighestElement(highest);
  std::string text;
  ComposeText(body, text);
  return SetConditionText(text);
}

void CKop::BuildFromTree(const CKopTreeNode* root) {
  if (!root) return;
  BCNETROOT info{};
  if (blkcomp_NetGetRoot(m_compif.network, &info) != BC_OK) return;
  // Building starts from the end element. One contact is put in front of it, and BuildNode then
  // shapes the whole tree out of that contact.
  m_compif.cursor = FindRecord(info.end);
  AppendSeries();
  BuildNode(root);
  m_compif.cursor = nullptr;
}

// Shapes the element at the cursor into the given node. A leaf sets type and operand, a comparison
// replaces the element by a box, and AND and OR add contacts and recurse into each. The cursor may
// stand elsewhere on return, so callers set it again before the next child.
void CKop::BuildNode(const CKopTreeNode* node) {
  struct Level {
    int& depth;
    // The destructor lowers the depth again on every return path, so the count kept in the
    // condition is back at its former value after the build.
    explicit Level(int& d) : depth(++d) {}
    ~Level() { --depth; }
  } level(m_compif.buildDepth);
  CKopOpInfo* at = m_compif.cursor;
  if (!node || !at || level.depth > kMaxKopTreeDepth + 1) return;
  if (IsComparisonKind(node->kind)) {
    const CKopTreeNode* typeNode = node->children.empty() ? nullptr : node->children.front().get();
    const int base = !typeNode                          ? kKopOpBoxInt
                     : typeNode->kind == kTreeReal    ? kKopOpBoxReal
                     : typeNode->kind == kTreeDint    ? kKopOpBoxDint
                                                        : kKopOpBoxInt;
    const HBCNETELEM replaced = at->element;
    ReplaceByBox(static_cast<SHORT>(base + BoxOffset(node->kind)));
    CKopOpInfo* box = m_compif.cursor;  // `at` may be gone with its element
    // An unchanged element means that the box could not be inserted, so the old contact must not
    // receive the comparison's operands.
    if (!box || box->element == replaced) return;
    const std::string& left = node->text;
    if (left == "#1#") box->marker = kKopMarker1;
    if (left == "#2#") box->marker = kKopMarker2;
    // The three placeholders are not operands: "#1#" and "#2#" live on as the marker, and "#3#"
    // stands for an empty operand.
    box->operand[0] = left == "#1#" || left == "#2#" || left == "#3#" ? std::string() : left;
    box->operand[1] = typeNode ? typeNode->text : std::string();
    return;
  }
  if (node->children.empty()) {
    if (node->kind == kTreeNot) SetElementType(at, kKopOpNegContact);
    // The counterpart of GetCompifText, which writes an empty operand as "#3#".
    if (node->text == "#3#") {
      at->operand[0].clear();
    } else if (node->text == "#1#") {
      at->marker = kKopMarker1;
      at->operand[0] = "M1.0";
      m_compif.marker1 = at->element;
      m_compif.hasMarker1 = true;
    } else if (node->text == "#2#") {
      at->marker = kKopMarker2;
      m_compif.marker2 = at->element;
      m_compif.hasMarker2 = true;
    } else {
      at->operand[0] = node->text;
    }
    return;
  }
  const size_t count = node->children.size();
  if (node->kind == kTreeOr) {
    // Each child but the last into the current branch element, the next
    // one into the new contact beside it.
    for (size_t i = 0; i + 1 < count; ++i) {
      CKopOpInfo* branch = m_compif.cursor;
      // The new contact is opened before the child is built, while the branch is still a single
      // element. Building the child may add elements around it or replace it by a box, and its
      // record could then no longer serve as the insertion point.
      OpenParallel();
      CKopOpInfo* beside = m_compif.cursor;
      if (beside == branch) return;
      m_compif.cursor = branch;
      BuildNode(node->children[i].get());
      m_compif.cursor = beside;
    }
    BuildNode(node->children.back().get());
    return;
  }
  // AND: each child but the last into a new contact in front of the
  // element, the last one into the element itself.
  for (size_t i = 0; i + 1 < count; ++i) {
    // Each new contact goes directly in front of the same element, which keeps the order: for A,
    // B, C the row grows from A, E to A, B, E, and C is finally built into E.
    m_compif.cursor = at;
    AppendSeries();
    if (m_compif.cursor == at) return;
    BuildNode(node->children[i].get());
  }
  m_compif.cursor = at;
  BuildNode(node->children.back().get());
}

// ---- visitors ---------------------------------------------------------------------------------

void CPutCompifVisitor::VisitKop(CKop* kop) {
  // The result is dropped, so a condition whose text does not parse does not stop the visit.
  if (kop) kop->PutCompif();
}
void CPutCompifVisitor::VisitPermanentKop(CPermanentKop* kop) {
  if (kop) kop->PutCompif();
}
void CGetCompifVisitor::VisitKop(CKop* kop) {
  if (kop) kop->GetCompif();
}
void CGetCompifVisitor::VisitPermanentKop(CPermanentKop* kop) {
  if (kop) kop->GetCompif();
}
