/*
 * Opens or creates a registry key and reaches its values and sub-keys by name or index. The
 * constructors go through Init, which takes the counts and longest name lengths once. Index
 * checks, name buffers and DeleteAll rely on that snapshot, which later additions and deletions do
 * not update. Deleting a sub-key is recursive: DeleteSubKey opens it as another CRegkey and calls
 * DeleteAll on that.
 */
#include "app/regkey.h"

#include <vector>

#include "app/reg_exception.h"
#include "compiler/registry/z9reg.h"

int RegOperatingSystemKind() { return 1; }

CRegkey::CRegkey(HKEY parent, const std::string& subkey) { Init(parent, subkey); }

CRegkey::CRegkey(CRegkey& parent, const std::string& subkey) { Init(parent.m_key, subkey); }

CRegkey::CRegkey(CRegkey& parent, DWORD index) { Init(parent.m_key, parent.NameOfSubKeyAt(index)); }

CRegkey::~CRegkey() {
  if (m_key) Z9RegCloseKey(m_key);
}

void CRegkey::Init(HKEY parent, const std::string& subkey) {
  static constexpr const char* kSignature = "void CRegkey::Init(const HKEY hParent, LPCSTR subkey)";
  DWORD disposition = 0;
  HKEY key = nullptr;
  LONG rc = Z9RegCreateKeyEx(parent, subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                             &disposition);
  if (rc != ERROR_SUCCESS) throw CRegException(rc, "Z9RegCreateKeyEx", kSignature);
  rc = Z9RegQueryInfoKey(key, nullptr, nullptr, nullptr, &m_subKeys, &m_maxSubKeyLen, nullptr,
                         &m_values, &m_maxValueNameLen, &m_maxValueLen, nullptr, nullptr);
  if (rc != ERROR_SUCCESS) {
    // The destructor does not run when a constructor throws, so the handle is closed here. m_key
    // is set once both calls have succeeded.
    Z9RegCloseKey(key);
    throw CRegException(rc, "Z9RegQueryInfoKey", kSignature);
  }
  m_key = key;
}

// The returned CRegvar borrows m_key, so this object must outlive it.
CRegvar CRegkey::Value(const std::string& name) { return CRegvar(m_key, name); }

CRegvar CRegkey::ValueAt(DWORD index) { return CRegvar(m_key, NameOfValueAt(index)); }

std::string CRegkey::NameOfSubKeyAt(DWORD index) const {
  static constexpr const char* kSignature = "CString CRegkey::NameOfSubKeyAt(DWORD i) const";
  if (index >= m_subKeys) throw CRegException(0, "Index Too Big", kSignature);
  // The longest length leaves out the terminating zero: 8 characters need 9 bytes. length goes in
  // as the buffer size and comes back as the name's length.
  std::vector<char> name(static_cast<std::size_t>(m_maxSubKeyLen) + 1, '\0');
  DWORD length = static_cast<DWORD>(name.size());
  LONG rc = Z9RegEnumKeyEx(m_key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
  if (rc != ERROR_SUCCESS) throw CRegException(rc, "Z9RegEnumKeyEx", kSignature);
  return std::string(name.data(), length);
}

std::string CRegkey::NameOfValueAt(DWORD index) const {
  if (index >= m_values)
    throw CRegException(0, "Index Too Big", "CString CRegkey::NameOfValueAt(DWORD i)");
  std::vector<char> name(static_cast<std::size_t>(m_maxValueNameLen) + 3, '\0');
  DWORD length = static_cast<DWORD>(name.size());
  LONG rc = Z9RegEnumValue(m_key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
  if (rc != ERROR_SUCCESS)
    throw CRegException(rc, "Z9RegEnumValue", "CString CRegkey::NameOfValueAt(DWORD i) const");
  return std::string(name.data(), length);
}

void CRegkey::DeleteAll() {
  // Counting down keeps the remaining indexes valid: with 3 values the order is 2, 1, 0. Testing
  // before the decrement ends the unsigned loop after index 0.
  for (DWORD i = m_values; i-- > 0;) ValueAt(i).Delete();
  // DeleteSubKey empties each sub-key first.
  for (DWORD i = m_subKeys; i-- > 0;) DeleteSubKeyAt(i);
}

void CRegkey::DeleteSubKey(const std::string& name) {
  if (RegOperatingSystemKind() == 1) {
    // The inner scope closes this handle before the key is deleted below.
    CRegkey sub(*this, name);
    sub.DeleteAll();
  }
  LONG rc = Z9RegDeleteKey(m_key, name.c_str());
  if (rc != ERROR_SUCCESS)
    throw CRegException(rc, "Z9RegDeleteKey", "void CRegkey::DeleteSubKey(LPCSTR Name)");
}

void CRegkey::DeleteSubKeyAt(DWORD index) { DeleteSubKey(NameOfSubKeyAt(index)); }
