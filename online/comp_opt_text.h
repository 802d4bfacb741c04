// What the compile options view shows, without a window: the two columns
// of the block's compile options (labels and values, each a text of lines
// ended by line feeds, so that drawn side by side they stay aligned) and the
// view's title.
#pragma once

#include <string>

#include "front/compiler_settings.h"
#include "platform/base/types.h"

class CCompOptText {
 public:
  static constexpr UINT kTitle = 50440;   // "%s: Compileroptionen"
  static constexpr UINT kHeading = 50249;
  static constexpr UINT kFbInterface = 50250;
  static constexpr UINT kSsbLevel = 50251;
  static constexpr UINT kTargetMachine = 50252;
  static constexpr UINT kOptions = 50253;
  static constexpr UINT kWarnings = 50254;
  static constexpr UINT kMessages = 50255;
  static constexpr UINT kCritAvail = 50260;
  static constexpr UINT kStepSkip = 50258;
  static constexpr UINT kAckRequired = 50259;
  static constexpr UINT kSyncAvail = 50014;
  static constexpr UINT kPermInterlockManual = 50013;
  static constexpr UINT kSaveSwitching = 50425;
  static constexpr UINT kModeSwitchLock = 50426;

  // Both columns anew from the options.
  void Fill(const CCompilerSettings& options);
  // One option line: the text of `id` in the value column beside an empty
  // label line; synchronisation with the permanent interlock in manual mode
  // (given `options`) puts that line first.
  void AddOptionLine(UINT id, const CCompilerSettings* options);

  const std::string& Labels() const { return m_labels; }
  const std::string& Values() const { return m_values; }

  // The view's title: string 50440 after its first four characters ("%s: ");
  // empty without the string.
  static std::string Title();

 private:
  void Entry(UINT label, const std::string& value);
  void ShortEntry(UINT label, const std::string& value);
  std::string m_labels;
  std::string m_values;
};
