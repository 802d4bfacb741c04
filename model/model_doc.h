// What the model asks of the document that owns it, and the process-wide
// state of the model: the active document, the re-entrant model lock and the
// bulk-building flag.
#pragma once

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/types.h"

class CBlock;
class CCompiler;
class CDeleteCommands;
class CFigureFactory;
class CTqCommand;
class CTreeOverView;

class CModelDoc {
 public:
  virtual ~CModelDoc() = default;
  virtual CBlock* GetBlock() = 0;
  // Rewrites the references to a renumbered step or transition in every
  // text of the model ("S007" to "S008").
  virtual void RenameReferences(const std::string& oldRef, const std::string& newRef) = 0;
  // Whether the compiler front knows a step (transition) with this number.
  virtual bool IsStepNumberKnown(int number) = 0;
  virtual bool IsTransitionNumberKnown(int number) = 0;
  // The document's compiler front; null when it has none.
  virtual CCompiler* GetCompiler() { return nullptr; }
  // Whether the block's container carries the marker of the compiler's
  // block link (host attribute 7343045 equal to 1); passed on when a call's
  // parameter list is rebuilt.
  virtual BOOL IsContainerMarked() { return FALSE; }
  // A status text of the language resources for the main window's status
  // bar; a document without main window shows nothing.
  virtual void ShowStatusText(int stringId) { (void)stringId; }
  // The editing commands and the figures of the document; null while the
  // document has none, and the model then throws CNotBuiltError.
  virtual CDeleteCommands* GetDeleteCommands() { return nullptr; }
  virtual CFigureFactory* GetFigureFactory() { return nullptr; }
  // The document's chain tree views.
  virtual std::vector<CTreeOverView*> GetTreeOverViews() { return {}; }
  // Redraws every view of the document; a document without views has
  // nothing to redraw.
  virtual void UpdateAllViews() {}
  // Runs a command through the document's command list, which keeps it
  // for undo. Not built yet: throws CNotBuiltError.
  virtual void RunCommand(CTqCommand& command);
};

// A fixed table of the model would overflow.
class CModelLimitError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An operation of a neighbouring subsystem that is not built yet.
class CNotBuiltError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Throws CNotBuiltError for the operation named ("...: not built yet").
[[noreturn]] void NotBuilt(const std::string& what);

// The document's delete commands and figures; CNotBuiltError without them.
CDeleteCommands& DeleteCommandsOf(CModelDoc* doc);
CFigureFactory& FiguresOf(CModelDoc* doc);

CModelDoc* GetActiveModelDoc();
void SetActiveModelDoc(CModelDoc* doc);

// Re-entrant lock of the model (background check against the editor).
std::recursive_mutex& ModelLock();

// Bulk building: while set, renumbering does not rename references.
bool IsBulkBuilding();
class CBulkBuild {
 public:
  CBulkBuild();
  ~CBulkBuild();
  CBulkBuild(const CBulkBuild&) = delete;
  CBulkBuild& operator=(const CBulkBuild&) = delete;
};
