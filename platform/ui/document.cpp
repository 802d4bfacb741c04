#include "platform/ui/document.h"

#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/window.h>

#include <algorithm>
#include <filesystem>

#include "platform/base/file_io.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "platform/ui/frame.h"
#include "platform/ui/view.h"

// ---- CDocument ------------------------------------------------------------------------------

CDocument::CDocument() = default;

CDocument::~CDocument() {
  for (CView* v : views_) v->m_pDocument = nullptr;
}

void CDocument::AddView(CView* view) {
  if (view == nullptr || std::find(views_.begin(), views_.end(), view) != views_.end()) return;
  if (view->m_pDocument != nullptr) view->m_pDocument->RemoveView(view);
  views_.push_back(view);
  view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view) {
  auto it = std::find(views_.begin(), views_.end(), view);
  if (it == views_.end()) return;
  views_.erase(it);
  view->m_pDocument = nullptr;
  // The last view went (its window was closed): the document closes, after
  // the window's own handlers have finished.
  if (views_.empty() && m_bAutoDelete && !closing_ && !closePending_ && template_ != nullptr && wxTheApp != nullptr) {
    closePending_ = true;
    std::weak_ptr<bool> alive = alive_;
    wxTheApp->CallAfter([alive, this] {
      if (alive.expired()) return;  // closed and gone meanwhile
      closePending_ = false;
      if (views_.empty()) OnCloseDocument();
    });
  }
}

POSITION CDocument::GetFirstViewPosition() const { return views_.empty() ? 0 : 1; }

CView* CDocument::GetNextView(POSITION& pos) const {
  if (pos == 0 || pos > views_.size()) {
    pos = 0;
    return nullptr;
  }
  CView* v = views_[pos - 1];
  pos = pos < views_.size() ? pos + 1 : 0;
  return v;
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject) {
  // A view may open or close views while it updates: walk a copy, skip the gone.
  const std::vector<CView*> views = views_;
  for (CView* v : views)
    if (v != sender && std::find(views_.begin(), views_.end(), v) != views_.end()) v->OnUpdate(sender, hint, hintObject);
}

void CDocument::SetTitle(const std::string& title) {
  title_ = title;
  for (CView* v : views_)
    if (CFrameWnd* f = v->GetParentFrame(); f != nullptr && dynamic_cast<CMDIChildWnd*>(f) != nullptr) f->SetWindowText(title);
}

void CDocument::SetPathName(const std::string& path, BOOL) {
  path_ = path;
  SetTitle(std::filesystem::path(path).filename().string());
}

BOOL CDocument::OnNewDocument() {
  DeleteContents();
  path_.clear();
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnOpenDocument(const std::string& path) {
  std::string error;
  const std::optional<std::string> bytes = tk::ReadWholeFile(path, &error);
  DeleteContents();
  if (!bytes) {
    ReportSaveLoadException(path, error, FALSE);
    return FALSE;
  }
  try {
    CMemFile file(reinterpret_cast<const BYTE*>(bytes->data()), bytes->size());
    CArchive ar(&file, CArchive::load);
    Serialize(ar);
    ar.Close();
  } catch (const std::exception& e) {
    DeleteContents();
    ReportSaveLoadException(path, e.what(), FALSE);
    return FALSE;
  }
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnSaveDocument(const std::string& path) {
  std::string error;
  try {
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    Serialize(ar);
    ar.Close();
    const auto& data = file.Data();
    if (!tk::WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), &error)) {
      ReportSaveLoadException(path, error, TRUE);
      return FALSE;
    }
  } catch (const std::exception& e) {
    ReportSaveLoadException(path, e.what(), TRUE);
    return FALSE;
  }
  SetModifiedFlag(FALSE);
  return TRUE;
}

void CDocument::OnCloseDocument() {
  if (closing_) return;
  closing_ = true;
  // Frames go first (their views with them); a frame shared with another
  // document's view stays.
  std::vector<CFrameWnd*> frames;
  for (CView* v : views_)
    if (CFrameWnd* f = v->GetParentFrame(); f != nullptr && std::find(frames.begin(), frames.end(), f) == frames.end())
      frames.push_back(f);
  for (CFrameWnd* f : frames) f->DestroyWindow();
  while (!views_.empty()) RemoveView(views_.back());  // views that lived outside the frames
  DeleteContents();
  closing_ = false;
  if (m_bAutoDelete && template_ != nullptr) template_->RemoveDocument(this);  // deletes this
}

int CDocument::AskSaveChanges() {
  return AfxMessageBox("Änderungen in \"" + title_ + "\" speichern?", MB_YESNOCANCEL | MB_ICONQUESTION);
}

BOOL CDocument::SaveModified() {
  if (!IsModified()) return TRUE;
  switch (AskSaveChanges()) {
    case IDCANCEL: return FALSE;
    case IDYES: return DoFileSave();
    default: return TRUE;
  }
}

void CDocument::ReportSaveLoadException(const std::string& path, const std::string& what, BOOL) {
  AfxMessageBox(path + ":\n" + what, MB_OK | MB_ICONERROR);
}

BOOL CDocument::DoFileSave() { return !path_.empty() && OnSaveDocument(path_); }

// ---- CDocTemplate ---------------------------------------------------------------------------

CDocTemplate::CDocTemplate(std::string docName, DocumentFactory document, FrameFactory frame, ViewFactory view)
    : docName_(std::move(docName)),
      makeDocument_(std::move(document)),
      makeFrame_(std::move(frame)),
      ownViewClass_(view ? std::make_unique<CRuntimeClass>(CRuntimeClass{docName_ + " view", std::move(view)})
                         : nullptr),
      viewClass_(ownViewClass_.get()) {}

CDocTemplate::CDocTemplate(std::string docName, DocumentFactory document, FrameFactory frame,
                           const CRuntimeClass* viewClass)
    : docName_(std::move(docName)),
      makeDocument_(std::move(document)),
      makeFrame_(std::move(frame)),
      viewClass_(viewClass) {}

CDocTemplate::~CDocTemplate() {
  *alive_ = false;
  alive_.reset();
  CloseAllDocuments(TRUE);
}

void CDocTemplate::SetMainFrame(CMDIFrameWnd* frame) { mainFrame_ = frame != nullptr ? frame->m_hWnd : 0; }

CMDIFrameWnd* CDocTemplate::MainFrame() const {
  if (mainFrame_ != 0) return dynamic_cast<CMDIFrameWnd*>(CWnd::FromHandle(mainFrame_));
  return dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
}

CDocTemplate::Entry* CDocTemplate::Find(CDocument* doc) {
  for (auto& e : entries_)
    if (e->doc.get() == doc) return e.get();
  return nullptr;
}

CDocument* CDocTemplate::OpenDocumentFile(const std::string& path, BOOL makeVisible, const void* extra) {
  std::unique_ptr<CDocument> made = makeDocument_ ? makeDocument_() : nullptr;
  if (!made) return nullptr;
  auto entry = std::make_unique<Entry>();
  CDocument* doc = made.get();
  doc->template_ = this;
  entry->doc = std::move(made);
  entries_.push_back(std::move(entry));

  if (path.empty()) doc->SetTitle(docName_ + std::to_string(untitled_ + 1));
  else doc->SetTitle(std::filesystem::path(path).filename().string());
  CFrameWnd* frame = CreateNewFrame(doc, extra);
  bool ok = frame != nullptr;
  if (ok) {
    if (path.empty()) {
      ok = doc->OnNewDocument() != FALSE;
      if (ok) ++untitled_;
    } else {
      ok = doc->OnOpenDocument(path) != FALSE;
      if (ok) doc->SetPathName(path);
    }
  }
  if (!ok) {
    doc->m_bAutoDelete = TRUE;
    doc->OnCloseDocument();  // removes the entry
    return nullptr;
  }
  InitialUpdateFrame(frame, doc, makeVisible);
  return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* doc, const void* extra) {
  Entry* entry = Find(doc);
  CMDIFrameWnd* main = MainFrame();
  if (entry == nullptr || main == nullptr || !makeFrame_ || viewClass_ == nullptr) return nullptr;
  tk::ui::WndPtr<CMDIChildWnd> frame(makeFrame_());
  if (!frame || !frame->Create(doc->GetTitle(), main)) return nullptr;
  CCreateContext context;
  context.m_pNewViewClass = viewClass_;
  context.m_pCurrentDoc = doc;
  context.m_pNewDocTemplate = this;
  context.m_pExtra = extra;
  if (!frame->OnCreateClient(&context)) {
    frame->DestroyWindow();
    return nullptr;
  }
  CFrameWnd* result = frame.get();
  entry->frames.push_back(std::move(frame));
  return result;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible) {
  if (frame == nullptr || doc == nullptr) return;
  for (POSITION pos = doc->GetFirstViewPosition(); pos != 0;) {
    CView* v = doc->GetNextView(pos);
    if (v->GetParentFrame() == frame) v->OnInitialUpdate();
  }
  if (!makeVisible) return;
  frame->ShowWindow(SW_SHOW);
  if (auto* child = dynamic_cast<CMDIChildWnd*>(frame); child != nullptr) child->MDIActivate();
}

POSITION CDocTemplate::GetFirstDocPosition() const { return entries_.empty() ? 0 : 1; }

CDocument* CDocTemplate::GetNextDoc(POSITION& pos) const {
  if (pos == 0 || pos > entries_.size()) {
    pos = 0;
    return nullptr;
  }
  CDocument* d = entries_[pos - 1]->doc.get();
  pos = pos < entries_.size() ? pos + 1 : 0;
  return d;
}

BOOL CDocTemplate::SaveAllModified() {
  for (POSITION pos = GetFirstDocPosition(); pos != 0;)
    if (!GetNextDoc(pos)->SaveModified()) return FALSE;
  return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL) {
  while (!entries_.empty()) {
    CDocument* doc = entries_.back()->doc.get();
    doc->m_bAutoDelete = TRUE;  // the template owns it: it must go
    doc->OnCloseDocument();
  }
}

void CDocTemplate::RemoveDocument(CDocument* doc) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [doc](const auto& e) { return e->doc.get() == doc; });
  if (it == entries_.end()) return;
  std::unique_ptr<Entry> gone = std::move(*it);
  entries_.erase(it);
  // frames (with their views) before the document (member order does that)
}
