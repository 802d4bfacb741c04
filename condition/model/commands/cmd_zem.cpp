#include "condition/model/commands/cmd_zem.h"

#include "condition/model/document/condition.h"

namespace zem {

namespace {
// IDs, short form, core attributes only, no symbols.
constexpr LONG kSnapshotWriteOptions = zemXMLShortForm | zemXMLCoreOnly | zemXMLNoSymbols;
constexpr LONG kSnapshotReadOptions = zemXMLShortForm | zemXMLCoreOnly;
}  // namespace

void CCmdZem::AfterExecute() {
  if (checkAfter_) condition_->CheckSyntax(nullptr);
}

void CCmdZem::FireDeletions() {
  for (LONG id : deletedIds_) condition_->FireObjectDeleted(id);
  deletedIds_.clear();
}

void CCmdZem::Execute() {
  // A clone, a condition in online state and one whose structure is locked
  // take no edit: the snapshots could not be put back either.
  if (condition_->IsClone() || condition_->GetWorkMode() != zemEdit || condition_->IsStructureLocked()) {
    succeeded_ = false;
    return;
  }
  condition_->Options().Set(kSnapshotWriteOptions);
  // Without a snapshot of a network there is no way back: refuse.
  if (FAILED(condition_->WriteXml(&before_)) && condition_->HasStartElement()) {
    succeeded_ = false;
    return;
  }
  if (!CanExecute()) {
    succeeded_ = false;
    return;
  }
  DoExecute();
  if (succeeded_) {
    condition_->Options().Set(kSnapshotWriteOptions);
    // A result that cannot be written could not be redone: refused as well.
    if (FAILED(condition_->WriteXml(&after_)) && condition_->HasStartElement()) {
      succeeded_ = false;
      after_.clear();
    }
  }
  if (!succeeded_) {
    // Put back what a half-done command may have changed. A command that
    // left the network as it was keeps its element objects (the client
    // holds them); one that changed it gets the snapshot back, and the
    // client hears that the network has new elements.
    std::string now;
    condition_->Options().Set(kSnapshotWriteOptions);
    const HRESULT written = condition_->WriteXml(&now);
    const bool unchanged =
        SUCCEEDED(written) ? now == before_ : !condition_->HasStartElement() && before_.empty();
    after_.clear();
    if (!unchanged) {
      condition_->SetInUndo(true);
      const HRESULT hr = condition_->ReadXmlWithOptions(before_, kSnapshotReadOptions, false);
      condition_->SetInUndo(false);
      if (SUCCEEDED(hr)) condition_->FireContentChanged();
    }
    return;
  }
  state_ = 1;
}

HRESULT CCmdZem::Restore(const std::string& xml, bool xmlPaste) {
  if (condition_->IsClone()) return E_ACCESSDENIED;
  if (condition_->GetWorkMode() == zemOnline) return E_FAIL;
  if (condition_->IsStructureLocked()) return E_FAIL;
  // The snapshot was written in the condition's language of the time; the
  // reader leaves the network untouched when it refuses, so there is no
  // language switch and no emptied condition behind a failed restore.
  condition_->SetInUndo(true);
  const HRESULT hr = condition_->ReadXmlWithOptions(xml, kSnapshotReadOptions, xmlPaste);
  condition_->SetInUndo(false);
  if (SUCCEEDED(hr)) {
    condition_->RunSyntaxCheck(nullptr, xmlPaste);
    condition_->FireContentChanged();
  }
  return hr;
}

HRESULT CCmdZem::Undo() {
  element_ = nullptr;
  const HRESULT hr = Restore(before_, false);
  if (SUCCEEDED(hr)) state_ = 2;
  return hr;
}

HRESULT CCmdZem::Redo() {
  element_ = nullptr;
  const HRESULT hr = Restore(after_, fromXmlPaste_);
  if (SUCCEEDED(hr)) state_ = 1;
  return hr;
}

}  // namespace zem
