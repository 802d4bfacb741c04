/*
 * Rewrites operand texts that address the block's instance area into step, transition and
 * sequencer names, and fetches type texts from the block library. For a binary interface,
 * ResolveInstanceOperand tries the three generated-name parsers and sends a match to
 * ResolveBinary; other texts go to ResolveSymbolic. ResolveBinary recomputes the element layout of
 * the static area from the counts in CRecoOperandLayout and finds record and member by arithmetic,
 * so record sizes, member tables and structure offsets must agree. An operand that cannot be named
 * keeps its text. Nothing is stored between calls.
 */
#include "online/recompile_operands.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// The place in a table is the member's element position in the record, so the order matters. CF_IV
// as fourth entry moves TNO from 4 to 5 in the newer form. Each record size below is the length of
// its table plus one for the structure: 7, 8 and 3 names give 8, 9 and 4 elements.
constexpr std::array<const char*, 7> kTransitionOld = {"TV", "TT", "TS", "TNO", "CRIT", "CRIT_OLD", "CRIT_FLT"};
constexpr std::array<const char*, 8> kTransitionNew = {"TV",  "TT",   "TS",       "CF_IV",
                                                       "TNO", "CRIT", "CRIT_OLD", "CRIT_FLT"};
constexpr std::array<const char*, 3> kTransitionReduced = {"TV", "TT", "TS"};
constexpr std::array<const char*, 29> kStepOld = {
    "S1", "L1", "V1",   "R1",       "A1",       "S0", "L0", "V0", "X",  "LA",  "VA",  "RA",   "AA",  "SS", "LS",
    "VS", "SNO", "T", "U", "CRIT", "CRIT_ERR", "CRIT_SUP", "SM", "LP", "LN", "VP", "VN", "RES1", "RES2"};
constexpr std::array<const char*, 30> kStepNew = {
    "S1",  "L1", "V1", "R1", "A1", "S0",       "L0",           "V0",       "X",  "LA",
    "VA",  "RA", "AA", "SS", "LS", "VS",       "SNO",          "T",        "U",  "CRIT_LOC",
    "CRIT_LOC_ERR", "CRIT_SUP", "SM", "LP", "LN", "VP", "VN", "H_IL_ERR", "H_SV_FLT", "RESERVED"};
constexpr std::array<const char*, 21> kStepReduced = {"S1", "L1", "V1", "R1", "A1", "S0", "L0",
                                                      "V0", "X",  "LA", "VA", "RA", "AA", "SS",
                                                      "LS", "VS", "T",  "LP", "LN", "VP", "VN"};
constexpr std::array<const char*, 4> kDisplayItems = {"S_DISPLAY", "S_SEL_OLD", "S_DISPIDX", "T_DISPIDX"};
constexpr std::array<const char*, 31> kMopMembers = {
    "AUTO",      "MAN",      "TAP",      "TOP",       "ACK_S",    "REG_S",   "T_PREV",  "T_NEXT",
    "LOCK",      "SUP",      "ACKREQ",   "SSKIP",     "OFF",      "INIT",    "HALT",    "TMS_HALT",
    "OPS_ZERO",  "SACT_DISP", "SEF_DISP", "SALL_DISP", "S_PREV",  "S_NEXT",  "S_SELOK", "S_ON",
    "S_OFF",     "T_PUSH",   "REG",      "ACK",       "IL_PERM",  "T_PERM",  "ILP_MAN"};
constexpr std::array<const char*, 3> kTicksMembers = {"DELTA", "OLD", "NEW"};
constexpr std::array<const char*, 16> kSqFlagsMembers = {
    "ERR_FLT", "ERROR",   "FAULT",  "RT_FAIL", "NO_SNO",  "NF_OFL",  "SA_OFL",  "TV_OFL",
    "MSG_OFL", "NO_SWI",  "CYC_OP", "AS_MSG",  "AS_SEND", "SQ_BUSY", "SA_BUSY", "AS_SIG"};

// Offsets of the fixed structures from H (the element after the records
// and the permanent criteria words).
constexpr int kDisplayOffset = 11;
// A structure takes one element plus one for each member, which ties these offsets to the tables:
// 47 + 1 + 31 = 79 and 79 + 1 + 3 = 83.
constexpr int kMopOffset = 47;
constexpr int kTicksOffset = 79;
constexpr int kSqFlagsOffset = 83;

template <size_t N>
const char* EntryAt(const std::array<const char*, N>& table, int position) {
  // Position 0 is the structure itself and has no name. Negative positions can arrive too, as
  // callers pass t - o from parsed text.
  if (position < 1 || static_cast<size_t>(position) > N) return nullptr;
  return table[static_cast<size_t>(position - 1)];
}

// Reads a decimal number of at most nine digits at text[*i]; false without one.
bool Number(std::string_view text, size_t* i, int* value) {
  size_t k = *i;
  int v = 0;
  // Nine digits always fit an int. A tenth digit makes the whole number fail instead of being
  // split, and on failure neither *i nor *value changes.
  while (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k])) && k - *i < 9)
    v = v * 10 + (text[k++] - '0');
  if (k == *i || (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k])))) return false;
  *value = v;
  *i = k;
  return true;
}

// "STAT" and a number at text[*i].
bool StatAt(std::string_view text, size_t* i, int* value) {
  // *i must not exceed the text's length, or compare throws. It moves past STAT even when no
  // number follows, so callers give up on false.
  if (text.compare(*i, 4, "STAT") != 0) return false;
  *i += 4;
  return Number(text, i, value);
}

std::string_view WithoutHash(const std::string& text) {
  // The result is a view into the caller's string and is valid only while that string is
  // unchanged.
  std::string_view s(text);
  if (!s.empty() && s.front() == '#') s.remove_prefix(1);
  return s;
}

struct StaticElements {
  int firstTransition = 0, lastTransition = 0, firstStep = 0, lastStep = 0, h = 0;
};

StaticElements StaticElementsOf(const CRecoOperandLayout& layout) {
  const int tsize = RecoTransitionRecordSize(layout);
  const int ssize = RecoStepRecordSize(layout);
  StaticElements e;
  e.firstTransition = layout.paramCount + (layout.saveSwitching ? 3 : 0);
  // Each range begins with record 0, and named records add one per node. With paramCount 5, no
  // switch memory, release 40, full named records, 2 transitions and 3 steps, the sizes are 9 and
  // 31: transitions take 5 to 31, steps 32 to 155, and h is 156 if both permanent counts are 0.
  e.lastTransition = e.firstTransition + tsize - 1 + (layout.namedRecords ? tsize * layout.transitionCount : 0);
  e.firstStep = e.lastTransition + 1;
  e.lastStep = e.lastTransition + ssize + (layout.namedRecords ? ssize * layout.stepCount : 0);
  // Each nonzero count adds one element, however large the count is.
  e.h = e.lastStep + 1 + (layout.preCount != 0 ? 1 : 0) + (layout.postCount != 0 ? 1 : 0);
  return e;
}

template <size_t N>
bool StructMember(std::string& text, const char* structure, const std::array<const char*, N>& members,
                  int position) {
  const char* member = EntryAt(members, position);
  if (!member) return false;
  text = std::string(structure) + "." + member;
  return true;
}

void ResolveSymbolic(std::string& text, const CRecoOperandLayout& layout) {
  // Trimming and dropping the hash work on a copy, so a text that turns out not to be a record
  // operand keeps its blanks and its hash.
  size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return;
  const size_t end = text.find_last_not_of(' ');
  std::string copy = text.substr(begin, end - begin + 1);
  if (!copy.empty() && copy.front() == '#') copy.erase(0, 1);
  if (copy.size() <= 4) return;
  const bool transition = copy.compare(0, 4, "TqT[") == 0;
  if (!transition && copy.compare(0, 4, "TqS[") != 0) return;
  size_t i = 4;
  int index = 0;
  if (!Number(copy, &i, &index)) return;
  const size_t dot = copy.find('.');
  if (dot == std::string::npos) return;
  // The member keeps its dot, and what stands between the index and the dot is dropped. If table
  // index 3 has number 12, #TqS[3].X becomes S012.X.
  const std::string member = copy.substr(dot, 255);
  const int number = layout.numberOf ? layout.numberOf(transition, index) : -1;
  if (number < 0) return;
  char prefix[16];
  // The width of three pads but does not cut: 7 gives S007 and 1234 gives S1234.
  std::snprintf(prefix, sizeof prefix, transition ? "T%03d" : "S%03d", number);
  text = prefix + member;
}

void ResolveBinary(std::string& text, const CRecoOperandLayout& layout) {
  const StaticElements e = StaticElementsOf(layout);
  int n = 0, o = 0, t = 0, k = 0;
  if (ParseStatName(text, &n)) {
    // With h = 156 the display items are elements 167 to 170, so STAT168 gives d = 1 and
    // S_SEL_OLD. Other plain names stay as they are.
    const int d = n - e.h - kDisplayOffset;
    if (d >= 0 && d < static_cast<int>(kDisplayItems.size())) text = kDisplayItems[static_cast<size_t>(d)];
    return;
  }
  if (ParseStatMember(text, &o, &t)) {
    // The distance from the first record, divided by the record size, gives the record, and t - o
    // gives the member. In the layout with steps from 32 and size 31, STAT63.STAT72 is record 1,
    // position 9, which is X. Record 0 has no node and is refused by InstanceMemberName.
    const int tsize = RecoTransitionRecordSize(layout);
    const int ssize = RecoStepRecordSize(layout);
    if (e.firstTransition <= o && t <= e.lastTransition)
      InstanceMemberName(text, layout, true, (o - e.firstTransition) / tsize, t - o);
    else if (e.firstStep <= o && t <= e.lastStep)
      InstanceMemberName(text, layout, false, (o - e.firstStep) / ssize, t - o);
    else if (o == e.h + kMopOffset && t <= e.h + kMopOffset + 31)
      StructMember(text, "MOP", kMopMembers, t - o);
    else if (o == e.h + kTicksOffset && t <= e.h + kTicksOffset + 3)
      StructMember(text, "TICKS", kTicksMembers, t - o);
    else if (o == e.h + kSqFlagsOffset && t <= e.h + kSqFlagsOffset + 16)
      StructMember(text, "SQ_FLAGS", kSqFlagsMembers, t - o);
    return;
  }
  if (ParseStatArrayMember(text, &o, &k, &t)) {
    // Here the bracket index selects the record, and o must be the first element of its range.
    // With transitions from 5, STAT5[2].STAT10 is record 2, position 5, which is TNO in the newer
    // form.
    if (o == e.firstTransition)
      InstanceMemberName(text, layout, true, k, t - o);
    else if (o == e.firstStep)
      InstanceMemberName(text, layout, false, k, t - o);
  }
}

}  // namespace

int RecoTransitionRecordSize(const CRecoOperandLayout& layout) {
  if (layout.reducedRecords) return 4;
  return layout.release <= 30 ? 8 : 9;
}

int RecoStepRecordSize(const CRecoOperandLayout& layout) {
  if (layout.reducedRecords) return 22;
  return layout.release <= 30 ? 30 : 31;
}

const char* RecoRecordMemberName(const CRecoOperandLayout& layout, bool transition, int position) {
  if (layout.reducedRecords)
    return transition ? EntryAt(kTransitionReduced, position) : EntryAt(kStepReduced, position);
  if (layout.release <= 30)
    return transition ? EntryAt(kTransitionOld, position) : EntryAt(kStepOld, position);
  return transition ? EntryAt(kTransitionNew, position) : EntryAt(kStepNew, position);
}

bool InstanceMemberName(std::string& text, const CRecoOperandLayout& layout, bool transition, int record,
                        int member) {
  const int count = transition ? layout.transitionCount : layout.stepCount;
  // All checks come before the text is assigned, so the caller's operand survives each false
  // return. Record 0 is excluded because nodes count from 1.
  if (record < 1 || record > count || !layout.numberOf) return false;
  const int number = layout.numberOf(transition, record);
  if (number < 0) return false;
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, transition ? "T%03d." : "S%03d.", number);
  if (layout.release >= 70) {
    text = prefix;
    return true;
  }
  const char* name = RecoRecordMemberName(layout, transition, member);
  if (!name) return false;
  text = std::string(prefix) + name;
  return true;
}

void ResolveInstanceOperand(std::string& text, const CRecoOperandLayout& layout) {
  if (!layout.fromBinary) {
    ResolveSymbolic(text, layout);
    return;
  }
  // The block library keeps the names of the interface in the code: an
  // operand that does not come as a generated element name is read as from
  // a symbolic interface.
  int n = 0, o = 0, k = 0, t = 0;
  // The parsers may write some of their outputs before they fail; that does no harm here, since
  // ResolveBinary parses again into its own variables.
  if (ParseStatName(text, &n) || ParseStatMember(text, &o, &t) || ParseStatArrayMember(text, &o, &k, &t))
    ResolveBinary(text, layout);
  else
    ResolveSymbolic(text, layout);
}

bool ParseStatName(const std::string& text, int* n) {
  const std::string_view s = WithoutHash(text);
  if (s.find_first_of("[.") != std::string_view::npos) return false;
  size_t i = 0;
  // The end check makes the match complete: STAT12 passes, STAT12X does not.
  return StatAt(s, &i, n) && i == s.size();
}

bool ParseStatMember(const std::string& text, int* o, int* t) {
  const std::string_view s = WithoutHash(text);
  size_t i = 0;
  if (s.find('[') != std::string_view::npos || !StatAt(s, &i, o)) return false;
  if (i >= s.size() || s[i] != '.') return false;
  ++i;
  return StatAt(s, &i, t) && i == s.size();
}

bool ParseStatArrayMember(const std::string& text, int* o, int* k, int* t) {
  const std::string_view s = WithoutHash(text);
  size_t i = 0;
  if (!StatAt(s, &i, o) || i >= s.size() || s[i] != '[') return false;
  ++i;
  // After a number, i is at most the length of the text, so this compare cannot throw; a text that
  // ends there just fails to match.
  if (!Number(s, &i, k) || s.compare(i, 2, "].") != 0) return false;
  i += 2;
  return StatAt(s, &i, t) && i == s.size();
}

bool CopyWithoutBlanks(const std::string& text, size_t capacity, std::string* out) {
  out->clear();
  if (capacity <= 1) return false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    // The capacity counts a terminating NUL, so 32 admits 31 characters. On overflow the output
    // holds the part that fitted.
    if (out->size() + 1 > capacity - 1) return false;
    out->push_back(c);
  }
  return true;
}

bool GetTypeNameText(HBCCONTEXT context, const BCTYPEREC& type, std::string* text) {
  char buffer[256] = {};
  if (blkcomp_GetTypeName(context, 0, &type, buffer, sizeof buffer) != BC_OK) {
    *text = "TYPE???";
    return false;
  }
  // Only these two kinds are compacted, so STRING [ 30 ] becomes STRING[30]; other type names keep
  // the library's spelling.
  if (type.type == BC_TYPE_UDT || type.type == BC_TYPE_STRING) {
    std::string compact;
    if (!CopyWithoutBlanks(buffer, 32, &compact)) {
      *text = type.type == BC_TYPE_UDT ? "UDT???" : "STRING???";
      return false;
    }
    *text = compact;
    return true;
  }
  *text = buffer;
  return true;
}

bool GetTypeText(HBCCONTEXT context, const BCDECLITEM& item, std::string* text) {
  if (item.typeFlag == 1) {
    text->clear();
    return true;
  }
  BCTYPEREC type{};
  type.type = item.type;
  type.one = 1;
  type.number = item.typeNumber;
  char buffer[81] = {};
  // One less than the buffer, whose last byte starts as zero; strnlen bounds the text in either
  // case.
  uint32_t length = 80;
  if (blkcomp_GetTypeText(context, &type, buffer, &length) != BC_OK) {
    *text = "???";
    return false;
  }
  *text = std::string(buffer, strnlen(buffer, sizeof buffer));
  return true;
}
