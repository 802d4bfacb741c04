// A small chain laid out through the chart model's figure operations with
// the real figure factory handed down by the document: the step with its
// action table and comment, the transition with its condition, the block
// comment and a permanent list with a call and a condition. The figures
// are drawn through the displayed list on the recording target and
// rendered to PNG in <build>/artifacts/.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "graphics/figures.h"
#include "graphics/figures/gr_comment.h"
#include "graphics/figures/gr_condition.h"
#include "graphics/figures/gr_function_call.h"
#include "graphics/figures/gr_list.h"
#include "graphics/figures/gr_op_list.h"
#include "graphics/figures/gr_operand_table.h"
#include "graphics/figures/gr_step.h"
#include "graphics/figures/gr_transition.h"
#include "graphics/figures/layout_context.h"
#include "model/function_call.h"
#include "model/kop.h"
#include "model/op_list.h"
#include "model/permanent_kop.h"
#include "tests/graphics/act_support.h"

#ifndef TK_ARTIFACTS_DIR
#define TK_ARTIFACTS_DIR "artifacts"
#endif

namespace wire_chain_test {

template <typename T>
T* As(const std::unique_ptr<IGrObj>& figure) {
  return dynamic_cast<T*>(figure.get());
}

// The device points of the dotted lines drawn, in drawing order.
std::vector<std::vector<long>> DottedLines(const CRecordingDC& dc) {
  std::vector<std::vector<long>> lines;
  long style = -1;
  for (const DrawRecord& r : *dc.GetLog()) {
    if (r.op == "pen") style = r.args.at(0);
    if (r.op == "line" && style == PS_DOT) lines.push_back(r.args);
  }
  return lines;
}

class WireChain : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    doc.figures = &factory;
    s1 = Block()->Create<CStep>(&doc, nullptr, nullptr, 1, FALSE);
    s1->SetNumber(1, FALSE);
    s1->SetName("Fill");
    s1->m_initial = TRUE;
    Block()->AddChain(s1);
    t1 = AddTrans(s1, 1);
    t1->SetName("Full");
    s2 = AddStep(t1, 2);
    s2->SetName("Heat");

    CActList* actions = s1->GetActList();
    actions->InsertItem(std::make_unique<CActItem>(&doc, "N", "Motor", ""), -1);
    CActItem* timed = actions->InsertItem(std::make_unique<CActItem>(&doc, "L", "Lamp", "T#5s"), -1);
    timed->GetOperator().SplitOperator(2);
    CActItem* call = actions->InsertItem(std::make_unique<CActItem>(&doc, "CALL", "FB_Valve", ""), -1);
    call->AddParam("Open", 0);
    call->SetParamValue("TRUE", 0);
    s1->SetComment("Fills the tank until the upper level switch reports full.");
    Block()->SetComment("Tank control: fill, heat and drain.");

    COpList* pre = Block()->GetPermanentList(TRUE);
    auto blockCall = std::make_unique<CFunctionCall>(Block());
    blockCall->SetTextMember("FC_Watchdog");
    pre->Add(std::move(blockCall));
    auto permanent = std::make_unique<CPermanentKop>(Block());
    permanent->SetConditionText(permanent->GetEmptyText(4));
    pre->Add(std::move(permanent));

    measure = figtest::ChartRecorder();
    info.PushDC(measure.get());
  }
  void TearDown() override {
    info.PopDC();
    doc.figures = nullptr;
    ModelTest::TearDown();
  }

  // Lays the chain out through the model, as the chain layout does:
  // conditions in a column at the left, the chain right of them, the
  // action table and the comment right of the step.
  void LayOut(CLayoutContext& ctx) {
    const int conditionsX = 0, chainX = 1400;
    stepFigure = s1->CreateGrObj(chainX, 0, &ctx);
    ASSERT_NE(As<CGrStep>(stepFigure), nullptr);
    CGrStep* step = As<CGrStep>(stepFigure);
    actList = s1->CreateGrActList(&ctx, step->GetRight() + 200, step->GetTop(), stepFigure.get(), &parts);
    ASSERT_NE(As<CGrActList>(actList), nullptr);
    stepComment = s1->CreateGrStepComment(As<CGrObj>(actList)->GetRight() + 200, step->GetTop(), &ctx);
    transFigure = t1->CreateGrObj(chainX, step->GetBottom(), &ctx);
    ASSERT_NE(As<CGrTransition>(transFigure), nullptr);
    condition = t1->GetCondition()->CreateGrCondition(conditionsX, As<CGrObj>(transFigure)->GetTop(), &ctx);
    ASSERT_NE(As<CGrCondition>(condition), nullptr);
    As<CGrCondition>(condition)->SetTransitionFigure(As<CGrObj>(transFigure));
    step2Figure = s2->CreateGrObj(chainX, As<CGrObj>(transFigure)->GetBottom(), &ctx);
    const int below = std::max(As<CGrObj>(step2Figure)->GetBottom(), As<CGrObj>(condition)->GetBottom()) + 200;
    blockComment = Block()->CreateGrBlockComment(conditionsX, below, &ctx);
    ASSERT_NE(As<CGrObj>(blockComment), nullptr);
    opList = Block()->GetPermanentList(TRUE)->CreateGrObj(conditionsX, As<CGrObj>(blockComment)->GetBottom() + 200,
                                                          &ctx);
    ASSERT_NE(As<CGrOpList>(opList), nullptr);
  }

  // Every figure into the displayed list, the action table's parts as the
  // factory handed them out, the permanent list's operations after it.
  void Show() {
    for (IGrObj* part : parts) list.AddTail(dynamic_cast<CGrObj*>(part));
    for (auto* figure : {&stepFigure, &stepComment, &transFigure, &condition, &step2Figure, &blockComment, &opList})
      list.AddTail(As<CGrObj>(*figure));
    // The list's operations are drawn as figures of their own, after it.
    CGrListEx operations;
    As<CGrOpList>(opList)->CollectChildren(&operations);
    for (CGrObj* operation : operations.List()) list.AddTail(operation);
  }

  CRect Extent() const {
    CRect extent(0, 0, 0, 0);
    for (const CGrObj* figure : list.List()) {
      extent.right = std::max<LONG>(extent.right, figure->GetRight());
      extent.bottom = std::max<LONG>(extent.bottom, figure->GetBottom());
    }
    return extent;
  }

  CChartFigureFactory factory;
  acttest::CActDrawInfo info;
  std::unique_ptr<CRecordingDC> measure;
  CStep *s1 = nullptr, *s2 = nullptr;
  CTransition* t1 = nullptr;
  std::vector<IGrObj*> parts;
  std::unique_ptr<IGrObj> stepFigure, actList, stepComment, transFigure, condition, step2Figure, blockComment, opList;
  CGrDisplayedList list;
};

TEST_F(WireChain, TheActionTableComesWithItsRowsAndItsLineFromTheStep) {
  CLayoutContext ctx(&info);
  LayOut(ctx);
  auto* table = As<CGrActList>(actList);
  ASSERT_EQ(table->GetRows().size(), 3u);
  // The rows first, in action order, then the table; the table owns them.
  ASSERT_EQ(parts.size(), 4u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(parts[i], table->GetRows()[i]) << i;
  EXPECT_EQ(parts[3], table);
  EXPECT_EQ(table->GetStepFigure(), As<CGrObj>(stepFigure));
  // The row kinds follow the actions: plain, two-line, call.
  const CGrActItem& plain = *table->GetRows()[0];
  const CGrActItem& twoLine = *table->GetRows()[1];
  const CGrActItem& callLine = *table->GetRows()[2];
  EXPECT_EQ(typeid(plain), typeid(CGrActItem));
  EXPECT_EQ(typeid(twoLine), typeid(CGr2LineActItem));
  EXPECT_EQ(typeid(callLine), typeid(CGrActCall));
  // Measured with the layout's drawing information: the settings reach it.
  EXPECT_EQ(table->GetCharsPerLine(), info.alistWidth);
  EXPECT_GT(table->GetWidth(), 20);
  EXPECT_GT(table->GetHeight(), table->GetHeaderHeight() + 20);

  // The dotted line starts at the step's action-list anchor.
  auto rec = figtest::ChartRecorder();
  CGrPushDC push(info, rec.get());
  table->Draw(rec.get(), &info, nullptr);
  const std::vector<std::vector<long>> lines = DottedLines(*rec);
  ASSERT_EQ(lines.size(), 1u);
  CPoint from = As<CGrStep>(stepFigure)->GetActionListAnchor();
  rec->LPtoDP(&from);
  EXPECT_EQ(lines[0][0], from.x);
  EXPECT_EQ(lines[0][1], from.y);
}

TEST_F(WireChain, CommentsAreMeasuredWithTheLayoutsDrawingInformation) {
  CLayoutContext ctx(&info);
  LayOut(ctx);
  struct Case {
    const char* what;
    IGrObj* figure;
    int kind;
  };
  for (const Case& c : {Case{"step comment", stepComment.get(), kFigStepComment},
                        Case{"block comment", blockComment.get(), kFigBlockComment}}) {
    auto* comment = dynamic_cast<CGrComment*>(c.figure);
    ASSERT_NE(comment, nullptr) << c.what;
    EXPECT_EQ(comment->GetFigureKind(), c.kind) << c.what;
    EXPECT_EQ(comment->GetWidth(), CGrComment::kWidth) << c.what;
    EXPECT_GE(comment->GetHeight(), CGrComment::kMinHeight) << c.what;
    EXPECT_FALSE(comment->GetWrappedText().empty()) << c.what;
  }
}

// A step's operand table figure shows its own table and those of the
// transitions after it, made through the document's figure factory.
TEST_F(WireChain, TheStepsOperandTableTakesTheTablesOfTheNextTransitions) {
  std::unique_ptr<IGrOperandTable> made = s1->CreateGrOperandTable(100, 200, 0, &doc);
  auto* table = dynamic_cast<CGrOperandTable*>(made.get());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetTableCount(), 2u) << "the step's and T1's";
  EXPECT_EQ(table->GetTopLeft(), CPoint(100, 200));
}

TEST_F(WireChain, PermanentListsHoldCallAndConditionFiguresAndAFrameOnlyInThePermanentView) {
  for (BOOL permanentView : {FALSE, TRUE}) {
    CLayoutContext ctx(&info);
    ctx.SetPermanentView(permanentView);
    parts.clear();
    LayOut(ctx);
    auto* ops = As<CGrOpList>(opList);
    EXPECT_EQ(ops->HasFrame(), permanentView);
    EXPECT_EQ(ops->GetTitle().empty(), !permanentView);
    ASSERT_EQ(ops->GetOperations().size(), 2u);
    EXPECT_NE(dynamic_cast<CGrFunctionCall*>(ops->GetOperations()[0]), nullptr);
    auto* cond = dynamic_cast<CGrCondition*>(ops->GetOperations()[1]);
    ASSERT_NE(cond, nullptr);
    EXPECT_EQ(cond->GetModelObject(), Block()->GetPermanentList(TRUE)->GetAt(1));
  }
}

TEST_F(WireChain, TheConditionsLineStartsAtTheLeftEndOfTheTransitionBar) {
  CLayoutContext ctx(&info);
  LayOut(ctx);
  auto* trans = As<CGrTransition>(transFigure);
  const auto* anchor = dynamic_cast<const IGrConditionAnchor*>(trans);
  ASSERT_NE(anchor, nullptr);
  EXPECT_EQ(anchor->GetConditionAnchor(), CPoint(trans->GetBarRect().left, trans->GetBarY()));

  auto rec = figtest::ChartRecorder();
  CGrPushDC push(info, rec.get());
  As<CGrObj>(condition)->Draw(rec.get(), &info, nullptr);
  const std::vector<std::vector<long>> lines = DottedLines(*rec);
  ASSERT_FALSE(lines.empty());
  CPoint from = trans->GetConditionAnchor();
  rec->LPtoDP(&from);
  EXPECT_EQ(lines.back()[0], from.x);
  EXPECT_EQ(lines.back()[1], from.y);
}

TEST_F(WireChain, TheChainDrawsThroughTheDisplayedListLayerByLayerAndRendersToPng) {
  CLayoutContext ctx(&info);
  ctx.SetPermanentView(TRUE);
  LayOut(ctx);
  Show();

  auto rec = figtest::ChartRecorder();
  list.DrawLayers(rec.get(), &info, nullptr, 0);
  const std::vector<std::string> texts = acttest::DrawnTexts(*rec);
  const auto at = [&](const std::string& text) {
    const auto it = std::find_if(texts.begin(), texts.end(),
                                 [&](const std::string& t) { return t.find(text) != std::string::npos; });
    return it == texts.end() ? -1 : static_cast<int>(it - texts.begin());
  };
  // Every figure drew: the action lines, the comments, the call.
  for (const char* text : {"Motor", "Lamp", "FB_Valve", "upper level", "Tank control", "FC_Watchdog"})
    EXPECT_GE(at(text), 0) << text;
  // The permanent list (its title here) lies on the layer below the
  // chain's figures and its own operations.
  ASSERT_GE(at("Vorbearbeitung"), 0);
  for (const char* text : {"Fill", "Motor", "Tank control", "FC_Watchdog"})
    EXPECT_LT(at("Vorbearbeitung"), at(text)) << text;

  namespace fs = std::filesystem;
  fs::create_directories(TK_ARTIFACTS_DIR);
  const CRect extent = Extent();
  const int margin = 100;
  info.SetDrawRect(CRect(-margin, -margin, extent.right + margin, extent.bottom + margin));
  const std::string png = std::string(TK_ARTIFACTS_DIR) + "/graphics_wired_chain.png";
  {
    CPngDC dc(png, (extent.right + 2 * margin) * 96 / 254 + 1, (extent.bottom + 2 * margin) * 96 / 254 + 1);
    figtest::MapChartUnits(dc);
    dc.SetWindowOrg(-margin, -margin);
    list.DrawLayers(&dc, &info, nullptr, 0);
    ASSERT_TRUE(dc.Close());
  }
  EXPECT_GT(fs::file_size(png), 1000u);
  list.RemoveAll();
}

}  // namespace wire_chain_test
