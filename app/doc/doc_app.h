// What the document and its block link read of the application: the
// host-controlled and write-protected modes, a running or pending make
// request, the mnemonic and default compile settings, the main window and
// the beep. The application's start-up fills it in; it lives for the whole
// process.
#pragma once

#include <functional>

#include "online/front/compiler_settings.h"

struct CDocAppState {
  // Set once a block link was opened with an explicit write-protection
  // setting of the host; then writeProtected is the host's setting.
  bool hostControlled = false;
  bool writeProtected = false;
  // An automation "make" request runs (no questions, no instance data block
  // lookup at open).
  bool makeRunning = false;
  // A "make" or "makeedit" request waits for its document, which consumes it.
  bool makePending = false;
  // The mnemonic language, 'S' German or 'I' international.
  char mnemonic = 'S';
  // The application's compile settings with the default alarm texts and the
  // two create-alarm switches.
  CCompilerSettings compilerSettings;
  bool diagnosticStructures = false;
  bool secondProductMode = false;
  // The main frame's window, null before it exists.
  void* mainWindow = nullptr;
  // Documents hold the application while they live.
  int documentLocks = 0;
  // The message beep; nothing without a window layer.
  std::function<void()> beep;
};

CDocAppState& DocApp();
