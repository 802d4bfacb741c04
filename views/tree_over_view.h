// The chain tree view as the chart model sees it.
#pragma once

class CTqNetwork;

class CTreeOverView {
 public:
  virtual ~CTreeOverView();
  // A chain entry is going: the view drops its item. Called from the
  // entry's destructor, so it must not throw.
  virtual void OnNetworkGone(CTqNetwork* entry) noexcept = 0;
};
