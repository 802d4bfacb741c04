// The base of every editing command. A command is made for a document,
// given its target, executed once and then kept in the document's undo
// history, which undoes and redoes it. The chart model knows commands by
// ITqCommand; its Do runs the command into the document's staging list.
//
// Ownership: a command held by a command list (the staging list, the undo
// history, a compound command's members) is owned by that list. The base Do
// hands the command to the list it is given; callers that made the command
// give it up once it is held (IsHeld), see RunCommandOwned.
#pragma once

#include <memory>
#include <string>

#include "edit/commands/cmd_document.h"
#include "edit/commands/cmd_selection.h"
#include "model/tq_command.h"
#include "platform/base/types.h"

class CCmdList;
class CGrObj;
class ICmdEditorView;
class CLObject;
class CModelDoc;

// Tool numbers shared by the commands, the views and the tool cursors.
enum TqToolKind : int {
  kToolNone = 0,
  kToolInsertChain = 1,
  kToolDeleteChain = 2,
  kToolInsertStep = 3,
  kToolDeleteStepTrans = 4,
  kToolInsertTransition = 5,
  kToolInsertStepTrans = 6,
  kToolInsertJump = 7,
  kToolInsertAltBegin = 11,
  kToolInsertSimBegin = 13,
  kToolInsertAltEnd = 15,
  kToolDeleteBranchEnd = 16,
  kToolInsertSimEnd = 17,
  kToolInsertChainEnd = 19,
  kToolDeleteJumpOrEnd = 20,
  kToolChangeJumpTarget = 21,
  kToolOpenAltBranch = 22,
  kToolCloseAltBranch = 23,
  kToolOpenSimBranch = 24,
  kToolCloseSimBranch = 25,
  kToolDeleteBranchPath = 26,
  kToolInsertPermCondition = 27,
  kToolInsertPermCall = 28,
  kToolDeletePermanent = 29,
  kToolInsertActionLine = 30,
  kToolMarkActivate = 32,
  kToolRenumber = 33,
  kToolSupervisionT = 34,
  kToolSupervisionU = 35,
  kToolConditionFirst = 36,
  kToolConditionLast = 45,
  kToolKindCount = 51,
};

// The cursor resources of a tool kind: the allowed cursor for allowed == 1,
// else the forbidden one. Kinds without cursors of their own answer the
// system cross (allowed) and no-entry (forbidden) cursors.
inline constexpr UINT kSystemCrossCursor = 32515;
inline constexpr UINT kSystemNoCursor = 32648;
UINT ToolCursorId(int toolKind, int allowed);

// The home value of commands in a view's pointer chain of tool commands.
inline constexpr int kCommandHome = 2;

class CTqCommand : public ITqCommand {
 public:
  explicit CTqCommand(CModelDoc* doc = nullptr);
  ~CTqCommand() override;

  // ---- what the chart model calls ----
  // Without an override: keeps the object as the target and accepts it.
  BOOL SetTargetModel(CLObject* target) override;
  CLObject* GetTargetModel() const override { return m_target; }
  // Runs Do with the document's staging list (none when the document has
  // no undo manager).
  void Do() override;

  // ---- the command ----
  // A new, unexecuted command of the same class for the same document and
  // without target. Commands that cannot be cloned throw CNotBuiltError.
  virtual std::unique_ptr<CTqCommand> Clone();
  virtual int CanApplyTo(CGrObj* figure, int x, int y);
  virtual int CanApplyToGrObj(CGrObj* figure);
  // 1 when the command can work on the object; 0 in the base.
  virtual int CanApplyToModel(CLObject* object);
  // Saves the selection before the first execution, runs Do and selects
  // what the command leaves behind, inside the operand-update bracket.
  // Without a selection set the active chart view's set is used.
  void DoWithSelection(CCmdList* list, IViewSelSet* selection);
  // The base Do, called by every concrete Do after it changed the model:
  // marks the command executed, registers it in the list (unless it is a
  // macro member), marks it done and commits it to the undo history.
  virtual int Do(CCmdList* list);
  int HasRun() const { return m_hasRun; }
  int WasExecuted() const { return m_executed; }
  int IsDone() const { return m_done; }
  virtual void Undo(CCmdList* list);
  virtual int CanRedo();
  virtual void Redo(CCmdList* list);
  virtual int GetToolKind();
  // The object to select after Do and Redo; null in the base.
  virtual CLObject* GetSelectObject();
  CSelectionState* GetSavedSelection() const { return m_savedSelection.get(); }
  void SaveSelection(const CSelectionState& state);
  // After an undo the saved selection, else the select object alone, else
  // an empty selection.
  virtual CSelectionState& GetSelectionAfter(CSelectionState& state);
  // Passes the figure's model object to SetTargetModel.
  virtual int SetTargetGrObj(CGrObj* figure);
  virtual int IsValid() { return 1; }
  virtual int GetUpdateHint() { return 2; }
  virtual bool EndsOnFocusLoss() { return true; }
  virtual void SetText(const std::string& text) { (void)text; }
  virtual bool CanDrop(CLObject* object) {
    (void)object;
    return true;
  }
  virtual bool UsesToolCursor() { return true; }
  virtual void DrawFeedback(CGrObj* figure) { (void)figure; }
  // Closes the in-place text editor of the view, or of the active chart
  // view without one, and answers its result; 0 without a chart view.
  virtual int EndViewEdit(ICmdEditorView* view);
  // The undo text.
  virtual std::string GetName();
  virtual bool ConfirmDiscard() { return true; }
  // The cursor resource of the command's tool kind (see ToolCursorId).
  virtual UINT GetCursor(int allowed);
  virtual bool IsPlaceholder() { return false; }
  // The figure of the active chart view that shows what the command works
  // on; null for null.
  virtual CGrObj* FindGrObject(CGrObj* figure);
  // direction 1 before an undo, 0 before a redo: non-zero when the state
  // was filled with objects to bring into view first.
  virtual int GetObjectsToShow(int direction, CSelectionState& state);
  void SetCountsChange(int counts) { m_countsChange = counts; }
  int CountsChange() const { return m_countsChange; }
  virtual CLObject* MapTarget(CLObject* object) { return object; }

  int GetHome() const { return kCommandHome; }
  void SetMacroMember(int macro) { m_macroMember = macro; }
  int IsMacroMember() const { return m_macroMember; }
  void SetBackgroundCheck(int background) { m_backgroundCheck = background; }
  int GetBackgroundCheck() const { return m_backgroundCheck; }
  void SetName(std::string name) { m_name = std::move(name); }

  CModelDoc* GetDocument() const { return m_doc; }
  // The command side of the document; null when the document is none.
  ICmdDocument* GetCmdDocument() const { return CmdDocumentOf(m_doc); }
  // Whether a command list holds (owns) the command.
  bool IsHeld() const { return m_holder != nullptr; }
  const CCmdList* GetHolder() const { return m_holder; }

 protected:
  void SetHasRun(int hasRun) { m_hasRun = hasRun; }
  void SetDone(int done) { m_done = done; }
  // Adds n to the document's counter of the kind while the command counts
  // as a change.
  void AddChanges(CmdChangeKind kind, int n);
  // Starts the document's check of the chart while the command counts as a
  // change (in the background while the background-check member is set).
  void StartCheck();
  // Loads string resource id over the German text.
  static std::string ResourceText(UINT id, const char* german);

 private:
  friend class CCmdList;

  int m_done = 0;
  int m_hasRun = 0;
  int m_executed = 0;
  std::unique_ptr<CSelectionState> m_savedSelection;
  CModelDoc* m_doc;
  int m_macroMember = 0;
  int m_countsChange = 1;
  int m_backgroundCheck = 1;
  std::string m_name;
  CLObject* m_target = nullptr;
  CCmdList* m_holder = nullptr;
};

// The model object a figure shows (the figure base's model link).
CLObject* FigureModelObject(CGrObj* figure);

// Runs a command that the caller made: Do with the list; the list (through
// the undo history) takes the command when it registers itself, otherwise
// it is destroyed here. Answers the command while it is held, else null.
CTqCommand* RunCommandOwned(std::unique_ptr<CTqCommand> command, CCmdList* list);
