/*
 * Runs the host's tools on the objects behind the open document, reads alarm flags from the
 * message server and renames an FB's message objects to fit its number. A menu command leads to a
 * verb and to an object from the block link. The menu tools and the comparison work in an object
 * set of their own: CToolSet opens it, the link's objects are entered into it, and it closes once
 * the tool has answered.
 */
#include "app/doc/host_verbs.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "app/doc/doc_app.h"
#include "app/doc/doc_common.h"
#include "app/doc/host_db.h"
#include "app/doc/tq_doc.h"
#include "app/doc/xref.h"
#include "front/message_numbers.h"
#include "front/tq_error.h"
#include "host/msgserver/msgserver.h"
#include "host/objbase/objbase.h"
#include "model/syntax_string.h"
#include "platform/resources/language_resources.h"

namespace {

using doc_detail::kAlarmClasses;
constexpr const char* kAlarmType = "alarm_s";
// Message objects the host links to an FB, named after the FB.
constexpr int kTypeBlockMessage = 1458182;
constexpr const char* kBlockMessagePrefix = "Z9TakroFB";
// The folder's cross-reference object: linked with this kind and type.
constexpr int kLinkCrossReferences = 68;

struct ToolVerb {
  UINT command;
  const char* verb;
};
constexpr ToolVerb kToolVerbs[] = {
    {kCmdCpuStatus, "Z9-Status"},       {kCmdModuleState, "Modulestate"},   {kCmdCpuMode, "Z9-Mode"},
    {kCmdCpuReset, "Z9-Reset"},         {kCmdCpuTimeDate, "Z9-TimeDate"},   {kCmdCrossReferences, "XREF"},
    {kCmdCrossReferenceFilter, "FILTER"}, {kCmdSymbolTable, "EDIT"},
};

// The menu text of the command titles the host's next error box.
void SetErrorTitle(UINT command) {
  const std::string text = tk::resources::AppResources().LoadString(command).value_or(std::string());
  AUTSetErrorTitle(text.substr(0, text.find('\n')).c_str());
}

// Commands start with an empty trace buffer.
void ResetTrace() {
  if (HAUTTRACE trace = AUTGetActiveTraceBuffer()) AUTResetTraceBuffer(trace);
}

// An object set of mode 3 for one host tool: made current and closed when
// the tool is done, after which the link's own set is current again.
class CToolSet {
 public:
  explicit CToolSet(CBlockLink* link) : m_link(link) {
    std::lock_guard lock(ModelLock());
    m_set = AUTOpenObjectSet(AUT_SET_PROJECT);
  }
  // The set is made current to be closed, and the current set is then cleared before the link
  // restores its own. That last step also runs when opening failed.
  ~CToolSet() {
    std::lock_guard lock(ModelLock());
    if (m_set) {
      AUTSetCurrentObjectSet(m_set);
      AUTOSCloseObjectSet(m_set);
      AUTSetCurrentObjectSet(nullptr);
    }
    if (m_link) m_link->RestoreCurrentSet();
  }
  CToolSet(const CToolSet&) = delete;
  CToolSet& operator=(const CToolSet&) = delete;

  HAUTSET Get() const { return m_set; }
  // Null for a null object or a set that did not open, so callers can pass on the link's answers
  // unchecked.
  HAUTOBJ Enter(HAUTOBJ object) const {
    std::lock_guard lock(ModelLock());
    return m_set && object ? AUTOSEnterObjectSet(m_set, object) : nullptr;
  }

 private:
  CBlockLink* m_link;
  HAUTSET m_set = nullptr;
};

// The block of the type whose number text is the number, below the folder.
HAUTOBJ FindBlockByNumber(HAUTOBJ folder, int type, int number) {
  if (!folder || type < 0) return nullptr;
  CAutFilter filter;
  if (!filter) return nullptr;
  char text[16];
  // The filter compares text, so the number is padded with zeros to five digits: block 7 is sought
  // as "00007".
  std::snprintf(text, sizeof text, "%05d", number);
  if (AUTAddFilterTextItem(filter.Get(), 0, AUT_ATTR_NUMBER_TEXT, 32, text, 0, 4) != AUT_OK) return nullptr;
  return AUTFindObject(type, folder, filter.Get());
}

}  // namespace

CTqDocHostTools::CTqDocHostTools(CTqDoc& doc) : m_doc(doc) {
  for (const ToolVerb& t : kToolVerbs) {
    const UINT id = t.command;
    MapCommand(id, [this, id] { RunHostTool(id); });
    MapUpdateCommandUI(id, [this, id](CCmdUI* ui) { ui->Enable(IsEnabled(id) ? TRUE : FALSE); });
  }
  MapCommand(kCmdCompareOnlineOffline, [this] { CompareOnlineOffline(); });
  MapUpdateCommandUI(kCmdCompareOnlineOffline,
                     [this](CCmdUI* ui) { ui->Enable(IsEnabled(kCmdCompareOnlineOffline) ? TRUE : FALSE); });
}

const char* CTqDocHostTools::VerbOf(UINT command) {
  for (const ToolVerb& t : kToolVerbs)
    if (t.command == command) return t.verb;
  return command == kCmdCompareOnlineOffline ? "COMPARE_EX" : "";
}

HAUTOBJ CTqDocHostTools::ObjectOf(UINT command) const {
  CBlockLink* link = m_doc.GetLink();
  if (!link) return nullptr;
  switch (command) {
    case kCmdCpuStatus:
    case kCmdModuleState:
    case kCmdCpuMode:
    case kCmdCpuReset:
    case kCmdCpuTimeDate:
      return link->GetCpuModule();
    case kCmdCrossReferences:
    case kCmdCrossReferenceFilter:
    case kCmdCompareOnlineOffline:
      return link->GetOfflineContainer();
    case kCmdSymbolTable:
      return link->GetSymbolTable();
    default:
      return nullptr;
  }
}

bool CTqDocHostTools::IsEnabled(UINT command) const {
  return ObjectOf(command) != nullptr && !DocApp().writeProtected;
}

int CTqDocHostTools::OpenFlags() const {
  CBlockLink* link = m_doc.GetLink();
  if (!link || !link->GetOpenMode()) return 0;
  return DocApp().writeProtected ? 3 : 2;
}

int CTqDocHostTools::RunHostTool(UINT command) {
  const std::string verb = VerbOf(command);
  // The comparison has a verb too, but it needs the offline and online objects together, which
  // CompareOnlineOffline gathers; the one object from ObjectOf would not do.
  if (verb.empty() || command == kCmdCompareOnlineOffline) return -1;
  HAUTOBJ object = ObjectOf(command);
  if (!object) return 0;
  SetErrorTitle(command == kCmdCrossReferenceFilter ? kCmdCrossReferences : command);
  ResetTrace();
  // Its destructor runs after DoHostVerb has answered, so the set stays open for the whole call;
  // the early return restores the link's set as well.
  CToolSet set(m_doc.GetLink());
  if (!set.Get()) {
    CTqError(kMsgNoObjectSet, 0, 3);
    return -1;
  }
  return m_doc.DoHostVerb(verb, set.Enter(object), "", 0);
}

int CTqDocHostTools::CompareOnlineOffline() {
  CBlockLink* link = m_doc.GetLink();
  if (!link) return -1;
  SetErrorTitle(kCmdCompareOnlineOffline);
  ResetTrace();
  CToolSet set(link);
  if (!set.Get()) {
    CTqError(kMsgNoObjectSet, 0, 3);
    return -1;
  }
  HAUTOBJ offlineFB = set.Enter(link->GetOfflineFB());
  HAUTOBJ onlineFB = set.Enter(link->GetOnlineFB());
  HAUTOBJ onlineFolder = set.Enter(link->GetOnlineContainerObject());
  CAutArray objects;
  if (objects) {
    AUTObjectArrayAdd(objects.Get(), offlineFB);
    // The null is a placeholder: without it the online folder would move from the third place to
    // the second.
    AUTObjectArrayAdd(objects.Get(), nullptr);
    AUTObjectArrayAdd(objects.Get(), onlineFolder);
  }
  // Both paths share one text, the offline one first. When an object is missing its half is empty
  // but the ';' stays, so the two sides can still be told apart.
  const std::string path = HostPathOf(offlineFB) + ";" + HostPathOf(onlineFB);
  const int rc = AUTDoVerb(set.Enter(link->GetOfflineContainer()), "COMPARE_EX", objects.Get(), "",
                           link->GetHostOpenMode(), path.c_str(), 0);
  if (rc != AUT_OK) CTqError(kMsgCompareNotStarted, 0, 3);
  return rc;
}

int CTqDocHostTools::OpenRelatedObject(const CRelatedBlock& block, const char* parameter) {
  CBlockLink* link = m_doc.GetLink();
  if (!link) return -1;
  HAUTOBJ object = FindBlockByNumber(link->GetOfflineContainer(), BlockKindToHostObjectType(block.blockKind),
                                     block.number);
  if (!object) return -1;
  std::string text;
  // Null asks for the place of the reference: a location of 1, 2, 3, 4, 5 gives "XREF 1 2 3 4 5".
  // An empty text is not null and goes out as it stands.
  if (parameter) {
    text = parameter;
  } else {
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "XREF %u %u %u %u %u", block.location[0], block.location[1],
                  block.location[2], block.location[3], block.location[4]);
    text = buffer;
  }
  return m_doc.DoHostVerb("EDIT", object, text, OpenFlags());
}

int CTqDocHostTools::OpenHostXrefDialog(const COperandInfo& operand) {
  CBlockLink* link = m_doc.GetLink();
  if (!link) return -1;
  CAutArray linked;
  // The tests run in order, so the lookup is made only with a folder and an array. Exactly one
  // linked object is accepted, since several would leave the choice open.
  if (!link->GetOfflineContainer() || !linked ||
      AUTGetLinkedObjects(link->GetOfflineContainer(), kLinkCrossReferences, AUT_TYPE_XREF_DATA,
                          linked.Get()) != AUT_OK ||
      linked.Size() != 1) {
    AUTFlushDelayedError(nullptr, 0);
    return -1;
  }
  HAUTOBJ references = linked.At(0);
  if (operand.area == 0) return 0;
  CAutArray objects;
  if (objects) AUTObjectArrayAdd(objects.Get(), link->IsOnline() ? link->GetOnlineFB() : link->GetOfflineFB());
  char head[80];
  // Five numbers and the operand's text, separated by blanks: area 1, width 2, byte 10, bit 3,
  // block 5 and the text "X" give "1 2 10 3 5 X". The block number is cut to 16 bits first, so
  // that -1 is written as 65535 and not as 4294967295.
  std::snprintf(head, sizeof head, "%u %u %u %u %u ", static_cast<unsigned>(operand.area),
                static_cast<unsigned>(operand.width), static_cast<unsigned>(operand.byteAddress),
                static_cast<unsigned>(operand.bit), static_cast<unsigned>(static_cast<uint16_t>(operand.blockNumber)));
  const std::string parameter = head + operand.text;
  const int rc = AUTDoVerb(references, "XREFDIA", objects.Get(), parameter.c_str(), 0,
                           link->GetParentPath().c_str(), OpenFlags());
  if (rc < 0) AUTFlushDelayedError(nullptr, 0);
  return rc;
}

// Follows the link's side, online only or offline, and asks with TRUE only when FALSE found
// nothing. Null means that there is no link or that both calls came back empty.
HAUTOBJ CTqDocHostTools::InstanceDB() const {
  CBlockLink* link = m_doc.GetLink();
  if (!link) return nullptr;
  if (link->IsOnlineOnly()) {
    HAUTOBJ db = link->GetOnlineInstanceDB(FALSE);
    return db ? db : link->GetOnlineInstanceDB(TRUE);
  }
  HAUTOBJ db = link->GetOfflineInstanceDB(FALSE);
  return db ? db : link->GetOfflineInstanceDB(TRUE);
}

int CTqDocHostTools::ConfigureMessages() {
  HAUTOBJ db = InstanceDB();
  if (!db) return -1;
  const std::string path = HostPathOf(db);
  const int rc =
      AUTDoVerb(db, "MLDSERVER", nullptr, "", m_doc.GetLink()->GetHostOpenMode(), path.c_str(), 0);
  if (rc != AUT_OK) AUTFlushDelayedError(nullptr, 0);
  return rc;
}

// Answers 0 when at least one flag changed and 1 when none did. A missing data block or object set
// also gives 1 and leaves both flags as they were.
int CTqDocHostTools::SyncAlarmFlags(BYTE& interlockFlag, BYTE& supervisionFlag) {
  HAUTOBJ db = InstanceDB();
  if (!db) return 1;
  CToolSet set(m_doc.GetLink());
  if (!set.Get()) return 1;
  HAUTOBJ entered = set.Enter(db);
  if (!entered) return 1;
  // The index ties each flag to its class in kAlarmClasses, so both lists have to keep the same
  // order. A class the server cannot answer for keeps its flag.
  BYTE* flags[] = {&interlockFlag, &supervisionFlag};
  bool changed = false;
  for (int i = 0; i < 2; ++i) {
    MSS_DATA record{};
    record.kind = MSS_DATA_KIND_FLAGS;
    record.size = static_cast<int32_t>(sizeof record);
    record.object = entered;
    record.one = 1;
    std::snprintf(record.class_name, sizeof record.class_name, "%s", kAlarmClasses[i]);
    if (MSS_GetData(&record) < 0) continue;
    const BYTE flag = record.acknowledge != 0 ? 1 : 0;
    if (*flags[i] != flag) changed = true;
    *flags[i] = flag;
  }
  return changed ? 0 : 1;
}

// With FB number 12, an object "Z9TakroFB12" counts as matched, while "Z9TakroFB7" is renamed to
// it. The answer is 1 only when a matching object was already there; a rename alone answers 0.
int CTqDocHostTools::RenumberAlarmMessages() {
  CBlockLink* link = m_doc.GetLink();
  HAUTOBJ fb = link ? link->GetOfflineFB() : nullptr;
  if (!fb) return 0;
  const std::string newName = kBlockMessagePrefix + std::to_string(link->GetNumber());
  bool matched = false;
  bool renamed = false;
  {
    std::lock_guard lock(ModelLock());
    CAutArray messages;
    if (messages && AUTGetLinkedObjects(fb, AUT_LINK_ANY, kTypeBlockMessage, messages.Get()) == AUT_OK) {
      for (int i = messages.Size() - 1; i >= 0; --i) {
        HAUTOBJ message = messages.At(i);
        const std::string name = tk::objbase::Name(message);
        if (name == newName) {
          matched = true;
          continue;
        }
        if (name.rfind(kBlockMessagePrefix, 0) != 0) continue;
        // An object that cannot take the new name is deleted, so that none keeps the old number.
        // It still counts as renamed, which decides below whether the alarm classes go.
        if (AUTSetName(message, newName.c_str()) != AUT_OK) AUTDeleteObject(message);
        renamed = true;
      }
    }
  }
  // Without the message server's search and replace the texts still name
  // the old number: the classes go and the next compile makes them anew.
  if (renamed && !matched) {
    if (HAUTOBJ db = InstanceDB()) {
      std::lock_guard lock(ModelLock());
      for (const char* name : kAlarmClasses) msgserver_DeleteMessage(db, name, kAlarmType);
    }
  }
  {
    std::lock_guard lock(ModelLock());
    // The save comes last so that it follows the renaming and deleting above; it runs even when no
    // name changed.
    if (HAUTSET set = AUTGetObjectsObjectSet(fb)) AUTOSSaveObjectSet(set, 1);
  }
  return matched ? 1 : 0;
}
