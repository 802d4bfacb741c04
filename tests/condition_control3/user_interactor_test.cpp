// The interactor of the version-3 control on drawings of model conditions:
// the selection it keeps across rebuilds, the default element, the focus
// rectangle; and the branch feedback line of the drawing.
#include "condition/control3/user_interactor.h"

#include <optional>

#include "tests/condition_control3/control3_test_support.h"

namespace user_interactor_test {

using control3_support::ComPtr;
using control3_support::LadCondition;
using control3_support::LayoutHost;
using control3_support::StartOf;
using pelctl::CUserInteractor;

// A control that lays its condition out on the recording DC.
class Host final : public pelctl::IInteractorHost {
 public:
  explicit Host(ICondition3* condition, bool fbd = false) : fbd_(fbd) { layout.condition = condition; }
  pel::CGraphic* CurrentGraphic() override { return graphic.get(); }
  ICondition3* Condition3() override { return layout.condition; }
  const pel::IElementAccess& Elements() const override { return layout.Elements(); }
  void SelectionChanged() override { ++selectionChanged; }
  void RequestRedraw() override { ++redraws; }

  // A rebuild as the control runs it.
  void Rebuild(CUserInteractor& interactor) {
    interactor.BeforeRebuild();
    graphic.reset();
    ComPtr<IUnknown> start = layout.condition ? StartOf(layout.condition) : nullptr;
    if (start) graphic = fbd_ ? layout.LayoutFbd(start.Get()) : layout.Layout(start.Get());
    interactor.AfterRebuild(true);
  }
  // The element of the n-th figure (list order) of a type, or null.
  IUnknown* Nth(LONG type, int n = 0) const {
    for (const auto& figure : graphic->Figures())
      if (figure->Role() != pel::FigureRole::ladJoinLine && pel3::KopTypeOf(figure->Element()) == type &&
          n-- == 0)
        return figure->Element();
    return nullptr;
  }

  LayoutHost layout;
  std::unique_ptr<pel::CGraphic> graphic;
  int selectionChanged = 0;
  int redraws = 0;

 private:
  bool fbd_;
};

std::vector<LONG> SelectedTypes(const CUserInteractor& interactor) {
  std::vector<LONG> types;
  for (const pel::CGraphicObj* figure : interactor.Selection()) {
    EXPECT_TRUE(figure->IsSelected());
    types.push_back(pel3::KopTypeOf(figure->Element()));
  }
  return types;
}

TEST(UserInteractor3, TheSelectionOutlivesARebuildByElementAndFallsBackToTheDefault) {
  struct Case {
    const char* name;
    std::vector<std::pair<LONG, int>> select;  // element type and its index among them
    const char* changeTo;                      // new condition text before the rebuild, or null
    std::vector<LONG> kept;                    // types selected after the rebuild
    int changedEvents;                         // SelectionChanged raised by the rebuild
  };
  const Case cases[] = {
      {"two contacts in the order selected",
       {{zemKOPContactElement, 1}, {zemKOPContactElement, 0}},
       nullptr,
       {zemKOPContactElement, zemKOPContactElement},
       0},
      {"the coil", {{zemTargetElement, 0}}, nullptr, {zemTargetElement}, 0},
      {"nothing selected: the coil of the rung", {}, nullptr, {zemTargetElement}, 1},
      {"elements the new network lacks", {{zemKOPContactElement, 2}}, "A1 := E1", {zemTargetElement}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ComPtr<ICondition3> condition = LadCondition("A1 := E1 AND (E2 OR E3)");
    Host host(condition.Get());
    CUserInteractor interactor(host);
    host.Rebuild(interactor);
    ASSERT_TRUE(host.graphic);
    std::vector<ComPtr<IUnknown>> picked;
    interactor.Selection().Clear();
    for (auto [type, n] : c.select) {
      picked.emplace_back(host.Nth(type, n));
      EXPECT_EQ(interactor.Select(picked.back().Get(), false, false, false), S_OK);
    }
    if (c.changeTo) {
      ASSERT_EQ(condition->SetBoolString(tk::com::Bstr(c.changeTo)), S_OK);
    }
    host.selectionChanged = 0;
    host.Rebuild(interactor);
    EXPECT_EQ(SelectedTypes(interactor), c.kept);
    EXPECT_EQ(host.selectionChanged, c.changedEvents);
    EXPECT_EQ(host.redraws, 0);
    if (!c.changeTo)
      for (std::size_t i = 0; i < picked.size(); ++i) {
        const auto* figure = *(interactor.Selection().begin() + static_cast<std::ptrdiff_t>(i));
        EXPECT_TRUE(tk::com::IsSameObject(figure->Element(), picked[i].Get()));
      }
  }
}

TEST(UserInteractor3, SelectingNothingWithTheDefaultTakesTheCoilInLadAndTheStartInFbd) {
  struct Case {
    const char* name;
    bool fbd;
    bool bound;
    std::optional<LONG> expected;  // type of the default element
  };
  const Case cases[] = {
      {"LAD", false, true, zemTargetElement},
      {"FBD", true, true, zemTargetElement},
      {"no condition", false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ComPtr<ICondition3> condition = LadCondition("A1 := E1 AND E2");
    if (c.fbd) {
      ASSERT_EQ(condition->put_Language(zemFUP), S_OK);
    }
    Host host(c.bound ? condition.Get() : nullptr, c.fbd);
    CUserInteractor interactor(host);
    host.Rebuild(interactor);
    const ComPtr<IUnknown> element = interactor.DefaultElement();
    if (!c.expected) {
      EXPECT_FALSE(element);
      EXPECT_EQ(interactor.Select(nullptr, true, true, true), S_FALSE);
      EXPECT_TRUE(interactor.Selection().IsEmpty());
      continue;
    }
    ASSERT_TRUE(element);
    EXPECT_EQ(host.layout.Elements().TypeOf(element.Get()), *c.expected);
    if (c.fbd) {
      EXPECT_TRUE(tk::com::IsSameObject(element.Get(), StartOf(condition.Get()).Get()));
    }
    // A named element replaces the selection; nothing named falls back to
    // the default; each step that is given an element says so once.
    host.selectionChanged = host.redraws = 0;
    interactor.Selection().Clear();
    EXPECT_EQ(interactor.Select(nullptr, true, false, true), S_FALSE);
    EXPECT_EQ(host.selectionChanged, 0);
    EXPECT_EQ(interactor.Select(nullptr, true, true, true), S_OK);
    EXPECT_EQ(host.selectionChanged, 1);
    EXPECT_EQ(host.redraws, 2);
    ASSERT_EQ(interactor.Selection().GetCount(), 1u);
    EXPECT_TRUE(tk::com::IsSameObject(interactor.Selection().GetFirstElement(), element.Get()));
  }
}

TEST(UserInteractor3, TheFocusRectangleIsTheSelectionOrTheWholeDrawing) {
  const ComPtr<ICondition3> condition = LadCondition("A1 := E1 AND (E2 OR E3)");
  Host host(condition.Get());
  CUserInteractor interactor(host);
  EXPECT_TRUE(interactor.GetFocusRect().IsRectEmpty());  // no drawing yet
  host.Rebuild(interactor);
  const pel::CGraphicObj* first = host.graphic->FindFigure(host.Nth(zemKOPContactElement, 0));
  const pel::CGraphicObj* third = host.graphic->FindFigure(host.Nth(zemKOPContactElement, 2));
  ASSERT_TRUE(first && third);
  const CRect firstRect = first->GetRect(), thirdRect = third->GetRect();
  CRect both;
  both.UnionRect(&firstRect, &thirdRect);
  struct Case {
    const char* name;
    std::vector<const pel::CGraphicObj*> selected;
    CRect expected;
  };
  const Case cases[] = {
      {"nothing", {}, host.graphic->GetBounds()},
      {"one", {first}, first->GetRect()},
      {"two", {first, third}, both},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    interactor.Selection().Clear();
    for (const pel::CGraphicObj* f : c.selected) interactor.Select(f->Element(), false, false, false);
    EXPECT_EQ(interactor.GetFocusRect(), c.expected);
  }
}

// ---- the branch feedback line ---------------------------------------------------------------------

struct RepaintLog final : pel::IRepaintTarget {
  void RepaintDeviceRect(const CRect& rect) override { rects.push_back(rect); }
  std::vector<CRect> rects;
};

const char* const kOpenBranch = R"(<A N=""><LI><AN><C IF="y"><O N="a"/></C><OR><C><O N="b"/></C><OB/>)"
                                R"(</OR></AN></LI><I><O N="x"/></I></A>)";

std::vector<std::vector<long>> LinesOf(const CRecordingDC& dc, std::size_t from) {
  std::vector<std::vector<long>> lines;
  for (std::size_t i = from; i < dc.Records().size(); ++i)
    if (dc.Records()[i].op == "line") lines.push_back(dc.Records()[i].args);
  return lines;
}

TEST(GraphicFeedback3, TheLineRunsFromTheOpenBranchToThePointAndRepaintsWhereItLay) {
  const ComPtr<ICondition3> condition = control3_support::LadNetwork(kOpenBranch);
  Host host(condition.Get());
  CUserInteractor interactor(host);
  host.Rebuild(interactor);
  ASSERT_TRUE(host.graphic);
  pel::CGraphic& graphic = *host.graphic;
  IUnknown* const branch = host.Nth(zemKOPOpenBranchElement);
  ASSERT_TRUE(branch);
  // The arrow ends at x 371 on the rail at y 170 (see the LAD layout).
  const auto* arrow = dynamic_cast<const pel::CGrKopObj*>(graphic.FindFigure(branch));
  ASSERT_TRUE(arrow);
  ASSERT_EQ(arrow->Right(), 371);
  ASSERT_EQ(arrow->GetRailY(), 170);

  struct Case {
    const char* name;
    IUnknown* element;
    CPoint point;
    bool route;
    std::vector<std::vector<long>> lines;
    std::vector<CRect> repainted;  // by the next point
  };
  const Case cases[] = {
      {"routed to the right: along the rail, then to the point",
       branch,
       {500, 100},
       true,
       {{371, 170, 500, 170}, {500, 170, 500, 100}},
       {CRect(370, 169, 505, 175), CRect(490, 90, 510, 180)}},
      {"routed to the left: up 50 from the rail first, then over and down",
       branch,
       {200, 260},
       true,
       {{371, 170, 371, 120}, {371, 120, 200, 120}, {200, 120, 200, 260}},
       // Drawn leftwards: the rectangle is turned right way round.
       {CRect(205, 119, 370, 125), CRect(190, 130, 210, 250)}},
      {"straight", branch, {500, 100}, false, {{371, 170, 500, 100}}, {CRect(370, 99, 505, 175)}},
      {"straight to the left",
       branch,
       {250, 200},
       false,
       {{371, 170, 250, 200}},
       {CRect(249, 169, 376, 205)}},
      {"no point", branch, {0, 0}, true, {}, {}},
      {"not an open branch", host.Nth(zemKOPContactElement), {500, 100}, true, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RepaintLog log;
    graphic.SetFeedbackElement(c.element);
    graphic.SetFeedbackPoint(log, c.point.x, c.point.y, c.route);
    const std::size_t before = host.layout.dc.Records().size();
    pel::CDrawInfo info;
    info.dc = &host.layout.dc;
    info.bounds = graphic.GetBounds();
    host.layout.tools.Update(host.layout.DrawSettings(), host.layout.dc);
    graphic.Draw(info, host.layout.tools);
    const std::vector<std::vector<long>> lines = LinesOf(host.layout.dc, before);
    ASSERT_GE(lines.size(), c.lines.size());
    EXPECT_EQ(std::vector(lines.end() - static_cast<std::ptrdiff_t>(c.lines.size()), lines.end()), c.lines);
    log.rects.clear();
    graphic.SetFeedbackPoint(log, c.point.x, c.point.y, c.route);  // same point: nothing
    EXPECT_TRUE(log.rects.empty());
    graphic.SetFeedbackPoint(log, 1, 1, c.route);
    if (c.element == branch && c.point != CPoint(0, 0)) {
      EXPECT_EQ(log.rects, c.repainted);
    } else if (c.element != branch) {
      EXPECT_TRUE(log.rects.empty());
    }
    graphic.SetFeedbackPoint(log, 0, 0, false);
  }

  // For people to look at: the routed line from the open arrow to the left.
  graphic.SetFeedbackElement(branch);
  RepaintLog log;
  graphic.SetFeedbackPoint(log, 200, 260, true);
  control3_support::SavePicture("feedback_line", graphic, host.layout);
}

}  // namespace user_interactor_test
