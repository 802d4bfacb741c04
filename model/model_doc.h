// What the model asks of the document that owns it, and the process-wide
// state of the model: the active document, the re-entrant model lock and the
// bulk-building flag.
#pragma once

#include <mutex>
#include <stdexcept>
#include <string>

class CBlock;
class CCompiler;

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
  // A status text of the language resources for the main window's status
  // bar; a document without main window shows nothing.
  virtual void ShowStatusText(int stringId) { (void)stringId; }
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
