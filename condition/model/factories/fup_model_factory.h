// The FBD model factory: turns the parser's AND/OR/XOR structure into a
// tree of FBD boxes under an assignment. Operands become input pins, boxes
// feed the pins of the boxes above them, and negation toggles a pin's kind.
//
// Flattening: with the condition's FBD factory switch on, boxes of the same
// kind nested in one another become one box with all inputs. With the
// switch off, the first box built inside a parenthesis scope of the parser
// is always a new box; later boxes of the same kind in that scope extend it.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

#include "condition/model/elements/element.h"
#include "condition/model/factories/model_factory.h"

namespace zem {

class CFupBoxImpl;
class CFupConnect;
class COperand;

class CFupModelFactory final : public CModelFactory {
 public:
  explicit CFupModelFactory(CCondition* condition);

  // The network as built; null after an operand "#1#" (FBD has no open
  // branches).
  CElement* FinishNetwork(CElement* content) override;
  CElement* AttachTarget(CElement* target, CElement* network) override;
  CElement* CreateTarget(std::string_view operatorName, LONG id, CElement* first, CElement* second,
                         bool empty) override;
  CElement* CreateAnd(CElement* a, CElement* b) override;
  CElement* CreateXor(CElement* a, CElement* b) override;
  CElement* CreateOr(CElement* a, CElement* b) override;
  CElement* CreateNegContact(CElement* operand) override;
  CElement* CreateContact(CElement* operand) override;
  CElement* PassThrough(CElement* element) override { return element; }
  CElement* CreateNot(CElement* x) override;
  CElement* GroupOperand(CElement* x) override;
  CElement* CreateCompare(std::string_view operatorName, LONG id, CElement* first, CElement* second) override;
  CElement* CreateBox(std::string_view boxName, LONG id, std::string_view instanceText, LONG instanceId,
                      ParameterList* parameters) override;
  CElement* CreateEdge(std::string_view operatorName, LONG id, CElement* first, CElement* second) override;
  CElement* CreateMidline(std::string_view operatorName, LONG id, CElement* operand) override;
  CElement* CreateOperand(std::string_view text, LONG id) override;
  void BeginScope() override { scopes_.push_back(1); }
  void EndScope() override {
    if (!scopes_.empty()) scopes_.pop_back();
  }
  void Reset() override;

  bool PlaceholderSeen() const { return placeholderSeen_; }
  size_t ScopeDepth() const { return scopes_.size(); }

 private:
  bool Usable(const CElement* e) const { return e && IsCreated(e) && !e->IsDeleted(); }
  // `x` as an input pin: a pin itself, else a new pin that holds the
  // operand or is fed by the box.
  CFupConnect* AsInput(CElement* x);
  // A new box of that base type, its pins built for `concreteType` with
  // `inputs` inputs for the AND family; null when that fails.
  CFupBoxImpl* NewBox(LONG baseType, LONG concreteType, LONG inputs = 2);
  CElement* MakeBox(LONG type, CElement* a, CElement* b);
  CElement* MakePin(LONG type, CElement* operand);
  // `pin` joins `box`'s inputs (front or back) and takes its description.
  void AddInput(CFupBoxImpl* box, CFupConnect* pin, bool front);
  // Puts `x` (a box or a pin) at the input `pin` of a box built here; the
  // pin given as `x` leaves the network.
  bool ConnectInputToElement(CFupConnect* pin, CElement* x);
  // Replaces the pin `pin` of a box built here by `x` (as its input).
  bool ReplaceInput(CFupBoxImpl* box, LONG index, CElement* x);
  // The box's instance operand takes the text and id of the parser's
  // operand `given`, which leaves the network.
  void TakeInstance(CFupBoxImpl* box, COperand* given);
  void SetOperatorText(CFupBoxImpl* box, std::string_view text, LONG id);
  CElement* Fail(CElement* element);
  bool BindFupBoxParameters(CFupBoxImpl* box, ParameterList* parameters, CElement** firstInput, bool dynamic,
                            LONG concreteType);

  std::int32_t placeholderSeen_ = 0;
  std::deque<std::uint8_t> scopes_;
};

}  // namespace zem
