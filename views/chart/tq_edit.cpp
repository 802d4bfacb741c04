#include "views/chart/tq_edit.h"

#include <cstring>
#include <string>

#include "platform/base/codepage.h"

namespace {

constexpr UINT kVkEditTab = 0x09;
constexpr UINT kVkEditReturn = 0x0D;
constexpr UINT kVkEditEscape = 0x1B;
constexpr UINT kVkEditLeft = 0x25;
constexpr UINT kVkEditUp = 0x26;
constexpr UINT kVkEditRight = 0x27;
constexpr UINT kVkEditDown = 0x28;
// The control id of the in-place editor.
constexpr UINT kInPlaceEditId = 1115;
// ES_WANTRETURN: Return breaks the line of a multi-line text.
constexpr DWORD kEditStyleWantReturn = 0x1000;
// ES_UPPERCASE: typed letters become capitals.
constexpr DWORD kEditStyleUpperCase = 0x0008;
// Twips per pixel at the window layer's 96 dpi.
constexpr LONG kTwipsPerPixel = 15;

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
  CHARFORMAT format;
  format.dwMask = CFM_SIZE | CFM_FACE;
  format.yHeight = (font.lfHeight < 0 ? -font.lfHeight : font.lfHeight) * kTwipsPerPixel;
  std::strncpy(format.szFaceName, font.lfFaceName.c_str(), sizeof(format.szFaceName) - 1);
  SetDefaultCharFormat(format);
  if (maxChars > 0) LimitText(maxChars);
  SetText(text);
  SetSel(0, -1);
  SetFocus();
  return TRUE;
}

void CTqEdit::OnChar(UINT ch, UINT repeat, UINT flags) {
  if (!m_upperCase || UpperCaseLetter(ch) == ch) {
    CRichEditCtrl::OnChar(ch, repeat, flags);
    return;
  }
  // The capital goes in where the letter would have.
  InsertTyped(ch);
}

void CTqEdit::InsertTyped(UINT ch) {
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
  if (toView && m_owner != nullptr) {
    m_owner->PostMessage(kMsgInPlaceEditKey, vk, 0);
    return;
  }
  CRichEditCtrl::OnKeyDown(vk, repeat, flags);
}
