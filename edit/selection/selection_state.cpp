/*
 * Holds a selection as a value and works out which object and which search position stand for it.
 * One selected object describes its own position, while several are summed up by Classify, with
 * the focus object standing for them all. The objects are not owned and must be alive when their
 * type or position is asked.
 */
#include "edit/selection/selection_state.h"

#include "model/object.h"
#include "model/search_pos.h"

CSelectionState::CSelectionState(const CObjectSet& objects, int mode) : m_objects(objects), m_mode(mode) {}

CSelectionState::CSelectionState(const CObjectSet& objects, const CObjectSet& wholeConditions, int mode)
    : m_objects(objects), m_wholeConditions(wholeConditions), m_mode(mode) {}

CSelectionState::CSelectionState(CLObject* object, int mode) : m_mode(mode) {
  if (object != nullptr) m_objects.Add(object);
}

CSelectionState::CSelectionState(const CSelectionState* state) {
  if (state != nullptr) *this = *state;
}

CLObject* CSelectionState::GetFocusObject() const { return m_focus != nullptr ? m_focus : m_objects.First(); }

void CSelectionState::CollectConditions() {
  // Starts afresh, so conditions recorded earlier through AddCondition are dropped unless they are
  // among the objects.
  m_wholeConditions.Clear();
  for (CLObject* object : m_objects)
    if (object->GetType() == kTypeCondition) m_wholeConditions.Add(object);
}

namespace {
constexpr int kKindActions = 18;
constexpr int kKindMixed = 19;
}  // namespace

// The order of the tests matters: actions alone give 18 even inside a permanent condition. Types 3
// and 8 give kSearchNode, and adding a type 9 gives 19, or kSearchPermanent if one of them stands
// in a permanent condition. An empty selection would give 18, so DescribePosition leaves before
// asking.
int CSelectionState::Classify() const {
  bool allActions = true;
  bool allNodes = true;
  bool permanent = false;
  for (CLObject* object : m_objects) {
    const int type = object->GetType();
    if (type != kTypeAction) allActions = false;
    if (type < 0 || type > 8) allNodes = false;
    CSearchPos pos;
    object->GetSearchPos(pos);
    if (pos.kind == kSearchPermanent) permanent = true;
  }
  if (allActions) return kKindActions;
  if (permanent) return kSearchPermanent;
  if (allNodes) return kSearchNode;
  return kKindMixed;
}

void CSelectionState::DescribePosition(CSearchPos& pos) const {
  if (m_objects.IsEmpty()) return;
  if (m_objects.GetCount() == 1) {
    m_objects.First()->GetSearchPos(pos);
    if (pos.object == nullptr) pos.object = GetFocusObject();
    return;
  }
  pos = CSearchPos{};
  pos.character = 0;
  pos.object = GetFocusObject();
  pos.kind = Classify();
}

void CSelectionState::SelectOnly(CLObject* object) {
  // Clear also resets focus and mode, so SetMode and SetFocusObject must come after this call.
  Clear();
  if (object) m_objects.Add(object);
}

void CSelectionState::Clear() {
  m_objects.Clear();
  m_wholeConditions.Clear();
  m_focus = nullptr;
  m_mode = 0;
}
