// A selection as a value: the selected model objects in the order they were
// selected, the conditions among them that were selected as a whole, the
// focus object and the mode word. Commands keep it before they run and hand
// it back after Do, Undo and Redo; it names model objects, not figures, so
// it survives a rebuild of the figures.
#pragma once

#include <cstddef>
#include <unordered_set>
#include <vector>

class CLObject;
struct CSearchPos;

// A set of pointers that keeps insertion order (no address order anywhere).
template <typename T>
class CInsertionSet {
 public:
  // False when the element was there already.
  bool Add(T* item) {
    if (!m_index.insert(item).second) return false;
    m_items.push_back(item);
    return true;
  }
  bool Remove(T* item) {
    if (m_index.erase(item) == 0) return false;
    for (auto it = m_items.begin(); it != m_items.end(); ++it)
      if (*it == item) {
        m_items.erase(it);
        break;
      }
    return true;
  }
  bool Contains(const T* item) const { return m_index.count(const_cast<T*>(item)) != 0; }
  void Clear() {
    m_items.clear();
    m_index.clear();
  }
  bool IsEmpty() const { return m_items.empty(); }
  std::size_t GetCount() const { return m_items.size(); }
  T* First() const { return m_items.empty() ? nullptr : m_items.front(); }
  const std::vector<T*>& Items() const { return m_items; }
  auto begin() const { return m_items.begin(); }
  auto end() const { return m_items.end(); }
  bool operator==(const CInsertionSet& other) const { return m_items == other.m_items; }

 private:
  std::vector<T*> m_items;
  std::unordered_set<T*> m_index;
};

using CObjectSet = CInsertionSet<CLObject>;

class CSelectionState {
 public:
  CSelectionState() = default;
  CSelectionState(const CObjectSet& objects, int mode);
  CSelectionState(const CObjectSet& objects, const CObjectSet& wholeConditions, int mode);
  // One object (or none).
  CSelectionState(CLObject* object, int mode);
  // A copy of *state, or an empty state for none.
  explicit CSelectionState(const CSelectionState* state);

  // The focus object when set, else the first object, else none.
  CLObject* GetFocusObject() const;
  void SetFocusObject(CLObject* object) { m_focus = object; }
  // Every condition among the objects becomes a whole condition.
  void CollectConditions();
  // The search-position kind that describes a multiple selection: 18 all
  // actions; 17 when some object stands in a permanent condition; 1 all
  // chain nodes; 19 otherwise.
  int Classify() const;
  // Where the selection stands, for showing it in the block window.
  void DescribePosition(CSearchPos& pos) const;

  const CObjectSet& GetObjects() const { return m_objects; }
  const CObjectSet& GetWholeConditions() const { return m_wholeConditions; }
  int GetMode() const { return m_mode; }
  bool IsEmpty() const { return m_objects.IsEmpty(); }
  bool HasObjects() const { return !m_objects.IsEmpty(); }

  // What the commands record: the one object (none for null), objects and
  // whole conditions added in order, the mode word.
  void SelectOnly(CLObject* object);
  void Clear();
  void AddObject(CLObject* object) {
    if (object) m_objects.Add(object);
  }
  void AddCondition(CLObject* condition) {
    if (condition) m_wholeConditions.Add(condition);
  }
  void SetMode(int mode) { m_mode = mode; }

  bool operator==(const CSelectionState&) const = default;

 private:
  CObjectSet m_objects;
  CObjectSet m_wholeConditions;
  CLObject* m_focus = nullptr;
  int m_mode = 0;
};
