// Every statement form the compiler's generators write: assemble, generate
// machine code, read it back and disassemble give the same text, in both
// mnemonic sets.
#include <gtest/gtest.h>

#include "tests/blkcomp_stl/test_support.h"

namespace {

using namespace blkstl_test;

// One statement in both spellings. Each text serves as input and as expected output.
struct Form {
  const char* german;
  const char* international;  // null: same text
};

// Entries must be in the library's canonical spelling, because the text read back is compared with
// the text put in; other spellings belong in the normalising test below. All entries go into one
// list in this order. Some jumps, such as SPB ROLL, name a label that no entry defines, and
// linking is still expected to return 0.
const Form kForms[] = {
    // cycle frame and first cycle
    {"TAR2 C_AR2", nullptr}, {"CLR", nullptr}, {"UN SQ_FLAGS.CYC_OP", "AN SQ_FLAGS.CYC_OP"},
    {"SPB CYC0", "JC CYC0"}, {"CYCN: U SQ_FLAGS.SQ_BUSY", "CYCN: A SQ_FLAGS.SQ_BUSY"}, {"SPB ROLL", "JC ROLL"},
    {"BACK: NOP 0", nullptr}, {"EXIT: SET", nullptr}, {"SAVE", nullptr}, {"LAR2 C_AR2", nullptr},
    {"BEA", "BEU"}, {"CYC0: L M_FBDB", nullptr}, {"L DINO", nullptr}, {"+D", nullptr}, {"T M_FBDB", nullptr},
    {"CALL SFC 64", nullptr}, {"L 1", nullptr}, {"L S_CNT", nullptr}, {"LAR1 P#36.0", nullptr},
    {"NX_S: TAK", nullptr}, {"T DIW [AR1,P#2.0]", nullptr}, {"S DIX [AR1,P#1.6]", nullptr},
    {"+AR1 P#32.0", nullptr}, {"INC 1", nullptr}, {"LOOP NX_S", nullptr}, {"L 5", nullptr},
    {"T TqS[3].SNO", nullptr}, {"T TqT[2].TNO", nullptr}, {"S SQ_FLAGS.CYC_OP", nullptr}, {"SPA CYCN", "JU CYCN"},
    // operating modes
    {"U OFF_SQ", "A OFF_SQ"}, {"FP MOPEDGE.OFF", nullptr}, {"S MOP.OFF", nullptr}, {"X MOP.HALT", nullptr},
    {"= MOP.HALT", nullptr}, {"R MOP.SEF_DISP", nullptr}, {"L S_SEL", nullptr}, {"T S_SEL_OLD", nullptr},
    {"<>I", nullptr},
    // time base and step times
    {"U MOP.TMS_HALT", "A MOP.TMS_HALT"}, {"SPB ZAUS", "JC ZAUS"}, {"L TICKS.NEW", nullptr}, {"-D", nullptr},
    {"SRD 12", nullptr}, {"NEGD", nullptr}, {"SPZ ZEIN", "JZ ZEIN"}, {"ZAUS: L B#16#0", nullptr},
    {"ZEIN: L TICKS.NEW", nullptr}, {"L DID [AR2,P#4.0]", nullptr}, {"L T#0ms", nullptr}, {"<=D", nullptr},
    {"L DW#16#7FFFFFFF", nullptr}, {"T_OK: T DID [AR2,P#4.0]", nullptr}, {"L SAX[0]", nullptr},
    {"T S_IDX", nullptr}, {"L DIB [AR1,P#0.0]", nullptr}, {"SLW 7", nullptr}, {"LAR2 P#100.0", nullptr},
    {"+AR2", nullptr}, {"+AR1", nullptr}, {"O DIX [AR2,P#1.1]", nullptr}, {"+ L#8", nullptr},
    // condition walks, jump lists, subroutines
    {"T DID 12", nullptr}, {"U L 0.0", "A L 0.0"}, {"UN L 0.0", "AN L 0.0"}, {"O", nullptr},
    {"L DIB [T_PTR]", nullptr}, {"SPL SPL0", "JL SPL0"}, {"SPBN TFAL", "JCN TFAL"}, {"==I", nullptr},
    {"<I", nullptr}, {"+I", nullptr}, {"-I", nullptr}, {"DEC 2", nullptr}, {"<=I", nullptr},
    {"L W#16#9161", nullptr}, {"SRW 2", nullptr}, {"SPP DO18", "JP DO18"}, {"U(", "A("}, {"UN(", "AN("},
    {"O(", nullptr}, {")", nullptr}, {"ON SQ_FLAGS.ERROR", nullptr}, {"FN VN", nullptr},
    {"CALL SFC 17", nullptr}, {"L DIB 12", nullptr}, {"T DIB 12", nullptr}, {"UC FC 72", nullptr},
    {"L W#16#3A", nullptr}, {"TAR1 S_PTR2", nullptr}, {"L RETURN2", nullptr},
    // step actions
    {"U TqS[1].S1", "A TqS[1].S1"}, {"UN TqS[1].LA", "AN TqS[1].LA"}, {"= A 4.0", "= Q 4.0"},
    {"R M 10.1", nullptr}, {"S E 0.7", "S I 0.7"}, {"L Y4T#2s", nullptr}, {"SV T 5", "SE T 5"},
    {"SS T 6", nullptr}, {"SA T 7", "SF T 7"}, {"R T 5", nullptr}, {"L C#10", nullptr}, {"S Z 3", "S C 3"},
    {"ZV Z 3", "CU C 3"}, {"ZR Z 3", "CD C 3"}, {"R Z 3", "R C 3"}, {"L TqS[2].T", nullptr}, {"<D", nullptr},
    {">D", nullptr}, {"L MW 10", nullptr}, {"LC Z 4", "LC C 4"}, {"T MW 12", nullptr}, {"NOP 1", nullptr},
    {"_1F: NOP 0", nullptr}, {"SPB RSX", "JC RSX"}, {"SPB SEIN", "JC SEIN"}, {"SPA SRET", "JU SRET"},
    {"CALL FB 10,DB 11", nullptr}, {"CALL FC 5", nullptr}, {"CALL SFB 4,DB 7", nullptr},
    {"CALL #INST", nullptr}, {"C3: SET", nullptr}, {"L #IN_VALUE", nullptr}, {"U T 5", "A T 5"},
    // permanent instructions
    {"PREY: CLR", nullptr}, {"U E 1.0", "A I 1.0"}, {"= DIX 213.4", nullptr}, {"SPA PREX", "JU PREX"},
    // arithmetic and conversion actions
    {"BTI", nullptr}, {"ITB", nullptr}, {"BTD", nullptr}, {"DTB", nullptr}, {"ITD", nullptr}, {"DTR", nullptr},
    {"RND", nullptr}, {"TRUNC", nullptr}, {"NEGI", nullptr}, {"NEGR", nullptr}, {"ABS", nullptr},
    {"SQRT", nullptr}, {"SQR", nullptr}, {"LN", nullptr}, {"EXP", nullptr}, {"SIN", nullptr}, {"ATAN", nullptr},
    {"INVI", nullptr}, {"INVD", nullptr}, {"RLDA", nullptr}, {"RRDA", nullptr}, {"TAW", "CAW"},
    {"TAD", "CAD"}, {"*I", nullptr}, {"/I", nullptr}, {"*D", nullptr}, {"/D", nullptr}, {"MOD", nullptr},
    {"+R", nullptr}, {"-R", nullptr}, {"*R", nullptr}, {"/R", nullptr}, {"UW", "AW"}, {"OW", nullptr},
    {"XOW", nullptr}, {"UD", "AD"}, {"OD", nullptr}, {"XOD", nullptr}, {"SLD", nullptr}, {"SRW", nullptr},
    {"SSD", nullptr}, {"SSI", nullptr}, {"RLD", nullptr}, {"RRD", nullptr}, {"==R", nullptr}, {">=D", nullptr},
    // operands of every area and constants of every type used
    {"L EB 1", "L IB 1"}, {"L EW 2", "L IW 2"}, {"L ED 4", "L ID 4"}, {"T AB 1", "T QB 1"},
    {"T AW 2", "T QW 2"}, {"T AD 4", "T QD 4"}, {"L MB 3", nullptr}, {"L MD 20", nullptr}, {"L LB 1", nullptr},
    {"L LW 2", nullptr}, {"L LD 0", nullptr}, {"L DBB 1", nullptr}, {"L DBW 2", nullptr}, {"L DBD 8", nullptr},
    {"U DBX 1.0", "A DBX 1.0"}, {"L DB5.DBW 2", nullptr}, {"L DIW 6", nullptr}, {"L DID 40", nullptr},
    {"L DIB [MD 10]", nullptr}, {"L 1.5", nullptr}, {"L 'A'", nullptr}, {"L P#4.0", nullptr}, {"L 2#101", nullptr},
    {"L -3", nullptr}, {"L 100000", nullptr}, {"L L#-7", nullptr}, {"L T#1h2m3s4ms", nullptr},
    {"L W#16#FFFF", nullptr}, {"L B#16#FF", nullptr}, {"UW W#16#F0", "AW W#16#F0"}, {"L -2.5e-07", nullptr},
    // periphery, dates and times of day, timers and counters numbered by a word
    {"L PEB 256", "L PIB 256"}, {"L PEW 258", "L PIW 258"}, {"L PED 260", "L PID 260"},
    {"T PAB 256", "T PQB 256"}, {"T PAW 258", "T PQW 258"}, {"T PAD 260", "T PQD 260"},
    {"L D#1990-03-01", nullptr}, {"L D#2168-12-31", nullptr}, {"L TOD#23:59:59.999", nullptr},
    {"L TOD#00:00:00.000", nullptr}, {"SV T [MW 10]", "SE T [MW 10]"}, {"U T [LW 2]", "A T [LW 2]"},
    {"L T [DIW 4]", nullptr}, {"R T [T_NO]", nullptr}, {"ZV Z [DBW 6]", "CU C [DBW 6]"},
    {"LC Z [MW 8]", "LC C [MW 8]"}, {"L Z [C_NO]", "L C [C_NO]"},
    // registers as fixed operands: open data blocks, address register to address register
    {"L DBNO", nullptr}, {"L DBLG", nullptr}, {"L DILG", nullptr}, {"S_EA: TAR1 AR2", nullptr},
    {"LAR1 AR2", nullptr}, {"TAR", "CAR"}, {"TAR1", nullptr}, {"TAR2", nullptr}, {"LAR1", nullptr},
    {"LAR2", nullptr}, {"LAR1 DID 4", nullptr}, {"TAR2 LD 0", nullptr}, {"L #DINO", nullptr},
    // bracketed block call: the instance opened, the call, closed
    {"BLD 1", nullptr}, {"AUF DI 20", "OPN DI 20"}, {"CALL FB 10", nullptr}, {"AUF DB 3", "OPN DB 3"},
    {"BLD 2", nullptr},
};

// Resolves the null shorthand, so callers need not check whether a form differs between the sets.
const char* International(const Form& f) { return f.international ? f.international : f.german; }

// One test parameter: a context and the column of kForms that belongs to it. The flag and the
// context must agree, or the texts are assembled with the wrong mnemonics.
struct Set {
  const char* name;
  void* (*context)();
  bool german;
};

// Holds no state of its own; it only carries the parameter, so each mnemonic set builds its lists
// afresh.
class StatementForms : public ::testing::TestWithParam<Set> {};

// Builds a single list from all forms, links it, generates code, reads the code into a second list
// and compares statement by statement. Using one list also checks that neighbouring statements do
// not disturb each other when the code is split up again.
TEST_P(StatementForms, RoundTripThroughMachineCode) {
  const Set& set = GetParam();
  void* ctx = set.context();
  List list;
  for (const Form& f : kForms) {
    const char* text = set.german ? f.german : International(f);
    // Stops at the first form that fails to assemble, since a missing statement would shift the
    // index of every later one and bury the real cause under false mismatches.
    ASSERT_EQ(Append(list.get(), ctx, text), 0u) << text;
  }
  // Linking comes after the last append and before generation, so that jumps can refer to labels
  // further down, as SPB CYC0 does to the CYC0 entry.
  ASSERT_EQ(blkcomp_CodeLink(list.get(), 0, 0), 0u);
  std::vector<uint8_t> code = Generate(list.get());
  // Generate reports failure as an empty vector, so this is the check that generation worked.
  ASSERT_FALSE(code.empty());

  List back;
  ASSERT_EQ(blkcomp_CodeFromMachineCode(code.data(), static_cast<uint32_t>(code.size()), 0, nullptr, nullptr,
                                        back.out()),
            0u);
  // The list read back holds one statement more than there are forms. The loop below compares only
  // the forms themselves. The assertion also guards that loop against reading past a list that
  // came back short.
  ASSERT_EQ(Count(back.get()), std::size(kForms) + 1);
  for (size_t i = 0; i < std::size(kForms); ++i) {
    const Form& f = kForms[i];
    // Statements are numbered from 1, while kForms starts at 0: the first form, TAR2 C_AR2, is
    // statement 1.
    uint32_t index = static_cast<uint32_t>(i + 1);
    EXPECT_EQ(Text(back.get(), ctx, index), set.german ? f.german : International(f));
    // The code itself is neutral: the other set reads it in its own mnemonics.
    void* other = set.german ? InternationalContext() : GermanContext();
    // Code assembled from U E 1.0 must read as A I 1.0 in the other set, and the reverse.
    EXPECT_EQ(Text(back.get(), other, index), set.german ? International(f) : f.german);
  }
  // Generating the read-back list again gives the same machine code.
  EXPECT_EQ(Generate(back.get()), code);
}

// The name function makes results readable by set instead of by number. GoogleTest accepts only
// letters, digits and underscores in these names and needs them to be unique.
INSTANTIATE_TEST_SUITE_P(BothSets, StatementForms,
                         ::testing::Values(Set{"German", &GermanContext, true},
                                           Set{"International", &InternationalContext, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The generators write lower case, without blanks and with labels glued to
// the mnemonic; the library reads that and gives its canonical text.
TEST(StatementForms, CompilerSpellingsNormalise) {
  // Besides case and blanks, values are rewritten: T#1500ms becomes 1s500ms, and the .4 in 1:2:3.4
  // is a decimal fraction, so it prints as .400. The # before a name is dropped in T [#T_NO] but
  // kept in T [#MW10], where without it the text would read as the memory word MW 10.
  const struct {
    const char* written;
    const char* canonical;
  } cases[] = {
      {"ZAUS:l B#16#0", "ZAUS: L B#16#0"},      {"t diw[ar1,p#2.0]", "T DIW [AR1,P#2.0]"},
      {"lar1 p#36.0", "LAR1 P#36.0"},          {"+ l#8", "+ L#8"},
      {"= DIX213.4", "= DIX 213.4"},           {"l W#16#3a", "L W#16#3A"},
      {"l T#0MS", "L T#0ms"},                  {"call SFC 64", "CALL SFC 64"},
      {"CALL FB10, DB11", "CALL FB 10,DB 11"}, {"u(", "U("},
      {"l dib[T_PTR]", "L DIB [T_PTR]"},       {"U L0.0", "U L 0.0"},
      {"uc fc72", "UC FC 72"},                 {"l dw#16#7fffffff", "L DW#16#7FFFFFFF"},
      {"<=d", "<=D"},                          {"tar2 C_AR2", "TAR2 C_AR2"},
      {"U #IN_VALUE", "U #IN_VALUE"},          {"l T#1500ms", "L T#1s500ms"},
      {"L Y4TIME#2S", "L Y4T#2s"},             {"SPA  SRET", "SPA SRET"},
      {"l d#1990-3-1", "L D#1990-03-01"},      {"L DATE#1990-01-01", "L D#1990-01-01"},
      {"L tod#1:2:3.4", "L TOD#01:02:03.400"}, {"L TIME_OF_DAY#12:00:00", "L TOD#12:00:00.000"},
      {"l pew256", "L PEW 256"},               {"sv t[mw10]", "SV T [MW 10]"},
      {"auf di20", "AUF DI 20"},               {"l y4t#2s", "L Y4T#2s"},               {"r t[#T_NO]", "R T [T_NO]"},
      {"L T [#MW10]", "L T [#MW10]"},
      {"l DINO", "L DINO"},                    {"L   dbno", "L DBNO"},
      {"S_EA:tar1 ar2", "S_EA: TAR1 AR2"},     {"lar1  AR2", "LAR1 AR2"},
      {"tar", "TAR"},                          {"taw", "TAW"},
  };
  // Each spelling gets its own list and is printed straight from it, with no linking or machine
  // code, so a failure here points at assembling or printing.
  for (const auto& c : cases) {
    List list;
    ASSERT_EQ(Append(list.get(), GermanContext(), c.written), 0u) << c.written;
    EXPECT_EQ(Text(list.get(), GermanContext(), 1), c.canonical) << c.written;
  }
}

// Many rows sit just past a limit that another test shows to be accepted. B#16#FF assembles but
// B#16#100 does not, D#2168-12-31 does but the next day does not, and TOD#23:59:59.999 does but
// TOD#24:00:00 does not. When a limit changes, both sides need changing.
TEST(StatementForms, RejectedStatementsGiveTheirCodes) {
  const struct {
    const char* text;
    // Nearly every row expects a syntax error. The quoted name that cannot be resolved is the
    // exception: its statement is well formed, so it gives the not-found code instead.
    uint32_t result;
  } cases[] = {
      {"", BLKCOMP_E_SYNTAX},
      {"XYZ E 1.0", BLKCOMP_E_SYNTAX},
      {"U", BLKCOMP_E_SYNTAX},
      {"U MW 10", BLKCOMP_E_SYNTAX},         // bit operation on a word
      {"T 5", BLKCOMP_E_SYNTAX},             // transfer without a target
      {"T 5,6", BLKCOMP_E_SYNTAX},
      {"L", BLKCOMP_E_SYNTAX},
      {"SPA", BLKCOMP_E_SYNTAX},
      {"SPA TOOLONG", BLKCOMP_E_SYNTAX},
      {"U E 1.8", BLKCOMP_E_SYNTAX},
      {"U E 70000.0", BLKCOMP_E_SYNTAX},
      {"L B#16#100", BLKCOMP_E_SYNTAX},
      {"TAK 1", BLKCOMP_E_SYNTAX},
      {"L DINO 1", BLKCOMP_E_SYNTAX},
      {"L DBNO,DINO", BLKCOMP_E_SYNTAX},
      {"TAR AR1", BLKCOMP_E_SYNTAX},
      {"CAR", BLKCOMP_E_SYNTAX},             // international only
      {"NOP 2", BLKCOMP_E_SYNTAX},
      {"CALL MW 10", BLKCOMP_E_SYNTAX},
      {"CALL FB 10,MW 2", BLKCOMP_E_SYNTAX},
      {"LABEL: U E 1.0", BLKCOMP_E_SYNTAX},  // labels have at most four characters
      {"1AB: U E 1.0", BLKCOMP_E_SYNTAX},
      {"INC 300", BLKCOMP_E_SYNTAX},
      {"U DIX [AR3,P#0.0]", BLKCOMP_E_SYNTAX},
      {"L 'ab", BLKCOMP_E_SYNTAX},
      {"SV MW 2", BLKCOMP_E_SYNTAX},
      {"ZV T 1", BLKCOMP_E_SYNTAX},
      {"L T#5x", BLKCOMP_E_SYNTAX},
      {"U \"Nowhere\"", BLKCOMP_E_NOT_FOUND},  // no symbol of that name
      {"U PEB 1", BLKCOMP_E_SYNTAX},         // periphery is read by bytes, words, double words
      {"U PEW 1.0", BLKCOMP_E_SYNTAX},
      {"L DIB [PED 4]", BLKCOMP_E_SYNTAX},   // no pointer from the periphery
      {"L D#1999-02-29", BLKCOMP_E_SYNTAX},  // no such day
      {"L D#2169-01-01", BLKCOMP_E_SYNTAX},
      {"L TOD#24:00:00", BLKCOMP_E_SYNTAX},
      {"L TOD#12:00", BLKCOMP_E_SYNTAX},
      {"SV T [MD 10]", BLKCOMP_E_SYNTAX},    // timers are numbered by a word, names need no look-alikes
      {"SV T [PEW 2]", BLKCOMP_E_SYNTAX},
      {"T T [MW 10]", BLKCOMP_E_SYNTAX},     // a timer is no transfer target
      {"ZV T [MW 10]", BLKCOMP_E_SYNTAX},
      {"AUF FB 3", BLKCOMP_E_SYNTAX},        // only data blocks are opened
      {"AUF", BLKCOMP_E_SYNTAX},
      {"BLD 300", BLKCOMP_E_SYNTAX},
  };
  for (const auto& c : cases) {
    // Left uninitialised on purpose of the check below: the null operand can only be relied on if
    // the assembler writes the record on failure too.
    blkcomp_StatementRecord record;
    uint32_t kind = 0;
    EXPECT_EQ(blkcomp_AssembleStatement(GermanContext(), c.text, nullptr, nullptr, nullptr, &kind, &record, nullptr),
              c.result)
        << c.text;
    // A rejected statement must not hand out an operand, even when the first one parsed before the
    // error, as in CALL FB 10,MW 2. Append depends on this, since it returns on failure without
    // releasing anything.
    EXPECT_EQ(record.operand[0], nullptr) << c.text;
  }
  // Each set knows only its own mnemonics and operand letters.
  blkcomp_StatementRecord record;
  uint32_t kind = 0;
  // U I 1.0 pairs a German mnemonic with an international operand letter, so here the mnemonic is
  // what must be refused.
  EXPECT_EQ(blkcomp_AssembleStatement(InternationalContext(), "U I 1.0", nullptr, nullptr, nullptr, &kind, &record,
                                      nullptr),
            BLKCOMP_E_SYNTAX);
  // This statement is valid in the international set, so only the choice of context makes it fail.
  EXPECT_EQ(blkcomp_AssembleStatement(GermanContext(), "A I 1.0", nullptr, nullptr, nullptr, &kind, &record, nullptr),
            BLKCOMP_E_SYNTAX);
}

// A mnemonic is looked up by code and kind together. Code 105 shows why both are needed: kind 21
// gives <D and kind 19 gives >D. Some codes name a whole statement, such as L DINO or TAR1 AR2,
// with the fixed operand as part of the text.
TEST(StatementForms, MnemonicsByCode) {
  const struct {
    uint32_t code, kind;
    const char* german;
    const char* international;
  } cases[] = {
      {1, 0, "U", "A"},   {39, 8, "SV", "SE"},  {44, 8, "SS", "SS"},   {43, 8, "SA", "SF"},
      {60, 9, "ZV", "CU"}, {59, 9, "ZR", "CD"}, {105, 21, "<D", "<D"}, {105, 19, ">D", ">D"},
      {112, 0, "SPA", "JU"}, {238, 0, "BEA", "BEU"}, {239, 0, "NOP 0", "NOP 0"},
      {205, 0, "TAW", "CAW"}, {206, 0, "TAD", "CAD"}, {168, 0, "TAR", "CAR"}, {163, 0, "L DINO", "L DINO"},
      {164, 0, "TAR1 AR2", "TAR1 AR2"},
  };
  // Shared by all lookups. The longest text in the table, TAR1 AR2, needs 9 bytes with its
  // terminator.
  char text[16];
  for (const auto& c : cases) {
    // The assertion ends the test on a failed lookup, because the buffer could still hold the
    // previous row's text.
    ASSERT_EQ(blkcomp_GetMnemonic(GermanContext(), c.code, c.kind, text, sizeof text), 0u) << c.code;
    EXPECT_STREQ(text, c.german);
    ASSERT_EQ(blkcomp_GetMnemonic(InternationalContext(), c.code, c.kind, text, sizeof text), 0u) << c.code;
    EXPECT_STREQ(text, c.international);
  }
  // A code without a mnemonic gives an error, not an empty text.
  EXPECT_EQ(blkcomp_GetMnemonic(GermanContext(), 99, 0, text, sizeof text), BLKCOMP_E_NOT_FOUND);
  // Even the one-letter U needs two bytes with its terminator, so a size of 1 is refused instead
  // of yielding a cut text.
  EXPECT_EQ(blkcomp_GetMnemonic(GermanContext(), 1, 0, text, 1), BLKCOMP_E_TOO_SMALL);
}

}  // namespace
