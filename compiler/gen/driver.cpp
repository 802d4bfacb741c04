/*
 * Runs a compile of a chart into its block and reports the outcome as result bits. CompileCode
 * creates one CompilePass, which analyses the chart, takes over its session and block, prepares
 * the block and then either generates code or only checks. Generated content stays in the open
 * block until Finish stamps and stores it inside one update, which is aborted if errors exist.
 * Errors seldom stop the pass at once: they switch generation off so that the remaining stages can
 * still report. CompileData creates a data block from a short source text, and the stamp functions
 * at the end supply the times written to blocks.
 */
#include "compiler/gen/driver.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "compiler/frame/analyser.h"
#include "compiler/frame/message_numbers.h"
#include "compiler/gen/cond_net.h"
#include "compiler/gen/criteria.h"
#include "compiler/gen/emitter.h"
#include "compiler/gen/fb_interface.h"
#include "compiler/gen/perm_net.h"
#include "compiler/gen/seq_body.h"
#include "compiler/gen/step_act.h"
#include "compiler/gen/title_record.h"
#include "compiler/lang/alarm.h"
#include "compiler/lang/call.h"
#include "compiler/lang/host_libraries.h"
#include "compiler/lang/library_copy.h"
#include "compiler/lang/textlib.h"
#include "host/blkcomp/blkcomp.h"
#include "host/objbase/aut.h"

namespace tk::comp::gen {

namespace {

// Progress messages to the editor window.
constexpr uintptr_t kRange = 1;
constexpr uintptr_t kWidth = 2;
constexpr uintptr_t kAdvance = 3;

// Timestamp attributes of a block.
constexpr int kStampCode = 0x1200014;
constexpr int kStampInterface = 0x1200012;
constexpr int kStampAux = 0x12000DC;
constexpr int kStampAuxInterface = 0x1200078;
constexpr int kStampText = 0x12000DA;
constexpr int kStampTextInterface = 0x1200076;

constexpr int kBlockLanguage = 196;
constexpr int kSectionGenerating = 6;

// Library messages of the driver (location 0 unless given).
constexpr int32_t kNoSession = 20;
constexpr int32_t kNoBlock = 7;
constexpr int32_t kPrepareFailed = 23;
constexpr int32_t kStoreFailed = 24;
constexpr int32_t kBlockTooLarge = 107;
constexpr int32_t kFirstCompileInterface = 7634;

// Holds the replacement stage table, or null for the built one. CompilePass copies the table when
// it is constructed, so a replacement must stay alive until then, and changing the pointer does
// not affect a running pass.
const Stages*& TestStages() {
  static const Stages* stages = nullptr;
  return stages;
}

// A stamp is six bytes, high byte first: four for the milliseconds of the day and two for the days
// since 1984-01-01. This reads the milliseconds.
uint32_t Be32(const Stamp& s) {
  return static_cast<uint32_t>(s[0]) << 24 | static_cast<uint32_t>(s[1]) << 16 | static_cast<uint32_t>(s[2]) << 8 |
         s[3];
}

// Inverse of Be32 plus the day part: 256 days end up as the bytes 1, 0. Callers limit days to
// 65535, since higher bits are dropped.
Stamp MakeStamp(uint32_t ms, uint32_t days) {
  return {static_cast<uint8_t>(ms >> 24), static_cast<uint8_t>(ms >> 16), static_cast<uint8_t>(ms >> 8),
          static_cast<uint8_t>(ms), static_cast<uint8_t>(days >> 8), static_cast<uint8_t>(days)};
}

bool IsZero(const Stamp& s) {
  for (uint8_t b : s)
    if (b) return false;
  return true;
}

// A timestamp of the block; a stamp never written reads as zero.
bool ReadStamp(HAUTOBJ block, int id, Stamp* out) {
  *out = {};
  const int rc = AUTGetTimestampAttribute(block, id, out->data());
  if (rc == AUT_E_NOATTR) {
    *out = {};
    return true;
  }
  return rc == AUT_OK;
}

// Gives 0 both for a missing object and for a number that cannot be read.
int16_t BlockNumber(HAUTOBJ object) {
  short n = 0;
  if (!object || AUTGetShortAttribute(object, AUT_ATTR_BLOCK_NUMBER, &n) != AUT_OK) return 0;
  return n;
}

// One compile of one chart, used for a single Run. The destructor is part of the work: it closes
// and reopens the block and may add errors, so results should be read only after the object is
// gone.
class CompilePass {
 public:
  CompilePass(Instance& instance, const gc_chart_record* chart, bool generate)
      : i_(instance), chart_(chart), generate_(generate), stages_(TestStages() ? *TestStages() : BuiltStages()) {}
  ~CompilePass();
  CompilePass(const CompilePass&) = delete;
  CompilePass& operator=(const CompilePass&) = delete;

  void Run();
  // False also when the pass stopped before the context existed. Those early errors are in the
  // instance's error list, which the caller checks as well.
  bool Failed() const { return ctx_ && ctx_->failed; }

 private:
  void Send(uintptr_t wparam, intptr_t lparam) {
    if (i_.ifx) i_.ifx->Send(wparam, lparam);
  }
  void Step() { Send(kAdvance, 0); }
  // Before the context exists, errors go straight to the instance's list; afterwards they go
  // through the context.
  void Error(int32_t location, int32_t element, int32_t detail, int32_t number) {
    if (ctx_) {
      ctx_->Error(location, element, detail, number);
    } else {
      i_.errors.Add(location, element, detail, number);
    }
  }
  void NotBuilt() { Error(msg::kAtLibrary, 0, msg::kDetailNotBuilt, msg::kInternal); }

  void Adopt();
  bool Prepare();
  void EnsureFunctions();
  void EnsureFunction(int32_t kind, int32_t number);
  void CheckRuntimeFunction();
  void Generating();
  void Checking();
  void WriteBlockTitle();
  void Finish();
  bool WritePreparation();
  bool StampBlock(int mode);
  void Store();

  // An empty stage is reported as an internal error, so a partly filled stage table does not call
  // an empty function.
  template <typename Fn>
  void RunStage(Fn stage) {
    if (stage) {
      stage(*ctx_);
    } else {
      NotBuilt();
    }
  }

  Instance& i_;
  const gc_chart_record* chart_;
  bool generate_;
  Stages stages_;
  std::unique_ptr<ChartCounts> counts_;
  std::unique_ptr<ChartAnalyser> analyser_;
  std::optional<GenContext> ctx_;
  std::unique_ptr<NetTitles> titles_;
  std::unique_ptr<IfaceBuilder> iface_;
  lang::AlarmPass alarms_;
  lang::AlarmWishes wishes_;
  bool prepared_ = false;
  bool adopted_ = false;
  // What changed since the last compile, taken from the chart's change bits. Finish derives the
  // stamp mode from these four flags.
  bool code1_ = false, code2_ = false, code3_ = false, interface_ = false;
  Stamp stamps_[6] = {};  // as read: code, interface, aux, aux interface, text, text interface
};

void CompilePass::Run() {
  // The range is larger for generating because that path advances through more stages. It is
  // announced before analysis, so a pass that later falls back to checking keeps the larger range.
  Send(kRange, generate_ ? 160 : 60);
  Send(kWidth, 10);
  i_.errors.Clear();
  i_.warnings.Clear();
  i_.steps.Reset();
  i_.transitions.Reset();

  if (!chart_ || !chart_->root) {
    Error(msg::kAtChart, 0, 0, msg::kNoChart);
    return;
  }
  if (chart_->status != 0) {
    Error(0, 0, 0, msg::kInternal);
    return;
  }
  counts_ = std::make_unique<ChartCounts>();
  analyser_ = std::make_unique<ChartAnalyser>(*counts_, i_.errors, i_.steps, i_.transitions,
                                              i_.options.save_switching != 0);
  ctx_.emplace(i_, *chart_, *counts_, *analyser_, generate_);
  // A failed analysis ends the pass before Adopt, so the instance keeps the session and block it
  // had.
  if (analyser_->Analyse(chart_) != 0) {
    ctx_->failed = true;
    return;
  }
  analyser_->Publish(generate_);
  analyser_->CheckLimits(i_.options, i_.warnings);
  // Analysis errors turn a generating pass into a checking one. The context was built with the
  // earlier value, so its copy has to be updated too.
  if (ctx_->HasErrors()) generate_ = false;
  ctx_->generate = generate_;
  Step();

  Adopt();
  prepared_ = Prepare();
  // A failed preparation does not end the pass. The checking stages still run and can report
  // errors in the chart, but nothing is generated or stored.
  if (!prepared_) {
    Error(0, 0, 0, kPrepareFailed);
    generate_ = false;
    ctx_->generate = false;
  }
  ctx_->fb_number = BlockNumber(chart_->block);
  ctx_->db_number = BlockNumber(chart_->instance_db);
  Step();

  if (generate_) {
    Generating();
  } else {
    Checking();
  }
}

// ---- adopting the chart's objects -------------------------------------------------------

void CompilePass::Adopt() {
  HBCSESSION session = nullptr;
  if (!chart_->container || blkcomp_OpenSession(&session, chart_->program) != BC_OK) {
    Error(0, 0, 0, kNoSession);
    return;
  }
  if (blkcomp_SetSessionState(session, BC_SESSION_ACTIVE) != BC_OK) {
    blkcomp_CloseSession(session);
    Error(0, 0, 0, kNoSession);
    return;
  }
  if (!chart_->block) {
    blkcomp_CloseSession(session);
    Error(0, 0, 0, kNoBlock);
    return;
  }
  // Closing the old session closes the block opened in it, unstored.
  if (i_.host.program_session) blkcomp_CloseSession(i_.host.program_session);
  i_.host.program_session = session;
  i_.host.program = chart_->program;
  i_.host.container = chart_->container;
  i_.host.block = chart_->block;
  ctx_->host.session = session;
  ctx_->host.container = chart_->container;
  ctx_->host.block = chart_->block;
  adopted_ = true;
}

// ---- preparing the block ------------------------------------------------------------------

bool CompilePass::Prepare() {
  const int32_t bits = chart_->change_bits;
  code1_ = (bits & 0x01) != 0;
  code2_ = (bits & 0x02) != 0;
  code3_ = (bits & 0x04) != 0;
  interface_ = (bits & 0x18) != 0;
  if ((bits & 0x10) && chart_->first_compile)
    Error(msg::kAtInterface, i_.ifx ? i_.ifx->RootNumber() : 0, 0, kFirstCompileInterface);
  if ((bits & 0x08) && i_.ifx) i_.ifx->RebuildInterface(false);
  if ((bits & 0x40) && i_.ifx && chart_->block) i_.ifx->HandOverBlock(chart_->block);
  if (!adopted_) return false;
  HAUTOBJ block = chart_->block;

  if (!ReadStamp(block, kStampCode, &stamps_[0]) || !ReadStamp(block, kStampInterface, &stamps_[1])) return false;
  const bool aux = AUTGetTimestampAttribute(block, kStampAux, stamps_[2].data()) == AUT_OK &&
                   AUTGetTimestampAttribute(block, kStampAuxInterface, stamps_[3].data()) == AUT_OK;
  // The auxiliary stamps are used only as a complete pair. If one is missing, both are zeroed
  // together with the text stamps, and the test below then treats the interface as changed.
  if (!aux) {
    stamps_[2] = stamps_[3] = stamps_[4] = stamps_[5] = Stamp{};
  } else if (!ReadStamp(block, kStampText, &stamps_[4]) || !ReadStamp(block, kStampTextInterface, &stamps_[5])) {
    return false;
  }
  // A single missing or zero stamp among these four forces interface mode, in which StampBlock
  // gives all six stamps the same current time.
  if (IsZero(stamps_[3]) || IsZero(stamps_[5]) || IsZero(stamps_[2]) || IsZero(stamps_[4]) ||
      chart_->renew_all_stamps != 0)
    interface_ = true;

  // Every change below stays in the open block until it is stored.
  if (blkcomp_OpenBlock(block, i_.host.program_session, 0) != BC_OK) return false;
  // From here on the block is open, so failures must close it before returning.
  auto fail = [block] {
    blkcomp_CloseBlock(block);
    return false;
  };
  // Only a generating pass clears what an earlier compile left in these attributes, among them the
  // interface text. A checking pass leaves them as they are.
  if (generate_) {
    const uint8_t kind[2] = {101, 0};
    if (blkcomp_WriteAttr(block, 0x1200007, sizeof kind, kind, 0) != BC_OK) return fail();
    for (int attr : {0x1200010, 0x1200011, 0x120006B, 0x1200074, 0x1200075, 0x12000CF, 0x12000D8, 0x12000D9})
      if (blkcomp_ResetAttr(block, attr, 1, 0) != BC_OK) return fail();
  }
  if (blkcomp_CheckBlockKind(block, chart_->container) != BC_OK ||
      blkcomp_SetBlockLanguage(block, kBlockLanguage) != BC_OK)
    return fail();
  for (int section : {BC_SECTION_CODE, BC_SECTION_CODE_AUX, BC_SECTION_NETWORK_TEXT})
    if (blkcomp_SetSectionState(block, section, kSectionGenerating) != BC_OK) return fail();
  // The markers and the stamps of a writable block are written with the
  // stored block (Finish), so a pass that does not store leaves them.
  return true;
}

// ---- system and runtime functions, alarms ---------------------------------------------------

void CompilePass::EnsureFunction(int32_t kind, int32_t number) {
  const int32_t rc = CopyCalledBlock(i_, kind, number);
  if (rc != 0) Error(msg::kAtChart, 0, number, rc == GC_E_MEMORY ? msg::kOutOfMemory : rc);
}

// Provides the functions the generated block calls and sets up the alarms. The message option
// comes in two forms: a single code such as 242, which selects SFC 17, or a bit mask in which
// 0x0303 selects both SFC 52 and SFC 17.
void CompilePass::EnsureFunctions() {
  EnsureFunction(kKindSfc, 64);
  const int32_t use = i_.options.message_use;
  bool sfc52 = false, sfc17 = false, sfc18 = false;
  if (IsMessageUseCode(use)) {
    sfc18 = use == 241;
    sfc17 = use == 242;
    sfc52 = use == 245 || use == 246;
  } else {
    sfc52 = (use & 0x0101) != 0;
    sfc17 = (use & 0x0202) != 0;
    sfc18 = (use & 0x0404) != 0;
  }
  if (sfc52) EnsureFunction(kKindSfc, 52);
  if (sfc17) EnsureFunction(kKindSfc, 17);
  if (sfc18) EnsureFunction(kKindSfc, 18);

  wishes_ = lang::WishesOf(use);
  alarms_.fb_number = static_cast<uint16_t>(BlockNumber(chart_->block));
  alarms_.db_number = static_cast<uint16_t>(BlockNumber(chart_->instance_db));
  const lang::AlarmContext context{i_.errors, i_.warnings, i_.steps, MessageUseToBits(use),
                                   counts_->parallel_branches};
  lang::BindInstalledHostLibraries();
  // ConfigureAlarms gets the error list itself, not the context, so a changed count is how its
  // errors are noticed and passed on as a failure.
  const int32_t before = i_.errors.Count();
  lang::ConfigureAlarms(alarms_, context, *chart_, wishes_);
  if (i_.errors.Count() != before) ctx_->failed = true;
  ctx_->interlock_message = alarms_.interlock_number;
  ctx_->supervision_message = alarms_.supervision_number;

  // The runtime function is copied before it is checked, because the check looks it up in the
  // container.
  if (i_.options.target_machine == 235) {
    EnsureFunction(kKindFc, i_.options.runtime_block);
    CheckRuntimeFunction();
  }
}

// Checks that the runtime function block fits the compile options. Code 70 means it is missing or
// an attribute cannot be read, 71 that its identity does not match, and 72 to 77 that it is a
// valid block of the wrong kind for the chosen options.
void CompilePass::CheckRuntimeFunction() {
  const int32_t number = i_.options.runtime_block;
  auto error = [&](int32_t code) { Error(msg::kAtChart, 0, number, code); };
  bool failed = false;
  HAUTOBJ fc = FindBlock(i_.host.container, AUT_TYPE_FC, static_cast<uint32_t>(number), &failed);
  if (!fc) return error(70);
  char name[256] = "";
  unsigned char version = 0, flags = 0;
  int long_attr = 0;
  char family[64] = "", product[64] = "";
  if (AUTGetStringAttribute(fc, 0x1200013, name, sizeof name) != AUT_OK) return error(70);
  if (AUTGetByteAttribute(fc, 0x120000F, &version) != AUT_OK) return error(70);
  // The flag byte is read and tested only from version 32 on. Version 33 needs flag 0x02, while
  // version 31 passes without it.
  if (version > 31 && AUTGetByteAttribute(fc, 0x120000E, &flags) != AUT_OK) return error(70);
  if (!(version < 32 || (flags & 0x02))) return error(71);
  if (AUTGetLongAttribute(fc, 0x120000A, &long_attr) != AUT_OK) return error(70);
  if (!(long_attr & 0x03)) return error(71);
  if (AUTGetStringAttribute(fc, 0x1200016, family, sizeof family) != AUT_OK) return error(70);
  if (std::string(family) != "Velumar") return error(71);
  if (AUTGetStringAttribute(fc, 0x1200009, product, sizeof product) != AUT_OK) return error(70);
  if (std::string(product) != "Z9TAKRO" || version == 0) return error(71);

  const std::string header = std::string(name).substr(0, 15);
  const int32_t level = i_.options.ssb_level;
  const int32_t use = MessageUseToBits(i_.options.message_use);
  const bool alarms = (use & 0x0606) != 0;
  const bool v50 = i_.options.version.v50 || i_.options.version.v51;
  const bool multi = header == "SFMULTI";
  const bool s521718 = header == "SF521718";
  const bool s52 = header == "SF52";
  // The first matching branch decides, so the level is tested before the interface and both before
  // the version. For V5 with alarms, SF521718 at version 32 passes but at version 31 gives error
  // 74; SF52 is accepted only without alarms.
  if (level == 265 || level == 266) {
    if (header != "SFMINI") error(72);
  } else if (i_.options.fb_interface == 250) {
    if (!multi) error(73);
  } else if (v50 && alarms) {
    if (!(multi || (s521718 && version >= 32))) error(74);
  } else if (v50) {
    if (!(multi || ((s521718 || s52) && version >= 32))) error(75);
  } else if (alarms) {
    if (!(multi || s521718)) error(76);
  } else if (!(multi || s521718 || s52)) {
    error(77);
  }
}

// ---- the generating and the checking pass ----------------------------------------------------

void CompilePass::Generating() {
  if (prepared_) EnsureFunctions();
  if (ctx_->HasErrors()) {
    generate_ = false;
    ctx_->generate = false;
  }
  Step();
  titles_ = std::make_unique<NetTitles>(*ctx_);
  ctx_->titles = titles_.get();
  Step();
  iface_ = std::make_unique<IfaceBuilder>(*ctx_, ctx_->fb_number, ctx_->db_number, stages_.criteria);
  ctx_->iface = iface_.get();
  // The layout pointer points into iface_, so the builder has to live as long as stages use the
  // context.
  ctx_->layout = &iface_->Layout();
  Step();
  RunStage(stages_.sequencer);
  Step();
  titles_->WriteEmptyTitle(0);
  Step();
  RunStage(stages_.transitions);
  Step();
  RunStage(stages_.supervisions);
  Step();
  RunStage(stages_.interlocks);
  Step();
  RunStage(stages_.actions);
  Step();
  // The permanent stage runs twice; the built table maps 80 to the part before the sequence and 81
  // to the part after it.
  if (stages_.permanent) {
    stages_.permanent(*ctx_, 80);
    Step();
    stages_.permanent(*ctx_, 81);
  } else {
    NotBuilt();
    // Keeps the number of progress advances equal to that of a present stage.
    Step();
  }
  Step();

  // The title and the alarm texts are written only for a pass without errors so far. Errors raised
  // while writing them still reach Finish and prevent the store.
  if (ctx_->generate && !ctx_->HasErrors() && prepared_) WriteBlockTitle();

  // The context's pointer is cleared before the object is destroyed, so it never refers to freed
  // titles.
  ctx_->titles = nullptr;
  titles_.reset();
  Step();
  if (prepared_) Finish();
  Step();
}

// Builds the interface layout for the check stages but does not call Finish. Changes made to the
// open block by Prepare are therefore not stored by this pass.
void CompilePass::Checking() {
  iface_ = std::make_unique<IfaceBuilder>(*ctx_, ctx_->fb_number, ctx_->db_number, stages_.criteria);
  ctx_->iface = iface_.get();
  ctx_->layout = &iface_->Layout();
  Step();
  RunStage(stages_.check_transitions);
  Step();
  RunStage(stages_.check_actions);
  Step();
}

// Writes the alarm texts if interlock or supervision messages are wanted, then the block title.
// The first version flag set, from newest to oldest, picks the title; with V5.0 and the addition
// "Test" it reads "Z9TAKRO V5.0 FB -- Test".
void CompilePass::WriteBlockTitle() {
  if ((wishes_.interlock || wishes_.supervision) && !ctx_->HasErrors()) {
    const lang::AlarmContext context{i_.errors, i_.warnings, i_.steps, MessageUseToBits(i_.options.message_use),
                                     counts_->parallel_branches};
    const int32_t before = i_.errors.Count();
    lang::TextLibrary(alarms_, context, true, *chart_);
    if (i_.errors.Count() != before) ctx_->failed = true;
  }
  const VersionFlags& v = i_.options.version;
  std::string title = v.v51 ? "Z9TAKRO V5.1 FB"
                      : v.v50 ? "Z9TAKRO V5.0 FB"
                      : v.v4 ? "Z9TAKRO V4 FB"
                      : v.v3 ? "Z9TAKRO V3 FB"
                             : "Z9TAKRO V2 FB";
  if (chart_->title_addition && *chart_->title_addition) title += std::string(" -- ") + chart_->title_addition;
  if (titles_) titles_->WriteBlockTitle(title, chart_->comment ? chart_->comment : "");
}

// ---- finishing: stamps and store in one update --------------------------------------------

bool CompilePass::WritePreparation() {
  if (i_.ReadOnly()) return true;
  HAUTOBJ block = chart_->block;
  for (int attr : {0x1200001, 0x1200065, 0x12000C9})
    if (AUTSetShortAttribute(block, attr, kSectionGenerating) != AUT_OK) return false;
  for (int attr : {0x1200015, 0x1200079, 0x12000DD})
    if (AUTSetByteAttribute(block, attr, 0) != AUT_OK) return false;
  // The order must match stamps_, since both arrays are walked with the same index.
  const int ids[6] = {kStampCode, kStampInterface, kStampAux, kStampAuxInterface, kStampText, kStampTextInterface};
  for (int k = 0; k < 6; ++k)
    if (AUTSetTimestampAttribute(block, ids[k], stamps_[k].data()) != AUT_OK) return false;
  // The instance data length of the stored interface.
  if (ctx_->data_length >= 0 &&
      AUTSetShortAttribute(block, 0x120000C, static_cast<short>(static_cast<uint16_t>(ctx_->data_length))) != AUT_OK)
    return false;
  return true;
}

// The code, auxiliary and text stamps take the current time in each mode. Mode 0 leaves the
// interface stamp and its text counterpart alone, mode 1 moves both to one millisecond after the
// stored interface stamp, and mode 2 sets both to now. The write comes before "&& ok" in each
// expression, so one failure does not skip the remaining writes.
bool CompilePass::StampBlock(int mode) {
  HAUTOBJ block = chart_->block;
  const Stamp now = NowStamp();
  bool ok = true;
  for (int id : {kStampCode, kStampAuxInterface, kStampAux, kStampText})
    ok = AUTSetTimestampAttribute(block, id, now.data()) == AUT_OK && ok;
  if (mode == 1) {
    Stamp current{};
    ok = ReadStamp(block, kStampInterface, &current) && ok;
    const Stamp later = StampPlusOne(current);
    ok = AUTSetTimestampAttribute(block, kStampTextInterface, later.data()) == AUT_OK && ok;
    ok = AUTSetTimestampAttribute(block, kStampInterface, later.data()) == AUT_OK && ok;
  } else if (mode == 2) {
    ok = AUTSetTimestampAttribute(block, kStampTextInterface, now.data()) == AUT_OK && ok;
    ok = AUTSetTimestampAttribute(block, kStampInterface, now.data()) == AUT_OK && ok;
  }
  return ok;
}

// Stores the block and reads an attribute back as a check that it can be accessed. On failure, a
// specific error for the known codes comes first, followed by the general store error.
void CompilePass::Store() {
  HAUTOBJ block = chart_->block;
  const BCRESULT rc = blkcomp_StoreBlock(block, 2);
  if (rc == BC_OK) {
    unsigned char state = 0;
    if (AUTGetByteAttribute(block, 0x1200015, &state) != AUT_OK) Error(0, 0, 0, kStoreFailed);
    return;
  }
  if (rc == BC_E_STORE) {
    int detail = 0;
    blkcomp_GetStoreError(block, &detail, nullptr, 0);
    Error(0, 0, 0, msg::kInternal);
  } else if (rc == BC_E_TOO_SMALL) {
    Error(msg::kAtChart, 0, 0, kBlockTooLarge);
  }
  Error(0, 0, 0, kStoreFailed);
}

// Writes markers and stamps and stores the block inside one update. Each step runs only if no
// errors have been recorded so far, except the preparation, whose writes are then discarded by the
// abort.
void CompilePass::Finish() {
  HAUTOBJ block = chart_->block;
  if (AUTBeginUpdate(block) != AUT_OK) {
    Error(0, 0, 0, kStoreFailed);
    return;
  }
  if (!WritePreparation()) Error(0, 0, 0, kStoreFailed);
  // The strongest change wins: interface before code3_, and that before the other two. Change bits
  // 0x05 give mode 1, while 0x11 give mode 2. With -1 no stamp is renewed, but the block is still
  // stored.
  const int mode = interface_ ? 2 : code3_ ? 1 : (code1_ || code2_) ? 0 : -1;
  if (!ctx_->HasErrors() && mode >= 0 && !StampBlock(mode)) Error(0, 0, 0, kStoreFailed);
  if (!ctx_->HasErrors()) Store();
  // One update: what the pass wrote is kept only with a stored block.
  if (ctx_->HasErrors()) {
    AUTAbortUpdate(block);
  } else if (AUTEndUpdate(block) != AUT_OK) {
    Error(0, 0, 0, kStoreFailed);
  } else if (HAUTSET set = AUTGetObjectsObjectSet(block)) {
    // The block's object set is saved once its update is committed (a set
    // cannot be saved inside an open update).
    if (AUTSetCurrentObjectSet(set) != AUT_OK || AUTOSSaveObjectSet(set, AUT_SET_PROJECT) != AUT_OK)
      Error(0, 0, 0, kStoreFailed);
  }
}

CompilePass::~CompilePass() {
  ctx_.reset();
  iface_.reset();
  titles_.reset();
  analyser_.reset();
  counts_.reset();
  // The editor finds the block open again, as the project holds it.
  HAUTOBJ block = i_.host.block;
  if (!block) return;
  const BCRESULT closed = blkcomp_CloseBlock(block);
  // The context is gone by now, so these errors go directly to the instance's list, where
  // CompileCode counts them.
  if (closed != BC_OK && closed != BC_E_NOT_OPEN) i_.errors.Add(0, 0, 0, kStoreFailed);
  if (blkcomp_OpenBlock(block, i_.host.program_session, 0) != BC_OK) i_.errors.Add(0, 0, 0, kPrepareFailed);
}

}  // namespace

namespace {

// The criteria lists of a condition, without their leading counts.
bool CodeCriteria(GenContext& ctx, char, int32_t, const gc_statement* statements, std::vector<uint8_t>& codes,
                  std::vector<uint8_t>& addresses) {
  // The coder writes to the error list directly, so its success is judged by whether the count
  // changed.
  const int32_t before = ctx.errors.Count();
  CriteriaCoder coder(ctx.instance, ctx.errors, ctx.db_number, ctx.host.declarations);
  const std::vector<uint8_t>& operations = coder.OperationList(statements);
  // Skips the leading count, so a list of 2, a, b yields a, b. A list of one element or none
  // yields an empty result.
  codes.assign(operations.size() > 1 ? operations.begin() + 1 : operations.end(), operations.end());
  const std::vector<uint8_t>& operands = coder.AddressList(statements);
  addresses.assign(operands.size() > 1 ? operands.begin() + 1 : operands.end(), operands.end());
  if (ctx.errors.Count() == before) return true;
  ctx.failed = true;
  return false;
}

}  // namespace

// Fills the table with the real stages. The lambda translates the driver's stage number: 80
// selects the part before, other values the part after.
Stages BuiltStages() {
  Stages s;
  s.sequencer = GenSequencerBody;
  s.transitions = GenTransitions;
  s.supervisions = GenSupervisions;
  s.interlocks = GenInterlocks;
  s.actions = GenActions;
  s.check_transitions = CheckTransitions;
  s.check_actions = CheckActions;
  s.permanent = [](GenContext& ctx, int32_t kind) {
    GenPermanent(ctx, kind == 80 ? kPermanentBefore : kPermanentAfter);
  };
  s.criteria = CodeCriteria;
  return s;
}

void SetStagesForTesting(const Stages* stages) { TestStages() = stages; }

// Only the low byte of the flags matters: 1 generates, other values just check. A read-only
// instance has that byte cleared and so can only be checked. The result combines 2 for errors and
// 1 for visible warnings, giving 3 for both.
int32_t CompileCode(Instance& instance, const gc_chart_record* chart, int32_t flags) {
  if (instance.ReadOnly()) flags &= ~0xFF;
  const bool generate = (flags & 0xFF) == 1;
  instance.options.RecomputeVersion(1);
  bool failed = false;
  {
    CompilePass pass(instance, chart, generate);
    pass.Run();
    failed = pass.Failed();
  }
  int32_t result = 0;
  // An error the list could not take still fails the compile.
  if (instance.errors.Count() != 0 || failed) result |= 2;
  if (instance.VisibleWarnings() != 0) result |= 1;
  return result;
}

// Creates a data block by compiling a one-line source such as "DATA_BLOCK DB 10 FB 5 BEGIN
// END_DATA_BLOCK". A data block number of 0 is refused, while function block number 0 is let
// through to the host. Each failure returns 24.
int32_t CompileData(Instance& instance, int32_t fb_number, int32_t db_number, int32_t sfb_flag, int32_t full_flag,
                    int32_t mode_bits) {
  if (fb_number < 0 || fb_number > 65535 || db_number <= 0 || db_number > 65535) return 24;
  char text[96];
  const int n = std::snprintf(text, sizeof text, "DATA_BLOCK DB %u %s %u BEGIN END_DATA_BLOCK\n",
                              static_cast<unsigned>(db_number), (sfb_flag & 0xFF) ? "SFB" : "FB",
                              static_cast<unsigned>(fb_number));
  if (n <= 0 || static_cast<size_t>(n) >= sizeof text) return 24;
  // The full form uses a fixed mode. Otherwise the two lowest bits are added to the caller's low
  // byte, so 0x08 becomes 11.
  const int mode = (full_flag & 0xFF) ? 47 : ((mode_bits & 0xFF) | 3);
  uint32_t error = 0;
  const BCRESULT rc = blkcomp_CompileSource(instance.host.context, text, static_cast<uint32_t>(n),
                                            instance.host.container, instance.host.program, mode, &error);
  return rc == BC_OK ? 0 : 24;
}

// ---- timestamps ---------------------------------------------------------------------------------

namespace {
constexpr uint32_t kDayMs = 86400000;

// Counts days from 1970-01-01 in the Gregorian calendar. The year is shifted to begin in March, so
// the leap day falls at its end; January and February therefore belong to the previous year. For
// 1984-01-01, y becomes 1983 and the result is 5113.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
}  // namespace

// Out-of-range times are limited, not rejected: dates before 1984 give day 0, and a leap second
// such as 23:59:60.5 is cut to 86400000 ms. For 1984-01-02 01:00:00 with 500 ms, the stamp holds
// 3600500 ms and day 1.
Stamp StampOf(const std::tm& local, int32_t milliseconds) {
  int64_t ms = (static_cast<int64_t>(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec) * 1000 + milliseconds;
  if (ms < 0) ms = 0;
  if (ms > kDayMs) ms = kDayMs;
  int64_t days = DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                               static_cast<unsigned>(local.tm_mday)) -
                 DaysFromCivil(1984, 1, 1);
  if (days < 0) days = 0;
  if (days > 65535) days = 65535;
  return MakeStamp(static_cast<uint32_t>(ms), static_cast<uint32_t>(days));
}

// Uses local time, not UTC. The calendar fields have no fraction of a second, so the milliseconds
// are taken separately from the same clock reading.
Stamp NowStamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return StampOf(local, static_cast<int32_t>(ms));
}

Stamp StampPlusOne(const Stamp& s) {
  uint32_t ms = Be32(s) + 1;
  uint32_t days = static_cast<uint32_t>(s[4]) << 8 | s[5];
  // The value 86400000 itself is allowed, matching the upper limit in StampOf. One more
  // millisecond carries over: 86400000 on day 100 becomes 0 on day 101. The day count stops at
  // 65535 because it has only two bytes.
  if (ms > kDayMs) {
    ms = 0;
    if (days < 65535) ++days;
  }
  return MakeStamp(ms, days);
}

}  // namespace tk::comp::gen
