// Helpers of the tests of the earlier condition table (legacy_*_test.cpp).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "condition/model/include/cond_legacy_interfaces.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"

namespace legacy_test_support {

inline std::string Text(BSTR b) { return b ? tk::com::BstrToUtf8(b) : std::string(); }

// Interface I of an object, or null.
template <class I>
tk::com::ComPtr<I> As(IUnknown* from) {
  tk::com::ComPtr<I> out;
  if (!from || FAILED(from->QueryInterface(I::iid, out.PutVoid()))) out.Reset();
  return out;
}

// The element type (ElementConstants) of an element of the family; -1 when
// it is none or does not answer.
inline LONG TypeOf(IUnknown* element) {
  tk::com::ComPtr<pel2::ICondElement> e = As<pel2::ICondElement>(element);
  LONG type = -1;
  if (!e || FAILED(e->get_Type(&type))) return -1;
  return type;
}

// The n-th element right of the LAD start of a condition (0: the start);
// null past the end.
inline tk::com::ComPtr<pel2::ICondElement> NthRight(pel2::ICondition* condition, int n) {
  tk::com::ComPtr<pel2::ICondElement> start;
  EXPECT_EQ(condition->get_StartElement(&start), S_OK);
  tk::com::ComPtr<pel2::ICondKopNavigator> e = As<pel2::ICondKopNavigator>(start.Get());
  for (int i = 0; i < n && e; ++i) {
    tk::com::ComPtr<pel2::ICondKopNavigator> right;
    EXPECT_TRUE(SUCCEEDED(e->GetRight(&right)));
    e = right;
  }
  return As<pel2::ICondElement>(e.Get());
}

}  // namespace legacy_test_support
