// The clipboard manager of a chart view over the editor's own commands:
// copy, cut (one undo entry; a selection that cannot be deleted is only
// copied), paste into another document, drags that move inside one
// document and into another, and whatever another program left on the
// clipboard, which never changes the block.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "edit/clipboard/cmd_cut.h"
#include "graphics/figures/gr_condition.h"
#include "model/kop.h"
#include "model/transition.h"
#include "tests/edit/clip_support.h"

namespace clip_manager_test {

using namespace cmd_struct_support;
using namespace clip_support;
using paste_support::CStoreDouble;

class CDragDouble : public IChartDragSource {
 public:
  int DoDragDrop(const CMemoryClipStore& data, int allowed) override {
    offered = allowed;
    ++drags;
    return during ? during(data, allowed) : kDragEffectNone;
  }
  std::function<int(const CMemoryClipStore&, int)> during;
  int offered = 0;
  int drags = 0;
};

// Drops the drag's data onto a figure of the pane as the pane's drop
// target does: the effect when the drop ran, else none.
int DropInto(CClipPane& pane, const CMemoryClipStore& data, CLObject* target, int effect, int position) {
  CMemoryClipStore received = data;
  CClipboardObj payload(&received);
  return pane.manager.Drop(pane.set, pane.view.Fig(target), payload, effect, position, &pane.doc, 0, 0) ? effect
                                                                                                        : kDragEffectNone;
}

class ClipManager : public ::testing::Test {
 protected:
  void SetUp() override {
    Build("linear", a);
    Build("linear", b);
  }
  void TearDown() override { SetActiveModelDoc(nullptr); }

  CStoreDouble clipboard;
  CClipDoc a, b;
};

// A copy writes the group of the selection under its own format, and only
// that; nothing selected writes nothing.
TEST_F(ClipManager, CopyWritesTheFormatOfTheSelection) {
  struct Case {
    std::vector<int> steps, transitions;
    int format;
  };
  for (const Case& c : {Case{{2}, {}, kXmlTypeStep}, Case{{}, {2}, kXmlTypeTransition},
                        Case{{2}, {2}, kXmlTypeStructure}, Case{{2, 3}, {2}, kXmlTypeStructure}}) {
    CClipPane pane(a, &clipboard);
    std::vector<CLObject*> objects;
    for (int n : c.steps) objects.push_back(Step(a, n));
    for (int n : c.transitions) objects.push_back(Trans(a, n));
    pane.Select(objects);
    clipboard.data.clear();
    ASSERT_EQ(pane.manager.Copy(pane.set), 1) << c.format;
    ASSERT_EQ(clipboard.data.size(), 1u);
    EXPECT_EQ(clipboard.data.begin()->first, c.format);
    EXPECT_NE(clipboard.data.begin()->second.find("<TqNET"), std::string::npos);
  }
  CClipPane empty(a, &clipboard);
  clipboard.data.clear();
  EXPECT_EQ(empty.manager.Copy(empty.set), 0);
  EXPECT_TRUE(clipboard.data.empty());
}

// A cut copies and deletes as one undo entry; its undo brings the nodes
// back and its redo deletes them again without writing the clipboard.
TEST_F(ClipManager, CutIsOneUndoEntry) {
  CClipPane pane(a, &clipboard);
  const std::string before = Source(a);
  pane.Select({Step(a, 2), Trans(a, 2)});
  ASSERT_EQ(pane.manager.Cut(pane.set, &a), 1);
  EXPECT_EQ(Shape(*a.GetBlock()), "S1 T1 S3 T3 S4 T4 J1");
  ASSERT_EQ(clipboard.data.count(kXmlTypeStructure), 1u);
  EXPECT_EQ(a.UndoTexts().size(), 1u);
  EXPECT_EQ(SymbolDifference(a), "");
  const int writes = clipboard.writes;
  const std::string after = Source(a);
  ASSERT_TRUE(a.UndoCmdStep(false));
  EXPECT_EQ(Source(a), before);
  ASSERT_TRUE(a.RedoCmdStep(false));
  EXPECT_EQ(Source(a), after);
  EXPECT_EQ(clipboard.writes, writes);
  EXPECT_EQ(SymbolDifference(a), "");
}

// A selection whose delete is a placeholder (or that cannot be deleted at
// all) is copied and the cut reports success; the block stays as it was.
TEST_F(ClipManager, CutOfWhatCannotBeDeletedOnlyCopies) {
  CClipPane pane(a, &clipboard);
  const std::string before = Source(a);
  pane.Select({Step(a, 2)});
  pane.strategy.placeholderDelete = true;
  ASSERT_EQ(pane.manager.Cut(pane.set, &a), 1);
  EXPECT_EQ(Source(a), before);
  EXPECT_EQ(clipboard.data.count(kXmlTypeStep), 1u);
  EXPECT_TRUE(a.UndoTexts().empty());

  pane.strategy.placeholderDelete = false;
  pane.strategy.canDelete = false;
  clipboard.data.clear();
  EXPECT_EQ(pane.manager.Cut(pane.set, &a), 0) << "nothing to delete and no content: no cut";
  EXPECT_EQ(Source(a), before);
}

// Copied in one document and pasted into another behind a transition: the
// pasted nodes get numbers and names of their own there, the source stays,
// and one undo takes the paste back.
TEST_F(ClipManager, CopyInOneDocumentPasteIntoAnother) {
  CClipPane from(a, &clipboard);
  CClipPane to(b, &clipboard);
  const std::string sourceBefore = Source(a);
  const std::string targetBefore = Source(b);
  from.Select({Step(a, 2), Trans(a, 2)});
  ASSERT_EQ(from.manager.Copy(from.set), 1);
  to.Select({Trans(b, 3)});
  ASSERT_EQ(to.manager.Paste(to.set, 1, &b), 1) << (b.messages.empty() ? "" : b.messages.back());
  EXPECT_EQ(Shape(*b.GetBlock()), "S1 T1 S2 T2 S3 T3 S5 T5 S4 T4 J1");
  EXPECT_EQ(SymbolDifference(b), "");
  EXPECT_EQ(Source(a), sourceBefore);
  EXPECT_EQ(b.UndoTexts().size(), 1u);
  EXPECT_EQ(to.strategy.pasteFormats, std::vector<int>{kXmlTypeStructure});
  EXPECT_GT(b.viewUpdates, 0);
  ASSERT_TRUE(b.UndoCmdStep(false));
  EXPECT_EQ(Source(b), targetBefore);
  EXPECT_EQ(SymbolDifference(b), "");
}

// Whatever another program left on the clipboard: a paste or drop that
// does not build says so, makes no command and leaves the block as it was.
TEST_F(ClipManager, ForeignAndBrokenDataChangeNothing) {
  struct Case {
    const char* what;
    int format;
    std::string bytes;
  };
  const std::string head = "<?xml version=\"1.0\"?>\r\n";
  const std::vector<Case> cases = {
      {"nothing on offer", -1, ""},
      {"binary garbage", kXmlTypeStructure, std::string("\x01\x02\xff\xfe junk \x00 more", 17)},
      {"a web page", kXmlTypeStructure, "<html><body><p>not a chart</p></body></html>"},
      {"plain text", kClipFormatText, "S1 T1 S2"},
      {"cut off", kXmlTypeStep, head + "<TqNET Type=\"Step\"><STEP><NAME>Cut"},
      {"foreign elements", kXmlTypeTransition, head + "<TqNET Type=\"Transition\"><TABLE/></TqNET>"},
      {"type and format disagree", kXmlTypeStep, head + "<TqNET Type=\"Bogus\"><STEP/></TqNET>"},
  };
  CClipPane pane(b, &clipboard);
  const std::string before = Source(b);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clipboard.data.clear();
    if (c.format >= 0) clipboard.data[c.format] = c.bytes;
    for (int into : {0, 1}) {
      pane.Select({Trans(b, 3)});
      b.messages.clear();
      EXPECT_EQ(pane.manager.Paste(pane.set, into, &b), 0);
      EXPECT_EQ(Source(b), before);
      ASSERT_FALSE(b.messages.empty());
      EXPECT_EQ(b.messages.back(), PasteRefusedMessage());
    }
    if (c.format >= 0 && c.format != kClipFormatText) {
      for (int effect : {kDragEffectCopy, kDragEffectMove, kDragEffectLink}) {
        CStoreDouble drag;
        drag.data[c.format] = c.bytes;
        CClipboardObj payload(&drag);
        EXPECT_EQ(pane.manager.Drop(pane.set, pane.view.Fig(Trans(b, 3)), payload, effect, 3, &b, 0, 0), 0);
        EXPECT_EQ(Source(b), before);
      }
    }
  }
  EXPECT_TRUE(pane.strategy.pasteFormats.empty());
  EXPECT_TRUE(b.UndoTexts().empty());
  EXPECT_EQ(SymbolDifference(b), "");
}

// A drag whose drop lands in another view of the same document moves the
// nodes as one undo entry; the source deletes nothing afterwards. While
// the drag runs, the dragged objects carry their mark.
TEST_F(ClipManager, MoveByDragInsideOneDocumentIsOneUndoEntry) {
  CDragDouble drags;
  CClipPane source(a, &clipboard, &drags);
  CClipPane target(a, &clipboard, nullptr, ITqView::kOverview);
  const std::string before = Source(a);
  source.Select({Step(a, 2), Trans(a, 2)});
  std::vector<BOOL> marks;
  drags.during = [&](const CMemoryClipStore& data, int) {
    for (CLObject* o : {static_cast<CLObject*>(Step(a, 2)), static_cast<CLObject*>(Trans(a, 2))})
      marks.push_back(o->IsLocked());
    EXPECT_EQ(a.GetDragSourceSet(), &source.set);
    return DropInto(target, data, Trans(a, 3), kDragEffectMove, 3);
  };
  ASSERT_EQ(source.manager.StartDrag(source.set, &a), 1) << (a.messages.empty() ? "" : a.messages.back());
  EXPECT_EQ(drags.offered, kDragEffectCopy | kDragEffectMove);
  EXPECT_EQ(marks, (std::vector<BOOL>{TRUE, TRUE}));
  EXPECT_EQ(Shape(*a.GetBlock()), "S1 T1 S3 T3 S2 T2 S4 T4 J1");
  EXPECT_EQ(a.UndoTexts().size(), 1u);
  EXPECT_EQ(SymbolDifference(a), "");
  EXPECT_FALSE(Step(a, 2)->IsLocked());
  EXPECT_FALSE(source.set.IsDragging());
  EXPECT_EQ(a.GetDragSourceSet(), nullptr);
  ASSERT_TRUE(a.UndoCmdStep(false));
  EXPECT_EQ(Source(a), before);
}

// Into another document a move pastes there and deletes at the source
// (one undo entry in each); a copy, or a move out of a read-only document,
// leaves the source alone; a cancelled drag changes nothing.
TEST_F(ClipManager, MoveByDragIntoAnotherDocumentDeletesTheSource) {
  struct Case {
    const char* what;
    int effect;
    bool readOnly;
    bool dropped;
    const char* sourceShape;
  };
  const std::vector<Case> cases = {
      {"move", kDragEffectMove, false, true, "S1 T1 S3 T3 S4 T4 J1"},
      {"copy", kDragEffectCopy, false, true, "S1 T1 S2 T2 S3 T3 S4 T4 J1"},
      {"move from read-only", kDragEffectMove, true, true, "S1 T1 S2 T2 S3 T3 S4 T4 J1"},
      {"cancelled", kDragEffectNone, false, false, "S1 T1 S2 T2 S3 T3 S4 T4 J1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CClipDoc from, to;
    Build("linear", from);
    Build("linear", to);
    from.readOnly = c.readOnly;
    CDragDouble drags;
    CClipPane source(from, &clipboard, &drags);
    CClipPane target(to, &clipboard);
    source.Select({Step(from, 2), Trans(from, 2)});
    drags.during = [&](const CMemoryClipStore& data, int) {
      return c.effect == kDragEffectNone ? kDragEffectNone : DropInto(target, data, Trans(to, 3), c.effect, 3);
    };
    EXPECT_EQ(source.manager.StartDrag(source.set, &from), c.dropped ? 1 : 0);
    EXPECT_EQ(Shape(*from.GetBlock()), c.sourceShape);
    EXPECT_EQ(Shape(*to.GetBlock()),
              c.dropped ? "S1 T1 S2 T2 S3 T3 S5 T5 S4 T4 J1" : "S1 T1 S2 T2 S3 T3 S4 T4 J1");
    EXPECT_EQ(from.UndoTexts().size(), c.effect == kDragEffectMove && !c.readOnly ? 1u : 0u);
    EXPECT_EQ(to.UndoTexts().size(), c.dropped ? 1u : 0u);
    EXPECT_EQ(SymbolDifference(from), "");
    EXPECT_EQ(SymbolDifference(to), "");
    EXPECT_FALSE(Step(from, 2) != nullptr && Step(from, 2)->IsLocked());
  }
}

// A condition figure without a control that counts what its control is
// asked to do.
class CCountingCondition : public CGrCondition {
 public:
  explicit CCountingCondition(CKop* condition) : CGrCondition(condition, 0, 0, nullptr, nullptr) {}
  BOOL Copy() override { return ++copies, TRUE; }
  BOOL Cut() override { return ++cuts, TRUE; }
  BOOL Paste() override { return ++pastes, TRUE; }
  int copies = 0, cuts = 0, pastes = 0;
};

// With one condition selected whose control is active in the view, copy,
// cut and paste go to the condition's control; the chart formats and the
// block are not touched. Marked as a whole, the condition is copied as
// chart XML instead.
TEST_F(ClipManager, AnActiveConditionKeepsItsOwnClipboard) {
  CKop* kop = static_cast<CTransition*>(Trans(a, 2))->GetCondition();
  ASSERT_NE(kop, nullptr);
  CCountingCondition figure(kop);
  CClipPane pane(a, &clipboard);
  pane.set.AddFigure(&figure, false, false);
  pane.view.activeControl = &figure;
  const std::string before = Source(a);
  clipboard.data[kXmlTypeStep] = "<TqNET Type=\"Step\"/>";
  EXPECT_EQ(pane.manager.Copy(pane.set), 1);
  EXPECT_EQ(pane.manager.Cut(pane.set, &a), 1);
  int into = 1;
  EXPECT_TRUE(pane.manager.CanPaste(pane.set, into));
  EXPECT_EQ(pane.manager.Paste(pane.set, 1, &a), 1);
  EXPECT_EQ((std::vector<int>{figure.copies, figure.cuts, figure.pastes}), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(clipboard.data.size(), 1u);
  EXPECT_EQ(clipboard.writes, 0);
  EXPECT_EQ(Source(a), before);
  EXPECT_TRUE(a.UndoTexts().empty());
  CDragDouble drags;
  CClipboardManager dragging(&clipboard, &drags);
  EXPECT_EQ(dragging.StartDrag(pane.set, &a), 0) << "the control drags by itself";
  EXPECT_EQ(drags.drags, 0);

  pane.view.activeControl = nullptr;
  ASSERT_EQ(pane.manager.Copy(pane.set), 1);
  EXPECT_EQ(figure.copies, 1);
  EXPECT_EQ(clipboard.data.count(kXmlTypeOneZem), 1u);
  pane.set.RemoveFigure(&figure, false, false);
}

// A proposed effect is kept when offered; copy and move stand in for each
// other, then link.
TEST(ClipDropEffect, MapsOntoTheOfferedEffects) {
  struct Case {
    int proposed, offered, mapped;
  };
  for (const Case& c : {Case{1, 3, 1}, Case{2, 3, 2}, Case{1, 2, 2}, Case{2, 1, 1}, Case{1, 4, 4}, Case{2, 4, 4},
                        Case{4, 3, 0}, Case{4, 7, 4}, Case{0, 7, 0}, Case{1, 0, 0}})
    EXPECT_EQ(MapDropEffect(c.proposed, c.offered), c.mapped) << c.proposed << " over " << c.offered;
}

// A link drop names the node of a single step or transition; any other
// payload names none.
TEST_F(ClipManager, LinkTargetOfAPayload) {
  CClipPane pane(a, &clipboard);
  struct Case {
    CLObject* object;
    int kind, number;
  };
  for (const Case& c : {Case{Step(a, 3), 0, 3}, Case{Trans(a, 2), 1, 2}}) {
    pane.Select({c.object});
    ASSERT_EQ(pane.manager.Copy(pane.set), 1);
    CClipboardObj payload(&clipboard);
    ASSERT_TRUE(payload.ReadClipboard());
    int number = -1;
    EXPECT_EQ(ReadLinkTarget(payload.GetPayload(), number), c.kind);
    EXPECT_EQ(number, c.number);
  }
  int number = 0;
  EXPECT_EQ(ReadLinkTarget({"<TqNET Type=\"Structure\"/>", kXmlTypeStructure}, number), -1);
  EXPECT_EQ(ReadLinkTarget({"\x01garbage", kXmlTypeStep}, number), -1);
}

// A command that does not run leaves the selection as it was and is not
// kept; none at all gives 0.
TEST_F(ClipManager, ACommandThatDoesNotRunChangesNothing) {
  class CRefusing : public CTqCommand {
   public:
    using CTqCommand::CTqCommand;
    using CTqCommand::Do;
    int Do(CCmdList*) override { return 0; }
  };
  CClipPane pane(a, &clipboard);
  pane.Select({Step(a, 2)});
  EXPECT_EQ(pane.set.ExecuteCommand(nullptr, &a, true, true), 0);
  EXPECT_EQ(pane.set.ExecuteCommand(std::make_unique<CRefusing>(&a), &a, true, true), 0);
  ASSERT_EQ(pane.set.GetCount(), 1u);
  EXPECT_EQ(pane.set.GetFirstInSet()->GetModelObject(), Step(a, 2));
  EXPECT_TRUE(a.UndoTexts().empty());
  EXPECT_EQ(a.viewUpdates, 0);
}

// Dropped operand text goes to the figure under the point, which replaces
// the word there; a figure without text parts refuses it.
class CTextFigure : public CGrObj {
 public:
  CLObject* GetModelObject() const override { return nullptr; }
  BOOL ReplaceTextAt(const std::string& text, int x, int y, IGrView*) override {
    got = text;
    at = CPoint(x, y);
    return accept;
  }
  BOOL accept = TRUE;
  std::string got;
  CPoint at{0, 0};
};

TEST_F(ClipManager, OperandTextDropsOntoTheFigureUnderThePoint) {
  CClipPane pane(a, &clipboard);
  CMemoryClipStore data;
  CClipboardObj written(&data);
  written.SetData("M 4.1", kClipFormatText);
  ASSERT_EQ(written.WriteClipboard(nullptr, TRUE), S_OK);
  const std::string before = Source(a);
  for (BOOL accept : {TRUE, FALSE}) {
    CTextFigure figure;
    figure.accept = accept;
    CClipboardObj payload(&data);
    EXPECT_EQ(pane.manager.Drop(pane.set, &figure, payload, kDragEffectCopy, 2, &a, 120, 340), accept ? 1 : 0);
    EXPECT_EQ(figure.got, "M 4.1");
    EXPECT_EQ(figure.at, CPoint(120, 340));
  }
  EXPECT_EQ(Source(a), before);
}

}  // namespace clip_manager_test
