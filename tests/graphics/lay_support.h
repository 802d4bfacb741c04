// Shared by the layout tests: a figure factory and layout figures that
// make boxes of fixed sizes, so that every rectangle a builder answers can
// be worked out by hand, and a document whose chains the tests build.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/figures/gr_tree_row.h"
#include "graphics/layout/chain_layout.h"
#include "graphics/layout/layout_settings.h"
#include "model/act_list.h"
#include "model/comment.h"
#include "model/kop.h"
#include "model/op_list.h"
#include "model/step.h"
#include "model/transition.h"
#include "tests/graphics/fig_support.h"
#include "tests/model/fixture.h"

namespace laytest {

// A box standing for any figure: a model object, a kind, and the page
// break rule of the node figures (a break through it moves to its top).
class LayBox : public CGrObj {
 public:
  LayBox(CLObject* model, int kind, int x, int y, int w, int h) : m_model(model), m_kind(kind) {
    m_left = x;
    m_top = y;
    m_width = w;
    m_height = h;
  }
  CLObject* GetModelObject() const override { return m_model; }
  int GetFigureKind() const override { return m_kind; }
  int AdjustVertPageBreak(void*, int y) override { return breaksAtTop && y >= GetTop() ? GetTop() : y; }
  int AdjustHorzPageBreak(int, int x) override { return breaksAtTop && x >= GetLeft() ? GetLeft() : x; }
  CGrObj* GetOwnerFigure() const override { return owner; }

  bool breaksAtTop = true;
  int lineY = 50;  // connection line (conditions) or bar (transitions), from the top
  std::string text;
  CGrObj* owner = nullptr;

 private:
  CLObject* m_model;
  int m_kind;
};

// An operand table 300 x 200 that counts the tables added to it.
class LayTable : public IGrOperandTable, public CGrObj {
 public:
  LayTable(int x, int y) {
    m_left = x;
    m_top = y;
    m_width = 300;
    m_height = 200;
  }
  void AddTable(COperandTable*) override { ++added; }
  CLObject* GetModelObject() const override { return nullptr; }
  int added = 0;
};

// Sizes: steps 400 x 200, transitions 400 x 100 with the bar 50 below the
// top, branch pieces 400 x 40, jumps and chain ends 400 x 80, jump
// targets 400 x 60; the compact overview figures 200 x 100 (steps) and
// 200 x 30 (transitions). Action lists 300 wide, as high as `actionHeights`
// says (none for other steps).
class LayFigureFactory : public IFigureFactory {
 public:
  std::unique_ptr<IGrObj> CreateNodeFigure(NodeFigure kind, CNode* node, int x, int y, CLayoutContext*) override {
    int h = 40, k = kFigOther;
    switch (kind) {
      case NodeFigure::kJump: h = 80, k = kFigJump; break;
      case NodeFigure::kPitTransition: h = 80, k = kFigChainEnd; break;
      case NodeFigure::kDestOfJump: h = 60; break;
      default: k = node->GetType() == kTypeSimBegin || node->GetType() == kTypeSimEnd ? kFigSimBranch : kFigAltBranch;
    }
    return std::make_unique<LayBox>(node, k, x, y, 400, h);
  }
  std::unique_ptr<IGrObj> CreateStepFigure(CStep* step, int x, int y, BOOL, CLayoutContext* ctx) override {
    if (ctx && ctx->GetDrawInfo() && ctx->GetDrawInfo()->GetDC()) stepDcs.push_back(ctx->GetDrawInfo()->GetDC());
    return std::make_unique<LayBox>(step, kFigStep, x, y, compact ? 200 : 400, compact ? 100 : 200);
  }
  std::unique_ptr<IGrObj> CreateTransitionFigure(CTransition* t, int x, int y, CLayoutContext*) override {
    auto box = std::make_unique<LayBox>(t, kFigTransition, x, y, compact ? 200 : 400, compact ? 30 : 100);
    return box;
  }
  // The chain rows are the real ones (they measure their caption with the
  // drawing information's device context).
  std::unique_ptr<IGrObj> CreateNetListItem(CTqNetwork* chain, int x, int y, CLayoutContext* ctx, CWnd*) override {
    return std::make_unique<CGrNetListItem>(chain, x, y, ctx ? ctx->GetDrawInfo() : nullptr,
                                            ctx ? ctx->GetTreeView() : nullptr);
  }
  std::unique_ptr<IGrObj> CreateActListFigure(CActList* list, CLayoutContext*, int x, int y, IGrObj*,
                                              std::vector<IGrObj*>*) override {
    CStep* step = list ? list->GetOwnerStep() : nullptr;
    auto it = step ? actionHeights.find(step->GetNumber()) : actionHeights.end();
    if (it == actionHeights.end()) return nullptr;
    auto box = std::make_unique<LayBox>(list, kFigActions, x, y, 300, it->second);
    box->SetLayer(5);
    return box;
  }
  std::unique_ptr<IGrObj> CreateActItemFigure(CActItem*, int, int, CLayoutContext*) override { return nullptr; }
  std::unique_ptr<IGrObj> CreateBlockCommentFigure(CBlockComment* c, int x, int y, CLayoutContext*) override {
    return std::make_unique<LayBox>(c, kFigBlockComment, x, y, 1000, 300);
  }
  std::unique_ptr<IGrObj> CreateStepCommentFigure(CStepComment*, int, int, CLayoutContext*) override {
    return nullptr;
  }
  std::unique_ptr<IGrOperandTable> CreateOperandTableFigure(COperandTable* table, int x, int y, CLayoutContext*,
                                                            CModelDoc*) override {
    if (!table) return nullptr;
    return std::make_unique<LayTable>(x, y);
  }
  std::unique_ptr<IGrObj> CreateFunctionCallFigure(CFunctionCall*, int, int, CLayoutContext*) override {
    return nullptr;
  }
  // A permanent list 600 wide, 150 high with entries and 0 without.
  std::unique_ptr<IGrObj> CreateOpListFigure(COpList* list, int x, int y, CLayoutContext*) override {
    return std::make_unique<LayBox>(list, kFigOther, x, y, 600, list && list->GetCount() > 0 ? 150 : 0);
  }
  std::unique_ptr<IGrObj> CreateOpListItem(COpList* list, int x, int y, CLayoutContext* ctx, CWnd*) override {
    return std::make_unique<CGrOpListItem>(list, x, y, ctx ? ctx->GetDrawInfo() : nullptr,
                                           ctx ? ctx->GetTreeView() : nullptr,
                                           ctx ? ctx->GetConditionFigures() : nullptr);
  }
  std::unique_ptr<IGrObj> CreateConditionFigure(CKop*, int, int, CLayoutContext*) override { return nullptr; }
  // Local references 400 wide, 200 high forward and 100 backward, only
  // when asked for.
  std::unique_ptr<IGrObj> CreateLocalReferencesFigure(CLocalReferences*, BOOL forward, int x, int y,
                                                      CLayoutContext*) override {
    if (!localReferences) return nullptr;
    return std::make_unique<LayBox>(nullptr, kFigReferences, x, y, 400, forward ? 200 : 100);
  }

  std::map<int, int> actionHeights;  // step number -> height of its action list
  bool compact = false;
  bool localReferences = false;
  std::vector<CDC*> stepDcs;  // the device context current when a step figure was made
};

// Conditions 500 wide, 100 high with the line 50 below the top unless
// `conditionSizes` gives (height, line) for the transition's number.
class LayFigures : public ILayoutFigures {
 public:
  std::unique_ptr<CGrObj> CreateCondition(CKop* condition, int x, int y, CGrObj* node, CGrDrawInfo*) override {
    int h = 100, line = 50;
    CNode* owner = condition->GetOwnerNode();
    if (auto it = owner ? conditionSizes.find(owner->GetNumber()) : conditionSizes.end(); it != conditionSizes.end()) {
      h = it->second.first;
      line = it->second.second;
    }
    int w = 500;
    if (auto it = owner ? conditionWidths.find(owner->GetNumber()) : conditionWidths.end(); it != conditionWidths.end())
      w = it->second;
    auto box = std::make_unique<LayBox>(condition, kFigTransitionCondition, x, y, w, h);
    box->lineY = line;
    return box;
  }
  int ConditionLineY(const CGrObj& c) const override { return c.GetTop() + static_cast<const LayBox&>(c).lineY; }
  int TransitionBarY(const CGrObj& t) const override { return t.GetTop() + static_cast<const LayBox&>(t).lineY; }
  // As the condition figures do: a figure narrower than `width` moves right
  // so that it ends at its old left edge + width.
  void AdjustConditionWidth(CGrObj& c, int width) override {
    adjustments.emplace_back(c.GetModelObject(), width);
    if (width > c.GetWidth()) c.Offset(width - c.GetWidth(), 0);
  }
  std::unique_ptr<CGrObj> CreateConnector(const std::string& text, const CRect& r, CGrDrawInfo*) override {
    auto box = std::make_unique<LayBox>(nullptr, kFigOther, r.left, r.top, r.Width(), r.Height());
    box->text = text;
    return box;
  }
  std::unique_ptr<CGrObj> CreatePageReference(CPrPage* page, CModelDoc*) override {
    auto box = std::make_unique<LayBox>(nullptr, kFigOther, 0, 0, 400, 50);
    box->SetLayer(6);
    box->text = "page " + std::to_string(page->number);
    references.push_back(page);
    return box;
  }

  std::map<int, std::pair<int, int>> conditionSizes;  // transition number -> (height, line)
  std::map<int, int> conditionWidths;                 // transition number -> width
  std::vector<CPrPage*> references;
  std::vector<std::pair<CLObject*, int>> adjustments;  // condition, value, in call order
};

// A drawing information that offers the layout settings.
class LayDrawInfo : public figtest::CTestDrawInfo, public IGrLayoutSettings {
 public:
  int GetLayoutOrder() const override { return settings.layoutOrder; }
  int GetActListAdjustment() const override { return settings.actListAdjustment; }
  BOOL GetChainPageBreak() const override { return settings.pageBreakAtChainEnd ? TRUE : FALSE; }
  CChainLayoutSettings settings;
};

class LayoutTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    doc.figures = &factory;
  }

  // A linear chain: steps 1 and 2, transitions 1 and 2, then the chain end.
  CTakroNet* Linear() {
    CStep* s1 = nullptr;
    CTakroNet* chain = NewChain(&s1, 1);
    CTransition* t1 = AddTrans(s1, 1);
    CStep* s2 = AddStep(t1, 2);
    CTransition* t2 = AddTrans(s2, 2);
    t2->AppendChainEnd();
    return chain;
  }

  // Three chains of one step each (steps 1, 2, 3).
  std::vector<CStep*> ThreeChains() {
    std::vector<CStep*> steps;
    for (int n = 1; n <= 3; ++n) {
      CStep* s = nullptr;
      NewChain(&s, n);
      steps.push_back(s);
    }
    return steps;
  }

  // S1 T1 SB[ S2 AB[T2 | T3] AE S4 | S5 ] SE: an alternative branch nested
  // in a simultaneous one; the left end piece of the simultaneous end.
  CNode* NestedBranches() {
    CStep* s1 = nullptr;
    NewChain(&s1, 1);
    CTransition* t1 = AddTrans(s1, 1);
    CStep* s2 = AddStep(t1, 2);
    CStep* s5 = S(t1->OpenBranch());
    s5->SetNumber(5, FALSE);
    CTransition* t2 = AddTrans(s2, 2);
    CTransition* t3 = T(s2->OpenBranch());
    t3->SetNumber(3, FALSE);
    CNode* ae = CloseRow({t2, t3}, nullptr);
    CStep* s4 = S(ae->AppendSuccessor());
    s4->SetNumber(4, FALSE);
    return CloseRow({s4, s5}, nullptr);
  }

  template <class Builder>
  std::unique_ptr<Builder> Make(const CChainLayoutSettings& settings = {}) {
    auto b = std::make_unique<Builder>(&doc, nullptr);
    b->SetLayoutFigures(&figures);
    info.settings = settings;
    return b;
  }

  // The rectangle of the figure of a model object.
  static CRect RectOf(const CGridFactory& b, const CLObject* o) {
    CGrObj* f = b.FindGrObj(o);
    return f ? CRect(f->GetLeft(), f->GetTop(), f->GetRight(), f->GetBottom()) : CRect(-1, -1, -1, -1);
  }

  LayFigureFactory factory;
  LayFigures figures;
  LayDrawInfo info;
};

}  // namespace laytest
