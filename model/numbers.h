// Renumbering of steps and transitions: the numbering dialog's three runs
// (sequence by sequence, one chain, all chains), the gap check and
// compaction before saving, and number swaps. The dialog, the views, the
// main frame and the numbering command belong to the layers above; the
// view's document hands them down (model_doc.h).
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "platform/base/types.h"

class CBlock;
class CModelDoc;
class CNode;
class INumberDlg;
class ITqCommand;
class ITqView;

class CNumbers {
 public:
  enum Mode { kModeSequence = 0, kModeChain = 1, kModeAll = 2 };
  // Status bar text shown while numbering.
  static constexpr int kNumberingIdleText = 50022;

  CNumbers();
  ~CNumbers();
  CNumbers(const CNumbers&) = delete;
  CNumbers& operator=(const CNumbers&) = delete;

  // Remembers the view (when none is remembered yet) and its selected
  // object; activates the dialog when it is open, else has the view's
  // document make it and shows it.
  void ShowDialog(ITqView* view);
  // The dialog's buttons. Each works in the overview or the single-chain
  // view only and closes the dialog in any other view.
  // Numbers from the selected node up to the next branch node, or the next
  // column; the following press continues from there.
  void NumberSequence();
  // Numbers the chain of the selected object, then shows the next chain's
  // first node (or closes the dialog after the last chain).
  void NumberChain();
  // Numbers every chain, redraws the views and closes the dialog.
  void NumberAll();
  // Destroys the dialog window when it is open.
  void CloseDialog();

  // Gap check over the block of the remembered view, or of the active chart
  // view (the active document's main frame knows it) when none is
  // remembered; 0 without a view.
  int HasGaps();
  // 1 when the step numbers are not exactly 1..steps or the transition
  // numbers not exactly 1..transitions; the lists are then kept for Compact.
  int HasGaps(CBlock* block);
  // Renumbers what HasGaps kept, each kind 1..n in the order of the present
  // numbers, empties the lists and redraws the views of the view's document.
  void Compact();
  // Gives the node a number that another node of its kind holds, and that
  // node the first node's old number. Works on the active document's block.
  static void SwapNumber(CNode* node, int number);

  // What the numbering command reads and the run state.
  int GetMode() const { return m_mode; }
  const std::vector<CNode*>& GetSteps() const { return m_steps; }
  const std::vector<CNode*>& GetTransitions() const { return m_transitions; }
  // Branch begins whose further columns are still to be numbered.
  const std::deque<CNode*>& GetBeginsToVisit() const { return m_begins; }
  // The begin whose column is being numbered; null outside a branch.
  CNode* GetVisitedBegin() const { return m_visited; }
  // Whether the run still has steps or transitions to number after the
  // lists it has collected: below the branch node where the present pass
  // stops, or in a column still to visit.
  bool HasNodesLeft() const;
  CNode* GetCurrentNode() const { return m_current; }
  int GetChainIndex() const { return m_chainIndex; }
  int GetChainCount() const { return m_chainCount; }
  int GetRunCounter() const { return m_runCounter; }
  INumberDlg* GetDialog() const { return m_dialog.get(); }
  ITqCommand* GetCommand() const { return m_command.get(); }
  ITqView* GetView() const { return m_view; }

 private:
  // The view the runs work in: the remembered one, else the active chart
  // view; null (and the dialog closed) when it is no overview or
  // single-chain view.
  ITqView* RunView();
  ITqView* AnyView() const;
  // Sequence numbering from the current node. firstCall goes off once the
  // run has made its numbering command.
  void RunSequence(ITqView* view, BOOL& firstCall);
  // Numbers and clears the collected lists when they hold nodes.
  void NumberLists(CModelDoc* doc, BOOL& firstCall);
  void Show(ITqView* view, CNode* node);
  // Starts a fresh run over one chain from its first node.
  void NumberChainAt(ITqView* view, int index, BOOL& firstCall);
  void ClearRun();

  int m_mode = kModeAll;
  std::unique_ptr<ITqCommand> m_command;
  CNode* m_current = nullptr;
  std::unique_ptr<INumberDlg> m_dialog;
  std::vector<CNode*> m_steps;
  std::vector<CNode*> m_transitions;
  std::deque<CNode*> m_begins;
  CNode* m_visited = nullptr;
  // During a pass at a branch node: the node the run goes on with.
  CNode* m_resume = nullptr;
  int m_chainIndex = -1;
  int m_chainCount = 0;
  int m_runCounter = 0;
  ITqView* m_view = nullptr;
};
