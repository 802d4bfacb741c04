// Edit controls: the single- and multi-line edit and the rich edit, with the
// EM_ messages window code sends them. Positions are character indexes
// (Windows-1252 characters, one per byte of the stored text); a selection
// end of -1 means the end of the text.
#pragma once

#include <string>

#include "platform/ui/char_format.h"
#include "platform/ui/wnd.h"

class wxTextCtrl;
namespace tk::ui {
struct WxAccess;
}

constexpr DWORD ENM_CHANGE = 0x00000001;
constexpr DWORD ENM_SELCHANGE = 0x00080000;
constexpr DWORD ENM_KEYEVENTS = 0x00010000;
constexpr DWORD ENM_MOUSEEVENTS = 0x00020000;
constexpr WORD SEL_EMPTY = 0x0000;
constexpr WORD SEL_TEXT = 0x0001;
constexpr WORD SEL_MULTICHAR = 0x0004;
constexpr DWORD FR_DOWN = 0x00000001;
constexpr DWORD FR_WHOLEWORD = 0x00000002;
constexpr DWORD FR_MATCHCASE = 0x00000004;
constexpr WPARAM EC_LEFTMARGIN = 0x0001;
constexpr WPARAM EC_RIGHTMARGIN = 0x0002;

struct CHARRANGE {
  LONG cpMin = 0;
  LONG cpMax = 0;
};
struct FINDTEXTEX {
  CHARRANGE chrg;
  const char* lpstrText = nullptr;  // UTF-8
  CHARRANGE chrgText;               // the match
};

class CEdit : public CWnd {
 public:
  // ES_ styles of interest: centred, multi-line, read-only.
  BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
  static constexpr DWORD ES_CENTER = 0x0001;
  static constexpr DWORD ES_MULTILINE = 0x0004;
  static constexpr DWORD ES_READONLY = 0x0800;
  static constexpr DWORD ES_AUTOHSCROLL = 0x0080;

  void SetSel(int start, int end, BOOL noScroll = FALSE);
  void GetSel(int& start, int& end) const;
  void ReplaceSel(const std::string& text, BOOL canUndo = FALSE);
  void SetLimitText(UINT max);  // 0: no limit of our own
  UINT GetLimitText() const { return limit_; }
  int LineFromChar(int index = -1) const;
  int LineIndex(int line = -1) const;
  int GetLineCount() const;
  void SetReadOnly(BOOL readOnly = TRUE);
  CPoint PosFromChar(UINT index) const;
  int CharFromPos(CPoint pt) const;
  void SetMargins(UINT left, UINT right);
  void Cut();
  void Copy();
  void Paste();
  void Clear();
  BOOL Undo();
  std::string GetText() const;
  void SetText(const std::string& text);

  // The EM_ messages and WM_GETTEXT, WM_SETTEXT, WM_GETTEXTLENGTH, WM_CUT,
  // WM_COPY, WM_PASTE, WM_CLEAR.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  unsigned EventsWanted() const override { return kFocus | kKeys | kMouse; }
  UINT limit_ = 0;
  DWORD eventMask_ = ENM_CHANGE;

 private:
  friend struct tk::ui::WxAccess;
  friend class CRichEditCtrl;
  wxTextCtrl* Text() const;
  void CreateText(CWnd* parent, const CRect& rect, UINT id, long wxStyle, DWORD style);
};

class CRichEditCtrl : public CEdit {
 public:
  BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
  void LimitText(long max) { SetLimitText(static_cast<UINT>(max)); }
  void GetSel(CHARRANGE& range) const;
  void SetSel(CHARRANGE range);
  using CEdit::GetSel;
  using CEdit::SetSel;
  DWORD SetEventMask(DWORD mask);
  DWORD GetEventMask() const { return eventMask_; }
  WORD GetSelectionType() const;
  // Searches the text; answers the start of the match or -1.
  long FindText(DWORD flags, FINDTEXTEX* find) const;
  void SetRect(LPCRECT rect);
  void GetRect(LPRECT rect) const;

  // Character formats. The default format is what text without a format of
  // its own shows; a selection format goes to the selected characters (with
  // an empty selection: to what is typed or inserted next). Only the fields
  // the mask names change. Reading a selection's format answers the mask of
  // what all its characters share; characters keep face, size, bold, italic,
  // underline, strike-out and colour of their own, offset, character set and
  // protection are those of the default format.
  BOOL SetDefaultCharFormat(const CHARFORMAT& cf);
  DWORD GetDefaultCharFormat(CHARFORMAT& cf) const;
  BOOL SetSelectionCharFormat(const CHARFORMAT& cf);
  DWORD GetSelectionCharFormat(CHARFORMAT& cf) const;

  // Also EM_SETCHARFORMAT (SCF_DEFAULT, SCF_SELECTION, SCF_ALL) and EM_GETCHARFORMAT.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CHARFORMAT CharFormatAt(long pos) const;
  BOOL ApplyToRange(long start, long end, const CHARFORMAT& cf);
  CRect formatRect_;
  CHARFORMAT default_;
};
