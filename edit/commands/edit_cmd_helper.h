// Undo inside an in-place text editor. While the user types into a chart
// view's in-place editor or a condition control's operand field, the
// stretch of typing is one command (CCmdChangeEditCtrl) that first stands
// only for the edit window's text, so that undo and redo act on the text,
// and changes the model once the editor closes. The document's recorder
// (CEditCmdHelper) keeps the open command and routes undo and redo to it.
#pragma once

#include <memory>
#include <string>

#include "edit/commands/tq_command.h"
#include "model/tq_condition.h"

// The edit window of an in-place editor as the command drives it.
class ICmdEditWindow {
 public:
  virtual ~ICmdEditWindow() = default;
  virtual void SetWindowText(const std::string& text) = 0;
  // The selection (EM_EXGETSEL / EM_EXSETSEL); (-1, -1) puts the caret at
  // the end without a selection.
  virtual void GetSelection(long& start, long& end) = 0;
  virtual void SetSelection(long start, long end) = 0;
};

// A chart view with an in-place editor as the recorder uses it.
class ICmdEditorView {
 public:
  virtual ~ICmdEditorView() = default;
  // The view's pending tool command; null when none.
  virtual CTqCommand* GetPendingToolCommand() = 0;
  // Hands the pending tool command over (the recorder runs it into the
  // history, which then owns it).
  virtual std::unique_ptr<CTqCommand> ReleasePendingToolCommand() = 0;
  // Cancels the in-place edit (the Escape key).
  virtual void CancelInPlaceEdit() = 0;
  // Closes the in-place text editor (taking its text); the view's answer.
  virtual int CloseTextEditor() = 0;
  virtual void EndToolCommand() = 0;
};

// A condition's change command (CCmdZem) takes the undo step that the
// condition control reported for the edit; it is then named by that step.
class IConditionEditCommand {
 public:
  virtual ~IConditionEditCommand() = default;
  virtual void TakeUndoRecord(LONG record) = 0;
};

class CCmdChangeEditCtrl : public CTqCommand {
 public:
  // wrapped: the model command the edited object makes (owned).
  CCmdChangeEditCtrl(CModelDoc* doc, std::unique_ptr<CTqCommand> wrapped);
  ~CCmdChangeEditCtrl() override;

  // Forwarded to the wrapped command.
  std::unique_ptr<CTqCommand> Clone() override { return m_wrapped->Clone(); }
  int CanApplyTo(CGrObj* figure, int x, int y) override { return m_wrapped->CanApplyTo(figure, x, y); }
  int CanApplyToGrObj(CGrObj* figure) override { return m_wrapped->CanApplyToGrObj(figure); }
  int CanApplyToModel(CLObject* object) override { return m_wrapped->CanApplyToModel(object); }
  int GetToolKind() override { return m_wrapped->GetToolKind(); }
  CLObject* GetSelectObject() override { return m_wrapped->GetSelectObject(); }
  int SetTargetGrObj(CGrObj* figure) override { return m_wrapped->SetTargetGrObj(figure); }
  BOOL SetTargetModel(CLObject* object) override { return m_wrapped->SetTargetModel(object); }
  CLObject* GetTargetModel() const override { return m_wrapped->GetTargetModel(); }
  void DrawFeedback(CGrObj* figure) override { m_wrapped->DrawFeedback(figure); }
  std::string GetName() override { return m_wrapped->GetName(); }
  bool ConfirmDiscard() override { return m_wrapped->ConfirmDiscard(); }
  UINT GetCursor(int allowed) override { return m_wrapped->GetCursor(allowed); }

  // In window-text mode the first Do only records the command; outside it
  // the wrapped command gets the new text and runs.
  using CTqCommand::Do;
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  // In window-text mode: whether the text changed other than in letter
  // case; else the wrapped command's answer.
  int IsValid() override;
  void SetText(const std::string& text) override;

  void SetOldText(const std::string& text) { m_oldText = text; }
  // Takes the latest text; a command that was undone is redone, so that
  // further typing continues it.
  void SetNewText(const std::string& text);
  void SetEditWindow(ICmdEditWindow* window) { m_window = window; }
  void SetWindowTextMode(int mode) { m_windowTextMode = mode; }
  // Ends window-text mode; a done command then changes the model.
  void Close();

  int IsWindowTextMode() const { return m_windowTextMode; }
  // Gives up the wrapped command (this command is then empty and goes).
  std::unique_ptr<CTqCommand> ReleaseWrapped() { return std::move(m_wrapped); }
  const std::string& GetOldText() const { return m_oldText; }
  const std::string& GetNewText() const { return m_newText; }
  CTqCommand* GetWrapped() const { return m_wrapped.get(); }

 private:
  std::unique_ptr<CTqCommand> m_wrapped;
  int m_windowTextMode = 0;
  ICmdEditWindow* m_window = nullptr;
  std::string m_oldText;
  std::string m_newText;
  int m_firstDoPending = 1;
};

// The document's in-place edit recorder.
class CEditCmdHelper : public IEditCmdHelper {
 public:
  explicit CEditCmdHelper(CModelDoc* doc);

  // The first change in a condition's operand field: a command over the
  // condition's undo command; none when the condition makes none.
  void OpenForCondition(CTqCondition* condition, const std::string& oldText, const std::string& newText,
                        ICmdEditWindow* window);
  // The first change in a view's in-place editor: the view's pending tool
  // command when it is an edit command.
  void OpenForEditor(ICmdEditorView* view, const std::string& oldText, const std::string& newText,
                     ICmdEditWindow* window);
  void SetNewText(const std::string& text);
  // The in-place editor window goes.
  void CloseCommand();
  // The open command taken back before its editor closes (or before the
  // condition took a change): it leaves the history with the undo records
  // of it, and its wrapped command, which never changed the model, is
  // answered (null without an open command).
  std::unique_ptr<CTqCommand> TakeBackOpen();
  // The condition reports the end of an edit with its undo step.
  void CloseForCondition(LONG record);

  bool HasCommand() const { return m_open != nullptr; }
  bool HasClosedCommand() const { return m_lastClosed != nullptr; }
  bool IsOpenUndone() const { return !m_open || !m_open->IsDone(); }
  std::string GetOpenText() const { return m_open ? m_open->GetNewText() : std::string(); }
  CCmdChangeEditCtrl* GetOpenCommand() const { return m_open; }
  CCmdChangeEditCtrl* GetLastClosedCommand() const { return m_lastClosed; }
  // The view whose in-place editor is edited; null for a condition.
  ICmdEditorView* GetEditorView() const { return m_view; }

  // Undoes the open condition edit through the document: 1 when it did.
  int UndoOpen();
  // The last closed command changes the model and is undone again.
  void CancelClosed();
  // Undo and redo of a chart view with an open editor.
  void OnEditUndo(ICmdEditorView* view);
  void OnEditRedo(ICmdEditorView* view);

  // What the condition wrapper asks: whether a condition's edit is open
  // (a change of the condition then belongs to it and ends it).
  BOOL HasOpenCommand() const override { return m_open != nullptr && m_condition != nullptr; }
  void TakeConditionChange(CTqCondition* wrapper) override;

 private:
  void Begin(std::unique_ptr<CCmdChangeEditCtrl> command, const std::string& oldText, const std::string& newText,
             ICmdEditWindow* window);
  ICmdDocument* Document() const { return CmdDocumentOf(m_doc); }

  CTqCondition* m_condition = nullptr;
  ICmdEditorView* m_view = nullptr;
  CModelDoc* m_doc;
  // Held by the history once done; the recorder only points at them.
  CCmdChangeEditCtrl* m_open = nullptr;
  CCmdChangeEditCtrl* m_lastClosed = nullptr;
};
