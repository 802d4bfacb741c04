// Operation table, statement assembly and disassembly, label linking.
#include <cctype>
#include <map>
#include <unordered_map>

#include "host/blkcomp/stl/blkcomp_results.h"
#include "host/blkcomp/stl/stl.h"
#include "host/blkcomp/stl/stl_text.h"

namespace tk::blkcomp {

namespace {

using C = OperandClass;

// Each row holds the operation code, the German and the international text, the operand class and
// the comparator. The same text can mean different operations in the two sets: SE is kOpSE in
// German but kOpSV in the international set, so a text can be looked up only together with its
// set.
std::vector<OpInfo> BuildTable() {
  std::vector<OpInfo> t = {
      {kOpA, "U", "A", C::Bit, 0},         {kOpAN, "UN", "AN", C::Bit, 0},
      {kOpO, "O", "O", C::BitOpt, 0},      {kOpON, "ON", "ON", C::Bit, 0},
      {kOpX, "X", "X", C::Bit, 0},         {kOpXN, "XN", "XN", C::Bit, 0},
      {kOpS, "S", "S", C::Bit, 0},         {kOpR, "R", "R", C::Bit, 0},
      {kOpAssign, "=", "=", C::Bit, 0},    {kOpNot, "NOT", "NOT", C::None, 0},
      {kOpFP, "FP", "FP", C::Bit, 0},      {kOpFN, "FN", "FN", C::Bit, 0},
      {kOpL, "L", "L", C::Value, 0},       {kOpT, "T", "T", C::Store, 0},
      {kOpSV, "SV", "SE", C::Timer, 0},    {kOpSI, "SI", "SP", C::Timer, 0},
      {kOpSE, "SE", "SD", C::Timer, 0},    {kOpLC, "LC", "LC", C::Counted, 0},
      {kOpSA, "SA", "SF", C::Timer, 0},    {kOpSS, "SS", "SS", C::Timer, 0},
      {45, "FR", "FR", C::Counted, 0},     {kOpZR, "ZR", "CD", C::Counter, 0},
      {kOpZV, "ZV", "CU", C::Counter, 0},  {kOpCall, "CALL", "CALL", C::Call, 0},
      {kOpOpenDb, "AUF", "OPN", C::DataBlock, 0}, {kOpBracket, "BLD", "BLD", C::IntReq, 0},
      {kOpUC, "UC", "UC", C::BlockOnly, 0}, {kOpCC, "CC", "CC", C::BlockOnly, 0},
      {kOpSPA, "SPA", "JU", C::Jump, 0},   {kOpSPB, "SPB", "JC", C::Jump, 0},
      {114, "SPBB", "JCB", C::Jump, 0},    {115, "SPZ", "JZ", C::Jump, 0},
      {116, "SPP", "JP", C::Jump, 0},      {117, "SPM", "JM", C::Jump, 0},
      {118, "SPN", "JN", C::Jump, 0},      {kOpSPBN, "SPBN", "JCN", C::Jump, 0},
      {120, "SPPZ", "JPZ", C::Jump, 0},    {121, "SPMZ", "JMZ", C::Jump, 0},
      {122, "SPO", "JO", C::Jump, 0},      {123, "SPS", "JOS", C::Jump, 0},
      {124, "SPBI", "JBI", C::Jump, 0},    {125, "SPBIN", "JNBI", C::Jump, 0},
      {126, "SPU", "JUO", C::Jump, 0},     {127, "SPBNB", "JNB", C::Jump, 0},
      {kOpLoop, "LOOP", "LOOP", C::Jump, 0}, {kOpSPL, "SPL", "JL", C::Jump, 0},
      {130, "LAR1", "LAR1", C::Pointer, 0}, {131, "LAR2", "LAR2", C::Pointer, 0},
      {132, "TAR1", "TAR1", C::Pointer, 0}, {133, "TAR2", "TAR2", C::Pointer, 0},
      {134, "SLD", "SLD", C::IntOpt, 0},   {135, "SLW", "SLW", C::IntOpt, 0},
      {136, "SRD", "SRD", C::IntOpt, 0},   {137, "SRW", "SRW", C::IntOpt, 0},
      {138, "SSD", "SSD", C::IntOpt, 0},   {139, "SSI", "SSI", C::IntOpt, 0},
      {140, "RLD", "RLD", C::IntOpt, 0},   {141, "RRD", "RRD", C::IntOpt, 0},
      {143, "+AR1", "+AR1", C::Pointer, 0}, {144, "+AR2", "+AR2", C::Pointer, 0},
      {145, "INC", "INC", C::IntReq, 0},   {146, "DEC", "DEC", C::IntReq, 0},
      {147, "UW", "AW", C::ConstOpt, 0},   {148, "OW", "OW", C::ConstOpt, 0},
      {149, "XOW", "XOW", C::ConstOpt, 0}, {150, "UD", "AD", C::ConstOpt, 0},
      {151, "OD", "OD", C::ConstOpt, 0},   {152, "XOD", "XOD", C::ConstOpt, 0},
      {153, "U(", "A(", C::None, 0},       {154, "UN(", "AN(", C::None, 0},
      {155, "O(", "O(", C::None, 0},       {156, "ON(", "ON(", C::None, 0},
      {159, "+", "+", C::IntReq, 0},       {165, "X(", "X(", C::None, 0},
      {166, "XN(", "XN(", C::None, 0},     {176, "INVI", "INVI", C::None, 0},
      {177, "NEGI", "NEGI", C::None, 0},   {178, "INVD", "INVD", C::None, 0},
      {179, "NEGD", "NEGD", C::None, 0},   {180, "NEGR", "NEGR", C::None, 0},
      {181, "ABS", "ABS", C::None, 0},     {182, "SQRT", "SQRT", C::None, 0},
      {183, "SQR", "SQR", C::None, 0},     {184, "LN", "LN", C::None, 0},
      {185, "EXP", "EXP", C::None, 0},     {186, "SIN", "SIN", C::None, 0},
      {187, "ASIN", "ASIN", C::None, 0},   {188, "COS", "COS", C::None, 0},
      {189, "ACOS", "ACOS", C::None, 0},   {190, "TAN", "TAN", C::None, 0},
      {191, "ATAN", "ATAN", C::None, 0},   {192, "RLDA", "RLDA", C::None, 0},
      {193, "RRDA", "RRDA", C::None, 0},   {194, "BTI", "BTI", C::None, 0},
      {195, "ITB", "ITB", C::None, 0},     {196, "BTD", "BTD", C::None, 0},
      {197, "DTB", "DTB", C::None, 0},     {198, "DTR", "DTR", C::None, 0},
      {200, "RND", "RND", C::None, 0},     {203, "TRUNC", "TRUNC", C::None, 0},
      {204, "ITD", "ITD", C::None, 0},     {205, "TAW", "CAW", C::None, 0},
      {206, "TAD", "CAD", C::None, 0},     {210, "+I", "+I", C::None, 0},
      {211, "-I", "-I", C::None, 0},       {212, "*I", "*I", C::None, 0},
      {213, "/I", "/I", C::None, 0},       {214, "+D", "+D", C::None, 0},
      {215, "-D", "-D", C::None, 0},       {216, "*D", "*D", C::None, 0},
      {217, "/D", "/D", C::None, 0},       {218, "MOD", "MOD", C::None, 0},
      {223, "+R", "+R", C::None, 0},       {224, "-R", "-R", C::None, 0},
      {225, "*R", "*R", C::None, 0},       {226, "/R", "/R", C::None, 0},
      {227, "TAK", "TAK", C::None, 0},     {228, "PUSH", "PUSH", C::None, 0},
      {229, "POP", "POP", C::None, 0},     {kOpSet, "SET", "SET", C::None, 0},
      {kOpClr, "CLR", "CLR", C::None, 0},  {234, "BE", "BE", C::None, 0},
      {kOpClose, ")", ")", C::None, 0},    {236, "BEB", "BEC", C::None, 0},
      {kOpSave, "SAVE", "SAVE", C::None, 0}, {kOpBEA, "BEA", "BEU", C::None, 0},
      {kOpNop0, "NOP 0", "NOP 0", C::None, 0}, {kOpNop1, "NOP 1", "NOP 1", C::None, 0},
      // Registers as fixed operands: the open data blocks' numbers and
      // lengths, address register to address register.
      {kOpLoadDbLength, "L DBLG", "L DBLG", C::None, 0}, {kOpLoadDbNumber, "L DBNO", "L DBNO", C::None, 0},
      {kOpLoadDiLength, "L DILG", "L DILG", C::None, 0}, {kOpLoadDiNumber, "L DINO", "L DINO", C::None, 0},
      {kOpAr1ToAr2, "TAR1 AR2", "TAR1 AR2", C::None, 0}, {kOpAr2ToAr1, "LAR1 AR2", "LAR1 AR2", C::None, 0},
      {kOpSwapAr, "TAR", "CAR", C::None, 0},
  };
  // Comparisons share one code per number type and are told apart by the comparator alone; their
  // text is the same in both sets.
  const struct { uint8_t code; uint8_t cmp; const char* text; } cmps[] = {
      {kOpCmpI, kCmpEq, "==I"}, {kOpCmpI, kCmpNe, "<>I"}, {kOpCmpI, kCmpGe, ">=I"},
      {kOpCmpI, kCmpGt, ">I"},  {kOpCmpI, kCmpLe, "<=I"}, {kOpCmpI, kCmpLt, "<I"},
      {kOpCmpR, kCmpEq, "==R"}, {kOpCmpR, kCmpNe, "<>R"}, {kOpCmpR, kCmpGe, ">=R"},
      {kOpCmpR, kCmpGt, ">R"},  {kOpCmpR, kCmpLe, "<=R"}, {kOpCmpR, kCmpLt, "<R"},
      {kOpCmpD, kCmpEq, "==D"}, {kOpCmpD, kCmpNe, "<>D"}, {kOpCmpD, kCmpGe, ">=D"},
      {kOpCmpD, kCmpGt, ">D"},  {kOpCmpD, kCmpLe, "<=D"}, {kOpCmpD, kCmpLt, "<D"},
  };
  for (const auto& c : cmps) t.push_back({c.code, c.text, c.text, C::None, c.cmp});
  return t;
}

using detail::Trim;
using detail::Upper;

// A letter or underscore first, then letters, digits or underscores, up to kMaxLabel characters.
// The casts matter, since the character tests are undefined for negative char values.
bool IsLabel(std::string_view s) {
  if (s.empty() || s.size() > kMaxLabel) return false;
  if (!(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

// The table's entries by mnemonic in each set and by code and comparator;
// where several have the same key, the first in the table's order.
struct OpIndex {
  // The keys are views of the table's own texts, so the table must stay alive and unchanged as
  // long as the index is used.
  std::unordered_map<std::string_view, const OpInfo*> german, international;
  std::unordered_map<uint16_t, const OpInfo*> byCode;
};

// Built on first use from OpTable and then only read. emplace leaves an existing key alone, which
// is how the first row wins.
const OpIndex& Index() {
  static const OpIndex& index = *[] {
    auto* made = new OpIndex;
    for (const OpInfo& op : OpTable()) {
      made->german.emplace(op.german, &op);
      made->international.emplace(op.international, &op);
      // Code in the high byte, comparator in the low one: code 159 without a comparator has the
      // key 159 * 256 = 40704. FindOp must build its key the same way.
      made->byCode.emplace(static_cast<uint16_t>(op.code << 8 | op.comparator), &op);
    }
    return made;
  }();
  return index;
}

// The match is exact, so the text must already be in upper case with single blanks, as in the
// table.
const OpInfo* FindMnemonic(std::string_view upper, Mnemonics m) {
  const auto& byText = m == Mnemonics::German ? Index().german : Index().international;
  auto it = byText.find(upper);
  return it == byText.end() ? nullptr : it->second;
}

// Timers and counters can arrive as either of two operand kinds; the area decides. The checks
// below ask this first, before they look at the size of a memory operand.
bool Counted(const Operand& o) {
  return (o.kind == OperandKind::TimerCounter || o.kind == OperandKind::Memory) &&
         (o.area == kAreaTimer || o.area == kAreaCounter);
}

// Timers and counters pass as bits. A name passes whatever it stands for, as its type is not
// looked up here.
bool BitOperand(const Operand& o) {
  if (Counted(o)) return true;
  switch (o.kind) {
    case OperandKind::Address:
    case OperandKind::Register:
    case OperandKind::Memory: return o.size == kSizeBit;
    case OperandKind::Named:
    case OperandKind::TimerCounter: return true;
    default: return false;
  }
}

// The flag separates loading from storing: with false, constants, timers and counters are refused,
// which leaves addresses, registers and memory wider than a bit, and names.
bool ValueOperand(const Operand& o, bool constants) {
  if (Counted(o)) return constants;  // loaded, never stored
  switch (o.kind) {
    case OperandKind::Address:
    case OperandKind::Register:
    case OperandKind::Memory: return o.size != kSizeBit;
    case OperandKind::Named: return true;
    case OperandKind::TimerCounter: return constants;
    case OperandKind::Constant: return constants;
    default: return false;
  }
}

bool IntConstant(const Operand& o, int64_t min, int64_t max) {
  return o.kind == OperandKind::Constant && (o.form == ConstForm::Int || o.form == ConstForm::Long) &&
         o.value >= min && o.value <= max;
}

// Checks one operand against the operation's class. Classes None, Jump and Call end in the default
// and give false; AssembleText and CheckStatement deal with them before they get here.
bool OperandFits(const OpInfo& info, const Operand& o) {
  switch (info.operand) {
    case C::Bit:
    case C::BitOpt: return BitOperand(o);
    case C::Value: return ValueOperand(o, true);
    case C::Store: return ValueOperand(o, false);
    case C::Counted: return Counted(o) || o.kind == OperandKind::Named;
    case C::Timer: return (Counted(o) && o.area == kAreaTimer) || o.kind == OperandKind::Named;
    case C::Counter: return (Counted(o) && o.area == kAreaCounter) || o.kind == OperandKind::Named;
    case C::DataBlock:
      // Opening takes kAreaInstance as well as kAreaData, while CallInstance takes kAreaSystemData
      // in its place; the two checks are not interchangeable.
      return o.kind == OperandKind::Block && (o.area == kAreaData || o.area == kAreaInstance);
    case C::BlockOnly: return o.kind == OperandKind::Block && (o.area == kAreaFc || o.area == kAreaFb);
    case C::Pointer:
      return (o.kind == OperandKind::Constant && o.form == ConstForm::Pointer) ||
             (o.kind == OperandKind::Address && o.size == kSizeDword) || o.kind == OperandKind::Named;
    // Code 159 is "+", which adds a signed constant of up to 32 bits; the other operations of this
    // class take 0 to 255. So "+" accepts -5 while INC refuses it.
    case C::IntReq: return info.code == 159 ? IntConstant(o, INT32_MIN, INT32_MAX) : IntConstant(o, 0, 255);
    // Both bounds are included: a shift by 32 is accepted, 33 is not.
    case C::IntOpt: return IntConstant(o, 0, 32);
    case C::ConstOpt: return o.kind == OperandKind::Constant && o.form != ConstForm::String;
    default: return false;
  }
}

// Classes whose operations may also stand alone, such as a bare O or SLW. For all other classes
// that take an operand, a missing one is an error.
bool OperandOptional(C c) {
  return c == C::BitOpt || c == C::Pointer || c == C::IntOpt || c == C::ConstOpt;
}

// The code block of a CALL. A name is accepted without knowing what it refers to, and AssembleText
// then sets instance_flag.
bool CallBlock(const Operand& o) {
  return (o.kind == OperandKind::Block &&
          (o.area == kAreaFc || o.area == kAreaFb || o.area == kAreaSfc || o.area == kAreaSfb)) ||
         o.kind == OperandKind::Named;
}

bool CallInstance(const Operand& o) {
  return (o.kind == OperandKind::Block && (o.area == kAreaData || o.area == kAreaSystemData)) ||
         o.kind == OperandKind::Named;
}

// Splits "a,b" at the first comma outside quotes.
size_t SplitComma(std::string_view s) {
  // Each double quote toggles the state, so in "a,b",DB1 the comma at index 2 is skipped and the
  // one at index 5 is returned.
  bool quoted = false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"') quoted = !quoted;
    else if (s[i] == ',' && !quoted) return i;
  }
  return std::string_view::npos;
}

// A name written without '#' that would read back as a register form
// ("L DINO" with an interface item DINO): such a statement has no text.
bool ReadsAsRegister(const OpInfo& info, const Operand& o) {
  if (o.kind != OperandKind::Named || o.reg != 0) return false;
  // Joins mnemonic and name with one blank, just as AssembleText does, and tries both sets,
  // because the statement may be written in either.
  const std::string upper = Upper(o.name);
  return FindMnemonic(std::string(info.german) + " " + upper, Mnemonics::German) ||
         FindMnemonic(std::string(info.international) + " " + upper, Mnemonics::International);
}

}  // namespace

// Never destroyed and never changed after it is built, so pointers to its rows, as FindOp returns
// them, hold for the whole run of the process.
const std::vector<OpInfo>& OpTable() {
  static const std::vector<OpInfo>& table = *new std::vector<OpInfo>(BuildTable());
  return table;
}

// Null for an unknown pair. An operation that is not a comparison is found only with comparator 0.
const OpInfo* FindOp(uint8_t code, uint8_t comparator) {
  auto it = Index().byCode.find(static_cast<uint16_t>(code << 8 | comparator));
  return it == Index().byCode.end() ? nullptr : it->second;
}

std::string Mnemonic(uint8_t code, uint8_t comparator, Mnemonics m) {
  const OpInfo* op = FindOp(code, comparator);
  if (!op) return {};
  return m == Mnemonics::German ? op->german : op->international;
}

// Takes off the label, then the mnemonic, and reads what is left according to the operand class.
// The result is cleared first and filled step by step, so after an error it can hold a label or
// code and must not be used.
uint32_t AssembleText(std::string_view text, Mnemonics m, Statement& out) {
  out = Statement{};
  std::string_view t = Trim(text);
  if (t.empty() || t.size() > kMaxText) return BLKCOMP_E_SYNTAX;
  // Optional label "NAME:" in front.
  size_t colon = t.find(':');
  // A colon can also belong to an operand. Only when the text before it has no blank, quote or #
  // is it taken as a label: "M001: SET" has one, while CALL "a:b" is left whole.
  if (colon != std::string_view::npos) {
    std::string_view head = Trim(t.substr(0, colon));
    bool plain = head.find_first_of(" \t#'\"") == std::string_view::npos;
    if (plain && !head.empty()) {
      if (!IsLabel(head)) return BLKCOMP_E_SYNTAX;
      out.label = std::string(head);
      t = Trim(t.substr(colon + 1));
      // A label needs a statement behind it.
      if (t.empty()) return BLKCOMP_E_SYNTAX;
    }
  }
  size_t end = 0;
  while (end < t.size() && !std::isspace(static_cast<unsigned char>(t[end]))) ++end;
  std::string mnem = Upper(t.substr(0, end));
  std::string_view rest = Trim(t.substr(end));
  // Exactly one blank joins the parts, whatever stood between them, so "l   dino" becomes "L DINO"
  // and matches the table.
  std::string fixed = mnem + " " + Upper(rest);
  // The digit belongs to the mnemonic, as in the table text "NOP 0", and no other operand is
  // allowed.
  if (mnem == "NOP") {
    if (rest != "0" && rest != "1") return BLKCOMP_E_SYNTAX;
    mnem = fixed;
    rest = {};
  } else if (!rest.empty() && FindMnemonic(fixed, m)) {
    // The operand is a register that belongs to the mnemonic ("L DINO",
    // "TAR1 AR2"); an interface item of that name is written "#DINO".
    mnem = fixed;
    rest = {};
  } else if (!rest.empty() && rest.front() == '(' && FindMnemonic(mnem + "(", m)) {
    // A blank before the bracket is tolerated: "U (" is read as "U(". These operations take no
    // operand, so text after the bracket is refused further down.
    mnem += "(";
    rest = Trim(rest.substr(1));
  }
  const OpInfo* info = FindMnemonic(mnem, m);
  if (!info) return BLKCOMP_E_SYNTAX;
  out.op = info->code;
  out.comparator = info->comparator;
  if (info->operand == C::None) return rest.empty() ? BLKCOMP_OK : BLKCOMP_E_SYNTAX;
  if (rest.empty()) return OperandOptional(info->operand) ? BLKCOMP_OK : BLKCOMP_E_SYNTAX;
  if (info->operand == C::Jump) {
    if (!IsLabel(rest)) return BLKCOMP_E_SYNTAX;
    // Only the label's name is kept here; LinkList turns it into a statement index once the whole
    // list is there.
    out.target = std::string(rest);
    return BLKCOMP_OK;
  }
  if (info->operand == C::Call) {
    // "FB 1,DB 2" is split into the block FB 1 and its instance DB 2. The comma is looked for
    // outside quotes, since a quoted name may contain one.
    size_t comma = SplitComma(rest);
    Operand block;
    uint32_t r = ParseOperandText(rest.substr(0, comma), m, block);
    if (r != 0) return r;
    if (!CallBlock(block)) return BLKCOMP_E_SYNTAX;
    out.operands.push_back(block);
    if (comma != std::string_view::npos) {
      Operand inst;
      r = ParseOperandText(rest.substr(comma + 1), m, inst);
      if (r != 0) return r;
      if (!CallInstance(inst)) return BLKCOMP_E_SYNTAX;
      out.operands.push_back(inst);
    }
    // Depends on the called block alone; a name given as the instance does not set it.
    out.instance_flag = block.kind == OperandKind::Named;
    return BLKCOMP_OK;
  }
  Operand o;
  uint32_t r = ParseOperandText(rest, m, o);
  if (r != 0) return r;
  if (!OperandFits(*info, o)) return BLKCOMP_E_SYNTAX;
  // Has to be read before o is moved into the list.
  out.instance_flag = o.kind == OperandKind::Named;
  out.operands.push_back(std::move(o));
  return BLKCOMP_OK;
}

// Applies the operand rules of AssembleText to a finished statement, and also refuses combinations
// that text cannot express, such as a jump with operands or a target on an operation that is no
// jump.
bool CheckStatement(const Statement& st) {
  const OpInfo* info = FindOp(st.op, st.comparator);
  if (!info) return false;
  if (!st.label.empty() && !IsLabel(st.label)) return false;
  switch (info->operand) {
    case C::None: return st.operands.empty() && st.target.empty();
    case C::Jump: return st.operands.empty() && IsLabel(st.target);
    case C::Call:
      return !st.operands.empty() && st.operands.size() <= 2 && CallBlock(st.operands[0]) &&
             (st.operands.size() < 2 || CallInstance(st.operands[1]));
    default:
      if (!st.target.empty() || st.operands.size() > 1) return false;
      if (st.operands.empty()) return OperandOptional(info->operand);
      // A load of the plain name DINO would be written "L DINO" and read back as the register
      // form, so it is refused rather than silently changing its meaning.
      if (ReadsAsRegister(*info, st.operands[0])) return false;
      return OperandFits(*info, st.operands[0]);
  }
}

// Gives an empty string for an unknown operation. It does not validate the operands;
// CheckStatement does that.
std::string DisassembleText(const Statement& st, Mnemonics m, bool symbolic) {
  const OpInfo* info = FindOp(st.op, st.comparator);
  if (!info) return {};
  std::string r;
  if (!st.label.empty()) r = st.label + ": ";
  r += m == Mnemonics::German ? info->german : info->international;
  auto text = [&](const Operand& o) {
    if (symbolic) {
      // An operand without a symbol falls back to its ordinary text, so one statement can mix both
      // forms.
      std::string s = OperandSymbol(o);
      if (!s.empty()) return s;
    }
    return OperandText(o, m);
  };
  if (!st.target.empty()) r += " " + st.target;
  // A blank goes before the first operand and a bare comma before the next, the form AssembleText
  // splits again for CALL.
  for (size_t i = 0; i < st.operands.size(); ++i) r += (i == 0 ? " " : ",") + text(st.operands[i]);
  return r;
}

// Resolves jump targets in two passes, so that a jump can lead forward to a label further down.
// Labels are compared with case. It has to run again after statements are inserted, removed or
// relabelled, since the stored indexes do not follow such changes.
uint32_t LinkList(CodeList& list) {
  std::map<std::string, int32_t> labels;
  // Both passes leave out entry 0, so a label there is not found and a resolved index is at least
  // 1.
  for (size_t i = 1; i < list.statements.size(); ++i) {
    const std::string& l = list.statements[i].label;
    if (l.empty()) continue;
    // A label used twice ends the call before any target_index is touched.
    if (!labels.emplace(l, static_cast<int32_t>(i)).second) return BLKCOMP_E_LABEL;
  }
  for (size_t i = 1; i < list.statements.size(); ++i) {
    Statement& st = list.statements[i];
    if (st.target.empty()) {
      st.target_index = -1;
      continue;
    }
    auto it = labels.find(st.target);
    // A target without a matching label gets -1, the same value as a statement without a target,
    // and the call still succeeds; a caller that cares must look at target as well.
    st.target_index = it == labels.end() ? -1 : it->second;
  }
  return BLKCOMP_OK;
}

}  // namespace tk::blkcomp
