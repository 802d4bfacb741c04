// A selection as a value, as the commands keep it: the selection before a
// command first ran (restored after an undo) and the selection a command
// leaves behind. The selection sets of the chart views fill and apply these
// states (IViewSelSet); commands only record and hand them back.
#pragma once

#include <vector>

#include "platform/base/types.h"

class CLObject;

class CSelectionState {
 public:
  CSelectionState() = default;

  // The selection of the one object (none for null).
  void SelectOnly(CLObject* object);
  void Clear();

  bool IsEmpty() const { return m_objects.empty() && m_conditions.empty() && !m_focus; }
  bool HasObjects() const { return !m_objects.empty(); }

  // The selected objects in selection order.
  const std::vector<CLObject*>& GetObjects() const { return m_objects; }
  void AddObject(CLObject* object);
  // Conditions selected as a whole.
  const std::vector<CLObject*>& GetConditions() const { return m_conditions; }
  void AddCondition(CLObject* condition);
  CLObject* GetFocus() const { return m_focus; }
  void SetFocus(CLObject* focus) { m_focus = focus; }
  DWORD GetMode() const { return m_mode; }
  void SetMode(DWORD mode) { m_mode = mode; }

  bool operator==(const CSelectionState&) const = default;

 private:
  std::vector<CLObject*> m_objects;
  std::vector<CLObject*> m_conditions;
  CLObject* m_focus = nullptr;
  DWORD m_mode = 0;
};

// The selection set of a chart view as the commands use it.
class IViewSelSet {
 public:
  virtual ~IViewSelSet() = default;
  virtual void GetSelectionState(CSelectionState& state) = 0;
  virtual void SetSelectionState(const CSelectionState& state) = 0;
};
