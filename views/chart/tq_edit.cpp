#include "views/chart/tq_edit.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "model/edit_window.h"
#include "model/part_detection.h"
#include "model/string_analyser.h"
#include "model/string_tokenizer.h"
#include "platform/base/codepage.h"
#include "platform/draw/dc.h"
#include "platform/draw/gdi_objects.h"
#include "platform/ui/frame.h"
#include "platform/ui/key_state.h"
#include "views/chart_core/chart_view_core.h"

namespace {

constexpr UINT kVkEditTab = 0x09;
constexpr UINT kVkEditReturn = 0x0D;
constexpr UINT kVkEditEscape = 0x1B;
constexpr UINT kVkEditLeft = 0x25;
constexpr UINT kVkEditUp = 0x26;
constexpr UINT kVkEditRight = 0x27;
constexpr UINT kVkEditDown = 0x28;
constexpr int kVkShift = 0x10;
constexpr int kVkControl = 0x11;
// The control id of the in-place editor.
constexpr UINT kInPlaceEditId = 1115;
// ES_WANTRETURN: Return breaks the line of a multi-line text.
constexpr DWORD kEditStyleWantReturn = 0x1000;
// ES_UPPERCASE: typed letters become capitals.
constexpr DWORD kEditStyleUpperCase = 0x0008;
// Twips per pixel at the window layer's 96 dpi.
constexpr LONG kTwipsPerPixel = 15;
constexpr UINT kCharBackspace = 0x08;
constexpr UINT kCharQuote = '"';
// The first command id of the choice popup's entries.
constexpr UINT kFirstChoiceId = 1;
// The editing menu of the right button.
constexpr UINT kEditMenu = 191;

// Characters of a UTF-8 text up to a byte offset.
int CharactersBefore(const std::string& text, int offset) {
  int count = 0;
  for (int i = 0; i < offset && i < static_cast<int>(text.size()); ++i)
    if ((static_cast<unsigned char>(text[static_cast<size_t>(i)]) & 0xC0) != 0x80) ++count;
  return count;
}

std::string PickFromMenu(CWnd* owner, const std::vector<std::string>& choices, CPoint screen) {
  CMenu menu;
  if (!menu.CreatePopupMenu()) return {};
  for (size_t i = 0; i < choices.size(); ++i) menu.AppendMenu(MF_STRING, kFirstChoiceId + i, choices[i]);
  // The names are no commands: no command update may disable them.
  const UINT flags = TPM_LEFTALIGN | TPM_RETURNCMD | TPM_NONOTIFY;
  const UINT picked = static_cast<UINT>(menu.TrackPopupMenu(flags, screen.x, screen.y, owner));
  if (picked < kFirstChoiceId || picked >= kFirstChoiceId + choices.size()) return {};
  return choices[picked - kFirstChoiceId];
}

}  // namespace

BOOL CTqEdit::Open(CWnd* owner, const CRect& rect, const std::string& text, const LOGFONT& font, DWORD style,
                   int maxChars) {
  m_owner = owner;
  DWORD editStyle =
      WS_CHILD | WS_VISIBLE | (style & (ES_MULTILINE | ES_CENTER | ES_READONLY | ES_AUTOHSCROLL));
  if (maxChars == 0) editStyle |= ES_READONLY;
  m_wantReturn = (style & kEditStyleWantReturn) != 0 && (style & ES_MULTILINE) != 0;
  m_upperCase = (style & kEditStyleUpperCase) != 0;
  if (!Create(editStyle, rect, owner, kInPlaceEditId)) return FALSE;
  AttachToOwner();
  CHARFORMAT format;
  format.dwMask = CFM_SIZE | CFM_FACE;
  format.yHeight = (font.lfHeight < 0 ? -font.lfHeight : font.lfHeight) * kTwipsPerPixel;
  std::strncpy(format.szFaceName, font.lfFaceName.c_str(), sizeof(format.szFaceName) - 1);
  SetDefaultCharFormat(format);
  // The owner records each change of the text for undo.
  SetEventMask(GetEventMask() | ENM_CHANGE);
  if (maxChars > 0) SendMessage(EM_EXLIMITTEXT, 0, maxChars);
  SetText(text);
  ApplyTabStops(font);
  SetSel(0, -1);
  SetFocus();
  return TRUE;
}

void CTqEdit::OnChar(UINT ch, UINT repeat, UINT flags) {
  m_lastChar = MSG{GetSafeHwnd(), WM_CHAR, ch, 0};
  // In overwrite mode the character goes in here, over the next one; so
  // does a small letter that is typed as its capital.
  const bool overwrites = m_overwrite && ch >= 0x20 && ch != 0x7F;
  if (!overwrites && (!m_upperCase || UpperCaseLetter(ch) == ch))
    CRichEditCtrl::OnChar(ch, repeat, flags);
  else
    InsertTyped(ch);
  if (m_autoDetect && ch != kCharBackspace && ch != kCharQuote && ch >= 0x20)
    PostMessage(kMsgDetectTyped, 0, 0);
}

void CTqEdit::SelectOverwritten() {
  int start = 0, end = 0;
  GetSel(start, end);
  if (start != end || start < 0) return;
  // The caret counts characters; the text is UTF-8.
  const std::string text = GetText();
  int index = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (index == start) {
      if (text[i] != '\n' && text[i] != '\r') SetSel(start, start + 1);
      return;
    }
    ++index;
  }
}

void CTqEdit::InsertTyped(UINT ch) {
  if (m_overwrite) SelectOverwritten();
  const UINT upper = m_upperCase ? UpperCaseLetter(ch) : ch;
  std::string text;
  tk::AppendUtf8(text, static_cast<char32_t>(upper));
  ReplaceSel(text, TRUE);
}

UINT CTqEdit::UpperCaseLetter(UINT ch) {
  if (ch >= 'a' && ch <= 'z') return ch - 'a' + 'A';
  // Latin-1 small letters with accents, without the division sign.
  if (ch >= 0xE0 && ch <= 0xFE && ch != 0xF7) return ch - 0x20;
  return ch;
}

void CTqEdit::OnKeyDown(UINT vk, UINT repeat, UINT flags) {
  if (vk == VK_INSERT && GetKeyState(kVkControl) >= 0 && GetKeyState(kVkShift) >= 0) {
    m_overwrite = !m_overwrite;
    if (onOverwriteChanged) onOverwriteChanged(m_overwrite);
    return;
  }
  // A multi-line text that takes Return keeps it as a line break.
  bool toView = vk == kVkEditTab || (vk == kVkEditReturn && !m_wantReturn) || vk == kVkEditEscape;
  if (vk == kVkEditLeft || vk == kVkEditUp || vk == kVkEditRight || vk == kVkEditDown) {
    // The arrows leave the text only at its ends.
    int start = 0, end = 0;
    GetSel(start, end);
    const bool forward = vk == kVkEditRight || vk == kVkEditDown;
    const int length = static_cast<int>(GetText().size());
    toView = start == end && (forward ? end >= length : start == 0);
  }
  if (vk == kVkEditTab) {
    // Ctrl+Tab types a tab; Shift+Tab goes back to the previous field.
    if (GetKeyState(kVkControl) < 0) {
      ReplaceSel("\t");
      return;
    }
    if (GetKeyState(kVkShift) < 0) vk = kVkEditLeft;
  }
  if (toView && m_owner != nullptr) {
    m_owner->PostMessage(kMsgInPlaceEditKey, vk, 0);
    return;
  }
  CRichEditCtrl::OnKeyDown(vk, repeat, flags);
}

LRESULT CTqEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (LRESULT result = 0; LimitMessage(message, wParam, lParam, result)) return result;
  if (message == kMsgDetectTyped) {
    DetectOperand(false);
    return 0;
  }
  return CRichEditCtrl::WindowProc(message, wParam, lParam);
}

void CTqEdit::SetOperandDetection(bool automatic, OperandChooser chooser, ChoicePicker picker) {
  m_autoDetect = automatic;
  m_chooser = std::move(chooser);
  m_picker = std::move(picker);
}

bool CTqEdit::DetectOperand(bool manual) {
  if (!manual && !CChartViewCore::GetAutoCompletion()) return false;
  if (GetSafeHwnd() == 0) return false;
  CSimpleTokenizer tokenizer;
  CTokenManager tokens(&tokenizer);
  std::unique_ptr<COperandDetection> detection =
      manual ? std::make_unique<CManualOperandDetection>() : std::make_unique<COperandDetection>();
  CStringAnalyser analyser(detection.get(), &tokens);
  CEditWindowOf window(*this);
  analyser.AnalyseWindowText(window);
  int start = 0, end = 0;
  std::string operand;
  if (!analyser.GetPart(start, end, operand, TRUE)) return false;
  const std::string& text = analyser.GetText();
  const int from = CharactersBefore(text, start);
  const int to = CharactersBefore(text, end);
  MarkOperand(from, to, true);
  CRect screen;
  GetWindowRect(&screen);
  const ChoicePicker pick = m_picker ? m_picker : [this](const std::vector<std::string>& choices, CPoint at) {
    return PickFromMenu(this, choices, at);
  };
  std::string picked;
  if (!m_chooser || !m_chooser(from, to, screen, operand, pick, picked)) picked.clear();
  if (!picked.empty()) {
    ReplaceText(picked, from, to);
  } else {
    SetSel(to, to);
  }
  ClearMark();
  return true;
}

void CTqEdit::ReplaceText(const std::string& text, int start, int end) {
  if (start == 0 && end == -1) {
    SetText(text);
    return;
  }
  SetSel(start, end);
  ReplaceSel(text);
}

void CTqEdit::MarkOperand(int start, int end, bool select) {
  if (select) SetSel(start, end);
  m_marked = true;
  m_markStart = start;
  m_markEnd = end;
  // A marked text is selected; an empty operand has nothing to select and
  // gets the line.
  if (start != end || GetSafeHwnd() == 0) return;
  const int height = m_lineHeight > 0 ? m_lineHeight : 16;
  CPoint top = PosFromChar(static_cast<UINT>(start));
  if (top.x < 0 || top.y < 0) {
    // A one-line field does not tell where a character is, only which one
    // lies at a point: the first point of the line that reaches the place.
    CRect area;
    GetClientRect(&area);
    const LONG middle = area.Height() / 2;
    LONG low = 0, high = area.Width();
    if (CharFromPos(CPoint(high - 1, middle)) < start) return;
    while (low < high) {
      const LONG x = (low + high) / 2;
      if (CharFromPos(CPoint(x, middle)) >= start)
        high = x;
      else
        low = x + 1;
    }
    top = CPoint(low, std::max<LONG>(0, middle - height / 2));
  }
  if (!m_marker) m_marker = tk::ui::MakeWnd<COperandMarker>();
  m_marker->Show(*this, top, CPoint(top.x, top.y + height));
}

void CTqEdit::ClearMark() {
  m_marked = false;
  if (m_marker) m_marker->Hide();
}

bool CTqEdit::IsMarkerShown() const { return m_marker && m_marker->IsShown(); }

// ---- the control's callback, its limit, menu and double click ----------------------------------

// The rich edit's callback: a drag of the editor's text copies it, never
// moves it; the editor offers nothing else.
class CTqEdit::COleCallback final : public IRichEditOleCallback {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (riid == IUnknown::iid || riid == IRichEditOleCallback::iid) {
      *ppv = static_cast<IRichEditOleCallback*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetNewStorage(void**) override { return E_NOTIMPL; }
  HRESULT GetInPlaceContext(void**, void**, void*) override { return E_NOTIMPL; }
  HRESULT ShowContainerUI(BOOL) override { return E_NOTIMPL; }
  HRESULT QueryInsertObject(GUID*, void*, LONG) override { return E_NOTIMPL; }
  HRESULT DeleteObject(void*) override { return E_NOTIMPL; }
  HRESULT QueryAcceptData(void*, UINT*, DWORD, BOOL, void*) override { return E_NOTIMPL; }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT GetClipboardData(CHARRANGE*, DWORD, void**) override { return E_NOTIMPL; }
  HRESULT GetDragDropEffect(BOOL, DWORD, DWORD* effect) override {
    if (effect != nullptr) *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT GetContextMenu(WORD, void*, CHARRANGE*, HMENU*) override { return E_NOTIMPL; }

 private:
  ~COleCallback() = default;
  ULONG m_refs = 0;
};

// The control's full notification reaches the editor before its owner.
class CTqEdit::COwnerHook final : public CWnd::IWindowHook {
 public:
  COwnerHook(CTqEdit& edit, CWnd& owner) : m_edit(edit), m_owner(&owner), m_ownerHandle(owner.GetSafeHwnd()) {
    owner.AddWindowHook(this);
  }
  ~COwnerHook() override {
    if (CWnd::FromHandle(m_ownerHandle) == m_owner) m_owner->RemoveWindowHook(this);
  }
  COwnerHook(const COwnerHook&) = delete;
  COwnerHook& operator=(const COwnerHook&) = delete;
  BOOL OnHookedMessage(CWnd*, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message != WM_COMMAND || HIWORD(wParam) != EN_MAXTEXT || m_edit.GetSafeHwnd() == 0 ||
        static_cast<HWND>(lParam) != m_edit.GetSafeHwnd())
      return FALSE;
    if (!m_edit.OnMaxText()) return FALSE;
    *result = 0;
    return TRUE;
  }

 private:
  CTqEdit& m_edit;
  CWnd* m_owner;
  HWND m_ownerHandle;
};

CTqEdit::CTqEdit() = default;
CTqEdit::~CTqEdit() { m_ownerHook.reset(); }

void CTqEdit::AttachToOwner() {
  // The control's own limit starts where the kept one does.
  CEdit::SetLimitText(static_cast<UINT>(m_limit));
  SendMessage(EM_SETOLECALLBACK, 0,
              reinterpret_cast<LPARAM>(static_cast<IRichEditOleCallback*>(new COleCallback)));
  if (m_owner != nullptr && m_owner->GetSafeHwnd() != 0)
    m_ownerHook = std::make_unique<COwnerHook>(*this, *m_owner);
}

std::string CTqEdit::CutToLimit(const std::string& text) const {
  if (limit_ == 0) return text;
  // The limit counts characters; the text is UTF-8.
  UINT count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (count == limit_) return text.substr(0, i);
    ++count;
  }
  return text;
}

bool CTqEdit::LimitMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case EM_GETLIMITTEXT:
      if (m_adjustingLimit) return false;
      result = m_limit;
      return true;
    case EM_EXLIMITTEXT:
      if (!m_adjustingLimit) m_limit = static_cast<LONG>(lParam);
      result = CRichEditCtrl::WindowProc(message, wParam, lParam);
      return true;
    case WM_SETTEXT: {
      const std::string cut = CutToLimit(lParam != 0 ? reinterpret_cast<const char*>(lParam) : "");
      result = CRichEditCtrl::WindowProc(message, wParam, reinterpret_cast<LPARAM>(cut.c_str()));
      return true;
    }
    default:
      return false;
  }
}

bool CTqEdit::OnMaxText() {
  if (m_adjustingLimit || GetSafeHwnd() == 0) return false;
  m_adjustingLimit = true;
  const std::string text = GetText();
  int length = CharactersBefore(text, static_cast<int>(text.size()));
  // The characters the control refused, as typed: more than one when keys
  // came faster than the control cut them, or from a paste.
  const std::string& refused = GetRefusedText();
  std::u32string typed;
  for (std::size_t at = 0; at < refused.size();) typed.push_back(tk::DecodeUtf8(refused, at));
  if (typed.empty() && m_lastChar.message == WM_CHAR && m_lastChar.hwnd == GetSafeHwnd())
    typed.push_back(static_cast<char32_t>(m_lastChar.wParam));
  // Each goes in one character further, until the kept limit refuses one;
  // only then does the owner hear that the editor is full.
  std::size_t taken = 0;
  for (; taken < typed.size() && length < m_limit && typed[taken] >= 0x20; ++taken, ++length) {
    SendMessage(EM_EXLIMITTEXT, 0,
                static_cast<LPARAM>(std::max<LONG>(length, static_cast<LONG>(limit_))) + 1);
    InsertTyped(static_cast<UINT>(typed[taken]));
  }
  const bool grew = !typed.empty() && taken == typed.size();
  m_adjustingLimit = false;
  return grew;
}

void CTqEdit::ApplyTabStops(const LOGFONT& font) {
  if (GetSafeHwnd() == 0) return;
  CClientDC client(this);
  CDC& dc = client.dc();
  CFont made;
  if (!made.CreateFontIndirect(&font)) return;
  CFont* old = dc.SelectObject(&made);
  CRect tab(0, 0, 0, 0);
  dc.DrawText("\t", &tab, DT_CALCRECT | DT_EXPANDTABS | DT_SINGLELINE);
  m_lineHeight = static_cast<int>(dc.GetTextExtent("W").cy);
  dc.SelectObject(old);
  const int dpi = std::max(1, dc.GetDeviceCaps(LOGPIXELSX));
  const LONG step = static_cast<LONG>(tab.Width() / 2) * 1440 / dpi;
  if (step <= 0) return;
  PARAFORMAT format;
  format.dwMask = PFM_TABSTOPS;
  format.cTabCount = MAX_TAB_STOPS;
  for (int i = 0; i < MAX_TAB_STOPS; ++i) format.rgxTabs[i] = step * (i + 1);
  SendMessage(EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format));
}

BOOL CTqEdit::PreTranslateMessage(MSG* msg) {
  if (msg->hwnd == GetSafeHwnd()) {
    const bool ctrl = GetKeyState(kVkControl) < 0;
    const bool shift = GetKeyState(kVkShift) < 0;
    if (msg->message == WM_KEYDOWN && ctrl && msg->wParam == kVkEditTab) {
      SendMessage(WM_KEYDOWN, msg->wParam, msg->lParam);
      return TRUE;
    }
    // Ctrl with an arrow key has no accelerator; the control moves by words
    // in its own handling of the key.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_INSERT && !ctrl && !shift)
      SendMessage(EM_EXLIMITTEXT, 0, m_limit);
    if (msg->message == WM_CHAR) m_lastChar = *msg;
  }
  return CRichEditCtrl::PreTranslateMessage(msg);
}

void CTqEdit::OnRButtonDown(UINT, CPoint point) {
  int start = 0, end = 0;
  GetSel(start, end);
  CRect client;
  GetClientRect(&client);
  if (start == end && client.PtInRect(point)) {
    const int at = CharFromPos(point);
    if (at >= 0) SetSel(at, at);
  }
  CMenu menu;
  if (!menu.LoadPopupMenu(kEditMenu)) return;
  CPoint screen = point;
  ClientToScreen(&screen);
  if (onContextMenu) onContextMenu(true);
  menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y,
                      m_owner != nullptr ? m_owner : this);
  if (onContextMenu) onContextMenu(false);
}

void CTqEdit::OnLButtonDblClk(UINT, CPoint) {
  m_doubleClickPending = true;
  SetCapture();
}

void CTqEdit::OnLButtonUp(UINT flags, CPoint point) {
  if (m_doubleClickPending) {
    ::ReleaseCapture();
    m_doubleClickPending = false;
    if (onDoubleClick) onDoubleClick(point);
  }
  CRichEditCtrl::OnLButtonUp(flags, point);
}
