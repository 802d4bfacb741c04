// The main frame's toolbars: one bar shows one of the five button sets of
// bar_kinds.h; the view toolbar adds the zoom box and the drop-down button
// of the interface bar's palette.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "platform/ui/bars.h"
#include "views/chart/tq_combo.h"
#include "views/frames/activate_svr.h"

class CTqToolbarFrame;

class CTqToolBar : public CToolBar {
 public:
  CTqToolBar();
  ~CTqToolBar() override;
  // Creates the bar of `kind` on `frame` with its title, images and buttons.
  BOOL CreateBar(CFrameWnd* frame, int kind);
  int GetKind() const { return m_kind; }
  // Switches the button set (LAD/FBD condition bar); TRUE when the kind is
  // already set.
  BOOL SetKind(int kind);
  // The pop-up palette of drop-down button `buttonId` with `commands`
  // showing `images` of toolbar bitmap `bitmapId`.
  BOOL CreatePopupFrame(UINT buttonId, UINT bitmapId, UINT titleId, const UINT* commands, const int* images,
                        int count);
  CTqToolbarFrame* GetPopupFrame() const { return m_popup.get(); }
  // Gives button `id` image `image` of the bar's bitmap unless it shows it already.
  void SetButtonImageOnce(UINT id, int image);
  int GetButtonImage(UINT id) const;
  // The pop-up palette shows itself below the button.
  void OnDropDown(UINT buttonId);

 protected:
  // Adds the buttons of the kind; the zoom box placeholder is left to the view toolbar.
  virtual void AddPlaceholder(UINT id) {}

 private:
  BOOL FillButtons();
  int m_kind = -1;
  std::map<UINT, int> m_images;  // the image each button shows
  tk::ui::WndPtr<CTqToolbarFrame> m_popup;
};

class CComboToolBar : public CTqToolBar, private ITqComboOwner {
 public:
  ~CComboToolBar() override;
  CTqCombo* GetZoomCombo() const { return m_zoom; }
  // Tab, Enter or Escape released in the zoom box's edit field.
  std::function<void(UINT key)> onZoomKey;
  // The bar's entry in the main frame's activation list: visible bar, the
  // zoom box gets the focus.
  IActivateClt* ActivationClient() { return &m_client; }
  void SetActivationList(CActivateSvr* list);

 protected:
  void AddPlaceholder(UINT id) override;

 private:
  void OnComboKey(UINT key, CTqCombo* combo) override;
  CTqCombo* m_zoom = nullptr;
  CActivateClt m_client{[this] { return IsWindowVisible() != FALSE; },
                        [this] {
                          if (m_zoom) m_zoom->SetFocus();
                        }};
  CActivateSvr* m_list = nullptr;
};
