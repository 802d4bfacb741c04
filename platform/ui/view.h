// A view: a child window that draws its document's content with OnDraw, on
// the screen and on printed pages, and is told about changes with OnUpdate.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/base/archive.h"
#include "platform/ui/print.h"
#include "platform/ui/wnd.h"

class CFrameWnd;
class CDocument;
class CView;
struct CCreateContext;

// A view kind by class name: frames and splitters create views of a kind
// given to them at run time.
struct CRuntimeClass {
  std::string m_lpszClassName;
  std::function<std::unique_ptr<CView>()> m_pfnCreateObject;
  std::unique_ptr<CView> CreateObject() const;
};

namespace tk::ui {
// Registers (or replaces the factory of) a view kind; the record stays valid
// for the life of the process.
const CRuntimeClass* RegisterViewClass(const std::string& name, std::function<std::unique_ptr<CView>()> create);
template <class V>
const CRuntimeClass* RegisterViewClass(const std::string& name) {
  return RegisterViewClass(name, [] { return std::unique_ptr<CView>(std::make_unique<V>()); });
}
// Null for a name nobody registered.
const CRuntimeClass* FindViewClass(const std::string& name);
// A view of `viewClass` as a visible child `id` of `parent`, added to the
// context's document, told the context (OnCreateContext); null when the kind
// makes no object, the window fails or the view refuses the context.
WndPtr<CView> CreateViewFromClass(const CRuntimeClass* viewClass, CWnd* parent, const CRect& rect, UINT id,
                                           CCreateContext* context);
}  // namespace tk::ui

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
  // The view was created from `context` (its window exists, its document is
  // set): read m_pExtra and the like here. FALSE fails the creation.
  virtual BOOL OnCreateContext(CCreateContext* context) { return TRUE; }
  // The kind the view was created as (null when made directly).
  const CRuntimeClass* GetRuntimeClass() const { return runtimeClass_; }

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
  const CRuntimeClass* runtimeClass_ = nullptr;
  friend tk::ui::WndPtr<CView> tk::ui::CreateViewFromClass(const CRuntimeClass*, CWnd*, const CRect&, UINT,
                                                            CCreateContext*);
};
