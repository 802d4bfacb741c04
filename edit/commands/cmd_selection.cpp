/*
 * Changes a selection state: the Add methods skip null and pointers already listed, keeping the
 * order of adding, while SelectOnly and Clear drop objects, conditions, focus and mode together.
 */
#include "edit/commands/cmd_selection.h"

#include <algorithm>

void CSelectionState::SelectOnly(CLObject* object) {
  Clear();
  if (object) m_objects.push_back(object);
}

void CSelectionState::Clear() {
  m_objects.clear();
  m_conditions.clear();
  m_focus = nullptr;
  m_mode = 0;
}

void CSelectionState::AddObject(CLObject* object) {
  if (object && std::find(m_objects.begin(), m_objects.end(), object) == m_objects.end()) m_objects.push_back(object);
}

void CSelectionState::AddCondition(CLObject* condition) {
  if (condition && std::find(m_conditions.begin(), m_conditions.end(), condition) == m_conditions.end())
    m_conditions.push_back(condition);
}
