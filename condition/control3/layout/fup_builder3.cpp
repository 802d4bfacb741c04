/*
 * Lays out a network by walking from its end, a target or a single pin, back to whatever feeds it.
 * Build resets the shared state and draws the end; BuildConnect draws one pin line and its source,
 * LayoutInputs the pins of one box, and these two call each other until an operand or open pin
 * stops them. Y shrinks upwards, so pins are placed from last to first, each above the one before.
 * Shifts, gaps and join lines pass between the calls through members, and AlignNetworks uses the
 * gaps and shift for a final move downwards.
 */
#include "condition/control3/layout/fup_builder3.h"

#include <algorithm>

#include "condition/control3/include/zem_ocx3_interfaces.h"
#include "condition/control3/layout/layout_detail.h"

namespace pel3 {

using detail::QueryAs;

namespace {

// Far deeper than any network the model keeps: a walk that goes deeper
// goes round a loop.
constexpr int kFupMaxDepth = 1000;

// The COM list counts from 1, the vector from 0. A pin that can't be fetched stays in as null, so
// that entry i is still pin i + 1; callers have to check each entry.
std::vector<ComPtr<IFupConnect>> InputsOf(IUnknown* element) {
  std::vector<ComPtr<IFupConnect>> pins;
  const ComPtr<IFupNavigator> nav = QueryAs<IFupNavigator>(element);
  ComPtr<IFupConnections> list;
  LONG count = 0;
  if (!nav || FAILED(nav->get_Inputs(&list)) || !list || FAILED(list->get_Count(&count))) return pins;
  for (LONG i = 1; i <= count; ++i) {
    ComPtr<IFupConnect> pin;
    if (FAILED(list->get_Item(i, &pin))) pin.Reset();
    pins.push_back(pin);
  }
  return pins;
}

// A null pin or a failed query counts as not connected, so the layout treats it as an open end and
// doesn't follow it.
bool IsConnected(IFupConnect* pin) {
  VARIANT_BOOL on = VARIANT_FALSE;
  return pin && SUCCEEDED(pin->get_IsConnected(&on)) && on != VARIANT_FALSE;
}

ComPtr<IUnknown> SourceOf(IFupConnect* pin) {
  ComPtr<IFupNavigator> from;
  if (!pin || FAILED(pin->get_ConnectsFrom(&from)) || !from) return nullptr;
  return ElementOf(from.Get());
}

ComPtr<IUnknown> DestinationOf(IFupConnect* pin) {
  ComPtr<IFupNavigator> to;
  if (!pin || FAILED(pin->get_ConnectsTo(&to)) || !to) return nullptr;
  return ElementOf(to.Get());
}

// The types BuildConnect draws as a source box. A connected source that is neither one of these
// nor a target gets no figure, and the walk ends at its pin line.
bool IsBoxType(LONG type) {
  return type == zemFUPAndElement || type == zemFUPEdgeElementPos || type == zemFUPCompareElement ||
         type == zemFunctionElement || type == zemMidlineElement;
}

// Height of the operand drawn above the box. It accepts null, so the result of a failed cast to
// CGrFupBox3 can be passed straight in and counts as 0.
int InstanceHeightOf(const CGrFupBox3* box) {
  return box && box->InstanceOperand() ? box->InstanceOperand()->Height() : 0;
}

ComPtr<IUnknown> OperandElementOf(IFupConnect* pin) {
  ComPtr<IOperand> operand;
  if (!pin || FAILED(pin->get_Operand(&operand)) || !operand) return nullptr;
  return ElementOf(operand.Get());
}

}  // namespace

// The drawing owns the figure from here on. The returned pointer is for moving and resizing it
// later, which the layout does often, and holds only as long as the drawing lives.
CGraphicObj* CGraphicFactoryFup3::Add(std::unique_ptr<CGraphicObj> figure) {
  return figure ? graphic_->Add(std::move(figure)) : nullptr;
}

CGraphicObj* CGraphicFactoryFup3::FigureOf(IUnknown* element) const {
  return element ? graphic_->FigureOf(element) : nullptr;
}

// These two read info_, which is set only while Build runs.
int CGraphicFactoryFup3::LineHeight() const { return info_->tools->GetOperandLineHeight(); }
int CGraphicFactoryFup3::LineWidth() const { return info_->tools->GetOperandLineWidth(); }

// Answers null for a start element other than a pin or a target, for missing tools and for a walk
// that went too deep. graphic_ and info_ are borrowed for the duration of the call and cleared
// before it returns, so one factory can't run two builds at once.
std::unique_ptr<pel::CGraphic> CGraphicFactoryFup3::Build(IUnknown* startElement,
                                                          CGraphicCreationInfo& info) {
  if (!startElement || !info.tools) return nullptr;
  const LONG type = KopTypeOf(startElement);
  if (type != zemFUPConnectElement && type != zemTargetElement) return nullptr;
  auto graphic = std::make_unique<pel::CGraphic>(pel::CElementAccess3::Instance());
  graphic_ = graphic.get();
  info_ = &info;
  info.graphic = graphic_;
  SetCreationInfo(&info);
  shift_ = 0;
  depth_ = 0;
  failed_ = false;
  int y = 0;
  if (type == zemFUPConnectElement) {
    int top = 0;
    CGrFupConnect3* pin = nullptr;
    BuildConnect(QueryAs<IFupConnect>(startElement).Get(), 0, 0, top, pin, false, false);
  } else {
    gaps_.clear();
    extraWidth_ = 0;
    joinPending_ = false;
    joinFirst_ = joinLatest_ = nullptr;
    targetSource_ = false;
    bandDefined_ = bandActive_ = false;
    pendingGap_ = 0;
    extraPin_.Reset();
    extraOperandWidth8_ = 0;
    hasExtraPin_ = false;
    topmost_ = nullptr;
    CGraphicObj* target = BuildTarget(startElement, 0, 0);
    auto* box = dynamic_cast<CGrFupBox3*>(target);
    if (box) box->SetTarget(true);
    const std::vector<ComPtr<IFupConnect>> pins = InputsOf(startElement);
    if (auto* end = dynamic_cast<CGrFupTrue3*>(target)) {
      // Several networks may end here: pin 1, when fed, comes last.
      bandDefined_ = true;
      std::vector<std::size_t> order;
      // With pins 1 to 3 and pin 1 fed, the order is 2, 3, 1. The end figure is aligned anew after
      // each line, so the last one drawn, here pin 1, decides its height.
      const bool firstLast = pins.size() > 1 && IsConnected(pins[0].Get());
      for (std::size_t i = firstLast ? 1 : 0; i < pins.size(); ++i) order.push_back(i);
      if (firstLast) order.push_back(0);
      LONG concrete = 0;
      const ComPtr<IConditionElement> e = QueryAs<IConditionElement>(startElement);
      if (!e || FAILED(e->get_ConcreteType(&concrete))) concrete = 0;
      for (const std::size_t i : order) {
        IFupConnect* pin = pins[i].Get();
        if (!pin || (concrete == zemTargetElementEMPTY && !IsConnected(pin))) continue;
        bandActive_ = true;
        int top = 0;
        CGrFupConnect3* line = nullptr;
        const int result = BuildConnect(pin, end->X(), y, top, line, false, !firstLast);
        // Puts the end's connection point level with the middle of the line: a line at -60 that is
        // 20 high has its middle at -50, so a connection at 0 moves up by 50.
        if (line) end->Offset(0, line->Y() + line->Height() / 2 - end->GetConnectionY(), true);
        gaps_.push_back(pendingGap_);
        pendingGap_ = 0;
        // The next network starts 40 above the highest point of this one.
        y = result - 40;
      }
    } else if (target) {
      LayoutInputs(startElement, target->X(), y, box);
    }
    // Has to run before graphic_ is cleared, since it finds the figures to move through FigureOf.
    AlignNetworks(startElement);
    bandDefined_ = bandActive_ = false;
    pendingGap_ = 0;
  }
  SetCreationInfo(nullptr);
  graphic_ = nullptr;
  info_ = nullptr;
  if (failed_) return nullptr;
  graphic->MoveOrigin(info.originX, info.originY);
  return graphic;
}

CGraphicObj* CGraphicFactoryFup3::BuildTarget(IUnknown* targetElement, int x, int y) {
  extraPin_.Reset();
  hasExtraPin_ = false;
  std::unique_ptr<CGraphicObj> made = CreateFupFigure(targetElement, x, y, *info_, host_);
  auto* assignment = dynamic_cast<CGrFupBox3*>(made.get());
  const std::vector<ComPtr<IFupConnect>> pins = InputsOf(targetElement);
  // A second input that nothing feeds is the assignment's extra pin.
  if (assignment && pins.size() > 1 && pins[1] && !IsConnected(pins[1].Get())) {
    // Remembered so that LayoutInputs, which meets the same pin again, skips it instead of drawing
    // it twice.
    extraPin_ = ElementOf(pins[1].Get());
    hasExtraPin_ = true;
    auto* line = static_cast<CGrFupConnect3*>(Add(
        std::make_unique<CGrFupConnect3>(made->X(), made->Bottom() - 32, extraPin_.Get(), *info_, host_)));
    CGrOperand* operand = nullptr;
    if (const ComPtr<IUnknown> element = OperandElementOf(pins[1].Get())) {
      operand = static_cast<CGrOperand*>(Add(std::make_unique<CGrOperand>(
          0, 0, element.Get(), *info_, host_, pel::kOperandRight, true, false, true)));
      operand->MoveTo(line->X() - operand->Width(), line->Bottom() - operand->Height());
      // Room the feeding line must leave for this operand. A width of 80 gives 112 here and 72 for
      // the join line's offset below.
      extraWidth_ = operand->Width() + 32;
      extraOperandWidth8_ = operand->Width() - 8;
      // Growing by the operand's height and moving up by the same amount keeps the bottom edge in
      // place, so the pin line set 32 above it still fits.
      made->SetSize(made->Width(), made->Height() + operand->Height());
      made->Offset(0, -operand->Height(), true);
    }
    assignment->SetExtraPin(line, operand);
    assignment->SetInputConnect(line, 1);
  }
  return Add(std::move(made));
}

int CGraphicFactoryFup3::LayoutInputs(IUnknown* boxElement, int x, int y, CGrFupBox3* box) {
  const std::vector<ComPtr<IFupConnect>> pins = InputsOf(boxElement);
  const int count = static_cast<int>(pins.size());
  // IsInputShown counts pins from 1, while the box's other pin methods called here take the index
  // from 0.
  auto shown = [&](int index) { return !box || box->IsInputShown(index); };
  // 1. Which pins are fed, and which are fed together with the pin before.
  std::vector<bool> connected(pins.size(), false), bothConnected(pins.size(), false);
  bool previous = false;
  bool first = true;
  for (int i = 0; i < count; ++i) {
    if (!shown(i + 1)) continue;
    connected[i] = IsConnected(pins[i].Get());
    // Compares with the previous shown pin; hidden ones don't count. For pins fed, open, fed the
    // values are true, false, false, so only the third line is lengthened below: the second isn't
    // fed, and an open pin ignores the request.
    bothConnected[i] = first ? connected[i] : connected[i] && previous;
    previous = connected[i];
    first = false;
  }
  // 2. At most one call of a build owns a band.
  const bool ownsBand = !bandDefined_ && count > 1;
  if (ownsBand) bandActive_ = true;
  // Set even when this box has a single pin, so the boxes further back can't claim the band
  // either.
  bandDefined_ = true;
  // 3. From the last pin to the first.
  int runningTop = y;
  int nextY = y;
  int top = y;
  for (int i = count - 1; i >= 0 && !failed_; --i) {
    if (!shown(i + 1)) continue;
    IFupConnect* pin = pins[i].Get();
    if (!pin) continue;
    if (extraPin_ && ElementOf(pin).Get() == extraPin_.Get()) {
      extraPin_.Reset();
      continue;
    }
    int pinY = nextY;
    // A pin name taller than half of line height plus 30 pushes its pin up. With line height 20
    // and a name of 60 that is 60 - 25 = 35. Only this pin is raised, not nextY.
    const int lift = (box ? box->GetInputNameHeight(i) : 0) - (LineHeight() + 30) / 2;
    if (lift > 0) pinY -= lift;
    CGrFupConnect3* line = nullptr;
    const bool lengthen = !ownsBand && !bothConnected[i];
    const int result =
        BuildConnect(pin, x, pinY, top, line, lengthen, ownsBand, box ? box->GetInputOnlinePosition(i) : 0);
    if (box) box->SetInputConnect(line, i);
    if (!ownsBand)
      runningTop = std::min(runningTop, result);
    else if (bandActive_)
      gaps_.push_back(pendingGap_);
    int above = i - 1;
    while (above >= 0 && !shown(above + 1)) --above;
    // top holds the last line's own top, runningTop the top of everything drawn so far. If they
    // are -40 and -120, an open pin above can start at -40 beside the boxes, but a fed one brings
    // boxes of its own and must start at -120.
    if (above >= 0 && connected[above]) top = runningTop;
    if (!ownsBand) nextY = top;
    if (ownsBand && i == 1) bandActive_ = false;
  }
  // 4. The box grows upwards to take its pins.
  if (box && top < box->GetFirstInputY()) {
    // The lower edge stays put: with the first input at 40 and top at -30, the box moves up by 70
    // and gets 70 taller.
    const int grow = box->GetFirstInputY() - top;
    box->Offset(0, -grow, false);
    box->SetSize(box->Width(), box->Height() + grow);
  }
  const int boxTop = box ? box->Y() - box->GetInstanceHeight() : y;
  return std::min(runningTop, boxTop);
}

int CGraphicFactoryFup3::BuildConnect(IFupConnect* pin, int x, int y, int& outTop, CGrFupConnect3*& outPin,
                                      bool lengthen, bool takesGap, LONG online) {
  outPin = nullptr;
  if (!pin || KopTypeOf(pin) != zemFUPConnectElement || failed_) return 0;
  if (++depth_ > kFupMaxDepth) {
    failed_ = true;
    return 0;
  }
  // Undoes the increment on each return below. The exit above needs no such care, because failed_
  // abandons the whole build and Build starts again from 0.
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{depth_};

  // 1.-2. The pin line.
  const bool connected = IsConnected(pin);
  const ComPtr<IUnknown> source = SourceOf(pin);
  const ComPtr<IUnknown> destination = DestinationOf(pin);
  const LONG sourceType = KopTypeOf(source.Get());
  const bool intoTarget = KopTypeOf(destination.Get()) == zemTargetElement;
  // Only a line from a box into a target makes room for the extra pin's operand: it starts
  // extraWidth_ further left and grows by as much, so its right end stays at the pin.
  const bool widen = connected && !bandActive_ && sourceType != zemTargetElement && intoTarget;
  const int lineX = widen ? x - extraWidth_ : x;
  auto made = std::make_unique<CGrFupConnect3>(lineX, y, ElementOf(pin).Get(), *info_, host_);
  if (widen) made->SetSize(made->Width() + extraWidth_, made->Height());
  // Taken before ownership moves into the drawing; the figure itself stays at the same address, so
  // the pointer remains good.
  if (!joinFirst_) joinFirst_ = made.get();
  // Has to happen before the source is placed, since the source box takes its position from the
  // line's left end.
  if (lengthen && connected) {
    const int more = LineWidth() + ((host_ && (host_->GraphicSettings() & pelctl::zem3FupRasterX)) ? 50 : 20);
    made->Offset(-more, 0, true);
    made->SetSize(made->Width() + more, made->Height());
  }
  auto* line = static_cast<CGrFupConnect3*>(Add(std::move(made)));
  outPin = line;

  if (connected) {
    // 3. What feeds the pin.
    CGraphicObj* figure = nullptr;
    bool startsJoin = false;
    if (sourceType == zemTargetElement) {
      targetSource_ = true;
      figure = BuildTarget(source.Get(), 0, y);
      // Only the first of several assignments in a row draws the vertical join. joinPending_ stays
      // set until the walk reaches a box or an operand, whose line becomes the join's other end.
      startsJoin = !joinPending_;
      joinPending_ = true;
    } else if (IsBoxType(sourceType)) {
      targetSource_ = false;
      figure = Add(CreateFupFigure(source.Get(), line->X(), y, *info_, host_));
      if (joinPending_) {
        joinPending_ = false;
        joinLatest_ = line;
      }
    }
    auto* box = dynamic_cast<CGrFupBox3*>(figure);
    if (!figure) return y;
    const int result = LayoutInputs(source.Get(), figure->X(), y, box) - 10;
    if (failed_) return result;
    if (sourceType == zemTargetElement) {
      // An intermediate assignment: below the network's end.
      shift_ += InstanceHeightOf(box) + figure->Height() + 10;
      // shift_ was raised after the inputs were laid out, so the assignment furthest from the end
      // gets the smallest shift. Two assignments of 90 each, instance operand included, land 100
      // and 200 lower.
      figure->Offset(0, shift_, true);
      line->Offset(-40, shift_, true);
      const int width = line->Width() / 2 + extraWidth_;
      line->SetSize(width, line->Height());
      line->Offset(figure->X() - width - line->X(), 0, true);
      if (startsJoin) {
        auto join = std::make_unique<CGrFupVerticalLine3>(figure->X(), y, source.Get(), *info_, host_);
        const int height = (joinFirst_ ? joinFirst_->Y() : 0) - (joinLatest_ ? joinLatest_->Y() : 0);
        join->SetSize(join->Width(), height);
        join->Offset(0, -20, true);
        if (hasExtraPin_) join->Offset(-extraOperandWidth8_, 0, true);
        Add(std::move(join));
      }
      const std::vector<ComPtr<IFupConnect>> inputs = InputsOf(source.Get());
      if (!inputs.empty() && !IsConnected(inputs.front().Get())) figure->Offset(0, 15, true);
    } else {
      // The line keeps its right end and now begins at the box: from 0 to 100 with the box ending
      // at 30, it becomes 70 wide and starts at 30.
      line->SetSize(line->Right() - figure->Right(), line->Height());
      line->Offset(figure->Right() - line->X(), 0, true);
      const auto topOf = [](const CGrFupBox3* b) { return b->Y() - InstanceHeightOf(b); };
      // Tracks the highest box of the current network, its instance operand included, to measure
      // the gap below.
      if (box && (!topmost_ || topOf(box) < topOf(topmost_))) topmost_ = box;
      if (bandActive_) {
        if (takesGap) {
          // The network's height plus 40: a line bottom at 10 and a highest top at -120 give 170.
          // topmost_ is then cleared so that the next network is measured by itself.
          pendingGap_ += line->Bottom() - (topmost_ ? topOf(topmost_) : 0) + 40;
          topmost_ = nullptr;
        }
        joinFirst_ = nullptr;
      }
    }
    // The caller gets two heights: the line's own top here, and the top of everything behind it as
    // the return value.
    outTop = line->Y();
    return result;
  }

  // 4. An operand left of the pin line.
  if (joinPending_) {
    joinPending_ = false;
    joinLatest_ = line;
  }
  const ComPtr<IUnknown> operandElement = OperandElementOf(pin);
  int top = line->Y();
  if (operandElement) {
    auto made = std::make_unique<CGrOperand>(0, 0, operandElement.Get(), *info_, host_, pel::kOperandRight,
                                             true, false, true);
    made->SetOnlinePosition(online, *info_->tools);
    auto* operand = static_cast<CGrOperand*>(Add(std::move(made)));
    // The operand ends where the line begins. Into a target it sits at a fixed 50 above y,
    // otherwise its lower edge matches the line's.
    operand->MoveTo(line->X() - operand->Width(), intoTarget ? y - 50 : line->Bottom() - operand->Height());
    int move = intoTarget ? -20 : line->Height() - operand->TextHeight();
    if (KopTypeOf(destination.Get()) == zemFUPEdgeElementPos) {
      // The condition doesn't change inside the loop, so the line drops by two line heights or not
      // at all. A line of 20 with an operand of 50 and text of 30 moves by -10 + 40 = 30.
      for (int i = 0; i < 2; ++i)
        if (2 * line->Height() < operand->Height()) move += line->Height();
    }
    line->Offset(0, move, true);
    top = std::min(line->Y(), operand->Y());
  }
  outTop = top - 10;
  return top - 10;
}

void CGraphicFactoryFup3::AlignNetworks(IUnknown* target) {
  const std::vector<ComPtr<IFupConnect>> pins = InputsOf(target);
  if (pins.size() <= 1 || gaps_.empty()) return;
  std::size_t from = 1;
  // The first pin stays where it is. A second pin without a source, such as the extra pin, is
  // passed over too.
  if (!SourceOf(pins[1].Get())) from = 2;
  // Gaps are read from the back because LayoutInputs stores them from the last pin to the second:
  // with three fed pins the newest entry belongs to pin 2.
  auto gap = gaps_.rbegin();
  for (std::size_t i = from; i < pins.size() && gap != gaps_.rend(); ++i, ++gap)
    MoveDown(pins[i].Get(), *gap + shift_, 0);
}

// Moves a pin line together with everything that feeds it, so the parts keep their distances. It
// counts its own depth, and a loop in the network ends at the limit instead of exhausting the
// stack.
void CGraphicFactoryFup3::MoveDown(IFupConnect* pin, int amount, int depth) {
  if (!pin || depth > kFupMaxDepth) return;
  if (CGraphicObj* line = FigureOf(ElementOf(pin).Get())) line->Offset(0, amount, true);
  const ComPtr<IUnknown> source = IsConnected(pin) ? SourceOf(pin) : nullptr;
  if (CGraphicObj* box = FigureOf(source.Get())) {
    box->Offset(0, amount, true);
    for (const ComPtr<IFupConnect>& input : InputsOf(source.Get())) MoveDown(input.Get(), amount, depth + 1);
  } else if (CGraphicObj* operand = FigureOf(OperandElementOf(pin).Get())) {
    operand->Offset(0, amount, true);
  }
}

}  // namespace pel3
