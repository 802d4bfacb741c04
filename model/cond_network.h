// The compiler-interface form of a condition: its logic as a network of the
// block library (host/blkcomp, the Net functions) with one element record
// per contact, box and end element, and the conversions
//   text -> expression tree -> network   (CKop::ParseToNetwork, BuildFromTree)
//   network -> expression tree -> text   (CKop::GetCompif, with element numbers).
// The compile run reads this form, the recompiler writes it (CKop::SetCompif).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/blkcomp/blkcomp.h"
#include "model/visitor.h"
#include "platform/base/types.h"

class CKop;

// Element types of the records (and of the library's elements).
enum : SHORT {
  kKopOpEnd = 2,
  kKopOpContact = 144,
  kKopOpNegContact = 145,
  kKopOpBoxInt = 96,
  kKopOpBoxReal = 102,
  kKopOpBoxDint = 108,
  kKopOpBox = 112,  // a box whose comparison is set right after it is made
};

// Markers of the elements made from the placeholders "#1#" and "#2#".
enum : LONG { kKopMarker1 = 0x1234, kKopMarker2 = 0x1235 };

// One element record: the operand texts of a contact, box or the end
// element. position + 1 is the element number that condition texts use.
struct CKopOpInfo {
  SHORT type = 0;
  LONG marker = 0;
  std::string operand[2];  // a box: left and right operand
  LONG words[2] = {1, 1};
  LONG position = 0;
  HBCNETELEM element = 0;
};
// Owned records; element 0 is the head (new records go in front).
using CKopOpInfoList = std::vector<std::unique_ptr<CKopOpInfo>>;

// Kinds of expression tree nodes. Comparisons hold the left operand as
// their text and one type child with the right operand.
enum CKopTreeKind : int {
  kTreeAnd = 0,
  kTreeOr = 1,
  kTreeNand = 2,
  kTreeNor = 3,
  kTreeNot = 4,   // a negated contact
  kTreeNop = 5,   // a contact (operand leaf); also the empty root
  kTreeGr = 6,    // >
  kTreeEq = 7,    // ==
  kTreeKl = 8,    // <
  kTreeNeq = 9,   // <>
  kTreeGreq = 10, // >=
  kTreeKleq = 11, // <=
  kTreeReal = 12,
  kTreeSint = 13,
  kTreeDint = 14,
};
// The kind that negates a kind (AND/NAND, OR/NOR, contact/negated contact,
// and the complementary comparisons); other kinds stay.
int NegatedKopKind(int kind);

// A node of the temporary expression tree. Trees are bounded: a child is
// refused (null) beyond kMaxKopTreeDepth levels or kMaxKopTreeNodes nodes.
constexpr int kMaxKopTreeDepth = 64;
constexpr int kMaxKopTreeNodes = 4096;
class CKopTreeNode {
 public:
  explicit CKopTreeNode(int kind = kTreeNop, const std::string& text = {});
  CKopTreeNode(const CKopTreeNode&) = delete;
  CKopTreeNode& operator=(const CKopTreeNode&) = delete;

  // A new last child, its text through the operand-text normaliser; null
  // when the tree is full.
  CKopTreeNode* AddChild(int kind, const std::string& text = {});
  // The text through the operand-text normaliser.
  void SetText(const std::string& text);
  int Depth() const;
  CKopTreeNode* Root();

  int m_kind;
  std::string m_text;
  std::vector<std::unique_ptr<CKopTreeNode>> m_children;
  size_t m_cursor = 0;
  CKopTreeNode* m_parent = nullptr;
  CKopOpInfo* m_record = nullptr;  // operands read from a network

 private:
  int m_nodes = 1;  // the root counts the nodes of its tree
};

// Pushes negations down to the leaves: NAND becomes OR and NOR becomes
// AND of the negated children. The result holds AND, OR, contacts,
// negated contacts, comparisons and type nodes only; groups of one member
// are replaced by it and a group inside one of its own kind joins it.
void NormalizeKopTree(CKopTreeNode& root);

// Whether an operand text is written as it stands in a condition text
// (else it is quoted #"..."#).
BOOL IsKopOperandShape(const std::string& text);

// The condition text of a tree; numbering writes "@n " behind every
// operand that carries a record (n = position + 1); highest gets the
// highest number written.
std::string KopTreeToText(const CKopTreeNode& root, BOOL numbering, LONG& highest);

// What the condition-text callback does at the end of its expression:
// normalises the tree, builds it into a fresh condition of the target's
// document and hands that network to the target. FALSE without a tree.
BOOL BuildConditionFromTree(CKop& target, CKopTreeNode* root);

// The outside block source parser's condition-text entry, driven with a
// condition-text callback (TqKopInput) whose target is the condition: the
// parser's result (S_OK when parsed). Comes with the block source import;
// until then it throws CNotBuiltError (model/cond_network_parse.cpp).
HRESULT ParseConditionTextToNetwork(CKop& target, const std::string& text);

// A message of the network conversions (number, line, column, text).
struct CKopNetMessage {
  LONG number = 0;
  LONG line = 0;
  LONG column = 0;
  std::string text;
};

// The compiler-interface state a condition keeps. The network is owned and
// freed with the condition.
class CKopCompif {
 public:
  CKopCompif();
  ~CKopCompif();
  CKopCompif(const CKopCompif&) = delete;
  CKopCompif& operator=(const CKopCompif&) = delete;

  HBCNET network = nullptr;
  CKopOpInfoList records;
  CKopOpInfo* cursor = nullptr;
  LONG cursorFlag = 0;   // 1: a box replaces at the element itself
  LONG words[5] = {0, 0, 1, 1, 0};
  HBCNETELEM marker1 = 0;  // the element made from "#1#"
  HBCNETELEM marker2 = 0;  // the element made from "#2#"
  bool hasMarker1 = false, hasMarker2 = false;
  uint32_t owner[3] = {0, 0, 0};
  BYTE flags = 0;
  std::vector<CKopNetMessage> messages;
  int buildDepth = 0;  // nesting of the tree being built
};

// The walk over a condition's network in the order its text is written:
// each Next reports a code (1 a group opens, 2/3 the next/last branch of a
// group, 4 to 7 a branch ends, 10 contact, 11 box, 13 end element, 0 the
// walk is over) and the element reached.
class CKopNetWalk {
 public:
  explicit CKopNetWalk(HBCNET network);
  int Next();
  HBCNETELEM Element() const { return m_current; }

 private:
  struct Info {
    HBCNETELEM partner = 0;
    uint32_t subKind = 0;
    uint16_t kind = 0;
    bool ok = false;
  };
  Info Read(HBCNETELEM element) const;
  std::vector<HBCNETELEM> Downstream(HBCNETELEM element) const;

  HBCNET m_network;
  HBCNETELEM m_current = 0;
  int m_depth = -1;
  int m_counter[16] = {};
  int m_limit[16] = {};
  int m_steps = 0;
  bool m_over = false;
};

// Every condition of a block into its network (before code is generated),
// and every condition's text from its network (right after).
class CPutCompifVisitor : public CEmptyModelVisitor {
 public:
  void VisitKop(CKop* kop) override;
  void VisitPermanentKop(CPermanentKop* kop) override;
};
class CGetCompifVisitor : public CEmptyModelVisitor {
 public:
  void VisitKop(CKop* kop) override;
  void VisitPermanentKop(CPermanentKop* kop) override;
};
