/*
 * Chooses what the status bar says about the active document's controller and paints it. Select
 * tests the document's flags and the proxy's lost mark before the state byte and returns a shared
 * state object, whose Show paints one pane per call, as text or as image. Most states differ only
 * in values and go through ShowFixed; offline, online and the running chain paint by themselves,
 * the last two by the sequencer state as well.
 */
#include "online/cpu_state.h"

#include "online/cpu_mode.h"

namespace {

// The state panes that show a fixed text in fixed colours.
struct CFixedLook {
  int image;
  UINT text;
  COLORREF textColour, background;
  UINT tip;
};

// The image form uses only the image and the tip of look, the text form all but the image.
// ShowActive(false) sets no colours, so those of look stay on the disabled pane.
void ShowFixed(CCPUState& state, CTTStatusCmdUI& pane, bool imageForm, const CFixedLook& look) {
  if (imageForm) {
    pane.SetImage(look.image);
    pane.Enable(TRUE);
  } else {
    pane.SetText(look.text);
    state.ShowActive(false, pane);
    pane.SetColors(look.textColour, look.background);
    pane.ModifyFlags(0, kCpuPaneFlag);
  }
  pane.SetToolTip(look.tip);
}

}  // namespace

UINT SequencerText(int modeState) {
  switch (modeState) {
    case 1:
      return 50049;
    case 2:
      return 50050;
    case 3:
      return 50051;
    case 4:
      return 50052;
    case 5:
      return 50053;
    case 7:
      return 50054;
    // States 0 and 6 have no text here: the online state then keeps its own, and the running chain
    // handles 6 before it asks.
    default:
      return 0;
  }
}

// Colours are set only when active, the highlight only when inactive. A Show can thus set its own
// highlight before an active call and its own colours before an inactive one.
void CCPUState::ShowActive(bool active, CTTStatusCmdUI& pane) {
  if (active) {
    pane.SetColors(kPaneBtnText, kPaneActiveBorder);
    pane.Enable(TRUE);
  } else {
    pane.Enable(FALSE);
    pane.SetHighlight(0, kPaneGreen);
  }
  pane.SetBarState(active ? TRUE : FALSE);
}

CCPUState& CCPUState::Select(ICpuStateDocument& doc) {
  // Asked first: while the document connects, neither the lost mark nor the state byte counts.
  if (doc.IsConnecting()) return CCPUStateConnecting::Instance();
  CCPUModeProxy& proxy = doc.GetCpuModeProxy();
  // A document whose controller was lost shows it as disconnected until it
  // attaches again, also once the lost connection ended its display.
  if (!doc.IsBlockOnline() && !doc.IsStatusDisplayOn() && proxy.IsConnected())
    return CCPUStateOffline::Instance();
  if (!proxy.IsConnected()) return CCPUStateDisconnected::Instance();
  switch (proxy.HasMode() ? proxy.GetCPUState() : kCpuStateOnline) {
    case kCpuStateOnline:
      return CCPUStateOnline::Instance();
    case kCpuStateStop:
      return CCPUStateStop::Instance();
    case kCpuStateStartup:
      return CCPUStateStart::Instance();
    case kCpuStateRun:
      // State byte 3 gives the chain's look with the status display on and the plain RUN look with
      // it off.
      if (doc.IsStatusDisplayOn()) return CCPUStateRunChain::Instance();
      return CCPUStateRunCPU::Instance();
    case kCpuStateHalt:
      return CCPUStateHalt::Instance();
    case kCpuStateDefect:
      return CCPUStateDefect::Instance();
    default:
      // A state byte outside 0 to 5 shows as offline.
      return CCPUStateOffline::Instance();
  }
}

// One object per class serves all documents, as the states have no fields; it is never destroyed
// and stays usable until the program ends.
#define TK_CPU_STATE_INSTANCE(Name) \
  Name& Name::Instance() {          \
    static Name& state = *new Name; \
    return state;                   \
  }
TK_CPU_STATE_INSTANCE(CCPUStateOffline)
TK_CPU_STATE_INSTANCE(CCPUStateOnline)
TK_CPU_STATE_INSTANCE(CCPUStateStop)
TK_CPU_STATE_INSTANCE(CCPUStateStart)
TK_CPU_STATE_INSTANCE(CCPUStateHalt)
TK_CPU_STATE_INSTANCE(CCPUStateDisconnected)
TK_CPU_STATE_INSTANCE(CCPUStateDefect)
TK_CPU_STATE_INSTANCE(CCPUStateRunCPU)
TK_CPU_STATE_INSTANCE(CCPUStateRunChain)
TK_CPU_STATE_INSTANCE(CCPUStateConnecting)
#undef TK_CPU_STATE_INSTANCE

void CCPUStateOffline::Show(ICpuStateDocument&, CTTStatusCmdUI& pane, bool imageForm) {
  if (imageForm) {
    pane.SetImage(3);
    pane.Enable(TRUE);
  } else {
    pane.SetText(kTextCpuOffline);
    ShowActive(false, pane);
    // Removed because the pane may still carry the flag from a state shown before.
    pane.ModifyFlags(kCpuPaneFlag, 0);
    pane.SetColors(kPaneBtnText, kPaneActiveBorder);
  }
  pane.SetToolTip(kTipCpuOffline);
}

void CCPUStateOnline::Show(ICpuStateDocument& doc, CTTStatusCmdUI& pane, bool imageForm) {
  if (imageForm) {
    pane.SetImage(2);
    pane.Enable(TRUE);
  } else {
    pane.ModifyFlags(0, kCpuPaneFlag);
    const int m = doc.GetCpuModeState();
    bool active = false;
    UINT text = kTextCpuOnline;
    // State 6 is painted as if the display were off. Otherwise 2 gives text 50050, while 0 has no
    // sequencer text and keeps kTextCpuOnline.
    if (doc.IsStatusDisplayOn() && m != 6) {
      if (const UINT sequencer = SequencerText(m)) text = sequencer;
      pane.SetHighlight(-1, kPaneCyan);
      active = true;
    } else {
      pane.SetColors(kPaneBtnText, kPaneCyan);
    }
    // Comes after the colours: the inactive call keeps the cyan background, the active one sets
    // its own colours but keeps the cyan highlight.
    ShowActive(active, pane);
    pane.SetText(text);
  }
  pane.SetToolTip(kTipCpuOnline);
}

void CCPUStateStop::Show(ICpuStateDocument&, CTTStatusCmdUI& pane, bool imageForm) {
  ShowFixed(*this, pane, imageForm, {1, kTextCpuStop, kPaneWhite, kPaneRed, kTipCpuState});
}

void CCPUStateStart::Show(ICpuStateDocument&, CTTStatusCmdUI& pane, bool imageForm) {
  ShowFixed(*this, pane, imageForm, {3, kTextCpuStart, kPaneBtnText, kPaneActiveBorder, kTipCpuState});
}

void CCPUStateHalt::Show(ICpuStateDocument&, CTTStatusCmdUI& pane, bool imageForm) {
  ShowFixed(*this, pane, imageForm, {4, kTextCpuHalt, kPaneBtnText, kPaneYellow, kTipCpuState});
}

void CCPUStateDisconnected::Show(ICpuStateDocument&, CTTStatusCmdUI& pane, bool imageForm) {
  ShowFixed(*this, pane, imageForm, {5, kTextCpuDisconnected, kPaneBtnText, kPaneWhite, kTipCpuDisconnected});
}

void CCPUStateDefect::Show(ICpuStateDocument&, CTTStatusCmdUI& pane, bool imageForm) {
  // Image and colours are those of the disconnected state; only text and tip tell the two apart.
  ShowFixed(*this, pane, imageForm, {5, kTextCpuDefect, kPaneBtnText, kPaneWhite, kTipCpuState});
}

void CCPUStateRunCPU::Show(ICpuStateDocument&, CTTStatusCmdUI& pane, bool imageForm) {
  ShowFixed(*this, pane, imageForm, {0, kTextCpuRun, kPaneBtnText, kPaneGreen, kTipCpuState});
}

void CCPUStateRunChain::Show(ICpuStateDocument& doc, CTTStatusCmdUI& pane, bool imageForm) {
  const int m = doc.GetCpuModeState();
  if (m == 6) {
    // In either form the RUN text.
    pane.SetColors(kPaneBtnText, kPaneGreen);
    ShowActive(false, pane);
    pane.SetText(kTextCpuRun);
    pane.SetToolTip(kTipCpuRunChain);
    return;
  }
  const UINT text = SequencerText(m);
  pane.SetToolTip(kTipCpuRunChain);
  if (imageForm) {
    pane.SetImage(0);
    pane.Enable(TRUE);
    return;
  }
  pane.ModifyFlags(0, kCpuPaneFlag);
  pane.SetText(text);
  pane.SetHighlight(-1, kPaneGreen);
  ShowActive(true, pane);
}

void CCPUStateConnecting::Show(ICpuStateDocument&, CTTStatusCmdUI& pane, bool imageForm) {
  // State 7 gives 50054, the text the sequencer display also uses while it has no answer yet.
  ShowFixed(*this, pane, imageForm, {2, SequencerText(7), kPaneBtnText, kPaneCyan, kTipCpuConnecting});
}
