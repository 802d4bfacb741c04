// Documents and document templates. A document holds the data its views
// show; views are told about changes through UpdateAllViews with a hint. A
// template makes documents of one kind with their MDI child frame and view:
// it owns the documents, frames and views it made, and lets them go when the
// document closes (explicitly, or when its last view's window is gone).
//
// Commands route view -> document -> frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/archive.h"
#include "platform/ui/cmd_target.h"
#include "platform/ui/messages.h"
#include "platform/ui/wnd.h"

class CView;
class CFrameWnd;
class CMDIFrameWnd;
class CMDIChildWnd;
class CDocTemplate;
class CDocument;
struct CRuntimeClass;

// A place in a list walk; 0 after the last item.
using POSITION = std::uintptr_t;

// What a template passes to the frame it creates and the frame to its views
// (CFrameWnd::OnCreateClient, CSplitterWnd::CreateView, CView::OnCreateContext).
struct CCreateContext {
  const CRuntimeClass* m_pNewViewClass = nullptr;  // the view kind to create
  CDocument* m_pCurrentDoc = nullptr;              // the views show this document
  CDocTemplate* m_pNewDocTemplate = nullptr;
  CView* m_pLastView = nullptr;
  CFrameWnd* m_pCurrentFrame = nullptr;
  const void* m_pExtra = nullptr;  // caller's data (a stored layout's key, ...)
};

class CDocument : public CCmdTarget, public CObject {
 public:
  CDocument();
  ~CDocument() override;
  CDocument(const CDocument&) = delete;
  CDocument& operator=(const CDocument&) = delete;

  // ---- views -----------------------------------------------------------------------
  void AddView(CView* view);
  void RemoveView(CView* view);  // the last one going closes an auto-deleting document (deferred)
  POSITION GetFirstViewPosition() const;
  CView* GetNextView(POSITION& pos) const;
  // OnUpdate(sender, hint, object) of every view but `sender`.
  void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr);

  // ---- state -----------------------------------------------------------------------
  virtual BOOL IsModified() { return modified_; }
  virtual void SetModifiedFlag(BOOL modified = TRUE) { modified_ = modified; }
  const std::string& GetTitle() const { return title_; }
  virtual void SetTitle(const std::string& title);  // also the caption of the document's frames
  const std::string& GetPathName() const { return path_; }
  // Sets the path and, from its file name, the title.
  virtual void SetPathName(const std::string& path, BOOL addToMru = TRUE);
  CDocTemplate* GetDocTemplate() const { return template_; }

  // ---- life ------------------------------------------------------------------------
  // New: contents cleared, not modified, no path.
  virtual BOOL OnNewDocument();
  // Loads through Serialize from the file; on failure the user is told and
  // the contents are cleared.
  virtual BOOL OnOpenDocument(const std::string& path);
  // Stores through Serialize and replaces the file atomically; clears the
  // modified flag on success only.
  virtual BOOL OnSaveDocument(const std::string& path);
  // Destroys the document's frames (their views with them), clears the
  // contents and, when m_bAutoDelete, lets the template delete the document:
  // the caller must not use it afterwards.
  virtual void OnCloseDocument();
  // Asks whether to save a modified document: TRUE to go on (saved or
  // discarded), FALSE when cancelled or saving failed.
  virtual BOOL SaveModified();
  // IDYES, IDNO or IDCANCEL; default asks the user in a message box.
  virtual int AskSaveChanges();
  // Saves under the current path; without one nothing is saved (FALSE).
  virtual BOOL DoFileSave();
  // Tells the user that loading or storing `path` failed; default: a message box.
  virtual void ReportSaveLoadException(const std::string& path, const std::string& what, BOOL saving);
  virtual void DeleteContents() {}

  BOOL m_bAutoDelete = TRUE;

 private:
  friend class CDocTemplate;
  std::vector<CView*> views_;
  BOOL modified_ = FALSE;
  std::string title_;
  std::string path_;
  CDocTemplate* template_ = nullptr;
  bool closing_ = false;
  bool closePending_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for the deferred close
};

// Documents of one kind in MDI child frames.
class CDocTemplate {
 public:
  using DocumentFactory = std::function<std::unique_ptr<CDocument>()>;
  using FrameFactory = std::function<std::unique_ptr<CMDIChildWnd>()>;
  using ViewFactory = std::function<std::unique_ptr<CView>()>;

  // `docName` titles new documents ("<name>1", "<name>2", ...).
  CDocTemplate(std::string docName, DocumentFactory document, FrameFactory frame, ViewFactory view);
  // The same with a registered view kind (tk::ui::RegisterViewClass).
  CDocTemplate(std::string docName, DocumentFactory document, FrameFactory frame, const CRuntimeClass* viewClass);
  virtual ~CDocTemplate();
  CDocTemplate(const CDocTemplate&) = delete;
  CDocTemplate& operator=(const CDocTemplate&) = delete;

  // The MDI main frame the child frames go into (default: the application's main window).
  void SetMainFrame(CMDIFrameWnd* frame);

  // A new document (empty path: OnNewDocument) or one opened from `path`,
  // with a child frame and view; null when the document, frame or view
  // failed (nothing is left behind).
  virtual CDocument* OpenDocumentFile(const std::string& path, BOOL makeVisible = TRUE,
                                      const void* extra = nullptr);
  // One more child frame for an open document; the frame makes its views in
  // OnCreateClient from a create context that carries the document, the
  // template's view kind and `extra` (m_pExtra).
  virtual CFrameWnd* CreateNewFrame(CDocument* doc, const void* extra = nullptr);
  // Calls OnInitialUpdate of the frame's views and activates the frame.
  virtual void InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible = TRUE);

  POSITION GetFirstDocPosition() const;
  CDocument* GetNextDoc(POSITION& pos) const;
  // Asks every modified document (SaveModified); FALSE when one cancelled.
  BOOL SaveAllModified();
  void CloseAllDocuments(BOOL endSession);

  // Not public API: the document has closed.
  void RemoveDocument(CDocument* doc);

 private:
  struct Entry {
    std::unique_ptr<CDocument> doc;
    std::vector<tk::ui::WndPtr<CMDIChildWnd>> frames;  // they own their views
  };
  Entry* Find(CDocument* doc);
  CMDIFrameWnd* MainFrame() const;

  std::string docName_;
  DocumentFactory makeDocument_;
  FrameFactory makeFrame_;
  std::unique_ptr<CRuntimeClass> ownViewClass_;  // made from a view factory
  const CRuntimeClass* viewClass_ = nullptr;
  HWND mainFrame_ = 0;  // the main frame may go first
  std::vector<std::unique_ptr<Entry>> entries_;
  int untitled_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for deferred closes
};
