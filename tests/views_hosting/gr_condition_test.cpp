// The condition figure in a view that hosts the condition controls: its
// size and place from the control, its frame and line, what its clipboard,
// delete and key operations do with the control or its operand edit box,
// and the control's events.
#include <gtest/gtest.h>

#include <filesystem>

#include "graphics/figures/gr_condition.h"
#include "model/permanent_kop.h"
#include "tests/graphics/fig_support.h"
#include "tests/model/fixture.h"
#include "tests/views_hosting/hosting_support.h"

namespace gr_condition_test {

using condition_control_double::CConditionControlDouble;
using condition_control_double::DoubleOf;

// A window that stands for the control's operand edit box: it notes the
// clipboard messages and answers its selection type.
class EditBoxDouble : public CWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_CUT || message == WM_COPY || message == WM_PASTE || message == WM_CLEAR) {
      got.push_back(message);
      return 0;
    }
    if (message == EM_SELECTIONTYPE) return selectionType;
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<UINT> got;
  LRESULT selectionType = 0;
};

// The conditions of a step S1 with its transition T1, and a permanent one.
class GrCondition : public hosting_support::WithConditionView {
 protected:
  void SetUp() override {
    WithConditionView::SetUp();
    if (IsSkipped()) return;
    SetActiveModelDoc(&doc);
    step = doc.GetBlock()->Create<CStep>(&doc, nullptr, nullptr, 1);
    doc.GetBlock()->AddChain(step);
    transition = static_cast<CTransition*>(step->AppendSuccessor());
    permanent = std::make_unique<CPermanentKop>(doc.GetBlock());
    view.OnInitialUpdate();
    info.SetView(nullptr);
  }
  void TearDown() override {
    figures.clear();
    if (!IsSkipped()) view.DestroyWindow();  // the controls go before their conditions
    SetActiveModelDoc(nullptr);
    WithConditionView::TearDown();
  }
  CGrCondition* Figure(CKop* condition, int x = 100, int y = 50) {
    figures.push_back(std::make_unique<CGrCondition>(condition, x, y, &info, &view, &view));
    return figures.back().get();
  }
  CConditionControlDouble* ControlOf(CGrCondition* figure) {
    return DoubleOf(dynamic_cast<CZemOcxEx*>(figure->GetControl()));
  }

  CTestDoc doc;
  CStep* step = nullptr;
  CTransition* transition = nullptr;
  std::unique_ptr<CPermanentKop> permanent;
  figtest::CTestDrawInfo info;
  std::vector<std::unique_ptr<CGrCondition>> figures;
};

TEST_F(GrCondition, TakesItsSizeFromTheControlAndPlacesTheControlAtItsCorners) {
  CGrCondition* figure = Figure(transition->GetCondition(), 100, 50);
  CConditionControlDouble* control = ControlOf(figure);
  ASSERT_NE(control, nullptr);
  // 3000 x 1500 HIMETRIC: 300 x 150 units and a frame of 10 around.
  EXPECT_EQ(figure->GetSize(), CSize(320, 170));
  EXPECT_EQ(figure->GetLayer(), 4);
  EXPECT_TRUE(figure->IsEditing(nullptr) == FALSE);  // not the view's focus control
  // The site spans the figure, frame included: the view routes the mouse
  // over the frame to the control and invalidates the frame with it. The
  // control draws inside the frame (the position the figure provides).
  const COleControlSiteEx* site = dynamic_cast<CZemOcxEx*>(figure->GetControl())->GetControlSite();
  EXPECT_EQ(site->GetRect(), CRect(100, 50, 420, 220));
  EXPECT_EQ(view.GetControlContainer()->SiteFromPoint(105, 55), site);
  EXPECT_EQ(view.GetControlContainer()->SiteFromPoint(421, 221), nullptr);
  RECT drawn{};
  figure->ProvidePosition(&drawn);
  EXPECT_EQ(CRect(drawn), CRect(110, 60, 410, 210));
  ASSERT_FALSE(control->extentsSet.empty());
  EXPECT_EQ(control->extentsSet.back().cx, 3000);
  EXPECT_EQ(figure->GetConnectionY(), 50 + 45);
  EXPECT_EQ(control->EventSinks(), 1);
  EXPECT_EQ(control->Property(-501).lVal, static_cast<LONG>(RGB(250, 250, 240)));  // the view's settings

  // Moving lays out again; aligning right grows only to the right edge.
  figure->MoveTo(0, 0, &info);
  EXPECT_EQ(site->GetRect(), CRect(0, 0, 320, 170));
  figure->AlignRight(400, &info);
  EXPECT_EQ(figure->GetLeft(), 80);
  EXPECT_EQ(figure->GetRight(), 400);
  figure->AlignRight(100, &info);
  EXPECT_EQ(figure->GetLeft(), 80);

  // The control survives its figure, which lets go of its events.
  figures.clear();
  EXPECT_EQ(control->EventSinks(), 0);
  EXPECT_NE(view.GetControlCache().Find(transition->GetCondition()->GetTqCondition()), nullptr);
}

TEST_F(GrCondition, KindAndArrowKeysFollowTheRoleOfTheCondition) {
  struct Case {
    const char* name;
    CKop* condition;
    int kind;
    CLObject* up;
    CLObject* down;
    CLObject* right;
  };
  CKop* supervision = step->GetSupervision();
  CKop* interlock = step->GetInterlock();
  const Case cases[] = {
      {"supervision", supervision, 106, interlock, step, step},
      {"interlock", interlock, 105, nullptr, supervision, step},
      {"transition", transition->GetCondition(), 125, nullptr, nullptr, transition},
      {"permanent", permanent.get(), 109, nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CGrCondition* figure = Figure(c.condition);
    EXPECT_EQ(figure->GetFigureKind(), c.kind);
    EXPECT_EQ(figure->GetUpLink(), c.up);
    EXPECT_EQ(figure->GetDownLink(), c.down);
    EXPECT_EQ(figure->GetRightLink(), c.right);
    EXPECT_EQ(figure->GetLeftLink(), nullptr);
    EXPECT_EQ(figure->GetModelObject(), c.condition);
    EXPECT_EQ(figure->GetConnectorKindAt(0, 0, 3, 1), kDropOnto);
  }
}

TEST_F(GrCondition, ClipboardOperationsGoToTheEditBoxWhileItIsOpenElseToTheControl) {
  CGrCondition* figure = Figure(transition->GetCondition());
  CConditionControlDouble* control = ControlOf(figure);
  ASSERT_NE(control, nullptr);
  control->canDo = {{kZemCmdDelete, true}, {kZemCmdCut, false}, {kZemCmdCopy, true}, {kZemCmdPaste, false}};
  EXPECT_TRUE(figure->CanDeleteChain());
  EXPECT_FALSE(figure->CanCut());
  EXPECT_TRUE(figure->CanCopy());
  EXPECT_FALSE(figure->AcceptsPasteType(3));
  EXPECT_TRUE(figure->Copy());
  EXPECT_EQ(control->commands, (std::vector<LONG>{kZemCmdCopy}));

  // Ctrl+C with the operand editor open copies the editor's selection.
  EditBoxDouble box;
  ASSERT_TRUE(box.Create(&view, CRect(0, 0, 50, 20), WS_CHILD, 99));
  control->editBox = static_cast<LONG>(box.m_hWnd);
  control->commands.clear();
  box.selectionType = 0;
  EXPECT_FALSE(figure->CanCopy());
  EXPECT_FALSE(figure->CanDeleteChain());
  box.selectionType = 1;
  EXPECT_TRUE(figure->CanCopy());
  EXPECT_TRUE(figure->CanCut());
  EXPECT_TRUE(figure->AcceptsPasteType(9));
  EXPECT_TRUE(figure->Copy());
  EXPECT_TRUE(figure->Cut());
  EXPECT_TRUE(figure->Paste());
  EXPECT_EQ(figure->CreateDeleteCommand(&doc, 0), nullptr);  // the edit's own undo takes it
  EXPECT_EQ(box.got, (std::vector<UINT>{WM_COPY, WM_CUT, WM_PASTE, WM_CLEAR}));
  EXPECT_TRUE(control->commands.empty());
  control->editBox = 0;
  box.DestroyWindow();

  // A failing control counts as "no".
  control->failing = E_FAIL;
  EXPECT_FALSE(figure->CanCopy());
  EXPECT_FALSE(figure->Copy());
  EXPECT_EQ(figure->CreateDeleteCommand(&doc, 0), nullptr);
  control->failing = S_OK;
}

TEST_F(GrCondition, MarkingAConditionWholeDropsItsActiveControl) {
  CGrCondition* figure = Figure(transition->GetCondition());
  auto* control = dynamic_cast<CZemOcxEx*>(figure->GetControl());
  view.OnControlSiteActivated(control->GetControlSite());
  EXPECT_TRUE(figure->IsActiveIn(&view));
  EXPECT_TRUE(figure->IsEditing(nullptr));
  figure->SetSelected(TRUE);
  figure->MarkWhole(TRUE, &view);
  EXPECT_FALSE(figure->IsActiveIn(&view));
  EXPECT_EQ(view.GetActiveControlSite(), nullptr);
  EXPECT_EQ(view.GetControlContainer()->GetFocusSite(), nullptr);
}

TEST_F(GrCondition, AConditionMarkedWholeAcceptsConditionsAndCallsButNotActions) {
  CGrCondition* figure = Figure(step->GetInterlock());
  figure->SetSelected(TRUE);
  figure->MarkWhole(TRUE, &view);
  for (int format : {3, 4, 5, 7}) EXPECT_TRUE(figure->AcceptsPasteType(format)) << format;
  for (int format : {0, 1, 2, 6, 8}) EXPECT_FALSE(figure->AcceptsPasteType(format)) << format;
  EXPECT_TRUE(figure->CanCopy());
  EXPECT_TRUE(figure->CanDeleteChain());
  // Clearing the selection clears the mark.
  figure->SetSelected(FALSE);
  EXPECT_FALSE(figure->IsMarkedWhole());
}

TEST_F(GrCondition, DeletingInsideAConditionLetsTheControlDeleteAndAnswersThePlaceholder) {
  struct Case {
    const char* name;
    bool permanentCondition;
    bool markedWhole;
    LONG firstSelectedType;
    const char* command;  // null: none
    bool controlDeleted;
  };
  const Case cases[] = {
      {"inside a transition condition", false, false, 2, "placeholder delete", true},
      {"a whole permanent condition", true, true, 2, "delete permanent", false},
      {"the target of a permanent ladder network", true, false, kZemKopTargetElement, "delete permanent", false},
      {"the start of a permanent ladder network", true, false, kZemKopStartElement, "delete permanent", false},
      {"the assignment of a permanent block network", true, false, kZemFupAssignElement, "delete permanent", false},
      {"a contact of a permanent condition", true, false, 2, "placeholder delete", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKop* condition = c.permanentCondition ? static_cast<CKop*>(permanent.get()) : transition->GetCondition();
    CGrCondition* figure = Figure(condition);
    CConditionControlDouble* control = ControlOf(figure);
    ASSERT_NE(control, nullptr);
    control->commands.clear();
    control->canDo = {{kZemCmdDelete, true}};
    control->selection = {{c.firstSelectedType, 7}, {2, 8}};
    figure->MarkWhole(c.markedWhole, nullptr);
    std::unique_ptr<ITqCommand> command = figure->CreateDeleteCommand(&doc, 0);
    ASSERT_NE(command, nullptr);
    auto* named = dynamic_cast<hosting_support::CNamedCommand*>(command.get());
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->name, c.command);
    EXPECT_EQ(named->target, condition);
    EXPECT_EQ(control->commands == std::vector<LONG>{kZemCmdDelete}, c.controlDeleted);
    figures.clear();
  }
}

TEST_F(GrCondition, SelectionInsideTheControlByElementIds) {
  CGrCondition* figure = Figure(transition->GetCondition());
  CConditionControlDouble* control = ControlOf(figure);
  control->selection = {{2, 11}, {3, 12}};
  std::vector<LONG> ids;
  EXPECT_EQ(figure->GetSelectedElementIds(ids), 2);
  EXPECT_EQ(ids, (std::vector<LONG>{11, 12}));
  figure->SelectElementIds(ids);
  ASSERT_EQ(control->selected.size(), 2u);
  EXPECT_EQ(control->selected[1].lVal, 12);
  LONG edited = 0;
  EXPECT_FALSE(figure->GetEditedOperandId(edited));  // two selected, no edit running
  control->selection = {{2, 11}};
  EXPECT_TRUE(figure->GetEditedOperandId(edited));
  EXPECT_EQ(edited, 11);
}

TEST_F(GrCondition, AConditionMarkedWholeHasAllItsOperandsSelected) {
  ASSERT_TRUE(transition->GetCondition()->SetConditionText("CONDITION := E1.0 AND E1.1"));
  CGrCondition* figure = Figure(transition->GetCondition());
  CConditionControlDouble* control = ControlOf(figure);
  std::vector<tk::com::ComPtr<condserver::IOperand>> operands;
  // The control's selection holds no operands of the condition server here.
  control->selection = {{2, 11}};
  EXPECT_EQ(figure->GetSelectedOperands(operands), 0);
  figure->MarkWhole(TRUE, nullptr);
  EXPECT_EQ(figure->GetSelectedOperands(operands), 2);
  // The edited operand needs an open edit box and exactly one operand.
  EXPECT_FALSE(figure->GetEditedOperand());
}

// The control of the earlier condition family hands out that family's
// element and operand objects. Their IIDs are those of the editor's element
// and operand interfaces; the figure reads them through the layout the IIDs
// stand for, never through the table of another interface.
TEST_F(GrCondition, ElementsOfTheEarlierControlAreReadThroughTheirOwnTable) {
  ASSERT_TRUE(transition->GetCondition()->SetConditionText("CONDITION := E1.0 AND E1.1"));
  CGrCondition* figure = Figure(transition->GetCondition());
  CConditionControlDouble* control = ControlOf(figure);
  tk::com::ComPtr<condserver::ICondition> condition;
  condition.Attach(transition->GetCondition()->GetTqCondition()->GetConditionObject());
  ASSERT_TRUE(condition);
  // The first contact right of the start, and its operand.
  tk::com::ComPtr<pel2::ICondElement> start;
  ASSERT_EQ(condition->get_StartElement(&start), S_OK);
  tk::com::ComPtr<pel2::ICondKopNavigator> navigator;
  ASSERT_EQ(start->QueryInterface(pel2::ICondKopNavigator::iid, navigator.PutVoid()), S_OK);
  tk::com::ComPtr<pel2::ICondKopNavigator> right;
  ASSERT_TRUE(SUCCEEDED(navigator->GetRight(&right)) && right);
  tk::com::ComPtr<pel2::ICondContact> contact;
  ASSERT_EQ(right->QueryInterface(pel2::ICondContact::iid, contact.PutVoid()), S_OK);
  tk::com::ComPtr<pel2::ICondElement> operand;
  ASSERT_TRUE(SUCCEEDED(contact->get_ContactOperand(&operand)) && operand);

  control->selectedObjects = {tk::com::ComPtr<IUnknown>(right.Get())};
  std::vector<tk::com::ComPtr<pel2::ICondElement>> elements;
  ASSERT_EQ(figure->GetSelectedElements(elements), 1);
  LONG type = 0;
  EXPECT_EQ(elements.front()->get_Type(&type), S_OK);
  EXPECT_EQ(type, pel2::zemKOPContactElement);

  control->selectedObjects = {tk::com::ComPtr<IUnknown>(operand.Get())};
  std::vector<tk::com::ComPtr<condserver::IOperand>> operands;
  ASSERT_EQ(figure->GetSelectedOperands(operands), 1);
  tk::com::Bstr text, absolute;
  EXPECT_EQ(operands.front()->get_Text(&text), S_OK);
  EXPECT_EQ(text.ToUtf8(), "E1.0");
  EXPECT_EQ(operands.front()->get_Absolute(&absolute), S_OK);
  EXPECT_EQ(absolute.ToUtf8(), "E1.0");
  tk::com::ComPtr<condserver::IConditionElement> element, owner;
  ASSERT_EQ(operands.front()->get_Element(&element), S_OK);
  LONG id = 0, expectedId = -1;
  EXPECT_EQ(element->get_ID(&id), S_OK);
  EXPECT_EQ(operand->get_ID(&expectedId), S_OK);
  EXPECT_EQ(id, expectedId);
  ASSERT_EQ(element->get_Owner(&owner), S_OK);
  EXPECT_EQ(owner->get_Type(&type), S_OK);
  EXPECT_EQ(type, condserver::condContactElement);

  // Objects of another family are left out, not misread.
  control->selectedObjects = {tk::com::ComPtr<IUnknown>(static_cast<IUnknown*>(condition.Get()))};
  EXPECT_EQ(figure->GetSelectedElements(elements), 0);
  EXPECT_EQ(figure->GetSelectedOperands(operands), 0);
}

// Keeps the requests it is given.
class RequestList : public IStatusReqList {
 public:
  BOOL Add(std::unique_ptr<CStatusReq> req, int kind, BYTE, WORD) override {
    kinds.push_back(kind);
    requests.push_back(std::move(req));
    return TRUE;
  }
  std::vector<int> kinds;
  std::vector<std::unique_ptr<CStatusReq>> requests;
};

TEST_F(GrCondition, ATransitionConditionRequestsItsStatusUnderItsTransitionsNumber) {
  transition->SetNumber(5, FALSE);
  CGrCondition* figure = Figure(transition->GetCondition());
  CStatusReqContext none;
  none.number = 9;
  EXPECT_EQ(figure->AddStatusRequests(&none), 0);
  EXPECT_EQ(none.number, 9);  // a context that collects nothing is left alone

  RequestList list;
  CStatusReqContext ctx;
  ctx.list = &list;
  ctx.number = 9;
  EXPECT_EQ(figure->AddStatusRequests(&ctx), 1);
  EXPECT_EQ(ctx.number, 5);
  ASSERT_EQ(list.kinds, (std::vector<int>{kReqTKop}));
  EXPECT_EQ(static_cast<CStatusReqTKop*>(list.requests[0].get())->GetTransition(), 5);
}

TEST_F(GrCondition, ToolTipsAndPageBreaksComeFromTheControl) {
  CGrCondition* figure = Figure(transition->GetCondition(), 100, 50);
  CConditionControlDouble* control = ControlOf(figure);
  std::string text = "before";
  figure->GetToolTipText(text, &doc, 5, 5);
  EXPECT_EQ(text, "Contact E 1.0");
  control->failing = E_FAIL;
  text = "before";
  figure->GetToolTipText(text, &doc, 5, 5);
  EXPECT_EQ(text, "before");
  EXPECT_EQ(figure->AdjustHorzPageBreak(0, 390), 390);  // unchanged without an answer
  control->failing = S_OK;
  // The control's cuts lie every 100 units from its left (top).
  EXPECT_EQ(figure->AdjustHorzPageBreak(0, 390), 100 + 200);
  EXPECT_EQ(figure->AdjustVertPageBreak(nullptr, 180), 50 + 101);
}

TEST_F(GrCondition, TheControlsEventsReachTheFigure) {
  CGrCondition* figure = Figure(transition->GetCondition());
  CConditionControlDouble* control = ControlOf(figure);
  control->FireRequestTracker(130, 70);
  EXPECT_EQ(view.rubberBands, (std::vector<CPoint>{CPoint(130, 70)}));
  EXPECT_FALSE(view.containerActiveWhileTracking);
  EXPECT_FALSE(figure->IsTracking());
  EXPECT_TRUE(view.GetControlContainer()->IsActive());
  control->FireBeginEdit(0x4711);
  EXPECT_EQ(figure->GetEditWindow(), 0x4711);

  // The sink answers its two interfaces only.
  void* out = nullptr;
  EXPECT_EQ(figure->QueryInterface(IDispatch::iid, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(figure->QueryInterface(_IZemOcxEvents2::iid, nullptr), E_POINTER);
}

TEST_F(GrCondition, WithoutAControlTheFigureAnswersNoAndDrawsOnlyItsFrame) {
  CTqCondition* wrapper = transition->GetCondition()->GetTqCondition();
  CGrCondition figure(transition->GetCondition(), 10, 10, &info, nullptr, nullptr);
  EXPECT_EQ(figure.GetControl(), nullptr);
  EXPECT_EQ(view.GetControlCache().Find(wrapper), nullptr);
  EXPECT_FALSE(figure.CanCopy());
  EXPECT_FALSE(figure.Copy());
  EXPECT_EQ(figure.CreateDeleteCommand(&doc, 0), nullptr);
  EXPECT_EQ(figure.GetEditBox(), 0);
  EXPECT_TRUE(figure.IsActiveIn(nullptr));
  CImageDC image(100, 100);
  figure.Draw(&image, &info, nullptr);  // nothing to fail on
}

TEST_F(GrCondition, DrawsItsFrameTheControlAndTheLineToItsTransition) {
  figtest::CTestFigure bar(40, 100, 40, 10);  // stands for the transition's bar
  CGrCondition* figure = Figure(transition->GetCondition(), 100, 50);
  figure->SetTransitionFigure(&bar);
  CImageDC image(500, 300);
  figure->Draw(&image, &info, nullptr);
  CConditionControlDouble* control = ControlOf(figure);
  ASSERT_FALSE(control->draws.empty());
  EXPECT_EQ(control->draws.back(), CRect(110, 60, 410, 210));
  EXPECT_EQ(image.GetPixel(200, 100), control->paint);
  const COLORREF background = info.GetColor(kColorBackground);
  EXPECT_EQ(image.GetPixel(105, 55), background);
  EXPECT_EQ(image.GetPixel(415, 215), background);
  // Selected as a whole: the frame shows the selection colour.
  figure->SetSelected(TRUE);
  figure->MarkWhole(TRUE, &view);
  figure->Draw(&image, &info, nullptr);
  EXPECT_EQ(image.GetPixel(105, 55), info.GetColor(kColorSelected));
}

TEST_F(GrCondition, RendersAViewWithConditionsToPng) {
  // A transition condition left of its transition's bar, a supervision and
  // a permanent condition selected as a whole.
  figtest::CTestFigure bar(380, 61, 80, 8);
  CGrCondition* first = Figure(transition->GetCondition(), 20, 20);
  first->SetTransitionFigure(&bar);
  Figure(step->GetSupervision(), 20, 220);
  CGrCondition* third = Figure(permanent.get(), 20, 420);
  ControlOf(third)->tooltip = "Permanent: A 4.0 := E 1.0";
  third->SetSelected(TRUE);
  third->MarkWhole(TRUE, &view);
  std::filesystem::create_directories(TK_ARTIFACTS_DIR);
  const std::string path = std::string(TK_ARTIFACTS_DIR) + "/condition_figures.png";
  CPngDC png(path, 480, 620);
  for (auto& f : figures) f->Draw(&png, &info, nullptr);
  bar.Draw(&png, &info, nullptr);
  ASSERT_TRUE(png.Close());
  EXPECT_TRUE(std::filesystem::exists(path));
}

}  // namespace gr_condition_test
