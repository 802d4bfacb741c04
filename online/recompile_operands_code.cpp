/*
 * Decodes the machine code of a block's networks and turns operands and calls into the texts the
 * rebuilt model shows. CRecoNetwork reads and owns one decoded network, whose statements go to
 * RecoCallText, RecoCallParams or RecoBracketCall. RecoOperandText makes the operand texts and, on
 * request, passes them through ResolveInstanceOperand with a layout taken from the run. That
 * layout asks the nodes for their numbers at the time of the call, so the numbers must be final
 * before such texts are made. DWORD functions return 0 or a kRecoCode value; a called interface
 * that cannot be found is no failure.
 */
#include "online/recompile_operands_code.h"

#include <cstdio>
#include <cstring>

#include "front/compiler_settings.h"
#include "front/tq_error.h"
#include "host/objbase/aut.h"
#include "host/objbase/aut_ids.h"
#include "model/node.h"
#include "model/step.h"
#include "model/transition.h"

namespace {

constexpr int kSfcObjectType = 1138951;  // 0x116107: system function
constexpr uint8_t kKindFc = 12, kKindFb = 13, kKindSfc = 14, kKindSfb = 15;
constexpr uint8_t kKindDb = 5, kKindSdb = 11;
// A called interface of more parameters than a call can carry is damaged.
constexpr uint32_t kMaxCallParams = 255;

// Fixed-size fields may be filled to the last byte without a NUL, so the length is bounded by the
// field.
std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

const char* BlockKindText(uint8_t kind) {
  switch (kind) {
    case kKindFc: return "FC";
    case kKindFb: return "FB";
    case kKindSfc: return "SFC";
    case kKindSfb: return "SFB";
    default: return nullptr;
  }
}

// The default also takes kinds that are no code block at all, because RecoCallParams passes the
// kind on without checking it.
int ObjectTypeOfKind(uint8_t kind) {
  switch (kind) {
    case kKindFc: return AUT_TYPE_FC;
    case kKindFb: return AUT_TYPE_FB;
    case kKindSfb: return AUT_TYPE_SFB;
    default: return kSfcObjectType;
  }
}

// The called block of a block operand in the container, or null.
HAUTOBJ FindCalledBlock(HAUTOBJ container, uint8_t kind, uint32_t number) {
  if (!container || number == 0 || number > 65535) return nullptr;
  char text[16];
  // The filter compares the number as text of five digits, so block 12 is searched as 00012. This
  // is also why numbers above 65535 are turned away first.
  std::snprintf(text, sizeof text, "%05u", number);
  HAUTFILTER filter = AUTCreateFilter();
  if (!filter) return nullptr;
  HAUTOBJ found = nullptr;
  if (AUTAddFilterTextItem(filter, 0, AUT_ATTR_NUMBER_TEXT, 0, text, 0, 1) == AUT_OK)
    found = AUTFindObject(ObjectTypeOfKind(kind), container, filter);
  // Reached whether or not the filter item was accepted, so the filter is destroyed on each path
  // after its creation.
  AUTDestroyFilter(filter);
  return found;
}

// A declaration list this code owns.
class OwnedDecl {
 public:
  // Copying is deleted because two owners would free the same list twice. Out() is meant for one
  // fill of an empty object: a second fill would overwrite the handle and lose the first list.
  OwnedDecl() = default;
  ~OwnedDecl() {
    if (m_list)
      while (blkcomp_DeclFreeNext(m_list) == BC_OK) {
      }
  }
  OwnedDecl(const OwnedDecl&) = delete;
  OwnedDecl& operator=(const OwnedDecl&) = delete;
  HBCDECL* Out() { return &m_list; }
  HBCDECL Get() const { return m_list; }

 private:
  HBCDECL m_list = nullptr;
};

const char* SectionText(uint8_t section) {
  switch (section) {
    case BC_SECTION_IN: return "IN";
    case BC_SECTION_OUT: return "OUT";
    case BC_SECTION_IN_OUT: return "IN_OUT";
    default: return "???";
  }
}

}  // namespace

// ---- the network ------------------------------------------------------------

CRecoNetwork::~CRecoNetwork() {
  if (m_list) blkcomp_CodeFree(&m_list);
}

DWORD CRecoNetwork::Read(const RecoBlockContext& ctx, uint32_t element) {
  // The list decoded from the old bytes is freed before those bytes are cleared. The buffer is a
  // member so that the machine code stays in place as long as its list.
  if (m_list) blkcomp_CodeFree(&m_list);
  m_buffer.clear();
  uint32_t size = 0;
  if (blkcomp_GetElementSize(ctx.block, BC_SECTION_CODE, element, &size) != BC_OK) return kRecoCodeElementSize;
  // An element larger than the block may be is damaged (and would not fit).
  if (size > BC_MAX_BLOCK_BYTES) return kRecoCodeElementSize;
  m_buffer.resize(size);
  uint32_t got = size;
  uint32_t extra = 0;
  if (blkcomp_ReadElement(ctx.block, BC_SECTION_CODE, element, &got, m_buffer.data(), &extra) != BC_OK ||
      got > size)
    return kRecoCodeElementRead;
  m_buffer.resize(got);
  if (blkcomp_CodeFromMachineCode(m_buffer.data(), got, 0, nullptr, ctx.block, &m_list) != 0 || !m_list)
    return kRecoCodeDecode;
  return 0;
}

uint32_t CRecoNetwork::Count() const {
  blkcomp_CodeInfo info{};
  if (!m_list || blkcomp_CodeGetInfo(m_list, &info) != 0) return 0;
  return info.statement_count;
}

bool CRecoNetwork::Get(uint32_t index, blkcomp_StatementRecord* record) const {
  // Statements run from 1 to Count() - 1: with a count of 5, indexes 1 to 4 can be fetched.
  // Without a list nothing can.
  if (!m_list || index == 0 || index >= Count()) return false;
  return blkcomp_CodeGetStatement(m_list, index, record) == 0;
}

// ---- layout, symbols, checks --------------------------------------------------

CRecoOperandLayout RecoOperandLayout(const CRecompileRun& run) {
  CRecoOperandLayout layout;
  layout.fromBinary = run.tables.interfaceFromBinary;
  layout.release = static_cast<int>(run.reco.m_release);
  layout.namedRecords = run.reco.m_namedRecords;
  layout.reducedRecords = run.reco.m_reducedRecords;
  layout.paramCount = run.tables.parameterCount;
  layout.saveSwitching = run.settings.saveSwitching != 0;
  layout.transitionCount = run.tables.tCount;
  layout.stepCount = run.tables.sCount;
  layout.preCount = run.tables.preCount;
  layout.postCount = run.tables.postCount;
  // The function keeps a pointer to the run, so a layout must not outlive it. An index without a
  // node gives -1, which leaves the operand text unchanged.
  const CRecompileRun* r = &run;
  layout.numberOf = [r](bool transition, int index) -> int {
    CNode* node = transition ? static_cast<CNode*>(r->TransitionAt(index)) : static_cast<CNode*>(r->StepAt(index));
    return node ? static_cast<int>(node->GetNumber()) : -1;
  };
  return layout;
}

void RecoLoadSymbols(CRecompileRun& run) {
  // Without symbol reload the result of the load is ignored and nothing is counted or reported.
  if (!run.env.GetSymbolReload()) {
    symtab_vars_load_symbols(run.ctx.session, run.ctx.declarations, run.ctx.block, 0);
    return;
  }
  uint32_t info[10] = {};
  blkcomp_GetBlockInfo(run.ctx.block, info);
  ++run.reco.m_symbolLoads;
  const BCRESULT loaded = symtab_vars_load_symbols(run.ctx.session, run.ctx.declarations, run.ctx.block, 6);
  // Each failure is reported, but only changed symbols are remembered and counted as a change of
  // the block.
  if (loaded != BC_OK) {
    CTqError report(static_cast<LONG>(loaded), 0, 3, "TKR");
    if (loaded == kRecoHostSymbolsChanged) {
      run.reco.m_lastSymbolLoad = loaded;
      run.env.AddRecompiledChanges(1);
    }
  }
  // The counter rises by one with each load, so this closing report comes at the load whose count
  // equals info[2] and not after each one.
  if (run.env.HasRecompiledChanges() && run.reco.m_symbolLoads == info[2])
    CTqError report(CTqError::HostCode{static_cast<LONG>(run.reco.m_lastSymbolLoad)}, 0, 3);
}

DWORD RecoCheckNetwork(CRecompileRun& run, blkcomp_CodeList* list, uint32_t first, uint32_t last,
                       CRecoChange change) {
  const uint32_t checked = blkcomp_CodeGetNetwork(list, first, last, run.hostContext);
  switch (checked) {
    case 0:
    case BLKCOMP_E_NOT_FOUND:
    case BLKCOMP_W_NO_INTERFACE:
    case BLKCOMP_W_ADDRESS_MOVED:
      return 0;
    // An unresolved type does not stop the recompile. Each network that has one counts as a
    // change, while m_hostWarning limits the message to the first.
    case BLKCOMP_W_TYPE_UNRESOLVED:
      if (change == CRecoChange::kActions)
        run.env.AddActionChanges(1);
      else
        run.env.AddPermanentListChanges(1);
      if (run.reco.m_hostWarning == 0) {
        run.reco.m_hostWarning = 1;
        CTqError report(CTqError::HostCode{static_cast<LONG>(BC_E_TYPE_UNRESOLVED)}, 0, 3);
      }
      return 0;
    default:
      return kRecoCodeNetwork;
  }
}

// ---- operand texts ---------------------------------------------------------------

DWORD RecoOperandText(CRecompileRun& run, const blkcomp_Operand* operand, bool instance, bool resolve,
                      std::string* text) {
  text->clear();
  if (!operand) return kRecoCodeOperandText;
  char prefix[BLKCOMP_TEXT_SIZE] = {}, absolute[BLKCOMP_TEXT_SIZE] = {}, symbolic[BLKCOMP_TEXT_SIZE] = {},
       suffix[BLKCOMP_TEXT_SIZE] = {};
  const uint32_t got = blkcomp_OperandToText(run.hostContext, operand, instance ? 12 : 13, run.ctx.container,
                                             run.ctx.declarations, run.ctx.session, prefix, absolute, symbolic,
                                             suffix);
  // A missing symbol is not an error, since the library's texts are still used.
  if (got != 0 && got != kRecoHostNoSymbol) return kRecoCodeOperandText;
  // Instance operands need the absolute form, because ResolveInstanceOperand reads element or
  // record names from it. A missing symbol switches to the absolute text only with symbol reload.
  // The choice between the two arrays yields a plain pointer, so their size is passed as the
  // constant and not by sizeof.
  const bool useAbsolute =
      instance || run.operandDisplay || (run.env.GetSymbolReload() && got == kRecoHostNoSymbol);
  *text = Field(prefix, sizeof prefix) + Field(useAbsolute ? absolute : symbolic, BLKCOMP_TEXT_SIZE) +
          Field(suffix, sizeof suffix);
  if (resolve) ResolveInstanceOperand(*text, RecoOperandLayout(run));
  return 0;
}

std::string RecoWithoutBlanks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // Blanks inside double quotes belong to a symbol name and stay: "My Tag" . X becomes "My Tag".X.
  // After an unmatched quote the rest is kept as it is.
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (quoted || (c != ' ' && c != '\t')) out.push_back(c);
  }
  return out;
}

// ---- calls ---------------------------------------------------------------------

DWORD RecoCallText(CRecompileRun& run, const blkcomp_StatementRecord& call, std::string* text) {
  blkcomp_OperandRecord block{};
  if (call.operand_count < 1 || !call.operand[0] ||
      blkcomp_DecodeParameter(run.ctx.session, call.operand[0], &block) != 0)
    return kRecoCodeCallBlock;
  // The kind is in the low five bits of the area byte: 0x8D gives 13, an FB.
  const uint8_t kind = block.area & 0x1F;
  const char* kindText = BlockKindText(kind);
  if (!kindText) return kRecoCodeCallBlock;
  *text = kindText + std::to_string(block.address);
  // Functions have no instance, so FC and SFC end here with a text such as FC12. The others add
  // their data block, as in FB5,DB12. On a failure below, the text already holds the block name,
  // so it is usable only with result 0.
  if (kind != kKindFb && kind != kKindSfb) return 0;
  blkcomp_OperandRecord instance{};
  if (call.operand_count < 2 || !call.operand[1] ||
      blkcomp_DecodeParameter(run.ctx.session, call.operand[1], &instance) != 0)
    return kRecoCodeCallBlock;
  const uint8_t instanceKind = instance.area & 0x1F;
  if (instanceKind == kKindDb)
    *text += ",DB";
  else if (instanceKind == kKindSdb)
    *text += ",SDB";
  else
    return kRecoCodeCallBlock;
  *text += std::to_string(instance.address);
  return 0;
}

DWORD RecoCallParams(CRecompileRun& run, blkcomp_CodeList* list, uint32_t position,
                     const blkcomp_StatementRecord& call, std::vector<CRecoCallParam>* params) {
  params->clear();
  // Declared outside the branch because the list it owns must live through the loop below. A list
  // that comes with the call in call.extra is not owned and not freed here.
  OwnedDecl found;
  HBCDECL called = static_cast<HBCDECL>(call.extra);
  if (!called) {
    blkcomp_OperandRecord block{};
    if (call.operand_count < 1 || !call.operand[0] ||
        blkcomp_DecodeParameter(run.ctx.session, call.operand[0], &block) != 0)
      return 0;
    HAUTOBJ object = FindCalledBlock(run.ctx.container, block.area & 0x1F, block.address);
    if (!object || blkcomp_GetCalledInterface(run.ctx.session, object, found.Out()) != BC_OK || !found.Get())
      return 0;
    called = found.Get();
  }
  BCDECLINFO info{};
  if (blkcomp_DeclGetInfo(called, &info) != BC_OK) return 0;
  // Parameters are numbered from 1 across all three sections: 2 inputs, 1 output and 1 in-out give
  // 1 to 4.
  const uint32_t n = static_cast<uint32_t>(info.inCount) + info.outCount + info.inOutCount;
  for (uint32_t i = 1; i <= n && i <= kMaxCallParams; ++i) {
    uint32_t index = 0;
    BCDECLITEM item{};
    // A failure inside the loop returns 0 and keeps the parameters collected so far, so the list
    // can be shorter than the interface.
    if (blkcomp_DeclFindByOffset(called, i, &index) != BC_OK ||
        blkcomp_DeclGetItem(called, index, &item, 1) != BC_OK)
      return 0;
    blkcomp_Operand* actual = nullptr;
    uint8_t flag = 0;
    // A parameter the call does not give (the library finds none) stays
    // empty; any other failure ends the list.
    const uint32_t got = blkcomp_CodeGetCallParam(list, position, i, &actual, &flag);
    if (got == BC_E_NOT_FOUND)
      actual = nullptr;
    else if (got != 0)
      return 0;
    CRecoCallParam param;
    param.name = Field(item.name, sizeof item.name);
    param.section = SectionText(item.section);
    if (actual) {
      const DWORD text = RecoOperandText(run, actual, flag != 0, true, &param.actual);
      param.actual = RecoWithoutBlanks(param.actual);
      // Released before the result is checked, so a failed text does not leak the operand.
      blkcomp_ReleaseOperand(run.hostContext, run.ctx.container, run.ctx.declarations, run.ctx.session, 0,
                             &actual);
      if (text != 0) return text;
    }
    BCTYPEREC type{};
    type.type = item.type;
    type.one = 1;
    type.number = item.typeNumber;
    GetTypeNameText(run.hostContext, type, &param.typeName);
    if (param.typeName.size() > 32) param.typeName.resize(32);
    GetTypeText(run.hostContext, item, &param.typeText);
    if (param.typeText.size() > 81) param.typeText.resize(81);
    params->push_back(std::move(param));
  }
  return 0;
}

DWORD RecoBracketCall(CRecompileRun& run, const CRecoNetwork& net, uint32_t open, std::string* text,
                      uint32_t* close) {
  std::string instance, block;
  const uint32_t count = net.Count();
  // The search starts behind the opening bracket and ends at the next bracket statement; reaching
  // the end of the network first is an error. With open = 4 and a count of 10, statements 5 to 9
  // are examined.
  for (uint32_t k = open + 1;; ++k) {
    if (k >= count) return kRecoCodeBracket;
    blkcomp_StatementRecord r{};
    if (!net.Get(k, &r)) return kRecoCodeBracket;
    if (r.op == kRecoOpBracket) {
      *close = k;
      break;
    }
    if (r.op != kRecoOpOpenDb && r.op != kRecoOpCall) continue;
    // If several statements of one kind occur, the last one counts, since RecoOperandText clears
    // its target first.
    std::string* into = r.op == kRecoOpOpenDb ? &instance : &block;
    if (r.operand_count < 1 || RecoOperandText(run, r.operand[0], r.instance_flag != 0, false, into) != 0)
      return kRecoCodeBracket;
  }
  if (instance.empty()) {
    *text = block;
    return 0;
  }
  const size_t i = instance.find('I');
  if (i == std::string::npos || i == 0) return kRecoCodeBracket;
  instance[i] = 'B';
  *text = block + "," + instance;
  return 0;
}
