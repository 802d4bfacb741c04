/*
 * Finds the element to the left, right, above or below a given one in ladder and function block
 * networks, and the operand that stands for an element. The ladder steps deal with the pins of
 * boxes and comparators themselves and leave much of the remaining walk to the base class
 * CNavigator. The function block steps follow pin connections and pass through chains of targets;
 * up and down fall back on DrawnNeighbour. Helpers at the top turn COM failures into null, -1,
 * false or an empty list, so the steps can be chained without checking each call. The loops that
 * follow connections stop after kWalkLimit rounds.
 */
#include "condition/control3/navigator3.h"

#include <vector>

#include "condition/model/include/zem_interfaces.h"

namespace pelctl {

using tk::com::ComPtr;
using tk::com::IsSameObject;

namespace {

using Elements3 = std::vector<ComPtr<IUnknown>>;

// The same instance goes to the base class in the constructor, so the steps here and those
// inherited ask about elements through one object.
const pel::IElementAccess& Nav3Access() { return pel::CElementAccess3::Instance(); }

template <class I>
ComPtr<I> Nav3Query(IUnknown* p) {
  ComPtr<I> out;
  // A null pointer, a missing interface and a failed query all end as an empty pointer, so callers
  // test the result alone.
  if (!p || FAILED(p->QueryInterface(I::iid, out.PutVoid()))) out.Reset();
  return out;
}

ComPtr<IUnknown> Nav3Element(IUnknown* any) { return any ? Nav3Access().ElementOf(any) : nullptr; }

// Null answers -1, which lets callers pass the result of an earlier lookup straight in.
LONG Nav3Type(IUnknown* e) { return e ? Nav3Access().TypeOf(e) : -1; }

// The finer type next to Nav3Type: it tells an empty target from other targets. An element without
// IConditionElement, or one whose call fails, answers -1.
LONG Nav3ConcreteType(IUnknown* e) {
  ComPtr<IConditionElement> element = Nav3Query<IConditionElement>(e);
  LONG type = -1;
  if (!element || FAILED(element->get_ConcreteType(&type))) return -1;
  return type;
}

// The element answered by a getter of interface I of e.
template <class I, class Out>
ComPtr<IUnknown> Nav3Part(IUnknown* e, HRESULT (I::*get)(Out**)) {
  ComPtr<I> face = Nav3Query<I>(e);
  ComPtr<Out> out;
  if (!face || FAILED(((*face).*get)(&out)) || !out) return nullptr;
  // The getter hands out a specific interface; going through Nav3Element gives the element itself,
  // which is what the other helpers expect.
  return Nav3Element(out.Get());
}

// A 1-based position of e in the list; 0 when it is not there.
std::size_t Nav3IndexOf(const Elements3& list, IUnknown* e) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (IsSameObject(list[i].Get(), e)) return i + 1;
  return 0;
}

ComPtr<IUnknown> Nav3Item(const Elements3& list, std::size_t index) {
  // Positions count from 1 as in Nav3IndexOf, so 0 (not found) and anything past the end give
  // null. Asking for item 1 of an empty list is therefore allowed.
  return index >= 1 && index <= list.size() ? list[index - 1] : nullptr;
}

// The pins of a box as its list getter gives them.
template <class Box, class List, class Pin>
Elements3 Nav3Pins(IUnknown* box, HRESULT (Box::*get)(List**)) {
  Elements3 pins;
  ComPtr<Box> b = Nav3Query<Box>(box);
  ComPtr<List> list;
  LONG count = 0;
  if (!b || FAILED(((*b).*get)(&list)) || !list || FAILED(list->get_Count(&count))) return pins;
  for (LONG i = 1; i <= count; ++i) {
    ComPtr<Pin> pin;
    // A pin that cannot be read keeps its place as a null entry. Dropping it would shift the later
    // pins and break the arithmetic on positions, so users of the list must expect null entries.
    pins.push_back(SUCCEEDED(list->get_Item(i, &pin)) && pin ? Nav3Element(pin.Get()) : nullptr);
  }
  return pins;
}

// The pins of a LAD box.
Elements3 Nav3KopPins(IUnknown* box, bool outputs) {
  return Nav3Pins<IKopBox, IKopConnections, IKopConnect>(
      box, outputs ? &IKopBox::get_Outputs : &IKopBox::get_Inputs);
}

// The pins of an FBD box or target.
Elements3 Nav3FupPins(IUnknown* box, bool outputs) {
  return Nav3Pins<IFupNavigator, IFupConnections, IFupConnect>(
      box, outputs ? &IFupNavigator::get_Outputs : &IFupNavigator::get_Inputs);
}

ComPtr<IUnknown> Nav3FirstInput(IUnknown* box) {
  Elements3 inputs = Nav3FupPins(box, false);
  return inputs.empty() ? nullptr : inputs.front();
}

bool Nav3FupConnected(IUnknown* pin) {
  ComPtr<IFupConnect> c = Nav3Query<IFupConnect>(pin);
  VARIANT_BOOL connected = VARIANT_FALSE;
  // Anything that is not a readable pin counts as not connected, null included.
  return c && SUCCEEDED(c->get_IsConnected(&connected)) && connected != VARIANT_FALSE;
}

ComPtr<IUnknown> Nav3From(IUnknown* pin) { return Nav3Part(pin, &IFupConnect::get_ConnectsFrom); }
ComPtr<IUnknown> Nav3To(IUnknown* pin) { return Nav3Part(pin, &IFupConnect::get_ConnectsTo); }
bool Nav3IsTarget(IUnknown* e) { return Nav3Type(e) == zemTargetElement; }
// The owner of a LAD pin (the box or comparator it belongs to).
ComPtr<IUnknown> Nav3PinOwner(IUnknown* pin) { return Nav3Part(pin, &IKopConnect::get_Right); }

}  // namespace

CNavigator3::CNavigator3(pel::INavigatorHost& host)
    : CNavigator(host, Nav3Access(),
                 pel::LadNavRules{.coil = zemTargetElement,
                                  .rangeAnswersStop = true,
                                  .rangeRunOutIsNone = true,
                                  .endOnCoilIsNone = true,
                                  .noVerticalFromCoil = false}) {}

// ---- LAD ----------------------------------------------------------------------------

ComPtr<IUnknown> CNavigator3::LadOperandOf(IUnknown* e) {
  switch (Nav3Type(e)) {
    case zemOperandElement:
      return ComPtr<IUnknown>(e);
    case zemKOPContactElement:
    case zemKOPNegContactElement:
    case zemKOPEdgeElementPos:
    case zemTargetElement:
    case zemMidlineElement:
      // The order is the priority: the first operand, then the instance, then the operator, and
      // the first one present wins.
      for (auto get :
           {&ISimpleObject::get_Operand1, &ISimpleObject::get_Instance, &ISimpleObject::get_Operator})
        if (ComPtr<IUnknown> operand = Nav3Part(e, get)) return operand;
      return nullptr;
    case zemKOPCompareElement:
      return Nav3Part(e, &ISimpleObject::get_Operand1);
    case zemFunctionElement: {
      for (const ComPtr<IUnknown>& pin : Nav3KopPins(e, false)) {
        ComPtr<IKopConnect> c = Nav3Query<IKopConnect>(pin.Get());
        // Starts as true, and a failed read is skipped as well, so that only a pin that surely is
        // not connected is asked for its operand.
        VARIANT_BOOL connected = VARIANT_TRUE;
        if (!c || FAILED(c->get_IsConnected(&connected)) || connected != VARIANT_FALSE) continue;
        if (ComPtr<IUnknown> operand = Nav3Part(pin.Get(), &IKopConnect::get_Operand)) return operand;
        // Only the first open input counts. If it has no operand, later open inputs are not tried
        // and the box answers with its operator.
        break;
      }
      return Nav3Part(e, &IKopBox::get_Operator);
    }
    case zemKOPConnectElement:
      return Nav3Part(e, &IKopConnect::get_Operand);
    default:
      return nullptr;
  }
}

ComPtr<IUnknown> CNavigator3::LadLeft(IUnknown* e) {
  if (Nav3Access().Neighbour(e, pel::LadLink::left)) return CNavigator::LadLeft(e);
  // From a box's pin without a left link to the box's first input.
  if (Nav3Type(e) != zemKOPConnectElement) return nullptr;
  ComPtr<IUnknown> box = Nav3PinOwner(e);
  if (Nav3Type(box.Get()) != zemFunctionElement) return nullptr;
  return Nav3Item(Nav3KopPins(box.Get(), false), 1);
}

ComPtr<IUnknown> CNavigator3::LadRight(IUnknown* e) {
  if (Nav3Type(e) != zemKOPConnectElement) return CNavigator::LadRight(e);
  ComPtr<IUnknown> owner = Nav3PinOwner(e);
  // Any pin of a box, input or output, leads to the box's first output; null if there is none. A
  // pin of another owner leads to the owner itself.
  if (Nav3Type(owner.Get()) == zemFunctionElement) return Nav3Item(Nav3KopPins(owner.Get(), true), 1);
  return owner;
}

ComPtr<IUnknown> CNavigator3::LadUp(IUnknown* e) {
  if (Nav3Type(e) != zemKOPConnectElement) return CNavigator::LadUp(e);
  ComPtr<IUnknown> owner = Nav3PinOwner(e);
  if (Nav3Type(owner.Get()) == zemFunctionElement) {
    const Elements3 inputs = Nav3KopPins(owner.Get(), false);
    // The index counts from 1 and the vector from 0, so the pin above sits at i - 2: for the third
    // input i is 3 and inputs[1] is the second. The first input leads to the box.
    if (const std::size_t i = Nav3IndexOf(inputs, e)) return i == 1 ? owner : inputs[i - 2];
    const Elements3 outputs = Nav3KopPins(owner.Get(), true);
    const std::size_t o = Nav3IndexOf(outputs, e);
    // Reached when the pin is not among the inputs. The first output, and a pin found in neither
    // list, lead to the box.
    return o > 1 ? outputs[o - 2] : owner;
  }
  if (Nav3Query<ISimpleObject>(owner.Get())) {
    ComPtr<IUnknown> second = Nav3Part(owner.Get(), &ISimpleObject::get_Connect2);
    // With a single pin there is no step up. With two, the second leads to the first and the first
    // to the owner.
    if (!second) return nullptr;
    return IsSameObject(second.Get(), e) ? Nav3Part(owner.Get(), &ISimpleObject::get_Connect1) : owner;
  }
  return CNavigator::LadUp(e);
}

ComPtr<IUnknown> CNavigator3::LadDown(IUnknown* e) {
  if (Nav3Type(e) == zemKOPConnectElement) {
    ComPtr<IUnknown> owner = Nav3PinOwner(e);
    if (Nav3Type(owner.Get()) == zemFunctionElement) {
      const Elements3 inputs = Nav3KopPins(owner.Get(), false);
      if (const std::size_t i = Nav3IndexOf(inputs, e)) {
        // Counted from 1, i is already the vector index of the next pin. The last input does not
        // go on to the outputs but falls through to the steps below.
        if (i < inputs.size()) return inputs[i];
      } else {
        const Elements3 outputs = Nav3KopPins(owner.Get(), true);
        const std::size_t o = Nav3IndexOf(outputs, e);
        if (o >= 1 && o < outputs.size()) return outputs[o];
      }
    } else if (Nav3Query<ISimpleObject>(owner.Get())) {
      ComPtr<IUnknown> first = Nav3Part(owner.Get(), &ISimpleObject::get_Connect1);
      ComPtr<IUnknown> second = Nav3Part(owner.Get(), &ISimpleObject::get_Connect2);
      if (second && IsSameObject(first.Get(), e)) return second;
    }
  }
  // Into an element's pins: a box's first input, a comparator's first pin.
  if (Nav3Type(e) == zemFunctionElement) {
    if (ComPtr<IUnknown> first = Nav3Item(Nav3KopPins(e, false), 1)) return first;
  }
  // Null for an element without such a pin, which then takes the base class's step.
  if (ComPtr<IUnknown> first = Nav3Part(e, &ISimpleObject::get_Connect1)) return first;
  return CNavigator::LadDown(e);
}

ComPtr<IUnknown> CNavigator3::LadAnchor(IUnknown* e) {
  if (Nav3Type(e) == zemKOPConnectElement) return Nav3PinOwner(e);
  return ComPtr<IUnknown>(e);
}

// ---- FBD ----------------------------------------------------------------------------

bool CNavigator3::IsFbdPin(IUnknown* e) { return static_cast<bool>(Nav3Query<IFupConnect>(e)); }

ComPtr<IUnknown> CNavigator3::FbdLeadsTo(IUnknown* pin) { return Nav3To(pin); }

ComPtr<IUnknown> CNavigator3::FbdOutput(IUnknown* box) { return Nav3Part(box, &IFupNavigator::get_Output); }

ComPtr<IUnknown> CNavigator3::FbdOperandOf(IUnknown* e) {
  if (IsFbdPin(e)) return Nav3Part(e, &IFupConnect::get_Operand);
  switch (Nav3Type(e)) {
    case zemOperandElement:
      return ComPtr<IUnknown>(e);
    case zemFUPAndElement:
    case zemFUPEdgeElementPos:
    case zemFUPCompareElement:
    case zemTargetElement:
    case zemFunctionElement:
    case zemMidlineElement: {
      const LONG concrete = Nav3ConcreteType(e);
      // A function box skips its inputs and instance and answers with its operator.
      if (concrete != zemFunctionElement) {
        for (const ComPtr<IUnknown>& pin : Nav3FupPins(e, false)) {
          if (Nav3FupConnected(pin.Get())) continue;
          // An empty target with an open input has no operand to offer, so neither the pin's
          // operand nor the instance or operator is tried.
          if (concrete == zemTargetElementEMPTY) return nullptr;
          if (ComPtr<IUnknown> operand = Nav3Part(pin.Get(), &IFupConnect::get_Operand)) return operand;
          break;
        }
        if (ComPtr<IUnknown> instance = Nav3Part(e, &IFupBox::get_Instance)) return instance;
      }
      return Nav3Part(e, &IFupBox::get_Operator);
    }
    default:
      return nullptr;
  }
}

ComPtr<IUnknown> CNavigator3::FbdLeft(IUnknown* e) {
  if (Nav3Type(e) == zemOperandElement) return nullptr;
  if (IsFbdPin(e)) {
    if (!Nav3FupConnected(e)) return nullptr;
    ComPtr<IUnknown> source = Nav3From(e);
    if (!Nav3IsTarget(source.Get())) return source;
    // Through intermediate assignments to the pin that feeds them.
    ComPtr<IUnknown> pin;
    // Each round takes the first input of the target and then what feeds it. With box A feeding
    // target T1, T1 feeding T2 and T2 feeding this pin, the rounds visit T2's input, then T1's,
    // and stop at A; the answer is T1's input.
    for (int i = 0; Nav3IsTarget(source.Get()) && i < kWalkLimit; ++i) {
      pin = Nav3FirstInput(source.Get());
      source = Nav3From(pin.Get());
    }
    return pin;
  }
  if (Nav3IsTarget(e)) {
    // A target with an output steps to that output first; only one without it walks back along its
    // inputs.
    if (ComPtr<IUnknown> output = FbdOutput(e)) return output;
    ComPtr<IUnknown> x(e);
    ComPtr<IUnknown> pin;
    for (int i = 0; Nav3IsTarget(x.Get()) && i < kWalkLimit; ++i) {
      pin = Nav3FirstInput(x.Get());
      // An open input ends the walk and is itself the answer, as is the input of the leftmost
      // target when something other than a target feeds it.
      if (!pin || !Nav3FupConnected(pin.Get())) break;
      x = Nav3From(pin.Get());
    }
    return pin;
  }
  ComPtr<IUnknown> first = Nav3FirstInput(e);
  if (Nav3ConcreteType(e) == zemTargetElementEMPTY && !Nav3FupConnected(first.Get())) return nullptr;
  return first;
}

ComPtr<IUnknown> CNavigator3::FbdRight(IUnknown* e) {
  if (Nav3Type(e) == zemOperandElement || Nav3IsTarget(e)) return nullptr;
  if (!IsFbdPin(e)) return FbdOutput(e);
  ComPtr<IUnknown> to = Nav3To(e);
  if (Nav3IsTarget(to.Get())) {
    // When the target's first input is itself fed by a target, that feeding target is the stop to
    // the right, before the chain is followed further.
    ComPtr<IUnknown> first = Nav3FirstInput(to.Get());
    ComPtr<IUnknown> source = Nav3FupConnected(first.Get()) ? Nav3From(first.Get()) : nullptr;
    if (Nav3IsTarget(source.Get())) return source;
  }
  for (int i = 0; Nav3IsTarget(to.Get()) && i < kWalkLimit; ++i) {
    ComPtr<IUnknown> output = FbdOutput(to.Get());
    // A target without an output is the end of the chain and becomes the answer. If an output
    // leads nowhere, the result is null.
    if (!output) break;
    to = Nav3To(output.Get());
  }
  return to;
}

ComPtr<IUnknown> CNavigator3::FbdUp(IUnknown* e) {
  if (IsFbdPin(e)) {
    ComPtr<IUnknown> to = Nav3To(e);
    if (Nav3IsTarget(to.Get())) {
      // For a pin leading to a target, up means the first input of whatever feeds that target.
      ComPtr<IUnknown> source = Nav3From(Nav3FirstInput(to.Get()).Get());
      if (source)
        if (ComPtr<IUnknown> above = Nav3FirstInput(source.Get())) return above;
    } else if (to) {
      const Elements3 inputs = Nav3FupPins(to.Get(), false);
      const std::size_t i = Nav3IndexOf(inputs, e);
      ComPtr<IUnknown> source = Nav3From(e);
      // A pin fed by a function box goes to that box's last output, ahead of the previous input of
      // its own box. If that output is missing, the previous input is not tried and the drawn
      // neighbour decides.
      if (source && Nav3Type(source.Get()) == zemFunctionElement) {
        const Elements3 outputs = Nav3FupPins(source.Get(), true);
        if (!outputs.empty() && outputs.back()) return outputs.back();
      } else if (i > 1 && inputs[i - 2]) {
        return inputs[i - 2];
      }
    }
  }
  return DrawnNeighbour(e, true);
}

ComPtr<IUnknown> CNavigator3::FbdDown(IUnknown* e) {
  if (IsFbdPin(e)) {
    ComPtr<IUnknown> to = Nav3To(e);
    if (Nav3IsTarget(to.Get())) {
      if (ComPtr<IUnknown> output = FbdOutput(to.Get())) return output;
    } else if (to) {
      const Elements3 inputs = Nav3FupPins(to.Get(), false);
      if (const std::size_t i = Nav3IndexOf(inputs, e)) {
        // The last input, or a null entry after this one, leaves the choice to the drawn
        // neighbour.
        if (i < inputs.size() && inputs[i]) return inputs[i];
      } else {
        const Elements3 outputs = Nav3FupPins(to.Get(), true);
        const std::size_t o = Nav3IndexOf(outputs, e);  // the entry after it, the first when absent
        if (o < outputs.size() && outputs[o]) return outputs[o];
      }
    }
  }
  return DrawnNeighbour(e, false);
}

// Walks back along first inputs to where the logic starts and answers with the operand there. From
// an open third input the way goes to its box, to the box's first input and on through what feeds
// it, until an open first input is reached.
ComPtr<IUnknown> CNavigator3::FbdHome(IUnknown* e) {
  ComPtr<IUnknown> c(e);
  for (int i = 0; c && i < kWalkLimit; ++i) {
    ComPtr<IUnknown> next;
    if (IsFbdPin(c.Get())) {
      if (Nav3FupConnected(c.Get())) {
        next = Nav3From(c.Get());
      } else {
        ComPtr<IUnknown> box = Nav3To(c.Get());
        // An open first input is the start being sought. Any other open input goes to its box,
        // whose first input comes next.
        if (!box || IsSameObject(Nav3FirstInput(box.Get()).Get(), c.Get())) break;
        next = box;
      }
    } else {
      const LONG type = Nav3Type(c.Get());
      // Comparators and edges end the walk, and FbdOperandOf picks their operand.
      if (type == zemFUPCompareElement || type == zemFUPEdgeElementPos) break;
      if (!Nav3Query<IFupNavigator>(c.Get())) {
        next = Nav3Access().OwnerOf(c.Get());
        // An operand's owner may be a pin; going on to the box makes the walk resume at the box's
        // first input rather than at that pin.
        for (int k = 0; next && IsFbdPin(next.Get()) && k < kWalkLimit; ++k) next = Nav3To(next.Get());
      } else {
        ComPtr<IUnknown> first = Nav3FirstInput(c.Get());
        if (Nav3ConcreteType(c.Get()) == zemTargetElementEMPTY && !Nav3FupConnected(first.Get()))
          return nullptr;
        next = first;
      }
    }
    if (!next) break;
    c = next;
  }
  return c ? FbdOperandOf(c.Get()) : nullptr;
}

}  // namespace pelctl
