// The recently opened objects: the host blocks last closed in the editor,
// most recent first, kept in the "Recent File List" section of the
// application's profile and shown at the end of the file menu. Entry n
// holds "OT<n>", "OI<n>", "UT<n>", "UI<n>", "ET<n>", "EI<n>" (the six
// numbers of the object), "Path<n>" (the open mode) and "Name<n>".
#pragma once

#include <array>
#include <string>
#include <vector>

#include "host/objbase/aut.h"

class CTqApp;

class CTODListElement {
 public:
  CTODListElement() = default;
  CTODListElement(const std::array<int, 6>& object, int pathId, std::string name)
      : m_object(object), m_pathId(pathId), m_name(std::move(name)) {}

  // TRUE when entry `n` of the profile is valid (an object type other than 0
  // and a name).
  bool Read(CTqApp& profile, int n);
  void Write(CTqApp& profile, int n) const;
  // Writes zeros and an empty name into entry `n`.
  static void Clear(CTqApp& profile, int n);
  // The host object, null when it no longer exists.
  HAUTOBJ FindObject() const;

  const std::array<int, 6>& Object() const { return m_object; }
  int PathId() const { return m_pathId; }
  const std::string& GetName() const { return m_name; }
  void SetName(std::string name) { m_name = std::move(name); }
  // The six numbers and the name; the open mode does not count.
  bool operator==(const CTODListElement& other) const {
    return m_object == other.m_object && m_name == other.m_name;
  }

 private:
  std::array<int, 6> m_object{};
  int m_pathId = 0;
  std::string m_name;
};

class CTODList {
 public:
  static constexpr const char* kSection = "Recent File List";

  // Reads entries 0 .. maximum - 1; invalid entries and repeats are skipped.
  void Load(CTqApp& profile, int maximum);
  // The closed object goes first, an equal entry further down goes, and the
  // first `maximum` entries are written as entries 0, 1, ... Entries beyond
  // the maximum stay in memory only.
  void AddFront(CTqApp& profile, CTODListElement element);
  // Removes entry `index` and clears the profile entry of the same number.
  void RemoveAt(CTqApp& profile, int index);
  // Empties the list; the profile keeps the entries.
  void RemoveAll() { m_entries.clear(); }

  int GetCount() const { return static_cast<int>(m_entries.size()); }
  int GetMaximum() const { return m_maximum; }
  CTODListElement& At(int index) { return m_entries.at(static_cast<std::size_t>(index)); }
  // The names of the entries the menu shows (at most the maximum).
  std::vector<std::string> MenuNames() const;

 private:
  int m_maximum = 4;
  std::vector<CTODListElement> m_entries;
};
