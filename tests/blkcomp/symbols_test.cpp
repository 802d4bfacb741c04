/*
 * Checks how entries of a program's symbol table reach the block compiler. The first test works on
 * the table alone; the others add entries and then look them up through a session, either by the
 * resolver or by turning a decoded operand into a symbol record. A session answers from symbols it
 * holds itself, so a change in the table shows up there after a save or a reload, and the order of
 * add, save or reload, and lookup decides what each step expects. The handle rules are checked
 * along the way: closed sessions and released symbols must be reported as bad handles.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/blkcomp/blkcomp.h"
#include "host/symtable/symtable.h"
#include "tests/blkcomp/fixture.h"

#if __has_include("host/blkcomp/stl/symbol_resolver.h")
#include "host/blkcomp/stl/symbol_resolver.h"
// Without the header the resolver steps and the whole reload-mode test drop out, while the
// remaining session calls are still compiled and run.
#define HAS_RESOLVER 1
#endif

namespace {

// The result code is not looked at. The buffer starts out as empty text, so a read that writes
// nothing yields "" and fails the comparison with an expected value.
std::string Attr(HAUTOBJ o, int id) {
  char text[128] = "";
  AUTGetStringAttribute(o, id, text, sizeof text);
  return text;
}

class SymbolTest : public blkcomp_test::ProjectTest {};

TEST_F(SymbolTest, TableFindsBySymbolAndByAddress) {
  HAUTOBJ table = SymtabOfProgram(program_, 1);
  ASSERT_NE(nullptr, table);
  // The conditional makes this a null check on the second call: any non-null handle passes, and
  // the two handle values are not compared.
  EXPECT_EQ(table, SymtabOfProgram(program_, 0) ? table : nullptr);
  ASSERT_EQ(AUT_OK, SymtabAdd(table, "Motor_on", "M 10.0", "BOOL", "drive running"));
  ASSERT_EQ(AUT_OK, SymtabAdd(table, "Conveyor", "FB 12", "FB 12", ""));
  struct Case {
    const char* symbol;
    const char* address;
  };
  // Lookup ignores case and blanks in both directions: "m10.0" must find the entry stored as "M
  // 10.0", and " fb 12 " the one stored as "FB 12".
  const Case cases[] = {{"motor_ON", "m10.0"}, {"Conveyor", "FB12"}, {"CONVEYOR", " fb 12 "}};
  for (const Case& c : cases) {
    HAUTOBJ bySymbol = AUTSymToAbs(table, c.symbol);
    HAUTOBJ byAddress = AUTAbsStringToSym(table, c.address);
    ASSERT_NE(nullptr, bySymbol) << c.symbol;
    ASSERT_NE(nullptr, byAddress) << c.address;
    // The entries are compared by their address text instead of by handle, so the test does not
    // demand that both lookups return the same handle.
    EXPECT_EQ(Attr(bySymbol, SYMTAB_ATTR_ADDRESS), Attr(byAddress, SYMTAB_ATTR_ADDRESS));
  }
  HAUTOBJ motor = AUTSymToAbs(table, "Motor_on");
  EXPECT_EQ("M 10.0", Attr(motor, SYMTAB_ATTR_ADDRESS));
  EXPECT_EQ("BOOL", Attr(motor, SYMTAB_ATTR_TYPE));
  // Ignoring case applies to the search only; the entry keeps the spelling it was added with.
  EXPECT_EQ("Motor_on", Attr(motor, SYMTAB_ATTR_TEXT));
  EXPECT_EQ("drive running", Attr(motor, SYMTAB_ATTR_COMMENT));
  EXPECT_EQ(nullptr, AUTSymToAbs(table, "Pump"));
  EXPECT_EQ(nullptr, AUTAbsStringToSym(table, "M 10.1"));

  // Symbols and addresses stay unique; bad symbols are refused.
  EXPECT_EQ(AUT_E_EXISTS, SymtabAdd(table, "MOTOR_ON", "M 11.0", "BOOL", ""));
  // The symbol is new here, but "m 10.0" is the same address as the stored "M 10.0", so the
  // address alone causes the refusal.
  EXPECT_EQ(AUT_E_EXISTS, SymtabAdd(table, "Other", "m 10.0", "BOOL", ""));
  EXPECT_EQ(AUT_E_ARG, SymtabAdd(table, "", "M 1.0", "BOOL", ""));
  // This name has 25 characters, one more than the 24 allowed.
  EXPECT_EQ(AUT_E_ARG, SymtabAdd(table, "A_name_longer_than_24_chr", "M 1.0", "BOOL", ""));
  // An address made of blanks counts as no address.
  EXPECT_EQ(AUT_E_ARG, SymtabAdd(table, "X", "  ", "BOOL", ""));
  // None of the five refused calls may leave an entry behind, so only Motor_on and Conveyor
  // remain.
  EXPECT_EQ(2u, tk::symtable::List(table).size());
  EXPECT_EQ(AUT_OK, SymtabDelete(table, "conveyor"));
  EXPECT_EQ(AUT_E_NOTFOUND, SymtabDelete(table, "conveyor"));
  // Deleting by symbol must also remove the entry from the search by address.
  EXPECT_EQ(nullptr, AUTAbsStringToSym(table, "FB 12"));
}

TEST_F(SymbolTest, SessionCacheReloadsAndResolvesWhileActive) {
  HAUTOBJ table = SymtabOfProgram(program_, 1);
  ASSERT_EQ(AUT_OK, SymtabAdd(table, "Start", "E 0.0", "BOOL", ""));
  HBCSESSION s = nullptr;
  ASSERT_EQ(BC_OK, blkcomp_OpenSession(&s, program_));
  ASSERT_EQ(BC_OK, blkcomp_SetSessionState(s, BC_SESSION_ACTIVE));
  // Added after the session became active, so the first save below has a change to report and the
  // second has none.
  ASSERT_EQ(AUT_OK, SymtabAdd(table, "Stop", "E 0.1", "BOOL", ""));
  // Starting from -1 exposes a call that returns success without writing the flag.
  int changed = -1;
  ASSERT_EQ(BC_OK, blkcomp_SaveSession(s, 0, &changed));
  EXPECT_EQ(1, changed);
  ASSERT_EQ(BC_OK, blkcomp_SaveSession(s, 0, &changed));
  EXPECT_EQ(0, changed);
  EXPECT_EQ(BC_OK, blkcomp_LoadSymbols(s, nullptr, 6));
  EXPECT_EQ(BC_OK, symtab_vars_load_symbols(s, nullptr, nullptr, 6));
#ifdef HAS_RESOLVER
  tk::blkcomp::SymbolResolver* r = tk::blkcomp::GetSymbolResolver();
  ASSERT_NE(nullptr, r);
  std::string text;
  EXPECT_TRUE(r->SymbolToAbsolute("stop", text));
  EXPECT_EQ("E 0.1", text);
  EXPECT_TRUE(r->AbsoluteToSymbol("e0.0", text));
  EXPECT_EQ("Start", text);
  EXPECT_FALSE(r->SymbolToAbsolute("Pump", text));
  // An idle session resolves nothing.
  ASSERT_EQ(BC_OK, blkcomp_SetSessionState(s, BC_SESSION_IDLE));
  // The resolver is fetched again because r was obtained while the session was active. Either
  // outcome is accepted: no resolver at all, or one that no longer finds "Stop".
  EXPECT_TRUE(tk::blkcomp::GetSymbolResolver() == nullptr ||
              !tk::blkcomp::GetSymbolResolver()->SymbolToAbsolute("Stop", text));
#endif
  EXPECT_EQ(BC_OK, blkcomp_CloseSession(s));
  // The old handle value is used again on purpose: a closed session must be recognised and
  // answered with an error code, also on a second close.
  EXPECT_EQ(BC_E_HANDLE, blkcomp_SetSessionState(s, 0));
  EXPECT_EQ(BC_E_HANDLE, blkcomp_CloseSession(s));
}

#ifdef HAS_RESOLVER
// A load without a reload asked for (mode 0) keeps the session's symbols;
// a reload sees the table's change.
TEST_F(SymbolTest, OnlyAReloadReadsTheSymbolsAgain) {
  HAUTOBJ table = SymtabOfProgram(program_, 1);
  HBCSESSION s = nullptr;
  ASSERT_EQ(BC_OK, blkcomp_OpenSession(&s, program_));
  ASSERT_EQ(BC_OK, blkcomp_SetSessionState(s, BC_SESSION_ACTIVE));
  // The session is already active at this point, so its own symbols do not include this entry
  // until a reload.
  ASSERT_EQ(AUT_OK, SymtabAdd(table, "Stop", "E 0.1", "BOOL", ""));
  std::string text;
  EXPECT_EQ(BC_OK, symtab_vars_load_symbols(s, nullptr, nullptr, 0));
  EXPECT_EQ(BC_OK, blkcomp_LoadSymbols(s, nullptr, 0));
  EXPECT_FALSE(tk::blkcomp::GetSymbolResolver()->SymbolToAbsolute("Stop", text));
  EXPECT_EQ(BC_OK, symtab_vars_load_symbols(s, nullptr, nullptr, 6));
  EXPECT_TRUE(tk::blkcomp::GetSymbolResolver()->SymbolToAbsolute("Stop", text));
  EXPECT_EQ("E 0.1", text);
  EXPECT_EQ(BC_OK, blkcomp_CloseSession(s));
  // Mode 0 has nothing to read again, yet the session handle is still checked.
  EXPECT_EQ(BC_E_HANDLE, symtab_vars_load_symbols(s, nullptr, nullptr, 0));
}
#endif

TEST_F(SymbolTest, AddressToSymbolGivesSymbolCommentAndBlockNumber) {
  HAUTOBJ table = SymtabOfProgram(program_, 1);
  ASSERT_EQ(AUT_OK, SymtabAdd(table, "Motor_on", "M 10.0", "BOOL", "drive running"));
  ASSERT_EQ(AUT_OK, SymtabAdd(table, "Conveyor", "FB 12", "FB 12", "belt"));
  // The session has to take over the two new entries before the lookups below. The changed flag is
  // optional, so null is passed for it.
  ASSERT_EQ(BC_OK, blkcomp_SaveSession(session_, 0, nullptr));
  struct Case {
    const char* operand;
    const char* symbol;
    const char* comment;
    uint16_t block;
  };
  // A missing symbol is no error: symbol and comment are then empty. The block number comes from
  // the address and not from the table, so "FC 3" gives 3 without having an entry, while memory
  // addresses give 0.
  const Case cases[] = {
      {"M 10.0", "Motor_on", "drive running", 0},
      {"FB 12", "Conveyor", "belt", 12},
      {"MW 20", "", "", 0},
      {"FC 3", "", "", 3},
  };
  for (const Case& c : cases) {
    blkcomp_Operand* op = nullptr;
    blkcomp_OperandRecord record{};
    uint8_t kind = 0;
    ASSERT_EQ(BC_OK, blkcomp_ParseOperand(nullptr, c.operand, nullptr, nullptr, session_, &record, &kind, &op, nullptr));
    BCSYMBOL* sym = nullptr;
    ASSERT_EQ(BC_OK, blkcomp_AddressToSymbol(session_, 0, &record, &sym)) << c.operand;
    EXPECT_STREQ(c.symbol, sym->symbol) << c.operand;
    EXPECT_STREQ(c.comment, sym->comment) << c.operand;
    EXPECT_EQ(c.block, sym->blockNumber) << c.operand;
    EXPECT_NE('\0', sym->absolute[0]);
    EXPECT_EQ(BC_OK, blkcomp_ReleaseSymbol(sym));
    // The pointer is passed a second time to check that a released symbol is recognised and
    // refused.
    EXPECT_EQ(BC_E_HANDLE, blkcomp_ReleaseSymbol(sym));
    blkcomp_ReleaseOperand(nullptr, nullptr, nullptr, session_, kind, &op);
  }
  // The record's operand handle stands for the address in a statement: the
  // recompiler's placeholder for the local bit 0.0.
  blkcomp_OperandRecord local{1, static_cast<uint8_t>(7 | (1 << 5)), 0, 1, 0, 0, 0, 0};
  BCSYMBOL* placeholder = nullptr;
  ASSERT_EQ(BC_OK, blkcomp_AddressToSymbol(session_, 0, &local, &placeholder));
  // The handle belongs to the symbol record, so it may be used only until ReleaseSymbol; the
  // append below has to come first.
  ASSERT_NE(nullptr, placeholder->operand);
  blkcomp_CodeList* list = nullptr;
  ASSERT_EQ(0u, blkcomp_CodeCreate(&list, nullptr));
  blkcomp_StatementRecord assign{};
  assign.op = 9;  // =
  assign.operand_count = 1;
  assign.operand[0] = static_cast<blkcomp_Operand*>(placeholder->operand);
  uint16_t pos = 0;
  ASSERT_EQ(0u, blkcomp_CodeAppend(list, &assign, &pos));
  EXPECT_EQ(BC_OK, blkcomp_ReleaseSymbol(placeholder));  // the list keeps its copy
  blkcomp_StatementRecord back{};
  ASSERT_EQ(0u, blkcomp_CodeGetStatement(list, pos, &back));
  char text[BLKCOMP_TEXT_SIZE];
  ASSERT_EQ(0u, blkcomp_DisassembleStatement(nullptr, &back, nullptr, nullptr, 0, text, sizeof text));
  EXPECT_STREQ("= L 0.0", text);
  blkcomp_CodeFree(&list);
  // The second field packs two values: the low five bits hold the area, the upper three the width.
  // Here 16 | (3 << 5) is 112, a word in area 16; the local bit above has width 1 and area 7,
  // which gives 39.
  blkcomp_OperandRecord periphery{1, static_cast<uint8_t>(16 | (3 << 5)), 0, 4, 0, 0, 256, 0};
  ASSERT_EQ(BC_OK, blkcomp_AddressToSymbol(session_, 0, &periphery, &placeholder));
  EXPECT_STREQ("PEW 256", placeholder->absolute);
  blkcomp_ReleaseSymbol(placeholder);

  blkcomp_OperandRecord constant{};
  blkcomp_Operand* op = nullptr;
  uint8_t kind = 0;
  ASSERT_EQ(BC_OK, blkcomp_ParseOperand(nullptr, "5", nullptr, nullptr, session_, &constant, &kind, &op, nullptr));
  BCSYMBOL* sym = nullptr;
  // A constant has no address, so the call fails and leaves the pointer null, unlike an address
  // without a symbol, which succeeds with empty texts.
  EXPECT_EQ(BC_E_NOT_FOUND, blkcomp_AddressToSymbol(session_, 0, &constant, &sym));
  EXPECT_EQ(nullptr, sym);
  blkcomp_ReleaseOperand(nullptr, nullptr, nullptr, session_, kind, &op);
}

// The identity is a plain value and not a handle, so it can still name the table after the table
// has been deleted, which the reload test relies on.
BCOBJECTID IdentityOf(HAUTOBJ o) {
  return BCOBJECTID{AUTGetObjectType(o), AUTGetObjectID(o), AUTGetUnitType(o),
                    AUTGetUnitID(o),     AUTGetEnvType(o),  AUTGetEnvID(o)};
}

// The editor reloads the symbols when the store reports the program's table
// changed, created or deleted; both reload calls behave alike.
TEST_F(SymbolTest, ReloadSymbolTableFollowsTheNamedTable) {
  using Reload = BCRESULT (*)(HBCSESSION, const BCOBJECTID*, int*);
  // Each pass deletes the table and the second program at its end, so the next function starts
  // from the same state with a newly obtained table.
  for (Reload reload : {&blkcomp_ReloadSymbolTable, &blkcomp_ReloadSymbolTableLegacy}) {
    HAUTOBJ table = SymtabOfProgram(program_, 1);
    ASSERT_NE(nullptr, table);
    // This save sets the baseline, so that "Valve" is the one difference the first reload finds.
    ASSERT_EQ(BC_OK, blkcomp_SaveSession(session_, 0, nullptr));
    BCOBJECTID id = IdentityOf(table);
    ASSERT_EQ(AUT_OK, SymtabAdd(table, "Valve", "A 4.0", "BOOL", "open"));
    int changed = -1;
    ASSERT_EQ(BC_OK, reload(session_, &id, &changed));
    EXPECT_EQ(1, changed);
    ASSERT_EQ(BC_OK, reload(session_, &id, &changed));
    EXPECT_EQ(0, changed);

    // Another program's table, or not a table at all, leaves the cache.
    HAUTOBJ other = AUTCreateWithName(AUT_TYPE_PROGRAM, project_, "Other", 0);
    HAUTOBJ otherTable = SymtabOfProgram(other, 1);
    // "Pump" goes into the session's own table, but the two reloads that follow are refused, so
    // the session must not know it yet.
    ASSERT_EQ(AUT_OK, SymtabAdd(table, "Pump", "A 4.1", "BOOL", ""));
    BCOBJECTID foreign = IdentityOf(otherTable);
    EXPECT_EQ(BC_E_NOT_FOUND, reload(session_, &foreign, &changed));
    BCOBJECTID block = IdentityOf(blocks_);
    EXPECT_EQ(BC_E_ARG, reload(session_, &block, &changed));
    BCSYMBOL* sym = nullptr;
    // This is A 4.1: area 3 with width 1, bit 1 in the third field and byte 4 in the seventh.
    blkcomp_OperandRecord pump{1, static_cast<uint8_t>(3 | (1 << 5)), 1, 1, 0, 0, 4, 0};
    ASSERT_EQ(BC_OK, blkcomp_AddressToSymbol(session_, 0, &pump, &sym));
    // The empty symbol proves that the refused reloads did not read the table as a side effect.
    EXPECT_STREQ("", sym->symbol);
    blkcomp_ReleaseSymbol(sym);

    // A deleted table: its identity (or none) empties the cache.
    ASSERT_EQ(AUT_OK, AUTDeleteObject(table));
    // The first reload after the deletion drops "Valve" and reports a change. The next one,
    // without an identity, finds the cache already empty and reports none.
    ASSERT_EQ(BC_OK, reload(session_, &id, &changed));
    EXPECT_EQ(1, changed);
    EXPECT_EQ(BC_OK, reload(session_, nullptr, &changed));
    EXPECT_EQ(0, changed);
    EXPECT_EQ(BC_E_HANDLE, reload(nullptr, nullptr, &changed));
    // The name "Other" has to be free again for the second pass.
    ASSERT_EQ(AUT_OK, AUTDeleteObject(other));
  }
}

}  // namespace
