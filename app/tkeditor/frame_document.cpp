#include "app/tkeditor/frame_document.h"

#include <cstdio>

#include "app/layout_records.h"
#include "app/reg_exception.h"
#include "app/regive.h"
#include "app/tkeditor/editor_app.h"
#include "app/view_draw_info.h"
#include "graphics/figures.h"
#include "model/status_req_list.h"
#include "online/status_req_list.h"
#include "online/tq_cpu.h"
#include "views/chart/tq_view.h"
#include "views/clipboard/chart_clipboard.h"
#include "views/frames/view_kinds.h"

namespace {

constexpr const char* kAnyDoc = "StoredLayouts\\AnyDoc";

HostObjectRecord IdentityOf(CTqDoc& doc) {
  HostObjectRecord record;
  CBlockLink* link = doc.GetLink();
  HAUTOBJ object = link ? link->GetOpenedObject() : nullptr;
  if (!object) return record;
  record.identity = {static_cast<DWORD>(AUTGetObjectType(object)), static_cast<DWORD>(AUTGetObjectID(object)),
                     static_cast<DWORD>(AUTGetUnitType(object)),   static_cast<DWORD>(AUTGetUnitID(object)),
                     static_cast<DWORD>(AUTGetEnvType(object)),    static_cast<DWORD>(AUTGetEnvID(object))};
  return record;
}

void ReportNotBuilt(const char* what) { std::fprintf(stderr, "tkeditor: not built yet: %s\n", what); }

// One window's layout through the stored record.
class CWindowLayout : public IRegable {
 public:
  explicit CWindowLayout(const CTqMDIChildWnd* window) : m_window(window) {}
  void StoreLayout(CRegive& key) override {
    const CBlockWindowState state = m_window->GetState();
    BlockWindowLayout layout;
    layout.placement = state.placement;
    layout.zOrder = static_cast<DWORD>(state.zOrder);
    layout.mainView.words = state.mainView;
    layout.ifxBar = state.ifxBar;
    CDockState dock;
    m_window->GetDockState(dock);
    CMemFile file(1024);
    {
      CArchive archive(&file, CArchive::store, 4096);
      dock.Serialize(archive);
      archive.Close();
    }
    layout.dockState.assign(file.Data().begin(),
                            file.Data().begin() + static_cast<std::ptrdiff_t>(file.GetLength()));
    WriteBlockWindowLayout(key, layout);
  }

 private:
  const CTqMDIChildWnd* m_window;
};

// A chart view as its document drives it: updates, in-place edits, focus
// and the status display's timer. It is one of the document's views for as
// long as the view holds it.
class CChartDocView : public ITqDocView {
 public:
  CChartDocView(CTqDoc& doc, CTqView& view) : m_doc(doc), m_view(view) { m_doc.AddView(this); }
  ~CChartDocView() override { m_doc.RemoveView(this); }
  CChartDocView(const CChartDocView&) = delete;
  CChartDocView& operator=(const CChartDocView&) = delete;

  bool IsChainView() override { return true; }
  bool IsMessageView() override { return false; }
  void OnUpdate(ITqDocView*, LPARAM hint, void* hintObject) override {
    m_view.OnUpdate(nullptr, hint, static_cast<CObject*>(hintObject));
  }
  bool EndTextEdit(bool commit, int mode) override { return m_view.Core().EndTextEdit(commit, mode); }
  bool HasFocus() override { return m_view.GetSafeHwnd() != 0 && CWnd::GetFocus() == &m_view; }
  void SetFocus() override { m_view.SetFocus(); }
  void KillTimer(UINT id) override { m_view.KillTimer(id); }
  void SetTimer(UINT id, UINT periodMs) override { m_view.SetTimer(id, periodMs); }
  int BuildStatusRequest(CStatusParamBlock& params) override {
    CStatusReqContext context = StatusContextOf(params);
    CViewStatusOptions options;
    // The controller link asks the sequencer's own states itself.
    options.onlineCapable = m_doc.GetCpuLink() != nullptr;
    options.focusValues = params.operandValues != FALSE;
    return m_view.Core().BuildStatusRequest(context, options);
  }

 private:
  CTqDoc& m_doc;
  CTqView& m_view;
};

}  // namespace

std::optional<CCaptionParts> CFrameDocument::CaptionParts() {
  CBlockLink* link = m_doc.GetLink();
  if (!link) return std::nullopt;
  return CCaptionParts{link->GetDisplayName(), {}, link->GetShortPath()};
}

bool CFrameDocument::StatusDisplayOn() { return m_doc.Status().displayOn != FALSE; }

std::optional<CDocPaneFacts> CFrameDocument::PaneFacts() {
  CDocPaneFacts facts;
  facts.readOnlyOrOnline = m_doc.IsReadOnlyOrOnline() || m_doc.IsStatusDisplayOn();
  CTqEditorApp* app = TqEditorApp();
  facts.insertMode = !app || app->Settings().m_insertMode != 0;
  facts.automationInstance = m_doc.IsAutomationInstance() != FALSE;
  facts.changed = m_doc.GetChangeMask() != 0;
  facts.source = m_doc.IsSource() != FALSE;
  // Conditions are compiled into the block's criteria only when it keeps them.
  const bool criteria = m_doc.GetBlock() != nullptr && m_doc.GetSettings()->critAvail != 0;
  facts.compileChanges = m_doc.HasStructureChanges() || m_doc.HasCompilerSettingChanges() ||
                         m_doc.HasPermanentListChanges() || m_doc.HasInterfaceChanges() ||
                         (criteria && (m_doc.HasTransitionChanges() || m_doc.HasInterlockChanges()));
  CBlockLink* link = m_doc.GetLink();
  facts.containerProtected = link != nullptr && link->IsContainerProtected();
  facts.statusDisplayOn = m_doc.IsStatusDisplayOn() != FALSE;
  facts.onlineBlock = link != nullptr && link->IsOnline();
  ITqCpuLink* cpu = m_doc.GetCpuLink();
  facts.cpuLink = cpu != nullptr;
  if (cpu && facts.statusDisplayOn && app && app->Settings().m_editor.m_displayDebugInfo != 0)
    facts.statistics = cpu->GetStatusStatistics();
  facts.onlinePath = m_doc.UpdateOnlinePathPane();
  facts.errorWord = m_doc.Status().errorWord;
  // The access-rights server's call for the user name is not known here:
  // the pane shows what it shows without an answer.
  return facts;
}

bool CFrameDocument::OpenedOnline() {
  CBlockLink* link = m_doc.GetLink();
  return link && link->GetHostOpenMode() != 0;
}

void CFrameDocument::InterfaceUpdateDone(LPARAM) { m_doc.StartCheck(1, 0); }
void CFrameDocument::InterfaceItemChanged(LPARAM) {
  ReportNotBuilt("the interface editor's item change command");
}
void CFrameDocument::SetFBInterface(LPARAM) {
  ReportNotBuilt("the block settings' FB interface from the interface editor");
}
void CFrameDocument::CreateInterfaceItem(LPARAM) { ReportNotBuilt("the interface editor's item creation"); }

bool CFrameDocument::AttachChartView(CTqView& view) {
  if (m_doc.GetBlock() == nullptr) return false;
  // The chart figures keep no state: one maker serves every document.
  static CChartFigureFactory& figures = *new CChartFigureFactory;
  m_doc.AttachFigureFactory(&figures);
  CViewDrawInfo made = MakeViewDrawInfo();
  CChartDrawing drawing;
  drawing.info = made.info.get();
  drawing.setDrawRect = std::move(made.setDrawRect);
  drawing.setActive = std::move(made.setActive);
  CTqDoc& doc = m_doc;
  drawing.onlineDisplay = [&doc] { return doc.IsStatusDisplayOn() != FALSE; };
  drawing.setShowSymbols = std::move(made.setShowSymbols);
  view.clipboard = &CChartClipboard::Instance();
  view.AttachDocument(&m_doc, std::move(made.info), std::move(drawing));
  view.onTimer = [&doc](UINT id) { doc.OnViewTimer(id); };
  view.documentCommands = [&doc](UINT id, CCmdTarget::Query query, CCmdUI* ui) {
    return doc.OnCmdMsg(id, query, ui);
  };
  view.attachment = std::make_shared<CChartDocView>(m_doc, view);
  return true;
}

const CCompilerSettings* CFrameDocument::CompileOptions() {
  return m_doc.GetBlock() != nullptr ? m_doc.GetSettings() : nullptr;
}

void StoreFrameLayouts(const std::string& workspaceKey, CTqDoc& doc,
                       const std::vector<CTqMDIChildWnd*>& windows) {
  try {
    CRegive workspace(CRegive::Write, HKEY_CURRENT_USER, workspaceKey);
    CRegive anyDoc(workspace, kAnyDoc);
    std::vector<std::unique_ptr<CWindowLayout>> layouts;
    std::vector<IRegable*> frames;
    for (CTqMDIChildWnd* w : windows) {
      layouts.push_back(std::make_unique<CWindowLayout>(w));
      frames.push_back(layouts.back().get());
    }
    DocumentLayout layout;
    layout.object = IdentityOf(doc);
    WriteDocumentLayout(anyDoc, layout, frames);
  } catch (const CRegException&) {
  }
}

std::vector<CBlockWindowState> ReadFrameLayouts(const std::string& workspaceKey, CTqDoc& doc) {
  std::vector<CBlockWindowState> states;
  try {
    CRegive workspace(CRegive::Read, HKEY_CURRENT_USER, workspaceKey);
    CRegive anyDoc(workspace, kAnyDoc);
    const std::vector<BYTE> object = anyDoc.Value("Object").GetBinary();
    const HostObjectRecord stored = HostObjectRecord::FromBytes(object.data(), object.size());
    if (object.size() != HostObjectRecord::kSize || stored.identity != IdentityOf(doc).identity) return {};
    CRegive frames(anyDoc, "Frames");
    for (DWORD i = 0; i < frames.SubKeyCount(); ++i) {
      CRegive frame(frames, "Frame" + std::to_string(i));
      BlockWindowLayout layout;
      ReadBlockWindowLayout(frame, layout);
      const int kind = static_cast<int>(layout.mainView.words[0]);
      // A record that does not read gives the default layout.
      if (!IsChartViewKind(kind) && !IsTextViewKind(kind)) return {};
      CBlockWindowState state;
      state.placement = layout.placement;
      state.zOrder = static_cast<int>(layout.zOrder);
      state.mainView = layout.mainView.words;
      state.ifxBar = layout.ifxBar;
      states.push_back(state);
    }
  } catch (const CRegException&) {
    return {};
  }
  return states;
}
