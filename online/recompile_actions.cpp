// Step actions from the code: each step network holds, per action line, the
// event condition on the step record, the optional interlock suffix and the
// operation of the qualifier, as the step action generator writes them. The
// recognition below is the inverse of those statement forms; a network that
// follows none of them ends the phase with a code.
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "model/act_list.h"
#include "model/block.h"
#include "model/step.h"
#include "online/recompile_actions.h"
#include "online/recompile_operands_code.h"
#include "online/recompile_phases.h"

namespace {

// Members of the step record by their position, as events name them.
constexpr const char* kEventMembers[] = {"S1", "L1", "V1", "R1", "A1", "S0", "L0", "V0", "X"};
constexpr uint8_t kCmpGt = 19;  // the comparator kinds of the block library
constexpr uint8_t kCmpLt = 21;
constexpr uint8_t kFirstShift = 134;  // SLD .. RRD load their operands in reverse
constexpr uint8_t kLastShift = 141;
// An action line is at most this many statements, a step network at most
// this many action lines: a longer one is damaged.
constexpr uint32_t kMaxStatements = 0x10000;

// The action language's names of the operations that assignments compile
// to (functions and operators by their statement codes).
struct CodeName {
  uint8_t code;
  const char* name;
};
constexpr CodeName kFunctionNames[] = {
    {0xC2, "BCD_TO_NUM"}, {0xC4, "BCD_TO_NUM"}, {0xC3, "NUM_TO_BCD"}, {0xC5, "NUM_TO_BCD"}, {0xCC, "INT_TO_DINT"},
    {0xC6, "DINT_TO_REAL"}, {0xC8, "ROUND"}, {0xCB, "TRUNC"}, {0xB1, "NEG"}, {0xB3, "NEG"}, {0xB4, "NEG"},
    {0xB5, "ABS"}, {0xB7, "SQR"}, {0xB6, "SQRT"}, {0xB8, "LN"}, {0xB9, "EXP"}, {0xBA, "SIN"}, {0xBB, "ASIN"},
    {0xBC, "COS"}, {0xBD, "ACOS"}, {0xBE, "TAN"}, {0xBF, "ATAN"}, {0xB0, "NOT"}, {0xB2, "NOT"}, {0xC0, "RLDA"},
    {0xC1, "RRDA"}, {0xCD, "SWAP"}, {0xCE, "SWAP"},
};
constexpr CodeName kOperatorNames[] = {
    {0xD2, "+"},   {0xD6, "+"},   {0xDF, "+"},   {0xD3, "-"},   {0xD7, "-"},   {0xE0, "-"},   {0xD4, "*"},
    {0xD8, "*"},   {0xE1, "*"},   {0xD5, "/"},   {0xD9, "/"},   {0xE2, "/"},   {0xDA, "%"},   {0x93, "AND"},
    {0x96, "AND"}, {0x94, "OR"},  {0x97, "OR"},  {0x95, "XOR"}, {0x98, "XOR"}, {0x87, "SHL"}, {0x86, "SHL"},
    {0x89, "SHR"}, {0x88, "SHR"}, {0x8B, "SSR"}, {0x8A, "SSR"}, {0x8C, "ROL"}, {0x8D, "ROR"},
};

template <size_t N>
const char* NameOf(const CodeName (&table)[N], uint8_t code) {
  for (const CodeName& row : table)
    if (row.code == code) return row.name;
  return nullptr;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The member part of an instance operand (after its last '.'), upper case.
std::string MemberOf(const std::string& text) {
  const size_t dot = text.rfind('.');
  return dot == std::string::npos ? std::string() : Upper(text.substr(dot + 1));
}

}  // namespace

CRecoActionReader::CRecoActionReader(CRecompileRun& run, const CRecoNetwork& net) : m_run(run), m_net(net) {
  m_count = net.Count();
}

bool CRecoActionReader::At(uint32_t k, blkcomp_StatementRecord* r) const {
  return k >= 1 && k < m_count && m_net.Get(k, r);
}

DWORD CRecoActionReader::Text(const blkcomp_StatementRecord& r, bool resolve, std::string* text) {
  if (r.operand_count < 1 || !r.operand[0]) return kRecoCodeOperandText;
  const DWORD code = RecoOperandText(m_run, r.operand[0], r.instance_flag != 0, resolve, text);
  // Operands of the chart (all but the event's and the step switch's).
  if (code == 0 && resolve) *text = RecoWithoutBlanks(*text);
  return code;
}

DWORD CRecoActionReader::EventOf(const blkcomp_StatementRecord& r, std::string* event) {
  if (r.instance_flag == 0) return kRecoCodeEvent;
  std::string text;
  if (DWORD code = Text(r, false, &text)) return code;
  const std::string member = MemberOf(text);
  for (const char* m : kEventMembers) {
    if (member != m) continue;
    *event = member == "X" ? std::string() : member + " ";
    return 0;
  }
  return kRecoCodeEvent;
}

bool CRecoActionReader::IsStepMember(uint32_t k, uint8_t op, const char* member) {
  blkcomp_StatementRecord r{};
  if (!At(k, &r) || r.op != op || r.instance_flag == 0) return false;
  std::string text;
  return Text(r, false, &text) == 0 && MemberOf(text) == member;
}

bool CRecoActionReader::Suffix() {
  if (!IsStepMember(m_k, kRecoOpAN, "LA")) return false;
  ++m_k;
  return true;
}

void CRecoActionReader::SkipLabelNop() {
  blkcomp_StatementRecord r{};
  if (At(m_k, &r) && r.op == kRecoOpNop0) ++m_k;
}

DWORD CRecoActionReader::StepTarget(const blkcomp_StatementRecord& load, std::string* text) {
  std::string index;
  if (DWORD code = Text(load, false, &index)) return code;
  char* end = nullptr;
  const long t = std::strtol(index.c_str(), &end, 10);
  if (index.empty() || *end != '\0') return kRecoCodePattern;
  CStep* target = t > 0 && t <= 0xFFFF ? m_run.StepAt(static_cast<int>(t)) : nullptr;
  if (!target) return kRecoCodeStep;
  *text = "S" + std::to_string(target->GetNumber());
  return 0;
}

DWORD CRecoActionReader::Mnemonic(const blkcomp_StatementRecord& r, std::string* text) {
  // The assignment's own name of the operation; the library's mnemonic for
  // an operation the action language does not name.
  if (const char* name = r.operand_count == 0 ? NameOf(kFunctionNames, r.op) : nullptr) {
    *text = name;
    return 0;
  }
  char buffer[BLKCOMP_TEXT_SIZE] = {};
  if (blkcomp_GetMnemonic(m_run.hostContext, r.op, r.comparator, buffer, sizeof buffer) != 0 || !buffer[0])
    return kRecoCodePattern;
  *text = buffer;
  return 0;
}

DWORD CRecoActionReader::Assignment(CRecoAction* action) {
  blkcomp_StatementRecord first{}, second{}, third{}, fourth{};
  if (!At(m_k, &first) || (first.op != kRecoOpL && first.op != kRecoOpLC)) return kRecoCodePattern;
  std::string a, b, result, mnemonic;
  if (DWORD code = Text(first, true, &a)) return code;
  a = RecoWithoutBlanks(a);
  if (!At(m_k + 1, &second)) return kRecoCodePattern;
  if (second.op == kRecoOpT) {
    if (DWORD code = Text(second, true, &result)) return code;
    action->operand1 = RecoWithoutBlanks(result) + " := " + a;
    m_k += 2;
  } else if (second.op == kRecoOpL && first.op == kRecoOpL) {
    if (DWORD code = Text(second, true, &b)) return code;
    b = RecoWithoutBlanks(b);
    if (!At(m_k + 2, &third) || third.operand_count != 0 || !At(m_k + 3, &fourth) || fourth.op != kRecoOpT)
      return kRecoCodePattern;
    if (const char* name = NameOf(kOperatorNames, third.op))
      mnemonic = name;
    else if (DWORD code = Mnemonic(third, &mnemonic))
      return code;
    if (DWORD code = Text(fourth, true, &result)) return code;
    if (third.op >= kFirstShift && third.op <= kLastShift) std::swap(a, b);
    action->operand1 = RecoWithoutBlanks(result) + " := " + a + " " + mnemonic + " " + b;
    m_k += 4;
  } else if (second.operand_count == 0 && second.op != kRecoOpL) {
    if (!At(m_k + 2, &third) || third.op != kRecoOpT) return kRecoCodePattern;
    if (DWORD code = Mnemonic(second, &mnemonic)) return code;
    if (DWORD code = Text(third, true, &result)) return code;
    action->operand1 = RecoWithoutBlanks(result) + " := " + mnemonic + "( " + a + " )";
    m_k += 3;
  } else {
    return kRecoCodePattern;
  }
  action->qualifier = "N";
  SkipLabelNop();
  return 0;
}

DWORD CRecoActionReader::Call(CRecoAction* action) {
  blkcomp_StatementRecord r{};
  if (!At(m_k, &r)) return kRecoCodePattern;
  if (r.op == kRecoOpCall) {
    if (DWORD code = RecoCallText(m_run, r, &action->call)) return code;
    if (DWORD code = RecoCallParams(m_run, m_net.List(), m_k, r, &action->params)) return code;
    ++m_k;
  } else if (r.op == kRecoOpBracket) {
    uint32_t close = 0;
    if (DWORD code = RecoBracketCall(m_run, m_net, m_k, &action->call, &close)) return code;
    m_k = close + 1;
  } else {
    return kRecoCodePattern;
  }
  if (!At(m_k, &r) || r.op != kRecoOpSet) return kRecoCodePattern;
  ++m_k;
  action->qualifier = "CALL";
  action->isCall = true;
  return 0;
}

// An action that starts with the event: A on a member of the step record.
DWORD CRecoActionReader::EventAction(CRecoAction* action) {
  blkcomp_StatementRecord r{}, next{}, after{};
  At(m_k, &r);
  if (DWORD code = EventOf(r, &action->event)) return code;
  ++m_k;
  action->suffix = Suffix();
  if (!At(m_k, &r)) return kRecoCodePattern;
  const uint8_t area = r.area & 0x1F;
  switch (r.op) {
    case kRecoOpAssign:
    case kRecoOpS:
    case kRecoOpR:
    case kRecoOpCU:
    case kRecoOpCD: {
      if (DWORD code = Text(r, true, &action->operand1)) return code;
      ++m_k;
      if (r.op == kRecoOpAssign) action->qualifier = "N";
      else if (r.op == kRecoOpS) action->qualifier = "S";
      else if (r.op == kRecoOpCU) action->qualifier = "CU";
      else if (r.op == kRecoOpCD) action->qualifier = "CD";
      else action->qualifier = area == 8 ? "TR" : area == 9 ? "CR" : "R";
      return 0;
    }
    case kRecoOpL:
      break;
    case kRecoOpSPBN: {
      ++m_k;
      if (!At(m_k, &next)) return kRecoCodePattern;
      if (next.op == kRecoOpCall || next.op == kRecoOpBracket) return Call(action);
      return Assignment(action);
    }
    default:
      return kRecoCodePattern;
  }
  // L value followed by a timer or counter start, or the step switches.
  if (!At(m_k + 1, &next)) return kRecoCodePattern;
  const uint8_t nextArea = next.area & 0x1F;
  const char* timer = next.op == kRecoOpS && nextArea == 9 ? "CS"
                      : next.op == kRecoOpSV             ? "TL"
                      : next.op == kRecoOpSS             ? "TD"
                      : next.op == kRecoOpSA             ? "TF"
                                                         : nullptr;
  if (timer) {
    if (DWORD code = Text(r, true, &action->operand2)) return code;
    if (DWORD code = Text(next, true, &action->operand1)) return code;
    action->qualifier = timer;
    m_k += 2;
    return 0;
  }
  if (next.op != kRecoOpL) return kRecoCodePattern;
  const blkcomp_StatementRecord target = r;
  m_k += 2;
  if (!action->suffix) action->suffix = Suffix();
  if (!At(m_k, &after)) return kRecoCodePattern;
  if (after.op == kRecoOpSPB) {
    // L own index, L number, SPB: every step off.
    action->qualifier = "OFF";
    action->operand1 = "S_ALL";
    ++m_k;
  } else if (after.op == kRecoOpNop0 || after.op == kRecoOpNop1) {
    blkcomp_StatementRecord jump{};
    if (!At(m_k + 1, &jump) || jump.op != kRecoOpSPB) return kRecoCodePattern;
    if (DWORD code = StepTarget(target, &action->operand1)) return code;
    action->qualifier = after.op == kRecoOpNop0 ? "OFF" : "ON";
    m_k += 2;
  } else {
    return kRecoCodePattern;
  }
  SkipLabelNop();
  return 0;
}

// D and L: L time, L step.T, <D or >D, A step.X, [AN step.LA], = operand.
DWORD CRecoActionReader::TimeAction(CRecoAction* action) {
  blkcomp_StatementRecord time{}, cmp{}, assign{};
  At(m_k, &time);
  if (!IsStepMember(m_k + 1, kRecoOpL, "T")) return kRecoCodePattern;
  if (!At(m_k + 2, &cmp) || cmp.op != kRecoOpCmpD || (cmp.comparator != kCmpLt && cmp.comparator != kCmpGt))
    return kRecoCodePattern;
  if (!IsStepMember(m_k + 3, kRecoOpA, "X")) return kRecoCodePattern;
  m_k += 4;
  action->suffix = Suffix();
  if (!At(m_k, &assign) || assign.op != kRecoOpAssign) return kRecoCodePattern;
  if (DWORD code = Text(time, true, &action->operand2)) return code;
  if (DWORD code = Text(assign, true, &action->operand1)) return code;
  ++m_k;
  action->qualifier = cmp.comparator == kCmpLt ? "D" : "L";
  return 0;
}

DWORD CRecoActionReader::Next(CRecoAction* action, bool* end) {
  *end = false;
  *action = CRecoAction();
  blkcomp_StatementRecord r{};
  if (m_k >= m_count) {
    *end = true;
    return 0;
  }
  if (!At(m_k, &r)) return kRecoCodeStatement;
  if (m_k == m_count - 1 && (r.op == kRecoOpSPA || r.op == kRecoOpBEA)) {
    *end = true;
    return 0;
  }
  if (r.op == kRecoOpA) return EventAction(action);
  if (r.op == kRecoOpL) return TimeAction(action);
  return kRecoCodePattern;
}

DWORD CRecoActionReader::ReadAll(std::vector<CRecoAction>* actions) {
  m_k = 1;
  if (m_count > kMaxStatements) return kRecoCodeStatement;
  // Every action takes at least one statement: the loop is bounded by the
  // statement count.
  for (uint32_t guard = 0; guard <= m_count; ++guard) {
    CRecoAction action;
    bool end = false;
    const uint32_t before = m_k;
    if (DWORD code = Next(&action, &end)) return code;
    if (end) return 0;
    if (m_k <= before) return kRecoCodePattern;
    actions->push_back(std::move(action));
  }
  return kRecoCodePattern;
}

std::string CRecoAction::Text() const { return event + qualifier + (suffix ? "C" : ""); }

void RecoAddAction(CModelDoc* doc, CActList& list, const CRecoAction& action) {
  CActItem* item = list.InsertItem(std::make_unique<CActItem>(doc), -1);
  item->SetText(action.Text());
  if (action.isCall) {
    item->SetCallString(action.call);
    RecoApplyCallParams(*item, action.params);
    return;
  }
  item->SetOperand1(action.operand1);
  if (action.operand2.empty()) return;
  item->SetOperand2(action.operand2);
  // The code gave the line its second operand: the operator takes two (the
  // line check would say the same), else the operand would be dropped.
  item->GetOperator().SplitOperator(2);
}

DWORD RebuildStepActions(CRecompileRun& run) {
  const uint32_t base = static_cast<uint32_t>(run.tables.tCount) + run.tables.supCount + run.tables.lockCount + 3;
  for (int j = 1; j <= run.tables.sCount; ++j) {
    run.PollCancel();
    const uint32_t element = base + static_cast<uint32_t>(j);
    CStep* step = run.StepAt(j);
    if (!step || !step->GetActList()) return kRecoCodeStep;
    CRecoNetwork net;
    if (DWORD code = net.Read(run.ctx, element)) return code;
    const uint32_t count = net.Count();
    if (count == 0) return kRecoCodeInfo;
    if (DWORD code = RecoCheckNetwork(run, net.List(), 1, count > 1 ? count - 1 : 1, CRecoChange::kActions))
      return code;
    if (net.Count() != count) return kRecoCodeInfo;
    RecoLoadSymbols(run);
    if (blkcomp_CodeCheckFormat(net.List(), 4, 0) != 0) return kRecoCodeFormat;
    run.block.SetObjectForId(static_cast<WORD>(element), step->GetActList());
    CRecoActionReader reader(run, net);
    std::vector<CRecoAction> actions;
    const DWORD code = reader.ReadAll(&actions);
    // The actions recognised before a failure stay.
    for (const CRecoAction& action : actions) RecoAddAction(run.doc, *step->GetActList(), action);
    if (code) return code;
  }
  return 0;
}
