// The chart formats on the desktop's clipboard and through a chart view's
// drop target: copied in one document and pasted into another, moved by a
// drop into another document (the source loses the nodes), and foreign or
// broken data on the real clipboard or in a drop, which change nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/clipboard.h"
#include "platform/ui/frame.h"
#include "platform/ui/registered_names.h"
#include "platform/ui/testing/ui_testing.h"
#include "tests/edit/clip_support.h"
#include "tests/ui/gui_lsan.h"
#include "views/clipboard/chart_clipboard.h"

namespace chart_clipboard_test {

using namespace cmd_struct_support;
using namespace clip_support;

[[maybe_unused]] ::testing::Environment* const g_condition_server =
    ::testing::AddGlobalTestEnvironment(new ConditionServerEnvironment);

// The chart view of a pane as its drop target sees it: a figure is hit
// where its rectangle holds the point (client and logical units agree).
class CPaneSite : public IChartDropSite {
 public:
  explicit CPaneSite(CClipPane& pane) : m_pane(pane) {}
  CGrObj* FigureAt(CPoint client, CPoint& logical) override {
    logical = client;
    CGrObj* hit = nullptr;
    std::vector<CGrObj*> figures;
    m_pane.view.CollectFigures(CRect(client.x, client.y, client.x + 1, client.y + 1), figures);
    if (!figures.empty()) hit = figures.front();
    return hit;
  }
  CViewSelSet& GetDropSelSet() override { return m_pane.set; }
  CClipboardManager& GetDropManager() override { return m_pane.manager; }
  CModelDoc* GetDropDocument() override { return &m_pane.doc; }
  void ShowDropFeedback(CGrObj* figure, CPoint, int, DWORD) override {
    markers.push_back(figure ? figure->GetModelObject() : nullptr);
  }
  void DragEntered() override { ++entered; }
  // The objects whose figures got the drop marker, null where it went.
  std::vector<CLObject*> markers;
  int entered = 0;

 private:
  CClipPane& m_pane;
};

// The point inside the figure of an object.
CPoint PointOn(CClipPane& pane, CLObject* object) {
  CGrObj* figure = pane.view.Fig(object);
  return CPoint(figure->GetLeft() + 10, figure->GetTop() + 10);
}

// The drag's data as the window layer hands them to a drop target: during
// the drag only the format it would take, at the drop the bytes as well.
COleDataObject Offered(const CMemoryClipStore& data, bool withBytes) {
  COleDataObject object;
  for (const auto& [format, text] : data.GetData()) {
    object.SetOffered(ChartClipFormatId(format));
    if (withBytes) object.SetData(ChartClipFormatId(format), std::vector<BYTE>(text.begin(), text.end()));
  }
  return object;
}

class ChartClipboard : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tk::ui::testing::ToolkitUp()) GTEST_SKIP() << "no display";
    ASSERT_TRUE(frame.Create("chart clipboard", CRect(0, 0, 300, 200)));
    Build("linear", a);
    Build("linear", b);
  }
  void TearDown() override { SetActiveModelDoc(nullptr); }

  // Puts bytes on the desktop's clipboard as another program would.
  static void PutOnClipboard(UINT format, const std::string& bytes) {
    ASSERT_TRUE(OpenClipboard(0));
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_TRUE(SetClipboardData(format, std::vector<BYTE>(bytes.begin(), bytes.end())));
    ASSERT_TRUE(CloseClipboard());
  }

  CFrameWnd frame;
  CClipDoc a, b;
};

// Copied in one document, the nodes are on the desktop's clipboard under
// the structure format; pasted into another document they get numbers of
// their own there, and one undo takes the paste back.
TEST_F(ChartClipboard, CopyInOneDocumentPasteIntoAnother) {
  CChartClipboard& clipboard = CChartClipboard::Instance();
  CClipPane from(a, &clipboard);
  CClipPane to(b, &clipboard);
  from.Select({Step(a, 2), Trans(a, 2)});
  ASSERT_EQ(from.manager.Copy(from.set), 1);
  EXPECT_TRUE(IsClipboardFormatAvailable(ChartClipFormatId(kXmlTypeStructure)));
  EXPECT_FALSE(IsClipboardFormatAvailable(ChartClipFormatId(kXmlTypeStep)));
  std::string bytes;
  ASSERT_TRUE(clipboard.Read(kXmlTypeStructure, bytes));
  EXPECT_NE(bytes.find("Type=\"Structure\""), std::string::npos);

  const std::string targetBefore = Source(b);
  to.Select({Trans(b, 3)});
  ASSERT_EQ(to.manager.Paste(to.set, 1, &b), 1) << (b.messages.empty() ? "" : b.messages.back());
  EXPECT_EQ(Shape(*b.GetBlock()), "S1 T1 S2 T2 S3 T3 S5 T5 S4 T4 J1");
  EXPECT_EQ(SymbolDifference(b), "");
  EXPECT_EQ(Shape(*a.GetBlock()), "S1 T1 S2 T2 S3 T3 S4 T4 J1");
  ASSERT_TRUE(b.UndoCmdStep(false));
  EXPECT_EQ(Source(b), targetBefore);
}

// Whatever another program put on the desktop's clipboard: the paste says
// so and leaves the block as it was.
TEST_F(ChartClipboard, ForeignDataOnTheClipboardChangesNothing) {
  struct Case {
    const char* what;
    UINT format;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"plain text", CF_TEXT, "S1 T1 S2"},
      {"binary garbage", ChartClipFormatId(kXmlTypeStructure), std::string("\x01\x02\xff\xfe\x00junk", 9)},
      {"a web page", ChartClipFormatId(kXmlTypeStructure), "<html><body>not a chart</body></html>"},
      {"foreign XML", ChartClipFormatId(kXmlTypeStep), "<?xml version=\"1.0\"?><order><item>1</item></order>"},
      {"a chart cut off", ChartClipFormatId(kXmlTypeTransition), "<TqNET Type=\"Transition\"><TRANS><NAME>"},
  };
  CClipPane pane(b, &CChartClipboard::Instance());
  const std::string before = Source(b);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutOnClipboard(c.format, c.bytes);
    for (int into : {0, 1}) {
      pane.Select({Trans(b, 3)});
      b.messages.clear();
      EXPECT_EQ(pane.manager.Paste(pane.set, into, &b), 0);
      EXPECT_EQ(Source(b), before);
      EXPECT_FALSE(b.messages.empty());
    }
  }
  EXPECT_TRUE(b.UndoTexts().empty());
  EXPECT_EQ(SymbolDifference(b), "");
}

// A drag out of one document dropped on a view of another through the
// view's drop target: the target pastes, and the move removes the nodes
// at the source.
TEST_F(ChartClipboard, MoveIntoAnotherDocumentRemovesTheSource) {
  class CDragThroughTarget : public IChartDragSource {
   public:
    CDragThroughTarget(CChartDropTarget& target, CPoint at) : m_target(target), m_at(at) {}
    int DoDragDrop(const CMemoryClipStore& data, int allowed) override {
      COleDataSource source;
      FillDataSource(data, source);  // what the window layer would carry
      COleDataObject during = Offered(data, false);
      entered = m_target.OnDragEnter(nullptr, &during, MK_LBUTTON, m_at);
      COleDataObject dropped = Offered(data, true);
      const DROPEFFECT effect = m_target.OnDragOver(nullptr, &during, MK_LBUTTON, m_at);
      return m_target.OnDrop(nullptr, &dropped, effect, m_at) ? static_cast<int>(effect & allowed) : 0;
    }
    DROPEFFECT entered = 0;

   private:
    CChartDropTarget& m_target;
    CPoint m_at;
  };

  CClipPane to(b, &CChartClipboard::Instance());
  CPaneSite site(to);
  CChartDropTarget target(site, kDragEffectMove);
  CWnd window;
  ASSERT_TRUE(window.Create(&frame, CRect(0, 0, 100, 100), WS_CHILD | WS_VISIBLE, 7));
  ASSERT_TRUE(target.Register(&window));
  CDragThroughTarget drags(target, PointOn(to, Trans(b, 3)));
  CClipPane from(a, &CChartClipboard::Instance(), &drags);
  from.Select({Step(a, 2), Trans(a, 2)});

  ASSERT_EQ(from.manager.StartDrag(from.set, &a), 1) << (b.messages.empty() ? "" : b.messages.back());
  EXPECT_EQ(drags.entered, DROPEFFECT_MOVE);
  // The target's window came to the top; T3 showed the drop marker, which
  // went with the drop.
  EXPECT_EQ(site.entered, 1);
  ASSERT_FALSE(site.markers.empty());
  EXPECT_NE(std::find(site.markers.begin(), site.markers.end(), Trans(b, 3)), site.markers.end());
  EXPECT_EQ(site.markers.back(), nullptr);
  EXPECT_EQ(Shape(*b.GetBlock()), "S1 T1 S2 T2 S3 T3 S5 T5 S4 T4 J1");
  EXPECT_EQ(Shape(*a.GetBlock()), "S1 T1 S3 T3 S4 T4 J1");
  EXPECT_EQ(SymbolDifference(a), "");
  EXPECT_EQ(SymbolDifference(b), "");
  EXPECT_EQ(a.UndoTexts().size(), 1u);
  EXPECT_EQ(b.UndoTexts().size(), 1u);
  target.Revoke();
}

// Foreign data dragged over a chart view: nothing is offered for a format
// the chart does not know, and a drop of broken chart data does nothing.
TEST_F(ChartClipboard, ForeignDataDroppedChangesNothing) {
  CClipPane pane(b, &CChartClipboard::Instance());
  CPaneSite site(pane);
  CChartDropTarget target(site);
  const CPoint at = PointOn(pane, Trans(b, 3));
  const std::string before = Source(b);

  COleDataObject unknown;
  unknown.SetOffered(RegisterClipboardFormat("SomeoneElsesFormat"));
  EXPECT_EQ(target.OnDragEnter(nullptr, &unknown, MK_LBUTTON, at), DROPEFFECT_NONE);
  EXPECT_EQ(site.markers, std::vector<CLObject*>{nullptr}) << "no marker for data the chart does not take";
  EXPECT_FALSE(target.OnDrop(nullptr, &unknown, DROPEFFECT_COPY, at));

  for (const std::string& bytes : {std::string("<html/>"), std::string("\x01\x02\x03", 3),
                                   std::string("<TqNET Type=\"Structure\"><STEP><NAME>S")}) {
    COleDataObject broken;
    broken.SetOffered(ChartClipFormatId(kXmlTypeStructure));
    broken.SetData(ChartClipFormatId(kXmlTypeStructure), std::vector<BYTE>(bytes.begin(), bytes.end()));
    EXPECT_EQ(target.OnDragOver(nullptr, &broken, MK_LBUTTON, at), DROPEFFECT_COPY);
    EXPECT_FALSE(target.OnDrop(nullptr, &broken, DROPEFFECT_COPY, at));
    EXPECT_EQ(Source(b), before);
  }
  EXPECT_TRUE(b.UndoTexts().empty());
}

}  // namespace chart_clipboard_test
