// A view: a child window that draws its document's content with OnDraw, on
// the screen and on printed pages, and is told about changes with OnUpdate.
#pragma once

#include "platform/base/archive.h"
#include "platform/ui/print.h"
#include "platform/ui/wnd.h"

class CFrameWnd;

class CView : public CWnd, public CPrintable {
 public:
  // The view's content; also used for every printed page unless OnPrint is overridden.
  void OnDraw(CDC* dc) override = 0;
  void OnPrint(CDC* dc, CPrintInfo* info) override { OnDraw(dc); }

  virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
  // Default: repaint all.
  virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) { Invalidate(); }
  virtual void OnActivateView(BOOL activate, CView* activated, CView* deactivated) {}

  // The nearest frame among the view's parents.
  CFrameWnd* GetParentFrame() const;
};
