/*
 * Builds the two property pages of a condition control and the browsing strings of its enumerated
 * properties. CreateDefaultPage and CreatePresentationPage join a page, the string table and a
 * dialog layout into one COM object. Both pages work row by row: values load through LoadControl
 * and are applied through ApplyRowsReportingRefusals, which stops at the first refusal. Control
 * ids tie layouts, row tables and ranges together, so an id has to change in the enum and the
 * markup alike.
 */
#include "condition/common/control_pages.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "condition/common/multi_page_object.h"
#include "condition/common/number_text.h"
#include "platform/com/bstr.h"
#include "platform/com/errorinfo.h"

namespace pel {

namespace {

constexpr int kDefaultDialog = 134;
constexpr int kPresentationDialog = 143;
// Room the page reads a field's text with.
constexpr std::size_t kFieldRoom = 99;

const std::vector<int>& DefaultPageRows() {
  static const std::vector<int>& rows =
      *new std::vector<int>{kPageAppearance, kPageBorderStyle, kPageEnabled, kPageLocked};
  return rows;
}

std::vector<int> IdsOf(const std::vector<PageRange>& ranges) {
  std::vector<int> ids;
  for (const PageRange& r : ranges) ids.push_back(r.id);
  return ids;
}

std::vector<PageControlRow> EditRows(const std::vector<PageRange>& ranges) {
  std::vector<PageControlRow> rows;
  for (const PageRange& r : ranges) rows.push_back({r.id, r.property, PageControlKind::edit});
  return rows;
}

std::string Text(UINT id) { return ControlPageString(id).value_or(""); }

// The description the failing call left for this thread, if any.
std::string TakeErrorDescription() {
  // GetErrorInfo hands over the thread's error object and clears it, so the description can be
  // fetched once per failure. It answers S_FALSE when there is none, hence the comparison with
  // S_OK instead of a SUCCEEDED test.
  tk::com::ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, &info) != S_OK || !info) return {};
  BSTR description = nullptr;
  if (FAILED(info->GetDescription(&description))) return {};
  std::string text = tk::com::BstrToUtf8(description);
  SysFreeString(description);
  return text;
}

// Wraps the page with its texts and layout in a CComMultiPPGObject and asks that object for riid.
// The out pointer is cleared before the allocations, so a caller finds null when memory runs out.
template <class Page, class... Args>
HRESULT CreatePage(std::string layout, REFIID riid, void** ppv, Args&&... args) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  try {
    auto object = tk::com::MakeComObject<CComMultiPPGObject>(
        std::make_unique<Page>(std::forward<Args>(args)...), &ControlPageString, std::move(layout));
    return object->QueryInterface(riid, ppv);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace

std::optional<std::string> ControlPageString(UINT id) {
  switch (id) {
    case kStringDefaultTitle:
      return "Default";
    case kStringPresentationTitle:
      return "Presentation";
    case kStringDefaultHelpFile:
    case kStringPresentationHelpFile:
      return "Help File Name";
    case kStringDefaultDoc:
    case kStringPresentationDoc:
      return "Your Help String";
    case kStringBorderNone:
      return "0 - None";
    case kStringBorderFixedSingle:
      return "1 - Fixed Single";
    case kStringAppearanceFlat:
      return "0 - Flat";
    case kStringAppearanceThreeD:
      return "1 - ThreeD";
    case kStringRangeMessage:
      // Validate uses this as a printf format with a C string and two longs; the placeholders have
      // to keep that number, order and type.
      return "Valid values for \"%s\" are the numbers from %ld to %ld.";
    default:
      return std::nullopt;
  }
}

// The lookup lambda copies the pointer, not the vector, so persisted has to outlive the use of the
// returned object. A listed property answers CLSID_NULL, known but without a page; an unlisted
// one, or a null persisted, answers nullopt.
CPropStringsImpl ControlPropStrings(const LONG* appearance, const LONG* borderStyle,
                                    const std::vector<DISPID>* persisted) {
  auto pages = [persisted](DISPID id) -> std::optional<CLSID> {
    if (persisted != nullptr && std::find(persisted->begin(), persisted->end(), id) != persisted->end())
      return CLSID_NULL;
    return std::nullopt;
  };
  CPropStringsImpl browsing(&ControlPageString, pages);
  browsing.Add(kDispidAppearance, std::make_unique<CPropStrings>(
                                      std::vector<UINT>{kStringAppearanceFlat, kStringAppearanceThreeD}, appearance));
  browsing.Add(kDispidBorderStyle, std::make_unique<CPropStrings>(
                                       std::vector<UINT>{kStringBorderNone, kStringBorderFixedSingle}, borderStyle));
  return browsing;
}

// ---- the default page ----------------------------------------------------------------

CDefaultPPG::CDefaultPPG()
    : CComMultiPPG(kStringDefaultTitle, kStringDefaultHelpFile, kStringDefaultDoc, kDefaultDialog,
                   {{kPageAppearance, "Appearance", PageControlKind::comboBox},
                    {kPageBorderStyle, "BorderStyle", PageControlKind::comboBox},
                    {kPageEnabled, "Enabled", PageControlKind::checkBox},
                    {kPageLocked, "Locked", PageControlKind::checkBox}}) {}

// The combo boxes hold the display strings in value order (the layout
// lists them), so an entry's index is its value.
HRESULT CDefaultPPG::LoadValues() {
  for (int id : DefaultPageRows()) LoadControl(id);
  return S_OK;
}

HRESULT CDefaultPPG::ApplyValues() {
  return ApplyRowsReportingRefusals(*this, DefaultPageRows(),
                                    [this](const std::string& t) { ShowMessage(t); });
}

// ---- the presentation page --------------------------------------------------------------

CPresentationPPG::CPresentationPPG(std::vector<PageRange> ranges)
    : CComMultiPPG(kStringPresentationTitle, kStringPresentationHelpFile, kStringPresentationDoc,
                   kPresentationDialog, EditRows(ranges)),
      ranges_(std::move(ranges)) {}

HRESULT CPresentationPPG::LoadValues() {
  for (const PageRange& r : ranges_) LoadControl(r.id);
  return S_OK;
}

// Stops at the first bad field, so one message appears per attempt. Unmodified rows are skipped,
// and without a dialog nothing is checked and the answer is S_OK. An empty touched field fails
// before the parser is asked. The message reads the property pointer of the range, so that string
// has to live as long as the page.
HRESULT CPresentationPPG::Validate() {
  for (const PageRange& r : ranges_) {
    const PageControlRow* row = Row(r.id);
    if (row == nullptr || !row->modified || Dialog() == nullptr) continue;
    std::string text = Dialog()->GetText(r.id);
    if (text.size() > kFieldRoom) text.resize(kFieldRoom);
    if (!text.empty() && ParseNumberText(text, r.lower, r.upper, false, true, true) == kNumberOk) continue;
    // The fixed words take 46 characters and two 32-bit longs at most 22, which leaves 91 of the
    // 159 usable ones for the property name. snprintf cuts a longer result and still ends it with
    // a null.
    char message[160];
    std::snprintf(message, sizeof message, Text(kStringRangeMessage).c_str(), r.property, r.lower, r.upper);
    ShowMessage(message);
    return E_FAIL;
  }
  return S_OK;
}

HRESULT CPresentationPPG::ApplyValues() {
  return ApplyRowsReportingRefusals(*this, IdsOf(ranges_), [this](const std::string& t) { ShowMessage(t); });
}

// Hands the rows to ApplyControl one at a time. Rows applied before a failure stay applied, since
// nothing is rolled back, and later ones are not tried. An empty list answers S_OK.
HRESULT ApplyRowsReportingRefusals(CComMultiPPG& page, const std::vector<int>& ids,
                                   const std::function<void(const std::string&)>& report) {
  for (int id : ids) {
    // Clears what an earlier call may have left, so that a description found after a failure
    // belongs to this row.
    SetErrorInfo(0, nullptr);
    if (SUCCEEDED(page.ApplyControl(id))) continue;
    std::string reason = TakeErrorDescription();
    const PageControlRow* row = nullptr;
    for (const PageControlRow& r : page.Table())
      if (r.id == id) row = &r;
    if (reason.empty()) reason = "The value was refused.";
    if (report) report((row ? row->property + ": " : std::string()) + reason);
    return E_FAIL;
  }
  return S_OK;
}

// ---- the page objects --------------------------------------------------------------------

std::string DefaultPageLayout() {
  // The ids are written out and have to equal kDefaultDialog and the kPage constants 135 to 138.
  // The last raw string has a delimiter of its own because its text contains a closing parenthesis
  // followed by a quote, which would end a plain raw string early.
  return R"(<dialog id="134" cx="271" cy="105">
  <control kind="static" x="14" y="13" cx="81" cy="10" text="&amp;Appearance:"/>
  <control kind="combobox" id="135" x="102" y="11" cx="94" cy="73" style="CBS_DROPDOWNLIST|WS_TABSTOP">
    <item>)" +
         Text(kStringAppearanceFlat) + "</item><item>" + Text(kStringAppearanceThreeD) + R"(</item>
  </control>
  <control kind="static" x="14" y="33" cx="81" cy="10" text="&amp;Border Style:"/>
  <control kind="combobox" id="136" x="102" y="31" cx="94" cy="75" style="CBS_DROPDOWNLIST|WS_TABSTOP">
    <item>)" +
         Text(kStringBorderNone) + "</item><item>" + Text(kStringBorderFixedSingle) + R"layout(</item>
  </control>
  <control kind="checkbox" id="137" x="102" y="73" cx="114" cy="10" style="BS_AUTOCHECKBOX|WS_TABSTOP" text="&amp;Enabled"/>
  <control kind="checkbox" id="138" x="102" y="93" cx="113" cy="10" style="BS_AUTOCHECKBOX|WS_TABSTOP" text="&amp;Locked (ReadOnly)"/>
</dialog>)layout";
}

std::string PresentationPageLayout(bool zoom) {
  std::string layout = R"(<dialog id="143" cx="271" cy="105">
  <control kind="static" x="23" y="8" cx="81" cy="10" text="&amp;Line Width"/>
  <control kind="edit" id="202" x="120" y="6" cx="32" cy="14" style="ES_AUTOHSCROLL|WS_TABSTOP"/>
  <control kind="static" x="11" y="24" cx="246" cy="10" text="Operand Descriptions"/>
  <control kind="static" x="23" y="37" cx="92" cy="10" text="&amp;Maximum Chars Per Line:"/>
  <control kind="edit" id="204" x="120" y="34" cx="32" cy="14" style="ES_AUTOHSCROLL|WS_TABSTOP"/>
  <control kind="static" x="23" y="58" cx="81" cy="10" text="M&amp;aximum Lines:"/>
  <control kind="edit" id="205" x="120" y="55" cx="32" cy="14" style="ES_AUTOHSCROLL|WS_TABSTOP"/>
)";
  if (zoom)
    layout += R"(  <control kind="static" x="160" y="8" cx="50" cy="10" text="&amp;Zoom Factor"/>
  <control kind="edit" id="201" x="214" y="6" cx="32" cy="14" style="ES_AUTOHSCROLL|WS_TABSTOP"/>
)";
  return layout + "</dialog>";
}

HRESULT CreateDefaultPage(REFIID riid, void** ppv) {
  return CreatePage<CDefaultPPG>(DefaultPageLayout(), riid, ppv);
}

// The dialog's fields follow zoom while the rows follow ranges, and nothing here compares the two.
// With zoom set, ranges needs an entry for kPageZoomFactor for that field to be loaded, checked
// and applied.
HRESULT CreatePresentationPage(std::vector<PageRange> ranges, bool zoom, REFIID riid, void** ppv) {
  return CreatePage<CPresentationPPG>(PresentationPageLayout(zoom), riid, ppv, std::move(ranges));
}

}  // namespace pel
