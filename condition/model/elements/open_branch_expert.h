// The rules by which a LAD network gets and loses parallel branches while it
// is edited: where the right end of a branch that is still open hangs,
// which open branch a close command ends and where it may join, how a
// column segment moves under another element, and how open-branch elements
// are made. The rules keep no state; the model factory, the removal rules
// and the condition derive from this class to share them.
//
// Every operation takes and answers elements of the link model
// (kop_links.h); null means none. Walks that do not find what they look for
// answer null or false.
#pragma once

#include "condition/model/elements/element.h"

namespace zem {

class CCondition;

class COpenBranchExpert {
 public:
  COpenBranchExpert() = default;
  virtual ~COpenBranchExpert() = default;
  COpenBranchExpert(const COpenBranchExpert&) = default;
  COpenBranchExpert& operator=(const COpenBranchExpert&) = default;

  // The open branch end that a close command at `element` ends: the
  // dragged open branch, else the last hanging open branch in walk order.
  static CElement* FindOpenBranch(CElement* element);
  // The element at which `branchEnd` joins when closed at `position`; null
  // when the close is refused.
  static CElement* AnalyseClose(CElement* branchEnd, CElement* position);
  // The element of the row above at which the right end of the branch
  // beginning behind `open` hangs.
  static CElement* FindBranchEndPoint(CElement* open);
  // Hangs the open-branch element `end` (the right end of its row) below
  // the row above; may insert a pass-through open-branch element there.
  static void AttachOpenBranchEnd(CElement* end, CCondition* condition);
  // The Open of the column from which the row of `element` starts.
  static CElement* FindColumnOpen(CElement* element);
  // Moves the column segment top..bottom directly under `under`.
  static void RelinkRange(CElement* top, CElement* bottom, CElement* under);
  // The run of open-branch ends below `element` that hang from branches
  // starting at or left of it; false (both null) when there is no complete
  // run.
  static bool FindOpenBranchRun(CElement* element, CElement** first, CElement** last);
  // Hangs the column of the branch end `end` below the join point computed
  // for `box` (used when a box is removed).
  static void ReattachBranchEndAtBox(CElement* end, CCondition* condition, CElement* box);
  // The element below which a branch end is hung for `box` and `element`.
  static CElement* FindJoinTarget(CElement* box, CElement* element);
  // A new open-branch element linked in behind `element`.
  static CElement* InsertOpenBranchAfter(CElement* element);
  // A new open-branch element held by `condition`, not linked, without id.
  static CElement* CreateOpenBranchElement(CCondition* condition);
  // The last pin of `box` whose feeding row is wired (its left link set).
  static CElement* LastWiredPin(CElement* box);

  // ---- link queries ----
  static CElement* RowEndBeforeTarget(CElement* x);
  static bool IsSameColumn(CElement* a, CElement* b);
  static bool IsRightOf(CElement* a, CElement* b);
  static bool IsAtOrLeftOf(CElement* a, CElement* b);
  static bool IsInColumnBelow(CElement* top, CElement* x);
  static bool HasLeadingElement(CElement* x);
  static bool IsNestedOpenBranch(CElement* x);
  static bool IsColumnMember(CElement* a, CElement* b);
  static CElement* ElementBeforeTarget(CElement* x);
  static bool RowEndsInTarget(CElement* box);
  static bool BoxHasLaterWiredPin(CElement* x, CElement* box);
  static bool IsEarlierPin(CElement* x, CElement* pin);
  static CElement* PreviousWiredPinSource(CElement* pin, CElement* box);
};

}  // namespace zem
