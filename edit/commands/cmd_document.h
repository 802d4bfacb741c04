// What the editing commands ask of their document beyond the chart model's
// document (CModelDoc): the undo manager, the change counters, the operand
// update bracket, the check of the chart, bringing objects into view and
// the active chart view's selection. The editor's document implements it;
// commands find it on the CModelDoc they were made for.
#pragma once

#include "platform/base/types.h"

class CModelDoc;
class CTqCommand;
class CExtUndoManager;
class CEditCmdHelper;
class CSelectionState;
class IViewSelSet;
class ICmdEditorView;

// The document's change counters, numbered as the document numbers them.
enum CmdChangeKind : int {
  kCmdChangeBlockComment = 0,
  kCmdChangeStepComment = 1,
  kCmdChangeAction = 2,
  kCmdChangeSupervision = 3,
  kCmdChangeInterlock = 4,
  kCmdChangeTransition = 5,
  kCmdChangeStructure = 6,
  kCmdChangePermanentList = 9,
  kCmdChangePermanentContent = 10,
  kCmdChangeInterface = 11,
};

class ICmdDocument {
 public:
  virtual ~ICmdDocument() = default;
  // The document's undo manager; null when it has none.
  virtual CExtUndoManager* GetCmdUndoManager() = 0;
  // Adds n (may be negative) to the counter of the kind and to the total.
  virtual void AddCmdChanges(CmdChangeKind kind, int n) = 0;
  // The operand-update bracket (nests; the tables are written when the
  // outermost bracket closes).
  virtual void BeginCmdOperandUpdate() = 0;
  virtual void EndCmdOperandUpdate() = 0;
  // Checks steps, transitions and permanent instructions: at once when now
  // is set, else in the background.
  virtual int StartCmdCheck(int now, int flags) = 0;
  // Brings the objects of the state into view (activates the chart view
  // that shows them).
  virtual void JumpToModelObject(const CSelectionState& state) = 0;
  // The selection set of the active chart view; null without one.
  virtual IViewSelSet* GetActiveSelSet() = 0;
  // The in-place edit recorder of the document; null without one.
  virtual CEditCmdHelper* GetCmdEditHelper() = 0;
  // One undo (redo) step of the document; reselect shows the object of
  // the command afterwards. FALSE (and a beep) when there is none.
  virtual BOOL UndoCmdStep(bool reselect) = 0;
  virtual BOOL RedoCmdStep(bool reselect) = 0;
  // The undo and redo commands of the document (57643, 57644): inside an
  // open in-place editor first, else one step with reselection.
  virtual void OnEditUndoCmd() { UndoCmdStep(true); }
  virtual void OnEditRedoCmd() { RedoCmdStep(true); }
  // Selects what the command reports as its selection after it was undone
  // or redone, in the active chart view; a document without views shows
  // nothing.
  virtual void ShowUndoneCmdObject(CTqCommand* command) { (void)command; }
  // The active chart view as the in-place editing uses it; null without
  // one.
  virtual ICmdEditorView* GetActiveEditorView() { return nullptr; }
  // While the document fills the interface from the chart, an in-place
  // edit cannot end.
  virtual bool IsBusyFillingInterface() { return false; }
  // The online status display of the block runs (action lines keep their
  // texts meanwhile).
  virtual bool IsStatusDisplayShown() { return false; }
};

// The command side of a chart document; null for a document that is none
// (or for null).
ICmdDocument* CmdDocumentOf(CModelDoc* doc);
