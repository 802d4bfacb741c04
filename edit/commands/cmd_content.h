// Content insert and paste commands: new content put into the chart
// without building chain structure by hand. The insert tools (an empty
// action line, a permanent condition or block call, a condition element
// through the condition control) and the paste commands for what the chart
// XML reader built from clipboard or drag data (action lines, permanent
// instructions, one condition's content, the content of a step or a
// transition).
//
// Ownership: a paste command owns what it pastes while it is not done (never
// run, or undone) and deletes it when it is destroyed in that state; while
// it is done the model holds the pasted objects. Sub-commands are owned by
// their command for its whole life; they are macro members that count no
// change, so only the outer command moves the document's change counters.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "edit/commands/cmd_change.h"
#include "edit/commands/tq_command.h"
#include "platform/base/types.h"

class CActItem;
class CActList;
class CCmdMakroDeleteActitems;
class CCmdMakroDeleteContentStructure;
class CCmdMakroDeleteContentZem;
class CCmdMakroDeletePermanent;
class CGrObj;
class CKop;
class CLObject;
class CModelDescription;
class CModelDoc;
class COpList;

// The most entries a permanent list takes; an insert into a list that holds
// this many is refused.
inline constexpr int kPermanentListLimit = 32768;

// Position codes of a paste: before, instead of, behind the first target.
inline constexpr int kPasteBefore = 1;
inline constexpr int kPasteReplace = 2;
inline constexpr int kPasteBehind = 3;

// ---------------------------------------------------------------------------
// Insert tools

// Inserts one new, empty action line: behind the clicked line, or at the
// front of a clicked action list.
class CCmdInsertAItem : public CCmdModifyNode {
 public:
  explicit CCmdInsertAItem(CModelDoc* doc);
  // Inserts into the list (appending); the new line is made at once.
  CCmdInsertAItem(CModelDoc* doc, CActList* list);
  ~CCmdInsertAItem() override;

  std::unique_ptr<CTqCommand> Clone() override;
  int CanApplyToModel(CLObject* object) override;
  BOOL SetTargetModel(CLObject* object) override;
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  int GetToolKind() override { return kToolInsertActionLine; }
  // While done the new line, else the clicked line or list.
  CLObject* GetSelectObject() override;
  std::string GetName() override;

  // 1 when the object is an action line or an action list.
  static int CanExecute(CLObject* object);
  CActItem* GetNewItem() const { return m_item; }
  // 1-based; -1 appends.
  int GetPosition() const { return m_position; }

 private:
  CActList* m_list = nullptr;
  CActItem* m_item = nullptr;               // the new line
  std::unique_ptr<CActItem> m_owned;        // while not done
  CLObject* m_clicked = nullptr;            // the clicked line or list
  int m_position = -1;
};

// Inserts one new permanent instruction made by the subclass: behind a
// clicked permanent condition or call, or at the end of a clicked list.
class CCmdInsertPermanent : public CTqCommand {
 public:
  explicit CCmdInsertPermanent(CModelDoc* doc);
  ~CCmdInsertPermanent() override;

  int CanApplyToModel(CLObject* object) override { return CanExecute(object); }
  BOOL SetTargetModel(CLObject* object) override;
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  // The new object while done; while undone the instruction in front of
  // the insert place, or the list when the place is the first; null before
  // it ran.
  CLObject* GetSelectObject() override;

  // 1 for a permanent condition, a permanent block call or a permanent list
  // whose list holds fewer than kPermanentListLimit entries.
  int CanExecute(CLObject* object);
  CLObject* GetNewObject() const { return m_object; }
  // 1 the list at the begin of the cycle, 0 the one at the end; -1 unset.
  int GetListKind() const { return m_atBegin; }
  int GetIndex() const { return m_index; }

 protected:
  virtual std::unique_ptr<CLObject> CreateObject() = 0;

 private:
  CLObject* m_object = nullptr;
  std::unique_ptr<CLObject> m_owned;  // after it ran, while not done
  int m_atBegin = -1;
  int m_index = -1;
};

class CCmdInsertPermanentCondition : public CCmdInsertPermanent {
 public:
  explicit CCmdInsertPermanentCondition(CModelDoc* doc);
  std::unique_ptr<CTqCommand> Clone() override;
  int GetToolKind() override { return kToolInsertPermCondition; }
  std::string GetName() override;

 protected:
  std::unique_ptr<CLObject> CreateObject() override;
};

class CCmdInsertPermanentCall : public CCmdInsertPermanent {
 public:
  explicit CCmdInsertPermanentCall(CModelDoc* doc);
  std::unique_ptr<CTqCommand> Clone() override;
  int GetToolKind() override { return kToolInsertPermCall; }
  std::string GetName() override;

 protected:
  std::unique_ptr<CLObject> CreateObject() override;
};

// What the condition-element tool asks of the chart views: the condition
// control a figure hosts (the figure's condition object) and the focused
// condition control of the active chart view. The chart views implement it.
class IConditionControlView {
 public:
  virtual ~IConditionControlView() = default;
  // Whether the control can run the control command at the point (logical
  // units), asked with the control's insert mode as given.
  virtual BOOL CanDoControlCommandAt(void* conditionObject, LONG command, LONG x, LONG y) = 0;
  virtual LONG GetControlInsertMode(void* conditionObject) = 0;
  virtual void SetControlInsertMode(void* conditionObject, LONG mode) = 0;
  // Runs the control command on the focused condition control (setting the
  // insert mode for the append and replace commands).
  virtual HRESULT DoControlCommand(LONG command) = 0;
  // Selects an element, by its number, in the control of a condition that
  // the view shows; a view without controls selects nothing.
  virtual void SelectConditionElement(CLObject* condition, LONG element) {}
  // What the supervision time asks of the view: whether it shows one step
  // in detail, whether the application types in insert mode (else it
  // overwrites), and the type of the one element selected in the control
  // of a condition the view shows (FALSE unless exactly one is selected).
  virtual BOOL IsStepDetailView() { return FALSE; }
  virtual BOOL IsInsertMode() { return TRUE; }
  virtual BOOL GetSingleSelectedElementType(CLObject* condition, LONG& type) { return FALSE; }
};

// The document's way to the active chart view's condition controls: the
// editor's document implements it beside ICmdDocument.
class IConditionControlSource {
 public:
  virtual ~IConditionControlSource() = default;
  // Null while no chart view is active.
  virtual IConditionControlView* GetActiveConditionControlView() = 0;
};

// The active chart view's condition controls; null while no chart view is
// active. Throws CNotBuiltError when the document offers no way to them
// (a document without chart views).
IConditionControlView* ActiveConditionControlView(CModelDoc* doc);

// Inserts one condition element through the condition control. The change
// the control makes reaches the history as the condition's own change
// command; this command never enters it.
class CCmdInsertZemSomething : public CTqCommand {
 public:
  // toolKind: kToolConditionFirst .. kToolConditionLast.
  CCmdInsertZemSomething(CModelDoc* doc, int toolKind);

  // A clone carries the tool kind, not the control command.
  std::unique_ptr<CTqCommand> Clone() override;
  int CanApplyTo(CGrObj* figure, int x, int y) override;
  int SetTargetGrObj(CGrObj* figure) override;
  BOOL SetTargetModel(CLObject* object) override;
  int CanApplyToModel(CLObject* object) override;
  int Do(CCmdList* list) override;
  int GetToolKind() override { return m_toolKind; }
  std::string GetName() override { return std::string(); }

  // The condition control's command, set by the view when the tool is
  // chosen from the menu; 0 at construction.
  void SetControlCommand(LONG command) { m_controlCommand = command; }
  LONG GetControlCommand() const { return m_controlCommand; }

 private:
  int m_toolKind;
  LONG m_controlCommand = 0;
};

// ---------------------------------------------------------------------------
// Paste commands. Targets are the view's selection (model objects), pasted
// objects what the chart XML reader built, in paste order; the command owns
// them until it runs.

// Pasted action lines into a step's action list.
class CCmdPasteAction : public CCmdModifyNode {
 public:
  CCmdPasteAction(CModelDoc* doc, int position, const std::vector<CLObject*>& targets,
                  std::vector<std::unique_ptr<CLObject>> pasted);
  ~CCmdPasteAction() override;

  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  int IsValid() override;
  // All pasted lines after Do and Redo, the saved selection after Undo.
  CSelectionState& GetSelectionAfter(CSelectionState& state) override;
  std::string GetName() override;

  CActList* GetTargetList() const { return m_list; }
  // 0-based index of the first insert place; -1 appends.
  int GetInsertPosition() const { return m_position; }
  const std::vector<CActItem*>& GetPasted() const { return m_items; }
  CCmdMakroDeleteActitems* GetReplaceCommand() const { return m_replace.get(); }

 private:
  void Insert();
  void Refresh(int delta);

  int m_code;
  std::vector<CActItem*> m_items;
  std::vector<std::unique_ptr<CActItem>> m_owned;  // while not done
  CActList* m_list = nullptr;
  int m_start = -1;     // the insert position at construction
  int m_position = -1;  // as the last Do or Redo left it
  std::unique_ptr<CCmdMakroDeleteActitems> m_replace;
};

// Pasted permanent conditions and block calls into a permanent list.
class CCmdPasteZemAndCall : public CTqCommand {
 public:
  CCmdPasteZemAndCall(CModelDoc* doc, int position, const std::vector<CLObject*>& targets,
                      std::vector<std::unique_ptr<CLObject>> pasted);
  ~CCmdPasteZemAndCall() override;

  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  int IsValid() override;
  CSelectionState& GetSelectionAfter(CSelectionState& state) override;
  std::string GetName() override;

  COpList* GetTargetList() const { return m_list; }
  int GetInsertIndex() const { return m_index; }
  const std::vector<CLObject*>& GetPasted() const { return m_objects; }
  CCmdMakroDeletePermanent* GetReplaceCommand() const { return m_replace.get(); }

 private:
  void Insert();
  void Count(int delta);

  int m_code;
  std::vector<CLObject*> m_objects;
  std::vector<std::unique_ptr<CLObject>> m_owned;  // while not done
  COpList* m_list = nullptr;
  int m_start = -1;
  int m_index = -1;
  std::unique_ptr<CCmdMakroDeletePermanent> m_replace;
};

// The content of one pasted condition into an existing condition, which is
// emptied first.
class CCmdPasteOneZem : public CCmdModifyNode {
 public:
  CCmdPasteOneZem(CModelDoc* doc, const std::vector<CLObject*>& targets,
                  std::vector<std::unique_ptr<CLObject>> pasted);
  ~CCmdPasteOneZem() override;

  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  int IsValid() override;
  // The target condition after Do and Redo, the saved selection after Undo.
  CSelectionState& GetSelectionAfter(CSelectionState& state) override;
  std::string GetName() override;

  CKop* GetTarget() const { return m_target; }
  const std::string& GetPastedText() const { return m_text; }
  BOOL GetEmptinessChanged() const { return m_emptinessChanged; }

 private:
  void Count(int delta);

  CKop* m_target = nullptr;
  std::string m_text;
  std::unique_ptr<CCmdMakroDeleteContentZem> m_clear;
  BOOL m_emptinessChanged = FALSE;
};

// The pasted content of a step or a transition into an existing one: its
// content deleted first, then the pasted action lines and conditions
// pasted in.
class CCmdPasteStructureContent : public CCmdModifyNode {
 public:
  CCmdPasteStructureContent(CModelDoc* doc, const std::vector<CLObject*>& targets,
                            std::vector<std::unique_ptr<CLObject>> pasted);
  ~CCmdPasteStructureContent() override;

  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  int IsValid() override;
  // The target node after Do and Redo, the saved selection after Undo.
  CSelectionState& GetSelectionAfter(CSelectionState& state) override;
  std::string GetName() override;
  // Sets the command's own member and every sub-command's.
  void SetCountsChangeAll(int counts);

  CNode* GetTargetNode() const { return m_targetNode; }
  const std::vector<std::unique_ptr<CTqCommand>>& GetSubCommands() const { return m_members; }

 private:
  void Count(int delta);

  CNode* m_targetNode = nullptr;
  std::vector<std::unique_ptr<CTqCommand>> m_members;
};

// ---------------------------------------------------------------------------
// Making the paste command for what a description built.

// The loose objects (action lines, conditions, calls) the description built,
// taken over in creation order; nodes of the block are not among them. When
// it took everything the description is marked as taken over.
std::vector<std::unique_ptr<CLObject>> TakeLooseObjects(CModelDescription& description);

// The paste command for what the description built, by the chain context
// (1 chains, 0 permanent instructions) and the format index: in the
// permanent instructions formats 3, 4, 5 and 7 paste instructions; in the
// chains formats 0 to 2 paste a chain fragment, 3 one condition's content,
// 6 and 7 action lines. The command takes the built objects over (the
// description is marked so). Null for any other pairing; the description
// then still owns what it built.
std::unique_ptr<CTqCommand> CreatePasteCommand(CModelDoc* doc, int chainContext, int format, int position,
                                               const std::vector<CLObject*>& targets,
                                               CModelDescription& description);
