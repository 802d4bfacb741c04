// The interface variable access table: a cache of the interface variables
// the operand checks asked for, answered by the editor's symbol access
// object and keyed by its item ids.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "compiler/interface/link.h"

namespace tk::comp::ifx {

class AccessTable {
 public:
  // *hasDriver: whether the editor gave a symbol access object.
  AccessTable(IIfxEditor* editor, bool* hasDriver);
  ~AccessTable();
  AccessTable(const AccessTable&) = delete;
  AccessTable& operator=(const AccessTable&) = delete;

  // By name (compared exactly with the upper-case key). When `out->name`
  // holds a text on entry it replaces the stored spelling of a new record.
  // false: not an interface variable (outputs cleared).
  bool FindByName(const std::string& name, AccessRecord* out);
  // area 'L' local data, any other letter instance data; bit offset.
  bool FindByAddress(char area, int32_t bitOffset, AccessRecord* out);
  void RefreshItem(int32_t itemId);
  void RenameRefresh(int32_t itemId);
  // Every cached variable read again (names, types, whether it is there).
  void RefreshAll();
  void RefreshByName(const std::string& name);
  void ReleaseAll();
  std::size_t size() const { return records_.size(); }

  // The address text of a record (format with byte and bit).
  static std::string AddressText(const AccessRecord& record);
  static std::string FormatFor(const std::string& section, int32_t type);

 private:
  void Fill(int32_t itemId);

  com::ComPtr<IDispatch> driver_;
  std::unordered_map<int32_t, AccessRecord> records_;
};

}  // namespace tk::comp::ifx
