// The editor program's side of the block windows: a document as the frames
// see it, and the stored layouts of a block's windows in the workspace key
// ("StoredLayouts\AnyDoc": the block's identity and one "Frames\Frame<n>"
// key per window).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/doc/tq_doc.h"
#include "model/model_doc.h"
#include "views/frames/frame_doc.h"
#include "views/frames/tq_mdi_child_wnd.h"
#include "views/ifx/view_ifx.h"

class CFrameDocument : public IFrameDocument, public IIfxViewDocument {
 public:
  explicit CFrameDocument(CTqDoc& doc) : m_doc(doc) {}
  CTqDoc& Doc() { return m_doc; }

  std::optional<CCaptionParts> CaptionParts() override;
  bool StatusDisplayOn() override;
  bool OpenedOnline() override;
  bool IsReadOnlyOrOnline() override { return m_doc.IsReadOnlyOrOnline(); }
  int ConditionNotation() override;
  CCompileMessageList* MessageList() override { return &m_doc.GetMessageList(); }
  IViewCompileMessages* CompileMessages() override;
  int CompileState() override { return 0; }
  std::string Title() override { return m_doc.GetTitle(); }
  int WarningLevel() override { return 213; }
  int SaveModified() override { return m_doc.SaveModified() ? 1 : 0; }
  void CloseDocument() override { m_doc.CloseDocument(); }
  void InterfaceUpdateDone(LPARAM argument) override;
  void InterfaceItemChanged(LPARAM item) override;
  void SetFBInterface(LPARAM number) override;
  void CreateInterfaceItem(LPARAM item) override;
  bool AttachChartView(CTqView& view) override;
  bool AttachTextView(CTqTextView& view) override;
  ICmdDocument* CommandDocument() override { return &m_doc; }
  std::optional<CDocPaneFacts> PaneFacts() override;
  bool ShowCpuState(CTTStatusCmdUI& pane, bool imageForm) override;
  void OnFrameTimer(UINT id) override { m_doc.OnFrameTimer(id); }
  bool NumberWindows() override {
    m_doc.UpdateFrameCounts();
    return true;
  }
  DWORD ChangeMask() override { return m_doc.GetChangeMask(); }
  IIfxViewDocument* InterfaceEditorDocument() override { return this; }
  HACCEL ConditionAccelerators() override { return m_doc.GetConditionAccelerators(); }
  // The model's current document is the active block window's.
  void Activated() override { SetActiveModelDoc(&m_doc); }

  // ---- the interface editor's document
  IDispatch* InterfaceObject() override { return m_doc.GetInterfaceEditor(); }
  std::string ResourceLibraryName() override;
  bool IsEditAllowed() override { return !m_doc.IsReadOnlyOrOnline(); }
  bool HasInterfaceUpdate() override { return m_doc.GetIfcObjectUpdate() != nullptr; }
  bool IsInterfaceUpdateRunning() override;
  void InterfaceChanged() override;
  bool AppendMode() override;
  void SetAppendMode(bool append) override;
  CIfxStepList* InterfaceSteps() override;
  std::optional<CIfxFontChoice> InterfaceFont() override;

 private:
  CTqDoc& m_doc;
  tk::com::ComPtr<CIfxStepList> m_ifxSteps;
  std::shared_ptr<IViewCompileMessages> m_messages;
};

class ITextViewSource;

// The document as the text views read it, without a view.
std::unique_ptr<ITextViewSource> MakeDocumentTextSource(CTqDoc& doc);
// The document's print run (made on first use); null without the
// application.
class CEditorPrintRun;
CEditorPrintRun* DocumentPrintRun(CTqDoc& doc);

// Writes the windows' layouts of `doc` under `workspaceKey`.
void StoreFrameLayouts(const std::string& workspaceKey, CTqDoc& doc,
                       const std::vector<CTqMDIChildWnd*>& windows);
// The stored window states of `doc`; empty when none were stored for this
// block or a stored record does not read (the default layout then).
std::vector<CBlockWindowState> ReadFrameLayouts(const std::string& workspaceKey, CTqDoc& doc);
