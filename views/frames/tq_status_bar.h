// The main frame's status bar: the message pane and the editor's panes
// (online state, CPU state, insert mode, ...), which the documents fill.
#pragma once

#include "online/cpu_state.h"
#include "platform/ui/bars.h"

class CTqStatusBar : public CStatusBar {
 public:
  // The bitmap of the pane images and the images the panes start with.
  static constexpr UINT kPaneBitmap = 225;
  static constexpr int kPaneImageWidth = 16;
  static constexpr int kCpuImage = 3, kPathImage = 6, kModeImage = 7;

  // Creates the bar with its ten indicators and sets the panes up.
  BOOL CreateBar(CFrameWnd* frame);
  void InitPanes();
  void SetState(int state) { m_state = state; }
  int GetState() const { return m_state; }
  // Stores the mode; the image panes are redrawn when it changed. While
  // the mode is set they show the mode image over their own image.
  void SetMode(int mode);
  int GetMode() const { return m_mode; }
  // The CPU state pane's animation advances while the state is set.
  void RefreshPane50058();
  // The CPU state pane while the chain is monitored: it shows in its
  // highlight colour, and the wheel turns with the answers. Mode -1 keeps
  // the highlight mode.
  void SetCpuPaneActive(bool active);
  void SetCpuPaneHighlight(int mode, COLORREF colour);
  bool IsCpuPaneActive() const { return m_cpuActive; }
  COLORREF GetCpuPaneHighlight() const { return m_highlight; }
  int AnimationFrame() const { return m_frame; }
  // WM_HELPHITTEST: the help context of the pane under a client point.
  DWORD HelpHitTest(CPoint point) const;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Draws the CPU state pane: its text, else the animation while the state
  // is set and the pane enabled.
  void DrawStatePane(CDC* dc, int index, const CRect& rect);
  // Draws an image pane: its image unless it is disabled, then the mode
  // image over it while the mode is set.
  void DrawImagePane(CDC* dc, int index, const CRect& rect);

 private:
  int m_mode = 0;
  int m_state = 0;
  int m_frame = 0;
  bool m_cpuActive = false;
  int m_highlightMode = 0;
  COLORREF m_highlight = RGB(0, 255, 0);
};

// The update of the CPU state pane (or the CPU image pane) as the CPU
// state display paints it: texts from the language file, system colours
// of the desktop.
class CCpuPaneUpdate : public CTTStatusCmdUI {
 public:
  CCpuPaneUpdate(CStatusCmdUI& pane, CTqStatusBar& bar, bool imageForm)
      : m_pane(pane), m_bar(bar), m_imageForm(imageForm) {}
  void Enable(BOOL enable) override;
  void SetText(UINT textId) override;
  void SetToolTip(UINT textId) override;
  void SetColors(COLORREF text, COLORREF background) override;
  void SetImage(int image) override;
  void ModifyFlags(DWORD remove, DWORD add) override;
  void SetHighlight(int mode, COLORREF colour) override;
  void SetBarState(BOOL active) override;

 private:
  CStatusCmdUI& m_pane;
  CTqStatusBar& m_bar;
  bool m_imageForm;
};
