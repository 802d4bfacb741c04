// The version-3 condition control: one LAD or FBD condition of the
// condition model (Condition3) shown as a graphic. The control keeps its
// display properties in one table with their ranges and refusals, follows
// the condition's events (content changes rebuild, a finished syntax check
// rebuilds at the next paint), answers selection, tooltip, element and cut
// queries and serves its picture and text as data; fonts, persistence, the
// data object and the update and draw cycle come from the shared
// condition-control base.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "condition/common/cond_control_base.h"
#include "condition/common/control_pages.h"
#include "condition/common/draw_tools.h"
#include "condition/common/graphic_factory.h"
#include "condition/common/property_categories.h"
#include "condition/control3/cmd_strategy3.h"
#include "condition/control3/include/zem_ocx3_interfaces.h"
#include "condition/control3/layout/kop_figures3.h"
#include "condition/control3/user_interactor.h"
#include "condition/model/include/zem_interfaces.h"
#include "platform/com/property_pages.h"
#include "platform/com/type_info.h"

namespace pelctl {

// What the version-3 figures ask of their control.
class IZemControl3 : public pel3::IKopHost, public pel::IOperandHost {
 public:
  pel::IOperandHost* OperandHost() override { return this; }
};

// The property table: one row per display property with its checks and
// what a change of it does.
struct PropertyRow {
  DISPID id;
  const char* name;
  enum Kind { colour, number, boolean } kind;
  // Whether a value may be stored; null: any.
  bool (*accepts)(LONG value);
  const char* refusal;  // the error text of a refused value
  HRESULT refusalCode;
  int update;  // pel::UpdateKind, -1 none
  bool dirty;  // a change needs saving
  LONG initial;
};
const std::vector<PropertyRow>& PropertyTable();
const PropertyRow* PropertyRowOf(DISPID id);
// The persisted properties in their order, and the names they are saved under.
const std::vector<DISPID>& PersistedProperties();
const char* PropertyNameOf(DISPID id);
const pel::ControlVersion& Version3Record();
// The presentation page's fields with the page's own bounds.
const std::vector<pel::PageRange>& PresentationPageRanges();
// The category of each property for property browsers.
std::span<const pel::CategoryRow> PropertyCategories();

class CZemOcx;
using CZemOcxBase3 =
    pel::CCondControlBase<CZemOcx, IZemControl3, IZemOcx3, _IConditionEvents3, IViewObjectFreeze,
                          IPersistPropertyBag, IDataObject, IDropTarget, IDropSource, ICategorizeProperties,
                          ISpecifyPropertyPages, IProvideClassInfo2>;

class CZemOcx final : public CZemOcxBase3,
                      public IInteractorHost,
                      public pel::IRepaintTarget,
                      private ICommandHost3 {
 public:
  CZemOcx();
  ~CZemOcx() override;
  static const std::vector<tk::com::DispMember<CZemOcx>>& DispatchMembers();
  IDispatch* PropertyDispatch() { return static_cast<IZemOcx3*>(this); }

  // ---- the control's parts
  void BuildGraphic(CDC* dc, std::optional<CPoint> origin) override;
  void Paint(CDC& dc, const CRect& bounds) override;
  void ScrollSelectionIntoView() override;
  std::string DataName() override;
  std::string DataText() override;
  bool IsOnline() const { return online_; }
  // The selected elements in the order they were selected.
  std::vector<tk::com::ComPtr<IUnknown>> Selection() const;
  // The interactor; null once the control has been released.
  CUserInteractor* Interactor() const override { return UserInteractor() ? interactor3_ : nullptr; }
  // A value of the property table (colours as stored, bools as VARIANT_BOOL).
  LONG Value(DISPID id) const;
  // Puts a value of the property table with its checks.
  HRESULT PutProperty(DISPID id, LONG value);
  HRESULT GetProperty(DISPID id, LONG* out);

  // ---- figure host
  const pel::IElementAccess& Elements() const override;
  ICondition3* Condition3() override { return condition_.Get(); }
  LONG GraphicSettings() override { return Value(dispid3GraphicSettings); }
  LONG ShowRequiredOnly() override { return Value(dispid3ShowRequiredOnly); }
  LONG ZoomPercent() override { return Value(dispid3ZoomFactor); }
  // The control's element type catalogue, made on first use; a failed
  // creation is tried again at the next call.
  IZemMetaDescription* MetaDescription() override;
  pel::CDrawSettings DrawSettings() override;
  std::string LineBreakSigns() override { return lineBreakSigns_; }
  bool IsLocked() override { return Value(dispid3Locked) != VARIANT_FALSE; }
  bool OperandsLocked() override { return Value(dispid3OperandsLocked) != VARIANT_FALSE; }

  // ---- interactor host
  pel::CGraphic* CurrentGraphic() override { return graphic_.get(); }
  void SelectionChanged() override { FireSelectionChanged(); }
  void RequestRedraw() override;
  void BeginEditEvent(LONG hwnd) override;
  void RequestTrackerEvent(LONG x, LONG y) override;
  // A press or key of the behaviours: the control-focus step with the
  // focus wanted and scrolling. The press or key selects what it meets
  // itself, so activating here leaves the selection as the container set
  // it (the window's focus resets it, see OnMessage).
  bool ActivateForInput() override { return SetControlFocus(true, true, false); }
  // The control-focus step: UI-activates the control when the focus is
  // wanted and it is not UI-active yet (false when the container refuses)
  // and takes the keyboard focus unless its in-place editor holds it.
  // Without autoScroll nothing scrolls meanwhile. With notify, a control
  // that became UI-active here selects its default element when nothing is
  // selected or ResetSelectionOnActivate is set.
  bool SetControlFocus(bool wanted, bool autoScroll, bool notify);
  bool InputReadOnly() override { return IsLocked() || online_; }
  // A locked control still lets its elements be copied by dragging.
  bool InputMayDrag() override { return !online_; }
  bool InputOperandsLocked() override { return OperandsLocked(); }
  bool InputReplaceMode() override { return Value(dispid3InsertMode) == 2; }
  bool InputShowSymbols() override { return Value(dispid3ShowSymbols) != VARIANT_FALSE; }
  CPoint ClientToLogical(CPoint client) override { return ClientToDrawing(client); }
  CRect LogicalToClient(const CRect& logical) override { return DrawingToClient(logical); }
  tk::com::ComPtr<IControlEditSite> ControlEditSite() override { return EditSite(); }
  tk::com::ComPtr<IControlChoiceSite> ControlChoiceSite() override;
  bool DeviceFont(LOGFONT& font) override;
  int DeviceTextWidth(const std::string& text) override;
  void ReportUnbuilt(const char* what) override { Fail(what, E_NOTIMPL); }
  const std::vector<tk::com::ComPtr<IUnknown>>& RegisteredOperands() override { return EditableOperands(); }
  // ---- repaint target
  void RepaintDeviceRect(const CRect& rect) override;
  // The command strategy; null once the control has been released.
  CCmdStrategy3* Commands() const { return strategy_.get(); }

  // ---- IZemOcx3
#define PELCTL_PROPERTY(Name, Type)        \
  HRESULT get_##Name(Type* pVal) override; \
  HRESULT put_##Name(Type newVal) override;
  PELCTL_PROPERTY(BackColor, OLE_COLOR)
  PELCTL_PROPERTY(BorderStyle, LONG)
  PELCTL_PROPERTY(ForeColor, OLE_COLOR)
  PELCTL_PROPERTY(Enabled, BOOL)
  PELCTL_PROPERTY(Appearance, LONG)
  PELCTL_PROPERTY(FillColor, OLE_COLOR)
  PELCTL_PROPERTY(DrawOptions, LONG)
  PELCTL_PROPERTY(SelectionColor, OLE_COLOR)
  PELCTL_PROPERTY(OnlineActiveColor, OLE_COLOR)
  PELCTL_PROPERTY(OnlineInactiveColor, OLE_COLOR)
  PELCTL_PROPERTY(OnlineUnknownColor, OLE_COLOR)
  PELCTL_PROPERTY(OperandCharsPerLine, LONG)
  PELCTL_PROPERTY(OperandMaxLines, LONG)
  PELCTL_PROPERTY(ZoomFactor, LONG)
  PELCTL_PROPERTY(InsertMode, LONG)
  PELCTL_PROPERTY(ActiveBackColor, OLE_COLOR)
  PELCTL_PROPERTY(Locked, VARIANT_BOOL)
  PELCTL_PROPERTY(LineWidth, LONG)
  PELCTL_PROPERTY(ShowSymbols, VARIANT_BOOL)
  PELCTL_PROPERTY(OperandsLocked, VARIANT_BOOL)
  PELCTL_PROPERTY(ActivatedColor, OLE_COLOR)
  PELCTL_PROPERTY(GraphicSettings, LONG)
  PELCTL_PROPERTY(ResetSelectionOnActivate, VARIANT_BOOL)
  PELCTL_PROPERTY(HandleOperandCursor, VARIANT_BOOL)
  PELCTL_PROPERTY(EnableDragDrop, VARIANT_BOOL)
  PELCTL_PROPERTY(EnableMultiselection, VARIANT_BOOL)
  PELCTL_PROPERTY(EnableNullSelectionBorder, VARIANT_BOOL)
  PELCTL_PROPERTY(OnlineStringBackColor, OLE_COLOR)
  PELCTL_PROPERTY(OnlineStringMaxChars, LONG)
  PELCTL_PROPERTY(LineWidthOnlineActive, LONG)
  PELCTL_PROPERTY(LineWidthOnlineInactive, LONG)
  PELCTL_PROPERTY(LineWidthOnlineUnknown, LONG)
  PELCTL_PROPERTY(ShowRequiredOnly, LONG)
  PELCTL_PROPERTY(DefaultDragDropAction, LONG)
  PELCTL_PROPERTY(ErrorColor, OLE_COLOR)
  PELCTL_PROPERTY(InvalidColor, OLE_COLOR)
#undef PELCTL_PROPERTY
  HRESULT putref_Font(IDispatch* pFont) override { return PutRefFont(pFont); }
  HRESULT put_Font(IDispatch* pFont) override { return PutFont(pFont); }
  HRESULT get_Font(IDispatch** ppFont) override { return GetFont(ppFont); }
  HRESULT AboutBox() override;
  HRESULT get_Condition(IUnknown** pVal) override;
  HRESULT putref_Condition(IUnknown* newVal) override;
  HRESULT get_ToolTipMessage(LONG nPosX, LONG nPosY, BSTR* pVal) override;
  HRESULT get_ConnectionDistY(LONG* pVal) override;
  HRESULT DoCommand(LONG nID) override;
  HRESULT CanDoCommand(LONG nID, VARIANT_BOOL* pbool) override;
  HRESULT CanDoCommandAt(LONG nID, LONG nPosX, LONG nPosY, VARIANT_BOOL* pbRetval) override;
  HRESULT DoCommandAt(LONG nID, LONG nPosX, LONG nPosY) override;
  HRESULT SelectElement(VARIANT varElement) override;
  HRESULT get_SelectedElements(VARIANT* pVal) override;
  HRESULT get_SelectedOperands(VARIANT* pVal) override;
  HRESULT get_EditBox(LONG* pVal) override;
  HRESULT get_GraphicAvailable(VARIANT_BOOL* pVal) override {
    return GetValue(pVal, graphic_ ? VARIANT_TRUE : VARIANT_FALSE);
  }
  HRESULT Edit() override;
  HRESULT get_VerticalCutNear(LONG nNear, LONG* pVal) override;
  HRESULT get_HorizontalCutNear(LONG nNear, LONG* pVal) override;
  HRESULT FinishEditing(VARIANT_BOOL bKeepChanges) override;
  HRESULT SelectElementsInRect(LONG nLeft, LONG nTop, LONG nRight, LONG nBottom, LONG eCombine,
                               LONG eState) override;
  HRESULT SelectControl(VARIANT_BOOL bSelect) override;
  HRESULT get_SelectedControl(VARIANT_BOOL* pVal) override { return GetValue(pVal, selectedControl_); }
  HRESULT get_LineBreakSigns(BSTR* pVal) override;
  HRESULT put_LineBreakSigns(BSTR newVal) override;
  HRESULT EditedOperandId(LONG* pValId, VARIANT_BOOL* pValOk) override;
  HRESULT get_ElementAt(LONG nPosX, LONG nPosY, IUnknown** pElement) override;
  HRESULT GetElementsInRect(LONG nLeft, LONG nTop, LONG nRight, LONG nBottom, VARIANT* pVal) override;

  // ---- _IConditionEvents3
  HRESULT ContentChanged() override;
  HRESULT LanguageChanged() override { return S_OK; }
  HRESULT OnlineStateChanged() override;
  HRESULT SyntaxCheckFinished() override;
  HRESULT ReportProblem(ProblemType, BSTR, LONG) override { return S_OK; }
  // Nothing scrolls while a command of the condition runs: the drawing it
  // rebuilds in between shows a selection the command has not set yet.
  HRESULT BeforeCmdExecution() override {
    ++commandsRunning_;
    return S_OK;
  }
  HRESULT AfterCmdExecution() override { return CommandEnded(); }
  HRESULT ObjectDeleted(LONG) override { return S_OK; }
  HRESULT CanceledCmdExecution() override { return CommandEnded(); }

  // ---- IDropTarget (through the command strategy)
  HRESULT DragEnter(::IDropData* data, DWORD keyState, POINT pt, DWORD* effect) override;
  HRESULT DragOver(DWORD keyState, POINT pt, DWORD* effect) override;
  HRESULT DragLeave() override;
  HRESULT Drop(::IDropData* data, DWORD keyState, POINT pt, DWORD* effect) override;

  // ---- IDropSource: a drag the control started from its selection drops
  // when the button is released; Escape cancels it.
  HRESULT QueryContinueDrag(BOOL escapePressed, DWORD keyState) override;
  HRESULT GiveFeedback(DWORD effect) override;

  // ---- ICategorizeProperties
  HRESULT MapPropertyToCategory(DISPID dispid, PROPCAT* ppropcat) override {
    return pel::MapCategory(PropertyCategories(), dispid, ppropcat);
  }
  HRESULT GetCategoryName(PROPCAT propcat, LCID, BSTR* pbstrName) override {
    return pel::CategoryNameAnswer(propcat, pbstrName);
  }
  // ---- ISpecifyPropertyPages: the control's two pages, the stock colour and font pages
  HRESULT GetPages(CAUUID* pPages) override;
  // ---- IProvideClassInfo2: the coclass with its interfaces, the dispatch events
  HRESULT GetClassInfo(ITypeInfo** ppTI) override;
  HRESULT GetGUID(DWORD dwGuidKind, GUID* pGUID) override;

  // ---- platform overrides
  HRESULT GetDropTarget(IDropTarget** target) override;
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** out) override;
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** out) override;
  HRESULT OnAmbientPropertyChange(DISPID id) override;
  // WM_SETFOCUS UI-activates an in-place active control and tells the
  // site; WM_KILLFOCUS tells the site unless the focus went to the
  // control's in-place editor.
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  // Ends an open edit, keeping its text.
  HRESULT UIDeactivate() override;
  // In a window of its own, the window shows only the clip rectangle.
  HRESULT SetObjectRects(LPCRECT pos, LPCRECT clip) override;
  // The window goes with the deactivation, its drop target with it.
  void OnDeactivating() override { RevokeWindowDrops(); }

 protected:
  void FinalRelease() override;

 private:
  void Bind(IUnknown* object);
  void Unbind();
  bool ReadOnline();
  HRESULT FireSelectionChanged();
  HRESULT CommandEnded() {
    if (commandsRunning_ > 0) --commandsRunning_;
    return S_OK;
  }
  // In a window of its own: registers the window as the control's drop target once.
  tk::com::ComPtr<IControlWindowSite> WindowSite() const;
  void RegisterWindowDrops();
  void RevokeWindowDrops();
  // ---- command host
  bool RefusesChanges() override { return IsLocked() || online_; }
  IDropSource* OwnDropSource() override { return static_cast<IDropSource*>(this); }
  LONG CurrentInsertMode() override { return Value(dispid3InsertMode); }
  LONG DefaultDropEffect() override { return Value(dispid3DefaultDragDropAction); }
  bool DragStartedHere() override { return strategy_ && strategy_->DraggingFromHere(); }
  // A drag of the selection that the input half detected starts here.
  void DragElements(const VARIANT& selection) override {
    if (strategy_) strategy_->StartDrag(selection);
  }
  LONG MaxOperandLength() override;
  CPoint ToLogical(POINT point) override;
  tk::com::ComPtr<pel::IControlClipboard> Clipboard() override;
  tk::com::ComPtr<pel::IControlDragSource> DragSource() override;
  bool LockedForChanges() override { return IsLocked(); }
  void DragEvent(bool begin) override;
  pel::IRepaintTarget& RepaintTarget() override { return *this; }
  HRESULT CommandFailure(const char* text, HRESULT code) override { return Fail(text, code); }
  HRESULT DropFailure(const char* text, HRESULT code) override { return Fail(text, code, IDropTarget::iid); }
  // A strategy call that may need a neighbour not built yet.
  template <class F>
  HRESULT StrategyCall(F&& call) {
    if (!strategy_) return Fail("Internal error!", E_UNEXPECTED);
    HRESULT result = E_FAIL;
    const HRESULT guard = Guarded([&] { result = call(*strategy_); });
    return FAILED(guard) ? guard : result;
  }
  // A VT_ARRAY of VT_UNKNOWN from the elements, in their order.
  static HRESULT UnknownArray(const std::vector<tk::com::ComPtr<IUnknown>>& items, VARIANT* out);

  std::vector<LONG> values_;  // by the rows of PropertyTable()
  tk::com::ComPtr<ICondition3> condition_;
  tk::com::ComPtr<IZemMetaDescription> catalogue_;
  DWORD eventsCookie_ = 0;
  std::unique_ptr<pel::CGraphicFactory> factory_;
  LONG factoryLanguage_ = 0;
  std::unique_ptr<pel::CDrawTools> tools_;
  CUserInteractor* interactor3_ = nullptr;  // owned by the base
  std::unique_ptr<CCmdStrategy3> strategy_;
  std::string lineBreakSigns_ = "_";
  bool online_ = false;
  bool autoScroll_ = true;    // off while nothing may scroll
  bool takingFocus_ = false;  // inside the control-focus step
  bool dropRegistered_ = false;  // the window hands its drags to the control
  int commandsRunning_ = 0;   // commands of the condition under way
  VARIANT_BOOL selectedControl_ = VARIANT_FALSE;
  tk::com::ConnectionPoint<IDispatch> dispEvents_;
  tk::com::ConnectionPoint<_IZemOcxEvents3> vtEvents_;
};

// The layout builder of a condition language (1 FBD, 2 LAD); null for one
// the control cannot lay out.
std::unique_ptr<pel::CGraphicFactory> MakeGraphicFactory3(LONG language, IZemControl3* control);

}  // namespace pelctl
