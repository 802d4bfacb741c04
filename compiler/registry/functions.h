// The registry functions the wrappers stand for, by their name without the
// "Reg" prefix. Used inside compiler/registry and by its tests.
#pragma once

// clang-format off
#define TK_Z9REG_FUNCTIONS(X)                                                                 \
  X(CloseKey) X(ConnectRegistry) X(CreateKey) X(CreateKeyEx) X(DeleteKey) X(DeleteValue)     \
  X(DisablePredefinedCache) X(EnumKey) X(EnumKeyEx) X(EnumValue) X(FlushKey)                 \
  X(GetKeySecurity) X(LoadKey) X(NotifyChangeKeyValue) X(OpenCurrentUser) X(OpenKey)        \
  X(OpenKeyEx) X(OpenUserClassesRoot) X(OverridePredefKey) X(QueryInfoKey)                   \
  X(QueryMultipleValues) X(QueryValue) X(QueryValueEx) X(ReplaceKey) X(RestoreKey)          \
  X(SaveKey) X(SetKeySecurity) X(SetValue) X(SetValueEx) X(UnLoadKey)
// clang-format on

namespace tk::z9reg {

enum Slot : int {
#define TK_Z9REG_SLOT(name) k##name,
  TK_Z9REG_FUNCTIONS(TK_Z9REG_SLOT)
#undef TK_Z9REG_SLOT
  kSlotCount
};

}  // namespace tk::z9reg
