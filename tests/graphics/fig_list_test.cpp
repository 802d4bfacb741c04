// Display lists: layer order of drawing and hit testing, redrawing one
// figure or a selection, the displayed flag, the owner figure of action
// lists, the model-object look-up and the container figure.
#include <gtest/gtest.h>

#include "graphics/figures/gr_list.h"
#include "tests/graphics/fig_support.h"

namespace fig_list_test {

using figtest::CTestDrawInfo;
using figtest::CTestFigure;

// Counts the pushes of the drawing information's DC during drawing.
class CCountingInfo : public CTestDrawInfo {
 public:
  void PushDC(CDC* dc) override {
    ++pushes;
    // The call is passed on, so the depth and the current DC stay right while the pushes are
    // counted.
    CTestDrawInfo::PushDC(dc);
  }
  int pushes = 0;
};

// Logs the questions a container is asked around the drawing of a child, and answers true to both.
class CTestContainer : public CGrContainer {
 public:
  CTestContainer(int l, int t, int w, int h) : CGrContainer(l, t) { SetSize(w, h); }
  CLObject* GetModelObject() const override { return nullptr; }
  bool BeginChildDraw(CGrObj* child, CDC* dc, CGrDrawInfo* info) override {
    log.push_back("begin");
    return true;
  }
  bool EndChildDraw(CGrObj* child, CDC* dc, CGrDrawInfo* info) override {
    log.push_back("end");
    return true;
  }
  std::vector<std::string> log;
};

// A figure that belongs to another one, as an action list to its step.
class COwnedFigure : public CTestFigure {
 public:
  using CTestFigure::CTestFigure;
  CGrObj* GetOwnerFigure() const override { return owner; }
  CGrObj* owner = nullptr;
};

// Owns the figures and the log of names they write when drawn. A scene must be declared before the
// lists that show its figures: locals are destroyed in reverse order, and a displayed list still
// resets the flags of its figures when it goes.
struct Scene {
  std::vector<std::string> drawn;
  std::vector<std::unique_ptr<CTestFigure>> figures;
  CTestFigure* Add(const std::string& name, int layer, CRect rect = CRect(0, 0, 100, 100)) {
    figures.push_back(std::make_unique<CTestFigure>(rect.left, rect.top, rect.Width(), rect.Height(), layer, name));
    // The figure keeps the address of this scene's log, so the scene must stay where it is.
    figures.back()->drawn = &drawn;
    return figures.back().get();
  }
};

TEST(FigLayers, DrawUpwardsHitDownwardsEachInInsertionOrder) {
  Scene s;
  CGrDisplayedList list;
  // The layers come in as 6, 2, 5, 1, 2, 0, 4, so the upward order expected below cannot come from
  // insertion. Step and transition share layer 2 and show that insertion order holds within a
  // layer.
  for (auto [name, layer] : std::vector<std::pair<const char*, int>>{
           {"arrow", 6}, {"step", 2}, {"actions", 5}, {"connector", 1}, {"transition", 2}, {"row", 0}, {"item", 4}})
    list.AddTail(s.Add(name, layer));
  CCountingInfo info;
  auto dc = figtest::ChartRecorder();
  list.DrawLayers(dc.get(), &info, nullptr, 0);
  EXPECT_EQ(s.drawn,
            (std::vector<std::string>{"row", "connector", "step", "transition", "item", "actions", "arrow"}));
  // The DC is pushed once for the whole pass over seven figures, not once a layer or figure, and
  // is gone again afterwards.
  EXPECT_EQ(info.pushes, 1);
  EXPECT_EQ(info.PushDepth(), 0);
  EXPECT_EQ(info.GetDC(), nullptr);

  s.drawn.clear();
  // The last argument is the lowest layer to draw: 5 leaves layers 5 and 6, while 7 lies past the
  // top layer and draws nothing.
  list.DrawLayers(dc.get(), &info, nullptr, 5);
  EXPECT_EQ(s.drawn, (std::vector<std::string>{"actions", "arrow"}));
  s.drawn.clear();
  list.DrawLayers(dc.get(), &info, nullptr, 7);
  EXPECT_TRUE(s.drawn.empty());

  // Overlapping figures on layers 2 and 5: the hit test finds layer 5.
  EXPECT_EQ(static_cast<CTestFigure*>(list.HitTest(50, 50))->name, "arrow");
  // The figures all cover 0 to 100, so this point meets none of them and the answer is null.
  EXPECT_EQ(list.HitTest(500, 500), nullptr);
}

TEST(FigLayers, HitTestTakesTheFirstOfTheTopmostLayer) {
  Scene s;
  CGrLayers layers;
  CTestFigure* low = s.Add("low", 2, CRect(0, 0, 100, 100));
  CTestFigure* first = s.Add("first", 5, CRect(50, 50, 150, 150));
  CTestFigure* second = s.Add("second", 5, CRect(0, 0, 200, 200));
  layers.Add(low);
  layers.Add(first);
  layers.Add(second);
  // The point lies in all three figures. Layer 5 goes before layer 2, and within layer 5 the
  // figure added first wins, although the second is drawn later.
  EXPECT_EQ(layers.HitTest(60, 60), first);
  // The first figure starts at 50, so the search goes on within layer 5 before it would reach the
  // low one.
  EXPECT_EQ(layers.HitTest(10, 10), second);
  EXPECT_FALSE(low->IsSelected());  // a layer hit test never selects
  // Right and bottom edges do not belong to a figure: 199 is still inside a width of 200, and 200
  // is outside.
  EXPECT_EQ(layers.HitTest(199, 199), second);
  EXPECT_EQ(layers.HitTest(200, 200), nullptr);
}

TEST(FigLayers, RedrawRepaintsTheLayersAboveOnly) {
  Scene s;
  CGrDisplayedList list;
  CTestFigure* step = s.Add("step", 2);
  list.AddTail(step);
  list.AddTail(s.Add("transition", 2));
  list.AddTail(s.Add("branch", 3));
  CTestFigure* item = s.Add("item", 4);
  list.AddTail(item);
  list.AddTail(s.Add("arrow", 6));
  CTestDrawInfo info;
  auto dc = figtest::ChartRecorder();

  // The transition shares layer 2 with the step and is left alone; only the step and the layers
  // from 3 up are drawn.
  list.RedrawObject(step, dc.get(), &info, nullptr);
  EXPECT_EQ(s.drawn, (std::vector<std::string>{"step", "branch", "item", "arrow"}));

  // A set on layers 4 and 2: its layer-2 members, then layers 3 to 6 whole.
  s.drawn.clear();
  // The lowest layer in the set, 2, decides where the full repaint starts. The item on layer 4
  // comes once, with its whole layer, and not a second time as a member of the set.
  list.RedrawObjects({item, step}, dc.get(), &info, nullptr);
  EXPECT_EQ(s.drawn, (std::vector<std::string>{"step", "branch", "item", "arrow"}));

  s.drawn.clear();
  list.RedrawObjects({}, dc.get(), &info, nullptr);
  EXPECT_EQ(s.drawn, (std::vector<std::string>{}));  // an empty set: layer 6, nothing above

  s.drawn.clear();
  list.RedrawObject(nullptr, dc.get(), &info, nullptr);
  EXPECT_TRUE(s.drawn.empty());

  // Within an area (the focus figure's ink, where it was drawn over the
  // layers above): only what meets it comes again.
  CTestFigure* aside = s.Add("aside", 5, CRect(5000, 5000, 5100, 5100));
  list.AddTail(aside);
  s.drawn.clear();
  // The aside figure lies on layer 5 at 5000, far from the step's ink; without the area it would
  // appear between item and arrow.
  const CRect ink = step->GetDrawnExtent();
  list.RedrawObject(step, dc.get(), &info, nullptr, &ink);
  EXPECT_EQ(s.drawn, (std::vector<std::string>{"step", "branch", "item", "arrow"}));
}

TEST(FigLayers, RemoveLooksInTheFiguresLayerAndRefusesBadLayers) {
  Scene s;
  CGrLayers layers;
  CTestFigure* a = s.Add("a", 2);
  layers.Add(a);
  // The layers keep duplicates: two adds make two entries, each Remove takes one away, and the
  // third Remove finds none and answers false.
  layers.Add(a);
  EXPECT_TRUE(layers.Remove(a));
  EXPECT_EQ(layers.Layer(2).size(), 1u);
  EXPECT_TRUE(layers.Remove(a));
  EXPECT_FALSE(layers.Remove(a));
  layers.Add(a);
  // Null stands for every figure here: the call answers true and the layer is empty afterwards.
  EXPECT_TRUE(layers.Remove(nullptr));
  EXPECT_TRUE(layers.Layer(2).empty());
  // Layers run from 0 to 6, so 7 and -1 are the nearest values on either side that must throw.
  EXPECT_THROW(layers.Add(s.Add("bad", 7)), std::out_of_range);
  EXPECT_THROW(layers.Add(s.Add("bad", -1)), std::out_of_range);
}

TEST(FigDisplayed, AFigureIsShownByOneListOnce) {
  Scene s;
  CTestFigure* a = s.Add("a", 2);
  CGrDisplayedList first;
  EXPECT_TRUE(first.Added(first.AddTail(a)));
  EXPECT_TRUE(a->IsDisplayed());
  // The displayed flag belongs to the figure and not to the list, so a repeated add is refused
  // here and also by another list below.
  EXPECT_FALSE(first.Added(first.AddTail(a)));
  EXPECT_FALSE(first.Added(first.AddHead(a)));
  EXPECT_EQ(first.GetCount(), 1u);
  // A refused add must not leave a second entry in the layer either, or the figure would be drawn
  // twice.
  EXPECT_EQ(first.Layer(2).size(), 1u);
  {
    CGrDisplayedList second;
    EXPECT_FALSE(second.Added(second.AddTail(a)));
    EXPECT_EQ(second.GetCount(), 0u);
  }
  // Taking the figure out clears its flag and its layer entry together, which is what lets another
  // list take it afterwards. An empty list answers null.
  EXPECT_EQ(first.RemoveHead(), a);
  EXPECT_FALSE(a->IsDisplayed());
  EXPECT_TRUE(first.Layer(2).empty());
  EXPECT_EQ(first.RemoveHead(), nullptr);
  {
    CGrDisplayedList other;
    other.AddTail(a);
    other.AddHead(s.Add("b", 4));
    EXPECT_EQ(static_cast<CTestFigure*>(other.List().front())->name, "b");
  }
  // Destroying the list left the figures alive and no longer displayed.
  EXPECT_FALSE(a->IsDisplayed());
  EXPECT_FALSE(s.figures.back()->IsDisplayed());
}

TEST(FigDisplayed, AnOwnedFigureBringsItsOwnerFirst) {
  Scene s;
  CTestFigure* step = s.Add("step", 2);
  COwnedFigure actions(0, 0, 100, 100, 5, "actions");
  actions.owner = step;
  {
    CGrDisplayedList list;
    // Only the action list is added, yet the count is 2: its owner is put in front of it because
    // no list shows it yet.
    list.AddTail(&actions);
    ASSERT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.List().front(), step);
    EXPECT_EQ(list.List().back(), &actions);
  }
  CGrDisplayedList list;
  list.AddTail(step);
  list.AddHead(&actions);
  EXPECT_EQ(list.GetCount(), 2u);  // the owner is shown already
  EXPECT_EQ(list.List().front(), &actions);
  list.RemoveAll();
  EXPECT_FALSE(step->IsDisplayed());
  EXPECT_FALSE(actions.IsDisplayed());
  EXPECT_TRUE(list.Layer(5).empty());
}

TEST(FigListEx, LookUpAnswersTheFigureAddedLast) {
  Scene s;
  // Model objects are only compared by address here.
  auto* object = reinterpret_cast<CLObject*>(&s);
  CTestFigure* branch = s.Add("branch", 3);
  CTestFigure* piece = s.Add("piece", 3);
  branch->model = object;
  piece->model = object;
  CGrListEx list;
  list.AddTail(branch);
  list.AddHead(piece);
  // The look-up follows the time of adding and not the position: the piece went in at the head,
  // but it went in last.
  EXPECT_EQ(list.Lookup(object), piece);
  // Unlike a displayed list, this one accepts a figure again: the count grows to 3 and the look-up
  // goes back to the branch.
  list.AddTail(branch);
  EXPECT_EQ(list.Lookup(object), branch);
  EXPECT_EQ(list.GetCount(), 3u);
  EXPECT_EQ(list.Lookup(reinterpret_cast<CLObject*>(&list)), nullptr);
  list.RemoveAll();
  EXPECT_EQ(list.Lookup(object), nullptr);
  EXPECT_EQ(list.GetCount(), 0u);
}

TEST(FigContainer, HitOnlyWhereNoChildIsAndAskedAroundEachChildDraw) {
  CTestContainer row(0, 0, 1000, 100);
  CTestFigure child(100, 0, 100, 100, 2, "child");
  EXPECT_TRUE(row.HitTest(50, 50, TRUE));  // no children: hit anywhere inside
  EXPECT_TRUE(row.IsSelected());
  row.AddChild(&child);
  EXPECT_EQ(child.GetParent(), &row);
  // The child covers 100 to 200, so 150 belongs to it: the row answers false, the child becomes
  // selected and the row loses its selection.
  EXPECT_FALSE(row.HitTest(150, 50, TRUE));
  EXPECT_TRUE(child.IsSelected());
  EXPECT_FALSE(row.IsSelected());
  EXPECT_TRUE(row.HitTest(500, 50, TRUE));
  EXPECT_TRUE(row.IsSelected());
  EXPECT_FALSE(row.HitTest(1500, 50, TRUE));

  std::vector<std::string> drawn;
  child.drawn = &drawn;
  CGrLayers layers;
  // Only the child is put into the layers. The row's log fills all the same, because drawing a
  // child asks its parent before and after.
  layers.Add(&child);
  CTestDrawInfo info;
  auto dc = figtest::ChartRecorder();
  layers.DrawLayers(dc.get(), &info, nullptr, 0);
  EXPECT_EQ(row.log, (std::vector<std::string>{"begin", "end"}));
  EXPECT_EQ(drawn, (std::vector<std::string>{"child"}));
}

TEST(FigContainer, CollectChildrenWalksNestedContainers) {
  CTestContainer outer(0, 0, 1000, 1000);
  CTestContainer inner(0, 0, 500, 500);
  CTestFigure a(0, 0, 1, 1), b(0, 0, 1, 1), c(0, 0, 1, 1), d(0, 0, 1, 1);
  outer.AddChild(&a);
  outer.AddChild(&inner);
  inner.AddChild(&b);
  inner.AddChild(&c);
  inner.AddChild(&d);
  CGrListEx list;
  // Containers count as figures too, and each comes just before its own children: a, inner, b, c
  // and d make 5.
  EXPECT_EQ(outer.CollectChildren(&list), 5);
  EXPECT_EQ(std::vector<CGrObj*>(list.List().begin(), list.List().end()),
            (std::vector<CGrObj*>{&a, &inner, &b, &c, &d}));
  EXPECT_EQ(outer.CollectChildren(nullptr), 0);
  // The base passes child drawing to its own parent; none at the top.
  CTestContainer top(0, 0, 1, 1);
  // Overrides nothing about child drawing, so the calls below run the base class's own versions.
  class CPlain : public CGrContainer {
   public:
    CLObject* GetModelObject() const override { return nullptr; }
  } middle;
  top.AddChild(&middle);
  CTestDrawInfo info;
  EXPECT_TRUE(middle.BeginChildDraw(&a, nullptr, &info));
  EXPECT_EQ(top.log, (std::vector<std::string>{"begin"}));
  CPlain alone;
  // Without a parent there is nobody to pass the question to, and the answer is false.
  EXPECT_FALSE(alone.EndChildDraw(&a, nullptr, &info));
}

}  // namespace fig_list_test
