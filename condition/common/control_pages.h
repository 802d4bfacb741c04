// The two property pages of the condition controls: the default page
// (Appearance, BorderStyle, Enabled, Locked) and the presentation page (the
// line width and the operand text bounds, and for the earlier versions the
// zoom factor). Both edit every control the property frame hands them at
// once, by property name; the presentation page checks its fields against
// bounds of its own, and a value it lets through that a control refuses is
// reported with the control's reason.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "condition/common/multi_page.h"
#include "condition/common/prop_strings.h"

namespace pel {

// The controls of the pages.
enum : int {
  kPageAppearance = 135,
  kPageBorderStyle = 136,
  kPageEnabled = 137,
  kPageLocked = 138,
  kPageZoomFactor = 201,
  kPageLineWidth = 202,
  kPageCharsPerLine = 204,
  kPageMaxLines = 205,
};

// String resources of the pages and the enumerated properties' display strings.
enum : UINT {
  kStringDefaultTitle = 130,
  kStringDefaultHelpFile = 131,
  kStringDefaultDoc = 132,
  kStringPresentationTitle = 139,
  kStringPresentationHelpFile = 140,
  kStringPresentationDoc = 141,
  kStringBorderNone = 20000,
  kStringBorderFixedSingle = 20001,
  kStringAppearanceFlat = 20005,
  kStringAppearanceThreeD = 20006,
  kStringRangeMessage = 20007,
};

// The pages' texts (built in).
std::optional<std::string> ControlPageString(UINT id);

// The stock properties with display strings.
inline constexpr DISPID kDispidAppearance = -520;
inline constexpr DISPID kDispidBorderStyle = -504;

// A condition control's per-property browsing: the display strings of
// Appearance and BorderStyle from the control's members that hold them;
// `persisted` are the properties of its property map, none of which names
// a page.
CPropStringsImpl ControlPropStrings(const LONG* appearance, const LONG* borderStyle,
                                    const std::vector<DISPID>* persisted);

// An edit field of the presentation page and the bounds the page checks it against.
struct PageRange {
  int id;
  const char* property;
  long lower;
  long upper;
};

class CDefaultPPG final : public CComMultiPPG {
 public:
  CDefaultPPG();

 protected:
  HRESULT LoadValues() override;
  HRESULT ApplyValues() override;
};

class CPresentationPPG final : public CComMultiPPG {
 public:
  // `ranges` in the order the page loads, checks and applies them.
  explicit CPresentationPPG(std::vector<PageRange> ranges);
  const std::vector<PageRange>& Ranges() const { return ranges_; }

 protected:
  HRESULT LoadValues() override;
  // The touched fields in order; the first one out of its range is
  // reported with the range message and fails the check.
  HRESULT Validate() override;
  // A value a control refuses is reported with the control's reason and
  // fails the apply, so the page stays dirty with its marks.
  HRESULT ApplyValues() override;

 private:
  std::vector<PageRange> ranges_;
};

// Applies the marked rows `ids` in order; reports the first refusal (the
// refusing object's reason when it gave one) and answers E_FAIL then.
HRESULT ApplyRowsReportingRefusals(CComMultiPPG& page, const std::vector<int>& ids,
                                   const std::function<void(const std::string&)>& report);

// The page objects as a control module serves them. `zoom` adds the zoom
// factor of the earlier versions to the presentation page; `ranges` are the
// bounds of the page's edit fields.
HRESULT CreateDefaultPage(REFIID riid, void** ppv);
HRESULT CreatePresentationPage(std::vector<PageRange> ranges, bool zoom, REFIID riid, void** ppv);

// The dialog layouts of the pages (as data).
std::string DefaultPageLayout();
std::string PresentationPageLayout(bool zoom);

}  // namespace pel
