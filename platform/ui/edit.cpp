#include "platform/ui/edit.h"

#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/wx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwctype>
#include <iterator>

#include "platform/ui/wx_access.h"

wxTextCtrl* CEdit::Text() const { return static_cast<wxTextCtrl*>(tk::ui::WxOf(this)); }

void CEdit::CreateText(CWnd* parent, const CRect& rect, UINT id, long wxStyle, DWORD style) {
  if (style & ES_MULTILINE) wxStyle |= wxTE_MULTILINE;
  if (style & ES_CENTER) wxStyle |= wxTE_CENTRE;
  if (style & ES_READONLY) wxStyle |= wxTE_READONLY;
  auto* t = new wxTextCtrl(tk::ui::WxOf(parent), wxID_ANY, wxEmptyString, wxPoint(rect.left, rect.top),
                           wxSize(rect.Width(), rect.Height()), wxStyle);  // owned by its parent
  tk::ui::WxAccess::Attach(*this, t, id, style | WS_CHILD);
  if (!(style & WS_VISIBLE)) t->Hide();
  // A one-line edit refuses what passes its limit itself; its owner hears of it.
  tk::ui::EventsOf(this)->Bind(wxEVT_TEXT_MAXLEN, [this](wxCommandEvent&) {
    if (CWnd* p = GetParent(); p != nullptr)
      p->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<int>(GetDlgCtrlID()), static_cast<int>(EN_MAXTEXT)),
                     m_hWnd);
  });
  tk::ui::EventsOf(this)->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    if (limit_ != 0 && Text()->GetLastPosition() > static_cast<long>(limit_)) {
      // The toolkit tells of a change while it is still inserting: its
      // handlers after this one go on from the place of the insert, and a
      // text changed now would leave them a place that is gone (a paste
      // longer than the room crashed). The text is cut once it has returned.
      if (!cutPending_) {
        cutPending_ = true;
        tk::ui::EventsOf(this)->CallAfter([this] {
          cutPending_ = false;
          CutToLimitNow();
        });
      }
      return;
    }
    accepted_ = Text()->GetValue().ToStdWstring();
    NotifyChange();
  });
}

void CEdit::CutToLimitNow() {
  if (Text() == nullptr) return;
  if (limit_ == 0 || Text()->GetLastPosition() <= static_cast<long>(limit_)) {
    accepted_ = Text()->GetValue().ToStdWstring();
    NotifyChange();
    return;
  }
  // What came in between the unchanged start and end of the text is
  // cut to the room the limit leaves; the caret stays behind it.
  const std::wstring now = Text()->GetValue().ToStdWstring();
  const std::wstring& was = accepted_;
  size_t head = 0;
  while (head < was.size() && head < now.size() && was[head] == now[head]) ++head;
  size_t tail = 0;
  while (tail < was.size() - head && tail < now.size() - head &&
         was[was.size() - 1 - tail] == now[now.size() - 1 - tail])
    ++tail;
  const size_t fixed = head + tail;
  const size_t room = fixed < limit_ ? limit_ - fixed : 0;
  const std::wstring came = now.substr(head, now.size() - fixed);
  std::wstring kept = now.substr(0, head) + came.substr(0, room) + now.substr(now.size() - tail);
  if (kept.size() > limit_) kept.resize(limit_);
  Text()->ChangeValue(wxString(kept));
  Text()->SetInsertionPoint(static_cast<long>(std::min(kept.size(), head + std::min(room, came.size()))));
  accepted_ = kept;
  refused_ = std::string(wxString(came.substr(std::min(room, came.size()))).utf8_str());
  if (CWnd* p = GetParent(); p != nullptr)
    p->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<int>(GetDlgCtrlID()), static_cast<int>(EN_MAXTEXT)),
                   m_hWnd);
  NotifyChange();
}

void CEdit::NotifyChange() {
  if (eventMask_ & ENM_CHANGE)
    if (CWnd* p = GetParent(); p != nullptr)
      p->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<int>(GetDlgCtrlID()), static_cast<int>(EN_CHANGE)),
                     m_hWnd);
}

BOOL CEdit::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  if (tk::ui::WxOf(this) != nullptr || parent == nullptr || tk::ui::WxOf(parent) == nullptr) return FALSE;
  CreateText(parent, rect, id, 0, style);
  return TRUE;
}

void CEdit::SetSel(int start, int end, BOOL) {
  if (Text() == nullptr) return;
  const long last = Text()->GetLastPosition();
  if (start < 0) {  // no selection, caret stays
    const long at = Text()->GetInsertionPoint();
    Text()->SetSelection(at, at);
    return;
  }
  const long s = std::min<long>(start, last);
  const long e = end < 0 ? last : std::min<long>(end, last);
  Text()->SetSelection(std::min(s, e), std::max(s, e));
}

void CEdit::GetSel(int& start, int& end) const {
  long s = 0, e = 0;
  if (Text() != nullptr) Text()->GetSelection(&s, &e);
  start = static_cast<int>(s);
  end = static_cast<int>(e);
}

void CEdit::ReplaceSel(const std::string& text, BOOL) {
  if (Text() == nullptr) return;
  wxString t = wxString::FromUTF8(text);
  if (limit_ != 0) {
    long s = 0, e = 0;
    Text()->GetSelection(&s, &e);
    const long room = static_cast<long>(limit_) - (Text()->GetLastPosition() - (e - s));
    if (room < static_cast<long>(t.length())) t = t.Left(static_cast<size_t>(std::max(0L, room)));
  }
  Text()->WriteText(t);
}

void CEdit::SetLimitText(UINT max) {
  limit_ = max;
  if (Text() != nullptr && !Text()->IsMultiLine() && nativeLimit_) Text()->SetMaxLength(max);
}

int CEdit::LineFromChar(int index) const {
  if (Text() == nullptr) return 0;
  long pos = index;
  if (index < 0) {
    long s = 0, e = 0;
    Text()->GetSelection(&s, &e);
    pos = s;
  }
  long x = 0, y = 0;
  return Text()->PositionToXY(std::min(pos, Text()->GetLastPosition()), &x, &y) ? static_cast<int>(y) : 0;
}

int CEdit::LineIndex(int line) const {
  if (Text() == nullptr) return -1;
  if (line < 0) line = LineFromChar(-1);
  if (line >= Text()->GetNumberOfLines()) return -1;
  return static_cast<int>(Text()->XYToPosition(0, line));
}

int CEdit::GetLineCount() const { return Text() != nullptr ? Text()->GetNumberOfLines() : 0; }

void CEdit::SetReadOnly(BOOL readOnly) {
  if (Text() != nullptr) Text()->SetEditable(!readOnly);
}

CPoint CEdit::PosFromChar(UINT index) const {
  if (Text() == nullptr) return CPoint(-1, -1);
  long x = 0, y = 0;
  if (!Text()->PositionToXY(static_cast<long>(index), &x, &y)) return CPoint(-1, -1);
  const wxPoint p = Text()->PositionToCoords(static_cast<long>(index));
  return CPoint(p.x, p.y);
}

int CEdit::CharFromPos(CPoint pt) const {
  if (Text() == nullptr) return -1;
  long pos = 0;
  const wxTextCtrlHitTestResult r = Text()->HitTest(wxPoint(pt.x, pt.y), &pos);
  if (r == wxTE_HT_UNKNOWN) return -1;
  return static_cast<int>(pos);
}

void CEdit::SetMargins(UINT left, UINT right) {
  if (Text() != nullptr) Text()->SetMargins(static_cast<int>(left), static_cast<int>(right));
}

void CEdit::ShowPosition(int index) {
  if (Text() != nullptr) Text()->ShowPosition(std::clamp<long>(index, 0, Text()->GetLastPosition()));
}

void CEdit::Cut() {
  if (Text() != nullptr) Text()->Cut();
}
void CEdit::Copy() {
  if (Text() != nullptr) Text()->Copy();
}
void CEdit::Paste() {
  if (Text() != nullptr) Text()->Paste();
}
void CEdit::Clear() {
  if (Text() == nullptr) return;
  long s = 0, e = 0;
  Text()->GetSelection(&s, &e);
  if (s != e) Text()->Remove(s, e);
}
BOOL CEdit::Undo() {
  if (Text() == nullptr || !Text()->CanUndo()) return FALSE;
  Text()->Undo();
  return TRUE;
}
std::string CEdit::GetText() const { return Text() != nullptr ? std::string(Text()->GetValue().utf8_str()) : std::string(); }
void CEdit::SetText(const std::string& text) {
  if (Text() == nullptr) return;
  Text()->ChangeValue(wxString::FromUTF8(text));
  accepted_ = Text()->GetValue().ToStdWstring();
}

LRESULT CEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case EM_SETSEL: SetSel(static_cast<int>(wParam), static_cast<int>(lParam)); return 0;
    case EM_GETSEL: {
      int s = 0, e = 0;
      GetSel(s, e);
      if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(s);
      if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(e);
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(s), static_cast<WORD>(e)));
    }
    case EM_REPLACESEL: ReplaceSel(lParam != 0 ? reinterpret_cast<const char*>(lParam) : "", static_cast<BOOL>(wParam)); return 0;
    case EM_LIMITTEXT: SetLimitText(static_cast<UINT>(wParam)); return 0;
    case EM_GETLIMITTEXT: return limit_;
    case EM_LINEFROMCHAR: return LineFromChar(static_cast<int>(wParam));
    case EM_LINEINDEX: return LineIndex(static_cast<int>(wParam));
    case EM_GETLINECOUNT: return GetLineCount();
    case EM_SETREADONLY: SetReadOnly(static_cast<BOOL>(wParam)); return TRUE;
    case EM_SETMARGINS:
      SetMargins((wParam & EC_LEFTMARGIN) ? LOWORD(static_cast<DWORD_PTR>(lParam)) : 0,
                 (wParam & EC_RIGHTMARGIN) ? HIWORD(static_cast<DWORD_PTR>(lParam)) : 0);
      return 0;
    case EM_POSFROMCHAR: {
      const CPoint p = PosFromChar(static_cast<UINT>(wParam));
      return MAKELPARAM(p.x, p.y);
    }
    case EM_CHARFROMPOS: return CharFromPos(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(GetText().size());
    case WM_GETTEXT:
      return CopyWindowTextOut(GetText(), wParam, lParam);
    case WM_SETTEXT: SetText(lParam != 0 ? reinterpret_cast<const char*>(lParam) : ""); return TRUE;
    case WM_CUT: Cut(); return 0;
    case WM_COPY: Copy(); return 0;
    case WM_PASTE: Paste(); return 0;
    case WM_CLEAR: Clear(); return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
  }
}

// ---- CRichEditCtrl ------------------------------------------------------------------------

BOOL CRichEditCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  if (tk::ui::WxOf(this) != nullptr || parent == nullptr || tk::ui::WxOf(parent) == nullptr) return FALSE;
  CreateText(parent, rect, id, wxTE_RICH2, style);
  eventMask_ = 0;  // rich edits notify only what the owner asks for
  nativeLimit_ = false;  // they tell what they refused
  formatRect_ = CRect(0, 0, rect.Width(), rect.Height());
  // The default format starts as the control's font in the window text colour.
  const wxFont font = Text()->GetFont();
  default_ = CHARFORMAT{};
  default_.dwMask = CFM_ALL;
  default_.dwEffects = CFE_AUTOCOLOR | (font.GetWeight() >= wxFONTWEIGHT_BOLD ? CFE_BOLD : 0) |
                       (font.GetStyle() == wxFONTSTYLE_ITALIC ? CFE_ITALIC : 0);
  default_.yHeight = static_cast<LONG>(std::lround(font.GetFractionalPointSize() * 20));
  const std::string face(font.GetFaceName().utf8_str());
  std::snprintf(default_.szFaceName, sizeof default_.szFaceName, "%s", face.c_str());
  return TRUE;
}

namespace {

wxColour FormatColour(const CHARFORMAT& cf) {
  if (cf.dwEffects & CFE_AUTOCOLOR) return wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
  return wxColour(GetRValue(cf.crTextColor), GetGValue(cf.crTextColor), GetBValue(cf.crTextColor));
}

// The toolkit's attributes for the fields of `cf` its mask names.
wxTextAttr ToTextAttr(const CHARFORMAT& cf, const CHARFORMAT& full) {
  wxTextAttr attr;
  const DWORD m = cf.dwMask;
  if (m & CFM_FACE) attr.SetFontFaceName(wxString::FromUTF8(full.szFaceName));
  if (m & CFM_SIZE) attr.SetFontPointSize(std::max(1, static_cast<int>(std::lround(full.yHeight / 20.0))));
  if (m & CFM_BOLD) attr.SetFontWeight((full.dwEffects & CFE_BOLD) ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
  if (m & CFM_ITALIC) attr.SetFontStyle((full.dwEffects & CFE_ITALIC) ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL);
  if (m & CFM_UNDERLINE) attr.SetFontUnderlined((full.dwEffects & CFE_UNDERLINE) != 0);
  if (m & CFM_STRIKEOUT) attr.SetFontStrikethrough((full.dwEffects & CFE_STRIKEOUT) != 0);
  if (m & CFM_COLOR) attr.SetTextColour(FormatColour(full));
  return attr;
}

}  // namespace

BOOL CRichEditCtrl::SetDefaultCharFormat(const CHARFORMAT& cf) {
  if (Text() == nullptr || cf.cbSize < sizeof(CHARFORMAT)) return FALSE;
  tk::ui::ApplyCharFormat(default_, cf);
  default_.dwMask = CFM_ALL;
  // Text without a format of its own follows the control's font and colour.
  const wxTextAttr attr = ToTextAttr(CHARFORMAT{.dwMask = CFM_ALL}, default_);
  wxFont font = Text()->GetFont();
  font.SetFaceName(attr.GetFontFaceName());
  font.SetPointSize(attr.GetFontSize());
  font.SetWeight(attr.GetFontWeight());
  font.SetStyle(attr.GetFontStyle());
  font.SetUnderlined(attr.GetFontUnderlined());
  font.SetStrikethrough(attr.GetFontStrikethrough());
  Text()->SetFont(font);
  Text()->SetForegroundColour(attr.GetTextColour());
  Text()->SetDefaultStyle(attr);
  return TRUE;
}

DWORD CRichEditCtrl::GetDefaultCharFormat(CHARFORMAT& cf) const {
  cf = default_;
  return cf.dwMask;
}

CHARFORMAT CRichEditCtrl::CharFormatAt(long pos) const {
  CHARFORMAT cf = default_;
  wxTextAttr attr;
  if (!Text()->GetStyle(pos, attr)) return cf;
  if (attr.HasFontFaceName()) {
    std::snprintf(cf.szFaceName, sizeof cf.szFaceName, "%s", static_cast<const char*>(attr.GetFontFaceName().utf8_str()));
  }
  if (attr.HasFontSize()) cf.yHeight = static_cast<LONG>(std::lround(attr.GetFontSize() * 20.0));
  auto effect = [&cf](bool has, bool on, DWORD bit) {
    if (has) cf.dwEffects = on ? (cf.dwEffects | bit) : (cf.dwEffects & ~bit);
  };
  effect(attr.HasFontWeight(), attr.GetFontWeight() >= wxFONTWEIGHT_BOLD, CFE_BOLD);
  effect(attr.HasFontItalic(), attr.GetFontStyle() == wxFONTSTYLE_ITALIC, CFE_ITALIC);
  effect(attr.HasFontUnderlined(), attr.GetFontUnderlined(), CFE_UNDERLINE);
  effect(attr.HasFontStrikethrough(), attr.GetFontStrikethrough(), CFE_STRIKEOUT);
  if (attr.HasTextColour() && attr.GetTextColour() != FormatColour(default_)) {
    const wxColour c = attr.GetTextColour();
    cf.dwEffects &= ~CFE_AUTOCOLOR;
    cf.crTextColor = RGB(c.Red(), c.Green(), c.Blue());
  }
  return cf;
}

BOOL CRichEditCtrl::SetSelectionCharFormat(const CHARFORMAT& cf) {
  if (Text() == nullptr || cf.cbSize < sizeof(CHARFORMAT)) return FALSE;
  long start = 0, end = 0;
  Text()->GetSelection(&start, &end);
  if (start == end) {
    // What comes next: the format at the caret with the change applied.
    CHARFORMAT next = start > 0 ? CharFormatAt(start - 1) : default_;
    tk::ui::ApplyCharFormat(next, cf);
    Text()->SetDefaultStyle(ToTextAttr(CHARFORMAT{.dwMask = CFM_ALL}, next));
    return TRUE;
  }
  return ApplyToRange(start, end, cf);
}

BOOL CRichEditCtrl::ApplyToRange(long start, long end, const CHARFORMAT& cf) {
  // The toolkit sets whole fonts: each run of equally formatted characters
  // gets its own format with the change applied.
  auto same = [](const CHARFORMAT& a, const CHARFORMAT& b) {
    CHARFORMAT m = a;
    m.dwMask = CFM_ALL;
    tk::ui::MergeCharFormat(m, b);
    return m.dwMask == CFM_ALL;
  };
  const CHARFORMAT all{.dwMask = CFM_ALL};
  bool ok = true;
  long runStart = start;
  CHARFORMAT run = CharFormatAt(start);
  for (long i = start + 1; i <= end; ++i) {
    const CHARFORMAT here = i < end ? CharFormatAt(i) : CHARFORMAT{};
    if (i < end && same(run, here)) continue;
    tk::ui::ApplyCharFormat(run, cf);
    ok = Text()->SetStyle(runStart, i, ToTextAttr(all, run)) && ok;
    runStart = i;
    run = here;
  }
  return ok ? TRUE : FALSE;
}

DWORD CRichEditCtrl::GetSelectionCharFormat(CHARFORMAT& cf) const {
  if (Text() == nullptr) return 0;
  long start = 0, end = 0;
  Text()->GetSelection(&start, &end);
  if (start == end) {
    cf = start > 0 ? CharFormatAt(start - 1) : default_;
    return cf.dwMask;
  }
  cf = CharFormatAt(start);
  for (long i = start + 1; i < end; ++i) tk::ui::MergeCharFormat(cf, CharFormatAt(i));
  return cf.dwMask;
}

CRichEditCtrl::~CRichEditCtrl() { SetOLECallback(nullptr); }

BOOL CRichEditCtrl::SetOLECallback(IRichEditOleCallback* callback) {
  if (callback != nullptr) callback->AddRef();
  if (callback_ != nullptr) callback_->Release();
  callback_ = callback;
  return TRUE;
}

BOOL CRichEditCtrl::SetParaFormat(const PARAFORMAT& pf) {
  if (Text() == nullptr || pf.cbSize < sizeof(PARAFORMAT)) return FALSE;
  if ((pf.dwMask & PFM_TABSTOPS) == 0) return TRUE;
  const int count = std::clamp<int>(pf.cTabCount, 0, MAX_TAB_STOPS);
  para_.dwMask |= PFM_TABSTOPS;
  para_.cTabCount = static_cast<SHORT>(count);
  std::fill(std::begin(para_.rgxTabs), std::end(para_.rgxTabs), 0);
  std::copy_n(pf.rgxTabs, count, para_.rgxTabs);
  // The toolkit counts tab stops in tenths of a millimetre.
  wxArrayInt tabs;
  for (int i = 0; i < count; ++i) tabs.Add(static_cast<int>(std::lround(pf.rgxTabs[i] * 254.0 / 1440.0)));
  wxTextAttr attr;
  attr.SetTabs(tabs);
  wxTextAttr style = Text()->GetDefaultStyle();
  style.SetTabs(tabs);
  Text()->SetDefaultStyle(style);
  const long last = Text()->GetLastPosition();
  return last > 0 ? (Text()->SetStyle(0, last, attr) ? TRUE : FALSE) : TRUE;
}

DWORD CRichEditCtrl::GetParaFormat(PARAFORMAT& pf) const {
  pf = para_;
  return pf.dwMask;
}

void CRichEditCtrl::GetSel(CHARRANGE& range) const {
  int s = 0, e = 0;
  CEdit::GetSel(s, e);
  range = CHARRANGE{s, e};
}

void CRichEditCtrl::SetSel(CHARRANGE range) { CEdit::SetSel(range.cpMin, range.cpMax); }

DWORD CRichEditCtrl::SetEventMask(DWORD mask) {
  const DWORD old = eventMask_;
  eventMask_ = mask;
  return old;
}

WORD CRichEditCtrl::GetSelectionType() const {
  int s = 0, e = 0;
  CEdit::GetSel(s, e);
  if (s == e) return SEL_EMPTY;
  return static_cast<WORD>(SEL_TEXT | (e - s > 1 ? SEL_MULTICHAR : 0));
}

long CRichEditCtrl::FindText(DWORD flags, FINDTEXTEX* find) const {
  if (find == nullptr || find->lpstrText == nullptr || Text() == nullptr) return -1;
  const std::wstring text = Text()->GetValue().ToStdWstring();
  std::wstring what = wxString::FromUTF8(find->lpstrText).ToStdWstring();
  if (what.empty()) return -1;
  const long len = static_cast<long>(text.size());
  long from = std::clamp<long>(find->chrg.cpMin, 0, len);
  long to = find->chrg.cpMax < 0 ? len : std::clamp<long>(find->chrg.cpMax, 0, len);
  const bool down = (flags & FR_DOWN) != 0;
  if (!down) std::swap(from, to);  // searching up: cpMin is where the search starts
  auto fold = [flags](wchar_t c) { return (flags & FR_MATCHCASE) ? c : static_cast<wchar_t>(std::towlower(c)); };
  auto isWord = [](wchar_t c) { return std::iswalnum(c) || c == L'_'; };
  auto matchAt = [&](long i) {
    if (i < 0 || i + static_cast<long>(what.size()) > len) return false;
    for (std::size_t k = 0; k < what.size(); ++k)
      if (fold(text[static_cast<std::size_t>(i) + k]) != fold(what[k])) return false;
    if (flags & FR_WHOLEWORD) {
      const long end = i + static_cast<long>(what.size());
      if (i > 0 && isWord(text[static_cast<std::size_t>(i - 1)])) return false;
      if (end < len && isWord(text[static_cast<std::size_t>(end)])) return false;
    }
    return true;
  };
  const long lo = std::min(from, to), hi = std::max(from, to);
  if (down) {
    for (long i = lo; i + static_cast<long>(what.size()) <= hi; ++i)
      if (matchAt(i)) {
        find->chrgText = CHARRANGE{static_cast<LONG>(i), static_cast<LONG>(i + static_cast<long>(what.size()))};
        return i;
      }
  } else {
    for (long i = hi - static_cast<long>(what.size()); i >= lo; --i)
      if (matchAt(i)) {
        find->chrgText = CHARRANGE{static_cast<LONG>(i), static_cast<LONG>(i + static_cast<long>(what.size()))};
        return i;
      }
  }
  find->chrgText = CHARRANGE{-1, -1};
  return -1;
}

void CRichEditCtrl::SetRect(LPCRECT rect) {
  if (rect == nullptr) return;
  formatRect_ = *rect;
  CRect client;
  GetClientRect(&client);
  SetMargins(static_cast<UINT>(std::max(0L, static_cast<long>(rect->left))),
             static_cast<UINT>(std::max(0L, static_cast<long>(client.right - rect->right))));
}

void CRichEditCtrl::GetRect(LPRECT rect) const {
  if (rect != nullptr) *rect = formatRect_;
}

LRESULT CRichEditCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case EM_EXGETSEL:
      if (lParam != 0) GetSel(*reinterpret_cast<CHARRANGE*>(lParam));
      return 0;
    case EM_EXSETSEL:
      if (lParam != 0) SetSel(*reinterpret_cast<const CHARRANGE*>(lParam));
      return 0;
    case EM_EXLIMITTEXT: SetLimitText(static_cast<UINT>(lParam)); return 0;
    case EM_SETEVENTMASK: return SetEventMask(static_cast<DWORD>(lParam));
    case EM_GETEVENTMASK: return GetEventMask();
    case EM_SELECTIONTYPE: return GetSelectionType();
    case EM_FINDTEXTEX: return FindText(static_cast<DWORD>(wParam), reinterpret_cast<FINDTEXTEX*>(lParam));
    case EM_SETRECT: SetRect(reinterpret_cast<LPCRECT>(lParam)); return 0;
    case EM_GETRECT: GetRect(reinterpret_cast<LPRECT>(lParam)); return 0;
    case EM_SETOLECALLBACK:
      return SetOLECallback(reinterpret_cast<IRichEditOleCallback*>(lParam));
    case EM_SETPARAFORMAT:
      return lParam != 0 ? SetParaFormat(*reinterpret_cast<const PARAFORMAT*>(lParam)) : FALSE;
    case EM_GETPARAFORMAT:
      return lParam != 0 ? GetParaFormat(*reinterpret_cast<PARAFORMAT*>(lParam)) : 0;
    case EM_SETCHARFORMAT: {
      if (lParam == 0) return FALSE;
      const auto& cf = *reinterpret_cast<const CHARFORMAT*>(lParam);
      if (wParam & SCF_ALL) {
        if (Text() == nullptr || cf.cbSize < sizeof(CHARFORMAT)) return FALSE;
        const long last = Text()->GetLastPosition();
        return last > 0 ? ApplyToRange(0, last, cf) : TRUE;
      }
      if (wParam & (SCF_SELECTION | SCF_WORD)) return SetSelectionCharFormat(cf);
      return SetDefaultCharFormat(cf);
    }
    case EM_GETCHARFORMAT:
      if (lParam == 0) return 0;
      if (wParam & SCF_SELECTION) return GetSelectionCharFormat(*reinterpret_cast<CHARFORMAT*>(lParam));
      return GetDefaultCharFormat(*reinterpret_cast<CHARFORMAT*>(lParam));
    default: return CEdit::WindowProc(message, wParam, lParam);
  }
}
