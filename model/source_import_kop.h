// A condition text read by the outside block source parser: the callback
// object CTqKopInput builds an expression tree of the condition, normalises
// it (negations pushed down to the operands and comparisons) and hands it to
// whoever turns trees into a condition's content.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/srcparse/srcparse.h"

class CKop;

// Kinds of expression tree nodes.
enum CKopTreeKind : int {
  kTreeAnd = 0,
  kTreeOr = 1,
  kTreeNand = 2,
  kTreeNor = 3,
  kTreeNot = 4,  // negated contact
  kTreeNop = 5,  // contact (an operand), also a group and the empty root
  kTreeGr = 6,   // >
  kTreeEq = 7,   // ==
  kTreeKl = 8,   // <
  kTreeNeq = 9,  // <>
  kTreeGreq = 10,
  kTreeKleq = 11,
  kTreeReal = 12,  // type nodes: the right operand of a comparison
  kTreeSint = 13,
  kTreeDint = 14,
};

// The negated kind: AND/NAND, OR/NOR, contact/negated contact and each
// comparison with its complement; type nodes stay.
int NegatedKopTreeKind(int kind);

// One node: an operator, an operand or a comparison (its text is the left
// operand, its one child of a type kind holds the right operand).
struct CKopTreeNode {
  int kind = kTreeNop;
  std::string text;
  std::vector<std::unique_ptr<CKopTreeNode>> children;
  CKopTreeNode* parent = nullptr;

  CKopTreeNode* AddChild(int childKind);
};

// Deepest nesting a tree may have; deeper sub-expressions are refused.
constexpr int kMaxKopTreeDepth = 256;

// Pushes negations down: NAND becomes OR and NOR becomes AND over the
// negated children. Afterwards only AND, OR, contacts, negated contacts,
// comparisons and type nodes remain.
void NormalizeKopTree(CKopTreeNode& root);

// Turns a normalised tree into the content of a condition. The condition
// networks implement it; without one a condition text cannot be read into
// a network.
class IKopTreeBuilder {
 public:
  virtual ~IKopTreeBuilder() = default;
  // Builds the tree into `target` (through a temporary condition of the
  // same document); FALSE when the tree cannot be built.
  virtual bool BuildFromTree(CKop& target, const CKopTreeNode& root) = 0;
};

class CTqKopInput : public tk::com::ComObject<ITqKopInput> {
 public:
  // `builder` null: EndExpression with a tree fails with E_NOTIMPL (the
  // condition networks are not there).
  CTqKopInput(CKop* target, IKopTreeBuilder* builder);
  ~CTqKopInput() override;

  HRESULT SetOperandAddress(BSTR text, VARIANT_BOOL set) override;
  HRESULT SetOperandPart(BSTR text, VARIANT_BOOL set) override;
  HRESULT PushOperandPart() override;
  HRESULT JoinOperandParts(BSTR text) override;
  HRESULT MakeIndexedOperand() override;
  HRESULT StartOperandBase() override;
  HRESULT AppendMember() override;
  HRESULT AppendBlankPart() override;
  HRESULT SetOperandText(BSTR text) override;
  HRESULT StoreOperand(LONG index) override;
  HRESULT EndElement() override;
  HRESULT AddOperandToElement() override;
  HRESULT SetComparator() override;
  HRESULT BeginSubExpression() override;
  HRESULT EndSubExpression() override;
  HRESULT Reset() override;
  HRESULT BeginExpression() override;
  HRESULT SetOperator(BSTR word) override;
  HRESULT EndExpression() override;

  // The tree while it is built (null before BeginExpression and after
  // EndExpression).
  const CKopTreeNode* GetRoot() const { return m_root.get(); }
  const std::string& GetOperand() const { return m_operand; }
  int GetPendingKind() const { return m_pending; }

 private:
  void MakeIndexed();
  int Depth(const CKopTreeNode* node) const;

  CKop* m_target;
  IKopTreeBuilder* m_builder;
  std::unique_ptr<CKopTreeNode> m_root;
  CKopTreeNode* m_current = nullptr;
  int m_pending = kTreeNop;
  std::string m_operand;
  std::string m_slots[3];
  std::string m_part, m_base, m_previous;
};
