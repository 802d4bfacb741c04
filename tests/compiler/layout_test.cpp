// The compiled block layout for every level, against offsets and trailers
// worked out by hand from the layout rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "compiler/layout/items.h"
#include "compiler/layout/layout.h"

namespace {

using tk::comp::layout::Item;
using tk::comp::layout::ItemInput;
using tk::comp::layout::Layout;
using tk::comp::layout::LayoutInput;
using tk::comp::layout::Level;
using Bytes = std::vector<uint8_t>;
using Offsets = std::vector<std::pair<std::string, int32_t>>;

// Flattens a layout into labelled offsets in a fixed order, so a failed comparison prints the
// label beside the number. The number lists passed to Expect follow this order; an entry added or
// moved here shifts the meaning of all of them.
Offsets Named(const Layout& l) {
  return {{"P", l.param_length},   {"switch", l.switch_length}, {"ADDR_T0", l.addr_t0},
          {"steps", l.step_records}, {"PRE_CRIT", l.pre_crit},  {"TVX", l.tvx},
          {"TTX", l.ttx},          {"TSX", l.tsx},              {"S00X", l.s00x},
          {"SOFFX", l.soffx},      {"SONX", l.sonx},            {"SAX", l.sax},
          {"SERRX", l.serrx},      {"SMX", l.smx},              {"S0X", l.s0x},
          {"S1X", l.s1x},          {"S_DISPLAY", l.s_display},  {"SQF", l.sqf},
          {"CRIT", l.crit},        {"LOGA", l.loga},            {"criteria", l.criteria_length},
          {"ADR_LOG_T", l.adr_log_t}, {"SINI", l.sini},         {"LSTT", l.lstt},
          {"ATAJ", l.ataj},        {"ATAB", l.atab},            {"PSTT", l.pstt},
          {"NSTT", l.nstt},        {"ASSJ", l.assj},            {"ASSB", l.assb},
          {"PTTS", l.ptts},        {"NTTS", l.ntts},            {"trailer", l.trailer},
          {"E", l.length}};
}

// Borrows the labels from an empty layout and fills in the numbers by position. at() throws if the
// list is shorter than the 34 labels.
Offsets Expect(std::vector<int32_t> values) {
  Offsets names = Named(Layout{});
  for (size_t i = 0; i < names.size(); ++i) names[i].second = values.at(i);
  return names;
}

struct Case {
  const char* what;
  LayoutInput in;
  Offsets offsets;
  // Offsets of the criteria records by transition and by step. 0 means that there is no record, as
  // in entry 0.
  std::vector<int32_t> log_t, log_l;
  Bytes trailer;
};

// A count of -1 stands for no criteria, so only T1 with 3 and T2 with 4 get a record. The presence
// masks reappear byte by byte in the trailers, as FF F0 00 00 and FE 00 00 00.
LayoutInput Standard(Level level) {
  LayoutInput in;
  in.level = level;
  in.steps = 2;
  in.transitions = 2;
  in.max_sact = 1;
  in.max_tval = 1;
  in.chains = 1;
  in.transition_criteria = {-1, 3, 4};
  in.interlock_criteria = {-1, -1, -1};
  in.input_presence = 0xFFF00000;
  in.output_presence = 0xFE000000;
  return in;
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  {
    Case c{"level 3, standard interface, criteria", Standard({true, false, false, false}), {}, {}, {}, {}};
    // Ten bytes of parameters come first. Transition records take 16 bytes and step records 32,
    // entry 0 included: 10 + 3 * 16 = 58 and 58 + 3 * 32 = 154. The topology tables from SINI on
    // take one byte per entry, rounded up to an even size, so three entries need 4 bytes. The
    // trailer runs from 348 to 388.
    c.offsets = Expect({10, 0, 10, 58, 154, 154, 158, 162, 166, 170, 174, 178, 182, 186, 190, 194, 198, 224,
                        270, 286, 22, 294, 308, 312, 316, 320, 324, 328, 332, 336, 340, 344, 348, 388});
    // Each criterion takes one byte, and a record is rounded up to an even size. T1's 3 criteria
    // fill 286 to 290 and T2's 4 fill 290 to 294, where ADR_LOG_T begins. The 14 bytes from there
    // bring the area to 22 and SINI to 308.
    c.log_t = {0, 286, 290};
    c.log_l = {0, 0, 0};
    // Numbers are stored high byte first: 0x0126 is 294, the offset of ADR_LOG_T, 0x00FC is FB
    // interface 252 and 0x0106 is step-state level 262. The level mark and release, here 34 and
    // 34, stand before the two closing letters.
    c.trailer = {0, 0, 0, 0, 0x01, 0x26, 1, 1, 4, 2, 0, 0, 2, 1, 0xFF, 0xF0, 0, 0, 0xFE, 0, 0, 0,
                 0, 0xE9, 0, 0xE3, 0, 0xD5, 0, 0xF0, 0, 0xFC, 0x01, 0x06, 0x0F, 0, 34, 34, 'q', 'T'};
    cases.push_back(c);
  }
  {
    Case c{"base level", Standard({}), {}, {}, {}, {}};
    // Compared with level 3, the stretch from SQF to CRIT is 12 bytes shorter, 34 instead of 46,
    // and the trailer has 36 bytes instead of 40. That takes the length from 388 to 372.
    c.offsets = Expect({10, 0, 10, 58, 154, 154, 158, 162, 166, 170, 174, 178, 182, 186, 190, 194, 198, 224,
                        258, 274, 22, 282, 296, 300, 304, 308, 312, 316, 320, 324, 328, 332, 336, 372});
    c.log_t = {0, 274, 278};
    c.log_l = {0, 0, 0};
    // The four leading bytes of the level 3 trailer are absent, so this one opens with the offset
    // of ADR_LOG_T, 0x011A = 282.
    c.trailer = {0x01, 0x1A, 1, 1, 4, 2, 0, 0, 2, 1, 0xFF, 0xF0, 0, 0, 0xFE, 0, 0, 0,
                 0, 0xE9, 0, 0xE3, 0, 0xD5, 0, 0xF0, 0, 0xFC, 0x01, 0x06, 0x0F, 0, 14, 24, 'q', 'T'};
    cases.push_back(c);
  }
  {
    LayoutInput in = Standard({true, true, true, true});
    in.ssb = 265;
    in.crit_avail = in.sskip_avail = in.sskip_on = false;
    in.message_use = 0;
    Case c{"level 5.1, reduced records", in, {}, {}, {}, {}};
    // Reduced records take 2 bytes per transition and 8 per step: 10 + 3 * 2 = 16 and 16 + 3 * 8 =
    // 40. Although Standard lists criteria, this case has no criteria area, so LOGA, ADR_LOG_T and
    // SINI all fall on 172.
    c.offsets = Expect({10, 0, 10, 16, 40, 40, 44, 48, 52, 56, 60, 64, 68, 72, 76, 80, 84, 110,
                        156, 172, 0, 172, 172, 176, 180, 184, 188, 192, 196, 200, 204, 208, 212, 252});
    c.log_t = {0, 0, 0};
    c.log_l = {0, 0, 0};
    // At this level the interface number takes a single byte, which makes room for the length
    // behind the step-state level: 0x0109 is 265 and the 0x00FC after it is the length, 252. The
    // earlier 0xFC is the interface number, which has the same value here.
    c.trailer = {0, 0, 0, 0, 0, 0, 1, 1, 0, 2, 0, 0, 2, 1, 0xFF, 0xF0, 0, 0, 0xFE, 0, 0, 0,
                 0xE9, 0xE3, 0xD5, 0xFC, 0, 0, 0x01, 0x09, 0, 0xFC, 0, 0x0A, 0x08, 0, 60, 60, 'q', 'T'};
    cases.push_back(c);
  }
  {
    LayoutInput in;
    in.level = {true, true, true, true};
    in.fb_interface = 253;
    in.ack_req = false;
    in.save_switching = true;
    in.message_use = 0;
    in.steps = 4;
    in.transitions = 4;
    in.max_sact = 2;
    in.max_tval = 2;
    in.pre = 1;
    in.post = 2;
    in.chains = 1;
    in.supervisions = 1;
    in.interlocks = 1;
    in.switch_sequences = 3;
    in.transition_criteria = {-1, 5, -1, 2, -1};
    in.interlock_criteria = {-1, -1, 7, -1, -1};
    Case c{"level 5.1, switch memory, minimum interface, permanent criteria", in, {}, {}, {}, {}};
    // Two bytes of parameters and 12 of switch memory put the transition records at 14. Then 14 +
    // 5 * 16 = 94 and 94 + 5 * 32 = 254, and PRE_CRIT takes 12 bytes for the three permanent
    // criteria, pre + post. SERRX, SMX, S0X and S1X need 6 bytes each here instead of 4.
    c.offsets = Expect({2, 12, 14, 94, 254, 266, 270, 274, 278, 282, 286, 290, 294, 300, 306, 312, 318, 344,
                        390, 406, 38, 422, 444, 448, 454, 460, 466, 472, 478, 484, 490, 496, 502, 542});
    // Transitions come first, then interlocks, without gaps: T1's 5 criteria round up to 6 bytes
    // from 406, T3's 2 follow at 412, and the 7 of step 2 start at 414 and round up to 8, which
    // ends at ADR_LOG_T, 422.
    c.log_t = {0, 406, 0, 412, 0};
    c.log_l = {0, 0, 414, 0, 0};
    // The two leading words are pre = 1 and post = 2; 0x01A6 is 422, the offset of ADR_LOG_T, and
    // 0x021E is the length, 542.
    c.trailer = {0, 1, 0, 2, 0x01, 0xA6, 2, 2, 4, 4, 1, 1, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0,
                 0xE9, 0xE3, 0xD5, 0xFD, 0, 0, 0x01, 0x06, 0x02, 0x1E, 0, 0x0E, 0x87, 0, 60, 60, 'q', 'T'};
    cases.push_back(c);
  }
  {
    LayoutInput in;
    in.level = {true, true, false, false};
    in.fb_interface = 251;
    in.target_machine = 235;
    in.sync_avail = true;
    in.perm_il_man = true;
    in.message_use = 0x0404;
    in.steps = 1;
    in.transitions = 1;
    in.max_sact = 1;
    in.max_tval = 1;
    in.chains = 1;
    in.transition_criteria = {-1, -1};
    in.interlock_criteria = {-1, -1};
    Case c{"level 4, maximum interface, no condition", in, {}, {}, {}, {}};
    // No condition has criteria, yet the area is there: ADR_LOG_T falls on LOGA at 238, and the 10
    // bytes from there are the whole area.
    c.offsets = Expect({10, 0, 10, 42, 106, 106, 110, 114, 118, 122, 126, 130, 134, 138, 142, 146, 150, 176,
                        222, 238, 10, 238, 248, 252, 254, 256, 258, 260, 262, 264, 266, 268, 270, 310});
    c.log_t = {0, 0};
    c.log_l = {0, 0};
    // 0xEB is target machine 235, 0x0404 the message use and 0xFB interface 251. Below level 5.0
    // the trailer carries no length.
    c.trailer = {0, 0, 0, 0, 0, 0xEE, 1, 1, 4, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0,
                 0, 0xEB, 0, 0xE3, 0, 0xD5, 0x04, 0x04, 0, 0xFB, 0x01, 0x06, 0x3F, 0, 37, 42, 'q', 'T'};
    cases.push_back(c);
  }
  return cases;
}

TEST(LayoutTest, OffsetsAndTrailerForEveryLevel) {
  for (const Case& c : Cases()) {
    Layout l = tk::comp::layout::Compute(c.in);
    EXPECT_EQ(c.offsets, Named(l)) << c.what;
    EXPECT_EQ(c.log_t, l.log_t) << c.what;
    EXPECT_EQ(c.log_l, l.log_l) << c.what;
    EXPECT_EQ(c.trailer, l.trailer_bytes) << c.what;
    // The trailer sits at the end of the instance data.
    EXPECT_EQ(l.length - l.trailer, static_cast<int32_t>(l.trailer_bytes.size())) << c.what;
    EXPECT_EQ(0, l.length % 2) << c.what;
  }
}

TEST(LayoutTest, LevelMarksAndTheTransitionRecordsOfTheStandardInterface) {
  // Levels build on each other, so each row sets one more flag than the row before.
  struct { Level level; uint8_t mark, release; } marks[] = {
      {{}, 14, 24}, {{true, false, false, false}, 34, 34}, {{true, true, false, false}, 37, 42},
      {{true, true, true, false}, 52, 52}, {{true, true, true, true}, 60, 60}};
  for (auto m : marks) {
    auto got = tk::comp::layout::LevelMarks(m.level);
    EXPECT_EQ(m.mark, got[0]);
    EXPECT_EQ(m.release, got[1]);
  }
  // The standard parameters fill 10 bytes, and without switch memory the transition records follow
  // them directly.
  LayoutInput in;  // FB interface 252, step-state level 262, defaults
  in.level.v3 = true;
  EXPECT_EQ(10, tk::comp::layout::Compute(in).addr_t0);
}

TEST(LayoutTest, OddCriteriaCountsAreRoundedUpAndTheAreaNeedsGeneration) {
  LayoutInput in = Standard({true, false, false, false});
  // Both records hold 3 criteria and take 4 bytes each, so T2 starts 4 bytes and ADR_LOG_T 8 bytes
  // behind LOGA.
  in.transition_criteria = {-1, 3, 3};
  Layout l = tk::comp::layout::Compute(in);
  EXPECT_EQ(l.loga + 4, l.log_t[2]);
  EXPECT_EQ(l.loga + 8, l.adr_log_t);

  // When nothing is generated, the criteria counts are ignored and the topology tables move up to
  // LOGA.
  in.generating = false;
  Layout checked = tk::comp::layout::Compute(in);
  EXPECT_FALSE(checked.criteria_area);
  EXPECT_EQ(0, checked.criteria_length);
  EXPECT_EQ(checked.loga, checked.sini);
}

// Index 0 needs a name and a number too, so the loops include the upper bound. From index 1 on the
// number differs from the index, which shows if the two are mixed up.
ItemInput Names(const LayoutInput& in) {
  ItemInput data;
  for (int32_t s = 0; s <= in.steps; ++s) {
    data.step_names.push_back(s == 0 ? "TqS_0" : "Step" + std::to_string(s));
    data.step_numbers.push_back(s * 10);
  }
  for (int32_t t = 0; t <= in.transitions; ++t) {
    data.transition_names.push_back(t == 0 ? "TqT_0" : "Trans" + std::to_string(t));
    data.transition_numbers.push_back(t * 10);
  }
  return data;
}

// Returns -1 for a missing item, a value no placed item has.
int32_t At(const std::vector<Item>& items, const std::string& name) {
  const Item* item = tk::comp::layout::Find(items, name);
  return item ? item->offset : -1;
}

// The items, placed by the host's rules, sit exactly where the offset
// arithmetic puts them, at every level.
TEST(LayoutTest, PlacedItemsAgreeWithTheOffsets) {
  for (const Case& c : Cases()) {
    Layout l = tk::comp::layout::Compute(c.in);
    std::vector<Item> items = tk::comp::layout::StaticItems(c.in, l, Names(c.in));
    // Place starts at the end of the parameters and returns the end of the last item, so this one
    // comparison also covers the total size.
    EXPECT_EQ(l.length, tk::comp::layout::Place(items, l.param_length)) << c.what;
    // At step-state levels 262 and 264 every record is an item of its own, named after its step or
    // transition; at the others the records form the arrays TqT and TqS. Trans1 therefore lies one
    // 16-byte record behind TqT_0.
    bool individual = c.in.ssb == 262 || c.in.ssb == 264;
    EXPECT_EQ(l.addr_t0, At(items, individual ? "TqT_0" : "TqT")) << c.what;
    EXPECT_EQ(l.step_records, At(items, individual ? "TqS_0" : "TqS")) << c.what;
    if (individual) {
      EXPECT_EQ(l.addr_t0 + 16, At(items, "Trans1")) << c.what;
    }
    // The trailer items are checked by their distance from the end, which is the same at every
    // level.
    const std::pair<const char*, int32_t> named[] = {
        {"TVX", l.tvx},   {"TTX", l.ttx},     {"TSX", l.tsx},     {"S00X", l.s00x},           {"SOFFX", l.soffx},
        {"SONX", l.sonx}, {"SAX", l.sax},     {"SERRX", l.serrx}, {"SMX", l.smx},             {"S0X", l.s0x},
        {"S1X", l.s1x},   {"S_DISPLAY", l.s_display}, {"SQ_FLAGS", l.sqf}, {"CRIT", l.crit}, {"SINI", l.sini},
        {"LSTT", l.lstt}, {"ATAJ", l.ataj},   {"ATAB", l.atab},   {"PSTT", l.pstt},           {"NSTT", l.nstt},
        {"ASSJ", l.assj}, {"ASSB", l.assb},   {"PTTS", l.ptts},   {"NTTS", l.ntts},
        {"PRS_INPAR", l.length - 26}, {"GC_FLAGS", l.length - 18}, {"Tq_ID1", l.length - 1},
        {"ADR_COND", l.length - 36}};
    for (const auto& [name, offset] : named) EXPECT_EQ(offset, At(items, name)) << c.what << " " << name;
    // RETURN2 occupies the last byte before the criteria area.
    EXPECT_EQ(l.loga, At(items, "RETURN2") + 1) << c.what;
    if (c.in.level.v3) {
      EXPECT_EQ(l.length - 40, At(items, "PRE_CNT")) << c.what;
    }
    if (l.criteria_area) {
      EXPECT_EQ(l.adr_log_t, At(items, "ADR_LOG_T")) << c.what;
      // An offset of 0 means no criteria record, so there is no item to look for. Entry 0 is
      // skipped for the same reason.
      for (size_t t = 1; t < l.log_t.size(); ++t)
        if (l.log_t[t]) {
          EXPECT_EQ(l.log_t[t], At(items, "LOG_T" + std::to_string(t))) << c.what << " " << t;
        }
      for (size_t s = 1; s < l.log_l.size(); ++s)
        if (l.log_l[s]) {
          EXPECT_EQ(l.log_l[s], At(items, "LOG_L" + std::to_string(s))) << c.what << " " << s;
        }
    }
    if (c.in.level.v51 && c.in.save_switching) {
      EXPECT_EQ(l.param_length, At(items, "SWITCH")) << c.what;
    }
    // Trailer items carry the trailer's values.
    const Item* id = tk::comp::layout::Find(items, "Tq_ID1");
    ASSERT_NE(nullptr, id);
    // 84 is the character code of the 'T' that ends every trailer.
    EXPECT_EQ(std::vector<std::string>{"84"}, id->init) << c.what;
    // The pointer stays null if GC_FLAGS has no DILG member; the member is required only from
    // level 5.0 on, where it holds the length of the instance data.
    const Item* dilg = nullptr;
    for (const Item& m : tk::comp::layout::Find(items, "GC_FLAGS")->members)
      if (m.name == "DILG") dilg = &m;
    if (c.in.level.v50) {
      ASSERT_NE(nullptr, dilg) << c.what;
      EXPECT_EQ(std::vector<std::string>{std::to_string(l.length)}, dilg->init) << c.what;
    }
  }
}

// FromEnd counts items, not bytes, with 0 for the last one and -1 for a name that is not there.
// The base level has no PRE_CNT and two items fewer behind the topology tables, so NTTS moves from
// 18 to 16 and SINI from 27 to 25.
TEST(LayoutTest, TrailerAndTopologyItemsCountFromTheEnd) {
  struct Row {
    const char* name;
    int32_t level3, base;
  } rows[] = {{"Tq_ID1", 0, 0},    {"Tq_FBMARK", 3, 3}, {"GC_FLAGS", 4, 4},  {"PRS_INPAR", 6, 6},
              {"SQ_CNT", 7, 7},    {"MAX_TVAL", 14, 14}, {"ADR_COND", 15, 15}, {"PRE_CNT", 17, -1},
              {"NTTS", 18, 16},    {"PTTS", 19, 17},    {"SINI", 27, 25}};
  for (bool v3 : {true, false}) {
    LayoutInput in = Standard({v3, false, false, false});
    Layout l = tk::comp::layout::Compute(in);
    std::vector<Item> items = tk::comp::layout::StaticItems(in, l, Names(in));
    for (const Row& r : rows) EXPECT_EQ(v3 ? r.level3 : r.base, tk::comp::layout::FromEnd(items, r.name)) << r.name;
  }
}

TEST(LayoutTest, StandardParametersSitAtTheirBitAddresses) {
  struct Row {
    int32_t fb;
    const char* name;
    int32_t byte, bit;
  } rows[] = {{253, "INIT_SQ", 0, 0}, {252, "OFF_SQ", 0, 0}, {252, "SW_MAN", 0, 7},   {252, "S_SEL", 2, 0},
              {252, "T_PUSH", 4, 2},  {252, "S_NO", 6, 0},   {252, "MAN_ON", 8, 5},   {251, "EN_SV", 0, 7},
              {251, "S_PREV", 1, 0},  {251, "SW_MAN", 1, 4}, {251, "S_SEL", 2, 0},    {251, "T_PUSH", 4, 2},
              {251, "S_NO", 6, 0},    {251, "SV_ENABLED", 8, 7}, {251, "AUTO_ON", 9, 0}, {251, "MAN_ON", 9, 2}};
  for (const Row& r : rows) {
    std::vector<Item> items = tk::comp::layout::StandardParameters(r.fb);
    int32_t end = tk::comp::layout::Place(items, 0);
    // Only interface 253 gets by with 2 bytes; 251 and 252 both end at 10, the parameter length
    // used in the layout cases above.
    EXPECT_EQ(r.fb == 253 ? 2 : 10, tk::comp::layout::Even(end)) << r.fb;
    const Item* item = tk::comp::layout::Find(items, r.name);
    ASSERT_NE(nullptr, item) << r.fb << " " << r.name;
    EXPECT_EQ(r.byte, item->offset) << r.fb << " " << r.name;
    // A bit number is compared only for BOOL items; the others are checked by their byte alone.
    if (item->type == tk::comp::layout::kBool) {
      EXPECT_EQ(r.bit, item->bit) << r.fb << " " << r.name;
    }
  }
  // An unknown interface number gives an empty list.
  EXPECT_TRUE(tk::comp::layout::StandardParameters(250).empty());
}

TEST(LayoutTest, RecordMembersAndSizes) {
  struct Row {
    const char* what;
    Level level;
    int32_t ssb;
    const char* record;
    int32_t size;
    // Offsets count from the start of the record, not of the block. Members with the same offset,
    // such as SM and VN at 24, share a byte.
    std::vector<std::pair<const char*, int32_t>> members;
  } rows[] = {
      {"step, level 3", {true, false, false, false}, 261, "TqS", 32,
       {{"SNO", 2}, {"T", 4}, {"U", 8}, {"CRIT_LOC", 12}, {"CRIT_LOC_ERR", 16}, {"CRIT_SUP", 20}, {"SM", 24},
        {"VN", 24}, {"H_IL_ERR", 25}, {"H_SV_FLT", 26}, {"RESERVED", 28}}},
      {"step, base level", {}, 261, "TqS", 32,
       {{"CRIT", 12}, {"CRIT_ERR", 16}, {"CRIT_SUP", 20}, {"RES1", 26}, {"RES2", 28}}},
      {"step, reduced", {true, true, true, true}, 265, "TqS", 8, {{"VS", 1}, {"T", 2}, {"LP", 6}, {"VN", 6}}},
      {"transition, level 3", {true, false, false, false}, 261, "TqT", 16,
       {{"CF_IV", 0}, {"TNO", 2}, {"CRIT", 4}, {"CRIT_OLD", 8}, {"CRIT_FLT", 12}}},
      {"transition, reduced", {true, true, true, true}, 266, "TqT", 2, {{"TS", 0}}},
  };
  for (const Row& r : rows) {
    LayoutInput in = Standard(r.level);
    in.ssb = r.ssb;
    Layout l = tk::comp::layout::Compute(in);
    std::vector<Item> items = tk::comp::layout::StaticItems(in, l, Names(in));
    tk::comp::layout::Place(items, l.param_length);
    const Item* record = tk::comp::layout::Find(items, r.record);
    ASSERT_NE(nullptr, record) << r.what;
    // Two steps or transitions plus entry 0 make three records, so a 32-byte step record gives an
    // item of 96 bytes.
    EXPECT_EQ(3, record->count) << r.what;
    EXPECT_EQ(3 * r.size, record->size) << r.what;
    for (const auto& [name, offset] : r.members) {
      auto it = std::find_if(record->members.begin(), record->members.end(),
                             [&name = name](const Item& m) { return m.name == name; });
      ASSERT_NE(record->members.end(), it) << r.what << " " << name;
      EXPECT_EQ(offset, it->offset) << r.what << " " << name;
    }
  }
}

// Collects names in member order, and only where the initial value is exactly one "TRUE". The
// expected lists below must therefore keep the order of the members.
std::vector<std::string> TrueMembers(const Item& item) {
  std::vector<std::string> out;
  for (const Item& m : item.members)
    if (m.init == std::vector<std::string>{"TRUE"}) out.push_back(m.name);
  return out;
}

TEST(LayoutTest, ModeSwitchesAndMessageFlagsTakeTheirInitialValues) {
  struct Mop {
    const char* what;
    Level level;
    bool ack, skip, ilp_man;
    uint32_t defaults;
    std::vector<std::string> on;
  } mops[] = {
      {"base level", {}, true, true, false, 0, {"AUTO", "LOCK", "SUP", "ACKREQ", "SSKIP", "INIT", "SACT_DISP"}},
      {"level 4", {true, true, false, false}, false, false, true, 0x2,
       {"AUTO", "LOCK", "SUP", "INIT", "SACT_DISP", "ILP_MAN"}},
      {"level 5.0 from the switch defaults", {true, true, true, false}, false, true, false, 0x20003,
       {"AUTO", "MAN", "SSKIP", "T_PERM"}},
  };
  for (const Mop& m : mops) {
    LayoutInput in = Standard(m.level);
    in.ack_req = m.ack;
    in.sskip_on = m.skip;
    in.perm_il_man = m.ilp_man;
    ItemInput data = Names(in);
    data.switch_defaults = m.defaults;
    Layout l = tk::comp::layout::Compute(in);
    std::vector<Item> items = tk::comp::layout::StaticItems(in, l, data);
    EXPECT_EQ(m.on, TrueMembers(*tk::comp::layout::Find(items, "MOP"))) << m.what;
    // MOPEDGE must start with all its members off, whatever MOP holds.
    EXPECT_TRUE(TrueMembers(*tk::comp::layout::Find(items, "MOPEDGE")).empty()) << m.what;
  }

  // AS_SEND appears only together with AS_MSG. A failure prints the message use in decimal, so
  // 0x0181 shows as 385.
  struct Flags {
    int32_t message_use;
    std::vector<std::string> on;
  } flags[] = {{240, {}}, {0, {}}, {241, {"AS_MSG"}}, {245, {"AS_MSG"}}, {246, {"AS_MSG", "AS_SEND"}},
               {0x0181, {"AS_MSG", "AS_SEND"}}, {0x8002, {"AS_MSG", "AS_SEND"}}, {0x0102, {"AS_MSG"}}};
  for (const Flags& f : flags) {
    LayoutInput in = Standard({true, false, false, false});
    in.message_use = f.message_use;
    Layout l = tk::comp::layout::Compute(in);
    std::vector<Item> items = tk::comp::layout::StaticItems(in, l, Names(in));
    EXPECT_EQ(f.on, TrueMembers(*tk::comp::layout::Find(items, "SQ_FLAGS"))) << f.message_use;
  }
}

}  // namespace
