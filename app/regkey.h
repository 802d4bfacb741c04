// An open registry key (created when missing). Every failing registry call
// throws CRegException.
#pragma once

#include <string>

#include "app/regvar.h"
#include "platform/base/archive.h"
#include "platform/base/types.h"
#include "platform/registry/registry.h"

class CRegkey : public CObject {
 public:
  CRegkey(HKEY parent, const std::string& subkey);
  CRegkey(CRegkey& parent, const std::string& subkey);
  // The parent's sub-key of enumeration index `index`.
  CRegkey(CRegkey& parent, DWORD index);
  ~CRegkey() override;
  CRegkey(const CRegkey&) = delete;
  CRegkey& operator=(const CRegkey&) = delete;

  CRegvar Value(const std::string& name);
  CRegvar ValueAt(DWORD index);

  std::string NameOfSubKeyAt(DWORD index) const;
  std::string NameOfValueAt(DWORD index) const;

  // Deletes every value and every sub-key (with their contents).
  void DeleteAll();
  void DeleteSubKey(const std::string& name);
  void DeleteSubKeyAt(DWORD index);

  HKEY Handle() const { return m_key; }
  // Counts as read when the key was opened.
  DWORD SubKeyCount() const { return m_subKeys; }
  DWORD ValueCount() const { return m_values; }

 protected:
  void Init(HKEY parent, const std::string& subkey);

 private:
  HKEY m_key = nullptr;
  DWORD m_subKeys = 0;
  DWORD m_maxSubKeyLen = 0;
  DWORD m_values = 0;
  DWORD m_maxValueNameLen = 0;
  DWORD m_maxValueLen = 0;
};

// The operating system kind the registry classes act on: 1 (sub-keys are
// emptied before they are deleted).
int RegOperatingSystemKind();
