// Node figures on the fixture chain: what the factory makes, drawing
// through the displayed list in layer order with the clip of each figure,
// the colours of the normal, selected, deleted and online states, hit
// rectangles, drop positions, tool tips, page breaks and in-place editing.
#include <gtest/gtest.h>

#include "graphics/figures.h"
#include "graphics/figures/gr_branch.h"
#include "graphics/figures/gr_connector.h"
#include "graphics/figures/gr_jump.h"
#include "graphics/figures/gr_step.h"
#include "graphics/figures/gr_transition.h"
#include "graphics/figures/layout_context.h"
#include "tests/graphics/fig_chain.h"

namespace fig_node_test {

using figtest::CTestDrawInfo;
using figtest::TestColor;

// The last record of `op` before the first record of `until` (or the end).
const DrawRecord* LastBefore(const CRecordingDC& dc, const std::string& op, const std::string& until) {
  // A pen or brush stays selected until the next one, so the last record before a shape is the one
  // it was drawn with. If the shape never comes, the search covers the whole log. The pointer
  // leads into the DC's records and is good only while that DC lives; null means no such record.
  const DrawRecord* found = nullptr;
  for (const DrawRecord& r : dc.Records()) {
    if (r.op == until) return found;
    if (r.op == op) found = &r;
  }
  return found;
}

int Count(const CRecordingDC& dc, const std::string& op) {
  int n = 0;
  for (const DrawRecord& r : dc.Records()) n += r.op == op;
  return n;
}

// Lays the fixture chain out once for each test and can draw single figures into a fresh
// recording.
class FigNode : public figtest::FigChainTest {
 protected:
  void SetUp() override {
    FigChainTest::SetUp();
    // The DC is pushed before LayOut because transitions measure their names through it. It stays
    // pushed for the whole test, so the push depth is 1 when nothing is being drawn.
    measure = figtest::ChartRecorder();
    info.PushDC(measure.get());
    LayOut(info);
  }
  void TearDown() override {
    // Taken off before the measuring DC is destroyed, so the drawing information does not keep a
    // pointer to it.
    info.PopDC();
    FigChainTest::TearDown();
  }
  // Draws one figure alone.
  std::unique_ptr<CRecordingDC> DrawAlone(CGrObj* figure) {
    auto dc = figtest::ChartRecorder();
    // A plain set of layers takes any figure, whether or not a displayed list shows it, and the
    // same figure can be drawn again and again. Each call records into a new DC, so the records
    // hold this one drawing only.
    CGrLayers layers;
    layers.Add(figure);
    layers.DrawLayers(dc.get(), &info, nullptr, 0);
    return dc;
  }

  CTestDrawInfo info;
  std::unique_ptr<CRecordingDC> measure;
};

TEST_F(FigNode, TheFactoryMakesEveryNodeFigure) {
  struct Case {
    NodeFigure kind;
    int figureKind, layer, width, height, lineOffset;
    CGrBranch::Piece piece;
  };
  using P = CGrBranch::Piece;
  const Case cases[] = {
      {NodeFigure::kSimBegLeft, kFigSimBranch, 3, 400, 40, 20, P::Left},
      {NodeFigure::kSimBegMid, kFigSimBranch, 3, 400, 40, 20, P::Mid},
      {NodeFigure::kSimBegRight, kFigSimBranch, 3, 400, 40, 20, P::Right},
      {NodeFigure::kSimEndLeft, kFigSimBranch, 3, 400, 40, 0, P::Left},
      {NodeFigure::kSimEndRight, kFigSimBranch, 3, 400, 40, 0, P::Right},
      {NodeFigure::kAltBegLeft, kFigAltBranch, 3, 400, 40, 20, P::Left},
      {NodeFigure::kAltBegMid, kFigAltBranch, 3, 400, 40, 20, P::Mid},
      {NodeFigure::kAltEndMid, kFigAltBranch, 3, 400, 40, 0, P::Mid},
      {NodeFigure::kAltEndRight, kFigAltBranch, 3, 400, 40, 0, P::Right},
      {NodeFigure::kJump, kFigJump, 2, 400, 80, 0, P::None},
      {NodeFigure::kDestOfJump, kFigJump, 2, 400, 80, 0, P::None},
      {NodeFigure::kPitTransition, kFigChainEnd, 2, 400, 40, 0, P::None},
  };
  CChartFigureFactory factory;
  CLayoutContext ctx(&info);
  for (const auto& c : cases) {
    // One node serves for every kind: the table checks only the geometry, the kind and that the
    // node is handed through.
    std::unique_ptr<IGrObj> made = factory.CreateNodeFigure(c.kind, altBegin, 100, 200, &ctx);
    auto* figure = dynamic_cast<CGrObj*>(made.get());
    ASSERT_NE(figure, nullptr) << static_cast<int>(c.kind);
    EXPECT_EQ(figure->GetFigureKind(), c.figureKind) << static_cast<int>(c.kind);
    EXPECT_EQ(figure->GetLayer(), c.layer) << static_cast<int>(c.kind);
    EXPECT_EQ(figure->GetSize(), CSize(c.width, c.height)) << static_cast<int>(c.kind);
    EXPECT_EQ(figure->GetLineOffset(), c.lineOffset) << static_cast<int>(c.kind);
    EXPECT_EQ(figure->GetTopLeft(), CPoint(100, 200));
    EXPECT_EQ(figure->GetModelObject(), altBegin);
    if (auto* branch = dynamic_cast<CGrBranch*>(figure)) {
      EXPECT_EQ(branch->GetPiece(), c.piece);
    }
  }
  auto step = factory.CreateStepFigure(s1, 0, 0, TRUE, &ctx);
  // A cast to a reference throws when the type is wrong, so a wrong figure fails the test here
  // instead of giving a null pointer.
  EXPECT_EQ(dynamic_cast<CGrStep&>(*step).GetFigureKind(), kFigStep);
  EXPECT_TRUE(dynamic_cast<CGrStep&>(*step).IsInitial());
  auto transition = factory.CreateTransitionFigure(t1, 0, 0, &ctx);
  EXPECT_EQ(dynamic_cast<CGrTransition&>(*transition).GetFigureKind(), kFigTransition);
  // Through the model, as the layout will ask for them.
  doc.figures = &factory;
  EXPECT_NE(dynamic_cast<CGrStep*>(s2->CreateGrObj(0, 0, &ctx).get()), nullptr);
  // The factory is a local object, so the document must let go of it before the test ends.
  doc.figures = nullptr;
}

TEST_F(FigNode, TheChainDrawsLayerByLayerEachClippedToItsFigure) {
  const CRect area(-100, -100, 1000, 1400);  // cuts the second chain and the bottom off
  info.SetDrawRect(area);
  CGrDisplayedList list;
  Show(list);
  auto dc = figtest::ChartRecorder();
  list.DrawLayers(dc.get(), &info, nullptr, 0);
  // The clip of each drawn figure, in drawing order: first every layer-2
  // figure in the order added, then the branch pieces of layer 3.
  std::vector<CGrObj*> order;
  // Going through all figures once for each layer gives the expected order: by layer, and within a
  // layer in the order of adding.
  for (int layer = 0; layer < CGrLayers::kLayers; ++layer)
    for (CGrObj* f : Figures())
      if (f->GetLayer() == layer) order.push_back(f);
  std::vector<std::vector<long>> expected;
  for (CGrObj* f : order) {
    // A Left piece draws its lines after restoring the state saved before
    // its clip (only the Mid and Right pieces erase under it).
    if (auto* b = dynamic_cast<CGrBranch*>(f); b && b->GetPiece() == CGrBranch::Piece::Left) continue;
    // Works out the clip as drawing should set it: the part of the figure inside the area, in
    // device units, with its edges put in order in case the mapping turned them round.
    CRect rect;
    f->GetRect(rect);
    CRect clip;
    clip.IntersectRect(&rect, &area);
    dc->LPtoDP(&clip);
    clip.NormalizeRect();
    // A clip of at most one unit is widened to two. A figure quite outside the area, such as those
    // of the second chain at x 1400, ends up with such a small clip and so still has an entry
    // here.
    if (clip.Width() <= 1) clip.right = clip.left + 2;
    if (clip.Height() <= 1) clip.bottom = clip.top + 2;
    // The leading 1 matches the filter on the recorded clips further down.
    const std::vector<long> record{1, clip.left, clip.top, clip.right, clip.bottom};
    if (expected.empty() || expected.back() != record) expected.push_back(record);  // logged when it changes
  }
  std::vector<std::vector<long>> clips;
  for (const DrawRecord& r : dc->Records())
    if (r.op == "clip" && r.args.at(0) == 1) clips.push_back(r.args);
  EXPECT_EQ(clips, expected);
  EXPECT_EQ(info.PushDepth(), 1);  // only the test's own push is left
}

// The fill colours expected in one state: that of the step's box and that of the transition's bar.
struct StateCase {
  const char* state;
  COLORREF stepBrush;
  COLORREF barBrush;
};

TEST_F(FigNode, StepsAndTransitionsShowTheirState) {
  const StateCase cases[] = {
      {"normal", TestColor(kColorBody), TestColor(kColorForeground)},
      {"selected", TestColor(kColorSelected), TestColor(kColorSelected)},
      {"online state 0", TestColor(kColorError), TestColor(kColorForeground)},
      {"online active", TestColor(kColorActive), TestColor(kColorActive)},
      {"online inactive", TestColor(kColorInactive), TestColor(kColorForeground)},
  };
  for (const auto& c : cases) {
    const std::string state = c.state;
    CGrObj* step = FigureOf(s2);
    CGrObj* trans = FigureOf(t1);
    // The figures and nodes are used again by the next case, so selection, online state and value
    // are all set anew each time round.
    step->SetSelected(state == "selected");
    trans->SetSelected(state == "selected");
    // A reverse search that starts at position 0 can match only there, so this asks whether the
    // name begins with the word online.
    info.SetOnlineDisplay(state.rfind("online", 0) == 0);
    // The state is 0 in one case only, and the value is 1 in one case only; the offline cases run
    // with state 1 and value 0.
    const LONG online = state == "online state 0" ? 0 : 1;
    const LONG value = state == "online active" ? 1 : 0;
    s2->SetOnlineState(online);
    s2->SetOnlineValue(value);
    t1->SetOnlineState(online);
    t1->SetOnlineValue(value);

    auto stepDc = DrawAlone(step);
    const DrawRecord* brush = LastBefore(*stepDc, "brush", "roundrect");
    ASSERT_NE(brush, nullptr) << c.state;
    // Entry 1 of a brush record is its colour.
    EXPECT_EQ(brush->args.at(1), static_cast<long>(c.stepBrush)) << c.state;
    // Online display does not erase the background.
    EXPECT_EQ(Count(*stepDc, "fillrect") > 0, !info.GetOnlineDisplay()) << c.state;

    auto transDc = DrawAlone(trans);
    // The bar is the last filled rectangle.
    const DrawRecord* bar = nullptr;
    // The background may be filled first, so the loop does not stop at the first rectangle but
    // keeps the last.
    for (const DrawRecord& r : transDc->Records())
      if (r.op == "fillrect") bar = &r;
    ASSERT_NE(bar, nullptr) << c.state;
    EXPECT_EQ(bar->args.at(5), static_cast<long>(c.barBrush)) << c.state << " " << bar->ToString();
  }
}

TEST_F(FigNode, DeletedNodesDrawDotted) {
  CGrObj* step = FigureOf(s2);
  auto* trans = static_cast<CGrTransition*>(FigureOf(t1));
  s2->SetDeleted(TRUE);
  t1->SetDeleted(TRUE);
  auto stepDc = DrawAlone(step);
  // The dotted style must be in force when the box itself is drawn; pens chosen later do not
  // count.
  const DrawRecord* pen = LastBefore(*stepDc, "pen", "roundrect");
  ASSERT_NE(pen, nullptr);
  EXPECT_EQ(pen->args.at(0), PS_DOT);
  // A deleted transition: a dotted outline bar, hollow; selected, filled
  // with the selection colour and its line drawn in it first.
  for (BOOL selected : {FALSE, TRUE}) {
    trans->SetSelected(selected);
    auto dc = DrawAlone(trans);
    const DrawRecord* barPen = LastBefore(*dc, "pen", "rectangle");
    const DrawRecord* barBrush = LastBefore(*dc, "brush", "rectangle");
    ASSERT_NE(barPen, nullptr);
    EXPECT_EQ(barPen->args.at(0), PS_DOT);
    // A null brush leaves the bar hollow, so its colour is compared only for the selected one.
    EXPECT_EQ(barBrush->args.at(0), selected ? BS_SOLID : BS_NULL);
    if (selected) {
      EXPECT_EQ(barBrush->args.at(1), static_cast<long>(TestColor(kColorSelected)));
    }
    // Looks at the pen of the very first line, because a selected transition draws its line in the
    // selection colour before anything else.
    const DrawRecord* firstLinePen = LastBefore(*dc, "pen", "line");
    EXPECT_EQ(firstLinePen->args.at(2), static_cast<long>(TestColor(selected ? kColorSelected : kColorForeground)));
  }
}

TEST_F(FigNode, BranchLinesLeavingStepsShowTheActivePenOnline) {
  auto* left = static_cast<CGrBranch*>(FigureOf(altBegin));
  ASSERT_EQ(left->GetKind(), CGrBranch::Kind::AltBegin);
  info.SetOnlineDisplay(TRUE);
  // The state stays 1 and only the value changes, so the value of the branch node alone must
  // switch the pen from the foreground to the active colour.
  for (LONG value : {0, 1}) {
    altBegin->SetOnlineState(1);
    altBegin->SetOnlineValue(value);
    auto dc = DrawAlone(left);
    const DrawRecord* pen = LastBefore(*dc, "pen", "line");
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(pen->args.at(2), static_cast<long>(TestColor(value ? kColorActive : kColorForeground)));
  }
}

TEST_F(FigNode, ASimultaneousBeginOfThreeColumnsDrawsAnUnbrokenDoubleLine) {
  std::vector<CGrBranch*> pieces;
  for (CGrObj* f : Figures())
    if (auto* b = dynamic_cast<CGrBranch*>(f); b && b->GetKind() == CGrBranch::Kind::SimBegin) pieces.push_back(b);
  ASSERT_EQ(pieces.size(), 3u);
  // In device units: the lines' y and x as the recording has them.
  auto ref = figtest::ChartRecorder();
  // The recordings hold device units, so each expected position goes through the same mapping; a
  // DC that is never drawn on is enough for that.
  const auto dev = [&](int x, int y) {
    POINT p{x, y};
    ref->LPtoDP(&p, 1);
    return p;
  };
  const int top = pieces[0]->GetTop();
  // The two lines of the double line lie 20 and 30 below the top of the row.
  const long upperY = dev(0, top + 20).y;
  const long lowerY = dev(0, top + 30).y;
  std::vector<std::pair<long, long>> upper, lower;  // horizontal segments
  std::map<CGrBranch::Piece, long> verticalTop;
  for (CGrBranch* piece : pieces) {
    auto dc = DrawAlone(piece);
    for (const DrawRecord& r : dc->Records()) {
      if (r.op != "line") continue;
      // A line record is x, y, x, y: equal y values mean a horizontal segment, which must lie on
      // one of the two lines. The others are the vertical lines of the columns.
      if (r.args[1] == r.args[3]) {
        ASSERT_TRUE(r.args[1] == upperY || r.args[1] == lowerY) << r.ToString();
        (r.args[1] == upperY ? upper : lower).push_back({std::min(r.args[0], r.args[2]), std::max(r.args[0], r.args[2])});
      } else {
        verticalTop[piece->GetPiece()] = std::min(r.args[1], r.args[3]);
      }
    }
  }
  for (auto* segments : {&upper, &lower}) {
    // Sorted by their left ends, neighbouring segments can be compared whatever order they were
    // drawn in. Each must end exactly where the next begins.
    std::sort(segments->begin(), segments->end());
    ASSERT_EQ(segments->size(), 3u);
    // The column lines run down the middle of figures 400 wide: 200 in the first column and 800 +
    // 200 = 1000 in the third.
    EXPECT_EQ(segments->front().first, dev(200, 0).x);   // from the first column's line
    EXPECT_EQ(segments->back().second, dev(1000, 0).x);  // to the last column's line
    for (std::size_t i = 0; i + 1 < segments->size(); ++i)
      EXPECT_EQ((*segments)[i].second, (*segments)[i + 1].first);  // no gap
  }
  // The first column carries the line coming in from above, so it starts at the top of the figure
  // and not at the double line.
  EXPECT_EQ(verticalTop[CGrBranch::Piece::Left], dev(0, top).y);
  EXPECT_EQ(verticalTop[CGrBranch::Piece::Mid], lowerY);   // the inner column starts at the lower line
  EXPECT_EQ(verticalTop[CGrBranch::Piece::Right], upperY);  // the last one at the upper line
}

TEST_F(FigNode, HitRectanglesOfTheNodeFigures) {
  auto* step = static_cast<CGrStep*>(FigureOf(s2));
  auto* trans = static_cast<CGrTransition*>(FigureOf(t1));
  std::vector<CRect> rects;
  step->GetHitRects(rects);
  const int l = step->GetLeft(), t = step->GetTop();
  // The box is set in 65 on both sides, from 65 to 335; the hit rectangle adds 10 on each side and
  // so runs from 55 to 345.
  EXPECT_EQ(rects, (std::vector<CRect>{CRect(l + 55, t, l + 345, t + 180)}));
  trans->GetHitRects(rects);
  const int cx = trans->GetLeft() + 200, barY = trans->GetTop() + CGrTransition::GetBarOffset();
  // A transition has two areas: from just left of its line to nearly the right edge over the full
  // height, and a band around the bar.
  EXPECT_EQ(rects, (std::vector<CRect>{CRect(cx - 40, trans->GetTop(), trans->GetRight() - 4, trans->GetBottom()),
                                       CRect(cx - 80, barY - 25, cx + 80, barY + 25)}));
  struct Case {
    CGrObj* figure;
    int dx, dy;  // from the figure's top-left
    bool hit;
  };
  CGrObj* altLeft = FigureOf(altBegin);
  // Points on both sides of each edge: 55 and 344 hit the step, 54 and 345 do not. For the
  // transition, 159 misses near the top, but 121 hits at the height of the bar, where the band
  // starts at 120.
  const Case cases[] = {
      {step, 54, 90, false}, {step, 55, 90, true}, {step, 344, 90, true}, {step, 345, 90, false},
      {trans, 159, 5, false}, {trans, 160, 5, true}, {trans, 121, CGrTransition::GetBarOffset(), true},
      {altLeft, 100, 20, false}, {altLeft, 200, 20, true}, {altLeft, 170, 35, true}, {altLeft, 300, 39, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.figure->HitTest(c.figure->GetLeft() + c.dx, c.figure->GetTop() + c.dy, FALSE) != FALSE, c.hit)
        << c.figure->GetFigureKind() << " at " << c.dx << "," << c.dy;
}

TEST_F(FigNode, DropPositionsAndMarkerPoints) {
  auto* step = static_cast<CGrStep*>(FigureOf(s2));
  auto* trans = static_cast<CGrTransition*>(FigureOf(t1));
  const int sl = step->GetLeft() + 200, st = step->GetTop();
  struct Case {
    CGrObj* figure;
    int x, y, format;
    DWORD effect;
    int kind;
  };
  // The pieces are gathered in the order LayOut made them, so index 0 is the left, 1 the middle
  // and 2 the right one.
  std::vector<CGrBranch*> simBegins, simEnds;
  for (CGrObj* f : Figures())
    if (auto* b = dynamic_cast<CGrBranch*>(f)) {
      if (b->GetKind() == CGrBranch::Kind::SimBegin) simBegins.push_back(b);
      if (b->GetKind() == CGrBranch::Kind::SimEnd) simEnds.push_back(b);
    }
  ASSERT_EQ(simBegins.size(), 3u);
  // A step 180 high is split at 45 and 135: above up to 44, onto up to 134, below up to 179 and
  // nothing from 180. With the link effect the format decides instead: height 90 would be onto,
  // but format 2 gives above and format 1 below. On a transition the two are the other way round.
  const Case cases[] = {
      {step, sl, st + 10, 1, 2, kDropAbove},     // q = 135: top part to 45
      {step, sl, st + 44, 1, 2, kDropAbove},
      {step, sl, st + 45, 1, 2, kDropOnto},
      {step, sl, st + 134, 1, 2, kDropOnto},
      {step, sl, st + 135, 1, 2, kDropBelow},
      {step, sl, st + 179, 1, 2, kDropBelow},
      {step, sl, st + 180, 1, 2, kDropNone},
      {step, sl, st + 90, 2, kDropEffectLink, kDropAbove},  // a transition linked onto a step
      {step, sl, st + 90, 1, kDropEffectLink, kDropBelow},
      {trans, trans->GetLeft() + 200, trans->GetTop() + 5, 2, kDropEffectLink, kDropBelow},
      {trans, trans->GetLeft() + 200, trans->GetTop() + 5, 1, kDropEffectLink, kDropAbove},
      {simBegins[1], 0, 0, 1, 2, kDropBelow},  // middle column: always below the line
      {simBegins[2], 0, 0, 1, 2, kDropBelow},
      {simEnds[1], 0, 0, 1, 2, kDropAbove},
      {simBegins[0], simBegins[0]->GetLeft() + 200, simBegins[0]->GetTop() + 5, 1, 2, kDropAbove},
      {simBegins[0], simBegins[0]->GetLeft() + 200, simBegins[0]->GetTop() + 35, 1, 2, kDropBelow},
      {simEnds[0], simEnds[0]->GetLeft() + 200, simEnds[0]->GetTop() + 35, 1, kDropEffectLink, kDropAbove},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.figure->GetConnectorKindAt(c.x, c.y, c.format, c.effect), c.kind)
        << c.figure->GetFigureKind() << " at " << c.x - c.figure->GetLeft() << "," << c.y - c.figure->GetTop();

  // Height 90 falls into the onto part, so the marker runs across the box at that height, from
  // edge to edge, each 65 in from the figure.
  step->SetConnector(sl, st + 90, TRUE, 2, nullptr, 1);
  EXPECT_EQ(step->GetConnectorLeftPoint(), CPoint(step->GetLeft() + 65, st + 90));
  EXPECT_EQ(step->GetConnectorRightPoint(), CPoint(step->GetRight() - 65, st + 90));
  CRect marker;
  step->GetConnectorRect(marker);
  CRect frame;
  step->GetFrameRect(frame);
  // The marker has to reach past the frame, by at least 2 on the left and 4 at the bottom.
  frame.InflateRect(2, 4);
  EXPECT_LE(marker.left, frame.left);  // an onto-marker holds the whole frame
  EXPECT_GE(marker.bottom, frame.bottom);
  trans->SetConnector(trans->GetLeft() + 200, trans->GetTop() + CGrTransition::GetBarOffset(), TRUE, 2, nullptr, 1);
  ASSERT_EQ(trans->GetConnectorKind(), kDropOnto);
  // A drop onto the bar is marked where the condition is attached.
  EXPECT_EQ(trans->GetConnectorLeftPoint(), trans->GetConditionAnchor());
  simBegins[1]->SetConnector(0, 0, TRUE, 2, nullptr, 1);
  // The marker of a middle piece ignores the point given: it sits at the bottom, on the column's
  // line, 200 in from the right edge.
  EXPECT_EQ(simBegins[1]->GetConnectorLeftPoint(), CPoint(simBegins[1]->GetRight() - 200, simBegins[1]->GetBottom()));
}

TEST_F(FigNode, ToolTips) {
  struct Case {
    CGrObj* figure;
    const char* tip;
  };
  // A jump shows the step it leads to, and the destination the transition the jump comes from. The
  // step's tip keeps a blank at its end when no conditions follow the name.
  const Case cases[] = {
      {FigureOf(s2), "S2 / Heat "},
      {FigureOf(t1), "T1 / Full"},
      {FigureOf(jump), "S1 / Fill"},
      {FigureOf(destination), "T6 / Done"},
  };
  for (const auto& c : cases) {
    std::string tip;
    c.figure->GetToolTipText(tip, &doc, 0, 0);
    EXPECT_EQ(tip, c.tip);
  }
  // This jump was never given a target, so the tip and the text fall back to fixed wording instead
  // of a step's number and name.
  CJump lonely(&doc, nullptr);
  CGrJump figure(&lonely, 0, 0, &info);
  std::string tip;
  figure.GetToolTipText(tip, &doc, 0, 0);
  EXPECT_EQ(tip, "Jump");
  EXPECT_EQ(figure.TargetText(&info), "S ???");
  EXPECT_EQ(static_cast<CGrJump*>(FigureOf(jump))->TargetText(&info), "S1");
  // The pattern is fetched each time the text is asked for, so a new pattern shows without the
  // figure being made again.
  info.SetText(kTextStepNumber, "Schritt %d");
  EXPECT_EQ(static_cast<CGrJump*>(FigureOf(jump))->TargetText(&info), "Schritt 1");
}

TEST_F(FigNode, PageBreaksMoveOutOfStepsButNotOutOfBranches) {
  CGrObj* step = FigureOf(s2);
  CGrObj* branch = FigureOf(altBegin);
  CGrObj* jumpFigure = FigureOf(jump);
  // A break inside the step moves up to its top so that the step stays whole on the next page; one
  // that falls just above it stays where it is.
  EXPECT_EQ(step->AdjustVertPageBreak(nullptr, step->GetTop() + 50), step->GetTop());
  EXPECT_EQ(step->AdjustVertPageBreak(nullptr, step->GetTop() - 1), step->GetTop() - 1);
  EXPECT_EQ(step->AdjustHorzPageBreak(0, step->GetLeft() + 50), step->GetLeft());
  EXPECT_EQ(jumpFigure->AdjustVertPageBreak(nullptr, jumpFigure->GetTop() + 5), jumpFigure->GetTop());
  // A jump is kept whole only from top to bottom; a break across its width is left where it falls.
  EXPECT_EQ(jumpFigure->AdjustHorzPageBreak(0, jumpFigure->GetLeft() + 5), jumpFigure->GetLeft() + 5);
  EXPECT_EQ(branch->AdjustVertPageBreak(nullptr, branch->GetTop() + 5), branch->GetTop() + 5);
}

TEST_F(FigNode, StepGeometry) {
  auto* initial = static_cast<CGrStep*>(FigureOf(s1));
  auto dc = DrawAlone(initial);
  std::vector<std::vector<long>> boxes;
  for (const DrawRecord& r : dc->Records())
    if (r.op == "roundrect") boxes.push_back(r.args);
  ASSERT_EQ(boxes.size(), 2u);  // the initial step's second frame
  CRect outer(initial->GetLeft() + 65, initial->GetTop(), initial->GetRight() - 65, initial->GetBottom());
  CRect inner = outer;
  // The inset of 7 is in chart units, so it is applied before the mapping to device units. The
  // inner frame is the second box recorded.
  inner.DeflateRect(7, 7);
  dc->LPtoDP(&inner);
  EXPECT_EQ(boxes[1][0], inner.left);
  EXPECT_EQ(boxes[1][1], inner.top);
  // Integer division makes (1200 - 390) / 4 = 202, so the action list is attached 267 right of the
  // figure's left edge, at its top.
  EXPECT_EQ(initial->GetActionListAnchor(), CPoint(initial->GetLeft() + 65 + (1200 - 390) / 4, initial->GetTop()));
  CRect frame;
  initial->GetFrameRect(frame);
  EXPECT_EQ(frame.left, initial->GetLeft() + 55);
  EXPECT_EQ(GetNodeBoxHeight(kTypeStep), 53);
  EXPECT_EQ(GetNodeBoxHeight(kTypeJump), 134);
  EXPECT_EQ(GetNodeBoxHeight(kTypeAltBegin), 72);
  EXPECT_EQ(GetNodeTextHeight(kTypeTransition), 62);
  EXPECT_EQ(GetJumpHeight(), 80);
}

TEST_F(FigNode, TransitionHeightFollowsAtMostThreeNameLines) {
  std::vector<int> heights;
  for (const char* name : {"Go", "alpha beta gamma delta epsilon", "a b c d e f g h i j k l m n o p q r s t u v w x y z",
                           "a b c d e f g h i j k l m n o p q r s t u v w x y z a b c d e f g h i j k l m n"}) {
    t7->SetNameUnchecked(name);
    // The height is measured in the constructor, so each name needs a new figure; changing the
    // name later would not show in an old one.
    heights.push_back(CGrTransition(t7, 0, 0, &info).GetHeight());
  }
  EXPECT_LT(heights[0], heights[1]);
  EXPECT_EQ(heights[2], heights[3]);  // five lines are as high as three
  CTestDrawInfo noDc;
  // Without a DC the name cannot be measured, and the height is a fixed 100.
  EXPECT_EQ(CGrTransition(t7, 0, 0, &noDc).GetHeight(), 100);
  // An offset of 10 is too small and comes out as 75, while 90 is taken as given.
  CGrTransition::SetBarOffset(10);
  EXPECT_EQ(CGrTransition::GetBarOffset(), 75);
  CGrTransition::SetBarOffset(90);
  EXPECT_EQ(CGrTransition::GetBarOffset(), 90);
  // The offset is shared by all transitions, so it is put back for the tests that run later in the
  // same process.
  CGrTransition::SetBarOffset(75);
}

TEST_F(FigNode, TransitionNamesKeepTheirDescenders) {
  // One, two and three lines of names with descenders: the wrapped name
  // measured in its font ends inside the name rectangle, which the
  // drawing clips to.
  for (const char* name : {"Empty", "gauge pump yoke jog", "gauge pump yoke jog gauge pump yoke jog qy"}) {
    SCOPED_TRACE(name);
    t7->SetNameUnchecked(name);
    CGrTransition trans(t7, 0, 0, &info);
    CRect number, area, text;
    // The same call answers two things: with FALSE the area reserved for the name, with TRUE the
    // space the wrapped text really takes. The number rectangle is filled both times and not
    // looked at.
    trans.GetTextRects(measure.get(), &info, number, area, FALSE);
    trans.GetTextRects(measure.get(), &info, number, text, TRUE);
    EXPECT_GT(text.Height(), 0);
    EXPECT_GE(area.top, trans.GetBarY());
    EXPECT_LE(text.bottom, area.bottom);
    EXPECT_LE(area.bottom, trans.GetBottom());
  }
}

TEST_F(FigNode, InPlaceEditingOfNumberAndName) {
  figtest::CTestView view(&info);
  // With 0 as the first argument, an x of -1 means that y is a field index, 0 for the number and 1
  // for the name; any other x and y are a point on the figure. A first argument of 1 goes to the
  // next field and 2 back, starting from the field edited last, so the order of these calls
  // matters.
  auto* step = static_cast<CGrStep*>(FigureOf(s2));
  // By field: the name, then back to the number.
  auto name = step->BeginInPlaceEdit(0, &view, measure.get(), &info, -1, 1);
  ASSERT_NE(name, nullptr);
  ASSERT_EQ(view.edits.size(), 1u);
  EXPECT_EQ(view.edits[0].text, "Heat");
  EXPECT_EQ(view.edits[0].maxChars, 24);
  // The view is told which object is edited and which field: 2 for the name and 1 for the number.
  EXPECT_EQ(view.commands.back(), std::make_pair(static_cast<CLObject*>(s2), 2));
  EXPECT_EQ(step->BeginInPlaceEdit(1, &view, measure.get(), &info, 0, 0), nullptr);  // next: no field after the name
  auto number = step->BeginInPlaceEdit(2, &view, measure.get(), &info, 0, 0);
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(view.edits.back().text, "2");
  EXPECT_EQ(view.edits.back().maxChars, 3);
  EXPECT_EQ(view.commands.back(), std::make_pair(static_cast<CLObject*>(s2), 1));
  // By point: on the name's text.
  CRect numberRect, nameRect;
  // Asks for the measured text, so the centres used below are sure to lie on the text itself.
  step->GetTextRects(measure.get(), &info, numberRect, nameRect, TRUE);
  EXPECT_NE(step->BeginInPlaceEdit(0, &view, measure.get(), &info, nameRect.CenterPoint().x, nameRect.CenterPoint().y),
            nullptr);
  EXPECT_EQ(view.edits.back().text, "Heat");
  EXPECT_TRUE(step->IsEditablePointAt(measure.get(), &info, numberRect.CenterPoint().x, numberRect.CenterPoint().y));
  // The corner of the figure lies outside the box, which starts 65 further right, so no field is
  // found.
  EXPECT_EQ(step->BeginInPlaceEdit(0, &view, measure.get(), &info, step->GetLeft() + 2, step->GetTop() + 2), nullptr);
  // Names too small to read: only the number, in the big number font.
  info.SetTextLegible(FALSE);
  EXPECT_EQ(step->BeginInPlaceEdit(0, &view, measure.get(), &info, -1, 1), nullptr);
  auto dc = DrawAlone(step);
  bool bigNumber = false;
  for (const DrawRecord& r : dc->Records())
    if (r.op == "drawtext") bigNumber |= r.text == "2";
  EXPECT_TRUE(bigNumber);
  // Set back so that the later calls are not refused because of the small text.
  info.SetTextLegible(TRUE);
  // A view that cannot open the editor gets no command.
  view.acceptEdit = false;
  EXPECT_EQ(step->BeginInPlaceEdit(0, &view, measure.get(), &info, -1, 0), nullptr);
  // The jump edits its target.
  view.acceptEdit = true;
  auto target = FigureOf(jump)->BeginInPlaceEdit(0, &view, measure.get(), &info, -1, 0);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(view.edits.back().text, "1");
  EXPECT_EQ(view.commands.back(), std::make_pair(static_cast<CLObject*>(jump), 1));
}

TEST_F(FigNode, OutsideTheDeviceRangeAStepDrawsNothingATransitionOnlyItsLine) {
  CGrStep step(s2, 32500, 0, FALSE, &info);
  CGrTransition transition(t1, 32500, 0, &info);
  auto stepDc = DrawAlone(&step);
  // These figures are made apart from the layout, so the fixture's own s2 and t1 figures stay in
  // their places.
  EXPECT_EQ(Count(*stepDc, "roundrect"), 0);
  EXPECT_EQ(Count(*stepDc, "drawtext"), 0);
  auto transDc = DrawAlone(&transition);
  EXPECT_EQ(Count(*transDc, "line"), 2);  // the chain's line, above and below the bar
  EXPECT_EQ(Count(*transDc, "drawtext"), 0);
  EXPECT_EQ(Count(*transDc, "fillrect"), 1);  // the background only, no bar
}

TEST_F(FigNode, NamesAreLegibleFromSevenPixelsOnScreenAndTwentyPrinting) {
  struct Case {
    int zoom;
    bool printing;
    bool legible;
  };
  // Both devices have 96 dots per inch, so zoom 100 gives the same text height on both: at least 7
  // pixels, which will do on screen, but under 20, which will not do on paper. Zoom 200 passes the
  // printer's limit.
  const Case cases[] = {{100, false, true}, {30, false, false}, {100, true, false}, {200, true, true}};
  for (const auto& c : cases) {
    CRecordingDC dc(DeviceInfo{96, 96, 1000, 1000, c.printing ? DT_RASPRINTER : DT_RASDISPLAY, c.printing});
    // The mapping is set before measuring, because the zoom decides how many pixels the text gets.
    figtest::MapChartUnits(dc, c.zoom);
    EXPECT_EQ(info.MeasureTextLegible(dc) != FALSE, c.legible) << c.zoom << " " << c.printing;
  }
}

TEST_F(FigNode, StatusTextReturnsToTheIdleText) {
  class CFrame : public IMainFrame {
   public:
    void SetIdleText(int id, CModelDoc*) override { ids.push_back(id); }
    void SetIdleMessage(const std::string&) override {}
    ITqView* GetActiveTqView() override { return nullptr; }
    std::vector<int> ids;
  } frame;
  FigureOf(s2)->ShowStatusText();  // no main frame: nothing happens
  doc.frame = &frame;
  FigureOf(s2)->ShowStatusText();
  EXPECT_EQ(frame.ids, (std::vector<int>{kGrIdleMessageText}));
  // The frame is a local object, so the document must forget it before the test returns.
  doc.frame = nullptr;
}

TEST_F(FigNode, ConnectorLabelsEndInEllipsisWhenTooLong) {
  auto dc = figtest::ChartRecorder();
  // The font is selected before measuring, so the width and the labels fitted on this DC refer to
  // the same font.
  dc->SelectObject(info.GetFont(kFontKop));
  const LONG w = dc->GetTextExtent("Transition 12").cx;
  // A label has to be narrower than the limit, hence w + 1 for a text of width w. The leading
  // blanks are dropped, otherwise this one would not fit.
  EXPECT_EQ(CGrConnector::FitLabel(dc.get(), "  Transition 12", w + 1), "Transition 12");
  const std::string cut = CGrConnector::FitLabel(dc.get(), "Transition 12 and more", w + 1);
  // Stops the test before size - 3 could wrap round to a huge number on a shorter text.
  ASSERT_GE(cut.size(), 3u);
  EXPECT_EQ(cut.substr(cut.size() - 3), "...");
  EXPECT_LT(dc->GetTextExtent(cut).cx, w + 1);
  EXPECT_EQ(CGrConnector::FitLabel(dc.get(), "Transition", 1), "");  // not even "..." fits
  CGrConnector connector("T1", CRect(0, 0, 400, 100));
  EXPECT_EQ(connector.GetLayer(), 1);
  // The point lies inside the connector's rectangle, and still a connector is never hit.
  EXPECT_FALSE(connector.HitTest(10, 10, TRUE));
}

}  // namespace fig_node_test
