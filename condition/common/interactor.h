// The input half that both condition controls share: the selection set
// with its rubber band, the single and the multi-selection behaviour of
// clicks and keys, the start of a drag or of the container's rubber band,
// and the in-place operand editor (an edit window the container makes).
//
// Everything the interactor keeps between two calls is held by element,
// never by figure: firing an event, writing an operand or activating the
// control may rebuild the drawing, so figures are looked up again after
// every such call.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "condition/common/cond_control_base.h"
#include "condition/common/key_navigator.h"
#include "condition/common/rubber_band.h"
#include "condition/common/selection_set.h"
#include "platform/control/control_base.h"

namespace pel {

// What the interactor asks of its control.
class IInteractorSite {
 public:
  virtual ~IInteractorSite() = default;
  virtual CGraphic* CurrentGraphic() = 0;
  // The element selected when nothing else is; null when there is none.
  virtual tk::com::ComPtr<IUnknown> DefaultElement() = 0;
  virtual void FireSelectionChanged() = 0;
  virtual void FireBeginEdit(LONG hwnd) = 0;
  virtual void FireRequestTracker(LONG x, LONG y) = 0;
  virtual void RequestRedraw() = 0;
  // Makes the control UI-active with the keyboard focus when it is not;
  // false when it cannot be.
  virtual bool ActivateForInput() = 0;
  // Locked or online: the editor opens read-only.
  virtual bool ReadOnly() = 0;
  // Whether a press may turn into a drag (of the selection, or the
  // container's rubber band).
  virtual bool MayDrag() = 0;
  // Whether the press at `press` (client pixels), held `held` ms with the
  // pointer now at `now`, turns into a drag: by default when the control
  // allows one and the pointer left the square of kDragDistance pixels.
  virtual bool DragStarts(CPoint press, CPoint now, DWORD held);
  virtual bool OperandsLocked() = 0;
  // InsertMode is replace: a typed character replaces the one after the caret.
  virtual bool ReplaceMode() = 0;
  // The bound of an operand text in characters; 0: none.
  virtual LONG MaxOperandLength() = 0;
  // Between the container's client pixels and the drawing's units.
  virtual CPoint ToLogical(CPoint client) = 0;
  virtual CRect ToClient(const CRect& logical) = 0;
  // The container's edit windows; null when the site offers none.
  virtual tk::com::ComPtr<IControlEditSite> EditSite() = 0;
  // Drags the selection (given as the control's selection VARIANT).
  virtual void DragSelection(const VARIANT& selection) = 0;
  // Whether the operand fires BeginEdit when its editor opens.
  virtual bool AnnouncesEdit(IUnknown* operand) = 0;
  // The texts an operator or box type may be changed to (the owner's
  // alternatives, in their order); none: it is edited as text.
  struct Choices {
    std::vector<std::string> texts;  // ANSI code page
    bool ownerValid = true;
    bool functionBox = false;  // a parameter of a function box: texts may be typed too
  };
  virtual Choices ChoicesOf(IUnknown* /*operand*/) { return {}; }
  // The container's choice boxes; null when the site offers none.
  virtual tk::com::ComPtr<IControlChoiceSite> ChoiceSite() { return nullptr; }
  // The width of an alternative (ANSI code page) in the control's font, in
  // device pixels; 0 when it cannot be measured.
  virtual int ChoiceTextWidth(const std::string& /*text*/) { return 0; }
  // Whether the editor shows symbols instead of absolute operands.
  virtual bool ShowSymbols() = 0;
  // A target the condition places itself (no explicit target): Enter and
  // typing leave it alone in multi-selection.
  virtual bool IsImplicitTarget(IUnknown* element) = 0;
  // A key or a drag reached a part that is not built yet.
  virtual void ReportNotBuilt(const char* what) = 0;
  // The key table of the version-1/2 controls instead of version 3's.
  virtual bool EarlierKeyTable() { return false; }
  // Whether a click on an element (multi-selection), and selecting an open
  // branch, make it the drawing's branch feedback element (the element
  // whose open branch a drag connects).
  virtual bool TracksBranchFeedback() { return false; }
  // The in-place editor's font (the control's font in device pixels);
  // false: the editor keeps the container's.
  virtual bool EditorFont(LOGFONT& font) { return false; }
  // Whether the pointer turns into the text cursor over editable operands
  // and over the editor (the control's HandleOperandCursor).
  virtual bool HandlesOperandCursor() { return false; }
  // The container's pointer service; null when it offers none.
  virtual tk::com::ComPtr<IControlCursorSite> CursorSite() { return nullptr; }
  // A message of the editor passed on to the control at the control's
  // client point (a right button released in the editor); nothing by
  // default.
  virtual void ForwardToControl(UINT message, WPARAM wParam, LPARAM lParam) {}
};

class CInteractor : public IUserInteractor {
 public:
  // The site is only kept here (a control may pass itself while it is
  // being made); elements are read through access.
  CInteractor(IInteractorSite& site, const IElementAccess& access, SelectionRules rules);
  ~CInteractor() override;
  CInteractor(const CInteractor&) = delete;
  CInteractor& operator=(const CInteractor&) = delete;

  CSelectionSet& Selection() { return selection_; }
  const CSelectionSet& Selection() const { return selection_; }
  // The navigator the keys ask; the operand order by default.
  void SetNavigator(IKeyNavigator* navigator) { navigator_ = navigator ? navigator : &order_; }
  COperandOrder& OperandOrder() { return order_; }
  bool MultiSelection() const { return multi_; }
  IUnknown* FocusElement() const { return focus_.Get(); }

  // ---- selecting
  // Clears first when asked and selects the element (multi: toggles it);
  // SelectionChanged for an element; the default element when asked and
  // nothing is selected then; a redraw when asked. S_FALSE when nothing is
  // selected afterwards.
  HRESULT Select(IUnknown* element, bool redraw, bool selectDefault, bool clear);
  // Selects exactly the elements given (null entries are passed over), with
  // one SelectionChanged and one redraw; the default element when asked and
  // none of them could be selected.
  HRESULT SelectAll(const std::vector<tk::com::ComPtr<IUnknown>>& elements, bool selectDefault);
  void SelectDefault(bool notify) override;
  // Selects exactly the elements of a selection VARIANT (one element, or an
  // array of them) as SelectAll does.
  HRESULT SelectVariant(const VARIANT& selection, bool selectDefault);
  // The rubber band (see CRubberBand); E_FAIL without a drawing.
  HRESULT SelectElementsInRect(const CRect& rect, LONG combine, LONG step);
  // Switches between single and multi-selection: ends an edit (keeping its
  // text) and selects the default element; S_FALSE when unchanged.
  HRESULT SetMultiSelection(bool multi);
  // Ends an edit (keeping its text) and opens the editor on the editable
  // operand of the one selected element; whether an editor is open then.
  bool EditSelection();

  // ---- messages of the control (container client coordinates)
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

  // ---- the in-place editor
  // Opens the editor on the operand element's figure; false when it does
  // not open (busy, operands locked, not editable, no edit site).
  bool BeginEdit(IUnknown* operand);
  void EndOperandEdit(bool keep) override;
  bool IsEditing() const { return editor_ != 0; }
  // The editor is a choice box (an operator or box type).
  bool IsChoosing() const { return editor_ != 0 && choice_; }
  HWND EditorWindow() const { return editor_; }
  IUnknown* EditedOperand() const { return edited_.Get(); }
  // The editor's text now (empty without an editor).
  std::string EditorText() const;

  // ---- around a rebuild of the drawing
  // Keeps the selected elements and the focus and clears the selection.
  void BeforeRebuild();
  // Selects the kept elements the new drawing shows, without
  // SelectionChanged; the default element when asked and nothing is
  // selected then.
  void AfterRebuild(bool selectDefault);

  // ---- IUserInteractor
  void SaveSelection() override { BeforeRebuild(); }
  void RestoreSelection() override { AfterRebuild(true); }
  // Keeps the edited operand and the text typed so far.
  void RememberEditedOperand() override;
  // Opens the editor again on the kept operand with the kept text.
  void ReopenEditedOperand() override;
  void ClearOperands() override { order_.Clear(); }
  bool SelectionEmpty() const override { return selection_.IsEmpty(); }
  void UnmarkSelection() override { selection_.UnmarkAll(); }
  // Multi: the focus element's rectangle while something is selected;
  // single: the selection's bounds; the drawing's bounds when nothing is
  // selected; empty without a drawing.
  CRect GetFocusRect() const override;

  // The editor's messages (through the edit site's sink).
  bool OnEditorMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

  // ---- the pointer
  // Asks the container for the text cursor while the pointer (its last
  // position over the control) is over the running editor or over an
  // editable operand, and gives the pointer back otherwise; false (not
  // handled) while the control does not handle the operand cursor or has
  // no drawing.
  bool UpdateCursor();
  // Gives back a text cursor asked for (HandleOperandCursor switched off).
  void ReleaseCursor();

 private:
  class CEditSink;
  using Keys = NavKeys;

  CGraphic* Graphic() const { return site_.CurrentGraphic(); }
  const IElementAccess& Access() const { return access_; }
  CGraphicObj* FigureOf(IUnknown* element) const;
  bool IsOperand(IUnknown* element) const;
  bool IsSelected(IUnknown* element) const;
  void SetFocus(IUnknown* element);
  IUnknown* Current() const;

  // The selecting steps of the two behaviours.
  void SelectAndEdit(IUnknown* element, bool notify, bool edit, bool clear);
  void SelectEx(IUnknown* element, bool range, bool toggle, bool edit, bool toggleAllowed, bool redraw,
                bool clear);
  // Selects a key's target in the current behaviour; false without one.
  bool MoveTo(const tk::com::ComPtr<IUnknown>& target, Keys keys, bool edit);

  bool OnButtonDown(WPARAM wParam, LPARAM lParam);
  bool OnMouseMove(WPARAM wParam, LPARAM lParam);
  bool OnButtonUp(WPARAM wParam, LPARAM lParam);
  bool OnKeyDown(UINT vk);
  bool OnChar(UINT ch);
  // Opens the editor of the current element's editable operand and starts
  // its text with the typed character.
  void TypeInto(UINT ch, bool range);
  bool OnEditorKeyDown(UINT key);
  bool OnEditorChar(UINT ch);
  // Ends the edit and selects the target with its editor open.
  void EditorMove(const tk::com::ComPtr<IUnknown>& target);
  LRESULT SendToEditor(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  void CloseEditorWindow();
  // Opens a choice box of the alternatives over the operator or box type
  // `operand` at `rect` (container client pixels); false when there is
  // nothing to choose or no box can be made.
  bool BeginChoice(IUnknown* operand, const CRect& rect, const IInteractorSite::Choices& choices);
  // Centres the box's field on the owner and gives its list half the work
  // area; the list's height.
  int PlaceChoice(const CRect& owner);
  // The alternatives, and a list as wide as the widest of them.
  void FillChoice(const std::vector<std::string>& texts, int dropped);
  // Runs a step that may reach a neighbour not built yet: false when it is
  // not there.
  template <class F>
  bool Reached(F&& step);

  IInteractorSite& site_;
  const IElementAccess& access_;
  CSelectionSet selection_;
  CRubberBand band_;
  COperandOrder order_;
  IKeyNavigator* navigator_;
  bool multi_ = false;
  Keys keys_;
  // Multi-selection: focus, anchor of ranges, a click waiting for the
  // button release.
  tk::com::ComPtr<IUnknown> focus_;
  tk::com::ComPtr<IUnknown> anchor_;
  tk::com::ComPtr<IUnknown> pending_;
  bool pendingCtrl_ = false;
  // A press that may become a drag: where (client pixels), and whether it
  // was on empty space (the container's rubber band) or on a figure.
  bool pressed_ = false;
  bool pressOnEmpty_ = false;
  CPoint pressPoint_;
  std::chrono::steady_clock::time_point pressTime_;
  bool dragging_ = false;
  // Kept across a rebuild.
  std::vector<tk::com::ComPtr<IUnknown>> saved_;
  tk::com::ComPtr<IUnknown> savedFocus_;
  tk::com::ComPtr<IUnknown> resumeOperand_;
  std::string resumeText_;
  bool resume_ = false;
  // The editor.
  tk::com::ComPtr<IControlEditSite> editSite_;
  tk::com::ComPtr<CEditSink> sink_;
  HWND editor_ = 0;
  CRect editorRect_;  // container client pixels
  tk::com::ComPtr<IUnknown> edited_;
  std::string startText_;
  bool busy_ = false;
  // The pointer: its last position over the control (container client
  // pixels) and the site asked for the text cursor (null: not asked).
  CPoint lastMouse_;
  tk::com::ComPtr<IControlCursorSite> cursorSite_;
  // The editor is a choice box; confirming it writes its text even when
  // unchanged (a function box's parameter, an owner that is not valid).
  bool choice_ = false;
  bool typedChoice_ = false;  // a box whose text may be typed (it has an edit field)
  bool writeUnchanged_ = false;
  tk::com::ComPtr<IControlChoiceSite> choiceSite_;
};

// How far the pointer moves with a button down before a drag starts
// (client pixels, either way from the press point).
inline constexpr int kDragDistance = 6;

}  // namespace pel
