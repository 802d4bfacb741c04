// The palette of a drop-down toolbar button: a small frame that opens below
// the button and that the user may tear off (drag away) as a floating, pinned
// window. Its commands go to the owner toolbar's frame; Enter and Escape, a
// command (option 4) or losing the activation hide it only while unpinned.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/mini_frame.h"

// Where a palette of `size` opens for a button at `button` (screen) on
// `desktop`: below the button's left edge, right-aligned with flag 1, above
// it with flag 4; one that would leave the desktop on the right is
// right-aligned, at the bottom it goes above; on the left or at the top it
// falls back to left-aligned or below.
CPoint PalettePosition(const CRect& button, CSize size, const CRect& desktop, UINT flags);

class CPaletteButtons;

class CTqToolbarFrame : public CMiniFrameWnd {
 public:
  // Option bits.
  static constexpr UINT kOwnCaption = 1, kReplaceImage = 2, kHideAfterCommand = 4;

  CTqToolbarFrame();
  ~CTqToolbarFrame() override;
  void SetPaletteInfo(UINT bitmapId, std::vector<UINT> commands, std::vector<int> images, int sourceIndex,
                      UINT sourceId);
  void SetOptions(UINT options) { m_options = options; }
  void SetTitle(const std::string& title) { m_title = title; }
  void SetTooltipText(const std::string& text) { m_tooltip = text; }
  // Makes the hidden palette over `owner` (the source toolbar).
  BOOL CreatePalette(CWnd* owner);

  void ShowBelowButton(UINT commandId);
  void ShowAt(const CRect& button, UINT flags);
  void SetPinned(bool pinned);
  bool IsPinned() const { return m_pinned; }
  const std::vector<UINT>& Commands() const { return m_commands; }
  const std::vector<int>& Images() const { return m_images; }

  // A palette button was chosen: the command goes to the owner's frame.
  void RunCommand(UINT id);

  BOOL PreTranslateMessage(MSG* msg) override;
  void OnMove(int x, int y) override;
  void OnActivate(UINT state, CWnd* other, BOOL minimized) override;

 private:
  UINT m_bitmapId = 0;
  std::vector<UINT> m_commands;
  std::vector<int> m_images;
  int m_sourceIndex = -1;
  UINT m_sourceId = 0;
  UINT m_options = 0;
  std::string m_title, m_tooltip;
  bool m_pinned = false;
  bool m_pinChanging = false;
  CPoint m_shownAt;
  tk::ui::WndPtr<CPaletteButtons> m_buttons;
};
