// Splitters with rows and columns, views made by class name through the
// create context, and template frames that split their client area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/document.h"
#include "platform/ui/frame.h"
#include "platform/ui/splitter.h"
#include "platform/ui/splitter_layout.h"
#include "platform/ui/view.h"
#include "tests/ui/gui_test.h"

namespace {

using tk::ui::SplitTrack;

TEST(SplitterLayout, TracksShareTheLength) {
  const struct {
    const char* what;
    std::vector<SplitTrack> tracks;
    int total;
    std::vector<int> sizes;
  } cases[] = {
      {"one track takes all", {{-1, 10}}, 300, {300}},
      {"ideal first, last takes the rest", {{100, 10}, {-1, 10}}, 300, {100, 195}},
      {"unset tracks share equally", {{-1, 10}, {-1, 10}, {-1, 10}}, 310, {100, 100, 100}},
      {"set and unset", {{50, 10}, {-1, 10}, {-1, 10}}, 260, {50, 100, 100}},
      {"below its least size: hidden with its bar", {{5, 10}, {-1, 10}}, 300, {0, 300}},
      {"ideal beyond the length is cut", {{500, 10}, {-1, 10}}, 300, {295, 0}},
      {"grid of four", {{80, 10}, {80, 10}, {80, 10}, {-1, 10}}, 400, {80, 80, 80, 145}},
      {"no room", {{-1, 10}, {-1, 10}}, 0, {0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tk::ui::LayoutTracks(c.tracks, c.total, 5), c.sizes) << c.what;
  }
  EXPECT_EQ(tk::ui::BarPosition({100, 195}, 0, 5), 100);
  EXPECT_EQ(tk::ui::BarPosition({80, 80, 80, 145}, 2, 5), 250);
  EXPECT_EQ(tk::ui::BarPosition({0, 300}, 0, 5), -1);  // hidden track, no bar
  EXPECT_EQ(tk::ui::BarPosition({0, 80, 200}, 1, 5), 80);
  EXPECT_EQ(tk::ui::BarPosition({100, 195}, 1, 5), -1);  // no bar after the last
}

struct Layout {
  std::string key;
};

// A view that records what its create context carried.
class KindView : public CView {
 public:
  void OnDraw(CDC*) override {}
  BOOL OnCreateContext(CCreateContext* context) override {
    const auto* layout = static_cast<const Layout*>(context->m_pExtra);
    extra = layout != nullptr ? layout->key : "";
    return extra != "refuse";
  }
  std::string extra;
};
class OtherView : public KindView {};

const CRuntimeClass* const kKindView = tk::ui::RegisterViewClass<KindView>("CKindView");
const CRuntimeClass* const kOtherView = tk::ui::RegisterViewClass<OtherView>("COtherView");

TEST(ViewClasses, RegisteredByName) {
  EXPECT_EQ(tk::ui::FindViewClass("CKindView"), kKindView);
  EXPECT_EQ(tk::ui::FindViewClass("CNoView"), nullptr);
  EXPECT_EQ(kKindView->m_lpszClassName, "CKindView");
  // A second registration keeps the record and takes the new factory.
  int made = 0;
  const CRuntimeClass* again = tk::ui::RegisterViewClass("CCountedView", [&made] {
    ++made;
    return std::unique_ptr<CView>(std::make_unique<KindView>());
  });
  EXPECT_EQ(tk::ui::RegisterViewClass("CCountedView", [] { return std::unique_ptr<CView>(); }), again);
  EXPECT_EQ(again->CreateObject(), nullptr);
  EXPECT_EQ(made, 0);
}

class SplitterViews : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GuiUp()) GTEST_SKIP() << "no display";
    ASSERT_TRUE(frame.Create("split", CRect(0, 0, 600, 400)));
    frame.ShowWindow(SW_SHOW);
  }
  CFrameWnd frame;
};

TEST_F(SplitterViews, GridOfViewsByKind) {
  CSplitterWnd split;
  ASSERT_TRUE(split.CreateStatic(&frame, 2, 3));
  split.MoveWindow(0, 0, 400, 300);
  CDocument doc;
  Layout layout{"MainView"};
  CCreateContext ctx;
  ctx.m_pCurrentDoc = &doc;
  ctx.m_pExtra = &layout;
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c)
      ASSERT_TRUE(split.CreateView(r, c, c == 2 ? kOtherView : kKindView, CSize(100, 120), &ctx)) << r << c;
  EXPECT_EQ(ctx.m_pLastView, split.GetPane(1, 2));

  auto* corner = dynamic_cast<OtherView*>(split.GetPane(1, 2));
  ASSERT_NE(corner, nullptr);
  EXPECT_EQ(corner->GetRuntimeClass(), kOtherView);
  EXPECT_EQ(corner->GetDocument(), &doc);
  EXPECT_EQ(corner->extra, "MainView");
  EXPECT_EQ(corner->GetDlgCtrlID(), split.IdFromRowCol(1, 2));
  int views = 0;
  for (POSITION pos = doc.GetFirstViewPosition(); pos != 0; doc.GetNextView(pos)) ++views;
  EXPECT_EQ(views, 6);

  // Column widths 100, 100, rest; row heights 120, rest.
  CRect rc;
  split.GetPane(1, 1)->GetWindowRect(&rc);
  CRect origin;
  split.GetWindowRect(&origin);
  EXPECT_EQ(rc.left - origin.left, 100 + CSplitterWnd::kBarSize);
  EXPECT_EQ(rc.top - origin.top, 120 + CSplitterWnd::kBarSize);
  int cur = 0, min = 0;
  split.GetColumnInfo(2, cur, min);
  EXPECT_EQ(cur, 400 - 200 - 2 * CSplitterWnd::kBarSize);

  // A view that refuses its context is not made; the pane stays empty.
  Layout refuse{"refuse"};
  ctx.m_pExtra = &refuse;
  EXPECT_FALSE(split.CreateView(0, 0, kKindView, CSize(), &ctx));
  EXPECT_EQ(split.GetPane(0, 0), nullptr);
  EXPECT_FALSE(split.CreateView(0, 0, nullptr, CSize(), &ctx));
  EXPECT_FALSE(split.CreateView(2, 0, kKindView, CSize(), &ctx));

  // Collapsing to the first row and column takes the views off the document.
  EXPECT_TRUE(split.DeleteRow(1));
  EXPECT_TRUE(split.DeleteColumn(2));
  EXPECT_TRUE(split.DeleteColumn(1));
  EXPECT_FALSE(split.DeleteColumn(0));  // the last one stays
  EXPECT_EQ(split.GetRowCount(), 1);
  EXPECT_EQ(split.GetColumnCount(), 1);
  EXPECT_EQ(doc.GetFirstViewPosition(), 0u);

  // The active pane: the frame's active view when it is a pane.
  ctx.m_pExtra = &layout;
  ASSERT_TRUE(split.CreateView(0, 0, kKindView, CSize(), &ctx));
  split.SetActivePane(0, 0);
  int row = -1, col = -1;
  EXPECT_EQ(split.GetActivePane(&row, &col), split.GetPane(0, 0));
  EXPECT_EQ(row, 0);
  EXPECT_EQ(col, 0);
  split.DeleteView(0, 0);
  EXPECT_EQ(frame.GetActiveView(), nullptr);
}

// A block window: its client area is a splitter of two rows whose main view
// is of the template's kind, the second an overview.
class SplitFrame : public CMDIChildWnd {
 public:
  BOOL OnCreateClient(CCreateContext* context) override {
    if (!split.CreateStatic(this, 2, 1)) return FALSE;
    tk::ui::testing::FillClientArea(*this, split);
    return split.CreateView(0, 0, context->m_pNewViewClass, CSize(0, 200), context) &&
           split.CreateView(1, 0, kOtherView, CSize(), context);
  }
  CSplitterWnd split;
};

TEST(TemplateFrames, SplitterPanesFromTheCreateContext) {
  if (!GuiUp()) GTEST_SKIP() << "no display";
  CMDIFrameWnd main;
  ASSERT_TRUE(main.Create("main", CRect(0, 0, 700, 500)));
  CDocTemplate docs("Block", [] { return std::make_unique<CDocument>(); },
                    [] { return std::make_unique<SplitFrame>(); }, kKindView);
  docs.SetMainFrame(&main);
  Layout layout{"Workspace\\Block 1"};
  CDocument* doc = docs.OpenDocumentFile({}, TRUE, &layout);
  ASSERT_NE(doc, nullptr);
  std::vector<CView*> views;
  for (POSITION pos = doc->GetFirstViewPosition(); pos != 0;) views.push_back(doc->GetNextView(pos));
  ASSERT_EQ(views.size(), 2u);
  auto* frame = dynamic_cast<SplitFrame*>(views[0]->GetParentFrame());
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->split.GetPane(0, 0), views[0]);
  EXPECT_EQ(views[0]->GetRuntimeClass(), kKindView);
  EXPECT_EQ(views[1]->GetRuntimeClass(), kOtherView);
  EXPECT_EQ(static_cast<KindView*>(views[1])->extra, "Workspace\\Block 1");

  // A frame whose view refuses the context fails; nothing is left behind.
  Layout refuse{"refuse"};
  EXPECT_EQ(docs.OpenDocumentFile({}, TRUE, &refuse), nullptr);
  int open = 0;
  for (POSITION pos = docs.GetFirstDocPosition(); pos != 0; docs.GetNextDoc(pos)) ++open;
  EXPECT_EQ(open, 1);
  docs.CloseAllDocuments(TRUE);
  main.DestroyWindow();
}

}  // namespace
