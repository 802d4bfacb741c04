/*
 * Lays out and paints a condition as function block figures. Build starts at an assignment or an
 * input with its bottom at 0, and PlaceInput and PlaceBoxInputs call each other to grow the tree
 * to the left and upwards, so most coordinates are negative until MoveOrigin shifts the result.
 * Figures size themselves in their constructors from the text metrics, and a box is stretched
 * afterwards to span its inputs. Build stores the graphic in the creation info before creating
 * figures, because composites hand their operand texts to it while they are constructed. The
 * raster settings change sizes and gaps throughout, so sizes and placing have to agree on them.
 */
#include "condition/control2/layout/fup_figures.h"

#include <algorithm>

#include "condition/control2/layout/graphic_factory_kop.h"
#include "platform/base/codepage.h"

namespace pel2 {

namespace {

LONG Settings(IZemControl* control) { return GraphicSettingsOf(control); }
int FupColumn(const pel::CDrawTools& tools) { return tools.GetOperandLineWidth() + 20; }
// Rounds up to whole columns: a width of 130 with columns of 50 gives 179 / 50 = 3 columns, so
// 150. A column of 0 or less leaves the width alone and avoids a division by zero.
int RoundUp(int w, int column) { return column > 0 ? (w + column - 1) / column * column : w; }

// With the row raster an operand line height of 16 gives 36; without it the height is 30 for any
// font.
int ConnectHeight(IZemControl* control, const pel::CDrawTools& tools) {
  return (Settings(control) & zemFupRasterY) ? std::max(30, tools.GetOperandLineHeight() + 20) : 30;
}

void PlainLine(CDC& dc, int x1, int y1, int x2, int y2) {
  dc.MoveTo(x1, y1);
  // LineTo leaves out the end point, so a line ending at Right() stays inside its figure.
  dc.LineTo(x2, y2);
}

ComPtr<ICondInputs> InputsOf(IUnknown* element) {
  ComPtr<ICondFupNavigator> nav = Query<ICondFupNavigator>(element);
  ComPtr<ICondInputs> inputs;
  if (!nav || FAILED(nav->get_Inputs(&inputs))) return nullptr;
  return inputs;
}

// i counts from 1, as the callers pass it.
ComPtr<IUnknown> Item(ICondInputs* inputs, LONG i) {
  ComPtr<ICondElement> e;
  if (!inputs || FAILED(inputs->get_Item(i, &e))) return nullptr;
  return ComPtr<IUnknown>(e.Get());
}

// A null list counts as empty, so loops over it do not run.
LONG Count(ICondInputs* inputs) {
  LONG n = 0;
  if (!inputs || FAILED(inputs->get_Count(&n))) return 0;
  return n;
}

}  // namespace

// ---- composite -------------------------------------------------------------------

void CGrFupComposite::MoveTo(int x, int y) {
  // The parts go first, while x_ and y_ still hold the old position. From (100, 40) to (70, 50)
  // they shift by -30 and +10; after the base call the difference would be lost.
  for (CGrOperand* p : parts_) p->Offset(x - x_, y - y_, false);
  CGrFupObj::MoveTo(x, y);
}

void CGrFupComposite::Offset(int dx, int dy, bool withChildren) {
  // Without withChildren only the frame moves and the texts stay where they are.
  if (withChildren)
    for (CGrOperand* p : parts_) p->Offset(dx, dy, false);
  CGrFupObj::Offset(dx, dy, withChildren);
}

CGrOperand* CGrFupComposite::MakePart(CGraphicCreationInfo& info, IUnknown* element, UINT format, bool minimumWidth,
                                      bool noWrap) {
  auto part = std::make_unique<CGrOperand>(x_, y_, element, info, Host(), format, minimumWidth, noWrap, true);
  CGrOperand* raw = part.get();
  // pending_ owns the part until AddParts passes it to the graphic; parts_ keeps a plain pointer
  // for moving it along later.
  pending_.push_back(std::move(part));
  parts_.push_back(raw);
  return raw;
}

void CGrFupComposite::AddParts(CGraphicCreationInfo& info) {
  for (auto& p : pending_)
    if (info.graphic) info.graphic->Add(std::move(p));
  pending_.clear();
}

// ---- box -------------------------------------------------------------------------

CGrFupBox::CGrFupBox(int right, int bottom, IUnknown* element, CGraphicCreationInfo& info,
                     IZemControl* control)
    : CGrFupObj(AsElement(element).Get(), control) {
  const pel::CDrawTools& tools = *info.tools;
  const CRect title = tools.GetBoxTitleRect();
  titleW_ = std::abs(title.Width());
  titleH_ = std::abs(title.Height());
  const LONG s = Settings(control);
  // A title 40 wide gives max(100, 60) = 100, and with columns of 70 this rounds up to 140. The
  // height set below is only a start value, since PlaceBoxInputs replaces it once the inputs are
  // placed.
  int w = std::max(100, titleW_ + 20);
  if (s & zemFupRasterX) w = RoundUp(w, FupColumn(tools));
  int h = std::max(40, titleH_ + 6);
  if (s & zemFupRasterY) {
    h = titleH_ + 16;
    titleOffset_ = 10;
  }
  width_ = w;
  height_ = h;
  x_ = right - w;
  y_ = bottom - h;
}

void CGrFupBox::Paint(const CDrawInfo& info, pel::CDrawTools&) {
  CDC& dc = *info.dc;
  // A selected box keeps the brush that is already in the DC.
  if (!IsSelected()) dc.SelectObject(FillBrush());
  const CRect rc = GetRect();
  dc.Rectangle(&rc);
  const LONG type = TypeOf(Element());
  const char* text = type == zemFUPOrElement ? ">=1" : type == zemFUPAndElement ? "&" : "???";
  const int left = x_ + (width_ - titleW_) / 2;
  CRect title(left, y_ + titleOffset_ + 3, left + titleW_, y_ + titleOffset_ + 3 + titleH_);
  dc.DrawText(text, &title, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// ---- comparator ------------------------------------------------------------------

CGrFupCmp::CGrFupCmp(int right, int bottom, IUnknown* element, CGraphicCreationInfo& info,
                     IZemControl* control)
    : CGrFupComposite(AsElement(element).Get(), control, right, bottom) {
  const pel::CDrawTools& tools = *info.tools;
  const LONG s = Settings(control);
  const CRect title = tools.GetBoxTitleRect();
  const int tw = std::abs(title.Width());
  titleH_ = std::abs(title.Height());
  ComPtr<IUnknown> e2 = Part<ICondOperandList>(Element(), &ICondOperandList::get_SecondInput);
  ComPtr<IUnknown> e1 = Part<ICondOperandList>(Element(), &ICondOperandList::get_FirstInput);
  ComPtr<IUnknown> eo = Part<ICondOperandList>(Element(), &ICondOperandList::get_OperatorElement);
  // The texts are created first because their sizes decide the size of the box; they get their
  // final places once x_ and y_ are known.
  second_ = MakePart(info, e2.Get(), kOperandRight, true, false);
  first_ = MakePart(info, e1.Get(), kOperandRight, true, false);
  operator_ = MakePart(info, eo.Get(), kOperandCentre | kOperandVCentre | kOperandSingleLine, false, false);
  // With both inputs and the operator 20 high and a title of 16, the row raster gives 20 + 20 + 16
  // + 16 = 72; otherwise it is max(60, 45) = 60.
  int h = (s & zemFupRasterY)
              ? second_->Height() + std::max(operator_->Height(), first_->Height()) + titleH_ + 16
              : std::max(first_->Height() + second_->Height() + 20, operator_->Height() + titleH_ + 9);
  h = std::max(40, h);
  int w = std::max(100, std::max(tw, operator_->Width()) + 20);
  if (s & zemFupRasterX) w = RoundUp(w, FupColumn(tools));
  // Room for the two input lines left of the box, which BoxRect leaves out again. It is added
  // after the rounding so that the box itself fills whole columns.
  w += 30;
  width_ = w;
  height_ = h;
  x_ = right - w;
  y_ = bottom - h;
  // The inputs stand outside the figure, right-aligned to its left edge: the second at the bottom,
  // the first 10 above it. For a bottom of 0 and texts 20 high their tops are -20 and -50.
  second_->MoveTo(x_ - second_->Width(), Bottom() - second_->Height());
  first_->MoveTo(x_ - first_->Width(), second_->Y() - 10 - first_->Height());
  const int opTop = (s & zemFupRasterY) ? first_->Y() : y_ + titleH_ + 6;
  // x_ + 40 is 10 inside the box, and the right edge set next leaves 10 on the other side, so the
  // operator text is centred within the box and not within the whole figure.
  operator_->MoveTo(x_ + 40, opTop);
  operator_->SetBottomRight(x_ + width_ - 10, operator_->Bottom());
  AddParts(info);
}

void CGrFupCmp::DrawSelectionFrame(const CDrawInfo& info, pel::CDrawTools& tools) {
  info.dc->SelectObject(tools.GetPen(pel::kPenSelection));
  // Only the box is framed, without the input lines. The fore pen is selected again afterwards for
  // whatever is drawn next.
  const CRect box = BoxRect();
  info.dc->Rectangle(&box);
  info.dc->SelectObject(tools.GetPen(pel::kPenFore));
}

void CGrFupCmp::DrawOutline(const CDrawInfo& info, pel::CDrawTools& tools) {
  info.dc->SelectObject(tools.GetPen(pel::kPenActivated));
  ClosedLine(*info.dc, BoxRect());
  info.dc->SelectObject(tools.GetPen(pel::kPenFore));
}

bool CGrFupCmp::HitTest(const CPoint& pt, bool alreadyFound) const {
  // The input lines do not count as a hit, and once another figure was found this one declines.
  return !alreadyFound && BoxRect().PtInRect(pt);
}

void CGrFupCmp::Paint(const CDrawInfo& info, pel::CDrawTools& tools) {
  CDC& dc = *info.dc;
  if (!IsSelected()) dc.SelectObject(FillBrush());
  const CRect box = BoxRect();
  dc.Rectangle(&box);
  if (IsSelected() && !tools.IsOnline()) dc.SelectObject(tools.GetPen(pel::kPenFore));
  for (CGrOperand* in : {first_, second_}) {
    // The middle of the operand text, rounded downwards on the screen: a height of 21 gives 11.
    // The line leads from the text to the box edge at x_ + 30.
    const int m = in->Y() + in->Height() - in->Height() / 2;
    PlainLine(dc, x_, m, x_ + 30, m);
  }
  CRect title(box.left, y_ + 3, box.right, y_ + titleH_ + 3);
  dc.DrawText("Cmp", &title, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
  // The operator lies inside the box, so it has to follow the Rectangle call, whose fill would
  // cover it.
  operator_->Draw(info, tools);
}

// ---- input -----------------------------------------------------------------------

CGrFupConnect::CGrFupConnect(int right, int bottom, IUnknown* element, CGraphicCreationInfo& info,
                             IZemControl* control)
    : CGrFupObj(AsElement(element).Get(), control) {
  width_ = 30;
  height_ = ConnectHeight(control, *info.tools);
  x_ = right - width_;
  y_ = bottom - height_;
}

bool CGrFupConnect::IsInverted() const {
  // The state is read from the element at each call. The temporary pointer lives until the whole
  // expression ends, so the raw pointer stays valid during the call.
  return ReadBool(Query<ICondFupConnect>(Element()).Get(), &ICondFupConnect::get_Inverted);
}
bool CGrFupConnect::IsConnected() const {
  return ReadBool(Query<ICondFupConnect>(Element()).Get(), &ICondFupConnect::get_IsConnected);
}

std::string CGrFupConnect::GetToolTipText(const CPoint&) const {
  // Only an open input has an operand whose formal name can be shown; a connected one gives no
  // tooltip.
  if (IsConnected()) return {};
  ComPtr<IUnknown> op = Part<ICondFupConnect>(Element(), &ICondFupConnect::get_InputOperand);
  ComPtr<ICondOperand> o = Query<ICondOperand>(op.Get());
  tk::com::Bstr name;
  if (!o || FAILED(o->get_FormalName(&name))) return {};
  return tk::Cp1252ToUtf8(AnsiText(name));
}

void CGrFupConnect::Paint(const CDrawInfo& info, pel::CDrawTools& tools) {
  CDC& dc = *info.dc;
  const int m = y_ + height_ / 2;
  if (IsInverted()) {
    // The negation circle is 16 wide at the right end, and the line stops at its left edge. It is
    // drawn before the pen may change, so it keeps the pen the DC came with.
    dc.Ellipse(Right() - 16, m - 8, Right(), m + 8);
    if (tools.IsOnline()) {
      const LONG self = OnlineState(Element(), StateOf::self);
      // The line before the circle carries the signal before negation, so it shows the opposite of
      // the element's own state: inactive draws an active line. Other states keep the current pen.
      if (self == zemStateInactive) dc.SelectObject(tools.GetPen(pel::kPenOnlineActive));
      else if (self == zemStateActive) dc.SelectObject(tools.GetPen(pel::kPenOnlineInactive));
    }
    PlainLine(dc, x_, m, Right() - 16, m);
  } else {
    PlainLine(dc, x_, m, Right(), m);
  }
}

// ---- assignment ------------------------------------------------------------------

CGrFupAssign::CGrFupAssign(int left, int bottom, IUnknown* element, CGraphicCreationInfo& info,
                           IZemControl* control)
    : CGrFupComposite(AsElement(element).Get(), control, left, bottom) {
  const bool editable = HasEditableTarget(control);
  ComPtr<IUnknown> te = Part<ICondAssign>(Element(), &ICondAssign::get_TargetOperand);
  ComPtr<IUnknown> oe = Part<ICondAssign>(Element(), &ICondAssign::get_AssignOperator);
  target_ = MakePart(info, te.Get(), kOperandCentre | kOperandBottom, true, !editable);
  operator_ = MakePart(info, oe.Get(), kOperandCentre | kOperandVCentre | kOperandSingleLine, false, true);
  int w = std::max(100, target_->Width() + 20);
  const int h = std::max(40, operator_->Height() + 10);
  const int before = operator_->Width();
  operator_->SetSize(before + 20, operator_->Height());
  // before is the operator width without the 20 added above. With a target of 60 and an operator
  // of 24, w is max(100, 64) + 20 = 120, and the operator, now 44 wide, starts 38 from the left.
  w = std::max(w, before + 40) + 20;
  x_ = left;
  width_ = w;
  height_ = h;
  y_ = bottom - h;
  operator_->MoveTo(x_ + (width_ - operator_->Width()) / 2, y_ + (height_ - operator_->Height()) / 2);
  // The target text stands above the box with a gap of 3, outside the figure's own height.
  target_->MoveTo(x_ + (width_ - target_->Width()) / 2, y_ - 3 - target_->Height());
  AddParts(info);
}

void CGrFupAssign::SetSize(int width, int height) { CGrFupComposite::SetSize(width, height); }
void CGrFupAssign::SetBottomRight(int right, int bottom) { CGrFupComposite::SetBottomRight(right, bottom); }

void CGrFupAssign::Paint(const CDrawInfo& info, pel::CDrawTools& tools) {
  CDC& dc = *info.dc;
  // Here the selection keeps the DC's brush only while the UI is active; otherwise the box is
  // filled as usual.
  if (!(IsSelected() && tools.IsUIActive())) dc.SelectObject(FillBrush());
  const CRect rc = GetRect();
  dc.Rectangle(&rc);
  operator_->Draw(info, tools);
}

// ---- plain end -------------------------------------------------------------------

CGrFupTrue::CGrFupTrue(int left, int bottom, IUnknown* element, IZemControl* control)
    : CGrFupObj(AsElement(element).Get(), control) {
  width_ = 80;
  height_ = 30;
  x_ = left;
  y_ = bottom - height_;
}

void CGrFupTrue::Paint(const CDrawInfo& info, pel::CDrawTools&) {
  CDC& dc = *info.dc;
  const int m = y_ + height_ / 2;
  PlainLine(dc, x_, m, Right(), m);
  // The closing bar sits on the last pixel column inside the figure and stays 30 high even when
  // the figure is made taller.
  PlainLine(dc, Right() - 1, m - 15, Right() - 1, m + 15);
}

// ---- dispatch --------------------------------------------------------------------

std::unique_ptr<pel::CGraphicObj> CreateFupFigure(LONG type, IUnknown* element, int x, int y,
                                                  CGraphicCreationInfo& info, IZemControl* control) {
  // x is the right edge for boxes, comparators and inputs, but the left edge for the two kinds of
  // assignment; y is the bottom for all of them. An unknown type gives null.
  switch (type) {
    case zemFUPOrElement:
    case zemFUPAndElement: return std::make_unique<CGrFupBox>(x, y, element, info, control);
    case zemFUPAssignElement:
      if (HasNoExplicitTarget(control)) {
        auto f = std::make_unique<CGrFupTrue>(x, y, element, control);
        f->SetSize(80, ConnectHeight(control, *info.tools));
        // The constructor placed the top for a height of 30. After the resize the top is set again
        // so that the bottom stays at y: a height of 36 needs y - 36.
        f->MoveTo(x, y - f->Height());
        return f;
      }
      return std::make_unique<CGrFupAssign>(x, y, element, info, control);
    case zemFUPCompareElement: return std::make_unique<CGrFupCmp>(x, y, element, info, control);
    case zemFUPConnectElement:
    case zemFUPNegConnectElement: return std::make_unique<CGrFupConnect>(x, y, element, info, control);
    default: return nullptr;
  }
}

std::unique_ptr<pel::CGraphicFactory> CreateGraphicFactory(LONG language, IZemControl* control) {
  if (language == 2) return std::make_unique<CGraphicFactoryKop2>(control);
  if (language == 1) return std::make_unique<CGraphicFactoryFup2>(control);
  return nullptr;
}

// ---- builder ---------------------------------------------------------------------

std::unique_ptr<pel::CGraphic> CGraphicFactoryFup2::Build(IUnknown* startElement,
                                                          CGraphicCreationInfo& info) {
  ComPtr<IUnknown> start = AsElement(startElement);
  if (!start) return nullptr;
  const LONG type = TypeOf(start.Get());
  // Other elements cannot be the root of a drawing. An input as root draws just the part of the
  // tree that feeds it.
  if (type != zemFUPAssignElement && type != zemFUPConnectElement && type != zemFUPNegConnectElement) return nullptr;
  auto graphic = std::make_unique<pel::CGraphic>(CElementAccess2::Instance());
  info.graphic = graphic.get();
  // PlaceInput and PlaceBoxInputs read the info from here. It belongs to the caller, so the
  // pointer is cleared before returning.
  SetCreationInfo(&info);
  depth_ = 0;
  ComPtr<IUnknown> input;
  if (type == zemFUPAssignElement) {
    // The assignment has its left edge at 0 and its input the right end at 0, so the two meet
    // there.
    if (auto f = CreateFigure(start.Get(), 0, 0, info, zem_)) AddFigure(std::move(f));
    ComPtr<ICondInputs> inputs = InputsOf(start.Get());
    if (Count(inputs.Get()) > 0) input = Item(inputs.Get(), 1);
  } else {
    input = start;
  }
  if (input) {
    int next = 0;
    PlaceInput(input.Get(), 0, 0, next, false);
    // A plain end fed by an input that holds an operand meets that input's
    // line (moved to its text) with its own, so that the line is not broken.
    auto* end = type == zemFUPAssignElement ? dynamic_cast<CGrFupTrue*>(graphic->FindFigure(start.Get())) : nullptr;
    pel::CGraphicObj* line = graphic->FindFigure(input.Get());
    if (end && line) end->Offset(0, line->Y() + line->Height() / 2 - end->GetConnectionY(), true);
  }
  const LONG s = GraphicSettingsOf(zem_);
  if (s & zemFupRasterX) AddColumnCuts();
  if (s & zemFupRasterY) AddRowCuts();
  graphic->MoveOrigin(info.originX, info.originY);
  SetCreationInfo(nullptr);
  return graphic;
}

int CGraphicFactoryFup2::PlaceInput(IUnknown* connection, int x, int y, int& nextY, bool widen) {
  const LONG type = TypeOf(connection);
  if (type != zemFUPConnectElement && type != zemFUPNegConnectElement) return 0;
  // Boxes nested deeper than any condition holds are not placed.
  struct Nesting {
    // The destructor takes the count back at every return, so sibling inputs start from the same
    // depth.
    int& depth;
    explicit Nesting(int& d) : depth(++d) {}
    ~Nesting() { --depth; }
  } nesting(depth_);
  if (depth_ > 256) return y;
  CGraphicCreationInfo& info = *CreationInfo();
  const LONG s = GraphicSettingsOf(zem_);
  auto connect = std::make_unique<CGrFupConnect>(x, y, connection, info, zem_);
  const bool connected = connect->IsConnected();
  if (widen && connected) {
    const int grow = info.tools->GetOperandLineWidth() + 20 + ((s & zemFupRasterX) ? 30 : 0);
    // Growing to the left keeps the right end on the box: an operand width of 80 gives 100, or 130
    // with the column raster. The feeding box then starts left of the operand text of the input
    // above.
    connect->MoveTo(connect->X() - grow, connect->Y());
    connect->SetSize(connect->Width() + grow, connect->Height());
  }
  pel::CGraphicObj* c = AddFigure(std::move(connect));
  if (connected) {
    ComPtr<ICondFupConnect> fc = Query<ICondFupConnect>(connection);
    ComPtr<ICondFupNavigator> from;
    if (fc) fc->get_ConnectedFrom(&from);
    ComPtr<IUnknown> feeder = AsElement(from.Get());
    // A damaged tree whose box feeds itself (directly or further up)
    // shows only the line.
    const LONG ft = feeder && !info.graphic->FindFigure(feeder.Get()) ? TypeOf(feeder.Get()) : -1;
    int answer = y;
    if (ft == zemFUPOrElement || ft == zemFUPAndElement) {
      // The box enters the graphic before its inputs are walked, so that FindFigure recognises it
      // if it turns up again further down the tree.
      pel::CGraphicObj* box = AddFigure(std::make_unique<CGrFupBox>(c->X(), y, feeder.Get(), info, zem_));
      ComPtr<ICondInputs> inputs = InputsOf(feeder.Get());
      answer = PlaceBoxInputs(inputs.Get(), box->X(), y, *box) - 10;
    } else if (ft == zemFUPCompareElement) {
      pel::CGraphicObj* cmp = AddFigure(std::make_unique<CGrFupCmp>(c->X(), y, feeder.Get(), info, zem_));
      answer = cmp->Y() - 10;
    }
    // nextY is the top of this line only, while the answer is the top of what feeds it. With a
    // line of 30 and a comparator of 60 at y = 0 these are -30 and -70, and PlaceBoxInputs chooses
    // between them.
    nextY = c->Y() - ((s & zemFupRasterY) ? 10 : 0);
    return answer;
  }
  ComPtr<IUnknown> op = Part<ICondFupConnect>(connection, &ICondFupConnect::get_InputOperand);
  auto operand = std::make_unique<CGrOperand>(0, 0, op.Get(), info, zem_, kOperandRight, true, false, true);
  // The text can be placed only now, since its width is known after construction. It ends where
  // the line begins and shares its bottom until the line is centred on it.
  operand->MoveTo(c->X() - operand->Width(), c->Bottom() - operand->Height());
  pel::CGraphicObj* o = AddFigure(std::move(operand));
  // The line at the middle of the text's figure.
  c->Offset(0, (c->Height() - o->Height()) / 2, false);
  const int top = std::min(c->Y(), o->Y()) - 10;
  nextY = top;
  return top;
}

int CGraphicFactoryFup2::PlaceBoxInputs(ICondInputs* inputs, int x, int y, pel::CGraphicObj& box) {
  const LONG count = Count(inputs);
  std::vector<ComPtr<IUnknown>> items;
  std::vector<bool> connected;
  for (LONG i = 1; i <= count; ++i) {
    items.push_back(Item(inputs, i));
    // Gathered before placing, because the loop below runs from the last input up and must know
    // whether the input above is connected.
    connected.push_back(
        ReadBool(Query<ICondFupConnect>(items.back().Get()).Get(), &ICondFupConnect::get_IsConnected));
  }
  int next = y;
  int lowest = y;
  for (LONG i = count; i >= 1; --i) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    const bool widen = i > 1 && connected[k] && !connected[k - 1];
    // next is passed by value as the bottom of this input and by reference for the bottom of the
    // following one.
    const int answer = PlaceInput(items[k].Get(), x, next, next, widen);
    lowest = std::min(lowest, answer);
    // A connected input above brings its own feeder, which must clear the whole subtree below. An
    // open one needs only its text, which fits beside the widened line, so next stays just above
    // that line.
    if (i > 1 && connected[k - 1]) next = lowest;
  }
  const LONG s = GraphicSettingsOf(zem_);
  // Takes back the gap of 10 left above an open top input. Two open inputs with lines of 30 and
  // texts of 20 end at -70, so the box is 70 high, or 60 with zemFupMinSize.
  if (s & (zemFupRasterY | zemFupMinSize)) next += 10;
  const int titleHeight = CreationInfo()->tools->GetBoxTitleHeight();
  // Without inputs next has not moved up, and the box gets the title height instead of an empty or
  // negative one.
  if (box.Bottom() - next < titleHeight) {
    box.SetSize(box.Width(), titleHeight);
  } else {
    // The bottom is read before the move, which changes it; the box then reaches from next down to
    // the old bottom.
    const int bottom = box.Bottom();
    box.MoveTo(box.X(), next);
    box.SetSize(box.Width(), bottom - next);
  }
  // The smallest y reached, which is the highest point on the screen, or y itself for a box
  // without inputs.
  return lowest;
}

}  // namespace pel2
