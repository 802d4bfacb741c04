// The compile message view: a window that draws the message view's lines
// (document state, summary, one line per message, count line), the
// selected message on a filled bar, and passes clicks and keys to the
// view's logic (CErrorViewModel).
#pragma once

#include <functional>

#include "online/message_view.h"
#include "platform/ui/wnd.h"

class CErrorView : public CWnd {
 public:
  explicit CErrorView(CErrorViewModel& model) : m_model(model) {}

  // Called with the message to jump to (double click, Enter).
  std::function<void(int index)> onJump;

  void OnDraw(CDC* dc) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
  void OnSetFocus(CWnd*) override { Invalidate(); }
  void OnKillFocus(CWnd*) override { Invalidate(); }

  int LineHeight() const { return m_lineHeight; }
  int ScrollY() const { return m_scrollY; }
  void SetScrollY(int y) { m_scrollY = y < 0 ? 0 : y; }

 private:
  int VisibleLines() const;
  void KeepSelectionVisible();

  CErrorViewModel& m_model;
  int m_lineHeight = 16;
  int m_scrollY = 0;
};
