// The chart view's in-place editor: a rich edit over a figure's text. The
// keys that end or move the edit (Tab, Enter, Escape, and the arrows at
// the ends of the text) go to the view, posted, so that the view may close
// the editor after the key's handler is done with it.
#pragma once

#include "platform/ui/edit.h"

// The message the view receives with the key in wParam.
inline constexpr UINT kMsgInPlaceEditKey = WM_USER + 0x4A1;

class CTqEdit : public CRichEditCtrl {
 public:
  // Opens over client pixels of `owner` with the text, all of it selected,
  // the font (height in pixels, face) and the limit of characters (0:
  // read-only).
  BOOL Open(CWnd* owner, const CRect& rect, const std::string& text, const LOGFONT& font, DWORD style,
            int maxChars);
  void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
  // With ES_UPPERCASE a typed small letter goes in as its capital.
  void OnChar(UINT ch, UINT repeat, UINT flags) override;
  // A character typed elsewhere goes in as if typed here, in place of the
  // selection.
  void InsertTyped(UINT ch);
  static UINT UpperCaseLetter(UINT ch);

 private:
  CWnd* m_owner = nullptr;
  bool m_wantReturn = false;
  bool m_upperCase = false;
};
