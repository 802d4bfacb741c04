// The chart visualisation control: shows the chart of one compiled block
// read-only with the online states of its steps and transitions, keeps a
// focus element and a selection, and forwards monitoring and control
// commands to the block object.
#pragma once

#include <deque>
#include <memory>

#include "host/accessrights/access_rights.h"
#include "platform/com/connection.h"
#include "platform/com/property_pages.h"
#include "platform/com/type_info.h"
#include "platform/control/control_base.h"
#include "platform/control/data_object.h"
#include "runtime/visu/interactor.h"

namespace qor::visu {

inline constexpr int kStandardZoom = 60;
inline constexpr int kMinZoom = 5;
inline constexpr int kMaxZoom = 200;
// Error values kept from the block (pairs), oldest dropped first.
inline constexpr std::size_t kMaxQueuedErrors = 20;

// The status the control's class registers for its content (and answers a
// quick activation with).
inline constexpr DWORD kVisuMiscStatus = 131473;

class CTakroVisu;

// The control's connection to its block's events. The block holds this
// small object rather than the control, so that the control goes when its
// container lets it go; it forwards until the control lets go of it.
class CVisuBlockEvents final : public tk::com::ComObject<ITqBlock_Events> {
 public:
  HRESULT ModelChanged() override { return S_OK; }
  HRESULT OnlineStateChanged() override;
  HRESULT TypedEvent(LONG type, LONG data1, LONG data2) override;
  CTakroVisu* owner = nullptr;
};

class CTakroVisu : public tk::control::CControl<ITakroVisu2, ISpecifyPropertyPages, IProvideClassInfo2,
                                                IControlScrollBars, IDataObject, IQuickActivate>,
                   public IVisuInteractionHost,
                   public IVisuToolsHost {
 public:
  CTakroVisu();
  ~CTakroVisu() override;

  // ---- ITakroVisu
  HRESULT put_BackColor(OLE_COLOR c) override { return PutStockColor(dispidVisuBackColor, c); }
  HRESULT get_BackColor(OLE_COLOR* c) override { return GetValue(c, m_backColor); }
  HRESULT putref_Font(IFontDisp* font) override;
  HRESULT put_Font(IFontDisp* font) override;
  HRESULT get_Font(IFontDisp** font) override;
  HRESULT put_ForeColor(OLE_COLOR c) override { return PutStockColor(dispidVisuForeColor, c); }
  HRESULT get_ForeColor(OLE_COLOR* c) override { return GetValue(c, m_foreColor); }
  HRESULT get_DisplayedBlock(ITqBlock** block) override;
  HRESULT putref_DisplayedBlock(ITqBlock* block) override;
  HRESULT get_SelectionColor(OLE_COLOR* c) override;
  HRESULT put_SelectionColor(OLE_COLOR c) override;
  HRESULT get_StepColor(OLE_COLOR* c) override { return GetValue(c, m_stepColor); }
  HRESULT put_StepColor(OLE_COLOR c) override;
  HRESULT get_DetailLevel(LONG* level) override { return GetValue(level, m_detailLevel); }
  HRESULT put_DetailLevel(LONG level) override;
  HRESULT get_DrawOptions(LONG* options) override { return GetValue(options, m_drawOptions); }
  HRESULT put_DrawOptions(LONG options) override;
  HRESULT get_TqMode(LONG* mode) override;
  HRESULT put_TqMode(LONG mode) override;
  HRESULT get_SyncMode(VARIANT_BOOL* mode) override;
  HRESULT put_SyncMode(VARIANT_BOOL mode) override;
  HRESULT get_ActivationColor(OLE_COLOR* c) override { return GetValue(c, m_activationColor); }
  HRESULT put_ActivationColor(OLE_COLOR c) override;
  HRESULT put_MonitorDelay(LONG delay) override;
  HRESULT put_FollowMode(VARIANT_BOOL follow) override;
  HRESULT DisplayObject(LONG ObjType, LONG ObjID, LONG UnitType, LONG UnitID, LONG EnvType, LONG EnvID) override;
  HRESULT Monitor(LONG mode) override;
  HRESULT RefreshSyncPoints() override;
  HRESULT AddToActivationList() override;
  HRESULT Activate() override;
  HRESULT Tq_Init_SQ() override;
  HRESULT Tq_Off_SQ() override;
  HRESULT Tq_S_On() override;
  HRESULT Tq_S_Off() override;
  HRESULT Tq_S_OnOff_Toggle() override;
  HRESULT Tq_T_Push() override;
  HRESULT Tq_Ack_EF() override;
  HRESULT GoUp(LONG mode) override { return Go(VK_UP, mode); }
  HRESULT GoDown(LONG mode) override { return Go(VK_DOWN, mode); }
  HRESULT GoLeft(LONG mode) override { return Go(VK_LEFT, mode); }
  HRESULT GoRight(LONG mode) override { return Go(VK_RIGHT, mode); }
  HRESULT ChangeZoom(LONG zoom) override;
  HRESULT ClearActivationList() override;
  HRESULT OnIdle() override;
  HRESULT GotoStepByNumber(LONG number) override;
  HRESULT GotoStepByID(LONG id) override;
  HRESULT GetFocusObjectInfo(LONG* type, LONG* number, LONG* id, BSTR* name, BSTR* extension) override;
  HRESULT GotoTransitionByNumber(LONG number) override;
  HRESULT GotoTransitionByID(LONG id) override;
  HRESULT Scrolling(LONG mode) override;
  HRESULT GetLastError(LONG* errNum, LONG* errData) override;
  HRESULT IsSyncDone(VARIANT_BOOL* done, LONG* count, LONG* stepId) override;
  HRESULT DisplayObjectByPath(LONG ObjType, LONG ObjID, LONG UnitType, LONG UnitID, BSTR path) override;

  // ---- ISpecifyPropertyPages: the stock colour page (BackColor, ForeColor,
  // SelectionColor) and the stock font page (Font)
  HRESULT GetPages(CAUUID* pages) override;
  // ---- IProvideClassInfo2: the class of the type library, the events as
  // its default source
  HRESULT GetClassInfo(ITypeInfo** info) override;
  HRESULT GetGUID(DWORD kind, GUID* guid) override;

  // ---- IConnectionPointContainer: the events and the property-change sinks
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** out) override;
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** out) override;

  // ---- IDataObject: the picture of the control as an enhanced metafile;
  // the advised sinks hear of every change of a stock property
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC* format) override;
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override;
  HRESULT DAdvise(FORMATETC* format, DWORD advf, IAdviseSink* sink, DWORD* connection) override;
  HRESULT DUnadvise(DWORD connection) override;
  HRESULT EnumDAdvise(IEnumSTATDATA** out) override;

  // ---- IQuickActivate: the site and both kinds of sinks in one call
  HRESULT QuickActivate(QACONTAINER* container, QACONTROL* control) override;
  HRESULT SetContentExtent(SIZE* extent) override;
  HRESULT GetContentExtent(SIZE* extent) override;

  // ---- IControlScrollBars: the window has both bars
  DWORD ScrollBarStyles() override { return WS_HSCROLL | WS_VSCROLL; }

  // ---- the displayed block's events
  HRESULT OnlineStateChanged();
  HRESULT TypedEvent(LONG type, LONG data1, LONG data2);

  // ---- the control base
  void OnDraw(CDC& dc, const CRect& bounds) override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  HRESULT SaveState(std::vector<BYTE>& bytes) override;
  HRESULT LoadState(const std::vector<BYTE>& bytes) override;
  void InitState() override;
  void OnAmbientChanged(DISPID) override { Refresh(2); }

  // ---- what the layout, the tools and the interaction ask
  ITqBlock* Block() const override { return m_block.Get(); }
  CGraphic* Chart() const override { return m_chart.get(); }
  const CTqNavigationHelper& Navigation() const override { return m_navigation; }
  void Redraw() override { Refresh(0); }
  void ScrollIntoView(const CRect& rect) override;
  bool IsUIActive() const override { return m_uiActive; }
  HRESULT ActivateUI() override;
  CPoint ToLogical(CPoint device) const override;
  bool IsKeyDown(UINT vk) const override;
  OLE_COLOR GetColor(DISPID id) const override;
  void PutColor(DISPID id, OLE_COLOR color) override;
  COLORREF AmbientFore() const override;
  COLORREF AmbientBack() const override;
  std::string FontDescription() const override;
  LONG DetailLevel() const override { return m_detailLevel; }
  LONG DrawOptions() const override { return m_drawOptions; }

  // For the tests and the container: the state that no member shows.
  int Zoom() const { return m_zoom; }
  CPoint ScrollOffset() const { return m_scroll; }
  CSize ScrollRange() const { return m_range; }
  CDrawTools& Tools() { return m_tools; }
  CUserInteractor& Interactor() { return m_interactor; }
  bool FollowMode() const { return m_follow; }

 protected:
  void FinalRelease() override;

 private:
  template <class T>
  static HRESULT GetValue(T* out, T value) {
    if (out == nullptr) return E_POINTER;
    *out = value;
    return S_OK;
  }
  HRESULT PutStockColor(DISPID id, OLE_COLOR c);
  HRESULT PutFont(IFontDisp* font, bool copy);
  // The property-change sinks: whether every one lets the property change
  // (S_FALSE when one refuses), and the news that it changed.
  HRESULT RequestEdit(DISPID id);
  void Changed(DISPID id);
  // After a stock property took its value: dirty, told, redrawn, and the
  // data advise sinks told.
  void StockChanged(DISPID id);
  HRESULT PutAndRefresh(LONG& field, LONG value);
  void Refresh(int level);
  void StopMonitoringAndDisconnect();
  ComPtr<IConnectionPoint> BlockEvents() const;
  void Connect();
  HRESULT OpenNew(const std::function<HRESULT(ITqBlock*)>& open);
  HRESULT Go(UINT key, LONG mode);
  void FocusOn(ITqNodeNavigator* node);
  template <class Node>
  void FocusOnNode(HRESULT hr, Node* node);
  template <class Node>
  HRESULT GoToNode(HRESULT (ITqBlock::*find)(LONG, Node**), LONG key);
  // Asks the host whether the user may write to the controller.
  HRESULT CheckWriteAccess() const;
  template <class Call>
  HRESULT Forward(bool writes, Call&& call);
  HRESULT ForSelectedSteps(HRESULT (ITqBlock::*call)(LONG));
  void ScrollTo(CPoint offset);
  // The window's bars show the range, the client area and the offset.
  void UpdateScrollBars();
  // WM_HSCROLL, WM_VSCROLL and the wheel.
  void OnScrollBar(int bar, UINT code, int thumb);
  void OnWheel(int delta);
  double PixelsPerUnit() const { return 96.0 * m_zoom / 25400.0; }
  CSize ClientSize() const;
  void PrepareMapping(CDC& dc, const CRect* drawing) const;

  OLE_COLOR m_backColor = kOleColorUnset, m_foreColor = kOleColorUnset;
  OLE_COLOR m_selectionColor = kOleColorUnset, m_stepColor = kOleColorUnset, m_activationColor = kOleColorUnset;
  ComPtr<IFont> m_font;  // none: the container's
  SIZE m_extent{5080, 5080};
  LONG m_detailLevel = TqDisplayNumbers | TqDisplayNames;
  int m_zoom = kStandardZoom;
  LONG m_drawOptions = standard;
  bool m_follow = false;
  bool m_uiActive = false;
  std::deque<LONG> m_errors;
  ComPtr<ITqBlock> m_block;
  DWORD m_cookie = 0;
  ComPtr<CVisuBlockEvents> m_sink;
  std::unique_ptr<CGraphic> m_chart;
  CDrawTools m_tools;
  CTqGraphicFactory m_factory;
  CTqNavigationHelper m_navigation;
  CUserInteractor m_interactor;
  CPoint m_scroll{0, 0};
  CSize m_range{0, 0};
  int m_wheelDelta = 0;  // what the wheel turned short of a notch
  tk::com::ConnectionPoint<IPropertyNotifySink> m_notify;
  tk::control::CDataAdviseHolder m_dataAdvise;
};

}  // namespace qor::visu
