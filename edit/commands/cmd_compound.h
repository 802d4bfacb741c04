// Compound deletes: several things of a selection deleted as one command
// and one entry of the undo history. Action lines, permanent instructions,
// the contents of conditions, action lines and condition contents
// together, and the contents of steps and transitions.
//
// The selection comes as model objects in the order the caller's selection
// set hands them out, or as figures (each figure's model object; figures
// without one are skipped). An object named twice, or a line named both
// alone and through its list, is deleted, restored and finally freed once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "edit/commands/tq_command.h"
#include "platform/base/types.h"

class CActItem;
class CNode;
class CActList;
class CGrObj;
class CKop;
class CLObject;
class CModelDoc;
class CStep;

// The model objects of figures, in figure order, without figures that show
// none.
std::vector<CLObject*> ModelObjectsOfFigures(const std::vector<CGrObj*>& figures);

class CCmdMakroDeleteActitems : public CTqCommand {
 public:
  CCmdMakroDeleteActitems(CModelDoc* doc, const std::vector<CLObject*>& objects);
  CCmdMakroDeleteActitems(CModelDoc* doc, const std::vector<CGrObj*>& figures);
  ~CCmdMakroDeleteActitems() override;

  using CTqCommand::Do;
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  std::string GetName() override;
  int IsValid() override { return m_entries.empty() ? 0 : 1; }
  BOOL SetTargetModel(CLObject*) override { return TRUE; }
  // After a deletion the line that followed the first deleted one; the
  // list's last line when none follows; the list itself when it is empty.
  CLObject* GetSelectObject() override;

  size_t GetEntryCount() const { return m_entries.size(); }

 private:
  struct Entry {
    CActItem* item;
    int index;       // 0-based, at construction
    CActList* list;  // the list the line belongs to
    int position = 0;                // 1-based, when it was removed
    std::unique_ptr<CActItem> owned;  // while the command is done
  };
  void Collect(const std::vector<CLObject*>& objects);
  void Remove(bool first);
  void Refresh(const std::vector<CStep*>& steps, int delta);

  std::vector<Entry> m_entries;
};

class CCmdMakroDeletePermanent : public CTqCommand {
 public:
  CCmdMakroDeletePermanent(CModelDoc* doc, const std::vector<CLObject*>& objects);
  CCmdMakroDeletePermanent(CModelDoc* doc, const std::vector<CGrObj*>& figures);
  ~CCmdMakroDeletePermanent() override;

  using CTqCommand::Do;
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  std::string GetName() override;
  int IsValid() override { return m_entries.empty() ? 0 : 1; }
  BOOL SetTargetModel(CLObject*) override { return TRUE; }
  // The list itself when the first deleted instruction stood first, else
  // the instruction in front of it.
  CLObject* GetSelectObject() override;

  size_t GetEntryCount() const { return m_entries.size(); }

 private:
  struct Entry {
    CLObject* op;
    int list = -1;   // 1 the list at the begin of the block, 0 the one at the end
    int index = -1;  // where it stood
    std::unique_ptr<CLObject> owned;  // while the command is done
  };
  void Collect(const std::vector<CLObject*>& objects);
  void Remove();

  std::vector<Entry> m_entries;
};

class CCmdMakroDeleteContentZem : public CTqCommand {
 public:
  CCmdMakroDeleteContentZem(CModelDoc* doc, const std::vector<CLObject*>& objects);
  CCmdMakroDeleteContentZem(CModelDoc* doc, const std::vector<CGrObj*>& figures);

  using CTqCommand::Do;
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  std::string GetName() override;
  // 1 when some condition still has content.
  int IsValid() override;
  BOOL SetTargetModel(CLObject*) override { return TRUE; }
  CLObject* GetSelectObject() override;

  // An owner that counts the structure itself clears it.
  void SetCountStructure(int count) { m_countStructure = count; }
  int GetEmptinessChanged() const { return m_emptinessChanged; }
  size_t GetEntryCount() const { return m_entries.size(); }

 private:
  struct Entry {
    CKop* kop;
    std::string text;  // before the deletion
  };
  void Collect(const std::vector<CLObject*>& objects);
  // Sets every condition (forward: empty, else its saved text back) and
  // counts; test: note emptiness changes of supervisions and interlocks.
  void Apply(bool forward, bool test, int delta);

  std::vector<Entry> m_entries;
  int m_emptinessChanged = 0;
  int m_countStructure = 1;
};

class CCmdMakroDeleteContentLupe : public CTqCommand {
 public:
  CCmdMakroDeleteContentLupe(CModelDoc* doc, const std::vector<CLObject*>& objects);
  CCmdMakroDeleteContentLupe(CModelDoc* doc, const std::vector<CGrObj*>& figures);

  using CTqCommand::Do;
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  std::string GetName() override;
  int IsValid() override;
  BOOL SetTargetModel(CLObject*) override { return TRUE; }
  CLObject* GetSelectObject() override;
  void SetCountsChangeAll(int counts);

  CCmdMakroDeleteActitems& Actions() { return *m_actions; }
  CCmdMakroDeleteContentZem& Conditions() { return *m_conditions; }

 private:
  void Init();

  std::unique_ptr<CCmdMakroDeleteActitems> m_actions;
  std::unique_ptr<CCmdMakroDeleteContentZem> m_conditions;
};

class CCmdMakroDeleteContentStructure : public CTqCommand {
 public:
  CCmdMakroDeleteContentStructure(CModelDoc* doc, const std::vector<CLObject*>& objects);
  CCmdMakroDeleteContentStructure(CModelDoc* doc, const std::vector<CGrObj*>& figures);

  using CTqCommand::Do;
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  std::string GetName() override;
  int IsValid() override { return m_member->IsValid(); }
  BOOL SetTargetModel(CLObject*) override { return TRUE; }
  CLObject* GetSelectObject() override { return m_member->GetSelectObject(); }
  void SetCountsChangeAll(int counts);

  CCmdMakroDeleteContentLupe& Member() { return *m_member; }

 private:
  std::unique_ptr<CCmdMakroDeleteContentLupe> m_member;
};

// The active chart view as the compound structure delete asks it: the
// delete command of the figure that shows a node in its layout, and
// updating itself before the next node is looked up. The editor's document implements it; a document
// without views deletes each node through the node's own delete command,
// which is the command every node figure hands out.
class IChartFigureLookup {
 public:
  virtual ~IChartFigureLookup() = default;
  // The delete command that the figure of the active chart view showing
  // the object hands out; null when no figure shows it or it has none.
  virtual std::unique_ptr<ITqCommand> CreateFigureDeleteCommand(CLObject* object) = 0;
  virtual void UpdateOrInvalidate() = 0;
};

class CCmdMakroDeleteStructure : public CTqCommand {
 public:
  CCmdMakroDeleteStructure(CModelDoc* doc, const std::vector<CGrObj*>& figures);
  // The same for the model objects the figures show.
  CCmdMakroDeleteStructure(CModelDoc* doc, const std::vector<CLObject*>& objects);
  ~CCmdMakroDeleteStructure() override;

  using CTqCommand::Do;
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  std::string GetName() override;
  BOOL SetTargetModel(CLObject*) override { return TRUE; }
  // The select object of the last member that ran; none when that object
  // is marked deleted.
  CLObject* GetSelectObject() override;
  int GetObjectsToShow(int direction, CSelectionState& state) override;

  // The nodes in the order they are (or were) deleted.
  std::vector<CNode*> GetEntryNodes() const;
  // The nodes whose member command ran.
  size_t GetDeletedCount() const;

 private:
  struct Entry {
    CNode* node;
    std::unique_ptr<CTqCommand> command;  // null until it ran
  };
  void Collect(const std::vector<CLObject*>& objects);
  std::unique_ptr<CTqCommand> MakeDelete(CNode* node);
  bool RunMember(Entry& entry);
  void Touch();

  std::vector<Entry> m_entries;
};
