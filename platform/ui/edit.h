// Edit controls: the single- and multi-line edit and the rich edit, with the
// EM_ messages window code sends them. Positions are character indexes
// (Windows-1252 characters, one per byte of the stored text); a selection
// end of -1 means the end of the text.
#pragma once

#include <string>

#include "platform/com/unknown.h"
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

// What a rich edit asks of its owner about embedded objects and drags
// (EM_SETOLECALLBACK). Our rich edits embed no objects; only the effect of
// a drag of their text is asked.
struct IRichEditOleCallback : IUnknown {
  TK_COM_INTERFACE(IRichEditOleCallback, IUnknown, "{00020D03-0000-0000-C000-000000000046}")
  virtual HRESULT GetNewStorage(void** storage) = 0;
  virtual HRESULT GetInPlaceContext(void** frame, void** doc, void* frameInfo) = 0;
  virtual HRESULT ShowContainerUI(BOOL show) = 0;
  virtual HRESULT QueryInsertObject(GUID* clsid, void* storage, LONG cp) = 0;
  virtual HRESULT DeleteObject(void* object) = 0;
  virtual HRESULT QueryAcceptData(void* data, UINT* format, DWORD reco, BOOL really, void* metafile) = 0;
  virtual HRESULT ContextSensitiveHelp(BOOL enterMode) = 0;
  virtual HRESULT GetClipboardData(CHARRANGE* range, DWORD reco, void** data) = 0;
  // The effect a drag of the text takes; `drag` TRUE while it is under way.
  virtual HRESULT GetDragDropEffect(BOOL drag, DWORD keyState, DWORD* effect) = 0;
  virtual HRESULT GetContextMenu(WORD selectionType, void* object, CHARRANGE* range, HMENU* menu) = 0;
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
  // What the limit last cut off of a typed or inserted text (UTF-8); a rich
  // edit tells it with EN_MAXTEXT.
  const std::string& GetRefusedText() const { return refused_; }
  int LineFromChar(int index = -1) const;
  int LineIndex(int line = -1) const;
  int GetLineCount() const;
  void SetReadOnly(BOOL readOnly = TRUE);
  CPoint PosFromChar(UINT index) const;
  int CharFromPos(CPoint pt) const;
  void SetMargins(UINT left, UINT right);
  // Scrolls the text so that the character at `index` shows.
  void ShowPosition(int index);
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
  // The text as last accepted within the limit, and what the limit last
  // refused of what came in (the limit of a one-line edit may be the
  // toolkit's own, which tells nothing).
  std::wstring accepted_;
  std::string refused_;
  bool nativeLimit_ = true;

 private:
  friend struct tk::ui::WxAccess;
  friend class CRichEditCtrl;
  wxTextCtrl* Text() const;
  void CreateText(CWnd* parent, const CRect& rect, UINT id, long wxStyle, DWORD style);
  // What came in past the limit cut away (the owner hears EN_MAXTEXT), the
  // text accepted, and EN_CHANGE.
  void CutToLimitNow();
  void NotifyChange();
  bool cutPending_ = false;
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

  // Paragraph formats: the tab stops of the whole text (PFM_TABSTOPS).
  BOOL SetParaFormat(const PARAFORMAT& pf);
  DWORD GetParaFormat(PARAFORMAT& pf) const;
  // The owner's callback (EM_SETOLECALLBACK): the control holds a
  // reference until another callback replaces it or the object goes.
  BOOL SetOLECallback(IRichEditOleCallback* callback);
  IRichEditOleCallback* GetOLECallback() const { return callback_; }
  ~CRichEditCtrl() override;

  // Also EM_SETCHARFORMAT (SCF_DEFAULT, SCF_SELECTION, SCF_ALL), EM_GETCHARFORMAT,
  // EM_SETPARAFORMAT, EM_GETPARAFORMAT and EM_SETOLECALLBACK.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  PARAFORMAT para_;
  IRichEditOleCallback* callback_ = nullptr;
  CHARFORMAT CharFormatAt(long pos) const;
  BOOL ApplyToRange(long start, long end, const CHARFORMAT& cf);
  CRect formatRect_;
  CHARFORMAT default_;
};
