// Program data of the main frame's bars: the five toolbar kinds, the stored
// record of a toolbar's place (28 bytes in the workspace key) and the panes
// of the status bar.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "platform/base/geometry.h"
#include "platform/base/types.h"

// CBRS_* bits of a bar's style word.
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
constexpr DWORD CBRS_FLOATING = 0x0001;

struct CToolBarKind {
  int kind;
  const char* registryName;
  unsigned resourceId;  // title text and toolbar resource
  unsigned controlId;
  DWORD style;
  DWORD docking;                      // CBRS_ALIGN_* sides it may dock on
  std::span<const unsigned> buttons;  // 0 = separator
};

// Kinds 0 standard, 1 view, 2 chain, 3 LAD condition, 4 FBD condition;
// null for any other kind.
const CToolBarKind* ToolBarKind(int kind);

// Where a toolbar was: seven little-endian 32-bit words.
struct CToolBarRecord {
  static constexpr std::size_t kSize = 28;
  BOOL visible = TRUE;
  DWORD style = 0;
  CRect rect;  // floating frame or docked bar rectangle
  DWORD dockBarId = 0;

  std::array<BYTE, kSize> ToBytes() const;
  // Null unless exactly kSize bytes are given.
  static std::optional<CToolBarRecord> FromBytes(const BYTE* data, std::size_t size);
  bool operator==(const CToolBarRecord&) const = default;
};

// The dock bar of the first alignment bit of `style` in the order top,
// bottom, left, right; 0 without one.
UINT DockBarOfStyle(DWORD style);

// The status bar: the indicators in pane order (index 0 the message pane).
std::span<const UINT> StatusIndicators();
// Help context of the pane under a point: 0x10000 + pane id, 0x500E0 for
// the message pane or no pane.
DWORD StatusPaneHelpContext(int index);

// Help contexts of the menus: a command's is 0x10000 + its id (the recent
// objects count as the first, the window list as the window menu's
// command); a popup's follows from its first command, 0 when the popup has
// none of its own.
DWORD MenuCommandHelpContext(UINT id);
DWORD PopupHelpContext(UINT firstCommand);
// The context the help file shows for a requested one (the zoom box, the
// status panes and a few commands share the topic of another).
DWORD HelpFileContext(DWORD context);
// The context of the main window itself, where nothing under the pointer has one.
constexpr DWORD kMainFrameHelpContext = 0x20000 + 129;

// Panes that the frame clears without an active block (the documents fill them).
// The insert/overwrite pane.
constexpr UINT kInsertPane = 50035;
// The CPU state panes (text and animation, image); a double-click on them
// runs the CPU mode tool of the block's controller.
constexpr UINT kCpuStatePane = 50058, kCpuImagePane = 50059;
constexpr UINT kCmdCpuMode = 32803;
constexpr UINT kDocumentPanes[] = {50065, 50062, 50059, 50058, 50046, 50035, 50040};
