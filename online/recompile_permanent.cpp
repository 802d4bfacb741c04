// Permanent instructions from the code: one network per instruction of the
// lists before and after the sequencer, either a permanent condition (its
// logic and the assignment of its target) or a block call.
#include "online/recompile_permanent.h"

#include <memory>

#include "model/block.h"
#include "model/function_call.h"
#include "model/permanent_kop.h"
#include "online/recompile_conditions.h"
#include "online/recompile_operands_code.h"
#include "online/recompile_phases.h"

namespace {

// Three operations open a condition in either form; the other seven count only with reduced
// records. Any other first operation makes RecoReadPermanent give kRecoCodePattern.
bool StartsCondition(uint8_t op, bool reduced) {
  if (op == kRecoOpA || op == kRecoOpL || op == kRecoOpLC) return true;
  return reduced && (op == kRecoOpAN || op == kRecoOpO || op == kRecoOpON || op == kRecoOpOpenAnd ||
                     op == kRecoOpOpenAndNot || op == kRecoOpOpenOr || op == kRecoOpOpenXor);
}

// The last statement gives the target and, by its operation, the letter; what stands before it is
// the expression. The caller passes at least one statement, which back() needs, and the list comes
// by value, so it can be shortened here.
DWORD Condition(CRecompileRun& run, CRecoStatements s, CRecoPermanent* out) {
  const blkcomp_StatementRecord& last = s.back();
  switch (last.op) {
    case kRecoOpAssign: out->letter.clear(); break;
    case kRecoOpS: out->letter = "S"; break;
    case kRecoOpR: out->letter = "R"; break;
    default: return kRecoCodeTarget;
  }
  if (last.operand_count < 1 || !last.operand[0]) return kRecoCodeTarget;
  std::string target;
  if (DWORD code = RecoOperandText(run, last.operand[0], last.instance_flag != 0, true, &target)) return code;
  out->target = RecoWithoutBlanks(target);
  // After this `last` refers to a removed element, so letter and target have to be read before it.
  s.pop_back();
  out->isCall = false;
  return RecoConditionExpression(run, s, &out->expression);
}

DWORD Call(CRecompileRun& run, const CRecoNetwork& net, uint32_t position, CRecoPermanent* out) {
  blkcomp_StatementRecord r{};
  if (!net.Get(position, &r)) return kRecoCodeStatement;
  if ((r.operand_kind != 1 && r.operand_kind != 2) || r.instance_flag != 0) return kRecoCodeCallBlock;
  if (DWORD code = RecoCallText(run, r, &out->call)) return code;
  const bool withInstance = out->call.find(',') != std::string::npos;
  // The text must agree with the operand kind: "FB10,DB20" fits kind 2 and "FC5" fits kind 1,
  // while a comma with kind 1 or none with kind 2 is refused.
  if ((r.operand_kind == 2) != withInstance) return kRecoCodeCallBlock;
  if (withInstance && r.kind2 != 0) return kRecoCodeCallBlock;
  out->isCall = true;
  return RecoCallParams(run, net.List(), position, r, &out->params);
}

}  // namespace

DWORD RecoReadPermanent(CRecompileRun& run, const CRecoNetwork& net, CRecoPermanent* out, bool* none) {
  *none = false;
  *out = CRecoPermanent();
  const uint32_t count = net.Count();
  if (count <= 1) {
    *none = true;
    return 0;
  }
  uint32_t first = 1, last = count - 1;
  blkcomp_StatementRecord r{};
  // A leading CLR and a trailing SPA or BEA are no part of the instruction: of statements 1 to 4
  // with both, 2 and 3 remain. A network of nothing but a CLR ends with first above last and is
  // refused below.
  if (net.Get(first, &r) && r.op == kRecoOpClr) ++first;
  if (first <= last && net.Get(last, &r) && (r.op == kRecoOpSPA || r.op == kRecoOpBEA)) --last;
  // By now r may hold the last statement, so the first one is read again before its operation
  // decides the form.
  if (first > last || !net.Get(first, &r)) return kRecoCodePattern;
  if (r.op == kRecoOpCall) {
    if (first != last) return kRecoCodePattern;
    return Call(run, net, first, out);
  }
  if (r.op == kRecoOpBracket) {
    // The opening and the closing 142 make at least two statements, and the closing one must lie
    // inside the trimmed range. This form leaves params empty.
    if (last - first + 1 < 2) return kRecoCodeBracket;
    uint32_t close = 0;
    if (DWORD code = RecoBracketCall(run, net, first, &out->call, &close)) return code;
    if (close > last) return kRecoCodeBracket;
    out->isCall = true;
    return 0;
  }
  if (!StartsCondition(r.op, run.reco.m_reducedRecords)) return kRecoCodePattern;
  CRecoStatements s;
  for (uint32_t k = first; k <= last; ++k) {
    blkcomp_StatementRecord statement{};
    if (!net.Get(k, &statement)) return kRecoCodeStatement;
    s.push_back(statement);
  }
  return Condition(run, std::move(s), out);
}

DWORD RebuildPermanentInstruction(CRecompileRun& run, bool atBegin, uint32_t element, WORD* position) {
  CRecoNetwork net;
  if (DWORD code = net.Read(run.ctx, element)) return code;
  const uint32_t count = net.Count();
  if (count == 0) return kRecoCodeInfo;
  // A lone list head leaves no range to check, as 1 to count - 1 would run backwards.
  if (count > 1)
    if (DWORD code = RecoCheckNetwork(run, net.List(), 1, count - 1, CRecoChange::kPermanent)) return code;
  RecoLoadSymbols(run);
  CRecoPermanent read;
  bool none = false;
  if (DWORD code = RecoReadPermanent(run, net, &read, &none)) return code;
  // An empty network is no failure: nothing is inserted and the position stays, so the next
  // instruction takes it.
  if (none) return 0;
  std::unique_ptr<CLObject> instruction;
  if (read.isCall) {
    auto call = std::make_unique<CFunctionCall>(&run.block);
    call->SetTextMember(read.call);
    RecoApplyCallParams(*call, read.params);
    instruction = std::move(call);
  } else {
    auto kop = std::make_unique<CPermanentKop>(&run.block);
    kop->SetTexts(read.target.c_str(), read.letter.c_str());
    std::string text;
    kop->ComposeText(read.expression, text);
    if (!kop->SetConditionText(text)) return kRecoCodeCondition;
    instruction = std::move(kop);
  }
  // Taken before the move, which leaves the unique_ptr null while SetObjectForId still needs the
  // object.
  CLObject* raw = instruction.get();
  run.block.InsertPermanentOp(*position, std::move(instruction), atBegin ? TRUE : FALSE);
  run.block.SetObjectForId(static_cast<WORD>(element), raw);
  ++*position;
  return 0;
}

DWORD RebuildPermanentInstructions(CRecompileRun& run) {
  const RecoTables& t = run.tables;
  // The first list starts behind the elements of the four counts and four more: counts of 6, 5, 1
  // and 2 give 18, and with a preCount of 2 the second list starts at 20.
  const uint32_t first = static_cast<uint32_t>(t.tCount) + t.sCount + t.supCount + t.lockCount + 4;
  for (int list = 0; list < 2; ++list) {
    const bool atBegin = list == 0;
    const uint32_t start = atBegin ? first : first + t.preCount;
    const uint32_t count = atBegin ? t.preCount : t.postCount;
    // Positions count within one list, so they start again at 0 for the second.
    WORD position = 0;
    for (uint32_t e = start; e < start + count; ++e) {
      run.PollCancel();
      // A failing network is reported under its element number and the loop goes on with the next
      // one.
      if (DWORD code = RebuildPermanentInstruction(run, atBegin, e, &position))
        AddRecompileMessage(static_cast<LONG>(code), kRecoMsgNetwork, kRecoLocPermanent, static_cast<WORD>(e), 1);
    }
  }
  return 0;
}
