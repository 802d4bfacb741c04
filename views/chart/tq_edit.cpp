#include "views/chart/tq_edit.h"

#include <cstring>
#include <memory>
#include <string>

#include "model/edit_window.h"
#include "model/part_detection.h"
#include "model/string_analyser.h"
#include "model/string_tokenizer.h"
#include "platform/base/codepage.h"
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
  const UINT picked =
      static_cast<UINT>(menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD, screen.x, screen.y, owner));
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
  CHARFORMAT format;
  format.dwMask = CFM_SIZE | CFM_FACE;
  format.yHeight = (font.lfHeight < 0 ? -font.lfHeight : font.lfHeight) * kTwipsPerPixel;
  std::strncpy(format.szFaceName, font.lfFaceName.c_str(), sizeof(format.szFaceName) - 1);
  SetDefaultCharFormat(format);
  // The owner records each change of the text for undo.
  SetEventMask(GetEventMask() | ENM_CHANGE);
  if (maxChars > 0) LimitText(maxChars);
  SetText(text);
  SetSel(0, -1);
  SetFocus();
  return TRUE;
}

void CTqEdit::OnChar(UINT ch, UINT repeat, UINT flags) {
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
  if (message == kMsgDetectTyped) {
    DetectOperand(false);
    return 0;
  }
  return CRichEditCtrl::WindowProc(message, wParam, lParam);
}

void CTqEdit::SetOperandDetection(bool automatic, OperandChoices choices, ChoicePicker picker) {
  m_autoDetect = automatic;
  m_choices = std::move(choices);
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
  // The choices open at the editor's left edge, 2 pixels below it.
  CRect screen;
  GetWindowRect(&screen);
  const CPoint at(screen.left, screen.bottom + 2);
  std::vector<std::string> choices = m_choices ? m_choices(operand) : std::vector<std::string>();
  std::string picked;
  if (!choices.empty()) picked = m_picker ? m_picker(choices, at) : PickFromMenu(this, choices, at);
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
}
