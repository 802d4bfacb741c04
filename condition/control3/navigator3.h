// Keyboard navigation over the version-3 family: the shared moves of the
// navigator with the rules of this family's elements (the pins of LAD
// boxes and comparators, FBD pins, boxes and targets).
#pragma once

#include "condition/common/navigator.h"

namespace pelctl {

class CNavigator3 final : public pel::CNavigator {
 public:
  explicit CNavigator3(pel::INavigatorHost& host);

 protected:
  tk::com::ComPtr<IUnknown> LadOperandOf(IUnknown* e) override;
  tk::com::ComPtr<IUnknown> LadLeft(IUnknown* e) override;
  tk::com::ComPtr<IUnknown> LadRight(IUnknown* e) override;
  tk::com::ComPtr<IUnknown> LadUp(IUnknown* e) override;
  tk::com::ComPtr<IUnknown> LadDown(IUnknown* e) override;
  tk::com::ComPtr<IUnknown> LadAnchor(IUnknown* e) override;

  tk::com::ComPtr<IUnknown> FbdOperandOf(IUnknown* e) override;
  tk::com::ComPtr<IUnknown> FbdLeft(IUnknown* e) override;
  tk::com::ComPtr<IUnknown> FbdRight(IUnknown* e) override;
  tk::com::ComPtr<IUnknown> FbdUp(IUnknown* e) override;
  tk::com::ComPtr<IUnknown> FbdDown(IUnknown* e) override;
  tk::com::ComPtr<IUnknown> FbdHome(IUnknown* e) override;
  bool IsFbdPin(IUnknown* e) override;
  tk::com::ComPtr<IUnknown> FbdLeadsTo(IUnknown* pin) override;
  tk::com::ComPtr<IUnknown> FbdOutput(IUnknown* box) override;
};

}  // namespace pelctl
