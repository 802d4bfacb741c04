/*
 * Rebuilds a chart inside its block from the compiled block and reports progress, cancelling and
 * messages on the way. Recompile sets the old contents aside in CBlockContents, calls Run, and
 * puts them back unless the result is 0 or 1. Run opens the session and the block, reads the
 * tables, builds the chains and then runs the later phases on them, passing one CRecompileRun
 * along. Failures travel as Fatal or CRecompileCancel exceptions to the end of Run, where
 * HostObjects closes what was opened. Result and messages live in one process-wide list without a
 * lock, so recompiles must not overlap.
 */
#include "online/recompile.h"

#include <cstdlib>
#include <iterator>
#include <list>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "front/compiler_settings.h"
#include "model/block.h"
#include "model/model_doc.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "model/tq_condition.h"
#include "model/transition.h"
#include "front/compiler_settings.h"
#include "online/online_common.h"
#include "online/recompile_chains.h"
#include "online/recompile_names.h"
#include "online/recompile_phases.h"
#include "online/recompile_tables.h"

namespace {

// The process-wide message list with its cursor, the result word and the
// cancel message number (one recompile at a time).
struct MessageList {
  std::list<RecoMessage> entries;
  std::list<RecoMessage>::const_iterator cursor;
  bool cursorValid = false;
  DWORD result = 0;
  WORD cancelNumber = 0;
};

// The list is allocated once and never destroyed, so it can still be used while the process exits.
MessageList& Messages() {
  static MessageList& list = *new MessageList;
  return list;
}

constexpr int kCodeSection = 0x1200000;
constexpr int kDataLengthAttr = 0x120000C;
constexpr int kBlockLanguage = 196;
constexpr int kCompiledState = 6;
// A full run advances the progress ten times through step() and twice in the clean-up, so a phase
// added with its own step needs this raised too.
constexpr int kProgressSteps = 12;
using online_detail::kMaxFrees;

int NoSymbolCallback(intptr_t, intptr_t) { return 0; }

class BuiltPhases final : public IRecompilePhases {
 public:
  // The leading :: picks the free function; without it the override would call itself.
  DWORD RebuildStepActions(CRecompileRun& run) override { return ::RebuildStepActions(run); }
  void RebuildConditions(CRecompileRun& run) override { ::RebuildConditions(run); }
  DWORD RebuildPermanentInstructions(CRecompileRun& run) override { return ::RebuildPermanentInstructions(run); }
  void BuildInterfaceText(CRecompileRun& run) override { ::BuildInterfaceText(run); }
};

// What one recompile opened in the host, closed in the order of the
// clean-up however the recompile ends.
struct HostObjects {
  RecoBlockContext& ctx;
  HBCCONTEXT& context;
  bool sessionOpen = false;
  bool sessionStateSet = false;

  explicit HostObjects(RecoBlockContext& c, HBCCONTEXT& h) : ctx(c), context(h) {}
  HostObjects(const HostObjects&) = delete;
  HostObjects& operator=(const HostObjects&) = delete;
  // The context is a reference to the one in the run, so clearing it here prevents a second
  // delete. The free loop ends at the first answer other than BC_OK or after 64 calls, so a list
  // that never reports its end cannot hang the clean-up.
  void FreeLists() {
    if (context) {
      blkcomp_DeleteContext(context);
      context = nullptr;
    }
    if (ctx.declarations) {
      for (int i = 0; i < kMaxFrees && blkcomp_DeclFreeNext(ctx.declarations) == BC_OK; ++i) {
      }
      ctx.declarations = nullptr;
    }
  }
  // Undoes the opening in reverse: lists, block, session state, session. Each flag is cleared as
  // it is handled, so the destructor finds nothing left after an explicit call, and after an early
  // failure only what was really opened is closed.
  void Close() {
    FreeLists();
    if (ctx.blockOpened) {
      blkcomp_CloseBlock(ctx.block);
      ctx.blockOpened = false;
    }
    if (sessionStateSet) {
      blkcomp_SetSessionState(ctx.session, BC_SESSION_IDLE);
      sessionStateSet = false;
    }
    if (sessionOpen) {
      blkcomp_CloseSession(ctx.session);
      sessionOpen = false;
      ctx.session = nullptr;
    }
  }
  ~HostObjects() { Close(); }
};

// What a block holds before a recompile: taken out of it at construction
// (chains, permanent entries) or copied (options, comment, interface
// source, state words, recompiler ids and entries); Restore puts it back in
// place of whatever the recompile made.
class CBlockContents {
 public:
  // The copies are made in the initialiser list, before the chains and permanent entries are taken
  // out. Taking index 0 until none is left keeps their order for Restore; if Restore never runs,
  // the old objects are deleted with this one.
  explicit CBlockContents(CBlock& block)
      : block_(block),
        settings_(block.GetSettings()),
        comment_(block.GetComment()),
        interfaceSource_(block.GetInterfaceSource()),
        state_{block.GetStateWord(0), block.GetStateWord(1)},
        entries_(block.GetRecompilerEntries()),
        ids_(block.GetIdMap()) {
    while (block.GetNet(0)) chains_.push_back(block.RemoveNet(0));
    for (BOOL atBegin : {TRUE, FALSE})
      while (block.GetPermanentCount(atBegin) > 0) lists_[atBegin ? 0 : 1].push_back(block.RemovePermanentOp(0, atBegin));
  }
  CBlockContents(const CBlockContents&) = delete;
  CBlockContents& operator=(const CBlockContents&) = delete;

  // Empties the block of rebuilt chains and permanent entries first, then moves the old ones back
  // to their indexes. The copied state follows, the id map last, so it replaces whatever the moves
  // may have changed. The moves leave this object without chains, so it can run only once.
  void Restore() {
    CBlock& b = block_;
    while (b.GetNet(0)) b.DeleteNet(0);
    for (BOOL atBegin : {TRUE, FALSE})
      while (b.GetPermanentCount(atBegin) > 0) b.RemovePermanentOp(0, atBegin);
    for (size_t i = 0; i < chains_.size(); ++i) b.SetNetAt(i, std::move(chains_[i]));
    for (BOOL atBegin : {TRUE, FALSE}) {
      auto& list = lists_[atBegin ? 0 : 1];
      for (size_t i = 0; i < list.size(); ++i) b.InsertPermanentOp(static_cast<int>(i), std::move(list[i]), atBegin);
    }
    b.CopySettings(settings_);
    b.SetComment(comment_);
    b.SetInterfaceSource(interfaceSource_);
    b.SetStateWord(0, state_[0]);
    b.SetStateWord(1, state_[1]);
    b.GetRecompilerEntries() = entries_;
    b.SetIdMap(ids_);
  }

 private:
  CBlock& block_;
  CCompilerSettings settings_;
  std::string comment_;
  std::string interfaceSource_;
  DWORD state_[2];
  std::vector<std::string> entries_;
  std::map<WORD, CLObject*> ids_;
  std::vector<std::unique_ptr<CTakroNet>> chains_;
  std::vector<std::unique_ptr<CLObject>> lists_[2];
};

// A fatal failure of a phase with the result it gives.
struct Fatal {
  DWORD result;
};

}  // namespace

// Mode 2 at the last entry leaves the cursor there, so an entry appended later can still be
// reached. Mode 3 ignores the list and the cursor, and answers 0 even without a target.
DWORD NextRecompileMessage(int mode, RecoMessage* out) {
  MessageList& m = Messages();
  switch (mode) {
    case 1:
      if (m.entries.empty()) return kRecoCancelled;
      m.cursor = m.entries.begin();
      m.cursorValid = true;
      if (out) *out = *m.cursor;
      return 0;
    case 2:
      if (!m.cursorValid) return 1;
      if (std::next(m.cursor) == m.entries.end()) return kRecoCancelled;
      ++m.cursor;
      if (out) *out = *m.cursor;
      return 0;
    case 3:
      if (out) {
        *out = RecoMessage{};
        out->number = m.cancelNumber;
        out->value = 0;
      }
      return 0;
    default:
      return kRecoCancelled;
  }
}

// Clearing the list leaves the cursor dangling, so the flag makes mode 2 answer 1 until mode 1
// sets it again.
void FreeRecompileMessages() {
  MessageList& m = Messages();
  m.entries.clear();
  m.cursorValid = false;
}

void AddRecompileMessage(LONG value, WORD number, WORD locationKind, WORD locationNumber, DWORD numberKind) {
  MessageList& m = Messages();
  m.entries.push_back({number, 0, value, locationKind, locationNumber, numberKind});
  // A message never hides a failure that came before it.
  if (m.result == kRecoDone) m.result = kRecoDoneWithMessages;
}

IRecompilePhases& BuiltRecompilePhases() {
  static BuiltPhases& phases = *new BuiltPhases;
  return phases;
}

CStep* CRecompileRun::StepAt(int index) const {
  // Index 0 and anything past the table give null: with four entries, 1 to 3 are looked up and 4
  // is not. The sign is tested before the cast, which would turn -1 into a huge number.
  return index > 0 && static_cast<size_t>(index) < reco.m_stepNodes.size() ? reco.m_stepNodes[index] : nullptr;
}

CTransition* CRecompileRun::TransitionAt(int index) const {
  return index > 0 && static_cast<size_t>(index) < reco.m_transitionNodes.size() ? reco.m_transitionNodes[index]
                                                                                  : nullptr;
}

void CRecompileRun::PollCancel() {
  if (env.PollEscapeKey()) throw CRecompileCancel();
}

// The phases are held by a plain pointer and not owned, so an object given to SetPhases must
// outlive its use here.
CVK2Recompiler::CVK2Recompiler(CModelDoc* doc) : m_doc(doc), m_phases(&BuiltRecompilePhases()) {}

CVK2Recompiler::~CVK2Recompiler() = default;

DWORD CVK2Recompiler::Recompile(CBlock* block, IRecompileEnv* env, BOOL operandDisplay) {
  MessageList& messages = Messages();
  messages.result = kRecoDone;
  messages.cancelNumber = 0;
  FreeRecompileMessages();
  // Returns before the block is touched, but with the message list already emptied.
  if (!env) return kRecoSession;
  m_hostVersion = std::strtof(env->GetHostVersionText().c_str(), nullptr);
  m_interface = RecoInterfaceResult{};
  // What one recompile reads; the host warning and the symbol loads count
  // over the life of the recompiler.
  m_release = m_transitionCount = m_interlockCount = 0;
  m_userStaticCount = m_firstGeneratedStatic = 0;
  m_inputSet = m_outputSet = m_switchDefaults = 0;
  m_namedRecords = m_reducedRecords = m_newSettingsForm = false;

  // The chart is rebuilt in the block itself (objects that keep their block
  // belong to it from the start); what the block held is set aside and
  // comes back when the recompile fails or is cancelled. Nodes made by a
  // failed rebuild stay owned by the block, unlinked, like removed nodes.
  CBlock scratch(m_doc);
  CBlock& built = block ? *block : scratch;
  m_settings = block ? &block->GetSettings() : nullptr;
  CBlockContents before(built);
  CRecompileRun run{*this, *env, m_doc, built, built.GetSettings(), {}, nullptr, {}, FALSE, {}};
  run.operandDisplay = operandDisplay;
  DWORD result = 0;
  {
    // Numbers given while the chart is rebuilt rename no references, and
    // its hundreds of conditions are made from factories looked up once.
    CBulkBuild bulk;
    CConditionClassScope classes;
    result = Run(run, block);
  }
  // These point at nodes of the rebuilt chart, which Restore takes out of the block, so they are
  // dropped first.
  m_stepNodes.clear();
  m_transitionNodes.clear();
  if (result != kRecoDone && result != kRecoDoneWithMessages) {
    before.Restore();
    return result;
  }
  if (m_interface.built) built.SetInterfaceSource(m_interface.linkList);
  return result;
}

DWORD CVK2Recompiler::Run(CRecompileRun& run, CBlock* block) {
  MessageList& messages = Messages();
  IRecompileEnv& env = run.env;
  RecoBlockContext& ctx = run.ctx;
  HostObjects host(ctx, run.hostContext);
  std::unique_ptr<CRecompileChains> chains;
  // Progress moves first, then the cancel key is polled; a pressed key throws past the Fatal
  // handler to the outer one.
  auto step = [&] {
    env.StepProgress();
    run.PollCancel();
  };
  // Turns any nonzero code into the given result, so the code itself is lost; the phases that may
  // fail without ending the run report theirs through AddRecompileMessage instead.
  auto fatal = [](DWORD code, DWORD result = kRecoDamaged) {
    if (code != 0) throw Fatal{result};
  };

  ctx.block = env.GetBlockObject();
  ctx.container = env.GetContainer();
  env.SetProgressRange(0, kProgressSteps);
  env.SetProgressStep(1);
  try {
    try {
      if (blkcomp_OpenSession(&ctx.session, env.GetSessionProgram()) != BC_OK) throw Fatal{kRecoSession};
      host.sessionOpen = true;
      if (blkcomp_SetSessionState(ctx.session, BC_SESSION_ACTIVE) != BC_OK) throw Fatal{kRecoSession};
      host.sessionStateSet = true;
      if (blkcomp_OpenBlock(ctx.block, ctx.session, 0) != BC_OK) throw Fatal{kRecoOpenBlock};
      ctx.blockOpened = true;
      blkcomp_SetBlockLanguage(ctx.block, kBlockLanguage);
      int state = 0;
      if (blkcomp_GetSectionState(ctx.block, kCodeSection, &state) != BC_OK) throw Fatal{kRecoDamaged};
      if (state != kCompiledState) throw Fatal{kRecoNotCompiledChart};

      if (blkcomp_GetBlockInfo(ctx.block, ctx.info) != BC_OK || ctx.Word(5) == 0) throw Fatal{kRecoDamaged};
      short dataLength = 0;
      const int rc = AUTGetShortAttribute(ctx.block, kDataLengthAttr, &dataLength);
      // A missing attribute counts as length 0 and is no failure; the run ends with kRecoNoChart
      // only when word 3 is 0 as well.
      if (rc == AUT_E_NOATTR) {
        dataLength = 0;
      } else if (rc != AUT_OK) {
        throw Fatal{kRecoDamaged};
      }
      if (dataLength == 0 && ctx.Word(3) == 0) throw Fatal{kRecoNoChart};

      fatal(ChooseInterfaceSource(run), kRecoTimeStamp);

      const uint32_t flags = 0x10u | (env.GetMnemonic() == 'I' ? BC_CONTEXT_INTERNATIONAL : 0u);
      if (blkcomp_CreateContext(&run.hostContext, flags, 0, NoSymbolCallback, nullptr, env.GetTraceBuffer(), 0) !=
          BC_OK)
        throw Fatal{kRecoDamaged};

      const DWORD read = ReadInterface(run);
      // These two results pass through unchanged; any other nonzero code becomes kRecoDamaged.
      if (read == kRecoShortInterface || read == kRecoOutOfMemory) throw Fatal{read};
      fatal(read);

      const DWORD trailer = ReadTrailerAndTables(run);
      if (trailer == kRecoReleaseTooHigh) throw Fatal{kRecoReleaseTooHigh};
      fatal(trailer);
      step();

      // A nonzero code here does not end the run: it becomes the value of a message, which raises
      // the result from 0 to 1.
      if (const DWORD code = ReadCompilerSettings(run))
        AddRecompileMessage(static_cast<LONG>(code), kRecoMsgSettings, kRecoLocNone, 0, 0);
      if (m_firstGeneratedStatic > 0) run.tables.parameterCount = static_cast<WORD>(m_firstGeneratedStatic);
      step();

      chains = std::make_unique<CRecompileChains>(run);
      fatal(chains->BuildChains());
      step();
      fatal(chains->ConnectDeferredJoins());
      step();
      fatal(chains->InsertJumpDestinations());
      step();
      // Without a block there is nothing to keep the chart, so the run ends here and the scratch
      // block is dropped.
      if (!block) throw Fatal{kRecoDamaged};
      fatal(chains->MakeChainObjects());
      if (!chains->MarkInitialSteps()) AddRecompileMessage(-1, kRecoMsgInitialSteps, kRecoLocNone, 0, 0);

      if (const DWORD code = AssignNamesAndNumbers(run))
        AddRecompileMessage(static_cast<LONG>(code), kRecoMsgNames, kRecoLocNone, 0, 0);
      step();
      if (ctx.Word(7) == 1) {
        if (const DWORD code = ReadBlockComment(run))
          AddRecompileMessage(static_cast<LONG>(code), kRecoMsgBlockComment, kRecoLocNone, 0, 0);
        if (const DWORD code = ReadStepComments(run))
          AddRecompileMessage(static_cast<LONG>(code), kRecoMsgStepComments, kRecoLocNone, 0, 0);
      }
      step();
      if (const DWORD code = m_phases->RebuildStepActions(run))
        AddRecompileMessage(static_cast<LONG>(code), kRecoMsgActions, kRecoLocNone, 0, 0);
      step();
      m_phases->RebuildConditions(run);
      step();
      if (m_release >= 30) {
        m_phases->RebuildPermanentInstructions(run);
      } else if (env.GetVersionWord() >= 3) {
        env.AddStructureChanges(1);
      }
      step();
      run.block.SetSourceState(static_cast<DWORD>(run.operandDisplay));
    } catch (const Fatal& f) {
      messages.result = f.result;
    } catch (const std::bad_alloc&) {
      messages.result = kRecoOutOfMemory;
    }
  } catch (const CRecompileCancel&) {
    messages.result = kRecoCancelled;
    messages.cancelNumber = kRecoMsgCancelled;
  }
  // Clean-up: the interface text whenever a declaration list was read;
  // after a failure the caller puts back what the block held.
  if (ctx.declarations) {
    // The text is built before FreeLists gives the declarations back. The assignment copies the
    // run's own flag over this one, so it is set again afterwards.
    m_interface.built = true;
    m_phases->BuildInterfaceText(run);
    m_interface = run.interfaceResult;
    m_interface.built = true;
  }
  env.StepProgress();
  host.FreeLists();
  env.StepProgress();
  host.Close();
  // Read after the clean-up, because a message added while the interface text is built can still
  // raise 0 to 1.
  return messages.result;
}
