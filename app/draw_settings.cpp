/*
 * Supplies the fonts, colours, widths and limits that charts are drawn with, in layers. The
 * constructor fills in built-in values and the host's text font, Load overlays what the registry
 * holds, and CreateOptionsPage and ReadOptionsPage carry a part of the values to a page and back
 * until Save writes them out. Load passes the current member as the fallback for each entry, so it
 * refines the object's present state rather than starting from fresh defaults. Fonts are stored as
 * binary records through LogFontToRecord and LogFontFromRecord, everything else as integers.
 */
#include "app/draw_settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/host_fonts.h"
#include "app/option_pages.h"
#include "app/settings_note.h"
#include "app/tq_app.h"
#include "compiler/registry/z9reg.h"
#include "platform/base/codepage.h"

namespace {

// The position is the font index used across the class, and the text is the registry value name.
// Reordering the list would attach stored records to other fonts.
constexpr const char* kFontNames[CDrawSettings::kFonts] = {"Font_Stepnumber", "Font_Stepname", "Font_KOP",
                                                           "Font_Actlist",    "Font_Actitem",  "Font_Comment",
                                                           "Font_BigNumber",  "Font_Default"};
// Load and Save use only the first kStoredColors names, up to Color_Connection at index 14. The
// colours behind them keep what the constructor or SetColor gave them.
constexpr const char* kColorNames[CDrawSettings::kColors] = {"Color_Foreground",
                                                             "Color_Background",
                                                             "Color_Selected",
                                                             "Color_Inactive",
                                                             "Color_Active",
                                                             "Color_Error",
                                                             "Color_Body",
                                                             "Color_SyncPoints",
                                                             "Color_BackgroundInactive",
                                                             "Color_Inactive_Selected",
                                                             "Color_DropTarget",
                                                             "Color_KOP_Active",
                                                             "Color_KOP_Inactive",
                                                             "Color_KOP_Unknown",
                                                             "Color_Connection",
                                                             "",
                                                             "Color_Focus",
                                                             "Color_FocusBk",
                                                             "Color_Inactive_Focus",
                                                             "Color_DropTargetNoEffect"};
constexpr const char* kWidthNames[CDrawSettings::kWidths] = {
    "Width_NetNormal", "Width_NetSensitive", "Width_NetInactive", "Width_NetActive", "Width_KOP"};
// Includes the closing zero, so a stored face has at most 31 characters.
constexpr std::size_t kFaceBytes = 32;
constexpr std::size_t kMaxDialogFonts = 512;
// Line widths are tenths of a millimetre; more than 10 cm is no width.
constexpr LONG kMaxWidth = 1000;

const char* const kSection = CDrawSettings::kSection;

std::string Where(const char* entry) { return std::string(kSection) + "\\" + entry; }

// Writes the lowest byte first whatever the byte order of the machine. For example -215, which is
// 0xFFFFFF29, becomes 29 FF FF FF.
void PutLong(BYTE* at, LONG value) {
  const auto v = static_cast<DWORD>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>(v >> (8 * i));
}

// Undoes PutLong by starting at the highest byte; going through an unsigned value brings negative
// heights back unchanged.
LONG GetLong(const BYTE* at) {
  DWORD v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | at[i];
  return static_cast<LONG>(v);
}

// Multiplies in double, so the product cannot overflow 32 bits before the division. Halves round
// away from zero, and c must not be zero.
LONG MulDivRounded(LONG a, LONG b, LONG c) {
  return static_cast<LONG>(std::lround(static_cast<double>(a) * b / c));
}

LONG ReadInRange(CTqApp& app, const char* entry, LONG current, LONG min, LONG max) {
  return ReadSettingInRange(app, kSection, entry, current, min, max);
}

// Kept in its low 16 bits, unsigned.
LONG ReadLow16InRange(CTqApp& app, const char* entry, LONG current, LONG min, LONG max) {
  return ReadSettingInRange(app, kSection, entry, current, min, max, 0xFFFF);
}

}  // namespace

// The offsets are the registry format: LogFontFromRecord reads the same ones, so both must change
// together.
std::array<BYTE, kLogFontRecordSize> LogFontToRecord(const LOGFONT& font) {
  std::array<BYTE, kLogFontRecordSize> record{};
  PutLong(&record[0], font.lfHeight);
  PutLong(&record[4], font.lfWidth);
  PutLong(&record[8], font.lfEscapement);
  PutLong(&record[12], font.lfOrientation);
  PutLong(&record[16], font.lfWeight);
  record[20] = font.lfItalic;
  record[21] = font.lfUnderline;
  record[22] = font.lfStrikeOut;
  record[23] = font.lfCharSet;
  record[24] = font.lfOutPrecision;
  record[25] = font.lfClipPrecision;
  record[26] = font.lfQuality;
  record[27] = font.lfPitchAndFamily;
  std::string face = tk::Utf8ToCp1252(font.lfFaceName);
  // The cut comes after the conversion to one byte per character, so it cannot split a UTF-8
  // sequence. Stopping at 31 bytes leaves the last byte of the zero-filled record as the
  // terminator.
  face.resize(std::min(face.size(), kFaceBytes - 1));
  std::copy(face.begin(), face.end(), record.begin() + 28);
  return record;
}

bool LogFontFromRecord(const BYTE* data, std::size_t size, LOGFONT& font) {
  // Starting from the font's own record lets short data replace only its leading part. With 20
  // bytes, for instance, the five 32-bit values change while the style bytes and the face stay.
  std::array<BYTE, kLogFontRecordSize> record = LogFontToRecord(font);
  size = std::min(size, kLogFontRecordSize);
  std::copy_n(data, size, record.begin());
  const BYTE* face = &record[28];
  const BYTE* zero = std::find(face, face + kFaceBytes, 0);
  // This test stands before the first assignment to font, which is what keeps the font whole when
  // the record is refused.
  if (zero == face + kFaceBytes) return false;
  font.lfHeight = GetLong(&record[0]);
  font.lfWidth = GetLong(&record[4]);
  font.lfEscapement = GetLong(&record[8]);
  font.lfOrientation = GetLong(&record[12]);
  font.lfWeight = GetLong(&record[16]);
  font.lfItalic = record[20];
  font.lfUnderline = record[21];
  font.lfStrikeOut = record[22];
  font.lfCharSet = record[23];
  font.lfOutPrecision = record[24];
  font.lfClipPrecision = record[25];
  font.lfQuality = record[26];
  font.lfPitchAndFamily = record[27];
  font.lfFaceName = tk::Cp1252ToUtf8(std::string(face, zero));
  return true;
}

// The host font source is kept as a plain pointer and not freed here, so it must outlive this
// object and its copies. MakeLogFont needs the default face, size and character set, so these are
// settled before the font loop.
CDrawSettings::CDrawSettings(IHostFonts* fonts) : m_hostFonts(fonts ? fonts : &DefaultHostFonts()) {
  LOGFONT hostFont;
  // Zero means success. Either branch assigns all three default members, so their initialisers in
  // the class do not survive this constructor.
  if (m_hostFonts->GetDefaultFont(hostFont) == 0) {
    m_defaultFace = hostFont.lfFaceName;
    m_defaultSize = hostFont.lfHeight;
    m_defaultCharSet = hostFont.lfCharSet;
  } else {
    std::string face;
    int size = 0;
    int charSet = 0;
    m_hostFonts->RegGetFont(face, size, charSet);
    m_defaultFace = face;
    m_defaultSize = size;
    m_defaultCharSet = charSet;
  }
  for (int i = 0; i < kFonts; ++i) {
    LOGFONT& f = m_fonts[static_cast<std::size_t>(i)];
    f = MakeLogFont();
    if (i == 0) {
      // Fonts 0 and 6 get fixed positive heights instead of the negative one MakeLogFont computes.
      // This 67 is not the 53 that GetDefaultFontHeight gives for font 0.
      f.lfHeight = 67;
      f.lfWeight = FW_BOLD;
    } else if (i == 6) {
      f.lfHeight = GetDefaultFontHeight(6);
      f.lfWeight = FW_BOLD;
    } else {
      f.lfPitchAndFamily = 1;
    }
  }
  m_colors.fill(0);
  // COLORREF holds red in the lowest byte, so 0x0000FF below is red and 0xFF0000 is blue. This
  // value and the next also have bits set above the 24 colour bits.
  m_colors[0] = 0x0FFFFFFF;
  m_colors[1] = 0x0FFFFFFF;
  m_colors[2] = 0xFFBFBF;
  m_colors[3] = 0xFFFFFF;
  m_colors[4] = 0x00FF00;
  m_colors[5] = 0x0000FF;
  m_colors[6] = 0xFFFFFF;
  m_colors[7] = 0x00FFFF;
  m_colors[8] = 0xC0C0C0;
  m_colors[11] = 0x00FF00;
  m_colors[12] = 0xFF0000;
  m_colors[13] = 0x7F7F7F;
  m_colors[14] = 0x000000;
  // Copied by value: a later change of colour 2, by Load for example, does not reach colours 16
  // and 17.
  m_colors[16] = m_colors[2];
  // The complement of colour 16, here 0x004040 from 0xFFBFBF. The mask clears the top byte, which
  // the inversion would otherwise fill with ones.
  m_colors[17] = ~m_colors[16] & 0xFFFFFF;
  m_colors[18] = GetSysColor(COLOR_3DDKSHADOW);
  m_colors[9] = GetSysColor(COLOR_BTNFACE);
  m_colors[10] = GetSysColor(COLOR_HIGHLIGHT);
  m_colors[19] = 0x0000FF;
  m_widths.fill(0);
  // With the small, medium and wide widths at 0, 5 and 10, the default widths 0 and 5 already
  // satisfy SnapWidths.
  m_widths[1] = 5;
}

// Shares the other object's host font source. The default text font is copied separately because
// CopyValues, which assignment uses too, leaves it out.
CDrawSettings::CDrawSettings(const CDrawSettings& other) : CObject(), m_hostFonts(other.m_hostFonts) {
  CopyValues(other);
  m_defaultFace = other.m_defaultFace;
  m_defaultSize = other.m_defaultSize;
  m_defaultCharSet = other.m_defaultCharSet;
  m_layoutOrder = 1;
}

CDrawSettings& CDrawSettings::operator=(const CDrawSettings& other) {
  if (this != &other) CopyValues(other);
  return *this;
}

void CDrawSettings::CopyValues(const CDrawSettings& other) {
  // Reads through the virtual GetLogFont rather than the array, so a derived source hands over its
  // fonts as its override reports them.
  for (int i = 0; i < kFonts; ++i) m_fonts[static_cast<std::size_t>(i)] = other.GetLogFont(i);
  m_colors = other.m_colors;
  m_widths = other.m_widths;
  m_defaultAdjustment = other.m_defaultAdjustment;
  m_operandWidth = other.m_operandWidth;
  m_actListWidth = other.m_actListWidth;
  m_lines = other.m_lines;
  m_smallWidth = other.m_smallWidth;
  m_mediumWidth = other.m_mediumWidth;
  m_wideWidth = other.m_wideWidth;
  m_dropTargetPenWidth = other.m_dropTargetPenWidth;
  m_minZoom = other.m_minZoom;
  m_overviewMinZoom = other.m_overviewMinZoom;
  m_overviewMinZoomCopy = other.m_overviewMinZoomCopy;
  m_overviewMaxZoom = other.m_overviewMaxZoom;
  m_chainViewMaxZoom = other.m_chainViewMaxZoom;
  m_actListAdjustment = other.m_actListAdjustment;
  m_supervisionTimeT = other.m_supervisionTimeT;
  m_supervisionTimeU = other.m_supervisionTimeU;
}

// Guards the indexed accessors: a bad index throws instead of being clamped, and the result is
// ready for use as an array index.
std::size_t CDrawSettings::Checked(int index, int count) {
  if (index < 0 || index >= count)
    throw std::out_of_range("drawing settings: index " + std::to_string(index));
  return static_cast<std::size_t>(index);
}

const LOGFONT& CDrawSettings::GetLogFont(int index) const { return m_fonts[Checked(index, kFonts)]; }

void CDrawSettings::SetLogFont(int index, const LOGFONT& font) { m_fonts[Checked(index, kFonts)] = font; }

// Does not go through Checked: fonts 2, 5 and 7, and an index outside the range as well, get 72.
LONG CDrawSettings::GetDefaultFontHeight(int index) {
  switch (index) {
    case 0:
      return 53;
    case 1:
      return 62;
    case 3:
    case 4:
      return 38;
    case 6:
      return 134;
    default:
      return 72;
  }
}

const char* CDrawSettings::FontName(int index) { return kFontNames[Checked(index, kFonts)]; }
const char* CDrawSettings::ColorName(int index) { return kColorNames[Checked(index, kColors)]; }
const char* CDrawSettings::WidthName(int index) { return kWidthNames[Checked(index, kWidths)]; }

LOGFONT CDrawSettings::MakeLogFont() const {
  const LONG y = m_hostFonts->ScreenLogPixelsY();
  LOGFONT f;
  // Integer arithmetic, with each division cutting off its remainder. For size 46 at 96 pixels per
  // inch: 4416 / 72 = 61, 61 * 2540 / 72 = 2151, and 2156 / -10 = -215. The 5 rounds the last
  // division for positive sizes, and the negative divisor supplies the sign.
  f.lfHeight = (y * m_defaultSize / 72 * 2540 / 72 + 5) / -10;
  f.lfWidth = 0;
  f.lfEscapement = 0;
  f.lfOrientation = 0;
  f.lfWeight = FW_NORMAL;
  f.lfItalic = 0;
  f.lfUnderline = 0;
  f.lfStrikeOut = 0;
  f.lfCharSet = static_cast<BYTE>(m_defaultCharSet);
  f.lfOutPrecision = 3;
  f.lfClipPrecision = 2;
  f.lfQuality = 1;
  f.lfPitchAndFamily = 0;
  f.lfFaceName = m_defaultFace;
  return f;
}

// Replaces height, face and character set together but leaves weight, italics and pitch alone. A
// bold font therefore stays bold after falling back to the default face.
void CDrawSettings::ResetFontFace(LOGFONT& font) const {
  const LONG y = m_hostFonts->ScreenLogPixelsY();
  // Rounds at each step where MakeLogFont cuts off, so the two can differ slightly. For size 46 at
  // 96 pixels per inch both give -215.
  font.lfHeight = -MulDivRounded(MulDivRounded(m_defaultSize, y, 72), 254, 72);
  font.lfFaceName = m_defaultFace;
  font.lfCharSet = static_cast<BYTE>(m_defaultCharSet);
}

// Keeps a font only if the host's dialog list offers its face, compared exactly, including case.
// When the language or the list cannot be obtained, no face can be confirmed and all the fonts are
// reset.
void CDrawSettings::ValidateFaces() {
  int language = 0;
  std::vector<std::string> faces;
  if (m_hostFonts->GetSystemLanguage(language) != 0 ||
      m_hostFonts->GetFontDialogFonts(language, faces, kMaxDialogFonts) != 0) {
    for (LOGFONT& f : m_fonts) ResetFontFace(f);
    return;
  }
  for (LOGFONT& f : m_fonts) {
    bool found = false;
    for (const std::string& face : faces) {
      // An empty entry ends the list. It is tested before the comparison, so a font with an empty
      // face name never counts as found and is reset.
      if (face.empty()) break;
      if (face == f.lfFaceName) {
        found = true;
        break;
      }
    }
    // The height goes with the face: font 0 loses its 67 here if its face is not on offer.
    if (!found) ResetFontFace(f);
  }
}

void CDrawSettings::Load(CTqApp& app) {
  // Selects the user's profile key before the section key is opened and the entries below are
  // read.
  app.SetRegistryBase(CTqApp::kRegistryKey, HKEY_CURRENT_USER, nullptr);
  {
    CRegHandle key = app.GetSectionKey(kSection);
    for (int i = 0; i < kFonts; ++i) {
      const char* name = kFontNames[i];
      BYTE buffer[kLogFontRecordSize] = {};
      DWORD size = sizeof buffer;
      DWORD type = REG_NONE;
      DWORD stored = 0;
      // Asks for the type only, without fetching data. This separates a missing entry, which is
      // skipped silently, from one of a foreign type, which is noted.
      if (!key || Z9RegQueryValueEx(key.Get(), name, nullptr, &type, nullptr, &stored) != ERROR_SUCCESS)
        continue;
      if (type != REG_BINARY) {
        NoteSettingIgnored(Where(name), "not a font record");
        continue;
      }
      if (!CTqApp::ReadUdaBinary(key.Get(), name, buffer, size)) continue;
      if (!LogFontFromRecord(buffer, size, m_fonts[static_cast<std::size_t>(i)]))
        NoteSettingIgnored(Where(name), "font record without a face name");
    }
  }
  // Must follow the font loop, because a stored record may name a face that this host does not
  // offer.
  ValidateFaces();
  for (int i = 0; i < kStoredColors; ++i) {
    auto& c = m_colors[static_cast<std::size_t>(i)];
    // Colours have no range check, and the casts to int and back keep all 32 bits, so a value such
    // as 0x0FFFFFFF survives saving and loading.
    c = static_cast<COLORREF>(app.GetProfileInt(kSection, kColorNames[i], static_cast<int>(c)));
  }
  for (int i = 0; i < kWidths; ++i) {
    auto& w = m_widths[static_cast<std::size_t>(i)];
    w = ReadInRange(app, kWidthNames[i], w, 0, kMaxWidth);
  }
  m_actListWidth = ReadLow16InRange(app, "AlistWidth", m_actListWidth, 10, 50);
  m_operandWidth = ReadLow16InRange(app, "KopOpdWidth", m_operandWidth, 5, 24);
  m_lines = ReadLow16InRange(app, "Lines", m_lines, 0, 0xFFFF);
  m_smallWidth = ReadInRange(app, "DefaultSmallWidth", m_smallWidth, 0, kMaxWidth);
  m_mediumWidth = ReadInRange(app, "DefaultMediumWidth", m_mediumWidth, 0, kMaxWidth);
  m_wideWidth = ReadInRange(app, "DefaultWideWidth", m_wideWidth, 0, kMaxWidth);
  m_defaultAdjustment = app.GetProfileInt(kSection, "DefaultAdjustment", m_defaultAdjustment);
  m_actListAdjustment = app.GetProfileInt(kSection, "DefaultActListAdjustment", m_actListAdjustment);
  m_supervisionTimeT = ReadInRange(app, "DefaultSupervisionTimeT", m_supervisionTimeT, 0, 32767);
  m_supervisionTimeU = ReadInRange(app, "DefaultSupervisionTimeU", m_supervisionTimeU, 0, 32767);
  m_layoutOrder = app.GetProfileInt(kSection, "DefaultLayoutOrder", m_layoutOrder);
  m_minZoom = ReadInRange(app, "MinZoom", m_minZoom, 10, 10000);
  m_overviewMinZoom = ReadInRange(app, "MinZoomOverViewPanel", m_overviewMinZoom, 1, 1000);
  // The copy follows the value just read; ReadOptionsPage likewise sets both, so a new place that
  // changes the limit must do the same.
  m_overviewMinZoomCopy = m_overviewMinZoom;
  m_overviewMaxZoom = ReadInRange(app, "MaxZoomOverViewPanel", m_overviewMaxZoom, 1, 10000);
  m_chainViewMaxZoom = ReadInRange(app, "MaxZoomChainView", m_chainViewMaxZoom, 1, 10000);
}

// Does not write the layout order, the two maximum zooms or the drop target pen width. Load reads
// the first three, so their registry entries stay as they are.
void CDrawSettings::Save(CTqApp& app) const {
  app.SetRegistryBase(CTqApp::kRegistryKey, HKEY_CURRENT_USER, nullptr);
  // The fonts need the opened section key and are passed over without it; the integers below go
  // through the application object.
  if (CRegHandle key = app.GetSectionKey(kSection)) {
    for (int i = 0; i < kFonts; ++i) {
      const auto record = LogFontToRecord(m_fonts[static_cast<std::size_t>(i)]);
      CTqApp::WriteUdaBinary(key.Get(), kFontNames[i], record.data(), static_cast<DWORD>(record.size()));
    }
  }
  for (int i = 0; i < kStoredColors; ++i)
    app.WriteProfileInt(kSection, kColorNames[i], static_cast<int>(m_colors[static_cast<std::size_t>(i)]));
  for (int i = 0; i < kWidths; ++i)
    app.WriteProfileInt(kSection, kWidthNames[i], m_widths[static_cast<std::size_t>(i)]);
  app.WriteProfileInt(kSection, "AlistWidth", m_actListWidth);
  app.WriteProfileInt(kSection, "KopOpdWidth", m_operandWidth);
  app.WriteProfileInt(kSection, "Lines", m_lines);
  app.WriteProfileInt(kSection, "DefaultSmallWidth", m_smallWidth);
  app.WriteProfileInt(kSection, "DefaultMediumWidth", m_mediumWidth);
  app.WriteProfileInt(kSection, "DefaultWideWidth", m_wideWidth);
  app.WriteProfileInt(kSection, "DefaultAdjustment", m_defaultAdjustment);
  app.WriteProfileInt(kSection, "DefaultActListAdjustment", m_actListAdjustment);
  app.WriteProfileInt(kSection, "DefaultSupervisionTimeT", m_supervisionTimeT);
  app.WriteProfileInt(kSection, "DefaultSupervisionTimeU", m_supervisionTimeU);
  app.WriteProfileInt(kSection, "MinZoom", m_minZoom);
  app.WriteProfileInt(kSection, "MinZoomOverViewPanel", m_overviewMinZoom);
}

void CDrawSettings::SnapWidths() {
  for (LONG& w : m_widths) {
    if (w == m_smallWidth || w == m_mediumWidth || w == m_wideWidth) continue;
    // A width becomes medium only by being equal to it. With 0, 5 and 10, a width of 3 turns into
    // 0 and 7 turns into 10.
    w = w < m_mediumWidth ? m_smallWidth : m_wideWidth;
  }
}

// Not const, because snapping changes this object's own widths and not just the page's copy, even
// if the page is later dropped.
CDrawOptData CDrawSettings::CreateOptionsPage() {
  CDrawOptData page;
  page.operandWidth = static_cast<UINT>(m_operandWidth);
  page.actListWidth = static_cast<UINT>(m_actListWidth);
  page.lines = m_lines;
  SnapWidths();
  page.widths = m_widths;
  std::copy_n(m_colors.begin(), kStoredColors, page.colors.begin());
  page.fonts = m_fonts;
  for (int i = 0; i < kFonts; ++i) page.defaultHeights[static_cast<std::size_t>(i)] = GetDefaultFontHeight(i);
  page.adjustment = m_defaultAdjustment;
  page.actListAdjustment = m_actListAdjustment;
  page.supervisionT = m_supervisionTimeT;
  page.supervisionU = m_supervisionTimeU;
  page.smallWidth = m_smallWidth;
  page.mediumWidth = m_mediumWidth;
  page.wideWidth = m_wideWidth;
  page.minZoom = m_minZoom;
  page.overviewMinZoom = m_overviewMinZoom;
  return page;
}

// A null page is allowed. Values are taken without range checks, so the page should keep to the
// limits in Load, such as 10 to 50 for the action list width; a saved value beyond them is ignored
// at the next Load.
void CDrawSettings::ReadOptionsPage(const CDrawOptData* page) {
  if (page) {
    m_actListWidth = static_cast<LONG>(page->actListWidth);
    m_operandWidth = static_cast<LONG>(page->operandWidth);
    m_lines = page->lines;
    m_widths = page->widths;
    // Snaps against this object's small, medium and wide widths, since those three are not read
    // back from the page.
    SnapWidths();
    std::copy_n(page->colors.begin(), kStoredColors, m_colors.begin());
    m_fonts = page->fonts;
    m_defaultAdjustment = page->adjustment;
    m_actListAdjustment = page->actListAdjustment;
    m_supervisionTimeT = page->supervisionT;
    m_supervisionTimeU = page->supervisionU;
    m_minZoom = page->minZoom;
    m_overviewMinZoom = page->overviewMinZoom;
    m_overviewMinZoomCopy = page->overviewMinZoom;
  }
  // Comes after the fonts are replaced, otherwise the page's font 2 would bring back its own
  // pitch.
  m_fonts[2].lfPitchAndFamily = 1;
}
