// The drawing settings that only the action tables read: characters per
// action line ("AlistWidth"), the single-line mode ("Lines") and whether
// operands show in their symbolic form. A drawing information offers them
// by also deriving from IGrActSettings; one that does not gets the
// defaults.
#pragma once

#include "platform/base/types.h"

class CGrDrawInfo;

class IGrActSettings {
 public:
  virtual ~IGrActSettings() = default;
  // Characters per action line; 24 when not set.
  virtual int GetAlistWidth() const = 0;
  // Not 0: the screen shows one line per text, long texts cut with "...".
  virtual int GetLines() const = 0;
  // Non-zero: operands in their symbolic form.
  virtual BOOL GetShowSymbols() const = 0;
};

struct GrActSettings {
  int alistWidth = 24;
  int lines = 0;
  BOOL showSymbols = TRUE;
};

// The settings of `info`, or the defaults.
GrActSettings ActSettingsOf(const CGrDrawInfo* info);
