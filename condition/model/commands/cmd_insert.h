// The insert commands: every insertion of an element into a condition (a
// contact, a box, a coil, a branch, a binary input, ...) and every change of
// an element into another one of the same kind runs as one of these
// undoable commands.
//
// Calling protocol (the element's command entry, the paste and drop of a
// single element, the coil deletion and the operand change):
//   1. make the command (CreateInsertCommand, or MakeInsertCommand which
//      also resolves target and replace flag from a chosen element),
//   2. SetElementId with the concrete element id to make,
//   3. paste and drop only: TakeOverOperands with the pasted element,
//   4. SetTarget and SetReplace,
//   5. CanExecute; when it answers true the condition runs the command
//      (CCondition::ExecuteCommand), else the caller drops it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "condition/model/commands/cmd_zem.h"
#include "condition/model/elements/element.h"
#include "condition/model/elements/open_branch_expert.h"

namespace zem {

class CCondition;
struct ObjectDescEntry;

// Undo-text origin of a command (CCmdZem origin).
inline constexpr LONG kCmdOriginCommand = 0;
inline constexpr LONG kCmdOriginClipboard = 1;
inline constexpr LONG kCmdOriginDragDrop = 2;

// Base of every insert command: the element at which to insert and whether
// the command replaces it (1) or appends behind it (0).
class CCmdInsertElement : public CCmdZem {
 public:
  CCmdInsertElement(CCondition* condition, LONG origin);

  // Every insert command counts as a change.
  virtual bool HasChange() const { return true; }
  // Copies what the new element takes from `source` (a pasted element):
  // operand texts (symbolic or absolute), box pins, a dynamic description.
  virtual void TakeOverOperands(IUnknown* /*source*/, bool /*symbolic*/) {}
  // The concrete element id to make (3 for a negated contact, 18 for an
  // empty coil, a particular function box, ...).
  virtual void SetElementId(LONG /*elementId*/) {}
  LONG ElementIdToInsert() const { return elementId_; }

  void SetTarget(CElement* target) { target_ = target; }
  CElement* Target() const { return target_; }
  void SetReplace(bool replace) { replace_ = replace ? 1 : 0; }
  bool IsReplace() const { return replace_ != 0; }

  // The LAD column walks of the open-branch resolution; the branch close
  // command replaces them.
  virtual CElement* FindFreeBranch(CElement* element, CElement* boxInput);
  virtual CElement* FindInColumn(CElement* a, CElement* b);
  // Hangs the lower end of the unclosed branch that ends in `branchEnd`
  // below the anchor of the box input `boxInput`, so that the branch feeds
  // the input. Either null: nothing happens.
  void ResolveOpenBranch(CElement* branchEnd, CElement* boxInput);
  // Before a new element is linked at a LAD box pin: an unclosed branch
  // left of the box whose lowest row ends open is settled against the pin
  // (ResolveOpenBranch).
  void AdjustBoxPinTarget();

 protected:
  // Answers false (and the command changes nothing) while the condition
  // takes no change: a clone, online, or a locked structure.
  bool ConditionTakesChanges() const;
  // The condition takes changes and the target is a live element of it.
  bool TargetUsable() const;
  // The check after an insertion: the operand checker of the element made
  // current, then SyntaxCheckFinished when the condition has a client.
  void InsertCheck();

  LONG replace_ = 0;
  CElement* target_ = nullptr;
  LONG elementId_ = 0;
  bool operandsTaken_ = false;
};

// Base of the LAD contact-like inserts: a new simple object takes the
// operand texts of a pasted one and is linked in behind the target.
class CCmdInsertSimpleObject : public CCmdInsertElement {
 public:
  CCmdInsertSimpleObject(CCondition* condition, LONG origin, LONG elementId);

  void TakeOverOperands(IUnknown* source, bool symbolic) override;
  void SetElementId(LONG elementId) override { elementId_ = elementId; }
  // The taken texts: operator, instance, operand 1, operand 2 (empty while
  // the source had none).
  const std::vector<std::string>& TakenTexts() const { return texts_; }

  // Replace: the target changes its type in place. Append: `created` (the
  // new element, already made; null: nothing happens) is set up and linked
  // behind the target.
  virtual void InsertSimpleObject(CElement* created);

 protected:
  void AfterExecute() override;
  // The common rule of the contact-like inserts: no coil, the type
  // restriction where asked, replace of the same base type, else the series
  // rule.
  bool SimpleRule(LONG base, bool mayReplace, bool typeRestricted) const;
  // The common execution: replace in place, or make and link a new element.
  void RunSimple(LONG base, bool mayReplace);

  std::vector<std::string> texts_;
};

class CCmdInsertKopContact final : public CCmdInsertSimpleObject {
 public:
  CCmdInsertKopContact(CCondition* condition, LONG origin);
  std::string GetDescription() const override;
  bool CanExecute() override;

 protected:
  void DoExecute() override;
};

class CCmdInsertKopCompare final : public CCmdInsertSimpleObject {
 public:
  CCmdInsertKopCompare(CCondition* condition, LONG origin);
  std::string GetDescription() const override;
  bool CanExecute() override;

 protected:
  void DoExecute() override;
};

class CCmdInsertKopEdge final : public CCmdInsertSimpleObject {
 public:
  CCmdInsertKopEdge(CCondition* condition, LONG origin);
  std::string GetDescription() const override;
  bool CanExecute() override;

 protected:
  void DoExecute() override;
};

class CCmdInsertKopMidline final : public CCmdInsertSimpleObject {
 public:
  CCmdInsertKopMidline(CCondition* condition, LONG origin);
  std::string GetDescription() const override;
  bool CanExecute() override;

 protected:
  void DoExecute() override;
};

class CCmdInsertKopNegation final : public CCmdInsertSimpleObject {
 public:
  CCmdInsertKopNegation(CCondition* condition, LONG origin);
  std::string GetDescription() const override;
  bool CanExecute() override;

 protected:
  void DoExecute() override;
};

// A LAD coil: replaces a coil, fills an empty coil, or adds a parallel
// output with a new coil.
class CCmdInsertTarget final : public CCmdInsertSimpleObject {
 public:
  CCmdInsertTarget(CCondition* condition, LONG origin);
  std::string GetDescription() const override;
  bool CanExecute() override;

 protected:
  void DoExecute() override;
  void AfterExecute() override;
};

// A LAD function box.
class CCmdInsertKopBox final : public CCmdInsertElement {
 public:
  CCmdInsertKopBox(CCondition* condition, LONG origin);
  ~CCmdInsertKopBox() override;
  std::string GetDescription() const override;
  bool CanExecute() override;
  void TakeOverOperands(IUnknown* source, bool symbolic) override;
  void SetElementId(LONG elementId) override;

 protected:
  void DoExecute() override;
  void AfterExecute() override;

 private:
  std::string operator_;
  std::string instance_;
  std::vector<std::string> outputs_;
  std::vector<std::string> inputs_;
  std::unique_ptr<ObjectDescEntry> dynamicDesc_;
};

// Opens a parallel branch at the target (or adds a parallel output before
// a coil).
class CCmdInsertKopOpen final : public CCmdInsertElement, public COpenBranchExpert {
 public:
  CCmdInsertKopOpen(CCondition* condition, LONG origin);
  std::string GetDescription() const override;
  bool CanExecute() override;
  // The rule alone (also asked by the element's command entry).
  bool CanInsertAt(CElement* target) const;

 protected:
  void DoExecute() override;
};

// Base of the FBD box inserts.
class CCmdInsertFupBoxImpl : public CCmdInsertElement {
 public:
  CCmdInsertFupBoxImpl(CCondition* condition, LONG origin, LONG elementId);
  ~CCmdInsertFupBoxImpl() override;

  void TakeOverOperands(IUnknown* source, bool symbolic) override;
  void SetElementId(LONG elementId) override { elementId_ = elementId; }
  // Replace (`created` null): the target changes its type in place.
  // Append: `created` joins the condition and is linked at the target.
  virtual void InsertBox(CElement* created);

 protected:
  void AfterExecute() override;
  bool FupTargetUsable() const;
  // A new box of the element id, held by the condition; null on failure.
  CElement* NewBox(LONG elementId);
  // Replace in place when the target has `base`, else make and link a box.
  void RunBox(LONG base);
  // The source box of a paste (held while the command lives).
  tk::com::ComPtr<IUnknown> source_;
};

class CCmdInsertFupBox final : public CCmdInsertFupBoxImpl {
 public:
  CCmdInsertFupBox(CCondition* condition, LONG origin);
  ~CCmdInsertFupBox() override;
  std::string GetDescription() const override;
  bool CanExecute() override;
  void TakeOverOperands(IUnknown* source, bool symbolic) override;

 protected:
  void DoExecute() override;

 private:
  std::unique_ptr<ObjectDescEntry> dynamicDesc_;
};

class CCmdInsertFupCompare final : public CCmdInsertFupBoxImpl {
 public:
  CCmdInsertFupCompare(CCondition* condition, LONG origin);
  std::string GetDescription() const override;
  bool CanExecute() override;

 protected:
  void DoExecute() override;
};

// AND, OR and XOR boxes.
class CCmdInsertFupNode final : public CCmdInsertFupBoxImpl {
 public:
  CCmdInsertFupNode(CCondition* condition, LONG origin);
  std::string GetDescription() const override;
  bool CanExecute() override;

 protected:
  void DoExecute() override;
};

class CCmdInsertFupEdge final : public CCmdInsertFupBoxImpl {
 public:
  CCmdInsertFupEdge(CCondition* condition, LONG origin);
  std::string GetDescription() const override;
  bool CanExecute() override;

 protected:
  void DoExecute() override;
};

class CCmdInsertFupMidline final : public CCmdInsertFupBoxImpl {
 public:
  CCmdInsertFupMidline(CCondition* condition, LONG origin);
  std::string GetDescription() const override;
  bool CanExecute() override;

 protected:
  void DoExecute() override;
};

// An FBD assignment: replaces or clears one, fills an empty one, or adds
// another one upstream.
class CCmdInsertFupAssign final : public CCmdInsertFupBoxImpl {
 public:
  CCmdInsertFupAssign(CCondition* condition, LONG origin);
  std::string GetDescription() const override;
  bool CanExecute() override;

 protected:
  void DoExecute() override;
  void AfterExecute() override;
};

// A binary input of an AND/OR/XOR box (plain 15, negated 16), or the
// negation of an input in place.
class CCmdInsertFupConnect final : public CCmdInsertElement {
 public:
  CCmdInsertFupConnect(CCondition* condition, LONG origin);
  std::string GetDescription() const override;
  bool CanExecute() override;
  void TakeOverOperands(IUnknown* source, bool symbolic) override;
  void SetElementId(LONG elementId) override { elementId_ = elementId; }

 protected:
  void DoExecute() override;
  void AfterExecute() override;

 private:
  tk::com::ComPtr<IUnknown> source_;
};

// Replaces an empty function box by an element of another base type; runs
// only as a step of the operand change command (CanExecute, then Run).
class CCmdReplaceEmptyBox final : public CCmdInsertElement {
 public:
  CCmdReplaceEmptyBox(CCondition* condition, LONG origin);
  bool CanExecute() override;
  // Stores the element type and looks its base type up in the catalogue.
  void SetElementId(LONG elementId) override;
  void SetType(LONG elementId, LONG baseType) {
    elementId_ = elementId;
    baseType_ = baseType;
  }
  static bool CanReplace(CElement* emptyBox, LONG baseType);
  // The replacement as a step of another command (no snapshots of its own):
  // asks CanExecute first like any command; false (nothing changed) when
  // refused or failed.
  bool Run();

 protected:
  void DoExecute() override;

 private:
  LONG baseType_ = 0;
};

// The insert command for an element base type (ElementConstants) in the
// condition's language; null for a base type without one (16, 18, 5, ...).
// The open command (6) is not made here: construct CCmdInsertKopOpen.
std::unique_ptr<CCmdInsertElement> CreateInsertCommand(LONG baseType, CCondition* condition, LONG origin);

// The insert command that inserting element id `elementId` at the chosen
// element `element` in `insertMode` (zemAppend, zemReplace) makes, with
// element id, target and replace flag resolved as the element's command
// entry does (in LAD a coil, an open-branch or a close element hands the
// target to its left neighbour, a coil on an empty coil replaces it). Base
// type 6 makes the open command. Null when no command fits (unknown element
// id, no base type with a command).
std::unique_ptr<CCmdInsertElement> MakeInsertCommand(CElement* element, LONG insertMode, LONG elementId,
                                                     LONG origin = kCmdOriginCommand);

// The command that empties a target (a LAD coil or an FBD assignment): the
// coil insert with element id 18 in replace mode.
std::unique_ptr<CCmdInsertElement> MakeEmptyTargetCommand(CElement* target, LONG origin);

// Where an insertion of base type `newBase` at the chosen `element` works
// and whether it replaces (the element's command entry).
void ResolveInsertTarget(CElement* element, LONG insertMode, LONG newBase, CElement** target, bool* replace);

// The LAD series rule: `target` may take a new element to its right.
bool KopSeriesRule(CElement* target);

// Whether the condition may take one more element (MaxElementCount).
bool HasRoomForElement(CCondition* condition);

// The names of the element types `element` may be changed into (an array
// from the task allocator of fresh strings, null with count 0 when there
// are none); false when the list cannot be made.
bool BuildTypeChoices(CElement* element, LONG* pCount, BSTR** ppNames);

}  // namespace zem
