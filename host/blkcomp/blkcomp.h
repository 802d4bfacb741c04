/* The block library: sessions and contexts, blocks with their sections and
 * attributes in the project store, block interfaces (declaration lists),
 * symbols and the instance data block compiler. The statement-list code
 * lists, the machine code and the operands are declared in
 * stl/blkcomp_code.h, which this header includes.
 *
 * Every function returns a BCRESULT (blkcomp_errors.h) unless it says
 * otherwise. Handles are process-local ids; a closed handle is invalid.
 * Blocks are named by their project object (HAUTOBJ); a block must be opened
 * in a session before its sections and attributes are used. Changes stay in
 * the open block until StoreBlock writes all of them in one transaction.
 * Indexes (section elements, declaration items) count from 1. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "host/blkcomp/blkcomp_errors.h"
#include "host/objbase/aut.h"

#if defined(__has_include)
#if __has_include("host/blkcomp/stl/blkcomp_code.h")
#include "host/blkcomp/stl/blkcomp_code.h"
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct BcSession_* HBCSESSION;
typedef struct BcContext_* HBCCONTEXT;
typedef struct BcDecl_* HBCDECL;

/* ---- start-up and shut-down -------------------------------------------
 * The library is usable once loaded; the start-up calls answer 0. The
 * shut-down calls release what is still open: declaration lists (129),
 * open blocks without storing them (17), sessions and contexts (111). Order at start-up: 112, 18, 149, 91,
 * 170, 179; at shut-down the reverse: 180, 169, 129, 90, 17, 111. */
BCRESULT blkcomp_StartSessions(void);     /* 112 */
BCRESULT blkcomp_StartBlocks(void);       /* 18 */
BCRESULT blkcomp_StartDeclarations(void); /* 149 */
BCRESULT blkcomp_StartCode(void);         /* 91 */
BCRESULT blkcomp_StartNetworks(void);     /* 170 */
BCRESULT blkcomp_StartCompiler(void);     /* 179 */
BCRESULT blkcomp_StopCompiler(void);      /* 180 */
BCRESULT blkcomp_StopNetworks(void);      /* 169 */
BCRESULT blkcomp_StopDeclarations(void);  /* 129 */
BCRESULT blkcomp_StopCode(void);          /* 90 */
BCRESULT blkcomp_StopBlocks(void);        /* 17 */
BCRESULT blkcomp_StopSessions(void);      /* 111 */

/* ---- sessions ----------------------------------------------------------
 * A session works for one program (its symbol table) or for none. */
#define BC_SESSION_ACTIVE 0 /* working state */
#define BC_SESSION_IDLE   7 /* left alone; symbols are not resolved through it */
BCRESULT blkcomp_OpenSession(HBCSESSION* session, HAUTOBJ program); /* program may be null */
BCRESULT blkcomp_CloseSession(HBCSESSION session);  /* closes its blocks without storing */
BCRESULT blkcomp_SetSessionState(HBCSESSION session, int state);
/* Reloads the session's symbol cache from the program's symbol table;
 * *changed (may be null) gets 1 when the symbols differ from the cache. */
BCRESULT blkcomp_SaveSession(HBCSESSION session, int flags, int* changed);
/* Reloads the symbol cache for a block (mode 6: all symbols); mode 0 keeps
 * the symbols the session read when it was opened or last reloaded. */
BCRESULT blkcomp_LoadSymbols(HBCSESSION session, HAUTOBJ block, int mode);
/* The same, bound by name; the declaration list is not changed. */
BCRESULT symtab_vars_load_symbols(HBCSESSION session, HBCDECL list, HAUTOBJ block, int mode);

/* Host objects are named by six numbers (the identity of a symbol table
 * that the store reported as changed, created or deleted). */
typedef struct BCOBJECTID {
  int32_t objectType, objectId, unitType, unitId, envType, envId;
} BCOBJECTID;
/* Reloads the session's symbol cache after the program's symbol table
 * changed. table names that table (its identity as the store reported it),
 * or is null / all zero when the table is gone or not known; a table that
 * is not the session program's gives BC_E_NOT_FOUND and the cache stays.
 * *changed (may be null) gets 1 when the symbols differ from the cache.
 * 399 is the call of current documents, 361 that of older ones; both work
 * alike. */
BCRESULT blkcomp_ReloadSymbolTable(HBCSESSION session, const BCOBJECTID* table, int* changed);       /* 399 */
BCRESULT blkcomp_ReloadSymbolTableLegacy(HBCSESSION session, const BCOBJECTID* table, int* changed); /* 361 */

/* ---- contexts ----------------------------------------------------------
 * flags: bit 0 international mnemonics (else German), 0x10 compile context. */
#define BC_CONTEXT_INTERNATIONAL 0x01u
typedef int (*BCCALLBACK)(intptr_t first, intptr_t second);
BCRESULT blkcomp_CreateContext(HBCCONTEXT* context, uint32_t flags, intptr_t value,
                               BCCALLBACK callback, void* user, HAUTTRACE trace,
                               intptr_t reserved);
BCRESULT blkcomp_DeleteContext(HBCCONTEXT context);
/* Not a BCRESULT: 1 for international mnemonics, 0 for German ones (also
 * for a null or closed context). */
int blkcomp_ContextMnemonics(void* context);

/* ---- blocks ------------------------------------------------------------ */
#define BC_SECTION_CODE         0x1200000 /* statement-list code, one element per network */
#define BC_SECTION_CODE_AUX     0x1200064
#define BC_SECTION_NETWORK_TEXT 0x12000C8 /* network titles and comments, one per network */

#define BC_ATTR_INTERFACE       0x1200010 /* binary interface (DeclToBinary) */
#define BC_ATTR_INTERFACE_TEXT  0x120006B /* interface as declaration source text */
#define BC_ATTR_TITLE_RECORD    0x12000D8

/* flags 0. BC_E_ALREADY_OPEN when the block is open already (it stays open
 * in the session that opened it). */
BCRESULT blkcomp_OpenBlock(HAUTOBJ block, HBCSESSION session, int flags);
/* Reads the stored sections of an open block now, so that later reads do
 * not meet a damaged store: BC_E_DAMAGED names a damaged section. */
BCRESULT blkcomp_PrepareBlock(HAUTOBJ block);
/* Writes every change of the open block in one transaction (mode 2; other
 * modes as 2). BC_E_STORE: rejected, nothing written; GetStoreError tells
 * why. BC_E_TOO_SMALL: the block is too large (the sections and attributes
 * it holds since it was opened, together above BC_MAX_BLOCK_BYTES), nothing
 * written; GetStoreError gives BC_STORE_TOO_LARGE. */
#define BC_MAX_BLOCK_BYTES 0x1000000u /* 16 MiB */
#define BC_STORE_TOO_LARGE (-13)
BCRESULT blkcomp_StoreBlock(HAUTOBJ block, int mode);
/* The last store rejection: *detail gets the project store's code; text
 * (may be null) a description. */
BCRESULT blkcomp_GetStoreError(HAUTOBJ block, int* detail, char* text, uint32_t size);
BCRESULT blkcomp_CloseBlock(HAUTOBJ block); /* unstored changes are dropped */

/* Block information, ten 32-bit words (1-based as named here):
 * 1 object type, 2 block number, 3 size of the binary interface in bytes,
 * 4 code elements, 5 network text elements, 6 1 when the interface text
 * exists, 7 1 when network texts and the title record exist, 8 the block
 * language, 9 and 10 reserved (0). */
BCRESULT blkcomp_GetBlockInfo(HAUTOBJ block, uint32_t info[10]);
/* 0 when the object is a block (FB, FC, DB, SFB, other block) lying in the
 * container (null: any container), else BC_E_BLOCK_KIND. */
BCRESULT blkcomp_CheckBlockKind(HAUTOBJ block, HAUTOBJ container);
BCRESULT blkcomp_SetBlockLanguage(HAUTOBJ block, int language);

/* Sections. State values are the caller's (6: being generated). */
BCRESULT blkcomp_SetSectionState(HAUTOBJ block, int section, int state);
BCRESULT blkcomp_GetSectionState(HAUTOBJ block, int section, int* state);
BCRESULT blkcomp_GetElementSize(HAUTOBJ block, int section, uint32_t index, uint32_t* size);
/* *size: capacity in, bytes out (BC_E_TOO_SMALL with *size = the need).
 * extra (may be null): the word written with the element. */
BCRESULT blkcomp_ReadElement(HAUTOBJ block, int section, uint32_t index, uint32_t* size,
                             void* buffer, uint32_t* extra);
#define BC_WRITE_REPLACE 1 /* replace element index (index = count + 1 appends) */
#define BC_WRITE_APPEND  2 /* append; index is ignored */
BCRESULT blkcomp_WriteSection(HAUTOBJ block, int section, uint32_t index, uint32_t size,
                              const void* buffer, uint32_t extra, int mode);

/* Attributes of an open block (binary values; the block's own project
 * attributes of the same id). */
BCRESULT blkcomp_GetAttrSize(HAUTOBJ block, int attr, uint32_t* size); /* 0 when not set */
BCRESULT blkcomp_ResetAttr(HAUTOBJ block, int attr, int flags, int reserved); /* empties it */
BCRESULT blkcomp_WriteAttr(HAUTOBJ block, int attr, uint32_t size, const void* buffer, int flags);
/* *size: capacity in, bytes out (BC_E_TOO_SMALL with *size = the need). */
BCRESULT blkcomp_ReadAttr(HAUTOBJ block, int attr, uint32_t* size, void* buffer);
BCRESULT blkcomp_ReleaseAttr(HAUTOBJ block, int attr, uint32_t size);

/* ---- memory handed between the library and its callers ----------------- */
BCRESULT blkcomp_Alloc(uint32_t size, void** memory); /* zeroed */
BCRESULT blkcomp_FreeArray(void* memory);            /* null: BC_E_NOTHING_TO_FREE */
/* Error details of the calling thread's last failed call that leaves some:
 * StoreBlock (a rejection or a block too large), DeclFromSource and
 * CompileSource (syntax errors, unresolved types, a data block too large). They stay until
 * FreeErrorInfo or the next such failure of the thread. */
typedef struct BCERRORINFO {
  BCRESULT result;   /* what the call returned */
  int32_t detail;    /* store rejection: the project store's code; unresolved type: its UDT number */
  uint32_t position; /* syntax error: byte offset in the text */
  char text[256];    /* a description */
} BCERRORINFO;
/* BC_E_NOT_FOUND when there are none. */
BCRESULT blkcomp_GetErrorInfo(const BCERRORINFO** info);
BCRESULT blkcomp_FreeErrorInfo(void); /* 0 also when there are none */

/* ---- declarations (block interfaces) ----------------------------------- */
#define BC_SECTION_IN     1
#define BC_SECTION_OUT    2
#define BC_SECTION_IN_OUT 3
#define BC_SECTION_STAT   4
#define BC_SECTION_TEMP   5

#define BC_TYPE_BOOL      1
#define BC_TYPE_BYTE      2
#define BC_TYPE_CHAR      3
#define BC_TYPE_WORD      4
#define BC_TYPE_INT       5
#define BC_TYPE_DWORD     6
#define BC_TYPE_DINT      7
#define BC_TYPE_REAL      8
#define BC_TYPE_DATE      9
#define BC_TYPE_TOD       10
#define BC_TYPE_TIME      11
#define BC_TYPE_Y4TIME    12
#define BC_TYPE_DT        14
#define BC_TYPE_ARRAY     16
#define BC_TYPE_STRUCT    17
#define BC_TYPE_STRING    19
#define BC_TYPE_POINTER   20
#define BC_TYPE_ANY       22
#define BC_TYPE_BLOCK_FB  23
#define BC_TYPE_BLOCK_FC  24
#define BC_TYPE_BLOCK_DB  25
#define BC_TYPE_BLOCK_SDB 26
#define BC_TYPE_COUNTER   28
#define BC_TYPE_TIMER     29
#define BC_TYPE_UDT       31
#define BC_TYPE_SFB       32 /* a multiple instance of an SFB (typeNumber) */

#define BC_ITEM_TOP    1 /* a top-level item of its section */
#define BC_ITEM_MEMBER 2 /* a member of a structure, or an array's element type */
#define BC_ITEM_END    3 /* END_STRUCT */

#pragma pack(push, 1)
/* One item (103 bytes). On insert only section, name and type count. */
typedef struct BCDECLITEM {
  uint8_t kind;          /* 0  BC_ITEM_... */
  uint8_t section;       /* 1  BC_SECTION_... */
  char name[80];         /* 2  NUL-terminated, at most 79 bytes; empty for an element type */
  uint8_t type;          /* 82 BC_TYPE_... */
  uint8_t reserved1;     /* 83 */
  uint16_t typeNumber;   /* 84 UDT, FB or SFB number; STRING length */
  uint8_t typeFlag;      /* 86 1: a multiple instance (type BC_TYPE_BLOCK_FB "FB n" or BC_TYPE_SFB) */
  uint8_t reserved2;     /* 87 */
  uint32_t bitAddress;   /* 88 bit address in its area (TEMP: the temporary area) */
  uint16_t memberCount;  /* 92 direct members of a STRUCT */
  uint16_t reserved3;    /* 94 */
  int32_t value;         /* 96 scalar initial value; UDT and multiple instance: type number,
                            negative when unresolved */
  uint8_t reserved4[3];  /* 100 */
} BCDECLITEM;

/* List information (32 bytes). */
typedef struct BCDECLINFO {
  uint16_t itemCount;    /* 0  every item (members and END_STRUCT too) */
  uint16_t inCount;      /* 2  top-level items per section */
  uint16_t outCount;     /* 4 */
  uint16_t inOutCount;   /* 6 */
  uint16_t statCount;    /* 8 */
  uint16_t tempCount;    /* 10 */
  uint16_t reserved[3];  /* 12 */
  uint16_t paramLength;  /* 18 bytes of IN, OUT and IN_OUT */
  uint32_t dataLength;   /* 20 bytes of the instance data (parameters and statics) */
  uint32_t tempLength;   /* 24 bytes of the temporary area */
  uint32_t reserved2;    /* 28 */
} BCDECLINFO;

typedef struct BCTYPEREC {
  uint8_t type;          /* BC_TYPE_... */
  uint8_t one;           /* 1 */
  uint16_t number;       /* typeNumber of the item */
  uint32_t reserved;
} BCTYPEREC;
#pragma pack(pop)

/* Array bounds (one record per dimension, linked). Records handed to the
 * library must come from blkcomp_Alloc; the library takes them over. */
typedef struct BCBOUNDS {
  int16_t lower;
  int16_t upper;
  struct BCBOUNDS* next;
} BCBOUNDS;

/* Initial value of an array: a chain of entries. Handed over: from
 * blkcomp_Alloc, taken over by the library. */
#define BC_INIT_VALUE 2
typedef struct BCINITREC {
  uint8_t type;          /* element type */
  uint8_t kind;          /* BC_INIT_VALUE (0 is taken as BC_INIT_VALUE) */
  uint16_t reserved;
  uint16_t repeat;       /* repetition factor, at least 1 */
  uint16_t reserved2;
  uint32_t value;        /* byte, 16-bit or 32-bit value by the type */
  struct BCINITREC* next;
} BCINITREC;

/* What DeclGetInitValue gives for an ARRAY (owned by the list; valid until
 * the list changes). */
typedef struct BCARRAYVALUE {
  int16_t lower;
  int16_t upper;
  const struct BCARRAYVALUE* link; /* next dimension, null for the last */
  const BCINITREC* values;         /* initial values, null when none */
} BCARRAYVALUE;

typedef struct BCSYSATTR {
  const char* name;
  const char* value;
} BCSYSATTR;
typedef struct BCSYSATTRS {
  uint32_t count;
  const BCSYSATTR* items;
} BCSYSATTRS;

/* From declaration source text (VAR_INPUT ... END_VAR sections). On
 * BC_E_SYNTAX *errorPosition (may be null) gets the byte offset of the
 * fault and *list stays null. BC_E_TYPE_UNRESOLVED: a UDT could not be
 * found in the project; *list holds the interface, the item's value is the
 * negative type number. block (may be null) is where UDTs are looked for. */
BCRESULT blkcomp_DeclFromSource(HBCCONTEXT context, const char* text, HBCDECL* list,
                                uint32_t* errorPosition, HAUTOBJ block);
/* Declaration source text of the list; *size: capacity in, bytes without
 * the NUL out (BC_E_TOO_SMALL with *size = the need). */
BCRESULT blkcomp_DeclToBuffer(HBCCONTEXT context, HAUTOBJ source, HBCSESSION session,
                              HBCDECL list, char* buffer, uint32_t* size);
/* Binary form (decl_binary.h). format: 72 (others as 72). */
BCRESULT blkcomp_DeclToBinary(HBCDECL list, void* buffer, uint32_t* size, int format);
/* *flag (may be null) gets 1 for the 8-byte stub form (an empty list). */
BCRESULT blkcomp_DeclFromBinary(HBCDECL* list, HAUTOBJ block, uint8_t* flag,
                                const void* buffer, uint32_t size, int format);
/* The interface of a block (binary attribute, else the interface text, else
 * empty); *flag gets 1 when only a stub is stored. */
BCRESULT blkcomp_DeclFromBlock(HBCDECL* list, HAUTOBJ block, uint8_t* flag);
/* The interface of another block or a type (need not be open). */
BCRESULT blkcomp_GetCalledInterface(HBCSESSION session, HAUTOBJ block, HBCDECL* list);
/* Frees the list; BC_E_NOTHING_TO_FREE for a null or already freed list, so
 * that "free until nonzero" ends. */
BCRESULT blkcomp_DeclFreeNext(HBCDECL list);

BCRESULT blkcomp_DeclGetInfo(HBCDECL list, BCDECLINFO* info);
BCRESULT blkcomp_DeclGetItem(HBCDECL list, uint32_t index, BCDECLITEM* item, int flags);
/* By name; a dotted path finds a member ("SQ_FLAGS.CYC_OP"). Names compare
 * without regard to case. item and index may be null. */
BCRESULT blkcomp_DeclFind(HBCDECL list, const char* name, BCDECLITEM* item, uint32_t* index);
/* By element number (top-level items of IN, OUT, IN_OUT, STAT counted from 1). */
BCRESULT blkcomp_DeclFindByOffset(HBCDECL list, uint32_t element, uint32_t* index);
/* Inserts before position index (itemCount + 1 appends); a STRUCT brings
 * its END_STRUCT, and later inserts between the two become its members.
 * mode BC_INSERT_MORE: more inserts follow; addresses and counts are
 * brought up to date by the next call that reads the list or by the last
 * insert of the run, mode BC_INSERT_LAST (other modes as that). */
#define BC_INSERT_MORE 197
#define BC_INSERT_LAST 5
BCRESULT blkcomp_DeclInsert(HBCDECL list, uint32_t index, const BCDECLITEM* item, int mode);
/* Removes the item with its members, END_STRUCT or element type. */
BCRESULT blkcomp_DeclDelete(HBCDECL list, uint32_t index);
/* Scalar items: value is the value. ARRAY items: value is a BCINITREC
 * chain (null clears the values). */
BCRESULT blkcomp_DeclSetInitValue(HBCDECL list, uint32_t index, intptr_t value);
/* Scalar items: the value. ARRAY items: a const BCARRAYVALUE*. */
BCRESULT blkcomp_DeclGetInitValue(HBCDECL list, uint32_t index, intptr_t* value);
BCRESULT blkcomp_DeclSetArrayBounds(HBCDECL list, uint32_t index, BCBOUNDS* bounds);
/* System attributes of an item ({ name := 'value' } in the text). */
BCRESULT blkcomp_DeclGetSysAttrs(HBCDECL list, uint32_t index, BCSYSATTRS** attrs);
BCRESULT blkcomp_FreeSysAttrs(BCSYSATTRS* attrs);

/* Type names ("INT", "STRING[30]", "UDT 5", "FB 12"). */
BCRESULT blkcomp_GetTypeName(HBCCONTEXT context, int flags, const BCTYPEREC* type, char* text,
                             uint32_t size);
/* *length: capacity in, characters out. */
BCRESULT blkcomp_GetTypeText(HBCCONTEXT context, const BCTYPEREC* type, char* text,
                             uint32_t* length);

/* ---- symbols ------------------------------------------------------------
 * The symbol of an address: address is an operand record as ParseOperand
 * and DecodeParameter fill it (an address of an area, a timer or counter, or
 * a block). The record is the caller's to release with ReleaseSymbol. An
 * address without a symbol gives an empty symbol and comment. */
typedef struct BCSYMBOL {
  char absolute[256];   /* German mnemonics: "M 10.0", "FB 12" */
  char symbol[256];     /* the symbol, empty when none */
  char comment[256];
  uint16_t blockNumber; /* for a block address, else 0 */
  uint16_t reserved;
  /* An operand handle of the address (as ParseOperand gives), for the
   * calls that take one (statement records, call parameters); it belongs to
   * the record and goes with ReleaseSymbol. */
  void* operand;
} BCSYMBOL;
BCRESULT blkcomp_AddressToSymbol(HBCSESSION session, int flags, const void* address, BCSYMBOL** symbol);
BCRESULT blkcomp_ReleaseSymbol(BCSYMBOL* symbol);

/* Whether an actual parameter fits formal parameter number position (the
 * element number in the called interface, IN/OUT/IN_OUT only). operand is
 * an operand handle of ParseOperand; local != 0: it names an item of the
 * caller's own interface (own), whose type is taken from there. 0: fits;
 * BC_E_PARAM_TYPE: another type; BC_E_NOT_FOUND: no such parameter or item. */
BCRESULT blkcomp_CheckParameter(HBCDECL own, HBCDECL called, HBCSESSION session, uint32_t position,
                                const void* operand, int local, HAUTOBJ container);

/* ---- networks (logic of one condition as elements between a start and an
 * end) ----------------------------------------------------------------------
 * A network is a series-parallel graph: a start element, an end element,
 * contacts, negated contacts and boxes, and branch joints. A branch group
 * is an opening joint whose downstream elements begin its branches and a
 * closing joint (its partner) where they meet again; branches keep their
 * order. Element handles are ids unique in the process (0 is none); a
 * network has at most BC_NET_MAX_ELEMENTS elements. */
typedef struct BcNetwork_* HBCNET;
typedef uint32_t HBCNETELEM;

#define BC_NET_MAX_ELEMENTS 4096u

/* Element kinds. */
#define BC_NET_START    1
#define BC_NET_END      2
#define BC_NET_JOINT    4  /* sub-kind 0 opening, 1 closing */
#define BC_NET_CONTACT  8
#define BC_NET_NCONTACT 16
#define BC_NET_BOX      32
/* Directions of connected elements. */
#define BC_NET_DOWNSTREAM 4 /* towards the end */
#define BC_NET_UPSTREAM   5

/* Element types handed to NetAddElement and NetSetElementType: 144 contact,
 * 145 negated contact, 96 to 113 boxes (comparators: 96 INT, 102 REAL,
 * 108 DINT plus the operator: > < <> == >= <=; 112 a box whose comparison
 * is set later). The end element has type 2. */
#define BC_NET_TYPE_END      2
#define BC_NET_TYPE_CONTACT  144
#define BC_NET_TYPE_NCONTACT 145
#define BC_NET_TYPE_BOX_MIN  96
#define BC_NET_TYPE_BOX_MAX  113
#define BC_NET_TYPE_BOX      112

/* The network's elements: size counts every element (start and end too);
 * current is the element in front of the end element. */
typedef struct BCNETROOT {
  uint32_t size;      /* 0 */
  HBCNETELEM start;   /* 4 */
  HBCNETELEM end;     /* 8 */
  HBCNETELEM current; /* 12 */
} BCNETROOT;

/* One element. owner holds the three words last handed with the element. */
typedef struct BCNETELEMINFO {
  HBCNETELEM element; /* 0 */
  HBCNETELEM partner; /* 4  the other joint of a branch group, else 0 */
  uint32_t subKind;   /* 8  joints: 0 opening, 1 closing */
  uint16_t kind;      /* 12 BC_NET_... */
  uint16_t type;      /* 14 element type (0 for start and joints) */
  uint32_t owner[3];  /* 16 */
} BCNETELEMINFO;

/* A list of elements handed out by the library; freed with
 * blkcomp_FreeArray. */
typedef struct BCNETELEMS {
  uint16_t count;
  uint16_t reserved;
  HBCNETELEM* elements;
} BCNETELEMS;

/* A new network: start directly connected to end. */
BCRESULT blkcomp_NetCreate(HBCNET* net, HBCNETELEM* start, HBCNETELEM* end); /* 152 */
/* Frees a network; BC_E_NOTHING_TO_FREE for a null or freed handle. */
BCRESULT blkcomp_NetFree(HBCNET net); /* 164 */
/* A copy with the same structure and element types (new element ids). */
BCRESULT blkcomp_NetCopy(HBCNET source, HBCNET* copy); /* 157 */
BCRESULT blkcomp_NetGetRoot(HBCNET net, BCNETROOT* root);                                   /* 155 */
BCRESULT blkcomp_NetGetElementInfo(HBCNET net, HBCNETELEM element, BCNETELEMINFO* info);    /* 154 */
/* The elements directly connected in a direction (BC_NET_DOWNSTREAM or
 * BC_NET_UPSTREAM), in branch order; *list is null when there are none. */
BCRESULT blkcomp_NetGetElements(HBCNET net, HBCNETELEM element, int direction, BCNETELEMS** list); /* 153 */
/* Adds an element of a type on the connection from -> to (to must be a
 * downstream element of from); owner (may be null) is kept with it, flags
 * 0. *position (may be null) gets its 1-based place among from's
 * downstream elements. */
BCRESULT blkcomp_NetAddElement(HBCNET net, HBCNETELEM from, HBCNETELEM to, int type, const uint32_t owner[3],
                               int flags, HBCNETELEM* element, uint32_t* position); /* 167 */
/* Puts what part holds between its start and end in parallel to the series
 * path from -> ... -> to (elements of one upstream and one downstream
 * each): when from and to are the joints of a group and the path is one of
 * its branches, a further branch behind the group's last one; else a new
 * group around the path. part is consumed (freed) on success. */
BCRESULT blkcomp_NetInsert(HBCNET net, HBCNETELEM from, HBCNETELEM to, HBCNET part); /* 158 */
/* Deletes contacts and boxes (each must have one upstream and one
 * downstream element); their neighbours are joined, an emptied branch goes
 * and a group of one branch left is dissolved. *removed (may be null) gets
 * the deleted elements. Nothing is deleted when one of them cannot be. */
BCRESULT blkcomp_NetDeleteElements(HBCNET net, uint32_t count, const HBCNETELEM* elements,
                                   BCNETELEMS** removed); /* 165 */
/* Sets the type of a contact or box (a contact type keeps it a contact, a
 * box type a box) and keeps owner (may be null) with it; flags 0. */
BCRESULT blkcomp_NetSetElementType(HBCNET net, HBCNETELEM element, int type, const uint32_t owner[3],
                                   int flags); /* 159 */

/* ---- instance data blocks ----------------------------------------------
 * Compiles "DATA_BLOCK DB n FB m BEGIN END_DATA_BLOCK" (or SFB m): creates
 * or replaces the data block n in the container with the interface of the
 * function block m of the container and its initial values. *error (may be
 * null) gets the byte offset of a syntax fault. BC_E_TOO_SMALL: the
 * instance data would be larger than BC_MAX_BLOCK_BYTES (error details:
 * BC_STORE_TOO_LARGE). Nothing is written when it fails. */
BCRESULT blkcomp_CompileSource(HBCCONTEXT context, const char* text, uint32_t length,
                               HAUTOBJ container, HAUTOBJ program, int mode, uint32_t* error);

#ifdef __cplusplus
}
#endif
