/*
 * Lets the user pick a face and a point size and hands the result back as a LOGFONT. Opening the
 * dialog cuts the machine's faces down to those the host allows, fills both boxes and selects
 * entries for the given font. The default button overwrites the stored font with the host's
 * default; OK writes the chosen face and height into it. Heights are device units, so the way to
 * and from points goes through the screen's dots per inch.
 */
#include "app/sheet/font_dialog_ex.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Works in 64 bits, so the product cannot overflow an int; a zero denominator gives -1.
int MulDivPoints(int value, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const long long product = static_cast<long long>(value) * numerator;
  // Rounded to the nearest, halves away from zero.
  const long long half = denominator / 2;
  // Division cuts toward zero, so the half takes the product's sign: 13 units at 96 dpi give (936
  // + 48) / 96 = 10 points, and -13 give -10.
  return static_cast<int>((product >= 0 ? product + half : product - half) / denominator);
}

}  // namespace

CFontDialogEx::CFontDialogEx(const LOGFONT& font, DWORD flags, CWnd* parent, IHostFonts& host,
                             std::vector<std::string> faces)
    : CDialog(kDialog),
      m_lf(font),
      m_flags(flags),
      m_parent(parent),
      m_host(host),
      m_faces(std::move(faces)) {}

const std::vector<std::string>& CFontDialogEx::SizeEntries() {
  // Allocated once and never freed, so references to it stay valid even while statics are
  // destroyed at exit.
  static const std::vector<std::string>& sizes = *new std::vector<std::string>{
      "8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"};
  return sizes;
}

std::vector<std::string> CFontDialogEx::AllowedFaces(const std::vector<std::string>& faces,
                                                     IHostFonts& host) {
  int language = 0;
  std::vector<std::string> allowed;
  if (host.GetSystemLanguage(language) != 0 ||
      host.GetFontDialogFonts(language, allowed, kMaxHostFaces) != 0 || allowed.empty())
    return faces;
  std::vector<std::string> kept;
  for (const std::string& face : faces)
    if (std::find(allowed.begin(), allowed.end(), face) != allowed.end()) kept.push_back(face);
  // Can be empty when no machine face is allowed; SelectFace then selects -1.
  return kept;
}

int CFontDialogEx::SizeEntryFor(const std::vector<std::string>& entries, const std::string& typed) {
  if (entries.empty()) return -1;
  if (auto it = std::find(entries.begin(), entries.end(), typed); it != entries.end())
    return static_cast<int>(it - entries.begin());
  // Text that is no entry is read as a number, with 0 for text that has none: "13" gives the entry
  // "12", while "7" or "abc" leaves best at 0, the entry "8".
  const int wanted = std::atoi(typed.c_str());
  int best = 0, bestSize = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const int size = std::atoi(entries[i].c_str());
    if (size <= wanted && size > bestSize) {
      best = static_cast<int>(i);
      bestSize = size;
    }
  }
  return best;
}

CFontDialogEx::Choice CFontDialogEx::DefaultChoice(IHostFonts& host) {
  LOGFONT font{};
  Choice choice;
  if (host.GetDefaultFont(font) != 0) {
    choice.face = "Courier New";
    return choice;
  }
  choice.face = font.lfFaceName;
  choice.charSet = font.lfCharSet;
  choice.points = MulDivPoints(font.lfHeight, 72, host.ScreenLogPixelsY());
  if (choice.points < 1 || choice.points > 150) choice.points = 8;
  return choice;
}

BOOL CFontDialogEx::OnInitDialog() {
  CDialog::OnInitDialog();
  // The list must be cut down before the box is filled, because SelectFace and OnOK use box
  // positions as indexes into m_faces.
  m_faces = AllowedFaces(m_faces, m_host);
  SetComboItems(kFaceCombo, m_faces);
  SetComboItems(kSizeCombo, SizeEntries());
  SelectFace(m_lf.lfFaceName);
  const int dpi = m_host.ScreenLogPixelsY();
  SelectSize(MulDivPoints(std::abs(static_cast<int>(m_lf.lfHeight)), 72, dpi));
  return TRUE;
}

void CFontDialogEx::SelectFace(const std::string& face) {
  auto it = std::find(m_faces.begin(), m_faces.end(), face);
  SetComboSel(kFaceCombo,
              it != m_faces.end() ? static_cast<int>(it - m_faces.begin()) : (m_faces.empty() ? -1 : 0));
}

void CFontDialogEx::SelectSize(int points) {
  const int index = SizeEntryFor(SizeEntries(), std::to_string(points));
  SetComboSel(kSizeCombo, index);
  if (index >= 0) SetDlgItemText(kSizeCombo, SizeEntries()[static_cast<std::size_t>(index)]);
}

int CFontDialogEx::ChosenPoints() {
  const int index = SizeEntryFor(SizeEntries(), GetDlgItemText(kSizeCombo));
  // Writes the snapped size back into the box, so what is shown agrees with what is returned.
  SelectSize(std::atoi(SizeEntries()[static_cast<std::size_t>(index)].c_str()));
  return std::atoi(SizeEntries()[static_cast<std::size_t>(index)].c_str());
}

BOOL CFontDialogEx::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == kDefaultButton) {
    const Choice choice = DefaultChoice(m_host);
    // A face the list does not have leaves the dialog as it is.
    if (std::find(m_faces.begin(), m_faces.end(), choice.face) == m_faces.end()) return TRUE;
    SelectFace(choice.face);
    FocusDlgItem(kFaceCombo);
    // The host's font in its plain form.
    m_lf.lfFaceName = choice.face;
    // 10 points at 96 dpi become -13 (996 / 72, cut). OnOK later replaces this height with one
    // from the size box.
    m_lf.lfHeight = -MulDivPoints(choice.points, m_host.ScreenLogPixelsY(), 72);
    m_lf.lfWidth = 0;
    m_lf.lfEscapement = 0;
    m_lf.lfOrientation = 0;
    m_lf.lfWeight = 400;
    m_lf.lfItalic = 0;
    m_lf.lfUnderline = 0;
    m_lf.lfStrikeOut = 0;
    m_lf.lfCharSet = choice.charSet;
    m_lf.lfOutPrecision = 4;
    m_lf.lfClipPrecision = 32;
    m_lf.lfQuality = 1;
    m_lf.lfPitchAndFamily = 1;
    SelectSize(choice.points);
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CFontDialogEx::OnOK() {
  const int face = GetComboSel(kFaceCombo);
  const int points = ChosenPoints();
  // No selection (-1) keeps the face already in m_lf.
  if (face >= 0 && face < static_cast<int>(m_faces.size()))
    m_lf.lfFaceName = m_faces[static_cast<std::size_t>(face)];
  m_lf.lfHeight = -MulDivPoints(points, m_host.ScreenLogPixelsY(), 72);
  CDialog::OnOK();
}
