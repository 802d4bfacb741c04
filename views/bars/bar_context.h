// What the bar views of the output bar read of the active block window: its
// document's chart, the kind of its main view with the step or permanent
// list that view shows, the document's status display and change mask and
// the window's selection. The frames implement it.
#pragma once

#include "platform/base/types.h"
#include "platform/ui/cmd_target.h"
#include "platform/ui/messages.h"

class CModelDoc;
class CSelManager;
class CStep;

class IBarContext {
 public:
  virtual ~IBarContext() = default;
  // The chart of the active block window's document; null without an
  // active block window or when its document has no chart.
  virtual CModelDoc* ActiveDocument() = 0;
  // The kind of the active block window's main view (1..8); 0 without one.
  virtual int MainViewKind() = 0;
  // The step a step detail view shows; null in other kinds or without one.
  virtual CStep* ShownStep() = 0;
  // The list a permanent view shows: 1 the list at the begin, 0 the one at
  // the end; -1 in other kinds.
  virtual int PermanentSelector() = 0;
  // The document's online status display is on.
  virtual bool StatusDisplayOn() = 0;
  // Bit i set while change counter i of the document is non-zero.
  virtual DWORD ChangeMask() = 0;
  // The selection manager of the active block window; null when it has none.
  virtual CSelManager* SelectionManager() { return nullptr; }
  // The help of a context of the help file (the main window's help).
  virtual void ShowHelp(DWORD context) {}
  // The window of the active block window's interface editor (the one its
  // interface bar holds); 0 without one and while that bar shows it.
  virtual HWND InterfaceEditorWindow() { return 0; }
  // Runs a command through the active block window's interface editor
  // view; false when it has not handled it or there is none.
  virtual bool RouteInterfaceCommand(UINT id, CCmdTarget::Query query, CCmdUI* ui) { return false; }
  // Insert in the interface list: flips the application's insert mode and
  // gives the editor the new one; false without an interface editor.
  virtual bool ToggleInterfaceInsertMode() { return false; }
  // The interface editor takes the application's insert mode.
  virtual void ApplyInterfaceInsertMode() {}
  // A key through the main window's accelerators; true when one ran.
  virtual bool TranslateMainAccelerators(MSG* msg) { return false; }
};
