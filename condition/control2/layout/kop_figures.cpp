/*
 * Creates and draws the ladder diagram figures that sit on a common rail line. CreateKopFigure
 * picks the class from the element type. Figures with operand texts measure those texts in their
 * constructor, derive their own size from them and then hand the texts to the graphic, keeping raw
 * pointers so that text and symbol move together. Painting, hit testing, outline and selection
 * frame compute their coordinates afresh from position, size and rail, and in raster mode from the
 * trims, so these must agree before the first draw. Branch and connection state is read from the
 * element or control at the time of the call.
 */
#include "condition/control2/layout/kop_figures.h"

#include <algorithm>

#include "condition/control2/layout/graphic_factory.h"

namespace pel2 {

using pel::LadLink;

namespace {

bool HasKopRaster(IZemControl* control) { return (GraphicSettingsOf(control) & zemKopRasterX) != 0; }

// Width of one raster column. With an operand line width of 120 a column is 200 wide; comparators
// round their width up to whole columns.
int KopColumn(const pel::CDrawTools& tools) { return tools.GetOperandLineWidth() + 80; }

// CDC::Rectangle also fills with whatever brush is selected, so the caller's brush decides what
// the inside looks like. The foreground pen is selected again afterwards because later strokes may
// rely on the current pen.
void Frame(CDC& dc, pel::CDrawTools& tools, const std::vector<CRect>& rects) {
  dc.SelectObject(tools.GetPen(pel::kPenSelection));
  for (const CRect& rc : rects) dc.Rectangle(&rc);
  dc.SelectObject(tools.GetPen(pel::kPenFore));
}

// Draws a closed shape: the last stroke returns to the first point, so callers pass each corner
// once. The empty check is needed because front() on an empty vector is undefined.
void Polyline(CDC& dc, const std::vector<CPoint>& pts) {
  if (pts.empty()) return;
  dc.MoveTo(pts.front().x, pts.front().y);
  for (std::size_t i = 1; i < pts.size(); ++i) dc.LineTo(pts[i].x, pts[i].y);
  dc.LineTo(pts.front().x, pts.front().y);
}

// PtInRect counts the left and top edges as inside but not the right and bottom ones, so adjoining
// rectangles never both claim a point.
bool Hits(const CRect& rc, const CPoint& pt) { return rc.PtInRect(pt) != FALSE; }
// Rectangles that only touch along an edge do not meet, and an empty rectangle meets nothing.
bool Meets(const CRect& a, const CRect& b) {
  CRect common;
  return common.IntersectRect(&a, &b) != FALSE;
}

// A null pen keeps the one already selected. Callers use this to draw several strokes in one
// colour, which makes the order of their calls significant.
void Line(CDC& dc, CPen* pen, int x1, int y1, int x2, int y2) {
  if (pen) dc.SelectObject(pen);
  dc.MoveTo(x1, y1);
  dc.LineTo(x2, y2);
}

}  // namespace

// ---- composite ---------------------------------------------------------------

void CGrKopComposite::MoveTo(int x, int y) {
  // The distance must be taken before the base class changes x_ and y_; afterwards it would be
  // zero and the operand texts would stay behind.
  const int dx = x - x_;
  const int dy = y - y_;
  for (CGrOperand* p : parts_) p->Offset(dx, dy, false);
  CGrKopObj::MoveTo(x, y);
}

// With withChildren false only the figure itself shifts. A caller that offsets the operand figures
// separately must pass false, or they move twice.
void CGrKopComposite::Offset(int dx, int dy, bool withChildren) {
  if (withChildren)
    for (CGrOperand* p : parts_) p->Offset(dx, dy, false);
  CGrKopObj::Offset(dx, dy, withChildren);
}

// Reads info_, so a constructor has to set that first. The new figure is owned by pending_ until
// AddParts runs, while parts_ keeps a plain pointer for moving it along. The returned pointer can
// be measured and resized straight away, which is how the constructors find their own size.
CGrOperand* CGrKopComposite::MakePart(int x, int y, IUnknown* element, UINT format, bool minimumWidth, bool noWrap,
                                      bool registerIfEditable) {
  auto part = std::make_unique<CGrOperand>(x, y, element, *info_, Host(), format, minimumWidth, noWrap,
                                           registerIfEditable);
  CGrOperand* raw = part.get();
  pending_.push_back(std::move(part));
  parts_.push_back(raw);
  return raw;
}

// Passes ownership to the graphic. Moving a unique_ptr does not move the object, so the pointers
// in parts_ and in members such as operand_ remain usable for later offsets.
void CGrKopComposite::AddParts() {
  for (auto& p : pending_)
    if (info_ && info_->graphic) info_->graphic->Add(std::move(p));
  pending_.clear();
}

void CGrKopComposite::BandFrame(CDC& dc, pel::CDrawTools& tools, const CRect& band) const {
  Frame(dc, tools, {band});
}

void CGrKopComposite::BandOutline(CDC& dc, pel::CDrawTools& tools, const CRect& band) const {
  dc.SelectObject(tools.GetPen(pel::kPenActivated));
  ClosedLine(dc, band);
  dc.SelectObject(tools.GetPen(pel::kPenFore));
}

// Works out how much lead a figure gives up on each side in raster mode. A branch opening on the
// left costs 10, or 20 if a closing stands directly before that opening; a closing on the left
// costs 10. The right side mirrors this. A comparator after a contact gives up one whole column,
// while a contact after a contact gives up nothing.
RasterTrims KopRasterTrims(IUnknown* element, bool comparator, int column) {
  RasterTrims t;
  if (ComPtr<IUnknown> left = Neighbour(element, LadLink::left)) {
    const LONG type = TypeOf(left.Get());
    if (type == zemKOPOpenElement) {
      // The element before the branch is looked up from the uppermost element of the vertical
      // line, as this figure may sit on a lower branch. Without such an element the trim stays 0.
      ComPtr<IUnknown> top = Uppermost(left.Get());
      if (ComPtr<IUnknown> before = top ? Neighbour(top.Get(), LadLink::left) : nullptr)
        t.left = TypeOf(before.Get()) == zemKOPCloseElement ? 20 : 10;
    } else if (type == zemKOPCloseElement) {
      t.left = 10;
    } else if (comparator && (type == zemKOPContactElement || type == zemKOPNegContactElement)) {
      t.left = column;
    }
  }
  if (ComPtr<IUnknown> right = Neighbour(element, LadLink::right)) {
    const LONG type = TypeOf(right.Get());
    if (type == zemKOPCloseElement) {
      ComPtr<IUnknown> top = Uppermost(right.Get());
      if (ComPtr<IUnknown> after = top ? Neighbour(top.Get(), LadLink::right) : nullptr)
        t.right = TypeOf(after.Get()) == zemKOPOpenElement ? 20 : 10;
    } else if (type == zemKOPOpenElement) {
      t.right = 10;
    }
  }
  return t;
}

// ---- start -------------------------------------------------------------------

CGrKopStart::CGrKopStart(IUnknown* element, IZemControl* control, int x, int y)
    : CGrKopObj(AsElement(element).Get(), control, x, y) {
  SetSize(20, 100);
}

void CGrKopStart::Paint(const CDrawInfo& info, pel::CDrawTools&) {
  CDC& dc = *info.dc;
  // The vertical rail stops 10 above the bottom edge. The lead to the first element starts at the
  // middle of the figure and reuses the pen of the rail.
  const int mid = x_ + width_ / 2;
  Line(dc, InPen(), mid, y_, mid, Bottom() - 10);
  Line(dc, nullptr, mid, GetRailY(), Right(), GetRailY());
}

// ---- contact -----------------------------------------------------------------

CGrKopContact::CGrKopContact(int x, int y, IUnknown* element, CGraphicCreationInfo& info,
                             IZemControl* control)
    : CGrKopComposite(AsElement(element).Get(), control, x, y) {
  info_ = &info;
  const bool raster = HasKopRaster(control);
  ComPtr<IUnknown> op = Part<ICondContact>(Element(), &ICondContact::get_ContactOperand);
  if (op) {
    operand_ = MakePart(raster ? x + 30 : x + 10, y, op.Get(), kOperandCentre | kOperandBottom, true, false, true);
  }
  // Without an operand both sizes count as 0 and the contact takes its minimum of 100 by 100
  // before the margins are added.
  const int ow = operand_ ? operand_->Width() : 0;
  const int oh = operand_ ? operand_->Height() : 0;
  width_ = std::max(100, ow);
  // Keeps 60 below the text for the symbol. A text 24 high gives max(100, 84) = 100, and the
  // operand is then stretched to 40 so that its bottom-aligned text ends just above that space.
  height_ = std::max(100, oh + 60);
  if (operand_) operand_->SetSize(width_, std::max(oh, height_ - 60));
  AddParts();
  if (raster) {
    // Trimming shifts the text left by the left trim and narrows the figure by both. With a text
    // 140 wide and trims of 10 and 20 the width becomes 140 - 30 + 60 = 170 and the text starts at
    // x + 20.
    trims_ = KopRasterTrims(Element(), false, KopColumn(*info.tools));
    if (operand_) operand_->Offset(-trims_.left, 0, false);
    width_ -= trims_.left + trims_.right;
    width_ += 60;
  } else {
    width_ += 20;
  }
}

void CGrKopContact::SetSize(int width, int height) {
  // Gives the operand the same change in width as the figure. This has to precede the base call,
  // since it needs the old width_.
  if (operand_) operand_->SetSize(operand_->Width() + width - width_, operand_->Height());
  CGrKopComposite::SetSize(width, height);
}

void CGrKopContact::SetBottomRight(int right, int bottom) { SetSize(right - x_, bottom - y_); }

// Asks the element on each call instead of storing the answer, so a changed negation shows at the
// next paint without rebuilding the figure.
bool CGrKopContact::IsNegated() const {
  return ReadBool(Query<ICondContact>(Element()).Get(), &ICondContact::get_IsNegated);
}

void CGrKopContact::DrawOutline(const CDrawInfo& info, pel::CDrawTools& tools) { BandOutline(*info.dc, tools, Band()); }
void CGrKopContact::DrawSelectionFrame(const CDrawInfo& info, pel::CDrawTools& tools) {
  BandFrame(*info.dc, tools, Band());
}
std::string CGrKopContact::GetToolTipText(const CPoint& pt) const {
  return operand_ ? operand_->GetToolTipText(pt) : std::string();
}
bool CGrKopContact::HitTest(const CPoint& pt, bool alreadyFound) const { return !alreadyFound && Hits(Band(), pt); }
bool CGrKopContact::IntersectsRect(const CRect& rc) const { return Meets(Band(), rc); }

void CGrKopContact::Paint(const CDrawInfo& info, pel::CDrawTools&) {
  CDC& dc = *info.dc;
  // Finds the middle of the untrimmed width and moves it left by the left trim, which keeps the
  // symbol centred under its text. With trims 10 and 20 and width 170, m = 200 / 2 - 10 = 90; the
  // text from x + 20 to x + 160 has the same centre.
  const int m = (trims_.left + trims_.right + width_) / 2 - trims_.left;
  const int r = GetRailY();
  Line(dc, InPen(), x_, r, x_ + m - 10, r);
  Line(dc, OutPen(), x_ + m + 10, r, Right(), r);
  Line(dc, SelfPen(), x_ + m - 10, r - 25, x_ + m - 10, r + 25);
  Line(dc, nullptr, x_ + m + 10, r - 25, x_ + m + 10, r + 25);
  // The slash reuses the pen of the two bars, so it must follow them directly.
  if (IsNegated()) Line(dc, nullptr, x_ + m - 10, r + 25, x_ + m + 10, r - 25);
}

// ---- comparator --------------------------------------------------------------

CGrKopCmp::CGrKopCmp(int x, int y, IUnknown* element, CGraphicCreationInfo& info, IZemControl* control)
    : CGrKopComposite(AsElement(element).Get(), control, x, y) {
  info_ = &info;
  pel::CDrawTools& tools = *info.tools;
  const bool raster = HasKopRaster(control);
  const int c = raster ? KopColumn(tools) : 0;
  lineHeight_ = tools.GetOperandLineHeight();
  ComPtr<IUnknown> e1 = Part<ICondOperandList>(Element(), &ICondOperandList::get_FirstInput);
  ComPtr<IUnknown> e2 = Part<ICondOperandList>(Element(), &ICondOperandList::get_SecondInput);
  ComPtr<IUnknown> eo = Part<ICondOperandList>(Element(), &ICondOperandList::get_OperatorElement);
  // The parts are made in the order second input, first input, operator
  // are placed; without an element a part is a placeholder of no size.
  first_ = MakePart(x + 30, y + 73, e1.Get(), kOperandRight, true, false, false);
  // The second input hangs below the first, so a first operand of several lines pushes it down.
  // The first must therefore be made beforehand.
  second_ = MakePart(x + 30, first_->Bottom() + 31, e2.Get(), kOperandRight, true, false, false);
  const int maxInput = std::max(first_->Width(), second_->Width());
  const CRect title = tools.GetBoxTitleRect();
  const int m = raster ? x + 30 + c : x + 30 + maxInput + 60;
  operator_ = MakePart(m, y + std::abs(title.Height()) + 16, eo.Get(),
                       kOperandCentre | kOperandVCentre | kOperandSingleLine, false, false, false);
  // Allows 10 on each side of the wider of operator and title, with a minimum of 80. An operator
  // 90 wide and a title 40 wide give a box of 110.
  boxWidth_ = std::max(80, std::max(operator_->Width(), std::abs(title.Width())) + 20);
  if (raster) {
    int w = maxInput + boxWidth_ + 100;
    // Rounds up to whole columns: a need of 300 with columns of 200 gives (300 + 199) / 200 = 2,
    // so the figure is 400 wide. The test on c prevents a division by zero.
    const int columns = c > 0 ? (w + c - 1) / c : 0;
    width_ = columns * c;
    if (columns > 2) {
      const int shift = (columns - 2) * c;
      first_->Offset(shift / 2, 0, false);
      second_->Offset(shift / 2, 0, false);
      operator_->Offset(shift, 0, false);
    }
  } else {
    width_ = maxInput + boxWidth_ + 100;
    extraLeft_ = maxInput - 60;
  }
  height_ = std::max(second_->Bottom(), operator_->Bottom()) - y + 13;
  // Widens the operator to the box width less 20, so that its centred text has the full inner
  // width to centre in.
  operator_->SetBottomRight(operator_->X() + boxWidth_ - 20, operator_->Bottom());
  AddParts();
  if (control) {
    // Registration is separate from construction because the orders differ: the operator is
    // registered between the two inputs, but can only be made once both of them have been
    // measured.
    for (CGrOperand* p : {first_, operator_, second_})
      if (p->IsEditable()) control->RegisterEditableOperand(p->Element());
  }
  if (raster) {
    // Comes last because the trims apply to the finished raster width. The parts shift by the same
    // left trim that BoxLeft subtracts.
    trims_ = KopRasterTrims(Element(), true, c);
    for (CGrOperand* p : parts_) p->Offset(-trims_.left, 0, false);
    width_ -= trims_.left + trims_.right;
  }
}

// Adds the trims back to get the middle of the untrimmed figure, then takes off the left trim.
// Without raster, extraLeft_ pushes the box right to make room for the inputs: with inputs 120
// wide and a box of 80, the width is 300 and extraLeft_ is 60, so the box starts at (60 + 300) / 2
// + 20 = 200 and ends at 280, leaving 20 for the outgoing line.
int CGrKopCmp::BoxLeft() const { return x_ + (extraLeft_ + trims_.right + width_ + trims_.left) / 2 - trims_.left + 20; }
CRect CGrKopCmp::BoxRect() const { return CRect(BoxLeft(), y_ + 10, BoxLeft() + boxWidth_, Bottom() - 10); }

void CGrKopCmp::DrawSelectionFrame(const CDrawInfo& info, pel::CDrawTools& tools) {
  const int r = GetRailY();
  const int l = BoxLeft();
  Frame(*info.dc, tools, {CRect(x_, r - 25, l, r + 25), BoxRect(), CRect(l + boxWidth_, r - 25, Right(), r + 25)});
}

void CGrKopCmp::DrawOutline(const CDrawInfo& info, pel::CDrawTools& tools) {
  CDC& dc = *info.dc;
  const int r = GetRailY();
  const CRect box = BoxRect();
  dc.SelectObject(tools.GetPen(pel::kPenActivated));
  // Runs clockwise around the incoming band, the box and the outgoing band as a single shape, so
  // no lines appear where the bands join the box.
  Polyline(dc, {{x_, r - 25}, {box.left, r - 25}, {box.left, box.top}, {box.right, box.top}, {box.right, r - 25},
                {Right(), r - 25}, {Right(), r + 25}, {box.right, r + 25}, {box.right, box.bottom},
                {box.left, box.bottom}, {box.left, r + 25}, {x_, r + 25}});
  dc.SelectObject(tools.GetPen(pel::kPenFore));
}

bool CGrKopCmp::HitTest(const CPoint& pt, bool alreadyFound) const {
  return !alreadyFound && (Hits(BoxRect(), pt) || Hits(RailBand(x_, Right(), GetRailY()), pt));
}
bool CGrKopCmp::IntersectsRect(const CRect& rc) const {
  return Meets(BoxRect(), rc) || Meets(RailBand(x_, Right(), GetRailY()), rc);
}

void CGrKopCmp::Paint(const CDrawInfo& info, pel::CDrawTools& tools) {
  CDC& dc = *info.dc;
  const int r = GetRailY();
  const int l = BoxLeft();
  // A selected comparator outside online mode takes the foreground pen for its connecting lines;
  // otherwise they use the figure's state pens.
  const bool plain = IsSelected() && !tools.IsOnline();
  CPen* fore = tools.GetPen(pel::kPenFore);
  Line(dc, plain ? fore : InPen(), x_, r, l, r);
  dc.SelectObject(SelfPen());
  // When selected, the box is filled with the brush already in the device context.
  if (!IsSelected()) dc.SelectObject(FillBrush());
  const CRect box = BoxRect();
  dc.Rectangle(&box);
  for (CGrOperand* in : {first_, second_}) {
    // The input stub meets the middle of the operand's first text line, even if the operand has
    // several lines.
    const int yi = in->Y() + lineHeight_ / 2;
    Line(dc, plain ? fore : SelfPen(), l - 50, yi, l, yi);
  }
  // The operator was placed at the title height plus 16, so this rectangle is exactly as high as
  // the title: with a height of 20 the operator starts at y + 36 and the title runs from y + 13 to
  // y + 33.
  CRect title(l + 10, y_ + 13, l + boxWidth_ - 10, operator_->Y() - 3);
  dc.DrawText("Cmp", &title, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  Line(dc, plain ? fore : OutPen(), l + boxWidth_, r, Right(), r);
  // The filled box has just covered the operator, which the graphic drew earlier as a figure of
  // its own, so it is drawn again on top.
  operator_->Draw(info, tools);
}

// ---- opening and closing ---------------------------------------------------------

CGrKopOr::CGrKopOr(IUnknown* element, IZemControl* control, int x, int y)
    : CGrKopObj(AsElement(element).Get(), control, x, y) {
  // With a height of 70 the rail lies at y + 35 until MoveRailTo records another offset.
  SetSize(20, 70);
}

// An opening continues whenever something lies below it. A closing continues only if another
// closing follows further down, so the elements in between are skipped. The limit of 4096 steps
// ends the walk should the links form a loop.
bool CGrKopOr::ContinuesDown() const {
  if (IsOpening()) return HasNeighbour(Element(), LadLink::down);
  ComPtr<IUnknown> cur = Neighbour(Element(), LadLink::down);
  for (int i = 0; cur && i < 4096; ++i) {
    if (TypeOf(cur.Get()) == zemKOPCloseElement) return true;
    cur = Neighbour(cur.Get(), LadLink::down);
  }
  return false;
}

// The bar is 20 wide around the vertical line. It reaches the figure's edge only where the line
// continues; elsewhere it stops 25 from the rail, the half height of the band.
CRect CGrKopOr::Bar() const {
  const int r = GetRailY();
  const int lx = LineX();
  const int top = HasNeighbour(Element(), LadLink::up) ? y_ : r - 25;
  const int bottom = ContinuesDown() ? Bottom() : r + 25;
  return CRect(lx - 10, top, lx + 10, bottom);
}

std::optional<CRect> CGrKopOr::BandPart() const {
  if (!HasNeighbour(Element(), LadLink::left)) return std::nullopt;
  const int r = GetRailY();
  // For a closing the band ends at Right() - 20, which is the left edge of the bar. At the initial
  // width of 20 that band is empty and cannot be hit.
  return CRect(x_, r - 25, IsOpening() ? Right() : Right() - 20, r + 25);
}

void CGrKopOr::DrawSelectionFrame(const CDrawInfo& info, pel::CDrawTools& tools) {
  std::vector<CRect> rects{Bar()};
  if (auto band = BandPart()) rects.push_back(*band);
  Frame(*info.dc, tools, rects);
}

std::vector<CPoint> CGrKopOr::OutlinePoints() const {
  const CRect bar = Bar();
  const auto band = BandPart();
  if (!band) return {bar.TopLeft(), {bar.right, bar.top}, bar.BottomRight(), {bar.left, bar.bottom}};
  // The bar with the band along the rail: the band leaves the bar on its
  // inner side (right of an opening's bar, left of a closing's).
  std::vector<CPoint> pts;
  if (IsOpening()) {
    pts = {bar.TopLeft(),           {bar.right, bar.top},       {bar.right, band->top},
           {band->right, band->top}, {band->right, band->bottom}, {bar.right, band->bottom},
           {bar.right, bar.bottom},  {bar.left, bar.bottom}};
  } else {
    pts = {{band->left, band->top}, {bar.left, band->top},   {bar.left, bar.top},
           {bar.right, bar.top},    {bar.right, bar.bottom}, {bar.left, bar.bottom},
           {bar.left, band->bottom}, {band->left, band->bottom}};
  }
  // Corners that coincide (a bar no taller than the band) are dropped.
  std::vector<CPoint> out;
  // Take a closing 20 wide: band and bar share their left edge, so each band end yields the same
  // point twice. Eight points become six here, and the next pass removes the two left in the
  // middle of the left side, leaving the four corners of the bar.
  for (const CPoint& p : pts)
    if (out.empty() || out.back() != p) out.push_back(p);
  while (out.size() > 1 && out.back() == out.front()) out.pop_back();
  // So are corners in the middle of a straight side.
  std::vector<CPoint> corners;
  // The list is treated as a ring, so the first and last points are also checked against each
  // other. Adding the size before subtracting 1 keeps the unsigned index from wrapping at i = 0.
  for (std::size_t i = 0; i < out.size(); ++i) {
    const CPoint& prev = out[(i + out.size() - 1) % out.size()];
    const CPoint& next = out[(i + 1) % out.size()];
    const bool straight = (prev.x == out[i].x && next.x == out[i].x) || (prev.y == out[i].y && next.y == out[i].y);
    if (!straight) corners.push_back(out[i]);
  }
  return corners;
}

void CGrKopOr::DrawOutline(const CDrawInfo& info, pel::CDrawTools& tools) {
  info.dc->SelectObject(tools.GetPen(pel::kPenActivated));
  Polyline(*info.dc, OutlinePoints());
  info.dc->SelectObject(tools.GetPen(pel::kPenFore));
}

bool CGrKopOr::HitTest(const CPoint& pt, bool alreadyFound) const {
  if (alreadyFound) return false;
  auto band = BandPart();
  return Hits(Bar(), pt) || (band && Hits(*band, pt));
}

bool CGrKopOr::IntersectsRect(const CRect& rc) const {
  auto band = BandPart();
  return Meets(Bar(), rc) || (band && Meets(*band, rc));
}

void CGrKopOr::Paint(const CDrawInfo& info, pel::CDrawTools&) {
  CDC& dc = *info.dc;
  const int r = GetRailY();
  const int lx = LineX();
  // Each of the four arms is drawn only where the branch goes on, and its pen tells the state
  // before, on or after this element. Left uses the incoming pen, down the element's own, up and
  // right the outgoing one.
  if (HasNeighbour(Element(), LadLink::left)) Line(dc, InPen(), x_, r, lx, r);
  if (ContinuesDown()) Line(dc, SelfPen(), lx, r, lx, Bottom());
  if (HasNeighbour(Element(), LadLink::up)) Line(dc, OutPen(), lx, y_, lx, r);
  if (HasNeighbour(Element(), LadLink::right)) Line(dc, OutPen(), lx, r, Right(), r);
}

// ---- open branch ---------------------------------------------------------------

CGrKopOpenBranch::CGrKopOpenBranch(IUnknown* element, IZemControl* control, int x, int y)
    : CGrKopObj(AsElement(element).Get(), control, x, y) {
  SetSize(50, 70);
}

void CGrKopOpenBranch::DrawSelectionFrame(const CDrawInfo& info, pel::CDrawTools& tools) {
  Frame(*info.dc, tools, {RailBand(x_, Right(), GetRailY())});
}
void CGrKopOpenBranch::DrawOutline(const CDrawInfo& info, pel::CDrawTools& tools) {
  info.dc->SelectObject(tools.GetPen(pel::kPenActivated));
  ClosedLine(*info.dc, RailBand(x_, Right(), GetRailY()));
  info.dc->SelectObject(tools.GetPen(pel::kPenFore));
}
bool CGrKopOpenBranch::HitTest(const CPoint& pt, bool alreadyFound) const {
  return !alreadyFound && Hits(RailBand(x_, Right(), GetRailY()), pt);
}

void CGrKopOpenBranch::Paint(const CDrawInfo& info, pel::CDrawTools&) {
  CDC& dc = *info.dc;
  const int r = GetRailY();
  Line(dc, InPen(), x_, r, Right(), r);
  // The arrow head reuses the pen of the line, with both strokes meeting at the right edge on the
  // rail.
  Line(dc, nullptr, Right() - 25, r - 25, Right(), r);
  Line(dc, nullptr, Right() - 25, r + 25, Right(), r);
}

// ---- coil ----------------------------------------------------------------------

CGrKopTarget::CGrKopTarget(int x, int y, IUnknown* element, CGraphicCreationInfo& info, IZemControl* control)
    : CGrKopComposite(AsElement(element).Get(), control, x, y) {
  control_ = control;
  info_ = &info;
  const bool editable = HasEditableTarget(control);
  ComPtr<IUnknown> te = Part<ICondAssign>(Element(), &ICondAssign::get_TargetOperand);
  ComPtr<IUnknown> oe = Part<ICondAssign>(Element(), &ICondAssign::get_AssignOperator);
  // Both operands start at provisional positions, because the final width is known only after both
  // have been measured.
  target_ = MakePart(x + 10, y, te.Get(), kOperandCentre | kOperandBottom, true, !editable, true);
  const int w = std::max(100, target_->Width());
  height_ = std::max(100, target_->Height() + 60);
  operator_ = MakePart(x + 10, y, oe.Get(), kOperandCentre | kOperandVCentre | kOperandSingleLine, false, true, true);
  const int before = operator_->Width();
  operator_->SetSize(before + 20, operator_->Height());
  // Uses the operator width before its padding of 20. A target up to 100 wide and an operator of
  // 30 give max(100, 110) + 20 = 130, with the padded operator of 50 centred from x + 40 to x +
  // 90.
  width_ = std::max(w, before + 80) + 20;
  operator_->MoveTo(x_ + width_ / 2 - operator_->Width() / 2, GetRailY() - operator_->Height() / 2);
  target_->MoveTo(x_ + (width_ - target_->Width()) / 2, y_);
  AddParts();
}

void CGrKopTarget::DrawOutline(const CDrawInfo& info, pel::CDrawTools& tools) { BandOutline(*info.dc, tools, Band()); }
void CGrKopTarget::DrawSelectionFrame(const CDrawInfo& info, pel::CDrawTools& tools) {
  BandFrame(*info.dc, tools, Band());
}
bool CGrKopTarget::HitTest(const CPoint& pt, bool alreadyFound) const { return !alreadyFound && Hits(Band(), pt); }
bool CGrKopTarget::IntersectsRect(const CRect& rc) const { return Meets(Band(), rc); }

void CGrKopTarget::Paint(const CDrawInfo& info, pel::CDrawTools& tools) {
  CDC& dc = *info.dc;
  const bool connected = IsExpressionConnected(control_);
  const int a = operator_->Width();
  const int p = x_ + width_ / 2 - a / 2 - 10;
  const int q = x_ + width_ / 2 + a / 2;
  const int r = GetRailY();
  const bool active = tools.IsUIActive() && !tools.IsPrinting();
  CBrush* brush = tools.GetBrush(pel::kBrushBack);
  CPen* back = tools.GetPen(pel::kPenBack);
  // Brush and pen are chosen as a pair of matching background colours, because the rectangle below
  // has to erase without leaving a border. Printing keeps the plain background even for a selected
  // coil.
  if (IsSelected() && !tools.IsUIActive()) {
    brush = tools.GetBrush(pel::kBrushBack);
    back = tools.GetPen(pel::kPenBack);
  } else if (IsSelected() && active) {
    brush = SelectionBrush() ? SelectionBrush() : tools.GetBrush(pel::kBrushSelection);
    back = tools.GetPen(pel::kPenSelection);
  } else if (active) {
    brush = tools.GetBrush(pel::kBrushActiveBack);
    back = tools.GetPen(pel::kPenActiveBack);
  }
  dc.SelectObject(InPen());
  dc.SelectObject(brush);
  // The coil's two arcs are ellipses whose inner halves the rectangle then wipes out, so the order
  // matters. With width 130 and an operator of 50 the ellipses span 20 to 40 and 90 to 110, the
  // rectangle covers 30 to 100, and the outer halves remain.
  dc.Ellipse(p - 10, r - 25, p + 10, r + 25);
  dc.Ellipse(q, r - 25, q + 20, r + 25);
  dc.SelectObject(back);
  dc.Rectangle(p, r - 25, q + 10, r + 25);
  Line(dc, InPen(), connected ? x_ : x_ + 50, r, p - 10, r);
  Line(dc, nullptr, q + 20, r, Right(), r);
  Line(dc, nullptr, Right(), r - 25, Right(), r + 25);
  // The erasing rectangle also covered the operator text, so it is drawn again here.
  operator_->Draw(info, tools);
}

// ---- plain end -----------------------------------------------------------------

CGrKopTrue::CGrKopTrue(IUnknown* element, IZemControl* control, int x, int y)
    : CGrKopObj(AsElement(element).Get(), control, x, y) {
  control_ = control;
  SetSize(80, 100);
}

void CGrKopTrue::DrawSelectionFrame(const CDrawInfo& info, pel::CDrawTools& tools) {
  Frame(*info.dc, tools, {RailBand(x_, Right(), GetRailY())});
}
void CGrKopTrue::DrawOutline(const CDrawInfo& info, pel::CDrawTools& tools) {
  info.dc->SelectObject(tools.GetPen(pel::kPenActivated));
  ClosedLine(*info.dc, RailBand(x_, Right(), GetRailY()));
  info.dc->SelectObject(tools.GetPen(pel::kPenFore));
}

void CGrKopTrue::Paint(const CDrawInfo& info, pel::CDrawTools&) {
  CDC& dc = *info.dc;
  const int r = GetRailY();
  const bool connected = IsExpressionConnected(control_);
  // An unconnected expression leaves the first 50 of the rail blank. At the initial width of 80
  // the line then runs from x + 50 to x + 79, where the short end bar stands just inside the right
  // edge.
  Line(dc, InPen(), connected ? x_ : x_ + 50, r, Right() - 1, r);
  Line(dc, nullptr, Right() - 1, r - 15, Right() - 1, r + 15);
}

// ---- dispatch ------------------------------------------------------------------

std::unique_ptr<pel::CGraphicObj> CreateKopFigure(LONG type, IUnknown* element, int x, int y,
                                                  CGraphicCreationInfo& info, IZemControl* control) {
  // Normal and negated contacts share a class, as do openings and closings; these figures ask the
  // element which kind they are. A target element becomes a coil or a plain end depending on the
  // control. Types not listed yield null, which the caller has to expect.
  switch (type) {
    case zemKOPContactElement:
    case zemKOPNegContactElement: return std::make_unique<CGrKopContact>(x, y, element, info, control);
    case zemKOPCompareElement: return std::make_unique<CGrKopCmp>(x, y, element, info, control);
    case zemKOPStartElement: return std::make_unique<CGrKopStart>(element, control, x, y);
    case zemKOPOpenElement:
    case zemKOPCloseElement: return std::make_unique<CGrKopOr>(element, control, x, y);
    case zemKOPTargetElement:
      if (HasNoExplicitTarget(control)) return std::make_unique<CGrKopTrue>(element, control, x, y);
      return std::make_unique<CGrKopTarget>(x, y, element, info, control);
    case zemKOPOpenBranchElement: return std::make_unique<CGrKopOpenBranch>(element, control, x, y);
    default: return nullptr;
  }
}

}  // namespace pel2
