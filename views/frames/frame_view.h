// The view in a block window's main pane. The chart views and the text
// views come with their own windows; until then a view of a kind shows its
// title and says that its content is not shown yet, so that a block window
// is never blank. It keeps what the block window stores of a view: kind,
// zoom and automatic fit.
#pragma once

#include <array>
#include <string>

#include "platform/ui/view.h"

class CTqTextView;
class CTqView;
class IFrameDocument;

class CFrameView : public CView {
 public:
  explicit CFrameView(int kind);
  ~CFrameView() override;
  int GetViewKind() const { return m_kind; }
  // The view's part of the window title.
  std::string GetViewTitle() const;
  // The text the view shows while its content is not built.
  std::string EmptyText() const;

  int GetZoom() const { return m_zoom; }
  // A chart view cuts the zoom to its own limits.
  void SetZoom(int percent);
  bool IsAutoFit() const { return m_autoFit; }
  // On: a chart view fits its layout into the pane now and whenever the
  // pane's size changes.
  void SetAutoFit(bool on);
  // A chart view's zoom at which its whole layout, or its width, fits.
  void ZoomToFit(bool widthOnly);

  // The 32-byte view state record as eight words: 0 the kind, 5 the zoom,
  // 6 the automatic-fit flag (7, the active flag, is the block window's).
  std::array<LONG, 8> SavePosition() const;
  void RestorePosition(const std::array<LONG, 8>& words);

  // For a chart view kind: the chart view over the whole pane, when the
  // document has a chart; false otherwise (the empty state stays).
  bool CreateChartView(IFrameDocument& doc);
  CTqView* GetChartView() const { return m_chart.get(); }
  // For a text view kind: the text view over the whole pane, when the
  // document gives it its content; false otherwise (the empty state stays).
  bool CreateTextView(IFrameDocument& doc);
  CTqTextView* GetTextView() const { return m_text.get(); }

  void OnPaint() override;
  void OnDraw(CDC* dc) override;
  void OnSize(UINT, int cx, int cy) override;
  void OnSetFocus(CWnd*) override;
  void OnLButtonDown(UINT, CPoint) override { SetFocus(); }
  // The chart view over the pane (and through it its document) takes the
  // commands first.
  bool OnCmdMsg(UINT id, Query query, CCmdUI* ui) override;
  // Help asked of the pane goes to its chart view.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  static constexpr int kMinZoom = 10, kMaxZoom = 400;

 private:
  int m_kind;
  int m_zoom = 100;
  bool m_autoFit = false;
  tk::ui::WndPtr<CTqView> m_chart;
  tk::ui::WndPtr<CTqTextView> m_text;
};

// Title text ids of the view kinds 1..8.
constexpr UINT IDS_VIEW_TITLE_FIRST = 50970;
// "... is shown here once its view is built" (the empty state).
constexpr UINT IDS_VIEW_NOT_BUILT = 50980;
