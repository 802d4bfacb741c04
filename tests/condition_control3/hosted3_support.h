// What the tests of version-3 controls hosted in the window layer's
// container share: a condition's text and undo steps, an element's
// identity, and the points where a control shows an element.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "condition/control3/zem_ocx3.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"

namespace hosted3_support {

using tk::com::ComPtr;

inline IUnknown* Identity(IUnknown* p) {
  ComPtr<IUnknown> u;
  if (p) p->QueryInterface(IUnknown::iid, u.PutVoid());
  return u.Get();  // the object lives on
}

inline std::string Text(ICondition3* condition) {
  tk::com::Bstr text;
  EXPECT_EQ(condition->GetBoolString(static_cast<StringOptionsConstants>(0), &text), S_OK);
  return text.ToUtf8();
}

inline LONG UndoSteps(ICondition3* condition) {
  ComPtr<IZemUndoManager> undo;
  EXPECT_EQ(condition->get_UndoManager(&undo), S_OK);
  LONG steps = 0;
  for (BSTR t = nullptr; undo && undo->get_Description(steps, &t) == S_OK; ++steps) SysFreeString(t);
  return steps;
}

// The container points of `area` (every second one) where the control
// shows `element`, as their bounding rectangle; empty when none.
inline CRect Extent(pelctl::IZemOcx3* control, IUnknown* element, const CRect& area) {
  CRect found(0, 0, 0, 0);
  bool any = false;
  for (int y = area.top; y < area.bottom; y += 2)
    for (int x = area.left; x < area.right; x += 2) {
      ComPtr<IUnknown> at;
      if (control->get_ElementAt(x, y, &at) != S_OK || Identity(at.Get()) != Identity(element)) continue;
      if (!any) found = CRect(x, y, x + 1, y + 1);
      found.left = std::min<LONG>(found.left, x);
      found.right = std::max<LONG>(found.right, x + 1);
      found.top = std::min<LONG>(found.top, y);
      found.bottom = std::max<LONG>(found.bottom, y + 1);
      any = true;
    }
  return found;
}

// The first point of `area` where the control shows `element`; (-1, -1): none.
inline CPoint PointOf(pelctl::IZemOcx3* control, IUnknown* element, const CRect& area) {
  for (int y = area.top; y < area.bottom; y += 2)
    for (int x = area.left; x < area.right; x += 2) {
      ComPtr<IUnknown> at;
      if (control->get_ElementAt(x, y, &at) == S_OK && Identity(at.Get()) == Identity(element)) return {x, y};
    }
  return {-1, -1};
}

// The first point of `area` where the control shows an editable text (an
// operand, or an operator or box type) that `wanted` (the element, whether
// it is a real operand) takes; (-1, -1): none.
template <class Wanted>
CPoint EditableTextAt(pelctl::IZemOcx3* control, const CRect& area, Wanted&& wanted) {
  for (int y = area.top; y < area.bottom; y += 2)
    for (int x = area.left; x < area.right; x += 2) {
      ComPtr<IUnknown> element;
      ComPtr<IOperand> operand;
      if (control->get_ElementAt(x, y, &element) != S_OK || FAILED(element.As(&operand))) continue;
      VARIANT_BOOL real = VARIANT_FALSE, editable = VARIANT_FALSE;
      operand->get_IsOperand(&real);
      operand->get_Editable(&editable);
      if (editable != VARIANT_FALSE && wanted(element.Get(), real != VARIANT_FALSE)) return {x, y};
    }
  return {-1, -1};
}

// The operand element that shows a text, and the element that owns it.
inline ComPtr<IUnknown> OperandOf(ICondition3* condition, const std::string& text) {
  ComPtr<IOperands> operands;
  LONG count = 0;
  EXPECT_EQ(condition->get_Operands(&operands), S_OK);
  EXPECT_EQ(operands->get_Count(&count), S_OK);
  for (LONG i = 1; i <= count; ++i) {
    ComPtr<IOperand> op;
    tk::com::Bstr t;
    if (SUCCEEDED(operands->get_Item(i, &op)) && SUCCEEDED(op->get_Text(&t)) && t.ToUtf8() == text)
      return ComPtr<IUnknown>(Identity(op.Get()));
  }
  ADD_FAILURE() << text;
  return nullptr;
}
inline ComPtr<IUnknown> OwnerOf(IUnknown* operand) {
  ComPtr<IConditionElement> element, owner;
  EXPECT_EQ(operand->QueryInterface(IConditionElement::iid, element.PutVoid()), S_OK);
  EXPECT_EQ(element->get_Owner(&owner), S_OK);
  return ComPtr<IUnknown>(Identity(owner.Get()));
}
inline std::string TextOf(IUnknown* operand) {
  ComPtr<IOperand> op;
  tk::com::Bstr text;
  EXPECT_EQ(operand->QueryInterface(IOperand::iid, op.PutVoid()), S_OK);
  EXPECT_EQ(op->get_Text(&text), S_OK);
  return text.ToUtf8();
}

// The elements of a selection VARIANT (an array of interfaces).
inline std::vector<IUnknown*> Elements(const VARIANT& v) {
  std::vector<IUnknown*> out;
  if (v.vt != (VT_ARRAY | VT_UNKNOWN)) return out;
  LONG lower = 0, upper = -1;
  SafeArrayGetLBound(v.parray, 1, &lower);
  SafeArrayGetUBound(v.parray, 1, &upper);
  for (LONG i = lower; i <= upper; ++i) {
    IUnknown* p = nullptr;
    SafeArrayGetElement(v.parray, &i, &p);
    out.push_back(p);
    if (p) p->Release();  // the array still holds it
  }
  return out;
}

}  // namespace hosted3_support
