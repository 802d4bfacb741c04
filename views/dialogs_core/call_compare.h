// One side of the block call comparison without its window: the lines of a
// call of the chart as instruction-list text (a "CALL" line, then one line
// per parameter with its formal name, ":=" and its actual parameter), the
// caret row, and what copying, pasting and clearing a row's actual
// parameter do to the call. The transfer between the two sides (clipboard
// and drag and drop, format "TKRA: Baustein") carries the row and its
// text only.
#pragma once

#include <string>
#include <vector>

#include "platform/base/types.h"

class CLObject;

class CCallCompareRows {
 public:
  // The call object (a block call of an action or a permanent call), not owned.
  void SetCall(CLObject* call);
  CLObject* GetCall() const { return m_call; }
  void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
  bool IsReadOnly() const { return m_readOnly; }

  // The parameter count + 1; row 0 is the CALL line.
  int GetRowCount() const;
  std::string GetLineText(int row) const;
  // The actual parameter of a parameter row; empty for row 0.
  std::string GetValueText(int row) const;
  // The characters before the value part: the longest formal name + 3.
  int GetNameColumn() const { return m_nameColumn; }
  // The longest line in characters.
  int GetLongestLine() const;
  // "IN:BOOL" of a parameter row: its section and data type; empty for
  // row 0 and outside the rows.
  std::string GetHoverText(int row) const;

  // The selected row, which is also the caret row (-1 none). Row 0 is
  // never selected.
  int GetCaretRow() const { return m_caret; }
  // The row under a click: a parameter row becomes the caret, anything
  // else clears it. True when it changed.
  bool Select(int row);
  // Up (-1) and down (+1) over the parameter rows, round; from none to the
  // last. True when it changed.
  bool MoveCaret(int delta);

  // The actual parameter `text` of another call's row becomes the caret
  // row's (not in a read-only side, not without a caret row or a source
  // row, not an empty text). True when it was taken.
  bool PasteFrom(int sourceRow, const std::string& text);
  // The caret row's actual parameter cleared (not read-only).
  bool ClearValue();

 private:
  CLObject* m_call = nullptr;
  bool m_readOnly = false;
  int m_caret = -1;
  int m_nameColumn = 3;
};

// The transfer block of a row: the row and its actual parameter, no
// pointer; `Read` checks the block's bounds.
std::vector<BYTE> MakeCallTransfer(int row, const std::string& value);
bool ReadCallTransfer(const std::vector<BYTE>& block, int& row, std::string& value);
// The clipboard format's name.
inline constexpr const char* kCallTransferFormat = "TKRA: Baustein";
