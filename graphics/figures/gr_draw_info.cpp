/*
 * Resolves drawing settings given by name and derives zoom, printing state and legibility from
 * what the concrete drawing information supplies. A name goes through one of the index functions
 * to its enum value and then to the virtual getter by index. The index functions answer -1 for an
 * unknown name, whereas the getters by name throw. The editing methods of IGrView have default
 * bodies that end in NotBuilt, so a view that offers such an edit must override them.
 */
#include "graphics/figures/gr_draw_info.h"

#include <stdexcept>

#include "model/tq_command.h"
#include "platform/base/not_built.h"

namespace {

// The position of a name is its GrColor value, so both lists must keep the same order. GrColor
// skips 15, and the empty name holds that place: without it Color_Focus would be found at 15
// instead of 16.
constexpr const char* kColorNames[kGrColors] = {
    "Color_Foreground", "Color_Background",       "Color_Selected",   "Color_Inactive",
    "Color_Active",     "Color_Error",            "Color_Body",       "Color_SyncPoints",
    "Color_BackgroundInactive", "Color_Inactive_Selected", "Color_DropTarget", "Color_KOP_Active",
    "Color_KOP_Inactive", "Color_KOP_Unknown",    "Color_Connection", "",
    "Color_Focus",      "Color_FocusBk",          "Color_Inactive_Focus", "Color_DropTargetNoEffect"};
constexpr const char* kFontNames[kGrFonts] = {"Font_Stepnumber", "Font_Stepname", "Font_KOP",
                                              "Font_Actlist",    "Font_Actitem",  "Font_Comment",
                                              "Font_BigNumber",  "Font_Default"};
constexpr const char* kWidthNames[kGrWidths] = {"Width_NetNormal", "Width_NetSensitive", "Width_NetInactive",
                                                "Width_NetActive", "Width_KOP"};

template <std::size_t N>
int IndexOf(const char* const (&names)[N], std::string_view name) {
  // An empty name would otherwise match the gap in kColorNames and answer 15.
  if (name.empty()) return -1;
  for (std::size_t i = 0; i < N; ++i)
    if (name == names[i]) return static_cast<int>(i);
  return -1;
}

// Stops the -1 of an unknown name before it reaches a getter as an index.
int Required(int index, std::string_view name) {
  if (index < 0) throw std::out_of_range("no drawing setting " + std::string(name));
  return index;
}

}  // namespace

std::unique_ptr<ITqCommand> IGrView::CreateTextEditCommand(CLObject*, int) {
  NotBuilt("the change commands of in-place editing");
}

std::unique_ptr<ITqCommand> IGrView::EditStepProperties(CStep*, bool) {
  NotBuilt("the step properties dialog");
}

std::unique_ptr<ITqCommand> IGrView::EditTransitionProperties(CTransition*, bool) {
  NotBuilt("the transition properties dialog");
}

std::unique_ptr<ITqCommand> IGrView::EditActionProperties(CActItem*, bool) {
  NotBuilt("the action properties dialog");
}

void IGrView::EditBlockProperties() { NotBuilt("the document's block properties command"); }

std::unique_ptr<ITqCommand> IGrView::CreatePartEditCommand(CLObject*, int, int) {
  NotBuilt("the change commands of in-place editing");
}

std::unique_ptr<ITqCommand> IGrView::EditObjectPart(CLObject*, int) {
  NotBuilt("editing another figure's part");
}

bool IGrView::ReplacePartText(CLObject*, int, int, const std::string&) {
  NotBuilt("the change commands of text drops");
}

int GrColorIndex(std::string_view settingName) { return IndexOf(kColorNames, settingName); }
int GrFontIndex(std::string_view settingName) { return IndexOf(kFontNames, settingName); }
int GrWidthIndex(std::string_view settingName) { return IndexOf(kWidthNames, settingName); }

COLORREF CGrDrawInfo::GetColor(std::string_view settingName) const {
  return GetColor(Required(GrColorIndex(settingName), settingName));
}

CFont* CGrDrawInfo::GetFont(std::string_view settingName) const {
  return GetFont(Required(GrFontIndex(settingName), settingName));
}

LONG CGrDrawInfo::GetWidth(std::string_view settingName) const {
  return GetWidth(Required(GrWidthIndex(settingName), settingName));
}

// An empty resource text counts as missing. `fallback` must not be null, since a std::string is
// built from it.
std::string CGrDrawInfo::Text(unsigned id, const char* fallback) const {
  std::string text = LoadText(id);
  return text.empty() ? std::string(fallback) : text;
}

int CGrDrawInfo::GetZoomPercent() const {
  const IGrView* view = GetGrView();
  return view ? view->GetZoomPercent() : 0;
}

BOOL CGrDrawInfo::IsPrinting() const {
  const CDC* dc = GetDC();
  return dc && dc->IsPrinting();
}

// The font is selected only for the measurement; the guard puts the DC's state back on return.
BOOL CGrDrawInfo::MeasureTextLegible(CDC& dc) const {
  CDCStateGuard keep(dc);
  dc.SelectObject(GetFont(kFontStepname));
  CSize size = dc.GetTextExtent("X");
  dc.LPtoDP(&size);
  // The height can come out negative when the mapping mode's y axis points the other way. A value
  // of -8 counts as 8 device pixels, which is legible on screen but not in print.
  const LONG height = size.cy < 0 ? -size.cy : size.cy;
  return height >= (dc.IsPrinting() ? 20 : 7);
}

int CGrDrawInfo::GetFocusBkMode() const { return IsActive() ? OPAQUE : TRANSPARENT; }
