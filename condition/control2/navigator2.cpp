/*
 * Answers the shared navigator's questions about neighbours and operands for the earlier condition
 * interfaces, by querying each element for the interface of its kind. In FBD a box or assignment
 * lists its input pins, a pin leads on to its box and back to whatever feeds it, and the left,
 * right, sibling and home moves are put together from these links. Nothing is kept between calls,
 * so each move reads the links as they are at that moment, and null means that there is nothing to
 * go to.
 */
#include "condition/control2/navigator2.h"

#include <vector>

#include "condition/control2/layout/element_access2.h"

namespace pellegacy {

using pel2::ICondAssign;
using pel2::ICondContact;
using pel2::ICondElement;
using pel2::ICondFupConnect;
using pel2::ICondFupNavigator;
using pel2::ICondInputs;
using pel2::ICondKopNavigator;
using pel2::ICondOperandList;
using pel2::Part;
using pel2::Query;
using tk::com::ComPtr;
using tk::com::IsSameObject;

namespace {

// The inputs of an FBD box or assignment, in order.
std::vector<ComPtr<IUnknown>> Nav2Inputs(IUnknown* box) {
  std::vector<ComPtr<IUnknown>> inputs;
  ComPtr<ICondFupNavigator> navigator = Query<ICondFupNavigator>(box);
  ComPtr<ICondInputs> list;
  LONG count = 0;
  if (!navigator || FAILED(navigator->get_Inputs(&list)) || !list || FAILED(list->get_Count(&count)))
    return inputs;
  // The list counts from 1. An item that cannot be read keeps its place as null, so that positions
  // in the vector still match positions at the box, which FbdSibling steps by.
  for (LONG i = 1; i <= count; ++i) {
    ComPtr<ICondElement> input;
    inputs.push_back(SUCCEEDED(list->get_Item(i, &input)) ? ComPtr<IUnknown>(input.Get()) : nullptr);
  }
  return inputs;
}

bool Nav2Connected(IUnknown* input) {
  return pel2::ReadBool(Query<ICondFupConnect>(input).Get(), &ICondFupConnect::get_IsConnected);
}

// For links whose getter gives an interface of its own instead of an element; AsElement turns the
// result into the element the moves work with. Null when e lacks the interface, the getter fails
// or the link is empty.
template <class I, class Out>
ComPtr<IUnknown> Nav2Linked(IUnknown* e, HRESULT (I::*get)(Out**)) {
  ComPtr<I> face = Query<I>(e);
  ComPtr<Out> out;
  if (!face || FAILED(((*face).*get)(&out)) || !out) return nullptr;
  return pel2::AsElement(out.Get());
}

}  // namespace

CNavigator2::CNavigator2(pel::INavigatorHost& host)
    : CNavigator(host, pel2::CElementAccess2::Instance(),
                 pel::LadNavRules{.coil = pel2::zemKOPTargetElement,
                                  .rangeAnswersStop = false,
                                  .rangeRunOutIsNone = false,
                                  .endOnCoilIsNone = false,
                                  .noVerticalFromCoil = true}) {}

ComPtr<IUnknown> CNavigator2::LadOperandOf(IUnknown* e) {
  switch (TypeOf(e)) {
    case pel2::zemOperandElement:
      return ComPtr<IUnknown>(e);
    case pel2::zemKOPContactElement:
    case pel2::zemKOPNegContactElement:
      return Part(e, &ICondContact::get_ContactOperand);
    // A comparator has two operands; its first input stands for it here and in FBD.
    case pel2::zemKOPCompareElement:
      return Part(e, &ICondOperandList::get_FirstInput);
    case pel2::zemKOPTargetElement:
      return Part(e, &ICondAssign::get_TargetOperand);
    default:
      return nullptr;
  }
}

bool CNavigator2::LadClimbs(IUnknown* e) { return static_cast<bool>(Query<ICondKopNavigator>(e)); }

ComPtr<IUnknown> CNavigator2::FbdOperandOf(IUnknown* e) {
  switch (TypeOf(e)) {
    case pel2::zemOperandElement:
      return ComPtr<IUnknown>(e);
    case pel2::zemFUPAssignElement:
      return Part(e, &ICondAssign::get_TargetOperand);
    case pel2::zemFUPCompareElement:
      return Part(e, &ICondOperandList::get_FirstInput);
    case pel2::zemFUPConnectElement:
    case pel2::zemFUPNegConnectElement:
      return Part(e, &ICondFupConnect::get_InputOperand);
    default:
      return nullptr;
  }
}

bool CNavigator2::IsFbdPin(IUnknown* e) {
  const LONG type = TypeOf(e);
  return type == pel2::zemFUPConnectElement || type == pel2::zemFUPNegConnectElement;
}

ComPtr<IUnknown> CNavigator2::FbdLeadsTo(IUnknown* pin) {
  return Nav2Linked(pin, &ICondFupConnect::get_ConnectsTo);
}

ComPtr<IUnknown> CNavigator2::FbdOutput(IUnknown* box) {
  return Part(box, &ICondFupNavigator::get_OutputElement);
}

// A pin goes left only when connected; an open pin ends the way. A box or assignment goes to its
// first input.
ComPtr<IUnknown> CNavigator2::FbdLeft(IUnknown* e) {
  const LONG type = TypeOf(e);
  if (type == pel2::zemOperandElement || type == pel2::zemFUPCompareElement) return nullptr;
  if (IsFbdPin(e)) return Nav2Connected(e) ? Nav2Linked(e, &ICondFupConnect::get_ConnectedFrom) : nullptr;
  const std::vector<ComPtr<IUnknown>> inputs = Nav2Inputs(e);
  return inputs.empty() ? nullptr : inputs.front();
}

ComPtr<IUnknown> CNavigator2::FbdRight(IUnknown* e) {
  const LONG type = TypeOf(e);
  if (type == pel2::zemOperandElement || type == pel2::zemFUPAssignElement) return nullptr;
  return IsFbdPin(e) ? FbdLeadsTo(e) : FbdOutput(e);
}

ComPtr<IUnknown> CNavigator2::FbdSibling(IUnknown* e, int step) {
  if (!IsFbdPin(e)) return nullptr;
  ComPtr<IUnknown> box = FbdLeadsTo(e);
  const std::vector<ComPtr<IUnknown>> inputs = Nav2Inputs(box.Get());
  // Compared as COM objects, since two interface pointers to one object can differ. The sum is
  // signed so that step -1 from index 0 gives -1 and not a huge number. With three inputs, step 1
  // from index 1 gives 2, and from index 2 gives 3, which is null.
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (!IsSameObject(inputs[i].Get(), e)) continue;
    const std::ptrdiff_t next = static_cast<std::ptrdiff_t>(i) + step;
    return next >= 0 && next < static_cast<std::ptrdiff_t>(inputs.size())
               ? inputs[static_cast<std::size_t>(next)]
               : nullptr;
  }
  return nullptr;
}

// Walks left along the first inputs and answers the operand of the last element reached. From an
// assignment fed by a box the way is first pin, box, the box's first pin; if that pin is open the
// walk ends and its input operand is the answer. kWalkLimit ends the walk when links run in a
// circle.
ComPtr<IUnknown> CNavigator2::FbdHome(IUnknown* e) {
  ComPtr<IUnknown> c(e);
  for (int i = 0; c && i < kWalkLimit; ++i) {
    const LONG type = TypeOf(c.Get());
    if (type <= pel2::zemUndefinedElement || type == pel2::zemFUPCompareElement) break;
    ComPtr<IUnknown> next;
    if (IsFbdPin(c.Get())) {
      if (!Nav2Connected(c.Get())) break;
      next = Nav2Linked(c.Get(), &ICondFupConnect::get_ConnectedFrom);
    } else if (Query<ICondFupNavigator>(c.Get())) {
      const std::vector<ComPtr<IUnknown>> inputs = Nav2Inputs(c.Get());
      if (!inputs.empty()) next = inputs.front();
    } else if (type == pel2::zemOperandElement) {
      // An operand starts at its owner. When that is a pin, the walk moves on to the box, so that
      // home from the second input still reaches the first.
      next = Access().OwnerOf(c.Get());
      for (int k = 0; next && IsFbdPin(next.Get()) && k < kWalkLimit; ++k) next = FbdLeadsTo(next.Get());
    }
    if (!next) break;
    c = next;
  }
  return c ? FbdOperandOf(c.Get()) : nullptr;
}

}  // namespace pellegacy
