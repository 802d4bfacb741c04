// The condition control of versions 1 and 2: one class serving the classes
// ZemOcx (version 1) and ZemOcx2 (version 2). It shows one condition of the
// earlier condition interfaces as a graphic, keeps the display properties
// with their checks, fires the edit events of its version, saves its
// properties, and runs the update and draw cycle into any CDC.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "condition/common/draw_tools.h"
#include "condition/common/graphic.h"
#include "condition/common/graphic_factory.h"
#include "condition/control2/layout/draw_tools.h"
#include "condition/control2/layout/zem_control.h"
#include "condition/control2/legacy_interfaces.h"
#include "condition/control2/ole_interfaces.h"
#include "condition/model/include/cond_server_interfaces.h"
#include "platform/base/not_built.h"
#include "platform/com/com.h"
#include "platform/control/control_base.h"
#include "platform/control/data_object.h"
#include "platform/control/ole_font.h"
#include "platform/draw/targets.h"

namespace pellegacy {

// Update kinds.
enum UpdateKind : int { kUpdateRepaint = 0, kUpdateRebuild = 1, kUpdateRebuildAtPaint = 2 };

// The selection, behaviours and in-place operand editor of a control, as
// the control calls them. Not built yet: a control runs without one and
// answers the documented "no user interactor" results.
class IUserInteractor {
 public:
  virtual ~IUserInteractor() = default;
  virtual void SaveSelection() = 0;
  // Restores the saved selection; selects the default element without
  // notification when it is empty then.
  virtual void RestoreSelection() = 0;
  virtual void RememberEditedOperand() = 0;
  virtual void ReopenEditedOperand() = 0;
  // Ends a running in-place edit (not closing), keeping or dropping its text.
  virtual void EndOperandEdit(bool keep) = 0;
  virtual void ClearOperands() = 0;
  virtual bool SelectionEmpty() const = 0;
  // Selects the default element, with or without notification.
  virtual void SelectDefault(bool notify) = 0;
  // Clears every figure's selected mark.
  virtual void UnmarkSelection() = 0;
  // The focus rectangle of the current behaviour, logical units.
  virtual CRect GetFocusRect() const = 0;
};

// The shift that brings `rect` into `client` (device units): none along an
// axis where it is larger than the client area.
CSize ScrollShift(const CRect& rect, const CRect& client);

// What a control of one version is.
struct ZemVersion {
  int version;
  CLSID clsid;
  IID defaultSource;
  // The persisted properties in their order.
  const std::vector<DISPID>* propertyMap;
};
// The record of a version; null for an unknown one.
const ZemVersion* VersionRecord(int version);
// The name a property is saved under.
const char* PropertyName(DISPID id);

// The category of a property for property browsers; 0 when it has none.
PROPCAT CategoryOf(DISPID id);
// The name of one of the control's own categories (1 to 3); empty otherwise.
std::string CategoryName(PROPCAT category);

// The host's default font of a kind: face, charset and size from the
// registry, else "Arial" (proportional) or "Courier New" (fixed), charset 1
// and size 8.
struct HostFont {
  std::string face;
  int charset = 1;
  int size = 8;
};
HostFont GetHostDefaultFont(bool fixed);

// The zoom of one pass of the draw cycle: the drawn size against the
// control's own size (the natural size when drawing from it, else the
// extent; in pixels). Not zoomed, 1:1, when any of the sizes is 0.
struct DrawZoom {
  bool zoomed = false;
  CSize numerator{1, 1};
  CSize denominator{1, 1};
};
// `reference` is converted from HIMETRIC to pixels of `dc` when
// `referenceInHimetric`.
DrawZoom ZoomOf(CSize bounds, CSize reference, bool referenceInHimetric, const CDC& dc);

class CZemOcx;

// The sink the control advises on its font: a change of the font rescales
// the device font and rebuilds. It holds a plain link to its control, which
// unadvises it before it goes.
class CFontNotifySink final : public tk::com::ComObject<IPropertyNotifySink> {
 public:
  explicit CFontNotifySink(CZemOcx* control) : control_(control) {}
  void Detach() { control_ = nullptr; }
  HRESULT OnChanged(DISPID id) override;
  HRESULT OnRequestEdit(DISPID) override { return S_OK; }

 private:
  CZemOcx* control_;
};

using CZemOcxBase = tk::com::DispatchImpl<
    CZemOcx, tk::control::CControl<IZemOcx2, condserver::_IConditionEvents, IViewObjectFreeze,
                                   ICategorizeProperties, IPersistPropertyBag, ISpecifyPropertyPages,
                                   IDataObject, IProvideClassInfo2, IObjectSafety, IDropTarget>>;

class CZemOcx final : public CZemOcxBase, public pel2::IZemControl {
 public:
  // Made by the class factory of its version.
  explicit CZemOcx(int version);
  ~CZemOcx() override;

  // The class factories: version 1 (ZemOcx) and version 2 (ZemOcx2).
  static HRESULT CreateVersion1(REFIID riid, void** ppv);
  static HRESULT CreateVersion2(REFIID riid, void** ppv);
  static HRESULT CreateVersion(int version, REFIID riid, void** ppv);

  static const std::vector<tk::com::DispMember<CZemOcx>>& DispatchMembers();

  // ---- operations the control's other parts call ----------------------------------------
  void RequestUpdate(int kind);
  void RebuildGraphic();
  // Builds the graphic from the condition with dc; moves it to origin when given.
  void BuildGraphic(CDC* dc, std::optional<CPoint> origin);
  bool TakeFocus(bool activate, bool keepScroll);
  void ScrollSelectionIntoView();
  // Whether the left-button press that has just happened turns into a drag.
  bool DetectDragStart();
  LONG MaxOperandLength();
  HRESULT FireBeginEdit(LONG hwnd);
  HRESULT FireRequestTracker(LONG x, LONG y);
  // The CF_TEXT content of the control's data: the name and the text form.
  std::string DataText();
  // The name the data carry: the condition's, else "Condition".
  std::string DataName();
  // The picture of the condition as a metafile, the control's DC its
  // reference; none without a DC. `name` names it (may be empty).
  std::optional<CMetaFile> RenderEnhMetafile(const std::string& name);
  // The description a rendered metafile carries.
  const std::string& MetafileDescription() const { return metafileDescription_; }

  int Version() const { return version_; }
  bool IsOnline() const { return online_; }
  bool IsPrinting() const { return printing_; }
  bool IsMetafile() const { return metafile_; }
  bool IsUIActive() const { return uiActive_; }
  pel::CGraphic* Graphic() const { return graphic_.get(); }
  pel2::CDrawTools2& DrawTools() { return *tools_; }
  // The operands the in-place editor may open, in the order the build met them.
  const std::vector<tk::com::ComPtr<IUnknown>>& EditableOperands() const { return editableOperands_; }
  IUserInteractor* UserInteractor() const { return interactor_.get(); }
  void SetUserInteractor(std::unique_ptr<IUserInteractor> interactor) { interactor_ = std::move(interactor); }

  CSize NaturalSize() const { return natural_; }
  // The Font property (null before the first site) and its copy in device
  // units of the drawing DC (null until a draw or a rescale made it).
  IFont* Font() const { return font_.Get(); }
  IFont* DeviceFont() const { return deviceFont_.Get(); }
  // A change the font itself reported: rescale the device font, rebuild.
  void OnFontChanged();
  // How many rebuilds and repaints ran (for diagnostics).
  int RebuildCount() const { return rebuilds_; }
  // The zoom of the last pass of the draw cycle.
  const DrawZoom& LastZoom() const { return zoom_; }
  int RepaintCount() const { return repaints_; }

  // ---- IFigureHost
  void UpdateControl(int kind) override { RequestUpdate(kind); }
  CDC* DrawingDC() override { return drawingDc_; }
  const pel::IElementAccess& Elements() const override;

  // ---- IZemControl
  pel::CDrawSettings DrawSettings() override { return Settings(); }
  legacy::ICondition* Condition() override { return condition_.Get(); }
  LONG GraphicSettings() override { return graphicSettings_; }
  std::string LineBreakSigns() override { return lineBreakSigns_; }
  bool IsLocked() override { return locked_ != FALSE; }
  bool OperandsLocked() override { return operandsLocked_ != FALSE; }
  void RegisterEditableOperand(IUnknown* operand) override { editableOperands_.emplace_back(operand); }

  // ---- IZemOcx
  HRESULT put_BackColor(OLE_COLOR clr) override;
  HRESULT get_BackColor(OLE_COLOR* pclr) override;
  HRESULT put_BorderStyle(LONG style) override;
  HRESULT get_BorderStyle(LONG* pstyle) override;
  HRESULT putref_Font(IDispatch* pFont) override;
  HRESULT put_Font(IDispatch* pFont) override;
  HRESULT get_Font(IDispatch** ppFont) override;
  HRESULT put_ForeColor(OLE_COLOR clr) override;
  HRESULT get_ForeColor(OLE_COLOR* pclr) override;
  HRESULT put_Enabled(BOOL vbool) override;
  HRESULT get_Enabled(BOOL* pbool) override;
  HRESULT put_Appearance(LONG appearance) override;
  HRESULT get_Appearance(LONG* pappearance) override;
  HRESULT get_FillColor(OLE_COLOR* pclr) override;
  HRESULT put_FillColor(OLE_COLOR clr) override;
  HRESULT AboutBox() override;
  HRESULT get_Condition(IDispatch** pVal) override;
  HRESULT putref_Condition(IDispatch* newVal) override;
  HRESULT get_DrawOptions(LONG* pVal) override;
  HRESULT put_DrawOptions(LONG newVal) override;
  HRESULT get_SelectionColor(OLE_COLOR* pVal) override;
  HRESULT put_SelectionColor(OLE_COLOR newVal) override;
  HRESULT get_OnlineActiveColor(OLE_COLOR* pVal) override;
  HRESULT put_OnlineActiveColor(OLE_COLOR newVal) override;
  HRESULT get_OnlineInactiveColor(OLE_COLOR* pVal) override;
  HRESULT put_OnlineInactiveColor(OLE_COLOR newVal) override;
  HRESULT get_OnlineUnknownColor(OLE_COLOR* pVal) override;
  HRESULT put_OnlineUnknownColor(OLE_COLOR newVal) override;
  HRESULT get_OperandCharsPerLine(LONG* pVal) override;
  HRESULT put_OperandCharsPerLine(LONG newVal) override;
  HRESULT get_OperandMaxLines(LONG* pVal) override;
  HRESULT put_OperandMaxLines(LONG newVal) override;
  HRESULT get_ZoomFactor(LONG* pVal) override;
  HRESULT put_ZoomFactor(LONG newVal) override;
  HRESULT get_ToolTipMessage(LONG nPosX, LONG nPosY, BSTR* pVal) override;
  HRESULT get_InsertMode(LONG* pVal) override;
  HRESULT put_InsertMode(LONG newVal) override;
  HRESULT put_InsertionElement(LONG newVal) override;
  HRESULT get_ActiveBackColor(OLE_COLOR* pVal) override;
  HRESULT put_ActiveBackColor(OLE_COLOR newVal) override;
  HRESULT get_Locked(BOOL* pVal) override;
  HRESULT put_Locked(BOOL newVal) override;
  HRESULT get_LineWidth(LONG* pVal) override;
  HRESULT put_LineWidth(LONG newVal) override;
  HRESULT get_ConnectionDistY(LONG* pVal) override;
  HRESULT get_ShowSymbols(BOOL* pVal) override;
  HRESULT put_ShowSymbols(BOOL newVal) override;
  HRESULT DoCommand(LONG nID) override;
  HRESULT CanDoCommand(LONG nID, BOOL* pbCanDo) override;
  HRESULT CanDoCommandAt(LONG nID, LONG nPosX, LONG nPosY, BOOL* pbCanDo) override;
  HRESULT SelectElement(VARIANT varElement) override;
  HRESULT get_SelectedElements(VARIANT* pVal) override;
  HRESULT get_SelectedOperands(VARIANT* pVal) override;
  HRESULT get_EditBox(LONG* pVal) override;
  HRESULT get_GraphicAvailable(BOOL* pVal) override;
  HRESULT get_OperandsLocked(BOOL* pVal) override;
  HRESULT put_OperandsLocked(BOOL newVal) override;
  HRESULT Edit() override;

  // ---- IZemOcx2
  HRESULT get_ActivatedColor(OLE_COLOR* pVal) override;
  HRESULT put_ActivatedColor(OLE_COLOR newVal) override;
  HRESULT get_VerticalCutNear(LONG nNear, LONG* pVal) override;
  HRESULT get_HorizontalCutNear(LONG nNear, LONG* pVal) override;
  HRESULT get_GraphicSettings(LONG* pVal) override;
  HRESULT put_GraphicSettings(LONG newVal) override;
  HRESULT get_ResetSelectionOnActivate(VARIANT_BOOL* pVal) override;
  HRESULT put_ResetSelectionOnActivate(VARIANT_BOOL newVal) override;
  HRESULT FinishEditing(BOOL bKeepChanges) override;
  HRESULT SelectElementsInRect(LONG nLeft, LONG nTop, LONG nRight, LONG nBottom, LONG eCombine,
                               LONG eState) override;
  HRESULT SelectControl(VARIANT_BOOL bSelect) override;
  HRESULT get_SelectedControl(VARIANT_BOOL* pVal) override;
  HRESULT get_HandleOperandCursor(VARIANT_BOOL* pVal) override;
  HRESULT put_HandleOperandCursor(VARIANT_BOOL newVal) override;
  HRESULT get_EnableDragDrop(VARIANT_BOOL* pVal) override;
  HRESULT put_EnableDragDrop(VARIANT_BOOL newVal) override;
  HRESULT get_EnableMultiselection(VARIANT_BOOL* pVal) override;
  HRESULT put_EnableMultiselection(VARIANT_BOOL newVal) override;
  HRESULT get_EnableNullSelectionBorder(VARIANT_BOOL* pVal) override;
  HRESULT put_EnableNullSelectionBorder(VARIANT_BOOL newVal) override;
  HRESULT get_LineBreakSigns(BSTR* pVal) override;
  HRESULT put_LineBreakSigns(BSTR newVal) override;
  HRESULT EditedOperandId(LONG* pValId, VARIANT_BOOL* pValOk) override;

  // ---- the condition's events
  HRESULT ContentChanged() override;
  HRESULT LanguageChanged() override;
  HRESULT OnlineStateChanged() override;
  HRESULT SyntaxCheckFinished() override;
  HRESULT ReportProblem(LONG code) override;

  // ---- IDropTarget: version 1 lets the operand figure under the pointer
  // take dropped text; the drop target of version 2 lets the condition's
  // elements decide and is not built. Points are the container's client
  // coordinates.
  HRESULT DragEnter(::IDropData* data, DWORD keyState, POINT pt, DWORD* effect) override;
  HRESULT DragOver(DWORD keyState, POINT pt, DWORD* effect) override;
  HRESULT DragLeave() override;
  HRESULT Drop(::IDropData* data, DWORD keyState, POINT pt, DWORD* effect) override;

  // ---- IViewObjectFreeze
  HRESULT Freeze(DWORD aspect, LONG index, void* aspectData, DWORD* freeze) override;
  HRESULT Unfreeze(DWORD freeze) override;

  // ---- ICategorizeProperties
  HRESULT MapPropertyToCategory(DISPID dispid, PROPCAT* ppropcat) override;
  HRESULT GetCategoryName(PROPCAT propcat, LCID lcid, BSTR* pbstrName) override;

  // ---- IPersistPropertyBag (GetClassID and InitNew are shared with the stream form)
  HRESULT Load(IPropertyBag* bag, void* errorLog) override;
  HRESULT Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAll) override;
  using CZemOcxBase::Load;
  using CZemOcxBase::Save;

  // ---- IDataObject: the picture (enhanced metafile, metafile picture)
  // and the text of the condition, for reading only.
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT QueryGetData(FORMATETC* format) override;
  HRESULT GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override;
  HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
  HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override;
  HRESULT DAdvise(FORMATETC* format, DWORD advf, IAdviseSink* sink, DWORD* connection) override;
  HRESULT DUnadvise(DWORD connection) override;
  HRESULT EnumDAdvise(IEnumSTATDATA** out) override;
  // The formats the data object offers, in their order.
  static const std::vector<FORMATETC>& DataFormats();

  // ---- ISpecifyPropertyPages, IProvideClassInfo2, IObjectSafety
  HRESULT GetPages(CAUUID* pPages) override;
  HRESULT GetClassInfo(ITypeInfo** ppTI) override;
  HRESULT GetGUID(DWORD dwGuidKind, GUID* pGUID) override;
  HRESULT GetInterfaceSafetyOptions(REFIID riid, DWORD* supported, DWORD* enabled) override;
  HRESULT SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled) override;

  // ---- platform overrides
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** out) override;
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** out) override;
  HRESULT OnAmbientPropertyChange(DISPID id) override;
  HRESULT DoVerb(LONG verb, const MSG* msg, IOleClientSite* site, LONG index, HWND parent,
                 LPCRECT pos) override;
  HRESULT UIDeactivate() override;
  // The extent in HIMETRIC: ten times the graphic's size after a rebuild,
  // the drawn rectangle while no graphic exists. Only the content aspect.
  HRESULT GetExtent(DWORD aspect, SIZE* size) override;
  HRESULT SetExtent(DWORD aspect, SIZE* size) override;
  HRESULT SetObjectRects(LPCRECT pos, LPCRECT clip) override;
  // The first site makes the font from the font description.
  HRESULT SetClientSite(IOleClientSite* site) override;
  HRESULT GetDropTarget(IDropTarget** target) override;
  using CZemOcxBase::Draw;
  HRESULT Draw(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* td, CDC* targetDev, CDC* draw,
               const RECTL* bounds, const RECTL* wBounds, BOOL (*contFn)(ULONG_PTR),
               ULONG_PTR contArg) override;

  // The control base's hooks.
  void OnDraw(CDC& dc, const CRect& bounds) override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  HRESULT SaveState(std::vector<BYTE>& bytes) override;
  HRESULT LoadState(const std::vector<BYTE>& bytes) override;
  void OnAmbientChanged(DISPID id) override;

 protected:
  void FinalRelease() override;

 private:
  // The put protocol: ask, store when different, tell, update (-1: none).
  template <class T>
  HRESULT PutValue(DISPID id, T& field, T value, int update, bool requiresSave = true);
  HRESULT PutBool(DISPID id, VARIANT_BOOL& field, VARIANT_BOOL value, const char* refusal, int update);
  HRESULT Fail(const char* message, HRESULT code, REFIID iid = IZemOcx::iid);
  HRESULT RequestEdit(DISPID id);
  void Changed(DISPID id);
  void Repaint();
  // Runs a step that may need a neighbour not built yet; turns failures
  // into an error result.
  template <class F>
  HRESULT Guarded(F&& step) {
    try {
      step();
      return S_OK;
    } catch (const CNotBuiltError& e) {
      return Fail(e.what(), E_NOTIMPL);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }
  // Holds `font` (null: none) with the notification sink advised on it.
  void HoldFont(tk::com::ComPtr<IFont> font);
  // A new font from the font description.
  tk::com::ComPtr<IFont> FontFromDescription() const;
  // What every change of the Font property does after holding the font.
  HRESULT FontPropertyChanged();
  // Makes the device font again from the font at the scale of `dc`
  // (logical to device units); without a DC it is dropped and the next
  // draw makes it.
  void RescaleDeviceFont(CDC* dc = nullptr);
  // The drawing DC of the control outside a draw (the windowless site's),
  // released by the holder.
  struct SiteDC {
    tk::com::ComPtr<IOleInPlaceSiteWindowless> site;
    CDC* dc = nullptr;
    ~SiteDC() {
      if (site && dc) site->ReleaseDC(dc);
    }
  };
  void TakeSiteDC(SiteDC& out) const;
  // Tells the data advise sinks that the data changed.
  void NotifyDataChange();
  // New drawing tools when the font changed since they made their fonts.
  void RefreshTools();
  void BindCondition(IDispatch* object);
  void UnbindCondition();
  bool ReadOnline();
  pel::CDrawSettings Settings() const;
  void DrawCycle(CDC& dc, const CRect& bounds);
  void Paint(CDC& dc, const CRect& bounds);
  void DrawBorder(CDC& dc, const CRect& pos);
  std::vector<tk::com::Variant> PersistedValues();
  HRESULT ApplyValues(const std::vector<std::pair<DISPID, tk::com::Variant>>& values);
  tk::com::ComPtr<IOleInPlaceSiteWindowless> WindowlessSite() const;
  // The figure under a point of the container's client area; null without one.
  pel::CGraphicObj* FigureAtDevicePoint(POINT pt) const;
  // The effect the operand figure under pt gives the drag (none, copy).
  DWORD OperandDropEffect(POINT pt, DWORD keyState, DWORD allowed) const;

  int version_;
  const ZemVersion* record_;
  tk::com::ComPtr<legacy::ICondition> condition_;
  DWORD eventsCookie_ = 0;
  std::unique_ptr<pel::CGraphic> graphic_;
  std::unique_ptr<pel::CGraphicFactory> factory_;
  LONG factoryLanguage_ = 0;
  std::unique_ptr<pel2::CDrawTools2> tools_;
  std::vector<tk::com::ComPtr<IUnknown>> editableOperands_;
  std::string metafileDescription_;
  std::unique_ptr<IUserInteractor> interactor_;
  // The data of a drag over the control, from DragEnter to DragLeave or
  // Drop, and whether it offered text when it entered (the window layer's
  // data answer only during the call that hands them over).
  tk::com::ComPtr<::IDropData> dragData_;
  bool dragOffersText_ = false;
  tk::com::ConnectionPoint<IPropertyNotifySink> notify_;
  tk::com::ConnectionPoint<IDispatch> dispEvents_;
  tk::com::ConnectionPoint<_IZemOcxEvents> vtEvents_;
  tk::com::ConnectionPoint<IDispatch> dispEvents2_;
  tk::com::ConnectionPoint<_IZemOcxEvents2> vtEvents2_;
  HostFont fontDescription_;
  tk::com::ComPtr<IFont> font_;
  tk::com::ComPtr<IFont> deviceFont_;
  tk::com::ComPtr<CFontNotifySink> fontSink_;
  DWORD fontCookie_ = 0;
  // The font changed since the drawing tools made their fonts.
  bool fontChanged_ = false;
  DrawZoom zoom_;
  // Made at the first DAdvise.
  std::unique_ptr<tk::control::CDataAdviseHolder> dataAdvise_;
  CDC* drawingDc_ = nullptr;
  CDC* targetDev_ = nullptr;  // the information context of the running view draw
  CSize natural_{5080, 5080};
  CSize extent_{5080, 5080};
  bool drawFromNatural_ = false;
  bool drawHimetric_ = false;
  int rebuilds_ = 0;
  int repaints_ = 0;

  // State.
  OLE_COLOR backColor_;
  OLE_COLOR foreColor_;
  OLE_COLOR fillColor_;
  BOOL enabled_ = TRUE;
  bool online_ = false;
  bool printing_ = false;
  bool metafile_ = false;
  bool metafileRendering_ = false;
  bool drawing_ = false;
  bool rebuildAtPaint_ = false;
  LONG freezeCount_ = 0;
  bool updatePending_ = false;
  bool autoScroll_ = true;
  bool activatedByVerb_ = false;
  bool uiActive_ = false;
  LONG borderStyle_ = 0;
  LONG appearance_ = 0;
  LONG zoomFactor_ = 100;
  LONG insertMode_ = zemAppend;
  LONG insertionElement_ = 0;
  BOOL locked_ = FALSE;
  BOOL operandsLocked_ = FALSE;
  OLE_COLOR activeBackColor_;
  OLE_COLOR selectionColor_;
  OLE_COLOR onlineActiveColor_;
  OLE_COLOR onlineInactiveColor_;
  OLE_COLOR onlineUnknownColor_;
  OLE_COLOR activatedColor_;
  LONG lineWidth_ = 0;
  LONG drawOptions_ = 0;
  LONG operandCharsPerLine_ = 10;
  LONG operandMaxLines_ = 2;
  LONG graphicSettings_ = 0;
  VARIANT_BOOL showSymbols_ = VARIANT_TRUE;
  VARIANT_BOOL resetSelectionOnActivate_ = VARIANT_TRUE;
  VARIANT_BOOL selectedControl_ = VARIANT_FALSE;
  VARIANT_BOOL handleOperandCursor_ = VARIANT_FALSE;
  VARIANT_BOOL enableDragDrop_ = VARIANT_FALSE;
  VARIANT_BOOL enableMultiselection_ = VARIANT_FALSE;
  VARIANT_BOOL enableNullSelectionBorder_ = VARIANT_FALSE;
  std::string lineBreakSigns_;
  LONG dragDelay_ = 1000;
  LONG dragDistance_ = 12;
};

// The layout builder of a condition language (1 FBD, 2 LAD) and the element
// access of the earlier condition interfaces; both come from the layout
// library.
std::unique_ptr<pel::CGraphicFactory> MakeGraphicFactory(LONG language, pel2::IZemControl* control);
const pel::IElementAccess& LegacyElementAccess();

}  // namespace pellegacy
