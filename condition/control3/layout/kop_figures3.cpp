/*
 * Turns the elements of a LAD rung into figures: CreateKopFigure reads an element's type and picks
 * the figure class, and the classes here size and paint the power rail, join lines, contacts,
 * branch bars, the branch arrow, coils and the plain end. Contact and coil constructors first put
 * their operand figures into the graphic being built, then derive their own size from the measured
 * operands, so the order of statements there matters. The graphic holds those operands and the
 * figures keep plain pointers, which may be null, so moving or resizing a figure has to carry its
 * operands along. Painting is laid out around the rail height, and the bars ask their neighbours
 * through the navigator at each paint.
 */
#include "condition/control3/layout/kop_figures3.h"

#include <algorithm>

#include "condition/common/graphic.h"
#include "condition/control3/include/zem_ocx3_interfaces.h"
#include "condition/control3/layout/kop_box3.h"
#include "condition/control3/layout/kop_symbols3.h"
#include "condition/control3/layout/layout_detail.h"

namespace pel3 {

using detail::ConditionFlag;
using detail::Line;
using detail::QueryAs;

namespace {

constexpr UINT kFormatCentreBottom = pel::kOperandCentre | pel::kOperandBottom;
constexpr UINT kFormatCentreLine = pel::kOperandCentre | pel::kOperandVCentre | pel::kOperandSingleLine;

// An operand of the element's ISimpleObject, as its element interface.
ComPtr<IUnknown> SimpleOperand(IUnknown* element, HRESULT (ISimpleObject::*get)(IOperand**)) {
  // Gives null when the element has no ISimpleObject, when the getter fails and when it succeeds
  // without an operand. AddOperand accepts that null, so callers chain the two without a check.
  const ComPtr<ISimpleObject> simple = QueryAs<ISimpleObject>(element);
  ComPtr<IOperand> operand;
  if (!simple || FAILED(((*simple).*get)(&operand)) || !operand) return nullptr;
  return ElementOf(operand.Get());
}

// Makes an operand figure and hands it to the graphic being built.
CGrOperand* AddOperand(IUnknown* operand, int x, int y, UINT format, bool minimumWidth, bool noWrap,
                       CGraphicCreationInfo& info, IKopHost* host, LONG online = 0) {
  // Without an operand or a graphic to hold it no figure is made, which is why the figures test
  // each operand pointer before use.
  if (!operand || !info.graphic) return nullptr;
  auto figure = std::make_unique<CGrOperand>(x, y, operand, info, host, format, minimumWidth, noWrap, true);
  if (info.tools) figure->SetOnlinePosition(online, *info.tools);
  // The graphic takes ownership here; the returned pointer is borrowed and must not be deleted by
  // the figure that keeps it.
  return static_cast<CGrOperand*>(info.graphic->Add(std::move(figure)));
}

bool Has(IUnknown* element, HRESULT (IKopNavigator::*has)(VARIANT_BOOL*)) {
  const ComPtr<IKopNavigator> nav = QueryAs<IKopNavigator>(element);
  VARIANT_BOOL value = VARIANT_FALSE;
  return nav && SUCCEEDED(((*nav).*has)(&value)) && value != VARIANT_FALSE;
}

}  // namespace

bool detail::IsPlainEnd(IUnknown* element, IKopHost* host) {
  LONG concrete = 0;
  const ComPtr<IConditionElement> e = QueryAs<IConditionElement>(element);
  // The type is put back to 0 when it cannot be read, so a half-written value cannot decide. The
  // condition's flag alone is enough to make a target a plain end, whatever its concrete type.
  if (!e || FAILED(e->get_ConcreteType(&concrete))) concrete = 0;
  return ConditionFlag(host, &ICondition3::get_NoExplicitTarget) || concrete == zemTargetElementEMPTY;
}

// The result is the IConditionElement pointer held as IUnknown, not the pointer a query for
// IUnknown would give, so comparing it with one obtained that way may fail for the same element.
// Null when the object is no condition element.
ComPtr<IUnknown> ElementOf(IUnknown* any) {
  ComPtr<IConditionElement> element = QueryAs<IConditionElement>(any);
  return ComPtr<IUnknown>(element.Get());
}

// A null step returns the navigator of the element itself. Otherwise a failed step and a missing
// neighbour both come back as null, which lets loops such as the one in CGrKopOr3::Down end on a
// plain null test.
ComPtr<IKopNavigator> KopStep(IUnknown* element, HRESULT (IKopNavigator::*step)(IKopNavigator**)) {
  ComPtr<IKopNavigator> nav = QueryAs<IKopNavigator>(element);
  if (step == nullptr) return nav;
  ComPtr<IKopNavigator> next;
  if (!nav || FAILED(((*nav).*step)(&next))) return nullptr;
  return next;
}

LONG KopTypeOf(IUnknown* element) {
  const ComPtr<IConditionElement> e = QueryAs<IConditionElement>(element);
  ElementConstants type{};
  if (!e || FAILED(e->get_Type(&type))) return 0;
  return static_cast<LONG>(type);
}

// The coil and the plain end add this to x_ for the start of their incoming line, so an empty,
// unconnected expression shows a break of 50 before them.
int EmptyExpressionGap(IKopHost* host) {
  return ConditionFlag(host, &ICondition3::get_IsExpressionEmpty) &&
                 !ConditionFlag(host, &ICondition3::get_ConnectedEmptyKop)
             ? 50
             : 0;
}

// ---- the band figures ----------------------------------------------------------------------

void CGrKopFigure3::DrawSelectionFrame(const CDrawInfo& info, CDrawTools& tools) {
  // Leaves a mark for DrawOutline, which then outlines the same BandSpan as this frame instead of
  // the figure's OutlineSpan.
  MarkFrameDrawn();
  const auto [a, b] = BandSpan();
  info.dc->SelectObject(tools.GetPen(pel::kPenSelection));
  const CRect band = pel::RailBand(a, b, GetRailY());
  info.dc->Rectangle(&band);
  info.dc->SelectObject(tools.GetPen(pel::kPenFore));
}

void CGrKopFigure3::DrawOutline(const CDrawInfo& info, CDrawTools& tools) {
  const auto [a, b] = TakeFrameDrawn() ? BandSpan() : OutlineSpan();
  info.dc->SelectObject(tools.GetPen(pel::kPenActivated));
  pel::ClosedLine(*info.dc, pel::RailBand(a, b, GetRailY()));
  info.dc->SelectObject(tools.GetPen(pel::kPenFore));
}

// Once an earlier figure has taken the point this one declines it. The test covers the band along
// the rail, not the whole bounding box, so the operand area above can be hit separately.
bool CGrKopFigure3::HitTest(const CPoint& pt, bool alreadyFound) const {
  if (alreadyFound) return false;
  const auto [a, b] = BandSpan();
  return pel::RailBand(a, b, GetRailY()).PtInRect(pt);
}

bool CGrKopFigure3::IntersectsRect(const CRect& rc) const {
  const auto [a, b] = BandSpan();
  CRect common;
  const CRect band = pel::RailBand(a, b, GetRailY());
  return common.IntersectRect(&band, &rc) != FALSE;
}

// Draws a pair of round brackets by covering: two ellipses 20 wide and 50 high are centred at l
// and r + 10, then a filled rectangle from l to r + 10 hides their inner halves. The rectangle has
// to come last.
void CGrKopFigure3::DrawCoilBrackets(CDC& dc, CDrawTools& tools, int l, int r) const {
  const int rail = GetRailY();
  const bool screen = tools.IsUIActive() && !tools.IsPrinting();
  CBrush* brush = IsSelected() && screen && SelectionBrush()
                      ? SelectionBrush()
                      : tools.GetBrush(screen ? pel::kBrushActiveBack : pel::kBrushBack);
  // The pen must match the chosen brush, or the border of the covering rectangle would show as a
  // box inside the brackets.
  const int fillPen =
      brush == SelectionBrush() ? pel::kPenSelection : (screen ? pel::kPenActiveBack : pel::kPenBack);
  dc.SelectObject(SelfPen());
  dc.SelectObject(brush);
  dc.Ellipse(l - 10, rail - 25, l + 10, rail + 25);
  dc.Ellipse(r, rail - 25, r + 20, rail + 25);
  dc.SelectObject(tools.GetPen(fillPen));
  dc.Rectangle(l, rail - 25, r + 10, rail + 25);
}

// Adds 20 of width for each joined side and finds the symbol's centre, so that the left line still
// ends 20 before it. For a contact with width 120 and join 40: no joins give centre 60 and join
// 40; left only gives width 140, centre 80, join 60; right only gives width 140, centre 60, join
// 40; both give width 160, centre 80, join 60.
int CGrKopFigure3::MakeJoins(int join, int& symbolOffset) {
  const bool left = JoinLeft();
  const bool right = JoinRight();
  if (left) {
    width_ += 20;
    join += 20;
  }
  if (right) width_ += 20;
  // With a join on one side the symbol is not in the middle of width_, so the half is taken of a
  // width corrected by 20.
  const int c = left == right ? width_ : (left ? width_ + 20 : width_ - 20);
  symbolOffset = c / 2;
  return join;
}

// True when there is a left neighbour other than an open bar; a contact directly after an open bar
// gets no extra piece of line. JoinRight mirrors this for the close bar.
bool CGrKopFigure3::JoinLeft() const {
  const ComPtr<IKopNavigator> left = KopStep(Element(), &IKopNavigator::GetLeft);
  return left && KopTypeOf(left.Get()) != zemKOPOpenElement;
}

bool CGrKopFigure3::JoinRight() const {
  const ComPtr<IKopNavigator> right = KopStep(Element(), &IKopNavigator::GetRight);
  return right && KopTypeOf(right.Get()) != zemKOPCloseElement;
}

// ---- power rail, join line ---------------------------------------------------------------

CGrKopStart3::CGrKopStart3(int x, int y, IUnknown* element, IKopHost* host)
    : CGrKopFigure3(element, host, x, y) {
  width_ = 20;
  height_ = 100;
}

void CGrKopStart3::Paint(const CDrawInfo& info, CDrawTools&) {
  Line(*info.dc, InPen(), x_ + 10, y_, x_ + 10, Bottom() - 10);
  Line(*info.dc, nullptr, x_ + 10, GetRailY(), Right(), GetRailY());
}

CGrKopJoinLine3::CGrKopJoinLine3(int length, int x, int y, IUnknown* element, IKopHost* host)
    : CGrKopFigure3(element, host, x, y), length_(length) {}

// The span comes from length_, as the constructor does not set width_; IsInRect uses the same
// span.
void CGrKopJoinLine3::Paint(const CDrawInfo& info, CDrawTools&) {
  Line(*info.dc, InPen(), x_, GetRailY(), x_ + length_, GetRailY());
}

bool CGrKopJoinLine3::IsInRect(const CRect& rc) const {
  CRect common;
  const CRect band = pel::RailBand(x_, x_ + length_, GetRailY());
  return common.IntersectRect(&band, &rc) != FALSE;
}

// ---- contact ----------------------------------------------------------------------------------

CGrKopContact3::CGrKopContact3(int x, int y, IUnknown* element, CGraphicCreationInfo& info, IKopHost* host)
    : CGrKopFigure3(element, host, x, y) {
  LONG concrete = 0;
  // A concrete type that cannot be read counts as a normal contact; any other value than the
  // normal one is drawn negated.
  if (const ComPtr<IConditionElement> e = QueryAs<IConditionElement>(element);
      !e || FAILED(e->get_ConcreteType(&concrete)))
    concrete = zemKOPContactElement;
  negated_ = concrete != zemKOPContactElement;
  const int operandX = x + ((host && (host->GraphicSettings() & pelctl::zem3KopRasterX)) ? 30 : 10);
  operand_ = AddOperand(SimpleOperand(element, &ISimpleObject::get_Instance).Get(), operandX, y,
                        kFormatCentreBottom, true, false, info, host);
  const int opWidth = operand_ ? operand_->Width() : 0;
  const int opHeight = operand_ ? operand_->Height() : 0;
  width_ = std::max(100, opWidth);
  // Reserves 60 below the operand, with a minimum of 100: an operand 30 high gives 100, one 60
  // high gives 120.
  height_ = opHeight < 40 ? 100 : opHeight + 60;
  // Stretches the operand to fill the space kept for it, so one of 80 by 30 becomes 100 by 40.
  // This has to happen before the margin of 20 is added to width_.
  if (operand_) operand_->SetSize(width_, std::max(opHeight, height_ - 60));
  width_ += 20;
  const int join = MakeJoins(width_ / 2 - 20, symbolOffset_);
  // A left join moves the symbol 20 to the right, and the operand must follow to stay above it.
  if (operand_ && JoinLeft()) operand_->Offset(20, 0, true);
  Attach(std::make_unique<CGrKopJoinLine3>(join, x, y, element, host));
}

void CGrKopContact3::MoveTo(int x, int y) {
  // The distance is taken from the old x_ and y_, so the operand has to move before the base class
  // changes them.
  if (operand_) operand_->Offset(x - x_, y - y_, true);
  CGrKopFigure3::MoveTo(x, y);
}

void CGrKopContact3::Offset(int dx, int dy, bool withChildren) {
  // Without withChildren the operand stays where it is and the caller has to move it.
  if (withChildren && operand_) operand_->Offset(dx, dy, true);
  CGrKopFigure3::Offset(dx, dy, withChildren);
}

void CGrKopContact3::SetSize(int width, int height) {
  // The operand grows by the same difference as the contact: going from 120 to 150 wide adds 30 to
  // it. The old width_ and height_ are needed, so the base call comes last.
  if (operand_) operand_->SetSize(operand_->Width() + width - width_, operand_->Height() + height - height_);
  CGrKopFigure3::SetSize(width, height);
}

void CGrKopContact3::SetBottomRight(int right, int bottom) { SetSize(right - x_, bottom - y_); }

void CGrKopContact3::Paint(const CDrawInfo& info, CDrawTools&) {
  CDC& dc = *info.dc;
  const int cx = x_ + symbolOffset_;
  const int y = GetRailY();
  // Starts at cx - 20, where the attached join line ends: with symbolOffset_ 60 the join is 40
  // long and this piece runs from x_ + 40 to x_ + 50.
  Line(dc, InPen(), cx - 20, y, cx - 10, y);
  Line(dc, OutPen(), cx + 10, y, Right(), y);
  Line(dc, SelfPen(), cx - 10, y - 25, cx - 10, y + 25);
  Line(dc, nullptr, cx + 10, y - 25, cx + 10, y + 25);
  if (negated_) Line(dc, nullptr, cx - 10, y + 25, cx + 10, y - 25);
}

bool CGrKopContact3::HitTest(const CPoint& pt, bool alreadyFound) const {
  // Leaves out the left part, where the attached join line lies. Without joins and 120 wide, the
  // band runs from x_ + 40 to the right edge.
  return !alreadyFound && pel::RailBand(x_ + width_ / 2 - 20, Right(), GetRailY()).PtInRect(pt);
}

// ---- bars and arrows ---------------------------------------------------------------------------

CGrKopOr3::CGrKopOr3(int x, int y, IUnknown* element, IKopHost* host)
    : CGrKopFigure3(element, host, x, y), open_(KopTypeOf(element) == zemKOPOpenElement) {
  width_ = 20;
  height_ = 70;
}

void CGrKopOr3::MoveRailTo(int y) {
  // Keeps the rail as a distance from the top: with y_ at 200 and y at 250 the offset is 50. A bar
  // can thus reach above and below its rail by different amounts.
  railOffset_ = y - y_;
  CGrKopObj::MoveRailTo(y);
}

bool CGrKopOr3::Down() const {
  if (open_) return Has(Element(), &IKopNavigator::HasDown);
  // Other elements may stand between two close bars of a column, so the walk goes on down until it
  // finds a close bar or runs out; the bar itself is not counted.
  for (ComPtr<IKopNavigator> e = KopStep(Element(), &IKopNavigator::GetDown); e;
       e = KopStep(e.Get(), &IKopNavigator::GetDown))
    if (KopTypeOf(e.Get()) == zemKOPCloseElement) return true;
  return false;
}

void CGrKopOr3::Paint(const CDrawInfo& info, CDrawTools&) {
  CDC& dc = *info.dc;
  const int bar = BarX();
  const int rail = GetRailY();
  if (const ComPtr<IKopNavigator> left = KopStep(Element(), &IKopNavigator::GetLeft);
      left && KopTypeOf(left.Get()) != zemKOPStartElement)
    Line(dc, InPen(), x_, rail, bar, rail);
  // The lower part runs from the rail to Bottom() and the upper part from y_ to the rail, so the
  // bar's length follows from the position and height the figure has been given.
  if (Down()) Line(dc, SelfPen(), bar, rail, bar, Bottom());
  if (Has(Element(), &IKopNavigator::HasUp)) Line(dc, OutPen(), bar, y_, bar, rail);
  if (Has(Element(), &IKopNavigator::HasRight)) Line(dc, OutPen(), bar, rail, Right(), rail);
}

std::pair<int, int> CGrKopOr3::BandSpan() const {
  // The sensitive band is a fixed 20 wide, at the left end of an open bar and the right end of a
  // close bar, and so does not grow when the figure is widened.
  return open_ ? std::pair{x_, x_ + 20} : std::pair{Right() - 20, Right()};
}

CGrKopOpenBranch3::CGrKopOpenBranch3(int x, int y, IUnknown* element, IKopHost* host)
    : CGrKopFigure3(element, host, x, y) {
  width_ = 50;
  height_ = 70;
}

void CGrKopOpenBranch3::Paint(const CDrawInfo& info, CDrawTools&) {
  CDC& dc = *info.dc;
  const int rail = GetRailY();
  Line(dc, InPen(), x_, rail, Right(), rail);
  // The arrow head: two strokes from 25 above and 25 below the rail meet at the right edge.
  Line(dc, nullptr, Right() - 25, rail - 25, Right(), rail);
  Line(dc, nullptr, Right() - 25, rail + 25, Right(), rail);
}

// ---- coil ------------------------------------------------------------------------------------------

CGrKopTarget3::CGrKopTarget3(int x, int y, IUnknown* element, CGraphicCreationInfo& info, IKopHost* host)
    : CGrKopFigure3(element, host, x, y) {
  const bool editable = ConditionFlag(host, &ICondition3::get_EditableTarget);
  // The descriptions say where the online values go and whether the
  // identifier shows.
  LONG instanceOnline = 0;
  // These defaults stay when the descriptions lack the specifier; if one occurs twice, the later
  // entry decides.
  LONG secondOnline = 0;
  bool identifierVisible = true;
  for (const detail::ParamDesc& p : detail::CatalogueParamsOf(element, host)) {
    if (p.specifier == zemMetaInstance)
      instanceOnline = detail::OnlineFlagOf(p.attributes, true);
    else if (p.specifier == zemMetaInParam)
      secondOnline = detail::OnlineFlagOf(p.attributes, true);
    else if (p.specifier == zemMetaIdentifier)
      identifierVisible = (p.attributes & zemMetaVisible) != 0;
  }
  // The three operands are created at a provisional place, since their final one depends on the
  // coil width, which is known only after all have been measured.
  operator_ = AddOperand(SimpleOperand(element, &ISimpleObject::get_Operator).Get(), x + 10, y,
                         kFormatCentreLine, false, true, info, host);
  if (operator_) {
    operator_->SetTextHidden(!identifierVisible);
    // The extra 20 leaves room for the brackets. An operator 40 wide becomes 60, and Paint then
    // lets the brackets reach from cx - 40 to cx + 40, exactly where the two lines meet them.
    operator_->SetSize(operator_->Width() + 20, operator_->Height());
  }
  instance_ = AddOperand(SimpleOperand(element, &ISimpleObject::get_Instance).Get(), x + 10, y,
                         kFormatCentreBottom, true, !editable, info, host, instanceOnline);
  second_ = AddOperand(SimpleOperand(element, &ISimpleObject::get_Operand1).Get(), x + 10, y,
                       kFormatCentreBottom, true, !editable, info, host, secondOnline);
  const int lineWidth = info.tools ? info.tools->GetOperandLineWidth() : 0;
  if (instance_) {
    // Two widths are kept: width_ covers the full operand fields, coilWidth_ only their text, and
    // the symbol is centred in coilWidth_. An instance 200 wide with text of 120 and an operator
    // of 60 gives width_ 220 and coilWidth_ 140.
    width_ = std::max(100, instance_->Width());
    coilWidth_ = std::max(100, instance_->TextWidth());
    height_ = instance_->Height() < 40 ? 100 : instance_->Height() + 60;
  } else {
    width_ = coilWidth_ = std::max(lineWidth, 100) + 20;
    height_ = 70;
  }
  if (second_) {
    width_ = std::max(width_, second_->Width());
    coilWidth_ = std::max(coilWidth_, second_->TextWidth());
    height_ += second_->Height();
  }
  const int opWidth = operator_ ? operator_->Width() : 60;
  width_ = std::max(width_, opWidth) + 20;
  coilWidth_ = std::max(coilWidth_, opWidth) + 20;
  // Has to be read after instance_ and height_ are final, because GetRailY depends on both.
  const int rail = GetRailY();
  if (operator_)
    operator_->MoveTo(x_ + coilWidth_ / 2 - operator_->Width() / 2, rail - operator_->Height() / 2);
  if (instance_) instance_->MoveTo(x_ + coilWidth_ / 2 - instance_->TextWidth() / 2, y_);
  // The brackets end 25 below the rail, so this leaves a gap of 10 under them.
  if (second_) second_->MoveTo(x_ + coilWidth_ / 2 - second_->TextWidth() / 2, rail + 35);
}

std::pair<int, int> CGrKopTarget3::OutlineSpan() const {
  // 60 stands in for a missing operator, as in the constructor. With width_ 140 and that value the
  // outline runs from x_ to x_ + 20.
  const int operatorWidth = operator_ ? operator_->Width() : 60;
  return {x_, x_ + width_ / 2 - operatorWidth / 2 - 20};
}

// With an instance the rail lies 25 below it, so the brackets, 25 high above the rail, just touch
// its lower edge; without one it is the middle of the figure.
int CGrKopTarget3::GetRailY() const { return instance_ ? y_ + instance_->Height() + 25 : y_ + height_ / 2; }

// Goes through Offset with children so that the operands move by the same distance as the coil.
void CGrKopTarget3::MoveTo(int x, int y) { Offset(x - x_, y - y_, true); }

void CGrKopTarget3::Offset(int dx, int dy, bool withChildren) {
  if (withChildren)
    for (CGrOperand* operand : {operator_, instance_, second_})
      if (operand) operand->Offset(dx, dy, true);
  CGrKopFigure3::Offset(dx, dy, withChildren);
}

void CGrKopTarget3::Paint(const CDrawInfo& info, CDrawTools& tools) {
  CDC& dc = *info.dc;
  const int rail = GetRailY();
  const int cx = x_ + coilWidth_ / 2;
  const int a = operator_ ? operator_->Width() / 2 : 10;
  if (operator_) {
    const int l = cx - a;
    const int r = cx + a - 10;
    DrawCoilBrackets(dc, tools, l, r);
    // Must follow the brackets, whose filled rectangle would otherwise cover the operator text.
    operator_->Draw(info, tools);
  } else {
    // Without an operator there are no brackets: a is 10, and this piece closes the gap from cx -
    // 20 to cx + 20 between the incoming and outgoing lines.
    Line(dc, SelfPen(), cx - a - 10, rail, cx + a + 10, rail);
  }
  Line(dc, InPen(), x_ + EmptyExpressionGap(KopHost()), rail, cx - a - 10, rail);
  Line(dc, OutPen(), cx + a + 10, rail, x_ + coilWidth_, rail);
  // The end stroke stands at coilWidth_, which can lie left of Right() when an operand field is
  // wider than its text.
  Line(dc, nullptr, x_ + coilWidth_, rail - 25, x_ + coilWidth_, rail + 25);
}

CGrKopTrue3::CGrKopTrue3(int x, int y, IUnknown* element, IKopHost* host)
    : CGrKopFigure3(element, host, x, y) {
  width_ = 80;
  height_ = 100;
}

void CGrKopTrue3::Paint(const CDrawInfo& info, CDrawTools&) {
  const int rail = GetRailY();
  Line(*info.dc, InPen(), x_ + EmptyExpressionGap(KopHost()), rail, Right() - 1, rail);
  Line(*info.dc, nullptr, Right() - 1, rail - 15, Right() - 1, rail + 15);
}

// ---- the dispatch by type --------------------------------------------------------------------

std::unique_ptr<CGraphicObj> CreateKopFigure(IUnknown* any, int x, int y, CGraphicCreationInfo& info,
                                             IKopHost* host) {
  // Null comes back for an object that is no condition element and for a type without a figure, so
  // the result must be checked. Creating a contact or a coil also adds operand figures to
  // info.graphic, and these stay there even if the returned figure is dropped.
  const ComPtr<IUnknown> element = ElementOf(any);
  if (!element) return nullptr;
  switch (KopTypeOf(element.Get())) {
    case zemKOPStartElement:
      return std::make_unique<CGrKopStart3>(x, y, element.Get(), host);
    case zemKOPContactElement:
    case zemKOPNegContactElement:
      return std::make_unique<CGrKopContact3>(x, y, element.Get(), info, host);
    case zemKOPOpenElement:
    case zemKOPCloseElement:
      return std::make_unique<CGrKopOr3>(x, y, element.Get(), host);
    case zemKOPOpenBranchElement:
      return std::make_unique<CGrKopOpenBranch3>(x, y, element.Get(), host);
    case zemKOPCompareElement:
      return std::make_unique<CGrKopCmp3>(x, y, element.Get(), info, host);
    case zemKOPEdgeElementPos:
      return std::make_unique<CGrKopEdge3>(x, y, element.Get(), info, host);
    case zemKOPNegationElement:
      return std::make_unique<CGrKopNegation3>(x, y, element.Get(), info, host);
    case zemFunctionElement:
      return std::make_unique<CGrKopBox3>(x, y, element.Get(), info, host);
    case zemMidlineElement:
      return std::make_unique<CGrKopMidline3>(x, y, element.Get(), info, host);
    case zemTargetElement:
      // One element type has two figures: a plain end becomes a short line with an end stroke and
      // no operands, any other target a full coil.
      if (detail::IsPlainEnd(element.Get(), host))
        return std::make_unique<CGrKopTrue3>(x, y, element.Get(), host);
      return std::make_unique<CGrKopTarget3>(x, y, element.Get(), info, host);
    default:
      return nullptr;
  }
}

}  // namespace pel3
