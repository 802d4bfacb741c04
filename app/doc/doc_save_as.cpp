// Save As of both document versions: the block link asks the user for the
// object and saves the block there; the document continues on it.
#include "app/doc/block_link.h"
#include "app/doc/doc_app.h"
#include "app/doc/doc_commands.h"
#include "app/doc/doc_versions.h"
#include "host/objbase/aut.h"
#include "platform/base/not_built.h"

namespace {

IBrowseSettings& BrowseSettings() {
  IBrowseSettings* settings = DocApp().browseSettings;
  if (!settings) NotBuilt("the editor settings of the host's browsers");
  return *settings;
}

void BeginSaveAs() {
  if (DocApp().setErrorTitle) DocApp().setErrorTitle(kCmdFileSaveAs);
  if (HAUTTRACE trace = AUTGetActiveTraceBuffer()) AUTResetTraceBuffer(trace);
}

}  // namespace

// The host's notices follow the new object.
void CTqDoc::SaveUnderNewObject() {
  DestroyNotifyWindow();
  RecreateCompiler();
  UpdateTitle();
  const BOOL saved = DoSave({}, TRUE);
  SetPathName({});
  CreateNotifyWindow();
  if (saved) StartCheck(0, 0);
}

void CTqDoc::CreateNotifyWindow() {
  if (DocApp().notifyWindow) DocApp().notifyWindow(*this, true);
}

void CTqDoc::DestroyNotifyWindow() {
  if (DocApp().notifyWindow) DocApp().notifyWindow(*this, false);
}

BOOL CTqDoc::OnFileSaveAs() {
  BeginSaveAs();
  if (!m_link || !m_link->SaveAs(BrowseSettings(), this)) return FALSE;
  if (!IsSource() && HasAlarmLevel()) AddStructureChanges(1);
  SaveUnderNewObject();
  return TRUE;
}

BOOL CTqDoc::SaveAsFromSave() {
  CBlockLink* link = GetLink();
  if (!link) return OnFileSaveAs();
  // The version-2 save-as may close this document (and hand the link on).
  struct CMark {
    CBlockLink& link;
    explicit CMark(CBlockLink& l) : link(l) { link.SetSaveAsFromSave(TRUE); }
    ~CMark() { link.SetSaveAsFromSave(FALSE); }
  } mark(*link);
  return OnFileSaveAs();
}

bool CTqDoc::GetRenewFlag() { return m_link && m_link->IsSaveAsFromSave(); }

BOOL CTqDocV2::OnFileSaveAs() {
  BeginSaveAs();
  CBlockLink* link = GetLink();
  if (!link || !link->SaveAs(BrowseSettings(), nullptr)) return FALSE;
  DestroyNotifyWindow();
  if (!IsSource() && !HasStructureChanges()) AddStructureChanges(1);
  if (link->GetFormatVersion() == 3) {
    // The block continues as a version-3 block in a document of its own,
    // read from what this document stored there: the chart's objects stay
    // bound to the document that made them, so it is not handed over. A
    // block that could not be stored stays here.
    if (!DoSave({}, TRUE)) {
      CreateNotifyWindow();
      return TRUE;
    }
    auto& reopen = DocApp().openAsVersion3;
    if (!reopen) NotBuilt("a version-3 document for the saved block");
    // This document's compile session holds the stored block open: it lets
    // go of it for the new document, and takes a session again when the
    // block stays here.
    DropCompiler();
    bool reopened = false;
    try {
      reopened = reopen(*this);
    } catch (...) {
      RecreateCompiler();
      CreateNotifyWindow();
      throw;
    }
    if (!reopened) {
      RecreateCompiler();
      CreateNotifyWindow();
      return TRUE;
    }
    ClearChanges();
    CloseDocument();
    return TRUE;
  }
  SaveUnderNewObject();
  return TRUE;
}

BOOL CTqDoc::WriteNewSource() { return WriteSourceInto(false); }

BOOL CTqDoc::OnSaveAsSource() {
  if (DocApp().setErrorTitle) DocApp().setErrorTitle(kCmdSaveAsSource);
  if (HAUTTRACE trace = AUTGetActiveTraceBuffer()) AUTResetTraceBuffer(trace);
  const BOOL written = WriteSourceInto(true);
  UpdateTitle();
  return written;
}

BOOL CTqDoc::WriteSourceInto(bool browse) {
  CBlockLink* link = GetLink();
  if (!link) return FALSE;
  // A source keeps its own source once the new one is written.
  const BOOL wasSource = link->IsSource();
  const HAUTOBJ entry = link->GetSourceEntry();
  const std::string attribute = link->GetSourceAttribute();
  bool created = browse;
  if (!(browse ? link->BrowseNewSource() : link->CreateSourceForBlock(&created))) {
    if (wasSource) link->SetSourceEntry(entry, attribute);
    return FALSE;
  }
  // The block counts as a source while its text goes into the new one; a
  // source made for it whose text could not be written goes again (one the
  // user chose, or the block's source written before, stays as it was).
  struct CRestore {
    CBlockLink& link;
    BOOL wasSource;
    HAUTOBJ entry;
    const std::string& attribute;
    bool made;
    BOOL written = FALSE;
    ~CRestore() {
      link.SetSuppressSave(FALSE);
      link.SetIsSource(wasSource);
      if (!written && made) link.DeleteSourceEntry();
      if (wasSource) link.SetSourceEntry(entry, attribute);
    }
  } restore{*link, wasSource, entry, attribute, !browse && created};
  link->SetIsSource(TRUE);
  link->SetSuppressSave(TRUE);
  restore.written = OnSaveDocument({});
  return restore.written;
}
