// Checking, saving and closing a document: the compile that stores the
// block, the source generation, the framework's save path, the question
// before a changed block goes, and the close.
#include <mutex>

#include "app/doc/doc_app.h"
#include "app/doc/doc_commands.h"
#include "app/doc/doc_common.h"
#include "app/doc/doc_hooks.h"
#include "app/doc/download.h"
#include "app/doc/tq_doc.h"
#include "app/doc/xref.h"
#include "front/compiler_front.h"
#include "front/message_numbers.h"
#include "model/act_list.h"
#include "model/net_iterator.h"
#include "model/numbers.h"
#include "model/step.h"
#include "online/block_check.h"
#include "online/compile_records.h"
#include "online/kop_statements.h"
#include "online/message_view.h"
#include "platform/base/not_built.h"
#include "platform/resources/language_resources.h"

namespace {

constexpr UINT kTitleOverwrite = 32953;
constexpr UINT kTitleClose = 57602;
constexpr UINT kProgressCompile = 50097;
using doc_detail::kProgressCheck;
constexpr UINT kProgressInlineCheck = 50189;
constexpr UINT kIdleSourceWritten = 50142;
constexpr UINT kCountsNoWarnings = 50074;
constexpr UINT kCounts = 50086;
constexpr UINT kPrefixSaved = 50117;
constexpr UINT kPrefixChecked = 50119;
constexpr UINT kTextBlock = 50115;
constexpr UINT kTextSource = 50116;
constexpr int kAnswerYes = 6;
constexpr int kAnswerNo = 7;
constexpr int kAnswerCancel = 2;
constexpr int32_t kWarningLevelNone = 210;
// String attributes of an FB that a save keeps.
constexpr int kKeptAttributes[] = {0x1200016, 0x1200009, 0x1200013, 0x120001B};
// Message levels that make a block generate alarm messages; the levels for
// which the instance data block is always demanded.
constexpr int32_t kAlarmLevels[] = {241, 242, 514, 516, 1026, 1028};
constexpr int32_t kInstanceDBLevels[] = {241, 242, 516, 1026};
// The title of the instance data block's number dialog.
constexpr UINT kTitleInstanceDBNumber = 50139;

std::string Resource(UINT id) { return tk::resources::AppResources().LoadString(id).value_or(std::string()); }

using tk::doc::Progress;
using tk::doc::PumpMessages;
using tk::doc::ShowMessageBar;

// The status text after a check or save: the prefix, then the error count
// (warning level "None") or the error and warning counts.
std::string CountsText(UINT prefix, int32_t warningLevel, const CCompileMessageList& list) {
  const std::string counts =
      warningLevel == kWarningLevelNone
          ? FormatCounts(Resource(kCountsNoWarnings), list.GetErrorCount())
          : FormatCounts(Resource(kCounts), list.GetErrorCount(), list.GetWarningCount());
  return Resource(prefix) + " " + counts;
}

template <size_t N>
bool OneOf(const int32_t (&levels)[N], int32_t level) {
  for (int32_t l : levels)
    if (l == level) return true;
  return false;
}

}  // namespace

bool CTqDoc::HasAlarmLevel() const {
  return m_block && OneOf(kAlarmLevels, m_block->GetSettings().messageUse);
}

bool CTqDoc::NeedsInstanceDB() const {
  return (m_block && OneOf(kInstanceDBLevels, m_block->GetSettings().messageUse)) || DocApp().instanceDBAuto;
}

namespace {

// The check's messages as the document's list files them: each a failed
// string of the chart, filed as an error with its place.
class CDocCheckSink : public CCompileMessageSink {
 public:
  explicit CDocCheckSink(CCompileMessageList& list) : m_list(list) {}
  void AddMessage(const CCompileMessageRecord& record) override {
    CCompileMessageCopy copy;
    copy.reserved = 1;
    int32_t element = record.locationWord, detail = 0;
    if (record.locationClass == 400) {
      // Actions: the step's number, the action's index.
      auto* step = static_cast<const CStep*>(record.locationObject);
      element = step ? step->GetNumber() : 0;
      detail = record.locationWord;
    }
    copy.message = gc_message{record.locationClass, element, detail, 0, record.errorNumber};
    copy.text = record.text;
    m_list.AddMessage(copy);
  }

 private:
  CCompileMessageList& m_list;
};

}  // namespace

// ---- checking ----------------------------------------------------------------------------

int CTqDoc::StartCheck(int inlineRun, int flags) {
  if (m_cpuLink && m_cpuLink->IsRunning()) return 0;  // the CPU link checks when the display ends
  if (!inlineRun) {
    if (m_check.IsRunning() || m_check.IsRegistered()) return 0;
    auto body = std::make_shared<CBlockSyntaxCheck>(*m_block, m_compiler.get(), ModelLock());
    body->Job().SetOptions(static_cast<uint32_t>(flags));
    return m_check.StartWorker(body, m_checkNotify);
  }
  CDocCheckSink sink(*m_messages);
  CBlockSyntaxCheck body(*m_block, m_compiler.get(), ModelLock(), &sink);
  body.Job().SetOptions(static_cast<uint32_t>(flags));
  if (auto& escape = DocApp().escapeKey) body.Job().SetEscapePoll(escape);
  Progress(kProgressInlineCheck);
  const int result = m_check.RunInline(body);
  Progress(0);
  return result;
}

int CTqDoc::CheckBlock(int mode) {
  std::lock_guard lock(ModelLock());
  m_messages->SetMode(2);
  ShowMessageBar();
  PumpMessages();
  int32_t errors = 0, warnings = 0;
  std::vector<CCompileMessageCopy> errorCopy, warningCopy;
  Progress(kProgressCheck);
  if (m_compiler) {
    CKopStatements conditions;
    CModelRecordSource source(*m_block, &conditions);
    m_compiler->Check(source);
    errors = m_compiler->GetErrors();
    warnings = m_compiler->GetWarnings();
    errorCopy = m_compiler->GetErrorCopy();
    warningCopy = m_compiler->GetWarningCopy();
  }
  Progress(0);
  m_messages->Reset();
  AddMessages(mode, warnings, errors, warningCopy, errorCopy);
  const int result = StartCheck(TRUE, 0);
  m_messages->Relog();
  ShowMessageBar();
  UpdateAllViewsAndObservers(nullptr, kHintChecked, nullptr);
  SetIdleText(CountsText(kPrefixChecked, m_block->GetSettings().warningLevel, *m_messages));
  return result;
}

void CTqDoc::AddMessages(int mode, int warningCount, int errorCount, const std::vector<CCompileMessageCopy>& warnings,
                         const std::vector<CCompileMessageCopy>& errors) {
  auto adjust = [&](std::vector<CCompileMessageCopy> list) {
    if (mode != 0) return list;
    for (CCompileMessageCopy& m : list) {
      if (m.message.location != 400) continue;
      CStep* step = nullptr;
      CNetIterator steps(m_block.get(), kFilterSteps, kModeColumnFirst, nullptr);
      for (size_t i = 0; i < steps.size() && !step; ++i)
        if (steps[i]->GetNumber() == m.message.element) step = static_cast<CStep*>(steps[i]);
      CActList* actions = step ? step->GetActList() : nullptr;
      if (!actions) continue;
      // Every empty item at or before the index moves it on by one.
      for (int i = 0; i < actions->GetCount() && i <= m.message.detail; ++i) {
        const CActItem* item = actions->GetItem(i);
        if (item && item->GetOperator().GetText().empty() && item->GetOperand1().GetText().empty() &&
            item->GetOperand2().GetText().empty() && item->GetCallee().GetText().empty())
          ++m.message.detail;
      }
    }
    return list;
  };
  m_messages->AddResultsKeep(warningCount, errorCount, adjust(warnings), adjust(errors));
}

// ---- saving ------------------------------------------------------------------------------

BOOL CTqDoc::Save() { return SaveBlock(); }

BOOL CTqDoc::SaveBlock() {
  std::lock_guard lock(ModelLock());
  CIdleOff idle(*this);
  SetIdleText({});
  CBlockLink* link = m_link.get();
  if (!link) return FALSE;
  const bool source = link->IsSource() != FALSE;

  // A source's target FB: an existing one is overwritten only on yes.
  HAUTOBJ fb = link->GetOfflineFB();
  if (source) {
    if (fb && !link->IsCreatedTarget()) {
      CTqError question;
      if (question.Log(kMsgOverwriteFB, kTitleOverwrite, "FB" + std::to_string(link->GetNumber()), "", 3) !=
          kAnswerYes)
        return FALSE;
    } else {
      // The FB the link made is stored before the compile opens it; it
      // stays a created one until a compile keeps it.
      link->SetTargetFBNumber(link->GetNumber());
      link->ActivateWorkingSet();
      link->Save();
      link->ActivateTargetSet();
      link->SaveTargetSet(FALSE);
      fb = link->GetOfflineFB();
    }
  }

  // What the host keeps of the FB across the store.
  std::vector<std::pair<int, std::string>> kept;
  if (fb)
    for (int attribute : kKeptAttributes) {
      const int size = AUTGetStringAttributeSize(fb, attribute);
      if (size <= 0) continue;
      std::string text(static_cast<size_t>(size), '\0');
      if (AUTGetStringAttribute(fb, attribute, text.data(), size) == AUT_OK) {
        text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
        kept.emplace_back(attribute, text);
      }
    }

  // The compile stores into the target set (for a block: its working set).
  link->ActivateTargetSet();
  if (m_compiler) m_compiler->UpdateCompileInfo();
  fb = link->GetOfflineFB();
  if (fb)
    for (const auto& [attribute, text] : kept) AUTSetStringAttribute(fb, attribute, text.c_str());

  CCompilerSettings& settings = m_block->GetSettings();
  if (settings.ssbLevel == 265 || settings.ssbLevel == 266) {
    CNumbers numbers;
    if (numbers.HasGaps(m_block.get())) {
      CTqError question;
      if (question.Log(kMsgNumbersToRepair, 0, 3) != 1) return FALSE;
      numbers.Compact();
    }
  }

  m_messages->SetMode(0);
  ShowMessageBar();
  PumpMessages();

  const bool alarms = OneOf(kAlarmLevels, settings.messageUse);
  const bool needsDB = NeedsInstanceDB();
  bool createdDB = false;
  if (needsDB && (!link->GetOfflineInstanceDB(TRUE) || link->GetDBNumber() == 0)) {
    if (link->GetDBNumber() == 0 && link->RunInstanceDBDialog(kTitleInstanceDBNumber) != kDialogOK)
      return FALSE;
    if (alarms) AddStructureChanges(1);
    link->GenerateInstanceDB(m_compiler.get(), FALSE, FALSE, 8);
    createdDB = true;
  }

  Progress(kProgressCompile);
  int32_t rc = 4;
  int32_t errors = 0, warnings = 0;
  std::vector<CCompileMessageCopy> errorCopy, warningCopy;
  if (m_compiler) {
    // The condition networks go to the compile as statement lists made from
    // each condition's text.
    CKopStatements conditions;
    CModelRecordSource records(*m_block, &conditions);
    rc = m_compiler->Generate(records);
    errors = m_compiler->GetErrors();
    warnings = m_compiler->GetWarnings();
    errorCopy = m_compiler->GetErrorCopy();
    warningCopy = m_compiler->GetWarningCopy();
  }
  Progress(0);
  AddMessages(0, warnings, errors, warningCopy, errorCopy);
  if (m_messages->GetErrorCount() + m_messages->GetWarningCount() > 0) {
    m_messages->Relog();
    ShowMessageBar();
    PumpMessages();
  }

  BOOL saved = FALSE;
  // Only a compile without errors saves: after any error the block keeps
  // every change and stays changed.
  if ((rc == 0 || rc == 1) && errors == 0) {
    link->ClearCreatedBlock();
    if (source) link->ClearCreatedTarget();
    m_changes.SetTotal(0);
    if (!source) ClearChanges();
    if (needsDB) {
      if (link->IsCreatedTarget()) link->SaveTargetSet(FALSE);
      link->ActivateTargetSet();
      // The generated blocks are read afresh from the project.
      AUTOSReloadObjectSet(link->GetTargetSet(), 0);
      link->SaveTargetSet(FALSE);
      if (link->GenerateInstanceDB(m_compiler.get(), TRUE, createdDB ? FALSE : TRUE, 8) &&
          link->GetFormatVersion() > 2 && DocApp().diagnosticInfo)
        WriteDiagnosticStructures(alarms);
    }
    UpdateTitle();
    // The block's reference data follow the saved block; without the
    // setting the block keeps none.
    if (link->GetFormatVersion() > 2 && link->GetOfflineContainer() && link->GetBlockObject()) {
      CXRefStore store;
      store.Collect(*m_block, m_compiler.get(), link->GetOfflineContainer(), link->GetBlockObject(),
                    link->GetNumber(), DocApp().xrefInfo);
      store.Unlock();
    }
    // The other uses of the operands follow the references just written.
    if (m_block->HasLocalReferences()) m_block->UpdateLocalReferences(this);
    saved = TRUE;
  }

  UpdateAllViewsAndObservers(nullptr, kHintAll, nullptr);
  SetIdleText(CountsText(kPrefixSaved, settings.warningLevel, *m_messages));
  return saved;
}

BOOL CTqDoc::OnCompileSource() {
  if (DocApp().setErrorTitle) DocApp().setErrorTitle(kCmdCompileSource);
  if (HAUTTRACE trace = AUTGetActiveTraceBuffer()) AUTResetTraceBuffer(trace);
  std::lock_guard lock(ModelLock());
  CBlockLink* link = m_link.get();
  if (!link) return FALSE;
  const bool source = link->IsSource() != FALSE;
  // The compile writes the FB's interface as well: it counts as changed
  // while the FB is made, and the source's own count comes back after.
  struct CCompiling {
    CTqDoc& doc;
    bool source;
    int interfaceChanges;
    ~CCompiling() {
      if (source) doc.m_changes.Set(kChangeInterface, interfaceChanges);
      doc.m_busySaving = FALSE;
    }
  } compiling{*this, source, m_changes.Get(kChangeInterface)};
  m_busySaving = TRUE;
  if (source) {
    m_changes.Set(kChangeInterface, 1);
    // The compile reads the project as it stands.
    link->CloseSourceWorkingSet();
  }
  const BOOL saved = SaveBlock();
  if (!saved) {
    link->ActivateWorkingSet();
    // The FBs and DBs of the set as the project holds them.
    AUTOSReloadObjectSet(link->GetWorkingSet(), 0);
  } else if (source) {
    // The FB and the instance data block made for it stay.
    link->SaveTargetSet(TRUE);
  }
  link->CommitTarget(FALSE);
  UpdateTitle();
  return saved;
}

BOOL CTqDoc::GenerateSource() {
  CIdleOff idle(*this);
  m_messages->SetMode(4);
  ShowMessageBar();
  PumpMessages();
  // The whole text first: a section that cannot be written leaves the
  // source as it was.
  std::string text;
  if (!m_link || !m_block->WriteSourceFileForm(text, DocApp().sourceForm) || !m_link->StoreSourceText(text)) {
    CTqError error(kMsgSourceNotWritten, 0, 3);
    return FALSE;
  }
  // "Quelle erzeugt:" and the source's name.
  SetIdleText(Resource(kIdleSourceWritten) + " " + m_link->GetSourceName());
  return TRUE;
}

BOOL CTqDoc::OnSaveDocument(const std::string&) {
  std::lock_guard lock(ModelLock());
  m_busySaving = TRUE;
  if (HAUTTRACE trace = AUTGetActiveTraceBuffer()) AUTResetTraceBuffer(trace);
  BOOL result = TRUE;
  if (m_usable) result = IsSource() ? GenerateSource() : Save();
  if (m_link) {
    if (result) {
      result = m_link->Save();
      if (result && m_extendedInterfaceMode && m_interfaceEditor && !IsSource()) {
        m_link->InstantiateAAOperands(m_link->GetOfflineFB(), m_link->GetOfflineInstanceDB(FALSE));
        result = m_link->Save();
      }
    }
    if (!result) {
      m_link->ActivateWorkingSet();
      // The FBs and DBs of the set as the project holds them.
      AUTOSReloadObjectSet(m_link->GetWorkingSet(), 0);
    }
  }
  m_busySaving = FALSE;
  return result;
}

BOOL CTqDoc::DoSave(const std::string& path, BOOL) {
  if (HAUTTRACE trace = AUTGetActiveTraceBuffer()) AUTResetTraceBuffer(trace);
  if (!FinishViewEdits(true)) return FALSE;
  if (!OnSaveDocument(path)) return FALSE;
  ClearChanges();
  m_onlineMatchesOffline = TRUE;
  return TRUE;
}

BOOL CTqDoc::SaveModified() {
  if ((m_link && m_link->IsReadOnly()) || GetChangeMask() == 0) return TRUE;
  if (!m_idle) return FALSE;
  if (HAUTTRACE trace = AUTGetActiveTraceBuffer()) AUTResetTraceBuffer(trace);
  std::string text = Resource(IsSource() ? kTextSource : kTextBlock) + " ";
  char name[256] = {};
  HAUTOBJ object = m_link ? m_link->GetOpenedObject() : nullptr;
  if (object && AUTGetName(object, name, sizeof name) == AUT_OK) text += std::string(name) + " ";
  CTqError question;
  switch (question.Log(kMsgSaveModified, kTitleClose, text, "", 3)) {
    case kAnswerCancel:
      return FALSE;
    case kAnswerYes:
      if (m_link && !m_link->GetOfflineFB()) m_pathName.clear();
      // A block that lives only in the controller is saved under a name.
      if (m_link && m_link->IsOnlineOnly()) return SaveAsFromSave();
      if (DoSave({}, TRUE)) {
        m_pathName.clear();
        return TRUE;
      }
      return FALSE;
    case kAnswerNo:
    default:
      return TRUE;
  }
}

// ---- closing -----------------------------------------------------------------------------

void CTqDoc::CloseDocument() { OnCloseDocument(); }

void CTqDoc::OnCloseDocument() {
  if (HAUTTRACE trace = AUTGetActiveTraceBuffer()) AUTResetTraceBuffer(trace);
  if (!m_automationInstance) {
    // The closed block goes to the recently opened objects.
    if (CBlockLink* link = GetLink();
        link && !link->IsCreatedBlock() && !link->IsCreatedSource() && !m_outOfRecentObjects)
      if (auto& closed = DocApp().documentClosed) closed(*link);
    if (m_cpuLink && m_cpuLink->IsRunning()) m_cpuLink->Stop();
    std::lock_guard lock(ModelLock());
    m_status.displayOn = FALSE;
    DetachStatusReceiver();
    m_check.RequestCancel();
  }
  const bool lastOfHost = DocApp().hostControlled && DocApp().documentLocks == 1 && !m_automationInstance;
  // A closed document is no longer the model's current one (the next
  // block window activated makes its own current).
  if (GetActiveModelDoc() == this) SetActiveModelDoc(nullptr);
  FrameworkClose();
  if (lastOfHost)
    if (auto& close = DocApp().closeMainWindow) close();
}
