// The LAD model factory: turns the parser's AND/OR structure into the rows
// and columns of a LAD network, builds contacts, comparators, edges,
// midlines, negations, targets and boxes (binding a box's parameters to its
// pins), and finishes a network with its start element, converting an open
// branch written as "#1#" into an open-branch element.
//
// Series: the right end of the left chain's row gets the right chain.
// Parallel: every branch begins with an open element in one open column and
// ends with a close element in one close column; an OR whose left operand
// already begins with a parallel structure extends that structure's open
// column, so structures nest only through series.
#pragma once

#include <string_view>
#include <vector>

#include "condition/model/elements/open_branch_expert.h"
#include "condition/model/factories/model_factory.h"

namespace zem {

class CKopBox;
class COperand;
class CSimpleObject;

class CKopModelFactory final : public CModelFactory, public COpenBranchExpert {
 public:
  explicit CKopModelFactory(CCondition* condition);

  CElement* FinishNetwork(CElement* content) override;
  CElement* AttachTarget(CElement* target, CElement* network) override;
  CElement* CreateTarget(std::string_view operatorName, LONG id, CElement* first, CElement* second,
                         bool empty) override;
  CElement* CreateAnd(CElement* a, CElement* b) override;
  // LAD has no XOR: always null.
  CElement* CreateXor(CElement* a, CElement* b) override;
  CElement* CreateOr(CElement* a, CElement* b) override;
  CElement* CreateNegContact(CElement* operand) override;
  CElement* CreateContact(CElement* operand) override;
  CElement* PassThrough(CElement* element) override { return element; }
  CElement* CreateNot(CElement* chain) override;
  CElement* GroupOperand(CElement* element) override { return element; }
  CElement* CreateCompare(std::string_view operatorName, LONG id, CElement* first, CElement* second) override;
  CElement* CreateBox(std::string_view boxName, LONG id, std::string_view instanceText, LONG instanceId,
                      ParameterList* parameters) override;
  CElement* CreateEdge(std::string_view operatorName, LONG id, CElement* first, CElement* second) override;
  CElement* CreateMidline(std::string_view operatorName, LONG id, CElement* operand) override;
  CElement* CreateOperand(std::string_view text, LONG id) override;
  void Reset() override;

  // Binds the parser's parameter records to the box's pins: the line input
  // first (its element is handed out as the network that feeds the box),
  // then the line output, every input pin and every output pin by name
  // (letter case does not matter; a name may be given in the other
  // mnemonic language). A dynamic box takes its first record as its line
  // input and ignores the rest. False when a record or a pin is left over
  // or a record does not fit its pin; the list is freed on success.
  bool BindKopBoxParameters(CKopBox* box, ParameterList* parameters, CElement** firstInput, bool dynamic,
                            LONG concreteType);

  // The "#1#" marks the last FinishNetwork found (valid until the next
  // call; the marks themselves are deleted by then).
  size_t OpenBranchMarkCount() const { return openBranchMarks_.size(); }

 private:
  // An element argument the factory made in this parse and did not delete.
  bool Usable(const CElement* e) const { return e && !e->IsDeleted() && IsCreated(e); }
  // An operand argument of this parse, or null.
  COperand* UsableOperand(CElement* e) const;
  // A new element of `baseType`, built from `concreteType`'s parameters;
  // null when that fails.
  CSimpleObject* NewSimple(LONG baseType, LONG concreteType);
  CElement* NewStructural(LONG baseType);
  // A comparator, edge or midline of the type `operatorName` names (the
  // base type itself for an unknown name) with that operator text and id.
  CSimpleObject* NewOperatorElement(LONG baseType, std::string_view operatorName, LONG id);
  // `role` (an operand of an element made here) takes the text and id of
  // the parser's operand `given`, which leaves the network.
  void TakeOperand(COperand* role, COperand* given);
  // Gives up an element made for an operation that failed.
  CElement* Fail(CElement* element);
  CElement* CreateContactOfType(LONG type, CElement* operand);
  // The element of the close that ends a branch row behind `last` (the
  // last element of the row): `last` itself when it is a close, else a new
  // close behind it.
  CElement* CloseBehind(CElement* last);
  CElement* OpenInFront(CElement* first);
  // Collects the "#1#" contacts of the network from `start`; false when
  // the walk does not end.
  bool CollectMarks(CElement* start);

  std::vector<CElement*> openBranchMarks_;
};

}  // namespace zem
