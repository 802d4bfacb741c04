// The figure of a condition (transition condition, interlock, supervision,
// permanent condition): it takes the condition's control from the view that
// hosts the controls, tells the control where it lies, draws a frame around
// it and, for a transition condition, the dotted line to its transition,
// listens to the control's events and maps the figure operations onto the
// control's commands and properties.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "graphics/figures/gr_condition_host.h"
#include "graphics/figures/gr_obj.h"
#include "model/tq_condition.h"

class CKop;

// The control's command numbers the figure uses.
enum : LONG { kZemCmdDelete = 32, kZemCmdCut = 48, kZemCmdCopy = 49, kZemCmdPaste = 50 };
// Element types (the control's element constants) that stand for a whole
// permanent instruction when selected first.
enum : LONG { kZemKopStartElement = 5, kZemKopTargetElement = 8, kZemFupAssignElement = 12 };

// The transition figure a transition condition connects to: where its
// line starts (the left end of the transition's bar).
class IGrConditionAnchor {
 public:
  virtual CPoint GetConditionAnchor() const = 0;

 protected:
  ~IGrConditionAnchor() = default;
};

// The commands a condition figure hands out for a delete, made above the
// figures (the document's edit layer); the hosting view hands them down.
class IConditionDeleteCommands {
 public:
  // The delete command of a permanent instruction, aimed at the condition.
  virtual std::unique_ptr<ITqCommand> CreateDeletePermanent(CModelDoc* doc, CLObject* condition) = 0;
  // The placeholder command that says the control deleted something itself.
  virtual std::unique_ptr<ITqCommand> CreatePlaceholderDelete(CLObject* condition) = 0;

 protected:
  ~IConditionDeleteCommands() = default;
};

class CGrCondition : public CGrObj, public IProvidePosition, public _IZemOcxEvents2 {
 public:
  // The figure of `condition` at (x, y) in `view`, which gives it its
  // control (none: the figure has no control and draws only its frame).
  CGrCondition(CKop* condition, int x, int y, CGrDrawInfo* info, IConditionControlHost* view,
               IConditionDeleteCommands* commands = nullptr);
  ~CGrCondition() override;

  // ---- own operations
  // Sizes the figure from the control's extent (10 units of frame on every
  // side) and places the control; `dc` null: the drawing information's.
  void Layout(CGrDrawInfo* info, CDC* dc = nullptr);
  void MoveTo(int x, int y, CGrDrawInfo* info);
  // Moves the figure right so that it ends at the old left + width, when wider.
  void AlignRight(int width, CGrDrawInfo* info);
  int GetConnectionY() const { return GetTop() + m_connectionOffset; }
  int GetConnectionOffset() const { return m_connectionOffset; }
  void MarkWhole(BOOL flag, IConditionControlHost* view);
  BOOL IsMarkedWhole() const { return m_markedWhole; }
  // The display mode the figure takes for a selection set: option 1 is the
  // tree overview's, in which the selected figure shows its frame even while
  // its control is active (the control's own marks are too small there).
  void SetDisplayMode(int option, const void* selectionSet) {
    m_displayOption = option;
    m_displaySet = selectionSet;
  }
  int GetDisplayOption() const { return m_displayOption; }
  const void* GetDisplaySelectionSet() const { return m_displaySet; }
  BOOL IsTracking() const { return m_tracking; }
  BOOL IsActiveIn(IConditionControlHost* view) const;
  // The window handle of the control's operand edit box; 0 when it has
  // none or the call fails.
  LONG GetEditBox() const;
  // The window the control opened for editing (BeginEdit); 0 when none.
  LONG GetEditWindow() const { return m_editWindow; }
  // The selected operands: all operands of the condition while it is
  // marked whole, else those the control has selected (read through the
  // earlier condition family; others are left out); their number.
  int GetSelectedOperands(std::vector<tk::com::ComPtr<condserver::IOperand>>& operands);
  // The elements the control has selected, as the earlier condition family
  // (whose layout their IID names) shows them; objects that do not answer
  // that family are left out. Their number.
  int GetSelectedElements(std::vector<tk::com::ComPtr<pel2::ICondElement>>& elements);
  // The operand being edited: while the edit box exists and exactly one
  // operand is selected; null otherwise.
  tk::com::ComPtr<condserver::IOperand> GetEditedOperand();
  int GetSelectedElementIds(std::vector<LONG>& ids);
  BOOL SelectElementById(LONG id);
  void SelectElementIds(const std::vector<LONG>& ids);
  BOOL GetEditedOperandId(LONG& id);
  HRESULT SelectElementsInRect(LONG left, LONG top, LONG right, LONG bottom, LONG combine, LONG state);
  // For a transition condition: the transition's figure (set by the layout).
  void SetTransitionFigure(CGrObj* transition) { m_transition = transition; }
  CGrObj* GetTransitionFigure() const { return m_transition; }
  IConditionControl* GetControl() const { return m_control; }
  CKop* GetCondition() const { return m_condition; }

  // Clipboard operations after the matching test; true when done.
  virtual BOOL Paste();
  virtual BOOL Copy();
  virtual BOOL Cut();
  // Ends the control's operand edit.
  virtual void FinishEditing(BOOL keepChanges);

  // ---- CGrObj
  int AdjustHorzPageBreak(int pageLeft, int x) override;
  int AdjustVertPageBreak(void* page, int y) override;
  void DrawSelectionFrame(CDC* dc, CGrDrawInfo* info) override;
  CRect GetDrawnExtent() const override;
  int AddStatusRequests(CStatusReqContext* requests) override;
  CLObject* GetModelObject() const override;
  void* GetConditionObject() const override { return m_control; }
  CLObject* GetUpLink() const override;
  CLObject* GetDownLink() const override;
  CLObject* GetLeftLink() const override { return nullptr; }
  CLObject* GetRightLink() const override;
  void SetSelected(BOOL selected) override;
  BOOL CanDeleteChain() const override;
  std::unique_ptr<ITqCommand> CreateDeleteCommand(CModelDoc* doc, int unused) override;
  BOOL IsEditablePointAt(CDC*, CGrDrawInfo*, int, int) override { return FALSE; }
  BOOL IsEditing(IGrView* view) const override;
  BOOL CanCut() const override;
  BOOL CanCopy() const override;
  BOOL AcceptsPasteType(int type) const override;
  int GetConnectorKindAt(int, int, int, DWORD) override { return kDropOnto; }
  CPoint GetConnectorRightPoint() const override;
  CPoint GetConnectorLeftPoint() const override;
  std::unique_ptr<ITqCommand> BeginDefaultEdit(IGrView* view, CDC* dc, CGrDrawInfo* info, int index) override;
  std::unique_ptr<ITqCommand> BeginDefaultEditFor(IGrView* view, CDC* dc, CGrDrawInfo* info, int request) override;
  int GetFigureKind() const override;
  void GetToolTipText(std::string& text, CModelDoc* doc, int x, int y) override;
  void EraseBackground(CDC*, CGrDrawInfo*) override {}
  void DrawContent(CDC* dc, CGrDrawInfo* info) override;

  // ---- IProvidePosition: the figure's rectangle less the frame.
  void ProvidePosition(RECT* rect) override;

  // ---- _IZemOcxEvents2 (the sink never deletes the figure)
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return ++m_eventRefs; }
  ULONG Release() override { return --m_eventRefs; }
  HRESULT BeginEdit(LONG hwnd) override;
  HRESULT RequestTracker(LONG x, LONG y) override;

 private:
  // The first selected element's type (0 when none can be read).
  LONG FirstSelectedElementType() const;
  BOOL CanDoCommand(LONG command) const;
  BOOL SendToEditBox(UINT message) const;
  BOOL IsPermanent() const;
  // The figure sized to the control's extent (the extent answered).
  SIZE SizeFromControl();
  // Gives the control its extent back and reads its connection height.
  void TakeExtent(SIZE extent);

  CKop* m_condition;
  IConditionControlHost* m_host;
  IConditionDeleteCommands* m_commands;
  IConditionControl* m_control = nullptr;  // owned by the view's cache
  CGrObj* m_transition = nullptr;
  std::atomic<ULONG> m_eventRefs{0};
  DWORD m_cookie = 0;
  LONG m_editWindow = 0;
  BOOL m_markedWhole = FALSE;
  int m_displayOption = 0;
  const void* m_displaySet = nullptr;
  BOOL m_tracking = FALSE;
  int m_connectionOffset = 0;
};
