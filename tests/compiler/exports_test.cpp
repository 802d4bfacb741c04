// The built library exports every gc_ function with C linkage and keeps its
// internals to itself.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "compiler/tkcomp.h"
#include "tests/compiler/tkcomp_fixture.h"

namespace {

// Loads the built shared library at run time and looks functions up by name, so the checks see the
// library's dynamic symbol table and not what the test program itself links. The first test walks
// this name list and calls two functions through the pointers found; the second takes an instance
// from open to close through such pointers. Both load with RTLD_NODELETE, so dlclose gives up the
// handle but the library stays mapped and keeps its state for the rest of the process.
const char* const kExports[] = {
    "gc_lim_get_release", "gc_com_open", "gc_com_close", "gc_update_compile_info",
    "gc_get_symtab_handle", "gc_sym_update_cache", "gc_get_cond_desc", "gc_com_compile_code",
    "gc_com_compile_data", "gc_res_get_err", "gc_res_get_warn", "gc_sym_def_s", "gc_sym_def_t",
    "gc_sym_upd_snum", "gc_sym_upd_tnum", "gc_sym_upd_sname", "gc_sym_upd_tname", "gc_sym_undef_s",
    "gc_sym_undef_t", "gc_sym_get_sidx", "gc_sym_get_tidx", "gc_opt_set_warning_level",
    "gc_opt_set_ssb_level", "gc_opt_set_crit_avail", "gc_opt_set_sskip_avail", "gc_opt_set_sskip_on",
    "gc_opt_set_ack_req", "gc_opt_set_target_machine", "gc_opt_set_runtime_block",
    "gc_opt_set_sync_avail", "gc_opt_set_perm_il_man", "gc_opt_set_as_message_use",
    "gc_opt_set_fb_interface", "gc_opt_set_condition_editor", "gc_opt_set_swm_lock_flag",
    "gc_opt_set_v5_action_flag", "gc_opt_set_plc_open_flag", "gc_opt_set_save_switching",
    "gc_opt_get_warning_level", "gc_opt_get_ssb_level", "gc_opt_get_target_machine",
    "gc_opt_get_runtime_block", "gc_opt_get_as_message_use", "gc_opt_get_fb_interface",
    "gc_opt_get_condition_editor", "gc_opt_get_crit_avail", "gc_opt_get_sskip_avail",
    "gc_opt_get_sskip_on", "gc_opt_get_ack_req", "gc_opt_get_sync_avail", "gc_opt_get_perm_il_man",
    "gc_opt_get_swm_lock_flag", "gc_opt_get_v5_action_flag", "gc_opt_get_plc_open_flag",
    "gc_opt_get_save_switching", "gc_com_getascii_ifx", "gc_com_ifx_sink_on", "gc_com_ifx_sink_off",
    "gc_get_ifx_interface_type", "gc_get_st_address", "gc_set_st_address", "gc_com_keep_ifx",
    "gc_com_update_done_ifx", "gc_com_create_item_ifx", "gc_cond_operand", "gc_cond_comparator",
    "gc_cond_comparator_full", "gc_cond_coil", "gc_act_operator", "gc_act_operand1", "gc_act_operand2",
    "gc_act_line", "gc_act_line_full", "gc_act_operand_desc", "gc_act_line_split", "gc_get_sigli_desc",
    "gc_parse_call", "gc_copy_called_block", "gc_parse_operand", "gc_get_xref_desc"};

TEST(TkcompExportsTest, EveryGcFunctionIsExportedWithCLinkage) {
  void* lib = dlopen(TK_TEST_TKCOMP, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  ASSERT_NE(nullptr, lib) << dlerror();
  for (const char* name : kExports) {
    // The lookup uses the plain name. A function compiled with C++ linkage would be listed under
    // its mangled name and give null here.
    void* sym = dlsym(lib, name);
    Dl_info info{};
    ASSERT_NE(nullptr, sym) << name;
    ASSERT_NE(0, dladdr(sym, &info)) << name;
    // dlsym on a library handle also searches the libraries it depends on, so a name found is not
    // yet a name exported here; dladdr tells which file holds the address.
    EXPECT_NE(std::string::npos, std::string(info.dli_fname).find("libtkcomp")) << name;
  }
  auto release = reinterpret_cast<int32_t (*)()>(dlsym(lib, "gc_lim_get_release"));
  EXPECT_EQ(52, release());
  auto close = reinterpret_cast<int32_t (*)(int32_t)>(dlsym(lib, "gc_com_close"));
  // Slot 1 exists but nothing is open in it, hence 4.
  EXPECT_EQ(4, close(1));  // the table exists from load on
  // The mangled form of tk::comp::InstanceTable::Get(): null means the internal accessor is not in
  // the dynamic symbol table.
  EXPECT_EQ(nullptr, dlsym(lib, "_ZN2tk4comp13InstanceTable3GetEv"));
  dlclose(lib);
}

// The built library with its interface link opens an instance without an
// interface editor and works on it.
class TkcompLibraryInstanceTest : public tkcomp_test::ProjectTest {};

TEST_F(TkcompLibraryInstanceTest, OpensWorksAndClosesAnInstance) {
  void* lib = dlopen(TK_TEST_TKCOMP, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  ASSERT_NE(nullptr, lib) << dlerror();
// decltype only reads the type from the header and does not call or link the function. The
// variable gets a trailing underscore, so gc_com_open_ is the library's function and gc_com_open
// the declared one.
#define TK_TEST_BIND(name) auto name##_ = reinterpret_cast<decltype(&name)>(dlsym(lib, #name))
  TK_TEST_BIND(gc_com_open);
  TK_TEST_BIND(gc_com_close);
  TK_TEST_BIND(gc_sym_def_s);
  TK_TEST_BIND(gc_com_getascii_ifx);
  TK_TEST_BIND(gc_get_ifx_interface_type);
#undef TK_TEST_BIND
  gc_open_record r = Record(NewBlock(1));
  gc_open_result result{};
  ASSERT_EQ(0, gc_com_open_(&r, &result));
  // Handles count up from 1. As the library stays mapped between tests, an instance left open by
  // an earlier one would move this number.
  EXPECT_EQ(1, result.handle);
  EXPECT_EQ(0, result.reason);
  EXPECT_EQ(0, gc_sym_def_s_(result.handle, 1, "Fill"));
  uint32_t word = 0;
  // No interface editor is there to supply text, and the answer is an empty string rather than
  // null, which EXPECT_STREQ would reject.
  EXPECT_STREQ("", gc_com_getascii_ifx_(result.handle, &word));
  int32_t type = -1;
  EXPECT_EQ(0, gc_get_ifx_interface_type_(result.handle, &type));
  EXPECT_EQ(0, gc_com_close_(result.handle));
  dlclose(lib);
}

}  // namespace
