// The instance table, the handle frame of every export and refreshing.
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "tests/compiler/tkcomp_fixture.h"

namespace {

using tkcomp_test::ProjectTest;

// Calls the exported functions against a host project and checks their integer answers and what
// they write to the caller's records. An instance occupies a numbered slot: gc_com_open puts
// handle, session and context into the result record, later calls name the slot by that handle,
// and gc_com_close frees it. The fixture's handles_ lists handles that are open, so a test that
// closes a listed one itself also takes it off. The refresh tests pass the open record and its
// result to gc_update_compile_info and look at which state survives.
class FrameTest : public ProjectTest {};

TEST_F(FrameTest, ReleaseIs52) { EXPECT_EQ(52, gc_lim_get_release()); }

// Slots are filled in ascending order from 1, and 17 is the last. One more open answers 4 even
// though its record is as good as the others.
TEST_F(FrameTest, SeventeenInstancesOpenAndTheEighteenthIsRefusedUntouched) {
  for (int32_t expected = 1; expected <= 17; ++expected) {
    gc_open_record r = Record(NewBlock(expected));
    gc_open_result result{};
    ASSERT_EQ(0, gc_com_open(&r, &result)) << expected;
    handles_.push_back(result.handle);
    EXPECT_EQ(expected, result.handle);
    EXPECT_EQ(0, result.reason);
    EXPECT_NE(nullptr, result.session);
    EXPECT_NE(nullptr, result.context);
  }
  gc_open_record r = Record(NewBlock(18));
  gc_open_result result;
  // A pattern that is neither zero nor a plausible result makes every write visible to memcmp. A
  // full table leaves the record alone, whereas an open that fails on its host objects fills it in
  // with -1 and a reason.
  std::memset(&result, 0x5A, sizeof result);
  gc_open_result before = result;
  EXPECT_EQ(4, gc_com_open(&r, &result));
  EXPECT_EQ(0, std::memcmp(&before, &result, sizeof result));

  // A freed slot is taken again.
  ASSERT_EQ(0, gc_com_close(5));
  // Handle 5 is about to be given out again and pushed once more; without the erase it would be
  // listed twice.
  std::erase(handles_, 5);
  // The block refused a moment ago opens now, so the refusal did not hold on to it. The result
  // record still contains the pattern, which shows it needs no clearing before an open.
  ASSERT_EQ(0, gc_com_open(&r, &result));
  handles_.push_back(result.handle);
  EXPECT_EQ(5, result.handle);
}

// Close tells two cases apart: 4 for handle 0 or a slot with nothing open, 49 for numbers beyond
// the table such as 18 and -1. The other exports, checked further down, make no such difference.
TEST_F(FrameTest, CloseAnswersByHandle) {
  int32_t h = Open();
  ASSERT_GT(h, 0);
  EXPECT_EQ(4, gc_com_close(0));
  EXPECT_EQ(49, gc_com_close(18));
  EXPECT_EQ(49, gc_com_close(-1));
  EXPECT_EQ(0, gc_com_close(h));
  // The slot is free again after the first close, so a second one is answered like any empty slot.
  EXPECT_EQ(4, gc_com_close(h));
  handles_.clear();
}

// Each case spoils one member of a record that would otherwise open. The instance opened first
// stays open throughout, because the last case needs its block to be in use.
TEST_F(FrameTest, OpenFailsForHostObjectsThatDoNotOpen) {
  HAUTOBJ shared = NewBlock(40);
  gc_open_record first = Record(shared);
  gc_open_result ok{};
  ASSERT_EQ(0, gc_com_open(&first, &ok));
  handles_.push_back(ok.handle);

  struct Case {
    const char* what;
    std::function<void(gc_open_record&)> change;
  } cases[] = {
      {"no container", [](gc_open_record& r) { r.container = nullptr; }},
      {"no block", [](gc_open_record& r) { r.block = nullptr; }},
      {"block open in another instance", [&](gc_open_record& r) { r.block = shared; }},
  };
  for (const Case& c : cases) {
    // A new block per case keeps the cases apart: only the change made next can be the reason for
    // the failure.
    gc_open_record r = Record(NewBlock(next_block_++));
    c.change(r);
    gc_open_result result{};
    // Preset to a non-null value so that the null expected below must have been written by the
    // failing open.
    result.session = reinterpret_cast<HBCSESSION>(1);
    EXPECT_EQ(4, gc_com_open(&r, &result)) << c.what;
    EXPECT_EQ(-1, result.handle) << c.what;
    EXPECT_EQ(20, result.reason) << c.what;
    EXPECT_EQ(nullptr, result.session) << c.what;
    EXPECT_EQ(nullptr, result.context) << c.what;
  }
  // Without a program a session without program serves.
  gc_open_record r = Record(NewBlock(next_block_++));
  // A missing program is no failure, unlike a missing container or block.
  r.program = nullptr;
  gc_open_result result{};
  ASSERT_EQ(0, gc_com_open(&r, &result));
  handles_.push_back(result.handle);
  // The failed opens left no slot taken: the next handle follows.
  EXPECT_EQ(2, result.handle);
}

// Every handle-taking export answers its "nothing" value for handles that
// name no instance and writes no out parameter.
TEST_F(FrameTest, EveryExportAnswersItsNothingValueWithoutAnInstance) {
  // Two instances are needed: one stays open for the checks at the end, the other gives a handle
  // that was good once and now names a freed slot.
  int32_t live = Open();
  ASSERT_GT(live, 0);
  int32_t closed = Open();
  ASSERT_EQ(0, gc_com_close(closed));
  std::erase(handles_, closed);

  char text[8] = "x";
  int32_t out = 77;
  uint32_t word = 77;
  // This pointer and the session below only borrow the address of out as a recognisable value to
  // compare afterwards; nothing here reads through them.
  const gc_message* messages = reinterpret_cast<const gc_message*>(&out);
  HBCSESSION session = reinterpret_cast<HBCSESSION>(&out);
  using Call = std::function<int64_t(int32_t)>;
  // One export wrapped to take just the handle. Pointer results are converted to integers and void
  // functions return 0, so for the latter a row shows only that the call returns and leaves the
  // out variables alone.
  struct Row {
    const char* name;
    Call call;
    int64_t nothing;  // -1: the frame's 4
  };
  const std::vector<Row> rows = {
      {"gc_sym_update_cache", [](int32_t h) { return gc_sym_update_cache(h, 1); }, -1},
      {"gc_get_symtab_handle", [&](int32_t h) { return gc_get_symtab_handle(h, &session); }, 0},
      {"gc_get_cond_desc",
       [&](int32_t h) { return reinterpret_cast<intptr_t>(gc_get_cond_desc(h, 'T', 1, &out)); }, 0},
      {"gc_com_compile_code", [](int32_t h) { return gc_com_compile_code(h, nullptr, 0); }, -1},
      {"gc_com_compile_data", [](int32_t h) { return gc_com_compile_data(h, 1, 2, 0, 0, 0); }, -1},
      {"gc_res_get_err", [&](int32_t h) { return gc_res_get_err(h, &messages); }, -1},
      {"gc_res_get_warn", [&](int32_t h) { return gc_res_get_warn(h, &messages); }, -1},
      {"gc_sym_def_s", [](int32_t h) { return gc_sym_def_s(h, 1, "A"); }, -1},
      {"gc_sym_def_t", [](int32_t h) { return gc_sym_def_t(h, 1, "A"); }, -1},
      {"gc_sym_upd_snum", [](int32_t h) { return gc_sym_upd_snum(h, "A", 2); }, -1},
      {"gc_sym_upd_tnum", [](int32_t h) { return gc_sym_upd_tnum(h, "A", 2); }, -1},
      {"gc_sym_upd_sname", [](int32_t h) { return gc_sym_upd_sname(h, 1, "B"); }, -1},
      {"gc_sym_upd_tname", [](int32_t h) { return gc_sym_upd_tname(h, 1, "B"); }, -1},
      {"gc_sym_undef_s", [](int32_t h) { return gc_sym_undef_s(h, 1); }, -1},
      {"gc_sym_undef_t", [](int32_t h) { return gc_sym_undef_t(h, 1); }, -1},
      {"gc_sym_get_sidx", [](int32_t h) { return gc_sym_get_sidx(h, 1); }, 0},
      {"gc_sym_get_tidx", [](int32_t h) { return gc_sym_get_tidx(h, 1); }, 0},
      {"gc_com_getascii_ifx",
       [&](int32_t h) { return static_cast<int64_t>(std::strlen(gc_com_getascii_ifx(h, &word))); }, 0},
      {"gc_com_ifx_sink_on", [](int32_t h) { gc_com_ifx_sink_on(h); return int64_t{0}; }, 0},
      {"gc_com_ifx_sink_off", [](int32_t h) { gc_com_ifx_sink_off(h); return int64_t{0}; }, 0},
      {"gc_get_ifx_interface_type", [&](int32_t h) { return gc_get_ifx_interface_type(h, &out); }, 0},
      {"gc_get_st_address", [&](int32_t h) { gc_get_st_address(h, &out, &out); return int64_t{0}; }, 0},
      {"gc_set_st_address", [](int32_t h) { gc_set_st_address(h, 1, 2); return int64_t{0}; }, 0},
      {"gc_com_keep_ifx", [](int32_t h) { return gc_com_keep_ifx(h); }, -1},
      {"gc_com_update_done_ifx", [](int32_t h) { return gc_com_update_done_ifx(h, 1); }, -1},
      {"gc_com_create_item_ifx", [](int32_t h) { return gc_com_create_item_ifx(h, 1); }, -1},
      {"gc_cond_operand", [&](int32_t h) { return gc_cond_operand(h, "E1.0", text, text); }, -1},
      {"gc_cond_comparator", [&](int32_t h) { return gc_cond_comparator(h, "MW1", "==", text, text); }, -1},
      {"gc_cond_comparator_full",
       [](int32_t h) {
         // With nothing but null arguments, the handle has to be checked before any of them is
         // used. The same holds for the other rows that pass only nullptr.
         return gc_cond_comparator_full(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
       },
       -1},
      {"gc_cond_coil", [&](int32_t h) { return gc_cond_coil(h, "A1.0", text, text); }, -1},
      {"gc_act_operator", [&](int32_t h) { return gc_act_operator(h, "N", &out, text); }, -1},
      {"gc_act_operand1", [&](int32_t h) { return gc_act_operand1(h, "A1.0", text, text); }, -1},
      {"gc_act_operand2", [&](int32_t h) { return gc_act_operand2(h, "A1.0", text, text); }, -1},
      {"gc_act_line",
       [](int32_t h) {
         return gc_act_line(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
       },
       -1},
      {"gc_act_line_full",
       [](int32_t h) {
         return gc_act_line_full(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr);
       },
       -1},
      {"gc_act_operand_desc",
       [](int32_t h) {
         return gc_act_operand_desc(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
       },
       -1},
      {"gc_act_line_split", [](int32_t h) { return gc_act_line_split(h, "N A1.0", nullptr); }, -1},
      {"gc_get_sigli_desc",
       [](int32_t h) {
         return gc_get_sigli_desc(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
       },
       -1},
      {"gc_parse_call", [](int32_t h) { return gc_parse_call(h, nullptr); }, -1},
      {"gc_copy_called_block", [](int32_t h) { return gc_copy_called_block(h, 33, 20); }, -1},
      {"gc_parse_operand",
       [&](int32_t h) { return gc_parse_operand(h, "E1.0", nullptr, nullptr, nullptr, nullptr, nullptr, text); },
       -1},
      {"gc_get_xref_desc",
       [&](int32_t h) {
         return gc_get_xref_desc(h, "E1.0", nullptr, nullptr, nullptr, nullptr, nullptr, text);
       },
       -1},
  };
// Expanded once per name in TK_COMP_OPTIONS, so an option added to that list gets its setter and
// getter rows without a change here. Setters expect 0, since 1 is their answer for success;
// getters carry -2, which the loop below resolves.
#define TK_TEST_OPTION_ROWS(name)                                                        \
  rows_with_options.push_back({"gc_opt_set_" #name, [](int32_t h) { return gc_opt_set_##name(h, 1); }, 0}); \
  rows_with_options.push_back({"gc_opt_get_" #name, [](int32_t h) { return gc_opt_get_##name(h); }, -2});
  std::vector<Row> rows_with_options = rows;
  TK_COMP_OPTIONS(TK_TEST_OPTION_ROWS)
#undef TK_TEST_OPTION_ROWS
  const std::set<std::string> code_getters = {
      "gc_opt_get_warning_level", "gc_opt_get_ssb_level", "gc_opt_get_target_machine",
      "gc_opt_get_runtime_block", "gc_opt_get_as_message_use", "gc_opt_get_fb_interface",
      "gc_opt_get_condition_editor"};

  for (const Row& row : rows_with_options) {
    int64_t nothing = row.nothing;
    // Example: gc_opt_get_ssb_level is in the set, so -2 becomes -1 and then the expected 4;
    // gc_opt_get_ack_req is not, so -2 becomes 0 and stays 0. An option whose getter returns a
    // code must be entered in the set.
    if (nothing == -2) nothing = code_getters.count(row.name) ? -1 : 0;
    // Below the first slot, past the last one, negative, and in range but closed.
    for (int32_t h : {0, 18, -1, closed}) {
      int64_t expected = nothing == -1 ? 4 : nothing;
      EXPECT_EQ(expected, row.call(h)) << row.name << " handle " << h;
    }
  }
  // Checked once after all rows, so a failure here does not name the export that wrote. It must
  // come before the call on the live instance, which changes text.
  EXPECT_EQ(77, out);
  EXPECT_EQ(77u, word);
  EXPECT_STREQ("x", text);
  EXPECT_EQ(reinterpret_cast<const gc_message*>(&out), messages);
  EXPECT_EQ(reinterpret_cast<HBCSESSION>(&out), session);

  // With an instance the operand parser clears its out text first.
  EXPECT_EQ(0, gc_parse_operand(live, "E1.0", nullptr, nullptr, nullptr, nullptr, nullptr, text));
  EXPECT_STREQ("", text);
  // The same export answered 4 without an instance; here it gets past the handle check and answers
  // 24 for its arguments.
  EXPECT_EQ(24, gc_com_compile_data(live, 1, 0, 0, 0, 0));
}

TEST_F(FrameTest, InstanceExportsAnswerByMode) {
  int32_t h = Open();
  ASSERT_GT(h, 0);
  HBCSESSION session = nullptr;
  // This export reports success as 1 and failure as 0, the reverse of those that return 0 when all
  // went well.
  EXPECT_EQ(1, gc_get_symtab_handle(h, &session));
  EXPECT_NE(nullptr, session);
  EXPECT_EQ(0, gc_get_symtab_handle(h, nullptr));

  // Modes 1 and 2 are the ones accepted; the values on either side of them get 120.
  struct { int32_t mode; int32_t result; } modes[] = {{1, 0}, {2, 0}, {3, 120}, {0, 120}};
  for (auto m : modes) EXPECT_EQ(m.result, gc_sym_update_cache(h, m.mode)) << m.mode;

  // An unknown kind, indices such as 252 and -1, and an index with nothing compiled behind it all
  // get the same answer: a null pointer and a count of 0.
  struct { char kind; int32_t index; } empty[] = {{'X', 1}, {'T', 252}, {'L', -1}, {'T', 5}, {'L', 251}};
  for (auto c : empty) {
    // Starts at 99 so that the 0 must have been written. With a live instance the count is set
    // even when there is nothing to return, while a bad handle leaves it untouched.
    int32_t count = 99;
    EXPECT_EQ(nullptr, gc_get_cond_desc(h, c.kind, c.index, &count)) << c.kind << c.index;
    EXPECT_EQ(0, count) << c.kind << c.index;
  }
}

// 250 and 253 are taken over; 249 and 254 lie just outside and leave the instance at 252.
// Acknowledgement is read too because 253 turns it to 0, a side effect that storing the number
// alone would not have.
TEST_F(FrameTest, OpenRecordFbInterfaceIsAppliedThroughTheSetter) {
  struct { int32_t value; int32_t fb; int32_t ack; } cases[] = {{253, 253, 0}, {250, 250, 1}, {249, 252, 1}, {254, 252, 1}};
  for (auto c : cases) {
    gc_open_record r = Record(NewBlock(next_block_++));
    r.fb_interface = c.value;
    gc_open_result result{};
    ASSERT_EQ(0, gc_com_open(&r, &result));
    handles_.push_back(result.handle);
    EXPECT_EQ(c.fb, gc_opt_get_fb_interface(result.handle)) << c.value;
    EXPECT_EQ(c.ack, gc_opt_get_ack_req(result.handle)) << c.value;
  }
}

// A refresh reads the result record as well as writing it: the handle and reason found there
// decide whether the old instance is kept or a fresh one is started.
class RefreshTest : public ProjectTest {};

TEST_F(RefreshTest, RefreshKeepsTheInstanceAndReplacesTheHostState) {
  HAUTOBJ block = NewBlock(1);
  gc_open_record r = Record(block);
  gc_open_result result{};
  ASSERT_EQ(0, gc_com_open(&r, &result));
  handles_.push_back(result.handle);
  int32_t h = result.handle;
  ASSERT_EQ(1, gc_opt_set_warning_level(h, 211));
  ASSERT_EQ(0, gc_sym_def_s(h, 3, "Fill"));

  // Must be 0 on entry for the instance to be kept; any reason left in the record, such as the 7
  // used further down, leads to a fresh instance.
  result.reason = 0;
  ASSERT_EQ(0, gc_update_compile_info(&r, &result));
  EXPECT_EQ(h, result.handle);
  EXPECT_EQ(0, result.reason);
  EXPECT_NE(nullptr, result.session);
  EXPECT_NE(nullptr, result.context);
  EXPECT_EQ(211, gc_opt_get_warning_level(h));
  // Step 3 already carries the name Fill, so defining it again is refused with 201. That answer
  // proves the symbol table survived the refresh, as 211 instead of the default 213 does for the
  // options.
  EXPECT_EQ(201, gc_sym_def_s(h, 3, "Other"));
  EXPECT_EQ(49, gc_update_compile_info(&r, nullptr));
}

TEST_F(RefreshTest, HostObjectsThatNoLongerOpenCloseTheInstance) {
  HAUTOBJ block = NewBlock(1);
  gc_open_record r = Record(block);
  gc_open_result result{};
  ASSERT_EQ(0, gc_com_open(&r, &result));
  int32_t h = result.handle;
  ASSERT_EQ(1, gc_opt_set_warning_level(h, 211));

  // The block disappears while the instance is still open on it, so the refresh cannot open it
  // again.
  ASSERT_EQ(AUT_OK, AUTDeleteObject(block));
  result.reason = 0;
  EXPECT_EQ(4, gc_update_compile_info(&r, &result));
  EXPECT_EQ(-1, result.handle);
  EXPECT_EQ(20, result.reason);
  EXPECT_EQ(nullptr, result.session);
  // The failed refresh has already closed the instance, so its old handle names an empty slot.
  // That is also why this test does not add it to handles_.
  EXPECT_EQ(4, gc_com_close(h));
  EXPECT_EQ(4, gc_opt_get_warning_level(h));
}

// Two ways to lose the old instance: its handle is closed already, or the caller passes a reason
// other than 0. Both still answer 0, with a usable handle and the reason reset.
TEST_F(RefreshTest, AFailedRefreshStartsAFreshInstanceWithDefaults) {
  struct Case {
    const char* what;
    bool close_first;
    int32_t reason;
  } cases[] = {{"handle names no instance", true, 0}, {"caller's reason set", false, 7}};
  for (const Case& c : cases) {
    gc_open_record r = Record(NewBlock(next_block_++));
    gc_open_result result{};
    ASSERT_EQ(0, gc_com_open(&r, &result));
    int32_t h = result.handle;
    ASSERT_EQ(1, gc_opt_set_warning_level(h, 211));
    ASSERT_EQ(0, gc_sym_def_s(h, 3, "Fill"));
    if (c.close_first) {
      ASSERT_EQ(0, gc_com_close(h));
    }
    // Set after the close and just before the refresh, since the open left its own value in the
    // record.
    result.reason = c.reason;
    ASSERT_EQ(0, gc_update_compile_info(&r, &result)) << c.what;
    handles_.push_back(result.handle);
    EXPECT_GT(result.handle, 0) << c.what;
    EXPECT_EQ(0, result.reason) << c.what;
    // 213 is the default; 211 here would mean the option set before the refresh had carried over.
    EXPECT_EQ(213, gc_opt_get_warning_level(result.handle)) << c.what;
    // Accepted with 0, where a symbol table that still held step 3 would answer 201.
    EXPECT_EQ(0, gc_sym_def_s(result.handle, 3, "Fill")) << c.what;
    gc_com_close(result.handle);
    std::erase(handles_, result.handle);
  }
}

}  // namespace
