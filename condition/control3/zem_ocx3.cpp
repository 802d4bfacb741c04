// The control object as its container sees it: the property table with its
// ranges and refusals, construction, the dispatch table built from the
// property table, events and the about box.
#include "condition/control3/zem_ocx3.h"

#include <algorithm>
#include <utility>

#include "condition/common/about_box.h"
#include "platform/base/codepage.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/control/class_info.h"
#include "platform/draw/gdi.h"
#include "platform/draw/targets.h"

namespace pelctl {

using tk::com::ComPtr;
using tk::com::DispCall;
using tk::com::DispMember;
using tk::com::Variant;

namespace {

// The high bit marks an OLE_COLOR as an index into the system colours and not an RGB value.
// COLOR_WINDOW is 5, so this constant is 0x80000005. The cast keeps the bit pattern, which makes
// the LONG negative; code that compares colours must not expect them to be positive.
constexpr LONG kWindowColour = static_cast<LONG>(0x80000000u | COLOR_WINDOW);
constexpr LONG kWindowTextColour = static_cast<LONG>(0x80000000u | COLOR_WINDOWTEXT);

// The ranges the properties the presentation page edits accept.
constexpr LONG kWidthLimit = 1000;
constexpr LONG kFewestCharsPerLine = 5;

// These predicates fill the accepts column of the property table. PutProperty runs them before it
// changes anything, so a refused value leaves the stored one as it was.
bool ZeroOrOne(LONG v) { return v == 0 || v == 1; }
bool UpToThousand(LONG v) { return v >= 0 && v <= kWidthLimit; }
bool CharsPerLine(LONG v) { return v >= kFewestCharsPerLine && v <= kWidthLimit; }
bool ZoomRange(LONG v) { return v >= 0 && v <= 10000; }
// Admits every combination of the four lowest bits, from none (0) to all of them (15).
bool DrawOptionBits(LONG v) { return v >= 0 && v <= 15; }
bool InsertModes(LONG v) { return v == 1 || v == 2; }
// PutProperty uses this test a second time, to decide whether a new OperandCharsPerLine is carried
// over to OnlineStringMaxChars. A line of 8 characters is copied there; one of 20 lies outside 3
// to 15 and leaves the online limit alone.
bool OnlineChars(LONG v) { return v >= 3 && v <= 15; }
bool RequiredOptions(LONG v) { return v >= 0 && v <= 3; }
// Just one action may be chosen: 1, 2 and 4 pass, while a combination such as 3 is refused.
bool DragActions(LONG v) { return v == 1 || v == 2 || v == 4; }

constexpr const char* kOutOfRange = "Value out of range!";

using Row = PropertyRow;
// Stands in the update column of rows such as InsertMode and Locked, in the place where other rows
// name one of the pel update levels.
constexpr int kNone = -1;

}  // namespace

// Font and LineBreakSigns appear here although PropertyTable has no row for them, since their
// values are not LONGs. DrawOptions is the reverse case: it has a row there and no category here.
// A new property therefore needs its own entry in this list; nothing derives it from the table.
std::span<const pel::CategoryRow> PropertyCategories() {
  static constexpr pel::CategoryRow kCategories[] = {
      {kDispid3ForeColor, PROPCAT_Appearance},
      {kDispid3BackColor, PROPCAT_Appearance},
      {kDispid3FillColor, PROPCAT_Appearance},
      {kDispid3BorderStyle, PROPCAT_Appearance},
      {kDispid3Appearance, PROPCAT_Appearance},
      {kDispid3Enabled, PROPCAT_Behavior},
      {kDispid3Font, PROPCAT_Font},
      {dispid3InsertMode, pel::kCategoryBehavior},
      {dispid3Locked, pel::kCategoryBehavior},
      {dispid3HandleOperandCursor, pel::kCategoryBehavior},
      {dispid3EnableDragDrop, pel::kCategoryBehavior},
      {dispid3EnableMultiselection, pel::kCategoryBehavior},
      {dispid3DefaultDragDropAction, pel::kCategoryBehavior},
      {dispid3ActiveBackColor, pel::kCategoryPresentation},
      {dispid3SelectionColor, pel::kCategoryPresentation},
      {dispid3OnlineActiveColor, pel::kCategoryPresentation},
      {dispid3OnlineInactiveColor, pel::kCategoryPresentation},
      {dispid3OnlineUnknownColor, pel::kCategoryPresentation},
      {dispid3ActivatedColor, pel::kCategoryPresentation},
      {dispid3LineWidth, pel::kCategoryPresentation},
      {dispid3ZoomFactor, pel::kCategoryPresentation},
      {dispid3GraphicSettings, pel::kCategoryPresentation},
      {dispid3ResetSelectionOnActivate, pel::kCategoryPresentation},
      {dispid3EnableNullSelectionBorder, pel::kCategoryPresentation},
      {dispid3OnlineStringBackColor, pel::kCategoryPresentation},
      {dispid3OnlineStringMaxChars, pel::kCategoryPresentation},
      {dispid3LineWidthOnlineActive, pel::kCategoryPresentation},
      {dispid3LineWidthOnlineInactive, pel::kCategoryPresentation},
      {dispid3LineWidthOnlineUnknown, pel::kCategoryPresentation},
      {dispid3ShowRequiredOnly, pel::kCategoryPresentation},
      {dispid3ErrorColor, pel::kCategoryPresentation},
      {dispid3InvalidColor, pel::kCategoryPresentation},
      {dispid3OperandCharsPerLine, pel::kCategoryOperands},
      {dispid3OperandMaxLines, pel::kCategoryOperands},
      {dispid3ShowSymbols, pel::kCategoryOperands},
      {dispid3OperandsLocked, pel::kCategoryOperands},
      {dispid3LineBreakSigns, pel::kCategoryOperands},
  };
  // The array is static, so the span stays valid after the function returns.
  return kCategories;
}

// Bounds for the fields of the presentation page, independent of the predicates in PropertyTable.
// PutProperty applies its own test to whatever reaches it, so a changed limit here does not change
// what the property accepts.
const std::vector<pel::PageRange>& PresentationPageRanges() {
  static const std::vector<pel::PageRange>& ranges = *new std::vector<pel::PageRange>{
      {pel::kPageLineWidth, "LineWidth", 0, 1000},
      {pel::kPageCharsPerLine, "OperandCharsPerLine", 0, 255},
      {pel::kPageMaxLines, "OperandMaxLines", 0, 10},
  };
  return ranges;
}

// The one description of the LONG-valued properties: defaults, checks, error texts and update
// levels come from here, and so do the dispatch entries. A row's position is also the index of its
// value in each control's values_, so the rows must keep their order and number once a control
// exists. Colour rows have no predicate and take any LONG. Boolean rows have none either, but
// still carry a refusal text, which PutProperty uses for its own check.
const std::vector<PropertyRow>& PropertyTable() {
  using pel::kUpdateRebuild;
  using pel::kUpdateRepaint;
  // Built on first use and never freed, so row pointers and names taken from the table hold until
  // the process ends.
  static const std::vector<Row>& table = *new std::vector<Row>{
      {kDispid3BackColor, "BackColor", Row::colour, nullptr, nullptr, S_OK, kUpdateRepaint, true,
       kWindowColour},
      {kDispid3ForeColor, "ForeColor", Row::colour, nullptr, nullptr, S_OK, kUpdateRepaint, true,
       kWindowTextColour},
      {kDispid3FillColor, "FillColor", Row::colour, nullptr, nullptr, S_OK, kUpdateRepaint, true,
       kWindowColour},
      {kDispid3Enabled, "Enabled", Row::number, nullptr, nullptr, S_OK, kUpdateRepaint, true, TRUE},
      {kDispid3BorderStyle, "BorderStyle", Row::number, ZeroOrOne, "Invalid border style constant!",
       E_INVALIDARG, kUpdateRebuild, true, 0},
      {kDispid3Appearance, "Appearance", Row::number, ZeroOrOne, "Invalid appearance constant!", E_INVALIDARG,
       kUpdateRebuild, true, 0},
      {dispid3ActiveBackColor, "ActiveBackColor", Row::colour, nullptr, nullptr, S_OK, kUpdateRepaint, true,
       kWindowColour},
      {dispid3SelectionColor, "SelectionColor", Row::colour, nullptr, nullptr, S_OK, kUpdateRepaint, true,
       0xFFBB7A},
      {dispid3OnlineActiveColor, "OnlineActiveColor", Row::colour, nullptr, nullptr, S_OK, kUpdateRepaint,
       true, 0xC300},
      {dispid3OnlineInactiveColor, "OnlineInactiveColor", Row::colour, nullptr, nullptr, S_OK, kUpdateRepaint,
       true, 0xC30000},
      {dispid3OnlineUnknownColor, "OnlineUnknownColor", Row::colour, nullptr, nullptr, S_OK, kUpdateRepaint,
       true, 0x3F3F3F},
      {dispid3ActivatedColor, "ActivatedColor", Row::colour, nullptr, nullptr, S_OK, kUpdateRepaint, true,
       0xFF0000},
      {dispid3LineWidth, "LineWidth", Row::number, UpToThousand, kOutOfRange, E_INVALIDARG, kUpdateRebuild,
       true, 0},
      {dispid3OperandCharsPerLine, "OperandCharsPerLine", Row::number, CharsPerLine, kOutOfRange,
       E_INVALIDARG, kUpdateRebuild, true, 10},
      {dispid3OperandMaxLines, "OperandMaxLines", Row::number, UpToThousand, kOutOfRange, E_INVALIDARG,
       kUpdateRebuild, true, 2},
      {dispid3ZoomFactor, "ZoomFactor", Row::number, ZoomRange, kOutOfRange, E_INVALIDARG, kUpdateRebuild,
       true, 100},
      {dispid3InsertMode, "InsertMode", Row::number, InsertModes, "Invalid insertion mode!", E_INVALIDARG,
       kNone, true, 1},
      {dispid3Locked, "Locked", Row::boolean, nullptr, "Invalid value for Locked !", E_INVALIDARG, kNone,
       true, VARIANT_FALSE},
      {dispid3ShowSymbols, "ShowSymbols", Row::boolean, nullptr, "Invalid value for property ShowSymbols!",
       E_INVALIDARG, kUpdateRebuild, true, VARIANT_TRUE},
      {dispid3OperandsLocked, "OperandsLocked", Row::boolean, nullptr,
       "Invalid value for property OperandsLocked !", E_INVALIDARG, kNone, true, VARIANT_FALSE},
      {dispid3GraphicSettings, "GraphicSettings", Row::number, nullptr, nullptr, S_OK, kUpdateRebuild, true,
       0},
      {dispid3ResetSelectionOnActivate, "ResetSelectionOnActivate", Row::boolean, nullptr,
       "Invalid value for property ResetSelectionOnActivate!", E_INVALIDARG, kNone, true, VARIANT_TRUE},
      {dispid3HandleOperandCursor, "HandleOperandCursor", Row::boolean, nullptr,
       "Invalid value for property HandleOperandCursor!", E_INVALIDARG, kNone, true, VARIANT_FALSE},
      {dispid3EnableDragDrop, "EnableDragDrop", Row::boolean, nullptr,
       "Invalid value for property EnableDragDrop!", E_INVALIDARG, kNone, true, VARIANT_FALSE},
      {dispid3EnableMultiselection, "EnableMultiselection", Row::boolean, nullptr,
       "Invalid value for property EnableMultiselection!", E_INVALIDARG, kUpdateRebuild, true, VARIANT_FALSE},
      {dispid3EnableNullSelectionBorder, "EnableNullSelectionBorder", Row::boolean, nullptr,
       "Invalid value for property EnableNullSelectionBorder!", E_INVALIDARG, kUpdateRebuild, true,
       VARIANT_FALSE},
      {dispid3OnlineStringBackColor, "OnlineStringBackColor", Row::colour, nullptr, nullptr, S_OK,
       kUpdateRepaint, true, 0xC8C8C8},
      {dispid3OnlineStringMaxChars, "OnlineStringMaxChars", Row::number, OnlineChars, kOutOfRange,
       E_INVALIDARG, kUpdateRebuild, true, 10},
      {dispid3LineWidthOnlineActive, "LineWidthOnlineActive", Row::number, UpToThousand, kOutOfRange,
       E_INVALIDARG, kUpdateRebuild, true, 2},
      {dispid3LineWidthOnlineInactive, "LineWidthOnlineInactive", Row::number, UpToThousand, kOutOfRange,
       E_INVALIDARG, kUpdateRebuild, true, 1},
      {dispid3LineWidthOnlineUnknown, "LineWidthOnlineUnknown", Row::number, UpToThousand, kOutOfRange,
       E_INVALIDARG, kUpdateRebuild, true, 1},
      {dispid3ShowRequiredOnly, "ShowRequiredOnly", Row::number, RequiredOptions,
       "Invalid value for property ShowRequiredOnly!", E_INVALIDARG, kUpdateRebuild, true, 0},
      {dispid3DefaultDragDropAction, "DefaultDragDropAction", Row::number, DragActions,
       "Invalid value for property DefaultDragDropAction!", E_INVALIDARG, kNone, false, 2},
      {dispid3ErrorColor, "ErrorColor", Row::colour, nullptr, nullptr, S_OK, kUpdateRepaint, true, 0xFF},
      {dispid3InvalidColor, "InvalidColor", Row::colour, nullptr, nullptr, S_OK, kUpdateRepaint, true, 0xFF},
      {dispid3DrawOptions, "DrawOptions", Row::number, DrawOptionBits, "Invalid draw option requested!",
       E_INVALIDARG, kUpdateRepaint, false, 0},
  };
  return table;
}

// A linear search. The result points into the table itself, and Value and PutProperty rely on that
// when they subtract the table's start to get an index. Font, LineBreakSigns and unknown ids give
// null.
const PropertyRow* PropertyRowOf(DISPID id) {
  const auto& table = PropertyTable();
  const auto it = std::find_if(table.begin(), table.end(), [&](const Row& r) { return r.id == id; });
  return it == table.end() ? nullptr : &*it;
}

// Covers every row of PropertyTable except DrawOptions, plus Font and LineBreakSigns. The order
// matters to code that puts the values back one after another: OperandCharsPerLine must come
// before OnlineStringMaxChars. With 8 and 12 saved, putting 8 first also sets the online limit to
// 8, and the later 12 restores it. In the opposite order the 12 would be lost.
const std::vector<DISPID>& PersistedProperties() {
  static const std::vector<DISPID>& map = *new std::vector<DISPID>{kDispid3ForeColor,
                                                                   kDispid3BackColor,
                                                                   kDispid3FillColor,
                                                                   kDispid3Enabled,
                                                                   kDispid3BorderStyle,
                                                                   kDispid3Appearance,
                                                                   kDispid3Font,
                                                                   dispid3ActiveBackColor,
                                                                   dispid3SelectionColor,
                                                                   dispid3OnlineActiveColor,
                                                                   dispid3OnlineInactiveColor,
                                                                   dispid3OnlineUnknownColor,
                                                                   dispid3ActivatedColor,
                                                                   dispid3LineWidth,
                                                                   dispid3OperandCharsPerLine,
                                                                   dispid3OperandMaxLines,
                                                                   dispid3ZoomFactor,
                                                                   dispid3InsertMode,
                                                                   dispid3Locked,
                                                                   dispid3ShowSymbols,
                                                                   dispid3OperandsLocked,
                                                                   dispid3GraphicSettings,
                                                                   dispid3ResetSelectionOnActivate,
                                                                   dispid3HandleOperandCursor,
                                                                   dispid3EnableDragDrop,
                                                                   dispid3EnableMultiselection,
                                                                   dispid3EnableNullSelectionBorder,
                                                                   dispid3LineBreakSigns,
                                                                   dispid3OnlineStringBackColor,
                                                                   dispid3OnlineStringMaxChars,
                                                                   dispid3LineWidthOnlineActive,
                                                                   dispid3LineWidthOnlineInactive,
                                                                   dispid3LineWidthOnlineUnknown,
                                                                   dispid3ShowRequiredOnly,
                                                                   dispid3DefaultDragDropAction,
                                                                   dispid3ErrorColor,
                                                                   dispid3InvalidColor};
  return map;
}

// The two properties kept outside the table are named by hand; the rest take the name of their
// row. An id that is in neither place gives null, so callers must check the result.
const char* PropertyNameOf(DISPID id) {
  if (id == kDispid3Font) return "Font";
  if (id == dispid3LineBreakSigns) return "LineBreakSigns";
  const Row* row = PropertyRowOf(id);
  return row ? row->name : nullptr;
}

// The base class is given a pointer to this record in the constructor, and the record itself
// points to the persisted list and the name function. All of it is shared by the controls of this
// version and lives until the process ends.
const pel::ControlVersion& Version3Record() {
  static const pel::ControlVersion& record = *new pel::ControlVersion{
      3, CLSID_ZemOcx3, DIID__DIZemOcxEvents3, IZemOcx3::iid, &PersistedProperties(), &PropertyNameOf,
      // Windowless where the container allows it, else in a window of its own.
      tk::control::ControlKind::either};
  return record;
}

namespace {

// The module's font description: Courier New, 20 points, ANSI.
pel::FontDescription ModuleFont() { return pel::FontDescription{"Courier New", 0, 20}; }

}  // namespace

CZemOcx::CZemOcx()
    : CZemOcxBase3(&Version3Record(), ModuleFont()),
      tools_(std::make_unique<pel::CDrawTools>()),
      dispEvents_(this, DIID__DIZemOcxEvents3),
      vtEvents_(this) {
  // One slot per table row, pushed in row order, so that a row's offset in the table finds its
  // value. This comes before the interactor and the strategy are created, so a property read made
  // from either of them already finds the defaults.
  for (const Row& row : PropertyTable()) values_.push_back(row.initial);
  // The interactor's constructor calls Elements() on this object at once, while this constructor
  // is still running, so Elements() must not depend on strategy_ or on anything else that is set
  // up later.
  auto interactor = std::make_unique<CUserInteractor>(*this);
  // The plain pointer keeps the version-3 type for later use. It has to be taken before the move,
  // because the unique_ptr is empty once ownership has passed to SetUserInteractor.
  interactor3_ = interactor.get();
  SetUserInteractor(std::move(interactor));
  strategy_ = std::make_unique<CCmdStrategy3>(static_cast<ICommandHost3&>(*this));
}

CZemOcx::~CZemOcx() = default;

// The order counts. Revoking the drop target needs the site, so it comes before the base class
// does its own release. The strategy has this object as its host and goes before the drawing and
// the factory. The base class comes last, after the members of this class are gone.
void CZemOcx::FinalRelease() {
  RevokeWindowDrops();
  Unbind();
  strategy_.reset();
  graphic_.reset();
  factory_.reset();
  CZemOcxBase3::FinalRelease();
}

// ---- the property table ---------------------------------------------------------------------

LONG CZemOcx::Value(DISPID id) const {
  const Row* row = PropertyRowOf(id);
  // The row's distance from the start of the table is the index into values_. An id without a row
  // reads as 0, which a caller cannot tell from a stored 0.
  return row ? values_[static_cast<std::size_t>(row - PropertyTable().data())] : 0;
}

HRESULT CZemOcx::GetProperty(DISPID id, LONG* out) { return GetValue(out, Value(id)); }

// The common way in for the typed setters, the dispatch table and the ambient colours. The value
// is checked first, then side effects that must precede the change are run, then it is stored, and
// last the copies held elsewhere are brought up to date. A refusal returns before the first side
// effect, so a bad value neither ends an edit nor touches another property.
HRESULT CZemOcx::PutProperty(DISPID id, LONG value) {
  const Row* row = PropertyRowOf(id);
  if (row == nullptr) return E_UNEXPECTED;
  LONG& field = values_[static_cast<std::size_t>(row - PropertyTable().data())];
  if (row->kind == Row::boolean) {
    // VARIANT_TRUE is -1, so a plain 1 is refused with the row's text. Other non-zero values are
    // accepted and normalised: 5 is stored as -1, and 0 stays VARIANT_FALSE. Readers can therefore
    // compare with VARIANT_FALSE alone.
    if (value == 1) return Fail(row->refusal, row->refusalCode);
    value = value == 0 ? VARIANT_FALSE : VARIANT_TRUE;
  } else if (row->accepts && !row->accepts(value)) {
    return Fail(row->refusal, row->refusalCode);
  }
  if (id == kDispid3Appearance) ReadOnline();
  // A short line also bounds the online values.
  if (id == dispid3OperandCharsPerLine && value != field && OnlineChars(value))
    values_[static_cast<std::size_t>(PropertyRowOf(dispid3OnlineStringMaxChars) - PropertyTable().data())] =
        value;
  // Locking the operands ends an edit, keeping its text.
  if (id == dispid3OperandsLocked && value != VARIANT_FALSE && Interactor())
    Interactor()->EndOperandEdit(true);
  // The field is passed by reference for PutValue to fill. The lines below copy from the field and
  // not from the argument, so borderStyle_ and appearance_ agree with what is stored even when
  // PutValue does not take the new value.
  const HRESULT hr = PutValue(id, field, value, row->update, row->dirty);
  if (id == kDispid3BorderStyle) borderStyle_ = field;
  if (id == kDispid3Appearance) appearance_ = field;
  // The interactor hears of the new mode just on a plain S_OK, so any other result, S_FALSE
  // included, leaves its selection mode alone.
  if (id == dispid3EnableMultiselection && hr == S_OK && Interactor())
    Interactor()->SetMultiSelection(field != VARIANT_FALSE);
  return hr;
}

// Writes a typed getter and setter pair over Value and PutProperty, so the vtable interface obeys
// the same checks as the dispatch side. Colours pass through LONG with their bits unchanged,
// system colour flag included. A name used here needs a row in PropertyTable: without one the
// getter would deliver 0 and the setter E_UNEXPECTED.
#define PELCTL_TABLE_PROPERTY(Name, Type, Id)                                   \
  HRESULT CZemOcx::get_##Name(Type* pVal) { return GetValue(pVal, Value(Id)); } \
  HRESULT CZemOcx::put_##Name(Type newVal) { return PutProperty(Id, static_cast<LONG>(newVal)); }
PELCTL_TABLE_PROPERTY(BackColor, OLE_COLOR, kDispid3BackColor)
PELCTL_TABLE_PROPERTY(BorderStyle, LONG, kDispid3BorderStyle)
PELCTL_TABLE_PROPERTY(ForeColor, OLE_COLOR, kDispid3ForeColor)
PELCTL_TABLE_PROPERTY(Enabled, BOOL, kDispid3Enabled)
PELCTL_TABLE_PROPERTY(Appearance, LONG, kDispid3Appearance)
PELCTL_TABLE_PROPERTY(FillColor, OLE_COLOR, kDispid3FillColor)
PELCTL_TABLE_PROPERTY(DrawOptions, LONG, dispid3DrawOptions)
PELCTL_TABLE_PROPERTY(SelectionColor, OLE_COLOR, dispid3SelectionColor)
PELCTL_TABLE_PROPERTY(OnlineActiveColor, OLE_COLOR, dispid3OnlineActiveColor)
PELCTL_TABLE_PROPERTY(OnlineInactiveColor, OLE_COLOR, dispid3OnlineInactiveColor)
PELCTL_TABLE_PROPERTY(OnlineUnknownColor, OLE_COLOR, dispid3OnlineUnknownColor)
PELCTL_TABLE_PROPERTY(OperandCharsPerLine, LONG, dispid3OperandCharsPerLine)
PELCTL_TABLE_PROPERTY(OperandMaxLines, LONG, dispid3OperandMaxLines)
PELCTL_TABLE_PROPERTY(ZoomFactor, LONG, dispid3ZoomFactor)
PELCTL_TABLE_PROPERTY(InsertMode, LONG, dispid3InsertMode)
PELCTL_TABLE_PROPERTY(ActiveBackColor, OLE_COLOR, dispid3ActiveBackColor)
PELCTL_TABLE_PROPERTY(Locked, VARIANT_BOOL, dispid3Locked)
PELCTL_TABLE_PROPERTY(LineWidth, LONG, dispid3LineWidth)
PELCTL_TABLE_PROPERTY(ShowSymbols, VARIANT_BOOL, dispid3ShowSymbols)
PELCTL_TABLE_PROPERTY(OperandsLocked, VARIANT_BOOL, dispid3OperandsLocked)
PELCTL_TABLE_PROPERTY(ActivatedColor, OLE_COLOR, dispid3ActivatedColor)
PELCTL_TABLE_PROPERTY(GraphicSettings, LONG, dispid3GraphicSettings)
PELCTL_TABLE_PROPERTY(ResetSelectionOnActivate, VARIANT_BOOL, dispid3ResetSelectionOnActivate)
PELCTL_TABLE_PROPERTY(HandleOperandCursor, VARIANT_BOOL, dispid3HandleOperandCursor)
PELCTL_TABLE_PROPERTY(EnableDragDrop, VARIANT_BOOL, dispid3EnableDragDrop)
PELCTL_TABLE_PROPERTY(EnableMultiselection, VARIANT_BOOL, dispid3EnableMultiselection)
PELCTL_TABLE_PROPERTY(EnableNullSelectionBorder, VARIANT_BOOL, dispid3EnableNullSelectionBorder)
PELCTL_TABLE_PROPERTY(OnlineStringBackColor, OLE_COLOR, dispid3OnlineStringBackColor)
PELCTL_TABLE_PROPERTY(OnlineStringMaxChars, LONG, dispid3OnlineStringMaxChars)
PELCTL_TABLE_PROPERTY(LineWidthOnlineActive, LONG, dispid3LineWidthOnlineActive)
PELCTL_TABLE_PROPERTY(LineWidthOnlineInactive, LONG, dispid3LineWidthOnlineInactive)
PELCTL_TABLE_PROPERTY(LineWidthOnlineUnknown, LONG, dispid3LineWidthOnlineUnknown)
PELCTL_TABLE_PROPERTY(ShowRequiredOnly, LONG, dispid3ShowRequiredOnly)
PELCTL_TABLE_PROPERTY(DefaultDragDropAction, LONG, dispid3DefaultDragDropAction)
PELCTL_TABLE_PROPERTY(ErrorColor, OLE_COLOR, dispid3ErrorColor)
PELCTL_TABLE_PROPERTY(InvalidColor, OLE_COLOR, dispid3InvalidColor)
#undef PELCTL_TABLE_PROPERTY

HRESULT CZemOcx::get_LineBreakSigns(BSTR* pVal) {
  // The string handed out is a fresh BSTR made from the stored UTF-8 text, and the caller has to
  // free it.
  if (pVal == nullptr) return E_POINTER;
  *pVal = tk::com::Utf8ToBstr(lineBreakSigns_);
  return S_OK;
}

HRESULT CZemOcx::put_LineBreakSigns(BSTR newVal) {
  // The text lives in a member of its own, since the LONG slots of values_ cannot hold it. No
  // table row applies, so any string is accepted, and a change asks for a repaint, not a rebuild.
  return PutValue(dispid3LineBreakSigns, lineBreakSigns_, tk::com::BstrToUtf8(newVal), pel::kUpdateRepaint);
}

HRESULT CZemOcx::AboutBox() {
  pel::CAboutBox box(pel::CAboutBox::Version3());
  std::string error;
  const HRESULT hr = box.DoModal(Site(), error);
  // A failed dialog leaves its reason in error, which becomes the error text of this call, while
  // the dialog's own HRESULT is kept as the code.
  return FAILED(hr) ? Fail(error.c_str(), hr) : S_OK;
}

// ---- the command side: the command strategy ---------------------------------------------

HRESULT CZemOcx::DoCommand(LONG nID) {
  // CCmdStrategy3 decides about commands and drags. This method and the wrappers down to Drop pass
  // their arguments through unchanged, positions and output pointers included, so their checks
  // belong in the strategy and not here. StrategyCall supplies the strategy object to the lambda.
  return StrategyCall([&](CCmdStrategy3& s) { return s.DoCommand(nID); });
}
HRESULT CZemOcx::CanDoCommand(LONG nID, VARIANT_BOOL* pbool) {
  return StrategyCall([&](CCmdStrategy3& s) { return s.CanDoCommand(nID, pbool); });
}
HRESULT CZemOcx::CanDoCommandAt(LONG nID, LONG nPosX, LONG nPosY, VARIANT_BOOL* pbRetval) {
  return StrategyCall([&](CCmdStrategy3& s) { return s.CanDoCommandAt(nID, nPosX, nPosY, pbRetval); });
}
HRESULT CZemOcx::DoCommandAt(LONG nID, LONG nPosX, LONG nPosY) {
  return StrategyCall([&](CCmdStrategy3& s) { return s.DoCommandAt(nID, nPosX, nPosY); });
}

HRESULT CZemOcx::DragEnter(::IDropData* data, DWORD keyState, POINT pt, DWORD* effect) {
  return StrategyCall([&](CCmdStrategy3& s) { return s.DragEnter(data, keyState, pt, effect); });
}
HRESULT CZemOcx::DragOver(DWORD keyState, POINT pt, DWORD* effect) {
  return StrategyCall([&](CCmdStrategy3& s) { return s.DragOver(keyState, pt, effect); });
}
HRESULT CZemOcx::DragLeave() {
  return StrategyCall([&](CCmdStrategy3& s) { return s.DragLeave(); });
}
HRESULT CZemOcx::Drop(::IDropData* data, DWORD keyState, POINT pt, DWORD* effect) {
  return StrategyCall([&](CCmdStrategy3& s) { return s.Drop(data, keyState, pt, effect); });
}

// This is how a container reaches the drop target of a windowless control. A control with its own
// window is refused here, because it registers the same IDropTarget through RegisterWindowDrops
// instead.
HRESULT CZemOcx::GetDropTarget(IDropTarget** target) {
  if (target == nullptr) return Fail("Null pointer assignment!", E_POINTER, IDropTarget::iid);
  *target = nullptr;
  if (!IsWindowless()) return Fail("Control must be instanciated windowless!", E_FAIL, IDropTarget::iid);
  // The pointer handed out carries a reference of its own, which the caller must release.
  AddRef();
  *target = static_cast<IDropTarget*>(this);
  return S_OK;
}

// The order of the tests sets the priority. Escape cancels even while the button is held; a held
// left button keeps the drag going. Once the button is up, the drop takes place if the drag began
// in this control and is cancelled otherwise. Just the left button is looked at, so a drag with
// the right button alone ends at the first call.
HRESULT CZemOcx::QueryContinueDrag(BOOL escapePressed, DWORD keyState) {
  if (escapePressed) return DRAGDROP_S_CANCEL;
  if (keyState & MK_LBUTTON) return S_OK;
  return DragStartedHere() ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
}

// DRAGDROP_S_USEDEFAULTCURSORS lets OLE show its standard cursors during a drag begun here. S_OK
// tells it that the cursor has already been taken care of.
HRESULT CZemOcx::GiveFeedback(DWORD) { return DragStartedHere() ? DRAGDROP_S_USEDEFAULTCURSORS : S_OK; }

// The choice site is an optional service of the container. The result of QueryInterface is not
// looked at because a refusal leaves the pointer null, and null is the answer for a missing site
// too. WindowSite, Clipboard and DragSource work the same way, so their callers have to test what
// they get.
ComPtr<IControlChoiceSite> CZemOcx::ControlChoiceSite() {
  ComPtr<IControlChoiceSite> choices;
  if (Site() != nullptr) Site()->QueryInterface(IControlChoiceSite::iid, choices.PutVoid());
  return choices;
}

bool CZemOcx::DeviceFont(LOGFONT& font) {
  const CFont* device = tools_ ? tools_->GetFont(pel::kFontDevice) : nullptr;
  // A height of 0 is treated as a font not set up yet, and the caller's LOGFONT is then left
  // untouched.
  if (!device || device->Log().lfHeight == 0) return false;
  font = device->Log();
  return true;
}

int CZemOcx::DeviceTextWidth(const std::string& text) {
  CFont* device = tools_ ? tools_->GetFont(pel::kFontDevice) : nullptr;
  // Uses the same test as DeviceFont, so a width of 0 goes together with a font that cannot be
  // had. An empty text may measure 0 as well, so 0 alone does not prove that the font is missing.
  if (!device || device->Log().lfHeight == 0) return 0;
  // Pixels: measured on an image of the screen's resolution.
  CImageDC dc(1, 1);
  CFont* old = dc.SelectObject(device);
  // The choice texts arrive in code page 1252, as CUserInteractor::ChoicesOf makes them, while the
  // device context is given UTF-8. Without the conversion an umlaut would be measured as a wrong
  // or broken character.
  const int width = dc.GetTextExtent(tk::Cp1252ToUtf8(text)).cx;
  // Puts the former font back before the device context goes out of scope, because a GDI font must
  // not be left selected in a context that is being destroyed. The font itself belongs to tools_
  // and is used again.
  dc.SelectObject(old);
  return width;
}

ComPtr<IControlWindowSite> CZemOcx::WindowSite() const {
  ComPtr<IControlWindowSite> windows;
  if (Site() != nullptr) Site()->QueryInterface(IControlWindowSite::iid, windows.PutVoid());
  return windows;
}

void CZemOcx::RegisterWindowDrops() {
  // Calling this repeatedly does no harm: it returns at once when the registration is already
  // made. It also does nothing for a windowless control or before the window exists. A refused
  // registration leaves the flag false, so a later call tries again.
  if (dropRegistered_ || IsWindowless() || Window() == 0) return;
  if (const ComPtr<IControlWindowSite> windows = WindowSite())
    dropRegistered_ = SUCCEEDED(windows->RegisterControlDropTarget(static_cast<IDropTarget*>(this)));
}

void CZemOcx::RevokeWindowDrops() {
  // The flag is cleared before the site is called, so a second or nested call finds nothing left
  // to revoke. Passing null to the site takes back the registration.
  if (!std::exchange(dropRegistered_, false)) return;
  if (const ComPtr<IControlWindowSite> windows = WindowSite()) windows->RegisterControlDropTarget(nullptr);
}

HRESULT CZemOcx::SetObjectRects(LPCRECT pos, LPCRECT clip) {
  const HRESULT hr = CZemOcxBase3::SetObjectRects(pos, clip);
  // The base class has already taken the new position. What follows concerns just a control with a
  // window of its own: its region is cut to the container's clip rectangle. A site without
  // IControlWindowSite is no error, and the base result stands.
  if (FAILED(hr) || IsWindowless() || Window() == 0) return hr;
  if (const ComPtr<IControlWindowSite> windows = WindowSite()) windows->SetControlRegion(clip);
  return hr;
}

LONG CZemOcx::MaxOperandLength() {
  LONG length = 0;
  // A bound of 0 is treated like a failed read here, so the result is positive in every case.
  if (condition_ && SUCCEEDED(condition_->get_MaxOperandLength(&length)) && length > 0) return length;
  return 80;  // the condition cannot tell
}

CPoint CZemOcx::ToLogical(POINT point) {
  CPoint logical(point.x, point.y);
  SiteDC dc;
  TakeSiteDC(dc);
  // Without a device context from the site the point comes back as it was, as though device and
  // logical units were the same.
  if (dc.dc != nullptr) dc.dc->DPtoLP(&logical);
  return logical;
}

tk::com::ComPtr<pel::IControlClipboard> CZemOcx::Clipboard() {
  tk::com::ComPtr<pel::IControlClipboard> clipboard;
  if (Site() != nullptr) Site()->QueryInterface(pel::IControlClipboard::iid, clipboard.PutVoid());
  return clipboard;
}

tk::com::ComPtr<pel::IControlDragSource> CZemOcx::DragSource() {
  tk::com::ComPtr<pel::IControlDragSource> source;
  if (Site() != nullptr) Site()->QueryInterface(pel::IControlDragSource::iid, source.PutVoid());
  return source;
}

HRESULT CZemOcx::Edit() {
  CUserInteractor* const interactor = Interactor();
  if (!interactor) return Fail("Internal error!", E_FAIL);
  bool editing = false;
  // The answer leaves the lambda through a captured variable, because the return value of Guarded
  // reports just whether the call itself went through. S_FALSE then means that it did but no
  // editor was opened.
  const HRESULT hr = Guarded([&] { editing = interactor->EditSelection(); });
  if (FAILED(hr)) return hr;
  return editing ? S_OK : S_FALSE;
}

HRESULT CZemOcx::FinishEditing(VARIANT_BOOL bKeepChanges) {
  CUserInteractor* const interactor = Interactor();
  if (!interactor) return Fail("Internal error!", E_FAIL);
  // Nothing being edited is not an error, so a container may call this at any time and gets
  // S_FALSE. Otherwise any value except VARIANT_FALSE keeps the text, a plain 1 included.
  if (!interactor->IsEditing()) return S_FALSE;
  return Guarded([&] { interactor->EndOperandEdit(bKeepChanges != VARIANT_FALSE); });
}

HRESULT CZemOcx::SelectElementsInRect(LONG nLeft, LONG nTop, LONG nRight, LONG nBottom, LONG eCombine,
                                      LONG eState) {
  // The mode is checked before the other arguments, so with multiselection off the caller gets
  // this message even if eCombine or eState is also out of range.
  if (Value(dispid3EnableMultiselection) == VARIANT_FALSE)
    return Fail("Only available if multiselection is enabled!", E_FAIL);
  if (eCombine < 0 || eCombine > 2) return Fail("Parameter eCombine is out of range!", E_INVALIDARG);
  if (eState < 0 || eState > 2) return Fail("Parameter eState is out of range!", E_INVALIDARG);
  CUserInteractor* const interactor = Interactor();
  if (!interactor) return E_UNEXPECTED;
  // Two results are kept apart: hr tells whether the guarded call went through, answer is what the
  // interactor said. A failing hr wins, since answer may then still hold its starting value.
  HRESULT answer = E_UNEXPECTED;
  const HRESULT hr = Guarded([&] {
    answer = interactor->SelectElementsInRect(CRect(nLeft, nTop, nRight, nBottom), eCombine, eState);
  });
  return FAILED(hr) ? hr : answer;
}

// The HRESULT does not tell whether an operand is being edited; pValOk does. Both outputs are set
// first, so with no open editor, or an operand that cannot give its id, the caller gets S_OK with
// VARIANT_FALSE. An id of 0 must therefore not be read without looking at pValOk.
HRESULT CZemOcx::EditedOperandId(LONG* pValId, VARIANT_BOOL* pValOk) {
  if (pValId == nullptr || pValOk == nullptr) return Fail("Null pointer assignment!", E_POINTER);
  *pValId = 0;
  *pValOk = VARIANT_FALSE;
  const CUserInteractor* interactor = Interactor();
  ComPtr<IConditionElement> edited;
  if (interactor && interactor->EditedOperand()) ComPtr<IUnknown>(interactor->EditedOperand()).As(&edited);
  if (edited && SUCCEEDED(edited->get_ID(pValId))) *pValOk = VARIANT_TRUE;
  return S_OK;
}

HRESULT CZemOcx::get_EditBox(LONG* pVal) {
  const CUserInteractor* interactor = Interactor();
  return GetValue(pVal, interactor ? static_cast<LONG>(interactor->EditorWindow()) : 0);
}

// ---- input -----------------------------------------------------------------------------------

bool CZemOcx::SetControlFocus(bool wanted, bool autoScroll, bool notify) {
  // Asking for activation or focus can bring WM_SETFOCUS back into this object, and its handler
  // calls this method again. The flag stops that recursion: the inner call just reports the
  // current state and leaves the work to the outer one. Any new exit from the method must clear
  // the flag again, or later focus requests would be ignored.
  if (takingFocus_) return uiActive_;
  takingFocus_ = true;
  const bool keepScroll = autoScroll_;
  // Scrolling is held off for the duration of the call and put back at the end. The default
  // selection made below falls within that time, so it does not scroll the view when the caller
  // passed autoScroll as false.
  if (!autoScroll) autoScroll_ = false;
  const bool wasActive = uiActive_;
  // When focus is not wanted, or the control is already active, there is nothing to request and
  // the result is true. Otherwise the container decides, and its refusal skips the focus and
  // selection steps below.
  const bool ok = !wanted || uiActive_ || RequestUIActivation();
  CUserInteractor* const interactor = Interactor();
  // While an operand is being edited the keyboard belongs to the editor window, so the control
  // does not take the focus from it.
  if (ok && wanted && !(interactor && interactor->IsEditing())) {
    if (IsWindowless()) {
      if (const ComPtr<IOleInPlaceSiteWindowless> site = WindowlessSite()) site->SetFocus(TRUE);
    } else {
      TakeFocus();
    }
  }
  // Runs just when this call turned the control from inactive to active. A further focus request
  // on an active control thus keeps the user's selection, even with ResetSelectionOnActivate set.
  if (ok && !wasActive && uiActive_) {
    const bool reset = Value(dispid3ResetSelectionOnActivate) != VARIANT_FALSE;
    // With notify set, the default element is selected if nothing is selected yet, or if
    // ResetSelectionOnActivate asks for a fresh start. With that property off, an existing
    // selection survives the activation.
    if (notify && interactor && (interactor->SelectionEmpty() || reset))
      Guarded([&] { interactor->SelectDefault(true); });
    RequestRedraw();
  }
  autoScroll_ = keepScroll;
  takingFocus_ = false;
  return ok;
}

HRESULT CZemOcx::UIDeactivate() {
  // The open edit is ended first, with its text kept, while the control still counts as active.
  if (CUserInteractor* interactor = Interactor()) Guarded([&] { interactor->EndOperandEdit(true); });
  if (uiActive_) {
    // The flag falls before the site is told, so a call back from the site sees an inactive
    // control and a nested UIDeactivate does not notify a second time.
    uiActive_ = false;
    if (const ComPtr<IOleInPlaceSiteWindowless> site = WindowlessSite()) site->OnUIDeactivate(FALSE);
  }
  SelectControl(VARIANT_FALSE);
  return Guarded([&] { RequestUpdate(pel::kUpdateRepaint); });
}

// ---- events ------------------------------------------------------------------------------------

void CZemOcx::BeginEditEvent(LONG hwnd) {
  // Each event goes out twice, first to the sinks that implement _IZemOcxEvents3 directly, then to
  // the dispatch sinks. The latter know an event just by its number, so the numbers 1 to 5 used in
  // this section must stay as they are. A sink connected to both points hears the event twice.
  constexpr DISPID kBeginEdit = 1;
  vtEvents_.ForEachSink([&](_IZemOcxEvents3* sink) { sink->BeginEdit(hwnd); });
  dispEvents_.FireDispatch(kBeginEdit, {Variant(static_cast<int>(hwnd))});
}

void CZemOcx::RequestTrackerEvent(LONG x, LONG y) {
  constexpr DISPID kRequestTracker = 2;
  vtEvents_.ForEachSink([&](_IZemOcxEvents3* sink) { sink->RequestTracker(x, y); });
  dispEvents_.FireDispatch(kRequestTracker, {Variant(static_cast<int>(x)), Variant(static_cast<int>(y))});
}

// Begin and end share one function. The flag picks the method for the direct sinks and the
// matching number, 4 or 5, for the dispatch sinks; the two choices must agree.
void CZemOcx::DragEvent(bool begin) {
  constexpr DISPID kDoDragBegin = 4, kDoDropEnd = 5;
  vtEvents_.ForEachSink([&](_IZemOcxEvents3* sink) { begin ? sink->DoDragBegin() : sink->DoDropEnd(); });
  dispEvents_.FireDispatch(begin ? kDoDragBegin : kDoDropEnd, {});
}

// The event carries no arguments, so a listener has to ask the control for the new selection. The
// result is S_OK whatever the sinks do with the call.
HRESULT CZemOcx::FireSelectionChanged() {
  constexpr DISPID kSelectionChanged = 3;
  vtEvents_.ForEachSink([](_IZemOcxEvents3* sink) { sink->SelectionChanged(); });
  dispEvents_.FireDispatch(kSelectionChanged, {});
  return S_OK;
}

// Offers the same three points as FindConnectionPoint below: property change notification,
// dispatch events and direct events. A new point has to be added to both lists, or a container
// could enumerate it without finding it by its interface id.
HRESULT CZemOcx::EnumConnectionPoints(IEnumConnectionPoints** out) {
  return tk::com::EnumConnectionPointsOf({&NotifyPoint(), &dispEvents_, &vtEvents_}, out);
}

HRESULT CZemOcx::FindConnectionPoint(REFIID riid, IConnectionPoint** out) {
  return tk::com::FindConnectionPointIn({&NotifyPoint(), &dispEvents_, &vtEvents_}, riid, out);
}

HRESULT CZemOcx::OnAmbientPropertyChange(DISPID id) {
  if (id != DISPID_AMBIENT_BACKCOLOR && id != DISPID_AMBIENT_FORECOLOR) return S_OK;
  const Variant colour = Ambient(id);
  // A container that does not supply the colour as a 32-bit integer changes nothing, and the
  // control keeps the colour it has.
  if (colour.Type() != VT_I4) return S_OK;
  tools_->ReleaseHandles();
  // The container's colour goes through PutProperty and replaces the stored one, just as if it had
  // been set by hand. The drawing handles are released before this, so the repaint requested next
  // starts without them.
  PutProperty(id == DISPID_AMBIENT_BACKCOLOR ? kDispid3BackColor : kDispid3ForeColor, colour.lVal);
  return Guarded([&] { RequestUpdate(pel::kUpdateRepaint); });
}

// ---- pages and class information -----------------------------------------------------------

HRESULT CZemOcx::GetPages(CAUUID* pPages) {
  // The first two pages are the ones this module's own class table serves; the other two are the
  // stock pages for colours and fonts. A page of our own that is named here must also be in that
  // class table, or the container cannot create it.
  static constexpr GUID kPages[] = {CLSID_Z9ZEMOCX3PPG, CLSID_Z9ZEMOCX3PPG2, CLSID_StockColorPage,
                                    CLSID_StockFontPage};
  return tk::com::NamePropertyPages(pPages, kPages);
}

namespace {

// The types of the control's type library that its class names.
struct ZemTypes3 {
  using T = tk::control::TypeDescription;
  T iZemOcx{IZemOcx3::iid, TKIND_DISPATCH, "IZemOcx3", 1, 0, {}};
  T dEvents{DIID__DIZemOcxEvents3, TKIND_DISPATCH, "_DIZemOcxEvents3", 1, 0, {}};
  T vEvents{_IZemOcxEvents3::iid, TKIND_INTERFACE, "_IZemOcxEvents3", 1, 0, {}};
  // The class entry holds the addresses of the three members above, so a copied ZemTypes3 would
  // still point into the object it was copied from. The object must stay in one place. The source
  // flags mark the interfaces the control calls on its listeners, and the default one among them
  // is the same that GetGUID reports.
  T zemOcx{CLSID_ZemOcx3,
           TKIND_COCLASS,
           "ZemOcx3",
           1,
           0,
           {{&iZemOcx, IMPLTYPEFLAG_FDEFAULT},
            {&dEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
            {&vEvents, IMPLTYPEFLAG_FSOURCE}}};
};

// Made once and kept for the process: the type information objects refer to it.
const ZemTypes3& Types3() {
  static const ZemTypes3& types = *new ZemTypes3;
  return types;
}

}  // namespace

HRESULT CZemOcx::GetClassInfo(ITypeInfo** ppTI) {
  if (ppTI == nullptr) return E_POINTER;
  *ppTI = nullptr;
  // The first call builds the type descriptions and may run out of memory, and an exception must
  // not cross a COM method. A static whose construction failed is tried again on the next call.
  try {
    return tk::control::CreateTypeInfo(Types3().zemOcx, ppTI);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CZemOcx::GetGUID(DWORD dwGuidKind, GUID* pGUID) {
  if (pGUID == nullptr) return E_POINTER;
  // Just the default event interface can be asked for; any other kind fails and leaves pGUID as
  // the caller had it.
  if (dwGuidKind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_FAIL;
  *pGUID = DIID__DIZemOcxEvents3;
  return S_OK;
}

// Returns whether the message was dealt with; result counts just in that case. The dialog code is
// answered in any state and the focus messages while the control is active. Everything else goes
// to the interactor, provided the container is in user mode, so clicks and keys do nothing in a
// form designer.
bool CZemOcx::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  CUserInteractor* const interactor = Interactor();
  switch (message) {
    case WM_GETDLGCODE:
      // The value is the sum of the dialog code flags: 1 for arrows, 2 for tab, 4 for all keys and
      // 0x80 for characters. Without them a dialog would use these keys for its own navigation.
      result = 0x87;  // arrows, tab, all keys, characters
      return true;
    case WM_SETFOCUS: {
      if (!IsActive()) return false;
      // Focus that arrives from outside, by a click or the tab key, activates the control here. An
      // active control skips this, so its selection is not reset.
      if (!uiActive_) SetControlFocus(true, true, true);
      if (ComPtr<IOleControlSite> site;
          Site() && SUCCEEDED(Site()->QueryInterface(IOleControlSite::iid, site.PutVoid())))
        site->OnFocus(TRUE);
      // An open in-place editor keeps the keyboard.
      if (interactor && interactor->IsEditing())
        if (const ComPtr<IControlEditSite> edit = EditSite())
          edit->SetWindowFocus(interactor->EditorWindow());
      result = 1;
      return true;
    }
    case WM_KILLFOCUS: {
      if (!IsActive()) return false;
      // While the in-place editor is open the focus stays with the control
      // as far as the site is concerned.
      if (!(interactor && interactor->IsEditing()))
        if (ComPtr<IOleControlSite> site;
            Site() && SUCCEEDED(Site()->QueryInterface(IOleControlSite::iid, site.PutVoid())))
          site->OnFocus(FALSE);
      result = 1;
      return true;
    }
    default:
      break;
  }
  if (!interactor || !UserModeNow()) return false;
  bool handled = false;
  // If the interactor throws, the assignment never happens and handled stays false, so the message
  // counts as not dealt with.
  Guarded([&] { handled = interactor->OnMessage(message, wParam, lParam, result); });
  return handled;
}

// ---- the dispatch table ---------------------------------------------------------------------

namespace {

// A bool argument as callers pass it: VARIANT_BOOL, or any integer.
LONG ArgumentAsLong(const VARIANT& v) {
  // A VT_BOOL true arrives as -1 and passes PutProperty's check on boolean rows, whereas an
  // integer 1 stays 1 and is refused there. An argument that cannot be converted becomes 0, which
  // still has to pass the row's own test: InsertMode, for one, refuses it.
  if (v.vt == VT_BOOL) return v.boolVal;
  Variant copy(v);
  return SUCCEEDED(copy.ChangeType(VT_I4)) ? copy.lVal : 0;
}

}  // namespace

const std::vector<DispMember<CZemOcx>>& CZemOcx::DispatchMembers() {
  // Built once for the class by a lambda that is called on the spot, and never freed. The entries
  // hold no control; each receives the one it works on as self.
  static const std::vector<DispMember<CZemOcx>>& members = *[] {
    auto* t = new std::vector<DispMember<CZemOcx>>;
    // Every table row yields a getter and a setter, so a new row can be scripted without further
    // code. Members that are not plain LONGs are added by hand after the loop.
    for (const Row& row : PropertyTable()) {
      const DISPID id = row.id;
      const bool boolean = row.kind == Row::boolean;
      t->push_back({row.name, id, DISPATCH_PROPERTYGET, {}, [id, boolean](CZemOcx& self, DispCall& call) {
                      const LONG v = self.Value(id);
                      // Boolean rows are returned as a real boolean, so a script sees true and not
                      // -1. Colours and numbers go out as integers.
                      call.result = boolean ? Variant(v != VARIANT_FALSE) : Variant(static_cast<int>(v));
                      return S_OK;
                    }});
      // The argument is declared as a VARIANT so that it arrives unconverted and ArgumentAsLong
      // can tell a boolean from an integer.
      t->push_back({row.name, id, DISPATCH_PROPERTYPUT, {VT_VARIANT}, [id](CZemOcx& self, DispCall& call) {
                      return self.PutProperty(id, ArgumentAsLong(call.args[0]));
                    }});
    }
    AddFontMembers(*t);
    t->push_back({"LineBreakSigns",
                  dispid3LineBreakSigns,
                  DISPATCH_PROPERTYGET,
                  {},
                  [](CZemOcx& self, DispCall& call) {
                    call.result = Variant(self.lineBreakSigns_);
                    return S_OK;
                  }});
    t->push_back(
        {"LineBreakSigns",
         dispid3LineBreakSigns,
         DISPATCH_PROPERTYPUT,
         {VT_BSTR},
         [](CZemOcx& self, DispCall& call) { return self.put_LineBreakSigns(call.args[0].bstrVal); }});
    // Offered just as a put by reference, the form used to assign an object, since the control is
    // connected to the condition itself and not to a value. There is no getter under this name in
    // the table.
    t->push_back({"Condition",
                  dispid3Condition,
                  DISPATCH_PROPERTYPUTREF,
                  {VT_UNKNOWN},
                  [](CZemOcx& self, DispCall& call) { return self.putref_Condition(call.args[0].punkVal); }});
    t->push_back({"AboutBox", kDispid3AboutBox, DISPATCH_METHOD, {}, [](CZemOcx& self, DispCall&) {
                    return self.AboutBox();
                  }});
    return t;
  }();
  return members;
}

}  // namespace pelctl
