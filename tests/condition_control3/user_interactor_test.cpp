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

// A click in multi-selection makes the element hit the drawing's branch
// feedback element (the open branch a drag then connects); selecting an
// open branch does as well, selecting anything else leaves it.
TEST(GraphicFeedback3, AClickAndSelectingAnOpenBranchMakeItTheFeedbackElement) {
  const ComPtr<ICondition3> condition = control3_support::LadNetwork(kOpenBranch);
  Host host(condition.Get());
  CUserInteractor interactor(host);
  host.Rebuild(interactor);
  ASSERT_TRUE(host.graphic);
  ASSERT_EQ(interactor.SetMultiSelection(true), S_OK);
  IUnknown* const branch = host.Nth(zemKOPOpenBranchElement);
  IUnknown* const contact = host.Nth(zemKOPContactElement);
  ASSERT_TRUE(branch && contact);
  auto press = [&](IUnknown* element) {
    const CPoint at = host.graphic->FindFigure(element)->GetRect().CenterPoint();
    LRESULT r = 0;
    interactor.OnMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y), r);
    interactor.OnMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y), r);
  };
  press(branch);
  EXPECT_EQ(host.graphic->FeedbackElement(), branch);
  press(contact);
  EXPECT_EQ(host.graphic->FeedbackElement(), contact);
  EXPECT_EQ(interactor.Select(branch, false, false, true), S_OK);
  EXPECT_EQ(host.graphic->FeedbackElement(), branch);
  interactor.Select(contact, false, false, true);
  EXPECT_EQ(host.graphic->FeedbackElement(), branch);
}

}  // namespace user_interactor_test

namespace user_interactor_edit_test {

using control3_support::ComPtr;
using control3_support::LadCondition;
using pelctl::CUserInteractor;

// The container's edit window as the interactor reaches it: the text, the
// selection, the bound and whether it was made read-only; characters the
// interactor leaves to it are inserted as an edit would.
class EditSiteDouble final : public tk::com::ComObject<IControlEditSite> {
 public:
  HRESULT CreateEditWindow(IEditWindowEvents* e, LPCRECT, DWORD style, BOOL, HWND* hwnd) override {
    events = e;
    readOnly = (style & 0x0800) != 0;
    text.clear();
    *hwnd = ++made;
    return S_OK;
  }
  HRESULT DestroyEditWindow(HWND) override {
    events = nullptr;
    return S_OK;
  }
  HRESULT SendWindowMessage(HWND, UINT msg, WPARAM w, LPARAM l, LRESULT* result) override {
    LRESULT r = 0;
    switch (msg) {
      case WM_SETTEXT:
        text = reinterpret_cast<const char*>(l);
        break;
      case WM_GETTEXTLENGTH:
        r = static_cast<LRESULT>(text.size());
        break;
      case WM_GETTEXT:
        r = static_cast<LRESULT>(text.copy(reinterpret_cast<char*>(l), w - 1));
        reinterpret_cast<char*>(l)[r] = 0;
        break;
      case EM_SETSEL:
        start = static_cast<std::size_t>(w);
        end = std::min(static_cast<std::size_t>(l), text.size());
        break;
      case EM_GETSEL:
        *reinterpret_cast<DWORD*>(w) = static_cast<DWORD>(start);
        *reinterpret_cast<DWORD*>(l) = static_cast<DWORD>(end);
        break;
      case EM_REPLACESEL:
        Insert(reinterpret_cast<const char*>(l));
        break;
      case EM_LIMITTEXT:
        limit = static_cast<std::size_t>(w);
        break;
      default:
        break;
    }
    if (result) *result = r;
    return S_OK;
  }
  HRESULT SetWindowFocus(HWND) override { return S_OK; }

  // A character typed into the edit: the interactor first.
  void Type(UINT ch) {
    LRESULT r = 0;
    if (events && events->OnEditMessage(made, WM_CHAR, ch, 0, &r) == S_OK) return;
    Insert(std::string(1, static_cast<char>(ch)));
  }
  void Insert(const std::string& s) {
    text.replace(start, end - start, s);
    start = end = start + s.size();
  }

  IEditWindowEvents* events = nullptr;
  std::string text;
  std::size_t start = 0, end = 0, limit = 0;
  bool readOnly = false;
  HWND made = 0;
};

// A control with an edit site that lays its condition out on the recording
// DC; it can rebuild its drawing from inside SelectionChanged, as a sink of
// the event may make it do.
class Host final : public pelctl::IInteractorHost {
 public:
  explicit Host(ICondition3* condition) { layout.condition = condition; }
  pel::CGraphic* CurrentGraphic() override { return graphic.get(); }
  ICondition3* Condition3() override { return layout.condition; }
  const pel::IElementAccess& Elements() const override { return layout.Elements(); }
  void SelectionChanged() override {
    ++selectionChanged;
    if (interactor && std::exchange(rebuildOnSelection, false)) Rebuild();
  }
  void RequestRedraw() override {}
  tk::com::ComPtr<IControlEditSite> ControlEditSite() override {
    return ComPtr<IControlEditSite>(edits.Get());
  }
  void Rebuild() {
    interactor->RememberEditedOperand();
    interactor->BeforeRebuild();
    interactor->EndOperandEdit(false);
    interactor->ClearOperands();
    graphic = layout.Layout(control3_support::StartOf(layout.condition).Get());
    std::vector<ComPtr<IUnknown>> operands;
    for (const auto& f : graphic->Figures())
      if (dynamic_cast<const pel::CGrOperand*>(f.get()) &&
          layout.Elements().OperandFlagOf(f->Element(), pel::OperandFlag::editable))
        operands.emplace_back(f->Element());
    interactor->OperandOrder().Assign(operands, false);
    interactor->AfterRebuild(true);
    interactor->ReopenEditedOperand();
    ++rebuilds;
  }
  // The operand figure that shows a text.
  const pel::CGraphicObj* OperandFigure(const std::string& text) const {
    for (const auto& f : graphic->Figures())
      if (dynamic_cast<const pel::CGrOperand*>(f.get()) &&
          layout.Elements().OperandText(f->Element(), false) == text)
        return f.get();
    return nullptr;
  }

  control3_support::LayoutHost layout;
  std::unique_ptr<pel::CGraphic> graphic;
  ComPtr<EditSiteDouble> edits = tk::com::MakeComObject<EditSiteDouble>();
  CUserInteractor* interactor = nullptr;
  bool rebuildOnSelection = false;
  int selectionChanged = 0;
  int rebuilds = 0;
};

// The operand the user edits for an element: its first editable operand
// (the moves over the network are the navigator's and are not needed here).
class OwnOperands final : public pel::COperandOrder {
 public:
  using COperandOrder::COperandOrder;
  Target EditableOperand(IUnknown* element) override {
    for (const auto& op : Operands())
      if (tk::com::IsSameObject(Access().OwnerOf(op.Get()).Get(), element) ||
          tk::com::IsSameObject(op.Get(), element))
        return op;
    return nullptr;
  }
};

struct Fixture {
  explicit Fixture(const char* text)
      : condition(LadCondition(text)), host(condition.Get()), interactor(host) {
    host.interactor = &interactor;
    host.Rebuild();
  }
  IUnknown* Operand(const std::string& text) {
    const pel::CGraphicObj* f = host.OperandFigure(text);
    return f ? f->Element() : nullptr;
  }
  void Click(const pel::CGraphicObj* figure, WPARAM keys = 0) {
    const CPoint at = figure->GetRect().CenterPoint();
    LRESULT r = 0;
    interactor.OnMessage(WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(at.x, at.y), r);
    interactor.OnMessage(WM_LBUTTONUP, keys, MAKELPARAM(at.x, at.y), r);
  }
  bool Key(UINT message, UINT key) {
    LRESULT r = 0;
    return interactor.OnMessage(message, key, 0, r);
  }
  std::string OperandText(IUnknown* op) { return host.layout.Elements().OperandText(op, false); }

  ComPtr<ICondition3> condition;
  Host host;
  CUserInteractor interactor;
};

TEST(OperandEditor3, ATypedLetterOpensTheEditorOfTheSelectedElementWithThatLetter) {
  for (const bool multi : {false, true}) {
    SCOPED_TRACE(multi);
    Fixture f("A1 := E1 AND E2");
    OwnOperands navigator(f.host.layout.Elements());
    navigator.Assign(f.interactor.OperandOrder().Operands(), false);
    f.interactor.SetNavigator(&navigator);
    ASSERT_EQ(f.interactor.SetMultiSelection(multi), multi ? S_OK : S_FALSE);
    IUnknown* e2 = f.Operand("E2");
    const ComPtr<IUnknown> contact = f.host.layout.Elements().OwnerOf(e2);
    ASSERT_EQ(f.interactor.Select(contact.Get(), true, false, true), S_OK);
    EXPECT_TRUE(f.Key(WM_CHAR, 'M'));
    ASSERT_TRUE(f.interactor.IsEditing());
    EXPECT_TRUE(tk::com::IsSameObject(f.interactor.EditedOperand(), e2));
    EXPECT_EQ(f.host.edits->text, "M");
    for (const char ch : std::string("4.1")) f.host.edits->Type(static_cast<UINT>(ch));
    // Enter writes and goes to the owner (every other operand is correct).
    f.host.edits->Type('\r');
    EXPECT_FALSE(f.interactor.IsEditing());
    EXPECT_EQ(f.OperandText(e2), "M4.1");
    EXPECT_TRUE(tk::com::IsSameObject(f.interactor.Selection().GetFirstElement(), contact.Get()));
    // Tab on the element opens its operand again; Up and Down step through
    // the operand order from there, each with its editor.
    EXPECT_TRUE(f.Key(WM_KEYDOWN, VK_TAB));
    ASSERT_TRUE(f.interactor.IsEditing());
    EXPECT_EQ(f.host.edits->text, "M4.1");
    f.host.edits->Type(27);
    ASSERT_TRUE(f.interactor.Select(e2, true, false, true) == S_OK);
    EXPECT_TRUE(f.Key(WM_KEYDOWN, VK_UP));
    EXPECT_TRUE(tk::com::IsSameObject(f.interactor.EditedOperand(), f.Operand("A1")));
    // The moves over the network are not built: the key is not taken.
    f.host.edits->Type(27);
    EXPECT_FALSE(f.Key(WM_KEYDOWN, VK_RIGHT));
  }
}

TEST(OperandEditor3, ARebuildWhileSelectingOrEditingLeavesNoFigureOfTheOldDrawingInUse) {
  Fixture f("A1 := E1 AND E2 AND E3");
  ASSERT_EQ(f.interactor.SetMultiSelection(true), S_OK);
  // The selection's event rebuilds the drawing: the editor still opens, on
  // the figure of the new drawing.
  f.host.rebuildOnSelection = true;
  const int before = f.host.rebuilds;
  f.Click(f.host.OperandFigure("E2"));
  EXPECT_EQ(f.host.rebuilds, before + 1);
  ASSERT_TRUE(f.interactor.IsEditing());
  EXPECT_TRUE(tk::com::IsSameObject(f.interactor.EditedOperand(), f.Operand("E2")));
  // A rebuild in the middle of an edit opens the editor again with the text
  // typed so far; it is written when the edit ends.
  f.host.edits->Type('X');
  f.host.Rebuild();
  ASSERT_TRUE(f.interactor.IsEditing());
  EXPECT_EQ(f.host.edits->text, "X");
  f.host.edits->Type('\t');
  EXPECT_EQ(f.OperandText(f.host.OperandFigure("X")->Element()), "X");
  // Pending Ctrl clicks and their release also pass a rebuild.
  f.interactor.EndOperandEdit(false);
  f.host.rebuildOnSelection = true;
  f.Click(f.host.graphic->FindFigure(f.host.layout.Elements().OwnerOf(f.Operand("E1")).Get()), MK_CONTROL);
  EXPECT_FALSE(f.interactor.Selection().IsEmpty());
}

}  // namespace user_interactor_edit_test
