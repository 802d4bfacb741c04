/*
 * Edits a block's linked program as two number texts. Init keeps the list's text, KillActive puts
 * changed numbers into the list, Apply then saves that list, and Cancel restores the kept text if
 * KillActive had altered the list.
 */
#include "app/program_list_page.h"

#include <cctype>

void CEsePgLogic::Init() {
  m_list.GetNumbers(m_fbText, m_dbText);
  m_before = m_list.GetText();
  m_lines.clear();
  m_newEntry.clear();
  m_changed = false;
  m_listTouched = false;
}

bool CEsePgLogic::Add() {
  m_changed = true;
  for (char& c : m_newEntry) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (m_newEntry.empty()) return true;
  // The check may strip blanks from its argument, so a copy goes in and a rejected text keeps its
  // blanks.
  std::string entry = m_newEntry;
  if (!m_list.IsValidEntry(entry)) {
    m_list.ReportInvalid();
    return false;
  }
  m_lines.push_back(entry);
  m_newEntry.clear();
  return true;
}

void CEsePgLogic::Delete(int index) {
  m_changed = true;
  if (index >= 0 && index < static_cast<int>(m_lines.size())) m_lines.erase(m_lines.begin() + index);
}

bool CEsePgLogic::KillActive() {
  if (!m_changed) return true;
  if (!m_list.SetFromNumbers(m_fbText, m_dbText)) {
    m_list.ReportInvalid();
    return false;
  }
  m_listTouched = true;
  return true;
}

void CEsePgLogic::Apply() {
  if (!m_changed) return;
  m_list.MarkChanged();
  m_list.Save();
}

void CEsePgLogic::Cancel() {
  if (m_listTouched) m_list.SetText(m_before);
  m_listTouched = false;
}
