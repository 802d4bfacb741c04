/*
 * Keeps a list of objects, newest first, and stores it in numbered profile slots: slot 0 holds
 * values such as OT0, Path0 and Name0. Load fills the list and sets the maximum that bounds
 * AddFront's writes and MenuNames. Load, AddFront and RemoveAt set the registry base before an
 * element reads or writes, because the elements use whichever base is set.
 */
#include "app/recent_objects.h"

#include <algorithm>

#include "app/tq_app.h"

namespace {

// The order is that of m_object: Read and Write pair prefix i with number i.
constexpr const char* kRecentNumberPrefixes[] = {"OT", "OI", "UT", "UI", "ET", "EI"};

std::string RecentValueName(const char* prefix, int n) { return prefix + std::to_string(n); }

// The profile of the application's own key, as the recent objects use it.
void UseApplicationBase(CTqApp& profile) {
  profile.SetRegistryBase(CTqApp::kRegistryKey, HKEY_CURRENT_USER, nullptr);
}

}  // namespace

bool CTODListElement::Read(CTqApp& profile, int n) {
  const char* section = CTODList::kSection;
  m_object[0] = profile.GetProfileInt(section, RecentValueName("OT", n).c_str(), 0);
  // A zero or missing first number marks an empty slot, so the other values are not read.
  if (m_object[0] == 0) return false;
  for (std::size_t i = 1; i < m_object.size(); ++i)
    m_object[i] = profile.GetProfileInt(section, RecentValueName(kRecentNumberPrefixes[i], n).c_str(), 0);
  m_pathId = profile.GetProfileInt(section, RecentValueName("Path", n).c_str(), 0);
  m_name = profile.GetProfileString(section, RecentValueName("Name", n).c_str(), "");
  return !m_name.empty();
}

void CTODListElement::Write(CTqApp& profile, int n) const {
  const char* section = CTODList::kSection;
  for (std::size_t i = 0; i < m_object.size(); ++i)
    profile.WriteProfileInt(section, RecentValueName(kRecentNumberPrefixes[i], n).c_str(), m_object[i]);
  profile.WriteProfileInt(section, RecentValueName("Path", n).c_str(), m_pathId);
  profile.WriteProfileString(section, RecentValueName("Name", n).c_str(), m_name);
}

void CTODListElement::Clear(CTqApp& profile, int n) { CTODListElement().Write(profile, n); }

HAUTOBJ CTODListElement::FindObject() const {
  return AUTGetObject(m_object[0], m_object[1], m_object[2], m_object[3], m_object[4], m_object[5]);
}

void CTODList::Load(CTqApp& profile, int maximum) {
  m_maximum = maximum;
  UseApplicationBase(profile);
  for (int n = 0; n < maximum; ++n) {
    CTODListElement element;
    // An unusable slot is skipped without ending the loop, as filled ones may follow it.
    if (!element.Read(profile, n)) continue;
    if (std::find(m_entries.begin(), m_entries.end(), element) == m_entries.end())
      m_entries.push_back(std::move(element));
  }
}

void CTODList::AddFront(CTqApp& profile, CTODListElement element) {
  m_entries.insert(m_entries.begin(), std::move(element));
  // Starting behind the front keeps the new entry and drops its older equal: adding C to A, B, C
  // gives C, A, B, C, then C, A, B.
  m_entries.erase(std::remove(m_entries.begin() + 1, m_entries.end(), m_entries.front()), m_entries.end());
  UseApplicationBase(profile);
  for (int i = 0; i < std::min(GetCount(), m_maximum); ++i)
    m_entries[static_cast<std::size_t>(i)].Write(profile, i);
}

void CTODList::RemoveAt(CTqApp& profile, int index) {
  if (index < 0 || index >= GetCount()) return;
  m_entries.erase(m_entries.begin() + index);
  UseApplicationBase(profile);
  CTODListElement::Clear(profile, index);
}

std::vector<std::string> CTODList::MenuNames() const {
  std::vector<std::string> names;
  for (int i = 0; i < std::min(GetCount(), m_maximum); ++i)
    names.push_back(m_entries[static_cast<std::size_t>(i)].GetName());
  return names;
}
