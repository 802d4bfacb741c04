// Accelerator tables: key combinations that stand for command ids. The
// message loop offers each keyboard message to the table of the window's
// frame before dispatch; a match becomes WM_COMMAND (high word 1) to that
// frame and the key message is not dispatched.
#pragma once

#include <cstdint>

#include "platform/ui/messages.h"

using HACCEL = std::uint32_t;

// fVirt flags: FVIRTKEY makes `key` a virtual key matched on WM_KEYDOWN and
// WM_SYSKEYDOWN with exactly the given modifiers; without it `key` is a
// character matched on WM_CHAR.
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

struct ACCEL {
  BYTE fVirt = 0;
  WORD key = 0;
  WORD cmd = 0;
};

// A new table with copies of the entries (0 when there are none). Tables
// live until destroyed; handles are never reused.
HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// Copies up to `count` entries out; with no buffer answers the entry count.
int CopyAcceleratorTable(HACCEL table, ACCEL* entries, int count);
// A new table from accelerator resource `resourceId` of the language
// resources; 0 when there is no such resource or it is empty.
HACCEL LoadAccelerators(UINT resourceId);
// Sends WM_COMMAND (MAKEWPARAM(cmd, 1), 0) to `hwnd` when `msg` is a key of
// the table (modifier state from GetKeyState); nonzero when it did. The first
// matching entry wins.
int TranslateAccelerator(HWND hwnd, HACCEL table, const MSG* msg);

namespace tk::ui {
// The command of the first entry that matches the key message, 0 for none.
// `shift`, `control`, `alt`: the modifier keys that are down.
WORD MatchAccelerator(HACCEL table, UINT message, WPARAM key, bool shift, bool control, bool alt);
}  // namespace tk::ui
