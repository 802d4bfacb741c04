// What a chart view's selection set asks of its view, and of the
// interaction strategy the view gives it. The chart views implement the
// view side; the strategies of the view kinds implement the other.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/geometry.h"
#include "platform/base/types.h"

class CClipboardObj;
class CGrObj;
class CLObject;
class CModelDescription;
class CModelDoc;
class CTqCommand;
class IClipboardStore;

class ISelView {
 public:
  virtual ~ISelView() = default;
  virtual int GetViewKind() const = 0;
  // The object the view shows for `object` (itself when the view shows it).
  virtual CLObject* MapToShownObject(CLObject* object) = 0;
  // Whether the view has a layout builder (figures) at all.
  virtual bool HasLayout() const = 0;
  // The view's figure of the object, or none.
  virtual CGrObj* FindGrObj(const CLObject* object) = 0;
  // The object became current: the view shows it or switches to a pane
  // that can.
  virtual void ShowOrSwitch(CLObject* object) = 0;
  // Scrolls the object into view (mode 4 for a condition, else 0).
  virtual void ShowModelObject(CLObject* object, int mode) = 0;
  // Whether an in-place text editor is open, and ending it; EndTextEdit
  // answers false when the edit could not be committed.
  virtual bool HasTextEdit() const = 0;
  virtual bool EndTextEdit(bool commit, int focusMode) = 0;
  // A pending tool command that refuses a drop on the figure keeps the open
  // text edit when the current mark leaves it.
  virtual bool PendingToolRefuses(CGrObj* figure) { return false; }
  // The condition control that has the focus in the view.
  virtual bool IsActiveControl(const CGrObj* figure) const = 0;
  virtual void DropActiveControl() = 0;
  virtual void ActivateControl(CGrObj* figure) = 0;
  // The whole-selection mark of a condition figure.
  virtual bool IsMarkedWhole(const CGrObj* figure) const = 0;
  virtual void MarkWhole(CGrObj* figure, bool on) = 0;
  // Redraws figures in one pass: invalidated (grown by 2 device units,
  // erasing) when `invalidate` is set, else drawn at once with the figures
  // of higher layers and the current figure's marks. Nothing while the view
  // does not draw.
  virtual void RedrawFigures(const std::vector<CGrObj*>& figures, bool invalidate) = 0;
  // The figures of the layout that intersect a rectangle (logical units),
  // in layout order.
  virtual void CollectFigures(const CRect& rect, std::vector<CGrObj*>& figures) = 0;
};

// What an interaction strategy asks of its chart view beyond what the
// selection set asks. Rectangles and points are logical units unless they
// say device units (the view's client area).
class IStrategyView : public ISelView {
 public:
  // The first figure of the layout, and the first figure of a chain of
  // the layout (by its index in the block); none when there is none.
  virtual CGrObj* GetFirstFigure() = 0;
  virtual CGrObj* GetFirstFigureOfChain(int chainIndex) = 0;
  // The object the view is bound to (the step a step detail view shows);
  // none for the other views.
  virtual CLObject* GetBoundObject() = 0;
  // Conversions between the view's logical units and its client area.
  virtual void DeviceToLogical(CRect& rect) = 0;
  virtual void LogicalToDevice(CRect& rect) = 0;
  // The mouse cursor in logical units.
  virtual CPoint GetCursorLogical() = 0;
  // The figure was clicked (after the selection changed).
  virtual void AfterClick(CGrObj* figure) = 0;
  // The figure's can-delete-inside test (a condition: its control can
  // delete what is selected inside; a chain: the chain may go).
  virtual bool CanDeleteInside(CGrObj* figure) = 0;
  // Whether the control of a condition figure asked for the running
  // rubber band.
  virtual bool RequestedRubberBand(const CGrObj* figure) = 0;
  // The condition control of the figure selects its elements in a
  // rectangle (device units) with the combining and state constants below.
  virtual void SelectElementsInRect(CGrObj* figure, const CRect& device, int combine, int state) = 0;
  // The list item of a permanent list figure under a point and its
  // neighbour; false when none lies there.
  virtual bool GetListItemsAt(CGrObj* figure, CPoint point, CLObject*& item, CLObject*& neighbour) = 0;
  // Whether a key (virtual key code) is down now.
  virtual bool IsKeyDown(unsigned virtualKey) = 0;
  // The refusal of a selection gesture (a beep).
  virtual void Beep() = 0;
  // The clipboard the view's copy and paste use; null when it has none.
  virtual IClipboardStore* GetClipboardStore() = 0;
};

// Combining and state constants of a condition control's element
// selection in a rectangle.
enum : int {
  kSeirRectOnly = 0,
  kSeirOr = 1,
  kSeirXor = 2,
  kSeirAbort = 0,
  kSeirIntermediate = 1,
  kSeirFinal = 2,
};

// The interaction strategy of a view kind, as far as the selection set
// passes gestures on to it.
class ISelStrategy {
 public:
  virtual ~ISelStrategy() = default;
  virtual int OnClick(CGrObj* figure, int flags, bool broadcast, bool ensureVisible) = 0;
  // A figure was selected while the set holds no focus token.
  virtual void OnSelectWithoutFocus(CGrObj* figure) = 0;
  virtual bool CanActivateControl(CGrObj* figure) = 0;

  // ---- edit requests on the selection ----
  // The strategy of a view kind answers these; a strategy that does not
  // throws CNotBuiltError from the tests and the delete commands, and makes
  // no drop, paste or content-paste command.
  virtual bool CanDelete();
  virtual bool CanDeleteContent();
  virtual bool CanCopy();
  virtual bool CanCut();
  // Whether the clipboard's data may be pasted at the selection; intoFlag
  // is preset by the caller and set to 0 for a paste into one step or
  // transition.
  virtual bool CanPaste(int& intoFlag);
  // Unexecuted commands for the selection; null when there is none.
  virtual std::unique_ptr<CTqCommand> CreateDeleteCommand(CModelDoc* doc);
  virtual std::unique_ptr<CTqCommand> CreateDeleteContentCommand(CModelDoc* doc);
  // The drop effect (1 copy, 2 move, 4 link, 0 none) for a payload over
  // the figure at (x, y) with the effects the drag source allows.
  virtual int CanDrop(CGrObj* figure, CClipboardObj* payload, DWORD keyState, int x, int y, int allowedEffects);
  // A link drop onto the figure: the node with the number closes a branch
  // of the kind (0 simultaneous, 1 alternative) there.
  virtual std::unique_ptr<CTqCommand> CreateDropCommand(CGrObj* figure, CModelDoc* doc, const std::string& description,
                                                        int nodeNumber, int branchKind);
  // The paste of what the description built (clipboard format index,
  // position code 1 before, 2 into, 3 behind the targets); the command
  // takes the built objects over.
  virtual std::unique_ptr<CTqCommand> CreatePasteCommand(const std::vector<CGrObj*>& figures, int formatIndex,
                                                         CModelDoc* doc, int mode, CModelDescription& objects);
  virtual std::unique_ptr<CTqCommand> CreatePasteContentCommand(const std::vector<CGrObj*>& figures,
                                                                int formatIndex, CModelDoc* doc,
                                                                CModelDescription& objects);
  // The effects a drag of the selection offers: copy (1) when it can be
  // copied, move (2) when it can be cut.
  virtual int GetDragEffects();
};
