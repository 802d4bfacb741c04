/*
 * Keeps the panes of a block window in step by relaying a change from one selection set to the
 * others through their shared manager. A relay copies the list of receivers without the sender,
 * then calls the matching method on each with broadcast off, so no echo starts. Changes of hot
 * object, current object or whole state also update m_lastCurrent. The manager holds plain
 * pointers, so sets and manager unregister from each other when either is destroyed.
 */
#include "edit/selection/selection_set.h"

#include <algorithm>

CSelectionSet::~CSelectionSet() {
  if (m_manager != nullptr) m_manager->Unregister(this);
}

void CSelectionSet::SetManager(CSelManager* manager) {
  m_manager = manager;
  if (manager != nullptr) manager->Register(this);
}

void CSelectionSet::DetachManager() {
  if (m_manager == nullptr) return;
  // m_manager is cleared before Unregister runs, so the set already counts as detached and a
  // repeated call returns at once.
  CSelManager* manager = m_manager;
  m_manager = nullptr;
  manager->Unregister(this);
}

void CSelectionSet::SetFocusObject(void* token) {
  const bool changed = token != m_focus;
  m_focus = token;
  // Only a non-null token is relayed. The others receive null, which stops here in their own call,
  // so the recursion is one level deep.
  if (token != nullptr && m_manager != nullptr) m_manager->BroadcastFocus(this, nullptr);
  if (changed) OnFocusChanged(token);
}

CSelManager::~CSelManager() {
  // Each detach unregisters the set; bounded by the number registered now.
  for (std::size_t n = m_sets.size(); n > 0 && !m_sets.empty(); --n) m_sets.front()->DetachManager();
  // Drops whatever is still listed if an override of the virtual DetachManager did not unregister
  // its set.
  m_sets.clear();
}

void CSelManager::Register(CSelectionSet* set) {
  if (std::find(m_sets.begin(), m_sets.end(), set) == m_sets.end()) m_sets.push_back(set);
}

void CSelManager::Unregister(CSelectionSet* set) { std::erase(m_sets, set); }

std::vector<CSelectionSet*> CSelManager::Receivers(const CSelectionSet* sender) const {
  std::vector<CSelectionSet*> receivers;
  receivers.reserve(m_sets.size());
  // A set that detaches during a broadcast is still called if its turn has not come, so it must
  // stay alive until the walk ends.
  for (CSelectionSet* set : m_sets)
    if (set != sender) receivers.push_back(set);
  return receivers;
}

void CSelManager::Broadcast(CSelectionSet* sender, CLObject* object) {
  // Stored before the walk, so a receiver that asks GetLastCurrent already gets the new object.
  m_lastCurrent = object;
  for (CSelectionSet* set : Receivers(sender)) set->SetHotObject(object, false);
}

void CSelManager::BroadcastCurrent(CSelectionSet* sender, CLObject* object, bool redraw) {
  m_lastCurrent = object;
  for (CSelectionSet* set : Receivers(sender)) set->SetCurrentObject(object, false, redraw, true);
}

void CSelManager::BroadcastAdd(CSelectionSet* sender, CLObject* object, bool redraw) {
  for (CSelectionSet* set : Receivers(sender)) set->AddObject(object, false, redraw);
}

void CSelManager::BroadcastRemove(CSelectionSet* sender, CLObject* object, bool redraw) {
  for (CSelectionSet* set : Receivers(sender)) set->RemoveObject(object, false, redraw);
}

void CSelManager::BroadcastClear(CSelectionSet* sender) {
  for (CSelectionSet* set : Receivers(sender)) set->ClearSelection(false, true);
}

void CSelManager::BroadcastSelect(CSelectionSet* sender, const CObjectSet& objects, bool redraw) {
  for (CSelectionSet* set : Receivers(sender)) set->SelectObjects(objects, false, redraw);
}

void CSelManager::BroadcastRefresh(CSelectionSet* sender) {
  for (CSelectionSet* set : Receivers(sender)) set->Refresh(false);
}

bool CSelManager::CanAllChange(CSelectionSet* sender) {
  for (CSelectionSet* set : Receivers(sender))
    if (!set->CanChangeSelection(false)) return false;
  return true;
}

void CSelManager::BroadcastFocus(CSelectionSet* sender, void* token) {
  for (CSelectionSet* set : Receivers(sender)) set->SetFocusObject(token);
}

void CSelManager::BroadcastState(CSelectionSet* sender, const CSelectionState& state) {
  // An empty state without a focus object sets this to null.
  m_lastCurrent = state.GetFocusObject();
  for (CSelectionSet* set : Receivers(sender)) set->ApplySelectionState(state, false);
}

void CSelManager::FindSelection(CSelectionSet* sender, CObjectSet& objects, CObjectSet& conditions) {
  for (CSelectionSet* set : Receivers(sender)) {
    // Only `objects` decides when to stop, so callers pass it in empty. If the first receiver has
    // nothing selected and the second has two objects, the second fills the set and a third is not
    // asked.
    set->CollectObjects(objects, conditions);
    if (!objects.IsEmpty()) return;
  }
}

// Hot and current objects are treated alike: the view refills for either, and a null object is
// passed on as it is.
void CBarViewSelSet::SetHotObject(CLObject* object, bool broadcast) {
  if (m_view != nullptr) m_view->ShowObject(object);
}

void CBarViewSelSet::SetCurrentObject(CLObject* object, bool broadcast, bool redraw, bool ensureVisible) {
  if (m_view != nullptr) m_view->ShowObject(object);
}
