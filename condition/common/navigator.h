// Keyboard navigation over a condition: for the element that has the focus,
// which element a key leads to. The navigator only computes targets; the
// control's key handling selects them. The moves that both interface
// families share (the LAD row and series walks, the vertical moves through
// closes and the drawing, the FBD walk to the network's end and the operand
// order) live here; a family supplies its element reads and the rules that
// are its own.
#pragma once

#include <cstddef>
#include <vector>

#include "condition/common/element_access.h"
#include "condition/common/graphic.h"
#include "condition/common/key_navigator.h"
#include "platform/com/com_ptr.h"

namespace pel {

// What a navigator asks of its control.
class INavigatorHost {
 public:
  virtual ~INavigatorHost() = default;
  // The drawing on screen, or null.
  virtual CGraphic* NavigationGraphic() = 0;
  // Whether the condition is drawn as FBD (else LAD).
  virtual bool IsFbdCondition() = 0;
  // The editable operands in the order the drawing registered them.
  virtual const std::vector<tk::com::ComPtr<IUnknown>>& RegisteredOperands() = 0;
};

// Where the families' shared LAD moves differ.
struct LadNavRules {
  LONG coil = 0;  // the family's type of a coil
  // A series walk that stops at once answers the element it stopped at
  // (an open, close, start or coil); otherwise the element it started from.
  bool rangeAnswersStop = true;
  // A series walk that runs out of elements answers none.
  bool rangeRunOutIsNone = true;
  // End on a coil answers none; otherwise the coil.
  bool endOnCoilIsNone = true;
  // Up and Down on a coil answer none.
  bool noVerticalFromCoil = false;
};

class CNavigator : public IKeyNavigator {
 public:
  CNavigator(INavigatorHost& host, const IElementAccess& access, LadNavRules rules);
  CNavigator(const CNavigator&) = delete;
  CNavigator& operator=(const CNavigator&) = delete;

  // Every move answers null for a null element and where it has no target.
  Target EditableOperand(IUnknown* e) override;
  // For an operand its owner element, else null.
  Target Owner(IUnknown* e) override;
  Target LeftOf(IUnknown* e) override;
  Target RightOf(IUnknown* e) override;
  Target Above(IUnknown* e) override;
  Target Below(IUnknown* e) override;
  Target HomeTarget(IUnknown* e) override;
  Target EndTarget(IUnknown* e) override;
  Target RangeStart(IUnknown* e) override;
  Target RangeEnd(IUnknown* e) override;

  // The operand order: the registered operands, in FBD in reverse.
  std::vector<IUnknown*> OperandOrder();
  // The entry after e; the first one after the last or when e is not in
  // the order. Null for an empty order or a null e.
  Target NextOperand(IUnknown* e) override;
  Target PreviousOperand(IUnknown* e) override;
  // The next entry after e (cyclic, up to e) whose text is not correct;
  // with e null or not in the order the whole order from the first entry.
  Target NextIncorrectOperand(IUnknown* e) override;

 protected:
  const IElementAccess& Access() const { return access_; }
  LONG TypeOf(IUnknown* e) const { return access_.TypeOf(e); }
  bool IsFbd() { return host_.IsFbdCondition(); }
  // The element of the nearest figure drawn above (below) e's figure that
  // does not show an operand; null without drawing or figure.
  tk::com::ComPtr<IUnknown> DrawnNeighbour(IUnknown* e, bool up);

  // ---- LAD: shared rules a family may extend
  virtual tk::com::ComPtr<IUnknown> LadOperandOf(IUnknown* e) = 0;
  // The neighbour; an open-branch column point without an upper link is
  // passed over.
  virtual tk::com::ComPtr<IUnknown> LadLeft(IUnknown* e);
  virtual tk::com::ComPtr<IUnknown> LadRight(IUnknown* e);
  // The first close on the chain of up (down) links, or else the element
  // drawn above (below); an open-branch point always goes by the drawing.
  virtual tk::com::ComPtr<IUnknown> LadUp(IUnknown* e);
  virtual tk::com::ComPtr<IUnknown> LadDown(IUnknown* e);
  // The element the row and series walks start from for e.
  virtual tk::com::ComPtr<IUnknown> LadAnchor(IUnknown* e) { return tk::com::ComPtr<IUnknown>(e); }
  // Whether the row walks climb to the topmost row from e.
  virtual bool LadClimbs(IUnknown*) { return true; }

  // ---- FBD: the family's rules
  virtual tk::com::ComPtr<IUnknown> FbdOperandOf(IUnknown* e) = 0;
  virtual tk::com::ComPtr<IUnknown> FbdLeft(IUnknown* e) = 0;
  virtual tk::com::ComPtr<IUnknown> FbdRight(IUnknown* e) = 0;
  virtual tk::com::ComPtr<IUnknown> FbdUp(IUnknown* e) = 0;
  virtual tk::com::ComPtr<IUnknown> FbdDown(IUnknown* e) = 0;
  virtual tk::com::ComPtr<IUnknown> FbdHome(IUnknown* e) = 0;
  // Whether e is an input pin, the box a pin leads into, and a box's
  // output (the pin of the box it feeds); null when there is none.
  virtual bool IsFbdPin(IUnknown* e) = 0;
  virtual tk::com::ComPtr<IUnknown> FbdLeadsTo(IUnknown* pin) = 0;
  virtual tk::com::ComPtr<IUnknown> FbdOutput(IUnknown* box) = 0;

  // Walks stop after this many steps (a network that links in a circle).
  static constexpr int kWalkLimit = 4096;

 private:
  tk::com::ComPtr<IUnknown> LadStep(IUnknown* e, LadLink link);
  tk::com::ComPtr<IUnknown> LadRowStep(IUnknown* e, bool right);
  tk::com::ComPtr<IUnknown> LadVertical(IUnknown* e, bool up);
  tk::com::ComPtr<IUnknown> LadTopmost(IUnknown* e);
  tk::com::ComPtr<IUnknown> LadRange(IUnknown* e, bool toEnd);
  tk::com::ComPtr<IUnknown> FbdEnd(IUnknown* e);

  INavigatorHost& host_;
  const IElementAccess& access_;
  LadNavRules rules_;
};

}  // namespace pel
