// The block source import: the callback object through which the outside
// block source parser (host/srcparse) builds a block from its source text.
// The callbacks create steps, transitions, actions, calls, conditions and
// permanent operations, collect each transition's source and target steps,
// set the block's compile settings, and at the end of the block link every
// node into chains. Whatever goes wrong is recorded in the block's import
// messages; a failed import leaves nothing it created behind.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "front/compiler_settings.h"
#include "host/srcparse/srcparse.h"

class CActItem;
class CBlock;
class CImportMessages;
class CModelDoc;
class CNode;
class CStep;
class CTransition;

// The import was cancelled by the user (Escape); the document reports it as
// message 7602. Thrown by CBlock::ImportSource after the parser returned.
class CImportCancelled : public std::runtime_error {
 public:
  CImportCancelled() : std::runtime_error("user interrupt") {}
};

// The states of the callback object: what construct is open.
enum CSourceImportState : int {
  kImportBlock = 0,
  kImportStep = 1,
  kImportTransition = 2,
  kImportSupervision = 3,
  kImportInterlock = 4,
  kImportAction = 5,
  kImportFrom = 6,
  kImportTo = 7,
  kImportCondition = 8,
  kImportSettings = 9,
  kImportPermCall = 10,
  kImportPermCondition = 11,
  kImportInterface = 12,
  kImportLinkList = 13,
  kImportLanguage = 14,
};

class CTqAsciiInput : public tk::com::ComObject<ITqAsciiInput> {
 public:
  // Fills `block`; `parser` answers the current line and the progress (may
  // be null: messages then carry line 0). `programForm`: the source form of
  // the editor setting is the program form (kept source steps become jumps,
  // empty transition names are made up).
  CTqAsciiInput(CBlock* block, ITqSourceParser* parser, bool programForm);
  ~CTqAsciiInput() override;

  HRESULT EndBlock() override;
  HRESULT Abort() override;
  HRESULT CreateJumps() override;
  HRESULT SetBlockComment(BSTR text) override;
  HRESULT SetBlockNumber(BSTR text) override;
  HRESULT SetBlockName(BSTR text) override;
  HRESULT BeginPermCondition() override;
  HRESULT EndPermCondition(SHORT atBegin) override;
  HRESULT SetPermConditionOperand(BSTR text) override;
  HRESULT SetPermConditionTarget(BSTR text) override;
  HRESULT BeginPermCall() override;
  HRESULT EndPermCall(SHORT atBegin) override;
  HRESULT BeginStep(SHORT initial) override;
  HRESULT SetDeleted() override;
  HRESULT SetStepName(BSTR text) override;
  HRESULT SetStepNumber(BSTR text) override;
  HRESULT SetStepComment(BSTR text) override;
  HRESULT EndStep() override;
  HRESULT BeginSupervision() override;
  HRESULT EndSupervision() override;
  HRESULT BeginInterlock() override;
  HRESULT EndInterlock() override;
  HRESULT BeginAction(BSTR firstOperand) override;
  HRESULT SetActionOperand2(BSTR text) override;
  HRESULT EndAction() override;
  HRESULT EndCallAction() override;
  HRESULT AddToken(BSTR text) override;
  HRESULT AddTokenFirst(BSTR text) override;
  HRESULT AppendToFirstToken(BSTR text) override;
  HRESULT AddTokenFirstRaw(BSTR text) override;
  HRESULT AddTokenLast(BSTR text) override;
  HRESULT BeginTransition() override;
  HRESULT SetTransitionDeleted() override;
  HRESULT SetTransitionName(BSTR text) override;
  HRESULT SetTransitionNumber(BSTR text) override;
  HRESULT BeginFrom() override;
  HRESULT EndFrom() override;
  HRESULT BeginTo() override;
  HRESULT EndTo() override;
  HRESULT BeginCondition() override;
  HRESULT EndCondition() override;
  HRESULT EndTransition() override;
  HRESULT AddFromToItem(BSTR text) override;
  HRESULT AddConditionText(BSTR text, SHORT quoted) override;
  HRESULT BeginSettings() override;
  HRESULT SetSettingsVersion(BSTR text) override;
  HRESULT SetWarningLevel(BSTR text) override;
  HRESULT SetFBInterface(BSTR text) override;
  HRESULT SetDataLayout(BSTR text) override;
  HRESULT SetAckMode(BSTR text) override;
  HRESULT SetTargetMachine(BSTR text) override;
  HRESULT SetTargetNumber(BSTR text) override;
  HRESULT SetCritAvail(BSTR text) override;
  HRESULT SetSSkipOn(BSTR text) override;
  HRESULT SetAckReq(BSTR text) override;
  HRESULT SetSyncAvail(BSTR text) override;
  HRESULT SetPermILMan(BSTR text) override;
  HRESULT SetSWMLocked(BSTR text) override;
  HRESULT SetInitVarStat(BSTR text) override;
  HRESULT EndSettings() override;
  HRESULT BeginUserInterface(BSTR text) override;
  HRESULT EndUserInterface(BSTR text) override;
  HRESULT AddLinkListText(BSTR text) override;
  HRESULT EndLinkList() override;
  HRESULT Progress() override;
  HRESULT BeginSimpleAction() override;
  HRESULT SetActionText(BSTR text) override;
  HRESULT Ignore() override;
  HRESULT SetSaveSwitching(BSTR text) override;
  HRESULT AppendUserText(BSTR text) override;
  HRESULT BeginCondLanguage() override;
  HRESULT EndCondLanguage() override;
  HRESULT SetCondLanguage(BSTR text) override;
  HRESULT UnknownOption(BSTR text) override;
  HRESULT UnknownLanguage(BSTR text) override;

  int GetState() const { return m_state; }
  // The user pressed Escape: everything was deleted, the parse unwinds.
  bool WasCancelled() const { return m_cancelled; }
  // EndBlock ran (successfully or not) or the import was aborted: nothing
  // is left to clean up.
  bool IsFinished() const { return m_block == nullptr; }
  // What a callback needed that is not built yet (CNotBuiltError's text);
  // empty when nothing was missing.
  const std::string& NotBuiltText() const { return m_notBuilt; }

 private:
  // The body of every callback: exceptions become failure results.
  template <class F>
  HRESULT Guarded(F&& body);
  CImportMessages& Messages();
  int CurrentLine();
  void Message(int number, int value, int kind);
  void MessageWithLine(int number, const std::string& text);
  HRESULT DoProgress();
  // Number of a step or transition text: "(*$_NUM n" or "n"; 1 when none.
  static int ReadNodeNumber(const std::string& text);
  int FreeNumber(const std::vector<CNode*>& nodes, CNode* self) const;
  int FormatVersion();
  CModelDoc* Doc();
  CStep* CurrentStep() const;
  CTransition* CurrentTransition() const;
  void SettingEntry(const char* keyword, const std::string& value);
  HRESULT Setting(const char* keyword, BSTR text);
  void ApplySettings();
  // Deletes what the import created and gives the block back what it held.
  void DeleteCreated();
  // The import has ended: the block is no longer the callbacks'.
  void Forget();

  CBlock* m_block;
  ITqSourceParser* m_parser;  // not owned; lives for the parse
  bool m_programForm;
  bool m_cancelled = false;
  std::string m_notBuilt;
  int m_state = kImportBlock;
  bool m_headerSeen = false;

  bool m_haveSteps = false, m_haveTransitions = false;
  std::vector<CNode*> m_steps;
  std::vector<CNode*> m_transitions;
  std::vector<CNode*> m_created;
  std::vector<std::pair<CTransition*, CStep*>> m_jumps;
  std::vector<CStep*> m_keptSources;  // program form

  CNode* m_current = nullptr;
  CActItem* m_action = nullptr;
  std::vector<CNode*> m_list;
  bool m_noTarget = false;
  std::vector<std::string> m_tokens;

  std::string m_permHead = " := ";
  std::string m_conditionText;
  std::string m_extraHead;

  int m_settingCount = 0;
  int m_settingsVersion = 5000;
  std::vector<std::pair<std::string, std::string>> m_settingEntries;
  std::string m_interfaceText;
  std::string m_linkListText;
  int m_languageCount = 0;

  // What the block held before: put back when the import fails.
  struct CBefore {
    CCompilerSettings settings;
    std::string comment;
    std::string interfaceSource;
    unsigned long initVarStat = 0;
    int permanentAtBegin = 0;
    int permanentAtEnd = 0;
    size_t chains = 0;
  } m_before;
};
