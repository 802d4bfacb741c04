#include "app/tkeditor/auto_doc.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <sstream>

#include "app/doc/doc_app.h"
#include "app/doc/host_db.h"
#include "app/doc/tq_doc.h"
#include "app/doc/xref.h"
#include "app/tkeditor/editor_app.h"
#include "app/tkeditor/message_file.h"
#include "app/tkeditor/pym_tools.h"
#include "front/message_numbers.h"
#include "front/tq_error.h"
#include "host/objbase/objbase.h"
#include "platform/base/not_built.h"
#include "platform/resources/language_resources.h"

namespace {

std::atomic<bool> g_quiet{false};

// Commands whose menu texts title the host's error boxes.
constexpr UINT kCmdAutomation = 57601;
constexpr UINT kCmdCompile = 32771;
constexpr UINT kStrCollectingXRefs = 50162;

constexpr int SW_SHOW_ = 5;
constexpr int SW_SHOWNORMAL_ = 1;
constexpr int SW_SHOWMINNOACTIVE_ = 7;

void SetQuiet(bool on) {
  g_quiet = on;
  tk::online::SetErrorsDeferred(on);
}

void SetErrorTitle(UINT command) {
  const std::string text = tk::resources::AppResources().LoadString(command).value_or(std::string());
  // A menu text may carry its prompt after a line break.
  AUTSetErrorTitle(text.substr(0, text.find('\n')).c_str());
}

void ResetCommandTrace() {
  if (CTqEditorApp* app = TqEditorApp(); app && app->CommandTraceBuffer())
    AUTResetTraceBuffer(app->CommandTraceBuffer());
}

std::string Trimmed(std::string text) {
  auto space = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!text.empty() && space(static_cast<unsigned char>(text.back()))) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && space(static_cast<unsigned char>(text[start]))) ++start;
  text.erase(0, start);
  return text;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Decimal numbers separated by blanks; false unless exactly `n` of them.
bool ReadNumbers(const std::string& text, std::size_t n, std::vector<long long>& out) {
  std::istringstream in(text);
  out.clear();
  long long v = 0;
  while (out.size() <= n && in >> v) out.push_back(v);
  return out.size() == n && (in.eof() || !(in >> v));
}

// The object set of a request, made current again and closed however the
// request ends.
class RequestSet {
 public:
  RequestSet() : set_(LockedOpenObjectSet(AUT_SET_PROJECT)) {}
  ~RequestSet() {
    if (!set_) return;
    CModelLock lock;
    AUTSetCurrentObjectSet(set_);
    AUTOSCloseObjectSet(set_);
    AUTSetCurrentObjectSet(nullptr);
  }
  RequestSet(const RequestSet&) = delete;
  RequestSet& operator=(const RequestSet&) = delete;
  HAUTSET Get() const { return set_; }

 private:
  HAUTSET set_;
};

// Quiet mode for the length of a request; nobody is asked meanwhile.
class QuietScope {
 public:
  QuietScope() {
    SetQuiet(true);
    DocApp().automationRequest = true;
  }
  ~QuietScope() {
    SetQuiet(false);
    DocApp().automationRequest = false;
  }
  QuietScope(const QuietScope&) = delete;
  QuietScope& operator=(const QuietScope&) = delete;
};

// Documents closed during a request go when it ends.
class ReleaseClosedAfter {
 public:
  ReleaseClosedAfter() = default;
  ~ReleaseClosedAfter() {
    if (CTqEditorApp* app = TqEditorApp()) app->ReleaseClosedDocuments();
  }
  ReleaseClosedAfter(const ReleaseClosedAfter&) = delete;
  ReleaseClosedAfter& operator=(const ReleaseClosedAfter&) = delete;
};

void ReportNotBuilt(const std::exception& e) { std::fprintf(stderr, "tkeditor: %s\n", e.what()); }

// A make is one change of the project: the FB, its compiled contents and
// its instance data block are stored together, or nothing of them is.
class CMakeUpdate {
 public:
  CMakeUpdate() : m_open(tk::objbase::BeginTransaction() == AUT_OK) {}
  ~CMakeUpdate() { Abort(); }
  CMakeUpdate(const CMakeUpdate&) = delete;
  CMakeUpdate& operator=(const CMakeUpdate&) = delete;
  bool IsOpen() const { return m_open; }
  bool Commit() {
    if (!m_open) return false;
    m_open = false;
    return tk::objbase::CommitTransaction() == AUT_OK;
  }
  void Abort() {
    if (!m_open) return;
    m_open = false;
    tk::objbase::RollbackTransaction();
  }

 private:
  bool m_open;
};

// The text of an option after its prefix of `n` characters.
std::string Rest(const std::string& text, std::size_t n) {
  return text.size() > n ? text.substr(n) : std::string();
}

// The step with the number of the text in the step detail view.
void ShowStep(CTqDoc& doc, const std::string& text) {
  unsigned long number = 0;
  if (std::sscanf(text.c_str(), "%lu", &number) < 1 || !doc.GetBlock() || number > 0xFFFF) return;
  if (CNode* step = doc.GetBlock()->FindNode(0, static_cast<int>(number))) doc.ShowObject(step, step);
}

// The make result is a failure: nothing was stored.
bool MakeFailed(LONG result) { return (result & kMakeErrors) == kMakeErrors; }

}  // namespace

bool AutomationQuietMode() { return g_quiet; }
void SetAutomationQuietMode(bool on) { SetQuiet(on); }

struct CTqAutoDoc::Request {
  Object object{};
  std::string verb;
  LONG deferred = 0;
  std::string options;
  LONG openMode = 0;
  LONG flags = 0;
  HAUTSET set = nullptr;
  CTqDoc* doc = nullptr;
  // Why the request failed (an error number and what it adds).
  LONG failure = 0;
  std::string failureText;
  bool alreadyOpen = false;
  bool closeAfter = false;
  int showCmd = SW_SHOW_;
};

CTqAutoDoc::CTqAutoDoc() = default;
CTqAutoDoc::~CTqAutoDoc() = default;

void CTqAutoDoc::ClearRequest() {
  m_pending = false;
  m_verb.clear();
  m_options.clear();
  m_target = nullptr;
  m_alreadyOpen = false;
  m_flags = 0;
  m_makeResult = 0;
  m_result = {};
}

LONG CTqAutoDoc::SetParam(const Object& object, const std::string& verbText, LONG deferred,
                          const std::string& options, LONG openMode, LONG flags) {
  CTqEditorApp* app = TqEditorApp();
  Request r;
  r.object = object;
  r.deferred = deferred;
  r.options = options;
  r.openMode = openMode;
  r.flags = flags;
  if (app && app->Windows().IsMainWindowMinimised()) r.showCmd = SW_SHOWNORMAL_;
  ClearRequest();

  std::string verb = Trimmed(verbText);
  std::transform(verb.begin(), verb.end(), verb.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  static constexpr const char* kVerbs[] = {"show_compare", "edit", "print", "compile", "xref", "make", "makeedit"};
  if (std::none_of(std::begin(kVerbs), std::end(kVerbs), [&](const char* v) { return verb == v; }))
    return kAutoFailed;
  r.verb = verb;
  if (!app) return kAutoFailed;

  QuietScope quiet;
  SetErrorTitle(kCmdAutomation);
  ResetCommandTrace();

  if (verb == "make" && app->AnyDocumentOpen()) return kMakeDocumentsOpen;
  if (verb == "make") app->Windows().ShowMainWindow(SW_SHOWMINNOACTIVE_);

  if ((verb == "make" || verb == "makeedit" || verb == "edit") && deferred != 0 && deferred != 1) {
    if (verb != "make") return kAutoFailed;
    WriteOwnMessage(options, kMsgBadDeferred, {});
    return kMakeBadDeferred;
  }

  LONG result = kAutoFailed;
  try {
    result = RunRequest(r);
  } catch (const std::exception& e) {
    ReportNotBuilt(e);
    r.failure = kMsgNotOpened;
    r.failureText = e.what();
  }
  // A make that failed says why in its result file.
  if (verb == "make" && result == kAutoFailed)
    WriteOwnMessage(options, r.failure ? r.failure : kMsgNotOpened, r.failureText);
  DocApp().makeRunning = false;
  app->ReleaseClosedDocuments();
  return result;
}

LONG CTqAutoDoc::RunRequest(Request& r) {
  CTqEditorApp& app = *TqEditorApp();
  RequestSet set;
  if (!set.Get()) {
    CTqError(kMsgNoObjectSet, 0, 3);
    r.failure = kMsgNoObjectSet;
    return kAutoFailed;
  }
  r.set = set.Get();
  HAUTOBJ object = nullptr;
  {
    CModelLock lock;
    object = AUTOSGetObject(set.Get(), r.object[0], r.object[1], r.object[2], r.object[3], r.object[4], r.object[5]);
    m_opened = r.object;
  }
  if (!object) {
    CTqError(kMsgObjectNotFound, 0, 3);
    r.failure = kMsgObjectNotFound;
    return kAutoFailed;
  }

  if (CTqDoc* open = app.ActivateBlockDocument(r.object, nullptr)) {
    r.doc = open;
    r.alreadyOpen = true;
    r.closeAfter = false;
  } else {
    if (r.verb == "edit" && (StartsWith(r.options, "Tq_CLOSE") || StartsWith(r.options, "Tq_SAVE_OPEN") ||
                             StartsWith(r.options, "Tq_SAVE_CLOSE") || StartsWith(r.options, "Tq_EDIT_CLOSE")))
      return kAutoDone;
    const bool make = r.verb == "make" || r.verb == "makeedit";
    if (make) DocApp().makeRunning = true;
    r.doc = r.verb == "make" ? OpenForMake(object, r) : OpenForHost(object, r.openMode, r.verb, r.flags);
    DocApp().makeRunning = false;
    if (!r.doc) {
      CTqError(kMsgNotOpened, 0, 3);
      r.failure = kMsgNotOpened;
      return kAutoFailed;
    }
    r.closeAfter = r.doc->GetMessageList().GetErrorCount() == 0;
  }
  if (r.verb != "make") app.Windows().BringMainWindowToFront(r.showCmd);

  if (r.verb == "show_compare") {
    std::vector<long long> n;
    if (ReadNumbers(r.options, 7, n)) {
      // The second block of the comparison opens beside the first, its
      // status display off.
      const Object other{static_cast<int>(n[0]), static_cast<int>(n[1]), static_cast<int>(n[2]),
                         static_cast<int>(n[3]), static_cast<int>(n[4]), static_cast<int>(n[5])};
      HAUTOBJ second = nullptr;
      {
        CModelLock lock;
        second = AUTOSGetObject(set.Get(), other[0], other[1], other[2], other[3], other[4], other[5]);
      }
      CTqDoc* compared = second ? app.ActivateBlockDocument(other, nullptr) : nullptr;
      if (second && !compared) compared = OpenForHost(second, r.openMode, r.verb, 0);
      if (compared && compared->IsStatusDisplayOn()) compared->OnToggleMonitor();
      if (compared && compared != r.doc) app.Windows().ArrangeSideBySide(*r.doc, *compared);
    }
    r.verb = "edit";
    r.options = "SAZ " + std::to_string(n.size() == 7 ? static_cast<unsigned long>(n[6]) : 0ul);
    r.flags &= ~2;
  }

  const LONG result = RunVerb(r);
  if (!r.closeAfter || r.verb == "makeedit") {
    app.Windows().BringMainWindowToFront(r.showCmd);
    app.Windows().ShowMainWindow(r.showCmd);
    // The document's first chain view comes to the top (unless it went).
    const std::vector<CTqDoc*> open = app.Documents();
    if (r.doc && std::find(open.begin(), open.end(), r.doc) != open.end())
      app.Windows().ActivateDocumentFrame(*r.doc);
  }
  return result;
}

LONG CTqAutoDoc::RunVerb(Request& r) {
  CTqEditorApp& app = *TqEditorApp();
  CTqDoc& doc = *r.doc;
  CBlockLink* link = doc.GetLink();
  const std::string& verb = r.verb;

  if (verb == "edit") {
    SetQuiet(false);
    r.closeAfter = false;
    if (link) app.NoteClosedObject(*link);
    if (!r.options.empty()) {
      // A place that is not there, or an option the editor does not know,
      // is the user's to see, not held back.
      struct CShown {
        CShown() { tk::online::MuteHostErrors(AUT_ERRMODE_SHOW); }
        ~CShown() { tk::online::RestoreHostErrors(); }
      };
      if (StartsWith(r.options, "XREF") || StartsWith(r.options, "SAZ") || StartsWith(r.options, "SNR")) {
        CShown shown;
        if (StartsWith(r.options, "XREF"))
          doc.GotoLocation(Rest(r.options, 5));
        else if (StartsWith(r.options, "SAZ"))
          doc.GotoObjectNumber(Rest(r.options, 4));
        else
          ShowStep(doc, Rest(r.options, 4));
      } else if (StartsWith(r.options, "Tq_")) {
        m_scriptRunning = true;
        CPymTools tools(app.Windows());
        int close = 0;
        try {
          close = tools.Execute(r.doc, r.options);
        } catch (...) {
          m_scriptRunning = false;
          throw;
        }
        tools.LogMessages(doc);
        m_scriptRunning = false;
        // A document the user has open in the editor stays open unless the
        // line asks to close it: writing its source or its instance data
        // block must not take away the user's window and unsaved work.
        const bool asked = StartsWith(r.options, "Tq_SAVE_CLOSE") || StartsWith(r.options, "Tq_CLOSE");
        if (close && r.alreadyOpen && !asked) return kAutoDone;
        if (close) {
          // Nothing of the request may touch the document after it went.
          Close(r.doc);
          r.doc = nullptr;
          return kAutoDone;
        }
      } else if (!StartsWith(r.options, "APPEND_NET")) {
        CShown shown;
        CTqError(kMsgBadEditOption, 0, 3);
      }
    }
    if ((r.flags & 2) && link) link->SetOpenedByHost(r.flags & 1);
    doc.StartMonitorFromHost(r.options.empty(), r.alreadyOpen ? nullptr : r.doc);
    if (r.deferred) MakePending(r, 0);
    return kAutoDone;
  }
  if (verb == "print") {
    // Flag bit 0: the print waits until the host names its print object.
    if (r.flags & 1) {
      MakePending(r, 0);
      r.closeAfter = false;
      return kAutoDone;
    }
    const bool closeAfter = r.closeAfter;
    // A preview closes the document itself once it closed.
    if (r.flags & 2) r.closeAfter = false;
    const LONG result = HostPrint(doc, r.flags, r.options, closeAfter);
    if (r.closeAfter) r.doc = nullptr;
    return result;
  }

  const bool errors = doc.GetMessageList().GetErrorCount() != 0;
  if (verb == "compile" && doc.IsSource() && !errors) {
    SetErrorTitle(kCmdCompile);
    if (link && link->IsReadOnly()) {
      m_writeProtectedCompile = true;
      CCompileMessageCopy message;
      message.reserved = 1;
      message.message.number = kMsgWriteProtectedCompile;
      doc.GetMessageList().AddMessage(message);
    }
    if (!m_writeProtectedCompile) {
      if (link) link->CloseSourceWorkingSet();
      const BOOL saved = doc.SaveBlock();
      r.closeAfter = saved != FALSE;
      if (saved && link) link->SaveTargetSet(TRUE);
    }
    if (r.closeAfter) Close(r.doc);
    return kAutoDone;
  }
  if (verb == "xref" && !doc.IsSource()) {
    SetErrorTitle(kStrCollectingXRefs);
    if (link && link->GetOfflineContainer() && link->GetBlockObject()) {
      CXRefStore store;
      store.Collect(*doc.GetBlock(), doc.GetCompiler(), link->GetOfflineContainer(), link->GetBlockObject(),
                    link->GetNumber(), true);
      store.Unlock();
    }
    if (r.closeAfter) Close(r.doc);
    return kAutoDone;
  }
  if (verb == "make") {
    SetErrorTitle(kCmdCompile);
    LONG result = kMakeBase;
    if (doc.GetMessageList().GetErrorCount() + doc.GetMessageList().GetWarningCount() > 0)
      result = CombineMessageFile(doc, r.options, result);
    if (MakeFailed(result)) {
      Close(r.doc);
      return result;
    }
    if (r.deferred) {
      MakePending(r, result);
      return kAutoDone;
    }
    return MakeSave(doc, r.options, result);
  }
  if (verb == "makeedit") {
    if (link) app.NoteClosedObject(*link);
    if (r.deferred) {
      MakePending(r, 0);
      return kAutoDone;
    }
    std::vector<long long> n;
    if (ReadNumbers(r.options, 5, n)) {
      CCompileMessageList& list = doc.GetMessageList();
      const int count = list.GetErrorCount() + list.GetWarningCount();
      for (int i = 0; i < count; ++i) {
        const CCompileMessage* m = list.GetMessage(i);
        if (m && m->locationKind == n[0] && m->element == n[1] && m->index == n[2] && m->subIndex == n[3] &&
            m->number == n[4]) {
          list.Select(i, true);
          break;
        }
      }
    }
    return kAutoDone;
  }
  // "compile" on a block or with errors, "xref" on a source.
  if (r.closeAfter) Close(r.doc);
  CTqError(kMsgNotApplicable, 0, verb, "", 3);
  return kAutoFailed;
}

LONG CTqAutoDoc::HostPrint(CTqDoc& doc, LONG flags, const std::string& options, bool closeAfter) {
  CTqEditorApp& app = *TqEditorApp();
  CBlockLink* link = doc.GetLink();
  std::string description = options;
  std::string error;
  bool done = false;
  if (flags & 2) {
    // The preview of the description's views; the document closes with it.
    // The automation object may be gone by then: the document closes
    // through the application.
    CTqDoc* shown = &doc;
    auto ended = [shown, closeAfter] {
      CTqEditorApp* editor = TqEditorApp();
      if (!closeAfter || editor == nullptr) return;
      const std::vector<CTqDoc*> open = editor->Documents();
      if (std::find(open.begin(), open.end(), shown) == open.end()) return;
      shown->CloseDocument();
      editor->RemoveDocument(shown);
    };
    done = app.Windows().PreviewDescription(doc, description, ended, error);
    if (!done) std::fprintf(stderr, "tkeditor: print preview: %s\n", error.c_str());
    return done ? kAutoDone : kAutoFailed;
  }
  // The views of the description into <host folder>/Z9tmp/<block>.pdf.
  const std::string host = CTqApp::GetHostPath();
  // The block's name in the project (FB1), as the host shows it.
  const std::string symbol =
      link && link->GetBlockObject() ? tk::objbase::Name(link->GetBlockObject()) : std::string();
  if (host.empty()) {
    error = "the host's folder is not known";
  } else if (symbol.empty() || symbol.find_first_of("/\\") != std::string::npos || symbol == "." ||
             symbol == "..") {
    error = "the block has no name to print under";
  } else {
    const std::string path = host + (host.back() == '/' ? "" : "/") + "Z9tmp/" + symbol + ".pdf";
    m_pagesPrinted = 0;
    done = app.Windows().PrintDescription(doc, description, symbol, path, error, &m_pagesPrinted);
  }
  if (!done) std::fprintf(stderr, "tkeditor: print: %s\n", error.c_str());
  if (closeAfter) Close(&doc);
  return done ? kAutoDone : kAutoFailed;
}

void CTqAutoDoc::RecordPrintedPages(const Object& printObject, int pages) {
  constexpr int kPageReached = 1207, kPrintedBy = 1209, kPrintedByEditor = 32;
  RequestSet set;
  if (!set.Get()) return;
  CModelLock lock;
  HAUTOBJ object = AUTOSGetObject(set.Get(), printObject[0], printObject[1], printObject[2], printObject[3],
                                  printObject[4], printObject[5]);
  if (object == nullptr || AUTBeginUpdate(object) != AUT_OK) return;
  if (AUTSetLongAttribute(object, kPageReached, pages) != AUT_OK ||
      AUTSetLongAttribute(object, kPrintedBy, kPrintedByEditor) != AUT_OK) {
    AUTAbortUpdate(object);
    return;
  }
  AUTEndUpdate(object);
}

void CTqAutoDoc::MakePending(const Request& r, LONG makeResult) {
  m_pending = true;
  m_verb = r.verb;
  m_options = r.options;
  m_target = r.doc;
  m_alreadyOpen = r.alreadyOpen;
  m_flags = r.flags;
  m_makeResult = makeResult;
}

LONG CTqAutoDoc::CombineMessageFile(CTqDoc& doc, const std::string& options, LONG result) {
  const auto bits = static_cast<uint32_t>(WriteMessageFile(options, doc.GetMessageList()));
  if (bits & 0x80000000u) result |= kMakeErrors;
  if (bits & 0x60000000u) result |= kMakeWarnings;
  return result & 0xFFFF;
}

void CTqAutoDoc::WriteOwnMessage(const std::string& file, LONG number, const std::string& text) {
  if (!m_messages) m_messages = std::make_unique<CCompileMessageList>(nullptr, 0);
  m_messages->Reset();
  CCompileMessageCopy message;
  message.reserved = 1;
  message.message.number = number;
  message.text = text;
  m_messages->AddMessage(message);
  WriteMessageFile(file, *m_messages);
}

BOOL CTqAutoDoc::SaveWithInstanceDB(CTqDoc& doc) {
  CTqEditorApp& app = *TqEditorApp();
  // The instance data block is made automatically for the make.
  LONG& dbAuto = app.Settings().m_editor.m_dbAuto;
  const LONG keep = dbAuto;
  const bool keepState = DocApp().instanceDBAuto;
  dbAuto = 1;
  DocApp().instanceDBAuto = true;
  BOOL saved = FALSE;
  try {
    saved = doc.Save();
  } catch (...) {
    dbAuto = keep;
    DocApp().instanceDBAuto = keepState;
    throw;
  }
  dbAuto = keep;
  DocApp().instanceDBAuto = keepState;
  return saved;
}

LONG CTqAutoDoc::MakeSave(CTqDoc& doc, const std::string& options, LONG result) {
  CBlockLink* link = doc.GetLink();
  // Why nothing was stored: a refusal of the make itself is always said,
  // anything else when the document's messages do not say it already.
  LONG why = kMsgNotOpened;
  std::string whyText;
  bool refused = false;
  bool stored = false;
  {
    CMakeUpdate update;
    if (!update.IsOpen()) {
      whyText = tk::objbase::LastError();
    } else if (link && link->GetNumber() == 0) {
      why = kMsgNumberRefused;  // FB 0 is no block
      whyText = "FB0";
      refused = true;
    } else if (link) {
      // An FB that this make did not create is not overwritten.
      const bool foreignTarget = link->IsSource() && link->GetOfflineFB() && !link->IsCreatedTarget();
      link->RemoveHalfMadeBlock(AUT_TYPE_DB, link->GetDBNumber());
      BOOL saved = FALSE;
      try {
        saved = SaveWithInstanceDB(doc);
      } catch (const std::exception& e) {
        ReportNotBuilt(e);
        whyText = e.what();
      }
      // What the make produced stays: the FB a source made and the
      // instance data block generated for it are kept as the compile verb
      // keeps them (the document's close would otherwise discard them).
      if (saved) link->SaveTargetSet(TRUE);
      stored = saved && update.Commit();
      if (!stored && whyText.empty()) {
        if (foreignTarget) {
          why = kMsgOverwriteFB;
          whyText = "FB" + std::to_string(link->GetNumber());
          refused = true;
        } else if (!doc.IsUsable()) {
          why = kMsgParserFailed;
        }
      }
    }
  }
  if (stored) {
    HAUTOBJ db = link->IsOnlineOnly() ? link->GetOnlineInstanceDB(FALSE) : link->GetOfflineInstanceDB(FALSE);
    if (db)
      m_result = {AUTGetObjectType(db), AUTGetObjectID(db), AUTGetUnitType(db),
                  AUTGetUnitID(db),     AUTGetEnvType(db),  AUTGetEnvID(db)};
  } else {
    // The project is as it was before the make.
    if (link) {
      link->ForgetUnstoredObjects();
      link->ClearCreatedTarget();
    }
    if (refused || doc.GetMessageList().GetErrorCount() == 0) {
      CCompileMessageCopy message;
      message.reserved = 1;
      message.message.number = why;
      message.text = whyText;
      doc.GetMessageList().AddMessage(message);
    }
  }
  result = CombineMessageFile(doc, options, result);
  if (!stored) result |= kMakeErrors;
  Close(&doc);
  return result;
}

void CTqAutoDoc::Close(CTqDoc* doc) {
  if (!doc) return;
  // What the host opens and closes for its requests is not the user's
  // work; a block the user opened is noted when the request starts.
  doc->KeepOutOfRecentObjects();
  doc->CloseDocument();
  if (CTqEditorApp* app = TqEditorApp()) app->RemoveDocument(doc);
  if (m_target == doc) m_target = nullptr;
}

CTqDoc* CTqAutoDoc::OpenForHost(HAUTOBJ object, LONG openMode, const std::string& verb, LONG flags) {
  int rc = AUT_OK;
  const std::string language = tk::objbase::GetString(object, AUT_ATTR_LANGUAGE, &rc).value_or(std::string());
  if (!language.empty() && language != "Takro") return nullptr;
  auto link = std::make_unique<CBlockLink>(object, static_cast<int>(openMode), HostPathOf(object),
                                           verb != "edit" ? TRUE : FALSE);
  if (!link->IsOpened()) {
    link.reset();
  } else if (verb == "edit" && (flags & 2)) {
    link->SetOpenedByHost(flags & 1);
  }
  // Documents without a link are not opened for the host.
  if (!link) return nullptr;
  // The stored window layout is restored with the frames.
  return TqEditorApp()->CreateBlockDocument(std::move(link), TRUE);
}

CTqDoc* CTqAutoDoc::OpenForMake(HAUTOBJ object, Request& r) {
  CTqEditorApp& app = *TqEditorApp();
  // What opening changes in the project (a source's new target FB) is
  // undone at once: the store of the make makes it again, in the same
  // change as the compiled block, so that a make that does not finish
  // leaves nothing behind.
  CMakeUpdate opening;
  if (!opening.IsOpen()) {
    r.failureText = tk::objbase::LastError();
    return nullptr;
  }
  CTqDoc* doc = nullptr;
  try {
    doc = OpenForHost(object, r.openMode, r.verb, r.flags);
  } catch (...) {
    app.ReleaseClosedDocuments();  // their links close while their changes can be undone
    throw;
  }
  app.ReleaseClosedDocuments();
  opening.Abort();
  if (doc && doc->GetLink()) doc->GetLink()->ForgetUnstoredObjects();
  return doc;
}

LONG CTqAutoDoc::SetObjectArray(const Object& object) {
  if (!m_pending) return kAutoFailed;
  ReleaseClosedAfter release;
  const std::string verb = m_verb;
  CTqDoc* doc = m_target;
  m_pending = false;
  // The request's document may have been closed since.
  if (CTqEditorApp* app = TqEditorApp()) {
    const std::vector<CTqDoc*> open = app->Documents();
    if (std::find(open.begin(), open.end(), doc) == open.end()) doc = nullptr;
  } else {
    doc = nullptr;
  }
  if (verb == "print") {
    if (!doc) return kAutoFailed;
    // The print object the host names must be one of its project.
    bool found = false;
    {
      RequestSet set;
      if (set.Get()) {
        CModelLock lock;
        found = AUTOSGetObject(set.Get(), object[0], object[1], object[2], object[3], object[4], object[5]) != nullptr;
      }
    }
    if (doc->GetLink()) doc->GetLink()->RestoreCurrentSet();
    const bool closeAfter = !m_alreadyOpen && doc->GetMessageList().GetErrorCount() == 0;
    if (!found) {
      std::fprintf(stderr, "tkeditor: print: the print object is not in the project\n");
      if (closeAfter) Close(doc);
      return kAutoFailed;
    }
    std::optional<QuietScope> quiet;
    if (m_flags & 1) quiet.emplace();
    try {
      const LONG result = HostPrint(*doc, m_flags, m_options, closeAfter);
      // The printed pages go into the host's print object: the page it
      // reached (its documentation goes on after them) and the mark that
      // the editor printed there.
      if (result == kAutoDone && (m_flags & 2) == 0) RecordPrintedPages(object, m_pagesPrinted);
      return result;
    } catch (const std::exception& e) {
      ReportNotBuilt(e);
      return kAutoFailed;
    }
  }
  if (verb != "make" && verb != "makeedit" && verb != "edit") return kAutoFailed;
  QuietScope quiet;
  try {
    long number = -1;
    {
      RequestSet set;
      if (set.Get()) {
        CModelLock lock;
        if (HAUTOBJ chosen =
                AUTOSGetObject(set.Get(), object[0], object[1], object[2], object[3], object[4], object[5])) {
          short value = 0;
          if (AUTGetShortAttribute(chosen, AUT_ATTR_BLOCK_NUMBER, &value) == AUT_OK) number = value;
        }
      }
    }
    if (doc && doc->GetLink()) doc->GetLink()->RestoreCurrentSet();
    if (number < 0 || !doc) return kAutoFailed;
    CBlockLink* link = doc->GetLink();
    if (link && number != link->GetDBNumber()) {
      link->SetDBNumber(static_cast<WORD>(number));
      int code = 0;
      link->FindInstanceDB(nullptr, FALSE, FALSE, code);
      doc->UpdateTitle();
    }
    if (verb == "make") return MakeSave(*doc, m_options, m_makeResult);
    if (verb == "makeedit") {
      Request r;
      r.verb = verb;
      r.options = m_options;
      r.doc = doc;
      return RunVerb(r);
    }
    return kAutoDone;
  } catch (const std::exception& e) {
    ReportNotBuilt(e);
    return kAutoFailed;
  }
}

LONG CTqAutoDoc::GetObjectCount() {
  m_enumIndex = 0;
  return m_result[0] != 0 && m_result[1] != 0 ? 2 : 1;
}

HRESULT CTqAutoDoc::GetObjectArray(Object& out) {
  if (m_enumIndex >= 2) return E_FAIL;
  out = m_enumIndex == 0 ? m_opened : m_result;
  ++m_enumIndex;
  return S_OK;
}

LONG CTqAutoDoc::HWNDApp() {
  CTqEditorApp* app = TqEditorApp();
  return app ? app->Windows().MainWindowHandle() : 0;
}

// ---- dispatch ------------------------------------------------------------------

namespace {

using tk::com::DispCall;
using tk::com::DispMember;
using tk::com::Variant;

std::string Text(const VARIANT& v) { return tk::com::BstrToUtf8(v.bstrVal); }

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// A request may name the project file it is meant for (the text argument
// of SetParam that the host otherwise leaves empty). An editor works on
// the project it opened at start-up, and refuses a request for another
// one: object numbers are only unique within a project.
HRESULT CheckRequestProject(const std::string& named) {
  if (named.empty()) return S_OK;
  const std::string own = tk::objbase::ProjectFile();
  if (!own.empty() && SameFile(own, named)) return S_OK;
  static constexpr GUID kClsid = tk::com::MakeGuid(CTqEditorApp::kAutomationClsid);
  return tk::com::ReportError(kClsid, "the editor works on the project " + own + ", not on " + named,
                              GUID_NULL, E_INVALIDARG);
}

CTqAutoDoc::Object Six(const DispCall& call) {
  CTqAutoDoc::Object six{};
  for (std::size_t i = 0; i < 6; ++i) six[i] = static_cast<int>(call.args[i].lVal);
  return six;
}

// The out argument at natural position `index` of `count`: a long by
// reference, else null.
LONG* OutLong(DispCall& call, UINT index) {
  DISPPARAMS* p = call.params;
  if (!p || index >= p->cArgs) return nullptr;
  VARIANT& v = p->rgvarg[p->cArgs - 1 - index];
  if (v.vt == (VT_BYREF | VT_I4)) return v.plVal;
  if (v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal && v.pvarVal->vt == VT_I4) return &v.pvarVal->lVal;
  return nullptr;
}

}  // namespace

const std::vector<DispMember<CTqAutoDoc>>& CTqAutoDoc::DispatchMembers() {
  static const std::vector<DispMember<CTqAutoDoc>>& members = *new std::vector<DispMember<CTqAutoDoc>>{
      {"SetParam",
       1,
       DISPATCH_METHOD,
       {VT_I4, VT_I4, VT_I4, VT_I4, VT_I4, VT_I4, VT_BSTR, VT_I4, VT_BSTR, VT_I4, VT_BSTR, VT_I4},
       [](CTqAutoDoc& self, DispCall& call) {
         if (const HRESULT hr = CheckRequestProject(Text(call.args[10])); FAILED(hr)) return hr;
         call.result = Variant(static_cast<int>(self.SetParam(Six(call), Text(call.args[6]), call.args[7].lVal,
                                                              Text(call.args[8]), call.args[9].lVal,
                                                              call.args[11].lVal)));
         return S_OK;
       }},
      {"SetObjectArray",
       2,
       DISPATCH_METHOD,
       {VT_I4, VT_I4, VT_I4, VT_I4, VT_I4, VT_I4},
       [](CTqAutoDoc& self, DispCall& call) {
         call.result = Variant(static_cast<int>(self.SetObjectArray(Six(call))));
         return S_OK;
       }},
      {"SetManyParam",
       3,
       DISPATCH_METHOD,
       {VT_I4, VT_BSTR, VT_I4, VT_BSTR, VT_I4, VT_BSTR, VT_I4},
       [](CTqAutoDoc&, DispCall&) { return E_NOTIMPL; }},
      {"GetObjectCount",
       4,
       DISPATCH_METHOD,
       {VT_VARIANT},
       [](CTqAutoDoc& self, DispCall& call) {
         LONG* count = OutLong(call, 0);
         if (!count) return DISP_E_TYPEMISMATCH;
         *count = self.GetObjectCount();
         call.result = Variant(0);
         return S_OK;
       }},
      {"GetObjectArray",
       5,
       DISPATCH_METHOD,
       {VT_VARIANT, VT_VARIANT, VT_VARIANT, VT_VARIANT, VT_VARIANT, VT_VARIANT},
       [](CTqAutoDoc& self, DispCall& call) {
         LONG* out[6];
         for (UINT i = 0; i < 6; ++i)
           if (!(out[i] = OutLong(call, i))) return DISP_E_TYPEMISMATCH;
         Object six{};
         const HRESULT hr = self.GetObjectArray(six);
         if (FAILED(hr)) return hr;
         for (std::size_t i = 0; i < 6; ++i) *out[i] = six[i];
         call.result = Variant(0);
         return S_OK;
       }},
      {"HWNDApp",
       6,
       DISPATCH_METHOD,
       {},
       [](CTqAutoDoc& self, DispCall& call) {
         call.result = Variant(static_cast<int>(self.HWNDApp()));
         return S_OK;
       }},
  };
  return members;
}

HRESULT CreateAutoDocFactory(IClassFactory** out) {
  return tk::com::CreateClassFactory(&tk::com::CreateComObjectFor<CTqAutoDoc>, out);
}
