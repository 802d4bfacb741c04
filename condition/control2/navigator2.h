// Keyboard navigation over the earlier condition family: the shared moves
// of the navigator with this family's rules (contacts, comparators and
// coils in LAD; inputs, boxes and assignments in FBD).
#pragma once

#include "condition/common/navigator.h"

namespace pellegacy {

class CNavigator2 final : public pel::CNavigator {
 public:
  explicit CNavigator2(pel::INavigatorHost& host);

 protected:
  tk::com::ComPtr<IUnknown> LadOperandOf(IUnknown* e) override;
  // Only an element with LAD links climbs to the topmost row.
  bool LadClimbs(IUnknown* e) override;

  tk::com::ComPtr<IUnknown> FbdOperandOf(IUnknown* e) override;
  tk::com::ComPtr<IUnknown> FbdLeft(IUnknown* e) override;
  tk::com::ComPtr<IUnknown> FbdRight(IUnknown* e) override;
  tk::com::ComPtr<IUnknown> FbdUp(IUnknown* e) override { return FbdSibling(e, -1); }
  tk::com::ComPtr<IUnknown> FbdDown(IUnknown* e) override { return FbdSibling(e, 1); }
  tk::com::ComPtr<IUnknown> FbdHome(IUnknown* e) override;
  bool IsFbdPin(IUnknown* e) override;
  tk::com::ComPtr<IUnknown> FbdLeadsTo(IUnknown* pin) override;
  tk::com::ComPtr<IUnknown> FbdOutput(IUnknown* box) override;

 private:
  // The input before (step -1) or after (step 1) an input of its box.
  tk::com::ComPtr<IUnknown> FbdSibling(IUnknown* e, int step);
};

}  // namespace pellegacy
