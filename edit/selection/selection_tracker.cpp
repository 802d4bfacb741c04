#include "edit/selection/selection_tracker.h"

#include "edit/selection/sel_strategy.h"
#include "platform/base/not_built.h"

CSelectionTracker::CSelectionTracker(CSelStrategy* strategy, ITrackWindow* window)
    : m_strategy(strategy), m_window(window) {}
CSelectionTracker::~CSelectionTracker() = default;
bool CSelectionTracker::TrackRubberBand(int, int, bool) { NotBuilt("CSelectionTracker::TrackRubberBand"); }
void CSelectionTracker::Hide() { NotBuilt("CSelectionTracker::Hide"); }
void CSelectionTracker::Show() { NotBuilt("CSelectionTracker::Show"); }
void CSelectionTracker::SetDragScrollValues(int, int) { NotBuilt("CSelectionTracker::SetDragScrollValues"); }
int CSelectionTracker::GetDragScrollInset() { NotBuilt("CSelectionTracker::GetDragScrollInset"); }
int CSelectionTracker::GetDragScrollDelay() { NotBuilt("CSelectionTracker::GetDragScrollDelay"); }
void CSelectionTracker::AdjustRect() { NotBuilt("CSelectionTracker::AdjustRect"); }
void CSelectionTracker::OnChangedRect(const CRect&) { NotBuilt("CSelectionTracker::OnChangedRect"); }
void CSelectionTracker::DrawFeedback(const CRect&) { NotBuilt("CSelectionTracker::DrawFeedback"); }
bool CSelectionTracker::AutoScroll(CPoint) { NotBuilt("CSelectionTracker::AutoScroll"); }

int RunSelectionTracker(ISelStrategy* strategy, ITrackWindow* window, int x, int y) {
  NotBuilt("RunSelectionTracker");
}
