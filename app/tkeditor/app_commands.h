// The commands the application handles itself (new and open block, the
// settings, the host tool, the recently opened objects), when they are
// enabled, and the small host services around them: the title of the
// host's next error box from the menu text of a command and the start of
// the host tool.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/resources/resource_items.h"
#include "platform/ui/cmd_target.h"

class CBlockLink;
class CCompilerSettings;
class CEditorSettings;
class CTqDoc;
class CTqEditorApp;

enum CTqAppCommand : UINT {
  kCmdFileNew = 57600,
  kCmdFileOpen = 57601,
  kCmdSettings = 32822,
  kCmdCompileSettings = 32879,
  kCmdPrintSetup = 57606,
  kCmdHostTool = 32958,
  kCmdAbout = 57664,
  kCmdHelpOnHelp = 32832,
  // The application's own layout (main window, bars); with a block window
  // active its document takes them and adds the block windows' layout.
  kCmdSaveWorkspace = 32827,
  kCmdRestoreWorkspace = 32828,
  kCmdRecentFirst = 57616,
  kCmdRecentLast = 57631,
};

// What the enabling of the application's commands depends on.
struct CAppCommandFacts {
  // The host keeps the application write-protected.
  bool writeProtected = false;
  // The active block window's block was opened by the host.
  bool activeOpenedByHost = false;
};

// The enabled state of an application command; nullopt for a command the
// application does not handle.
std::optional<bool> AppCommandEnabled(UINT id, const CAppCommandFacts& facts);

// ---- the host's error-box title -------------------------------------------------

// A menu item's text as a title: cut at the first tab and before the first
// "...", every '&' removed.
std::string MenuTitleText(const std::string& text);
// The title of command `id` in `menu`: found inside a popup, the popup's
// title, a blank and the item's title (`withPopup`), else the item's own;
// nullopt when the menu does not hold the command.
std::optional<std::string> FindCommandTitle(const tk::resources::MenuResource& menu, UINT id, bool withPopup);
// The next host error box gets the menu text of command `id` of the main
// menu as its title (with the popup's text before it); nothing happens when
// the menu does not hold the command.
void SetHostErrorTitle(UINT id);
// The same from menu resource `menuId`, the item's text alone.
void SetHostErrorTitleFromMenu(UINT menuId, UINT id);

// ---- the host tool ---------------------------------------------------------------

// The program of the host tool: the host folder, the folder of its
// programs and "hosttool.exe"; nullopt when the host's paths key or one of
// its two values is missing.
std::optional<std::string> HostToolProgram();
// The arguments that name the block for the host tool: "/h" and the
// environment, unit and object (types hexadecimal) of the six numbers
// (object type, object id, unit type, unit id, environment type and id).
std::vector<std::string> HostToolArguments(const std::array<int, 6>& object);
// Starts `program` with `arguments` as its argument vector: no shell reads
// them. False when the program cannot be started.
bool StartProgram(const std::string& program, const std::vector<std::string>& arguments);

// ---- the command target ------------------------------------------------------------

// The application's commands as the main window routes them, after the
// block windows had them.
class CAppCommands : public CCmdTarget {
 public:
  explicit CAppCommands(CTqEditorApp& app);

  // The document of the active block window (null: none).
  std::function<CTqDoc*()> activeDocument;
  // The settings sheet for a block of `formatVersion` with its compile
  // options (null: the application's) and its document (null: none); false
  // when it was cancelled.
  std::function<bool(int formatVersion, CCompilerSettings* options, CTqDoc* doc)> editSettings;
  // The about box (57664) and the printer setup (57606), which the
  // program's windows show.
  std::function<void()> showAbout;
  std::function<void()> printSetup;
  // Starting the host tool (the program and its arguments); StartProgram
  // unless set.
  std::function<bool(const std::string&, const std::vector<std::string>&)> startProgram;

  // File New and File Open: the host's browser names the block, a document
  // opens it in block windows of the stored layout. True when a document
  // was made.
  bool OnFileNew();
  bool OnFileOpen();
  // The settings sheet (the compile settings' variant with `variant`); the
  // views follow, the active block is checked again when its compile
  // options changed. False when cancelled.
  bool OnSettings(bool variant);
  // Starts the host tool for the active block; false when it was not
  // started (no paths, no block, or the program did not start).
  bool OnStartHostTool();

  CAppCommandFacts Facts() const;

 private:
  bool OpenBrowsed(bool created);

  CTqEditorApp& m_app;
};
