// Opening a block into its document: the access check, the page layout
// object, the interface services, reading the block (a new block's default
// chain, a source's import, a compiled block's recompile), then the compiler
// front and the first check.
#include <dlfcn.h>

#include <cstdio>
#include <ctime>
#include <mutex>
#include <stdexcept>

#include "app/doc/doc_app.h"
#include "app/doc/doc_common.h"
#include "app/doc/doc_hooks.h"
#include "app/doc/doc_recompile_env.h"
#include "app/doc/ifc_object_updater.h"
#include "app/doc/tq_doc.h"
#include "front/compiler_front.h"
#include "front/message_numbers.h"
#include "front/type_text.h"
#include "host/ifxeditor/ifxeditor.h"
#include "model/source_import_messages.h"
#include "online/compile_records.h"
#include "online/kop_statements.h"
#include "online/recompile.h"
#include "platform/base/not_built.h"
#include "platform/resources/language_resources.h"

namespace {

// Failures of the reading steps end the open; "user interrupt" marks the
// document as cancelled by the user.
class COpenFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// The catch in OpenBlock tells the two failures apart by comparing these texts, so a failure meant
// as the user's interrupt must be thrown with exactly the second one.
constexpr const char* kReadFailed = "Fehler beim Einlesen!";
constexpr const char* kUserInterrupt = "user interrupt";

constexpr int32_t kLocationInterface = 120;
constexpr UINT kProgressImport = 50184;
constexpr UINT kProgressRecompile = 50187;
using doc_detail::kProgressCheck;
constexpr UINT kIdleRecompile = 50093;

constexpr int kPageLayoutId = 1;
constexpr int kAttrTypeName = 70;
constexpr int kAttrCreatedText = 68;
constexpr int kAttrModifiedText = 69;
constexpr int kAttrLayoutHandle = 57;

using doc_detail::Report;
using tk::doc::Progress;
using tk::doc::PumpMessages;
using tk::doc::ShowMessageBar;

// The global document being opened, for the time of an open.
class COpeningScope {
 public:
  // Keeps the document that was active before and restores it on every way out of OpenBlock, early
  // returns and exceptions included. OpenBlock clears the opening document itself near its end, so
  // the steps after that run with none set.
  explicit COpeningScope(CTqDoc* doc) : m_previous(GetActiveTqDoc()) { SetOpeningTqDoc(doc); }
  ~COpeningScope() { SetOpeningTqDoc(m_previous); }
  COpeningScope(const COpeningScope&) = delete;
  COpeningScope& operator=(const COpeningScope&) = delete;

 private:
  CTqDoc* m_previous;
};

// A message item of the document's list: location, object number, second
// number, message number.
CCompileMessageCopy Item(int32_t error, int32_t location, int32_t object, int32_t second, int32_t number) {
  // The error flag (1 for an error, 0 for a warning) travels in the reserved field; the fourth
  // field of the message stays 0.
  CCompileMessageCopy item;
  item.reserved = error;
  item.message = gc_message{location, object, second, 0, number};
  return item;
}

}  // namespace

std::string HostTimeText(const unsigned char stamp[6]) {
  // Milliseconds since midnight (big-endian, 4 bytes), days since
  // 1 January 1984 (big-endian, 2 bytes).
  const unsigned long ms = (static_cast<unsigned long>(stamp[0]) << 24) | (static_cast<unsigned long>(stamp[1]) << 16) |
                           (static_cast<unsigned long>(stamp[2]) << 8) | stamp[3];
  const unsigned days = (static_cast<unsigned>(stamp[4]) << 8) | stamp[5];
  std::tm t{};
  t.tm_year = 84;
  t.tm_mon = 0;
  // The day count is put in as a day of January 1984 and timegm carries it into the right month
  // and year: 366 days give day 367, which is 1 January 1985, as 1984 has 366 days. 45296000 ms
  // become 12:34:56.
  t.tm_mday = static_cast<int>(days) + 1;
  t.tm_hour = static_cast<int>(ms / 3600000UL);
  t.tm_min = static_cast<int>(ms / 60000UL % 60);
  t.tm_sec = static_cast<int>(ms / 1000UL % 60);
  t.tm_isdst = -1;
  // A time of 24 hours or more is no time of day, so the whole stamp falls back to the start of
  // the count. timegm reads the fields as UTC, which keeps the local time zone from shifting the
  // result.
  if (ms >= 86400000UL || timegm(&t) == static_cast<std::time_t>(-1)) return "01.01.1984 00:00:00";
  char text[80];
  std::snprintf(text, sizeof text, "%2.2d.%2.2d.%4.4d %2.2d:%2.2d:%2.2d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900,
                t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

// ---- opening ----------------------------------------------------------------------------

BOOL CTqDoc::OpenBlock(std::unique_ptr<CBlockLink> link, int mode) {
  if (!link) return FALSE;
  AttachBlockLink(std::move(link));
  // A refusal is only remembered here. Once the interface services are there, the steps below run
  // as usual, and the end closes the document and returns FALSE whatever they gave.
  bool closeAtEnd = !CheckAccess(nullptr);
  CreatePageLayoutObject();
  if (!InitInterfaceServices()) return FALSE;

  // Held from here over reading and checking; it is given up early only on the way that closes the
  // document.
  std::unique_lock lock(ModelLock());
  COpeningScope opening(this);
  m_openMode = mode;
  m_title = m_link->GetTitle(-1);
  // Other values of the setting leave the document's condition language as it is.
  if (int notation = DocApp().conditionNotation; notation == 1 || notation == 2) SetConditionLanguage(notation);

  BOOL result = FALSE;
  m_importFailed = FALSE;
  try {
    BOOL read = FALSE;
    if (m_link->IsCreatedBlock() || m_link->IsCreatedSource()) {
      read = m_block->CreateDefaultNet();
      if (IsSource()) m_title = m_link->GetTitle(0);
    } else {
      CBulkBuild opening;
      if (mode) UpdateAllViewsAndObservers(nullptr, kHintReload, nullptr);
      if (IsSource()) {
        Progress(kProgressImport);
        // A failed import still counts as read, so the document opens with the import's messages
        // but gets no link, compiler or check below. A cancelled import does not come back here:
        // ImportSource throws.
        if (!ImportSource()) m_importFailed = TRUE;
        read = TRUE;
        m_title = m_link->GetTitle(0);
      } else {
        Progress(kProgressRecompile);
        read = Recompile();
        m_programs.Load(this);
      }
      Progress(0);
    }
    // Reached with FALSE when the default net could not be made or Recompile refused, failed or
    // was cancelled.
    if (!read) throw COpenFailure(kReadFailed);

    if (!m_importFailed) {
      CreateCpuLink();
      CreateNotifyWindow();
      CreateCompiler();
      if (m_compiler && IsSource()) m_compiler->SetFirstCompile(false);
      DefineChartNames();
      AttachInterfaceUpdater();
      Progress(kProgressCheck);
      int32_t rc = 0;
      // The compiler checks the model as a stream of records, with the conditions supplied by the
      // second object. Both live only in this block, so the results are handed to the message list
      // before it ends.
      if (m_compiler) {
        CKopStatements conditions;
        CModelRecordSource source(*m_block, &conditions);
        rc = m_compiler->Check(source);
        m_messages->AddResultsKeep(m_compiler->GetWarnings(), m_compiler->GetErrors(), m_compiler->GetWarningCopy(),
                                   m_compiler->GetErrorCopy());
      }
      Progress(0);
      // A cancel in either check ends the open as a user interrupt, and the recompiler's entries
      // are then not touched.
      if (rc == kMsgCancelled) throw COpenFailure(kUserInterrupt);
      if (StartCheck(TRUE, 1) == kMsgCancelled) throw COpenFailure(kUserInterrupt);
      if (!m_block->GetRecompilerEntries().empty()) EnterRecompilerEntries();
    }
    m_openedCleanly = !m_importFailed;
    if (mode || m_importFailed) {
      UpdateAllViewsAndObservers(nullptr, kHintNewModel, nullptr);
      m_pathName.clear();
    }
    // Warnings alone are only logged again; the message bar comes up for errors, and pumping
    // messages afterwards lets it appear while the open is still running.
    if (m_messages->GetErrorCount() + m_messages->GetWarningCount() > 0) {
      m_messages->Relog();
      if (m_messages->GetErrorCount() > 0) {
        ShowMessageBar();
        PumpMessages();
      }
    }
    result = read;
  } catch (const std::runtime_error& failure) {
    // Other runtime errors thrown by the steps above arrive here too and end the open like a read
    // failure, without the interrupt mark.
    if (std::string(failure.what()) == kUserInterrupt) m_userInterrupt = TRUE;
    if (m_messages->GetErrorCount() + m_messages->GetWarningCount() > 0) {
      m_messages->Relog();
      ShowMessageBar();
      m_keepAfterFailedOpen = FALSE;
    }
    // A document kept after a failed open shows its messages only: the
    // window layer lets its chain views go.
    if (!m_keepAfterFailedOpen) closeAtEnd = true;
    result = FALSE;
  }
  SetOpeningTqDoc(nullptr);
  // The comparison with the controller is made only for a block that was opened successfully
  // through an online link.
  if (result && m_link->IsOnline()) m_onlineMatchesOffline = m_link->CheckOnlineMatchesOffline(FALSE);
  // The block's local references are brought up to date for the cross-
  // reference bar when it observes them (not built yet).
  if (closeAtEnd) {
    // The close must not run under the lock taken above, so it is released by hand instead of at
    // the end of the scope.
    lock.unlock();
    OnCloseDocument();
    return FALSE;
  }
  return result;
}

// ---- access, page layout, interface services ----------------------------------------------

BOOL CTqDoc::CheckAccess(HAUTOBJ) {
  if (!DocApp().accessRightsServer) return TRUE;
  // A host with an access-rights server enforces its rights. The host's
  // access control library (accessenv) that says whether they apply is not
  // installed here, so no right can be confirmed: the access is refused.
  Report(kMsgNoAccess);
  return FALSE;
}

BOOL CTqDoc::CreatePageLayoutObject() {
  // The object set is opened once and used again by later calls. Without a link or block object
  // the layout is looked up with environment type and id 0, and the type name and times are left
  // out.
  if (!m_pageLayoutSet) m_pageLayoutSet = AUTOpenObjectSet(AUT_SET_WORKING);
  if (!m_pageLayoutSet) {
    Report(kMsgNoObjectSet);
    return FALSE;
  }
  HAUTOBJ block = m_link ? m_link->GetBlockObject() : nullptr;
  const int envType = block ? AUTGetEnvType(block) : 0;
  const int envId = block ? AUTGetEnvID(block) : 0;
  m_pageLayout = AUTOSGetObject(m_pageLayoutSet, AUT_TYPE_PAGE_LAYOUT, kPageLayoutId, 0, 0, envType, envId);
  if (!m_pageLayout) return FALSE;
  if (block) {
    if (const std::string typeName = HostTypeText(AUTGetObjectType(block)); !typeName.empty())
      AUTSetStringAttribute(m_pageLayout, kAttrTypeName, typeName.c_str());
    if (!SetPageLayoutTimes()) {
      // Used when the common library gave no times. A stamp that cannot be read gives the start
      // date as text, so both attributes are written in either case.
      const int attributes[2][2] = {{AUT_ATTR_CREATED, kAttrCreatedText}, {AUT_ATTR_MODIFIED, kAttrModifiedText}};
      for (const auto& a : attributes) {
        unsigned char stamp[6] = {};
        std::string text = AUTGetTimestampAttribute(block, a[0], stamp) == AUT_OK ? HostTimeText(stamp)
                                                                                  : "01.01.1984 00:00:00";
        AUTSetStringAttribute(m_pageLayout, a[1], text.c_str());
      }
    }
  }
  int handle = 0;
  AUTGetLongAttribute(m_pageLayout, kAttrLayoutHandle, &handle);
  m_pageLayoutHandle = handle;
  return TRUE;
}

BOOL CTqDoc::SetPageLayoutTimes() {
  // The host's common library formats time stamps when it is installed.
  void* library = dlopen("libcommonlib.so", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!library) return FALSE;
  void* function = dlsym(library, "MMS_GetTimeStringTTS_BSTR");
  // The function's address stays valid after the close because RTLD_NODELETE keeps the library
  // loaded.
  dlclose(library);
  if (!function) return FALSE;
  NotBuilt("the host's time strings of the page layout object");
}

void CTqDoc::EnterRecompilerEntries() {
  // This is a reference to the block's own list: the updater must see the names before the clear
  // below, and the clear keeps them from being entered a second time.
  std::vector<std::string>& names = m_block->GetRecompilerEntries();
  if (CIfcObjectUpdater* updater = GetIfcObjectUpdate()) updater->ApplyPendingRemovals(names);
  // Without an interface there is nothing to take them out of.
  names.clear();
  // The block is checked again because the interface may just have lost entries. The message that
  // follows points to the interface's root item, or to item 0 when there is no interface or no
  // root.
  CheckBlock(2);
  LONG root = 0;
  if (tk::com::ComPtr<IIfxEditor> editor = GetInterface()) {
    tk::com::ComPtr<IIfxItem> item;
    if (SUCCEEDED(editor->get_RootItem(&item)) && item) item->get_Id(&root);
  }
  m_messages->AddMessage(Item(1, kLocationInterface, root, 0, kMsgInterfaceEntries));
}

BOOL CTqDoc::InitInterfaceServices() {
  // The editor is created once and kept only after every step of its creation worked, so a later
  // call can try again after a failure. The extended mode below is worked out anew on each call.
  if (!m_interfaceEditor) {
    CLSID clsid{};
    tk::com::ComPtr<IIfxEditor> editor;
    if (FAILED(tk::com::ClsidFromProgId(kIfxEditorProgId, &clsid)) ||
        FAILED(tk::com::CreateInstance(clsid, &editor, CLSCTX_INPROC_SERVER)) || !editor) {
      Report(kMsgInterfaceServer);
      return FALSE;
    }
    LONG applied = 0;
    editor->ApplyMode(3, &applied);
    m_interfaceEditor = editor;
  }
  m_extendedInterfaceMode = FALSE;
  if (void* library = dlopen("libobjattr.so", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {
    // The library is only asked whether it has the function; nothing is called in it. Source
    // documents stay without the extended mode even when it is there.
    m_extendedInterfaceMode = dlsym(library, "AUTInstanciateAAOperands") != nullptr && !IsSource();
    dlclose(library);
  }
  return TRUE;
}

// ---- reading the block ----------------------------------------------------------------------

BOOL CTqDoc::ImportSource() {
  CIdleOff idle(*this);
  // What the result means below: 1 is a clean import, 0 one that also sets the change marker, a
  // negative value a failure, and kMsgCancelled a cancel or a thrown error.
  int result = -1;
  try {
    result = m_block->ImportSource(m_link ? m_link->GetSourceAttribute() : std::string());
  } catch (const std::runtime_error&) {
    result = kMsgCancelled;  // the user's Escape, or a text the import threw
  }
  if (result == 0 && m_link) m_link->SetChangeMarker(0, 1);
  m_importedCleanly = result == 1;
  // Without a first chain there is nothing to edit, so the document becomes read-only.
  if (!m_block->GetChain(0)) m_editable = FALSE;
  // The import's messages with their places: kind, value and line.
  auto items = [](const CImportMessageItem* list, uint16_t count, int32_t error) {
    std::vector<CCompileMessageCopy> out;
    for (uint16_t i = 0; i < count; ++i) {
      CCompileMessageCopy m = Item(error, list[i].kind, list[i].value, list[i].line, list[i].number);
      m.text = list[i].text;
      out.push_back(std::move(m));
    }
    return out;
  };
  const CImportMessages& report = m_block->GetImportReport();
  uint16_t warningCount = 0, errorCount = 0;
  const CImportMessageItem* warnings = report.GetWarnings(warningCount);
  const CImportMessageItem* errors = report.GetErrors(errorCount);
  // The messages are entered before the result is judged, so a failed or cancelled import still
  // shows what it found.
  AddMessages(3, warningCount, errorCount, items(warnings, warningCount, 0), items(errors, errorCount, 1));
  if (errorCount > 0) {
    ShowMessageBar();
    PumpMessages();
  }
  if (result < 0 || result == kMsgCancelled) {
    m_keepAfterFailedOpen = TRUE;
    m_usable = FALSE;
  }
  if (result == kMsgCancelled) m_messages->AddMessage(Item(1, 0, 0, 0, kMsgCancelled));
  m_changes.SetTotal(1);
  m_block->SetSourceState(0);
  // Thrown last, when the messages, change total and source state are set. A cancel thus ends the
  // whole open, while a negative result returns FALSE and OpenBlock goes on with the import marked
  // as failed.
  if (result == kMsgCancelled) throw COpenFailure(kReadFailed);
  return result >= 0;
}

// ---- what the import asks of the document ----------------------------------------------------

BOOL CTqDoc::SetTargetFBNumber(WORD number) { return m_link && m_link->SetTargetFBNumber(number) != nullptr; }

BOOL CTqDoc::SetTargetBlockName(const std::string& name) { return m_link && m_link->SetTargetBlockName(name); }

void CTqDoc::SetInstanceDBNumber(WORD number) {
  if (m_link) m_link->ChangeDBNumber(number);
}

BOOL CTqDoc::HasForeignInstanceDB() {
  if (!m_link || m_link->IsNotForEditing()) return FALSE;
  int code = 0;
  // Not finding an instance data block is no conflict: TRUE needs one that was found and does not
  // match the block.
  if (!m_link->FindInstanceDB(m_compiler.get(), FALSE, FALSE, code)) return FALSE;
  return !m_link->CheckOfflineDBMatchesBlock(FALSE);
}

BOOL CTqDoc::AskTargetFBNumber(WORD& number) {
  // A request by automation cannot wait for a dialog, so it gets number 0 as a valid answer. In
  // the dialog the proposal is 1, and a cancel leaves the caller's number unchanged.
  if (DocApp().automationRequest) {
    number = 0;
    return TRUE;
  }
  if (!DocApp().askBlockNumber) NotBuilt("the block number dialog");
  WORD asked = 1;
  if (!DocApp().askBlockNumber(asked)) return FALSE;
  number = asked;
  return TRUE;
}

int CTqDoc::GetSourceForm() { return DocApp().sourceForm; }

BOOL CTqDoc::PollEscapeKey() {
  auto& escape = DocApp().escapeKey;
  return escape && escape() ? TRUE : FALSE;
}

BOOL CTqDoc::Recompile() {
  CIdleOff idle(*this);
  HAUTOBJ entry = m_link ? m_link->GetProjectEntry() : nullptr;
  int refuse = 0;
  // A block that never had the attribute can be recompiled.
  const int read = entry ? AUTGetLongAttribute(entry, AUT_ATTR_NO_RECOMPILE, &refuse) : AUT_E_ARG;
  // Recompiling is refused only when both low bits are set: 1 or 2 lets it go on, 3 or 7 does not.
  // Without a link or project entry the read counts as failed, which refuses as well.
  if ((read != AUT_OK && read != AUT_E_NOATTR) || (refuse & 3) == 3) {
    Report(kMsgNoRecompile);
    return FALSE;
  }
  CreateRecompiler();
  if (!m_recompiler) NotBuilt("the recompiler of this kind of document");
  SetIdleText(tk::resources::AppResources().LoadString(kIdleRecompile).value_or(std::string()));
  ClearChanges();
  m_changes.SetTotal(0);
  const DWORD rc = m_recompiler->Recompile(m_block.get(), m_recompileEnv.get(), FALSE);
  SetIdleText({});
  switch (rc) {
    // No chart in the block is not a failure: it gets the default net like a new block, and the
    // change marker and a structure change record that it now differs from what was stored.
    case kRecoNoChart: {
      m_link->SetChangeMarker(m_link->IsSource() ? 0 : 1, 1);
      AddStructureChanges(1);
      DeleteRecompiler();
      return m_block->CreateDefaultNet();
    }
    case kRecoReleaseTooHigh:
      Report(kMsgReleaseTooHigh);
      DeleteRecompiler();
      return FALSE;
    case kRecoDone:
    case kRecoDoneWithMessages:
    // A cancelled run goes on as well, because its messages have to be fetched before the
    // recompiler is deleted.
    case kRecoCancelled:
      break;
    default:
      // Any other code is itself the number of the message to report.
      Report(static_cast<LONG>(rc));
      DeleteRecompiler();
      return FALSE;
  }
  // The result is a reference obtained from the recompiler, so it has to be taken over before
  // DeleteRecompiler below.
  const RecoInterfaceResult& ifc = m_recompiler->GetInterfaceResult();
  if (rc != kRecoCancelled && ifc.built)
    SetInterfaceRecord(ifc.linkList, ifc.inputPresence, ifc.outputPresence, ifc.switchDefaults);

  m_messages->SetMode(1);
  std::vector<CCompileMessageCopy> warnings, errors;
  if (rc != kRecoDone) {
    RecoMessage entry{};
    // Request 1 fetches the first message and 2 each further one, until the call returns something
    // other than 0.
    for (int request = 1; NextRecompileMessage(request, &entry) == 0; request = 2) {
      int32_t location = 0, second = 0;
      // A known kind gives its location and repeats the number as second number: kind 3 with
      // number 4 becomes location 700, object 4, second 4. An unknown kind keeps location 0 and
      // second 0, with the object number still 4.
      switch (entry.locationKind) {
        case 1:
          location = 200;
          break;
        case 2:
          location = 300;
          break;
        case 3:
          location = 700;
          break;
        case 4:
          location = 600;
          break;
        default:
          break;
      }
      if (location != 0) second = entry.locationNumber;
      warnings.push_back(Item(0, location, entry.locationNumber, second, entry.number));
    }
    // The message of the cancel itself is fetched with a request of its own, 3, and is the only
    // one entered as an error.
    if (rc == kRecoCancelled && NextRecompileMessage(3, &entry) == 0)
      errors.push_back(Item(1, 100, entry.locationNumber, entry.locationNumber, entry.number));
  }
  // Everything needed was copied into the two lists above, so the recompiler's own messages can go
  // before the lists are entered.
  FreeRecompileMessages();
  AddMessages(1, static_cast<int>(warnings.size()), static_cast<int>(errors.size()), warnings, errors);
  if (m_messages->GetErrorCount() > 0) {
    ShowMessageBar();
    PumpMessages();
  }
  DeleteRecompiler();
  // FALSE makes OpenBlock throw its read failure; the messages entered above are already in the
  // document's list by then.
  if (rc == kRecoCancelled) {
    m_keepAfterFailedOpen = TRUE;
    return FALSE;
  }
  return TRUE;
}
