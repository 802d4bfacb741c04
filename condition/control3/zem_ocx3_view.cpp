// The control's side of the condition: binding and its events, the graphic
// built from the condition and painted, the selection and what the
// container asks of the drawing (tooltips, elements at a point or in a
// rectangle, cut positions) and the control's text data.
#include <algorithm>

#include "condition/common/control_support.h"
#include "condition/control3/layout/fup_builder3.h"
#include "condition/control3/layout/kop_builder3.h"
#include "condition/control3/zem_ocx3.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"

namespace pelctl {

using tk::com::Bstr;
using tk::com::ComPtr;
using tk::com::Variant;

namespace {

// Null input and an unsupported interface both come back as a null ComPtr, so callers test that
// one result and need no HRESULT.
template <class I>
ComPtr<I> Ask(IUnknown* p) {
  ComPtr<I> out;
  if (p) p->QueryInterface(tk::com::IidOf<I>(), out.PutVoid());
  return out;
}

// Reads a flag through a member pointer. A null operand and a failing getter count as false, and
// the comparison with VARIANT_FALSE lets a flag of 1 count as true as well as the usual -1.
bool IsTrue(IOperand* operand, HRESULT (IOperand::*get)(VARIANT_BOOL*)) {
  VARIANT_BOOL v = VARIANT_FALSE;
  return operand && SUCCEEDED((operand->*get)(&v)) && v != VARIANT_FALSE;
}

// Takes an operand that is a real, editable operand.
void TakeOperand(ComPtr<IOperand> operand, std::vector<ComPtr<IUnknown>>& out) {
  if (IsTrue(operand.Get(), &IOperand::get_IsOperand) && IsTrue(operand.Get(), &IOperand::get_Editable))
    out.emplace_back(static_cast<IUnknown*>(operand.Get()));
}

// Walks one pin collection of a box, whose getter comes in as a member pointer so that inputs and
// outputs of both box interfaces share this code. Connect appears in no parameter and can't be
// deduced, so callers spell out the template arguments.
template <class Box, class Connections, class Connect>
void TakeBoxPins(Box* box, HRESULT (Box::*pins)(Connections**), bool onlyUnconnected,
                 std::vector<ComPtr<IUnknown>>& out) {
  ComPtr<Connections> list;
  LONG count = 0;
  if (!box || FAILED((box->*pins)(&list)) || !list || FAILED(list->get_Count(&count))) return;
  for (LONG i = 1; i <= count; ++i) {
    ComPtr<Connect> pin;
    if (FAILED(list->get_Item(i, &pin)) || !pin) continue;
    if (onlyUnconnected) {
      VARIANT_BOOL connected = VARIANT_FALSE;
      // A pin is dropped on a clear yes; if the query fails, it stays in.
      if (SUCCEEDED(pin->get_IsConnected(&connected)) && connected != VARIANT_FALSE) continue;
    }
    ComPtr<IOperand> operand;
    if (SUCCEEDED(pin->get_Operand(&operand))) TakeOperand(operand, out);
  }
}

template <class I>
void TakeSimple(I* object, HRESULT (I::*get)(IOperand**), std::vector<ComPtr<IUnknown>>& out) {
  ComPtr<IOperand> operand;
  if (object && SUCCEEDED((object->*get)(&operand))) TakeOperand(operand, out);
}

}  // namespace

const pel::IElementAccess& CZemOcx::Elements() const { return pel::CElementAccess3::Instance(); }

std::unique_ptr<pel::CGraphicFactory> MakeGraphicFactory3(LONG language, IZemControl3* control) {
  if (language == zemKOP) return std::make_unique<pel3::CGraphicFactoryKop3>(control);
  if (language == zemFUP) return std::make_unique<pel3::CGraphicFactoryFup3>(control);
  return nullptr;
}

// The catalogue is created on first use and kept. If creation fails, catalogue_ stays null, the
// caller gets null and the next call tries again. The returned pointer is borrowed: no reference
// is added for the caller.
IZemMetaDescription* CZemOcx::MetaDescription() {
  // In-process server, in-process handler, local and remote server.
  constexpr DWORD kAnyServer = 0x17;
  if (!catalogue_)
    CoCreateInstance(CLSID_ZemObjectTypes, nullptr, kAnyServer, IZemMetaDescription::iid,
                     catalogue_.PutVoid());
  return catalogue_.Get();
}

// ---- the condition --------------------------------------------------------------------------

void CZemOcx::Unbind() {
  // The cookie belongs to this condition's connection, so the sink is withdrawn while the
  // reference is still held. With both reset, a second call does nothing.
  if (condition_) pel::UnadviseSink(condition_.Get(), _IConditionEvents3::iid, eventsCookie_);
  eventsCookie_ = 0;
  condition_.Reset();
}

// The old connection is ended first, so the control listens to one condition at a time. Null, or
// an object without ICondition3, leaves it unbound and raises no error.
void CZemOcx::Bind(IUnknown* object) {
  Unbind();
  ComPtr<ICondition3> condition = Ask<ICondition3>(object);
  if (!condition) return;
  condition_ = condition;
  eventsCookie_ =
      pel::AdviseSink(condition_.Get(), _IConditionEvents3::iid, static_cast<_IConditionEvents3*>(this));
}

HRESULT CZemOcx::get_Condition(IUnknown** pVal) {
  if (pVal == nullptr) return Fail("Null pointer assignment!", E_POINTER);
  *pVal = condition_.Get();
  if (*pVal) (*pVal)->AddRef();
  return S_OK;
}

// The order matters: the new condition is bound before its work mode is read, and the selection,
// which holds figures of the old drawing, is emptied before the rebuild is requested.
HRESULT CZemOcx::putref_Condition(IUnknown* newVal) {
  Bind(newVal);
  if (CUserInteractor* interactor = Interactor()) interactor->Selection().Clear();
  ReadOnline();
  return Guarded([&] { RequestUpdate(pel::kUpdateRebuild); });
}

// Counts every mode other than zemEdit as online. Without a condition, or when the mode can't be
// read, online_ keeps its last value.
bool CZemOcx::ReadOnline() {
  WorkModeConstants mode{};
  if (condition_ && SUCCEEDED(condition_->get_WorkMode(&mode))) online_ = mode != zemEdit;
  return online_;
}

HRESULT CZemOcx::ContentChanged() {
  return Guarded([&] { RequestUpdate(pel::kUpdateRebuild); });
}

HRESULT CZemOcx::OnlineStateChanged() {
  if (!condition_) return S_FALSE;
  ReadOnline();
  // Going online redraws where the drawing is; nothing scrolls.
  WorkModeConstants mode{};
  // This test is narrower than online_: in a mode that is neither zemEdit nor zemOnline, online_
  // is true but scrolling stays as it was.
  const bool online = SUCCEEDED(condition_->get_WorkMode(&mode)) && mode == zemOnline;
  const bool keepScroll = autoScroll_;
  if (online) autoScroll_ = false;
  const HRESULT hr = Guarded([&] { RequestUpdate(pel::kUpdateRepaint); });
  // ScrollSelectionIntoView reads autoScroll_, so the flag is down just while the request runs and
  // then gets back the value it had, which may have been false already.
  autoScroll_ = keepScroll;
  return hr;
}

HRESULT CZemOcx::SyntaxCheckFinished() {
  return Guarded([&] { RequestUpdate(pel::kUpdateRebuildAtPaint); });
}

// ---- build and paint ------------------------------------------------------------------------

pel::CDrawSettings CZemOcx::DrawSettings() {
  pel::CDrawSettings s;
  auto colour = [&](DISPID id) { return pel::TranslateOleColor(static_cast<DWORD>(Value(id))); };
  s.foreColor = colour(kDispid3ForeColor);
  s.backColor = colour(kDispid3BackColor);
  s.activeBackColor = colour(dispid3ActiveBackColor);
  s.selectionColor = colour(dispid3SelectionColor);
  s.activatedColor = colour(dispid3ActivatedColor);
  s.errorColor = colour(dispid3ErrorColor);
  s.invalidColor = colour(dispid3InvalidColor);
  s.onlineActiveColor = colour(dispid3OnlineActiveColor);
  s.onlineInactiveColor = colour(dispid3OnlineInactiveColor);
  s.onlineUnknownColor = colour(dispid3OnlineUnknownColor);
  s.onlineStringBackColor = colour(dispid3OnlineStringBackColor);
  // Widths are converted to pixels against the current DrawingDC, which is why BuildGraphic puts
  // its own DC in place before it calls this method.
  s.lineWidth = pel::LineWidthPixels(Site(), Value(dispid3LineWidth), DrawingDC());
  s.lineWidthOnlineActive = pel::LineWidthPixels(Site(), Value(dispid3LineWidthOnlineActive), DrawingDC());
  s.lineWidthOnlineInactive =
      pel::LineWidthPixels(Site(), Value(dispid3LineWidthOnlineInactive), DrawingDC());
  s.lineWidthOnlineUnknown = pel::LineWidthPixels(Site(), Value(dispid3LineWidthOnlineUnknown), DrawingDC());
  s.font = pel::FontSettingsOf(Font(), FontDescriptionOf());
  s.operandCharsPerLine = Value(dispid3OperandCharsPerLine);
  s.operandMaxLines = Value(dispid3OperandMaxLines);
  s.onlineStringMaxChars = Value(dispid3OnlineStringMaxChars);
  s.showSymbols = Value(dispid3ShowSymbols) != VARIANT_FALSE;
  s.lineBreakSigns = lineBreakSigns_;
  s.online = online_;
  s.printing = printing_;
  s.uiActive = uiActive_;
  return s;
}

namespace {

// Updates the tools from the control's settings on its drawing DC, or on a
// screen-like one while it has none.
void UpdateTools(pel::CDrawTools& tools, const pel::CDrawSettings& settings, CDC* dc) {
  if (dc) {
    tools.Update(settings, *dc);
  } else {
    CRecordingDC measure;
    tools.Update(settings, measure);
  }
}

}  // namespace

// Takes the old drawing down before the first early return, so without a condition, a DC or a
// readable language the control ends up with no graphic rather than an outdated one. Otherwise the
// factory builds from the start element, and the interactor then gets the new operand order.
void CZemOcx::BuildGraphic(CDC* dc, std::optional<CPoint> origin) {
  if (strategy_) strategy_->ForgetDropTarget();  // its figure goes with the drawing
  CUserInteractor* const interactor = Interactor();
  if (interactor) {
    // The interactor works on figures of the graphic, so it is told to let go before graphic_ is
    // reset.
    interactor->BeforeRebuild();
    interactor->EndOperandEdit(false);
    interactor->ClearOperands();
  }
  // Emptied before the build and handed to the operand order after it, so no operand of the old
  // drawing remains in that order.
  editableOperands_.clear();
  graphic_.reset();
  if (!condition_ || dc == nullptr) return;
  ConditionConstants language{};
  if (FAILED(condition_->get_Language(&language))) return;
  if (!factory_ || factoryLanguage_ != language) {
    factory_ = MakeGraphicFactory3(language, this);
    factoryLanguage_ = language;
  }
  ComPtr<IConditionElement> start;
  if (factory_ && SUCCEEDED(condition_->get_StartElement(&start)) && start) {
    if (TakeFontChanged()) tools_ = std::make_unique<pel::CDrawTools>();
    // The build DC stands in as DrawingDC while the settings are read and the figures are built.
    // The earlier one is put back afterwards, because this DC belongs to the caller.
    CDC* const previous = DrawingDC();
    SetDrawingDC(dc);
    UpdateTools(*tools_, DrawSettings(), dc);
    pel::CGraphicCreationInfo info;
    info.tools = tools_.get();
    info.dc = dc;
    graphic_ = factory_->Build(start.Get(), info);
    tools_->ReleaseHandles();
    SetDrawingDC(previous);
  }
  if (origin && graphic_) graphic_->MoveOrigin(origin->x, origin->y);
  if (interactor) {
    // FBD drawings meet their operands from the last to the first.
    interactor->OperandOrder().Assign(editableOperands_, language == zemFUP);
    interactor->AfterRebuild(true);
  }
}

void CZemOcx::ScrollSelectionIntoView() {
  // Scrolling is held back while commandsRunning_ is above 0 and while OnlineStateChanged has
  // autoScroll_ switched off.
  if (autoScroll_ && commandsRunning_ == 0 && graphic_ && Interactor())
    ScrollFocusIntoView(Interactor()->GetFocusRect());
}

void CZemOcx::RequestRedraw() {
  Guarded([&] { RequestUpdate(pel::kUpdateRepaint); });
}

void CZemOcx::RepaintDeviceRect(const CRect& rect) {
  if (!IsActive()) return;
  // A windowless control has no window of its own to invalidate, so the container's site is asked.
  // If there is no such site, the call falls through to Invalidate.
  if (const ComPtr<IOleInPlaceSiteWindowless> site =
          IsWindowless() ? WindowlessSite() : ComPtr<IOleInPlaceSiteWindowless>())
    site->InvalidateRect(&rect, FALSE);
  else
    Invalidate(&rect);
}

// The tools are updated here as well as in BuildGraphic, since the DC to paint on can differ from
// the one the graphic was built with. The background goes first and the content over it.
void CZemOcx::Paint(CDC& dc, const CRect& bounds) {
  RegisterWindowDrops();
  if (TakeFontChanged()) tools_ = std::make_unique<pel::CDrawTools>();
  UpdateTools(*tools_, DrawSettings(), &dc);
  // Only a UI-active control shows a selection.
  if (!uiActive_)
    if (CUserInteractor* interactor = Interactor()) interactor->Selection().Clear();
  const int saved = dc.SaveDC();
  pel::PaintControlBackground(dc, *tools_, bounds,
                              {uiActive_, printing_, selectedControl_ != VARIANT_FALSE,
                               Value(dispid3EnableNullSelectionBorder) != VARIANT_FALSE});
  pel::PaintContent(dc, *tools_, bounds, graphic_.get(), UserModeNow());
  // RestoreDC takes the tools' objects out of the DC before their handles are released; a GDI
  // object should not be deleted while it is selected.
  dc.RestoreDC(saved);
  tools_->ReleaseHandles();
}

std::string CZemOcx::DataName() { return pel::DataNameOf(condition_.Get()); }

// Joins the name and the logic text: "C1" with the form "A AND B" gives "C1 : A AND B". If the
// form is empty or can't be had, the name stands alone.
std::string CZemOcx::DataText() {
  std::string text = DataName();
  Bstr form;
  if (condition_ && SUCCEEDED(condition_->GetBoolString(static_cast<StringOptionsConstants>(0), &form)) &&
      !form.Empty())
    text += " : " + form.ToUtf8();
  return text;
}

// ---- what the container asks of the drawing -----------------------------------------------------

HRESULT CZemOcx::get_ToolTipMessage(LONG x, LONG y, BSTR* pVal) {
  if (pVal == nullptr) return Fail("Null pointer assignment!", E_POINTER);
  std::string text;
  if (graphic_)
    if (const pel::CGraphicObj* figure = graphic_->HitTest(CPoint(x, y)))
      text = figure->GetToolTipText(CPoint(x, y));
  // A point without a figure and a figure without text both fall back to the condition's name. If
  // that is empty too, the result is S_FALSE.
  if (text.empty()) {
    Bstr name;
    if (condition_ && SUCCEEDED(condition_->get_Name(&name))) text = name.ToUtf8();
  }
  *pVal = tk::com::Utf8ToBstr(text);
  return text.empty() ? S_FALSE : S_OK;
}

HRESULT CZemOcx::get_ConnectionDistY(LONG* pVal) {
  // The distance goes out multiplied by 10, so 12 becomes 120; without a graphic it is 0.
  return GetValue(pVal, graphic_ ? graphic_->GetConnectionDistY() * 10 : 0);
}

HRESULT CZemOcx::get_VerticalCutNear(LONG nNear, LONG* pVal) { return CutNear(true, nNear, pVal); }
HRESULT CZemOcx::get_HorizontalCutNear(LONG nNear, LONG* pVal) { return CutNear(false, nNear, pVal); }

HRESULT CZemOcx::get_ElementAt(LONG x, LONG y, IUnknown** pElement) {
  if (pElement == nullptr) return Fail("Null pointer assignment!", E_POINTER);
  *pElement = nullptr;
  const pel::CGraphicObj* figure = graphic_ ? graphic_->HitTest(CPoint(x, y)) : nullptr;
  if (!figure || !figure->Element()) return S_FALSE;
  if (FAILED(figure->Element()->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(pElement))))
    return Fail("Unexpected error!", E_UNEXPECTED);
  return S_OK;
}

// Packs the objects into a zero-based array of IUnknown pointers; an empty list becomes an empty
// array, not an error. out is written on success alone, and VariantInit does not free what it
// held, so callers must pass a variant that owns nothing.
HRESULT CZemOcx::UnknownArray(const std::vector<ComPtr<IUnknown>>& items, VARIANT* out) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_UNKNOWN, 0, static_cast<ULONG>(items.size()));
  if (!array) return E_OUTOFMEMORY;
  for (std::size_t i = 0; i < items.size(); ++i) {
    LONG index = static_cast<LONG>(i);
    // COM gives the same pointer for repeated requests for IUnknown on one object, so clients can
    // compare entries by address. SafeArrayPutElement adds its own reference, so this one may end
    // with the loop turn.
    ComPtr<IUnknown> identity = Ask<IUnknown>(items[i].Get());
    if (const HRESULT hr = SafeArrayPutElement(array, &index, identity.Get()); FAILED(hr)) {
      SafeArrayDestroy(array);
      return hr;
    }
  }
  VariantInit(out);
  out->vt = VT_ARRAY | VT_UNKNOWN;
  out->parray = array;
  return S_OK;
}

HRESULT CZemOcx::GetElementsInRect(LONG l, LONG t, LONG r, LONG b, VARIANT* pVal) {
  if (pVal == nullptr) return Fail("Null pointer assignment!", E_POINTER);
  if (!graphic_) return Fail("no graphic.", E_FAIL);
  CRect rc(l, t, r, b);
  // Corners may come in either order: (50, 40, 10, 20) becomes (10, 20, 50, 40). A rectangle of
  // zero width or height is still empty after this and is refused.
  rc.NormalizeRect();
  if (rc.IsRectEmpty()) return Fail("no rectangle.", E_INVALIDARG);
  std::vector<ComPtr<IUnknown>> found;
  for (const auto& figure : graphic_->Figures())
    if (figure->Element() && figure->IsInRect(rc)) found.emplace_back(figure->Element());
  return UnknownArray(found, pVal);
}

// ---- selection -------------------------------------------------------------------------------------

std::vector<ComPtr<IUnknown>> CZemOcx::Selection() const {
  std::vector<ComPtr<IUnknown>> elements;
  if (const CUserInteractor* interactor = Interactor())
    for (const pel::CGraphicObj* figure : interactor->Selection())
      if (figure->Element()) elements.emplace_back(figure->Element());
  return elements;
}

// Takes VT_EMPTY to clear the selection, an id, an object, or an array of variants holding ids and
// objects. The type is compared exactly, so by-reference variants and arrays such as VT_ARRAY |
// VT_I4 are refused. Argument errors are reported before a missing condition or graphic.
HRESULT CZemOcx::SelectElement(VARIANT v) {
  const VARTYPE type = v.vt;
  const bool array = type == (VT_ARRAY | VT_VARIANT);
  if (type != VT_EMPTY && type != VT_I4 && type != VT_UNKNOWN && !array)
    return Fail("Invalid parameter!", E_INVALIDARG);
  if (array && v.parray == nullptr) return Fail("Cannot access array!", E_INVALIDARG);
  if (array && SafeArrayGetDim(v.parray) != 1)
    return Fail("Array has more than one dimension!", E_INVALIDARG);
  if (!condition_) return Fail("Condition not set!", E_FAIL);
  if (!graphic_) return Fail("Graphic not available!", E_FAIL);
  // An entry as the element it names; null when it names none of this
  // condition's elements.
  auto resolve = [&](const VARIANT& entry) -> ComPtr<IUnknown> {
    // An id is looked up in the bound condition itself. An object could come from another
    // condition, so it must pass IsValidConditionElement as well.
    if (entry.vt == VT_I4) {
      ComPtr<IConditionElement> found;
      if (FAILED(condition_->LookUp(entry.lVal, &found))) return nullptr;
      return ComPtr<IUnknown>(found.Get());
    }
    ComPtr<IConditionElement> element = Ask<IConditionElement>(entry.punkVal);
    VARIANT_BOOL valid = VARIANT_FALSE;
    if (!element || FAILED(condition_->IsValidConditionElement(element.Get(), &valid)) ||
        valid == VARIANT_FALSE)
      return nullptr;
    return ComPtr<IUnknown>(element.Get());
  };
  CUserInteractor* const interactor = Interactor();
  if (!interactor) return Fail("Selection not available!", E_FAIL);
  if (type == VT_EMPTY) return interactor->Select(nullptr, false, true, true);
  if (!array) return interactor->Select(resolve(v).Get(), true, false, true);
  // The bounds are read rather than assumed, so an array from 1 to 3 is walked with indexes 1, 2
  // and 3. For an empty array the loop does not run and SelectAll gets an empty list.
  LONG lower = 0, upper = -1;
  if (const HRESULT hr = SafeArrayGetLBound(v.parray, 1, &lower); FAILED(hr))
    return Fail("Cannot get lower array bound!", hr);
  if (const HRESULT hr = SafeArrayGetUBound(v.parray, 1, &upper); FAILED(hr))
    return Fail("Cannot get upper array bound!", hr);
  // Every entry that names an element is selected, in both selection modes.
  std::vector<ComPtr<IUnknown>> elements;
  for (LONG i = lower; i <= upper; ++i) {
    // Fresh for each turn, because SafeArrayGetElement hands out a copy that the receiver owns.
    Variant entry;
    if (FAILED(SafeArrayGetElement(v.parray, &i, &entry))) continue;
    if (entry.vt != VT_I4 && entry.vt != VT_UNKNOWN) continue;
    // Entries of another type were skipped above; one of the right type that names no element goes
    // in as null.
    elements.push_back(resolve(entry));
  }
  return interactor->SelectAll(elements, false);
}

HRESULT CZemOcx::get_SelectedElements(VARIANT* pVal) {
  if (pVal == nullptr) return Fail("Null pointer assignment!", E_POINTER);
  return UnknownArray(Selection(), pVal);
}

HRESULT CZemOcx::get_SelectedOperands(VARIANT* pVal) {
  if (pVal == nullptr) return Fail("Null pointer assignment!", E_POINTER);
  ConditionConstants language{};
  if (!condition_ || FAILED(condition_->get_Language(&language))) language = zemKOP;
  std::vector<ComPtr<IUnknown>> operands;
  for (const ComPtr<IUnknown>& element : Selection()) {
    switch (Elements().TypeOf(element.Get())) {
      case zemOperandElement:
        TakeOperand(Ask<IOperand>(element.Get()), operands);
        break;
      case zemKOPContactElement:
      case zemKOPNegContactElement:
      case zemKOPCompareElement:
      case zemKOPEdgeElementPos:
      case zemFUPAndElement:
      case zemFUPEdgeElementPos:
      case zemFUPCompareElement:
      case zemTargetElement:
      case zemMidlineElement:
        if (language == zemFUP) {
          const ComPtr<IFupBox> box = Ask<IFupBox>(element.Get());
          TakeSimple(box.Get(), &IFupBox::get_Instance, operands);
          // Connected inputs are left out because their value comes from the linked element;
          // outputs are taken whether connected or not.
          TakeBoxPins<IFupBox, IFupConnections, IFupConnect>(box.Get(), &IFupBox::get_Inputs, true, operands);
          TakeBoxPins<IFupBox, IFupConnections, IFupConnect>(box.Get(), &IFupBox::get_Outputs, false,
                                                             operands);
        } else {
          const ComPtr<ISimpleObject> simple = Ask<ISimpleObject>(element.Get());
          TakeSimple(simple.Get(), &ISimpleObject::get_Instance, operands);
          TakeSimple(simple.Get(), &ISimpleObject::get_Operand1, operands);
          TakeSimple(simple.Get(), &ISimpleObject::get_Operand2, operands);
        }
        break;
      case zemFunctionElement: {
        const ComPtr<IKopBox> box = Ask<IKopBox>(element.Get());
        TakeSimple(box.Get(), &IKopBox::get_Instance, operands);
        TakeBoxPins<IKopBox, IKopConnections, IKopConnect>(box.Get(), &IKopBox::get_Inputs, false, operands);
        TakeBoxPins<IKopBox, IKopConnections, IKopConnect>(box.Get(), &IKopBox::get_Outputs, false, operands);
        break;
      }
      default:
        break;
    }
  }
  return UnknownArray(operands, pVal);
}

// VARIANT_TRUE is -1, so a caller passing 1 is refused, while other nonzero values are stored as
// VARIANT_TRUE: 0 gives false, -1 and 5 give true.
HRESULT CZemOcx::SelectControl(VARIANT_BOOL bSelect) {
  if (bSelect == 1) return Fail("Invalid parameter value!", E_INVALIDARG);
  const VARIANT_BOOL value = bSelect == 0 ? VARIANT_FALSE : VARIANT_TRUE;
  if (value == selectedControl_) return S_OK;
  selectedControl_ = value;
  if (CUserInteractor* interactor = Interactor()) {
    // Selecting the control as a whole empties the element selection. Deselecting it picks the
    // default element, unless something is selected already.
    if (value != VARIANT_FALSE)
      interactor->Selection().Clear();
    else if (interactor->SelectionEmpty())
      interactor->SelectDefault(false);
  }
  return Guarded([&] { RequestUpdate(pel::kUpdateRepaint); });
}

}  // namespace pelctl
