// The services a document hands the model, grouped by who asks for them.
//
// Each group is a small interface of the model's; its bodies are what a
// document without that service answers (nothing to show, no compiler
// front, ...), or CNotBuiltError where the model cannot go on without it.
// The document fills its services record (CModelDocServices) once when it
// is made; a group it leaves out answers with those defaults.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/number_dlg.h"
#include "model/tq_command.h"
#include "platform/base/types.h"

class CBlock;
class CCompiler;
class CLObject;
class CModelDoc;
class CNumbers;
class COperandTable;
class CStep;
class CTqCondition;
class CTqNameTable;
class CTransition;
class IBlockLink;
class IClipboardObj;
class IDeleteCommands;
class IEditCmdHelper;
class IExtendStructure;
class IFigureFactory;
class IMainFrame;
class IConditionPropagator;
class ITqView;
class ITreeOverView;

// A rename of references: texts that begin with the old name get the new.
struct CReferenceRename {
  std::string oldName;
  std::string newName;
};

// Renumbering: the references to steps and transitions in the model's
// texts, the numbers the compiler front knows, the numbering dialog and
// command. Without it nothing is renamed, no number is known, and the
// numbering dialog and command are not made (the model then throws
// CNotBuiltError).
class IDocNumbering {
 public:
  virtual ~IDocNumbering() = default;
  // Rewrites the references to a renumbered step or transition in every
  // text of the model ("S007" to "S008").
  virtual void RenameReferences(const std::string& oldRef, const std::string& newRef) {}
  // Several such renames, each text getting them in the order given; by
  // default one after the other.
  virtual void RenameReferenceList(const std::vector<CReferenceRename>& renames);
  // Whether the compiler front knows a step (transition) with this number.
  virtual bool IsStepNumberKnown(int number) { return false; }
  virtual bool IsTransitionNumberKnown(int number) { return false; }
  // A new numbering dialog (CNumberDlg) for the view, and a new numbering
  // command (CCmdNumbers) that numbers what the numbering collected.
  virtual std::unique_ptr<INumberDlg> NewNumberDlg(ITqView* view, CNumbers* numbers) { return nullptr; }
  virtual std::unique_ptr<ITqCommand> NewCmdNumbers(CNumbers* numbers, BOOL firstCall) { return nullptr; }
};

// The compiler front of the document and how it reads operands.
class IDocCompileFront {
 public:
  virtual ~IDocCompileFront() = default;
  // Null when the document has none.
  virtual CCompiler* GetCompiler() { return nullptr; }
  // Whether the block's container carries the marker of the compiler's
  // block link (host attribute 7343045 equal to 1): operands are then
  // shown symbolically, and a call's parameter list is rebuilt that way.
  virtual BOOL IsContainerMarked() { return FALSE; }
};

// The document's command list: the commands the model makes run through
// it and are kept for undo. Not built without it: CNotBuiltError.
class IDocCommands {
 public:
  virtual ~IDocCommands() = default;
  virtual void RunCommand(ITqCommand& command);
  // Runs the command's Do with the current compound command list and keeps
  // it for undo.
  virtual void DoInCurrentCmdList(std::unique_ptr<ITqCommand> command);
  // A new change command (CCmdZem) for a change made inside a condition,
  // with its undo record (withRecord FALSE: none).
  virtual std::unique_ptr<ITqCommand> NewCmdZem(CTqCondition* wrapper, LONG record, BOOL withRecord);
};

// The online display flags that a condition's online refresh reads.
struct COnlineDisplayFlags {
  BOOL elementStatus = FALSE;   // element-level status switched on
  BOOL valuesValid = FALSE;     // the controller's values are valid
  BOOL showInterlock = FALSE;   // first display flag
  BOOL showTransition = FALSE;  // second display flag
};

// What the conditions ask of their document.
class IDocConditions {
 public:
  virtual ~IDocConditions() = default;
  // The language of the block's conditions: 1 FBD for a block whose
  // language is FBD, else 2 LAD. Without block settings: 2.
  virtual LONG GetConditionLanguage() { return 2; }
  // The block link's operand-priority flag (symbolic operands lead).
  virtual BOOL GetOperandPriority() { return FALSE; }
  // The condition property propagator; null without one.
  virtual std::shared_ptr<IConditionPropagator> GetPropertyPropagator() { return nullptr; }
  // The in-place edit helper; null while none is open.
  virtual IEditCmdHelper* GetEditCmdHelper() { return nullptr; }
  // Whether the message bar shows its third tab.
  virtual BOOL IsMessageBarOnThirdTab() { return FALSE; }
  // The online test's flags; none set without an online test.
  virtual COnlineDisplayFlags GetOnlineDisplayFlags() { return {}; }
};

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

// Operand tables. While an operand update of the document runs, refills are
// handed to the document, which repeats them when the update ends; a
// document without such updates never has one pending, and handing it a
// refill throws CNotBuiltError.
class IDocOperandTables {
 public:
  virtual ~IDocOperandTables() = default;
  virtual BOOL IsOperandUpdatePending() { return FALSE; }
  virtual void DeferOperandFill(const COperandFillRequest& request);
  // The CPU link stops while a table is rebuilt (TRUE when it was running);
  // SuspendStatus detaches the status receiver afterwards.
  virtual BOOL StopCpuLink() { return FALSE; }
  virtual BOOL SuspendStatus() { return FALSE; }
  // After a condition's content changed: the operand tables of the
  // document's block from the step on (its own, its successor transitions',
  // then the block's), or only the block's without a step.
  virtual void RefreshOperandTables(CModelDoc& doc, CStep* step);
};

// What the document shows of the model's work: its views, the status bar,
// message boxes and the progress of a long operation. Without windows
// nothing is shown, a message box goes to stderr and nothing is cancelled.
class IDocNotices {
 public:
  virtual ~IDocNotices() = default;
  // Redraws every view of the document.
  virtual void UpdateAllViews() {}
  // A status text of the language resources for the status bar.
  virtual void ShowStatusText(int stringId) {}
  // A message box with an OK button.
  virtual void ShowMessageBox(const std::string& text);
  // The progress display of a long operation (0 to 1000) and the Escape
  // key.
  virtual void SetProgressPos(int pos) {}
  virtual BOOL PollEscapeKey() { return FALSE; }
};

// The editing layer and the windows the chart's own operations call: the
// delete commands, the figures, the main frame (and through it the active
// chart view) and the chain tree views. A document without them hands
// null, and the model throws CNotBuiltError where it needs one.
class IDocNeighbours {
 public:
  virtual ~IDocNeighbours() = default;
  virtual IDeleteCommands* GetDeleteCommands() { return nullptr; }
  virtual IFigureFactory* GetFigureFactory() { return nullptr; }
  virtual IMainFrame* GetMainFrame() { return nullptr; }
  virtual std::vector<ITreeOverView*> GetTreeOverViews() { return {}; }
};

// The text search's mark: whether the model changed since the search
// listed its objects (the document sets it on every change, the search's
// list clears it). A document that does not track changes is always
// outdated.
class IDocTextSearch {
 public:
  virtual ~IDocTextSearch() = default;
  virtual BOOL IsSearchListOutdated() { return TRUE; }
  virtual void SetSearchListOutdated(BOOL outdated) {}
};

// What the chart XML asks (copy, paste, drop).
class IDocChartXml {
 public:
  virtual ~IDocChartXml() = default;
  // A new clipboard object (CClipboardObj) and a new structure extender
  // (CExtendStructure) over the objects a paste created; null while the
  // editing layer is not handed down (the model then throws
  // CNotBuiltError).
  virtual std::unique_ptr<IClipboardObj> NewClipboardObj();
  virtual std::unique_ptr<IExtendStructure> NewExtendStructure(std::vector<CLObject*>& created,
                                                               CTqNameTable& names);
  // Whether the document's block may take so many more steps
  // (transitions): not read-only or online, and at most 250 afterwards. By
  // default the steps (transitions) of the block's chains are counted.
  virtual BOOL CanAddSteps(CModelDoc& doc, int count);
  virtual BOOL CanAddTransitions(CModelDoc& doc, int count);
};

// What the block root and the block source writer ask. Without a block
// link the source writer throws CNotBuiltError.
class IDocSourceWriter {
 public:
  virtual ~IDocSourceWriter() = default;
  // The document's block link; null while it has none.
  virtual IBlockLink* GetBlockLink() { return nullptr; }
  // The linked program at the index; an empty text ends the list.
  virtual std::string GetLinkedProgram(int index);
  // The block interface as declaration text and the number that comes with
  // it, from the compiler front (empty and 0 without a compile session).
  virtual BOOL GetInterfaceText(std::string& text, DWORD& number);
  // Whether the block's actions need the settings of version 5000, as the
  // compiler decides.
  virtual BOOL UsesExtendedActions();
};

// What the block source import asks: the block it fills, as the block link
// holds it. Not built without it (CNotBuiltError) but for the source form.
class IDocSourceImport {
 public:
  virtual ~IDocSourceImport() = default;
  // The FB number and the name of the block; FALSE when the link refuses
  // the value.
  virtual BOOL SetTargetFBNumber(WORD number);
  virtual BOOL SetTargetBlockName(const std::string& name);
  // The block link's instance data block number; whether an instance data
  // block of that number exists that belongs to another block while the
  // block is open for editing.
  virtual void SetInstanceDBNumber(WORD number);
  virtual BOOL HasForeignInstanceDB();
  // The FB number of a block made from an empty source: asked of the user
  // (block number dialog), 0 during a host request; FALSE when the user
  // cancels.
  virtual BOOL AskTargetFBNumber(WORD& number);
  // The linked programs read from the source, each ended by ';'.
  virtual void SetLinkedPrograms(const std::string& text);
  // The editor setting "WriteSymbols" (the source form); without settings
  // the setting's default, 1.
  virtual int GetSourceForm() { return 1; }
};

// One entry of the block's cross references, as the local references read
// it: the operand's address and the texts of its place.
struct CXRefPlace {
  uint8_t area = 0;
  uint8_t width = 0;
  uint16_t blockNumber = 0;
  uint16_t byteAddress = 0;
  uint8_t bit = 0;
  // "OB%d", "FB%d", ... of the using block ("??" for another kind).
  std::string blockName;
  // The entry's location texts; `hasLocation` false when they could not be
  // read.
  bool hasLocation = false;
  std::string name;
  std::string location;
  // The entry's description text.
  std::string text;
};

// What the local references ask of their document: the block's cross
// references with an access ('r' read, 'w' written), in the list's order,
// and whether that order is sorted by address. False when there is no
// list (no project, no compiler front).
class IDocCrossReferences {
 public:
  virtual ~IDocCrossReferences() = default;
  virtual bool ListCrossReferences(char access, std::vector<CXRefPlace>& places, bool& sorted) {
    return false;
  }
  // The cross-reference bar's jump (command 32854) for the operand text of
  // a row: whether the block's reference data can describe it (a compiled
  // block with a compiler front), and the host's cross-reference dialog
  // opened for it, after the question whether a changed block is saved
  // first; false when nothing opened.
  virtual bool IsXRefOperand(const std::string& text) { return false; }
  virtual bool OpenXRefDialog(const std::string& text) { return false; }
  // The document holds changes of actions, supervisions, interlocks,
  // transitions, structure or permanent instructions that its saved
  // reference data do not show yet (the bar marks its header).
  virtual bool HasUnsavedReferenceChanges() { return false; }
  // The operand bar's selection in the interface (command 32956): whether
  // the operand text of a row names a symbol, and the interface editor
  // selecting the symbols the texts name; false when nothing was selected.
  virtual bool NamesInterfaceSymbol(const std::string& text) { return false; }
  virtual bool SelectInInterface(const std::vector<std::string>& texts) { return false; }
};

// The services record. A null member stands for the service's defaults;
// the accessors never answer null.
struct CModelDocServices {
  IDocNumbering* numbering = nullptr;
  IDocCompileFront* compileFront = nullptr;
  IDocCommands* commands = nullptr;
  IDocConditions* conditions = nullptr;
  IDocOperandTables* operandTables = nullptr;
  IDocNotices* notices = nullptr;
  IDocNeighbours* neighbours = nullptr;
  IDocTextSearch* textSearch = nullptr;
  IDocChartXml* chartXml = nullptr;
  IDocSourceWriter* sourceWriter = nullptr;
  IDocSourceImport* sourceImport = nullptr;
  IDocCrossReferences* crossReferences = nullptr;

  IDocNumbering& Numbering() const;
  IDocCompileFront& CompileFront() const;
  IDocCommands& Commands() const;
  IDocConditions& Conditions() const;
  IDocOperandTables& OperandTables() const;
  IDocNotices& Notices() const;
  IDocNeighbours& Neighbours() const;
  IDocTextSearch& TextSearch() const;
  IDocChartXml& ChartXml() const;
  IDocSourceWriter& SourceWriter() const;
  IDocSourceImport& SourceImport() const;
  IDocCrossReferences& CrossReferences() const;
};
