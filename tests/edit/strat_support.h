// Shared by the strategy tests: a chart view double that lays a fixture
// chart out with the layout builders and the chart's own figures (the
// condition figures stand in for the hosted controls), keeps the state a
// view keeps for its strategy (whole-marked conditions, the active
// control, keys held, the cursor), and runs the rubber band's loop over a
// scripted queue of mouse and key messages.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "edit/clipboard/clip_manager.h"
#include "edit/selection/sel_strategy.h"
#include "edit/selection/selection_tracker.h"
#include "edit/selection/view_sel_set.h"
#include "graphics/figures.h"
#include "graphics/figures/gr_list.h"
#include "graphics/layout/chain_layout.h"
#include "graphics/layout/grid_factory.h"
#include "model/act_list.h"
#include "tests/graphics/lay_render_support.h"
#include "tests/graphics/lay_support.h"

namespace strattest {

// Virtual key codes the scripts hold down.
inline constexpr unsigned kVkShift = 0x10;
inline constexpr unsigned kVkControl = 0x11;
inline constexpr unsigned kVkMenu = 0x12;
inline constexpr unsigned kVkRButton = 0x02;
inline constexpr unsigned kVkEscape = 0x1B;

// A chart view over one layout builder. Device units are logical units
// shifted by the scroll position.
class CStratView : public IStrategyView, public ITrackWindow {
 public:
  explicit CStratView(std::unique_ptr<CGridFactory> builder, CLObject* bound = nullptr)
      : m_builder(std::move(builder)), m_bound(bound) {}

  CGridFactory& Builder() { return *m_builder; }
  CGrObj* Fig(const CLObject* object) const { return m_builder->FindGrObj(object); }
  // The centre of an object's figure in device units.
  CPoint Centre(const CLObject* object) const {
    const CGrObj* f = Fig(object);
    return CPoint((f->GetLeft() + f->GetRight()) / 2 - scroll.x, (f->GetTop() + f->GetBottom()) / 2 - scroll.y);
  }

  // ---- ISelView
  int GetViewKind() const override { return 2; }
  CLObject* MapToShownObject(CLObject* object) override { return object; }
  bool HasLayout() const override { return true; }
  CGrObj* FindGrObj(const CLObject* object) override { return m_builder->FindGrObj(object); }
  void ShowOrSwitch(CLObject*) override {}
  void ShowModelObject(CLObject*, int) override {}
  bool HasTextEdit() const override { return false; }
  bool EndTextEdit(bool, int) override { return true; }
  bool IsActiveControl(const CGrObj* figure) const override { return figure != nullptr && figure == activeControl; }
  void DropActiveControl() override { activeControl = nullptr; }
  void ActivateControl(CGrObj* figure) override {
    // Only a condition figure hosts a control; activating another figure
    // leaves the view without an active control.
    const CLObject* o = figure != nullptr ? figure->GetModelObject() : nullptr;
    activeControl = o != nullptr && o->GetType() == kTypeCondition ? figure : nullptr;
  }
  bool IsMarkedWhole(const CGrObj* figure) const override { return whole.count(figure) != 0; }
  void MarkWhole(CGrObj* figure, bool on) override {
    if (on) {
      whole.insert(figure);
      if (figure == activeControl) activeControl = nullptr;
    } else {
      whole.erase(figure);
    }
  }
  void RedrawFigures(const std::vector<CGrObj*>& figures, bool invalidate) override {
    (invalidate ? invalidated : drawnAtOnce) += static_cast<int>(figures.size());
  }
  void CollectFigures(const CRect& rect, std::vector<CGrObj*>& figures) override {
    CGrList list;
    m_builder->CollectObjects(list, rect);
    for (CGrObj* figure : list)
      if (std::find(figures.begin(), figures.end(), figure) == figures.end()) figures.push_back(figure);
  }

  // ---- IStrategyView
  CGrObj* GetFirstFigure() override {
    const auto& all = m_builder->GetFigures().List();
    return all.empty() ? nullptr : all.front();
  }
  CGrObj* GetFirstFigureOfChain(int chainIndex) override { return m_builder->GetNetwork(chainIndex); }
  CLObject* GetBoundObject() override { return m_bound; }
  void DeviceToLogical(CRect& rect) override { rect.OffsetRect(scroll.x, scroll.y); }
  void LogicalToDevice(CRect& rect) override { rect.OffsetRect(-scroll.x, -scroll.y); }
  CPoint GetCursorLogical() override { return CPoint(cursor.x + scroll.x, cursor.y + scroll.y); }
  void AfterClick(CGrObj* figure) override { clicked.push_back(figure); }
  bool CanDeleteInside(CGrObj* figure) override { return deletesInside.count(figure) != 0; }
  bool RequestedRubberBand(const CGrObj* figure) override { return figure == bandRequester; }
  void SelectElementsInRect(CGrObj* figure, const CRect& device, int combine, int state) override {
    elementSelections.push_back({figure, device, combine, state});
  }
  bool GetListItemsAt(CGrObj* figure, CPoint, CLObject*& item, CLObject*& neighbour) override {
    item = itemAt;
    neighbour = neighbourAt;
    return item != nullptr;
  }
  bool IsKeyDown(unsigned virtualKey) override { return keys.count(virtualKey) != 0; }
  void Beep() override { ++beeps; }
  IClipboardStore* GetClipboardStore() override { return clipboard; }

  // ---- ITrackWindow
  bool OtherHasCapture() override { return otherCapture; }
  void SetCapture() override { capture = true; }
  bool HasCapture() override { return capture; }
  void ReleaseCapture() override { capture = false; }
  void UpdateWindow() override {}
  bool NextMessage(CTrackMessage& message) override {
    if (queue.empty()) {
      capture = false;  // the script ran out: the capture is gone
      return false;
    }
    message = queue.front();
    queue.pop_front();
    if (message.kind == CTrackMessage::kMouseMove || message.kind == CTrackMessage::kLButtonUp ||
        message.kind == CTrackMessage::kRButtonUp)
      cursor = message.point;
    return true;
  }
  void DispatchMessage(const CTrackMessage& message) override {
    dispatched.push_back(message.kind);
    if (onDispatch) onDispatch();
  }
  CPoint GetCursorPos() override { return cursor; }
  CRect GetClientRect() override { return client; }
  CPoint ClientToScreen(CPoint point) override { return CPoint(point.x + 5000, point.y + 7000); }
  void SetTimer(int id, int milliseconds) override { timers.push_back({id, milliseconds}); }
  void KillTimer(int id) override { ++timerKills; }
  void PostMouseMove(CPoint point) override {
    CTrackMessage m;
    m.kind = CTrackMessage::kMouseMove;
    m.point = point;
    queue.push_front(m);
  }
  void PostContextMenu(CPoint screen) override { contextMenus.push_back(screen); }
  int GetScrollPos(int bar) override { return bar == kTrackBarVert ? scroll.y : scroll.x; }
  int GetScrollLimit(int bar) override { return bar == kTrackBarVert ? limit.y : limit.x; }
  void Scroll(int bar, int code, int position) override {
    scrollCodes.push_back(code);
    if (code != kTrackScrollThumbPosition) return;
    (bar == kTrackBarVert ? scroll.y : scroll.x) = position;
  }
  void DrawDragRect(const CRect& rect, const CRect& last) override { frames.push_back({rect, last}); }

  // ---- the script
  void Move(CPoint p) { Push(CTrackMessage::kMouseMove, p); }
  void LeftUp(CPoint p) { Push(CTrackMessage::kLButtonUp, p); }
  void RightUp(CPoint p) { Push(CTrackMessage::kRButtonUp, p); }
  void Key(unsigned key) {
    CTrackMessage m;
    m.kind = CTrackMessage::kKeyDown;
    m.key = key;
    queue.push_back(m);
  }
  void Timer(int id) {
    CTrackMessage m;
    m.kind = CTrackMessage::kTimer;
    m.timerId = id;
    queue.push_back(m);
  }
  void Push(CTrackMessage::Kind kind, CPoint p) {
    CTrackMessage m;
    m.kind = kind;
    m.point = p;
    queue.push_back(m);
  }

  struct ElementSelection {
    CGrObj* figure;
    CRect device;
    int combine;
    int state;
  };
  struct Frame {
    CRect rect, last;
  };

  std::set<const CGrObj*> whole;
  CGrObj* activeControl = nullptr;
  std::set<const CGrObj*> deletesInside;
  const CGrObj* bandRequester = nullptr;
  CLObject* itemAt = nullptr;
  CLObject* neighbourAt = nullptr;
  std::set<unsigned> keys;
  std::vector<CGrObj*> clicked;
  std::vector<ElementSelection> elementSelections;
  int beeps = 0;
  IClipboardStore* clipboard = nullptr;
  int invalidated = 0;
  int drawnAtOnce = 0;

  std::deque<CTrackMessage> queue;
  std::vector<CTrackMessage::Kind> dispatched;
  std::vector<std::pair<int, int>> timers;
  int timerKills = 0;
  std::vector<CPoint> contextMenus;
  std::vector<int> scrollCodes;
  std::vector<Frame> frames;
  std::function<void()> onDispatch;  // a message the view handles (a paint)
  bool capture = false;
  bool otherCapture = false;
  CPoint cursor;
  CPoint scroll;
  CPoint limit{0, 0};
  CRect client{0, 0, 4000, 3000};

 private:
  std::unique_ptr<CGridFactory> m_builder;
  CLObject* m_bound;
};

// The fixture: a block laid out with the chart's own figures; one view and
// its selection set with a strategy of the kind under test.
class StrategyTest : public laytest::LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    doc.figures = &chart;
    measure = figtest::ChartRecorder();
    info.PushDC(measure.get());
  }
  void TearDown() override {
    set.reset();
    strategy.reset();
    view.reset();
    info.PopDC();
    doc.figures = nullptr;
    LayoutTest::TearDown();
  }

  // Lays the block out with the builder and makes the view, its set and
  // the strategy S of the view kind.
  template <class S>
  void Open(std::unique_ptr<CGridFactory> builder, CLObject* bound = nullptr, BOOL showComment = FALSE) {
    builder->SetLayoutFigures(&standIns);
    builder->Build(0, 0, &info, showComment);
    view = std::make_unique<CStratView>(std::move(builder), bound);
    view->clipboard = &clipboard;
    set = std::make_unique<CViewSelSet>(view.get());
    strategy = std::make_unique<S>(set.get(), view.get());
    set->SetStrategy(strategy.get());
    set->SetManager(&manager);
  }

  // A click on an object's figure (none: on the background) with the keys
  // held; the flags the view builds from the mouse button and the keys.
  int Click(CLObject* object, const std::vector<unsigned>& held = {}) {
    view->keys = std::set<unsigned>(held.begin(), held.end());
    int flags = CViewSelSet::TranslateSelectMode(0x01);
    for (unsigned key : held) flags |= CViewSelSet::TranslateSelectMode(key);
    const int result = set->SelectObject(object != nullptr ? view->Fig(object) : nullptr, flags, true, false);
    view->keys.clear();
    return result;
  }

  // A rubber band from one device point to another with the keys held,
  // ended by a left button release.
  int Band(CPoint from, CPoint to, const std::vector<unsigned>& held = {}) {
    view->keys = std::set<unsigned>(held.begin(), held.end());
    view->Move(to);
    view->LeftUp(to);
    const int result = set->StartTracking(view.get(), from.x, from.y);
    view->keys.clear();
    return result;
  }

  // S1 T1 SB[ S2 AB[T2 | T3] AE S4 | S5 ] SE; S1 has two action lines, S2
  // one.
  struct Nested {
    CStep *s1 = nullptr, *s2 = nullptr, *s4 = nullptr, *s5 = nullptr;
    CTransition *t1 = nullptr, *t2 = nullptr, *t3 = nullptr;
    CNode *sb = nullptr, *ab = nullptr, *ae = nullptr, *se = nullptr;
    CActItem *a1 = nullptr, *a2 = nullptr, *a3 = nullptr;
  };
  Nested BuildNested() {
    Nested n;
    n.se = NestedBranches();
    n.s1 = S(Block()->GetChain(0)->GetHead());
    n.t1 = T(n.s1->m_succ);
    n.sb = n.t1->m_succ;
    n.s2 = S(n.sb->m_succ);
    n.s5 = S(n.sb->m_right->m_succ);
    n.ab = n.s2->m_succ;
    n.t2 = T(n.ab->m_succ);
    n.t3 = T(n.ab->m_right->m_succ);
    n.ae = n.t2->m_succ;
    n.s4 = S(n.ae->m_succ);
    n.a1 = n.s1->GetActList()->InsertItem(std::make_unique<CActItem>(&doc, "N", "Motor", ""), -1);
    n.a2 = n.s1->GetActList()->InsertItem(std::make_unique<CActItem>(&doc, "S", "Lamp", ""), -1);
    n.a3 = n.s2->GetActList()->InsertItem(std::make_unique<CActItem>(&doc, "R", "Lamp", ""), -1);
    return n;
  }

  std::vector<CLObject*> Selection() const {
    std::vector<CLObject*> objects;
    for (CGrObj* figure : set->GetFigures()) objects.push_back(figure->GetModelObject());
    return objects;
  }
  std::set<CLObject*> SelectionSet() const {
    std::vector<CLObject*> s = Selection();
    return {s.begin(), s.end()};
  }

  CChartFigureFactory chart;
  CChartLayoutFigures standIns = layrender::StandInFigures();
  std::unique_ptr<CRecordingDC> measure;
  CMemoryClipStore clipboard;
  CSelManager manager;
  std::unique_ptr<CStratView> view;
  std::unique_ptr<CViewSelSet> set;
  std::unique_ptr<CSelStrategy> strategy;
};

}  // namespace strattest
