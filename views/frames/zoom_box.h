// The zoom box of the view toolbar and the zoom dialog: their entries and
// how a chosen or typed entry is read.
#pragma once

#include <string>
#include <vector>

// Texts of the four special entries.
constexpr unsigned IDS_ZOOM_FIT_ALL = 50263;
constexpr unsigned IDS_ZOOM_FIT_WIDTH = 50267;
constexpr unsigned IDS_ZOOM_PREVIOUS = 50186;
constexpr unsigned IDS_ZOOM_AUTO_FIT = 32941;
// The zoom box's control id (and the toolbar placeholder it replaces).
constexpr unsigned ID_ZOOM_COMBO = 32777;
// The command of the zoom dialog.
constexpr unsigned ID_ZOOM_DIALOG = 32813;

// " 20%" style: three wide, then "%".
std::string FormatZoom(int percent);
// The resource text of a special entry (German fall-back when missing).
std::string ZoomEntryText(unsigned id);
// 200, 180, ... 20 percent, then fit whole chart, fit width, previous zoom
// and automatic fit.
std::vector<std::string> ZoomEntries();

struct ZoomChoice {
  enum Kind { kNone, kPercent, kFitAll, kFitWidth, kPrevious, kAutoFit } kind = kNone;
  int percent = 0;
};

// A selected entry of the zoom box: a special text, else a percent entry
// (the first '%' becomes a blank, trailing blanks are cut, the number is read).
ZoomChoice ReadZoomSelection(const std::string& text);
// A text typed into the zoom box and ended with Tab or Enter: left blanks
// trimmed; kNone when it is empty or does not begin with a digit.
ZoomChoice ReadZoomEdit(const std::string& text);
// The zoom dialog's OK: leading blanks dropped; one of the four special
// texts, or digits with one optional trailing '%'. False refuses the text.
bool IsValidZoomDialogText(const std::string& text);
