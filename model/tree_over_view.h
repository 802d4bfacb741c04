// The chain tree view (CTreeOverView) as the chart model sees it. The view
// belongs to the views above the model; the document hands its tree views
// down (IDocNeighbours::GetTreeOverViews).
#pragma once

class CTqNetwork;

class ITreeOverView {
 public:
  virtual ~ITreeOverView() = default;
  // A chain entry is going: the view drops its item. Called from the
  // entry's destructor, so it must not throw.
  virtual void OnNetworkGone(CTqNetwork* entry) noexcept = 0;
};
