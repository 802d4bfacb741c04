// The series/parallel tree of a LAD network: the grid of linked elements
// (rows, open and close columns, open branches, box pins, several coils
// behind one branch point) seen as nested series, parallel and branch-point
// nodes. The condition XML of a LAD network is written from it, and the
// condition keeps one raw tree per content state, which clients walk
// through tree navigators.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "condition/model/elements/element.h"
#include "condition/model/include/zem_interfaces.h"

namespace zem {

class CCondition;
namespace xml {
class XmlWriter;
}

// Walks the condition's kept tree.
struct IKopTreeNavigator : IUnknown {
  TK_COM_INTERFACE(IKopTreeNavigator, IUnknown, "{50DD8976-03E3-48D3-9F94-7DFF1C3F687D}")
  virtual HRESULT Clone(IKopTreeNavigator** ppNav) = 0;
  virtual HRESULT IsEqual(IKopTreeNavigator* pOther, VARIANT_BOOL* pbEqual) = 0;
  virtual HRESULT IsRoot(VARIANT_BOOL* pb) = 0;
  virtual HRESULT IsLeaf(VARIANT_BOOL* pb) = 0;
  virtual HRESULT HasChildren(VARIANT_BOOL* pb) = 0;
  virtual HRESULT HasParent(VARIANT_BOOL* pb) = 0;
  virtual HRESULT GetKind(LONG* pKind) = 0;
  virtual HRESULT MoveToRoot() = 0;
  virtual HRESULT MoveToParent() = 0;
  virtual HRESULT MoveToFirstChild() = 0;
  virtual HRESULT MoveToLastChild() = 0;
  virtual HRESULT MoveToNextSibling() = 0;
  virtual HRESULT MoveToPreviousSibling() = 0;
  virtual HRESULT Reserved(LONG reserved) = 0;
  virtual HRESULT GetElement(IConditionElement** ppElement) = 0;
  virtual HRESULT IsValid(VARIANT_BOOL* pb) = 0;
};

// The condition's private face for the condition control.
struct ICondition3Priv : IUnknown {
  TK_COM_INTERFACE(ICondition3Priv, IUnknown, "{F61E7C3F-DC89-42CF-BCE3-0174C1DE1C26}")
  virtual HRESULT CreateTreeNavigator(IKopTreeNavigator** ppNavigator) = 0;
};

// Node kinds, as the navigator reports them.
enum KopNodeKind : LONG {
  kKopParallel = 1,      // "OR": the branch rows, bottom row first
  kKopSeries = 2,        // "AND": a row, left to right
  kKopElement = 3,       // one element; in a tree for XML, the logic that feeds it
  kKopBranchPoint = 4,   // several coils: a branch input and a branch output
  kKopBranchInput = 5,   // the series in front of the branch point
  kKopBranchOutput = 6,  // one series per coil row below the branch point
};

// One node of the tree. A node owns its children; element, branch point and
// branch output nodes name an element of the network (a branch point and
// its output the open element at which the coils part).
class CKopTreeNode {
 public:
  CKopTreeNode(KopNodeKind kind, CElement* element, bool keepingMode);
  // Takes the whole subtree down without recursion; in keeping mode the
  // element forgets this node.
  ~CKopTreeNode();
  CKopTreeNode(const CKopTreeNode&) = delete;
  CKopTreeNode& operator=(const CKopTreeNode&) = delete;

  KopNodeKind Kind() const { return kind_; }
  CElement* GetElement() const { return element_; }
  CKopTreeNode* Parent() const { return parent_; }
  bool HasParent() const { return parent_ != nullptr; }
  size_t ChildCount() const { return children_.size(); }
  bool HasChildren() const { return !children_.empty(); }
  // Null for an index out of range.
  CKopTreeNode* GetChild(size_t index) const;
  CKopTreeNode* FirstChild() const { return children_.empty() ? nullptr : children_.front().get(); }
  CKopTreeNode* LastChild() const { return children_.empty() ? nullptr : children_.back().get(); }
  // The neighbour in the parent's children; null at either end and for
  // the root.
  CKopTreeNode* NextSibling() const;
  CKopTreeNode* PreviousSibling() const;
  CKopTreeNode* GetRoot();

 private:
  friend class CKopTree;
  // Appends the child (false, and nothing happens, for none).
  bool AddChild(std::unique_ptr<CKopTreeNode> child);
  // Drops the empty entries that the restructuring leaves.
  void Compact();
  ptrdiff_t IndexInParent() const;

  CKopTreeNode* parent_ = nullptr;
  std::vector<std::unique_ptr<CKopTreeNode>> children_;
  KopNodeKind kind_;
  CElement* element_;
  // In keeping mode the node holds its element alive: a node of the kept
  // tree never refers to a freed element, whatever the network does before
  // the condition drops the tree.
  tk::com::ComPtr<IUnknown> hold_;
  bool keepingMode_;
};

// Builds the tree of a run of elements (left to right) and writes a tree as
// condition XML.
class CKopTree {
 public:
  // In keeping mode every element node registers itself in its element.
  explicit CKopTree(bool keepingMode) : keepingMode_(keepingMode) {}

  // The raw tree over the run from `first` to `last`; null when the run's
  // ends are missing or not linked as a network, and for a network whose
  // links run in a circle or nest too deeply.
  std::unique_ptr<CKopTreeNode> Build(CElement* first, CElement* last);
  // The raw tree shaped for XML: every coil, negation, midline, box and pin
  // holds the logic in front of it, pin logic hangs at its box, structural
  // elements are gone and single children replace their series. Null when
  // there is no raw tree or the result could not be written as XML the
  // reader takes back (nested too deeply, a branch point whose coils are
  // not plain branch coils).
  std::unique_ptr<CKopTreeNode> BuildForXml(CElement* first, CElement* last);
  static void WriteXml(const CKopTreeNode* node, xml::XmlWriter& w);

 private:
  class Builder;
  class Restructure;
  bool keepingMode_;
};

// The last element of the row that `e` heads (following right links, bounded;
// `e` itself for a row whose links run in a circle).
CElement* KopRowEnd(CElement* e);

// The navigator over a node of a condition's kept tree.
class CKopTreeCom final : public tk::com::ComObject<IKopTreeNavigator, ISupportErrorInfo> {
 public:
  CKopTreeCom(CCondition* condition, CKopTreeNode* node) : condition_(condition), node_(node) {}
  // The condition drops its tree: the navigator becomes invalid for good.
  void Detach() {
    condition_ = nullptr;
    node_ = nullptr;
  }
  CKopTreeNode* Node() const { return node_; }

  HRESULT Clone(IKopTreeNavigator** ppNav) override;
  HRESULT IsEqual(IKopTreeNavigator* pOther, VARIANT_BOOL* pbEqual) override;
  HRESULT IsRoot(VARIANT_BOOL* pb) override;
  HRESULT IsLeaf(VARIANT_BOOL* pb) override;
  HRESULT HasChildren(VARIANT_BOOL* pb) override;
  HRESULT HasParent(VARIANT_BOOL* pb) override;
  HRESULT GetKind(LONG* pKind) override;
  HRESULT MoveToRoot() override;
  HRESULT MoveToParent() override;
  HRESULT MoveToFirstChild() override;
  HRESULT MoveToLastChild() override;
  HRESULT MoveToNextSibling() override;
  HRESULT MoveToPreviousSibling() override;
  HRESULT Reserved(LONG reserved) override;
  HRESULT GetElement(IConditionElement** ppElement) override;
  HRESULT IsValid(VARIANT_BOOL* pb) override;
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

 private:
  // The checks every member but IsValid makes; S_OK when the navigator
  // stands at a node.
  HRESULT Usable();
  template <class F>
  HRESULT Ask(VARIANT_BOOL* pb, F&& test);
  template <class F>
  HRESULT Move(F&& target);

  CCondition* condition_;
  CKopTreeNode* node_;
};

}  // namespace zem
