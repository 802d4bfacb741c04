// The version-3 control's command strategy: it decides whether a command
// concerns one element (inserts and changes, passed to the element) or the
// selection as a whole (remove, cut, copy, paste, passed to the condition),
// exchanges condition data with the container's clipboard, and evaluates
// and performs drops through the element under the pointer. A locked or
// online control refuses every change, drops included; copying stays.
#pragma once

#include "condition/common/cmd_strategy.h"
#include "condition/common/graphic.h"
#include "condition/control3/user_interactor.h"
#include "condition/model/include/zem_interfaces.h"
#include "platform/com/com_ptr.h"
#include "platform/com/variant.h"

namespace pelctl {

// What the strategy asks of its control (the drop target's questions
// included).
class ICommandHost3 : public pel::IDropHost {
 public:
  virtual ICondition3* Condition3() = 0;
  virtual CUserInteractor* Interactor() const = 0;
  virtual LONG CurrentInsertMode() = 0;
  virtual LONG DefaultDropEffect() = 0;
  DWORD PreferredDropEffect() override { return static_cast<DWORD>(DefaultDropEffect()); }
  std::unique_ptr<pel::IDropActions> DropActions(IUnknown* element) override {
    return pel::MakeDropActions<IClipboardActions, IConditionElement>(element);
  }
  // The container's clipboard and drag source; null when it offers none.
  virtual tk::com::ComPtr<pel::IControlClipboard> Clipboard() = 0;
  virtual tk::com::ComPtr<pel::IControlDragSource> DragSource() = 0;
  // The control's own drop source, which the container's drag asks along
  // the way; null: none.
  virtual IDropSource* OwnDropSource() { return nullptr; }
  // The Locked property (online aside).
  virtual bool LockedForChanges() = 0;
  // Raises DoDragBegin (true) or DoDropEnd (false).
  virtual void DragEvent(bool begin) = 0;
  virtual pel::IRepaintTarget& RepaintTarget() = 0;
  // Sets the control's error object for the command interface; answers code.
  virtual HRESULT CommandFailure(const char* text, HRESULT code) = 0;
};

class CCmdStrategy3 {
 public:
  explicit CCmdStrategy3(ICommandHost3& host);

  HRESULT CanDoCommandAt(LONG id, LONG x, LONG y, VARIANT_BOOL* out);
  HRESULT CanDoCommand(LONG id, VARIANT_BOOL* out);
  HRESULT DoCommand(LONG id);
  HRESULT DoCommandAt(LONG id, LONG x, LONG y);

  HRESULT DragEnter(::IDropData* data, DWORD keys, POINT pt, DWORD* effect);
  HRESULT DragOver(DWORD keys, POINT pt, DWORD* effect);
  HRESULT DragLeave();
  HRESULT Drop(::IDropData* data, DWORD keys, POINT pt, DWORD* effect);

  // Drags the selection (the selection VARIANT) through the container's
  // drag source; the drag start detection calls it once the pointer moved
  // far enough with the button down. The condition hands out the data and
  // finishes the drag (a move takes the dragged elements out); the element
  // it names then is selected. S_FALSE when the selection may not be
  // dragged.
  HRESULT StartDrag(const VARIANT& selection);
  // Whether the drag in progress started in this control.
  bool DraggingFromHere() const { return draggingFromHere_; }

  // The figure shown as the drop or insertion target (null: none).
  void SetDropTarget(pel::CGraphicObj* figure) { drops_.SetDropTarget(figure); }
  // The drawing is about to go: the highlighted figure with it.
  void ForgetDropTarget() { drops_.ForgetDropTarget(); }
  pel::CGraphicObj* DropTarget() const { return drops_.DropTarget(); }

  // The order of effects a drop falls back to.
  static DWORD ChooseEffect(DWORD keys, DWORD source, DWORD target, DWORD preferred);

 private:
  HRESULT CanDoOnElement(IUnknown* element, LONG id, VARIANT_BOOL* out);
  HRESULT DoOnElement(LONG id, IUnknown* element);
  HRESULT CanDoOnSelection(LONG id, VARIANT_BOOL* out);
  HRESULT DoOnSelection(LONG id);
  HRESULT ReadClipboard(VARIANT* data, LONG* format);
  // The element that a LAD branch close is retried on: the element drawn
  // above the open branch at or right of `element`; null when none.
  tk::com::ComPtr<IConditionElementPriv> CloseTarget(IUnknown* element);

  ICommandHost3& host_;
  bool draggingFromHere_ = false;
  pel::CConditionDropTarget drops_;
};

}  // namespace pelctl
