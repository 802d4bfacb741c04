/*
 * Builds, places and paints the FBD figures: operand texts, pin lines, boxes, the end mark and the
 * vertical line. A box does nearly all its work in its constructor: it reads the pin descriptions,
 * decides which pins show, measures the names, adds its operator, instance and output operands to
 * the graphic, and then places everything leftwards and upwards from the given point. The lines of
 * its inputs come later through SetInputConnect, and Paint takes the height of each input name
 * from them. Paint also records the name areas that the tooltip lookup searches. The pin readers
 * and pin tests serve LAD boxes too.
 */
#include "condition/control3/layout/fup_figures3.h"

#include <algorithm>

#include "condition/common/graphic.h"
#include "condition/control3/include/zem_ocx3_interfaces.h"
#include "condition/control3/layout/layout_detail.h"
#include "platform/base/codepage.h"
#include "platform/com/bstr.h"

namespace pel3 {

using detail::IsPlainEnd;
using detail::Line;
using detail::QueryAs;
using detail::ToolTipOf;
using tk::com::Bstr;

namespace {

constexpr UINT kFupOperatorFormat = pel::kOperandCentre | pel::kOperandVCentre;
constexpr UINT kFupInstanceFormat = pel::kOperandCentre | pel::kOperandBottom;
constexpr UINT kFupNameFormat = DT_NOPREFIX;

// An operand of a box or pin as its element interface.
template <class I>
ComPtr<IUnknown> OperandOf(I* object, HRESULT (I::*get)(IOperand**)) {
  // The getter is passed in, so one helper serves operator, instance and pin operands. A null
  // object, a failed call and an empty result all give null, which AddFupOperand takes as nothing
  // to draw.
  ComPtr<IOperand> operand;
  if (!object || FAILED((object->*get)(&operand)) || !operand) return nullptr;
  return ElementOf(operand.Get());
}

// Item index (from 1) of a pin list of a box; null when there is none.
ComPtr<IFupConnect> FupPin(IUnknown* box, bool inputs, LONG index) {
  const ComPtr<IFupBox> b = QueryAs<IFupBox>(box);
  ComPtr<IFupConnections> pins;
  ComPtr<IFupConnect> pin;
  // The count must be read before the range test on index, and the chain of conditions keeps that
  // order.
  LONG count = 0;
  if (!b || FAILED(inputs ? b->get_Inputs(&pins) : b->get_Outputs(&pins)) || !pins ||
      FAILED(pins->get_Count(&count)) || index < 1 || index > count || FAILED(pins->get_Item(index, &pin)))
    return nullptr;
  return pin;
}

// Anything that is not an FBD box counts as having no pins, so loops over the result simply do not
// run.
LONG PinCount(IUnknown* box, bool inputs) {
  const ComPtr<IFupBox> b = QueryAs<IFupBox>(box);
  ComPtr<IFupConnections> pins;
  LONG count = 0;
  if (!b || FAILED(inputs ? b->get_Inputs(&pins) : b->get_Outputs(&pins)) || !pins ||
      FAILED(pins->get_Count(&count)))
    return 0;
  return count;
}

CGrOperand* AddFupOperand(IUnknown* operand, int x, int y, UINT format, bool minimumWidth, bool registerIt,
                          CGraphicCreationInfo& info, IKopHost* host, LONG online = 0, int minimumLines = 1) {
  if (!operand || !info.graphic) return nullptr;
  // The graphic takes ownership of the figure; the caller gets a plain pointer for later moves and
  // must not delete it.
  auto figure =
      std::make_unique<CGrOperand>(x, y, operand, info, host, format, minimumWidth, false, registerIt);
  if (info.tools) {
    figure->SetMinimumLines(minimumLines, *info.tools);
    figure->SetOnlinePosition(online, *info.tools);
  }
  return static_cast<CGrOperand*>(info.graphic->Add(std::move(figure)));
}

// The y of an operand's first text line, where pin lines attach.
int OperandConnectionY(const CGrOperand& operand) {
  // The text stands at the bottom of the operand: at y 100, with height 50 and text height 30, the
  // line attaches at 120. The maximum keeps the point from rising above the operand when the text
  // is the taller.
  return operand.Y() + std::max(0, operand.Height() - operand.TextHeight());
}

int InstanceOperandHeight(const CGrFupBox3* box) {
  return box && box->InstanceOperand() ? box->InstanceOperand()->Height() : 0;
}

}  // namespace

LONG detail::OnlineFlagOf(LONG attributes, bool lad) {
  const LONG bits[2][3] = {{zemMetaFupOnlineRight, zemMetaFupOnlineUpRight, zemMetaFupOnlineUpLeft},
                           {zemMetaKopOnlineRight, zemMetaKopOnlineUpRight, zemMetaKopOnlineUpLeft}};
  // The first match wins, in the order right, up right, up left, so a parameter with several of
  // these bits still gets one position.
  for (const LONG bit : bits[lad ? 1 : 0])
    if (attributes & bit) return bit;
  return 0;
}

namespace {

// The descriptions through readers of the object and of one parameter.
template <class ObjectDesc, class ParamDescAt>
std::vector<detail::ParamDesc> ReadParamDescs(IKopHost* host, ObjectDesc objectDesc, ParamDescAt paramDesc) {
  std::vector<detail::ParamDesc> params;
  ZemMetaObjectDesc desc{};
  if (FAILED(objectDesc(&desc))) return params;
  // The object's names are not used, but Bstr takes the strings over so that they are released
  // with it.
  Bstr descName, descIntName;
  descName.Attach(desc.bstrName);
  descIntName.Attach(desc.bstrIntName);
  MnemonicModeConstants mnemonics{};
  ICondition3* condition = host ? host->Condition3() : nullptr;
  const bool english =
      condition && SUCCEEDED(condition->get_MnemonicMode(&mnemonics)) && mnemonics == zemMnemonicEnglish;
  for (LONG i = 0; i < desc.paramCount; ++i) {
    ZemMetaParamDesc p{};
    // A parameter that cannot be read is left out, so the result may be shorter than paramCount
    // and an index into it is not always the description's own index.
    if (FAILED(paramDesc(i, &p))) continue;
    Bstr name, intName, type;
    name.Attach(p.bstrName);
    intName.Attach(p.bstrIntName);
    type.Attach(p.bstrDatatype);
    // With English mnemonics intName is preferred, but an empty one falls back to the ordinary
    // name.
    params.push_back(
        {english && !intName.Empty() ? intName.ToCp1252() : name.ToCp1252(), p.attributes, p.specifier});
  }
  return params;
}

}  // namespace

std::string detail::WrapParamName(std::string name, CDrawTools& tools, IKopHost* host) {
  pel::IOperandHost* operands = host ? host->OperandHost() : nullptr;
  std::string signs = operands ? operands->LineBreakSigns() : std::string();
  // Parameter names may break at an underscore even when the host does not list it as a break
  // sign.
  if (signs.find('_') == std::string::npos) signs += '_';
  // A name of blanks only becomes empty, so it takes no room when the box measures its names.
  if (name.find_first_not_of(' ') == std::string::npos) return std::string();
  // FormatText works on the string in place, within the line length and line count that the tools
  // allow.
  CGrOperand::FormatText(name, tools.GetCharsPerLine(), tools.GetMaxLines(), false, signs);
  return name;
}

detail::PinParams detail::ReadPinParams(IUnknown* element, IKopHost* host, CDrawTools& tools, bool lad) {
  PinParams out;
  // Each direction has its own count, because IsPinShown wants the index within the inputs or
  // within the outputs. In-out parameters count as inputs.
  int counts[2] = {0, 0};  // outputs, inputs
  for (const ParamDesc& p : ParamDescsOf(element, host)) {
    const LONG online = OnlineFlagOf(p.attributes, lad);
    switch (p.specifier) {
      case zemMetaInstance:
        out.instanceOnline = online;
        break;
      case zemMetaInParam:
      case zemMetaInOutParam:
      case zemMetaOutParam: {
        const bool in = p.specifier != zemMetaOutParam;
        PinSide& side = in ? out.in : out.out;
        // The count goes up for hidden pins too, otherwise the pins after a hidden one would be
        // looked up one place too early.
        const bool shown = IsPinShown(counts[in ? 1 : 0]++, element, p.attributes, in, out.hiddenWrong, host);
        side.shown.push_back(shown);
        // The lists shown and online get an entry per parameter, but names only one per visible
        // pin. With three inputs and the second hidden, shown is true, false, true and names holds
        // two texts. Readers of names must therefore step on only at visible pins.
        side.online.push_back(shown ? online : 0);
        if (shown)
          side.names.push_back(WrapParamName(p.name, tools, host));
        else
          out.hidden = true;
        break;
      }
      case zemMetaLineIn:
        out.hasLineIn = true;
        out.lineInName = WrapParamName(p.name, tools, host);
        // Taken from the unwrapped name, so a name of blanks still counts as named although its
        // wrapped text is empty.
        out.lineInNamed = !p.name.empty();
        break;
      case zemMetaLineOut:
        out.lineOutName = WrapParamName(p.name, tools, host);
        break;
      default:
        break;
    }
  }
  return out;
}

std::vector<detail::ParamDesc> detail::ParamDescsOf(IUnknown* element, IKopHost* host) {
  // Reads the descriptions from the element itself; one without the private interface gives an
  // empty list, and then no pin is described.
  const ComPtr<IConditionElementPriv> priv = QueryAs<IConditionElementPriv>(element);
  if (!priv) return {};
  return ReadParamDescs(
      host, [&](ZemMetaObjectDesc* d) { return priv->GetObjectDesc(d); },
      [&](LONG i, ZemMetaParamDesc* d) { return priv->GetParamDesc(i, d); });
}

std::vector<detail::ParamDesc> detail::CatalogueParamsOf(IUnknown* element, IKopHost* host) {
  // Looks the parameters up by the element's concrete type, so they come from the catalogue and
  // not from this one instance.
  IZemMetaDescription* catalogue = host ? host->MetaDescription() : nullptr;
  const ComPtr<IConditionElement> e = QueryAs<IConditionElement>(element);
  LONG type = 0;
  if (!catalogue || !e || FAILED(e->get_ConcreteType(&type))) return {};
  return ReadParamDescs(
      host, [&](ZemMetaObjectDesc* d) { return catalogue->GetObjectTypeInfoByElementId(type, d); },
      [&](LONG i, ZemMetaParamDesc* d) { return catalogue->GetParamInfoByElementId(type, i, d); });
}

// ---- pin tests --------------------------------------------------------------------------------

namespace {

// The pin (item index from 1) of a LAD box's inputs or outputs; null when
// there is none.
ComPtr<IKopConnect> KopBoxPin(IKopBox& box, bool inputs, LONG index) {
  ComPtr<IKopConnections> pins;
  ComPtr<IKopConnect> pin;
  LONG count = 0;
  if (FAILED(inputs ? box.get_Inputs(&pins) : box.get_Outputs(&pins)) || !pins ||
      FAILED(pins->get_Count(&count)) || index < 1 || index > count || FAILED(pins->get_Item(index, &pin)))
    return nullptr;
  return pin;
}

// The used test of one pin of either language: fed by a branch or a box,
// or an operand that is not a placeholder.
template <class Pin>
bool PinInUse(Pin* pin, bool input, bool& connected, bool& correct, IKopHost* host) {
  // Whatever cannot be read counts as used, here and below, so that in doubt a filter by use
  // leaves the pin visible.
  if (!pin) return true;
  if (input) {
    VARIANT_BOOL isConnected = VARIANT_FALSE;
    if (SUCCEEDED(pin->get_IsConnected(&isConnected)) && isConnected != VARIANT_FALSE) {
      // A connected input is settled before its operand is read, so correct keeps the true set by
      // the caller.
      connected = true;
      return true;
    }
  }
  ComPtr<IOperand> operand;
  if (FAILED(pin->get_Operand(&operand)) || !operand) return true;
  VARIANT_BOOL ok = VARIANT_TRUE;
  // Read before the placeholder test, because the caller needs to know of a wrong operand whatever
  // the use test gives.
  if (SUCCEEDED(operand->get_IsCorrect(&ok))) correct = ok != VARIANT_FALSE;
  Bstr absolute;
  if (FAILED(operand->get_Absolute(&absolute))) return true;
  const std::string text = absolute.ToUtf8();
  // A text equal to one of the three placeholders means that nothing was entered. Without a
  // condition object there is nothing to compare with, and the pin counts as used.
  for (auto get : {&ICondition3::get_DefaultBinOpndText, &ICondition3::get_DefaultOpndText,
                   &ICondition3::get_DefaultNotRequiredOpndText})
    if (ICondition3* condition = host ? host->Condition3() : nullptr) {
      Bstr placeholder;
      if (SUCCEEDED((condition->*get)(&placeholder)) && placeholder.ToUtf8() == text) return false;
    }
  return true;
}

}  // namespace

bool IsPinUsed(int index, IUnknown* box, bool input, bool& connected, bool& correct, IKopHost* host) {
  // Both results are set first, because PinInUse writes them only on some of its paths.
  connected = false;
  correct = true;
  // A LAD box numbers its parameter pins from 1; an FBD box's inputs start
  // with the line input.
  if (const ComPtr<IKopBox> lad = QueryAs<IKopBox>(box))
    return PinInUse(KopBoxPin(*lad, input, index + 1).Get(), input, connected, correct, host);
  // For index 0, an FBD input is item 2, since item 1 is the line input, while an FBD output is
  // item 1. In a LAD box index 0 is item 1 on both sides.
  return PinInUse(FupPin(box, input, input ? index + 2 : index + 1).Get(), input, connected, correct, host);
}

bool IsPinShown(int index, IUnknown* box, LONG attributes, bool input, bool& hiddenWrong, IKopHost* host) {
  // Only function elements have their pins filtered; for other elements, and for a mode outside
  // the known range, all pins show.
  if (KopTypeOf(box) != zemFunctionElement) return true;
  const LONG mode = host ? host->ShowRequiredOnly() : 0;
  if (mode < pelctl::zemSRNoParam || mode > pelctl::zemSROnlyUsedAndRequired) return true;
  bool connected = false;
  bool correct = true;
  const bool used = IsPinUsed(index, box, input, connected, correct, host);
  bool shown = false;
  if (mode == pelctl::zemSRNoParam)
    shown = connected;
  else if (mode == pelctl::zemSROnlyUsed)
    shown = used;
  else
    shown = (attributes & zemMetaIsRequired) != 0 || used;
  // The flag is only ever set here, not cleared, so it gathers over all pins of a box. An
  // unconnected input with a wrong operand under zemSRNoParam sets it, and the box then paints its
  // dots in the invalid colour.
  if (!shown && !correct) hiddenWrong = true;
  return shown;
}

// ---- the common part ---------------------------------------------------------------------------

CGrFupFigure3::CGrFupFigure3(IUnknown* element, IKopHost* host, int x, int y)
    : CGrFupObj(element, host, x, y), host_(host) {
  const ComPtr<IConditionElement> e = QueryAs<IConditionElement>(element);
  VARIANT_BOOL valid = VARIANT_TRUE;
  // The figure is marked only when the element answers; a failed call leaves the base class's
  // state.
  if (e && SUCCEEDED(e->get_Valid(&valid))) SetValid(valid != VARIANT_FALSE);
}

void CGrFupFigure3::PrepareDC(const CDrawInfo& info, CDrawTools& tools) {
  CGrFupObj::PrepareDC(info, tools);
  // The invalid pen and colour go on after the base class has prepared the context, so they
  // replace its choice. Online they stay off and do not hide the online state.
  if (tools.IsOnline() || IsValid()) return;
  info.dc->SelectObject(tools.GetPen(pel::kPenInvalid));
  info.dc->SetTextColor(tools.GetInvalidColor());
}

std::string detail::ToolTipOf(IUnknown* element, bool formal) {
  const ComPtr<IConditionElement> e = QueryAs<IConditionElement>(element);
  Bstr text;
  if (!e || FAILED(e->get_ToolTipText(formal ? VARIANT_TRUE : VARIANT_FALSE, &text))) return {};
  return text.ToUtf8();
}

std::string CGrFupFigure3::GetToolTipText(const CPoint&) const { return ToolTipOf(Element(), false); }

// ---- pin line ----------------------------------------------------------------------------------

CGrFupConnect3::CGrFupConnect3(int x, int y, IUnknown* element, CGraphicCreationInfo& info, IKopHost* host)
    : CGrFupFigure3(element, host, x, y) {
  // The given point is the lower right corner of a square one operand line high. With a line
  // height of 20 and the point 200, 100 it spans 180 to 200 by 80 to 100, and the line runs at y
  // 90.
  diameter_ = info.tools ? info.tools->GetOperandLineHeight() : 0;
  x_ = x - diameter_;
  y_ = y - diameter_;
  width_ = height_ = diameter_;
  const ComPtr<IFupConnect> pin = QueryAs<IFupConnect>(element);
  if (!pin) return;
  VARIANT_BOOL inverted = VARIANT_FALSE;
  inverted_ = SUCCEEDED(pin->get_Inverted(&inverted)) && inverted != VARIANT_FALSE;
  // Into a target from a box, except the target's first input: a chevron.
  ComPtr<IFupNavigator> to, from;
  if (FAILED(pin->get_ConnectsTo(&to)) || !to || KopTypeOf(to.Get()) != zemTargetElement) return;
  if (FAILED(pin->get_ConnectsFrom(&from)) || !from) return;
  const ComPtr<IFupConnect> first = FupPin(to.Get(), true, 1);
  // ElementOf brings both pins to the same interface, so that comparing the pointers compares the
  // elements.
  if (first && ElementOf(first.Get()).Get() == ElementOf(element).Get()) return;
  chevron_ = 20;
  // The left edge stays, so the chevrons reach 20 past the given x.
  width_ += 20;
}

void CGrFupConnect3::Paint(const CDrawInfo& info, CDrawTools& tools) {
  CDC& dc = *info.dc;
  const int y = y_ + height_ / 2;
  const int right = Right();
  if (inverted_) {
    const int d = diameter_;
    if (tools.IsOnline()) {
      const LONG state = Host() ? Host()->Elements().OnlineStateOf(Element(), pel::StateOf::self) : -1;
      if (state == 2) dc.SelectObject(tools.GetPen(pel::kPenOnlineActive));
      if (state == 1) dc.SelectObject(tools.GetPen(pel::kPenOnlineInactive));
    }
    // The inversion circle is half a line height wide and ends at the right edge. With a diameter
    // of 20 it covers the last 10, and the line stops where it begins. An inverted pin returns
    // here and gets no chevrons.
    dc.Ellipse(right - d / 2, y - d / 4, right, y + d / 4);
    Line(dc, nullptr, x_, y, right - d / 2, y);
    return;
  }
  Line(dc, nullptr, x_, y, right - chevron_, y);
  if (chevron_ == 0) return;
  // Two chevrons, each 10 deep, fill the last 20 of the width; the line above stops where the
  // first one starts.
  for (const int tip : {right - 10, right}) {
    dc.MoveTo(tip - 10, y - 10);
    dc.LineTo(tip, y);
    dc.LineTo(tip - 10, y + 10);
  }
}

std::string CGrFupConnect3::GetToolTipText(const CPoint&) const { return ToolTipOf(Element(), true); }

// ---- boxes ----------------------------------------------------------------------------------------

CGrFupBox3::CGrFupBox3(Kind kind, int x, int y, IUnknown* element, CGraphicCreationInfo& info, IKopHost* host)
    : CGrFupFigure3(element, host, x, y), kind_(kind) {
  // A box cannot be measured without the drawing tools, so info.tools must be set, unlike for a
  // pin line.
  CDrawTools& tools = *info.tools;
  // Has to come first: the names, the visibility and the online positions used below are filled
  // here.
  ReadPinDescriptions(info.dc, tools);
  inputCount_ = static_cast<int>(PinCount(element, true));
  // One empty slot per input pin, visible or not; SetInputConnect fills them later.
  inputConnects_.assign(static_cast<std::size_t>(std::max(inputCount_, 0)), nullptr);

  // 1. The names.
  auto measure = [&](const std::string& name) {
    return info.dc && !name.empty() ? tools.MeasureText(*info.dc, tk::Cp1252ToUtf8(name)) : CSize(0, 0);
  };
  int inputNameWidth = 0;
  int inputAreaHeight = 0;
  for (const std::string& name : inputNames_) {
    const CSize s = measure(name);
    inputNameWidth = std::max(inputNameWidth, static_cast<int>(s.cx));
    inputAreaHeight += s.cy + 6;
  }
  int outputNameWidth = measure(lineOutName_).cx;
  for (const std::string& name : outputNames_) {
    const CSize s = measure(name);
    outputNameWidth = std::max(outputNameWidth, static_cast<int>(s.cx));
    outputNameHeights_.push_back(s.cy);
  }
  const int lineOutHeight = measure(lineOutName_).cy + 9;

  // 2.-4. Operator, width, instance.
  const ComPtr<IFupBox> box = QueryAs<IFupBox>(element);
  // The position is provisional, as the box's size is not known yet. Registration is put off as
  // well, because its order matters and is settled in step 8.
  operator_ = AddFupOperand(OperandOf(box.Get(), &IFupBox::get_Operator).Get(), x, y, kFupOperatorFormat,
                            false, false, info, host);
  const int operatorWidth = std::max(operator_ ? operator_->Width() : 0, 100);
  // The names of both sides stand next to each other, so their widths add up. With an operator of
  // 60 and names of 70 and 50 the larger value is 140, not the minimum of 100, and the box is 160
  // wide.
  boxWidth_ = std::max(operatorWidth, inputNameWidth + outputNameWidth + 20) + 20;
  instance_ = AddFupOperand(OperandOf(box.Get(), &IFupBox::get_Instance).Get(), x, y, kFupInstanceFormat,
                            true, false, info, host, instanceOnline_);
  if (instance_) {
    boxWidth_ = std::max(boxWidth_, instance_->Width() + 20);
    instanceHeight_ = instance_->Height() + 6;
  } else if (kind_ == Kind::assignment) {
    boxWidth_ = std::max(boxWidth_, tools.GetOperandLineWidth() + 40);
  }

  // 5.-7. Outputs and height.
  int outputAreaHeight = 0;
  LayOutOutputs(info, outputAreaHeight);
  int outputOperandWidth = 0;
  for (const CGrOperand* operand : outputOperands_)
    outputOperandWidth = std::max(outputOperandWidth, operand->Width());
  // The extra 30 is room between the box and its output operands; without operands nothing is
  // reserved.
  if (!outputOperands_.empty()) outputOperandWidth += 30;
  // Inputs and outputs share the same height, so the taller side decides. An operator of 20, two
  // input names of 16 and no outputs give 2 * 22 = 44 against 15, and a height of 20 + 44 + 6 =
  // 70.
  const int pinArea = std::max({lineOutHeight + outputAreaHeight + 6, 0, inputAreaHeight});
  height_ = std::max((operator_ ? operator_->Height() : 0) + pinArea + 6, 40);
  // Room for the row of dots that stands for the hidden pins.
  if (pinsHidden_) height_ += 40;
  width_ = boxWidth_;

  // 8. The keyboard navigator meets the outputs, then the operator and the
  // instance (the input operands register as the factory makes them).
  for (CGrOperand* operand : outputOperands_) operand->RegisterEditable();
  if (operator_) operator_->RegisterEditable();
  if (instance_) instance_->RegisterEditable();

  // 9.-10. Position.
  x_ = x - (boxWidth_ + outputOperandWidth);
  y_ = y - height_;
  if (operator_) operator_->MoveTo(x_ + (boxWidth_ - operator_->Width()) / 2, y_ + 3);
  // The instance stands above the box, outside its height, so whoever stacks figures has to add
  // GetInstanceHeight.
  if (instance_) instance_->MoveTo(x_ + (boxWidth_ - instance_->Width()) / 2, y_ - instance_->Height() - 3);
  // The outputs stack upwards from just above the line-out name, the last pin lowest, in the order
  // LayOutOutputs collected them.
  int bottom = y - lineOutHeight - 6;
  for (std::size_t i = 0; i < outputOperands_.size(); ++i) {
    CGrOperand* operand = outputOperands_[i];
    operand->MoveTo(x_ + boxWidth_ + tools.GetOperandLineHeight(), bottom - operand->Height());
    bottom = operand->Y() - 3;
    outputConnects_[i]->MoveTo(x_ + boxWidth_, OperandConnectionY(*operand));
  }

  // The comparator's title row.
  if (kind_ == Kind::compare) {
    const CRect title = tools.GetBoxTitleRect();
    if (boxWidth_ < title.Width() + 20) {
      boxWidth_ = title.Width() + 20;
      width_ = boxWidth_;
    }
    // The operator goes below the title: with a title 20 high it starts 26 under the top of the
    // box.
    if (operator_) operator_->MoveTo(x_ + boxWidth_ / 2 - operator_->Width() / 2, y_ + title.Height() + 6);
  }

  // The heights of the input names, the line-in pin first.
  std::size_t name = 0;
  // Moves on in the names only at a visible pin and gives 0 for a hidden one, so that the heights
  // end up indexed by pin although the names are not.
  auto nextHeight = [&](bool shown) {
    if (!shown || name >= inputNames_.size()) return 0;
    return static_cast<int>(measure(inputNames_[name++]).cy);
  };
  if (hasLineIn_) inputNameHeights_.push_back(nextHeight(lineInShown_));
  for (const bool shown : inputShown_) inputNameHeights_.push_back(nextHeight(shown));
}

void CGrFupBox3::ReadPinDescriptions(CDC*, CDrawTools& tools) {
  detail::PinParams p = detail::ReadPinParams(Element(), FupHost(), tools, false);
  instanceOnline_ = p.instanceOnline;
  inputShown_ = std::move(p.in.shown);
  outputShown_ = std::move(p.out.shown);
  inputOnline_ = std::move(p.in.online);
  outputOnline_ = std::move(p.out.online);
  inputNames_ = std::move(p.in.names);
  outputNames_ = std::move(p.out.names);
  pinsHidden_ = p.hidden;
  pinHiddenWrong_ = p.hiddenWrong;
  if (p.hasLineIn) {
    hasLineIn_ = lineInShown_ = true;
    // The line input's name goes to the front of the names only. The visibility and online lists
    // do not contain this pin, which is why the lookups by index below subtract one more when
    // hasLineIn_ is set.
    inputNames_.insert(inputNames_.begin(), p.lineInName);
    lineInNamed_ = p.lineInNamed;
  }
  lineOutName_ = p.lineOutName;
}

void CGrFupBox3::LayOutOutputs(CGraphicCreationInfo& info, int& areaHeight) {
  // Copies, because the loop takes names off the end while Paint still needs the full list.
  std::vector<std::string> names = outputNames_;
  std::vector<int> heights = outputNameHeights_;
  for (LONG index = PinCount(Element(), false); index >= 1; --index) {
    const std::size_t described = static_cast<std::size_t>(index - 1);
    // A hidden pin has no name in the list, so it must be skipped before a name is taken off.
    if (described < outputShown_.size() && !outputShown_[described]) continue;
    int nameHeight = 0;
    if (!names.empty()) {
      nameHeight = heights.back();
      names.pop_back();
      heights.pop_back();
    }
    const ComPtr<IFupConnect> pin = FupPin(Element(), false, index);
    const LONG online = described < outputOnline_.size() ? outputOnline_[described] : 0;
    // The operand takes as many lines as its pin's name.
    const int lineHeight = info.tools ? info.tools->GetOperandLineHeight() : 0;
    // A name 40 high at a line height of 20 gives two lines.
    const int lines = lineHeight > 0 ? nameHeight / lineHeight : 1;
    CGrOperand* operand = AddFupOperand(OperandOf(pin.Get(), &IFupConnect::get_Operand).Get(), 0, 0, 0, true,
                                        false, info, FupHost(), online, lines);
    // The operand is added to the graphic here and moved with the box.
    if (!operand) continue;
    areaHeight += operand->Height() + 3;
    // A name taller than its operand's text hangs below it, so the excess is added to keep the
    // names from overlapping.
    if (nameHeight > operand->TextHeight()) areaHeight += nameHeight - operand->TextHeight();
    outputOperands_.push_back(operand);
    auto connect = std::make_unique<CGrFupConnect3>(0, 0, ElementOf(pin.Get()).Get(), info, FupHost());
    // Operand and line are added in pairs, so the same index in both lists means the same pin.
    outputConnects_.push_back(static_cast<CGrFupConnect3*>(info.graphic->Add(std::move(connect))));
  }
}

void CGrFupBox3::MoveParts(int dx, int dy, bool outputs) {
  if (operator_) operator_->Offset(dx, dy, true);
  if (instance_) instance_->Offset(dx, dy, true);
  if (!outputs) return;
  for (CGrOperand* operand : outputOperands_) operand->Offset(dx, dy, true);
  for (CGrFupConnect3* connect : outputConnects_) connect->Offset(dx, dy, true);
}

void CGrFupBox3::MoveTo(int x, int y) { Offset(x - x_, y - y_, true); }

void CGrFupBox3::Offset(int dx, int dy, bool withChildren) {
  if (withChildren) MoveParts(dx, dy, true);
  CGrFupFigure3::Offset(dx, dy, withChildren);
  if (kind_ == Kind::assignment && extraLine_ && extraOperand_) {
    // The height is worked out anew from the box instead of adding dy, so the extra pin stays
    // right below the operator however often the box moves. Its x is not touched here.
    const int y = y_ + (operator_ ? operator_->Height() : 0);
    extraLine_->Offset(0, y - extraLine_->Y(), true);
    extraOperand_->Offset(0, y - extraOperand_->Y(), true);
  }
}

void CGrFupBox3::SetSize(int width, int height) {
  // The parts move by the old size minus the new one, so this must happen before the base class
  // takes the new size. Going from a width of 160 to 200 shifts them 40 to the left; the outputs
  // keep their height.
  if (operator_) operator_->Offset(width_ - width, height_ - height, true);
  if (instance_) instance_->Offset(width_ - width, height_ - height, true);
  for (CGrOperand* operand : outputOperands_) operand->Offset(width_ - width, 0, true);
  for (CGrFupConnect3* connect : outputConnects_) connect->Offset(width_ - width, 0, true);
  CGrFupFigure3::SetSize(width, height);
}

void CGrFupBox3::SetBottomRight(int right, int bottom) { SetSize(right - x_, bottom - y_); }

int CGrFupBox3::GetInstanceHeight() const { return instanceHeight_; }

LONG CGrFupBox3::GetInputOnlinePosition(int index) const {
  // The line input comes first among the pins and has no value of its own.
  const int described = hasLineIn_ ? index - 1 : index;
  return described >= 0 && static_cast<std::size_t>(described) < inputOnline_.size() ? inputOnline_[described]
                                                                                     : 0;
}

void CGrFupBox3::SetInputConnect(CGrFupConnect3* connect, int index) {
  // The index counts from 0 here, and one out of range is ignored.
  if (index >= 0 && static_cast<std::size_t>(index) < inputConnects_.size()) inputConnects_[index] = connect;
}

int CGrFupBox3::GetFirstInputY() const {
  // A named line input needs a row of its own, so the inputs start below the operator; otherwise
  // they may start at the top of the box.
  if (kind_ == Kind::function || kind_ == Kind::assignment)
    return lineInNamed_ && operator_ ? operator_->Bottom() + 3 : y_;
  return y_;
}

bool CGrFupBox3::IsInputShown(int index) const {
  // The index counts from 1 here. With a line input, index 1 is that pin and index 2 the first
  // described one; without it, index 1 is the first described one.
  if (kind_ == Kind::logic) return true;
  int described = index - 1;
  if (hasLineIn_) {
    if (index == 1) return lineInShown_;
    described = index - 2;
  }
  if (described >= 0 && static_cast<std::size_t>(described) < inputShown_.size())
    return inputShown_[described];
  // Pins beyond the descriptions stay hidden, except in an assignment, which may have more inputs
  // than are described.
  return kind_ == Kind::assignment;
}

int CGrFupBox3::GetInputNameHeight(int index) const {
  return index >= 0 && static_cast<std::size_t>(index) < inputNameHeights_.size() ? inputNameHeights_[index]
                                                                                  : 0;
}

void CGrFupBox3::SetExtraPin(CGraphicObj* line, CGrOperand* operand) {
  // Both figures are only referred to, so they must live as long as the box, whose Offset moves
  // them.
  extraLine_ = line;
  extraOperand_ = operand;
}

void CGrFupBox3::Paint(const CDrawInfo& info, CDrawTools& tools) {
  CDC& dc = *info.dc;
  if (!IsSelected()) dc.SelectObject(FillBrush());
  dc.Rectangle(x_, y_, x_ + boxWidth_, y_ + height_);
  // The areas are those of the last painting; until a box is painted, PinAt finds no pin.
  pinAreas_.clear();
  const int lineHeight = tools.GetOperandLineHeight();
  // An input without a line counts as not connected; a box without inputs passes the test.
  const bool allConnected = std::all_of(inputConnects_.begin(), inputConnects_.end(), [](CGrFupConnect3* c) {
    const ComPtr<IFupConnect> pin = c ? QueryAs<IFupConnect>(c->Element()) : nullptr;
    VARIANT_BOOL on = VARIANT_FALSE;
    return pin && SUCCEEDED(pin->get_IsConnected(&on)) && on != VARIANT_FALSE;
  });
  int intermediateShift = 0;
  if (kind_ == Kind::assignment && !target_ && inputCount_ == 1)
    intermediateShift = InstanceOperandHeight(this) + height_ + 10;
  std::size_t name = 0;
  for (int i = 0; i < inputCount_; ++i) {
    if (!IsInputShown(i + 1)) continue;
    // Stepped on before the test for a missing line, so that a visible pin without one still uses
    // up its own name.
    const std::size_t current = name++;
    const CGrFupConnect3* connect = inputConnects_[static_cast<std::size_t>(i)];
    if (!connect || current >= inputNames_.size()) continue;
    const std::string text = tk::Cp1252ToUtf8(inputNames_[current]);
    CRect rc(x_ + 10, connect->Y() + connect->Height() / 2 - lineHeight / 2 - 1, x_ + 10, 0);
    if (kind_ == Kind::assignment && target_ && allConnected) rc = CRect(x_ + 10, y_ + 50, x_ + 10, 0);
    rc.top += intermediateShift;
    // The first call only widens the empty rectangle to the text's size; the second one draws. The
    // final rectangle is also the area that reacts to the mouse.
    dc.DrawText(text, &rc, kFupNameFormat | DT_CALCRECT);
    dc.DrawText(text, &rc, kFupNameFormat | DT_LEFT);
    pinAreas_[connect] = rc;
  }
  const int right = x_ + boxWidth_ - 10;
  for (std::size_t i = 0; i < outputOperands_.size(); ++i) {
    // The operands run from the last pin upwards; the names from the first.
    if (i >= outputNames_.size()) continue;
    // With three names, the operand at index 0 belongs to name 2, the lowest one.
    const std::size_t n = outputNames_.size() - 1 - i;
    const std::string text = tk::Cp1252ToUtf8(outputNames_[n]);
    CRect rc(0, 0, 0, 0);
    dc.DrawText(text, &rc, kFupNameFormat | DT_CALCRECT);
    const int y = OperandConnectionY(*outputOperands_[i]);
    rc = CRect(right - rc.Width(), y, right, y + rc.Height());
    dc.DrawText(text, &rc, kFupNameFormat | DT_RIGHT);
    pinAreas_[outputConnects_[i]] = rc;
  }
  if (!lineOutName_.empty()) {
    const std::string text = tk::Cp1252ToUtf8(lineOutName_);
    CRect rc(0, 0, 0, 0);
    dc.DrawText(text, &rc, kFupNameFormat | DT_CALCRECT);
    // The line-out name moves up by 20 to leave the bottom row to the dots.
    const int bottom = Bottom() - 3 - (pinsHidden_ ? 20 : 0);
    rc = CRect(right - rc.Width(), bottom - rc.Height(), right, bottom);
    dc.DrawText(text, &rc, kFupNameFormat | DT_RIGHT);
  }
  if (pinsHidden_) {
    // Set after the pin names are drawn, so that they keep their own colour.
    if (pinHiddenWrong_) dc.SetTextColor(tools.GetInvalidColor());
    CRect rc(x_, y_, x_ + boxWidth_, Bottom() - 5);
    dc.DrawText("...", &rc, DT_NOPREFIX | DT_SINGLELINE | DT_BOTTOM | DT_CENTER);
  }
  if (kind_ == Kind::compare) {
    const CRect title = tools.GetBoxTitleRect();
    CRect rc(x_ + (width_ - title.Width()) / 2, y_ + 3, 0, 0);
    rc.right = rc.left + title.Width();
    rc.bottom = rc.top + title.Height();
    dc.DrawText("Cmp", &rc, DT_NOPREFIX | DT_SINGLELINE | DT_CENTER);
  }
  // The operator lies inside the rectangle filled above, so it is drawn after it; painted only
  // before, it would be covered.
  if (operator_) operator_->Draw(info, tools);
}

IUnknown* CGrFupBox3::PinAt(const CPoint& pt) const {
  for (const auto& [connect, area] : pinAreas_)
    if (area.PtInRect(pt)) return connect->Element();
  // The result carries no added reference, and null means that the point is on no pin name; the
  // tooltip then is the box's own.
  return nullptr;
}

std::string CGrFupBox3::GetToolTipText(const CPoint& pt) const {
  if (IUnknown* pin = PinAt(pt)) return ToolTipOf(pin, true);
  return CGrFupFigure3::GetToolTipText(pt);
}

// ---- end mark, join line -------------------------------------------------------------------------

CGrFupTrue3::CGrFupTrue3(int x, int y, IUnknown* element, IKopHost* host)
    : CGrFupFigure3(element, host, x, y - 30) {
  // The constructor passes y - 30 to the base, so the given y is the lower edge of the mark and x
  // its left one.
  width_ = 80;
  height_ = 30;
}

void CGrFupTrue3::Paint(const CDrawInfo& info, CDrawTools&) {
  const int y = GetConnectionY();
  Line(*info.dc, nullptr, x_, y, Right(), y);
  // The end stroke stands one unit inside the right edge and reaches 15 to either side of the
  // connection line.
  Line(*info.dc, nullptr, Right() - 1, y - 15, Right() - 1, y + 15);
}

CGrFupVerticalLine3::CGrFupVerticalLine3(int x, int y, IUnknown* element, CGraphicCreationInfo& info,
                                         IKopHost* host)
    : CGrFupFigure3(element, host, x, y) {
  const int d = info.tools ? info.tools->GetOperandLineHeight() : 0;
  x_ = x - d;
  y_ = y - d;
  // Starts as the same square as a pin line, so that both meet when placed at the same point.
  width_ = height_ = d;
}

void CGrFupVerticalLine3::Paint(const CDrawInfo& info, CDrawTools&) {
  const int x = x_ + width_ / 2;
  // Half the width stands for half a text line here, also after the height has grown. At y 80,
  // with width 20 and height 60, the line runs from 90 to 150, from the middle of one pin line to
  // the middle of another.
  Line(*info.dc, nullptr, x, y_ + width_ / 2, x, y_ + height_ + width_ / 2);
}

// ---- by type ----------------------------------------------------------------------------------------

std::unique_ptr<CGraphicObj> CreateFupFigure(IUnknown* any, int x, int y, CGraphicCreationInfo& info,
                                             IKopHost* host) {
  const ComPtr<IUnknown> element = ElementOf(any);
  if (!element) return nullptr;
  using Kind = CGrFupBox3::Kind;
  auto box = [&](Kind kind) { return std::make_unique<CGrFupBox3>(kind, x, y, element.Get(), info, host); };
  switch (KopTypeOf(element.Get())) {
    case zemOperandElement:
      // Such an operand registers itself for the keyboard at once, unlike the parts of a box,
      // which wait for the box's own order.
      return std::make_unique<CGrOperand>(x, y, element.Get(), info, host, pel::kOperandCentre, true, false,
                                          true);
    case zemFUPAndElement:
      return box(Kind::logic);
    case zemFUPEdgeElementPos:
      return box(Kind::edge);
    case zemFUPCompareElement:
      return box(Kind::compare);
    case zemMidlineElement:
      return box(Kind::midline);
    case zemFunctionElement:
      return box(Kind::function);
    case zemFUPConnectElement:
      return std::make_unique<CGrFupConnect3>(x, y, element.Get(), info, host);
    case zemTargetElement:
      // A plain end has nothing to assign and gets the end mark; other targets are drawn as
      // assignment boxes.
      if (IsPlainEnd(element.Get(), host)) return std::make_unique<CGrFupTrue3>(x, y, element.Get(), host);
      return box(Kind::assignment);
    default:
      // Types without an FBD figure give null, so the caller has to test the result.
      return nullptr;
  }
}

}  // namespace pel3
