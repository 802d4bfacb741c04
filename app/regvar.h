// One value of an open registry key. Every failing registry call throws
// CRegException.
#pragma once

#include <string>
#include <vector>

#include "platform/base/archive.h"
#include "platform/base/types.h"
#include "platform/registry/registry.h"

class CRegvar {
 public:
  // The value `name` of `key`; the key stays owned by the caller.
  CRegvar(HKEY key, std::string name);
  virtual ~CRegvar() = default;
  CRegvar(CRegvar&&) = default;
  CRegvar& operator=(CRegvar&&) = delete;
  CRegvar(const CRegvar&) = delete;
  CRegvar& operator=(const CRegvar&) = delete;

  // REG_SZ with the text's length, without a terminating zero.
  void operator=(const std::string& text);
  void operator=(const char* text) { *this = std::string(text ? text : ""); }
  // REG_DWORD, 4 bytes.
  void operator=(int value);
  // REG_BINARY.
  void SetBinary(const void* data, DWORD size);

  // Reads the value and returns its type (REG_SZ, REG_BINARY or REG_DWORD;
  // any other type throws).
  DWORD Get();
  // The value of a REG_DWORD.
  operator int();
  // Copies at most min(stored size, size) bytes of a REG_BINARY value into
  // `buffer` (nothing when it is null), sets `size` to the stored size and
  // returns it.
  DWORD GetBinary(void* buffer, DWORD& size);
  // The whole REG_BINARY value.
  std::vector<BYTE> GetBinary();

  // A window placement as a 44-byte binary value.
  void SetPlacement(const WINDOWPLACEMENT& placement);
  void GetPlacement(WINDOWPLACEMENT& placement);

  // Stores the object's archived state as REG_BINARY.
  CRegvar& operator<<(CObject& object);
  // Loads the object from a REG_BINARY value; an empty value leaves the
  // object untouched.
  CRegvar& operator>>(CObject& object);

  void Delete();

  const std::string& Name() const { return m_name; }
  // Type and data of the last Get.
  DWORD Type() const { return m_type; }
  const std::vector<BYTE>& Data() const { return m_data; }

 private:
  void Set(DWORD type, const void* data, DWORD size, const char* signature);

  DWORD m_type = REG_NONE;
  HKEY m_key;
  std::string m_name;
  DWORD m_size = 0;  // holds the value itself after reading a REG_DWORD
  std::vector<BYTE> m_data;
};
