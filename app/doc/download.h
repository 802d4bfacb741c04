// What the download dialog shows and what the user chose in it.
#pragma once

#include <string>

#include "platform/base/types.h"

struct CDownloadChoice {
  // The instance data block is to be downloaded (the check's first state).
  BOOL downloadDB = FALSE;
  // The sequencer is reset after the instance data block was downloaded;
  // offered only while `resetAvailable`.
  BOOL resetSequencer = FALSE;
  BOOL resetAvailable = FALSE;
  // The sequencer's FC is offered (it differs from the controller's) and
  // chosen; `fcNumber` names it.
  BOOL offerFC = FALSE;
  BOOL downloadFC = FALSE;
  int fcNumber = 0;
  // The instance data block's name, "DB<n>".
  std::string dbText;
};

// The answers of the instance data block's dialogs.
inline constexpr int kDialogOK = 1;
inline constexpr int kDialogCancel = 2;
