/*
 * Links one opened block or source to the host's object database and keeps the handles of
 * everything related to it: containers, program, CPU module, symbol table, FB and instance DB.
 * Handles belong to object sets: the project set serves lookups, the working set holds the opened
 * object, and a source has a further target set for the FB it produces. The constructor opens the
 * sets, Open resolves the relations, Save or SaveTargetSet make changes lasting, and Close removes
 * what was created but not saved. A handle found in one set must be entered into another before it
 * is used there, and m_current records which set the link last made current. The last part builds
 * the names, paths and titles shown for the link.
 */
#include "app/doc/block_link.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "app/doc/doc_app.h"
#include "app/doc/download_run.h"
#include "app/doc/doc_common.h"
#include "app/doc/host_db.h"
#include "front/compiler_front.h"
#include "front/message_numbers.h"
#include "front/tq_error.h"
#include "host/msgserver/msgserver.h"
#include "host/objbase/objbase.h"
#include "host/objbase/source_files.h"
#include "host/symtable/symtable.h"
#include "model/model_doc.h"
#include "online/tq_cpu.h"
#include "platform/base/not_built.h"
#include "platform/resources/language_resources.h"

namespace {

// Host numbers the link relies on beside those of aut_ids.h.
constexpr int kProjectCheckVerb = 8202;
constexpr int kContainerMarkAttribute = AUT_ATTR_LAYOUT_LINK;  // 0x700BC5
// The literal is unsigned because it exceeds the signed 32-bit range, so the cast is needed to get
// the host's negative error number.
constexpr LONG kHostWriteProtected = static_cast<LONG>(0x8000005C);
constexpr int kSearchNumberLength = 32;
constexpr int kFilterEqualIgnoringCase = 4;
constexpr const char* kLinkListAttribute = "Z9_linklist";
constexpr const char* kLanguageAttribute = "Z9_language";
using doc_detail::kAlarmClasses;

// The status text while the instance data block is generated.
constexpr UINT kTextGeneratingDB = 50113;

// The host's "cancel" answer to a question.
constexpr int kHostCancel = 2;

// The fallback applies only when the lookup yields no value; a string that is present but empty is
// passed on, and GetModeTexts tests for that.
std::string ResourceOr(UINT id, const char* fallback) {
  return tk::resources::AppResources().LoadString(id).value_or(fallback);
}

// The host keeps the number as a signed short, and the cast to WORD brings back the upper half:
// 40000 is stored as -25536 and read as 40000 again. On failure the output is left untouched, so a
// number known earlier survives.
bool ReadNumber(HAUTOBJ object, WORD& number) {
  short value = 0;
  if (!object || AUTGetShortAttribute(object, AUT_ATTR_BLOCK_NUMBER, &value) != AUT_OK) return false;
  number = static_cast<WORD>(value);
  return true;
}

// A null object and an attribute without a value give the same empty result, so callers need only
// one test.
std::optional<std::string> ReadString(HAUTOBJ object, int id) {
  if (!object) return std::nullopt;
  return tk::objbase::GetString(object, id);
}

// Gives an empty string for a null object, a missing attribute or a failed read; SetTargetFBNumber
// takes empty as "no list". The buffer has one zeroed byte more than the reported size, so the
// text is terminated at the latest there.
std::string UserAttribute(HAUTOBJ object, const char* name) {
  int size = object ? AUTGetUserAttributeSize(object, name) : -1;
  if (size <= 0) return {};
  std::vector<char> buffer(static_cast<size_t>(size) + 1);
  if (AUTGetUserAttribute(object, name, buffer.data(), size + 1) != AUT_OK) return {};
  return std::string(buffer.data());
}

// The buffer suits the short formats used here; the longest result, "FB" with a negative ten-digit
// number, has 13 characters. Longer output would be cut off by snprintf.
std::string Formatted(const char* format, int number) {
  char text[32];
  std::snprintf(text, sizeof text, format, number);
  return text;
}

using doc_detail::Report;

// A new FB "FB<n>" of this editor in the container, numbered as the host
// numbers a block by its name; null when the host refuses it.
HAUTOBJ CreateFB(HAUTOBJ container, int number) {
  HAUTOBJ fb =
      container ? AUTCreateWithName(AUT_TYPE_FB, container, Formatted("FB%d", number).c_str(), 0) : nullptr;
  if (fb) {
    AUTSetShortAttribute(fb, AUT_ATTR_BLOCK_NUMBER, static_cast<short>(number));
    // FindByNumber searches by this text, not by the numeric attribute, so both must use the same
    // five-digit form: FB 7 is stored and looked up as "00007".
    AUTSetStringAttribute(fb, AUT_ATTR_NUMBER_TEXT, Formatted("%05d", number).c_str());
    AUTSetStringAttribute(fb, AUT_ATTR_LANGUAGE, "Takro");
  }
  return fb;
}

// An FB or DB that holds nothing but what making a block gives it first
// (number, number text, language): no code, no interface, no data.
bool HoldsOnlyCreationAttributes(HAUTOBJ block) {
  // RemoveHalfMadeBlock deletes on the strength of this answer, so doubt counts as "no": a failed
  // listing or one attribute beyond the three is enough. A missing language is accepted, since
  // creation may have stopped before it was written.
  int rc = AUT_OK;
  const std::vector<tk::objbase::AttributeInfo> attributes = tk::objbase::ListAttributes(block, &rc);
  if (rc != AUT_OK) return false;
  for (const tk::objbase::AttributeInfo& a : attributes)
    if (a.id != AUT_ATTR_BLOCK_NUMBER && a.id != AUT_ATTR_NUMBER_TEXT && a.id != AUT_ATTR_LANGUAGE)
      return false;
  const std::optional<std::string> language = tk::objbase::GetString(block, AUT_ATTR_LANGUAGE);
  return !language || *language == "Takro";
}

// Splits at backslashes; at most `parts` pieces, the last one keeping the rest.
std::vector<std::string> SplitPath(const std::string& path, size_t parts) {
  // With parts = 2, "A\B\C" gives "A" and "B\C". The piece after the last split is added even when
  // it is empty, so the result has at least one element.
  std::vector<std::string> out;
  size_t start = 0;
  while (out.size() + 1 < parts) {
    size_t slash = path.find('\\', start);
    if (slash == std::string::npos) break;
    out.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  out.push_back(path.substr(start));
  return out;
}

// A path without a backslash is returned whole; one that ends in a backslash gives an empty
// string.
std::string LastComponent(const std::string& path) {
  size_t slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// ---- construction -----------------------------------------------------------------

CBlockLink::CBlockLink(BOOL created) : m_createdBlock(created), m_createdSource(created) {
  OpenSets();
  CDocAppState& app = DocApp();
  // Handing the current protection back leaves the shared application state as it was and only
  // sets this link's own m_openedByHost.
  if (app.hostControlled) SetOpenedByHost(app.writeProtected ? TRUE : FALSE);
}

CBlockLink::CBlockLink(HAUTOBJ object, int openMode, const std::string& parentPath, BOOL notForEditing)
    : CBlockLink(FALSE) {
  // These members must be set before Open runs: it reads m_notForEditing to decide whether to ask
  // or report, and keeps m_parentPath when the host gives no path.
  m_openMode = openMode;
  m_parentPath = parentPath;
  m_notForEditing = notForEditing;
  // Open expects a handle of the working set, so the caller's object is entered there first.
  // Delegating with FALSE marks the object as not created here, which keeps Close from deleting
  // it.
  if (m_projectSet && m_workingSet) Open(AUTOSEnterObjectSet(m_workingSet, object));
}

// Both opens are tried before the test, so one set can be open after a failure; the destructor
// closes whichever is not null.
BOOL CBlockLink::OpenSets() {
  m_projectSet = AUTOpenObjectSet(AUT_SET_PROJECT);
  m_workingSet = AUTOpenObjectSet(AUT_SET_WORKING);
  if (!m_projectSet || !m_workingSet) {
    Report(kMsgNoObjectSet);
    return FALSE;
  }
  return TRUE;
}

CBlockLink::~CBlockLink() {
  m_download.reset();
  Close();
  // Close has just opened a new working set, so that one has to be closed here as well.
  for (HAUTSET* set : {&m_workingSet, &m_projectSet, &m_targetSet}) {
    if (!*set) continue;
    AUTSetCurrentObjectSet(*set);
    AUTOSCloseObjectSet(*set);
    *set = nullptr;
  }
  // Leaves the host without a current set, as the last one made current has just been closed.
  AUTSetCurrentObjectSet(nullptr);
}

// ---- open ------------------------------------------------------------------------

void CBlockLink::ReadOnlyFallback(HAUTOBJ* also) {
  HAUTSET set = AUTOpenObjectSet(AUT_SET_PROJECT);
  if (!set) {
    Report(kMsgNoObjectSet);
    return;
  }
  // The handles are entered into the new set while the old one is still open, because they end
  // with the old set a few lines below.
  HAUTOBJ entered = m_blockObject ? AUTOSEnterObjectSet(set, m_blockObject) : nullptr;
  HAUTOBJ other = also && *also ? AUTOSEnterObjectSet(set, *also) : nullptr;
  if (m_workingSet) {
    AUTSetCurrentObjectSet(m_workingSet);
    AUTOSCloseObjectSet(m_workingSet);
  }
  m_workingSet = set;
  m_blockObject = entered;
  if (also) *also = other;
  AUTSetCurrentObjectSet(set);
  m_current = CurrentSet::Working;
  m_fallback = TRUE;
}

BOOL CBlockLink::Open(HAUTOBJ object) {
  std::lock_guard lock(ModelLock());
  m_onlineOnly = FALSE;
  m_forMake = DocApp().makeRunning;
  // A link opens one object at a time; the call is refused while a block or project entry is still
  // held.
  if (m_blockObject || m_projectEntry || !object || !m_workingSet) return FALSE;

  // The host's check of the project the object lies in.
  int flag = DocApp().makeRunning ? 0 : 255;
  int check =
      AUTDoTypeVerb(AUT_TYPE_PROJECT, kProjectCheckVerb, AUT_TYPE_PROJECT, AUTGetEnvID(object), flag, 0, 0);
  // Answers 0 and 1 pass quietly. Other answers bring out the host's held-back messages, but only
  // a negative one stops the opening.
  if (check != 0 && check != 1) AUTFlushDelayedError(nullptr, 0);
  if (check < 0) return FALSE;

  m_blockObject = object;
  bool versionFixed = false;
  int unitType = 0;
  switch (AUTGetObjectType(object)) {
    case AUT_TYPE_SOURCE: {
      m_isSource = TRUE;
      m_online = FALSE;
      if (auto text = ReadString(object, AUT_ATTR_SOURCE_ATTR)) {
        m_sourceAttribute = *text;
      } else {
        m_sourceAttribute.clear();
        if (!m_notForEditing) AUTFlushDelayedError(nullptr, 0);
        // A source whose attribute cannot be read is still opened, but for reading only.
        ReadOnlyFallback();
      }
      break;
    }
    case AUT_TYPE_FB: {
      m_isSource = FALSE;
      if (!ReadNumber(m_blockObject, m_fbNumber)) {
        // A block just created by the link is useless without its number, so opening fails. For an
        // existing block the user may go on, which leads to the read-only set, or cancel.
        if (m_createdBlock) {
          Report(kMsgOwnNumberUnreadable);
          m_fbNumber = 0;
          m_blockObject = nullptr;
          return FALSE;
        }
        if (!m_notForEditing) {
          CTqError question;
          if (question.Log(kMsgNumberUnreadable, 0, 3) == kHostCancel) return FALSE;
        }
        ReadOnlyFallback();
        // The second try goes through the handle in the new set. If it fails too, m_fbNumber keeps
        // its earlier value.
        ReadNumber(m_blockObject, m_fbNumber);
      }
      unitType = AUTGetUnitType(m_blockObject);
      if (unitType == AUT_TYPE_OFFLINE_CONTAINER) {
        m_online = FALSE;
      } else if (unitType == AUT_TYPE_ONLINE_CONTAINER) {
        m_online = TRUE;
      } else if (unitType == AUT_TYPE_ONLINE_UNIT_3 || unitType == AUT_TYPE_ONLINE_UNIT_4) {
        m_online = TRUE;
        // For these two unit types the format version follows from the unit, so the format
        // attribute is not consulted later.
        m_formatVersion = 3;
        versionFixed = true;
      } else {
        // A block in some other kind of unit is not accepted: without m_blockObject no project
        // entry arises, and the steps that would set m_opened are skipped.
        m_blockObject = nullptr;
      }
      break;
    }
    default:
      m_blockObject = nullptr;
      break;
  }

  ActivateProjectSet();
  m_projectEntry = m_blockObject ? AUTOSEnterObjectSet(m_projectSet, m_blockObject) : nullptr;

  if (m_projectEntry) {
    if (!versionFixed) {
      int format = 0;
      bool read = AUTGetLongAttribute(m_projectEntry, AUT_ATTR_FORMAT, &format) == AUT_OK;
      // Version 3 needs both low bits set: a format of 3 or 7 gives 3, while 1, 2, 4 or an
      // unreadable attribute give 2.
      m_formatVersion = read && (format & 3) == 3 ? 3 : 2;
    }
    // The resolving methods return 1 when the relations are acceptable and more when a lookup was
    // ambiguous; the check further down then refuses the block.
    int count = 1;
    if (!m_isSource && m_online)
      ResolveOnlineRelations(unitType, count);
    else
      ResolveOfflineRelations(count);

    if (m_offlineContainer) {
      int protectedFlag = 0;
      if (AUTGetLongAttribute(m_offlineContainer, AUT_ATTR_WRITE_PROTECTED, &protectedFlag) == AUT_OK &&
          protectedFlag != 0) {
        // From here IsReadOnly answers yes, although the block itself could be read normally.
        m_containerProtected = 1;
        CTqError error(CTqError::HostCode{kHostWriteProtected}, 0, 3);
      }
    }
    // For a block this merely stores the text; the search for a number by symbol in
    // SetTargetBlockName applies to sources only.
    if (!m_isSource)
      SetTargetBlockName(ReadString(m_projectEntry, AUT_ATTR_NAME_TEXT).value_or(std::string()));
    if (count > 1) {
      Report(kMsgAmbiguousObjects);
      m_projectEntry = nullptr;
    }
  }

  if (m_projectEntry) {
    // The result is ignored on purpose of the flow here: a missing or ambiguous symbol table is
    // reported, but the object opens all the same.
    if (m_program) FindSymbolTable(m_program);
    if (m_projectEntry) m_opened = TRUE;
  }

  std::string path = HostPathOf(m_projectEntry);
  // An empty host path leaves the parent path given to the constructor in place.
  if (!path.empty()) m_parentPath = path;

  if (!m_isSource && m_opened) {
    // The instance DB is first assumed to carry the FB's number, so FB 5 pairs with DB 5. If DB 5
    // exists but its interface stamp does not match, the number becomes 0, which DBText shows as
    // "DB?". If no such DB exists, the number stays as a proposal. During a make this lookup is
    // left out.
    m_dbNumber = m_fbNumber;
    if (!DocApp().makeRunning) {
      int code = 0;
      if (FindInstanceDB(nullptr, FALSE, FALSE, code) && !CheckOfflineDBMatchesBlock(FALSE)) {
        m_dbNumber = 0;
        m_offlineDB = nullptr;
      }
    }
  }

  if (m_offlineContainer) {
    int mark = 0;
    m_containerFlag =
        AUTGetLongAttribute(m_offlineContainer, kContainerMarkAttribute, &mark) == AUT_OK && mark == 1;
  }
  return m_opened;
}

// An online block: its container, the CPU module above it and the module's
// program with its containers; then whether the block exists offline too.
void CBlockLink::ResolveOnlineRelations(int unitType, int& count) {
  count = FindLinkedObject(m_projectEntry, unitType, m_onlineContainer);
  if (count == 1) {
    // The module above the container can be of either of two types; the second is tried only when
    // the first gives no hit.
    count = FindLinkedObject(m_onlineContainer, AUT_TYPE_CPU_MODULE, m_cpuModule);
    if (count == 0) count = FindLinkedObject(m_onlineContainer, AUT_TYPE_CPU_MODULE_2, m_cpuModule);
  }
  if (count == 1) m_program = ReferencedObject(m_cpuModule, AUT_ATTR_PROGRAM_REF);
  if (m_program) {
    // Counting starts at 1 for the program: one offline container makes 2 and one source container
    // makes 3, which the test below reduces to 1. Two source containers make 4, which stays and
    // lets Open report the ambiguity.
    count = FindLinkedObject(m_program, AUT_TYPE_OFFLINE_CONTAINER, m_offlineContainer) + 1;
    if (count == 2) count += FindLinkedObject(m_program, AUT_TYPE_SOURCE_CONTAINER, m_sourceContainer);
  } else {
    // Without a program the block stands alone on the controller, so the result of the earlier
    // lookups does not prevent it from opening.
    count = 1;
  }
  if (count <= 3) count = 1;

  // The comparison also fills m_offlineFB and m_onlineFB through their getters, and the lines
  // below depend on that. If the code stamps are not equal, the link counts as online only, and
  // Close then looks at the online DB rather than the offline one.
  if (CheckOnlineMatchesOffline(TRUE)) {
    m_projectEntry = AUTOSEnterObjectSet(m_projectSet, m_onlineFB);
  } else {
    m_onlineOnly = TRUE;
  }
  if (m_offlineFB) {
    m_offlineFB = AUTOSEnterObjectSet(m_workingSet, m_offlineFB);
    if (!ReadNumber(m_offlineFB, m_fbNumber)) {
      if (!m_notForEditing) AUTFlushDelayedError(nullptr, 0);
      // The offline FB is passed along so that its handle moves to the new set together with the
      // block.
      ReadOnlyFallback(&m_offlineFB);
    }
  }
  // The steps above may have left another set current, while the rest of Open works on project
  // entries.
  ActivateProjectSet();
}

// An offline block or a source: the chain of containers up to the program
// and down to the other container, stopped at the first lookup that does
// not find exactly one; then the program's CPU module.
void CBlockLink::ResolveOfflineRelations(int& count) {
  struct Step {
    HAUTOBJ* out;
    int type;
  };
  // Each step starts from the object the step before it found, so the order matters. A source
  // climbs through its source container to the program and descends to the offline container; a
  // block takes the same way from the other end.
  std::vector<Step> chain;
  if (m_isSource) {
    m_sourceEntry = m_projectEntry;
    chain = {{&m_sourceContainer, AUT_TYPE_SOURCE_CONTAINER},
             {&m_program, AUT_TYPE_PROGRAM},
             {&m_offlineContainer, AUT_TYPE_OFFLINE_CONTAINER}};
  } else {
    m_offlineFB = m_blockObject;
    chain = {{&m_offlineContainer, AUT_TYPE_OFFLINE_CONTAINER},
             {&m_program, AUT_TYPE_PROGRAM},
             {&m_sourceContainer, AUT_TYPE_SOURCE_CONTAINER}};
  }
  HAUTOBJ previous = m_projectEntry;
  count = 1;
  for (const Step& step : chain) {
    count = FindLinkedObject(previous, step.type, *step.out);
    // Members of later steps are not assigned after a stop, so users of the containers and the
    // program must allow for null.
    if (count != 1) break;
    previous = *step.out;
  }
  if (count == 1) {
    // The same reference attribute leads from program to module here and from module to program in
    // ResolveOnlineRelations.
    m_cpuModule = ReferencedObject(m_program, AUT_ATTR_PROGRAM_REF);
    if (m_cpuModule) {
      HAUTOBJ online = nullptr;
      // Online containers are added to the 1 from the chain: none gives 1, one gives 2, and both
      // end as 1 below. Two give 3 and are reported as ambiguous.
      count += FindLinkedObject(m_cpuModule, AUT_TYPE_ONLINE_CONTAINER, online);
      m_onlineContainer = online;
    }
  }
  // A chain that stopped at 0 becomes 1 as well, so a block whose program has no source container
  // still opens.
  if (count <= 2) count = 1;
}

// ---- save and close ---------------------------------------------------------------

BOOL CBlockLink::Save() {
  if (!m_workingSet) return FALSE;
  // Suppressed saving counts as success, so callers carry on as if the set had been written.
  if (m_suppressSave) return TRUE;
  ActivateWorkingSet();
  int rc = AUTOSSaveObjectSet(m_workingSet, 1);
  AUTOSReloadObjectSet(m_workingSet, 0);
  // With these marks cleared, Close no longer treats the object as unsaved and leaves it in the
  // project.
  m_createdBlock = FALSE;
  m_createdSource = FALSE;
  m_changeMarker[m_isSource ? 0 : 1] = 0;
  return rc == AUT_OK;
}

// Names for which the message server gives a negative answer are skipped, so a DB without these
// messages passes through unchanged.
void CBlockLink::RemoveAlarmClasses(HAUTOBJ db) {
  for (const char* name : kAlarmClasses) {
    int number = 0;
    if (msgserver_GetMessageNumber(db, name, &number) >= 0) msgserver_DeleteMessage(db, name, "alarm_s");
  }
}

BOOL CBlockLink::Close() {
  BOOL result = TRUE;
  // Must come first: it removes the target FB and generated DB of a source through sets of its
  // own, and needs the handles that are cleared further down.
  if (m_isSource) DiscardCreatedObjects();
  if (m_workingSet) {
    AUTSetCurrentObjectSet(m_workingSet);
    m_current = CurrentSet::Working;
    // The marks are still set only when Save was not called, so a new object the user did not
    // store disappears again together with its DB.
    if ((m_createdBlock || m_createdSource) && m_blockObject) {
      if (AUTDeleteObject(m_blockObject) != AUT_OK) result = FALSE;
      if (!m_isSource) {
        HAUTOBJ db = m_onlineOnly ? m_onlineDB : m_offlineDB;
        if (db) db = AUTOSEnterObjectSet(m_workingSet, db);
        if (db) {
          // A DB generated through the link is deleted; one that was there before keeps its data
          // and only loses its alarm messages.
          if (m_generatedDB)
            AUTDeleteObject(db);
          else
            RemoveAlarmClasses(db);
        }
      }
      // The deletions so far exist only in the working set; saving it carries them into the
      // project.
      AUTOSSaveObjectSet(m_workingSet, 1);
      m_blockObject = nullptr;
    }
    AUTOSCloseObjectSet(m_workingSet);
  }
  // The old set's handles are gone with it; the fresh set takes the block
  // again from its project entry.
  m_workingSet = nullptr;
  if (m_current == CurrentSet::Working) m_current = CurrentSet::None;
  m_blockObject = nullptr;
  if (!m_isSource) m_offlineFB = nullptr;  // a block's FB lived in the working set
  if (!ActivateWorkingSet()) {
    Report(kMsgNoObjectSet);
    return FALSE;
  }
  m_opened = FALSE;
  return result;
}

// Three causes are joined: the fallback to a project set, write protection by a controlling host,
// and a protected container. ActivateTargetSet and CommitTarget choose the kind of set by this
// answer.
BOOL CBlockLink::IsReadOnly() const {
  return m_fallback || (DocApp().hostControlled && DocApp().writeProtected) || m_containerProtected;
}

BOOL CBlockLink::StoreSourceText(const std::string& text) {
  // The source entry is the opened source, or the one made for the block
  // (which counts as a source meanwhile).
  HAUTOBJ source = m_sourceEntry ? m_sourceEntry : m_blockObject;
  const std::string project = tk::objbase::ProjectFile();
  // The project's text ends at a NUL, the file's would not.
  if (!m_isSource || m_fallback || !source || project.empty() || text.find('\0') != std::string::npos)
    return FALSE;
  const int id = AUTGetObjectID(source);
  if (id == 0) return FALSE;
  const std::filesystem::path folder = tk::objbase::SourceFolder(project);
  // Inside a make's transaction the change may still be dropped, and with
  // it the name of the new file: the files the project file names stay.
  const bool reachesFile = !tk::objbase::InUpdate();
  if (AUTBeginUpdate(source) != AUT_OK) return FALSE;
  // Held by the update, so no other store of the source is between its file
  // and its commit: files of the source that the project file does not name
  // are left over from an interruption.
  std::string before;
  int rc = AUT_OK;
  if (auto named = tk::objbase::GetString(source, AUT_ATTR_SOURCE_ATTR, &rc)) before = *named;
  tk::objbase::NewSourceFile written;
  // A missing attribute is no error: a source stored for the first time names no file yet, and
  // `before` stays empty.
  bool ok = rc == AUT_OK || rc == AUT_E_NOATTR;
  if (ok) {
    if (reachesFile) tk::objbase::RemoveSourceFiles(folder, id, before);
    ok = written.Write(folder, id, text);
  }
  // Text, file path and mark belong to one update. The chain stops at the first failure and the
  // abort then drops them together, so the project does not name a file whose text it lacks.
  ok = ok && AUTSetStringAttribute(source, AUT_ATTR_SOURCE_BODY, text.c_str()) == AUT_OK &&
       AUTSetStringAttribute(source, AUT_ATTR_SOURCE_ATTR, written.path().c_str()) == AUT_OK &&
       AUTSetLongAttribute(source, AUT_ATTR_SOURCE_MADE, 1) == AUT_OK;
  if (!ok) {
    AUTAbortUpdate(source);
    return FALSE;
  }
  if (AUTEndUpdate(source) != AUT_OK) return FALSE;
  // Comes only after the commit, when the project really names the new file.
  written.Keep();
  m_sourceAttribute = written.path();
  std::error_code ignored;
  // The old file goes last, so a failure before the commit leaves the project naming a file that
  // still exists. It must be a file of this source and must not be the one just written. A failed
  // removal is ignored; the next store clears such leftovers.
  if (reachesFile && tk::objbase::IsSourceFileOf(folder, id, before) && before != written.path())
    std::filesystem::remove(before, ignored);
  return TRUE;
}

// The flag is kept per link, but control and write protection go into the shared application
// state, so other links' IsReadOnly answers change too.
void CBlockLink::SetOpenedByHost(BOOL flag) {
  m_openedByHost = flag;
  CDocAppState& app = DocApp();
  app.hostControlled = true;
  app.writeProtected = flag != 0;
}

// ---- the target FB of a source ------------------------------------------------------

long CBlockLink::ResolveSymbolNumber(const std::string& symbol) {
  // Gives -1 whenever no number can be had. The address is cut at its last blank: "FB    12"
  // leaves "12" and returns 12, while "FB12" has no blank and gives -1.
  if (!m_symbolTable) return -1;
  HAUTOBJ entry = AUTSymToAbs(m_symbolTable, symbol.c_str());
  if (!entry) return -1;
  std::optional<std::string> address = ReadString(entry, AUT_ATTR_SYMBOL_ADDRESS);
  if (!address) return -1;
  size_t blank = address->rfind(' ');
  std::string digits = blank == std::string::npos ? std::string() : address->substr(blank + 1);
  // At most nine digits are let through, so strtol cannot overflow even where long has 32 bits.
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  return std::strtol(digits.c_str(), nullptr, 10);
}

BOOL CBlockLink::SetTargetBlockName(const std::string& text) {
  m_blockName = text;
  if (!m_isSource || text.empty()) return TRUE;
  long number = ResolveSymbolNumber(text);
  if (number < 0) return FALSE;
  // Block numbers are held in 16 bits; from 65536 on, the name is kept but the target FB and the
  // DB number stay unchanged.
  if (number < 65536) {
    SetTargetFBNumber(static_cast<int>(number));
    // The instance DB follows the FB's number: a symbol at FB 20 also selects DB 20. The cached DB
    // handles belong to the former number and are dropped.
    if (m_dbNumber != number) {
      m_offlineDB = nullptr;
      m_onlineDB = nullptr;
      m_dbNumber = static_cast<WORD>(number);
    }
  }
  return TRUE;
}

HAUTOBJ CBlockLink::SetTargetFBNumber(int number) {
  std::lock_guard lock(ModelLock());
  HAUTOBJ before = m_offlineFB;
  // Read now because the old FB's handle may be closed or deleted below; at the end the list is
  // written to the new target.
  std::string linkList = UserAttribute(m_offlineFB, kLinkListAttribute);
  if (m_offlineContainer) {
    bool unchanged = m_fbNumber == number;
    m_fbNumber = static_cast<WORD>(number);
    // With the same number and a handle already present there is nothing to look up, and only the
    // readability check below remains.
    if (!(unchanged && m_offlineFB)) {
      bool keepCreated = m_createdTarget && unchanged;
      // Runs while m_offlineFB still refers to the previous target, so an FB made for a former
      // number does not stay behind.
      DiscardCreatedObjects();
      if (m_targetSet && m_targetSet != m_workingSet) {
        AUTSetCurrentObjectSet(m_targetSet);
        AUTOSCloseObjectSet(m_targetSet);
        if (m_current == CurrentSet::Target) m_current = CurrentSet::None;
      }
      m_targetSet = nullptr;
      m_offlineFB = nullptr;
      int code = 0;
      HAUTOBJ found = FindFB(FALSE, code);
      // FindFB has made the project set current and returns a handle of it, hence the switch back
      // and the entering into the target set.
      ActivateTargetSet();
      m_targetMadeHere = FALSE;
      if (found) {
        m_offlineFB = AUTOSEnterObjectSet(m_targetSet, found);
        // A make takes over an FB that an earlier make left half-way.
        m_createdTarget = keepCreated || (m_forMake && HoldsOnlyCreationAttributes(found));
      } else {
        // A leftover block of the same name, from a make that stopped before writing the number
        // text, escapes FindFB and would stand in the way of the new one.
        if (m_forMake) RemoveHalfMadeBlock(AUT_TYPE_FB, number);
        HAUTOBJ container = AUTOSEnterObjectSet(m_targetSet, m_offlineContainer);
        HAUTOBJ made = CreateFB(container, number);
        if (made) {
          m_offlineFB = made;
          m_createdTarget = TRUE;
          m_targetMadeHere = TRUE;
        } else {
          AUTFlushDelayedError(nullptr, 0);
        }
      }
    }
    char name[256];
    // Reading the name serves as a test of whether the FB is accessible in the target set. If not,
    // it is looked up again in a project set and the link turns read-only.
    if (m_offlineFB && AUTGetName(m_offlineFB, name, sizeof name) != AUT_OK) {
      if (!m_notForEditing) Report(kMsgTargetUnreadable);
      if (m_targetSet && m_targetSet != m_workingSet) {
        AUTSetCurrentObjectSet(m_targetSet);
        AUTOSCloseObjectSet(m_targetSet);
      }
      m_targetSet = AUTOpenObjectSet(AUT_SET_PROJECT);
      int code = 0;
      HAUTOBJ found = FindFB(FALSE, code);
      m_offlineFB = found && m_targetSet ? AUTOSEnterObjectSet(m_targetSet, found) : nullptr;
      m_createdTarget = FALSE;
      m_targetMadeHere = FALSE;
      ReadOnlyFallback();
    }
  }
  // A source without a target FB does not count as opened.
  if (!m_offlineFB) m_opened = FALSE;
  // Applies only if there was a target before. An empty list is removed rather than written, so
  // the new target does not keep a list of its own from earlier.
  if (before && m_offlineFB) {
    if (linkList.empty())
      AUTDeleteUserAttribute(m_offlineFB, kLinkListAttribute);
    else
      AUTSetUserAttribute(m_offlineFB, kLinkListAttribute, linkList.c_str());
  }
  return m_offlineFB;
}

void CBlockLink::DiscardCreatedObjects() {
  if (!m_isSource) return;
  // A generated DB is pending until SaveTargetSet(TRUE) marks it as kept.
  bool pendingDB = m_generatedDB && !m_keepGenerated;
  if (!m_createdTarget && !pendingDB) return;
  // Moves the FB into a freshly opened target set without creating one, so the deletion works on a
  // current handle.
  CommitTarget(FALSE);
  // Only an FB the link made itself goes; one it took over stays.
  if (m_createdTarget && m_offlineFB && m_targetMadeHere) {
    AUTDeleteObject(m_offlineFB);
    SaveTargetSet(FALSE);
    m_offlineFB = nullptr;
  }
  m_createdTarget = FALSE;
  m_targetMadeHere = FALSE;
  if (pendingDB && m_offlineDB) {
    // The DB is deleted in a working set opened just for this, so saving does not write out other
    // pending changes of the link.
    HAUTSET set = AUTOpenObjectSet(AUT_SET_WORKING);
    if (set) {
      HAUTOBJ db = AUTOSEnterObjectSet(set, m_offlineDB);
      if (db) AUTDeleteObject(db);
      AUTOSSaveObjectSet(set, 1);
      AUTSetCurrentObjectSet(set);
      AUTOSCloseObjectSet(set);
      // The set made current here is closed, so nothing is recorded; RestoreCurrentSet then falls
      // back to the project set.
      m_current = CurrentSet::None;
      RestoreCurrentSet();
    }
    m_generatedDB = FALSE;
    m_offlineDB = nullptr;
  }
  m_keepGenerated = FALSE;
}

// Unlike DiscardCreatedObjects this makes no host calls: it only drops the handles and marks of
// objects that were never stored. An FB that was merely taken over keeps its handle.
void CBlockLink::ForgetUnstoredObjects() {
  if (m_targetMadeHere) m_offlineFB = nullptr;
  m_targetMadeHere = FALSE;
  if (m_generatedDB && !m_keepGenerated) {
    m_offlineDB = nullptr;
    m_onlineDB = nullptr;
  }
  m_generatedDB = FALSE;
  m_keepGenerated = FALSE;
}

BOOL CBlockLink::RemoveHalfMadeBlock(int type, int number) {
  std::lock_guard lock(ModelLock());
  if (!m_offlineContainer || (type != AUT_TYPE_FB && type != AUT_TYPE_DB)) return FALSE;
  const std::string name = Formatted(type == AUT_TYPE_FB ? "FB%d" : "DB%d", number);
  CAutFilter filter;
  CAutArray found;
  // The search goes by name, because a block left half-way may lack the number text that
  // FindByNumber relies on.
  if (!filter || !found ||
      AUTAddFilterTextItem(filter.Get(), 0, AUT_ATTR_NAME, 0, name.c_str(), 0, 1) != AUT_OK ||
      AUTGetObjectArray(type, m_offlineContainer, filter.Get(), 0, found.Get()) != AUT_OK)
    return FALSE;
  BOOL removed = FALSE;
  for (int i = 0; i < found.Size(); ++i) {
    HAUTOBJ block = found.At(i);
    // Only the container's own blocks, not those of folders below it.
    if (AUTGetUnitID(block) != AUTGetObjectID(m_offlineContainer) || !HoldsOnlyCreationAttributes(block))
      continue;
    WORD own = 0;
    // A block that carries a different number is spared; one with no readable number is still
    // taken as half-made.
    if (ReadNumber(block, own) && own != number) continue;
    if (AUTDeleteObject(block) == AUT_OK) removed = TRUE;
  }
  return removed;
}

// ---- related objects -------------------------------------------------------------

BOOL CBlockLink::FindSymbolTable(HAUTOBJ program) {
  std::lock_guard lock(ModelLock());
  // Without a given program it is reached through the offline container and reloaded, so that its
  // links are up to date.
  if (!program) {
    if (FindLinkedObject(m_offlineContainer, AUT_TYPE_PROGRAM, program) != 1) return FALSE;
    if (AUTReloadObject(program) != AUT_OK) return FALSE;
  }
  CAutArray tables;
  if (!tables || AUTGetLinkedObjects(program, 0, AUT_TYPE_SYMBOL_TABLE, tables.Get()) != AUT_OK) return FALSE;
  int count = tables.Size();
  if (count == 0) {
    Report(kMsgNoSymbolTable);
  } else if (count == 1) {
    m_symbolTable = tables.At(0);
  } else {
    Report(kMsgSeveralSymbolTables);
  }
  return m_symbolTable != nullptr;
}

const CBlockLink::COnlinePath* CBlockLink::UpdateOnlinePath() {
  std::lock_guard lock(ModelLock());
  // The container may have appeared after Open, so it is looked up again while missing; only a
  // single hit is accepted.
  if (!m_onlineContainer && m_cpuModule) {
    HAUTOBJ online = nullptr;
    if (FindLinkedObject(m_cpuModule, AUT_TYPE_ONLINE_CONTAINER, online) == 1) m_onlineContainer = online;
  }
  // The online container stands for the project's controller.
  const std::string project = tk::objbase::ProjectFile();
  m_onlinePathValid = m_onlineContainer != nullptr && !project.empty();
  m_onlinePath.path = m_onlinePathValid ? ProjectOnlinePath(project) : std::string();
  // The result points to a member, so the next call overwrites what it refers to; null means there
  // is no online container or no project file.
  return m_onlinePathValid ? &m_onlinePath : nullptr;
}

bool CBlockLink::TakeInstanceDBName(const std::string& text, bool findAgain) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // Accepts "DB" in either case followed by digits only, such as "DB12" or "db12"; the length test
  // also guards the accesses to the first two characters.
  bool valid = text.size() >= 3 && (text[0] == 'D' || text[0] == 'd') && (text[1] == 'B' || text[1] == 'b') &&
               std::all_of(text.begin() + 2, text.end(), digit);
  unsigned long number = 0;
  // Stops as soon as the value passes 65535, so a long row of digits cannot overflow: "DB70000"
  // ends at its fifth digit. "DB0" gets through the loop and is refused by the test for 0.
  for (size_t i = 2; valid && i < text.size(); ++i) {
    number = number * 10 + static_cast<unsigned long>(text[i] - '0');
    valid = number <= 65535;
  }
  if (!valid || number == 0) {
    CTqError(1073, 0, 3);
    return false;
  }
  // An unchanged number keeps the handles found so far; only a new one leads to a change and, if
  // wanted, a fresh online search.
  if (number != m_dbNumber) {
    ChangeDBNumber(static_cast<WORD>(number));
    if (findAgain) GetOnlineInstanceDB(TRUE);
  }
  return true;
}

// The handle returned belongs to the project set, which is also left current; to change the
// object, a caller must enter it into its own set. Null with code 0 means "not there", null with
// -1 means the lookup itself failed.
HAUTOBJ CBlockLink::FindByNumber(int type, HAUTOBJ container, int number, int& code) {
  code = 0;
  ActivateProjectSet();
  // Reloading first makes the search see what has meanwhile been saved through other sets.
  AUTOSReloadObjectSet(m_projectSet, 0);
  HAUTOBJ found = nullptr;
  CAutFilter filter;
  if (filter &&
      AUTAddFilterTextItem(filter.Get(), 0, AUT_ATTR_NUMBER_TEXT, kSearchNumberLength,
                           Formatted("%05d", number).c_str(), 0, kFilterEqualIgnoringCase) == AUT_OK &&
      container) {
    CAutArray array;
    code = array ? AUTGetObjectArray(type, container, filter.Get(), 0, array.Get()) : AUT_E_IO;
    if (code == AUT_OK && array.Size() > 0) found = array.At(0);
  }
  // Host errors are reduced to -1, the single value LastLookupFailed tests for.
  if (code < 0) code = -1;
  m_lastLookupCode = code;
  return found;
}

HAUTOBJ CBlockLink::FindInstanceDB(CCompiler* front, BOOL allowGenerate, BOOL online, int& code) {
  std::lock_guard lock(ModelLock());
  HAUTOBJ container = online ? m_onlineContainer : m_offlineContainer;
  HAUTOBJ found = FindByNumber(AUT_TYPE_DB, container, m_dbNumber, code);
  // Generates only after a lookup that ended without error, so a failed search does not overwrite
  // a DB that may exist. Flag 8 makes GenerateInstanceDB leave the target set unsaved.
  if (!found && code == 0 && allowGenerate && front && GenerateInstanceDB(front, FALSE, FALSE, 8))
    found = FindByNumber(AUT_TYPE_DB, m_offlineContainer, m_dbNumber, code);
  (online ? m_onlineDB : m_offlineDB) = found;
  return found;
}

// The cached handle is replaced even by null, so a failed search also forgets an FB found earlier.
HAUTOBJ CBlockLink::FindFB(BOOL online, int& code) {
  std::lock_guard lock(ModelLock());
  code = 0;
  HAUTOBJ container = online ? m_onlineContainer : m_offlineContainer;
  HAUTOBJ found = container ? FindByNumber(AUT_TYPE_FB, container, m_fbNumber, code) : nullptr;
  (online ? m_onlineFB : m_offlineFB) = found;
  return found;
}

HAUTOBJ CBlockLink::FindFC(BOOL online, int number, int& code) {
  std::lock_guard lock(ModelLock());
  code = 0;
  HAUTOBJ container = online ? m_onlineContainer : m_offlineContainer;
  HAUTOBJ found = container ? FindByNumber(AUT_TYPE_FC, container, number, code) : nullptr;
  (online ? m_onlineFC : m_offlineFC) = found;
  return found;
}

HAUTOBJ CBlockLink::GetOfflineFB() {
  int code = 0;
  // An FB is searched only while none is cached. The instance DB getters below search whenever
  // they are asked to, and otherwise return the cached handle, which may be null.
  if (!m_offlineFB && m_offlineContainer) FindFB(FALSE, code);
  return m_offlineFB;
}

HAUTOBJ CBlockLink::GetOnlineFB() {
  int code = 0;
  if (!m_onlineFB && m_onlineContainer) FindFB(TRUE, code);
  return m_onlineFB;
}

HAUTOBJ CBlockLink::GetOfflineInstanceDB(BOOL search) {
  int code = 0;
  if (search) FindInstanceDB(nullptr, FALSE, FALSE, code);
  return m_offlineDB;
}

HAUTOBJ CBlockLink::GetOnlineInstanceDB(BOOL search) {
  int code = 0;
  if (search) FindInstanceDB(nullptr, FALSE, TRUE, code);
  return m_onlineDB;
}

BOOL CBlockLink::CompareStamps(HAUTOBJ first, HAUTOBJ second, int attribute, int missingFinding,
                               BOOL report) {
  // Stays 0 when there is nothing to tell; with a first object but no second one, the result is
  // FALSE without a message.
  LONG finding = 0;
  BOOL result = FALSE;
  if (first && second) {
    ActivateProjectSet();
    // The stamps may have been changed through another set, so the set of each object is reloaded
    // before reading.
    for (HAUTOBJ object : {first, second})
      if (HAUTSET set = AUTGetObjectsObjectSet(object)) AUTOSReloadObjectSet(set, 0);
    unsigned char a[6], b[6];
    // The six bytes are compared as a whole for equality; which object is newer plays no part.
    if (AUTGetTimestampAttribute(first, attribute, a) != AUT_OK ||
        AUTGetTimestampAttribute(second, attribute, b) != AUT_OK) {
      finding = kMsgStampUnreadable;
    } else if (std::memcmp(a, b, sizeof a) == 0) {
      result = TRUE;
    } else {
      finding = kMsgStampsDiffer;
    }
  } else if (!first) {
    finding = missingFinding;
  }
  if (finding && report && m_reportMismatch) Report(finding);
  return result;
}

BOOL CBlockLink::CheckOfflineDBMatchesBlock(BOOL report) {
  std::lock_guard lock(ModelLock());
  HAUTOBJ fb = GetOfflineFB();
  HAUTOBJ db = GetOfflineInstanceDB(TRUE);
  // Equal interface stamps mean the DB was built for the FB's present interface. A missing FB is
  // reported, a missing DB only gives FALSE.
  return CompareStamps(fb, db, AUT_ATTR_IFACE_STAMP, kMsgFBMissing, report);
}

BOOL CBlockLink::CheckOnlineDBMatchesBlock(BOOL report) {
  std::lock_guard lock(ModelLock());
  HAUTOBJ fb = GetOnlineFB();
  HAUTOBJ db = GetOnlineInstanceDB(TRUE);
  return CompareStamps(fb, db, AUT_ATTR_IFACE_STAMP, kMsgFBMissing, report);
}

BOOL CBlockLink::CheckOnlineMatchesOffline(BOOL report) {
  std::lock_guard lock(ModelLock());
  HAUTOBJ offline = GetOfflineFB();
  HAUTOBJ online = GetOnlineFB();
  // The 0 stands for "no message": a block that exists on one side only is an ordinary case here.
  return CompareStamps(offline, online, AUT_ATTR_CODE_STAMP, 0, report);
}

BOOL CBlockLink::CheckOnlineDBMatchesOfflineDB(BOOL report) {
  std::lock_guard lock(ModelLock());
  int code = 0;
  // Cached handles are used where present, unlike the checks above, which search for the DB anew.
  HAUTOBJ offline = m_offlineDB ? m_offlineDB : FindInstanceDB(nullptr, FALSE, FALSE, code);
  HAUTOBJ online = m_onlineDB ? m_onlineDB : FindInstanceDB(nullptr, FALSE, TRUE, code);
  return CompareStamps(offline, online, AUT_ATTR_CODE_STAMP, 0, report);
}

// With `clear` set the failure is reported once; the next call answers no until another lookup
// fails.
BOOL CBlockLink::LastLookupFailed(BOOL clear) {
  BOOL failed = m_lastLookupCode == -1;
  if (clear) m_lastLookupCode = 0;
  return failed;
}

BOOL CBlockLink::GenerateInstanceDB(CCompiler* front, BOOL findAfter, BOOL checkFirst, int flags) {
  std::lock_guard lock(ModelLock());
  m_generatedDB = TRUE;
  // An instance data block that still fits the FB is kept as it is.
  if (checkFirst && GetOfflineInstanceDB(TRUE) && CheckOfflineDBMatchesBlock(FALSE)) return TRUE;
  if (!front) return FALSE;
  auto& status = DocApp().progressText;
  if (status) status(kTextGeneratingDB);
  // The target set must be current before the compiler runs, and the save below writes that same
  // set.
  ActivateTargetSet();
  const int32_t code = front->CompileData(static_cast<int32_t>(m_fbNumber), static_cast<int32_t>(m_dbNumber), 0, 0,
                                          flags);
  if (!(flags & 8)) SaveTargetSet(FALSE);
  ActivateProjectSet();
  // The cached DB handle predates the compilation; if it cannot be reloaded it is dropped and must
  // be searched again.
  if (m_offlineDB && AUTReloadObject(m_offlineDB) != AUT_OK) m_offlineDB = nullptr;
  if (status) status(0);
  if (code != 0) {
    // Codes above the 16-bit range are the host's error numbers; the
    // library's own codes are shown when the held-back host errors are.
    if (code > 0xFFFF) {
      CTqError(CTqError::HostCode{code}, 0, 3);
    } else if (tk::online::FlushDelayedErrors() == 1) {
      CTqError(code, 0, 3);
    }
    m_offlineDB = nullptr;
    return FALSE;
  }
  if (!findAfter) return TRUE;
  int lookup = 0;
  return FindInstanceDB(nullptr, FALSE, FALSE, lookup) != nullptr;
}

void CBlockLink::InstantiateAAOperands(HAUTOBJ fb, HAUTOBJ instanceDB) {
  if (!fb || !instanceDB) return;
  // The library stays loaded once loaded: nothing is unmapped at run time.
  void* library = dlopen("libobjattr.so", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!library) return;
  using Function = int (*)(HAUTOBJ, HAUTOBJ, int);
  // The operand call is optional: if the library or the function is missing, the method returns
  // without a message.
  if (auto function = reinterpret_cast<Function>(dlsym(library, "AUTInstanciateAAOperands"))) {
    ActivateWorkingSet();
    function(fb, instanceDB, 0);
  }
  dlclose(library);
}

// ---- object sets --------------------------------------------------------------------

BOOL CBlockLink::ActivateProjectSet() {
  if (!m_projectSet) m_projectSet = AUTOpenObjectSet(AUT_SET_PROJECT);
  if (!m_projectSet) return FALSE;
  AUTSetCurrentObjectSet(m_projectSet);
  m_current = CurrentSet::Project;
  // The project entry and the working set's block can each be derived from the other, here and in
  // ActivateWorkingSet. Close and CloseSourceWorkingSet rely on that to get the block back after
  // reopening the set.
  if (!m_projectEntry && m_blockObject) m_projectEntry = AUTOSEnterObjectSet(m_projectSet, m_blockObject);
  return TRUE;
}

BOOL CBlockLink::ActivateWorkingSet() {
  if (!m_workingSet) m_workingSet = AUTOpenObjectSet(AUT_SET_WORKING);
  if (!m_workingSet) return FALSE;
  AUTSetCurrentObjectSet(m_workingSet);
  m_current = CurrentSet::Working;
  if (!m_blockObject && m_projectEntry) m_blockObject = AUTOSEnterObjectSet(m_workingSet, m_projectEntry);
  return TRUE;
}

BOOL CBlockLink::ActivateTargetSet() {
  if (!m_isSource) {
    if (!ActivateWorkingSet()) return FALSE;
    // For a block the working set is the target. The member stays null so that the destructor does
    // not close the same set twice.
    m_targetSet = nullptr;
    return TRUE;
  }
  // A read-only link gets a project set, so the target FB can be read without opening it for
  // change.
  if (!m_targetSet) m_targetSet = AUTOpenObjectSet(IsReadOnly() ? AUT_SET_PROJECT : AUT_SET_WORKING);
  if (!m_targetSet) return FALSE;
  AUTSetCurrentObjectSet(m_targetSet);
  m_current = CurrentSet::Target;
  return TRUE;
}

// Returns the host to the set recorded in m_current, for use after another set was made current in
// between. With no record, or when the recorded set is gone, the project set is taken.
void CBlockLink::RestoreCurrentSet() {
  switch (m_current) {
    case CurrentSet::Working:
      if (m_workingSet) {
        AUTSetCurrentObjectSet(m_workingSet);
        return;
      }
      break;
    case CurrentSet::Target:
      if (m_targetSet) {
        AUTSetCurrentObjectSet(m_targetSet);
        return;
      }
      break;
    default:
      break;
  }
  ActivateProjectSet();
}

HAUTOBJ CBlockLink::EnterInCurrentSet(HAUTOBJ object) {
  HAUTSET set = AUTGetCurrentObjectSet();
  return set && object ? AUTOSEnterObjectSet(set, object) : nullptr;
}

BOOL CBlockLink::SaveTargetSet(BOOL keep) {
  HAUTSET set = m_isSource ? m_targetSet : m_workingSet;
  if (!set) return FALSE;
  BOOL saved = AUTOSSaveObjectSet(set, 1) == AUT_OK;
  // With `keep` the created objects become part of the project: the marks are cleared, so a later
  // DiscardCreatedObjects finds nothing to remove.
  if (keep) {
    m_keepGenerated = TRUE;
    m_createdTarget = FALSE;
    m_targetMadeHere = FALSE;
    m_generatedDB = FALSE;
    if (m_isSource && !IsReadOnly() && m_offlineFB) AUTDeleteUserAttribute(m_offlineFB, kLanguageAttribute);
  }
  return saved;
}

void CBlockLink::CommitTarget(BOOL create) {
  std::lock_guard lock(ModelLock());
  if (!m_isSource) {
    // For a block the target FB is the opened block itself, so there is no set to renew.
    if (create && !m_onlineOnly) m_offlineFB = m_blockObject;
    return;
  }
  // The new set is opened before the old one is touched; if that fails, the link keeps its present
  // target.
  HAUTSET fresh = AUTOpenObjectSet(IsReadOnly() ? AUT_SET_PROJECT : AUT_SET_WORKING);
  if (!fresh) {
    Report(kMsgNoObjectSet);
    return;
  }
  // Must precede the closing of the old target set, because m_offlineFB is a handle of that set.
  HAUTOBJ fb = m_offlineFB ? AUTOSEnterObjectSet(fresh, m_offlineFB) : nullptr;
  if (!fb && create && !m_onlineOnly && m_offlineContainer) {
    HAUTOBJ container = AUTOSEnterObjectSet(fresh, m_offlineContainer);
    fb = CreateFB(container, m_fbNumber);
  }
  if (m_targetSet) {
    AUTSetCurrentObjectSet(m_targetSet);
    AUTOSCloseObjectSet(m_targetSet);
  }
  m_targetSet = fresh;
  m_offlineFB = fb;
  AUTSetCurrentObjectSet(fresh);
  m_current = CurrentSet::Target;
}

void CBlockLink::CloseSourceWorkingSet() {
  if (!m_isSource || !m_workingSet) return;
  AUTOSSaveObjectSet(m_workingSet, AUT_SET_PROJECT);
  AUTSetCurrentObjectSet(m_workingSet);
  AUTOSCloseObjectSet(m_workingSet);
  m_workingSet = nullptr;
  // Clearing the handle makes ActivateWorkingSet enter the source again from its project entry;
  // the old handle ended with the closed set.
  m_blockObject = nullptr;
  if (m_current == CurrentSet::Working) m_current = CurrentSet::None;
  ActivateWorkingSet();
}

// ---- texts ---------------------------------------------------------------------------

void CBlockLink::GetModeTexts(std::string& longText, std::string& shortText, bool watched) const {
  // A source has the same mode text whether watched or not; an offline block that is being watched
  // is labelled online.
  if (m_isSource) {
    longText = ResourceOr(50123, "Quelle");
    shortText = ResourceOr(50124, "Src");
  } else if (m_online || watched) {
    longText = ResourceOr(50094, "Online");
    shortText = ResourceOr(50112, "On");
  } else {
    longText = ResourceOr(50095, "Offline");
    shortText = ResourceOr(50122, "Off");
  }
  // The decoration is added only to non-empty texts, for example " - <Online>" and " - On", so an
  // empty resource leaves no bare brackets in a title.
  if (!longText.empty()) longText = " - <" + longText + ">";
  if (!shortText.empty()) shortText = " - " + shortText;
}

std::string CBlockLink::TargetFBName() const {
  if (m_offlineFB) {
    std::string name = tk::objbase::Name(m_offlineFB);
    if (!name.empty()) return name;
  }
  return Formatted("FB%d", m_fbNumber);
}

std::string CBlockLink::DBText() const {
  // Number 0 stands for "no instance DB chosen", as Open sets it when the DB does not match.
  return m_dbNumber ? Formatted("DB%d", m_dbNumber) : std::string("DB?");
}

std::string CBlockLink::GetDisplayName() const {
  // A parent path ending in "FB5" with DB 5 gives "FB5,DB5"; a source "Main" with target FB 5
  // gives "Main(FB5)".
  std::string name = LastComponent(m_parentPath);
  if (m_isSource) return name + "(" + TargetFBName() + ")";
  return name + "," + DBText();
}

std::string CBlockLink::GetShortPath() {
  // A negative value means not yet determined; the host is asked once and the answer is kept. It
  // becomes 0 only if the container has one parent, that has one parent, and the latter's
  // environment number is 0.
  if (m_pathLevels < 0) {
    m_pathLevels = 1;
    HAUTOBJ parent = nullptr, grandParent = nullptr;
    if (FindLinkedObject(m_offlineContainer, 0, parent, AUT_LINK_PARENT) == 1 &&
        FindLinkedObject(parent, 0, grandParent, AUT_LINK_PARENT) == 1 && AUTGetEnvID(grandParent) == 0)
      m_pathLevels = 0;
  }
  // With three levels "A\B\C\D" becomes "A\B\C\...", with two it becomes "A\B\...".
  size_t levels = m_pathLevels ? 3 : 2;
  std::string out;
  size_t start = 0;
  for (size_t i = 0; i < levels; ++i) {
    size_t slash = m_parentPath.find('\\', start);
    // A path with fewer levels is taken whole and closed with a backslash, so "A\B" gives
    // "A\B\...".
    if (slash == std::string::npos) {
      out += m_parentPath.substr(start) + "\\";
      start = m_parentPath.size();
      break;
    }
    out += m_parentPath.substr(start, slash - start + 1);
    start = slash + 1;
  }
  out += "...";
  if (IsReadOnly()) out += ResourceOr(32864, "(schreibgeschützt)");
  return out;
}

std::string CBlockLink::GetTitle(int limit, bool watched) const {
  std::string longMode, shortMode;
  GetModeTexts(longMode, shortMode, watched);
  std::string path;
  if (limit <= 0) {
    // The sixth piece keeps the rest of a deeper path: "a\b\c\d\e\f\g" is shown as
    // "a\b\c\...\f\g", five levels as "a\b\c\...\e", and three as "a\b\...\c".
    std::vector<std::string> parts = SplitPath(m_parentPath, 6);
    size_t n = parts.size();
    if (n > 4)
      path = parts[0] + "\\" + parts[1] + "\\" + parts[2] + "\\...\\" + parts[n - 1];
    else if (n >= 3)
      path = parts[0] + "\\" + parts[1] + "\\...\\" + parts[n - 1];
    else
      path = m_parentPath;
  } else {
    path = m_parentPath;
    size_t width = static_cast<size_t>(limit);
    if (path.size() > width) {
      std::string last = LastComponent(path);
      std::string tail = "...\\" + last;
      // With a limit of 20, a path of 30 characters and a last part of 5, the tail takes 9 and the
      // first 11 characters are kept. If the tail alone exceeds the limit, nothing is kept in
      // front and the last part still appears in full.
      size_t keep = width > tail.size() ? width - tail.size() : 0;
      path = path.substr(0, std::min(keep, path.size() - last.size())) + tail;
    }
  }
  std::string title = path;
  if (m_isSource)
    title += " (" + TargetFBName() + ")";
  else
    title += ", " + DBText();
  // The limit covers the path only; the block text, mode and read-only note come on top. The short
  // mode text is used when a limit was given.
  title += limit <= 0 ? longMode : shortMode;
  if (IsReadOnly()) title += ResourceOr(32864, "(schreibgeschützt)");
  return title;
}
