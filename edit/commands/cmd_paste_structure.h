// Structure paste: a chain fragment that the chart XML reader built from
// the clipboard or from drag data is linked into a chain as one undoable
// command (CCmdPasteStructure); CExtendStructure completes the fragment
// inside the reader, so that it starts and ends with the kinds of node the
// place of insertion needs.
//
// The command owns the pasted nodes while it is not done: destroyed in that
// state it takes them out of the block. The begin and end it merges away
// stay the block's (a node can be linked in again).
#pragma once

#include <memory>
#include <vector>

#include "edit/commands/tq_command.h"
#include "model/chart_xml.h"

class CNode;
class CTqNameTable;

class CCmdPasteStructure : public CTqCommand {
 public:
  // position 1 before the first selected node (above the destination
  // markers of the jumps that go to it, so that they keep their step), 3
  // behind it; any other code links nothing. The pasted objects are the
  // reader's created objects with the first node in front; the last node is
  // the one the first node's successor links end at.
  CCmdPasteStructure(CModelDoc* doc, int position, const std::vector<CLObject*>& targets,
                     std::vector<CLObject*> pasted);
  // Not done (never run, or undone): the pasted nodes are taken out of the
  // block, with their symbols when the command never ran.
  ~CCmdPasteStructure() override;

  // Answers 0 (and changes nothing) without a target node or a fragment.
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  // All pasted objects after Do and Redo, the saved selection after Undo.
  CSelectionState& GetSelectionAfter(CSelectionState& state) override;
  std::string GetName() override;

  CNode* GetMergedBegin() const { return m_mergedBegin; }
  CNode* GetMergedEnd() const { return m_mergedEnd; }

 private:
  void Link();
  void Unlink();
  void Symbols(int define);

  int m_position;
  bool m_everRun = false;
  std::vector<CLObject*> m_pasted;
  CNode* m_target = nullptr;
  CNode* m_pred = nullptr;  // position 1 only
  // Position 1: the node the fragment goes above: the target, or the
  // topmost jump destination marker above it.
  CNode* m_below = nullptr;
  CNode* m_first = nullptr;
  CNode* m_last = nullptr;
  // What a link did, for the unlink.
  CNode* m_p = nullptr;
  CNode* m_q = nullptr;
  bool m_headReplaced = false;
  CNode* m_mergedBegin = nullptr;
  CNode* m_mergedEnd = nullptr;
  CNode* m_beginRowLast = nullptr;  // the pasted begin row's last entry before the merge
  CNode* m_endRowLast = nullptr;
};

// Completes a pasted fragment: open starts get the steps, transitions or
// branch begins the place needs, and the end gets a step or a transition.
// Extend first takes pasted placeholders out where the structure allows it:
// a run that fills a branch path down to a begin of the same kind merges
// the two begins, two neighbouring placeholders that the step and
// transition delete would remove together go, and a branch path of nothing
// but placeholders goes with its pieces where the branch delete allows it;
// the others stay.
// Every node it creates gets a free number, is marked deleted (it shows as
// a placeholder) and joins the created objects and the name table.
class CExtendStructure : public IExtendStructure {
 public:
  CExtendStructure(std::vector<CLObject*>& objects, CTqNameTable& names, CModelDoc* doc);

  BOOL Scan();
  BOOL Extend(BOOL completeEnds);
  BOOL PrependSteps();
  BOOL PrependTransitions();
  BOOL MakeChain();
  BOOL AppendStep();
  BOOL AppendTransition();
  BOOL AppendTransitionAfterEnd();

  // IExtendStructure, in the order the reader calls them.
  BOOL Prepare() override { return Scan(); }
  BOOL Check(BOOL afterCompletion) override { return Extend(afterCompletion); }
  BOOL AddStep() override { return PrependSteps(); }
  BOOL AddTransition() override { return PrependTransitions(); }
  BOOL CompleteTop() override { return MakeChain(); }
  BOOL AddStepBelow() override { return AppendStep(); }
  BOOL AddTransitionBelow() override { return AppendTransition(); }
  BOOL ReplaceEndByTransition() override { return AppendTransitionAfterEnd(); }

 private:
  CNode* NewNode(int type, CNode* succ, CNode* pred);
  void Drop(CNode* node);
  bool Pasted(const CNode* node) const;
  // A pasted step or transition marked deleted (a placeholder).
  bool IsPlaceholder(const CNode* node) const;
  // The ways a placeholder leaves the fragment in Extend.
  bool MergeBelowBegin(CNode* node);
  bool RemovePair(CNode* node);
  bool RemovePath(CNode* node);
  // Takes the end piece of a removed path out of its row (with a piece
  // left alone there) and adds what goes to `gone`.
  void RemoveEndPiece(CNode* end, std::vector<CNode*>& gone);
  BOOL PrependKind(int nodeType, int beginType, bool (*needs)(const CNode*));
  BOOL AppendKind(int nodeType);
  void MoveToFront(CNode* node);
  void MoveToEnd(CNode* node);
  size_t Bound() const { return m_objects.size() + 8; }

  std::vector<CLObject*>& m_objects;
  CTqNameTable& m_names;
  CModelDoc* m_doc;
  std::vector<CNode*> m_starts;
  CNode* m_last = nullptr;
  BOOL m_rescan = TRUE;
  BOOL m_chainMade = FALSE;
  BOOL m_endFlag = FALSE;
};
