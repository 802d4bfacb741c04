// The rules of the bar views' lists that need no window: how rows compare
// when a column is sorted, how a text that does not fit is cut, how wide a
// column is made, and when the lists show their extra column and mark.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/base/types.h"

// Compares two cell texts without regard to case; negative, zero or
// positive, turned round for a descending column.
int CompareListTexts(const std::string& a, const std::string& b, bool ascending);

// What is measured to size a column: a non-empty text with this behind it.
inline constexpr const char* kColumnWidthPad = "Wi";

// The text as it fits into `width` pixels with `margin` pixels kept free:
// the whole text when it fits; else as many leading characters as fit
// together with "..." (only "..." when none does). `measure` answers the
// width of a text in pixels.
std::string FitCellText(const std::string& text, int width, int margin,
                        const std::function<int(const std::string&)>& measure);

// The width a column takes when it is sized to its contents: the widest of
// its rows' texts (each measured with kColumnWidthPad behind it, empty texts
// left out); when no row has text, or the column fits its header, the
// header text with kColumnWidthPad counts too, plus twice the width of the
// header's image when it shows one (imageWidth 0: none).
int ColumnContentWidth(const std::vector<std::string>& rows, const std::string& header, bool headerFit,
                       int imageWidth, const std::function<int(const std::string&)>& measure);

// The operand list's value column is shown while the document's status
// display runs and the active block window's main view is a step detail
// (4) or a permanent view (5).
bool WantsValueColumn(bool statusDisplayOn, int mainViewKind);

// The cross-reference lists go out of date with unsaved changes of the
// actions, supervisions, interlocks, transitions, structure, permanent
// lists or permanent contents (change counters 2 to 6, 9 and 10).
bool CrossReferencesOutdated(DWORD changeMask);
