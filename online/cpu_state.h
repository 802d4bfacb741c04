// The CPU state display: the status bar's CPU state pane (text and
// colours) and CPU image pane of the active document. The state is not
// stored: at every update of the panes it is chosen afresh from the
// document's online flags, its CPU mode proxy and its sequencer display
// state, and each of the states paints both panes.
#pragma once

#include "platform/base/types.h"

class CCPUModeProxy;

// A system colour where a pane colour is expected: the pane turns the
// index into the colour of the desktop.
constexpr COLORREF SystemPaneColour(int index) { return 0x80000000u | static_cast<COLORREF>(index); }
constexpr bool IsSystemPaneColour(COLORREF colour) { return (colour & 0x80000000u) != 0; }
inline constexpr COLORREF kPaneBtnText = SystemPaneColour(18);       // the button text
inline constexpr COLORREF kPaneActiveBorder = SystemPaneColour(10);  // the active border
inline constexpr COLORREF kPaneRed = 0x0000FF, kPaneYellow = 0x00FFFF, kPaneGreen = 0x00FF00,
                          kPaneCyan = 0xFFFF00, kPaneWhite = 0xFFFFFF;

// The pane flag that every state but the offline one sets.
inline constexpr DWORD kCpuPaneFlag = 0x10000;

// The status bar's update of one pane as the states paint it: texts are
// string ids of the language file (0: none).
class CTTStatusCmdUI {
 public:
  virtual ~CTTStatusCmdUI() = default;
  virtual void Enable(BOOL enable) = 0;
  virtual void SetText(UINT textId) = 0;
  virtual void SetToolTip(UINT textId) = 0;
  virtual void SetColors(COLORREF text, COLORREF background) = 0;
  virtual void SetImage(int image) = 0;
  virtual void ModifyFlags(DWORD remove, DWORD add) = 0;
  // mode -1 leaves the highlight mode as it is.
  virtual void SetHighlight(int mode, COLORREF colour) = 0;
  // The status bar's online state (CTqStatusBar::SetState).
  virtual void SetBarState(BOOL active) = 0;
};

// What the display reads of its document.
class ICpuStateDocument {
 public:
  virtual ~ICpuStateDocument() = default;
  // The block link holds the controller's block.
  virtual bool IsBlockOnline() = 0;
  virtual bool IsStatusDisplayOn() = 0;
  virtual CCPUModeProxy& GetCpuModeProxy() = 0;
  // The sequencer display state: 0 none, 1 AUTO, 2 MAN, 3 TAP, 4 TOP, 5
  // and 6 the document's two states, 7 no answer yet.
  virtual int GetCpuModeState() = 0;
  // The status display waits for its connection to the controller.
  virtual bool IsConnecting() { return false; }
};

// Text ids of the display.
inline constexpr UINT kTextCpuOffline = 50047, kTextCpuRun = 50048, kTextCpuStop = 50066,
                      kTextCpuHalt = 50067, kTextCpuStart = 50068, kTextCpuOnline = 50069,
                      kTextCpuDisconnected = 50071, kTextCpuDefect = 50073;
inline constexpr UINT kTipCpuOffline = 50055, kTipCpuRunChain = 50056, kTipCpuState = 50057,
                      kTipCpuOnline = 50070, kTipCpuDisconnected = 50072, kTipCpuConnecting = 50076;
// The sequencer texts of display states 1 to 5 and 7.
UINT SequencerText(int modeState);

class CCPUState {
 public:
  virtual ~CCPUState() = default;
  // Paints the CPU state pane (imageForm false) or the CPU image pane.
  virtual void Show(ICpuStateDocument& doc, CTTStatusCmdUI& pane, bool imageForm) = 0;
  // Active: the bar's colours and the pane enabled; inactive: the pane
  // disabled and its highlight off. The status bar follows.
  void ShowActive(bool active, CTTStatusCmdUI& pane);

  // The state of the document now.
  static CCPUState& Select(ICpuStateDocument& doc);
};

#define TK_CPU_STATE(Name)                                                            \
  class Name : public CCPUState {                                                     \
   public:                                                                            \
    static Name& Instance();                                                          \
    void Show(ICpuStateDocument& doc, CTTStatusCmdUI& pane, bool imageForm) override; \
  }
TK_CPU_STATE(CCPUStateOffline);
TK_CPU_STATE(CCPUStateOnline);
TK_CPU_STATE(CCPUStateStop);
TK_CPU_STATE(CCPUStateStart);
TK_CPU_STATE(CCPUStateHalt);
TK_CPU_STATE(CCPUStateDisconnected);
TK_CPU_STATE(CCPUStateDefect);
TK_CPU_STATE(CCPUStateRunCPU);
TK_CPU_STATE(CCPUStateRunChain);
// The status display connects to the controller: WAITING.
TK_CPU_STATE(CCPUStateConnecting);
#undef TK_CPU_STATE
