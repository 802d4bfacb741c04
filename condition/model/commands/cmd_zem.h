// Base of every undoable edit of a condition: the whole condition's XML is
// taken before and after the command's own work, and undo or redo writes the
// matching snapshot back.
#pragma once

#include <set>
#include <string>

#include "condition/model/include/zem_interfaces.h"
#include "platform/base/types.h"
#include "platform/com/com_ptr.h"

namespace zem {

class CCondition;

class CCmdZem {
 public:
  CCmdZem(CCondition* condition, LONG origin) : condition_(condition), origin_(origin) {}
  virtual ~CCmdZem() = default;
  CCmdZem(const CCmdZem&) = delete;
  CCmdZem& operator=(const CCmdZem&) = delete;

  virtual std::string GetDescription() const { return "CCmdZem"; }
  virtual bool CanExecute() = 0;
  virtual bool Succeeded() const { return succeeded_; }
  virtual void AfterExecute();
  virtual void FireDeletions();

  // Takes the before snapshot, runs DoExecute, takes the after snapshot. A
  // failing DoExecute puts the before snapshot back, so that a refused
  // command leaves no half-applied change.
  void Execute();
  // Restore the snapshot before (undo) or after (redo) the command. A
  // snapshot that cannot be read leaves the condition as it was and answers
  // the failure.
  HRESULT Undo();
  HRESULT Redo();

  LONG State() const { return state_; }
  LONG Origin() const { return origin_; }
  void SetFromXmlPaste() { fromXmlPaste_ = true; }
  void RecordDeletedId(LONG id) { deletedIds_.insert(id); }
  // An element recorded as deleted survived the command after all.
  void ForgetDeletedId(LONG id) { deletedIds_.erase(id); }
  CCondition* Condition() const { return condition_; }
  // The element the command names as the condition's current element;
  // undo and redo clear it, since a snapshot replaces every element.
  IConditionElement* Element() const { return element_.Get(); }
  void SetElement(IConditionElement* element) { element_ = element; }
  const std::string& Before() const { return before_; }
  const std::string& After() const { return after_; }

 protected:
  virtual void DoExecute() = 0;
  void SetFailed() { succeeded_ = false; }
  // Whether the syntax check runs after the command (on by default).
  void SetCheckAfter(bool on) { checkAfter_ = on; }
  bool CheckAfter() const { return checkAfter_; }
  bool FromXmlPaste() const { return fromXmlPaste_; }
  CCondition* condition_;

 private:
  HRESULT Restore(const std::string& xml, bool xmlPaste);

  LONG state_ = 0;
  tk::com::ComPtr<IConditionElement> element_;
  LONG origin_;
  std::string before_;
  std::string after_;
  bool succeeded_ = true;
  bool checkAfter_ = true;
  bool fromXmlPaste_ = false;
  std::set<LONG> deletedIds_;
};

}  // namespace zem
