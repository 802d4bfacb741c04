// The drawing settings: fonts, colours, line widths, zoom limits and layout
// defaults with which the chart views draw a block; "Settings\Editor" of
// the profile key.
#pragma once

#include <array>
#include <string>

#include "platform/base/archive.h"
#include "platform/draw/gdi.h"

class CTqApp;
class IHostFonts;
struct CDrawOptData;

// A font record as the registry holds it: the 60-byte LOGFONTA layout
// (five 32-bit values, eight bytes, a face of 32 Windows-1252 bytes).
inline constexpr std::size_t kLogFontRecordSize = 60;
std::array<BYTE, kLogFontRecordSize> LogFontToRecord(const LOGFONT& font);
// Overwrites the leading `size` bytes of `font`'s record (at most 60).
// False, leaving `font` as it was, when the face is not closed by a zero.
bool LogFontFromRecord(const BYTE* data, std::size_t size, LOGFONT& font);

class CDrawSettings : public CObject {
 public:
  static constexpr const char* kSection = "Settings\\Editor";
  static constexpr int kFonts = 8;
  static constexpr int kColors = 20;
  static constexpr int kStoredColors = 15;
  static constexpr int kWidths = 5;

  // Defaults, with the default text font from `fonts` (the host's by default).
  explicit CDrawSettings(IHostFonts* fonts = nullptr);
  // Copies what operator= copies, the default text font too; layout order 1.
  CDrawSettings(const CDrawSettings& other);
  // Copies fonts, colours, widths and scalars, not the layout order nor the
  // default text font.
  CDrawSettings& operator=(const CDrawSettings& other);
  ~CDrawSettings() override = default;

  // Does nothing here; a drawing info rebuilds its drawing objects.
  virtual void Reapply() {}
  virtual const LOGFONT& GetLogFont(int index) const;
  void SetLogFont(int index, const LOGFONT& font);
  COLORREF GetColor(int index) const { return m_colors[Checked(index, kColors)]; }
  void SetColor(int index, COLORREF color) { m_colors[Checked(index, kColors)] = color; }
  LONG GetWidth(int index) const { return m_widths[Checked(index, kWidths)]; }
  void SetWidth(int index, LONG width) { m_widths[Checked(index, kWidths)] = width; }
  // The chart layout's standard height of each font.
  static LONG GetDefaultFontHeight(int index);

  // A missing value keeps its default; a damaged or foreign one (wrong type
  // or size, a value out of its range, a face without its terminating zero)
  // keeps the default and leaves a note in the trace.
  void Load(CTqApp& app);
  void Save(CTqApp& app) const;

  // Every width that is none of the small, medium and wide widths becomes the
  // small one when below the medium width, else the wide one.
  void SnapWidths();
  // The drawing options page's fields (snapping the widths first), and back;
  // with or without a page, font 2 becomes fixed pitch.
  CDrawOptData CreateOptionsPage();
  void ReadOptionsPage(const CDrawOptData* page);

  static const char* FontName(int index);
  static const char* ColorName(int index);
  static const char* WidthName(int index);

  // Members, as the Parts of the editor read them.
  LONG m_defaultAdjustment = 1;
  std::array<LOGFONT, kFonts> m_fonts{};
  std::array<COLORREF, kColors> m_colors{};
  std::array<LONG, kWidths> m_widths{};
  LONG m_operandWidth = 10;
  LONG m_actListWidth = 24;
  LONG m_lines = 0;
  LONG m_smallWidth = 0;
  LONG m_mediumWidth = 5;
  LONG m_wideWidth = 10;
  LONG m_dropTargetPenWidth = 5;  // not stored
  LONG m_minZoom = 20;
  LONG m_overviewMinZoom = 20;
  LONG m_overviewMinZoomCopy = 20;
  LONG m_overviewMaxZoom = 100;
  LONG m_chainViewMaxZoom = 100;
  LONG m_actListAdjustment = 1;
  LONG m_layoutOrder = 1;
  LONG m_supervisionTimeT = 100;
  LONG m_supervisionTimeU = 100;
  std::string m_defaultFace = "Courier New";
  LONG m_defaultSize = 46;
  LONG m_defaultCharSet = 0;

 protected:
  static std::size_t Checked(int index, int count);
  void CopyValues(const CDrawSettings& other);
  void ValidateFaces();
  void ResetFontFace(LOGFONT& font) const;
  LOGFONT MakeLogFont() const;

  IHostFonts* m_hostFonts;
};
