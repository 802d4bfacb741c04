// Stand-ins for the numbering dialog and for a chart view with its main
// frame, shared by the tests of the numbering and the editing benchmark.
#pragma once

#include "model/main_frame.h"
#include "model/number_dlg.h"
#include "model/tq_view.h"

namespace cmd_doubles {

// What the numbering dialog shows: its start numbers and check boxes.
struct CNumberDialogState {
  int stepStart = 1, transStart = 1;
  BOOL steps = TRUE, transitions = TRUE;
};

class CNumberDialogDouble : public INumberDlg {
 public:
  explicit CNumberDialogDouble(CNumberDialogState& state) : m_state(state) {}
  BOOL Create() override { return TRUE; }
  void Activate() override {}
  void DestroyWindow() override {}
  int GetStepStart() override { return m_state.stepStart; }
  int GetTransitionStart() override { return m_state.transStart; }
  BOOL IsStepNumbering() override { return m_state.steps; }
  BOOL IsTransitionNumbering() override { return m_state.transitions; }
  void SetStartNumbers(int step, int transition) override {
    m_state.stepStart = step;
    m_state.transStart = transition;
  }

 private:
  CNumberDialogState& m_state;
};

// An overview (or single-chain) view that is also the active view of its
// main frame; showing an object selects it.
class CViewDouble : public ITqView, public IMainFrame {
 public:
  int GetViewKind() const override { return kind; }
  CModelDoc* GetDocument() override { return doc; }
  CLObject* GetSelectedModelObject() override { return selected; }
  IGrObj* ShowModelObject(CLObject* object, int, int, int) override {
    selected = object;
    return nullptr;
  }
  void SelectObject(CLObject* object, int) override { selected = object; }
  void SetIdleText(int, CModelDoc*) override {}
  void SetIdleMessage(const std::string&) override {}
  ITqView* GetActiveTqView() override { return this; }

  int kind = kOverview;
  CModelDoc* doc = nullptr;
  CLObject* selected = nullptr;
};

}  // namespace cmd_doubles
