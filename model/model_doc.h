// The document that owns a chart model, as the model sees it: its block and
// its services record, and the process-wide state of the model: the active
// document, the re-entrant model lock, the structure stamp and the
// bulk-building flag.
//
// Everything else the model asks of its document, including the parts the
// layers above hand down (figures, delete commands, chain tree views, the
// main frame, the numbering dialog and command, the command list), goes
// through the services record (model_doc_services.h), by interfaces the
// model owns; a document that hands a service none makes the model answer
// as without it, or throw CNotBuiltError where it needs it.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/model_doc_services.h"
#include "platform/base/not_built.h"
#include "platform/base/types.h"

class CBlock;

class CModelDoc {
 public:
  virtual ~CModelDoc() = default;
  virtual CBlock* GetBlock() = 0;
  // The services the document handed when it was made.
  const CModelDocServices& Services() const { return m_services; }

  // The block's interface kind (its FBInterface setting) as it was before
  // the interface editor's changes that no interface step holds yet: the
  // sequencer's link sets the kind while the user edits the interface, and
  // the step made afterwards gives it back when it is undone.
  void NoteInterfaceKind(int32_t before, int32_t now) {
    if (!m_interfaceKindBefore && before != now) m_interfaceKindBefore = before;
  }
  std::optional<int32_t> TakeInterfaceKindBefore() {
    const std::optional<int32_t> before = m_interfaceKindBefore;
    m_interfaceKindBefore.reset();
    return before;
  }

 protected:
  // The document fills its services once, when it is made.
  CModelDocServices& ServicesToFill() { return m_services; }

 private:
  CModelDocServices m_services;
  std::optional<int32_t> m_interfaceKindBefore;
};

// A fixed table of the model would overflow.
class CModelLimitError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The document's delete commands, figures and main frame; CNotBuiltError
// without them (or without a document).
IDeleteCommands& DeleteCommandsOf(CModelDoc* doc);
IFigureFactory& FiguresOf(CModelDoc* doc);
IMainFrame& MainFrameOf(CModelDoc* doc);

CModelDoc* GetActiveModelDoc();
void SetActiveModelDoc(CModelDoc* doc);

// Re-entrant lock of the model (background check against the editor).
std::recursive_mutex& ModelLock();

// Changes whenever a block takes or lets go of a node, a chain or a
// permanent instruction, and whenever a command is done, undone or redone.
// Whoever keeps pointers into a block between two holds of the model lock
// (the background check) looks them up again when it changed.
uint64_t ModelStructureStamp();
void NoteModelStructureChange();

// While it lives, the renames of references that renumbering asks of the
// document are collected and handed over in one list (RenameReferenceList)
// when it ends: renumbering many nodes walks the model's texts once, not
// once a node. A batch inside another one for the same document adds to
// the outer one.
class CReferenceRenameBatch {
 public:
  explicit CReferenceRenameBatch(CModelDoc* doc);
  // Hands over what is still pending (when an exception leaves the scope);
  // errors of that hand-over are dropped. The normal way out calls Finish.
  ~CReferenceRenameBatch();
  CReferenceRenameBatch(const CReferenceRenameBatch&) = delete;
  CReferenceRenameBatch& operator=(const CReferenceRenameBatch&) = delete;
  // Hands over what is pending now.
  void Finish();

 private:
  CModelDoc* m_doc;
  CReferenceRenameBatch* m_outer;
  std::vector<CReferenceRename> m_renames;
  friend void RenameReferencesOf(CModelDoc* doc, const std::string& oldRef, const std::string& newRef);
};
// A rename for the document: into the open batch of the document, else at
// once.
void RenameReferencesOf(CModelDoc* doc, const std::string& oldRef, const std::string& newRef);

// Bulk building: while set, renumbering does not rename references.
bool IsBulkBuilding();
class CBulkBuild {
 public:
  CBulkBuild();
  ~CBulkBuild();
  CBulkBuild(const CBulkBuild&) = delete;
  CBulkBuild& operator=(const CBulkBuild&) = delete;
};
