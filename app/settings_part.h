// The parts of the settings that load and save themselves beside the editor
// and drawing settings: the default compile options and the printer options.
#pragma once

#include "platform/base/types.h"

class CTqApp;
class CCompilerSettings;

class ISettingsPart {
 public:
  virtual ~ISettingsPart() = default;
  virtual void Load(CTqApp& app) = 0;
  virtual void Save(CTqApp& app) const = 0;
  bool operator==(const ISettingsPart&) const = default;
};

class ICompileOptionSettings : public ISettingsPart {
 public:
  // The interface option word (the instance DB rule of NeedsInstanceDB).
  virtual LONG InterfaceOption() const = 0;
  // The compile options the pages edit.
  virtual CCompilerSettings* GetOptions() = 0;
};
