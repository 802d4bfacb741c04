// The gc_ exports: the shared frame (no table 49, no instance 4 or the
// export's "nothing" value) and the forwarding to the instance's parts.
#include <exception>
#include <new>

#include "compiler/frame/analyser.h"
#include "compiler/frame/instance.h"
#include "compiler/frame/message_numbers.h"
#include "compiler/gen/driver.h"
#include "compiler/lang/action_line.h"
#include "compiler/lang/alarm.h"
#include "compiler/lang/assign.h"
#include "compiler/lang/call.h"
#include "compiler/lang/library_copy.h"
#include "compiler/lang/operand_exports.h"
#include "compiler/tkcomp.h"

using tk::comp::Instance;
using tk::comp::InstanceTable;

namespace {

// Runs fn(instance) for a found instance, else answers `nothing_table` or
// `nothing_instance`. No exception leaves an export.
template <typename R, typename Fn>
R WithInstance(int32_t handle, R nothing_table, R nothing_instance, R failure, Fn&& fn) {
  // The table is fetched anew on each call and tested before Find, because Find is called through
  // that pointer.
  InstanceTable* table = InstanceTable::Get();
  if (!table) return nothing_table;
  Instance* instance = table->Find(handle);
  if (!instance) return nothing_instance;
  try {
    // The result of fn is converted to R here, so a lambda that returns a bool or a narrower
    // integer still fits the export's return type.
    return fn(*instance);
  } catch (const std::exception&) {
    // Outputs that fn wrote before it threw stay written. A caller should read out parameters only
    // after checking the returned value.
    return failure;
  }
}

// Exports without a return value cannot report anything, so a missing table, a missing instance
// and a std::exception all end in silence. Unless fn writes them, the caller's out parameters keep
// their old values.
template <typename Fn>
void WithInstanceVoid(int32_t handle, Fn&& fn) {
  InstanceTable* table = InstanceTable::Get();
  if (!table) return;
  if (Instance* instance = table->Find(handle)) {
    try {
      fn(*instance);
    } catch (const std::exception&) {
    }
  }
}

// Fixes the result type and the three failure codes for exports that answer with a code or a
// count; a std::exception becomes GC_E_MEMORY. The function object runs before Code returns, which
// is why the lambdas below may capture export parameters by reference.
int32_t Code(int32_t handle, auto&& fn) {
  return WithInstance<int32_t>(handle, GC_E_NO_TABLE, GC_E_NO_INSTANCE, GC_E_MEMORY, fn);
}

// For exports where 0 already means no, off or nothing: all three failures fold into 0, so the
// caller cannot tell a missing instance from a plain negative answer.
int32_t Zero(int32_t handle, auto&& fn) { return WithInstance<int32_t>(handle, 0, 0, 0, fn); }


}  // namespace

extern "C" {

// Needs no handle and no table, so it can be called before an instance is opened. As with all
// functions in this extern "C" block, the linked name carries no parameter types, so callers built
// against a changed parameter list would still link.
TK_COMP_API int32_t gc_lim_get_release(void) { return GC_RELEASE; }

// There is no handle yet, so this goes to the table directly instead of through WithInstance. The
// code from Open is returned unchanged.
TK_COMP_API int32_t gc_com_open(const gc_open_record* record, gc_open_result* result) {
  InstanceTable* table = InstanceTable::Get();
  if (!table) return GC_E_NO_TABLE;
  return table->Open(record, result);
}

// The handle goes to the table rather than through WithInstance, so the answer for an unknown
// handle is chosen by Close and not by the fallback codes above.
TK_COMP_API int32_t gc_com_close(int32_t handle) {
  InstanceTable* table = InstanceTable::Get();
  if (!table) return GC_E_NO_TABLE;
  return table->Close(handle);
}

// The instance is not named by a handle here: Refresh receives the same pair of records as Open
// and works from those.
TK_COMP_API int32_t gc_update_compile_info(const gc_open_record* record, gc_open_result* result) {
  InstanceTable* table = InstanceTable::Get();
  if (!table) return GC_E_NO_TABLE;
  return table->Refresh(record, result);
}

// Answers 1 when *session was written. It answers 0 for a null pointer, a missing table or
// instance, or an instance without a program session, and *session then keeps its old value.
TK_COMP_API int32_t gc_get_symtab_handle(int32_t handle, HBCSESSION* session) {
  if (!session) return 0;
  // The value handed out is the instance's own session handle, the same one gc_sym_update_cache
  // saves and switches, so what the caller does to that session also affects the instance.
  return Zero(handle, [&](Instance& i) {
    if (!i.host.program_session) return 0;
    *session = i.host.program_session;
    return 1;
  });
}

// Mode 1 saves the program session and mode 2 makes it drop its cache. Any other mode touches
// nothing and answers 120.
TK_COMP_API int32_t gc_sym_update_cache(int32_t handle, int32_t mode) {
  return Code(handle, [&](Instance& i) -> int32_t {
    if (mode == 1) {
      // The save call reports through this variable whether something changed. The export does not
      // pass that on: its caller sees 0 for BC_OK and 53 for any other result.
      int changed = 0;
      return blkcomp_SaveSession(i.host.program_session, 0, &changed) == BC_OK ? 0 : 53;
    }
    if (mode == 2) {
      // The state change makes the session drop what it cached; it is left
      // in its working state again, so the instance goes on resolving
      // symbols through it.
      blkcomp_SetSessionState(i.host.program_session, BC_SESSION_IDLE);
      // This must follow the idle call. With the two swapped, the session would be left idle for
      // later symbol lookups.
      blkcomp_SetSessionState(i.host.program_session, BC_SESSION_ACTIVE);
      return 0;
    }
    return 120;
  });
}

// The answer is a pointer, so no error code can be returned: nullptr stands for a missing table, a
// missing instance and an exception alike. In those first two cases count is not written.
TK_COMP_API const uint8_t* gc_get_cond_desc(int32_t handle, char kind, int32_t index, int32_t* count) {
  return WithInstance<const uint8_t*>(handle, nullptr, nullptr, nullptr, [&](Instance& i) {
    return i.criteria.Get(kind, index, count);
  });
}

// ---- compile -----------------------------------------------------------------

TK_COMP_API int32_t gc_com_compile_code(int32_t handle, const gc_chart_record* chart, int32_t flags) {
  // The inner catch decides the result before WithInstance sees the exception, so a stopped
  // compile answers 2 and not GC_E_MEMORY.
  return Code(handle, [&](Instance& i) -> int32_t {
    try {
      return tk::comp::gen::CompileCode(i, chart, flags);
    } catch (...) {
      // Whatever stopped the pass, the compile has failed.
      i.errors.Add(tk::comp::msg::kAtLibrary, 0, 0, tk::comp::msg::kOutOfMemory);
      // The message is added first so that a caller who gets 2 also finds an entry through
      // gc_res_get_err. Should Add itself throw a std::exception, the outer handler answers
      // GC_E_MEMORY instead.
      return 2;
    }
  });
}

TK_COMP_API int32_t gc_com_compile_data(int32_t handle, int32_t fb_number, int32_t db_number,
                                        int32_t sfb_flag, int32_t full_flag, int32_t mode_bits) {
  // Same pattern as the code compile, but a stopped pass answers 24 and adds no message here.
  return Code(handle, [&](Instance& i) -> int32_t {
    try {
      return tk::comp::gen::CompileData(i, fb_number, db_number, sfb_flag, full_flag, mode_bits);
    } catch (...) {
      return 24;
    }
  });
}

// ---- messages ------------------------------------------------------------------

TK_COMP_API int32_t gc_res_get_err(int32_t handle, const gc_message** messages) {
  return Code(handle, [&](Instance& i) {
    // A null pointer is allowed and asks for the count alone.
    if (messages) *messages = i.errors.Array();
    return i.errors.Count();
  });
}

TK_COMP_API int32_t gc_res_get_warn(int32_t handle, const gc_message** messages) {
  return Code(handle, [&](Instance& i) {
    if (messages) *messages = i.warnings.Array();
    // The count comes from VisibleWarnings, not from the list's own Count as in gc_res_get_err.
    // The caller must use this number as its loop bound over the array.
    return i.VisibleWarnings();
  });
}

// ---- symbol tables ----------------------------------------------------------------

static const char* Safe(const char* text) { return text ? text : ""; }

// Safe replaces a null name before it reaches the table, so the step and transition tables are not
// handed a null pointer by these exports.
TK_COMP_API int32_t gc_sym_def_s(int32_t h, int32_t number, const char* name) {
  return Code(h, [&](Instance& i) { return i.steps.Define(number, Safe(name)); });
}
TK_COMP_API int32_t gc_sym_def_t(int32_t h, int32_t number, const char* name) {
  return Code(h, [&](Instance& i) { return i.transitions.Define(number, Safe(name)); });
}
// Here the name is the key and the number is the new value. gc_sym_upd_sname takes them the other
// way round, with the number as key, so the argument orders must not be unified.
TK_COMP_API int32_t gc_sym_upd_snum(int32_t h, const char* name, int32_t number) {
  return Code(h, [&](Instance& i) { return i.steps.Renumber(Safe(name), number); });
}
TK_COMP_API int32_t gc_sym_upd_tnum(int32_t h, const char* name, int32_t number) {
  return Code(h, [&](Instance& i) { return i.transitions.Renumber(Safe(name), number); });
}
TK_COMP_API int32_t gc_sym_upd_sname(int32_t h, int32_t number, const char* name) {
  return Code(h, [&](Instance& i) { return i.steps.Rename(number, Safe(name)); });
}
TK_COMP_API int32_t gc_sym_upd_tname(int32_t h, int32_t number, const char* name) {
  return Code(h, [&](Instance& i) { return i.transitions.Rename(number, Safe(name)); });
}
TK_COMP_API int32_t gc_sym_undef_s(int32_t h, int32_t number) {
  return Code(h, [&](Instance& i) { return i.steps.Remove(number); });
}
TK_COMP_API int32_t gc_sym_undef_t(int32_t h, int32_t number) {
  return Code(h, [&](Instance& i) { return i.transitions.Remove(number); });
}
// Uses Zero while the other symbol exports use Code: a missing instance reads as rank 0 instead of
// an error code.
TK_COMP_API int32_t gc_sym_get_sidx(int32_t h, int32_t number) {
  return Zero(h, [&](Instance& i) { return i.steps.Rank(number); });
}
TK_COMP_API int32_t gc_sym_get_tidx(int32_t h, int32_t number) {
  return Zero(h, [&](Instance& i) { return i.transitions.Rank(number); });
}

// ---- options ---------------------------------------------------------------------

#define TK_COMP_SETTER(name, method)                                                      \
  TK_COMP_API int32_t gc_opt_set_##name(int32_t h, int32_t value) {                       \
    return Zero(h, [&](Instance& i) { return i.options.method(value) ? 1 : 0; });         \
  }
// For options whose value is a number: a missing instance answers an error code. For example,
// gc_opt_get_ssb_level with an unknown handle returns GC_E_NO_INSTANCE.
#define TK_COMP_GETTER_CODE(name, field)                                                  \
  TK_COMP_API int32_t gc_opt_get_##name(int32_t h) {                                      \
    return Code(h, [&](Instance& i) { return i.options.field; });                         \
  }
// For on/off options: a missing instance reads as off. For example, gc_opt_get_ack_req with an
// unknown handle returns 0, so a new option must be listed under the macro whose failure answer
// suits it.
#define TK_COMP_GETTER_FLAG(name, field)                                                  \
  TK_COMP_API int32_t gc_opt_get_##name(int32_t h) {                                      \
    return Zero(h, [&](Instance& i) { return i.options.field; });                         \
  }

// The first argument becomes part of the exported name and the second is the method called:
// as_message_use with SetMessageUse yields gc_opt_set_as_message_use. The export answers 1 when
// the method returns true, and 0 when it returns false or no instance is found.
TK_COMP_SETTER(warning_level, SetWarningLevel)
TK_COMP_SETTER(ssb_level, SetSsbLevel)
TK_COMP_SETTER(crit_avail, SetCritAvail)
TK_COMP_SETTER(sskip_avail, SetSskipAvail)
TK_COMP_SETTER(sskip_on, SetSskipOn)
TK_COMP_SETTER(ack_req, SetAckReq)
TK_COMP_SETTER(target_machine, SetTargetMachine)
TK_COMP_SETTER(runtime_block, SetRuntimeBlock)
TK_COMP_SETTER(sync_avail, SetSyncAvail)
TK_COMP_SETTER(perm_il_man, SetPermIlMan)
TK_COMP_SETTER(as_message_use, SetMessageUse)
TK_COMP_SETTER(fb_interface, SetFbInterface)
TK_COMP_SETTER(condition_editor, SetConditionEditor)
TK_COMP_SETTER(swm_lock_flag, SetSwmLock)
TK_COMP_SETTER(v5_action_flag, SetV5Actions)
TK_COMP_SETTER(plc_open_flag, SetPlcOpen)
TK_COMP_SETTER(save_switching, SetSaveSwitching)

TK_COMP_GETTER_CODE(warning_level, warning_level)
TK_COMP_GETTER_CODE(ssb_level, ssb_level)
TK_COMP_GETTER_CODE(target_machine, target_machine)
TK_COMP_GETTER_CODE(runtime_block, runtime_block)
TK_COMP_GETTER_CODE(as_message_use, message_use)
TK_COMP_GETTER_CODE(fb_interface, fb_interface)
TK_COMP_GETTER_CODE(condition_editor, condition_editor)
TK_COMP_GETTER_FLAG(crit_avail, crit_avail)
TK_COMP_GETTER_FLAG(sskip_avail, sskip_avail)
TK_COMP_GETTER_FLAG(sskip_on, sskip_on)
TK_COMP_GETTER_FLAG(ack_req, ack_req)
TK_COMP_GETTER_FLAG(sync_avail, sync_avail)
TK_COMP_GETTER_FLAG(perm_il_man, perm_il_man)
TK_COMP_GETTER_FLAG(swm_lock_flag, swm_lock)
TK_COMP_GETTER_FLAG(v5_action_flag, v5_actions)
TK_COMP_GETTER_FLAG(plc_open_flag, plc_open)
TK_COMP_GETTER_FLAG(save_switching, save_switching)

// ---- interface link ------------------------------------------------------------------

TK_COMP_API const char* gc_com_getascii_ifx(int32_t h, uint32_t* switch_defaults) {
  // The fallbacks are string literals, which live as long as the program, so these paths never
  // hand the caller a null pointer. They leave switch_defaults unwritten.
  return WithInstance<const char*>(h, "", "", "", [&](Instance& i) -> const char* {
    return i.ifx ? i.ifx->GetAsciiIfx(switch_defaults) : "";
  });
}
TK_COMP_API void gc_com_ifx_sink_on(int32_t h) {
  // The interface link is optional for an instance, so each export in this group tests i.ifx
  // before using it; without a link this call does nothing.
  WithInstanceVoid(h, [](Instance& i) { if (i.ifx) i.ifx->SinkOn(); });
}
TK_COMP_API void gc_com_ifx_sink_off(int32_t h) {
  WithInstanceVoid(h, [](Instance& i) { if (i.ifx) i.ifx->SinkOff(); });
}
// Without a link the answer is 0 and *type is not written, the same as for a missing instance.
TK_COMP_API uint8_t gc_get_ifx_interface_type(int32_t h, int32_t* type) {
  return WithInstance<uint8_t>(h, 0, 0, 0, [&](Instance& i) -> uint8_t {
    return i.ifx ? i.ifx->InterfaceType(type) : 0;
  });
}
// Nothing tells the caller whether the two values were written, so it should set them to a known
// value before the call.
TK_COMP_API void gc_get_st_address(int32_t h, int32_t* first, int32_t* second) {
  WithInstanceVoid(h, [&](Instance& i) { if (i.ifx) i.ifx->GetStAddress(first, second); });
}
TK_COMP_API void gc_set_st_address(int32_t h, int32_t first, int32_t second) {
  WithInstanceVoid(h, [&](Instance& i) { if (i.ifx) i.ifx->SetStAddress(first, second); });
}
TK_COMP_API int32_t gc_com_keep_ifx(int32_t h) {
  // A missing link counts as nothing to do and answers 0, while a missing instance still answers
  // its error code. The next two exports follow the same rule.
  return Code(h, [](Instance& i) { return i.ifx ? i.ifx->KeepIfx() : 0; });
}
TK_COMP_API int32_t gc_com_update_done_ifx(int32_t h, int32_t number) {
  return Code(h, [&](Instance& i) { return i.ifx ? i.ifx->UpdateDone(number) : 0; });
}
TK_COMP_API int32_t gc_com_create_item_ifx(int32_t h, int32_t number) {
  return Code(h, [&](Instance& i) { return i.ifx ? i.ifx->CreateItem(number) : 0; });
}

// ---- operand and action languages, descriptions, calls -------------------------------

TK_COMP_API int32_t gc_cond_operand(int32_t h, const char* operand, char* text, char* alternative) {
  // The pointers are forwarded as received, without Safe, so how a null operand is treated is up
  // to the called function. The same holds for the other exports that forward to an Export
  // function.
  return Code(h, [&](Instance& i) { return tk::comp::ExportCondOperand(i, operand, text, alternative); });
}
TK_COMP_API int32_t gc_cond_comparator(int32_t h, const char* operand, const char* comparator, char* text,
                                       char* alternative) {
  return Code(h, [&](Instance& i) {
    return tk::comp::ExportCondComparator(i, operand, comparator, text, alternative);
  });
}
TK_COMP_API int32_t gc_cond_comparator_full(int32_t h, void* a1, void* a2, void* a3, void* a4, void* a5,
                                            void* a6, void* a7, void* a8, void* a9, void* a10, void* a11,
                                            void* a12) {
  // All twelve arguments are untyped pointers, so the compiler cannot notice two that are swapped.
  // Their order here must match the declaration of ExportCondComparatorFull.
  return Code(h, [&](Instance& i) {
    return tk::comp::ExportCondComparatorFull(i, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12);
  });
}
TK_COMP_API int32_t gc_cond_coil(int32_t h, const char* operand, char* text, char* alternative) {
  return Code(h, [&](Instance& i) { return tk::comp::ExportCondCoil(i, operand, text, alternative); });
}
TK_COMP_API int32_t gc_act_operator(int32_t h, const char* op, int32_t* kind, char* normalised) {
  return Code(h, [&](Instance& i) {
    // Results are collected in locals first, so if CheckOperator throws, the caller's outputs stay
    // as they were. Since k starts at 0, *kind gets a defined value even if the check leaves it
    // alone.
    int32_t k = 0;
    std::string text;
    const int32_t rc = tk::comp::ActionCompiler(i).CheckOperator(Safe(op), &k, &text);
    if (kind) *kind = k;
    // The text is copied whatever rc says, so a rejected operator still fills the output. The last
    // argument is the size the caller's buffer is expected to have.
    tk::comp::CopyActText(normalised, text, tk::comp::kActOperatorBuffer);
    return rc;
  });
}
TK_COMP_API int32_t gc_act_operand1(int32_t h, const char* operand, char* text, char* alternative) {
  return Code(h, [&](Instance& i) { return tk::comp::ExportActOperand1(i, operand, text, alternative); });
}
TK_COMP_API int32_t gc_act_operand2(int32_t h, const char* operand, char* text, char* alternative) {
  return Code(h, [&](Instance& i) { return tk::comp::ExportActOperand2(i, operand, text, alternative); });
}
TK_COMP_API int32_t gc_act_line(int32_t h, const char* op, const char* operand1, const char* operand2,
                                char* out_op, char* out1, char* out1_alternative, char* out2,
                                char* out2_alternative) {
  return Code(h, [&](Instance& i) {
    tk::comp::ActLineResult r;
    const int32_t rc = tk::comp::ActionCompiler(i).CheckLine(Safe(op), Safe(operand1), Safe(operand2), &r);
    // The texts are copied on every return code, not just on success, so the caller must judge the
    // line by rc and not by the outputs.
    tk::comp::CopyActLineTexts(r, out_op, out1, out1_alternative, out2, out2_alternative);
    return rc;
  });
}
TK_COMP_API int32_t gc_act_line_full(int32_t h, const char* op, const char* operand1, const char* operand2,
                                     int32_t* kind, char* out_op, char* out1, char* out1_alternative,
                                     char* out2, char* out2_alternative, int32_t* op_code,
                                     int32_t* operand1_code, int32_t* operand2_code) {
  return Code(h, [&](Instance& i) {
    tk::comp::ActLineResult r;
    // The outcome is taken from r.code at the end, not from the call itself, because the result
    // record also carries the kind and the three codes copied out below.
    tk::comp::ActionCompiler(i).CheckLineFull(Safe(op), Safe(operand1), Safe(operand2), &r);
    if (kind) *kind = r.kind;
    tk::comp::CopyActLineTexts(r, out_op, out1, out1_alternative, out2, out2_alternative);
    // Each of the number outputs may be null on its own, so a caller can ask for just the codes it
    // needs.
    if (op_code) *op_code = r.op_code;
    if (operand1_code) *operand1_code = r.op1_code;
    if (operand2_code) *operand2_code = r.op2_code;
    return r.code;
  });
}
TK_COMP_API int32_t gc_act_operand_desc(int32_t h, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6,
                                        void* a7) {
  return Code(h, [&](Instance& i) { return tk::comp::ExportActOperandDesc(i, a1, a2, a3, a4, a5, a6, a7); });
}
TK_COMP_API int32_t gc_act_line_split(int32_t h, const char* text, gc_split_node** parts) {
  return Code(h, [&](Instance& i) {
    // With nowhere to put the list, the split is skipped. Both paths answer 0, so the return value
    // says nothing about the text itself.
    if (!parts) return 0;
    *parts = tk::comp::SplitListOf(tk::comp::SplitAssignment(Safe(text), i.german_mnemonics));
    return 0;
  });
}
TK_COMP_API int32_t gc_get_sigli_desc(int32_t h, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6,
                                      void* a7) {
  return Code(h, [&](Instance& i) { return tk::comp::ExportSigliDesc(i, a1, a2, a3, a4, a5, a6, a7); });
}
TK_COMP_API int32_t gc_parse_call(int32_t h, gc_call_line* call_record) {
  return Code(h, [&](Instance& i) -> int32_t {
    // The inner catch also takes exceptions not derived from std::exception, which the handler in
    // WithInstance does not match. Removing it would narrow what is turned into GC_E_MEMORY;
    // gc_copy_called_block relies on the same arrangement.
    try {
      return tk::comp::ParseCall(i, call_record);
    } catch (...) {
      return GC_E_MEMORY;
    }
  });
}
TK_COMP_API int32_t gc_copy_called_block(int32_t h, int32_t kind, int32_t number) {
  return Code(h, [&](Instance& i) -> int32_t {
    try {
      return tk::comp::CopyCalledBlock(i, kind, number);
    } catch (...) {
      return GC_E_MEMORY;
    }
  });
}
// The two unnamed pointers are accepted but not forwarded. They hold their places in the parameter
// list, since callers pass arguments by position and out1 would otherwise shift.
TK_COMP_API int32_t gc_parse_operand(int32_t h, const char* text, void*, void*, void* out1, void* out2,
                                     void* out3, char* out_text) {
  return Code(h, [&](Instance& i) { return tk::comp::ExportParseOperand(i, text, out1, out2, out3, out_text); });
}
TK_COMP_API int32_t gc_get_xref_desc(int32_t h, const char* operand, void* out1, void* out2, void* out3,
                                     void* out4, void* out5, char* out_text) {
  // The five untyped outputs are passed on in the order received; a swapped pair would compile
  // without complaint.
  return Code(h, [&](Instance& i) {
    return tk::comp::ExportXrefDesc(i, operand, out1, out2, out3, out4, out5, out_text);
  });
}

}  // extern "C"
