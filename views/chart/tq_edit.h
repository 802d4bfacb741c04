// The chart view's in-place editor: a rich edit over a figure's text. The
// keys that end or move the edit (Tab, Enter, Escape, and the arrows at
// the ends of the text) go to the view, posted, so that the view may close
// the editor after the key's handler is done with it. It recognises the
// operand under the caret, automatically after typed characters or on
// request, and offers the document's operand choices for it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/edit_window.h"
#include "platform/ui/edit.h"
#include "views/chart/operand_marker.h"

// The message the view receives with the key in wParam.
inline constexpr UINT kMsgInPlaceEditKey = WM_USER + 0x4A1;
// Posted by the editor to itself: the automatic operand detection runs
// once a typed character is in the text.
inline constexpr UINT kMsgDetectTyped = WM_USER + 0x4A2;

class CTqEdit : public CRichEditCtrl {
 public:
  // Picks one of the choices at a screen point; "" when none was picked.
  using ChoicePicker = std::function<std::string(const std::vector<std::string>& choices, CPoint screen)>;
  // Offers the choices for the operand [start, end) with its text, below
  // the editor's screen rectangle, through the picker; true with the
  // picked text.
  using OperandChooser = std::function<bool(int start, int end, const CRect& screen, const std::string& operand,
                                            const ChoicePicker& pick, std::string& chosen)>;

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
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The operand detection: `automatic` runs it after typed characters
  // (while the application's automatic completion is on); `chooser` offers
  // the choices, the pick comes from `picker` (none: a popup menu).
  void SetOperandDetection(bool automatic, OperandChooser chooser, ChoicePicker picker = {});
  // Finds the operand at the caret (`manual`: also an empty one between
  // tokens), marks it and offers its choices below the editor; a pick
  // replaces it, else the caret goes to its end. True when an operand was
  // found.
  bool DetectOperand(bool manual);
  // Replaces the characters [start, end) (0, -1: the whole text).
  void ReplaceText(const std::string& text, int start, int end);
  // Marks the operand [start, end), optionally selecting it.
  void MarkOperand(int start, int end, bool select);
  // An empty operand shows a dotted line of the caret's height at its
  // place while it is marked (the marker window).
  void ClearMark();
  bool IsOperandMarked() const { return m_marked; }
  bool IsMarkerShown() const;
  COperandMarker* GetMarkerWindow() const { return m_marker.get(); }
  // Overwrite mode: a typed character takes the place of the one after the
  // caret (not of a line end). The Insert key switches it and tells
  // `onOverwriteChanged`.
  void SetOverwrite(bool overwrite) { m_overwrite = overwrite; }
  bool IsOverwrite() const { return m_overwrite; }
  std::function<void(bool overwrite)> onOverwriteChanged;

  // The limit of characters the editor keeps (EM_EXLIMITTEXT, 0x7FFF until
  // one is given); EM_GETLIMITTEXT answers it. The control's own limit
  // follows it one character at a time: when the control refuses typed
  // characters that the kept limit still allows (EN_MAXTEXT, which the
  // editor hears before its owner), its limit grows by one for each and
  // they go in; true when all went in, and the owner hears nothing.
  LONG GetKeptLimit() const { return m_limit; }
  bool OnMaxText();
  // 32 tab stops, each half a tab's width in `font` further.
  void ApplyTabStops(const LOGFONT& font);
  // Ctrl+Tab goes to the editor, never to an accelerator; Insert applies
  // the kept limit again; the last typed character is kept for OnMaxText.
  BOOL PreTranslateMessage(MSG* msg) override;
  // The right button opens the editing menu (menu 191) at the click, its
  // commands going to the owner; with no selection the caret first moves
  // to the clicked character. The owner hears when the menu opens and
  // closes.
  void OnRButtonDown(UINT flags, CPoint point) override;
  std::function<void(bool open)> onContextMenu;
  // A double click keeps the mouse until the button goes up; the owner is
  // told then.
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  std::function<void(CPoint client)> onDoubleClick;
  CTqEdit();
  ~CTqEdit() override;

 private:
  class COleCallback;
  class COwnerHook;
  // Gives the control its callback and hears the control's notifications
  // to the owner before the owner does.
  void AttachToOwner();
  // Cuts a text to the control's own limit.
  std::string CutToLimit(const std::string& text) const;
  // The messages of the kept limit (EM_GETLIMITTEXT, EM_EXLIMITTEXT,
  // WM_SETTEXT); false for any other.
  bool LimitMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  LONG m_limit = 0x7FFF;
  bool m_adjustingLimit = false;
  MSG m_lastChar{};
  bool m_doubleClickPending = false;
  std::unique_ptr<COwnerHook> m_ownerHook;
  // Selects the character after the caret for a typed one to replace.
  void SelectOverwritten();
  bool m_overwrite = false;
  CWnd* m_owner = nullptr;
  bool m_wantReturn = false;
  bool m_upperCase = false;
  bool m_autoDetect = false;
  OperandChooser m_chooser;
  ChoicePicker m_picker;
  bool m_marked = false;
  int m_markStart = 0;
  int m_markEnd = 0;
  // The height of a line of the editor's font ("W"), measured with its tab
  // stops; the window that draws the marker of an empty operand.
  int m_lineHeight = 0;
  tk::ui::WndPtr<COperandMarker> m_marker;
};

// A rich edit as the operand analysis reads it.
class CEditWindowOf : public IEditWindow {
 public:
  explicit CEditWindowOf(CRichEditCtrl& edit) : m_edit(edit) {}
  std::string GetWindowText() override { return m_edit.GetText(); }
  void GetSelection(long& start, long& end) override {
    int from = 0, to = 0;
    m_edit.GetSel(from, to);
    start = from;
    end = to;
  }
  long GetCaretCharIndex() override {
    int from = 0, to = 0;
    m_edit.GetSel(from, to);
    return to;
  }
  void SetSelection(long start, long end) override {
    m_edit.SetSel(static_cast<int>(start), static_cast<int>(end));
  }

 private:
  CRichEditCtrl& m_edit;
};
