// The recompiler: rebuilds the chart model of a sequencer block from the
// compiled block in the host project (code section, interface declaration,
// network texts, a few block attributes), read through the block library.
//
// A compiled block is outside input. Every count, index, offset and length
// read from it is checked before it is used; a block that does not hold what
// the compiler writes ends the recompile with a failure result and leaves the
// block model as it was: what the block held is set aside while the chart is
// rebuilt in it, and comes back unless the recompile succeeded (results 0
// and 1).
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "front/message_numbers.h"
#include "host/blkcomp/blkcomp.h"
#include "platform/base/types.h"

class CBlock;
class CModelDoc;
class CNode;
class CStep;
class CTransition;
class CCompilerSettings;

// Results of CVK2Recompiler::Recompile.
enum : DWORD {
  kRecoDone = 0,
  kRecoDoneWithMessages = 1,
  kRecoOutOfMemory = kMsgOutOfMemory,
  kRecoTimeStamp = kMsgStampUnreadable,
  kRecoNotCompiledChart = kMsgRecoNotCompiledChart,
  kRecoOpenBlock = kMsgRecoOpenBlock,
  kRecoDamaged = kMsgRecoDamaged,
  kRecoSession = kMsgRecoSession,
  kRecoShortInterface = kMsgNotOpened,
  kRecoCancelled = 0xF0000000u,
  kRecoNoChart = 0xF1000000u,
  kRecoReleaseTooHigh = 0xF3000000u,
};

// Recompile message numbers (the cancel entry and the errors the document
// reports besides them).
enum : WORD {
  kRecoMsgAlarmClasses = kMsgRecoAlarmClasses,
  kRecoMsgInterfaceStamps = kMsgRecoInterfaceStamps,
  kRecoMsgBinaryInterface = kMsgRecoBinaryInterface,
  kRecoMsgInterfaceText = kMsgRecoInterfaceText,
  kRecoMsgInitialSteps = kMsgRecoInitialSteps,
  kRecoMsgSettings = kMsgRecoSettings,
  kRecoMsgNames = kMsgRecoNames,
  kRecoMsgBlockComment = kMsgRecoBlockComment,
  kRecoMsgStepComments = kMsgRecoStepComments,
  kRecoMsgActions = kMsgRecoActions,
  kRecoMsgNetwork = kMsgRecoNetwork,
  kRecoMsgCodeStamps = kMsgRecoCodeStamps,
  kRecoMsgCancelled = kMsgCancelled,
  kRecoErrRelease = kMsgReleaseTooHigh,
  kRecoErrUnresolvedUdt = kMsgRecoUnresolvedUdt,
  kRecoErrMissingUdt = kMsgRecoMissingUdt,
};

// Location kinds of a recompile message.
enum : WORD {
  kRecoLocNone = 0,
  kRecoLocPermanent = 1,
  kRecoLocTransition = 2,
  kRecoLocInterlock = 3,
  kRecoLocSupervision = 4,
};

// One entry of the recompile message list, as NextRecompileMessage hands
// it out.
struct RecoMessage {
  WORD number = 0;
  DWORD reserved = 0;   // always 0
  LONG value = -1;      // -1, or the diagnostic code of the failing phase
  WORD locationKind = kRecoLocNone;
  WORD locationNumber = 0;
  DWORD numberKind = 0;  // 1: a step/transition number or element number; 0: a running index
};

// The process-wide recompile message list (one recompile at a time).
// mode 1: the first entry; 2: the one after the entry returned last (1 when
// the cursor was lost); 3: the cancel entry. 0 when an entry was returned,
// 0xF0000000 when there is none (or for another mode).
DWORD NextRecompileMessage(int mode, RecoMessage* out);
void FreeRecompileMessages();
// Appends an entry and sets the process-wide result to 1.
void AddRecompileMessage(LONG value, WORD number, WORD locationKind, WORD locationNumber, DWORD numberKind);

// What the recompiler asks of its document, the document's block link and
// the application. The document implements it and hands it to Recompile.
class IRecompileEnv {
 public:
  virtual ~IRecompileEnv() = default;
  // The block link.
  virtual HAUTOBJ GetBlockObject() = 0;   // online block when the document is online
  virtual HAUTOBJ GetContainer() = 0;
  virtual HAUTOBJ GetSessionProgram() = 0;  // the project word passed to OpenSession
  virtual bool IsOnline() = 0;              // the document shows the online block
  virtual bool IsReadOnly() = 0;
  virtual int GetVersionWord() = 0;
  virtual bool GetSymbolReload() = 0;
  virtual void SetRebuiltWithoutSymbols(bool flag) = 0;
  // The offline instance data block; the project is searched when asked.
  virtual HAUTOBJ GetOfflineInstanceDB(bool search) = 0;
  // The application.
  virtual char GetMnemonic() = 0;  // 'I' international, else German
  virtual HAUTTRACE GetTraceBuffer() = 0;
  virtual std::string GetHostVersionText() = 0;
  // Progress of the status bar (touched only while its display is active)
  // and the cancel key.
  virtual void SetProgressRange(int low, int high) = 0;
  virtual void SetProgressStep(int step) = 0;
  virtual void StepProgress() = 0;
  virtual bool PollEscapeKey() = 0;
  // The document's change counters.
  virtual void AddStructureChanges(int count) = 0;
  virtual void AddActionChanges(int count) = 0;
  virtual void AddRecompiledChanges(int count) = 0;
  virtual bool HasRecompiledChanges() = 0;
  virtual void AddPermanentListChanges(int count) = 0;
  virtual void AddInterfaceChanges(int count) = 0;
  // The block's alarm message classes at the host message server; 0 when
  // they cannot be registered (loaded).
  virtual int RegisterAlarmMessages() = 0;
  virtual int LoadAlarmTexts(bool interlock, bool supervision) = 0;
  // Looks up a message class of the instance data block at the message
  // server: its number (0 or more), negative when not found.
  virtual LONG GetMessageClassNumber(HAUTOBJ instanceDb, const std::string& className) = 0;
};

// Thrown by a poll of the cancel key that finds it down; the driver ends
// the recompile as cancelled.
class CRecompileCancel : public std::runtime_error {
 public:
  CRecompileCancel() : std::runtime_error("user interrupt") {}
};

// What one recompile hands to every phase: the host objects and the block
// information (word 3 and 5 are checked, 6: the interface text exists,
// 7: the network texts and the title record exist; 1-based as named).
struct RecoBlockContext {
  bool blockOpened = false;
  HAUTOBJ block = nullptr;
  HAUTOBJ container = nullptr;
  HBCSESSION session = nullptr;
  HBCDECL declarations = nullptr;
  uint32_t info[10] = {};
  uint32_t Word(int n) const { return n >= 1 && n <= 10 ? info[n - 1] : 0; }
  void SetWord(int n, uint32_t v) {
    if (n >= 1 && n <= 10) info[n - 1] = v;
  }
};

// One topology table of the static area: its bytes (entry count = size).
using RecoByteTable = std::vector<uint8_t>;

// Counts and topology tables of the compiled block.
struct RecoTables {
  bool interfaceFromBinary = false;
  WORD parameterCount = 0;  // replaced by the first generated static number when above 0
  BYTE tCount = 0, sCount = 0, sqCount = 0, lockCount = 0, supCount = 0;
  WORD preCount = 0, postCount = 0;  // 0 below release 30
  // Transition-indexed: SINI, LSTT, ATAJ, ATAB, PSTT, NSTT; step-indexed:
  // ASSJ, ASSB, PTTS, NTTS.
  RecoByteTable sini, lstt, ataj, atab, pstt, nstt, assj, assb, ptts, ntts;
};

// The interface of the rebuilt block as the clean-up makes it: the
// declaration text, the presence masks of the standard parameters, the
// switch defaults and the component names of unresolved user-defined
// types. The driver hands it to the block.
struct RecoInterfaceResult {
  bool built = false;  // a declaration list was read and serialised or tried
  std::string linkList;
  bool presenceMasksSet = false;
  uint32_t inputPresence = 0;
  uint32_t outputPresence = 0;
  uint32_t switchDefaults = 0;
  std::vector<std::string> componentNames;  // in collection order
};

class CVK2Recompiler;

// The state of one recompile that the phases share.
struct CRecompileRun {
  CVK2Recompiler& reco;
  IRecompileEnv& env;
  CModelDoc* doc;
  CBlock& block;  // the block being rebuilt; objects that keep a block are made for it
  CCompilerSettings& settings;
  RecoBlockContext ctx;
  HBCCONTEXT hostContext = nullptr;
  RecoTables tables;
  BOOL operandDisplay = FALSE;
  RecoInterfaceResult interfaceResult;

  // Step and transition nodes by table index (1-based; entry 0 is empty).
  CStep* StepAt(int index) const;
  CTransition* TransitionAt(int index) const;
  // Polls the cancel key; throws CRecompileCancel when it is down.
  void PollCancel();
};

// The code phases as the driver runs them (recompile_phases.h gives the
// built ones); a test may hand its own.
class IRecompilePhases {
 public:
  virtual ~IRecompilePhases() = default;
  virtual DWORD RebuildStepActions(CRecompileRun& run) = 0;
  virtual void RebuildConditions(CRecompileRun& run) = 0;
  virtual DWORD RebuildPermanentInstructions(CRecompileRun& run) = 0;
  virtual void BuildInterfaceText(CRecompileRun& run) = 0;
};
// The built code phases (one process-wide object without state).
IRecompilePhases& BuiltRecompilePhases();

class CVK2Recompiler {
 public:
  explicit CVK2Recompiler(CModelDoc* doc);
  virtual ~CVK2Recompiler();
  CVK2Recompiler(const CVK2Recompiler&) = delete;
  CVK2Recompiler& operator=(const CVK2Recompiler&) = delete;

  // Rebuilds the block's chart from the compiled block that the environment
  // names. On 0 and 1 the block holds the rebuilt chart; on every other
  // result it is as it was.
  DWORD Recompile(CBlock* block, IRecompileEnv* env, BOOL operandDisplay);
  // The code phases that Recompile runs (the built ones by default).
  void SetPhases(IRecompilePhases& phases) { m_phases = &phases; }
  // The interface of the last recompile that read one.
  const RecoInterfaceResult& GetInterfaceResult() const { return m_interface; }

  // Fields the phases read and fill (see CRecompileRun).
  CModelDoc* m_doc;
  CCompilerSettings* m_settings = nullptr;
  DWORD m_release = 0;
  DWORD m_transitionCount = 0;
  DWORD m_interlockCount = 0;
  DWORD m_userStaticCount = 0;
  DWORD m_firstGeneratedStatic = 0;
  DWORD m_inputSet = 0;
  DWORD m_outputSet = 0;
  DWORD m_switchDefaults = 0;
  bool m_namedRecords = false;
  bool m_reducedRecords = false;
  bool m_newSettingsForm = false;
  float m_hostVersion = 0;
  DWORD m_hostWarning = 0;
  // Index = table index; entry 0 empty. Valid during a recompile.
  std::vector<CStep*> m_stepNodes;
  std::vector<CTransition*> m_transitionNodes;
  DWORD m_symbolLoads = 3;
  DWORD m_lastSymbolLoad = 0;

 private:
  DWORD Run(CRecompileRun& run, CBlock* block);
  IRecompilePhases* m_phases;
  RecoInterfaceResult m_interface;
};

class CVK2RecompilerV2 : public CVK2Recompiler {
 public:
  using CVK2Recompiler::CVK2Recompiler;
};

class CVK2RecompilerV3 : public CVK2Recompiler {
 public:
  using CVK2Recompiler::CVK2Recompiler;
};
