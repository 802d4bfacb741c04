// Control bars of a frame: dockable bars (a window with a caption that docks
// on a side or floats), toolbars with plain, check, drop-down and combo-box
// items, and the status bar with panes, a progress pane and drawn panes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/frame.h"

class wxAuiToolBar;
class wxWindow;
class wxControl;
class wxGauge;
class wxItemContainer;
class wxTextCtrl;
class wxTextEntry;
class wxStatusBar;
class wxImage;
class CImageList;
class CControlContainer;

constexpr UINT ID_SEPARATOR = 0;
constexpr UINT AFX_IDW_TOOLBAR = 0xE800;
constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;

// Toolbar notifications (WM_NOTIFY to the frame).
constexpr UINT TBN_DROPDOWN = static_cast<UINT>(-710);
struct NMTOOLBAR {
  NMHDR hdr;
  int iItem = 0;  // command id of the button
  RECT rcButton;  // screen coordinates
};
// Combo box notifications (HIWORD of WM_COMMAND's wParam).
constexpr UINT CBN_SELCHANGE = 1;
constexpr UINT CBN_EDITCHANGE = 5;
constexpr UINT CBN_KILLFOCUS = 4;
constexpr int CB_ERR = -1;

// A dockable bar; derived classes draw it (OnDraw) or put controls on it.
class CControlBar : public CWnd {
 public:
  ~CControlBar() override;
  // Creates the bar as a pane of `frame`, not yet docked anywhere.
  virtual BOOL Create(CFrameWnd* frame, const std::string& caption, UINT id, CSize size = CSize(200, 150));
  // The frame the bar docks in; null once that frame has gone.
  CFrameWnd* GetDockingFrame() const;
  std::string PaneName() const;
  bool IsToolBar() const { return isToolBar_; }
  // WM_DESTROY also takes the bar off its frame.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  friend struct tk::ui::WxAccess;
  void AttachBar(CFrameWnd* frame, wxWindow* window, UINT id, bool toolbar);
  HWND frame_ = 0;  // the frame may go first
  bool isToolBar_ = false;
};

// A dockable bar that hosts embedded controls: on the bar itself through
// its own control container (made on first use), or in a window inside it
// that says so (SetHostsControls). While it is such a control container it
// leaves mouse moves untranslated, so that they reach the controls.
class COleControlBar : public CControlBar {
 public:
  COleControlBar();
  ~COleControlBar() override;
  // The container of the controls placed directly on the bar.
  CControlContainer& Controls();
  // A window inside the bar hosts controls (or no longer does).
  void SetHostsControls(bool hosts) { hostsControls_ = hosts; }
  // The bar or a window inside it holds controls.
  bool IsControlContainer() const;
  BOOL PreTranslateMessage(MSG* msg) override;

 private:
  std::unique_ptr<CControlContainer> controls_;
  bool hostsControls_ = false;
};

// The edit field of a combo box made with one (the toolbar's): a window of
// its own, the combo box's first child, whose messages a window hook sees
// before the field does. Like an edit window outside a dialog it takes Tab
// without typing it or moving the focus; everything else goes on to the
// field.
class CComboEdit : public CWnd {
 public:
  void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
  void OnChar(UINT ch, UINT repeat, UINT flags) override;
  void OnSetFocus(CWnd*) override { focused_ = true; }
  void OnKillFocus(CWnd*) override { focused_ = false; }
  bool IsFocused() const { return focused_; }

 protected:
  unsigned EventsWanted() const override { return kFocus | kKeys; }

 private:
  bool focused_ = false;
};

class CComboBox : public CWnd {
 public:
  ~CComboBox() override;
  BOOL Create(CWnd* parent, const CRect& rect, DWORD style, UINT id) override;
  int AddString(const std::string& text);
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);  // CB_ERR for an index out of range (the selection is then cleared)
  int FindStringExact(int after, const std::string& text) const;
  int SelectString(int after, const std::string& prefix);
  std::string GetLBText(int index) const;
  void ResetContent();
  void LimitText(int chars);
  void SetEditSel(int start, int end);
  void SetText(const std::string& text);
  std::string GetText() const;
  // The edit field as a window of its own (GetWindow(GW_CHILD) finds it
  // too); null for a combo box without one.
  CWnd* GetEditField() const;
  // The owner gets WM_COMMAND with these notifications.
  void SetOwner(CWnd* owner) { owner_ = owner != nullptr ? owner->m_hWnd : 0; }
  // The CB_ messages, WM_GETTEXT, WM_GETTEXTLENGTH and WM_SETTEXT.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  unsigned EventsWanted() const override { return kFocus | kKeys; }
  // The toolkit reports the box as focused while its edit field is.
  CWnd* FocusedPart() override;

 private:
  friend struct tk::ui::WxAccess;
  friend class CToolBar;
  wxItemContainer* Items() const;
  wxTextEntry* Entry() const;
  // Makes the object own a combo box already created on a toolbar; with
  // `field` its edit field becomes a window of its own first.
  void AttachCombo(wxControl* combo, wxItemContainer* items, wxTextEntry* entry, wxTextCtrl* field, UINT id,
                   CWnd* owner);
  void Notify(UINT code);
  HWND owner_ = 0;
  wxItemContainer* items_ = nullptr;
  wxTextEntry* entry_ = nullptr;
  tk::ui::WndPtr<CComboEdit> edit_;
  std::vector<LPARAM> itemData_;  // by entry
  int droppedWidth_ = 0;
};

class CToolBar : public CControlBar {
 public:
  BOOL Create(CFrameWnd* frame, const std::string& caption, UINT id, CSize size = CSize()) override;
  // Buttons carry a label (the tooltip) and an image of 16 x 16 pixels drawn by `paint`.
  void AddButton(UINT id, const std::string& tip, std::function<void(CDC*)> paint = {}, bool check = false);
  // A button with an arrow; pressing the arrow sends TBN_DROPDOWN to the frame.
  void AddDropDownButton(UINT id, const std::string& tip, std::function<void(CDC*)> paint = {});
  void AddSeparator();
  // The tooltip of button `id` ("" when the bar has no such button).
  void SetButtonTip(UINT id, const std::string& tip);
  std::string GetButtonTip(UINT id) const;
  // Buttons and separators from toolbar resource `resourceId`: images are
  // cut from its PNG (a row of cx x cy images; a missing or unreadable PNG
  // gives plain images), tips are the string resource of the command id
  // (the part after '\n' when it has one). FALSE when the resource is missing.
  BOOL LoadToolBar(UINT resourceId);
  // Sets the image of button `id` to image `index` of the bar's bitmap.
  BOOL SetButtonImage(UINT id, int index);
  // A combo box with an edit field of its own on the bar (the zoom box); its
  // notifications go to the frame. `combo` is the object to take the box
  // (a derived class that hooks the field on WM_CREATE); null: a plain one.
  // `width` is a least width: the box grows to show its longest entry whole.
  CComboBox* AddComboBox(UINT id, int width, const std::vector<std::string>& items,
                         tk::ui::WndPtr<CComboBox> combo = {});
  int CommandToIndex(UINT id) const;
  UINT GetItemID(int index) const;
  int GetCount() const;
  BOOL IsButtonEnabled(UINT id) const;
  BOOL IsButtonChecked(UINT id) const;
  void DeleteButton(UINT id);
  void Realize();
  // Asks the route for the state of every button.
  void OnUpdateCmdUI(CCmdTarget* target, bool disableIfNoHandler);
  // The button under a client point (0: none).
  UINT ButtonFromPoint(CPoint point) const;
  // WM_HELPHITTEST (lParam a client point): 0x10000 + the id of the button
  // there, 0 without one.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  unsigned EventsWanted() const override { return kFocus; }  // the bar paints itself

 private:
  wxAuiToolBar* tb() const;
  std::vector<tk::ui::WndPtr<CComboBox>> combos_;
  std::shared_ptr<wxImage> strip_;  // the resource bitmap, a row of images
  CSize imageSize_;
  UINT hover_ = 0;  // the button whose prompt the frame shows
};

// Pane notifications the status bar posts to its parent for a mouse button
// over a pane: kStatusPaneNotify + 1 left press, 2 right press, 3 left
// release, 4 right release, 5 left double-click, 6 right double-click;
// wParam: pane index in the high word, key flags in the low word; lParam:
// the point in the bar's client coordinates.
constexpr UINT kStatusPaneNotify = 100;

class CStatusBar;
// The update of a status pane: besides text and enabling, its tooltip,
// image and colours.
class CStatusCmdUI : public CCmdUI {
 public:
  virtual void SetTip(const std::string& text) = 0;
  virtual void SetImage(int image) = 0;
  virtual void SetColors(COLORREF text, COLORREF background) = 0;
  // Back to the bar's own colours.
  virtual void ResetColors() = 0;
  // Hides or shows the pane (CStatusBar::ShowPane).
  virtual void Show(BOOL show) = 0;
};

class CStatusBar : public CWnd {
 public:
  CStatusBar();
  ~CStatusBar() override;
  BOOL Create(CFrameWnd* frame, UINT id = AFX_IDW_STATUS_BAR);
  // One pane per id; ID_SEPARATOR panes stretch.
  BOOL SetIndicators(const UINT* ids, int count);
  int CommandToIndex(UINT id) const;
  UINT GetItemID(int index) const;
  int GetCount() const { return static_cast<int>(ids_.size()); }
  BOOL SetPaneText(int index, const std::string& text);
  std::string GetPaneText(int index) const;
  void SetPaneWidth(int index, int width);  // pixels, <= 0: stretch
  BOOL GetItemRect(int index, LPRECT rect) const;
  // Full-width mode: the first pane alone fills the bar without borders;
  // the other panes are not shown (their texts and widths are kept) until
  // the mode is left.
  void SetFullWidth(bool on);
  bool IsFullWidth() const { return fullWidth_; }
  // Hides a single pane: the panes before it move up and the message pane
  // takes its width; shown again, the bar is as it was. A hidden pane keeps
  // its text, width and tooltip (which is not shown).
  void ShowPane(int index, bool show);
  bool IsPaneVisible(int index) const;

  // A progress indicator over a pane, 0..range. With a label the pane shows
  // it and the indicator, 150 pixels wide, follows it.
  void BeginProgress(int index, int range, const std::string& label = {});
  // Where the indicator stands in the bar (empty when none is shown).
  CRect GetProgressRect() const;
  void SetProgress(int pos);
  int GetProgress() const;
  void EndProgress();
  // A pane drawn by the caller (redrawn on InvalidatePane).
  void SetPaneDraw(int index, std::function<void(CDC*, const CRect&)> draw);
  void InvalidatePane(int index);

  // Pane images: bitmap resource `bitmapId` cut into images `cx` pixels
  // wide. FALSE when the bitmap does not load (panes then show no image).
  BOOL CreatePaneImages(UINT bitmapId, int cx);
  int GetPaneImageCount() const;
  CSize GetPaneImageSize() const;
  // Draws image `image` at the top of `rect`, centred (at the left edge of
  // a rectangle narrower than the image). FALSE when there is no such image.
  BOOL DrawPaneImage(CDC* dc, int image, const CRect& rect) const;
  // The image index a pane shows (-1: none); drawn panes draw it themselves.
  void SetPaneImage(int index, int image);
  int GetPaneImage(int index) const;
  // A pane's tooltip, shown while the pointer rests on the pane; "": none.
  void SetPaneTip(int index, const std::string& text);
  std::string GetPaneTip(int index) const;
  // A disabled pane shows no text; drawn panes ask IsPaneEnabled.
  void EnablePane(int index, bool enable);
  bool IsPaneEnabled(int index) const;
  // The pane whose rectangle holds a client point; -1 for none.
  int PaneFromPoint(CPoint point) const;

  // Pane options: the width follows the text (with kPaneFitIdText also the
  // string resource of the pane's id, whichever is wider); the text centred
  // or right-aligned.
  static constexpr UINT kPaneFitText = 0x1000, kPaneRight = 0x4000, kPaneCentre = 0x8000,
                        kPaneFitIdText = 0x10000000;
  void ModifyPaneFlags(int index, UINT remove, UINT add);
  UINT GetPaneFlags(int index) const;
  int GetPaneWidth(int index) const;  // -1: stretches
  // Own text and background colours of a pane (kept until reset); FALSE
  // from GetPaneColors while the pane has the bar's colours.
  void SetPaneColors(int index, COLORREF text, COLORREF background);
  void ResetPaneColors(int index);
  BOOL GetPaneColors(int index, COLORREF* text, COLORREF* background) const;
  // The cursor shown while the pointer is over the pane (0: the bar's).
  void SetPaneCursor(int index, HCURSOR cursor);
  HCURSOR GetPaneCursor(int index) const;
  // A progress pane: `steps` steps, the part done filled in `colour`, the
  // rest in the pane's background; a disabled one shows no bar.
  void SetPaneProgress(int index, int steps, COLORREF colour);
  // The step shown (0 based); only for progress panes.
  void SetProgressPos(int index, int pos);
  int GetProgressPos(int index) const;
  // The next step, from the last back to the first; a disabled pane goes
  // back to the first step.
  void AdvanceProgress(int index);
  // The tooltip the toolkit shows for the pane under a client point now.
  std::string ShownTip(CPoint point) const;

  void OnUpdateCmdUI(CCmdTarget* target, bool disableIfNoHandler);
  // WM_DESTROY also drops the drawn panes and takes the bar off its frame.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  unsigned EventsWanted() const override { return kSize | kMouse; }  // the bar paints itself

 private:
  wxStatusBar* sb() const;
  void PlaceChildren();
  // A mouse message at a client point of the bar: the tooltip follows the
  // pane, buttons post the pane notification.
  void PaneMouse(UINT message, WPARAM flags, CPoint point);
  void ShowTip(int index);
  struct Pane {
    int image = -1;
    std::string tip;
    bool enabled = true;
    std::string text;  // kept while the pane is disabled
    UINT flags = 0;
    bool ownColours = false;
    COLORREF textColour = 0, background = 0;
    HCURSOR cursor = 0;
    bool progress = false;
    int steps = 0, pos = 0;
    COLORREF progressColour = 0;
    bool hidden = false;
  };
  struct Drawn;
  // The window that draws pane `index`, made on first need.
  Drawn* DrawnPane(int index);
  // Panes that the bar draws itself: own colours, alignment, progress.
  bool DrawsText(int index) const;
  void PaintTextPane(int index, wxWindow* window);
  void FitPaneWidth(int index);
  // The widths the toolkit's fields get: 0 for hidden panes.
  std::vector<int> ShownWidths() const;
  HCURSOR shownCursor_ = 0;
  Pane* PaneAt(int index);
  const Pane* PaneAt(int index) const;
  std::vector<UINT> ids_;
  std::vector<Pane> panes_;
  std::vector<int> widths_;
  std::unique_ptr<CImageList> images_;
  int tipPane_ = -1;
  wxGauge* gauge_ = nullptr;
  int gaugePane_ = -1;
  std::string gaugeLabel_;
  bool fullWidth_ = false;
  std::vector<std::unique_ptr<Drawn>> drawn_;
};
