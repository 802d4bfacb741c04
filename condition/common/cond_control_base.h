// The mechanics every condition control shares, whatever its version: the
// version record (class id, event interfaces, persisted properties), the
// Font property with its device copy, the property protocol (ask, store,
// tell, update), the update and draw cycle with its zoom and freezing, the
// control's data object (picture and text) and persistence into a property
// bag or the control's byte state. A control derives from CCondControlBase
// with its own interfaces and supplies the graphic, the painting, the data
// texts and its dispatch interface.
#pragma once

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "condition/common/cmd_strategy.h"
#include "condition/common/control_pages.h"
#include "condition/common/graphic.h"
#include "platform/base/not_built.h"
#include "platform/com/com.h"
#include "platform/com/errorinfo.h"
#include "platform/control/control_base.h"
#include "platform/control/data_object.h"
#include "platform/control/ole_font.h"
#include "platform/draw/targets.h"

namespace pel {

// What a control of one version is.
struct ControlVersion {
  int version = 0;
  CLSID clsid{};
  // The default source interface (the dispatch events).
  IID defaultSource{};
  // The interface errors are reported for unless a call names another.
  IID defaultInterface{};
  // The persisted properties in their order.
  const std::vector<DISPID>* propertyMap = nullptr;
  // The name a property is saved under; null for one without a name.
  const char* (*propertyName)(DISPID) = nullptr;
  // How the control activates in its container.
  tk::control::ControlKind kind = tk::control::ControlKind::windowless;
};

// Update kinds.
enum UpdateKind : int { kUpdateRepaint = 0, kUpdateRebuild = 1, kUpdateRebuildAtPaint = 2 };

// The selection, behaviours and in-place operand editor of a control, as
// the control calls them. A control runs without one and answers the
// documented "no user interactor" results.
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

// The font a control makes when it has none: face, charset and size in
// points.
struct FontDescription {
  std::string face;
  int charset = 1;
  int size = 8;
};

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

// The shift that brings `rect` into `client` (device units): none along an
// axis where it is larger than the client area.
CSize ScrollShift(const CRect& rect, const CRect& client);

// The text a control shows in design mode, and names its pictures with.
inline constexpr const char* kControlDesignText = "Velumar Condition Editor";

// A control's side of its font: told when the font itself changed.
class IFontChangeTarget {
 public:
  virtual ~IFontChangeTarget() = default;
  virtual void OnFontChanged() = 0;
};

// The sink a control advises on its font: a change of the font rescales
// the device font and rebuilds. It holds a plain link to its control, which
// unadvises it before it goes.
class CFontNotifySink final : public tk::com::ComObject<IPropertyNotifySink> {
 public:
  explicit CFontNotifySink(IFontChangeTarget* control) : control_(control) {}
  void Detach() { control_ = nullptr; }
  HRESULT OnChanged(DISPID id) override;
  HRESULT OnRequestEdit(DISPID) override { return S_OK; }

 private:
  IFontChangeTarget* control_;
};

// The parts of the base that do not depend on the control's interfaces.
namespace control_detail {

// A new font from a description; null when it cannot be made.
tk::com::ComPtr<IFont> MakeFont(const FontDescription& description);
// Advises sink on font's property notifications; 0 when that fails.
DWORD AdviseFont(IFont* font, IPropertyNotifySink* sink);
void UnadviseFont(IFont* font, DWORD cookie);
// A copy of font at the scale of dc (its points as logical units, in
// device units); null without a font or a DC.
tk::com::ComPtr<IFont> DeviceFontOf(IFont* font, CDC* dc);
// The persisted values as the control's byte state (see SaveState) and back.
HRESULT EncodeState(const std::vector<DISPID>& map, const std::vector<tk::com::Variant>& values,
                    std::vector<BYTE>& bytes);
HRESULT DecodeState(const std::vector<DISPID>& map, const std::vector<BYTE>& bytes,
                    std::vector<std::pair<DISPID, tk::com::Variant>>& values);
// The formats of a control's data object, in their order.
const std::vector<FORMATETC>& DataFormats();
// CF_TEXT in global memory from UTF-8 text.
HRESULT TextMedium(const std::string& utf8, STGMEDIUM* medium);
// A metafile picture in global memory from an enhanced metafile, sized
// size (HIMETRIC / 10); E_UNEXPECTED without a picture.
HRESULT MetafilePictMedium(std::optional<CMetaFile> picture, bool haveReferenceDC, CSize size,
                           STGMEDIUM* medium);
HRESULT EnhMetafileMedium(std::optional<CMetaFile> picture, STGMEDIUM* medium);
// The formats a condition control exchanges with the clipboard and drags.
HRESULT TransferFormats(UINT* formats, ULONG capacity, ULONG* count);

}  // namespace control_detail

// The stock Font property.
inline constexpr DISPID kDispidStockFont = -512;

// Derived is the control class; Host what its figures ask of it (an
// interface derived from IFigureHost and IOperandHost); Interfaces the
// control's own COM interfaces, among them IViewObjectFreeze,
// IPersistPropertyBag and IDataObject. Derived gives DispatchMembers and
// PropertyDispatch (the dispatch interface its properties are read and
// written through when persisted). Every control answers IPerPropertyBrowsing
// with the display strings of its Appearance and BorderStyle, and names the
// condition data formats it exchanges (IControlTransferFormats).
template <class Derived, class Host, class... Interfaces>
class CCondControlBase
    : public tk::com::DispatchImpl<Derived, tk::control::CControl<Interfaces..., IPerPropertyBrowsing, IControlTransferFormats>>,
      public Host,
      public IFontChangeTarget {
  using ComBase = tk::com::DispatchImpl<
      Derived, tk::control::CControl<Interfaces..., IPerPropertyBrowsing, IControlTransferFormats>>;

 public:
  // ---- what the control supplies ---------------------------------------------------
  // Builds the graphic with dc (none without a DC); moves it to origin when given.
  virtual void BuildGraphic(CDC* dc, std::optional<CPoint> origin) = 0;
  // Paints background and graphic (or the design-mode picture) into bounds.
  virtual void Paint(CDC& dc, const CRect& bounds) = 0;
  // The name the control's data carry, and the CF_TEXT content (UTF-8).
  virtual std::string DataName() = 0;
  virtual std::string DataText() = 0;
  // Brings the focus rectangle into view after an update of a UI-active control.
  virtual void ScrollSelectionIntoView() {}
  // Asks the windowless site to scroll so that focus (logical units) comes
  // into the visible part of the control.
  void ScrollFocusIntoView(CRect focus);
  // The zoom in percent with which a control in a window of its own maps
  // its window's DC.
  virtual LONG ZoomPercent() { return 100; }
  // Between the container's client pixels and the drawing's units (the
  // windowless site's mapping; unchanged without a site DC).
  CPoint ClientToDrawing(CPoint client) const;
  CRect DrawingToClient(const CRect& drawing) const;
  // The container's edit windows; null when the site offers none.
  tk::com::ComPtr<IControlEditSite> EditSite() const;

  // ---- the update cycle ---------------------------------------------------------------
  void RequestUpdate(int kind);
  // Rebuilds with the DC of the windowless site, else with paintDc; a
  // control in a window of its own without a DC rebuilds at its next paint.
  void RebuildGraphic(CDC* paintDc = nullptr);
  // The picture of the control as a metafile, the control's DC its
  // reference; none without a DC. `name` names it (may be empty).
  std::optional<CMetaFile> RenderEnhMetafile(const std::string& name);
  // The description a rendered metafile carries.
  const std::string& MetafileDescription() const { return metafileDescription_; }

  const ControlVersion* Record() const { return record_; }
  bool IsPrinting() const { return printing_; }
  bool IsMetafile() const { return metafile_; }
  bool IsUIActive() const { return uiActive_; }
  CGraphic* Graphic() const { return graphic_.get(); }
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
  void OnFontChanged() override;
  // How many rebuilds and repaints ran (for diagnostics).
  int RebuildCount() const { return rebuilds_; }
  int RepaintCount() const { return repaints_; }
  // The zoom of the last pass of the draw cycle.
  const DrawZoom& LastZoom() const { return zoom_; }

  // ---- IFigureHost, IOperandHost
  void UpdateControl(int kind) override { RequestUpdate(kind); }
  CDC* DrawingDC() override { return drawingDc_; }
  void RegisterEditableOperand(IUnknown* operand) override { editableOperands_.emplace_back(operand); }

  // ---- IViewObjectFreeze
  HRESULT Freeze(DWORD aspect, LONG index, void* aspectData, DWORD* freeze) override;
  HRESULT Unfreeze(DWORD freeze) override;

  // ---- IPersistPropertyBag (GetClassID and InitNew are shared with the stream form)
  HRESULT Load(IPropertyBag* bag, void* errorLog) override;
  HRESULT Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAll) override;
  using ComBase::Load;
  using ComBase::Save;

  // ---- IPerPropertyBrowsing: the display strings of Appearance and BorderStyle;
  // no property names a page
  HRESULT GetDisplayString(DISPID id, BSTR* out) override { return propStrings_.GetDisplayString(id, out); }
  HRESULT MapPropertyToPage(DISPID id, CLSID* out) override { return propStrings_.MapPropertyToPage(id, out); }
  HRESULT GetPredefinedStrings(DISPID id, CALPOLESTR* strings, CADWORD* cookies) override {
    return propStrings_.GetPredefinedStrings(id, strings, cookies);
  }
  HRESULT GetPredefinedValue(DISPID id, DWORD cookie, VARIANT* out) override {
    return propStrings_.GetPredefinedValue(id, cookie, out);
  }

  // ---- IControlTransferFormats: the condition XML, then plain text
  HRESULT GetTransferFormats(UINT* formats, ULONG capacity, ULONG* count) override {
    return control_detail::TransferFormats(formats, capacity, count);
  }

  // ---- IDataObject: the picture (enhanced metafile, metafile picture)
  // and the text of the condition, for reading only.
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  // The data are there to be asked for, not announced.
  HRESULT QueryGetData(FORMATETC* format) override {
    return format == nullptr ? E_INVALIDARG : DV_E_FORMATETC;
  }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override;
  HRESULT DAdvise(FORMATETC* format, DWORD advf, IAdviseSink* sink, DWORD* connection) override;
  HRESULT DUnadvise(DWORD connection) override;
  HRESULT EnumDAdvise(IEnumSTATDATA** out) override;
  static const std::vector<FORMATETC>& DataFormats() { return control_detail::DataFormats(); }

  // ---- platform overrides
  // The extent in HIMETRIC: ten times the graphic's size after a rebuild,
  // the drawn rectangle while no graphic exists. Only the content aspect.
  HRESULT GetExtent(DWORD aspect, SIZE* size) override;
  HRESULT SetExtent(DWORD aspect, SIZE* size) override;
  HRESULT SetObjectRects(LPCRECT pos, LPCRECT clip) override;
  // The first site makes the font from the font description.
  HRESULT SetClientSite(IOleClientSite* site) override;
  using ComBase::Draw;
  HRESULT Draw(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* td, CDC* targetDev, CDC* draw,
               const RECTL* bounds, const RECTL* wBounds, BOOL (*contFn)(ULONG_PTR),
               ULONG_PTR contArg) override;
  void OnDraw(CDC& dc, const CRect& bounds) override;
  // The bytes: per persisted property, its dispatch id (4 bytes, little
  // endian), a kind byte (0 none, 1 integer, 2 bool, 3 text, 4 font) and
  // the value (4 bytes; 2 bytes; 4-byte length and UTF-8 bytes; the face as
  // a text, the size in ten-thousandths of a point (8 bytes), weight and
  // character set (2 bytes each) and a byte of flags: 1 italic, 2
  // underline, 4 strike-through).
  HRESULT SaveState(std::vector<BYTE>& bytes) override;
  HRESULT LoadState(const std::vector<BYTE>& bytes) override;

 protected:
  CCondControlBase(const ControlVersion* record, FontDescription font)
      : ComBase(record ? record->clsid : GUID_NULL, record ? record->defaultSource : GUID_NULL,
                record ? record->kind : tk::control::ControlKind::windowless),
        record_(record),
        notify_(this),
        fontDescription_(std::move(font)),
        propStrings_(ControlPropStrings(&appearance_, &borderStyle_, record ? record->propertyMap : nullptr)) {}

  void FinalRelease() override;

  // ---- the property protocol
  // Ask, store when different, tell, update (-1: none).
  template <class T>
  HRESULT PutValue(DISPID id, T& field, T value, int update, bool requiresSave = true);
  // A VARIANT_BOOL property: the BOOL TRUE (1) is refused with `refusal`.
  HRESULT PutBool(DISPID id, VARIANT_BOOL& field, VARIANT_BOOL value, const char* refusal, int update);
  HRESULT Fail(const char* message, HRESULT code) { return Fail(message, code, DefaultInterface()); }
  HRESULT Fail(const char* message, HRESULT code, REFIID iid) {
    return tk::com::ReportError(record_ ? record_->clsid : GUID_NULL, message, iid, code);
  }
  // A property getter's answer.
  template <class T, class V>
  HRESULT GetValue(T* out, V value) {
    if (out == nullptr) return Fail("Null pointer assignment!", E_POINTER);
    *out = static_cast<T>(value);
    return S_OK;
  }
  HRESULT RequestEdit(DISPID id);
  void Changed(DISPID id);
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
  tk::com::ConnectionPoint<IPropertyNotifySink>& NotifyPoint() { return notify_; }

  // ---- the Font property
  HRESULT GetFont(IDispatch** ppFont);
  // The Font property's dispatch members (get, put and putref under the
  // stock id), for a control's dispatch table.
  static void AddFontMembers(std::vector<tk::com::DispMember<Derived>>& table);
  // The put holds a copy of the font; a null font, as with putref, a new
  // one from the font description.
  HRESULT PutFont(IDispatch* pFont);
  HRESULT PutRefFont(IDispatch* pFont);
  // A new font from the font description.
  tk::com::ComPtr<IFont> FontFromDescription() const { return control_detail::MakeFont(fontDescription_); }
  const FontDescription& FontDescriptionOf() const { return fontDescription_; }
  // Makes the device font again from the font at the scale of `dc`
  // (logical to device units); without a DC it is dropped and the next
  // draw makes it.
  void RescaleDeviceFont(CDC* dc = nullptr) { deviceFont_ = control_detail::DeviceFontOf(font_.Get(), dc); }
  // Whether the font changed since the last call (the drawing tools make
  // their fonts once).
  bool TakeFontChanged() { return std::exchange(fontChanged_, false); }

  // The nearest vertical or horizontal cut of the graphic at or before n
  // (VerticalCutNear, HorizontalCutNear): S_FALSE and 0 without a graphic.
  HRESULT CutNear(bool vertical, LONG n, LONG* out);
  // The container's user mode, asked now; user mode when it cannot be read.
  bool UserModeNow() const {
    const tk::com::Variant mode = this->Ambient(DISPID_AMBIENT_USERMODE);
    return mode.Type() != VT_BOOL || mode.boolVal != 0;
  }

  // ---- the site
  // Makes an active windowless control UI-active through its site; false
  // when the site refuses (a refused request is undone at the site).
  bool RequestUIActivation();
  void Repaint();
  tk::com::ComPtr<IOleInPlaceSiteWindowless> WindowlessSite() const;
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
  void NotifyDataChange() {
    if (dataAdvise_) dataAdvise_->SendOnDataChange();
  }
  void SetDrawingDC(CDC* dc) { drawingDc_ = dc; }

  // The state the draw cycle and the control share.
  std::unique_ptr<CGraphic> graphic_;
  std::unique_ptr<IUserInteractor> interactor_;
  std::vector<tk::com::ComPtr<IUnknown>> editableOperands_;
  bool printing_ = false;
  bool metafile_ = false;
  bool uiActive_ = false;
  LONG borderStyle_ = 0;
  LONG appearance_ = 0;

 private:
  IID DefaultInterface() const { return record_ ? record_->defaultInterface : IID_NULL; }
  // Holds `font` (null: none) with the notification sink advised on it.
  void HoldFont(tk::com::ComPtr<IFont> font);
  // What every change of the Font property does after holding the font.
  HRESULT FontPropertyChanged();
  void DrawCycle(CDC& dc, const CRect& bounds);
  void DrawBorder(CDC& dc, const CRect& pos);
  IDispatch* Properties() { return static_cast<Derived*>(this)->PropertyDispatch(); }
  std::vector<tk::com::Variant> PersistedValues();
  HRESULT ApplyValues(const std::vector<std::pair<DISPID, tk::com::Variant>>& values);
  // Applies values; a refused value leaves the properties as they were.
  HRESULT ApplyOrRestore(const std::vector<std::pair<DISPID, tk::com::Variant>>& values, HRESULT refused);

  const ControlVersion* record_;
  tk::com::ConnectionPoint<IPropertyNotifySink> notify_;
  FontDescription fontDescription_;
  CPropStringsImpl propStrings_;
  tk::com::ComPtr<IFont> font_;
  tk::com::ComPtr<IFont> deviceFont_;
  tk::com::ComPtr<CFontNotifySink> fontSink_;
  DWORD fontCookie_ = 0;
  bool fontChanged_ = false;
  std::string metafileDescription_;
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
  bool metafileRendering_ = false;
  bool drawing_ = false;
  bool rebuildAtPaint_ = false;
  LONG freezeCount_ = 0;
  bool updatePending_ = false;
};

}  // namespace pel

#include "condition/common/cond_control_base_impl.h"  // IWYU pragma: export
