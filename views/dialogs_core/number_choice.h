// What the numbering dialog decides without its window: where numbering
// starts when the dialog opens (the first step or transition at or after
// the focused object, with the start numbers it suggests), and the rule of
// its two check boxes (at least one of steps and transitions stays
// numbered).
#pragma once

class CLObject;
class CNode;

// The start of a numbering: the node whose figure the view selects (null
// when none lies ahead) and the start numbers; a number that was 0 is taken
// from the first step (transition) found.
struct CNumberStart {
  CNode* shown = nullptr;
  int step = 0;
  int transition = 0;
};

// Walks from the focused object's node along the successors to the first
// step or transition; from there on to the first node of the other kind.
// The walk ends at the end of the column and never runs more than `limit`
// nodes (the block's node count).
CNumberStart FindNumberStart(CLObject* focus, int step, int transition, size_t limit);

// The two check boxes and the edits they enable.
class CNumberChecks {
 public:
  static constexpr int kStepEdit = 1077, kTransitionEdit = 1118, kStepBox = 1116, kTransitionBox = 1117;

  bool Steps() const { return m_steps; }
  bool Transitions() const { return m_transitions; }
  void Set(bool steps, bool transitions);
  // The user clicked box 1116 (steps) or 1117 (transitions), which shows
  // `checked` now; the edit that gets the focus is answered. Unchecking one
  // while the other is unchecked checks it again.
  int Clicked(int box, bool checked);
  // The edit that gets the focus when the dialog shows: the steps' when
  // steps are numbered, else the transitions'.
  int FirstEdit() const { return m_steps ? kStepEdit : kTransitionEdit; }

 private:
  bool m_steps = true;
  bool m_transitions = true;
};
