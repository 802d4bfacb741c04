// Option setters with their refusals, getters and the version recomputation
// as it shows in the message use and in the limits check.
#include <functional>
#include <string>

#include "tests/compiler/tkcomp_fixture.h"

namespace {

using tkcomp_test::ProjectTest;

// Checks the option setters and getters of the C interface, one instance at a time, for defaults,
// accepted values, refusals and the effect one option has on another. A setter answers 1 when it
// takes a value and 0 when it refuses, and the getter then shows what is stored. Some options also
// raise the version the block needs. That has no getter here, so the tests read it from the form
// of the message use and from whether a compile reports an error for permanent operations.
class OptionsTest : public ProjectTest {};

// One table row: a setter and getter pair with the values to try on it. Order matters in accepted,
// because its last value is the one that must survive the refusals.
struct Option {
  const char* name;
  int32_t (*set)(int32_t, int32_t);
  int32_t (*get)(int32_t);
  int32_t initial;
  std::vector<int32_t> accepted;
  std::vector<int32_t> refused;
};

const std::vector<Option>& Options() {
  // Values with effects on other options are left to the later tests: target machine 235,
  // interfaces 250 and 253, and levels 265 and 266.
  static const std::vector<Option> options = {
      {"runtime_block", gc_opt_set_runtime_block, gc_opt_get_runtime_block, 72, {0, 65535, 17}, {-1, 65536}},
      {"warning_level", gc_opt_set_warning_level, gc_opt_get_warning_level, 213, {210, 211, 212, 213}, {209, 214}},
      {"condition_editor", gc_opt_set_condition_editor, gc_opt_get_condition_editor, 227, {220, 226}, {219, 228}},
      {"target_machine", gc_opt_set_target_machine, gc_opt_get_target_machine, 233, {230, 234, 233}, {229, 236}},
      {"fb_interface", gc_opt_set_fb_interface, gc_opt_get_fb_interface, 252, {251, 252}, {249, 254}},
      {"ssb_level", gc_opt_set_ssb_level, gc_opt_get_ssb_level, 262, {260, 264, 262}, {259, 267}},
      {"crit_avail", gc_opt_set_crit_avail, gc_opt_get_crit_avail, 1, {0, 1}, {2, -1}},
      {"sskip_avail", gc_opt_set_sskip_avail, gc_opt_get_sskip_avail, 1, {0, 1}, {2}},
      {"sskip_on", gc_opt_set_sskip_on, gc_opt_get_sskip_on, 1, {0, 1}, {2}},
      {"ack_req", gc_opt_set_ack_req, gc_opt_get_ack_req, 1, {0, 1}, {2}},
      {"sync_avail", gc_opt_set_sync_avail, gc_opt_get_sync_avail, 0, {1, 0}, {2}},
      {"perm_il_man", gc_opt_set_perm_il_man, gc_opt_get_perm_il_man, 0, {1, 0}, {2}},
      {"swm_lock_flag", gc_opt_set_swm_lock_flag, gc_opt_get_swm_lock_flag, 0, {1, 0}, {2}},
      {"v5_action_flag", gc_opt_set_v5_action_flag, gc_opt_get_v5_action_flag, 0, {1, 0}, {2}},
      {"plc_open_flag", gc_opt_set_plc_open_flag, gc_opt_get_plc_open_flag, 0, {1, 0}, {2}},
      {"save_switching", gc_opt_set_save_switching, gc_opt_get_save_switching, 0, {1, 0}, {2}},
  };
  return options;
}

TEST_F(OptionsTest, EveryOptionStartsAtItsDefaultTakesItsRangeAndRefusesTheRest) {
  for (const Option& o : Options()) {
    // A new instance for each option, since one setter can change another option: interface 253,
    // for example, clears ack_req.
    int32_t h = Open();
    ASSERT_GT(h, 0);
    EXPECT_EQ(o.initial, o.get(h)) << o.name;
    for (int32_t v : o.accepted) {
      EXPECT_EQ(1, o.set(h, v)) << o.name << " " << v;
      EXPECT_EQ(v, o.get(h)) << o.name << " " << v;
    }
    // The last accepted value, not the default, has to survive. For runtime_block that is 17, so a
    // refusal that reset the option to 72 would be noticed.
    int32_t kept = o.get(h);
    for (int32_t v : o.refused) {
      EXPECT_EQ(0, o.set(h, v)) << o.name << " " << v;
      EXPECT_EQ(kept, o.get(h)) << o.name << " " << v;
    }
    gc_com_close(h);
    // The handle has just been closed, so it must not stay in the fixture's list.
    handles_.clear();
  }
}

TEST_F(OptionsTest, MessageUseCodesAndBitSets) {
  // The low byte holds the interlock kind and the high byte the supervision kind. 1026 is 0x0402,
  // kinds 2 and 4; no code stands for such a mix, so it reads back as bits. 0x0202 has kind 2 in
  // both bytes and reads back as 242. Refused rows read back 240, the value of a new instance.
  struct Case {
    int32_t value;
    bool taken;
    int32_t reads_back;
  } cases[] = {
      {240, true, 240}, {241, true, 241}, {242, true, 242}, {245, true, 245}, {246, true, 246},
      {243, false, 240}, {244, false, 240},
      {1026, true, 1026},   // interlock acknowledgeable, supervision without: needs version 4
      {516, true, 516},     // the other way round
      {0x0202, true, 242},  // both acknowledgeable: back in code form
      {0x8181, true, 246},
      {0x0101, true, 245},
      {0x0404, true, 241},
      {0x0003, false, 240}, // two interlock kinds
      {0x0300, false, 240}, // two supervision kinds
      {0x0800, false, 240}, // a bit outside the set
      {0x0008, false, 240},
  };
  for (const Case& c : cases) {
    int32_t h = Open();
    EXPECT_EQ(c.taken ? 1 : 0, gc_opt_set_as_message_use(h, c.value)) << c.value;
    EXPECT_EQ(c.reads_back, gc_opt_get_as_message_use(h)) << c.value;
    gc_com_close(h);
    handles_.clear();
  }
}

TEST_F(OptionsTest, VersionRecomputationConvertsTheMessageUse) {
  int32_t h = Open();
  ASSERT_EQ(1, gc_opt_set_as_message_use(h, 241));
  ASSERT_EQ(1, gc_opt_set_target_machine(h, 235));  // version 4: bit form
  EXPECT_EQ(0x0404, gc_opt_get_as_message_use(h));
  ASSERT_EQ(1, gc_opt_set_target_machine(h, 233));  // version 4 dropped: code form
  EXPECT_EQ(241, gc_opt_get_as_message_use(h));

  // Each row is an option that alone raises the version far enough for the bit form, with the
  // setting that takes it back.
  struct Raise {
    const char* what;
    std::function<int32_t(int32_t)> raise;
    std::function<int32_t(int32_t)> lower;
  } raises[] = {
      {"sync available", [](int32_t x) { return gc_opt_set_sync_avail(x, 1); },
       [](int32_t x) { return gc_opt_set_sync_avail(x, 0); }},
      {"permanent interlock in manual", [](int32_t x) { return gc_opt_set_perm_il_man(x, 1); },
       [](int32_t x) { return gc_opt_set_perm_il_man(x, 0); }},
      {"mode-switch lock", [](int32_t x) { return gc_opt_set_swm_lock_flag(x, 1); },
       [](int32_t x) { return gc_opt_set_swm_lock_flag(x, 0); }},
      {"version-5 actions", [](int32_t x) { return gc_opt_set_v5_action_flag(x, 1); },
       [](int32_t x) { return gc_opt_set_v5_action_flag(x, 0); }},
      {"user-defined interface", [](int32_t x) { return gc_opt_set_fb_interface(x, 250); },
       [](int32_t x) { return gc_opt_set_fb_interface(x, 252); }},
      {"reduced records", [](int32_t x) { return gc_opt_set_ssb_level(x, 265); },
       [](int32_t x) { return gc_opt_set_ssb_level(x, 262); }},
      {"save switching", [](int32_t x) { return gc_opt_set_save_switching(x, 1); },
       [](int32_t x) { return gc_opt_set_save_switching(x, 0); }},
  };
  // All rows share one instance, so each pass must end in code form or the next would start from a
  // raised version.
  for (const Raise& r : raises) {
    ASSERT_EQ(1, gc_opt_set_as_message_use(h, 242)) << r.what;
    ASSERT_EQ(1, r.raise(h)) << r.what;
    EXPECT_EQ(0x0202, gc_opt_get_as_message_use(h)) << r.what;
    ASSERT_EQ(1, r.lower(h)) << r.what;
    // The lower step recomputes from its own step; a step-3 setter brings
    // the code form back.
    ASSERT_EQ(1, gc_opt_set_target_machine(h, 233)) << r.what;
    EXPECT_EQ(242, gc_opt_get_as_message_use(h)) << r.what;
  }
}

TEST_F(OptionsTest, DependentFlagsFollowTheStepStateLevelAndInterface) {
  int32_t h = Open();
  ASSERT_EQ(1, gc_opt_set_ssb_level(h, 265));
  // Setting the level alone leaves the dependent options as they were.
  EXPECT_EQ(1, gc_opt_get_crit_avail(h));
  EXPECT_EQ(0, gc_opt_set_crit_avail(h, 1));
  EXPECT_EQ(1, gc_opt_set_crit_avail(h, 0));
  EXPECT_EQ(0, gc_opt_set_sskip_avail(h, 1));
  // Nothing has set sskip_avail to 0 yet, so this refusal comes from level 265 and not from a
  // missing sskip_avail.
  EXPECT_EQ(0, gc_opt_set_sskip_on(h, 1));
  EXPECT_EQ(1, gc_opt_set_sskip_on(h, 0));

  // Back at a level that allows the option, the refusal that follows can only come from
  // sskip_avail being 0.
  ASSERT_EQ(1, gc_opt_set_ssb_level(h, 262));
  ASSERT_EQ(1, gc_opt_set_sskip_avail(h, 0));
  EXPECT_EQ(0, gc_opt_set_sskip_on(h, 1));
  ASSERT_EQ(1, gc_opt_set_sskip_avail(h, 1));
  EXPECT_EQ(1, gc_opt_set_sskip_on(h, 1));

  EXPECT_EQ(1, gc_opt_get_ack_req(h));
  // Unlike the step-state level, the interface changes its dependent option at once: ack_req drops
  // from 1 to 0 without its own setter being called.
  ASSERT_EQ(1, gc_opt_set_fb_interface(h, 253));
  EXPECT_EQ(0, gc_opt_get_ack_req(h));
  EXPECT_EQ(0, gc_opt_set_ack_req(h, 1));
  EXPECT_EQ(1, gc_opt_set_ack_req(h, 0));
  ASSERT_EQ(1, gc_opt_set_fb_interface(h, 252));
  EXPECT_EQ(1, gc_opt_set_ack_req(h, 1));
}

// The required version shows in the limits check: permanent operations are
// refused below version 3.
TEST_F(OptionsTest, RequiredVersionDecidesWhetherPermanentOperationsAreAllowed) {
  struct Case {
    const char* what;
    int32_t chart_version;
    // The setters' answers are not checked here, but a refused one would leave format 2 in force
    // and fail the rows that expect no error.
    std::function<void(int32_t)> options;
    bool refused;
  } cases[] = {
      {"format 2", 24, [](int32_t) {}, true},
      {"format 3", 34, [](int32_t) {}, false},
      {"format 2 raised by reduced records", 24, [](int32_t h) { gc_opt_set_ssb_level(h, 266); }, false},
      {"format 2 raised by version-5 actions", 24, [](int32_t h) { gc_opt_set_v5_action_flag(h, 1); }, false},
      {"format 2 raised to version 4 only", 24, [](int32_t h) { gc_opt_set_target_machine(h, 235); }, false},
  };
  for (const Case& c : cases) {
    int32_t h = Open(c.chart_version);
    c.options(h);
    // The smallest chart for the check: one step and one transition linked both ways, plus one
    // permanent operation with an empty statement.
    gc_statement none[1] = {};
    gc_perm_op op{1, 0, 0, 0, 0, none, nullptr, nullptr};
    gc_chart_node heads[2] = {};
    heads[0].kind = GC_NODE_STEP;
    heads[0].down = &heads[1];
    heads[1].kind = GC_NODE_TRANSITION;
    heads[1].up = &heads[0];
    gc_chart_record chart{};
    chart.root = &heads[0];
    chart.permanent_after = &op;
    gc_com_compile_code(h, &chart, 0);
    const gc_message* errors = nullptr;
    int32_t n = gc_res_get_err(h, &errors);
    bool found = false;
    // Only error 120 at location 110 counts, so other errors from this bare chart do not affect
    // the result.
    for (int32_t i = 0; i < n; ++i)
      if (errors[i].number == 120 && errors[i].location == 110) found = true;
    EXPECT_EQ(c.refused, found) << c.what;
    gc_com_close(h);
    handles_.clear();
  }
}

}  // namespace
