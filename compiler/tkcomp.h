/* tkcomp: the compiler library's C interface.
 *
 * Compiler instances are opened with gc_com_open and named by handles 1..17.
 * Every export that takes a handle answers 49 when the library has no
 * instance table and 4 when the handle names no instance, unless its comment
 * gives another "nothing" value; nothing is written to out parameters then.
 *
 * Records: all integers are 32-bit signed unless said otherwise; texts are
 * NUL-terminated Windows-1252 texts. Fields that hold a host object, a
 * session or context handle, an editor object or a window are pointer-sized
 * here (the exchange keeps a pointer or handle in them, never an id cut to
 * 32 bits). The editor owns every record it hands over; the library keeps no
 * pointer into them after a call returns. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "host/blkcomp/blkcomp.h"
#include "host/objbase/aut.h"

#define TK_COMP_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

#define GC_RELEASE 52          /* gc_lim_get_release */
#define GC_MAX_INSTANCES 17    /* handles 1..17 */
#define GC_E_NO_INSTANCE 4     /* handle names no instance / all slots in use */
#define GC_E_MEMORY 6
#define GC_E_HOST 20           /* open reason: host session, context or block */
#define GC_E_NO_TABLE 49       /* no instance table (or a handle outside 0..17 at close) */

/* ---- records ------------------------------------------------------------ */

typedef struct gc_open_record {
  HAUTOBJ program;            /* pointer-sized */
  HAUTOBJ container;          /* pointer-sized; must be set */
  HAUTOBJ block;              /* pointer-sized; must be set */
  void* interface_editor;     /* pointer-sized; the block-interface editor object or null */
  int32_t fb_interface;       /* 250..253, applied at open */
  char mnemonic_set;          /* 'I' international, else German */
  int32_t chart_source_version;
  void* editor_window;        /* pointer-sized */
  const char* declaration_text; /* may be null */
  uint32_t input_presence;
  uint32_t output_presence;
  uint32_t switch_defaults;   /* 0 stands for 4401 */
  uint8_t read_only;          /* nonzero: every compile only checks */
  uint8_t source_or_unsaved;
  uint8_t unsaved_flag1;      /* not read by the library */
  uint8_t unsaved_flag2;      /* not read by the library */
  uint8_t link_flag;
} gc_open_record;

typedef struct gc_open_result {
  HBCSESSION session;         /* pointer-sized; session without program, null on failure */
  HBCCONTEXT context;         /* pointer-sized; compile context, null on failure */
  int32_t handle;             /* 1..17, -1 on failure */
  int32_t reason;             /* 0, 6, 20 or the interface link's code */
} gc_open_result;

/* Node kinds of gc_chart_node. */
#define GC_NODE_STEP 1
#define GC_NODE_TRANSITION 2
#define GC_NODE_SIM_BEGIN 3
#define GC_NODE_SIM_END 4
#define GC_NODE_ALT_BEGIN 5
#define GC_NODE_ALT_END 6
#define GC_NODE_JUMP 7
#define GC_NODE_JUMP_DEST 8
#define GC_NODE_CHAIN_END 9
#define GC_NODE_CHAIN_HEAD 11

typedef struct gc_action_entry {
  char event[22];             /* empty text ends the table */
  char operand[256];
  char operand2[256];
} gc_action_entry;

typedef struct gc_statement {
  char operation[15];         /* list ends with both texts empty */
  char operand[256];
} gc_statement;

typedef struct gc_chart_node {
  struct gc_chart_node* up;
  struct gc_chart_node* down;
  struct gc_chart_node* right;
  struct gc_chart_node* left;
  int32_t kind;
  int32_t fault_bits;         /* 0x01 condition, 0x02 interlock, 0x04 supervision */
  int32_t number;
  char name[25];
  int32_t work;               /* the library's scratch field; pass 0 */
  int32_t initial;
  int32_t deleted;
  gc_action_entry* actions;
  gc_statement* interlock;
  gc_statement* supervision;
  gc_statement* condition;
  const char* comment;
} gc_chart_node;

typedef struct gc_perm_op {
  int32_t kind;               /* 1 condition, 2 block call */
  int32_t flags;              /* 8: fault mark */
  int32_t index;              /* written by the analyser */
  int32_t reserved1;
  int32_t reserved2;
  gc_statement* statements;
  void* work;
  struct gc_perm_op* next;
} gc_perm_op;

typedef struct gc_chart_record {
  HAUTOBJ program;            /* pointer-sized */
  HAUTOBJ container;          /* pointer-sized */
  HAUTOBJ block;              /* pointer-sized */
  HAUTOBJ instance_db;        /* pointer-sized; may be null */
  int32_t renew_all_stamps;
  int32_t status;
  int32_t change_bits;
  const char* title_addition;
  const char* comment;
  gc_chart_node* root;        /* the fixed head step TqS_0 */
  gc_perm_op* permanent_before;
  gc_perm_op* permanent_after;
  const char* interlock_alarm_text;
  const char* supervision_alarm_text;
  int32_t interlock_alarm_switch;
  int32_t supervision_alarm_switch;
  uint8_t first_compile;
  uint8_t diagnostic_structures;
} gc_chart_record;

/* One compile message. Location kinds: 0 none, 90/110 permanent operation
 * before/after the sequencer, 100 block, 120 interface item, 200 step,
 * 300 transition, 400 step actions, 500 transition condition,
 * 600 supervision, 700 interlock. */
typedef struct gc_message {
  int32_t location;
  int32_t element;
  int32_t detail;
  int32_t reserved;
  int32_t number;
} gc_message;

/* ---- instance ----------------------------------------------------------- */

TK_COMP_API int32_t gc_lim_get_release(void);
TK_COMP_API int32_t gc_com_open(const gc_open_record* record, gc_open_result* result);
TK_COMP_API int32_t gc_com_close(int32_t handle);
/* The handle is taken from result->handle; result->reason must be 0. */
TK_COMP_API int32_t gc_update_compile_info(const gc_open_record* record, gc_open_result* result);
/* 1 and the program session, else 0. */
TK_COMP_API int32_t gc_get_symtab_handle(int32_t handle, HBCSESSION* session);
/* Mode 1 reloads the program session's symbol cache (53 when that fails);
 * mode 2 sets the session idle (7) and back to working (0), so it keeps
 * resolving the program's symbols; any other mode 120. */
TK_COMP_API int32_t gc_sym_update_cache(int32_t handle, int32_t mode);
/* kind 'T' or 'L', index 0..251; "nothing": null, count untouched. */
TK_COMP_API const uint8_t* gc_get_cond_desc(int32_t handle, char kind, int32_t index, int32_t* count);

/* ---- compile ------------------------------------------------------------
 * gc_com_compile_code: flags low byte 1 generates (a read-only instance
 * only checks), 0 checks. The pass reports its progress to the editor
 * window (WM_USER: wParam 1 range 160 or 60, 2 step width 10, 3 per stage),
 * analyses the chart, adopts the chart's host objects, prepares the block,
 * and then either generates (system functions, alarm classes, interface,
 * the generators in their fixed order, titles, text library, stamps and the
 * store) or runs the checking stages. Returns 0..3 from the message lists;
 * a pass that failed answers 2 even when its message was lost. The
 * preparation's markers and stamps are written with the stored block in one
 * update of the project: a compile that fails leaves the block as it was.
 * A generator stage this build lacks is the error (0, 0, 1090, 49). */
TK_COMP_API int32_t gc_com_compile_code(int32_t handle, const gc_chart_record* chart, int32_t flags);
/* Compiles the instance data block DB db_number of FB (SFB with sfb_flag)
 * fb_number in the instance's block folder: 0, or 24 (FB number outside
 * 0..65535, DB number outside 1..65535, or the host refused). */
TK_COMP_API int32_t gc_com_compile_data(int32_t handle, int32_t fb_number, int32_t db_number,
                                        int32_t sfb_flag, int32_t full_flag, int32_t mode_bits);

/* ---- messages ----------------------------------------------------------- */
TK_COMP_API int32_t gc_res_get_err(int32_t handle, const gc_message** messages);
/* 0 at warning level 210 (the array is still stored). */
TK_COMP_API int32_t gc_res_get_warn(int32_t handle, const gc_message** messages);

/* ---- step and transition symbol tables ---------------------------------
 * A block holds at most 250 steps and 250 transitions besides the fixed
 * heads TqS_0 and TqT_0: the 251st definition answers 101 (102), and a
 * compile of a chart with more gives error (100, 0, 0, 101) (102). */
TK_COMP_API int32_t gc_sym_def_s(int32_t handle, int32_t number, const char* name);
TK_COMP_API int32_t gc_sym_def_t(int32_t handle, int32_t number, const char* name);
TK_COMP_API int32_t gc_sym_upd_snum(int32_t handle, const char* name, int32_t number);
TK_COMP_API int32_t gc_sym_upd_tnum(int32_t handle, const char* name, int32_t number);
TK_COMP_API int32_t gc_sym_upd_sname(int32_t handle, int32_t number, const char* name);
TK_COMP_API int32_t gc_sym_upd_tname(int32_t handle, int32_t number, const char* name);
TK_COMP_API int32_t gc_sym_undef_s(int32_t handle, int32_t number);
TK_COMP_API int32_t gc_sym_undef_t(int32_t handle, int32_t number);
/* Rank of a defined number; 0 when undefined or no instance. */
TK_COMP_API int32_t gc_sym_get_sidx(int32_t handle, int32_t number);
TK_COMP_API int32_t gc_sym_get_tidx(int32_t handle, int32_t number);

/* ---- options: setters return 1 taken, 0 refused or no instance --------- */
#define TK_COMP_OPTIONS(X)      \
  X(warning_level)              \
  X(ssb_level)                  \
  X(crit_avail)                 \
  X(sskip_avail)                \
  X(sskip_on)                   \
  X(ack_req)                    \
  X(target_machine)             \
  X(runtime_block)              \
  X(sync_avail)                 \
  X(perm_il_man)                \
  X(as_message_use)             \
  X(fb_interface)               \
  X(condition_editor)           \
  X(swm_lock_flag)              \
  X(v5_action_flag)             \
  X(plc_open_flag)              \
  X(save_switching)
#define TK_COMP_DECLARE_OPTION(name)                                   \
  TK_COMP_API int32_t gc_opt_set_##name(int32_t handle, int32_t value); \
  TK_COMP_API int32_t gc_opt_get_##name(int32_t handle);
TK_COMP_OPTIONS(TK_COMP_DECLARE_OPTION)
#undef TK_COMP_DECLARE_OPTION
/* The getters of warning_level, ssb_level, target_machine, runtime_block,
 * as_message_use, fb_interface and condition_editor answer 49/4 without an
 * instance; the ten yes/no getters answer 0. */

/* ---- block-interface editor link ----------------------------------------
 * Forwarded to the interface link; without one (or without an instance)
 * they answer their "nothing" value. */
/* "Nothing": an empty text. */
TK_COMP_API const char* gc_com_getascii_ifx(int32_t handle, uint32_t* switch_defaults);
TK_COMP_API void gc_com_ifx_sink_on(int32_t handle);
TK_COMP_API void gc_com_ifx_sink_off(int32_t handle);
/* "Nothing": 0. */
TK_COMP_API uint8_t gc_get_ifx_interface_type(int32_t handle, int32_t* type);
TK_COMP_API void gc_get_st_address(int32_t handle, int32_t* first, int32_t* second);
TK_COMP_API void gc_set_st_address(int32_t handle, int32_t first, int32_t second);
TK_COMP_API int32_t gc_com_keep_ifx(int32_t handle);
TK_COMP_API int32_t gc_com_update_done_ifx(int32_t handle, int32_t number);
TK_COMP_API int32_t gc_com_create_item_ifx(int32_t handle, int32_t number);

/* ---- what the editor installs -------------------------------------------
 * The interface link sends WM_USER messages to the editor window of the
 * open record (post != 0: do not wait) and asks the application for help
 * on a context; until the editor installs them, messages are dropped (a
 * send answers 0) and help requests are ignored. Null uninstalls. */
typedef intptr_t (*gc_window_fn)(void* window, uint32_t message, uintptr_t wparam, intptr_t lparam,
                                 int32_t post);
typedef void (*gc_help_fn)(uint32_t context);
TK_COMP_API void gc_ifx_set_window_fn(gc_window_fn fn);
TK_COMP_API void gc_ifx_set_help_fn(gc_help_fn fn);
/* The library's texts (interface comments, item names, refusals) come from
 * the language resource file of the letter (a German, b English, ...), found
 * where the editor's own are; 1 when a file was loaded, 0 when only the
 * built-in texts answer. Without a call the default language is used. */
TK_COMP_API int32_t gc_set_language(char letter);
/* A yes/no question to the user of the editor window given in the open
 * record, with its text in the library's language; the function answers 1
 * for yes. A compile asks when an action's block call needs its instance
 * data block generated again. Without one (null uninstalls) nothing is asked
 * and the answer is no. */
typedef int32_t (*gc_question_fn)(void* window, const char* text);
TK_COMP_API void gc_set_question_fn(gc_question_fn fn);

/* ---- operand and action languages, operand descriptions, block calls.
 * Without an instance each answers 4. GC_E_NOT_BUILT (49) is what a part
 * that is not built yet answers (it writes nothing). */
#define GC_E_NOT_BUILT 49
TK_COMP_API int32_t gc_cond_operand(int32_t handle, const char* operand, char* text, char* alternative);
TK_COMP_API int32_t gc_cond_comparator(int32_t handle, const char* operand, const char* comparator,
                                       char* text, char* alternative);
TK_COMP_API int32_t gc_cond_comparator_full(int32_t handle, void* a1, void* a2, void* a3, void* a4,
                                            void* a5, void* a6, void* a7, void* a8, void* a9,
                                            void* a10, void* a11, void* a12);
TK_COMP_API int32_t gc_cond_coil(int32_t handle, const char* operand, char* text, char* alternative);
/* Action operators, lines and assignments. Texts of up to 255 characters
 * (buffers of 256), the operator text up to 21 (a buffer of 22); every
 * output may be null and is cleared first.
 * gc_act_operator: 0 or 401..404, 410; the kind (0 none, 1 Boolean, 2 with
 * a time or counter value, 3 block call) is set by a recognised qualifier
 * even when the operator is refused; the normalised text is empty then. */
TK_COMP_API int32_t gc_act_operator(int32_t handle, const char* op, int32_t* kind, char* normalised);
TK_COMP_API int32_t gc_act_operand1(int32_t handle, const char* operand, char* text, char* alternative);
TK_COMP_API int32_t gc_act_operand2(int32_t handle, const char* operand, char* text, char* alternative);
/* The texts are filled when the line is accepted (an assignment's texts
 * always). */
TK_COMP_API int32_t gc_act_line(int32_t handle, const char* op, const char* operand1, const char* operand2,
                                char* out_op, char* out1, char* out1_alternative, char* out2,
                                char* out2_alternative);
/* One code per part besides the overall result. */
TK_COMP_API int32_t gc_act_line_full(int32_t handle, const char* op, const char* operand1,
                                     const char* operand2, int32_t* kind, char* out_op, char* out1,
                                     char* out1_alternative, char* out2, char* out2_alternative,
                                     int32_t* op_code, int32_t* operand1_code, int32_t* operand2_code);
TK_COMP_API int32_t gc_act_operand_desc(int32_t handle, void* a1, void* a2, void* a3, void* a4,
                                        void* a5, void* a6, void* a7);
/* The parts of an action line's first operand: destination, first and
 * second operand of an assignment, each only when present. The nodes come
 * from malloc; the caller frees each one with free(). *parts is null when
 * the destination is empty. */
#define GC_SPLIT_TEXT 81
typedef struct gc_split_node {
  char text[GC_SPLIT_TEXT];
  struct gc_split_node* next;
} gc_split_node;
TK_COMP_API int32_t gc_act_line_split(int32_t handle, const char* text, gc_split_node** parts);
TK_COMP_API int32_t gc_get_sigli_desc(int32_t handle, void* a1, void* a2, void* a3, void* a4,
                                      void* a5, void* a6, void* a7);
/* One line of a block call (gc_parse_call). The first record is the call
 * ("FB5,DB7", "FC3", "SFB4,#INST"), each following one an actual parameter.
 * The caller fills `text` and the link of zero-filled records allocated
 * with calloc; the library fills the rest and appends records (calloc) for
 * formal parameters without an actual line. The caller frees the whole list
 * with free(). Texts are NUL-terminated within their field. */
typedef struct gc_call_line {
  char text[81];         /* call: block [, instance]; parameter: the actual */
  char section[16];      /* call: "CODE"; parameter: "IN", "OUT", "IN_OUT" */
  char type_name[32];    /* call: "FB_SFB" with an instance; parameter: type name or "SYSTEM" */
  char name[25];         /* call: "CALL"; parameter: name of the formal parameter */
  char type_text[81];    /* call: normalised instance; parameter: full type text, "???" for none */
  char comment[81];      /* parameter: comment of the formal parameter */
  char normalised[81];   /* call: block "," instance; parameter: normalised actual */
  char alternative[256]; /* the other spelling */
  char reference[256];   /* parameter: the text with which code addresses the actual */
  int32_t code;          /* result of this line */
  struct gc_call_line* next;
} gc_call_line;
/* Checks a block call: resolves the block, reads its interface, checks the
 * instance data block and pairs the actual parameters with the formal ones.
 * 424 for a null record; else the call line's code when not 0, else the
 * first parameter code. A missing block is reported (106, 111, 112, 113),
 * never copied into the project (gc_copy_called_block copies it on request); an instance data block that does not fit
 * (114, 115, 116) is reported and left as it is. Lists longer than
 * GC_CALL_MAX_LINES records (or cyclic ones) give 424 with nothing written. */
#define GC_CALL_MAX_LINES 1024
TK_COMP_API int32_t gc_parse_call(int32_t handle, gc_call_line* call_record);
/* Copies a called block that gc_parse_call found missing (106, 111, 112,
 * 113) from its standard library into the block folder of the open record.
 * A check never copies; the editor calls this only after its user agreed.
 * kind: 23 function block, 24 function, 32 system function block, 33
 * system function; number 1..65535. The library is named by a registry
 * value "<library>/<program>" (system blocks: HKLM
 * "SOFTWARE\Korvath\Ovrin\2.0\Applications\z9libs\stdlibs", value
 * "Pfad_builtin_V3" for a block of format version 3, else "Pfad_builtin_V2";
 * other blocks: the value "TqLibPath" under HKLM "SOFTWARE\" followed by the
 * value "RegPath" of HKLM "SOFTWARE\Korvath\Kelbo\Z9TAKRO"); the names are
 * looked up among the host's objects, never loaded as code. The current
 * object set is the same afterwards. 0: copied, or the project holds the
 * block already (nothing is copied); 420 kind or number out of range; else
 * one of the codes below, with nothing changed in the project. */
#define GC_LIB_NO_PATH 7661     /* registry key or value missing, unreadable or not "<library>/<program>" */
#define GC_LIB_NO_LIBRARY 7662  /* no library project of that name */
#define GC_LIB_NO_PROGRAM 7663  /* the library has no such program, or the program no block folder */
#define GC_LIB_NO_BLOCK 7664    /* the library's program holds no block of that kind and number */
#define GC_LIB_NAME_TAKEN 7665  /* another block of the project has the library block's name */
#define GC_LIB_COPY_FAILED 7666 /* an object set could not be opened, or the copy or its saving failed */
TK_COMP_API int32_t gc_copy_called_block(int32_t handle, int32_t kind, int32_t number);
/* The out text's first character is cleared first (for a found instance). */
TK_COMP_API int32_t gc_parse_operand(int32_t handle, const char* text, void* ignored1, void* ignored2,
                                     void* out1, void* out2, void* out3, char* out_text);
TK_COMP_API int32_t gc_get_xref_desc(int32_t handle, const char* operand, void* out1, void* out2,
                                     void* out3, void* out4, void* out5, char* out_text);

#ifdef __cplusplus
}
#endif
