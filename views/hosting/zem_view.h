// The view that hosts condition controls: it owns the control container of
// its window and the cache of its controls, one per shown condition, and
// runs the cache around every update so that a relayout keeps the controls
// of the conditions still shown and destroys the others. The chart views
// derive from it.
#pragma once

#include <functional>
#include <memory>

#include "graphics/figures/gr_condition.h"
#include "platform/ui/scroll_view.h"
#include "views/hosting/condition_drops.h"
#include "views/hosting/zem_ocx.h"

class CZemView : public CScrollView,
                 public IConditionControlHost,
                 public IConditionDeleteCommands,
                 protected IControlContainerView,
                 protected IZemOcxCreator {
 public:
  // The control id every condition control gets in its view.
  static constexpr UINT kConditionControlId = 4242;

  CZemView();
  ~CZemView() override;

  // Null before the initial update.
  COleControlContainerEx* GetControlContainer() const { return m_container.get(); }
  CZemOcxCache& GetControlCache() { return m_cache; }

  // Makes the control container (windowless controls allowed) first.
  void OnInitialUpdate() override;
  // The controls go with the window.
  void OnDestroy() override;
  // The text cursor over a control that asks for it (ShowControlCursor);
  // else the scroll view's pointer.
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  // Shows the text cursor when the pointer is over a control that asks for
  // it; FALSE (nothing shown) otherwise.
  BOOL ShowControlCursor();
  // With the container suspended: marks every control unused, lays out
  // again when the update needs it (then releases the controls no
  // condition asked for) or keeps them all.
  void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
  // Lays the view out anew: every condition figure made here asks for its
  // control (GetOrCreateControl). The base lays out nothing.
  virtual void RecalcLayout() {}
  // Whether the last RecalcLayout made every condition figure anew (the
  // base: yes). Figures that stayed keep their controls.
  virtual bool LayoutBuiltAnew() const { return true; }
  // Whether an update rebuilds the layout (the base: always).
  virtual BOOL UpdateNeedsLayout(LPARAM hint, CObject* hintObject) { return TRUE; }
  // Lays the view out once the message in hand is done: not inside a
  // paint (an in-place edit the layout ends may ask the user) nor while a
  // control is let go of (its caller still walks the figures). The base
  // lays out at once.
  virtual void LayoutSoon() {
    OnUpdate(nullptr, 2, nullptr);
    Invalidate(FALSE);
  }
  // While the answer lives, an update releases no control: figures made
  // outside the view's own layout (a print job's) use them.
  std::shared_ptr<void> HoldControls();

  // Makes a condition control the active control (null: none): the
  // control that had the focus leaves UI activation, the new one becomes
  // UI-active and takes the focus.
  void OnControlSiteActivated(COleControlSiteEx* site);
  // Whether OnControlSiteActivated runs (the focus changes it makes are
  // the view's own).
  bool IsActivatingControl() const { return m_activating; }
  COleControlSiteEx* GetActiveControlSite() const { return m_activeSite; }
  // The editor's condition commands (32783, 32793 to 32797, 32905 to
  // 32909) as the control's command numbers; 0 for any other.
  static LONG MapToControlCommand(UINT commandId);
  // The condition control with the focus; null when none has it.
  CZemOcxEx* GetFocusZemControl() const;
  // Runs a control command on the focused condition control; for the
  // commands 19 and 20 with its insert mode set to 1 (2) for the call and
  // restored afterwards, also when the call fails.
  HRESULT DoControlCommand(LONG command);
  // Whether the focused control can run a control command now (asked with
  // the insert mode as above); FALSE without one or when the call fails.
  BOOL CanDoControlCommand(LONG command);
  // Registers the window's drop target: condition data dragged over a
  // condition control go to the control, everything else to `own`. After
  // the initial update; FALSE without a window.
  BOOL RegisterDropTarget(COleDropTarget& own);
  // While non-zero, a control's request for a new layout does not refresh the view.
  void SetRefreshSuppression(int value) { m_suppressRefresh = value; }
  // Draws the figures through `draw`. A control that asks for a new layout
  // while it draws (its condition checked meanwhile) gets it once every
  // figure has drawn: the layout replaces the figures being drawn.
  template <class Draw>
  void DrawFigures(Draw&& draw) {
    ++m_drawingFigures;
    try {
      draw();
    } catch (...) {
      --m_drawingFigures;
      throw;
    }
    --m_drawingFigures;
    if (m_drawingFigures == 0 && m_layoutAfterDraw) {
      m_layoutAfterDraw = false;
      LayoutSoon();
    }
  }
  int GetRefreshSuppression() const { return m_suppressRefresh; }

  // ---- IConditionControlHost
  IConditionControl* GetOrCreateControl(CTqCondition* condition, int x, int y) override;
  void ApplyDrawSettings(IConditionControl* control) override;
  CPoint LogicalToDevice(CPoint logical) override;
  BOOL HasControlContainer() const override { return m_container != nullptr; }
  void DropActiveControl() override { OnControlSiteActivated(nullptr); }
  void StartRubberBand(CPoint point) override;
  LRESULT SendWindowMessage(LONG hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

  // ---- IConditionDeleteCommands: the edit layer's commands, which the
  // chart views give; the base has none and throws CNotBuiltError.
  std::unique_ptr<ITqCommand> CreateDeletePermanent(CModelDoc* doc, CLObject* condition) override;
  std::unique_ptr<ITqCommand> CreatePlaceholderDelete(CLObject* condition) override;

 protected:
  // Applies the view's drawing settings to a control (the base: none).
  virtual void ApplyDrawSettingsToControl(CZemOcxEx& control) {}
  // Runs before a control is released (the base: nothing).
  virtual void PreReleaseControl(CZemOcxEx& control) {}
  // Drops what uses the controls (the figures of the view's layout) before
  // the window's end releases them all (the base: nothing).
  virtual void ReleaseControlUsers() {}
  // The rubber band of the view (the base: none).
  virtual void TrackRubberBand(CPoint point) {}
  // Runs `call` with the insert mode that the control command needs.
  static HRESULT WithCommandInsertMode(CZemOcxEx& control, LONG command,
                                       const std::function<HRESULT()>& call);
  // Draws the windowless controls that meet the clip box of `dc`; without
  // `placed` only those no figure places (and draws).
  void DrawControls(CDC* dc, bool placed = true);

  // ---- IControlContainerView
  void OnControlFocus() override {}
  BOOL CanActivateControl(COleControlSiteEx* site) override { return TRUE; }
  void OnControlLayoutRequest(COleControlSiteEx* site) override;

  // ---- IZemOcxCreator
  std::unique_ptr<CZemOcxEx> CreateControl(CTqCondition* condition, int x, int y) override;
  void ReleaseControl(std::unique_ptr<CZemOcxEx> control, CTqCondition* condition) override;

 private:
  std::unique_ptr<COleControlContainerEx> m_container;
  std::unique_ptr<CConditionDropRouter> m_dropRouter;
  // The holds on the controls that live (shared with them: a hold may
  // outlive the view).
  std::shared_ptr<int> m_controlHolds = std::make_shared<int>(0);
  CZemOcxCache m_cache;
  COleControlSiteEx* m_activeSite = nullptr;
  int m_suppressRefresh = 0;
  int m_drawingFigures = 0;
  int m_leavingControl = 0;  // a control is being let go of
  bool m_layoutAfterDraw = false;
  bool m_activating = false;
};
