// The operand checkers: one per operand-carrying LAD element, LAD negation
// and box. A checker describes its element's operands to the client's
// ICheckOperands2 in one OperandDescription record each, calls the client
// once for the whole element and writes the answers back (ids, validity
// codes, checked texts); findings of a syntax check go to an error list.
//
// The box checkers share CBoxOperandChecker: a box names its positions
// (type name, instance, input pins, output pins) through Slots(); the rest
// (records, the call, the write-back, the error list, the dynamic type
// lookup) is common to LAD and FBD boxes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "condition/model/elements/element.h"

namespace zem {

class CCondition;
class COperand;

// One record position of a checked element.
struct CheckSlot {
  // The operand the position carries; null for a wired input pin and for an
  // output pin without operand (a zeroed record).
  COperand* operand = nullptr;
  // The pin of a box position (null for the type name and the instance).
  CElement* pin = nullptr;
  // nIndex of a wired pin (its place among the element's parts); operand
  // records take the operand's own place.
  LONG index = -1;
  // Specifier and formal name of a wired pin.
  LONG specifier = zemMetaUndef;
  std::string formalName;
  // The element's kind or type name: carries the entered text always, its
  // texts are not written back.
  bool identifier = false;
  // No slot for the additional (symbolic) answer.
  bool noAdditional = false;
  // A box input pin wired to logic instead of carrying an operand.
  bool wired = false;
};

// The common engine of the operand-carrying kinds.
class CRecordChecker : public COperandChecker {
 public:
  using COperandChecker::COperandChecker;
  bool Check(COperand* operand, CheckErrorList* list, bool xmlPaste) override;

 protected:
  // The record positions, in record order.
  virtual std::vector<CheckSlot> Slots() = 0;
  // The operand whose owner gives the element data (objType, objID, objValid).
  virtual COperand* DataOperand(COperand* checked) = 0;
  // Appends the findings from the ids and codes the records hold after the
  // answer (in record order) and the element's id and verdict; by default
  // every record with a code, in record order.
  virtual void AppendErrors(const std::vector<CheckSlot>& slots, const std::vector<LONG>& ids,
                            const std::vector<LONG>& codes, LONG objId, LONG objValid, CheckErrorList& list);
  // Whether this identifier operand keeps objValid as its element code.
  virtual bool StoresElementCode(const CheckSlot&) const { return false; }
};

// LAD contact (and an FBD pin that carries an operand).
class CReadOperandChecker final : public CRecordChecker {
 public:
  using CRecordChecker::CRecordChecker;
  void CheckElement(CheckErrorList* list, bool xmlPaste) override;

 protected:
  std::vector<CheckSlot> Slots() override;
  COperand* DataOperand(COperand* checked) override;

 private:
  COperand* checked_ = nullptr;
};

// LAD target (coil): kind, first operand, second operand.
class CWriteOperandChecker final : public CRecordChecker {
 public:
  using CRecordChecker::CRecordChecker;
  void CheckElement(CheckErrorList* list, bool xmlPaste) override;
  void CheckIfClient(COperand* operand, CheckErrorList* list, bool xmlPaste) override;

 protected:
  std::vector<CheckSlot> Slots() override;
  COperand* DataOperand(COperand* checked) override;
};

// LAD comparison: comparator, first operand, second operand.
class CCompareChecker final : public CRecordChecker {
 public:
  using CRecordChecker::CRecordChecker;

 protected:
  std::vector<CheckSlot> Slots() override;
  COperand* DataOperand(COperand* checked) override;
  void AppendErrors(const std::vector<CheckSlot>& slots, const std::vector<LONG>& ids,
                    const std::vector<LONG>& codes, LONG objId, LONG objValid, CheckErrorList& list) override;
  bool StoresElementCode(const CheckSlot& slot) const override { return slot.identifier; }
};

// LAD edge: POS or NEG, the instance, the in-parameter.
class CEdgeChecker final : public CRecordChecker {
 public:
  using CRecordChecker::CRecordChecker;

 protected:
  std::vector<CheckSlot> Slots() override;
  COperand* DataOperand(COperand* checked) override;
  void AppendErrors(const std::vector<CheckSlot>& slots, const std::vector<LONG>& ids,
                    const std::vector<LONG>& codes, LONG objId, LONG objValid, CheckErrorList& list) override;
};

// LAD midline: kind, operand.
class CMidlineChecker final : public CRecordChecker {
 public:
  using CRecordChecker::CRecordChecker;

 protected:
  std::vector<CheckSlot> Slots() override;
  COperand* DataOperand(COperand* checked) override;
  void AppendErrors(const std::vector<CheckSlot>& slots, const std::vector<LONG>& ids,
                    const std::vector<LONG>& codes, LONG objId, LONG objValid, CheckErrorList& list) override;
};

// LAD negation: no records; the client judges the element alone.
class CNegationChecker final : public COperandChecker {
 public:
  using COperandChecker::COperandChecker;
  bool Check(COperand* operand, CheckErrorList* list, bool xmlPaste) override;
};

// The shared part of the LAD and FBD box checkers. A derived checker names
// the box's positions in Slots() (type name first, with identifier and
// noAdditional set; the instance when the box has one; one slot per input
// pin, wired pins with wired, index, specifier and formalName set; one slot
// per output pin) and changes the box's type for ChangeBoxType.
class CBoxOperandChecker : public CRecordChecker {
 public:
  using CRecordChecker::CRecordChecker;
  // As the base; afterwards a function box with a dynamic description takes
  // the type its entered type name names.
  void CheckIfClient(COperand* operand, CheckErrorList* list, bool xmlPaste) override;

 protected:
  // The type-name operand (the element data come from it).
  virtual COperand* TypeNameOperand() = 0;
  // Gives the box the element type `elementId` in place.
  virtual void ChangeBoxType(LONG elementId) = 0;
  // Whether the box's description is a dynamic one (by default: the box
  // is marked dynamic or its type's description is).
  virtual bool IsDynamicBox();
  COperand* DataOperand(COperand*) override { return TypeNameOperand(); }
  void AppendErrors(const std::vector<CheckSlot>& slots, const std::vector<LONG>& ids,
                    const std::vector<LONG>& codes, LONG objId, LONG objValid, CheckErrorList& list) override;
};

// The LAD function box.
class CKopBoxChecker final : public CBoxOperandChecker {
 public:
  using CBoxOperandChecker::CBoxOperandChecker;

 protected:
  std::vector<CheckSlot> Slots() override;
  COperand* TypeNameOperand() override;
  void ChangeBoxType(LONG elementId) override;
};

class CFupBoxImpl;

// The record positions of an FBD box, for its checker's Slots(): the type
// name, the instance when the box has one, each input pin (a pin fed by
// another box or carrying no operand is a wired pin), each output pin.
std::vector<CheckSlot> FupBoxCheckSlots(CFupBoxImpl* box);

// The checker a LAD element of that base type owns (contact, target,
// comparison, edge, midline, negation, box); null for the others.
std::unique_ptr<COperandChecker> MakeKopOperandChecker(CElement* element);

// The place of an operand among the parts of its element (nIndex of its
// record); -1 without owner.
LONG OperandIndexInOwner(const COperand* operand);

}  // namespace zem
