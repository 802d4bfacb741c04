/*
 * Builds the ordered list of a sequencer block's parameters and static data with their initial
 * values, and assigns byte offsets, bits and sizes to such a list. StandardParameters and
 * StaticItems only append unplaced items; Place then walks a list with a cursor and fills in the
 * positions. The order of the appends is therefore the memory layout. It has to agree with the
 * offsets that Compute in layout.cpp works out separately, because pointer values, address words
 * and the trailer are taken from that Layout. A member added or moved here needs the matching
 * change there.
 */
#include "compiler/layout/items.h"

#include <algorithm>

namespace tk::comp::layout {

namespace {

Item Scalar(std::string name, int32_t type, int32_t section = kStatic) {
  Item item;
  item.section = section;
  item.name = std::move(name);
  item.type = type;
  return item;
}

// The value is kept as decimal text. The 64-bit parameter leaves room for products such as a block
// number times 65536.
Item Valued(std::string name, int32_t type, int64_t init) {
  Item item = Scalar(std::move(name), type);
  item.init = {std::to_string(init)};
  return item;
}

Item Array(std::string name, int32_t element_type, int32_t count) {
  Item item = Scalar(std::move(name), kArray);
  item.element_type = element_type;
  item.count = count;
  return item;
}

Item Struct(std::string name, std::vector<Item> members) {
  Item item = Scalar(std::move(name), kStruct);
  item.members = std::move(members);
  return item;
}

std::vector<Item> Bools(std::initializer_list<const char*> names, int32_t section = kStatic) {
  std::vector<Item> out;
  for (const char* n : names) out.push_back(Scalar(n, kBool, section));
  return out;
}

void Append(std::vector<Item>& to, std::vector<Item> more) {
  for (Item& i : more) to.push_back(std::move(i));
}

// A name that no member has is passed over silently, so members that exist only at some levels
// need no test by the caller.
void SetTrue(std::vector<Item>& members, const std::string& name) {
  for (Item& m : members)
    if (m.name == name) m.init = {"TRUE"};
}

// Bits, structures and arrays are sized in PlaceOne. A type not listed here, such as kUserType,
// gets size 0 and so takes no space.
int32_t ScalarSize(int32_t type) {
  switch (type) {
    case kByte: return 1;
    case kWord:
    case kInt: return 2;
    case kDword:
    case kTime: return 4;
    default: return 0;
  }
}

// The placed size must equal Layout's transition_record. Reduced: three bits fill one byte,
// rounded to 2. Full: the bits in byte 0, TNO at 2, the three double words at 4, 8 and 12,
// together 16; CF_IV fits into the first byte and does not change this.
std::vector<Item> TransitionMembers(const Level& level, bool reduced) {
  std::vector<Item> m = Bools({"TV", "TT", "TS"});
  if (reduced) return m;
  if (level.v3) m.push_back(Scalar("CF_IV", kBool));
  Append(m, {Scalar("TNO", kInt), Scalar("CRIT", kDword), Scalar("CRIT_OLD", kDword), Scalar("CRIT_FLT", kDword)});
  return m;
}

// The placed size must equal Layout's step_record. Reduced: 16 bits in bytes 0 and 1, T at 2, four
// bits in byte 6, rounded to 8. Full: SNO at 2, T at 4, U at 8, three double words at 12, 16 and
// 20, bits in byte 24, and a tail that ends at 32 in both variants.
std::vector<Item> StepMembers(const Level& level, bool reduced) {
  std::vector<Item> m = Bools({"S1", "L1", "V1", "R1", "A1", "S0", "L0", "V0", "X", "LA", "VA", "RA", "AA",
                               "SS", "LS", "VS"});
  if (reduced) {
    m.push_back(Scalar("T", kTime));
    Append(m, Bools({"LP", "LN", "VP", "VN"}));
    return m;
  }
  Append(m, {Scalar("SNO", kInt), Scalar("T", kTime), Scalar("U", kTime)});
  if (level.v3) {
    Append(m, {Scalar("CRIT_LOC", kDword), Scalar("CRIT_LOC_ERR", kDword)});
  } else {
    Append(m, {Scalar("CRIT", kDword), Scalar("CRIT_ERR", kDword)});
  }
  m.push_back(Scalar("CRIT_SUP", kDword));
  Append(m, Bools({"SM", "LP", "LN", "VP", "VN"}));
  if (level.v3) {
    Append(m, {Scalar("H_IL_ERR", kByte), Scalar("H_SV_FLT", kByte), Scalar("RESERVED", kDword)});
  } else {
    Append(m, {Scalar("RES1", kWord), Scalar("RES2", kDword)});
  }
  return m;
}

// The variants have 24, 28 or 31 bits, and each comes to 4 bytes once rounded to even. Compute
// relies on that in its fixed distance of 26 from S_DISPLAY to SQ_FLAGS.
std::vector<Item> ModeMembers(const Level& level) {
  std::vector<Item> m;
  if (level.v50) {
    m = Bools({"AUTO", "MAN", "TAP", "TOP", "ACK_S", "REG_S", "T_PREV", "T_NEXT"});
  } else if (level.v3 || level.v4) {
    m = Bools({"AUTO", "MAN", "TAP", "TOP", "RES1", "RES2", "RES3", "RES4"});
  } else {
    m = Bools({"AUTO", "TOP", "TAP", "MAN"});
  }
  Append(m, Bools({"LOCK", "SUP", "ACKREQ", "SSKIP", "OFF", "INIT", "HALT", "TMS_HALT", "OPS_ZERO",
                   "SACT_DISP", "SEF_DISP", "SALL_DISP", "S_PREV", "S_NEXT", "S_SELOK", "S_ON", "S_OFF",
                   "T_PUSH", "REG", "ACK"}));
  if (level.v4) Append(m, Bools({"IL_PERM", "T_PERM", "ILP_MAN"}));
  return m;
}

// Bits of the mode-switch default word, by MOP member.
struct SwitchBit {
  const char* name;
  uint32_t bit;
};
constexpr SwitchBit kSwitchBits[] = {
    {"AUTO", 0x1},         {"MAN", 0x2},         {"TAP", 0x4},        {"TOP", 0x8},
    {"LOCK", 0x10},        {"SUP", 0x20},        {"INIT", 0x100},     {"HALT", 0x200},
    {"TMS_HALT", 0x400},   {"OPS_ZERO", 0x800},  {"SACT_DISP", 0x1000}, {"SEF_DISP", 0x2000},
    {"SALL_DISP", 0x4000}, {"IL_PERM", 0x10000}, {"T_PERM", 0x20000},
};

std::vector<std::string> Numbers(const std::vector<int32_t>& values) {
  std::vector<std::string> out;
  for (int32_t v : values) out.push_back(std::to_string(v));
  return out;
}

std::vector<std::string> Numbers(const std::vector<uint8_t>& values) {
  std::vector<std::string> out;
  for (uint8_t v : values) out.push_back(std::to_string(v));
  return out;
}

}  // namespace

std::vector<Item> StandardParameters(int32_t fb_interface) {
  std::vector<Item> items;
  auto in = [&](std::initializer_list<const char*> names) { Append(items, Bools(names, kInput)); };
  auto out = [&](std::initializer_list<const char*> names) { Append(items, Bools(names, kOutput)); };
  // The placed sizes must match ParamLength. For 252, eight bits fill byte 0, S_SEL is at 2, three
  // bits are in byte 4, S_NO is at 6 and the output bits are in byte 8, which rounds to 10. The
  // extra bits of 251 fill bytes 1 and 9 and leave the other offsets alone. Any other interface
  // number gives an empty list.
  switch (fb_interface) {
    case 253:
      in({"INIT_SQ"});
      break;
    case 252:
      in({"OFF_SQ", "INIT_SQ", "ACK_EF", "S_PREV", "S_NEXT", "SW_AUTO", "SW_TAP", "SW_MAN"});
      items.push_back(Scalar("S_SEL", kInt, kInput));
      in({"S_ON", "S_OFF", "T_PUSH"});
      items.push_back(Scalar("S_NO", kInt, kOutput));
      out({"S_MORE", "S_ACTIVE", "ERR_FLT", "AUTO_ON", "TAP_ON", "MAN_ON"});
      break;
    case 251:
      in({"OFF_SQ", "INIT_SQ", "ACK_EF", "HALT_SQ", "HALT_TM", "ZERO_OP", "EN_IL", "EN_SV", "S_PREV", "S_NEXT",
          "SW_AUTO", "SW_TAP", "SW_MAN"});
      items.push_back(Scalar("S_SEL", kInt, kInput));
      in({"S_ON", "S_OFF", "T_PUSH"});
      items.push_back(Scalar("S_NO", kInt, kOutput));
      out({"S_MORE", "S_ACTIVE", "ERR_FLT", "SQ_HALTED", "TM_HALTED", "OP_ZEROED", "IL_ENABLED", "SV_ENABLED",
           "AUTO_ON", "TAP_ON", "MAN_ON"});
      break;
    default:
      break;
  }
  return items;
}

std::vector<Item> StaticItems(const LayoutInput& in, const Layout& l, const ItemInput& data) {
  const Level& level = in.level;
  // Both counts include index 0, the head record, so real steps and transitions start at 1.
  const int32_t S = in.steps + 1;
  const int32_t T = in.transitions + 1;
  const bool machine235 = in.target_machine == 235;
  std::vector<Item> items;

  // These three items fill exactly Layout's switch_length: 4 bytes per SWITCH word, the
  // even-rounded step table and 2 bytes for SW_ADDR.
  if (level.v51 && in.save_switching) {
    Item sw = Array("SWITCH", kDword, l.switch_words);
    for (uint32_t w : data.switch_matrix) sw.init.push_back(std::to_string(w));
    items.push_back(sw);
    Item sq = Array("SW_SQTS", kByte, S);
    sq.init = Numbers(data.switch_table);
    items.push_back(sq);
    items.push_back(Valued("SW_ADDR", kWord, l.static_start));
  }

  // Emits the records either as separate structures or as one array of structures; both take the
  // same bytes, since a structure starts and ends on an even offset. Only the separate form
  // carries record names, numbers and the TRUE preset.
  auto records = [&](const char* array_name, int32_t count, std::vector<Item> members,
                     const std::vector<std::string>& names, const std::vector<int32_t>& numbers,
                     const char* head, const char* number_member, const char* true_member) {
    if (in.ssb == 262 || in.ssb == 264) {
      for (int32_t i = 0; i < count; ++i) {
        size_t k = static_cast<size_t>(i);
        // Record 0 takes the head name whatever the list holds. Past the end of the lists the name
        // is empty and the number 0.
        Item record = Struct(i == 0 ? head : (k < names.size() ? names[k] : std::string()), members);
        for (Item& m : record.members) {
          if (m.name == number_member) m.init = {std::to_string(k < numbers.size() ? numbers[k] : 0)};
          if (m.name == true_member) m.init = {"TRUE"};
        }
        items.push_back(record);
      }
    } else {
      Item array = Array(array_name, kStruct, count);
      array.members = std::move(members);
      items.push_back(array);
    }
  };
  records("TqT", T, TransitionMembers(level, l.reduced), data.transition_names, data.transition_numbers, "TqT_0",
          "TNO", "CF_IV");
  records("TqS", S, StepMembers(level, l.reduced), data.step_names, data.step_numbers, "TqS_0", "SNO", "LS");

  if (!l.reduced) {
    if (in.pre > 0) items.push_back(Array("PRE_CRIT", kDword, in.pre));
    if (in.post > 0) items.push_back(Array("POST_CRIT", kDword, in.post));
  }

  auto work = [&](const char* name, int32_t count) {
    Item a = Array(name, kByte, count);
    a.init = {"1"};
    items.push_back(a);
  };
  // Order and lengths of these eleven byte arrays repeat the `next` calls in Compute; swapping two
  // would make the pointer values below refer to the wrong array.
  for (const char* n : {"TVX", "TTX"}) work(n, in.max_tval + 2);
  for (const char* n : {"TSX", "S00X", "SOFFX", "SONX", "SAX"}) work(n, in.max_sact + 2);
  for (const char* n : {"SERRX", "SMX", "S0X", "S1X"}) work(n, S + 1);

  Append(items, {Scalar("S_DISPLAY", kInt), Scalar("S_SEL_OLD", kInt), Scalar("S_DISPIDX", kByte),
                 Scalar("T_DISPIDX", kByte)});
  items.push_back(Struct("MOPEDGE", ModeMembers(level)));
  Item mop = Struct("MOP", ModeMembers(level));
  // From 5.0 on the presets come from the switch word, before that they are fixed. The default
  // word 0x1131 is 0x1 + 0x10 + 0x20 + 0x100 + 0x1000, that is AUTO, LOCK, SUP, INIT and
  // SACT_DISP, the same five as in the fixed list.
  if (level.v50) {
    for (const SwitchBit& b : kSwitchBits)
      if (data.switch_defaults & b.bit) SetTrue(mop.members, b.name);
  } else {
    for (const char* n : {"AUTO", "LOCK", "SUP", "INIT", "SACT_DISP"}) SetTrue(mop.members, n);
  }
  if (in.ack_req) SetTrue(mop.members, "ACKREQ");
  if (in.sskip_on) SetTrue(mop.members, "SSKIP");
  if (level.v4 && in.perm_il_man) SetTrue(mop.members, "ILP_MAN");
  items.push_back(mop);
  items.push_back(Struct("TICKS", {Scalar("DELTA", kTime), Scalar("OLD", kTime), Scalar("NEW", kTime)}));

  std::vector<Item> flags = Bools({"ERR_FLT", "ERROR", "FAULT", "RT_FAIL", "NO_SNO", "NF_OFL", "SA_OFL", "TV_OFL"});
  flags.push_back(Scalar(level.v3 ? "MSG_OFL" : "S0_ACT", kBool));
  Append(flags, Bools({"NO_SWI", "CYC_OP", "AS_MSG", "AS_SEND", "SQ_BUSY", "SA_BUSY"}));
  if (level.v3) flags.push_back(Scalar("AS_SIG", kBool));
  int32_t mu = in.message_use;
  if (mu != 240 && mu != 0) SetTrue(flags, "AS_MSG");
  // 240, 241, 242, 245 and 246 are plain codes, other values are read as bits. The codes must be
  // kept out of the mask test: 241 is 0xF1 and has bit 0x80 set, so it would turn on AS_SEND. Thus
  // 241 sets AS_MSG only, 246 and 0x80 set both, and 0 sets neither.
  bool bit_form = mu != 240 && mu != 241 && mu != 242 && mu != 245 && mu != 246;
  if (mu == 246 || (bit_form && (mu & 0x8080) != 0)) SetTrue(flags, "AS_SEND");
  items.push_back(Struct("SQ_FLAGS", flags));

  // For machine 235 the byte offset is stored as a bit count, so offset 100 becomes 800; for other
  // machines the item has no initial value.
  auto pointer = [&](const char* name, int32_t byte_offset) {
    items.push_back(machine235 ? Valued(name, kDword, int64_t{8} * byte_offset) : Scalar(name, kDword));
  };
  pointer("S_PTR", l.step_records);
  items.push_back(Scalar("S_PTR2", kDword));
  pointer("S_PTR3", l.s1x);
  pointer("S_PTR4", l.s0x);
  pointer("T_PTR", l.smx);
  items.push_back(Scalar("C_AR2", kDword));
  // The block number goes into the upper 16 bits: block 5 gives 327680.
  items.push_back(Valued("M_FBDB", kDword, int64_t{data.block_number} * 65536));
  items.push_back(level.v50 ? Valued("M_SNO", kWord, in.fb_interface == 250 ? data.user_list_word5 : 0)
                            : Scalar("M_SNO", kWord));
  items.push_back(Scalar("M_EVID", kWord));
  if (level.v3) {
    items.push_back(Valued("M_EVIL", kDword, data.interlock_message));
    items.push_back(Valued("M_EVSV", kDword, data.supervision_message));
    pointer("M_EV", l.soffx);
  }
  items.push_back(Array("CRIT", kBool, 32));
  Append(items, {Scalar("S_START", kByte), Scalar("S_IDX", kByte)});
  items.push_back(machine235 ? Valued("S_INT", kInt, data.runtime_block) : Scalar("S_INT", kInt));
  Append(items, {Scalar("S_TMP", kByte), Scalar("T_START", kByte), Scalar("T_IDX", kByte), Scalar("T_TMP", kByte)});
  if (machine235) {
    // Offset of the first output: 2 for interface 253 and 6 for 251 and 252, as the standard
    // parameters are placed. For 250 it is the user's offset, or the parameter length when that is
    // negative. It is split over two bytes, high byte first: 300 gives 1 and 44.
    int32_t outputs = in.fb_interface == 253 ? 2 : (in.fb_interface == 250 ? -1 : 6);
    if (outputs < 0) outputs = data.user_output_offset >= 0 ? data.user_output_offset : l.param_length;
    items.push_back(Valued("T_TMP2", kByte, (outputs >> 8) & 0xFF));
    items.push_back(Valued("TV_POT", kByte, outputs & 0xFF));
  } else {
    Append(items, {Scalar("T_TMP2", kByte), Scalar("TV_POT", kByte)});
  }
  Append(items, {Scalar("RETURN1", kByte), Scalar("RETURN2", kByte)});

  if (l.criteria_area) {
    auto logs = [&](const char* prefix, const std::vector<int32_t>& counts, const std::vector<int32_t>& offsets,
                    const std::vector<std::vector<uint8_t>>& contents) {
      for (size_t i = 1; i < offsets.size(); ++i) {
        // An area without bytes gets no array. Compute reserves nothing for it either, so the
        // offsets of the following areas still agree.
        if (i >= counts.size() || counts[i] < 0 || Even(counts[i]) == 0) continue;
        Item a = Array(prefix + std::to_string(i), kByte, Even(counts[i]));
        if (i < contents.size()) a.init = Numbers(contents[i]);
        items.push_back(a);
      }
    };
    logs("LOG_T", in.transition_criteria, l.log_t, data.transition_criteria);
    logs("LOG_L", in.interlock_criteria, l.log_l, data.interlock_criteria);
    if (T > 1) {
      Item a = Array("ADR_LOG_T", kWord, T - 1);
      // Element 0 of the offset list stands for the head record and is left out, so the first word
      // belongs to transition 1. Transitions without an area keep their word, which preserves the
      // indexing.
      a.init = Numbers(std::vector<int32_t>(l.log_t.begin() + 1, l.log_t.end()));
      items.push_back(a);
    }
    if (S > 1) {
      Item a = Array("ADR_LOG_L", kWord, S - 1);
      a.init = Numbers(std::vector<int32_t>(l.log_l.begin() + 1, l.log_l.end()));
      items.push_back(a);
    }
    // Address of CRIT_FLT in transition record 1: one record of 16 bytes plus member offset 12.
    items.push_back(Valued("ADR_T1_CRITFLT", kWord, l.addr_t0 + 28));
    // Address of CRIT_ERR, or CRIT_LOC_ERR, in step record 1: 32 bytes for record 0 plus member
    // offset 16.
    items.push_back(Valued("ADR_S1_CRITERR", kWord, l.step_records + 48));
    items.push_back(Valued("ADR_SERRX", kWord, l.serrx));
  }

  // The position in this list is also the index into data.topology and decides the length: SINI by
  // the active-step limit, the next five by transitions, the last four by steps.
  const char* topology[] = {"SINI", "LSTT", "ATAJ", "ATAB", "PSTT", "NSTT", "ASSJ", "ASSB", "PTTS", "NTTS"};
  for (int i = 0; i < 10; ++i) {
    int32_t count = i == 0 ? in.max_sact + 2 : (i <= 5 ? T : S);
    Item a = Array(topology[i], kByte, count);
    a.init = Numbers(data.topology[i]);
    items.push_back(a);
  }

  // The trailer, with the values of the layout's trailer bytes.
  const std::vector<uint8_t>& b = l.trailer_bytes;
  // Read position shared by the three readers below. Each call consumes its bytes, so the calls
  // have to follow the order in which Compute wrote them, high byte first.
  size_t at = 0;
  auto word = [&](const char* name) {
    items.push_back(Valued(name, kWord, (b[at] << 8) | b[at + 1]));
    at += 2;
  };
  auto byte = [&](const char* name) { items.push_back(Valued(name, kByte, b[at++])); };
  auto dword = [&](const char* name) {
    uint32_t v = (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
    items.push_back(Valued(name, kDword, v));
    at += 4;
  };
  if (level.v3) {
    word("PRE_CNT");
    word("POST_CNT");
  }
  word("ADR_COND");
  for (const char* n : {"MAX_TVAL", "MAX_SACT", "MAX_CRIT", "T_CNT", "SUP_CNT", "LOCK_CNT", "S_CNT", "SQ_CNT"}) byte(n);
  dword("PRS_INPAR");
  dword("PRS_OUTPAR");
  std::vector<Item> gc;
  const uint8_t* f = b.data() + at;
  auto w = [f](size_t i) { return (f[i] << 8) | f[i + 1]; };
  // Both forms take 12 bytes before the bits: four bytes and four words, or six words. That is why
  // the bits are at f[12] in either case.
  if (level.v50) {
    gc = {Valued("T_MACH", kByte, f[0]), Valued("COND_ED", kByte, f[1]), Valued("W_LEVEL", kByte, f[2]),
          Valued("FB_IF", kByte, f[3]),  Valued("AS_MSG", kWord, w(4)),  Valued("SSB", kWord, w(6)),
          Valued("DILG", kWord, w(8)),   Valued("ADDR_T0", kWord, w(10))};
    Append(gc, Bools({"CRIT_AVAIL", "SSKIP_AVAIL", "SSKIP_ON", "ACK_REQ", "SYNC_AVAIL", "ILP_MAN", "SWM_LOCKED"}));
    if (level.v51) gc.push_back(Scalar("SAVE_SW", kBool));
  } else {
    gc = {Valued("T_MACH", kWord, w(0)), Valued("COND_ED", kWord, w(2)), Valued("W_LEVEL", kWord, w(4)),
          Valued("AS_MSG", kWord, w(6)), Valued("FB_IF", kWord, w(8)),   Valued("SSB", kWord, w(10))};
    Append(gc, Bools({"CRIT_AVAIL", "SSKIP_AVAIL", "SSKIP_ON", "ACK_REQ"}));
    if (level.v4) Append(gc, Bools({"SYNC_AVAIL", "ILP_MAN"}));
  }
  int bit = 0;
  // Bits are handed out in declaration order, which must match the masks in GcFlags. With f[12] =
  // 0x09, CRIT_AVAIL and ACK_REQ become TRUE.
  for (Item& m : gc)
    if (m.type == kBool) m.init = {(f[12] >> bit++) & 1 ? "TRUE" : "FALSE"};
  items.push_back(Struct("GC_FLAGS", gc));
  at += 14;
  for (const char* n : {"Tq_FBMARK", "Tq_RELEASE", "Tq_ID2", "Tq_ID1"}) byte(n);
  return items;
}

namespace {

struct Cursor {
  // Next free position. While in_bits is set, `byte` is the partly filled byte and `bit` its next
  // free bit; otherwise `byte` is wholly free.
  int32_t byte = 0;
  int32_t bit = 0;
  bool in_bits = false;

  // Does nothing on a byte boundary, so it can be called repeatedly without losing a byte.
  void CloseBits() {
    if (in_bits) {
      ++byte;
      bit = 0;
      in_bits = false;
    }
  }
  void AlignEven() {
    CloseBits();
    byte = Even(byte);
  }
};

// Declared ahead because PlaceOne and PlaceMembers call each other for nested structures.
int32_t PlaceMembers(std::vector<Item>& members);

void PlaceOne(Item& item, Cursor& c) {
  switch (item.type) {
    case kBool:
      if (!c.in_bits) {
        c.in_bits = true;
        c.bit = 0;
      }
      item.offset = c.byte;
      item.bit = c.bit;
      item.size = 0;
      // A full byte is left at once, so a CloseBits that follows does not skip a second one.
      if (++c.bit == 8) {
        ++c.byte;
        c.bit = 0;
        c.in_bits = false;
      }
      return;
    case kByte:
      // Single bytes need no even offset: a bit, a byte and a word in a row land at 0.0, 1 and 2.
      c.CloseBits();
      item.offset = c.byte;
      item.size = 1;
      c.byte += 1;
      return;
    case kStruct:
      c.AlignEven();
      item.offset = c.byte;
      item.size = Even(PlaceMembers(item.members));
      c.byte += item.size;
      return;
    case kArray: {
      c.AlignEven();
      item.offset = c.byte;
      int32_t element = 0;
      if (item.element_type == kBool) {
        item.size = Even((item.count + 7) / 8);
      } else if (item.element_type == kStruct) {
        // The members are placed once, relative to one element; element i starts at offset + i *
        // element.
        element = Even(PlaceMembers(item.members));
        item.size = element * item.count;
      } else {
        item.size = ScalarSize(item.element_type) * item.count;
        // A byte array of 5 takes 6 bytes, so what follows starts even.
        if (item.element_type == kByte) item.size = Even(item.size);
      }
      c.byte += item.size;
      return;
    }
    default:
      c.AlignEven();
      item.offset = c.byte;
      item.size = ScalarSize(item.type);
      c.byte += item.size;
      return;
  }
}

// Members are placed relative to their structure's start.
int32_t PlaceMembers(std::vector<Item>& members) {
  Cursor c;
  for (Item& m : members) PlaceOne(m, c);
  c.CloseBits();
  return c.byte;
}

}  // namespace

int32_t Place(std::vector<Item>& items, int32_t start) {
  Cursor c;
  c.byte = Even(start);
  int32_t section = items.empty() ? 0 : items.front().section;
  for (Item& item : items) {
    // A new section starts on an even byte, so output bits do not share a byte with the input bits
    // before them.
    if (item.section != section) {
      c.AlignEven();
      section = item.section;
    }
    PlaceOne(item, c);
  }
  // The end counts a partly filled byte but is not rounded to even: INIT_SQ alone, placed from 0,
  // gives 1.
  c.CloseBits();
  return c.byte;
}

// Searches from the back, so of several items with one name the last counts.
int32_t FromEnd(const std::vector<Item>& items, const std::string& name) {
  for (size_t i = items.size(); i-- > 0;)
    if (items[i].name == name) return static_cast<int32_t>(items.size() - 1 - i);
  return -1;
}

// Looks at top-level items only and returns the first match. The pointer goes into the vector and
// is lost when the vector reallocates.
const Item* Find(const std::vector<Item>& items, const std::string& name) {
  auto it = std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.name == name; });
  return it == items.end() ? nullptr : &*it;
}

}  // namespace tk::comp::layout
