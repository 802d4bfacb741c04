// A view: a child window that draws its document's content with OnDraw, on
// the screen and on printed pages, and is told about changes with OnUpdate.
#pragma once

#include "platform/base/archive.h"
#include "platform/ui/print.h"
#include "platform/ui/wnd.h"

class CFrameWnd;
class CDocument;

// The id of a frame's main view.
constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;

class CView : public CWnd, public CPrintable {
 public:
  ~CView() override;

  // The view's content; also used for every printed page unless OnPrint is overridden.
  void OnDraw(CDC* dc) override = 0;
  void OnPrint(CDC* dc, CPrintInfo* info) override { OnDraw(dc); }

  virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
  // Default: repaint all.
  virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) { Invalidate(); }
  virtual void OnActivateView(BOOL activate, CView* activated, CView* deactivated) {}

  // The nearest frame among the view's parents.
  CFrameWnd* GetParentFrame() const;
  // The document the view shows (null for a view without one).
  CDocument* GetDocument() const { return m_pDocument; }

  // Commands the view does not handle go on to its document.
  bool OnCmdMsg(UINT id, Query query, CCmdUI* ui) override;
  // WM_DESTROY also takes the view off its document.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  friend class CDocument;
  CDocument* m_pDocument = nullptr;  // set by CDocument::AddView
};
