// The control object as its container sees it: versions, properties with
// their checks, events, persistence, categories and the condition binding.
#include "condition/control2/zem_ocx.h"

#include <algorithm>

#include "condition/common/about_box.h"
#include "condition/common/control_support.h"
#include "condition/common/graphic_obj.h"
#include "platform/base/not_built.h"
#include "platform/com/activation.h"
#include "platform/com/errorinfo.h"
#include "platform/com/safearray.h"
#include "platform/control/class_info.h"
#include "platform/draw/gdi.h"

namespace pellegacy {

using tk::com::Bstr;
using tk::com::ComPtr;
using tk::com::DispCall;
using tk::com::DispMember;
using tk::com::Variant;

namespace {

// In an OLE_COLOR the high bit marks an index into the system colours instead of an RGB value:
// SysColor(13) is 0x8000000D, the highlight colour. Such a value follows the user's colour scheme,
// since it is looked up when it is used.
constexpr OLE_COLOR kSysColor = 0x80000000u;
constexpr OLE_COLOR SysColor(int index) { return kSysColor | static_cast<OLE_COLOR>(index); }
constexpr int kColorWindowText = 8;
constexpr int kColorHighlight = 13;

// The property ids of version 1, which its version record carries together with PropertyName. An
// id added here needs a row in kNames, or PropertyName answers null for it. Condition, DrawOptions
// and InsertionElement have names but are in neither map. The vector is never destroyed, so the
// pointer in the record holds until the process ends.
const std::vector<DISPID>& MapVersion1() {
  static const std::vector<DISPID>& map = *new std::vector<DISPID>{kDispidForeColor,
                                                                   kDispidBackColor,
                                                                   kDispidFillColor,
                                                                   kDispidEnabled,
                                                                   kDispidBorderStyle,
                                                                   kDispidAppearance,
                                                                   kDispidFont,
                                                                   dispidActiveBackColor,
                                                                   dispidSelectionColor,
                                                                   dispidOnlineActiveColor,
                                                                   dispidOnlineInactiveColor,
                                                                   dispidOnlineUnknownColor,
                                                                   dispidActivatedColor,
                                                                   dispidLineWidth,
                                                                   dispidOperandCharsPerLine,
                                                                   dispidOperandMaxLines,
                                                                   dispidZoomFactor,
                                                                   dispidInsertMode,
                                                                   dispidLocked,
                                                                   dispidShowSymbols,
                                                                   dispidOperandsLocked};
  return map;
}

// Starts as a copy of the first map and adds to its end: 21 ids of version 1 and 7 more make 28,
// with the first 21 in the same order. An id added to version 1 therefore appears here too and
// must not be listed twice.
const std::vector<DISPID>& MapVersion2() {
  static const std::vector<DISPID>& map = *[] {
    auto* m = new std::vector<DISPID>(MapVersion1());
    m->insert(m->end(), {dispidGraphicSettings, dispidResetSelectionOnActivate, dispidHandleOperandCursor,
                         dispidEnableDragDrop, dispidEnableMultiselection, dispidEnableNullSelectionBorder,
                         dispidLineBreakSigns});
    return m;
  }();
  return map;
}

struct NamedProperty {
  DISPID id;
  const char* name;
};
// Searched from the top by PropertyName for either version. The names are those the dispatch table
// uses, so a rename has to be made in both places.
constexpr NamedProperty kNames[] = {
    {kDispidBackColor, "BackColor"},
    {kDispidBorderStyle, "BorderStyle"},
    {kDispidFillColor, "FillColor"},
    {kDispidFont, "Font"},
    {kDispidForeColor, "ForeColor"},
    {kDispidEnabled, "Enabled"},
    {kDispidAppearance, "Appearance"},
    {dispidCondition, "Condition"},
    {dispidSelectionColor, "SelectionColor"},
    {dispidOnlineActiveColor, "OnlineActiveColor"},
    {dispidOnlineInactiveColor, "OnlineInactiveColor"},
    {dispidOnlineUnknownColor, "OnlineUnknownColor"},
    {dispidLineWidth, "LineWidth"},
    {dispidOperandCharsPerLine, "OperandCharsPerLine"},
    {dispidOperandMaxLines, "OperandMaxLines"},
    {dispidZoomFactor, "ZoomFactor"},
    {dispidInsertMode, "InsertMode"},
    {dispidDrawOptions, "DrawOptions"},
    {dispidInsertionElement, "InsertionElement"},
    {dispidActiveBackColor, "ActiveBackColor"},
    {dispidLocked, "Locked"},
    {dispidShowSymbols, "ShowSymbols"},
    {dispidOperandsLocked, "OperandsLocked"},
    {dispidActivatedColor, "ActivatedColor"},
    {dispidGraphicSettings, "GraphicSettings"},
    {dispidResetSelectionOnActivate, "ResetSelectionOnActivate"},
    {dispidHandleOperandCursor, "HandleOperandCursor"},
    {dispidEnableDragDrop, "EnableDragDrop"},
    {dispidEnableMultiselection, "EnableMultiselection"},
    {dispidEnableNullSelectionBorder, "EnableNullSelectionBorder"},
    {dispidLineBreakSigns, "LineBreakSigns"},
};

// The PROPCAT_ values are the standard categories of the platform, which are negative; 1, 2 and 3
// are the control's own. MapPropertyToCategory looks here, so a new property that a property
// browser should group needs a row.
constexpr pel::CategoryRow kCategories[] = {
    {kDispidForeColor, PROPCAT_Appearance},
    {kDispidBackColor, PROPCAT_Appearance},
    {kDispidFillColor, PROPCAT_Appearance},
    {kDispidBorderStyle, PROPCAT_Appearance},
    {kDispidAppearance, PROPCAT_Appearance},
    {kDispidEnabled, PROPCAT_Behavior},
    {kDispidFont, PROPCAT_Font},
    {dispidInsertMode, 1},
    {dispidLocked, 1},
    {dispidHandleOperandCursor, 1},
    {dispidEnableDragDrop, 1},
    {dispidEnableMultiselection, 1},
    {dispidActiveBackColor, 2},
    {dispidSelectionColor, 2},
    {dispidOnlineActiveColor, 2},
    {dispidOnlineInactiveColor, 2},
    {dispidOnlineUnknownColor, 2},
    {dispidActivatedColor, 2},
    {dispidLineWidth, 2},
    {dispidZoomFactor, 2},
    {dispidGraphicSettings, 2},
    {dispidResetSelectionOnActivate, 2},
    {dispidEnableNullSelectionBorder, 2},
    {dispidOperandCharsPerLine, 3},
    {dispidOperandMaxLines, 3},
    {dispidShowSymbols, 3},
    {dispidOperandsLocked, 3},
    {dispidLineBreakSigns, 3},
};

// A bool argument as the caller passed it: VARIANT_BOOL, or any integer.
LONG BoolArgument(const VARIANT& v) {
  // A VT_BOOL is read as it stands, so VARIANT_TRUE stays -1, and an integer 1 stays 1, which lets
  // the puts refuse it. Other types are converted in a copy, since ChangeType works in place and
  // the caller's argument is const. What cannot be converted counts as 0, that is false.
  if (v.vt == VT_BOOL) return v.boolVal;
  Variant copy(v);
  if (FAILED(copy.ChangeType(VT_I4))) return 0;
  return copy.lVal;
}

}  // namespace

const std::vector<pel::PageRange>& PresentationPageRanges() {
  static const std::vector<pel::PageRange>& ranges = *new std::vector<pel::PageRange>{
      {pel::kPageZoomFactor, "ZoomFactor", 5, 1000},
      {pel::kPageLineWidth, "LineWidth", 0, 1000},
      {pel::kPageCharsPerLine, "OperandCharsPerLine", 0, 255},
      {pel::kPageMaxLines, "OperandMaxLines", 0, 10},
  };
  return ranges;
}

namespace {

// The numbers the properties accept; the presentation page has narrower
// bounds of its own, and lets 0 to 4 characters per line through.
constexpr LONG kMaxZoomFactor = 10000;
// The upper limit for the line width, and also for the characters per line and the number of
// lines; raising it moves all three.
constexpr LONG kWidthLimit = 1000;
constexpr LONG kFewestCharsPerLine = 5;
// Both bounds belong to the range. For the characters per line, 5 and 1000 pass while 4 and 1001
// are refused.
bool InRange(LONG v, LONG lower, LONG upper) { return v >= lower && v <= upper; }

}  // namespace

// ---- version records, names, categories -------------------------------------------------

const char* PropertyName(DISPID id) {
  for (const auto& n : kNames)
    if (n.id == id) return n.name;
  return nullptr;
}

// The records differ in the version number, class id, default event interface and property map.
// They are made at first use and never destroyed, so the pointer a control holds stays good for
// its whole life. Any version but 1 and 2 gives null, which CreateVersion turns into a failure
// before an object is made.
const pel::ControlVersion* VersionRecord(int version) {
  static const pel::ControlVersion& v1 = *new pel::ControlVersion{
      1, CLSID_ZemOcx, DIID__DIZemOcxEvents, IZemOcx::iid, &MapVersion1(), &PropertyName};
  static const pel::ControlVersion& v2 = *new pel::ControlVersion{
      2, CLSID_ZemOcx2, DIID__DIZemOcxEvents2, IZemOcx::iid, &MapVersion2(), &PropertyName};
  if (version == 1) return &v1;
  if (version == 2) return &v2;
  return nullptr;
}

PROPCAT CategoryOf(DISPID id) { return pel::CategoryIn(kCategories, id); }

std::string CategoryName(PROPCAT category) { return pel::CategoryName(category); }

// ---- creation -------------------------------------------------------------------------------

namespace {

// The font a control makes when it has none: the host's fixed font, always
// 20 points (only face and charset come from the host).
HostFont ControlFont() {
  HostFont font = GetHostDefaultFont(true);
  font.size = 20;
  return font;
}

}  // namespace

// The event points of both versions are built whatever the version; the Fire methods decide which
// of them are used. The interactor is made in the body and not in the list, since its constructor
// already asks the control for its elements and its navigator.
CZemOcx::CZemOcx(int version)
    : CZemOcxBase(VersionRecord(version), ControlFont()),
      version_(version),
      tools_(std::make_unique<pel2::CDrawTools2>()),
      drops_(dropHost_, pel::kCopyFirstEffects),
      dispEvents_(this, DIID__DIZemOcxEvents),
      vtEvents_(this),
      dispEvents2_(this, DIID__DIZemOcxEvents2),
      vtEvents2_(this) {
  SetUserInteractor(std::make_unique<CUserInteractor>(*this));
  backColor_ = SysColor(COLOR_WINDOW);
  foreColor_ = SysColor(kColorWindowText);
  fillColor_ = SysColor(COLOR_WINDOW);
  // Equal to the back colour on purpose: OnAmbientChanged takes equality as the sign that the
  // active colour has not been set apart, and then moves both together.
  activeBackColor_ = backColor_;
  selectionColor_ = SysColor(kColorHighlight);
  onlineActiveColor_ = RGB(0, 195, 0);
  onlineInactiveColor_ = RGB(0, 0, 195);
  onlineUnknownColor_ = RGB(63, 63, 63);
  activatedColor_ = RGB(0, 0, 255);
}

CZemOcx::~CZemOcx() = default;

// The way both versions are made. The out pointer is cleared before anything can fail, and
// exceptions become HRESULTs here because the caller is a COM activation that cannot take them.
HRESULT CZemOcx::CreateVersion(int version, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  // Without a record there is no command strategy: no object.
  if (VersionRecord(version) == nullptr) return E_UNEXPECTED;
  try {
    CZemOcx* object = nullptr;
    const HRESULT hr = tk::com::CreateComObject(&object, version);
    if (FAILED(hr)) return hr;
    // The query takes a reference for the caller, and the Release gives back the one from
    // creation. When the interface is not supported that Release drops the last reference, so a
    // refused request leaves no object behind.
    const HRESULT qi = object->QueryInterface(riid, ppv);
    object->Release();
    return qi;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// The class table needs creators without a version argument, so each version has its own entry.
HRESULT CZemOcx::CreateVersion1(REFIID riid, void** ppv) { return CreateVersion(1, riid, ppv); }
HRESULT CZemOcx::CreateVersion2(REFIID riid, void** ppv) { return CreateVersion(2, riid, ppv); }

// The condition is unbound first, while the control is still whole, so that no event of the
// condition reaches it when the base takes the rest down.
void CZemOcx::FinalRelease() {
  UnbindCondition();
  factory_.reset();
  CZemOcxBase::FinalRelease();
}

const pel::IElementAccess& CZemOcx::Elements() const { return LegacyElementAccess(); }

// Expands to a return statement, so it has to be the last thing a getter does; nothing written
// after it would run.
#define ZEM_GET(out, value) return GetValue((out), (value))

// ---- IZemOcx: stock properties ------------------------------------------------------------

HRESULT CZemOcx::put_BackColor(OLE_COLOR clr) {
  return PutValue(kDispidBackColor, backColor_, clr, kUpdateRepaint);
}
HRESULT CZemOcx::get_BackColor(OLE_COLOR* pclr) { ZEM_GET(pclr, backColor_); }
HRESULT CZemOcx::put_ForeColor(OLE_COLOR clr) {
  return PutValue(kDispidForeColor, foreColor_, clr, kUpdateRepaint);
}
HRESULT CZemOcx::get_ForeColor(OLE_COLOR* pclr) { ZEM_GET(pclr, foreColor_); }
HRESULT CZemOcx::put_FillColor(OLE_COLOR clr) {
  return PutValue(kDispidFillColor, fillColor_, clr, kUpdateRepaint);
}
HRESULT CZemOcx::get_FillColor(OLE_COLOR* pclr) { ZEM_GET(pclr, fillColor_); }
HRESULT CZemOcx::put_Enabled(BOOL vbool) {
  return PutValue<BOOL>(kDispidEnabled, enabled_, vbool, kUpdateRepaint);
}
HRESULT CZemOcx::get_Enabled(BOOL* pbool) { ZEM_GET(pbool, enabled_); }

// Only 0 and 1 are border styles; anything else is refused before the field or the container hears
// of it. The figures are rebuilt and not just repainted after a change.
HRESULT CZemOcx::put_BorderStyle(LONG style) {
  if (style != 0 && style != 1) return Fail("Invalid border style constant!", E_INVALIDARG);
  return PutValue(kDispidBorderStyle, borderStyle_, style, kUpdateRebuild);
}
HRESULT CZemOcx::get_BorderStyle(LONG* pstyle) { ZEM_GET(pstyle, borderStyle_); }

// ReadOnline is called for its side effect, which is to bring online_ up to date with the
// condition's work mode; its answer is dropped. This happens even when the value is then refused.
HRESULT CZemOcx::put_Appearance(LONG appearance) {
  ReadOnline();
  if (appearance != 0 && appearance != 1) return Fail("Invalid appearance constant!", E_INVALIDARG);
  return PutValue(kDispidAppearance, appearance_, appearance, kUpdateRebuild);
}
HRESULT CZemOcx::get_Appearance(LONG* pappearance) { ZEM_GET(pappearance, appearance_); }

// ---- the font -----------------------------------------------------------------------------------

HRESULT CZemOcx::put_Font(IDispatch* pFont) { return PutFont(pFont); }
HRESULT CZemOcx::putref_Font(IDispatch* pFont) { return PutRefFont(pFont); }
HRESULT CZemOcx::get_Font(IDispatch** ppFont) { return GetFont(ppFont); }

// When the dialog fails, the text it gives goes into the control's error object with the same
// HRESULT.
HRESULT CZemOcx::AboutBox() {
  pel::CAboutBox box(pel::CAboutBox::Earlier());
  std::string error;
  const HRESULT hr = box.DoModal(Site(), error);
  return FAILED(hr) ? Fail(error.c_str(), hr) : S_OK;
}

// ---- IZemOcx: the condition ---------------------------------------------------------------

HRESULT CZemOcx::get_Condition(IDispatch** pVal) {
  // The caller receives a reference of its own and has to release it. With no condition bound the
  // answer is null with S_OK and not an error.
  if (pVal == nullptr) return Fail("Null pointer assignment!", E_POINTER);
  *pVal = condition_.Get();
  if (*pVal) (*pVal)->AddRef();
  return S_OK;
}

// The sink is taken off while condition_ still names the object that issued the cookie; after the
// Reset there would be nothing to unadvise. Since both fields end empty, a second call, or a call
// with nothing bound, does no harm.
void CZemOcx::UnbindCondition() {
  if (condition_) pel::UnadviseSink(condition_.Get(), condserver::_IConditionEvents::iid, eventsCookie_);
  eventsCookie_ = 0;
  condition_.Reset();
}

// The old condition goes first in every case. Null, or an object without ICondition, therefore
// leaves the control with no condition, and no error is raised for it. Otherwise the control
// becomes the event sink of the new condition, and the cookie kept here is what UnbindCondition
// needs later.
void CZemOcx::BindCondition(IDispatch* object) {
  UnbindCondition();
  if (object == nullptr) return;
  ComPtr<legacy::ICondition> condition;
  if (FAILED(object->QueryInterface(legacy::ICondition::iid, condition.PutVoid()))) return;
  if (!condition) return;
  condition_ = condition;
  eventsCookie_ = pel::AdviseSink(condition_.Get(), condserver::_IConditionEvents::iid,
                                  static_cast<condserver::_IConditionEvents*>(this));
}

// S_FALSE from RequestEdit means that the container does not allow the change, so the old
// condition stays bound and nothing is announced. Otherwise the order is bind, announce, rebuild:
// whoever reads Condition on the announcement already gets the new one.
HRESULT CZemOcx::putref_Condition(IDispatch* newVal) {
  if (RequestEdit(dispidCondition) == S_FALSE) return S_FALSE;
  BindCondition(newVal);
  Changed(dispidCondition);
  return Guarded([&] { RequestUpdate(kUpdateRebuild); });
}

// Every mode but the edit mode counts as online. When there is no condition, or its mode cannot be
// read, online_ keeps its last value, and that is what is answered.
bool CZemOcx::ReadOnline() {
  LONG mode = legacy::kModeEdit;
  if (condition_ && SUCCEEDED(condition_->get_WorkMode(&mode))) online_ = mode != legacy::kModeEdit;
  return online_;
}

// ---- IZemOcx: display properties -------------------------------------------------------

HRESULT CZemOcx::get_DrawOptions(LONG* pVal) { ZEM_GET(pVal, drawOptions_); }
// 15 is binary 1111, so each mix of the four lowest bits passes, while 16 and negative numbers are
// refused.
HRESULT CZemOcx::put_DrawOptions(LONG newVal) {
  if (newVal < 0 || newVal > 15) return Fail("Invalid draw option requested!", E_INVALIDARG);
  return PutValue(dispidDrawOptions, drawOptions_, newVal, kUpdateRepaint);
}
HRESULT CZemOcx::get_SelectionColor(OLE_COLOR* pVal) { ZEM_GET(pVal, selectionColor_); }
HRESULT CZemOcx::put_SelectionColor(OLE_COLOR v) {
  return PutValue(dispidSelectionColor, selectionColor_, v, kUpdateRepaint);
}
HRESULT CZemOcx::get_OnlineActiveColor(OLE_COLOR* pVal) { ZEM_GET(pVal, onlineActiveColor_); }
HRESULT CZemOcx::put_OnlineActiveColor(OLE_COLOR v) {
  return PutValue(dispidOnlineActiveColor, onlineActiveColor_, v, kUpdateRepaint);
}
HRESULT CZemOcx::get_OnlineInactiveColor(OLE_COLOR* pVal) { ZEM_GET(pVal, onlineInactiveColor_); }
HRESULT CZemOcx::put_OnlineInactiveColor(OLE_COLOR v) {
  return PutValue(dispidOnlineInactiveColor, onlineInactiveColor_, v, kUpdateRepaint);
}
HRESULT CZemOcx::get_OnlineUnknownColor(OLE_COLOR* pVal) { ZEM_GET(pVal, onlineUnknownColor_); }
HRESULT CZemOcx::put_OnlineUnknownColor(OLE_COLOR v) {
  return PutValue(dispidOnlineUnknownColor, onlineUnknownColor_, v, kUpdateRepaint);
}
HRESULT CZemOcx::get_OperandCharsPerLine(LONG* pVal) { ZEM_GET(pVal, operandCharsPerLine_); }
// Zero is refused here, unlike for the number of lines and the line width: the lower bound is 5
// characters.
HRESULT CZemOcx::put_OperandCharsPerLine(LONG v) {
  if (!InRange(v, kFewestCharsPerLine, kWidthLimit)) return Fail("Value out of range!", E_INVALIDARG);
  return PutValue(dispidOperandCharsPerLine, operandCharsPerLine_, v, kUpdateRebuild);
}
HRESULT CZemOcx::get_OperandMaxLines(LONG* pVal) { ZEM_GET(pVal, operandMaxLines_); }
HRESULT CZemOcx::put_OperandMaxLines(LONG v) {
  if (!InRange(v, 0, kWidthLimit)) return Fail("Value out of range!", E_INVALIDARG);
  return PutValue(dispidOperandMaxLines, operandMaxLines_, v, kUpdateRebuild);
}
HRESULT CZemOcx::get_ZoomFactor(LONG* pVal) { ZEM_GET(pVal, zoomFactor_); }
// Accepts 0 to 10000. The device font depends on the zoom and is rescaled only when the put
// answers S_OK; a value out of range, or a change that was not carried out, leaves it alone. The
// rescaling is measured on a device context taken from the site, which is held just for this
// block.
HRESULT CZemOcx::put_ZoomFactor(LONG v) {
  if (!InRange(v, 0, kMaxZoomFactor)) return Fail("Value out of range!", E_INVALIDARG);
  const HRESULT hr = PutValue(dispidZoomFactor, zoomFactor_, v, kUpdateRebuild);
  if (hr == S_OK) {
    SiteDC dc;
    TakeSiteDC(dc);
    RescaleDeviceFont(dc.dc);
  }
  return hr;
}
HRESULT CZemOcx::get_InsertMode(LONG* pVal) { ZEM_GET(pVal, insertMode_); }
// Gives -1 where other puts name a redraw: the mode matters to later commands and input, not to
// what is already drawn.
HRESULT CZemOcx::put_InsertMode(LONG v) {
  if (v != zemAppend && v != zemReplace) return Fail("Invalid insertion mode!", E_INVALIDARG);
  return PutValue(dispidInsertMode, insertMode_, v, -1);
}
// Can be written but not read back: there is no getter, and the dispatch table has just the put.
// No value is refused here.
HRESULT CZemOcx::put_InsertionElement(LONG v) {
  return PutValue(dispidInsertionElement, insertionElement_, v, -1, false);
}
HRESULT CZemOcx::get_ActiveBackColor(OLE_COLOR* pVal) { ZEM_GET(pVal, activeBackColor_); }
HRESULT CZemOcx::put_ActiveBackColor(OLE_COLOR v) {
  return PutValue(dispidActiveBackColor, activeBackColor_, v, kUpdateRepaint);
}
// The field holds TRUE, which is 1, but the caller gets VARIANT_TRUE, which is -1. A container can
// thus hand a value it has read straight back to put_Locked, which refuses 1.
HRESULT CZemOcx::get_Locked(BOOL* pVal) { ZEM_GET(pVal, locked_ ? VARIANT_TRUE : VARIANT_FALSE); }
HRESULT CZemOcx::put_Locked(BOOL v) {
  // A 1 is the BOOL TRUE where a VARIANT_BOOL is meant, and it is refused with an error. Every
  // other value but 0 is stored as TRUE: -1 is kept as 1, and so is 2. put_OperandsLocked has the
  // same rule.
  if (v == 1) return Fail("Invalid value for Locked !", E_INVALIDARG);
  return PutValue<BOOL>(dispidLocked, locked_, v != 0 ? TRUE : FALSE, -1);
}
HRESULT CZemOcx::get_LineWidth(LONG* pVal) { ZEM_GET(pVal, lineWidth_); }
HRESULT CZemOcx::put_LineWidth(LONG v) {
  if (!InRange(v, 0, kWidthLimit)) return Fail("Value out of range!", E_INVALIDARG);
  return PutValue(dispidLineWidth, lineWidth_, v, kUpdateRebuild);
}
// Ten times the distance the graphic gives, so 7 in the graphic is answered as 70. Without a
// graphic the answer is 0 with no error.
HRESULT CZemOcx::get_ConnectionDistY(LONG* pVal) {
  ZEM_GET(pVal, graphic_ ? 10 * graphic_->GetConnectionDistY() : 0);
}
HRESULT CZemOcx::get_ShowSymbols(BOOL* pVal) { ZEM_GET(pVal, showSymbols_); }
HRESULT CZemOcx::put_ShowSymbols(BOOL v) {
  return PutBool(dispidShowSymbols, showSymbols_, static_cast<VARIANT_BOOL>(v),
                 "Invalid value for property ShowSymbols!", kUpdateRebuild);
}
HRESULT CZemOcx::get_OperandsLocked(BOOL* pVal) {
  ZEM_GET(pVal, operandsLocked_ ? VARIANT_TRUE : VARIANT_FALSE);
}
// A put that answers S_OK ends an open operand edit and keeps what was typed, as FinishEditing
// does with a true argument. That goes for unlocking as well as for locking.
HRESULT CZemOcx::put_OperandsLocked(BOOL v) {
  if (v == 1) return Fail("Invalid value for property OperandsLocked !", E_INVALIDARG);
  const HRESULT hr = PutValue<BOOL>(dispidOperandsLocked, operandsLocked_, v != 0 ? TRUE : FALSE, -1);
  if (hr == S_OK && interactor_) interactor_->EndOperandEdit(true);
  return hr;
}

// The position is handed to the graphic as it comes, without a conversion. A figure with an empty
// text of its own also falls back to the condition's name.
HRESULT CZemOcx::get_ToolTipMessage(LONG nPosX, LONG nPosY, BSTR* pVal) {
  if (pVal == nullptr) return Fail("Null pointer assignment!", E_POINTER);
  *pVal = nullptr;
  // The figure's own tooltip; over empty space the condition's name.
  Bstr name;
  if (graphic_) {
    const CPoint at(nPosX, nPosY);
    if (const pel::CGraphicObj* figure = graphic_->FigureAt(at)) name = Bstr(figure->GetToolTipText(at));
  }
  if (name.Empty() && condition_ && FAILED(condition_->get_Name(&name))) name.Reset();
  // With no text at all the caller still gets a string, an empty one, and S_FALSE says that there
  // was nothing to show. In both cases the string belongs to the caller.
  if (name.Empty()) {
    *pVal = SysAllocString(u"");
    return S_FALSE;
  }
  *pVal = name.Detach();
  return S_OK;
}

// ---- IZemOcx: commands, selection, editing ---------------------------------------------

// DoCommand, CanDoCommand and CanDoCommandAt: zem_ocx_commands.cpp.

HRESULT CZemOcx::SelectElement(VARIANT varElement) {
  const VARTYPE vt = varElement.vt;
  if (vt != VT_EMPTY && vt != VT_I4 && vt != VT_DISPATCH && vt != (VT_ARRAY | VT_VARIANT))
    return Fail("Invalid parameter!", E_INVALIDARG);
  // These bounds describe an empty range until the array's own are read. A zero-length array gives
  // the same kind of range, so the loop below does not run for it.
  LONG lower = 0, upper = -1;
  if (vt == (VT_ARRAY | VT_VARIANT)) {
    SAFEARRAY* array = varElement.parray;
    if (array == nullptr) return Fail("Cannot access array!", E_INVALIDARG);
    if (SafeArrayGetDim(array) != 1) return Fail("Array has more than one dimension!", E_INVALIDARG);
    if (HRESULT hr = SafeArrayGetLBound(array, 1, &lower); FAILED(hr))
      return Fail("Cannot get lower array bound!", hr);
    if (HRESULT hr = SafeArrayGetUBound(array, 1, &upper); FAILED(hr))
      return Fail("Cannot get upper array bound!", hr);
  }
  if (!condition_) return Fail("Condition not set!", E_FAIL);
  if (!graphic_) return Fail("Graphic not available!", E_FAIL);
  CUserInteractor* const input = Input();
  if (!input) return Fail("Selection not available!", E_FAIL);
  // An entry as the element it names; null when it names none of this
  // condition's elements.
  auto resolve = [&](const VARIANT& entry) -> ComPtr<IUnknown> {
    // An id is looked up in the bound condition, so what comes back belongs to it. An object comes
    // from outside and could be an element of another condition; it has to offer ICondElement and
    // also be confirmed by IsElementValid.
    ComPtr<legacy::ICondElement> element;
    if (entry.vt == VT_I4) {
      if (FAILED(condition_->GetElementByID(entry.lVal, &element))) return nullptr;
    } else if (entry.pdispVal) {
      entry.pdispVal->QueryInterface(legacy::ICondElement::iid, element.PutVoid());
      VARIANT_BOOL valid = VARIANT_FALSE;
      if (!element || FAILED(condition_->IsElementValid(element.Get(), &valid)) || valid == VARIANT_FALSE)
        return nullptr;
    }
    return ComPtr<IUnknown>(element.Get());
  };
  // S_FALSE stands until a selection call has given its own answer. A failure of Guarded itself
  // goes before that answer at the end.
  HRESULT answer = S_FALSE;
  const HRESULT hr = Guarded([&] {
    if (vt == VT_EMPTY) {
      answer = input->Select(nullptr, false, true, true);
    } else if (vt != (VT_ARRAY | VT_VARIANT)) {
      // An entry that names no element arrives as null, and the answer to it is left to Select.
      answer = input->Select(resolve(varElement).Get(), true, false, true);
    } else {
      // Every entry that names an element is selected, in both selection modes.
      std::vector<ComPtr<IUnknown>> elements;
      for (LONG i = lower; i <= upper; ++i) {
        Variant entry;
        if (FAILED(SafeArrayGetElement(varElement.parray, &i, &entry))) continue;
        // Entries of another type, and entries that cannot be read, are passed over: from 5, "x"
        // and 7 the ids 5 and 7 remain. An id or object that names no element is still added, as
        // null, so SelectAll has to cope with null entries.
        if (entry.vt == VT_I4 || entry.vt == VT_DISPATCH) elements.push_back(resolve(entry));
      }
      answer = input->SelectAll(elements, false);
    }
  });
  return FAILED(hr) ? hr : answer;
}

namespace {

// A VT_ARRAY of VT_DISPATCH from the elements, in their order.
HRESULT DispatchArray(const std::vector<ComPtr<IUnknown>>& items, VARIANT* out) {
  // An empty list gives an array of length 0 and no error, so the caller can loop over the result
  // in any case. Indexes start at 0.
  SAFEARRAY* array = SafeArrayCreateVector(VT_DISPATCH, 0, static_cast<ULONG>(items.size()));
  if (!array) return E_OUTOFMEMORY;
  for (std::size_t i = 0; i < items.size(); ++i) {
    LONG index = static_cast<LONG>(i);
    ComPtr<IDispatch> dispatch;
    // An item without IDispatch leaves a null entry, so the positions in the array stay those of
    // the list. SafeArrayPutElement takes a reference of its own, so the local pointer may let go
    // of its one at the end of each round.
    if (items[i]) items[i]->QueryInterface(IDispatch::iid, dispatch.PutVoid());
    if (const HRESULT hr = SafeArrayPutElement(array, &index, dispatch.Get()); FAILED(hr)) {
      // Destroying the array also releases the entries already put in. The out value is written
      // after the loop, so on failure the caller keeps the empty VARIANT it was given.
      SafeArrayDestroy(array);
      return hr;
    }
  }
  out->vt = VT_ARRAY | VT_DISPATCH;
  out->parray = array;
  return S_OK;
}

// The operand an element shows, taken when it is an editable real operand.
void TakeOperand(const pel::IElementAccess& access, ComPtr<legacy::ICondElement> operand,
                 std::vector<ComPtr<IUnknown>>& out) {
  // Both flags are needed: an operand that is real but not editable is left out of the selected
  // operands, and so is an editable one that is not real.
  if (operand && access.OperandFlagOf(operand.Get(), pel::OperandFlag::real) &&
      access.OperandFlagOf(operand.Get(), pel::OperandFlag::editable))
    out.emplace_back(operand.Get());
}

}  // namespace

// The elements behind the selected figures, in the order of the selection. Figures that stand for
// no element are left out, so the array can be shorter than the selection. An empty selection
// gives an empty array with S_OK; only a control without an interactor fails.
HRESULT CZemOcx::get_SelectedElements(VARIANT* pVal) {
  if (pVal == nullptr) return Fail("Null pointer assignment!", E_POINTER);
  VariantInit(pVal);
  const CUserInteractor* input = Input();
  if (!input) return Fail("Nothing selected.", E_FAIL);
  std::vector<ComPtr<IUnknown>> elements;
  for (const pel::CGraphicObj* figure : input->Selection())
    if (figure->Element()) elements.emplace_back(figure->Element());
  return DispatchArray(elements, pVal);
}

// Goes through the selected figures and collects the operands their elements show. The element
// type decides which interface to ask; types without an operand, and queries or getters that fail,
// add nothing and do not stop the loop.
HRESULT CZemOcx::get_SelectedOperands(VARIANT* pVal) {
  if (pVal == nullptr) return Fail("Null pointer assignment!", E_POINTER);
  VariantInit(pVal);
  const CUserInteractor* input = Input();
  if (!input) return Fail("Nothing selected.", E_FAIL);
  const pel::IElementAccess& access = Elements();
  std::vector<ComPtr<IUnknown>> operands;
  for (const pel::CGraphicObj* figure : input->Selection()) {
    IUnknown* element = figure->Element();
    if (!element) continue;
    ComPtr<legacy::ICondElement> operand;
    // Each interface pointer is declared inside its if statement, so no case label jumps past an
    // initialisation. A break in here leaves the switch alone, and the loop goes on with the next
    // figure.
    switch (access.TypeOf(element)) {
      // The element is the operand itself; it only has to be asked for ICondElement.
      case 1:
        element->QueryInterface(legacy::ICondElement::iid, operand.PutVoid());
        TakeOperand(access, operand, operands);
        break;
      case 2:
      case 3:
        // A query's result is in its pointer after the query's statement.
        if (ComPtr<pel2::ICondContact> contact;
            SUCCEEDED(element->QueryInterface(pel2::ICondContact::iid, contact.PutVoid()))) {
          if (SUCCEEDED(contact->get_ContactOperand(&operand))) TakeOperand(access, operand, operands);
        }
        break;
      // A comparison adds up to two operands, the first input before the second. Either may be
      // missing from the result when it fails the test in TakeOperand.
      case 4:
      case 13:
        if (ComPtr<pel2::ICondOperandList> list;
            SUCCEEDED(element->QueryInterface(pel2::ICondOperandList::iid, list.PutVoid()))) {
          if (SUCCEEDED(list->get_FirstInput(&operand))) TakeOperand(access, operand, operands);
          // Emptied before it is used as an out pointer again, so that the first operand cannot be
          // taken a second time if the getter leaves the pointer untouched.
          operand.Reset();
          if (SUCCEEDED(list->get_SecondInput(&operand))) TakeOperand(access, operand, operands);
        }
        break;
      case 8:
      case 12:
        if (ComPtr<pel2::ICondAssign> assign;
            SUCCEEDED(element->QueryInterface(pel2::ICondAssign::iid, assign.PutVoid()))) {
          if (SUCCEEDED(assign->get_TargetOperand(&operand))) TakeOperand(access, operand, operands);
        }
        break;
      case 14:
      case 15:
        if (ComPtr<pel2::ICondFupConnect> pin;
            SUCCEEDED(element->QueryInterface(pel2::ICondFupConnect::iid, pin.PutVoid()))) {
          VARIANT_BOOL connected = VARIANT_FALSE;
          // A connected pin gets its value from another element, so it has no operand to offer,
          // and the next figure follows. Only an open pin gives its input operand.
          if (SUCCEEDED(pin->get_IsConnected(&connected)) && connected == VARIANT_TRUE) break;
          if (SUCCEEDED(pin->get_InputOperand(&operand))) TakeOperand(access, operand, operands);
        }
        break;
      default:
        break;
    }
  }
  return DispatchArray(operands, pVal);
}

// The window of the operand editor as a number, 0 when the control has no interactor.
HRESULT CZemOcx::get_EditBox(LONG* pVal) {
  const CUserInteractor* input = Input();
  ZEM_GET(pVal, input ? static_cast<LONG>(input->EditorWindow()) : 0);
}
HRESULT CZemOcx::get_GraphicAvailable(BOOL* pVal) { ZEM_GET(pVal, graphic_ ? VARIANT_TRUE : VARIANT_FALSE); }

// S_FALSE tells that the call went well but no edit was started for the selection; a failure code
// tells that the attempt itself failed.
HRESULT CZemOcx::Edit() {
  CUserInteractor* const input = Input();
  if (!input) return Fail("Internal error!", E_FAIL);
  bool editing = false;
  const HRESULT hr = Guarded([&] { editing = input->EditSelection(); });
  if (FAILED(hr)) return hr;
  return editing ? S_OK : S_FALSE;
}

// The base holds the interactor as its general type. The cast gives null when none is set or when
// it is of another class, so the callers test the result before they use it.
CUserInteractor* CZemOcx::Input() const { return dynamic_cast<CUserInteractor*>(UserInteractor()); }

// ---- IZemOcx2 -----------------------------------------------------------------------------------

HRESULT CZemOcx::get_ActivatedColor(OLE_COLOR* pVal) { ZEM_GET(pVal, activatedColor_); }
HRESULT CZemOcx::put_ActivatedColor(OLE_COLOR v) {
  return PutValue(dispidActivatedColor, activatedColor_, v, kUpdateRepaint);
}

HRESULT CZemOcx::get_VerticalCutNear(LONG nNear, LONG* pVal) { return CutNear(true, nNear, pVal); }
HRESULT CZemOcx::get_HorizontalCutNear(LONG nNear, LONG* pVal) { return CutNear(false, nNear, pVal); }

HRESULT CZemOcx::get_GraphicSettings(LONG* pVal) { ZEM_GET(pVal, graphicSettings_); }
HRESULT CZemOcx::put_GraphicSettings(LONG v) {
  return PutValue(dispidGraphicSettings, graphicSettings_, v, kUpdateRebuild);
}
HRESULT CZemOcx::get_ResetSelectionOnActivate(VARIANT_BOOL* pVal) {
  ZEM_GET(pVal, resetSelectionOnActivate_);
}
HRESULT CZemOcx::put_ResetSelectionOnActivate(VARIANT_BOOL v) {
  return PutBool(dispidResetSelectionOnActivate, resetSelectionOnActivate_, v,
                 "Invalid value for property ResetSelectionOnActivate!", -1);
}

// Any value but 0 keeps the typed text. A 1 is not refused here, unlike in the bool properties.
HRESULT CZemOcx::FinishEditing(BOOL bKeepChanges) {
  if (!interactor_) return Fail("Internal error!", E_FAIL);
  return Guarded([&] { interactor_->EndOperandEdit(bKeepChanges != 0); });
}

// The selection mode is checked before the arguments, so with multiselection off even a call with
// wrong numbers gets the multiselection error. eCombine and eState each take 0, 1 or 2 and go on
// to the interactor unchanged, as does the rectangle.
HRESULT CZemOcx::SelectElementsInRect(LONG nLeft, LONG nTop, LONG nRight, LONG nBottom, LONG eCombine,
                                      LONG eState) {
  if (enableMultiselection_ == VARIANT_FALSE)
    return Fail("Only available if multiselection is enabled!", E_FAIL);
  if (eCombine < 0 || eCombine > 2) return Fail("Parameter eCombine is out of range!", E_INVALIDARG);
  if (eState < 0 || eState > 2) return Fail("Parameter eState is out of range!", E_INVALIDARG);
  CUserInteractor* const input = Input();
  if (!input) return E_UNEXPECTED;
  // Stands in until the interactor has answered; a failure of Guarded is reported before it.
  HRESULT answer = E_UNEXPECTED;
  const HRESULT hr = Guarded(
      [&] { answer = input->SelectElementsInRect(CRect(nLeft, nTop, nRight, nBottom), eCombine, eState); });
  return FAILED(hr) ? hr : answer;
}

// Selects the control as a whole instead of its elements, or takes that back. Selecting it unmarks
// the elements. Taking it back selects the default element only if nothing is selected, so an
// existing selection is kept. A 1 is refused as in the bool properties, and any other value but 0
// becomes VARIANT_TRUE.
HRESULT CZemOcx::SelectControl(VARIANT_BOOL bSelect) {
  if (bSelect == 1) return Fail("Invalid parameter value!", E_INVALIDARG);
  const VARIANT_BOOL value = bSelect == 0 ? VARIANT_FALSE : VARIANT_TRUE;
  // Without a change nothing is touched or redrawn, so repeated calls leave the selection alone.
  if (value == selectedControl_) return S_OK;
  selectedControl_ = value;
  return Guarded([&] {
    if (interactor_) {
      if (value != VARIANT_FALSE)
        interactor_->UnmarkSelection();
      else if (interactor_->SelectionEmpty())
        interactor_->SelectDefault(false);
    }
    RequestUpdate(kUpdateRepaint);
  });
}

HRESULT CZemOcx::get_SelectedControl(VARIANT_BOOL* pVal) { ZEM_GET(pVal, selectedControl_); }
HRESULT CZemOcx::get_HandleOperandCursor(VARIANT_BOOL* pVal) { ZEM_GET(pVal, handleOperandCursor_); }
HRESULT CZemOcx::put_HandleOperandCursor(VARIANT_BOOL v) {
  const HRESULT hr = PutBool(dispidHandleOperandCursor, handleOperandCursor_, v,
                             "Invalid value for property HandleOperandCursor!", -1);
  // Switched off: the container's pointer comes back.
  if (hr == S_OK && handleOperandCursor_ == VARIANT_FALSE)
    if (CUserInteractor* const input = Input()) input->ReleaseCursor();
  return hr;
}
HRESULT CZemOcx::get_EnableDragDrop(VARIANT_BOOL* pVal) { ZEM_GET(pVal, enableDragDrop_); }
HRESULT CZemOcx::put_EnableDragDrop(VARIANT_BOOL v) {
  return PutBool(dispidEnableDragDrop, enableDragDrop_, v, "Invalid value for property EnableDragDrop!", -1);
}
HRESULT CZemOcx::get_EnableMultiselection(VARIANT_BOOL* pVal) { ZEM_GET(pVal, enableMultiselection_); }
// The interactor hears of the new mode only after the put has answered S_OK, and it is told the
// stored value and not the argument. If the put was refused or not carried out, field and
// interactor therefore still agree.
HRESULT CZemOcx::put_EnableMultiselection(VARIANT_BOOL v) {
  const HRESULT hr = PutBool(dispidEnableMultiselection, enableMultiselection_, v,
                             "Invalid value for property EnableMultiselection!", kUpdateRebuild);
  if (hr != S_OK) return hr;
  CUserInteractor* const input = Input();
  return input ? Guarded([&] { input->SetMultiSelection(enableMultiselection_ != VARIANT_FALSE); }) : hr;
}
HRESULT CZemOcx::get_EnableNullSelectionBorder(VARIANT_BOOL* pVal) {
  ZEM_GET(pVal, enableNullSelectionBorder_);
}
HRESULT CZemOcx::put_EnableNullSelectionBorder(VARIANT_BOOL v) {
  return PutBool(dispidEnableNullSelectionBorder, enableNullSelectionBorder_, v,
                 "Invalid value for property EnableNullSelectionBorder!", kUpdateRebuild);
}

// The signs are kept as UTF-8 and turned into a new BSTR for each call, which the caller has to
// free.
HRESULT CZemOcx::get_LineBreakSigns(BSTR* pVal) {
  if (pVal == nullptr) return Fail("Null pointer assignment!", E_POINTER);
  *pVal = tk::com::Utf8ToBstr(lineBreakSigns_);
  return S_OK;
}

// The text is converted into a string of the control's own, so the caller keeps its BSTR. No
// redraw is asked for.
HRESULT CZemOcx::put_LineBreakSigns(BSTR newVal) {
  std::string text = tk::com::BstrToUtf8(newVal);
  return PutValue(dispidLineBreakSigns, lineBreakSigns_, std::move(text), -1, false);
}

// Whether an operand is being edited is told by pValOk and not by the HRESULT: with no edit open
// the id is 0, the flag VARIANT_FALSE and the answer still S_OK. The flag is set only when the id
// could really be read.
HRESULT CZemOcx::EditedOperandId(LONG* pValId, VARIANT_BOOL* pValOk) {
  if (pValId == nullptr || pValOk == nullptr) return Fail("Null pointer assignment!", E_POINTER);
  *pValId = 0;
  *pValOk = VARIANT_FALSE;
  const CUserInteractor* input = Input();
  ComPtr<legacy::ICondElement> edited;
  if (input && input->EditedOperand())
    input->EditedOperand()->QueryInterface(legacy::ICondElement::iid, edited.PutVoid());
  if (edited && SUCCEEDED(edited->get_ID(pValId))) *pValOk = VARIANT_TRUE;
  return S_OK;
}

// ---- events -------------------------------------------------------------------------------------------

HRESULT CZemOcx::FireBeginEdit(LONG hwnd) {
  if (!Record()) return E_UNEXPECTED;
  vtEvents_.ForEachSink([&](_IZemOcxEvents* sink) { sink->BeginEdit(hwnd); });
  dispEvents_.FireDispatch(kDispidBeginEdit, {Variant(static_cast<int>(hwnd))});
  if (version_ == 2) {
    vtEvents2_.ForEachSink([&](_IZemOcxEvents2* sink) { sink->BeginEdit(hwnd); });
    dispEvents2_.FireDispatch(kDispidBeginEdit, {Variant(static_cast<int>(hwnd))});
  }
  return S_OK;
}

// This event exists only in the second event interfaces. A version 1 control has nobody to tell
// and answers S_OK, so the interactor need not know the version.
HRESULT CZemOcx::FireRequestTracker(LONG x, LONG y) {
  if (!Record()) return E_UNEXPECTED;
  if (version_ != 2) return S_OK;
  vtEvents2_.ForEachSink([&](_IZemOcxEvents2* sink) { sink->RequestTracker(x, y); });
  dispEvents2_.FireDispatch(kDispidRequestTracker,
                            {Variant(static_cast<int>(x)), Variant(static_cast<int>(y))});
  return S_OK;
}

// This and the next four methods are the condition's events, which arrive through the sink set in
// BindCondition. New content or another language changes the figures themselves, so both ask for a
// rebuild.
HRESULT CZemOcx::ContentChanged() {
  return Guarded([&] { RequestUpdate(kUpdateRebuild); });
}
HRESULT CZemOcx::LanguageChanged() {
  return Guarded([&] { RequestUpdate(kUpdateRebuild); });
}
// Asks for the rebuild at the next paint and not at once, unlike a change of content.
HRESULT CZemOcx::SyntaxCheckFinished() {
  return Guarded([&] { RequestUpdate(kUpdateRebuildAtPaint); });
}
// The condition's problem reports are accepted and not used.
HRESULT CZemOcx::ReportProblem(LONG) { return S_OK; }

// A mode that cannot be read becomes 0, which is not the edit mode, so the control then counts as
// online. ReadOnline differs here: it keeps the last known state.
HRESULT CZemOcx::OnlineStateChanged() {
  if (!condition_) return S_FALSE;
  LONG mode = legacy::kModeEdit;
  if (FAILED(condition_->get_WorkMode(&mode))) mode = 0;
  online_ = mode != legacy::kModeEdit;
  return Guarded([&] {
    if (mode == legacy::kModeOnline) {
      // Automatic scrolling is off just while this request runs, so that the change to online mode
      // does not move the view. Outside of this it is on again.
      autoScroll_ = false;
      RequestUpdate(kUpdateRepaint);
      autoScroll_ = true;
    } else {
      RequestUpdate(kUpdateRepaint);
    }
  });
}

// ---- categories, pages, class info, safety ---------------------------------------------------

HRESULT CZemOcx::MapPropertyToCategory(DISPID dispid, PROPCAT* ppropcat) {
  // Category 0 means that the property has none. It is written to the out value as well, but the
  // call then answers E_FAIL.
  if (ppropcat == nullptr) return E_POINTER;
  *ppropcat = CategoryOf(dispid);
  return *ppropcat != 0 ? S_OK : E_FAIL;
}

HRESULT CZemOcx::GetCategoryName(PROPCAT propcat, LCID, BSTR* pbstrName) {
  return pel::CategoryNameAnswer(propcat, pbstrName);
}

// The first two pages are served by this module's own class table, the other two are the
// platform's stock pages for colours and fonts.
HRESULT CZemOcx::GetPages(CAUUID* pPages) {
  static constexpr GUID kPages[] = {CLSID_Z9ZEMOCXPPG, CLSID_Z9ZEMOCXPPG2, CLSID_StockColorPage,
                                    CLSID_StockFontPage};
  return tk::com::NamePropertyPages(pPages, kPages);
}

namespace {

// The types of the control's type library that its classes name.
struct ZemTypes {
  using T = tk::control::TypeDescription;
  // The two coclass entries below hold pointers to these members. The interfaces therefore stand
  // before them, and an object of this type must stay where it was made, since a copy would point
  // into the first one.
  T iZemOcx{IZemOcx::iid, TKIND_DISPATCH, "IZemOcx", 1, 0, {}};
  T iZemOcx2{IZemOcx2::iid, TKIND_DISPATCH, "IZemOcx2", 1, 0, {}};
  T dEvents{DIID__DIZemOcxEvents, TKIND_DISPATCH, "_DIZemOcxEvents", 1, 0, {}};
  T vEvents{_IZemOcxEvents::iid, TKIND_INTERFACE, "_IZemOcxEvents", 1, 0, {}};
  T dEvents2{DIID__DIZemOcxEvents2, TKIND_DISPATCH, "_DIZemOcxEvents2", 1, 0, {}};
  T vEvents2{_IZemOcxEvents2::iid, TKIND_INTERFACE, "_IZemOcxEvents2", 1, 0, {}};
  T zemOcx{CLSID_ZemOcx, TKIND_COCLASS, "ZemOcx", 1, 0,
           {{&iZemOcx, IMPLTYPEFLAG_FDEFAULT},
            {&dEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
            {&vEvents, IMPLTYPEFLAG_FSOURCE}}};
  // Version 2 still names the interfaces and events of version 1, but without the default flag.
  // One incoming and one source interface carry that flag, and a container connects to those when
  // it does not ask for others.
  T zemOcx2{CLSID_ZemOcx2, TKIND_COCLASS, "ZemOcx2", 1, 0,
            {{&iZemOcx2, IMPLTYPEFLAG_FDEFAULT},
             {&iZemOcx, 0},
             {&dEvents2, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
             {&vEvents2, IMPLTYPEFLAG_FSOURCE},
             {&dEvents, IMPLTYPEFLAG_FSOURCE},
             {&vEvents, IMPLTYPEFLAG_FSOURCE}}};
};

// Made once, under the lock of the first use, and kept for the process:
// the type information objects refer to it.
const ZemTypes& Types() {
  static const ZemTypes& types = *new ZemTypes;
  return types;
}

}  // namespace

// The class description is chosen by the version of the object, so one class reports itself as
// ZemOcx or as ZemOcx2.
HRESULT CZemOcx::GetClassInfo(ITypeInfo** ppTI) {
  if (ppTI == nullptr) return E_POINTER;
  *ppTI = nullptr;
  if (!Record()) return E_UNEXPECTED;
  try {
    const ZemTypes& types = Types();
    return tk::control::CreateTypeInfo(version_ == 1 ? types.zemOcx : types.zemOcx2, ppTI);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// Only the default event interface can be asked for: a version 2 control gives
// DIID__DIZemOcxEvents2, and any other kind of GUID is refused with E_FAIL.
HRESULT CZemOcx::GetGUID(DWORD dwGuidKind, GUID* pGUID) {
  if (pGUID == nullptr) return E_POINTER;
  if (!Record()) return E_UNEXPECTED;
  if (dwGuidKind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_FAIL;
  *pGUID = Record()->defaultSource;
  return S_OK;
}

// Reports that no option is supported or enabled. The query only finds out whether the interface
// exists at all; the probe releases it again, and a failed query is passed on.
HRESULT CZemOcx::GetInterfaceSafetyOptions(REFIID riid, DWORD* supported, DWORD* enabled) {
  if (supported == nullptr || enabled == nullptr) return E_POINTER;
  *supported = 0;
  *enabled = 0;
  ComPtr<IUnknown> probe;
  const HRESULT hr = QueryInterface(riid, probe.PutVoid());
  return FAILED(hr) ? hr : S_OK;
}

// In step with the answer above: as no option is supported, a mask that names any is refused, and
// only an empty mask succeeds, since it asks for nothing.
HRESULT CZemOcx::SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD) {
  ComPtr<IUnknown> probe;
  if (FAILED(QueryInterface(riid, probe.PutVoid()))) return E_NOINTERFACE;
  return mask != 0 ? E_FAIL : S_OK;
}

// ---- connection points, ambient changes ------------------------------------------------------

HRESULT CZemOcx::EnumConnectionPoints(IEnumConnectionPoints** out) {
  return tk::com::EnumConnectionPointsOf(
      {&NotifyPoint(), &dispEvents_, &vtEvents_, &dispEvents2_, &vtEvents2_}, out);
}

HRESULT CZemOcx::FindConnectionPoint(REFIID riid, IConnectionPoint** out) {
  return tk::com::FindConnectionPointIn(
      {&NotifyPoint(), &dispEvents_, &vtEvents_, &dispEvents2_, &vtEvents2_}, riid, out);
}

// Reacts to the container's two ambient colours and to nothing else, and ignores a value that is
// not a VT_I4. The new colour goes through the ordinary put, so it is treated like a colour the
// container has set itself.
HRESULT CZemOcx::OnAmbientPropertyChange(DISPID id) {
  if (id != DISPID_AMBIENT_BACKCOLOR && id != DISPID_AMBIENT_FORECOLOR) return S_OK;
  const Variant colour = Ambient(id);
  if (colour.Type() != VT_I4) return S_OK;
  // Drawing handles made for the old colours are dropped before the new one is set, so that the
  // repaint below makes them afresh.
  tools_->ReleaseHandles();
  if (id == DISPID_AMBIENT_BACKCOLOR)
    put_BackColor(static_cast<OLE_COLOR>(colour.lVal));
  else
    put_ForeColor(static_cast<OLE_COLOR>(colour.lVal));
  return Guarded([&] { RequestUpdate(kUpdateRepaint); });
}

void CZemOcx::OnAmbientChanged(DISPID id) {
  // The first site gives the colours (the ambient font is read, not used).
  if (id != DISPID_UNKNOWN_AMBIENT || Site() == nullptr) return;
  // The active colour is compared before backColor_ is overwritten; afterwards the comparison
  // would say nothing. If both still hold the window colour, both take the ambient one; if the
  // active colour was set to red, it stays red. The fields are written directly, without the
  // checks and announcements of the puts.
  if (const Variant v = Ambient(DISPID_AMBIENT_BACKCOLOR); v.Type() == VT_I4) {
    if (activeBackColor_ == backColor_) activeBackColor_ = static_cast<OLE_COLOR>(v.lVal);
    backColor_ = static_cast<OLE_COLOR>(v.lVal);
  }
  if (const Variant v = Ambient(DISPID_AMBIENT_FORECOLOR); v.Type() == VT_I4)
    foreColor_ = static_cast<OLE_COLOR>(v.lVal);
}

// Only a windowless control hands out its drop target, since the container then receives the drops
// on its behalf. The caller gets a counted reference and has to release it.
HRESULT CZemOcx::GetDropTarget(IDropTarget** target) {
  if (target == nullptr) return Fail("Null pointer assignment!", E_POINTER, IDropTarget::iid);
  *target = nullptr;
  if (!IsWindowless()) return Fail("Control must be instanciated windowless!", E_FAIL, IDropTarget::iid);
  AddRef();
  *target = static_cast<IDropTarget*>(this);
  return S_OK;
}

// ---- the dispatch table ---------------------------------------------------------------------------

namespace {

using Member = DispMember<CZemOcx>;

// Every number leaves as a signed integer, colours included. The system colour 0x80000008 arrives
// as -2147483640 with the same bits, and NumPut casts it back to the same OLE_COLOR.
template <class T>
Member NumGet(const char* name, DISPID id, HRESULT (CZemOcx::*get)(T*)) {
  return {name, id, DISPATCH_PROPERTYGET, {}, [get](CZemOcx& self, DispCall& call) {
            T v{};
            const HRESULT hr = (self.*get)(&v);
            if (SUCCEEDED(hr)) call.result = Variant(static_cast<int>(v));
            return hr;
          }};
}

template <class T>
Member NumPut(const char* name, DISPID id, HRESULT (CZemOcx::*put)(T)) {
  return {name, id, DISPATCH_PROPERTYPUT, {VT_I4}, [put](CZemOcx& self, DispCall& call) {
            return (self.*put)(static_cast<T>(call.args[0].lVal));
          }};
}

// The result is a true bool variant whether the getter answers 1 or -1, so a script sees one and
// the same True for all of them.
template <class T>
Member BoolGet(const char* name, DISPID id, HRESULT (CZemOcx::*get)(T*)) {
  return {name, id, DISPATCH_PROPERTYGET, {}, [get](CZemOcx& self, DispCall& call) {
            T v{};
            const HRESULT hr = (self.*get)(&v);
            if (SUCCEEDED(hr)) call.result = Variant(v != 0);
            return hr;
          }};
}

// Bool puts take the value as passed, so that the BOOL TRUE (1) can be told
// from VARIANT_TRUE.
template <class T>
Member BoolPut(const char* name, DISPID id, HRESULT (CZemOcx::*put)(T)) {
  return {name, id, DISPATCH_PROPERTYPUT, {VT_VARIANT}, [put](CZemOcx& self, DispCall& call) {
            return (self.*put)(static_cast<T>(BoolArgument(call.args[0])));
          }};
}

// Takes over the string whatever the result, so it is freed on failure as well. S_FALSE counts as
// success: a tooltip with nothing to show reaches the script as an empty string.
HRESULT BstrResult(DispCall& call, HRESULT hr, BSTR text) {
  Bstr owned;
  owned.Attach(text);
  if (SUCCEEDED(hr)) call.result = Variant(owned);
  return hr;
}

}  // namespace

// One table for both versions, made at first use and never destroyed. A property has one entry for
// reading and one for writing under the same id, told apart by their flags. The argument types
// listed with an entry are what its function relies on when it reads a member such as lVal without
// a test of its own.
const std::vector<DispMember<CZemOcx>>& CZemOcx::DispatchMembers() {
  static const std::vector<Member>& table = *[] {
    auto* t = new std::vector<Member>;
    auto pair = [t](Member get, Member put) {
      t->push_back(std::move(get));
      t->push_back(std::move(put));
    };
    pair(NumGet("BackColor", kDispidBackColor, &CZemOcx::get_BackColor),
         NumPut("BackColor", kDispidBackColor, &CZemOcx::put_BackColor));
    pair(NumGet("BorderStyle", kDispidBorderStyle, &CZemOcx::get_BorderStyle),
         NumPut("BorderStyle", kDispidBorderStyle, &CZemOcx::put_BorderStyle));
    pair(NumGet("ForeColor", kDispidForeColor, &CZemOcx::get_ForeColor),
         NumPut("ForeColor", kDispidForeColor, &CZemOcx::put_ForeColor));
    pair(BoolGet("Enabled", kDispidEnabled, &CZemOcx::get_Enabled),
         BoolPut("Enabled", kDispidEnabled, &CZemOcx::put_Enabled));
    pair(NumGet("Appearance", kDispidAppearance, &CZemOcx::get_Appearance),
         NumPut("Appearance", kDispidAppearance, &CZemOcx::put_Appearance));
    pair(NumGet("FillColor", kDispidFillColor, &CZemOcx::get_FillColor),
         NumPut("FillColor", kDispidFillColor, &CZemOcx::put_FillColor));
    // The font entries come from the base, like the font methods they lead to.
    AddFontMembers(*t);
    t->push_back({"AboutBox", kDispidAboutBox, DISPATCH_METHOD, {}, [](CZemOcx& self, DispCall&) {
                    return self.AboutBox();
                  }});
    t->push_back({"Condition", dispidCondition, DISPATCH_PROPERTYGET, {}, [](CZemOcx& self, DispCall& call) {
                    IDispatch* condition = nullptr;
                    const HRESULT hr = self.get_Condition(&condition);
                    if (SUCCEEDED(hr)) call.result = Variant(condition);
                    // The result holds a reference of its own by now, so the one from
                    // get_Condition is given back. Without this the condition would outlive the
                    // control.
                    if (condition) condition->Release();
                    return hr;
                  }});
    // The condition is an object, so it is assigned by reference; there is no entry for a plain
    // property put.
    t->push_back(
        {"Condition",
         dispidCondition,
         DISPATCH_PROPERTYPUTREF,
         {VT_DISPATCH},
         [](CZemOcx& self, DispCall& call) { return self.putref_Condition(call.args[0].pdispVal); }});
    pair(NumGet("DrawOptions", dispidDrawOptions, &CZemOcx::get_DrawOptions),
         NumPut("DrawOptions", dispidDrawOptions, &CZemOcx::put_DrawOptions));
    pair(NumGet("SelectionColor", dispidSelectionColor, &CZemOcx::get_SelectionColor),
         NumPut("SelectionColor", dispidSelectionColor, &CZemOcx::put_SelectionColor));
    pair(NumGet("OnlineActiveColor", dispidOnlineActiveColor, &CZemOcx::get_OnlineActiveColor),
         NumPut("OnlineActiveColor", dispidOnlineActiveColor, &CZemOcx::put_OnlineActiveColor));
    pair(NumGet("OnlineInactiveColor", dispidOnlineInactiveColor, &CZemOcx::get_OnlineInactiveColor),
         NumPut("OnlineInactiveColor", dispidOnlineInactiveColor, &CZemOcx::put_OnlineInactiveColor));
    pair(NumGet("OnlineUnknownColor", dispidOnlineUnknownColor, &CZemOcx::get_OnlineUnknownColor),
         NumPut("OnlineUnknownColor", dispidOnlineUnknownColor, &CZemOcx::put_OnlineUnknownColor));
    pair(NumGet("OperandCharsPerLine", dispidOperandCharsPerLine, &CZemOcx::get_OperandCharsPerLine),
         NumPut("OperandCharsPerLine", dispidOperandCharsPerLine, &CZemOcx::put_OperandCharsPerLine));
    pair(NumGet("OperandMaxLines", dispidOperandMaxLines, &CZemOcx::get_OperandMaxLines),
         NumPut("OperandMaxLines", dispidOperandMaxLines, &CZemOcx::put_OperandMaxLines));
    pair(NumGet("ZoomFactor", dispidZoomFactor, &CZemOcx::get_ZoomFactor),
         NumPut("ZoomFactor", dispidZoomFactor, &CZemOcx::put_ZoomFactor));
    // A property with arguments. They are used in their declared order, x before y, and the entry
    // of SelectElementsInRect relies on the same order.
    t->push_back({"ToolTipMessage",
                  dispidToolTipMessage,
                  DISPATCH_PROPERTYGET,
                  {VT_I4, VT_I4},
                  [](CZemOcx& self, DispCall& call) {
                    BSTR text = nullptr;
                    const HRESULT hr = self.get_ToolTipMessage(call.args[0].lVal, call.args[1].lVal, &text);
                    return BstrResult(call, hr, text);
                  }});
    pair(NumGet("InsertMode", dispidInsertMode, &CZemOcx::get_InsertMode),
         NumPut("InsertMode", dispidInsertMode, &CZemOcx::put_InsertMode));
    t->push_back(NumPut("InsertionElement", dispidInsertionElement, &CZemOcx::put_InsertionElement));
    pair(NumGet("ActiveBackColor", dispidActiveBackColor, &CZemOcx::get_ActiveBackColor),
         NumPut("ActiveBackColor", dispidActiveBackColor, &CZemOcx::put_ActiveBackColor));
    pair(BoolGet("Locked", dispidLocked, &CZemOcx::get_Locked),
         BoolPut("Locked", dispidLocked, &CZemOcx::put_Locked));
    pair(NumGet("LineWidth", dispidLineWidth, &CZemOcx::get_LineWidth),
         NumPut("LineWidth", dispidLineWidth, &CZemOcx::put_LineWidth));
    t->push_back(NumGet("ConnectionDistY", dispidConnectionDistY, &CZemOcx::get_ConnectionDistY));
    pair(BoolGet("ShowSymbols", dispidShowSymbols, &CZemOcx::get_ShowSymbols),
         BoolPut("ShowSymbols", dispidShowSymbols, &CZemOcx::put_ShowSymbols));
    t->push_back({"DoCommand", dispidDoCommand, DISPATCH_METHOD, {VT_I4}, [](CZemOcx& self, DispCall& call) {
                    return self.DoCommand(call.args[0].lVal);
                  }});
    t->push_back(
        {"CanDoCommand", dispidCanDoCommand, DISPATCH_METHOD, {VT_I4}, [](CZemOcx& self, DispCall& call) {
           BOOL can = FALSE;
           const HRESULT hr = self.CanDoCommand(call.args[0].lVal, &can);
           if (SUCCEEDED(hr)) call.result = Variant(can != FALSE);
           return hr;
         }});
    t->push_back({"CanDoCommandAt",
                  dispidCanDoCommandAt,
                  DISPATCH_METHOD,
                  {VT_I4, VT_I4, VT_I4},
                  [](CZemOcx& self, DispCall& call) {
                    BOOL can = FALSE;
                    const HRESULT hr =
                        self.CanDoCommandAt(call.args[0].lVal, call.args[1].lVal, call.args[2].lVal, &can);
                    if (SUCCEEDED(hr)) call.result = Variant(can != FALSE);
                    return hr;
                  }});
    // The argument stays an untouched variant, since SelectElement tells ids, objects, arrays and
    // an empty value apart by its type.
    t->push_back({"SelectElement",
                  dispidSelectElement,
                  DISPATCH_METHOD,
                  {VT_VARIANT},
                  [](CZemOcx& self, DispCall& call) { return self.SelectElement(call.args[0]); }});
    t->push_back({"SelectedElements",
                  dispidSelectedElements,
                  DISPATCH_PROPERTYGET,
                  {},
                  [](CZemOcx& self, DispCall& call) {
                    // The array is moved into the result and not copied; on failure the local
                    // variant clears whatever it holds.
                    Variant v;
                    const HRESULT hr = self.get_SelectedElements(&v);
                    if (SUCCEEDED(hr)) call.result = std::move(v);
                    return hr;
                  }});
    t->push_back({"SelectedOperands",
                  dispidSelectedOperands,
                  DISPATCH_PROPERTYGET,
                  {},
                  [](CZemOcx& self, DispCall& call) {
                    Variant v;
                    const HRESULT hr = self.get_SelectedOperands(&v);
                    if (SUCCEEDED(hr)) call.result = std::move(v);
                    return hr;
                  }});
    t->push_back(NumGet("EditBox", dispidEditBox, &CZemOcx::get_EditBox));
    t->push_back(BoolGet("GraphicAvailable", dispidGraphicAvailable, &CZemOcx::get_GraphicAvailable));
    pair(BoolGet("OperandsLocked", dispidOperandsLocked, &CZemOcx::get_OperandsLocked),
         BoolPut("OperandsLocked", dispidOperandsLocked, &CZemOcx::put_OperandsLocked));
    t->push_back(
        {"Edit", dispidEdit, DISPATCH_METHOD, {}, [](CZemOcx& self, DispCall&) { return self.Edit(); }});

    pair(NumGet("ActivatedColor", dispidActivatedColor, &CZemOcx::get_ActivatedColor),
         NumPut("ActivatedColor", dispidActivatedColor, &CZemOcx::put_ActivatedColor));
    t->push_back({"VerticalCutNear",
                  dispidVerticalCutNear,
                  DISPATCH_PROPERTYGET,
                  {VT_I4},
                  [](CZemOcx& self, DispCall& call) {
                    LONG v = 0;
                    const HRESULT hr = self.get_VerticalCutNear(call.args[0].lVal, &v);
                    if (SUCCEEDED(hr)) call.result = Variant(static_cast<int>(v));
                    return hr;
                  }});
    t->push_back({"HorizontalCutNear",
                  dispidHorizontalCutNear,
                  DISPATCH_PROPERTYGET,
                  {VT_I4},
                  [](CZemOcx& self, DispCall& call) {
                    LONG v = 0;
                    const HRESULT hr = self.get_HorizontalCutNear(call.args[0].lVal, &v);
                    if (SUCCEEDED(hr)) call.result = Variant(static_cast<int>(v));
                    return hr;
                  }});
    pair(NumGet("GraphicSettings", dispidGraphicSettings, &CZemOcx::get_GraphicSettings),
         NumPut("GraphicSettings", dispidGraphicSettings, &CZemOcx::put_GraphicSettings));
    pair(BoolGet("ResetSelectionOnActivate", dispidResetSelectionOnActivate,
                 &CZemOcx::get_ResetSelectionOnActivate),
         BoolPut("ResetSelectionOnActivate", dispidResetSelectionOnActivate,
                 &CZemOcx::put_ResetSelectionOnActivate));
    // Any true value is turned into TRUE first, so a script may pass True as well as 1.
    t->push_back({"FinishEditing",
                  dispidFinishEditing,
                  DISPATCH_METHOD,
                  {VT_VARIANT},
                  [](CZemOcx& self, DispCall& call) {
                    return self.FinishEditing(BoolArgument(call.args[0]) != 0 ? TRUE : FALSE);
                  }});
    t->push_back({"SelectElementsInRect",
                  dispidSelectElementsInRect,
                  DISPATCH_METHOD,
                  {VT_I4, VT_I4, VT_I4, VT_I4, VT_I4, VT_I4},
                  [](CZemOcx& self, DispCall& call) {
                    const auto& a = call.args;
                    return self.SelectElementsInRect(a[0].lVal, a[1].lVal, a[2].lVal, a[3].lVal, a[4].lVal,
                                                     a[5].lVal);
                  }});
    // Here the value goes on as it was passed, so that SelectControl itself can tell 1 from
    // VARIANT_TRUE and refuse it.
    t->push_back({"SelectControl",
                  dispidSelectControl,
                  DISPATCH_METHOD,
                  {VT_VARIANT},
                  [](CZemOcx& self, DispCall& call) {
                    return self.SelectControl(static_cast<VARIANT_BOOL>(BoolArgument(call.args[0])));
                  }});
    t->push_back(BoolGet("SelectedControl", dispidSelectedControl, &CZemOcx::get_SelectedControl));
    pair(BoolGet("HandleOperandCursor", dispidHandleOperandCursor, &CZemOcx::get_HandleOperandCursor),
         BoolPut("HandleOperandCursor", dispidHandleOperandCursor, &CZemOcx::put_HandleOperandCursor));
    pair(BoolGet("EnableDragDrop", dispidEnableDragDrop, &CZemOcx::get_EnableDragDrop),
         BoolPut("EnableDragDrop", dispidEnableDragDrop, &CZemOcx::put_EnableDragDrop));
    pair(BoolGet("EnableMultiselection", dispidEnableMultiselection, &CZemOcx::get_EnableMultiselection),
         BoolPut("EnableMultiselection", dispidEnableMultiselection, &CZemOcx::put_EnableMultiselection));
    pair(BoolGet("EnableNullSelectionBorder", dispidEnableNullSelectionBorder,
                 &CZemOcx::get_EnableNullSelectionBorder),
         BoolPut("EnableNullSelectionBorder", dispidEnableNullSelectionBorder,
                 &CZemOcx::put_EnableNullSelectionBorder));
    t->push_back(
        {"LineBreakSigns", dispidLineBreakSigns, DISPATCH_PROPERTYGET, {}, [](CZemOcx& self, DispCall& call) {
           BSTR text = nullptr;
           const HRESULT hr = self.get_LineBreakSigns(&text);
           return BstrResult(call, hr, text);
         }});
    // The string still belongs to the call; put_LineBreakSigns makes its own copy of the text.
    t->push_back(
        {"LineBreakSigns",
         dispidLineBreakSigns,
         DISPATCH_PROPERTYPUT,
         {VT_BSTR},
         [](CZemOcx& self, DispCall& call) { return self.put_LineBreakSigns(call.args[0].bstrVal); }});
    return t;
  }();
  return table;
}

}  // namespace pellegacy
