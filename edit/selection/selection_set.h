// Selection sets and the selection manager of a block window. Every pane of
// a block window keeps a selection set; the sets register with the window's
// selection manager, which passes every change made in one set on to all
// the others (never back to the sender), so that the panes agree on the
// selection, the current object and which pane is active. Receivers are
// called without broadcast: a notification never travels further.
#pragma once

#include <vector>

#include "edit/selection/selection_state.h"

class CSelManager;

class CSelectionSet {
 public:
  CSelectionSet() = default;
  // Detaches from the manager.
  virtual ~CSelectionSet();
  CSelectionSet(const CSelectionSet&) = delete;
  CSelectionSet& operator=(const CSelectionSet&) = delete;

  // Stores the manager and registers with it (nothing for none).
  virtual void SetManager(CSelManager* manager);
  // Unregisters from the manager and forgets it.
  virtual void DetachManager();
  virtual void SetHotObject(CLObject* object, bool broadcast) = 0;
  virtual void SetCurrentObject(CLObject* object, bool broadcast, bool redraw, bool ensureVisible) = 0;
  virtual void AddObject(CLObject* object, bool broadcast, bool redraw) = 0;
  virtual void RemoveObject(CLObject* object, bool broadcast, bool redraw) = 0;
  virtual void ClearSelection(bool broadcast, bool redraw) = 0;
  virtual void ApplySelectionState(const CSelectionState& state, bool broadcast) {}
  virtual void SelectObjects(const CObjectSet& objects, bool broadcast, bool redraw) {}
  virtual void Refresh(bool broadcast) {}
  virtual bool CanChangeSelection(bool broadcast) { return true; }
  virtual void CollectObjects(CObjectSet& objects, CObjectSet& conditions) {}
  virtual void OnFocusChanged(void* token) {}

  // Stores the focus token; a set that takes a token takes it from every
  // other set of the manager, so at most one set of a block window holds it.
  void SetFocusObject(void* token);
  void* GetFocusObject() const { return m_focus; }
  CSelManager* GetManager() const { return m_manager; }

 protected:
  void* m_focus = nullptr;
  CSelManager* m_manager = nullptr;
};

// One per block window. Sets are kept and notified in the order they
// registered.
class CSelManager {
 public:
  CSelManager() = default;
  // Detaches every set still registered.
  ~CSelManager();
  CSelManager(const CSelManager&) = delete;
  CSelManager& operator=(const CSelManager&) = delete;

  void Register(CSelectionSet* set);
  void Unregister(CSelectionSet* set);
  const std::vector<CSelectionSet*>& Sets() const { return m_sets; }
  // The object most recently made hot or current by a broadcast, or the
  // focus object of the last broadcast state.
  CLObject* GetLastCurrent() const { return m_lastCurrent; }

  // The notifications; a null sender reaches every set.
  void Broadcast(CSelectionSet* sender, CLObject* object);
  void BroadcastCurrent(CSelectionSet* sender, CLObject* object, bool redraw);
  void BroadcastAdd(CSelectionSet* sender, CLObject* object, bool redraw);
  void BroadcastRemove(CSelectionSet* sender, CLObject* object, bool redraw);
  void BroadcastClear(CSelectionSet* sender);
  void BroadcastSelect(CSelectionSet* sender, const CObjectSet& objects, bool redraw);
  void BroadcastRefresh(CSelectionSet* sender);
  // False as soon as one other set refuses.
  bool CanAllChange(CSelectionSet* sender);
  void BroadcastFocus(CSelectionSet* sender, void* token);
  void BroadcastState(CSelectionSet* sender, const CSelectionState& state);
  // Fills `objects` from the first other set that has a selection.
  void FindSelection(CSelectionSet* sender, CObjectSet& objects, CObjectSet& conditions);

 private:
  // The receivers of a notification: a snapshot, so that a receiver that
  // detaches while it is notified does not disturb the walk.
  std::vector<CSelectionSet*> Receivers(const CSelectionSet* sender) const;

  std::vector<CSelectionSet*> m_sets;
  CLObject* m_lastCurrent = nullptr;
};

// A view docked in a control bar (operand table, cross references) as its
// selection set sees it: it refills its content for an object.
class IBarView {
 public:
  virtual ~IBarView() = default;
  virtual void ShowObject(CLObject* object) = 0;
};

// The selection set of a bar view: it follows the current object of the
// other panes and keeps no selection of its own.
class CBarViewSelSet : public CSelectionSet {
 public:
  explicit CBarViewSelSet(IBarView* view = nullptr) : m_view(view) {}
  ~CBarViewSelSet() override = default;

  void SetBarView(IBarView* view) { m_view = view; }
  IBarView* GetBarView() const { return m_view; }

  void SetHotObject(CLObject* object, bool broadcast) override;
  void SetCurrentObject(CLObject* object, bool broadcast, bool redraw, bool ensureVisible) override;
  void AddObject(CLObject* object, bool broadcast, bool redraw) override {}
  void RemoveObject(CLObject* object, bool broadcast, bool redraw) override {}
  void ClearSelection(bool broadcast, bool redraw) override {}

 private:
  IBarView* m_view;
};
