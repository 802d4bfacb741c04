// Block library: statement-list code, code lists, machine code and
// operands (C linkage). Results: 0 or 0xFFDE00nn (blkcomp_results.h).
//
// Handles: a code list (blkcomp_CodeList*) lives from CodeCreate or
// CodeFromMachineCode to CodeFree. Operand handles that AssembleStatement,
// ParseOperand and CodeGetCallParam hand out belong to the caller, who
// releases them with ReleaseOperand; those in a record from CodeGetStatement
// belong to the list and stay valid until the list is changed or freed
// (ReleaseOperand leaves them alone).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "host/blkcomp/stl/blkcomp_results.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct blkcomp_Operand blkcomp_Operand;
typedef struct blkcomp_CodeList blkcomp_CodeList;

#define BLKCOMP_TEXT_SIZE 256  // size of every text buffer the library fills

// One statement as callers build and read it.
typedef struct blkcomp_StatementRecord {
  uint8_t op;                // operation code
  uint8_t comparator;        // comparison operations: 16 ==, 17 <>, 18 >=, 19 >, 20 <=, 21 <
  uint8_t operand_count;     // 0..2
  uint8_t kind1;             // kind byte of operand 1 (ReleaseOperand flag)
  uint8_t kind2;             // kind byte of operand 2
  uint8_t instance_flag;     // 1: operand 1 names an item of the block's interface
  uint8_t operand_kind;      // 1 an operand of an address area, 2 a call with instance
  uint8_t area;              // area code of operand 1 (low 5 bits)
  uint8_t kind_bits[2];      // operand-kind bits
  char label[5];             // label of this statement, empty for none
  char target[5];            // jump target label of a jump statement
  blkcomp_Operand* operand[3];
  void* extra;               // interface of a called block when known, else null
} blkcomp_StatementRecord;

// An operand's numbers.
typedef struct blkcomp_OperandRecord {
  uint8_t operand_class;     // 1: one complete operand
  uint8_t area;              // low 5 bits: area code (12 FC, 13 FB, 14 SFC, 15 SFB, 5 DB, 11 SDB
                             // for blocks); high 3 bits: size class
  uint8_t bit;               // bit number
  uint8_t type_code;         // 1 BOOL, 2 BYTE, 3 CHAR, 4 WORD, 5 INT, 6 DWORD, 7 DINT, 8 REAL,
                             // 9 DATE, 10 TIME_OF_DAY, 11 TIME, 12 Y4TIME, 19 STRING, 28 COUNTER, 29 TIMER,
                             // 23/24/32/33 blocks (and multiple instances of FB/SFB)
  uint16_t db_number;        // data block of a fully qualified address
  uint16_t string_length;    // STRING constants
  uint32_t address;          // byte address, timer/counter/block number
  uint32_t value;            // constant value (low 32 bits)
} blkcomp_OperandRecord;

typedef struct blkcomp_CodeInfo {
  uint32_t statement_count;  // statements including the list head (statement 0)
  uint32_t label_count;
  uint32_t call_count;
} blkcomp_CodeInfo;

// Mnemonic set of a context: 0 German, 1 international. The session
// library defines it; without it every context is German.
int blkcomp_ContextMnemonics(void* context);

// Assembles one statement "[LABL:] mnemonic [operand[,operand]]" into the
// record; the operand handles in it belong to the caller. Statement kind:
// 1 no operand, 2 with operand, 3 jump, 6 block call. With a declaration
// list (HBCDECL) the names of the block's interface are placed at their
// items (area DI or L, size, byte.bit), which the machine code keeps.
// Operations 142 (BLD n) enclose a bracketed call, in which 80 (AUF/OPN
// DB n or DI n) opens the instance.
uint32_t blkcomp_AssembleStatement(void* context, const char* text, void* container, void* declarations,
                                   void* session, uint32_t* statement_kind, blkcomp_StatementRecord* record,
                                   void* work);
// flags: 1 symbolic operands where the symbol table names them.
uint32_t blkcomp_DisassembleStatement(void* context, const blkcomp_StatementRecord* record, void* container,
                                      void* session, uint32_t flags, char* text, uint32_t capacity);
// Mnemonic of an operation in the context's set; for the comparison
// operations kind is the comparator, otherwise it is not used.
uint32_t blkcomp_GetMnemonic(void* context, uint32_t code, uint32_t kind, char* text, uint32_t capacity);

// block (a project object, may be null): the block the network belongs to;
// CodeGetNetwork checks interface names against its stored interface.
uint32_t blkcomp_CodeCreate(blkcomp_CodeList** list, void* block);
// Appends a copy of the record; *position gets the new statement's index.
uint32_t blkcomp_CodeAppend(blkcomp_CodeList* list, const blkcomp_StatementRecord* record, uint16_t* position);
uint32_t blkcomp_CodeLabelStatement(blkcomp_CodeList* list, uint32_t position, const char* label);
uint32_t blkcomp_CodeLink(blkcomp_CodeList* list, uint32_t reserved1, uint32_t reserved2);
// Writes the machine code; *length gets its size and *count the number of statements.
uint32_t blkcomp_CodeGenerate(blkcomp_CodeList* list, uint32_t capacity, void* buffer, uint32_t* length,
                              uint32_t* count);
uint32_t blkcomp_CodeFree(blkcomp_CodeList** list);
uint32_t blkcomp_CodeGetStatement(blkcomp_CodeList* list, uint32_t index, blkcomp_StatementRecord* record);
uint32_t blkcomp_CodeGetInfo(blkcomp_CodeList* list, blkcomp_CodeInfo* info);
// Checks statements first..last (0, 0: all); 0xFFDE0015 for an empty list.
// Interface names are brought up to date with the block's interface; the
// network stays usable with the warnings BLKCOMP_W_TYPE_UNRESOLVED (0x3A,
// a name the interface no longer has), BLKCOMP_W_ADDRESS_MOVED (0xA9, an
// item moved and its operands follow) and BLKCOMP_W_NO_INTERFACE (0x22,
// names but no block interface to check them against), the first that
// applies in this order.
uint32_t blkcomp_CodeGetNetwork(blkcomp_CodeList* list, uint32_t first, uint32_t last, void* context);
// Copies statements first..last of source in front of statement `before` of
// target (before = statement count appends). Copies into the same list lose
// their own labels.
uint32_t blkcomp_CodeCopyRange(blkcomp_CodeList* target, blkcomp_CodeList* source, uint32_t first, uint32_t last,
                               uint32_t before, uint32_t reserved1, uint32_t reserved2);
// mode 2: the statement at `first`; mode 4: statements first..arg.
uint32_t blkcomp_CodeDeleteStatements(blkcomp_CodeList* list, uint32_t mode, uint32_t first, uint32_t arg);
uint32_t blkcomp_CodeCheckFormat(blkcomp_CodeList* list, uint32_t mode, uint32_t reserved);
uint32_t blkcomp_CodeSetStatement(blkcomp_CodeList* list, uint32_t index, const blkcomp_StatementRecord* record);
// Parameter n (from 1) of the call at position: a new operand handle for the caller.
uint32_t blkcomp_CodeGetCallParam(blkcomp_CodeList* list, uint32_t position, uint32_t n, blkcomp_Operand** operand,
                                  uint8_t* bit_flag);
uint32_t blkcomp_CodeSetCallParam(blkcomp_CodeList* list, uint32_t position, uint32_t n,
                                  const blkcomp_Operand* operand, uint8_t bit_flag);
uint32_t blkcomp_DecodeParameter(void* session, const blkcomp_Operand* operand, blkcomp_OperandRecord* record);
uint32_t blkcomp_CodeFromMachineCode(const void* buffer, uint32_t length, uint32_t flags, void* extra, void* block,
                                     blkcomp_CodeList** list);

// kind: 8 "#name", 9 absolute address, constant or block, 10 symbol of the
// program's symbol table, 12 name of the block's interface. With a
// declaration list a name is placed as AssembleStatement places it; its
// record then has the item's area, size, address and type code.
uint32_t blkcomp_ParseOperand(void* context, const char* text, void* container, void* declarations, void* session,
                              blkcomp_OperandRecord* record, uint8_t* kind, blkcomp_Operand** operand, void* work);
// Each text buffer holds BLKCOMP_TEXT_SIZE bytes; any may be null.
uint32_t blkcomp_OperandToText(void* context, const blkcomp_Operand* operand, uint32_t flags, void* container,
                               void* declarations, void* session, char* prefix, char* absolute, char* symbolic,
                               char* suffix);
uint32_t blkcomp_ReleaseOperand(void* context, void* container, void* declarations, void* session, uint32_t kind,
                                blkcomp_Operand** operand);

#ifdef __cplusplus
}
#endif
