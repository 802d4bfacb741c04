// The block source import: the callbacks of the outside source parser, the
// import messages and CBlock::ImportSource.
#include "model/source_import.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <memory>
#include <unordered_set>

#include "front/message_numbers.h"
#include "front/options_block.h"
#include "model/act_list.h"
#include "model/block.h"
#include "model/block_link.h"
#include "model/function_call.h"
#include "model/model_common.h"
#include "model/model_doc.h"
#include "model/permanent_kop.h"
#include "model/step.h"
#include "model/transition.h"
#include "platform/base/not_built.h"

// ---- what the import asks of the document --------------------------------------------

BOOL IDocSourceImport::SetTargetFBNumber(WORD) { NotBuilt("the block link's target FB number"); }
BOOL IDocSourceImport::SetTargetBlockName(const std::string&) {
  NotBuilt("the block link's target block name");
}
void IDocSourceImport::SetInstanceDBNumber(WORD) { NotBuilt("the block link's instance data block number"); }
BOOL IDocSourceImport::HasForeignInstanceDB() { NotBuilt("the block link's instance data block check"); }
BOOL IDocSourceImport::AskTargetFBNumber(WORD&) { NotBuilt("the block number dialog"); }
void IDocSourceImport::SetLinkedPrograms(const std::string&) { NotBuilt("the document's linked programs"); }

// ---- messages -------------------------------------------------------------------------

void CImportMessages::Add(int number, int value, int kind) {
  // Number 0 means there is nothing to report, so a caller can pass on a result code untested.
  if (number == 0) return;
  // A negative value survives only with kind 100; with other kinds it is stored as 0. A transition
  // whose number is still -1, reported with kind 300, is therefore recorded with value 0.
  Record({kind, kind != 100 && value < 0 ? 0 : value, 0, number, {}});
}

void CImportMessages::AddText(int number, int line, const std::string& text) {
  if (number == 0) return;
  Record({900, 0, line, number, text});
}

// Warnings and errors fill two separate arrays of fixed size, split by whether the number lies
// below kFirstError. A flood of warnings can therefore not push out an error.
void CImportMessages::Record(const CImportMessageItem& item) {
  if (item.number < kFirstError) {
    if (m_warningsOverflowed) return;
    if (m_warningCount < kMaxWarnings) {
      m_warnings[m_warningCount++] = item;
      // While only warnings have come, m_last holds the highest warning number. Once an error has
      // set it, warnings leave it alone, and each further stored error replaces it.
      if (m_last < kFirstError) m_last = std::max(m_last, item.number);
      return;
    }
    // The flag has to be set before the nested call. If the overflow number itself counts as a
    // warning, that call then returns at the top instead of recursing without end.
    m_warningsOverflowed = true;
    Record({100, 0, 0, kWarningOverflow, {}});
    return;
  }
  // The last slot is kept for the overflow entry. If kMaxErrors were 10, nine errors would be
  // stored as they are, the tenth would become kErrorOverflow, and later ones would change neither
  // the array nor m_last.
  if (m_errorCount < kMaxErrors - 1) {
    m_errors[m_errorCount++] = item;
    m_last = item.number;
  } else if (m_errorCount == kMaxErrors - 1) {
    m_errors[m_errorCount++] = {100, 0, 0, kErrorOverflow, {}};
    m_last = kErrorOverflow;
  }
}

// Assigning a fresh object resets the counts, the overflow flag and m_last together, so a field
// added later is covered as long as it has a default value.
void CImportMessages::Clear() { *this = CImportMessages(); }

// ---- the block's side ------------------------------------------------------------------

void CBlock::DeleteNodes(const std::vector<CNode*>& nodes) {
  // Nodes are matched by address, so a pointer listed twice does no harm and one the block does
  // not own is ignored. Afterwards the pointers in the caller's list dangle and must be dropped.
  const std::unordered_set<const CNode*> gone(nodes.begin(), nodes.end());
  // Taken out first, destroyed afterwards: a destructor never meets the
  // vector half changed.
  std::vector<std::unique_ptr<CNode>> doomed;
  // Moving a node out leaves a null entry in m_nodes; the erase below removes these in one pass
  // and keeps the order of the remaining nodes.
  for (auto& node : m_nodes)
    if (gone.count(node.get())) doomed.push_back(std::move(node));
  std::erase_if(m_nodes, [](const std::unique_ptr<CNode>& n) { return n == nullptr; });
  doomed.clear();
}

namespace {

// {988E7953-A6B9-4F1C-BD21-260CCAC1AD8F}
constexpr CLSID kClsidTqAsciiInput = tk::com::MakeGuid("{988E7953-A6B9-4F1C-BD21-260CCAC1AD8F}");

// The limit holds for steps and transitions separately, so a block may have 250 of each.
constexpr size_t kMaxImportNodes = 250;

using model_detail::Text;
// "#3#" stands for an empty text.
std::string Empty3(const std::string& text) { return text == "#3#" ? std::string() : text; }
// Only one blank goes: two blanks before a comment leave one, so indentation the user typed beyond
// the separator is kept.
std::string WithoutLeadingBlank(std::string text) {
  if (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return text;
}

// A leading decimal number after blanks; nullopt-like -1 flag through ok.
bool ReadDecimal(std::string_view text, long long& value) {
  // Text after the digits is ignored, so " 12*)" gives 12. On failure the value keeps what the
  // caller put there, which is why the callers start it at 0.
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  // std::from_chars takes a minus sign but no plus sign, so a plus has to be skipped by hand.
  if (i < text.size() && text[i] == '+') ++i;
  const auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value);
  // A number too large for long long fails here through ec, just as a text without digits does.
  return ec == std::errc() && end != text.data() + i;
}

// The settings keyword of each setter and the message of its refusal.
struct CSettingMessage {
  const char* keyword;
  int message;
};
// The keywords must match those the setters below pass to Setting and SettingEntry. A refused
// keyword that has no message of its own and no row here would go unreported. InitVarStat has no
// row because it does not pass through the options reader.
constexpr CSettingMessage kSettingMessages[] = {
    {"WarningLevel", kMsgBadWarningLevel}, {"FBInterface", kMsgBadInterface},
    {"SSBLevel", kMsgBadDataLayout},       {"CritAvail", kMsgBadCritAvail},
    {"SSkipOn", kMsgBadSSkipOn},           {"AckReq", kMsgBadAckReq},
    {"ASMsgLevel", kMsgBadAckMode},        {"TargetMachine", kMsgBadTargetMachine},
    {"SaveSwitching", kMsgBadSaveSwitching}, {"RuntimeBlock", kMsgBadTargetNumber},
    {"SyncAvail", kMsgBadSyncAvail},       {"PermILMan", kMsgBadPermILMan},
    {"SWMLocked", kMsgBadSWMLocked},
};

// A step or transition that the text names by its number only still has the
// provisional name it was made with, not checked yet. It is checked now, as a
// name the text gives is, so that the block writes the same text after every
// import.
template <class Node>
void CheckProvisionalName(Node& node) {
  // Setting a node's name to the one it already has looks pointless, but it sends the provisional
  // name through SetName like a name from the text. Nodes already checked are left alone.
  if (!node.IsNameChecked()) node.SetName(node.GetName());
}

}  // namespace

// ---- the callback object ----------------------------------------------------------------

CTqAsciiInput::CTqAsciiInput(CBlock* block, ITqSourceParser* parser, bool programForm)
    : m_block(block), m_parser(parser), m_programForm(programForm) {
  // This snapshot is what DeleteCreated restores, so the object must be made before anything is
  // imported into the block. Chains and permanent operations are remembered by count only, which
  // relies on the import adding its own behind the existing ones.
  m_before.settings = block->GetSettings();
  m_before.comment = block->GetComment();
  m_before.interfaceSource = block->GetInterfaceSource();
  m_before.initVarStat = block->GetInitVarStat();
  m_before.permanentAtBegin = block->GetPermanentCount(TRUE);
  m_before.permanentAtEnd = block->GetPermanentCount(FALSE);
  m_before.chains = block->GetChainCount();
}

CTqAsciiInput::~CTqAsciiInput() = default;

// The common frame of the callbacks. The body runs inside CallGuarded, so that C++ exceptions do
// not travel through the parser's COM calls. Once Forget has cleared m_block, each callback that
// uses this frame answers E_UNEXPECTED and touches nothing.
template <class F>
HRESULT CTqAsciiInput::Guarded(F&& body) {
  return tk::com::CallGuarded(kClsidTqAsciiInput, ITqAsciiInput::iid, [&]() -> HRESULT {
    if (!m_block) return E_UNEXPECTED;  // the import has ended
    try {
      return body();
    } catch (const CNotBuiltError& e) {
      // Only the first text is kept, since later ones may just follow from it. ImportSource raises
      // it again as an exception after the parser has returned.
      if (m_notBuilt.empty()) m_notBuilt = e.what();
      throw;
    }
  });
}

CImportMessages& CTqAsciiInput::Messages() { return m_block->GetImportReport(); }

int CTqAsciiInput::CurrentLine() {
  LONG column = 0, line = 0;
  if (m_parser && m_parser->GetPosition(&column, &line) == S_OK) return static_cast<int>(line);
  return 0;
}

void CTqAsciiInput::Message(int number, int value, int kind) { m_block->AddImportMessage(number, value, kind); }

void CTqAsciiInput::MessageWithLine(int number, const std::string& text) {
  m_block->AddImportMessageText(number, CurrentLine(), text);
}

// Shows the progress and looks for the Escape key. On a cancel it rolls the import back and clears
// m_block, so a callback must make this its last act and use no block or node afterwards.
HRESULT CTqAsciiInput::DoProgress() {
  CModelDoc* doc = m_block->GetDocument();
  LONG percent = 0;
  // The parser reports percent and the bar is fed ten times that: 42 percent becomes 420.
  if (m_parser && m_parser->GetProgress(&percent) == S_OK && doc)
    doc->Services().Notices().SetProgressPos(static_cast<int>(percent) * 10);
  if (doc && doc->Services().Notices().PollEscapeKey()) {
    // This flag outlives the rollback, because Forget leaves it alone; ImportSource reads it after
    // the parse to tell a cancel from a failure.
    m_cancelled = true;
    DeleteCreated();
    return E_ABORT;
  }
  return S_OK;
}

// Takes a number either plain or inside a "(*$_NUM" comment. "(*$_NUM 12*)" loses its first seven
// characters and " 12*)" reads as 12. Another "(*$" comment, a text without digits or a value
// beyond int gives 1.
int CTqAsciiInput::ReadNodeNumber(const std::string& text) {
  std::string_view t = text;
  if (t.substr(0, 3) == "(*$") {
    if (t.substr(0, 7) != "(*$_NUM") return 1;
    t.remove_prefix(7);
  }
  long long value = 0;
  if (!ReadDecimal(t, value) || value < INT32_MIN || value > INT32_MAX) return 1;
  return static_cast<int>(value);
}

// The callbacks for permanent operations and simple actions compare this with 2 and refuse their
// construct in that version.
int CTqAsciiInput::FormatVersion() {
  IBlockLink* link = m_block->GetBlockLink();
  if (!link) NotBuilt("the document's block link");
  return link->GetFormatVersion();
}

CModelDoc* CTqAsciiInput::Doc() {
  CModelDoc* doc = m_block->GetDocument();
  if (!doc) NotBuilt("the document of the imported block");
  return doc;
}

// A checked cast: it gives null while a transition is current, so a step callback arriving then is
// answered with E_UNEXPECTED. EndStep does not clear m_current, so a step stays current until the
// next step or transition begins.
CStep* CTqAsciiInput::CurrentStep() const {
  return m_current && m_current->IsStep() ? static_cast<CStep*>(m_current) : nullptr;
}

CTransition* CTqAsciiInput::CurrentTransition() const {
  return m_current && m_current->IsTransition() ? static_cast<CTransition*>(m_current) : nullptr;
}

// Everything the import created goes, and the block gets back what it held.
void CTqAsciiInput::DeleteCreated() {
  // A second call finds m_block cleared by the first and does nothing, so a rollback may be asked
  // for more than once.
  if (!m_block) return;
  // Chains go before the nodes they were built on. Deleting from the back keeps the remaining
  // indexes valid: with 1 chain before and 3 now, index 2 goes first, then index 1.
  for (size_t i = m_block->GetChainCount(); i > m_before.chains; --i) m_block->DeleteNet(static_cast<int>(i - 1));
  m_block->DeleteNodes(m_created);
  // The count is read again after each removal, and the last entry goes each time, so the
  // operations held before the import stay at the front untouched.
  while (m_block->GetPermanentCount(TRUE) > m_before.permanentAtBegin)
    m_block->RemovePermanentOp(m_block->GetPermanentCount(TRUE) - 1, TRUE);
  while (m_block->GetPermanentCount(FALSE) > m_before.permanentAtEnd)
    m_block->RemovePermanentOp(m_block->GetPermanentCount(FALSE) - 1, FALSE);
  m_block->CopySettings(m_before.settings);
  m_block->SetComment(m_before.comment);
  m_block->SetInterfaceSource(m_before.interfaceSource);
  m_block->SetInitVarStat(static_cast<DWORD>(m_before.initVarStat));
  // The lists still hold pointers to the nodes just destroyed, so they must be emptied before
  // anyone can follow them.
  Forget();
}

// Ends the import after success as well as after a rollback. It drops the pointers without
// deleting the nodes, which belong to the block. The cancel flag and the not-built text stay,
// since ImportSource asks for them later.
void CTqAsciiInput::Forget() {
  m_created.clear();
  m_steps.clear();
  m_transitions.clear();
  m_jumps.clear();
  m_keptSources.clear();
  m_list.clear();
  m_tokens.clear();
  m_current = nullptr;
  m_action = nullptr;
  m_block = nullptr;
}

// ---- the block ----

HRESULT CTqAsciiInput::EndBlock() {
  return Guarded([&]() -> HRESULT {
    // Each construct sets m_state when it begins and its end callback sets it back, so any other
    // state here means an end callback did not come.
    if (m_state != kImportBlock) {
      // A construct was left open.
      MessageWithLine(kMsgParserFailed, "the block ends inside an open construct");
      DeleteCreated();
      return S_FALSE;
    }
    m_action = nullptr;
    m_tokens.clear();
    // The completeness checks run only on an import without errors so far; otherwise a step that
    // was refused earlier would bring a second, misleading message about having no steps.
    if (!Messages().HasFailed()) {
      if (!m_haveSteps) Message(kMsgNoSteps, 0, 100);
      if (m_steps.size() > kMaxImportNodes) Message(kMsgTooManySteps, 0, 100);
      if (!m_haveTransitions) Message(kMsgNoTransitions, 0, 100);
      if (m_transitions.size() > kMaxImportNodes) Message(kMsgTooManyTransitions, 0, 100);
      if (!m_headerSeen) Message(kMsgNoHeader, 0, 100);
    }
    // Asked again because the checks just above may have added errors of their own.
    if (Messages().HasFailed()) {
      DeleteCreated();
      return S_FALSE;
    }
    // Jumps wait until now, when the transitions have received their sources and targets. They
    // must also come before the chains are built and checked, so that the check meets the final
    // links.
    CreateJumps();

    // Chain heads, in the order the steps were made.
    std::vector<CNode*> steps = m_steps, transitions = m_transitions;
    // More climbs than the block has nodes can only mean that the links run in a ring, so this
    // bound ends the search for a chain head on such a text.
    const size_t bound = m_block->GetNodeCount() + 1;
    bool failed = false;
    for (CNode* step : m_steps) {
      if (std::find(steps.begin(), steps.end(), step) == steps.end()) continue;  // in a chain already
      // Climbs to the top node above the step, stopping below a transition or the begin of a
      // branch. In S1, T1, S2 the step S1 has nothing above it and heads a chain, while S2 stops
      // below T1 and heads none.
      CNode* top = step;
      size_t climbed = 0;
      while (top->m_pred && !top->m_pred->IsTransition() && top->m_pred->GetType() != kTypeSimBegin &&
             top->m_pred->GetType() != kTypeAltBegin && climbed++ < bound)
        top = top->m_pred;
      // Something still lies above, so this is no chain head. The step must turn up in the check
      // of another chain; if it does not, it stays in the list and is reported after the loop.
      if (top->m_pred) continue;
      const size_t index = m_block->GetChainCount();
      auto chain = std::make_unique<CTakroNet>(m_block, top);
      // The chain moves into the block on SetNetAt, so this plain pointer is kept to run the check
      // afterwards.
      CTakroNet* raw = chain.get();
      if (index == 0) raw->SetTail(top);
      m_block->SetNetAt(index, std::move(chain));
      // A refusal is recorded by the chain's check itself.
      if (raw->CheckImported(steps, transitions)) {
        failed = true;
        break;
      }
    }
    // What is left in the copies was reached by no chain. This is tested only when no chain was
    // refused, because the early break leaves nodes in the lists that were simply not visited yet.
    if (!failed && (!steps.empty() || !transitions.empty())) {
      Message(kMsgNodeWithoutChain, 0, 100);
      failed = true;
    }
    if (failed) {
      DeleteCreated();
      return S_FALSE;
    }
    // From here on the import can no longer be undone: the created nodes are no longer listed and
    // further callbacks are refused.
    Forget();
    return S_OK;
  });
}

HRESULT CTqAsciiInput::Abort() {
  return Guarded([&]() -> HRESULT {
    DeleteCreated();
    return S_OK;
  });
}

HRESULT CTqAsciiInput::CreateJumps() {
  return Guarded([&]() -> HRESULT {
    // Each pair is a transition and the step it jumps to. A transition that yields no jump node is
    // passed over.
    for (auto [transition, step] : m_jumps) {
      CNode* jump = transition->AppendJump();
      if (!jump) continue;
      // The jump is listed before it is attached, so a rollback finds it even if attaching fails.
      // AttachJump may hand back a second new node for the target side, which is listed as well.
      m_created.push_back(jump);
      if (CNode* dest = step->AttachJump(static_cast<CJump*>(jump), nullptr)) m_created.push_back(dest);
    }
    m_jumps.clear();
    return S_OK;
  });
}

HRESULT CTqAsciiInput::SetBlockComment(BSTR text) {
  return Guarded([&]() -> HRESULT {
    m_block->SetComment(WithoutLeadingBlank(Text(text)));
    return S_OK;
  });
}

HRESULT CTqAsciiInput::SetBlockNumber(BSTR text) {
  return Guarded([&]() -> HRESULT {
    m_headerSeen = true;
    long long number = 0;
    // The range is tested before the cast to WORD; 65536 would otherwise wrap to 0 and be taken as
    // a valid number.
    if (!ReadDecimal(Text(text), number) || number < 0 || number > 0xFFFF ||
        !Doc()->Services().SourceImport().SetTargetFBNumber(static_cast<WORD>(number))) {
      Message(kMsgNumberRefused, 0, 900);
      return S_FALSE;
    }
    return S_OK;
  });
}

HRESULT CTqAsciiInput::SetBlockName(BSTR text) {
  return Guarded([&]() -> HRESULT {
    m_headerSeen = true;
    CModelDoc* doc = Doc();
    std::string name = Text(text);
    // A name starting with "FB" is read as a block number: "FB 12" leaves " 12", which gives 12.
    // Other names are taken as symbolic and go through the trimming below.
    if (name.substr(0, 2) == "FB") {
      long long number = 0;
      if (!ReadDecimal(std::string_view(name).substr(2), number) || number < 0 || number > 0xFFFF ||
          !doc->Services().SourceImport().SetTargetFBNumber(static_cast<WORD>(number))) {
        Message(kMsgNumberRefused, 0, 900);
        return S_FALSE;
      }
      // The data block number is set equal to the block number first, since the check that follows
      // takes no number of its own. If that data block turns out to be foreign, the number goes
      // back to 0.
      doc->Services().SourceImport().SetInstanceDBNumber(static_cast<WORD>(number));
      if (doc->Services().SourceImport().HasForeignInstanceDB())
        doc->Services().SourceImport().SetInstanceDBNumber(0);
      doc->Services().SourceImport().SetTargetBlockName("");
      return S_OK;
    }
    const size_t first = name.find_first_not_of(" \t");
    const size_t last = name.find_last_not_of(" \t");
    name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    // A quoted name loses its quotes: "Motor" in quotes becomes Motor. A name with a quote only
    // further inside keeps it.
    if (!name.empty() && name.front() == '"') std::erase(name, '"');
    if (!doc->Services().SourceImport().SetTargetBlockName(name)) {
      Message(kMsgNameRefused, 0, 900);
      return S_FALSE;
    }
    return S_OK;
  });
}

// ---- permanent operations ----

HRESULT CTqAsciiInput::BeginPermCondition() {
  return Guarded([&]() -> HRESULT {
    m_state = kImportPermCondition;
    if (FormatVersion() == 2) {
      Message(kMsgNotInThisVersion, 0, 900);
      return S_FALSE;
    }
    // The head used when the text names no target. The two callbacks below may replace it before
    // the condition ends.
    m_permHead = " := ";
    return S_OK;
  });
}

// Joins head and collected text into one condition. With target M1.0 and the tokens a, AND, b the
// text becomes "(M1.0) := a AND b".
HRESULT CTqAsciiInput::EndPermCondition(SHORT atBegin) {
  return Guarded([&]() -> HRESULT {
    m_state = kImportBlock;
    // Nothing was collected, as when the construct held a call, which EndPermCall has already
    // added to the list. Making a condition here would add an empty one beside it.
    if (m_conditionText.empty() && m_extraHead.empty()) return S_OK;
    auto kop = std::make_unique<CPermanentKop>(m_block);
    CPermanentKop* raw = kop.get();
    // "#1#" marks a condition that is present but empty. It passes the test above, so the
    // condition is still made, with only its head.
    const std::string collected = m_conditionText == "#1#" ? std::string() : m_conditionText;
    // The block owns the condition before its text is set, so a refused one is already in the
    // list, where a rollback finds it by the count.
    m_block->AddPermanentOp(std::move(kop), atBegin ? TRUE : FALSE);
    const BOOL accepted = raw->SetConditionText(m_extraHead + m_permHead + collected);
    m_conditionText.clear();
    m_extraHead.clear();
    m_permHead = " := ";
    if (!accepted) {
      Message(kMsgConditionRefused, 0, 900);
      return S_FALSE;
    }
    return DoProgress();
  });
}

HRESULT CTqAsciiInput::SetPermConditionOperand(BSTR text) {
  return Guarded([&]() -> HRESULT {
    m_permHead = Empty3(Text(text));
    if (m_permHead.empty()) m_permHead = "??.?";
    return S_OK;
  });
}

HRESULT CTqAsciiInput::SetPermConditionTarget(BSTR text) {
  return Guarded([&]() -> HRESULT {
    const std::string t = Text(text);
    // An empty target falls back to the plain assignment, the same head BeginPermCondition sets.
    m_permHead = t.empty() ? " := " : "(" + t + ")" + " := ";
    return S_OK;
  });
}

HRESULT CTqAsciiInput::BeginPermCall() {
  return Guarded([&]() -> HRESULT {
    m_state = kImportPermCall;
    m_tokens.clear();
    if (FormatVersion() == 2) {
      Message(kMsgNotInThisVersion, 0, 900);
      return S_FALSE;
    }
    return S_OK;
  });
}

// Builds the call from the gathered tokens: index 1 is the call's text, and from index 2 on they
// are pairs of parameter and value. Six tokens give parameters 0 and 1; with five, the last has no
// partner and is left out.
HRESULT CTqAsciiInput::EndPermCall(SHORT atBegin) {
  return Guarded([&]() -> HRESULT {
    auto call = std::make_unique<CFunctionCall>(m_block);
    if (m_tokens.size() > 1) call->SetTextMember(m_tokens[1]);
    for (size_t i = 2, pair = 0; i + 1 < m_tokens.size(); i += 2, ++pair) {
      call->AddParam(m_tokens[i], static_cast<int>(pair));
      call->SetParamValue(m_tokens[i + 1], static_cast<int>(pair));
    }
    m_tokens.clear();
    m_block->AddPermanentOp(std::move(call), atBegin ? TRUE : FALSE);
    // A call ends inside its permanent condition, so the state goes back there and
    // EndPermCondition closes the construct.
    m_state = kImportPermCondition;
    return DoProgress();
  });
}

// ---- steps ----

HRESULT CTqAsciiInput::BeginStep(SHORT initial) {
  return Guarded([&]() -> HRESULT {
    m_state = kImportStep;
    // A block holds at most 250 steps: the import stops at the first one
    // beyond (and so stays bounded whatever the text holds).
    if (m_steps.size() >= kMaxImportNodes) {
      Message(kMsgTooManySteps, 0, 100);
      return S_FALSE;
    }
    CStep* step = m_block->Create<CStep>(m_block->GetDocument(), nullptr, nullptr, 0);
    // The block owns the step. It is listed right after creation, so that a failure in any later
    // callback can still remove it.
    m_created.push_back(step);
    step->m_initial = initial ? TRUE : FALSE;
    m_current = step;
    m_haveSteps = true;
    m_steps.push_back(step);
    return S_OK;
  });
}

HRESULT CTqAsciiInput::SetDeleted() {
  return Guarded([&]() -> HRESULT {
    if (!m_current) return E_UNEXPECTED;
    m_current->SetDeleted(TRUE);
    return S_OK;
  });
}

HRESULT CTqAsciiInput::SetTransitionDeleted() { return SetDeleted(); }

HRESULT CTqAsciiInput::SetStepName(BSTR text) {
  return Guarded([&]() -> HRESULT {
    CStep* step = CurrentStep();
    if (!step) return E_UNEXPECTED;
    const std::string name = Text(text);
    // A duplicate is reported with the current line, but the name is set all the same, so reading
    // goes on and one pass can report several problems.
    for (CNode* other : m_steps)
      if (other != step && other->GetName() == name) MessageWithLine(kMsgDuplicateStepName, name);
    step->SetName(name);
    return S_OK;
  });
}

HRESULT CTqAsciiInput::SetStepNumber(BSTR text) {
  return Guarded([&]() -> HRESULT {
    CStep* step = CurrentStep();
    if (!step) return E_UNEXPECTED;
    const int number = ReadNodeNumber(Text(text));
    for (CNode* other : m_steps)
      if (other != step && other->GetNumber() == number) MessageWithLine(kMsgDuplicateStepNumber, Text(text));
    step->SetNumber(number, FALSE);
    return S_OK;
  });
}

HRESULT CTqAsciiInput::SetStepComment(BSTR text) {
  return Guarded([&]() -> HRESULT {
    CStep* step = CurrentStep();
    if (!step) return E_UNEXPECTED;
    step->SetComment(WithoutLeadingBlank(Text(text)));
    return S_OK;
  });
}

int CTqAsciiInput::FreeNumber(const std::vector<CNode*>& nodes, CNode* self) const {
  int candidate = 999;
  for (CNode* other : nodes)
    if (other != self && other->GetNumber() == candidate) --candidate;
  return candidate;
}

HRESULT CTqAsciiInput::EndStep() {
  return Guarded([&]() -> HRESULT {
    CStep* step = CurrentStep();
    if (!step) return E_UNEXPECTED;
    // -1 means that no number has been set by the end of the step. The number is filled in only
    // here, because until now the text could still give one.
    if (step->GetNumber() == -1) step->SetNumber(FreeNumber(m_steps, step), FALSE);
    CheckProvisionalName(*step);
    m_state = kImportBlock;
    return DoProgress();
  });
}

HRESULT CTqAsciiInput::BeginSupervision() {
  return Guarded([&]() -> HRESULT {
    m_state = kImportSupervision;
    m_conditionText.clear();
    return S_OK;
  });
}

HRESULT CTqAsciiInput::EndSupervision() {
  return Guarded([&]() -> HRESULT {
    CStep* step = CurrentStep();
    if (!step) return E_UNEXPECTED;
    // The state and the collected text are reset whether or not the condition is accepted, so a
    // refusal does not spill into the next construct.
    m_state = kImportStep;
    // The default text supplies the head, and the tokens gathered since BeginSupervision follow
    // it. Without tokens the default text stands alone.
    const BOOL accepted = step->GetSupervision()->SetConditionText(DefaultSupervisionText() + m_conditionText);
    m_conditionText.clear();
    if (!accepted) {
      Message(kMsgConditionRefused, 0, 900);
      return S_FALSE;
    }
    return S_OK;
  });
}

HRESULT CTqAsciiInput::BeginInterlock() {
  return Guarded([&]() -> HRESULT {
    m_state = kImportInterlock;
    m_conditionText.clear();
    return S_OK;
  });
}

HRESULT CTqAsciiInput::EndInterlock() {
  return Guarded([&]() -> HRESULT {
    CStep* step = CurrentStep();
    if (!step) return E_UNEXPECTED;
    m_state = kImportStep;
    const BOOL accepted = step->GetInterlock()->SetConditionText(DefaultInterlockText() + m_conditionText);
    m_conditionText.clear();
    if (!accepted) {
      Message(kMsgConditionRefused, 0, 900);
      return S_FALSE;
    }
    return S_OK;
  });
}

// ---- actions ----

HRESULT CTqAsciiInput::BeginAction(BSTR firstOperand) {
  return Guarded([&]() -> HRESULT {
    CStep* step = CurrentStep();
    if (!step) return E_UNEXPECTED;
    m_state = kImportAction;
    auto item = std::make_unique<CActItem>(m_block->GetDocument());
    item->SetOperand1(Empty3(Text(firstOperand)));
    // The step's action list owns the item from here on. m_action only points to it, for the
    // callbacks that fill in the rest until EndAction.
    m_action = step->GetActList()->InsertItem(std::move(item), -1);
    return S_OK;
  });
}

HRESULT CTqAsciiInput::BeginSimpleAction() {
  return Guarded([&]() -> HRESULT {
    CStep* step = CurrentStep();
    if (!step) return E_UNEXPECTED;
    m_state = kImportAction;
    m_tokens.clear();
    if (FormatVersion() == 2) {
      Message(kMsgNotInThisVersion, 0, 900);
      return S_FALSE;
    }
    m_action = step->GetActList()->InsertItem(std::make_unique<CActItem>(m_block->GetDocument()), -1);
    return S_OK;
  });
}

HRESULT CTqAsciiInput::SetActionOperand2(BSTR text) {
  return Guarded([&]() -> HRESULT {
    if (!m_action) return E_UNEXPECTED;
    m_action->SetOperand2(Empty3(Text(text)));
    // The text gives the operator a second operand (the writer writes one
    // only then); the line check will say the same.
    if (!m_action->IsCall()) m_action->GetOperator().SplitOperator(2);
    return S_OK;
  });
}

HRESULT CTqAsciiInput::SetActionText(BSTR text) {
  return Guarded([&]() -> HRESULT {
    if (!m_action) return E_UNEXPECTED;
    m_action->SetText(Empty3(Text(text)));
    return S_OK;
  });
}

HRESULT CTqAsciiInput::EndAction() {
  return Guarded([&]() -> HRESULT {
    // With no current action, a late operand or text callback is refused instead of changing the
    // action just finished.
    m_action = nullptr;
    m_state = kImportStep;
    return S_OK;
  });
}

// Fills the current action from the tokens: index 0 is its text, index 1 the call, then pairs of
// parameter and value. EndPermCall uses the same layout but passes over index 0. The action stays
// open until EndAction.
HRESULT CTqAsciiInput::EndCallAction() {
  return Guarded([&]() -> HRESULT {
    if (!m_action) return E_UNEXPECTED;
    if (!m_tokens.empty()) m_action->SetText(m_tokens[0]);
    if (m_tokens.size() > 1) m_action->SetCallString(m_tokens[1]);
    for (size_t i = 2, pair = 0; i + 1 < m_tokens.size(); i += 2, ++pair) {
      m_action->AddParam(m_tokens[i], static_cast<int>(pair));
      m_action->SetParamValue(m_tokens[i + 1], static_cast<int>(pair));
    }
    m_tokens.clear();
    return S_OK;
  });
}

// Stores the token as it comes, so "#3#" stays "#3#". AddTokenLast also appends, but turns that
// mark into an empty text; the two variants that insert at the front differ in the same way.
HRESULT CTqAsciiInput::AddToken(BSTR text) {
  return Guarded([&]() -> HRESULT {
    m_tokens.push_back(Text(text));
    return S_OK;
  });
}

HRESULT CTqAsciiInput::AddTokenFirst(BSTR text) {
  return Guarded([&]() -> HRESULT {
    m_tokens.insert(m_tokens.begin(), Empty3(Text(text)));
    return S_OK;
  });
}

HRESULT CTqAsciiInput::AppendToFirstToken(BSTR text) {
  return Guarded([&]() -> HRESULT {
    // Without a first token an empty one is made, so the added text then starts with the comma.
    // Normally "N" followed by "S1" gives "N,S1".
    if (m_tokens.empty()) m_tokens.emplace_back();
    m_tokens.front() += "," + Empty3(Text(text));
    return S_OK;
  });
}

HRESULT CTqAsciiInput::AddTokenFirstRaw(BSTR text) {
  return Guarded([&]() -> HRESULT {
    m_tokens.insert(m_tokens.begin(), Text(text));
    return S_OK;
  });
}

HRESULT CTqAsciiInput::AddTokenLast(BSTR text) {
  return Guarded([&]() -> HRESULT {
    m_tokens.push_back(Empty3(Text(text)));
    return S_OK;
  });
}

// ---- transitions ----

HRESULT CTqAsciiInput::BeginTransition() {
  return Guarded([&]() -> HRESULT {
    m_state = kImportTransition;
    if (m_transitions.size() >= kMaxImportNodes) {
      Message(kMsgTooManyTransitions, 0, 100);
      return S_FALSE;
    }
    CTransition* t = m_block->Create<CTransition>(m_block->GetDocument(), nullptr, nullptr, 0);
    m_created.push_back(t);
    m_current = t;
    m_haveTransitions = true;
    m_transitions.push_back(t);
    return S_OK;
  });
}

HRESULT CTqAsciiInput::SetTransitionName(BSTR text) {
  return Guarded([&]() -> HRESULT {
    CTransition* t = CurrentTransition();
    if (!t) return E_UNEXPECTED;
    const std::string name = Text(text);
    t->SetName(name);
    for (CNode* other : m_transitions)
      if (other != t && other->GetName() == name) MessageWithLine(kMsgDuplicateTransitionName, name);
    return S_OK;
  });
}

HRESULT CTqAsciiInput::SetTransitionNumber(BSTR text) {
  return Guarded([&]() -> HRESULT {
    CTransition* t = CurrentTransition();
    if (!t) return E_UNEXPECTED;
    const int number = ReadNodeNumber(Text(text));
    for (CNode* other : m_transitions)
      if (other != t && other->GetNumber() == number) MessageWithLine(kMsgDuplicateTransitionNumber, Text(text));
    t->SetNumber(number, FALSE);
    return S_OK;
  });
}

HRESULT CTqAsciiInput::BeginFrom() {
  return Guarded([&]() -> HRESULT {
    m_state = kImportFrom;
    m_list.clear();
    return S_OK;
  });
}

// Links the steps gathered since BeginFrom as sources of the transition. The list is left filled
// on purpose, because BeginTo still reads it in the program form.
HRESULT CTqAsciiInput::EndFrom() {
  return Guarded([&]() -> HRESULT {
    CTransition* t = CurrentTransition();
    if (!t) return E_UNEXPECTED;
    m_state = kImportTransition;
    std::vector<CNode*> created;
    const int result = t->LinkSources(m_list, created);
    // Linking may create branch nodes of its own. They are listed before the result is looked at,
    // so a rollback covers them too.
    m_created.insert(m_created.end(), created.begin(), created.end());
    // The result doubles as the message number, with 0 for success, and the message carries the
    // transition's number.
    if (result) Message(result, t->GetNumber(), 300);
    return S_OK;
  });
}

HRESULT CTqAsciiInput::BeginTo() {
  return Guarded([&]() -> HRESULT {
    m_state = kImportTo;
    // In the program form the sources are collected over all transitions read so far. A later
    // target found among them leads back to a step already left, and AddFromToItem makes it a
    // jump.
    if (m_programForm)
      for (CNode* n : m_list)
        if (n->IsStep()) m_keptSources.push_back(static_cast<CStep*>(n));
    m_list.clear();
    m_noTarget = true;
    return S_OK;
  });
}

HRESULT CTqAsciiInput::EndTo() {
  return Guarded([&]() -> HRESULT {
    CTransition* t = CurrentTransition();
    if (!t) return E_UNEXPECTED;
    // Only a target list without a single item gets an end node here. Any item clears the flag,
    // even one that became a jump or named an unknown step.
    if (m_noTarget) {
      CNode* end = m_block->Create<CPitTransition>(m_block->GetDocument(), nullptr);
      m_created.push_back(end);
      m_list.push_back(end);
    }
    m_state = kImportTransition;
    std::vector<CNode*> created;
    const int result = t->LinkTargets(m_list, created);
    m_created.insert(m_created.end(), created.begin(), created.end());
    if (result) Message(result, t->GetNumber(), 300);
    return S_OK;
  });
}

HRESULT CTqAsciiInput::BeginCondition() {
  return Guarded([&]() -> HRESULT {
    m_state = kImportCondition;
    m_conditionText.clear();
    return S_OK;
  });
}

HRESULT CTqAsciiInput::EndCondition() {
  return Guarded([&]() -> HRESULT {
    CTransition* t = CurrentTransition();
    if (!t) return E_UNEXPECTED;
    m_state = kImportTransition;
    const BOOL accepted = t->GetCondition()->SetConditionText("CONDITION :=" + m_conditionText);
    m_conditionText.clear();
    if (!accepted) {
      Message(kMsgConditionRefused, 0, 900);
      return S_FALSE;
    }
    return S_OK;
  });
}

HRESULT CTqAsciiInput::EndTransition() {
  return Guarded([&]() -> HRESULT {
    CTransition* t = CurrentTransition();
    if (!t) return E_UNEXPECTED;
    if (t->GetNumber() == -1) t->SetNumber(FreeNumber(m_transitions, t), FALSE);
    // The number must be settled before this: an empty name or one ending in "?" is replaced by
    // one built from it, such as Trans5 for number 5.
    if (m_programForm) {
      const std::string name = t->GetName();
      if (name.empty() || name.back() == '?') t->SetName("Trans" + std::to_string(t->GetNumber()));
    }
    CheckProvisionalName(*t);
    m_state = kImportBlock;
    return DoProgress();
  });
}

// Resolves one entry of a source or target list. A step is found only if it was begun earlier in
// the text, so steps must come before the transitions that name them.
HRESULT CTqAsciiInput::AddFromToItem(BSTR text) {
  return Guarded([&]() -> HRESULT {
    CTransition* t = CurrentTransition();
    if (!t) return E_UNEXPECTED;
    m_noTarget = false;
    const std::string item = Text(text);
    if (item == "$_JUMP") {
      // The mark follows the step it belongs to: that step is taken back out of the list and
      // remembered as a jump target. Without a step before it the mark has no effect.
      if (m_list.empty() || !m_list.back()->IsStep()) return S_OK;
      // In the program form the step before this mark may already have become a jump through the
      // rule at the end of this method. Going on would wrongly turn the target before it into a
      // jump as well.
      if (m_programForm && !m_jumps.empty() && m_jumps.back().first == t) return S_OK;
      m_jumps.emplace_back(t, static_cast<CStep*>(m_list.back()));
      m_list.pop_back();
      return S_OK;
    }
    if (item == "$_END") {
      CNode* end = m_block->Create<CPitTransition>(m_block->GetDocument(), nullptr);
      m_created.push_back(end);
      m_list.push_back(end);
      return S_OK;
    }
    // This mark adds no node, but it has cleared m_noTarget above, so EndTo does not add an end
    // node either.
    if (item == "#4#") return S_OK;
    bool byNumber = false;
    int number = 0;
    // "(*$_NUM 5*)" and "5" both look for step number 5, while any other text is compared with the
    // names. A number too large for int is also compared as a name.
    if (item.substr(0, 3) == "(*$") {
      byNumber = true;
      number = ReadNodeNumber(item);
    } else if (!item.empty() && item.front() >= '0' && item.front() <= '9') {
      long long value = 0;
      byNumber = ReadDecimal(item, value) && value <= INT32_MAX;
      number = static_cast<int>(value);
    }
    CStep* found = nullptr;
    for (CNode* n : m_steps) {
      if (byNumber ? n->GetNumber() == number : n->GetName() == item) {
        found = static_cast<CStep*>(n);
        break;
      }
    }
    if (!found) {
      // An unknown step is reported and left out of the list, and the parser is told to go on so
      // that further errors can be found.
      MessageWithLine(kMsgUnknownStep, item);
      return S_OK;
    }
    // Example: T1 leads from S1 to S2 and T2 from S2 back to S1. At T2 the step S1 is among the
    // kept sources, so a jump from T2 to S1 is noted instead of a link that would close a ring.
    if (m_programForm && m_state == kImportTo &&
        std::find(m_keptSources.begin(), m_keptSources.end(), found) != m_keptSources.end()) {
      m_jumps.emplace_back(t, found);
      return S_OK;
    }
    m_list.push_back(found);
    return S_OK;
  });
}

HRESULT CTqAsciiInput::AddConditionText(BSTR text, SHORT quoted) {
  return Guarded([&]() -> HRESULT {
    // Tokens arrive one at a time and are joined by single blanks. A quoted token Motor on is
    // wrapped as #"Motor on"#, which keeps its inner blank apart from the separators.
    if (!m_conditionText.empty()) m_conditionText += ' ';
    const std::string token = Text(text);
    m_conditionText += quoted ? "#\"" + token + "\"#" : token;
    return S_OK;
  });
}

// ---- compile settings ----

HRESULT CTqAsciiInput::BeginSettings() {
  return Guarded([&]() -> HRESULT {
    m_state = kImportSettings;
    m_settingCount = 0;
    m_settingEntries.clear();
    // Starting values for settings the text may leave out. The entries are applied only in
    // EndSettings, so these stand wherever no entry follows.
    CCompilerSettings& s = m_block->GetSettings();
    s.syncAvail = 0;
    s.permInterlockManual = 0;
    s.modeSwitchLock = 0;
    s.saveSwitching = 0;
    s.SetTargetMachine(233);
    return S_OK;
  });
}

HRESULT CTqAsciiInput::SetSettingsVersion(BSTR text) {
  return Guarded([&]() -> HRESULT {
    long long version = 0;
    // An unreadable version counts as 0, which makes EndSettings expect the smallest number of
    // entries.
    m_settingsVersion = ReadDecimal(Text(text), version) && version >= INT32_MIN && version <= INT32_MAX
                            ? static_cast<int>(version)
                            : 0;
    return DoProgress();
  });
}

// Entries are only counted and queued here. They are applied together in ApplySettings, in the
// order the text gave them.
void CTqAsciiInput::SettingEntry(const char* keyword, const std::string& value) {
  ++m_settingCount;
  m_settingEntries.emplace_back(keyword, value);
}

// An entry of the settings section, applied at its end.
HRESULT CTqAsciiInput::Setting(const char* keyword, BSTR text) {
  return Guarded([&]() -> HRESULT {
    SettingEntry(keyword, Text(text));
    return S_OK;
  });
}

HRESULT CTqAsciiInput::SetWarningLevel(BSTR text) { return Setting("WarningLevel", text); }
HRESULT CTqAsciiInput::SetFBInterface(BSTR text) { return Setting("FBInterface", text); }
HRESULT CTqAsciiInput::SetDataLayout(BSTR text) { return Setting("SSBLevel", text); }
HRESULT CTqAsciiInput::SetAckMode(BSTR text) { return Setting("ASMsgLevel", text); }
HRESULT CTqAsciiInput::SetTargetMachine(BSTR text) { return Setting("TargetMachine", text); }
HRESULT CTqAsciiInput::SetTargetNumber(BSTR text) {
  return Guarded([&]() -> HRESULT {
    // The text holds the bare number, while the options entry wants the block type in front: "12"
    // becomes "FC 12".
    SettingEntry("RuntimeBlock", "FC " + Text(text));
    return S_OK;
  });
}
HRESULT CTqAsciiInput::SetCritAvail(BSTR text) { return Setting("CritAvail", text); }
HRESULT CTqAsciiInput::SetSSkipOn(BSTR text) { return Setting("SSkipOn", text); }
HRESULT CTqAsciiInput::SetAckReq(BSTR text) { return Setting("AckReq", text); }
HRESULT CTqAsciiInput::SetSyncAvail(BSTR text) { return Setting("SyncAvail", text); }
HRESULT CTqAsciiInput::SetPermILMan(BSTR text) { return Setting("PermILMan", text); }
HRESULT CTqAsciiInput::SetSWMLocked(BSTR text) { return Setting("SWMLocked", text); }
HRESULT CTqAsciiInput::SetSaveSwitching(BSTR text) { return Setting("SaveSwitching", text); }

HRESULT CTqAsciiInput::SetInitVarStat(BSTR text) {
  return Guarded([&]() -> HRESULT {
    // The entry counts towards the expected total even if its value is unreadable or too large for
    // a DWORD; in that case the old value stays.
    ++m_settingCount;
    long long value = 0;
    if (ReadDecimal(Text(text), value) && value >= 0 && value <= 0xFFFFFFFFLL)
      m_block->SetInitVarStat(static_cast<DWORD>(value));
    return S_OK;
  });
}

// The entries go through the options block's reader, which sets them
// through the settings' setters; each refusal becomes its message.
void CTqAsciiInput::ApplySettings() {
  // Rebuilds the entries as an options block, one "keyword: value" line each between CMPSET and
  // END_CMPSET, with the version as the first line.
  std::string text = "CMPSET\n         Z9Takro-Version: " + std::to_string(m_settingsVersion) + "\n";
  for (const auto& [keyword, value] : m_settingEntries) {
    // One entry a line: a value never carries a line end into the block.
    std::string v = value;
    std::replace(v.begin(), v.end(), '\n', ' ');
    std::replace(v.begin(), v.end(), '\r', ' ');
    text += "         " + keyword + ": " + v + "\n";
  }
  text += "END_CMPSET\n";
  const COptionsImport result = ImportOptionsBlock(text, m_block->GetSettings());
  for (const COptionsImportProblem& problem : result.problems) {
    // A problem that brings its own message number is reported with it; only the others are looked
    // up by keyword.
    if (problem.message) {
      Message(problem.message, 0, 900);
      continue;
    }
    for (const CSettingMessage& m : kSettingMessages)
      if (problem.keyword == m.keyword) Message(m.message, 0, 900);
  }
  m_settingEntries.clear();
}

HRESULT CTqAsciiInput::EndSettings() {
  return Guarded([&]() -> HRESULT {
    m_state = kImportBlock;
    ApplySettings();
    // The number of entries a complete section has in each version. Version 5050 is below 5100 but
    // not below 5000, so 13 are expected. Entries set directly and unknown ones count too.
    const int expected = m_settingsVersion >= 5100   ? 14
                         : m_settingsVersion >= 5000 ? 13
                         : m_settingsVersion >= 4000 ? 11
                                                     : 7;
    if (m_settingCount != expected) Message(kMsgSettingCount, 0, 100);
    return DoProgress();
  });
}

HRESULT CTqAsciiInput::BeginUserInterface(BSTR text) {
  return Guarded([&]() -> HRESULT {
    m_state = kImportInterface;
    m_block->GetSettings().SetFBInterface(250);
    if (m_settingsVersion < 5000)
      Message(kMsgNotInThisVersion, 0, 900);
    else
      m_interfaceText = Text(text);
    return S_OK;
  });
}

HRESULT CTqAsciiInput::AppendUserText(BSTR text) {
  // The first piece of text may come without a begin callback; it then opens the section itself.
  // That call has its own guard, so it stays outside the one below.
  if (m_state != kImportInterface) return BeginUserInterface(text);
  return Guarded([&]() -> HRESULT {
    m_interfaceText += Text(text);
    return S_OK;
  });
}

HRESULT CTqAsciiInput::EndUserInterface(BSTR text) {
  return Guarded([&]() -> HRESULT {
    m_interfaceText += Text(text);
    m_block->SetInterfaceSource(m_interfaceText);
    m_interfaceText.clear();
    m_state = kImportBlock;
    return S_OK;
  });
}

HRESULT CTqAsciiInput::AddLinkListText(BSTR text) {
  return Guarded([&]() -> HRESULT {
    const std::string t = Text(text);
    // The keyword itself arrives as text and starts a new list. The pieces after it are joined
    // without any separator, so they must bring their own.
    if (t == "Z9_linklist") {
      m_state = kImportLinkList;
      m_linkListText.clear();
    } else {
      m_linkListText += t;
    }
    return S_OK;
  });
}

HRESULT CTqAsciiInput::EndLinkList() {
  return Guarded([&]() -> HRESULT {
    Doc()->Services().SourceImport().SetLinkedPrograms(m_linkListText);
    m_linkListText.clear();
    m_state = kImportBlock;
    return S_OK;
  });
}

HRESULT CTqAsciiInput::Progress() {
  return Guarded([&]() -> HRESULT { return DoProgress(); });
}

// Needs no block, so it succeeds even after the import has ended.
HRESULT CTqAsciiInput::Ignore() { return S_OK; }

HRESULT CTqAsciiInput::BeginCondLanguage() {
  return Guarded([&]() -> HRESULT {
    // The count starts at 0 and must be exactly 1 at the end. The editor is preset to the LAD
    // value, so that a section without a valid language still leaves a defined choice.
    m_languageCount = 0;
    m_state = kImportLanguage;
    m_block->GetSettings().SetConditionEditor(227);
    return S_OK;
  });
}

HRESULT CTqAsciiInput::EndCondLanguage() {
  return Guarded([&]() -> HRESULT {
    m_state = kImportBlock;
    if (m_languageCount != 1) Message(kMsgLanguageCount, 0, 100);
    return DoProgress();
  });
}

HRESULT CTqAsciiInput::SetCondLanguage(BSTR text) {
  return Guarded([&]() -> HRESULT {
    ++m_languageCount;
    const std::string t = Text(text);
    if (t == "LAD")
      m_block->GetSettings().SetConditionEditor(227);
    else if (t == "FBD")
      m_block->GetSettings().SetConditionEditor(226);
    else
      MessageWithLine(kMsgBadLanguage, t);
    return S_OK;
  });
}

HRESULT CTqAsciiInput::UnknownOption(BSTR text) {
  return Guarded([&]() -> HRESULT {
    // An unknown entry still takes its place in the count, so that it does not also show up as one
    // entry too few.
    ++m_settingCount;
    MessageWithLine(kMsgUnknownOption, Text(text));
    return S_OK;
  });
}

HRESULT CTqAsciiInput::UnknownLanguage(BSTR text) {
  return Guarded([&]() -> HRESULT {
    ++m_languageCount;
    MessageWithLine(kMsgBadLanguage, Text(text));
    return S_OK;
  });
}

// ---- the import --------------------------------------------------------------------------

int CBlock::ImportSource(const std::string& fileName) {
  m_importReport.Clear();
  m_importMessages.clear();
  {
    // The file is opened here only to see whether it exists and holds anything. The inner scope
    // closes it again before the parser opens it by name.
    std::ifstream file(fileName, std::ios::binary);
    if (!file) {
      AddImportMessage(kMsgCannotOpen, 0, 900);
      return 1;
    }
    if (file.peek() == std::char_traits<char>::eof()) {
      // An empty source: a new block with its first chain.
      if (!m_doc) NotBuilt("the document of an empty source");
      WORD number = 0;
      // A user who leaves the dialog without a number ends the import with -1 and no message,
      // since nothing went wrong.
      if (!m_doc->Services().SourceImport().AskTargetFBNumber(number)) return -1;
      if (!m_doc->Services().SourceImport().SetTargetFBNumber(number)) {
        AddImportMessage(kMsgNumberRefused, 0, 900);
        return -1;
      }
      m_doc->Services().SourceImport().SetInstanceDBNumber(number);
      CreateDefaultNet();
      return 0;
    }
  }
  tk::com::ComPtr<ITqSourceParser> parser;
  if (FAILED(tk::com::CreateInstance(CLSID_TqSourceParser, &parser, 7)) || !parser) {
    AddImportMessageText(kMsgParserFailed, 0, "the block source parser cannot be created");
    return -1;
  }
  SetSourceParser(parser.Get());
  tk::com::ComPtr<CTqAsciiInput> input = tk::com::MakeComObject<CTqAsciiInput>(
      this, parser.Get(), m_doc && m_doc->Services().SourceImport().GetSourceForm() == 2);
  if (!input) throw std::bad_alloc();
  tk::com::Bstr name(fileName);
  tk::com::Bstr error;
  LONG line = 0;
  HRESULT hr = S_OK;
  {
    // Stays in force for both the parse and a possible rollback, so the removal of half-built
    // nodes also counts as part of the bulk change.
    CBulkBuild bulk;
    hr = parser->Parse(name, input.Get(), &error, &line);
    // Whatever stopped the parse, nothing half built stays behind.
    if (!input->IsFinished()) input->Abort();
  }
  // Thrown only now, after the parser has returned, because an exception must not cross its COM
  // interface. A cancel comes first, as it also makes the parse result a failure.
  if (input->WasCancelled()) throw CImportCancelled();
  if (!input->NotBuiltText().empty()) throw CNotBuiltError(input->NotBuiltText());
  if (hr == S_OK) return 1;
  // The parser's own error text is used only if the callbacks recorded nothing; otherwise their
  // more exact messages already explain the failure.
  if (m_importReport.IsEmpty())
    AddImportMessageText(kMsgParserFailed, static_cast<int>(line),
                           error.Empty() ? std::string("the block source cannot be read") : error.ToUtf8());
  return -1;
}
