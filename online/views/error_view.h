// The compile message view: a window that draws the message view's lines
// (document state, summary, one line per message, count line), the
// selected message on a filled bar, and passes clicks and keys to the
// view's logic (CErrorViewModel).
#pragma once

#include <functional>

#include "online/message_view.h"
#include "platform/ui/wnd.h"

class CMenu;

class CErrorView : public CWnd {
 public:
  // The context menu (its first popup) and its commands: go to the
  // selected message's object, copy every line, the context menu at the
  // selection (the menu key).
  static constexpr UINT kContextMenu = 233;
  static constexpr UINT kCmdGoToObject = 32932;
  static constexpr UINT kCmdCopy = 57634;
  static constexpr UINT kCmdContextMenuKey = 32838;

  explicit CErrorView(CErrorViewModel& model);

  // Called with the message to jump to (double click, Enter, 32932).
  std::function<void(int index)> onJump;
  // The commands the view leaves to its owner (the next and previous
  // message); false when the owner has not handled the command.
  std::function<bool(UINT id, Query query, CCmdUI* ui)> ownerCommands;
  // Shows the context menu at a screen point and answers the command
  // chosen (0: none); tests put in the user's choice.
  std::function<UINT(CMenu& menu, CPoint screenPoint)> trackMenu;

  void OnDraw(CDC* dc) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
  void OnContextMenu(CWnd* wnd, CPoint screenPoint) override;
  void OnSetFocus(CWnd*) override { Invalidate(); }
  void OnKillFocus(CWnd*) override { Invalidate(); }
  bool OnCmdMsg(UINT id, Query query, CCmdUI* ui) override;

  int LineHeight() const { return m_lineHeight; }
  int ScrollY() const { return m_scrollY; }
  void SetScrollY(int y) { m_scrollY = y < 0 ? 0 : y; }

 private:
  int VisibleLines() const;
  void KeepSelectionVisible();
  // The message view's text on the clipboard.
  void CopyToClipboard();

  CErrorViewModel& m_model;
  int m_lineHeight = 16;
  int m_scrollY = 0;
};
