/*
 * Lays out and draws the LAD symbols that carry operands or a text between two rail ends: a
 * comparator, an edge, a negation, a midline coil, and the short line that joins a pin to its
 * operand. A constructor does the layout once: it creates the operand figures through
 * SymbolOperand, derives widths and offsets from their sizes, then attaches a join line that
 * covers the rail up to 10 before the symbol. Painting, hit tests and outlines recompute their
 * rectangles from the position and those stored offsets, so a move has to shift the operand
 * figures along with the owner. Selection works in a fixed order: the frame sets a flag, and the
 * outline drawn next spends it to choose the whole contour instead of the band on the right. A pin
 * line keeps no position of its own that counts; it asks its owner for the pin each time.
 */
#include "condition/control3/layout/kop_symbols3.h"

#include <algorithm>

#include "condition/common/graphic.h"
#include "condition/control3/layout/layout_detail.h"
#include "platform/base/codepage.h"

namespace pel3 {

using detail::Line;
using detail::QueryAs;

namespace {

constexpr UINT kSymbolRight = pel::kOperandRight;
constexpr UINT kSymbolCentreBottom = pel::kOperandCentre | pel::kOperandBottom;
constexpr UINT kSymbolCentreLine = pel::kOperandCentre | pel::kOperandVCentre | pel::kOperandSingleLine;

// An operand of the element's ISimpleObject made into a figure of the
// graphic being built; null when the element has none.
CGrOperand* SymbolOperand(IUnknown* element, HRESULT (ISimpleObject::*get)(IOperand**), int x, int y,
                          UINT format, bool minimumWidth, bool noWrap, CGraphicCreationInfo& info,
                          IKopHost* host, LONG online = 0) {
  // The new figure belongs to info.graphic. The returned pointer only refers to it, so it must not
  // be deleted and is valid only as long as the graphic keeps the figure. A failed call, a missing
  // operand and a missing graphic all give null, which is why the callers test each operand before
  // using it.
  const ComPtr<ISimpleObject> simple = QueryAs<ISimpleObject>(element);
  ComPtr<IOperand> operand;
  if (!simple || FAILED(((*simple).*get)(&operand)) || !operand || !info.graphic) return nullptr;
  auto figure = std::make_unique<CGrOperand>(x, y, ElementOf(operand.Get()).Get(), info, host, format,
                                             minimumWidth, noWrap, true);
  if (info.tools) figure->SetOnlinePosition(online, *info.tools);
  return static_cast<CGrOperand*>(info.graphic->Add(std::move(figure)));
}

// The online position of the element's parameter at index, or of its
// first parameter of specifier, from the control's catalogue; 0 when it
// cannot be read.
LONG OnlineAt(IUnknown* element, IKopHost* host, std::size_t index) {
  // The index counts positions in the catalogue's parameter list, so the result depends on that
  // list's order. An index past the end, as with an empty list, gives 0.
  const std::vector<detail::ParamDesc> params = detail::CatalogueParamsOf(element, host);
  return index < params.size() ? detail::OnlineFlagOf(params[index].attributes, true) : 0;
}

// The first parameter with the specifier decides; later ones of the same kind are not looked at.
LONG OnlineOf(IUnknown* element, IKopHost* host, ZemMetaParamSpecifier specifier) {
  for (const detail::ParamDesc& p : detail::CatalogueParamsOf(element, host))
    if (p.specifier == specifier) return detail::OnlineFlagOf(p.attributes, true);
  return 0;
}

// The y of an operand's first text line.
int FirstLineY(const CGrOperand* operand) {
  // Text is taken to stand at the bottom of its figure: with Y 100, height 60 and text height 40
  // the first line starts at 120. Text taller than the figure would give a negative distance, so
  // it is cut to 0 and the figure's own top is used.
  return operand ? operand->Y() + std::max(0, operand->Height() - operand->TextHeight()) : 0;
}

// Without tools only the fixed 80 remain.
int Raster(CGraphicCreationInfo& info) { return (info.tools ? info.tools->GetOperandLineWidth() : 0) + 80; }

// Two raster columns, less 20 for an open on the left and a close on the
// right.
int RasterWidth(IUnknown* element, CGraphicCreationInfo& info) {
  // With an operand line width of 120 this is 400, or 360 between an open and a close. A missing
  // neighbour has type 0 and takes nothing off.
  int width = 2 * Raster(info);
  if (KopTypeOf(KopStep(element, &IKopNavigator::GetLeft).Get()) == zemKOPOpenElement) width -= 20;
  if (KopTypeOf(KopStep(element, &IKopNavigator::GetRight).Get()) == zemKOPCloseElement) width -= 20;
  return width;
}

// The name is in code page 1252, so it has to go through Cp1252ToUtf8 before it is measured or
// drawn. It is empty when no parameter has the specifier.
std::string ParamName(IUnknown* element, IKopHost* host, ZemMetaParamSpecifier specifier) {
  for (const detail::ParamDesc& p : detail::CatalogueParamsOf(element, host))
    if (p.specifier == specifier) return p.name;
  return {};
}

void MoveAll(std::initializer_list<CGrOperand*> operands, int dx, int dy) {
  for (CGrOperand* operand : operands)
    if (operand) operand->Offset(dx, dy, true);
}

// Rectangle also fills the inside with the brush the dc currently holds, so the caller's brush
// decides whether what lies beneath stays visible.
void FrameRect(CDC& dc, const CRect& rc) { dc.Rectangle(rc.left, rc.top, rc.right, rc.bottom); }

bool InAny(const CPoint& pt, std::initializer_list<CRect> areas) {
  return std::any_of(areas.begin(), areas.end(), [&](const CRect& rc) { return rc.PtInRect(pt); });
}

bool MeetsAny(const CRect& rc, std::initializer_list<CRect> areas) {
  return std::any_of(areas.begin(), areas.end(), [&](const CRect& area) {
    CRect common;
    return common.IntersectRect(&area, &rc) != FALSE;
  });
}

// Draws a body rectangle with the background brush unless selected.
void DrawBody(CDC& dc, CPen* pen, CBrush* fill, bool selected, const CRect& rc) {
  // A null pen or brush leaves the dc's current one in force. A selected body keeps the brush
  // already selected, so the caller's dc state shows through there.
  if (pen) dc.SelectObject(pen);
  if (!selected && fill) dc.SelectObject(fill);
  FrameRect(dc, rc);
}

}  // namespace

// ---- figures with a body and pins ----------------------------------------------------------------

void CGrKopPinOwner3::Offset(int dx, int dy, bool withChildren) {
  // The operands are separate figures with absolute positions. Without this step they would stay
  // behind when the body moves.
  if (withChildren)
    for (CGrOperand* part : parts_)
      if (part) part->Offset(dx, dy, true);
  CGrKopFigure3::Offset(dx, dy, withChildren);
}

// The join line starts at the owner's own corner, so it gets the same target point. The operands
// need a distance instead, taken from x_ and y_ before Offset changes them: from 40, 60 to 100, 60
// they move by 60, 0 and keep their place beside the body.
void CGrKopPinOwner3::MoveTo(int x, int y) {
  if (CGraphicObj* child = AttachedChild()) child->MoveTo(x, y);
  Offset(x - x_, y - y_, true);
}

// The flag set here makes the next DrawOutline trace the whole contour, so the frame has to be
// drawn before the outline. The frame is three rectangles: the rail band in front of the body, the
// body and the band behind it. The foreground pen is put back for whatever is drawn next.
void CGrKopPinOwner3::DrawSelectionFrame(const CDrawInfo& info, CDrawTools& tools) {
  MarkFrameDrawn();
  const CRect body = Body();
  info.dc->SelectObject(tools.GetPen(pel::kPenSelection));
  for (const CRect& rc :
       {pel::RailBand(x_, body.left, GetRailY()), body, pel::RailBand(body.right, Right(), GetRailY())})
    FrameRect(*info.dc, rc);
  info.dc->SelectObject(tools.GetPen(pel::kPenFore));
}

void CGrKopPinOwner3::DrawOutline(const CDrawInfo& info, CDrawTools& tools) {
  if (!TakeFrameDrawn()) {
    // Marks the band right of the body only; the frame flag is spent.
    const CRect body = Body();
    info.dc->SelectObject(tools.GetPen(pel::kPenActivated));
    pel::ClosedLine(*info.dc, pel::RailBand(body.right + 10, Right(), GetRailY()));
    info.dc->SelectObject(tools.GetPen(pel::kPenFore));
    return;
  }
  // The points are joined as they come and nothing closes the line, so a contour must repeat its
  // first point at the end. An empty one draws nothing.
  const std::vector<CPoint> contour = Contour();
  if (contour.empty()) return;
  CDC& dc = *info.dc;
  dc.SelectObject(tools.GetPen(pel::kPenActivated));
  dc.MoveTo(contour.front().x, contour.front().y);
  for (std::size_t i = 1; i < contour.size(); ++i) dc.LineTo(contour[i].x, contour[i].y);
  dc.SelectObject(tools.GetPen(pel::kPenFore));
}

bool CGrKopPinOwner3::IntersectsRect(const CRect& rc) const {
  return MeetsAny(rc, {Body(), pel::RailBand(Body().left - 30, Right(), GetRailY())});
}

// ---- comparator --------------------------------------------------------------------------------

CGrKopCmp3::CGrKopCmp3(int x, int y, IUnknown* element, CGraphicCreationInfo& info, IKopHost* host)
    : CGrKopPinOwner3(element, host, x, y) {
  // The tools are dereferenced without a test, so info.tools must be set. The input operands come
  // first because the wider of the two decides where the operator and the body start.
  CDrawTools& tools = *info.tools;
  pinLength_ = tools.GetOperandLineHeight();
  first_ = SymbolOperand(element, &ISimpleObject::get_Operand1, x + 10, y + 73, kSymbolRight, true, false,
                         info, host, OnlineAt(element, host, 3));
  second_ = SymbolOperand(element, &ISimpleObject::get_Operand2, x + 10, (first_ ? first_->Bottom() : y) + 31,
                          kSymbolRight, true, false, info, host, OnlineAt(element, host, 4));
  const int inputs = std::max(first_ ? first_->Width() : 0, second_ ? second_->Width() : 0);
  // The body will start at inputs + pinLength_ + 10, so this x leaves the operator a margin of 10
  // inside it.
  operator_ = SymbolOperand(element, &ISimpleObject::get_Operator, x + inputs + pinLength_ + 20,
                            y + tools.GetBoxTitleHeight() + 13, kSymbolCentreLine, false, false, info, host);
  const int operatorWidth = operator_ ? operator_->Width() : 0;
  // A title of 60 and an operator of 90 give a body of 110. The operator is then stretched to the
  // body less 20, which lets its centred text use the full width, and its width is read again
  // because the resized figure may be wider than asked for.
  bodyWidth_ = std::max({tools.GetBoxTitleWidth(), operatorWidth + 20, 80});
  if (operator_) {
    operator_->SetBottomRight(operator_->X() + bodyWidth_ - 20, operator_->Bottom());
    bodyWidth_ = std::max(bodyWidth_, operator_->Width() + 20);
  }
  // The width follows the raster and not the contents, so neighbouring symbols line up in columns.
  width_ = RasterWidth(element, info);
  bodyOffset_ = pinLength_ + inputs + 10;
  int bottom = y;
  for (const CGrOperand* o : {second_, operator_})
    if (o) bottom = std::max(bottom, o->Bottom());
  // Body() ends 10 above the figure's bottom, so these 13 leave 3 between the lowest operand
  // counted here and the body's edge.
  height_ = bottom - y + 13;
  parts_ = {first_, second_, operator_};
  // The line stops 10 before the body and Paint draws the rest. With inputs of 120 and a pin of 30
  // the body starts at 160, the join line covers 0 to 150 and Paint 150 to 160.
  Attach(std::make_unique<CGrKopJoinLine3>(inputs + pinLength_, x, y, element, host));
}

// Index 0 is the first operand and 1 the second; another index or a missing operand gives 0, 0.
// The pin starts where the widest input ends: inputs of 120 and a pin of 30 put the body at 160
// and the pin at 130, which is 10 + 120. Its y is the middle of the operand's first text line.
CPoint CGrKopCmp3::PinPoint(std::size_t index) const {
  const CGrOperand* input = index == 0 ? first_ : (index == 1 ? second_ : nullptr);
  if (!input) return CPoint(0, 0);
  return CPoint(x_ + bodyOffset_ - pinLength_, FirstLineY(input) + pinLength_ / 2);
}

CRect CGrKopCmp3::Body() const {
  const int left = x_ + bodyOffset_;
  return CRect(left, y_ + 10, left + bodyWidth_, Bottom() - 10);
}

void CGrKopCmp3::Paint(const CDrawInfo& info, CDrawTools& tools) {
  CDC& dc = *info.dc;
  const CRect body = Body();
  const int rail = GetRailY();
  Line(dc, InPen(), body.left - 10, rail, body.left, rail);
  DrawBody(dc, SelfPen(), FillBrush(), IsSelected(), body);
  CRect title(body.left + 10, y_ + 13, body.right - 10, operator_ ? operator_->Y() - 3 : y_ + 13);
  dc.DrawText("Cmp", &title, DT_NOPREFIX | DT_SINGLELINE | DT_CENTER);
  Line(dc, OutPen(), body.right, rail, Right(), rail);
  // The operator lies inside the body and has to be drawn after it, or the body's fill would cover
  // it.
  if (operator_) operator_->Draw(info, tools);
}

// Runs clockwise around the rail band, then down the right side of the body and back along the
// pins, ending on its starting point. The right and bottom edges of a rectangle lie outside it, so
// body.right - 1 and Bottom() - 11 are the body's last column and row.
std::vector<CPoint> CGrKopCmp3::Contour() const {
  const CRect body = Body();
  const int rail = GetRailY();
  const int bottom = Bottom() - 11;
  const int pins = body.left - pinLength_;
  return {{x_, rail - 25},          {Right(), rail - 25}, {Right(), rail + 25}, {body.right - 1, rail + 25},
          {body.right - 1, bottom}, {pins, bottom},       {pins, rail + 25},    {x_, rail + 25},
          {x_, rail - 25}};
}

// The rail counts from 30 before the body, so a click further left, on the join line or the
// inputs, does not select the comparator.
bool CGrKopCmp3::HitTest(const CPoint& pt, bool alreadyFound) const {
  return !alreadyFound && InAny(pt, {Body(), pel::RailBand(Body().left - 30, Right(), GetRailY())});
}

// ---- edge ---------------------------------------------------------------------------------------

CGrKopEdge3::CGrKopEdge3(int x, int y, IUnknown* element, CGraphicCreationInfo& info, IKopHost* host)
    : CGrKopPinOwner3(element, host, x, y) {
  CDrawTools& tools = *info.tools;
  inputName_ = ParamName(element, host, zemMetaInParam);
  lineOutName_ = ParamName(element, host, zemMetaLineOut);
  // Both names are measured as one string so that they fit side by side in the body. Without a dc
  // only the margin of 10 is left and the operator or the minimum of 80 sets the body's width.
  const int textWidth =
      (info.dc ? tools.MeasureSingleLine(*info.dc, tk::Cp1252ToUtf8(inputName_ + lineOutName_)).cx : 0) + 10;
  pinLength_ = tools.GetOperandLineHeight();
  // Instance and operator are stacked from the top down. Their x positions are provisional, since
  // the body they are centred on is known only after the input operand has been created.
  instance_ = SymbolOperand(element, &ISimpleObject::get_Instance, x, y, kSymbolCentreBottom, true, false,
                            info, host, OnlineOf(element, host, zemMetaInstance));
  const int instanceHeight = instance_ ? instance_->Height() : 0;
  operator_ = SymbolOperand(element, &ISimpleObject::get_Operator, instance_ ? instance_->Width() : 0,
                            y + instanceHeight, kSymbolCentreLine, false, false, info, host);
  railOffset_ = instanceHeight + (operator_ ? operator_->Height() : 0);
  input_ = SymbolOperand(element, &ISimpleObject::get_Operand1, x + 10, GetRailY() + 38, kSymbolRight, true,
                         false, info, host, OnlineOf(element, host, zemMetaInParam));
  const int operatorWidth = operator_ ? operator_->Width() : 0;
  bodyWidth_ = std::max(std::max(operatorWidth, textWidth) + 20, 80);
  // Stored relative to x so that it survives a move. At x 100 an input from 110 to 230 and a pin
  // of 30 put the body at 260, and 160 is kept. Without an input x + 10 takes the place of its
  // right edge.
  bodyLeft_ = (input_ ? input_->Right() : x + 10) + pinLength_ - x;
  const int bodyLeft = x + bodyLeft_;
  // With the body at 260, 80 wide, an operator of 40 goes to 280. The instance is centred by its
  // text width, not by the width of its figure.
  if (operator_) operator_->MoveTo(bodyLeft + bodyWidth_ / 2 - operatorWidth / 2, operator_->Y());
  if (instance_) instance_->MoveTo(bodyLeft + bodyWidth_ / 2 - instance_->TextWidth() / 2, instance_->Y());
  width_ = RasterWidth(element, info);
  int bottom = y;
  for (const CGrOperand* o : {operator_, input_})
    if (o) bottom = std::max(bottom, o->Bottom());
  height_ = bottom - y + 13;
  parts_ = {instance_, operator_, input_};
  // Ends 10 before the body, where Paint continues the rail.
  Attach(std::make_unique<CGrKopJoinLine3>(bodyLeft_ - 10, x, y, element, host));
}

// An edge has one pin, its input; it starts at the input operand's right edge, as bodyLeft_ is
// that edge plus the pin length.
CPoint CGrKopEdge3::PinPoint(std::size_t index) const {
  if (index != 0 || !input_) return CPoint(0, 0);
  return CPoint(x_ + bodyLeft_ - pinLength_, FirstLineY(input_) + pinLength_ / 2);
}

CRect CGrKopEdge3::Body() const {
  const int left = x_ + bodyLeft_;
  // The instance stands on top of the body, whereas the operator below it falls inside.
  return CRect(left, instance_ ? instance_->Bottom() : y_, left + bodyWidth_, Bottom() - 10);
}

void CGrKopEdge3::Paint(const CDrawInfo& info, CDrawTools& tools) {
  CDC& dc = *info.dc;
  const CRect body = Body();
  const int rail = GetRailY();
  Line(dc, InPen(), body.left - 10, rail, body.left, rail);
  DrawBody(dc, SelfPen(), FillBrush(), IsSelected(), body);
  const int c = FirstLineY(input_);
  // The rectangle starts without any extent. The first DrawText only measures and widens it, so
  // the second has room to draw; without that the name would be clipped away.
  CRect name(body.left + 10, c, body.left + 10, c);
  dc.DrawText(tk::Cp1252ToUtf8(inputName_), &name, DT_NOPREFIX | DT_SINGLELINE | DT_CALCRECT);
  dc.DrawText(tk::Cp1252ToUtf8(inputName_), &name, DT_NOPREFIX | DT_SINGLELINE);
  CRect out(body.left + 10, rail - pinLength_ / 2, body.right - 10, rail + pinLength_ / 2);
  dc.DrawText(tk::Cp1252ToUtf8(lineOutName_), &out, DT_NOPREFIX | DT_SINGLELINE | DT_RIGHT);
  Line(dc, OutPen(), body.right, rail, Right(), rail);
  // Drawn after the body, whose fill would hide it.
  if (operator_) operator_->Draw(info, tools);
}

// Unlike the comparator's contour this one also climbs around the part of the body above the rail,
// since the operator sits there. The last point repeats the first to close the line.
std::vector<CPoint> CGrKopEdge3::Contour() const {
  const CRect body = Body();
  const int rail = GetRailY();
  const int top = body.top - 2;
  const int l = body.left - 1;
  const int r = body.right - 1;
  const int bottom = Bottom() - 11;
  const int pins = body.left - pinLength_;
  return {{x_, rail - 25},      {l, rail - 25},       {l, top},       {r, top},    {r, rail - 25},
          {Right(), rail - 25}, {Right(), rail + 25}, {r, rail + 25}, {r, bottom}, {pins, bottom},
          {pins, rail + 25},    {x_, rail + 25},      {x_, rail - 25}};
}

bool CGrKopEdge3::HitTest(const CPoint& pt, bool alreadyFound) const {
  if (alreadyFound) return false;
  // The area differs from Body(): with an operator it starts at the operator's left edge, and its
  // top is 10 lower. The rail counts only from the operator's right edge onwards, so the join line
  // in front is not hit.
  const int left = operator_ ? operator_->X() : x_ + bodyLeft_;
  const CRect body(left, (instance_ ? instance_->Bottom() : y_) + 10, left + bodyWidth_, Bottom() - 10);
  return InAny(pt, {body, pel::RailBand(operator_ ? operator_->Right() : left, Right(), GetRailY())});
}

// ---- negation ----------------------------------------------------------------------------------------

CGrKopNegation3::CGrKopNegation3(int x, int y, IUnknown* element, CGraphicCreationInfo& info, IKopHost* host)
    : CGrKopFigure3(element, host, x, y) {
  CDrawTools& tools = *info.tools;
  identifier_ = ParamName(element, host, zemMetaIdentifier);
  if (info.dc && !identifier_.empty()) {
    const CSize size = tools.MeasureSingleLine(*info.dc, tk::Cp1252ToUtf8(identifier_));
    textWidth_ = size.cx;
    textHeight_ = size.cy;
  }
  // A line width of 120 gives 160, and a narrow one of 60 gives the minimum of 120. The height is
  // at least 50 because the two bars reach 25 above and below the rail.
  width_ = std::max(tools.GetOperandLineWidth() + 20, 100) + 20;
  height_ = std::max(50, textHeight_);
  // Must follow the width, which MakeJoins reads and may enlarge. The length passed in ends 10
  // before the left bar: with a width of 160 and a text of 20 it is 50, the bar stands at 60 and
  // Paint fills the gap.
  const int join = MakeJoins(width_ / 2 - textWidth_ / 2 - 20, symbolOffset_);
  Attach(std::make_unique<CGrKopJoinLine3>(join, x, y, element, host));
}

void CGrKopNegation3::Paint(const CDrawInfo& info, CDrawTools&) {
  CDC& dc = *info.dc;
  const int cx = x_ + symbolOffset_;
  // Half the text plus a margin of 10 is the distance of each bar from the symbol's centre.
  const int a = textWidth_ / 2 + 10;
  const int rail = GetRailY();
  Line(dc, InPen(), cx - a - 10, rail, cx - a, rail);
  Line(dc, OutPen(), cx + a, rail, Right(), rail);
  Line(dc, SelfPen(), cx - a, rail - 25, cx - a, rail + 25);
  Line(dc, nullptr, cx + a, rail - 25, cx + a, rail + 25);
  CRect text(cx - a, rail - 25, cx + a, rail + 25);
  dc.DrawText(tk::Cp1252ToUtf8(identifier_), &text, DT_NOPREFIX | DT_SINGLELINE | DT_CENTER | DT_VCENTER);
}

// Begins 10 behind the right bar, so the outline marks the place after the symbol and not the
// symbol itself.
std::pair<int, int> CGrKopNegation3::OutlineSpan() const {
  return {x_ + symbolOffset_ + textWidth_ / 2 + 20, Right()};
}

bool CGrKopNegation3::HitTest(const CPoint& pt, bool alreadyFound) const {
  // Starts 10 before the left bar and leaves the join line in front out.
  return !alreadyFound &&
         pel::RailBand(x_ + width_ / 2 - textWidth_ / 2 - 20, Right(), GetRailY()).PtInRect(pt);
}

// ---- midline --------------------------------------------------------------------------------------

CGrKopMidline3::CGrKopMidline3(int x, int y, IUnknown* element, CGraphicCreationInfo& info, IKopHost* host)
    : CGrKopFigure3(element, host, x, y) {
  operator_ = SymbolOperand(element, &ISimpleObject::get_Operator, x + 10, y, kSymbolCentreLine, false, true,
                            info, host);
  // Gives the operator's text 10 more on each side, between the brackets. It has to happen before
  // the width is read below.
  if (operator_) operator_->SetSize(operator_->Width() + 20, operator_->Height());
  instance_ = SymbolOperand(element, &ISimpleObject::get_Instance, x + 10, y, kSymbolCentreBottom, true,
                            false, info, host);
  const int instanceHeight = InstanceHeight();
  const int operatorWidth = operator_ ? operator_->Width() : 0;
  width_ = std::max(100, instance_ ? instance_->Width() : 0);
  // The two cases meet at an instance height of 40, which gives 100 either way; a height of 60
  // gives 120.
  height_ = instanceHeight < 40 ? 100 : instanceHeight + 60;
  // The operator needs 40 beside it for the brackets and line ends. An instance of 110 and an
  // operator of 90 give 130, and 150 after the last 20.
  if (operatorWidth + 40 >= width_) width_ = operatorWidth + 40;
  width_ += 20;
  // With a width of 120 and an operator of 40 the join length is 10; Paint then draws 10 to 20 and
  // the bracket follows.
  const int join = MakeJoins(width_ / 2 - operatorWidth / 2 - 30, symbolOffset_);
  const bool left = JoinLeft();
  const bool right = JoinRight();
  // MakeJoins may have widened the figure, so half of width_ alone no longer places the operator.
  // A join on the left only moves it 10 to the right, one on the right only 10 to the left; with
  // both or neither it stays in the middle.
  const int d = left && !right ? 10 : (right && !left ? -10 : 0);
  if (operator_)
    operator_->MoveTo(width_ / 2 + x_ - operatorWidth / 2 + d, GetRailY() - operator_->Height() / 2);
  if (instance_) instance_->MoveTo((width_ - instance_->Width()) / 2 + x_, y_);
  Attach(std::make_unique<CGrKopJoinLine3>(join, x, y, element, host));
}

int CGrKopMidline3::InstanceHeight() const { return instance_ ? instance_->Height() : 0; }

void CGrKopMidline3::Offset(int dx, int dy, bool withChildren) {
  // Only the operands are shifted here; the base class moves the figure itself.
  if (withChildren) MoveAll({instance_, operator_}, dx, dy);
  CGrKopFigure3::Offset(dx, dy, withChildren);
}

void CGrKopMidline3::Paint(const CDrawInfo& info, CDrawTools& tools) {
  CDC& dc = *info.dc;
  const int cx = x_ + symbolOffset_;
  const int c = operator_ ? operator_->Width() : 0;
  const int l = cx - c / 2 - 10;
  const int r = cx + c / 2;
  const int rail = GetRailY();
  DrawCoilBrackets(dc, tools, l, r);
  Line(dc, InPen(), l - 20, rail, l - 10, rail);
  Line(dc, OutPen(), r + 20, rail, Right(), rail);
  if (operator_) operator_->Draw(info, tools);
  if (instance_) instance_->Draw(info, tools);
}

std::pair<int, int> CGrKopMidline3::OutlineSpan() const {
  const int operatorWidth = operator_ ? operator_->Width() : 0;
  // Starts 10 behind the beginning of the outgoing line that Paint draws at r + 20.
  return {x_ + symbolOffset_ + operatorWidth / 2 + 30, Right()};
}

bool CGrKopMidline3::HitTest(const CPoint& pt, bool alreadyFound) const {
  const int operatorWidth = operator_ ? operator_->Width() : 0;
  return !alreadyFound &&
         pel::RailBand(width_ / 2 + x_ - operatorWidth / 2 - 30, Right(), GetRailY()).PtInRect(pt);
}

// ---- pin line ---------------------------------------------------------------------------------------

CGrKopConnect3::CGrKopConnect3(int x, int y, IUnknown* element, CGraphicCreationInfo& info, IKopHost* host,
                               const CGrKopPinOwner3* owner, std::size_t pin)
    : CGrKopFigure3(element, host, x, y), owner_(owner), pin_(pin) {
  // The size is set before FollowOwner because Area() falls back on it when the owner names no pin
  // size. The owner is only referred to and must outlive this figure.
  width_ = height_ = info.tools ? info.tools->GetOperandLineHeight() : 0;
  FollowOwner();
}

// Computed from the owner at each call, so hit tests are right even before the next paint. For a
// pin at 130, 100 and a side of 30 the area is 130 to 160 by 85 to 115, which puts the pin's y in
// the middle.
CRect CGrKopConnect3::Area() const {
  const CPoint point = owner_ ? owner_->PinPoint(pin_) : CPoint(0, 0);
  const CSize size = owner_ ? owner_->PinSize(pin_) : CSize(0, 0);
  const int top = point.y - height_ / 2;
  if (size.cx != 0 && size.cy != 0) return CRect(point.x, top, point.x + size.cx, top + size.cy);
  return CRect(point.x, top, point.x + width_, top + height_);
}

void CGrKopConnect3::FollowOwner() {
  // Taken in full before the members change, since Area() itself reads width_ and height_.
  const CRect area = Area();
  x_ = area.left;
  y_ = area.top;
  width_ = area.Width();
  height_ = area.Height();
}

bool CGrKopConnect3::HitTest(const CPoint& pt, bool alreadyFound) const {
  return !alreadyFound && Area().PtInRect(pt);
}

bool CGrKopConnect3::IntersectsRect(const CRect& rc) const { return MeetsAny(rc, {Area()}); }

void CGrKopConnect3::Paint(const CDrawInfo& info, CDrawTools&) {
  // The owner may have moved since the last paint, and nothing tells the pin line; x_ and y_ are
  // refreshed before they are used.
  FollowOwner();
  Line(*info.dc, SelfPen(), x_, y_ + height_ / 2, x_ + width_, y_ + height_ / 2);
}

void CGrKopConnect3::DrawSelectionFrame(const CDrawInfo& info, CDrawTools& tools) {
  FollowOwner();
  info.dc->SelectObject(tools.GetPen(pel::kPenSelection));
  info.dc->Rectangle(x_, y_, Right(), Bottom());
  info.dc->SelectObject(tools.GetPen(pel::kPenFore));
}

std::string CGrKopConnect3::GetToolTipText(const CPoint&) const { return detail::ToolTipOf(Element(), true); }

}  // namespace pel3
