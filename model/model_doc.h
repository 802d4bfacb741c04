// What the model asks of the document that owns it, and the process-wide
// state of the model: the active document, the re-entrant model lock and the
// bulk-building flag.
//
// The document is also how the layers above the model hand their parts down:
// the figures, the delete commands, the chain tree views, the main frame
// (and through it the active chart view), the numbering dialog and command.
// The model knows them only by the interfaces it owns (figure_factory.h,
// delete_commands.h, tree_over_view.h, main_frame.h, tq_view.h,
// number_dlg.h, tq_command.h); a document that hands none makes the model
// throw CNotBuiltError where it needs one.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/number_dlg.h"
#include "model/tq_command.h"
#include "platform/base/not_built.h"
#include "platform/base/types.h"

class CBlock;
class CLObject;
class CTqNameTable;
class IClipboardObj;
class IExtendStructure;
class CCompiler;
class IBlockLink;
class CNumbers;
class COperandTable;
class CStep;
class CTransition;
class CTqCondition;
class IEditCmdHelper;
class IPropertyPropagator;
class IDeleteCommands;
class IFigureFactory;
class IMainFrame;
class ITqView;
class ITreeOverView;

// A refill of an operand table that the document keeps until its operand
// update ends: the kind of scope, the scope and the table.
enum COperandFillKind : int { kFillPreList, kFillPostList, kFillBlock, kFillStep, kFillTransition };
struct COperandFillRequest {
  COperandFillKind kind = kFillBlock;
  CBlock* block = nullptr;  // the three block kinds
  CStep* step = nullptr;
  CTransition* transition = nullptr;
  COperandTable* table = nullptr;
};

// The online test's flags that a condition's online refresh reads.
struct COnlineDisplayFlags {
  BOOL elementStatus = FALSE;   // element-level status switched on
  BOOL valuesValid = FALSE;     // the controller's values are valid
  BOOL showInterlock = FALSE;   // first display flag
  BOOL showTransition = FALSE;  // second display flag
};

// A rename of references: texts that begin with the old name get the new.
struct CReferenceRename {
  std::string oldName;
  std::string newName;
};

class CModelDoc {
 public:
  virtual ~CModelDoc() = default;
  virtual CBlock* GetBlock() = 0;
  // Rewrites the references to a renumbered step or transition in every
  // text of the model ("S007" to "S008").
  virtual void RenameReferences(const std::string& oldRef, const std::string& newRef) = 0;
  // Several such renames, each text getting them in the order given; by
  // default one after the other.
  virtual void RenameReferenceList(const std::vector<CReferenceRename>& renames);
  // Whether the compiler front knows a step (transition) with this number.
  virtual bool IsStepNumberKnown(int number) = 0;
  virtual bool IsTransitionNumberKnown(int number) = 0;
  // The document's compiler front; null when it has none.
  virtual CCompiler* GetCompiler() { return nullptr; }
  // Whether the block's container carries the marker of the compiler's
  // block link (host attribute 7343045 equal to 1); passed on when a call's
  // parameter list is rebuilt.
  virtual BOOL IsContainerMarked() { return FALSE; }
  // A status text of the language resources for the main window's status
  // bar; a document without main window shows nothing.
  virtual void ShowStatusText(int stringId) { (void)stringId; }
  // The editing commands, the figures and the main frame of the document;
  // null while the document has none, and the model then throws
  // CNotBuiltError.
  virtual IDeleteCommands* GetDeleteCommands() { return nullptr; }
  virtual IFigureFactory* GetFigureFactory() { return nullptr; }
  virtual IMainFrame* GetMainFrame() { return nullptr; }
  // A new numbering dialog (CNumberDlg) for the view, and a new numbering
  // command (CCmdNumbers) that numbers what the numbering collected; null
  // while the document cannot make them, and the model then throws
  // CNotBuiltError.
  virtual std::unique_ptr<INumberDlg> NewNumberDlg(ITqView* view, CNumbers* numbers) { return nullptr; }
  virtual std::unique_ptr<ITqCommand> NewCmdNumbers(CNumbers* numbers, BOOL firstCall) { return nullptr; }
  // The document's chain tree views.
  virtual std::vector<ITreeOverView*> GetTreeOverViews() { return {}; }
  // Redraws every view of the document; a document without views has
  // nothing to redraw.
  virtual void UpdateAllViews() {}
  // Runs a command through the document's command list, which keeps it
  // for undo. Not built yet: throws CNotBuiltError.
  virtual void RunCommand(ITqCommand& command);

  // Operand tables. While an operand update of the document runs, refills
  // are handed to the document, which repeats them when the update ends; a
  // document without such updates never has one pending, and handing it a
  // refill throws CNotBuiltError.
  virtual BOOL IsOperandUpdatePending() { return FALSE; }
  virtual void DeferOperandFill(const COperandFillRequest& request);
  // The CPU link stops while a table is rebuilt (TRUE when it was running;
  // a document without a CPU link answers FALSE); SuspendStatus detaches
  // the status receiver afterwards.
  virtual BOOL StopCpuLink() { return FALSE; }
  virtual BOOL SuspendStatus() { return FALSE; }

  // ---- what the conditions ask of their document ----
  // The language of the block's conditions: 1 FBD for a block whose
  // language is FBD, else 2 LAD. A document without block settings: 2.
  virtual LONG GetConditionLanguage() { return 2; }
  // The block link's operand-priority flag (symbolic operands lead); FALSE
  // without a block link.
  virtual BOOL GetOperandPriority() { return FALSE; }
  // The property propagator of the condition controls; null without one.
  virtual IPropertyPropagator* GetPropertyPropagator() { return nullptr; }
  // The in-place edit helper; null while none is open.
  virtual IEditCmdHelper* GetEditCmdHelper() { return nullptr; }
  // A new change command (CCmdZem) for a change made inside a condition,
  // with its undo record (withRecord FALSE: none). Not built yet: throws
  // CNotBuiltError.
  virtual std::unique_ptr<ITqCommand> NewCmdZem(CTqCondition* wrapper, LONG record, BOOL withRecord);
  // Runs the command's Do with the document's current compound command list
  // and keeps it for undo. Not built yet: throws CNotBuiltError.
  virtual void DoInCurrentCmdList(std::unique_ptr<ITqCommand> command);
  // After a condition's content changed: the operand tables from the step
  // on (its own, its successor transitions', then the block's), or only the
  // block's without a step.
  virtual void RefreshOperandTables(CStep* step);
  // Whether the message bar shows its third tab; FALSE without one.
  virtual BOOL IsMessageBarOnThirdTab() { return FALSE; }
  // The online test's flags; none set without an online test.
  virtual COnlineDisplayFlags GetOnlineDisplayFlags() { return {}; }

  // ---- what the text search asks ----
  // Whether the model changed since the text search listed its objects
  // (the document sets it on every change, the search's list clears it).
  // A document that does not track changes is always outdated.
  virtual BOOL IsSearchListOutdated() { return TRUE; }
  virtual void SetSearchListOutdated(BOOL outdated) { (void)outdated; }

  // ---- what the block root and the block source writer ask ----
  // The document's block link; null while the document has none (the
  // source writer then throws CNotBuiltError).
  virtual IBlockLink* GetBlockLink() { return nullptr; }
  // The linked program at the index; an empty text ends the list. Not
  // built yet (the document's linked programs): throws CNotBuiltError.
  virtual std::string GetLinkedProgram(int index);
  // The block interface as declaration text and the number that comes with
  // it, from the compiler front (empty and 0 without a compile session).
  // Not built yet: throws CNotBuiltError.
  virtual BOOL GetInterfaceText(std::string& text, DWORD& number);
  // Whether the block's actions need the settings of version 5000, as the
  // compiler decides. Not built yet: throws CNotBuiltError.
  virtual BOOL UsesExtendedActions();

  // ---- what the chart XML asks (copy, paste, drop) ----
  // A new clipboard object (CClipboardObj) and a new structure extender
  // (CExtendStructure) over the objects a paste created; null while the
  // editing layer is not handed down (the model then throws
  // CNotBuiltError).
  virtual std::unique_ptr<IClipboardObj> NewClipboardObj();
  virtual std::unique_ptr<IExtendStructure> NewExtendStructure(std::vector<CLObject*>& created,
                                                               CTqNameTable& names);
  // Whether the block may take so many more steps (transitions): not
  // read-only or online, and at most 250 afterwards. A document without
  // those states counts the steps (transitions) of the block's chains.
  virtual BOOL CanAddSteps(int count);
  virtual BOOL CanAddTransitions(int count);
  // A message box with an OK button; a document without a main window
  // writes the text to stderr.
  virtual void ShowMessageBox(const std::string& text);
  // ---- what the block source import asks (source_import.cpp) ----
  // The block the import fills, as the block link holds it: its FB number
  // and its name; FALSE when the link refuses the value. Not built yet (the
  // document's block link): throw CNotBuiltError.
  virtual BOOL SetTargetFBNumber(WORD number);
  virtual BOOL SetTargetBlockName(const std::string& name);
  // The block link's instance data block number; whether an instance data
  // block of that number exists that belongs to another block while the
  // block is open for editing. Not built yet: throw CNotBuiltError.
  virtual void SetInstanceDBNumber(WORD number);
  virtual BOOL HasForeignInstanceDB();
  // The FB number of a block made from an empty source: asked of the user
  // (block number dialog), 0 during a host request; FALSE when the user
  // cancels. Not built yet: throws CNotBuiltError.
  virtual BOOL AskTargetFBNumber(WORD& number);
  // The linked programs read from the source, each ended by ';'. Not built
  // yet (the document's linked programs): throws CNotBuiltError.
  virtual void SetLinkedPrograms(const std::string& text);
  // The editor setting "WriteSymbols" (the source form); a document without
  // settings answers the setting's default, 1.
  virtual int GetSourceForm() { return 1; }
  // The progress display of a long operation (0 to 1000) and the Escape
  // key; a document without a main window shows nothing and is never
  // cancelled.
  virtual void SetProgressPos(int pos) { (void)pos; }
  virtual BOOL PollEscapeKey() { return FALSE; }
};

// A fixed table of the model would overflow.
class CModelLimitError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The document's delete commands, figures and main frame; CNotBuiltError
// without them (or without a document).
IDeleteCommands& DeleteCommandsOf(CModelDoc* doc);
IFigureFactory& FiguresOf(CModelDoc* doc);
IMainFrame& MainFrameOf(CModelDoc* doc);

CModelDoc* GetActiveModelDoc();
void SetActiveModelDoc(CModelDoc* doc);

// Re-entrant lock of the model (background check against the editor).
std::recursive_mutex& ModelLock();

// Changes whenever a block takes or lets go of a node, a chain or a
// permanent instruction, and whenever a command is done, undone or redone.
// Whoever keeps pointers into a block between two holds of the model lock
// (the background check) looks them up again when it changed.
uint64_t ModelStructureStamp();
void NoteModelStructureChange();

// While it lives, the renames of references that renumbering asks of the
// document are collected and handed over in one list (RenameReferenceList)
// when it ends: renumbering many nodes walks the model's texts once, not
// once a node. A batch inside another one for the same document adds to
// the outer one.
class CReferenceRenameBatch {
 public:
  explicit CReferenceRenameBatch(CModelDoc* doc);
  // Hands over what is still pending (when an exception leaves the scope);
  // errors of that hand-over are dropped. The normal way out calls Finish.
  ~CReferenceRenameBatch();
  CReferenceRenameBatch(const CReferenceRenameBatch&) = delete;
  CReferenceRenameBatch& operator=(const CReferenceRenameBatch&) = delete;
  // Hands over what is pending now.
  void Finish();

 private:
  CModelDoc* m_doc;
  CReferenceRenameBatch* m_outer;
  std::vector<CReferenceRename> m_renames;
  friend void RenameReferencesOf(CModelDoc* doc, const std::string& oldRef, const std::string& newRef);
};
// A rename for the document: into the open batch of the document, else at
// once.
void RenameReferencesOf(CModelDoc* doc, const std::string& oldRef, const std::string& newRef);

// Bulk building: while set, renumbering does not rename references.
bool IsBulkBuilding();
class CBulkBuild {
 public:
  CBulkBuild();
  ~CBulkBuild();
  CBulkBuild(const CBulkBuild&) = delete;
  CBulkBuild& operator=(const CBulkBuild&) = delete;
};
