// The font dialog of the drawing settings: a face list limited to the faces
// the host allows for the system language, a size box that snaps a typed
// size to its nearest smaller entry, and a button that picks the host's
// default text font ("Courier New", 8 points without one).
#pragma once

#include <string>
#include <vector>

#include "app/host_fonts.h"
#include "platform/draw/gdi.h"
#include "platform/ui/dialog.h"

class CFontDialogEx : public CDialog {
 public:
  static constexpr UINT kDialog = 1543;
  static constexpr int kFaceCombo = 1136, kSizeCombo = 1138, kDefaultButton = 1248;
  // At most this many faces are asked from the host.
  static constexpr std::size_t kMaxHostFaces = 512;

  // `font` gives the face and the height (device units of the host's
  // screen; negative: the character height); `faces` are the faces the
  // machine has. The flags are kept for the caller.
  CFontDialogEx(const LOGFONT& font, DWORD flags, CWnd* parent, IHostFonts& host,
                std::vector<std::string> faces);

  INT_PTR DoModal(CWnd* parent = nullptr) override { return CDialog::DoModal(parent ? parent : m_parent); }
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // The font chosen (after OK).
  LOGFONT m_lf;
  DWORD m_flags;

  // The faces of the list: those of `faces` that the host allows for its
  // system language; all of them when the host names none.
  static std::vector<std::string> AllowedFaces(const std::vector<std::string>& faces, IHostFonts& host);
  // The size entry for a typed size: the entry itself, else the largest
  // entry not above the number, the first when all are larger.
  static int SizeEntryFor(const std::vector<std::string>& entries, const std::string& typed);
  struct Choice {
    std::string face;
    int points = 8;
    BYTE charSet = DEFAULT_CHARSET;
  };
  // The default button's font.
  static Choice DefaultChoice(IHostFonts& host);
  static const std::vector<std::string>& SizeEntries();

 private:
  void SelectFace(const std::string& face);
  void SelectSize(int points);
  // The size box's text snapped to an entry.
  int ChosenPoints();
  CWnd* m_parent;
  IHostFonts& m_host;
  std::vector<std::string> m_faces;  // as listed
};
