/*
 * Reads and writes one named value through a key handle that it borrows. The typed writers end in
 * Set, and the readers start with Get, which leaves type, size and data in the members for them to
 * pick up. Objects travel through an in-memory archive whose bytes are stored as a binary value. A
 * value of another type than the reader expects ends in a CRegException.
 */
#include "app/regvar.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

#include "app/reg_exception.h"
#include "compiler/registry/z9reg.h"

CRegvar::CRegvar(HKEY key, std::string name) : m_key(key), m_name(std::move(name)) {}

void CRegvar::Set(DWORD type, const void* data, DWORD size, const char* signature) {
  LONG rc = Z9RegSetValueEx(m_key, m_name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
  if (rc != ERROR_SUCCESS) throw CRegException(rc, "Z9RegSetValueEx", signature);
}

void CRegvar::operator=(const std::string& text) {
  Set(REG_SZ, text.data(), static_cast<DWORD>(text.size()), "void CRegvar::operator =(LPCSTR)");
}

void CRegvar::operator=(int value) {
  // The bits are kept, so -1 is stored as 0xFFFFFFFF and operator int casts it back to -1.
  const DWORD v = static_cast<DWORD>(value);
  Set(REG_DWORD, &v, sizeof v, "void CRegvar::operator =(int)");
}

void CRegvar::SetBinary(const void* data, DWORD size) {
  Set(REG_BINARY, data, size, "void CRegvar::SetBinary(LPVOID, DWORD)");
}

DWORD CRegvar::Get() {
  // Cleared first, so that a failing read does not leave the previous data behind.
  m_data.clear();
  m_size = 0;
  // This call passes no buffer and asks for type and size alone; the type then decides how the
  // data is fetched.
  LONG rc = Z9RegQueryValueEx(m_key, m_name.c_str(), nullptr, &m_type, nullptr, &m_size);
  if (rc != ERROR_SUCCESS)
    throw CRegException(rc, "Z9RegQueryValueEx", "DWORD CRegvar::Get() (1st)");
  switch (m_type) {
    case REG_SZ:
    case REG_BINARY: {
      m_data.resize(m_size);
      rc = Z9RegQueryValueEx(m_key, m_name.c_str(), nullptr, &m_type, m_data.data(), &m_size);
      if (rc != ERROR_SUCCESS)
        throw CRegException(rc, "Z9RegQueryValueEx", "DWORD CRegvar::Get()(3rd)");
      // The second call may report fewer bytes than the first, so the buffer is cut to the size
      // actually read.
      m_data.resize(m_size);
      break;
    }
    case REG_DWORD: {
      m_size = sizeof(DWORD);
      DWORD value = 0;
      rc = Z9RegQueryValueEx(m_key, m_name.c_str(), nullptr, &m_type,
                             reinterpret_cast<BYTE*>(&value), &m_size);
      if (rc != ERROR_SUCCESS)
        throw CRegException(rc, "Z9RegQueryValueEx", "DWORD CRegvar::Get() (2nd)");
      // From here m_size is the number itself, not a byte count, and m_data stays empty; operator
      // int depends on this.
      m_size = value;
      break;
    }
    default:
      throw CRegException(0, "NotSupposedToHappen", "DWORD CRegvar::Get()");
  }
  return m_type;
}

CRegvar::operator int() {
  if (Get() != REG_DWORD) throw CRegException(0, "Get()", "CRegvar::operator int()");
  return static_cast<int>(m_size);
}

namespace {
constexpr const char* kGetBinarySignature = "DWORD CRegvar::GetBinary(LPVOID, DWORD&)";
}

DWORD CRegvar::GetBinary(void* buffer, DWORD& size) {
  if (Get() != REG_BINARY) throw CRegException(0, "Get()", kGetBinarySignature);
  const DWORD stored = static_cast<DWORD>(m_data.size());
  // With 44 bytes stored and size 20, 20 bytes are copied, yet size becomes 44. A result above the
  // size passed in thus tells the caller that the data was cut.
  if (buffer && !m_data.empty()) std::memcpy(buffer, m_data.data(), std::min(stored, size));
  size = stored;
  return stored;
}

std::vector<BYTE> CRegvar::GetBinary() {
  if (Get() != REG_BINARY) throw CRegException(0, "Get()", kGetBinarySignature);
  return m_data;
}

void CRegvar::SetPlacement(const WINDOWPLACEMENT& placement) {
  SetBinary(&placement, sizeof(WINDOWPLACEMENT));
}

void CRegvar::GetPlacement(WINDOWPLACEMENT& placement) {
  DWORD size = sizeof(WINDOWPLACEMENT);
  // A stored value shorter than the structure leaves the tail of placement as the caller set it.
  GetBinary(&placement, size);
}

CRegvar& CRegvar::operator<<(CObject& object) {
  static constexpr const char* kSignature = "CRegvar& CRegvar::operator<<(CObject&)";
  CMemFile file(1024);
  try {
    CArchive archive(&file, CArchive::store, 4096);
    object.Serialize(archive);
    // Closing flushes the archive's buffer into file, so it must come before file.Data() is read.
    archive.Close();
  } catch (const CArchiveException&) {
    throw CRegException(0, "Archiving", kSignature);
  } catch (const std::exception&) {
    throw CRegException(0, "Archiving", kSignature);
  }
  // Reached after successful archiving, so a failing Serialize leaves the stored value as it was.
  SetBinary(file.Data().data(), static_cast<DWORD>(file.GetLength()));
  return *this;
}

CRegvar& CRegvar::operator>>(CObject& object) {
  static constexpr const char* kSignature = "CRegvar& CRegvar::operator>>(CObject&)";
  // Outside the try block, so a failed read keeps its own message instead of becoming "Archiving".
  if (Get() != REG_BINARY) throw CRegException(0, "Get()", kSignature);
  try {
    CMemFile file(m_data.data(), m_data.size());
    CArchive archive(&file, CArchive::load, 4096);
    if (!m_data.empty()) object.Serialize(archive);
  } catch (const CArchiveException&) {
    throw CRegException(0, "Archiving", kSignature);
  } catch (const std::exception&) {
    throw CRegException(0, "Archiving", kSignature);
  }
  return *this;
}

void CRegvar::Delete() {
  LONG rc = Z9RegDeleteValue(m_key, m_name.c_str());
  if (rc != ERROR_SUCCESS) throw CRegException(rc, "Z9RegDeleteValue", "void CRegvar::Delete()");
}
