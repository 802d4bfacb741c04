/*
 * Holds the fixed rows of the sequencer's inputs, outputs and statics and answers questions about
 * them by name or by interface value. The row functions build a fresh table on each call, while
 * the two name lookups for parameters keep one private copy each and search it through RowOf. In
 * all three tables a named row's number equals its position, so the positions from the lookups and
 * those in a ParameterSet index the same rows. Adding or moving a row therefore means changing the
 * index lists in StandardParameters too. Nothing here changes after it has been built.
 */
#include "compiler/interface/tables.h"

#include <cctype>

#include "platform/base/codepage.h"

namespace tk::comp::ifx {

namespace {

// The default 0x7 is kAttrStandard plus both bits of kAttrPassed. Rows that pass 0x27 add
// kAttrFull (0x20), and those with 0xF add kAttrSwitch (0x8).
Row B(int32_t n, const char* name, const char* comment, int32_t attr = 0x7) {
  return {n, name, "BOOL", "FALSE", comment, attr};
}
// Same as B, but with type and initial value given. BOOL rows that start as TRUE have to come
// through here, because B fixes the initial value at FALSE.
Row T(int32_t n, const char* name, const char* type, const char* init, const char* comment, int32_t attr = 0x7) {
  return {n, name, type, init, comment, attr};
}

}  // namespace

// Differing lengths end the comparison at once, which also keeps the index within both views.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (tk::AsciiUpper(a[i]) != tk::AsciiUpper(b[i])) return false;
  }
  return true;
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  // toupper is undefined for negative values, so a char above 127 must go through unsigned char
  // first. Its result follows the C locale, whereas EqualNoCase folds with AsciiUpper, so the two
  // need not agree on such characters.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The three empty rows at the end fill the table up to 32 positions. They carry number 0 like
// OFF_SQ, so a row must be told apart by its name and not by its number alone.
std::vector<Row> InputRows() {
  return {
      B(0, "OFF_SQ", "off sequence"),           B(1, "INIT_SQ", "init sequence"),
      B(2, "ACK_EF", "acknowledge all err+flt"), B(3, "REG_EF", "registrate all err+flt"),
      B(4, "ACK_S", "acknowledge S_NO"),         B(5, "REG_S", "registrate S_NO"),
      B(6, "HALT_SQ", "halt sequence"),          B(7, "HALT_TM", "halt times"),
      B(8, "ZERO_OP", "zero n-ops"),             B(9, "EN_IL", "enable interlocks"),
      B(10, "EN_SV", "enable supervisions"),     B(11, "EN_ACKREQ", "enable ack requirement"),
      B(12, "EN_SSKIP", "enable step skipping", 0x27),
      B(13, "DISP_SACT", "display active s"),    B(14, "DISP_SEF", "display err+flt s"),
      B(15, "DISP_SALL", "display all s"),       B(16, "S_PREV", "S_NO--"),
      B(17, "S_NEXT", "S_NO++"),                 B(18, "SW_AUTO", "automatic"),
      B(19, "SW_TAP", "t and push"),             B(20, "SW_TOP", "t or push"),
      B(21, "SW_MAN", "manual"),                 T(22, "S_SEL", "INT", "0", "s for S_NO"),
      B(23, "S_SELOK", "accept S_SEL"),          B(24, "S_ON", "turn on S_NO"),
      B(25, "S_OFF", "turn off S_NO"),           B(26, "T_PREV", "T_NO--"),
      B(27, "T_NEXT", "T_NO++"),                 B(28, "T_PUSH", "T push button"),
      Row{0, "", "", "", "", 0},                 Row{0, "", "", "", "", 0},
      Row{0, "", "", "", "", 0},
  };
}

// The rows with 0x27 are 4 to 7, 11 to 13 and 24. StandardParameters repeats these positions for
// its reduced set, so both places must change together.
std::vector<Row> OutputRows() {
  return {
      T(0, "S_NO", "INT", "0", "step no."),
      B(1, "S_MORE", "more steps available"),
      B(2, "S_ACTIVE", "S_NO is active"),
      T(3, "S_TIME", "TIME", "T#0S", "s activation time"),
      T(4, "S_TIMEOK", "TIME", "T#0S", "s activation time error free", 0x27),
      T(5, "S_CRITLOC", "DWORD", "DW#16#0", "il criteria bits", 0x27),
      T(6, "S_CRITLOCERR", "DWORD", "DW#16#0", "il criteria bits at L1 event", 0x27),
      T(7, "S_CRITSUP", "DWORD", "DW#16#0", "sv criteria bits", 0x27),
      T(8, "S_STATE", "WORD", "W#16#0", "s state bits"),
      T(9, "T_NO", "INT", "0", "transition no."),
      B(10, "T_MORE", "more transitions available"),
      T(11, "T_CRIT", "DWORD", "DW#16#0", "t criteria bits", 0x27),
      T(12, "T_CRITOLD", "DWORD", "DW#16#0", "t criteria bits last cycle", 0x27),
      T(13, "T_CRITFLT", "DWORD", "DW#16#0", "t criteria bits at V1 event", 0x27),
      B(14, "ERROR", "il error"),
      B(15, "FAULT", "sv fault"),
      B(16, "ERR_FLT", "il error or sv fault"),
      B(17, "SQ_ISOFF", "sequence is off"),
      B(18, "SQ_HALTED", "sequence is halted"),
      B(19, "TM_HALTED", "times are halted"),
      B(20, "OP_ZEROED", "n-ops zeroed"),
      B(21, "IL_ENABLED", "il is enabled"),
      B(22, "SV_ENABLED", "sv is enabled"),
      B(23, "ACKREQ_ENABLED", "ack requirement is enabled"),
      B(24, "SSKIP_ENABLED", "step skipping is enabled", 0x27),
      B(25, "SACT_DISP", "display active steps"),
      B(26, "SEF_DISP", "display err+flt steps"),
      B(27, "SALL_DISP", "display all steps"),
      B(28, "AUTO_ON", "SW_AUTO is on"),
      B(29, "TAP_ON", "SW_TAP is on"),
      B(30, "TOP_ON", "SW_TOP is on"),
      B(31, "MAN_ON", "SW_MAN is on"),
  };
}

// A flat list in declaration order: a STRUCT row opens a group and the next END_STRUCT row closes
// it, as MOP does from row 4 to row 36. The order carries the nesting, so a member moved past an
// END_STRUCT changes its structure. Some member names, such as ACK_S or ERROR, are also parameter
// names, so a lookup has to be made in the right table.
std::vector<Row> StaticRows() {
  return {
      T(0, "S_DISPLAY", "INT", "0", "internal S_NO"),
      T(1, "S_SEL_OLD", "INT", "0", "last S_SEL"),
      T(2, "S_DISPIDX", "BYTE", "B#16#0", "index of S_NO"),
      T(3, "T_DISPIDX", "BYTE", "B#16#0", "index of T_NO"),
      T(4, "MOP", "STRUCT", "", "mode of operation", 0x3),
      T(5, "AUTO", "BOOL", "TRUE", "switching mode SW_AUTO", 0xF),
      B(6, "MAN", "switching mode SW_MAN", 0xF),
      B(7, "TAP", "switching mode SW_TAP", 0xF),
      B(8, "TOP", "switching mode SW_TOP", 0xF),
      B(9, "ACK_S", "acknowledge of S_NO"),
      B(10, "REG_S", "registration of S_NO"),
      B(11, "T_PREV", "request: T_NO--"),
      B(12, "T_NEXT", "request: T_NO++"),
      T(13, "LOCK", "BOOL", "TRUE", "il enabled or disabled", 0xF),
      T(14, "SUP", "BOOL", "TRUE", "sv enabled or disabled", 0xF),
      B(15, "ACKREQ", "acknowledgement required or not"),
      B(16, "SSKIP", "step skipping enabled or disabled"),
      B(17, "OFF", "request: all steps off"),
      T(18, "INIT", "BOOL", "TRUE", "request: switch to initial state", 0xF),
      B(19, "HALT", "halt sequence or not", 0xF),
      B(20, "TMS_HALT", "halt times or not", 0xF),
      B(21, "OPS_ZERO", "zero n-ops or not", 0xF),
      T(22, "SACT_DISP", "BOOL", "TRUE", "display list: steps active", 0xF),
      B(23, "SEF_DISP", "display list: steps err+flt", 0xF),
      B(24, "SALL_DISP", "display list: all steps", 0xF),
      B(25, "S_PREV", "request: S_NO--"),
      B(26, "S_NEXT", "request: S_NO++"),
      B(27, "S_SELOK", "request: S_NO := S_SEL"),
      B(28, "S_ON", "request: activate S_NO"),
      B(29, "S_OFF", "request: deactivate S_NO"),
      B(30, "T_PUSH", "request: t switching"),
      B(31, "REG", "registration of err+flt"),
      B(32, "ACK", "acknowledgement of err+flt"),
      B(33, "IL_PERM", "permanent il"),
      B(34, "T_PERM", "permanent t", 0xF),
      B(35, "ILP_MAN", "permanent il when SW_MAN"),
      T(36, "", "END_STRUCT", "", "", 0x1),
      T(37, "TICKS", "STRUCT", "", "time ticks", 0x3),
      T(38, "DELTA", "TIME", "T#0S", "time delta between cycles"),
      T(39, "OLD", "TIME", "T#0S", "10 msec tick last cycle"),
      T(40, "NEW", "TIME", "T#0S", "10 msec tick this cycle"),
      T(41, "", "END_STRUCT", "", "", 0x1),
      T(42, "SQ_FLAGS", "STRUCT", "", "sequence flags", 0x3),
      B(43, "ERR_FLT", "il error or sv fault"),
      B(44, "ERROR", "il error"),
      B(45, "FAULT", "sv fault"),
      B(46, "RT_FAIL", "runtime failure"),
      B(47, "NO_SNO", "s no. not found"),
      B(48, "NF_OFL", "overflow: ON, OFF requests"),
      B(49, "SA_OFL", "overflow: s  activation"),
      B(50, "TV_OFL", "overflow: t valid"),
      B(51, "MSG_OFL", "overflow: msg handles for SFC17"),
      B(52, "NO_SWI", "no switching"),
      B(53, "CYC_OP", "cyclic operation", 0x3),
      B(54, "AS_MSG", "as msg enabled or disabled"),
      B(55, "AS_SEND", "send or store SFC52 message"),
      B(56, "SQ_BUSY", "internal flag transaction processing", 0x3),
      B(57, "SA_BUSY", "internal flag transaction processing", 0x3),
      B(58, "AS_SIG", "edge flag SFC17 and SFC18 messages", 0x3),
      T(59, "", "END_STRUCT", "", "", 0x1),
  };
}

int RowOf(const std::vector<Row>& table, std::string_view name) {
  // An empty name would otherwise have to be told from the unnamed rows, the fillers of the inputs
  // and the END_STRUCT rows of the statics. Neither side of the comparison may be empty.
  if (name.empty()) return -1;
  for (std::size_t i = 0; i < table.size(); ++i) {
    // The first match wins, and the result is the position in the vector, not the number field.
    if (!table[i].name.empty() && EqualNoCase(table[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

int InputRowOf(std::string_view name) {
  // Built on the first call and never destroyed, so lookups still work while other static objects
  // are being torn down at exit.
  static const std::vector<Row>& rows = *new std::vector<Row>(InputRows());
  return RowOf(rows, name);
}

int OutputRowOf(std::string_view name) {
  static const std::vector<Row>& rows = *new std::vector<Row>(OutputRows());
  return RowOf(rows, name);
}

// Gives row positions in ascending order. Each smaller interface is contained in the next larger
// one: 253 has one input, 252 has 12 inputs and 7 outputs, 251 has 17 and 12. The reduced flag
// matters only in the default case, as the fixed lists hold no row marked kAttrFull.
ParameterSet StandardParameters(int32_t fbInterface, bool reduced) {
  switch (fbInterface) {
    case 253:
      // Position 1 is INIT_SQ, and there are no outputs.
      return {{1}, {}};
    case 252:
      return {{0, 1, 2, 16, 17, 18, 19, 21, 22, 24, 25, 28}, {0, 1, 2, 16, 28, 29, 31}};
    case 251:
      return {{0, 1, 2, 6, 7, 8, 9, 10, 16, 17, 18, 19, 21, 22, 24, 25, 28},
              {0, 1, 2, 16, 18, 19, 20, 21, 22, 28, 29, 31}};
    // Taken for 250 and for every value not listed above. It yields 29 inputs and 32 outputs, or
    // 28 and 24 when reduced.
    default: {
      ParameterSet all;
      // Stops at 28 to leave out the empty filler rows 29 to 31.
      for (int i = 0; i <= 28; ++i) {
        if (!(reduced && i == 12)) all.inputs.push_back(i);
      }
      for (int j = 0; j <= 31; ++j) {
        // These are the output rows with kAttrFull set, just as input 12 (EN_SSKIP) is the only
        // such input.
        const bool full = j == 4 || j == 5 || j == 6 || j == 7 || j == 11 || j == 12 || j == 13 || j == 24;
        if (!(reduced && full)) all.outputs.push_back(j);
      }
      return all;
    }
  }
}

// Covers the top-level names of StaticRows but not the members of its structures, so AUTO is
// absent while MOP is present. Some entries are in mixed case, such as TqT, so an exact comparison
// would miss other spellings.
const std::vector<std::string>& ReservedStaticNames() {
  static const std::vector<std::string>& names = *new std::vector<std::string>{
      "SWITCH", "SW_SQTS", "SW_ADDR", "TqT", "TqS", "TqT_0", "TqS_0", "PRE_CRIT", "POST_CRIT",
      "TVX", "TTX", "TSX", "S00X", "SOFFX", "SONX", "SAX", "SERRX", "SMX", "S0X", "S1X",
      "S_DISPLAY", "S_SEL_OLD", "S_DISPIDX", "T_DISPIDX", "MOPEDGE", "MOP", "TICKS", "SQ_FLAGS",
      "S_PTR", "S_PTR2", "S_PTR3", "S_PTR4", "T_PTR", "C_AR2", "M_FBDB", "M_SNO", "M_EVID",
      "M_EVIL", "M_EVSV", "M_EV", "CRIT", "S_START", "S_IDX", "S_INT", "S_TMP", "T_START",
      "T_IDX", "T_TMP", "T_TMP2", "TV_POT", "RETURN1", "RETURN2", "ADR_LOG_T", "ADR_LOG_L",
      "ADR_T1_CRITFLT", "ADR_S1_CRITERR", "ADR_SERRX", "SINI", "LSTT", "ATAJ", "ATAB", "PSTT",
      "NSTT", "ASSJ", "ASSB", "PTTS", "NTTS", "PRE_CNT", "POST_CNT", "ADR_COND", "MAX_TVAL",
      "MAX_SACT", "MAX_CRIT", "T_CNT", "SUP_CNT", "LOCK_CNT", "S_CNT", "SQ_CNT", "PRS_INPAR",
      "PRS_OUTPAR", "GC_FLAGS", "Tq_FBMARK", "Tq_RELEASE", "Tq_ID2", "Tq_ID1",
  };
  return names;
}

// Bit 15 is unassigned. Taking the members that StaticRows starts as TRUE (AUTO, LOCK, SUP, INIT,
// SACT_DISP) gives bits 0, 4, 5, 8 and 12, together 0x1131. The list is wider than the rows marked
// kAttrSwitch: ACKREQ, SSKIP, IL_PERM and ILP_MAN have a bit here without that mark.
int SwitchBit(std::string_view member) {
  static constexpr std::pair<const char*, int> kBits[] = {
      {"AUTO", 0},      {"MAN", 1},        {"TAP", 2},       {"TOP", 3},       {"LOCK", 4},
      {"SUP", 5},       {"ACKREQ", 6},     {"SSKIP", 7},     {"INIT", 8},      {"HALT", 9},
      {"TMS_HALT", 10}, {"OPS_ZERO", 11},  {"SACT_DISP", 12}, {"SEF_DISP", 13}, {"SALL_DISP", 14},
      {"IL_PERM", 16},  {"T_PERM", 17},    {"ILP_MAN", 18},
  };
  for (const auto& [name, bit] : kBits) {
    if (EqualNoCase(name, member)) return bit;
  }
  // Must be tested before it is used as a shift count, since shifting by -1 is undefined.
  return -1;
}

}  // namespace tk::comp::ifx
