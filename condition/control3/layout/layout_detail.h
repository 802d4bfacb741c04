// Small helpers that the LAD and FBD figures and builders of the version-3
// control share.
#pragma once

#include <string>
#include <vector>

#include "condition/control3/layout/kop_figures3.h"

namespace pel3::detail {

template <class I>
ComPtr<I> QueryAs(IUnknown* p) {
  ComPtr<I> out;
  if (p) p->QueryInterface(tk::com::IidOf<I>(), out.PutVoid());
  return out;
}

// A boolean property of the bound condition; false without one.
inline bool ConditionFlag(IKopHost* host, HRESULT (ICondition3::*get)(VARIANT_BOOL*)) {
  ICondition3* condition = host ? host->Condition3() : nullptr;
  VARIANT_BOOL value = VARIANT_FALSE;
  return condition && SUCCEEDED((condition->*get)(&value)) && value != VARIANT_FALSE;
}

// A line in pen (the selected one when null).
inline void Line(CDC& dc, CPen* pen, int x1, int y1, int x2, int y2) {
  if (pen) dc.SelectObject(pen);
  dc.MoveTo(x1, y1);
  dc.LineTo(x2, y2);
}

// Whether the target element draws as the plain end of the network: the
// condition has no explicit target or the element is the empty target.
bool IsPlainEnd(IUnknown* element, IKopHost* host);

// One parameter description of an element, its name in the ANSI code page
// (the international name under English mnemonics, when it has one).
struct ParamDesc {
  std::string name;
  LONG attributes = 0;
  ZemMetaParamSpecifier specifier = zemMetaUndef;
};
// The element's parameter descriptions in order; empty when they cannot
// be read, a parameter that cannot be read left out.
std::vector<ParamDesc> ParamDescsOf(IUnknown* element, IKopHost* host);
// The parameter descriptions of the element's type from the control's
// catalogue (by the element's concrete type); empty when they cannot be
// read.
std::vector<ParamDesc> CatalogueParamsOf(IUnknown* element, IKopHost* host);
// A parameter name wrapped like an operand text (also at '_'); empty for a
// blank name.
std::string WrapParamName(std::string name, CDrawTools& tools, IKopHost* host);
// The parameter pins of a box by its descriptions: per side whether each
// pin is shown, its online position (0 when hidden) and the wrapped names
// of the shown pins; the names of the line input and output.
struct PinSide {
  std::vector<bool> shown;
  std::vector<LONG> online;
  std::vector<std::string> names;
};
struct PinParams {
  PinSide in;
  PinSide out;
  LONG instanceOnline = 0;
  bool hasLineIn = false;
  bool lineInNamed = false;
  std::string lineInName;
  std::string lineOutName;
  bool hidden = false;       // a parameter pin is not shown
  bool hiddenWrong = false;  // a hidden pin's operand is not correct
};
PinParams ReadPinParams(IUnknown* element, IKopHost* host, CDrawTools& tools, bool lad);
// The element's tooltip text.
std::string ToolTipOf(IUnknown* element, bool formal);
// The position flag of a parameter's online value (LAD or FBD bits).
LONG OnlineFlagOf(LONG attributes, bool lad);

}  // namespace pel3::detail
