// Resources beside the string tables: menus, dialog layouts, accelerator
// tables and toolbars, as read from the sections <menus>, <dialogs>,
// <accelerators> and <toolbars> of a language resource file (README.md
// gives the format). They are plain data; platform/ui makes menus, dialogs,
// accelerator tables and toolbars of them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"

namespace tk::xml {
class Node;
}

namespace tk::resources {

// ---- menus -------------------------------------------------------------------
struct MenuItem {
  enum class Kind { command, separator, popup };
  Kind kind = Kind::command;
  UINT id = 0;       // command id (0 for separators and popups)
  std::string text;  // '&' marks the mnemonic, a tab the accelerator text
  bool grayed = false;
  bool checked = false;
  std::vector<MenuItem> items;  // the items of a popup
};

struct MenuResource {
  UINT id = 0;
  std::vector<MenuItem> items;  // a menu bar: popups; a context menu: one popup
};

// The text of the first item with command `cmd` anywhere in the menu.
std::optional<std::string> FindMenuItemText(const MenuResource& menu, UINT cmd);

// ---- dialogs -------------------------------------------------------------------
// Window and control styles a layout may name (their classic values).
inline constexpr DWORD kWsGroup = 0x00020000;
inline constexpr DWORD kWsTabStop = 0x00010000;
inline constexpr DWORD kWsDisabled = 0x08000000;
inline constexpr DWORD kEsMultiline = 0x0004;
inline constexpr DWORD kEsReadOnly = 0x0800;
inline constexpr DWORD kBsDefPushButton = 0x0001;
inline constexpr DWORD kCbsDropDownList = 0x0003;

struct DialogControl {
  enum class Kind { text, edit, checkBox, radioButton, comboBox, button };
  int id = -1;  // -1: a control nobody addresses (labels)
  Kind kind = Kind::text;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  DWORD style = 0;
  std::string text;
  std::vector<std::string> items;  // combo box entries
};

struct DialogTemplate {
  UINT id = 0;
  std::string caption;
  int cx = 0, cy = 0;  // client size in dialog units
  std::vector<DialogControl> controls;
};

// ---- accelerators ---------------------------------------------------------------
// Flags as in accelerator entries: virtual key, no inversion, Shift, Ctrl, Alt.
inline constexpr BYTE kAccelVirtKey = 0x01;
inline constexpr BYTE kAccelShift = 0x04;
inline constexpr BYTE kAccelControl = 0x08;
inline constexpr BYTE kAccelAlt = 0x10;

struct AcceleratorEntry {
  BYTE flags = 0;
  WORD key = 0;  // virtual key with kAccelVirtKey, else a character
  WORD cmd = 0;
};

struct AcceleratorResource {
  UINT id = 0;
  std::vector<AcceleratorEntry> entries;
};

// ---- toolbars ----------------------------------------------------------------------
struct ToolBarButton {
  UINT id = 0;     // 0: separator
  int image = -1;  // index into the bitmap's images; -1 for separators
};

struct ToolBarResource {
  UINT id = 0;
  std::string bitmap;  // PNG path (absolute once looked up); empty: no images
  int cx = 16, cy = 15;  // size of one image; the bitmap is a row of them
  std::vector<ToolBarButton> buttons;
};

// ---- the sections of one file -----------------------------------------------------------
struct ResourceItems {
  std::map<UINT, MenuResource> menus;
  std::map<UINT, DialogTemplate> dialogs;
  std::map<UINT, AcceleratorResource> accelerators;
  std::map<UINT, ToolBarResource> toolbars;
};

// Reads the <menus>, <dialogs>, <accelerators> and <toolbars> sections of a
// <resources> element into `items` (added to what it holds). Bitmap names
// are made absolute with `folder` (when not empty). False with `error` set
// when a section breaks the format.
bool ReadResourceItems(const xml::Node& resources, const std::string& folder, ResourceItems& items, std::string* error);

// The virtual key of a key name ("F7", "VK_F7", "INSERT", "A", "0"); nullopt
// when it is none we know.
std::optional<WORD> VirtualKeyFromName(std::string_view name);

}  // namespace tk::resources
