// The block link's browsing of the host project: opening a block or source
// the user picks, naming a new one, saving the block under another object,
// and the source of a block.
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/doc/block_link.h"
#include "app/doc/doc_app.h"
#include "app/doc/doc_common.h"
#include "app/doc/host_db.h"
#include "app/doc/tq_doc.h"
#include "front/message_numbers.h"
#include "front/tq_error.h"
#include "host/objbase/objbase.h"
#include "model/model_doc.h"
#include "platform/base/not_built.h"
#include "platform/resources/language_resources.h"

namespace {

using doc_detail::Report;

// The object browser's pages: sources, FBs (with their own title), and two
// pages of the host's.
constexpr int kPageSources = 10, kPageBlocks = 9, kPageHost24 = 24, kPageHost40 = 40;
constexpr UINT kBlocksPageTitle = 140;
constexpr const char* kLanguage = "Takro";

constexpr LONG kMsgNameUnreadable = 1045;
constexpr LONG kMsgTargetNotSet = 1046;
constexpr LONG kMsgNotOffline = 1065;
constexpr LONG kMsgNotBlockOrSource = 1090;
constexpr LONG kMsgFormat = 1104;

// What a new FB of the host gets before the editor opens it.
constexpr int kAttrNewBlockKind = 0x1200001;
constexpr short kNewBlockKind = 6;
constexpr int kAttrNewBlockFlag = 0x120000F;

// The source made for a block is named after it.
constexpr const char* kSourceSuffix = " (Quelle)";

IHostBrowser& Browser() {
  IHostBrowser* browser = DocApp().hostBrowser;
  if (!browser) NotBuilt("the host's object browser");
  return *browser;
}

bool IsVersion3Format(HAUTOBJ object) {
  int format = 0;
  return object && AUTGetLongAttribute(object, AUT_ATTR_FORMAT, &format) == AUT_OK && (format & 3) == 3;
}

void CloseSet(HAUTSET& set) {
  if (!set) return;
  AUTSetCurrentObjectSet(set);
  AUTOSCloseObjectSet(set);
  set = nullptr;
}

// The attributes that make an object the block it is: they stay the
// target's when another block's content is saved onto it.
struct CBlockIdentity {
  std::optional<short> number;
  std::optional<std::string> numberText;
  std::optional<int> format;
  std::optional<std::string> nameText;

  static CBlockIdentity Of(HAUTOBJ object) {
    CBlockIdentity id;
    short number = 0;
    if (AUTGetShortAttribute(object, AUT_ATTR_BLOCK_NUMBER, &number) == AUT_OK) id.number = number;
    id.numberText = tk::objbase::GetString(object, AUT_ATTR_NUMBER_TEXT);
    int format = 0;
    if (AUTGetLongAttribute(object, AUT_ATTR_FORMAT, &format) == AUT_OK) id.format = format;
    id.nameText = tk::objbase::GetString(object, AUT_ATTR_NAME_TEXT);
    return id;
  }
  bool WriteTo(HAUTOBJ object) const {
    bool ok = true;
    if (number) ok = ok && AUTSetShortAttribute(object, AUT_ATTR_BLOCK_NUMBER, *number) == AUT_OK;
    if (numberText)
      ok = ok && AUTSetStringAttribute(object, AUT_ATTR_NUMBER_TEXT, numberText->c_str()) == AUT_OK;
    if (format) ok = ok && AUTSetLongAttribute(object, AUT_ATTR_FORMAT, *format) == AUT_OK;
    if (nameText)
      ok = ok && AUTSetStringAttribute(object, AUT_ATTR_NAME_TEXT, nameText->c_str()) == AUT_OK;
    else
      AUTDeleteAttribute(object, AUT_ATTR_NAME_TEXT);
    return ok;
  }
};

// An object that holds nothing yet: no code, no interface, no text (a new
// object of the browser).
bool IsEmptyObject(HAUTOBJ object) {
  int rc = AUT_OK;
  for (const tk::objbase::AttributeInfo& a : tk::objbase::ListAttributes(object, &rc))
    if (a.id != AUT_ATTR_BLOCK_NUMBER && a.id != AUT_ATTR_NUMBER_TEXT && a.id != AUT_ATTR_LANGUAGE &&
        a.id != AUT_ATTR_FORMAT && a.id != AUT_ATTR_CREATED && a.id != AUT_ATTR_MODIFIED &&
        a.id != AUT_ATTR_SOURCE_BODY)
      return false;
  return rc == AUT_OK;
}

// `source`'s content onto `target` in one update, the target keeping its
// identity; null when the host refused (its errors are held back).
HAUTOBJ SaveContentAs(HAUTOBJ source, HAUTOBJ target) {
  const CBlockIdentity identity = CBlockIdentity::Of(target);
  if (AUTBeginUpdate(target) != AUT_OK) return nullptr;
  HAUTOBJ copy = AUTSaveObjectAs(source, target);
  if (!copy || !identity.WriteTo(copy)) {
    AUTAbortUpdate(target);
    return nullptr;
  }
  return AUTEndUpdate(target) == AUT_OK ? copy : nullptr;
}

}  // namespace

CHostObjectId HostObjectIdOf(HAUTOBJ object) {
  if (!object) return {};
  return {AUTGetObjectType(object), AUTGetObjectID(object), AUTGetUnitType(object),
          AUTGetUnitID(object),     AUTGetEnvType(object),  AUTGetEnvID(object)};
}

HAUTOBJ CBlockLink::FindRecentHostObject(const CHostObjectId& last) {
  if (last[0] == 0) return nullptr;
  // A gone object is no error to show.
  int previous[3][3];
  for (int group = 0; group < 3; ++group)
    for (int kind = 0; kind < 3; ++kind) previous[group][kind] = AUTSetErrMode(group, kind, 0);
  HAUTOBJ object = AUTGetObject(last[0], last[1], last[2], last[3], last[4], last[5]);
  for (int group = 0; group < 3; ++group)
    for (int kind = 0; kind < 3; ++kind) AUTSetErrMode(group, kind, previous[group][kind]);
  return object;
}

void CBlockLink::NoteChosen(IBrowseSettings& settings, HAUTOBJ object) {
  settings.SetLastObject(HostObjectIdOf(object), m_openMode);
}

BOOL CBlockLink::Browse(IBrowseSettings& settings) {
  const BOOL result = m_createdBlock || m_createdSource ? BrowseNew(settings) : BrowseOpen(settings);
  return result && m_opened ? TRUE : FALSE;
}

BOOL CBlockLink::BrowseOpen(IBrowseSettings& settings) {
  IHostBrowser& browser = Browser();
  std::unique_lock lock(ModelLock());
  m_createdBlock = FALSE;
  m_createdSource = FALSE;
  ActivateProjectSet();
  CBrowserRequest request;
  if (HAUTOBJ recent = FindRecentHostObject(settings.GetLastObject()))
    request.start = AUTOSEnterObjectSet(m_projectSet, recent);
  request.openMode = m_openMode = settings.GetLastPathId();
  const std::string blocksTitle =
      tk::resources::AppResources().LoadString(kBlocksPageTitle).value_or("Funktionsbausteine");
  request.pages = {{kPageSources, {AUT_TYPE_SOURCE}, {}},
                   {kPageBlocks, {AUT_TYPE_FB}, blocksTitle},
                   {kPageHost24, {}, {}},
                   {kPageHost40, {}, {}}};
  request.language = kLanguage;
  CBrowserResult result;
  if (browser.ObjectBrowser(request, result) == -1 || result.objects.size() != 1) return FALSE;
  if (!result.pathIds.empty()) m_openMode = result.pathIds.front();
  HAUTOBJ chosen = result.objects.front();
  if (auto& activate = DocApp().activateDocument; activate && activate(HostObjectIdOf(chosen))) return FALSE;
  NoteChosen(settings, chosen);
  ActivateWorkingSet();
  const BOOL opened = Open(AUTOSEnterObjectSet(m_workingSet, chosen));
  if (opened && !result.path.empty()) m_parentPath = result.path;
  return opened;
}

BOOL CBlockLink::BrowseNew(IBrowseSettings& settings) {
  IHostBrowser& browser = Browser();
  std::unique_lock lock(ModelLock());
  const std::vector<int> types{-1, AUT_TYPE_FB, AUT_TYPE_SOURCE};
  ActivateProjectSet();
  HAUTOBJ object = nullptr;
  if (HAUTOBJ recent = FindRecentHostObject(settings.GetLastObject()))
    object = AUTOSEnterObjectSet(m_projectSet, recent);
  m_openMode = settings.GetLastPathId();
  ActivateWorkingSet();
  int mode = m_openMode;
  std::string path;
  if (browser.NewBrowser(types, object, mode, path) != 0 || !object) return FALSE;
  m_openMode = mode;
  if (auto& activate = DocApp().activateDocument; activate && activate(HostObjectIdOf(object))) return FALSE;
  object = AUTOSEnterObjectSet(m_workingSet, object);
  switch (AUTGetUnitType(object)) {
    case AUT_TYPE_OFFLINE_CONTAINER: {
      m_createdBlock = TRUE;
      m_createdSource = FALSE;
      AUTSetShortAttribute(object, kAttrNewBlockKind, kNewBlockKind);
      AUTSetByteAttribute(object, kAttrNewBlockFlag, 0);
      AUTOSSaveObjectSet(m_workingSet, 1);
      NoteChosen(settings, object);
      const BOOL opened = Open(object);
      if (opened && !path.empty()) m_parentPath = path;
      return opened;
    }
    case AUT_TYPE_SOURCE_CONTAINER: {
      m_createdSource = TRUE;
      m_createdBlock = FALSE;
      AUTOSSaveObjectSet(m_workingSet, 1);
      NoteChosen(settings, object);
      if (Open(object) && !path.empty()) m_parentPath = path;
      // The source's block gets its number from the user.
      WORD number = m_fbNumber;
      auto& ask = DocApp().askBlockNumber;
      if (!ask || !ask(number)) return FALSE;
      if (!SetTargetFBNumber(number)) {
        Report(kMsgTargetNotSet);
        return FALSE;
      }
      return m_opened;
    }
    default:
      m_createdBlock = FALSE;
      Report(kMsgNotBlockOrSource);
      return FALSE;
  }
}

// ---- save-as ------------------------------------------------------------------------

BOOL CBlockLink::SaveAs(IBrowseSettings& settings, CTqDoc* noted) {
  IHostBrowser& browser = Browser();
  std::unique_lock lock(ModelLock());
  std::string path = m_parentPath;
  // A source is saved as a source: its text is no FB's content.
  const std::vector<int> types{-1, m_isSource ? AUT_TYPE_SOURCE : AUT_TYPE_FB};
  HAUTSET fresh = AUTOpenObjectSet(AUT_SET_WORKING);
  if (!fresh) {
    Report(kMsgNoObjectSet);
    return FALSE;
  }
  HAUTOBJ object = m_projectEntry ? AUTOSEnterObjectSet(fresh, m_projectEntry) : nullptr;
  AUTSetCurrentObjectSet(fresh);
  int mode = m_openMode;
  BOOL result = FALSE;
  while (browser.SaveAsBrowser(types, object, mode, path) == 0 && object) {
    if (noted && !noted->CheckAccess(object)) break;
    // The block's own offline twin, for a block that lives only online.
    const bool twin = m_onlineOnly && m_offlineFB && HostObjectIdOf(object) == HostObjectIdOf(m_offlineFB);
    char name[256] = {};
    if (!twin && AUTGetName(object, name, sizeof name) != AUT_OK) {
      Report(kMsgNameUnreadable);
      break;
    }
    if (!m_isSource && AUTGetUnitType(object) != AUT_TYPE_OFFLINE_CONTAINER) {
      Report(kMsgNotOffline);
      break;
    }
    if (m_formatVersion == 3 && !m_isSource && !twin && !IsVersion3Format(object)) {
      Report(kMsgFormat);
      CloseSet(fresh);
      fresh = AUTOpenObjectSet(AUT_SET_WORKING);
      if (!fresh) {
        Report(kMsgNoObjectSet);
        break;
      }
      object = m_projectEntry ? AUTOSEnterObjectSet(fresh, m_projectEntry) : nullptr;
      AUTSetCurrentObjectSet(fresh);
      continue;
    }
    if (HostObjectIdOf(object) == HostObjectIdOf(m_blockObject)) {
      result = TRUE;
      break;
    }
    m_openMode = mode;
    AUTOSSaveObjectSet(fresh, 1);
    ActivateProjectSet();
    HAUTOBJ target = AUTOSEnterObjectSet(m_projectSet, object);
    CloseSet(fresh);
    result = CopyAndReopen(settings, target, path);
    break;
  }
  CloseSet(fresh);
  RestoreCurrentSet();
  return result;
}

BOOL CBlockLink::CopyAndReopen(IBrowseSettings& settings, HAUTOBJ target, const std::string& path) {
  // The old object: a block never saved goes once the copy is open; any
  // other stays as it is, also when the copy fails.
  const BOOL wasCreated = m_createdBlock || m_createdSource;
  const HAUTOBJ oldEntry = m_projectEntry;
  const bool targetWasEmpty = IsEmptyObject(target);
  ActivateWorkingSet();
  HAUTOBJ copy =
      m_blockObject ? SaveContentAs(m_blockObject, AUTOSEnterObjectSet(m_workingSet, target)) : nullptr;
  if (!copy) {
    AUTFlushDelayedError(nullptr, 0);
    return FALSE;
  }
  HAUTSET set = AUTOpenObjectSet(AUT_SET_WORKING);
  HAUTOBJ entered = set ? AUTOSEnterObjectSet(set, copy) : nullptr;
  if (!entered) {
    Report(kMsgNoObjectSet);
    CloseSet(set);
    return FALSE;
  }
  // The old object for the way back, and for its deletion.
  HAUTSET oldSet = AUTOpenObjectSet(AUT_SET_WORKING);
  HAUTOBJ oldObject = oldSet && oldEntry ? AUTOSEnterObjectSet(oldSet, oldEntry) : nullptr;
  const BOOL wasSource = m_isSource;
  const WORD targetNumber = m_fbNumber;
  NoteChosen(settings, copy);
  m_createdBlock = FALSE;
  m_createdSource = FALSE;
  if (!Reopen(set, entered)) {
    // Back to the old object; the copy keeps what it was given.
    HAUTSET back = AUTOpenObjectSet(AUT_SET_WORKING);
    HAUTOBJ again = back && oldObject ? AUTOSEnterObjectSet(back, oldObject) : nullptr;
    if (again) Reopen(back, again);
    m_createdBlock = wasCreated && !wasSource;
    m_createdSource = wasCreated && wasSource;
    CloseSet(oldSet);
    return FALSE;
  }
  if (!path.empty()) m_parentPath = path;
  if (m_isSource) {
    if (targetNumber) SetTargetFBNumber(targetNumber);
  } else if (targetWasEmpty) {
    // Only a new object goes again when its block is never saved.
    m_createdBlock = TRUE;
  }
  if (wasCreated && oldObject) {
    AUTSetCurrentObjectSet(oldSet);
    AUTDeleteObject(oldObject);
    AUTOSSaveObjectSet(oldSet, AUT_SET_PROJECT);
  }
  CloseSet(oldSet);
  ActivateWorkingSet();
  return TRUE;
}

void CBlockLink::ForgetOpenedObject() {
  if (m_isSource) DiscardCreatedObjects();
  CloseSet(m_targetSet);
  for (HAUTOBJ* handle : {&m_projectEntry, &m_blockObject, &m_sourceContainer, &m_offlineContainer,
                          &m_onlineContainer, &m_sourceEntry, &m_offlineFB, &m_onlineFB, &m_offlineDB,
                          &m_onlineDB, &m_symbolTable, &m_cpuModule, &m_offlineFC, &m_onlineFC, &m_program})
    *handle = nullptr;
  m_current = CurrentSet::None;
  m_pathLevels = -1;
  m_formatVersion = 3;
  m_sourceAttribute.clear();
  m_onlinePathValid = false;
  m_isSource = TRUE;
  m_online = FALSE;
  m_onlineOnly = FALSE;
  m_opened = FALSE;
  m_fallback = FALSE;
  m_containerProtected = 0;
  m_containerFlag = FALSE;
  m_generatedDB = FALSE;
  m_keepGenerated = FALSE;
  m_createdTarget = FALSE;
  m_targetMadeHere = FALSE;
  m_fbNumber = 0;
  m_dbNumber = 0;
}

BOOL CBlockLink::Reopen(HAUTSET set, HAUTOBJ object) {
  std::lock_guard lock(ModelLock());
  if (!set || !object) {
    Report(kMsgNoObjectSet);
    return FALSE;
  }
  ForgetOpenedObject();
  if (m_workingSet && m_workingSet != set) CloseSet(m_workingSet);
  m_workingSet = set;
  AUTSetCurrentObjectSet(set);
  m_current = CurrentSet::Working;
  return Open(object);
}

// ---- the source of a block ----------------------------------------------------------

BOOL CBlockLink::OpenSetWithSourceContainer(HAUTSET& set, HAUTOBJ& container) {
  set = AUTOpenObjectSet(AUT_SET_WORKING);
  if (!set) {
    Report(kMsgNoObjectSet);
    return FALSE;
  }
  AUTSetCurrentObjectSet(set);
  container = m_sourceContainer ? AUTOSEnterObjectSet(set, m_sourceContainer) : nullptr;
  return TRUE;
}

BOOL CBlockLink::BrowseNewSource() {
  IHostBrowser& browser = Browser();
  std::unique_lock lock(ModelLock());
  HAUTSET set = nullptr;
  HAUTOBJ object = nullptr;
  if (!OpenSetWithSourceContainer(set, object)) return FALSE;
  int mode = 0;
  std::string path = m_parentPath;
  const std::vector<int> types{-1, AUT_TYPE_SOURCE};
  BOOL result = FALSE;
  while (browser.NewBrowser(types, object, mode, path) == 0 && object) {
    if (!CheckAccessRights(object)) break;
    if (m_formatVersion == 3 && !IsVersion3Format(object)) {
      Report(kMsgFormat);
      CloseSet(set);
      set = AUTOpenObjectSet(AUT_SET_WORKING);
      if (!set) break;
      AUTSetCurrentObjectSet(set);
      HAUTOBJ start = m_sourceEntry ? m_sourceEntry : m_sourceContainer;
      object = start ? AUTOSEnterObjectSet(set, start) : nullptr;
      continue;
    }
    AUTOSSaveObjectSet(set, 1);
    if (std::optional<std::string> text = tk::objbase::GetString(object, AUT_ATTR_SOURCE_ATTR)) {
      m_sourceAttribute = *text;
      result = TRUE;
    } else {
      Report(kMsgNameUnreadable);
      m_sourceAttribute.clear();
    }
    break;
  }
  if (result) {
    ActivateProjectSet();
    m_sourceEntry = AUTOSEnterObjectSet(m_projectSet, object);
  }
  CloseSet(set);
  RestoreCurrentSet();
  return result;
}

BOOL CBlockLink::CreateSourceForBlock(bool* created) {
  std::unique_lock lock(ModelLock());
  if (created) *created = false;
  HAUTOBJ fb = GetBlockObject();
  const std::string name =
      (fb ? tk::objbase::Name(fb) : std::string("FB") + std::to_string(m_fbNumber)) + kSourceSuffix;
  HAUTSET set = nullptr;
  HAUTOBJ container = nullptr;
  if (!OpenSetWithSourceContainer(set, container)) return FALSE;
  // The block's source written before is written again.
  HAUTOBJ source = nullptr;
  if (container) {
    CAutFilter filter;
    if (filter && AUTAddFilterTextItem(filter.Get(), 0, AUT_ATTR_NAME, 0, name.c_str(), 0, 1) == AUT_OK)
      source = AUTFindObject(AUT_TYPE_SOURCE, container, filter.Get());
  }
  const bool made = source == nullptr;
  if (made) source = container ? AUTCreateObject(AUT_TYPE_SOURCE, container) : nullptr;
  BOOL result = FALSE;
  if (source && (!made || AUTSetStringAttribute(source, AUT_ATTR_NAME, name.c_str()) == AUT_OK) &&
      AUTOSSaveObjectSet(set, 1) == AUT_OK) {
    if (std::optional<std::string> text = tk::objbase::GetString(source, AUT_ATTR_SOURCE_ATTR)) {
      m_sourceAttribute = *text;
    } else {
      // A new source names no file yet: its text is written later.
      m_sourceAttribute.clear();
    }
    result = TRUE;
    if (created) *created = made;
    ActivateProjectSet();
    m_sourceEntry = AUTOSEnterObjectSet(m_projectSet, source);
  } else {
    // A source that could not be named goes again.
    if (source && made) AUTDeleteObject(source);
    AUTFlushDelayedError(nullptr, 0);
  }
  CloseSet(set);
  RestoreCurrentSet();
  return result;
}

std::string CBlockLink::GetSourceName() const {
  HAUTOBJ source = m_sourceEntry ? m_sourceEntry : (m_isSource ? m_blockObject : nullptr);
  return source ? tk::objbase::Name(source) : std::string();
}

void CBlockLink::DeleteSourceEntry() {
  std::unique_lock lock(ModelLock());
  if (!m_sourceEntry) return;
  HAUTSET set = AUTOpenObjectSet(AUT_SET_WORKING);
  if (HAUTOBJ source = set ? AUTOSEnterObjectSet(set, m_sourceEntry) : nullptr) {
    AUTSetCurrentObjectSet(set);
    AUTDeleteObject(source);
    AUTOSSaveObjectSet(set, 1);
  }
  CloseSet(set);
  m_sourceEntry = nullptr;
  m_sourceAttribute.clear();
  RestoreCurrentSet();
}

// ---- access rights --------------------------------------------------------------------

BOOL CBlockLink::CheckAccessRights(HAUTOBJ object) {
  if (!DocApp().accessRightsServer) return TRUE;
  // A host with an access-rights server enforces its rights; asking it is
  // not possible here, so no right can be confirmed: the access is refused.
  (void)object;
  Report(kMsgNoAccess);
  return FALSE;
}
