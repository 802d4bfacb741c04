// A chart view's window without a window: a client area of a given size on
// a screen of a given resolution, scroll bars as a position, and counters
// of what the core asked for. The core tests and the chart view benchmark
// drive the core through it.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/draw/targets.h"
#include "views/chart_core/chart_window.h"
#include "views/dialogs_core/prop_data.h"

namespace chartcore {

class CWindowDouble : public IChartWindow {
 public:
  CSize GetClientSize() override { return client; }
  CSize GetPixelsPerCm() override { return ppcm; }
  bool IsVisible() override { return true; }
  CPoint GetScrollPixels() override { return scroll; }
  void SetScrollSizes(const CSize& t, const CSize&, const CSize&) override { total = t; }
  void ScrollToPixels(CPoint p) override { scroll = p; }
  void Invalidate(const CRect*, bool) override { ++invalidations; }
  void RedrawNow() override { ++redraws; }
  void SetIdleText(UINT id) override { idle = id; }
  void ZoomChanged(int zoom, bool) override { zoomBox = zoom; }
  void Beep(UINT type) override { beeps.push_back(type); }
  bool IsKeyDown(unsigned key) override { return keys.count(key) != 0; }
  CPoint GetCursorClient() override { return CPoint(); }
  void WithMeasureDC(const std::function<void(CDC&)>& work) override {
    CRecordingDC dc;
    work(dc);
  }
  bool DetectDrag(CPoint) override {
    ++dragDetections;
    return drags;
  }
  ITrackWindow* GetTrackWindow() override { return track; }
  IClipboardStore* GetClipboardStore() override { return clipboard; }
  // The in-place editor: what it was opened with and what is typed.
  bool OpenTextEditor(const CTextEditor& e) override {
    editor = e;
    typed = e.text;
    ++editorOpens;
    return true;
  }
  std::string GetEditorText() override { return typed; }
  void GetEditorSelection(long& start, long& end) override {
    start = selection.first;
    end = selection.second;
  }
  void SetEditorSelection(long start, long end) override { selection = {start, end}; }
  void FocusTextEditor() override { ++editorFocus; }
  void CloseTextEditor() override { editor.reset(); }
  IChartDragSource* GetDragSource() override { return dragSource; }
  std::int64_t NowMilliseconds() override { return now; }
  // The hosted condition controls: the figure made active (null: none)
  // each time, and the element commands run on the focused control.
  void ActivateConditionControl(CGrObj* figure) override { activated.push_back(figure); }
  LONG MapToControlCommand(UINT id) override { return static_cast<LONG>(id) - 32790; }
  bool DoConditionCommand(UINT id) override {
    conditionCommands.push_back(id);
    return controlCanDo;
  }
  bool CanDoConditionCommand(UINT) override { return controlCanDo; }
  void ToolFeedbackChanged() override { ++toolChanges; }
  // The property dialogs: the user's answer (none: Cancel) and whether the
  // last one was read-only.
  bool RunStepProperties(CStep&, CStepPropData& data, bool readOnly) override {
    return Answer(stepAnswer, data, readOnly);
  }
  bool RunTransitionProperties(CTransition&, CTransPropData& data, bool readOnly) override {
    return Answer(transAnswer, data, readOnly);
  }
  bool RunActionProperties(CActItem&, CActPropData& data, bool readOnly) override {
    return Answer(actAnswer, data, readOnly);
  }
  std::function<bool(CStepPropData&)> stepAnswer;
  std::function<bool(CTransPropData&)> transAnswer;
  std::function<bool(CActPropData&)> actAnswer;
  int dialogs = 0;
  bool dialogReadOnly = false;

  CSize client{800, 600};
  CSize ppcm{38, 38};
  CPoint scroll;
  CSize total;
  int invalidations = 0, redraws = 0, zoomBox = 0, dragDetections = 0;
  // Whether a press turns into a drag, and the rubber band's loop.
  bool drags = false;
  ITrackWindow* track = nullptr;
  IClipboardStore* clipboard = nullptr;
  // The window layer's drag (null: none) and the clock.
  IChartDragSource* dragSource = nullptr;
  std::int64_t now = 0;
  UINT idle = 0;
  std::vector<UINT> beeps;
  std::set<unsigned> keys;
  std::optional<CTextEditor> editor;
  std::string typed;
  std::pair<long, long> selection{0, 0};
  int editorOpens = 0, editorFocus = 0;
  int toolChanges = 0;  // the pending tool changed
  std::vector<CGrObj*> activated;
  std::vector<UINT> conditionCommands;
  bool controlCanDo = true;

 private:
  template <class Data>
  bool Answer(const std::function<bool(Data&)>& answer, Data& data, bool readOnly) {
    ++dialogs;
    dialogReadOnly = readOnly;
    return answer ? answer(data) : false;
  }
};

}  // namespace chartcore
