// The condition control of versions 1 and 2: one class serving the classes
// ZemOcx (version 1) and ZemOcx2 (version 2). It shows one condition of the
// earlier condition interfaces as a graphic, keeps the display properties
// with their checks and fires the edit events of its version; fonts,
// persistence, the data object and the update and draw cycle come from the
// shared condition-control base.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "condition/common/cmd_strategy.h"
#include "condition/common/cond_control_base.h"
#include "condition/common/control_pages.h"
#include "condition/common/draw_tools.h"
#include "condition/common/graphic.h"
#include "condition/common/graphic_factory.h"
#include "condition/control2/layout/draw_tools.h"
#include "condition/control2/layout/zem_control.h"
#include "condition/control2/legacy_interfaces.h"
#include "condition/control2/navigator2.h"
#include "condition/control2/ole_interfaces.h"
#include "condition/control2/user_interactor.h"
#include "condition/model/include/cond_server_interfaces.h"
#include "platform/base/not_built.h"
#include "platform/com/com.h"
#include "platform/control/control_base.h"
#include "platform/control/data_object.h"
#include "platform/control/ole_font.h"
#include "platform/draw/targets.h"

namespace pellegacy {

using pel::DrawZoom;
using pel::IUserInteractor;
using pel::kUpdateRebuild;
using pel::kUpdateRebuildAtPaint;
using pel::kUpdateRepaint;
using pel::ZoomOf;

using pel::ScrollShift;

// The record of a version; null for an unknown one.
const pel::ControlVersion* VersionRecord(int version);
// The name a property is saved under.
const char* PropertyName(DISPID id);
// The presentation page's fields with the page's own bounds.
const std::vector<pel::PageRange>& PresentationPageRanges();

// The category of a property for property browsers; 0 when it has none.
PROPCAT CategoryOf(DISPID id);
// The name of one of the control's own categories (1 to 3); empty otherwise.
std::string CategoryName(PROPCAT category);

// The host's default font of a kind: face, charset and size from the
// registry, else "Arial" (proportional) or "Courier New" (fixed), charset 1
// and size 8.
using HostFont = pel::FontDescription;
HostFont GetHostDefaultFont(bool fixed);

class CZemOcx;

// The version-2 drop target's questions, answered by its control.
class CDropHost2 final : public pel::IDropHost {
 public:
  explicit CDropHost2(CZemOcx& control) : control_(control) {}
  pel::CGraphic* CurrentGraphic() override;
  bool RefusesChanges() override;
  CPoint ToLogical(POINT point) override;
  bool DragStartedHere() override;
  LONG MaxOperandLength() override;
  HRESULT DropFailure(const char* text, HRESULT code) override;
  std::unique_ptr<pel::IDropActions> DropActions(IUnknown* element) override {
    return pel::MakeDropActions<legacy::IClipboardActions, pel2::ICondElement>(element);
  }

 private:
  CZemOcx& control_;
};

using CZemOcxBase =
    pel::CCondControlBase<CZemOcx, pel2::IZemControl, IZemOcx2, condserver::_IConditionEvents,
                          IViewObjectFreeze, ICategorizeProperties, IPersistPropertyBag,
                          ISpecifyPropertyPages, IDataObject, IProvideClassInfo2, IObjectSafety, IDropTarget>;

class CZemOcx final : public CZemOcxBase, private pel::INavigatorHost {
 public:
  // Made by the class factory of its version.
  explicit CZemOcx(int version);
  ~CZemOcx() override;

  // The class factories: version 1 (ZemOcx) and version 2 (ZemOcx2).
  static HRESULT CreateVersion1(REFIID riid, void** ppv);
  static HRESULT CreateVersion2(REFIID riid, void** ppv);
  static HRESULT CreateVersion(int version, REFIID riid, void** ppv);

  static const std::vector<tk::com::DispMember<CZemOcx>>& DispatchMembers();

  // The interface the persisted properties are read and written through.
  IDispatch* PropertyDispatch() { return static_cast<IZemOcx2*>(this); }

  // ---- operations the control's other parts call ----------------------------------------
  // Builds the graphic from the condition with dc; moves it to origin when given.
  void BuildGraphic(CDC* dc, std::optional<CPoint> origin) override;
  void Paint(CDC& dc, const CRect& bounds) override;
  bool TakeFocus(bool activate, bool keepScroll);
  void ScrollSelectionIntoView() override;
  // Whether a press held `held` ms turns into a drag with the pointer at
  // `now` (client pixels of the container) after pressing at `press`: when
  // it leaves the square of kDragDistance pixels around the press or the
  // button is held longer than kDragDelay; never while locked or online.
  bool DetectDragStart(CPoint press, CPoint now, DWORD held);
  static constexpr int kDragDistance = 12;
  static constexpr DWORD kDragDelay = 1000;
  // Drags the selected elements (the selection VARIANT) through the
  // condition and the container's drag source; the element the condition
  // gives back afterwards is selected. Version 2 only.
  HRESULT DragSelection(const VARIANT& selection);
  // Whether a drag that started in this control runs.
  bool DragSourceActive() const { return dragSourceActive_; }
  // The container's clipboard and drag source; null when it offers none.
  tk::com::ComPtr<pel::IControlClipboard> Clipboard() const;
  tk::com::ComPtr<pel::IControlDragSource> DragSource() const;
  // Sets the error object for the drop target; answers code.
  HRESULT DropFailure(const char* text, HRESULT code) { return Fail(text, code, IDropTarget::iid); }
  // The figure the version-2 drop target highlights (null: none).
  pel::CGraphicObj* DropTarget() const { return drops_.DropTarget(); }
  LONG MaxOperandLength();
  HRESULT FireBeginEdit(LONG hwnd);
  HRESULT FireRequestTracker(LONG x, LONG y);
  // The CF_TEXT content of the control's data: the name and the text form.
  std::string DataText() override;
  // The name the data carry: the condition's, else "Condition".
  std::string DataName() override;

  // The input half; null when another interactor was put in its place.
  CUserInteractor* Input() const;
  // A key, click or drag reached a part that is not built yet.
  void ReportInputProblem(const char* what) { Fail(what, E_NOTIMPL); }

  int Version() const { return version_; }
  bool IsOnline() const { return online_; }
  pel2::CDrawTools2& DrawTools() { return *tools_; }

  // ---- IFigureHost
  const pel::IElementAccess& Elements() const override;
  // The keyboard navigator over the drawing on screen.
  pel::CNavigator& Navigator() { return navigator_; }

  // ---- IZemControl
  pel::CDrawSettings DrawSettings() override { return Settings(); }
  legacy::ICondition* Condition() override { return condition_.Get(); }
  LONG GraphicSettings() override { return graphicSettings_; }
  std::string LineBreakSigns() override { return lineBreakSigns_; }
  bool IsLocked() override { return locked_ != FALSE; }
  bool OperandsLocked() override { return operandsLocked_ != FALSE; }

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
  // take dropped text; version 2 lets the condition's element under the
  // pointer decide (the shared drop target). Points are the container's
  // client coordinates.
  HRESULT DragEnter(::IDropData* data, DWORD keyState, POINT pt, DWORD* effect) override;
  HRESULT DragOver(DWORD keyState, POINT pt, DWORD* effect) override;
  HRESULT DragLeave() override;
  HRESULT Drop(::IDropData* data, DWORD keyState, POINT pt, DWORD* effect) override;

  // ---- ICategorizeProperties
  HRESULT MapPropertyToCategory(DISPID dispid, PROPCAT* ppropcat) override;
  HRESULT GetCategoryName(PROPCAT propcat, LCID lcid, BSTR* pbstrName) override;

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
  HRESULT GetDropTarget(IDropTarget** target) override;

  // The control base's hooks.
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  // A message of the in-place editor at the control's client point, sent
  // to the control's window (windowless: the container's).
  void ForwardMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // The in-place editor's font: the control's, in device pixels; false
  // before the drawing tools made it.
  bool EditorFont(LOGFONT& font);
  bool HandlesOperandCursor() const { return handleOperandCursor_ != VARIANT_FALSE; }
  void OnAmbientChanged(DISPID id) override;

 protected:
  void FinalRelease() override;

 private:
  // The commands (zem_ocx_commands.cpp): the checks and the runs on one
  // element, and on the selection as a whole (version 2); the RunOn...
  // calls check when `can` is given and run otherwise.
  HRESULT CanDoOnElement(IUnknown* element, LONG id, BOOL* out);
  HRESULT DoOnElement(IUnknown* element, LONG id);
  HRESULT RunOnSelection(LONG id, BOOL* can);
  // The command on what is selected: the one element (in version 2 not
  // for cut, copy and paste), else in version 2 the selection as a whole.
  HRESULT RunOnSelected(LONG id, BOOL* can);
  // The element a run made or chose becomes the selection.
  void SelectMade(HRESULT hr, pel2::ICondElement* made);
  // The command's element call: the check (`can` set) or the run
  // (`select` set to the element it gives back).
  HRESULT RunOnElement(pel2::ICondElement* target, LONG id, VARIANT_BOOL* can, pel2::ICondElement** select);
  // Cut, copy and paste of an element (empty selection) or of the
  // selection, through the IClipboardActions of `owner`.
  HRESULT CanDoClipboard(IUnknown* owner, const VARIANT& selection, LONG id, BOOL* out);
  HRESULT DoClipboard(IUnknown* owner, tk::com::Variant& selection, LONG id);
  // The condition data on the container's clipboard.
  HRESULT ReadClipboard(VARIANT* data, LONG* format);
  // New drawing tools when the font changed since they made their fonts.
  void RefreshTools();
  void BindCondition(IDispatch* object);
  void UnbindCondition();
  bool ReadOnline();
  pel::CDrawSettings Settings();
  // The figure under a point of the container's client area; null without one.
  pel::CGraphicObj* FigureAtDevicePoint(POINT pt) const;
  // The effect the operand figure under pt gives the drag (none, copy).
  DWORD OperandDropEffect(POINT pt, DWORD keyState, DWORD allowed) const;

  // ---- INavigatorHost
  pel::CGraphic* NavigationGraphic() override { return Graphic(); }
  bool IsFbdCondition() override;
  const std::vector<tk::com::ComPtr<IUnknown>>& RegisteredOperands() override { return EditableOperands(); }

  int version_;
  tk::com::ComPtr<legacy::ICondition> condition_;
  DWORD eventsCookie_ = 0;
  std::unique_ptr<pel::CGraphicFactory> factory_;
  LONG factoryLanguage_ = 0;
  std::unique_ptr<pel2::CDrawTools2> tools_;
  // The data of a drag over the control, from DragEnter to DragLeave or
  // Drop, and whether it offered text when it entered (the window layer's
  // data answer only during the call that hands them over).
  tk::com::ComPtr<::IDropData> dragData_;
  bool dragOffersText_ = false;
  // Version 2: the drop target over the condition's elements, and whether
  // a drag of this control's elements runs.
  CDropHost2 dropHost_{*this};
  pel::CConditionDropTarget drops_;
  bool dragSourceActive_ = false;
  tk::com::ConnectionPoint<IDispatch> dispEvents_;
  tk::com::ConnectionPoint<_IZemOcxEvents> vtEvents_;
  tk::com::ConnectionPoint<IDispatch> dispEvents2_;
  tk::com::ConnectionPoint<_IZemOcxEvents2> vtEvents2_;
  // State.
  OLE_COLOR backColor_;
  OLE_COLOR foreColor_;
  OLE_COLOR fillColor_;
  BOOL enabled_ = TRUE;
  bool online_ = false;
  bool autoScroll_ = true;
  bool activatedByVerb_ = false;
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
  CNavigator2 navigator_{*this};
  VARIANT_BOOL selectedControl_ = VARIANT_FALSE;
  VARIANT_BOOL handleOperandCursor_ = VARIANT_FALSE;
  VARIANT_BOOL enableDragDrop_ = VARIANT_FALSE;
  VARIANT_BOOL enableMultiselection_ = VARIANT_FALSE;
  VARIANT_BOOL enableNullSelectionBorder_ = VARIANT_FALSE;
  std::string lineBreakSigns_;
};

// The layout builder of a condition language (1 FBD, 2 LAD) and the element
// access of the earlier condition interfaces; both come from the layout
// library.
std::unique_ptr<pel::CGraphicFactory> MakeGraphicFactory(LONG language, pel2::IZemControl* control);
const pel::IElementAccess& LegacyElementAccess();

}  // namespace pellegacy
