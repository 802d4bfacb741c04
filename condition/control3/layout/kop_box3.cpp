/*
 * Lays out, adjusts and paints a LAD function box. The constructor adds the operand figures to the
 * graphic, stacks both pin columns below the rail and derives the body, width and height from
 * them. Fed inputs get an empty slot instead of an operand, and AdjustInputs later moves these
 * slots down to meet the branches that feed them. Offsets are kept relative to the rail or the top
 * edge, so they survive moving the box. Paint records where each pin name was drawn, and
 * GetToolTipText looks the point up there.
 */
#include "condition/control3/layout/kop_box3.h"

#include <algorithm>

#include "condition/common/graphic.h"
#include "condition/control3/layout/fup_figures3.h"
#include "condition/control3/layout/layout_detail.h"
#include "platform/base/codepage.h"

namespace pel3 {

using detail::Line;
using detail::QueryAs;

namespace {

constexpr UINT kBoxInstanceFormat = pel::kOperandCentre | pel::kOperandBottom;
constexpr UINT kBoxOperatorFormat = pel::kOperandCentre | pel::kOperandVCentre;
constexpr UINT kBoxNameFormat = DT_NOPREFIX;

// The graphic owns the new figure; the returned pointer only borrows it. Without an operand, or
// without a graphic to add it to, the result is null, and callers treat that as a box without this
// part.
CGrOperand* BoxOperand(ComPtr<IOperand> operand, int x, int y, UINT format, bool minimumWidth,
                       CGraphicCreationInfo& info, IKopHost* host, LONG online = 0) {
  if (!operand || !info.graphic) return nullptr;
  auto figure = std::make_unique<CGrOperand>(x, y, ElementOf(operand.Get()).Get(), info, host, format,
                                             minimumWidth, false, true);
  if (info.tools) figure->SetOnlinePosition(online, *info.tools);
  return static_cast<CGrOperand*>(info.graphic->Add(std::move(figure)));
}

// Runs one getter and turns a failed call into a null operand, so BoxOperand has a single case to
// test.
template <class Get>
ComPtr<IOperand> OperandFrom(Get get) {
  ComPtr<IOperand> operand;
  if (FAILED(get(&operand))) return nullptr;
  return operand;
}

LONG PinOnline(const detail::PinSide& side, std::size_t i) {
  return i < side.online.size() ? side.online[i] : 0;
}

// The pins of one side of a box in item order.
std::vector<ComPtr<IKopConnect>> BoxPins(IKopBox* box, bool inputs) {
  std::vector<ComPtr<IKopConnect>> out;
  ComPtr<IKopConnections> pins;
  LONG count = 0;
  if (!box || FAILED(inputs ? box->get_Inputs(&pins) : box->get_Outputs(&pins)) || !pins ||
      FAILED(pins->get_Count(&count)))
    return out;
  for (LONG i = 1; i <= count; ++i) {
    ComPtr<IKopConnect> pin;
    // An unreadable pin stays in the list as null. Dropping it would shift the later pins against
    // the shown flags and online positions, which are looked up by the same index.
    if (FAILED(pins->get_Item(i, &pin))) pin = nullptr;
    out.push_back(pin);
  }
  return out;
}

// A null pin or a failed query counts as not fed, so the pin is then handled as an operand pin.
bool IsFed(IKopConnect* pin) {
  VARIANT_BOOL on = VARIANT_FALSE;
  return pin && SUCCEEDED(pin->get_IsConnected(&on)) && on != VARIANT_FALSE;
}

// Measures the name after the same conversion that Paint applies before drawing, so measured and
// drawn sizes belong to the same text.
CSize NameSize(CDC* dc, CDrawTools& tools, const std::string& name) {
  if (!dc || name.empty()) return CSize(0, 0);
  return tools.MeasureText(*dc, tk::Cp1252ToUtf8(name));
}

// The y of an operand's first text line, where its pin line attaches.
int TextTop(const CGrOperand& operand) {
  return operand.Y() + std::max(0, operand.Height() - operand.TextHeight());
}

int MaxWidth(const std::vector<CGrOperand*>& pins) {
  int w = 0;
  for (const CGrOperand* pin : pins) w = std::max(w, pin->Width());
  return w;
}

}  // namespace

// info.tools must be set, since it is dereferenced at once. The operands are first created at
// provisional x positions, because the body can only be placed when the pin widths are known.
CGrKopBox3::CGrKopBox3(int x, int y, IUnknown* element, CGraphicCreationInfo& info, IKopHost* host)
    : CGrKopPinOwner3(element, host, x, y) {
  CDrawTools& tools = *info.tools;
  const ComPtr<IKopBox> box = QueryAs<IKopBox>(element);

  // The parameter descriptions: names and online positions of the shown
  // pins.
  params_ = detail::ReadPinParams(element, host, tools, true);

  // The name columns.
  int inWidth = NameSize(info.dc, tools, params_.lineInName).cx;
  for (const std::string& name : params_.in.names)
    inWidth = std::max(inWidth, NameSize(info.dc, tools, name).cx);
  int outWidth = NameSize(info.dc, tools, params_.lineOutName).cx;
  for (const std::string& name : params_.out.names)
    outWidth = std::max(outWidth, NameSize(info.dc, tools, name).cx);
  const int labelHeight = std::max(NameSize(info.dc, tools, params_.lineInName).cy,
                                   NameSize(info.dc, tools, params_.lineOutName).cy);

  // Instance above, operator inside; the rail below both.
  if (box) {
    instance_ = BoxOperand(OperandFrom([&](IOperand** o) { return box->get_Instance(o); }), x, y,
                           kBoxInstanceFormat, true, info, host, params_.instanceOnline);
    const int instanceHeight = instance_ ? instance_->Height() : 0;
    operator_ = BoxOperand(OperandFrom([&](IOperand** o) { return box->get_Operator(o); }), x,
                           y + instanceHeight, kBoxOperatorFormat, false, info, host);
  }
  const int instanceHeight = instance_ ? instance_->Height() : 0;
  // Without an operator, 50 is reserved in its place. GetRailY adds another 25 to this offset.
  railOffset_ = instanceHeight + (operator_ ? operator_->Height() : 50);
  // Pushes the rail down when the upper half of its labels would reach into the operator's text.
  // With no instance, operator and text height 20 and label height 60, the rail is at 45 and the
  // labels start at 15; 5 is added, so they start at 20.
  if (operator_) {
    const int rail = railOffset_ + 25;
    if (rail - labelHeight / 2 < operator_->TextHeight() + instanceHeight)
      railOffset_ += labelHeight / 2 + instanceHeight + operator_->TextHeight() - rail;
  }

  // The pins, from below the rail's labels downwards.
  pinLength_ = tools.GetOperandLineHeight();
  const int x0 = x + 10;
  const int y0 = GetRailY() + labelHeight / 2 + 13;
  const int rail = GetRailY();
  std::size_t nextName = 0;
  // Hidden pins take no name, so names are consumed by their own counter while flags and online
  // positions use the pin index. The answer -1 means the names have run out.
  auto takeNameHeight = [&](const std::vector<std::string>& names) {
    return nextName < names.size() ? NameSize(info.dc, tools, names[nextName++]).cy : -1;
  };
  int inputBottom = 0;
  int outputBottom = 0;
  int yy = y0;
  const std::vector<ComPtr<IKopConnect>> inputs = BoxPins(box.Get(), true);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    IKopConnect* pin = inputs[i].Get();
    // A fed input is tested before the shown flag, so it gets its slot of 52 whatever the flag
    // says. It has no operand; its place is held only by the offset.
    if (IsFed(pin)) {
      inputIsPin_.push_back(false);
      pinElements_.push_back(ElementOf(pin));
      inputOffsets_.push_back(yy - rail);
      inputNameHeights_.push_back(std::max(0, takeNameHeight(params_.in.names)));
      yy += 52;
    } else if (i >= params_.in.shown.size() || params_.in.shown[i]) {
      CGrOperand* operand =
          pin ? BoxOperand(OperandFrom([&](IOperand** o) { return pin->get_Operand(o); }), x0, yy,
                           pel::kOperandRight, true, info, host, PinOnline(params_.in, i))
              : nullptr;
      const int nameHeight = takeNameHeight(params_.in.names);
      // The name height was taken before this test, so skipping a pin without an operand does not
      // give its name height to the next pin.
      if (!operand) continue;
      inputIsPin_.push_back(true);
      yy += operand->Height();
      if (nameHeight >= 0) {
        inputNameHeights_.push_back(nameHeight);
        // The name starts level with the operand's text, so only its excess over that text needs
        // more room. Operand height 40, text height 20 and name height 30 advance yy by 40 + 10,
        // exactly to the name's bottom.
        yy += std::max(0, nameHeight - operand->TextHeight());
      } else {
        inputNameHeights_.push_back(0);
      }
      inputOffsets_.push_back(TextTop(*operand) - rail);
      inputPins_.push_back(operand);
      pinElements_.push_back(ElementOf(pin));
    } else {
      continue;
    }
    inputBottom = yy;
  }
  nextName = 0;
  // The outputs start again at the top, since the two columns stand side by side.
  yy = y0;
  std::vector<ComPtr<IUnknown>> outputPins;
  const std::vector<ComPtr<IKopConnect>> outputs = BoxPins(box.Get(), false);
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (i < params_.out.shown.size() && !params_.out.shown[i]) continue;
    IKopConnect* pin = outputs[i].Get();
    CGrOperand* operand = pin ? BoxOperand(OperandFrom([&](IOperand** o) { return pin->get_Operand(o); }), x0,
                                           yy, 0, true, info, host, PinOnline(params_.out, i))
                              : nullptr;
    const int nameHeight = takeNameHeight(params_.out.names);
    if (!operand) continue;
    yy += operand->Height() + std::max(0, nameHeight - operand->TextHeight());
    outputPins_.push_back(operand);
    outputPins.push_back(ElementOf(pin));
    outputBottom = yy;
  }

  // Inputs first, then outputs: the numbering of PinPoint and PinElement depends on this order.
  pinElements_.insert(pinElements_.end(), outputPins.begin(), outputPins.end());

  // The body between the pin columns.
  const int operatorWidth = operator_ ? operator_->Width() : 0;
  bodyWidth_ = std::max(operatorWidth, instance_ ? instance_->Width() : 0);
  // Both name columns need 50 between them and 20 for the margins. Names 40 and 30 wide give 140,
  // which the next line raises to the minimum of 150.
  bodyWidth_ = std::max(bodyWidth_, inWidth + outWidth + 50) + 20;
  bodyWidth_ = std::max(bodyWidth_, 150);
  int left = x;
  for (const CGrOperand* pin : inputPins_) left = std::max(left, pin->Right());
  // Stored relative to x, so the body follows when the box moves. The body starts one pin length
  // right of the widest input operand.
  bodyLeft_ = left + pinLength_ - x;
  const int bodyLeft = GetBodyLeft();
  if (operator_) operator_->MoveTo(bodyLeft + bodyWidth_ / 2 - operatorWidth / 2, operator_->Y());
  if (instance_) instance_->MoveTo(bodyLeft + bodyWidth_ / 2 - instance_->TextWidth() / 2, instance_->Y());
  const int outWidest = MaxWidth(outputPins_);
  width_ = outWidest + 2 * pinLength_ + MaxWidth(inputPins_) + bodyWidth_ + (inputPins_.empty() ? 0 : 10) +
           (outputPins_.empty() ? 0 : 10);
  // Must happen before the width is rounded up. At this point the shift puts the operands one pin
  // length right of the body; the rounding would add its own surplus to that gap.
  for (CGrOperand* pin : outputPins_) pin->Offset(width_ - outWidest - 20, 0, false);

  // The raster and the joins; a line input keeps the room left of the box.
  const int raster = tools.GetOperandLineWidth() + 80;
  // Rounds up to whole raster steps: with a raster of 100 a width of 250 becomes 300. The
  // deductions for neighbouring open and close elements come afterwards and are not rounded again.
  if (raster > 0) width_ = (width_ + raster - 1) / raster * raster;
  const bool hasLineInput = std::find(inputIsPin_.begin(), inputIsPin_.end(), false) != inputIsPin_.end();
  if (!hasLineInput && KopTypeOf(KopStep(element, &IKopNavigator::GetLeft).Get()) == zemKOPOpenElement)
    width_ -= 20;
  if (KopTypeOf(KopStep(element, &IKopNavigator::GetRight).Get()) == zemKOPCloseElement) width_ -= 20;
  boxTitleHeight_ = tools.GetBoxTitleHeight();
  // FixHeight reads the operator, the rail offset and the title height, so all three are set
  // before this call. With no pins on either side it receives 0.
  FixHeight(std::max(inputBottom, outputBottom));
  outputDepth_ = outputBottom != 0 ? outputBottom - y_ : 0;

  parts_ = {instance_, operator_};
  parts_.insert(parts_.end(), inputPins_.begin(), inputPins_.end());
  parts_.insert(parts_.end(), outputPins_.begin(), outputPins_.end());
  // The attached line ends 10 short of the body; Paint draws the remaining 10 itself.
  Attach(std::make_unique<CGrKopJoinLine3>(bodyLeft_ - 10, x, y, element, host));
}

// Computes the height afresh each time, so repeated calls from AdjustInputs do not add up the
// margins. With y_ 0, an instance 30 high and lowest pin bottom 140, 153 is raised to the minimum
// 180, and hidden pins add 20 for the dots.
void CGrKopBox3::FixHeight(int a) {
  const int e = std::max(a, operator_ ? operator_->Bottom() : 0);
  height_ = e - y_ + 13;
  if (a == 0 && operator_) height_ = railOffset_ + 35 + boxTitleHeight_;
  height_ = std::max(height_, (instance_ ? instance_->Height() : 0) + 150);
  if (params_.hidden) height_ += 20;
}

int CGrKopBox3::InstanceBottom() const { return instance_ ? instance_->Bottom() : y_; }

CRect CGrKopBox3::Body() const {
  return CRect(GetBodyLeft(), instance_ ? instance_->Bottom() : y_ + 10, BodyRight(), Bottom() - 10);
}

// inputPins_ holds operand pins only, so the index is the number of operand pins before this one.
// For pin, line, pin the shown input 2 is inputPins_[1].
CGrOperand* CGrKopBox3::InputPinAt(std::size_t shown) const {
  if (shown >= inputIsPin_.size() || !inputIsPin_[shown]) return nullptr;
  const auto k =
      std::count(inputIsPin_.begin(), inputIsPin_.begin() + static_cast<std::ptrdiff_t>(shown), true);
  return inputPins_[static_cast<std::size_t>(k)];
}

int CGrKopBox3::LineInputPosition(int lineInput) const {
  int seen = 0;
  for (std::size_t j = 0; j < inputIsPin_.size(); ++j)
    if (!inputIsPin_[j] && seen++ == lineInput) return static_cast<int>(j);
  return -1;
}

int CGrKopBox3::LineInputOffset(int lineInput) const {
  const int k = LineInputPosition(lineInput);
  return k < 0 ? 0 : inputOffsets_[static_cast<std::size_t>(k)];
}

CPoint CGrKopBox3::PinPoint(std::size_t index) const {
  const int h = pinLength_ / 2;
  if (index < inputIsPin_.size()) {
    if (const CGrOperand* pin = InputPinAt(index))
      return CPoint(GetBodyLeft() - pinLength_, TextTop(*pin) + h);
    // A line input's slot starts at its offset; its line runs half a pin
    // lower, where AdjustInputs puts the feeding branch's rail.
    return CPoint(x_, GetRailY() + inputOffsets_[index] + h);
  }
  index -= inputIsPin_.size();
  if (index < outputPins_.size()) return CPoint(BodyRight(), TextTop(*outputPins_[index]) + h);
  return CPoint(0, 0);
}

CSize CGrKopBox3::PinSize(std::size_t index) const {
  if (index >= inputIsPin_.size() || inputIsPin_[index]) return CSize(0, 0);
  // Dividing and doubling drops an odd unit, so half of this height equals the half pin that
  // PinPoint adds: a pin length of 25 gives 24 and 12.
  return CSize(GetBodyLeft() - x_, 2 * (pinLength_ / 2));
}

int CGrKopBox3::AdjustInputs(int lineInput, int y) {
  const int k = LineInputPosition(lineInput);
  if (k < 0) return 0;
  // The line lies in the middle of its input's slot.
  const int b = inputOffsets_[static_cast<std::size_t>(k)] + pinLength_ / 2;
  // With offset 40 and pin length 20 the line lies at 50. For y 35 nothing moves and the caller
  // gets 15; for y 80 this input and those below move down by 30.
  if (b >= y) return b - y;
  const int d = y - b;
  for (std::size_t j = static_cast<std::size_t>(k); j < inputIsPin_.size(); ++j) {
    // The offset and the operand move together: Paint places the names by the offset, while
    // PinPoint reads the operand's position.
    inputOffsets_[j] += d;
    if (CGrOperand* pin = InputPinAt(j)) pin->Offset(0, d, true);
  }
  const int rail = GetRailY();
  int bottom = inputPins_.empty() ? 0 : inputPins_.back()->Bottom();
  // The last shown input may be a slot without an operand, so its name's bottom is compared too.
  // back() is valid here because a line input was found. Outputs stay put and only take part in
  // the height.
  bottom = std::max(bottom, rail + inputNameHeights_.back() + inputOffsets_.back());
  FixHeight(std::max(bottom, outputDepth_ != 0 ? y_ + outputDepth_ : 0));
  return 0;
}

void CGrKopBox3::Paint(const CDrawInfo& info, CDrawTools& tools) {
  CDC& dc = *info.dc;
  const int rail = GetRailY();
  const int bodyL = GetBodyLeft();
  const int bodyR = BodyRight();
  const int h = tools.GetOperandLineHeight() / 2;
  Line(dc, InPen(), bodyL - 10, rail, bodyL, rail);
  dc.SelectObject(SelfPen());
  if (!IsSelected() && FillBrush()) dc.SelectObject(FillBrush());
  dc.Rectangle(bodyL, InstanceBottom(), bodyR, Bottom() - 10);

  // The areas belong to the latest painting, so before the first one no pin name gives a tooltip.
  nameAreas_.clear();
  for (std::size_t j = 0; j < inputIsPin_.size(); ++j) {
    if (j >= params_.in.names.size() || params_.in.names[j].empty()) continue;
    const int top = rail + inputOffsets_[j];
    const std::string text = tk::Cp1252ToUtf8(params_.in.names[j]);
    CRect rc(bodyL + 10, top, bodyL + 10, top);
    dc.DrawText(text, &rc, kBoxNameFormat | DT_CALCRECT);
    dc.DrawText(text, &rc, kBoxNameFormat | DT_LEFT);
    // The area is widened to the body's edge, so the margin left of the name also answers with the
    // pin's tooltip.
    rc.left = bodyL;
    // The pin line is preferred as key because a line input has no operand; connects_ must
    // therefore keep the order of the shown inputs.
    const CGraphicObj* key = j < connects_.size() ? connects_[j] : InputPinAt(j);
    if (key) nameAreas_[key] = rc;
  }
  for (std::size_t i = 0; i < outputPins_.size() && i < params_.out.names.size(); ++i) {
    if (params_.out.names[i].empty()) continue;
    const std::string text = tk::Cp1252ToUtf8(params_.out.names[i]);
    CRect rc(0, 0, 0, 0);
    dc.DrawText(text, &rc, kBoxNameFormat | DT_CALCRECT);
    const int top = TextTop(*outputPins_[i]);
    rc = CRect(bodyR - 10 - rc.Width(), top, bodyR - 10, top + rc.Height());
    dc.DrawText(text, &rc, kBoxNameFormat | DT_RIGHT);
    rc.right += 10;
    nameAreas_[outputPins_[i]] = rc;
  }
  CRect labels(bodyL + 10, rail - 2 * h, bodyR - 10, rail + 2 * h);
  dc.DrawText(tk::Cp1252ToUtf8(params_.lineOutName), &labels,
              kBoxNameFormat | DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
  dc.DrawText(tk::Cp1252ToUtf8(params_.lineInName), &labels,
              kBoxNameFormat | DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  Line(dc, OutPen(), bodyR, rail, Right(), rail);
  // Three dots at the bottom of the body stand for hidden pins, in the invalid colour when one of
  // them is wrong.
  if (params_.hidden) {
    if (params_.hiddenWrong) dc.SetTextColor(tools.GetInvalidColor());
    CRect rc(bodyL, InstanceBottom(), bodyR, Bottom() - 10);
    dc.DrawText("...", &rc, DT_NOPREFIX | DT_SINGLELINE | DT_BOTTOM | DT_CENTER);
  }
  // The operator lies inside the body, so it is drawn after the body's rectangle.
  if (operator_) operator_->Draw(info, tools);
}

// Runs clockwise from the rail's left end and repeats the first point to close the outline. Below
// the rail it widens by one pin length on each side that has operand pins.
std::vector<CPoint> CGrKopBox3::Contour() const {
  const int rail = GetRailY();
  const int bodyL = GetBodyLeft();
  const int bodyR = BodyRight();
  const int t = (instance_ ? instance_->Bottom() : y_) - 2;
  const int dl = inputPins_.empty() ? 0 : pinLength_;
  const int dr = outputPins_.empty() ? 0 : pinLength_;
  return {{x_, rail - 25},
          {bodyL - 1, rail - 25},
          {bodyL - 1, t},
          {bodyR - 1, t},
          {bodyR - 1, rail - 25},
          {Right(), rail - 25},
          {Right(), rail + 25},
          {bodyR - 1 + dr, rail + 25},
          {bodyR - 1 + dr, Bottom() - 11},
          {bodyL - dl, Bottom() - 11},
          {bodyL - dl, rail + 25},
          {x_, rail + 25},
          {x_, rail - 25}};
}

// Only the body and the rail from the body's left edge onwards count. A figure already found takes
// precedence.
bool CGrKopBox3::HitTest(const CPoint& pt, bool alreadyFound) const {
  if (alreadyFound) return false;
  const CRect body(GetBodyLeft(), (instance_ ? instance_->Bottom() : y_) + 10, BodyRight(), Bottom() - 10);
  return body.PtInRect(pt) || pel::RailBand(GetBodyLeft(), Right(), GetRailY()).PtInRect(pt);
}

bool CGrKopBox3::IntersectsRect(const CRect& rc) const {
  const CRect body(GetBodyLeft(), (instance_ ? instance_->Bottom() : y_) + 10, BodyRight(), Bottom() - 10);
  CRect common;
  const CRect band = pel::RailBand(GetBodyLeft(), Right(), GetRailY());
  return common.IntersectRect(&body, &rc) != FALSE || common.IntersectRect(&band, &rc) != FALSE;
}

std::string CGrKopBox3::GetToolTipText(const CPoint& pt) const {
  for (const auto& [object, area] : nameAreas_)
    if (area.PtInRect(pt)) return detail::ToolTipOf(object->Element(), true);
  return CGrKopPinOwner3::GetToolTipText(pt);
}

}  // namespace pel3
