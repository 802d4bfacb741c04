#include "front/compile_session.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "front/message_numbers.h"
#include "front/tq_error.h"
#include "host/blkcomp/blkcomp.h"

namespace {

void Report(LONG number) { CTqError(number, 0, 3); }

}  // namespace

// ---- records ---------------------------------------------------------------

CCompileRecords::~CCompileRecords() { FreeAll(); }

void* CCompileRecords::Alloc(size_t count, size_t size) {
  void* p = calloc(count, size);
  if (p) m_blocks.push_back(p);
  return p;
}

gc_chart_node* CCompileRecords::NewNodes(size_t count) {
  return static_cast<gc_chart_node*>(Alloc(count ? count : 1, sizeof(gc_chart_node)));
}
gc_action_entry* CCompileRecords::NewActions(size_t rows) {
  return static_cast<gc_action_entry*>(Alloc(rows + 1, sizeof(gc_action_entry)));
}
gc_statement* CCompileRecords::NewStatements(size_t records) {
  return static_cast<gc_statement*>(Alloc(records ? records : 1, sizeof(gc_statement)));
}
gc_perm_op* CCompileRecords::NewPermOp() { return static_cast<gc_perm_op*>(Alloc(1, sizeof(gc_perm_op))); }

const char* CCompileRecords::CopyText(const std::string& text) {
  if (text.empty()) return nullptr;
  char* p = static_cast<char*>(Alloc(text.size() + 1, 1));
  if (p) memcpy(p, text.data(), text.size());
  return p;
}

void CCompileRecords::FreeAll() {
  for (void* p : m_blocks) free(p);
  m_blocks.clear();
  chainCount = 0;
  nodeCount = 0;
}

void CCompileRecords::Put(char* field, size_t size, const std::string& text) {
  if (!size) return;
  size_t n = std::min(text.size(), size - 1);
  memcpy(field, text.data(), n);
  field[n] = '\0';
}

// ---- helpers ----------------------------------------------------------------

namespace tk::online {

int32_t NodeKindOf(int modelType) {
  // step, transition, sim begin/end, alt begin/end, jump, jump target, chain end
  static constexpr int32_t kKinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  return modelType >= 0 && modelType <= 8 ? kKinds[modelType] : 99;
}

bool IsExtendedActionEvent(const std::string& event) {
  std::string t = event;
  auto trim = [&t] {
    t.erase(0, t.find_first_not_of(' ') == std::string::npos ? t.size() : t.find_first_not_of(' '));
  };
  trim();
  for (char& c : t) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  if (t.size() > 2 && (t[1] == '0' || t[1] == '1')) {
    t.erase(0, 2);
    trim();
  }
  return t.size() >= 2 && (t[0] == 'T' || t[0] == 'C');
}

bool HasAssignment(const std::string& operand) {
  bool quoted = false;
  for (char c : operand) {
    if (c == '"')
      quoted = !quoted;
    else if (c == '=' && !quoted)
      return true;
  }
  return false;
}

gc_statement* CallStatements(CCompileRecords& records, const std::string& call,
                             const std::vector<std::string>& parameters) {
  gc_statement* list = records.NewStatements(parameters.size() + 2);
  if (!list) {
    Report(GC_E_MEMORY);
    records.status = 2;
    return nullptr;
  }
  CCompileRecords::Put(list[0].operation, "CALL");
  CCompileRecords::Put(list[0].operand, call);
  for (size_t i = 0; i < parameters.size(); ++i) {
    CCompileRecords::Put(list[i + 1].operation, "PARAM");
    CCompileRecords::Put(list[i + 1].operand, parameters[i]);
  }
  return list;
}

std::string NormaliseCoilKind(const std::string& kind) {
  std::string t;
  for (char c : kind)
    if (c != ' ' && c != '\t') t += static_cast<char>(toupper(static_cast<unsigned char>(c)));
  if (t.empty() || t == "=") return "=";
  if (t == "S" || t == "R") return t;
  return "?";
}

gc_statement* TwoElementStatements(CCompileRecords& records, const std::string& coilKind,
                                   const std::string& operand) {
  const std::string a(1, records.andLetter);
  const std::string opd = operand.empty() ? "NO_OP" : operand;
  const bool lowMem =
      records.settings && (records.settings->ssbLevel == 265 || records.settings->ssbLevel == 266);
  std::vector<std::pair<std::string, std::string>> rows;
  if (lowMem)
    rows = {{a, "NIL"}, {coilKind, opd}};
  else
    rows = {{a, "NIL"}, {"=", "CRIT[0]"}, {"NOP", "1"}, {a, "CRIT[0]"}, {"=", "CRIT[1]"}, {coilKind, opd}};
  gc_statement* list = records.NewStatements(rows.size() + 1);
  if (!list) {
    Report(GC_E_MEMORY);
    records.status = 2;
    return nullptr;
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    CCompileRecords::Put(list[i].operation, rows[i].first);
    CCompileRecords::Put(list[i].operand, rows[i].second);
  }
  return list;
}

}  // namespace tk::online

int32_t ChartChangeBits(const CChartChanges& c, const CCompilerSettings* settings, bool newBlock,
                        bool containerMarked) {
  int32_t bits = 0;
  if (c.comments) bits |= 1;
  if (c.actions) bits |= 2;
  if (c.structure || !settings) bits |= 4;
  if (c.settingsPage) bits |= 8;
  if (c.interfaceChanged) bits |= 16;
  if (newBlock) bits |= 32 | 64;
  const int32_t conditionBit = settings && settings->critAvail ? 4 : 2;
  if (c.conditions) bits |= conditionBit;
  if (c.recompiled && containerMarked) bits |= conditionBit;
  return bits;
}

// ---- session ------------------------------------------------------------------

void CCompileSession::InitHeads() {
  m_headStep = gc_chart_node{};
  m_headTransition = gc_chart_node{};
  memset(m_headActions, 0, sizeof m_headActions);
  memset(m_headCondition, 0, sizeof m_headCondition);
  m_headStep.kind = GC_NODE_STEP;
  CCompileRecords::Put(m_headStep.name, "TqS_0");
  m_headStep.down = &m_headTransition;
  m_headStep.actions = m_headActions;
  m_headTransition.kind = GC_NODE_TRANSITION;
  CCompileRecords::Put(m_headTransition.name, "TqT_0");
  m_headTransition.up = &m_headStep;
  m_headTransition.condition = m_headCondition;
}

bool CCompileSession::FillOpenRecord(gc_open_record& r, std::string& linkList, bool forOpen) {
  const CCompilerSettings* settings = m_env.GetSettings();
  if (forOpen) {
    if (!m_env.HasBlockLink()) {
      Report(kMsgNoBlockLink);
      return false;
    }
  }
  if (!settings) {
    Report(kMsgNoCompilerSettings);
    return false;
  }
  r = gc_open_record{};
  r.program = m_env.GetProgramObject();
  r.container = m_env.GetContainer();
  r.block = m_env.GetBlockObject();
  r.interface_editor = m_env.GetInterfaceObject();
  r.fb_interface = settings->fbInterface;
  char mnemonic = m_env.GetMnemonic();
  if (mnemonic != 'S' && mnemonic != 'I') {
    Report(kMsgMnemonicUnknown);
    mnemonic = 'S';
  }
  r.mnemonic_set = mnemonic;
  m_andLetter = mnemonic == 'I' ? 'A' : 'U';
  r.chart_source_version = m_version;
  r.editor_window = m_env.GetMainWindow();
  linkList = m_env.GetLinkList();
  r.declaration_text = linkList.empty() ? nullptr : linkList.c_str();
  r.input_presence = m_env.GetInputPresenceMask();
  r.output_presence = m_env.GetOutputPresenceMask();
  r.switch_defaults = m_env.GetSwitchDefaults();
  r.read_only = m_env.IsReadOnlyOrOnline() ? 1 : 0;
  r.source_or_unsaved = m_env.IsFromSource() || m_env.IsUnsaved() ? 1 : 0;
  r.unsaved_flag1 = m_env.IsNewBlock() ? 1 : 0;
  r.unsaved_flag2 = m_env.IsNewDocument() ? 1 : 0;
  r.link_flag = m_env.GetLinkFlag();
  return true;
}

CCompileSession::CCompileSession(ICompileSessionEnv& env, int32_t chartSourceVersion, bool& opened)
    : m_env(env), m_version(chartSourceVersion) {
  opened = false;
  InitHeads();
  if (gc_lim_get_release() != GC_RELEASE) Report(kMsgCompilerRelease);
  gc_open_record record{};
  std::string linkList;
  if (!FillOpenRecord(record, linkList, true)) return;
  gc_open_result result{};
  int32_t rc = gc_com_open(&record, &result);
  if (rc != 0 || result.reason != 0) {
    Report(result.reason != 0 ? result.reason : rc);
    Report(GC_E_NO_INSTANCE);
    return;
  }
  m_handle = result.handle;
  m_hostSession = result.session;
  m_context = result.context;
  m_notOpen = false;
  // The library attached the block to the host session while opening.
  m_blockObject = record.block;
  opened = true;
}

CCompileSession::~CCompileSession() { Close(); }

void CCompileSession::Close() {
  if (!m_notOpen) {
    if (gc_com_close(m_handle) != 0) Report(GC_E_NO_TABLE);
  }
  m_notOpen = true;
  m_handle = -1;
  m_blockObject = nullptr;
  m_hostSession = nullptr;
  m_context = nullptr;
}

int32_t CCompileSession::Compile(ICompileRecordSource& source, int32_t generate, int32_t firstCompile) {
  if (m_notOpen) return GC_E_NO_INSTANCE;
  if (!source.HasChain()) return 5;
  m_status = 0;
  if (m_blockObject && blkcomp_CloseBlock(m_blockObject) != 0) m_status = 2;
  m_blockObject = nullptr;
  HAUTOBJ block = m_env.GetBlockObject();
  if (block) {
    if (blkcomp_OpenBlock(block, m_hostSession, 0) != 0)
      m_status = 2;
    else
      m_blockObject = block;
  }
  m_extended = false;

  CCompileRecords records;
  records.andLetter = m_andLetter;
  records.settings = m_env.GetSettings();
  const CCompilerSettings* app = m_env.GetApplicationSettings();
  gc_chart_record chart{};
  chart.program = m_env.GetProgramObject();
  chart.container = m_env.GetContainer();
  chart.block = block;
  chart.instance_db = m_env.GetInstanceDB(generate != 0);
  chart.renew_all_stamps = m_env.GetRenewFlag() ? 1 : 0;
  chart.change_bits = m_env.GetChangeBits();
  chart.title_addition = m_env.IsFromSource() ? records.CopyText(m_env.GetParentPath()) : nullptr;
  chart.comment = records.CopyText(m_env.GetBlockComment());
  m_headTransition.down = nullptr;
  source.BuildNodeNetwork(records, m_headTransition);
  chart.root = &m_headStep;
  chart.permanent_before = source.BuildPermOps(records, 'P');
  chart.permanent_after = source.BuildPermOps(records, 'Q');
  chart.interlock_alarm_text = app ? records.CopyText(app->interlockAlarmText) : nullptr;
  chart.supervision_alarm_text = app ? records.CopyText(app->supervisionAlarmText) : nullptr;
  chart.interlock_alarm_switch = app ? app->createInterlockAlarm : 0;
  chart.supervision_alarm_switch = app ? app->createSupervisionAlarm : 0;
  chart.first_compile = firstCompile ? 1 : 0;
  chart.diagnostic_structures = m_env.DiagnosticStructures() ? 1 : 0;
  m_extended = records.extendedActions;
  if (records.status) m_status = records.status;

  if (ApplyCompilerOptions(m_handle, records.settings, m_env.IsSecondProductMode()) != 0 && !records.settings)
    m_status = 2;
  gc_opt_set_v5_action_flag(m_handle, m_extended ? 1 : 0);
  if (m_blockObject) {
    if (blkcomp_CloseBlock(m_blockObject) != 0) m_status = 2;
    m_blockObject = nullptr;
  }
  chart.status = m_status;
  m_status = gc_com_compile_code(m_handle, &chart, generate);
  // The library attached the block for the compile and keeps it attached.
  m_blockObject = block;
  m_headTransition.down = nullptr;
  records.FreeAll();
  return m_status;
}

int32_t CCompileSession::CompileData(int32_t dbNumber, int32_t mode) {
  if (m_notOpen) return GC_E_NO_INSTANCE;
  return gc_com_compile_data(m_handle, m_env.GetFBNumber(), dbNumber, 0, 0, mode);
}

void CCompileSession::UpdateCompileInfo() {
  gc_open_record record{};
  std::string linkList;
  if (!FillOpenRecord(record, linkList, false)) return;
  gc_open_result result{};
  result.session = m_hostSession;
  result.context = m_context;
  result.handle = m_handle;
  int32_t rc = gc_update_compile_info(&record, &result);
  if (rc != 0 || result.reason != 0) {
    m_handle = -1;
    m_hostSession = nullptr;
    m_context = nullptr;
    m_status = 2;
    m_notOpen = true;
    return;
  }
  m_handle = result.handle;
  m_hostSession = result.session;
  m_context = result.context;
  // The library attached the block of the record afresh.
  m_blockObject = record.block;
}

int32_t CCompileSession::ApplyCompilerOptions(int32_t handle, const CCompilerSettings* s,
                                              bool secondProductMode) {
  if (!s) {
    Report(kMsgNoCompilerSettings);
    return kMsgNoCompilerSettings;
  }
  struct Option {
    int32_t (*set)(int32_t, int32_t);
    int32_t value;
    int32_t error;
  };
  const Option options[] = {
      {gc_opt_set_warning_level, s->warningLevel, kMsgWarningLevelRefused},
      {gc_opt_set_fb_interface, s->fbInterface, kMsgFbInterfaceRefused},
      {gc_opt_set_ssb_level, s->ssbLevel, kMsgSsbLevelRefused},
      {gc_opt_set_crit_avail, s->critAvail, kMsgCritAvailRefused},
      {gc_opt_set_sskip_on, s->stepSkipOn, kMsgStepSkipRefused},
      {gc_opt_set_ack_req, s->ackRequired, kMsgAckRequiredRefused},
      {gc_opt_set_as_message_use, s->messageUse, kMsgMessageUseRefused},
      {gc_opt_set_target_machine, s->targetMachine, kMsgTargetMachineRefused},
      {gc_opt_set_runtime_block, s->runtimeBlock, kMsgNoCompilerSettings},
      {gc_opt_set_sync_avail, s->syncAvail, kMsgNoCompilerSettings},
      {gc_opt_set_perm_il_man, s->permInterlockManual, kMsgNoCompilerSettings},
      {gc_opt_set_swm_lock_flag, s->modeSwitchLock, kMsgNoCompilerSettings},
      {gc_opt_set_condition_editor, s->conditionEditor, kMsgConditionEditorRefused},
      {gc_opt_set_plc_open_flag, secondProductMode ? 1 : 0, kMsgNoCompilerSettings},
      {gc_opt_set_save_switching, s->saveSwitching, kMsgNoCompilerSettings},
  };
  for (const Option& o : options) {
    if (o.set(handle, o.value) != 1) {
      Report(o.error);
      return o.error;
    }
  }
  return 0;
}
