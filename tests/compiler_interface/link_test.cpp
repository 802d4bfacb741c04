// The compiler's block-interface editor link against the real interface
// editor server (registered in a temporary registry), with a recording
// stand-in for its compiler instance.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <set>

#include "compiler/interface/access.h"
#include "compiler/interface/link.h"
#include "tests/ifxeditor/ifx_test_env.h"

namespace {

using namespace ifxtest;
using tk::comp::ifx::AccessRecord;
using tk::comp::ifx::AccessTable;
using tk::comp::ifx::IfxContext;
using tk::comp::ifx::Link;
using tk::comp::ifx::LinkArgs;

// Tests the link on a real interface editor: a test opens a Link on an editor, changes the
// interface through the link or through the editor's User calls, and compares the sections, the
// masks and what FakeInstance recorded. FakeInstance answers the link's questions from fields the
// test sets, and collects the errors, window messages and help requests it receives. The fixture
// declares context, editor and link in this order so that the link, which uses both others, is
// destroyed first. The environment registered here sets up the editor server before the first test
// runs, and gtest owns it.
[[maybe_unused]] ::testing::Environment* const g_server =
    ::testing::AddGlobalTestEnvironment(new RegisteredServer);

// One reported error. Equality covers all four numbers, so whole lists can be compared; messages
// about the interface carry location 120 and name an item id as element.
struct Message {
  int32_t location, element, detail, number;
  bool operator==(const Message&) const = default;
};

// The fields can be changed while a link is open, and the link sees the new value at its next
// question, as when fb changes before a Rebuild. The recording lists only grow, so a test clears
// them just before the step it wants to look at.
class FakeInstance : public IfxContext {
 public:
  int32_t fb = 252;
  bool reduced = false;
  bool level3 = true;
  bool readOnly = false;
  std::set<std::string> steps, transitions, operands;
  std::vector<Message> errors;
  std::vector<std::pair<uintptr_t, std::string>> sent;  // wparam, lparam (text for 4)
  std::vector<std::pair<uintptr_t, intptr_t>> posted;
  // The answer to message 9, sent when an operand of the block is to be deleted: 1 lets the
  // deletion go on, 2 stops it.
  intptr_t answer9 = 0;
  std::set<std::string> hostOperands;  // names the host resolves as its own operands
  std::vector<uint32_t> helps;

  int32_t FbInterface() const override { return fb; }
  bool Reduced() const override { return reduced; }
  bool Level3() const override { return level3; }
  bool ReadOnly() const override { return readOnly; }
  bool IsStepName(std::string_view n) const override { return steps.count(std::string(n)) > 0; }
  bool IsTransitionName(std::string_view n) const override { return transitions.count(std::string(n)) > 0; }
  bool IsValidName(std::string_view n) const override {
    // Only the first character counts, so "_x" and "1abc" are invalid names. The cast is needed
    // because isalpha is undefined for negative char values.
    return !n.empty() && std::isalpha(static_cast<unsigned char>(n[0]));
  }
  bool IsBlockOperand(std::string_view n) const override { return operands.count(std::string(n)) > 0; }
  void AddError(int32_t l, int32_t e, int32_t d, int32_t n) override { errors.push_back({l, e, d, n}); }
  intptr_t Send(uintptr_t w, intptr_t l) override {
    // The text of message 4 is copied at once, so the record does not depend on the sender's
    // buffer. Other values are kept as decimal text, so that one list holds both: type 252 is
    // recorded as {7, "252"}.
    sent.emplace_back(w, w == 4 ? std::string(reinterpret_cast<const char*>(l)) : std::to_string(l));
    return w == 9 ? answer9 : 0;
  }
  void Post(uintptr_t w, intptr_t l) override { posted.emplace_back(w, l); }
  bool ResolvesAsOperand(std::string_view n) const override { return hostOperands.count(std::string(n)) > 0; }
  void Help(uint32_t context) override { helps.push_back(context); }
  bool HasError(int32_t number) const {
    for (const auto& m : errors) {
      // The number may stand in either field, so a test need not know which of the two the link
      // uses for it.
      if (m.number == number || m.detail == number) return true;
    }
    return false;
  }
};

// The position in this table is the row number used throughout: CreateItem takes it as its code,
// and the input mask has one bit for it. S_ON, for example, is row 24. The last row is 28, so code
// 29 names an empty one.
const std::vector<std::string> kInputNames = {
    "OFF_SQ", "INIT_SQ", "ACK_EF", "REG_EF", "ACK_S", "REG_S", "HALT_SQ", "HALT_TM", "ZERO_OP", "EN_IL",
    "EN_SV", "EN_ACKREQ", "EN_SSKIP", "DISP_SACT", "DISP_SEF", "DISP_SALL", "S_PREV", "S_NEXT", "SW_AUTO",
    "SW_TAP", "SW_TOP", "SW_MAN", "S_SEL", "S_SELOK", "S_ON", "S_OFF", "T_PREV", "T_NEXT", "T_PUSH"};
// Outputs have their own row numbers, from S_NO at 0 to MAN_ON at 31, so they fill all 32 bits of
// the output mask. As a CreateItem code an output row carries the top bit in addition.
const std::vector<std::string> kOutputNames = {
    "S_NO", "S_MORE", "S_ACTIVE", "S_TIME", "S_TIMEOK", "S_CRITLOC", "S_CRITLOCERR", "S_CRITSUP",
    "S_STATE", "T_NO", "T_MORE", "T_CRIT", "T_CRITOLD", "T_CRITFLT", "ERROR", "FAULT", "ERR_FLT",
    "SQ_ISOFF", "SQ_HALTED", "TM_HALTED", "OP_ZEROED", "IL_ENABLED", "SV_ENABLED", "ACKREQ_ENABLED",
    "SSKIP_ENABLED", "SACT_DISP", "SEF_DISP", "SALL_DISP", "AUTO_ON", "TAP_ON", "TOP_ON", "MAN_ON"};

std::vector<std::string> RowNames(const std::vector<std::string>& table, const std::vector<int>& rows) {
  std::vector<std::string> out;
  // The names come out in the order of the given rows, which must lie within the table; the
  // callers pass them ascending, as the interface lists them.
  for (int r : rows) out.push_back(table[static_cast<std::size_t>(r)]);
  return out;
}

// Both ends belong to the range: Range(0, 28, {12}) gives 28 rows, 0 to 11 and 13 to 28.
std::vector<int> Range(int from, int to, std::set<int> without = {}) {
  std::vector<int> out;
  for (int i = from; i <= to; ++i) {
    if (!without.count(i)) out.push_back(i);
  }
  return out;
}

uint32_t MaskOf(const std::vector<int>& rows) {
  uint32_t mask = 0;
  // Row 0 is the highest bit: rows 1 and 24 give 0x40000000 | 0x80 = 0x40000080. A row must lie
  // between 0 and 31, and the constant is unsigned because row 0 shifts into the top bit.
  for (int r : rows) mask |= 1u << (31 - r);
  return mask;
}

// Gives each test a fresh editor but no link, since the options in ctx have to be set before the
// link is created and builds the interface from them.
class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override { editor = NewEditor(); }

  // Opens a link on the editor; the link is gone with the fixture.
  Link& Open(LinkArgs args = {}, int32_t expectedReason = 0) {
    if (!args.editor) args.editor = editor.Get();
    // Starting at -1 shows that Create wrote the reason even when it is 0.
    int32_t reason = -1;
    // The new link is created before the assignment destroys the old one. Tests that open several
    // in turn therefore reset the link first, while its own editor is still the current one.
    link = Link::Create(ctx, args, &reason);
    EXPECT_EQ(reason, expectedReason);
    return *link;
  }
  // A new interface rebuilt from the FB interface option (no text).
  Link& OpenStandard() {
    LinkArgs args;
    args.sourceOrUnsaved = true;
    return Open(args);
  }
  ItemPtr In() { return Section(editor.Get(), IFX_KIND_INPUT); }
  ItemPtr Out() { return Section(editor.Get(), IFX_KIND_OUTPUT); }
  ItemPtr Stat() { return Section(editor.Get(), IFX_KIND_STATIC); }
  ItemPtr Temp() { return Section(editor.Get(), IFX_KIND_TEMP); }
  // Reads the document's log through its dispatch interface. The log only gets longer here, so a
  // test that wants the effect of one call remembers the text before it and compares what was
  // added.
  std::string DocLog() {
    ComPtr<IDispatch> doc;
    editor->get_Document(&doc);
    Variant r;
    tk::com::InvokeDispatch(doc.Get(), IFX_DOC_LOG, DISPATCH_PROPERTYGET, {}, &r);
    return r.ToUtf8();
  }
  // Looks at direct children only and compares the case exactly; a member of MOP is found by a
  // second call on MOP. Without a match the pointer is empty, which the tests use to show that an
  // item is gone.
  ItemPtr Named(IIfxItem* section, const std::string& name) {
    for (auto& k : Kids(section)) {
      if (Name(k.Get()) == name) return k;
    }
    return {};
  }

  FakeInstance ctx;
  ComPtr<IIfxEditor> editor;
  std::unique_ptr<Link> link;
};

// ---- standard parameters ------------------------------------------------------

struct StandardCase {
  int32_t fb;
  bool reduced;
  std::vector<int> inputs;
  std::vector<int> outputs;
};

void PrintTo(const StandardCase& c, std::ostream* os) { *os << c.fb << (c.reduced ? " reduced" : ""); }

class StandardParameters : public LinkTest, public ::testing::WithParamInterface<StandardCase> {};

TEST_P(StandardParameters, NewInterfaceGetsTheSetOfItsOption) {
  const StandardCase& c = GetParam();
  // Both options must be set before the link opens, because the set is chosen while the interface
  // is being built.
  ctx.fb = c.fb;
  ctx.reduced = c.reduced;
  Link& l = OpenStandard();
  EXPECT_EQ(Names(In().Get()), RowNames(kInputNames, c.inputs));
  EXPECT_EQ(Names(Out().Get()), RowNames(kOutputNames, c.outputs));
  EXPECT_EQ(l.InputMask(), MaskOf(c.inputs));
  EXPECT_EQ(l.OutputMask(), MaskOf(c.outputs));
  EXPECT_EQ(l.InterfaceType(), c.fb);
  // The editor window hears the set that was built.
  const std::pair<uintptr_t, std::string> type{7, std::to_string(c.fb)};
  EXPECT_NE(std::find(ctx.sent.begin(), ctx.sent.end(), type), ctx.sent.end());

  // Standard parameters are locked and marked present; no initial value is
  // editable.
  for (auto& item : Kids(In().Get())) {
    EXPECT_EQ(Attribute(item.Get()) & 0x11, 0x11) << Name(item.Get());
    for (LONG property : {IFX_PROP_NAME, IFX_PROP_TYPE, IFX_PROP_ATTRIBUTE, IFX_PROP_INITIAL, IFX_PROP_COMMENT}) {
      LONG state = 0;
      item->get_PropertyState(property, &state);
      EXPECT_EQ(state, IFX_STATE_LOCKED) << Name(item.Get()) << " " << property;
    }
  }
  // The sequencer's statics and the default switches.
  EXPECT_EQ(Names(Stat().Get()),
            (std::vector<std::string>{"S_DISPLAY", "S_SEL_OLD", "S_DISPIDX", "T_DISPIDX", "MOP", "TICKS", "SQ_FLAGS"}));
  EXPECT_EQ(Kids(Named(Stat().Get(), "MOP").Get()).size(), 31u);
  EXPECT_EQ(Kids(Named(Stat().Get(), "SQ_FLAGS").Get()).size(), 16u);
  // 4401 is 0x1131, the setting with AUTO and SACT_DISP, which passes both switch checks of
  // Refresh.
  EXPECT_EQ(l.SwitchDefaults(), 4401u);
}

// The sets grow from 253 to 250, and each contains the one before. Option 252 has 12 inputs and 7
// outputs; 251 adds input rows 6 to 10 and output rows 18 to 22; 250 has every row. The reduced
// record lacks input row 12 and eight of the outputs.
INSTANTIATE_TEST_SUITE_P(
    ByOption, StandardParameters,
    ::testing::Values(StandardCase{253, false, {1}, {}},
                      StandardCase{252, false, {0, 1, 2, 16, 17, 18, 19, 21, 22, 24, 25, 28}, {0, 1, 2, 16, 28, 29, 31}},
                      StandardCase{251, false, {0, 1, 2, 6, 7, 8, 9, 10, 16, 17, 18, 19, 21, 22, 24, 25, 28},
                                   {0, 1, 2, 16, 18, 19, 20, 21, 22, 28, 29, 31}},
                      StandardCase{250, false, Range(0, 28), Range(0, 31)},
                      StandardCase{250, true, Range(0, 28, {12}), Range(0, 31, {4, 5, 6, 7, 11, 12, 13, 24})}),
    [](const auto& info) {
      // gtest allows only letters, digits and underscores here, and the names must differ, so the
      // suffix keeps the two cases of option 250 apart.
      return std::to_string(info.param.fb) + (info.param.reduced ? "_reduced" : "");
    });

TEST_F(LinkTest, RebuildWithResetReplacesTheParametersAndKeepsOnlyStandardStatics) {
  ctx.fb = 253;
  Link& l = OpenStandard();
  Add(Temp().Get(), "scratch", "INT");
  Add(Stat().Get(), "mine", "INT");
  // The new option has no effect until Rebuild asks for it; the interface still holds the single
  // input of 253.
  ctx.fb = 252;
  ctx.sent.clear();
  EXPECT_EQ(l.Rebuild(true), 4401u);
  // These are the counts of option 252: 12 inputs and 7 outputs. The user's temporary and static
  // are gone, while the sequencer's statics are there again.
  EXPECT_EQ(Names(In().Get()).size(), 12u);
  EXPECT_EQ(Names(Out().Get()).size(), 7u);
  EXPECT_TRUE(Names(Temp().Get()).empty());
  EXPECT_EQ(Named(Stat().Get(), "mine"), nullptr);
  EXPECT_TRUE(Named(Stat().Get(), "MOP"));
  EXPECT_EQ(l.InterfaceType(), 252);
  // The rebuild ran under the hold and reported its end to the document.
  const std::string log = DocLog();
  EXPECT_NE(log.find("11:0\n12:0:Standard interface rebuilt\n"), std::string::npos) << log;
}

// A compile after the block's options changed rebuilds without reset: the
// user's statics stay, the sequencer's statics are there once and keep the
// mode switches they had, so that the interface still checks.
TEST_F(LinkTest, RebuildWithoutResetKeepsTheSequencersStaticsOnceWithTheirSwitches) {
  LinkArgs args;
  args.declaration = "VAR_INPUT\r\n  INIT_SQ : BOOL;\r\nEND_VAR\r\nVAR\r\n  Count : INT := 5;\r\nEND_VAR\r\n";
  args.switchDefaults = 0x1132;  // MAN instead of AUTO
  Link& l = Open(args);
  // Drops what the opening reported, so that the empty list at the end speaks for the rebuild and
  // the refresh alone.
  ctx.errors.clear();
  EXPECT_EQ(l.Rebuild(false), 0x1132u);
  EXPECT_EQ(Names(Stat().Get()), (std::vector<std::string>{"Count", "S_DISPLAY", "S_SEL_OLD", "S_DISPIDX",
                                                            "T_DISPIDX", "MOP", "TICKS", "SQ_FLAGS"}));
  EXPECT_EQ(Initial(Named(Named(Stat().Get(), "MOP").Get(), "MAN").Get()), "TRUE");
  EXPECT_EQ(l.Refresh(), 0);
  // The text after the check is evaluated only if the check fails, and then the list has a first
  // element.
  EXPECT_TRUE(ctx.errors.empty()) << ctx.errors.size() << " messages, the first " << ctx.errors[0].number;
}

TEST_F(LinkTest, CreatingAStandardParameterPutsItInRowOrderOnce) {
  ctx.fb = 253;  // only INIT_SQ
  Link& l = OpenStandard();
  struct Step {
    // The row to create, with the top bit set for an output: 24 is the input S_ON, 0x80000000 | 9
    // the output T_NO.
    int32_t code;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
  };
  // The steps build on each other, so each list shows everything created so far. Row 0 created
  // after row 24 still goes to the front, which shows that the row decides the place and not the
  // order of creation.
  const Step steps[] = {
      {24, {"INIT_SQ", "S_ON"}, {}},
      {0, {"OFF_SQ", "INIT_SQ", "S_ON"}, {}},
      {24, {"OFF_SQ", "INIT_SQ", "S_ON"}, {}},  // present already: nothing
      {static_cast<int32_t>(0x80000000u | 9), {"OFF_SQ", "INIT_SQ", "S_ON"}, {"T_NO"}},
      {static_cast<int32_t>(0x80000000u | 0), {"OFF_SQ", "INIT_SQ", "S_ON"}, {"S_NO", "T_NO"}},
      {29, {"OFF_SQ", "INIT_SQ", "S_ON"}, {"S_NO", "T_NO"}},  // an empty row
  };
  for (const auto& s : steps) {
    // The result is 0 in each step, also when the parameter exists or the row is empty; only the
    // lists tell whether something was created.
    EXPECT_EQ(l.CreateItem(s.code), 0);
    EXPECT_EQ(Names(In().Get()), s.inputs) << s.code;
    EXPECT_EQ(Names(Out().Get()), s.outputs) << s.code;
  }
  EXPECT_TRUE(l.InputPresent(24));
  EXPECT_TRUE(l.OutputPresent(9));
  EXPECT_FALSE(l.OutputPresent(1));
}

// ---- declaration text -----------------------------------------------------------

TEST_F(LinkTest, DeclarationTextRoundTripWithoutTheSequencersStatics) {
  // Holds a standard input and a standard output, a commented user input, a static with an initial
  // value, a structure and a temporary, so that each must survive the way into the editor and
  // back.
  const std::string text =
      "VAR_INPUT\r\n  INIT_SQ : BOOL;\r\n  Start : BOOL := TRUE; //go\r\nEND_VAR\r\n"
      "VAR_OUTPUT\r\n  S_NO : INT;\r\nEND_VAR\r\n"
      "VAR\r\n  Count : INT := 5;\r\n  rec : STRUCT\r\n    x : BOOL;\r\n  END_STRUCT;\r\nEND_VAR\r\n"
      "VAR_TEMP\r\n  tmp : WORD;\r\nEND_VAR\r\n";
  LinkArgs args;
  args.declaration = text;
  args.switchDefaults = 0x1132;  // MAN instead of AUTO
  Link& l = Open(args);
  EXPECT_TRUE(ctx.errors.empty());
  EXPECT_TRUE(l.InputPresent(1));
  EXPECT_TRUE(l.OutputPresent(0));
  EXPECT_FALSE(l.InputPresent(0));
  auto initSq = Named(In().Get(), "INIT_SQ");
  ASSERT_TRUE(initSq);
  // 0x17 is the 6 of a user's input such as Start plus the bits 0x11 that mark a standard
  // parameter. The link recognised INIT_SQ by its name in the text.
  EXPECT_EQ(Attribute(initSq.Get()), 0x17);
  // The text gave no comment for INIT_SQ; this one was added by the link, and it has to stay out
  // of the text that is read back.
  EXPECT_EQ(Comment(initSq.Get()), "init sequence");
  EXPECT_EQ(Attribute(Named(In().Get(), "Start").Get()), 6);
  EXPECT_EQ(Initial(Named(Named(Stat().Get(), "MOP").Get(), "MAN").Get()), "TRUE");
  EXPECT_EQ(Initial(Named(Named(Stat().Get(), "MOP").Get(), "AUTO").Get()), "FALSE");

  uint32_t switches = 0;
  const std::string back = l.DeclarationText(&switches);
  EXPECT_EQ(switches, 0x1132u);
  // Standard parameters come back without their comments; the sequencer's
  // statics are not part of the text: the text is the one given.
  EXPECT_EQ(back, text);
  // Afterwards everything is as before.
  EXPECT_EQ(Comment(initSq.Get()), "init sequence");
  EXPECT_TRUE(Named(Stat().Get(), "SQ_FLAGS"));
  EXPECT_EQ(Initial(Named(Named(Stat().Get(), "MOP").Get(), "MAN").Get()), "TRUE");

  // The text builds the same interface again in a new editor.
  auto second = NewEditor();
  // A context of its own keeps the messages of the second link apart, as both links are alive at
  // the same time.
  FakeInstance ctx2;
  LinkArgs again;
  again.editor = second.Get();
  again.declaration = back;
  again.switchDefaults = switches;
  int32_t reason = -1;
  auto link2 = Link::Create(ctx2, again, &reason);
  ASSERT_EQ(reason, 0);
  // The switch word is optional; a null pointer is accepted when only the text is wanted.
  EXPECT_EQ(link2->DeclarationText(nullptr), back);
}

TEST_F(LinkTest, FaultsInTheDeclarationText) {
  struct Case {
    const char* text;
    int32_t message;
    std::vector<std::string> statics;  // user statics built before the fault
  };
  // The faults differ in how far the build gets. A stray END_STRUCT is reported and reading goes
  // on, so both a and b exist. Text behind a declaration spoils its whole line, so not even a is
  // built. A line that is no declaration ends the build, but a from the line before stays.
  const Case cases[] = {
      {"VAR\r\n  a : INT;\r\nEND_STRUCT;\r\n  b : INT;\r\nEND_VAR\r\n", 449, {"a", "b"}},
      {"VAR\r\n  a : INT; junk\r\n  b : INT;\r\nEND_VAR\r\n", 7655, {}},
      {"VAR\r\n  a : INT;\r\n  nothing here\r\n  b : INT;\r\nEND_VAR\r\n", 7655, {"a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    editor = NewEditor();
    ctx.errors.clear();
    LinkArgs args;
    args.declaration = c.text;
    Open(args);
    // The message names the interface by its root item.
    ItemPtr root;
    editor->get_RootItem(&root);
    ASSERT_TRUE(root);
    LONG rootId = 0;
    root->get_Id(&rootId);
    ASSERT_NE(rootId, 0);
    // The whole message is compared, so it must carry location 120, the root item as element and
    // no detail.
    EXPECT_NE(std::find(ctx.errors.begin(), ctx.errors.end(), Message{120, rootId, 0, c.message}), ctx.errors.end());
    std::vector<std::string> user;
    for (auto& item : Kids(Stat().Get())) {
      // Bit 0x01 marks the items of the sequencer, which are built as well; without this filter
      // they would appear among the user's statics.
      if ((Attribute(item.Get()) & 1) == 0) user.push_back(Name(item.Get()));
    }
    EXPECT_EQ(user, c.statics);
    link.reset();
  }
}

TEST_F(LinkTest, PresenceMasksNameTheFirstInputsAndOutputs) {
  LinkArgs args;
  args.declaration = "VAR_INPUT\r\n  a : BOOL;\r\n  b : BOOL;\r\n  c : BOOL;\r\nEND_VAR\r\n"
                     "VAR_OUTPUT\r\n  x : BOOL;\r\nEND_VAR\r\n";
  // The set bits, taken from row 0 upwards, rename the inputs from the first one on: a becomes
  // INIT_SQ and b becomes S_ON. No bit is left for c, so it stays a user's input.
  args.inputMask = MaskOf({1, 24});  // INIT_SQ, S_ON
  args.outputMask = MaskOf({0, 2});  // S_NO, S_ACTIVE: more bits than items
  Link& l = Open(args);
  EXPECT_EQ(Names(In().Get()), (std::vector<std::string>{"INIT_SQ", "S_ON", "c"}));
  EXPECT_EQ(Names(Out().Get()), (std::vector<std::string>{"S_NO"}));
  LONG protection = 0;
  Kids(In().Get())[1]->get_Protection(&protection);
  EXPECT_EQ(protection, IFX_STATE_LOCKED);
  EXPECT_EQ(l.InputMask(), MaskOf({1, 24}));
  // Only one output existed for two bits, so the mask read back has shrunk to the row that was
  // really assigned.
  EXPECT_EQ(l.OutputMask(), MaskOf({0}));
}

TEST_F(LinkTest, CommentsOfEightyCharactersAreCut) {
  // The two lengths lie on either side of the limit. 79 characters stay whole; 80 are cut to 76
  // plus three dots, which makes 79 again.
  const std::string c79(79, 'k'), c80(80, 'k');
  LinkArgs args;
  args.declaration = "VAR\r\n  a : INT; //" + c79 + "\r\n  b : INT; //" + c80 + "\r\nEND_VAR\r\n";
  Open(args);
  EXPECT_EQ(Comment(Named(Stat().Get(), "a").Get()), c79);
  EXPECT_EQ(Comment(Named(Stat().Get(), "b").Get()), std::string(76, 'k') + "...");
}

// ---- existing interface, refresh, switch defaults ----------------------------------

TEST_F(LinkTest, AnExistingInterfaceIsOnlyRefreshed) {
  // The interface exists before the link opens. Create must then leave its items alone, so neither
  // the declaration text nor the mask given below has any effect.
  ASSERT_EQ(editor->CreateInterface(1), S_OK);
  auto std1 = Add(In().Get(), "INIT_SQ", "BOOL");
  // Sets bit 0x01, which marks a standard item. S_ON has the name of a row but not this bit, and
  // so it is missing from the mask below.
  std1->put_Attribute(Variant(0x7));
  Add(In().Get(), "S_ON", "BOOL");  // named as a row but not a standard item
  Add(In().Get(), "user", "BOOL");
  LinkArgs args;
  args.declaration = "VAR_INPUT\r\n  other : BOOL;\r\nEND_VAR\r\n";
  args.inputMask = ~0u;
  Link& l = Open(args);
  EXPECT_EQ(Names(In().Get()), (std::vector<std::string>{"INIT_SQ", "S_ON", "user"}));
  EXPECT_TRUE(Names(Stat().Get()).empty());
  EXPECT_EQ(l.InputMask(), MaskOf({1}));
  // Without MOP the switch checks fail.
  EXPECT_TRUE(ctx.HasError(60));
  EXPECT_TRUE(ctx.HasError(61));
}

TEST_F(LinkTest, RefreshChecksTheSwitchesErrorsAndTypes) {
  struct Case {
    uint32_t switches;
    bool m60, m61;
  };
  // Error 60 stands for the operating mode in the lowest digit, where exactly one switch must be
  // on: 1 passes, 3 has two and 0 has none. Error 61 stands for the display mode in the highest
  // digit in the same way: 1 passes, 0 and 3 do not.
  const Case cases[] = {
      {0x1131, false, false},  // AUTO, SACT_DISP
      {0x1133, true, false},   // AUTO and MAN
      {0x1130, true, false},   // none of the four
      {0x0131, false, true},   // no display mode
      {0x3131, false, true},   // two display modes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.switches);
    editor = NewEditor();
    LinkArgs args;
    args.switchDefaults = c.switches;
    Link& l = Open(args);
    // Leaves only the messages of the refresh that follows, not those of the opening.
    ctx.errors.clear();
    EXPECT_EQ(l.Refresh(), 0);
    EXPECT_EQ(l.SwitchDefaults(), c.switches);
    EXPECT_EQ(ctx.HasError(60), c.m60);
    EXPECT_EQ(ctx.HasError(61), c.m61);
    link.reset();
  }
  // Editor errors and unresolved block types are reported at the interface.
  editor = NewEditor();
  Link& l = Open();
  editor->AddError(Variant(33));
  Add(Stat().Get(), "motor", "FB99");
  ctx.errors.clear();
  l.Refresh();
  // The editor's own error 33 arrives as the element of message 559, and the type FB99, which
  // names no existing block, gives 62. The list is compared whole, so the order counts and nothing
  // else may be reported.
  EXPECT_EQ(ctx.errors, (std::vector<Message>{{120, 33, 0, 559}, {120, 0, 0, 62}}));
}

TEST_F(LinkTest, ReducedRecordsDropTheirOutputsAtTheNextRefresh) {
  ctx.fb = 250;
  Link& l = OpenStandard();
  ASSERT_TRUE(Named(Out().Get(), "S_CRITLOC"));
  // Changes the option under an open link. The parameters that a reduced record lacks stay in the
  // interface until Refresh removes them, and their presence bits go with them.
  ctx.reduced = true;
  l.Refresh();
  EXPECT_FALSE(Named(Out().Get(), "S_CRITLOC"));
  EXPECT_FALSE(Named(Out().Get(), "T_CRIT"));
  EXPECT_FALSE(Named(In().Get(), "EN_SSKIP"));
  EXPECT_FALSE(l.OutputPresent(5));
  EXPECT_TRUE(l.OutputPresent(0));
}

TEST_F(LinkTest, InterfaceTypeDetection) {
  struct Case {
    int32_t built;
    const char* extraSection;  // "TEMP", "STAT", "IN" or ""
    int32_t detected;
  };
  // The smaller types are recognised only while the interface is exactly the built set. One
  // temporary, static or input of the user turns 252 or 253 into 250.
  const Case cases[] = {
      {253, "", 253}, {252, "", 252}, {251, "", 251}, {250, "", 250},
      {252, "TEMP", 250}, {252, "STAT", 250}, {253, "IN", 250},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.built) + c.extraSection);
    editor = NewEditor();
    ctx.fb = c.built;
    Link& l = OpenStandard();
    const std::string extra = c.extraSection;
    if (extra == "TEMP") Add(Temp().Get(), "t", "INT");
    if (extra == "STAT") Add(Stat().Get(), "mine", "INT");
    if (extra == "IN") Add(In().Get(), "more", "BOOL");
    EXPECT_EQ(l.InterfaceType(), c.detected);
    link.reset();
  }
}

// ---- names ----------------------------------------------------------------------------

TEST_F(LinkTest, GeneralNameCheck) {
  ctx.steps = {"Fill"};
  ctx.transitions = {"Done"};
  Link& l = Open();
  // An empty name gives 50194, a reserved one 50195, a step name 50204, a transition name 50205
  // and an invalid one 50206. Case does not matter for reserved names. S12 and T999 are taken as
  // numbered steps and transitions, but S1234 with its four digits is free, as is LOGT without the
  // underscore.
  const std::pair<const char*, int32_t> cases[] = {
      {"", 50194},        {"MOP", 50195},    {"mop", 50195},      {"Tq_ID1", 50195}, {"ADR_SERRX", 50195},
      {"LOG_T12", 50195}, {"log_lx", 50195}, {"S_NO", 50195},     {"OFF_SQ", 50195}, {"S12", 50204},
      {"s1", 50204},      {"Fill", 50204},   {"T999", 50205},     {"Done", 50205},   {"1abc", 50206},
      {"S1234", 0},       {"Pump", 0},       {"LOGT", 0},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(l.GeneralCheck(name), expected) << name;
  EXPECT_TRUE(Link::IsReservedName("SQ_FLAGS"));
  EXPECT_FALSE(Link::IsReservedName("Flags"));
  EXPECT_EQ(l.RefusalText(50195, "MOP"), "The name MOP is reserved for the sequencer.");
}

TEST_F(LinkTest, ItemNamesAndReducedRefusals) {
  ctx.reduced = true;
  LinkArgs args;
  args.declaration = "VAR\r\n  Level : INT;\r\nEND_VAR\r\n";
  Link& l = Open(args);
  EXPECT_TRUE(l.IsItemName("level"));
  EXPECT_TRUE(l.IsItemName("MOP"));
  EXPECT_FALSE(l.IsItemName("AUTO"));  // a member, not an item of a section
  // EN_SSKIP is input row 12 and T_CRIT output row 11, both absent from the reduced set. Case is
  // ignored, and S_NO, which the reduced set keeps, is not refused.
  EXPECT_TRUE(l.RefusedWhenReduced("EN_SSKIP"));
  EXPECT_TRUE(l.RefusedWhenReduced("t_crit"));
  EXPECT_FALSE(l.RefusedWhenReduced("S_NO"));
}

// ---- events -------------------------------------------------------------------------------

struct EventCase {
  const char* what;
  // Performs one edit as the user would and returns the editor's answer: S_OK if it was carried
  // out, S_FALSE if the sink refused it.
  std::function<HRESULT(LinkTest&, IIfxEditor*)> edit;
  LONG result;       // the sink's answer (0 allowed)
  int32_t refusal;   // resource id of the text, 0 none
  const char* name;  // the name in the text
};

// Lets gtest show a failed case by its name, since the function object has no readable form.
void PrintTo(const EventCase& c, std::ostream* os) { *os << c.what; }

class Events : public LinkTest, public ::testing::WithParamInterface<EventCase> {};

// Does the work of LinkTest::Named for the lambdas in the table below, which cannot call that one
// because it is protected.
ItemPtr Find(IIfxItem* section, const char* name) {
  for (auto& k : Kids(section)) {
    if (Name(k.Get()) == name) return k;
  }
  return {};
}

TEST_P(Events, EditsAreCheckedByTheSink) {
  const EventCase& c = GetParam();
  ctx.fb = 252;
  ctx.steps = {"Fill"};
  Link& l = OpenStandard();
  // Both are added behind the sequencer's items, so the cases can delete, rename or move something
  // that belongs to the user.
  Add(Stat().Get(), "Mine", "INT");
  Add(Temp().Get(), "Scratch", "INT");
  ctx.sent.clear();
  const HRESULT hr = c.edit(*this, editor.Get());
  Bstr text;
  LONG result = 0;
  editor->get_LastRefusal(&text, &result);
  EXPECT_EQ(hr, c.result == 0 ? S_OK : S_FALSE);
  // The result is compared only for refused edits; for an allowed one the check becomes 0 against
  // 0, whatever the editor last stored.
  EXPECT_EQ(c.result == 0 ? 0 : result, c.result);
  if (c.refusal != 0) {
    const std::string expected = l.RefusalText(c.refusal, c.name);
    EXPECT_EQ(text.ToUtf8(), expected);
    // The user has to see the refusal as well, so the same text must have gone to the editor
    // window as message 4.
    const std::pair<uintptr_t, std::string> shown{4, expected};
    EXPECT_NE(std::find(ctx.sent.begin(), ctx.sent.end(), shown), ctx.sent.end());
  }
}

// Declared ahead because the table uses it before its definition; the default position -1 appends
// at the end of the section.
HRESULT InsertInto(LinkTest& t, IIfxEditor* e, LONG kind, const char* name, LONG position = -1);

// Each entry runs on a new interface of option 252 with the statics Mine and the temporary
// Scratch. Positions count from 0: position 1 among the outputs lies between standard outputs, and
// position 3 among the statics lies inside the sequencer's block of seven. Texts without a name in
// them have an empty name.
INSTANTIATE_TEST_SUITE_P(
    Refusals, Events,
    ::testing::Values(
        EventCase{"UserInput", [](LinkTest& t, IIfxEditor* e) { return InsertInto(t, e, IFX_KIND_INPUT, "Speed"); }, 0, 0, ""},
        EventCase{"OutputRowIntoInputs", [](LinkTest& t, IIfxEditor* e) { return InsertInto(t, e, IFX_KIND_INPUT, "S_NO"); }, 1, 50197, "S_NO"},
        EventCase{"InputRowIntoOutputs", [](LinkTest& t, IIfxEditor* e) { return InsertInto(t, e, IFX_KIND_OUTPUT, "S_ON"); }, 1, 50196, "S_ON"},
        EventCase{"BeforeAStandardInput", [](LinkTest& t, IIfxEditor* e) { return InsertInto(t, e, IFX_KIND_INPUT, "Speed", 0); }, 1, 50198, "Speed"},
        EventCase{"BeforeAStandardOutput", [](LinkTest& t, IIfxEditor* e) { return InsertInto(t, e, IFX_KIND_OUTPUT, "Speed", 1); }, 1, 50199, "Speed"},
        EventCase{"StepName", [](LinkTest& t, IIfxEditor* e) { return InsertInto(t, e, IFX_KIND_TEMP, "Fill"); }, 1, 50204, "Fill"},
        EventCase{"NumberedTransition", [](LinkTest& t, IIfxEditor* e) { return InsertInto(t, e, IFX_KIND_TEMP, "T12"); }, 1, 50205, "T12"},
        EventCase{"LogName", [](LinkTest& t, IIfxEditor* e) { return InsertInto(t, e, IFX_KIND_STATIC, "LOG_T3"); }, 1, 50195, "LOG_T3"},
        EventCase{"InvalidName", [](LinkTest& t, IIfxEditor* e) { return InsertInto(t, e, IFX_KIND_STATIC, "_x"); }, 1, 50206, "_x"},
        EventCase{"InputRowIntoTemps", [](LinkTest& t, IIfxEditor* e) { return InsertInto(t, e, IFX_KIND_TEMP, "OFF_SQ"); }, 1, 50196, "OFF_SQ"},
        EventCase{"IntoMop",
                  [](LinkTest& t, IIfxEditor* e) {
                    ItemPtr mop = Find(Section(e, IFX_KIND_STATIC).Get(), "MOP");
                    ItemPtr out;
                    // MOP belongs to the sequencer, so its member list is closed to the user at
                    // any position, even for a harmless name.
                    return e->UserInsert(mop.Get(), 0, Bstr("Extra"), Bstr("BOOL"), &out);
                  },
                  1, 50200, ""},
        EventCase{"BetweenTheSequencersStatics",
                  [](LinkTest& t, IIfxEditor* e) { return InsertInto(t, e, IFX_KIND_STATIC, "Between", 3); }, 1, 50200, ""},
        EventCase{"AfterTheSequencersStatics",
                  [](LinkTest& t, IIfxEditor* e) { return InsertInto(t, e, IFX_KIND_STATIC, "After", -1); }, 0, 0, ""},
        EventCase{"DeleteMop",
                  [](LinkTest& t, IIfxEditor* e) {
                    return e->UserDelete(Find(Section(e, IFX_KIND_STATIC).Get(), "MOP").Get());
                  },
                  1, 50201, ""},
        EventCase{"DeleteUserStatic",
                  [](LinkTest& t, IIfxEditor* e) {
                    return e->UserDelete(Find(Section(e, IFX_KIND_STATIC).Get(), "Mine").Get());
                  },
                  0, 0, ""},
        EventCase{"RenameToLogName",
                  [](LinkTest& t, IIfxEditor* e) {
                    return e->UserRename(Find(Section(e, IFX_KIND_STATIC).Get(), "Mine").Get(), Bstr("LOG_Tx"));
                  },
                  1, 50195, "LOG_Tx"},
        EventCase{"RenameToOutputRow",
                  [](LinkTest& t, IIfxEditor* e) {
                    // A rename is checked like an insertion: T_NO is an output row and is refused
                    // among the temporaries with the same text as S_NO among the inputs.
                    return e->UserRename(Find(Section(e, IFX_KIND_TEMP).Get(), "Scratch").Get(), Bstr("T_NO"));
                  },
                  1, 50197, "T_NO"},
        EventCase{"RenameFreely",
                  [](LinkTest& t, IIfxEditor* e) {
                    return e->UserRename(Find(Section(e, IFX_KIND_TEMP).Get(), "Scratch").Get(), Bstr("Work"));
                  },
                  0, 0, ""},
        EventCase{"MoveAStandardItem",
                  [](LinkTest& t, IIfxEditor* e) {
                    return e->UserMove(Find(Section(e, IFX_KIND_INPUT).Get(), "OFF_SQ").Get(),
                                       Section(e, IFX_KIND_TEMP).Get(), 0);
                  },
                  1, 50202, ""},
        EventCase{"MoveIntoInputsBeforeAStandardItem",
                  [](LinkTest& t, IIfxEditor* e) {
                    // A move is checked at its target. Position 0 lies before OFF_SQ, so this gets
                    // the refusal of an insertion there, with the name of the moved item.
                    return e->UserMove(Find(Section(e, IFX_KIND_TEMP).Get(), "Scratch").Get(),
                                       Section(e, IFX_KIND_INPUT).Get(), 0);
                  },
                  1, 50198, "Scratch"}),
    [](const auto& info) { return std::string(info.param.what); });

HRESULT InsertInto(LinkTest&, IIfxEditor* e, LONG kind, const char* name, LONG position) {
  ItemPtr out;
  return e->UserInsert(Section(e, kind).Get(), position, Bstr(name), Bstr("BOOL"), &out);
}

TEST_F(LinkTest, InsertingAStandardParameterByNameQueuesItsCreation) {
  ctx.fb = 253;
  Link& l = OpenStandard();
  ItemPtr out;
  // The name belongs to a standard parameter that is still missing. The sink refuses the user's
  // own insertion with -3 and posts message 8 with the row, so that the link creates the item
  // later, with its proper type and place.
  EXPECT_EQ(editor->UserInsert(In().Get(), -1, Bstr("S_ON"), Bstr("BOOL"), &out), S_FALSE);
  Bstr text;
  LONG result = 0;
  editor->get_LastRefusal(&text, &result);
  EXPECT_EQ(result, -3);
  EXPECT_EQ(ctx.posted, (std::vector<std::pair<uintptr_t, intptr_t>>{{8, 24}}));
  EXPECT_EQ(editor->UserInsert(Out().Get(), -1, Bstr("T_NO"), Bstr("INT"), &out), S_FALSE);
  // The code is widened without a sign, so on a 64-bit platform the posted value is 0x80000009 and
  // not negative. The cast back to int32_t below restores the bits CreateItem expects.
  EXPECT_EQ(ctx.posted.back(), (std::pair<uintptr_t, intptr_t>{8, static_cast<intptr_t>(0x80000000u | 9)}));
  // The editor answers the posted codes.
  for (const auto& [w, code] : ctx.posted) l.CreateItem(static_cast<int32_t>(code));
  EXPECT_EQ(Names(In().Get()), (std::vector<std::string>{"INIT_SQ", "S_ON"}));
  EXPECT_EQ(Names(Out().Get()), (std::vector<std::string>{"T_NO"}));
}

TEST_F(LinkTest, ReducedRecordsRefuseTheirParametersByName) {
  ctx.fb = 253;
  ctx.reduced = true;
  Link& l = OpenStandard();
  ItemPtr out;
  EXPECT_EQ(editor->UserInsert(In().Get(), -1, Bstr("EN_SSKIP"), Bstr("BOOL"), &out), S_FALSE);
  Bstr text;
  editor->get_LastRefusal(&text, nullptr);
  EXPECT_EQ(text.ToUtf8(), l.RefusalText(50448, "EN_SSKIP"));
  // Unlike a missing parameter of the full record, this one must not be queued, or it would be
  // created after all.
  EXPECT_TRUE(ctx.posted.empty());
}

TEST_F(LinkTest, DeletingAnOperandOfTheBlockAsksTheEditorWindow) {
  ctx.operands = {"Mine"};
  Open();
  Add(Stat().Get(), "Mine", "INT");
  // The name is listed as an operand of the block, so the link asks the window with message 9
  // before deleting. Answer 2 refuses with -3; answer 1, set below, lets the same deletion pass.
  ctx.answer9 = 2;
  EXPECT_EQ(editor->UserDelete(Named(Stat().Get(), "Mine").Get()), S_FALSE);
  LONG result = 0;
  editor->get_LastRefusal(nullptr, &result);
  EXPECT_EQ(result, -3);
  EXPECT_EQ(ctx.sent.back(), (std::pair<uintptr_t, std::string>{9, "7639"}));
  ctx.answer9 = 1;
  EXPECT_EQ(editor->UserDelete(Named(Stat().Get(), "Mine").Get()), S_OK);
}

TEST_F(LinkTest, ADisabledSinkAllowsEverything) {
  Link& l = OpenStandard();
  // With the sink off, edits pass that are refused otherwise: an output row among the inputs,
  // before a standard item, and the deletion of MOP. The same kind of insertion is refused again
  // after SinkOn.
  l.SinkOff();
  ItemPtr out;
  EXPECT_EQ(editor->UserInsert(In().Get(), 0, Bstr("S_NO"), Bstr("BOOL"), &out), S_OK);
  EXPECT_EQ(editor->UserDelete(Named(Stat().Get(), "MOP").Get()), S_OK);
  EXPECT_TRUE(ctx.posted.empty());
  l.SinkOn();
  EXPECT_EQ(editor->UserInsert(In().Get(), -1, Bstr("S_NO"), Bstr("BOOL"), &out), S_FALSE);
}

TEST_F(LinkTest, DeletingAStandardInputUpdatesPresenceAndType) {
  ctx.fb = 252;
  Link& l = OpenStandard();
  ctx.sent.clear();
  // Standard inputs, unlike the sequencer's statics, may be deleted by the user. The link clears
  // bit 0 of the mask, and as the rest no longer matches option 252, it tells the window type 250.
  EXPECT_EQ(editor->UserDelete(Named(In().Get(), "OFF_SQ").Get()), S_OK);
  EXPECT_FALSE(l.InputPresent(0));
  EXPECT_TRUE(l.InputPresent(1));
  EXPECT_EQ(ctx.sent, (std::vector<std::pair<uintptr_t, std::string>>{{7, "250"}}));
  // Giving it back through the posted code restores the set.
  EXPECT_EQ(l.CreateItem(0), 0);
  EXPECT_EQ(Names(In().Get()).front(), "OFF_SQ");
  EXPECT_EQ(l.InterfaceType(), 252);
}

TEST_F(LinkTest, CommandsAndAccessChangesReachTheEditorWindow) {
  ctx.fb = 252;
  OpenStandard();
  ctx.sent.clear();
  editor->UserCommand(77);
  editor->UserAccessChange(5);
  // Compared whole, so the order counts: the command as 6, then the interface type as 7, then the
  // access change as 5.
  EXPECT_EQ(ctx.sent, (std::vector<std::pair<uintptr_t, std::string>>{{6, "77"}, {7, "252"}, {5, "5"}}));
}

// ---- hold and lifetime ------------------------------------------------------------------

TEST_F(LinkTest, TheHoldBracketsTheLinksOwnChanges) {
  Link& l = Open();
  // An open link keeps one hold on the editor. Calls that change the count on the way must bring
  // it back to 1.
  EXPECT_EQ(l.holdCount(), 1);
  const std::string before = DocLog();
  l.DeclarationText(nullptr);
  EXPECT_EQ(l.holdCount(), 1);
  // Cuts off the log of the opening, which leaves the single 8:0 and 8:1 that reading the text has
  // added.
  EXPECT_EQ(DocLog().substr(before.size()), "8:0\n8:1\n");
  EXPECT_EQ(before, "8:0\n8:1\n");  // attach, then the hold taken at the end
}

TEST_F(LinkTest, DestroyingTheLinkDiscardsTheInterfaceUnlessKept) {
  for (bool keep : {false, true}) {
    // Each pass needs its own editor, since the first one loses its interface when the link is
    // destroyed.
    editor = NewEditor();
    Link& l = Open();
    if (keep) l.Keep();
    link.reset();
    ItemPtr root;
    editor->get_RootItem(&root);
    EXPECT_EQ(static_cast<bool>(root), keep);
  }
}

TEST_F(LinkTest, WithoutAnEditorEverythingIsEmpty) {
  int32_t reason = -1;
  // Having no editor is not an error: Create gives a usable link with reason 0, whose methods
  // answer with empty texts and zeros.
  LinkArgs args;  // no editor
  auto l = Link::Create(ctx, args, &reason);
  ASSERT_TRUE(l);
  EXPECT_EQ(reason, 0);
  uint32_t word = 123;
  EXPECT_STREQ(l->DeclarationText(&word), "");
  EXPECT_EQ(l->InterfaceType(), 0);
  EXPECT_EQ(l->InputMask(), 0u);
  EXPECT_EQ(l->CreateItem(3), 0);
  EXPECT_EQ(l->Refresh(), 0);
  EXPECT_FALSE(l->IsItemName("x"));
}

TEST_F(LinkTest, AnObjectThatIsNoInterfaceEditorFailsTheOpen) {
  ComPtr<IDispatch> document;  // a COM object, but no interface editor
  editor->get_Document(&document);
  LinkArgs args;
  args.editor = document.Get();
  // Starts at 0, the value for success, so that the expected reason can only come from Create. A
  // wrong object, unlike a missing one, gives no link at all.
  int32_t reason = 0;
  EXPECT_FALSE(Link::Create(ctx, args, &reason));
  EXPECT_EQ(reason, tk::comp::ifx::kReasonNoEditor);
}

// ---- access table ------------------------------------------------------------------------

TEST_F(LinkTest, AccessTableAddressesAndCache) {
  Open();
  for (const char* n : {"p1", "p2", "p3"}) Add(Temp().Get(), n, "BYTE");  // bytes 0..2
  Add(Temp().Get(), "flag", "BOOL");
  for (int i = 0; i < 3; ++i) Add(Temp().Get(), ("b" + std::to_string(i)).c_str(), "BOOL");  // flag at 24
  bool driver = false;
  AccessTable table(editor.Get(), &driver);
  ASSERT_TRUE(driver);
  AccessRecord r;
  // The three bytes take bits 0 to 23, flag has 24, and b0 to b2 have 25 to 27. Bit 27 is byte 3,
  // bit 3, hence L3.3.
  ASSERT_TRUE(table.FindByAddress('L', 27, &r));
  EXPECT_EQ(r.name, "b2");
  EXPECT_EQ(AccessTable::AddressText(r), "L3.3");
  EXPECT_EQ(r.access, 6);

  // An INT in the statics at bit 32 (after the sequencer's four items).
  editor = NewEditor();
  int32_t reason = -1;
  FakeInstance other;
  LinkArgs args;
  args.editor = editor.Get();
  args.declaration = "VAR\r\n  a : DWORD;\r\n  Level : INT; //height\r\nEND_VAR\r\n";
  auto l2 = Link::Create(other, args, &reason);
  AccessTable stat(editor.Get(), &driver);
  // Names are found without regard to case. The DWORD before it takes bytes 0 to 3, so Level lies
  // at byte 4 and, as an INT, reads DIW4.
  ASSERT_TRUE(stat.FindByName("LEVEL", &r));
  EXPECT_EQ(r.keyName, "LEVEL");
  EXPECT_EQ(r.section, "STAT");
  EXPECT_EQ(r.type, 5);
  EXPECT_EQ(r.comment, "height");
  EXPECT_EQ(AccessTable::AddressText(r), "DIW4");
  EXPECT_FALSE(stat.FindByName("NONE", &r));
  // A failed search empties the record, so nothing of the last hit remains, and it adds no entry
  // to the table.
  EXPECT_EQ(r.name, "");
  EXPECT_EQ(stat.size(), 1u);
  stat.ReleaseAll();
  EXPECT_EQ(stat.size(), 0u);
}


// ---- operand services --------------------------------------------------------------------

using tk::comp::ifx::VariableDescription;

// Holds a description with its texts as strings, so that two are compared by content and not by
// the bytes behind the end of a text.
struct Described {
  int32_t kind;
  uint32_t attributes;
  std::string address, display, hashName, comment, section;
  bool operator==(const Described&) const = default;
};

void PrintTo(const Described& d, std::ostream* os) {
  *os << d.kind << " " << d.attributes << " [" << d.address << "] [" << d.display << "] [" << d.hashName << "] ["
      << d.comment << "] [" << d.section << "]";
}

Described Of(const VariableDescription& d) {
  return {d.kind, d.attributes, d.address, d.display, d.hashName, d.comment, d.section};
}

// What a search without a result must leave behind: kind and attributes 0 and all texts empty.
const Described kNothing{0, 0, "", "", "", "", ""};

class Describing : public LinkTest {
 protected:
  // Inputs Start (bit 0), Count (bit 16); statics Level (user), then the
  // sequencer's; temporary t1.
  Link& OpenDescribed() {
    LinkArgs args;
    args.declaration =
        "VAR_INPUT\r\n  Start : BOOL; //go\r\n  Count : INT;\r\nEND_VAR\r\n"
        "VAR\r\n  Level : INT; //height\r\nEND_VAR\r\n"
        "VAR_TEMP\r\n  t1 : TIME;\r\nEND_VAR\r\n";
    Link& l = Open(args);
    // The offset is in bytes: 100 here is the 800 bits that the test of the sequencer's statics
    // adds to the editor's addresses.
    l.SetParameterOffsets(100);
    return l;
  }
  Described ByName(Link& l, const std::string& name) {
    VariableDescription d;
    std::memset(&d, 0x5A, sizeof d);  // every byte is written
    l.DescribeVariable(name, &d);
    return Of(d);
  }
  Described ByAddress(Link& l, char area, int32_t bits) {
    VariableDescription d;
    std::memset(&d, 0x5A, sizeof d);
    l.DescribeAddress(area, bits, &d);
    return Of(d);
  }
  // Bit address of an item found at any depth below a section.
  LONG BitsOf(IIfxItem* section, const std::string& name) {
    // Searches depth first and returns the first match, so the name must be unique below the
    // section. -1 means not found, as 0 is a valid bit address.
    for (auto& k : Kids(section)) {
      if (Name(k.Get()) == name) {
        LONG bits = -1;
        k->get_BitAddress(&bits);
        return bits;
      }
      const LONG inner = BitsOf(k.Get(), name);
      if (inner >= 0) return inner;
    }
    return -1;
  }
  static std::string Dix(LONG bits) {
    return "DIX" + std::to_string(bits / 8) + "." + std::to_string(bits % 8);
  }
};

// The offsets fix the room for each text: 32 bytes for the address and 256 each for display,
// hashName and comment. Resizing one field moves all those behind it.
TEST_F(Describing, RecordLayoutOfTheOperandServices) {
  EXPECT_EQ(offsetof(VariableDescription, kind), 0u);
  EXPECT_EQ(offsetof(VariableDescription, attributes), 4u);
  EXPECT_EQ(offsetof(VariableDescription, address), 8u);
  EXPECT_EQ(offsetof(VariableDescription, display), 40u);
  EXPECT_EQ(offsetof(VariableDescription, hashName), 296u);
  EXPECT_EQ(offsetof(VariableDescription, comment), 552u);
  EXPECT_EQ(offsetof(VariableDescription, section), 808u);
}

TEST_F(Describing, VariablesByName) {
  ctx.hostOperands = {"Level"};
  Link& l = OpenDescribed();
  const struct {
    const char* name;
    // The kind follows the type, with 1 for BOOL, 5 for INT and 11 for TIME, and shapes the
    // address: byte and bit, word or double word. Inputs have attributes 2, statics and
    // temporaries 6. The name comes back in its declared spelling, so "count" gives "Count".
    Described want;
  } cases[] = {
      {"Start", {1, 2, "DIX0.0", "Start", "#Start", "go", "IN"}},
      {"count", {5, 2, "DIW2", "Count", "#Count", "", "IN"}},
      // The host knows the name too: shown with "#".
      {"LEVEL", {5, 6, "DIW4", "#Level", "#Level", "height", "STAT"}},
      {"t1", {11, 6, "LD0", "t1", "#t1", "", "TEMP"}},
      {"nothing", kNothing},
      {"", kNothing},
  };
  for (const auto& c : cases) EXPECT_EQ(ByName(l, c.name), c.want) << c.name;
}

TEST_F(Describing, TheSequencersStaticsAreShownAtTheirPlaceInTheInstanceData) {
  Link& l = OpenDescribed();
  // Before MOP: moved by the distance to S_DISPLAY; MOP and after: 4 bytes more.
  const struct {
    const char* name;
    int32_t kind;
    // In bits, so 32 is the four bytes by which MOP and the items behind it are moved further.
    LONG extra;
  } cases[] = {{"S_DISPLAY", 5, 0}, {"T_DISPIDX", 2, 0}, {"MOP.AUTO", 1, 32}, {"SQ_FLAGS.ERR_FLT", 1, 32}};
  for (const auto& c : cases) {
    const std::string path = c.name;
    // Takes the last part of a path. Without a "." rfind returns npos, and npos + 1 wraps to 0, so
    // the whole name is used.
    const LONG bits = BitsOf(Stat().Get(), path.substr(path.rfind('.') + 1));
    ASSERT_GE(bits, 0) << c.name;
    const Described d = ByName(l, c.name);
    EXPECT_EQ(d.kind, c.kind) << c.name;
    EXPECT_EQ(d.section, "STAT");
    EXPECT_EQ(d.hashName, "#" + path);
    // An item that the editor has at bit 48 would be placed at 848, byte 106, or with the extra 32
    // bits at 880, byte 110.
    const LONG placed = bits + 800 + c.extra;
    const std::string want = c.kind == 1   ? Dix(placed)
                             : c.kind == 2 ? "DIB" + std::to_string(placed / 8)
                                           : "DIW" + std::to_string(placed / 8);
    EXPECT_EQ(d.address, want) << c.name;
  }
  // A static of the user stays where the editor has it.
  const Described level = ByName(l, "Level");
  EXPECT_EQ(level.address, "DIW4");
}

TEST_F(Describing, VariablesByAddress) {
  Link& l = OpenDescribed();
  const struct {
    char area;
    // Counted in bits: 16 is byte 2 and finds Count at DIW2. 524288 is 65536 bytes times 8, the
    // first bit behind an area of 64 KB.
    int32_t bits;
    Described want;
  } cases[] = {
      {'I', 0, {1, 2, "DIX0.0", "Start", "#Start", "go", "IN"}},
      {'I', 16, {5, 2, "DIW2", "Count", "#Count", "", "IN"}},
      {'L', 0, {11, 6, "LD0", "t1", "#t1", "", "TEMP"}},
      {'L', 64, kNothing},           // nothing there
      {'I', 524288, kNothing},       // beyond the area
      {'I', -8, kNothing},
      {'M', 0, kNothing},            // neither local nor instance data
  };
  for (const auto& c : cases) EXPECT_EQ(ByAddress(l, c.area, c.bits), c.want) << c.area << c.bits;
}

TEST_F(Describing, WithoutAnEditorNothingIsDescribed) {
  LinkArgs args;
  int32_t reason = -1;
  auto l = Link::Create(ctx, args, &reason);
  ASSERT_TRUE(l);
  // The record is emptied even without an editor, since ByName fills it with other bytes before
  // the call.
  EXPECT_EQ(ByName(*l, "Start"), kNothing);
  EXPECT_EQ(ByAddress(*l, 'I', 0), kNothing);
  EXPECT_EQ(l->DataBlockBitName("\"Recipe\".a", 0, 0), "");
}

TEST_F(LinkTest, SymbolicNamesOfDataBlockBits) {
  Link& l = Open();
  ItemPtr objects;
  editor->get_ObjectsItem(&objects);
  ASSERT_TRUE(objects);
  ItemPtr blocks;
  // Data blocks are found below a child of the objects item that has the data block kind, so the
  // test builds that folder first and puts the blocks into it.
  ASSERT_EQ(objects->InsertChild(-1, &blocks), S_OK);
  LONG r = 0;
  blocks->SetType(Variant(static_cast<int>(IFX_KIND_DB)), Variant(), &r);
  // Recipe: a 0.0, b 0.1, s (x 2.0, y 2.1), w 4.0 (INT); DB5: flag 0.0.
  ItemPtr recipe = Add(blocks.Get(), "Recipe", "BOOL");
  Add(recipe.Get(), "a", "BOOL");
  Add(recipe.Get(), "b", "BOOL");
  // A structure starts at an even byte, so x lies at 2.0 although a and b fill only two bits of
  // byte 0. The INT behind it follows at 4.0.
  ItemPtr s = Add(recipe.Get(), "s", "STRUCT");
  Add(s.Get(), "x", "BOOL");
  Add(s.Get(), "y", "BOOL");
  Add(recipe.Get(), "w", "INT");
  ItemPtr db5 = Add(blocks.Get(), "DB5", "BOOL");
  Add(db5.Get(), "flag", "BOOL");

  const struct {
    // Only the part before the "." is used, with or without quotes, to find the block. The member
    // comes from byte and bit alone, so "whatever" at 0.1 gives b.
    const char* block;
    int32_t byte, bit;
    const char* want;
  } cases[] = {
      {"\"Recipe\".a", 0, 0, "\"Recipe\".a"},
      {"\"Recipe\".whatever", 0, 1, "\"Recipe\".b"},
      {"Recipe.b", 2, 0, "\"Recipe\".s.x"},
      {"\"Recipe\".s", 2, 1, "\"Recipe\".s.y"},
      {"\"Recipe\".w", 4, 0, "\"Recipe\".w"},
      {"\"Recipe\".a", 0, 5, ""},   // overshoot inside s ends the walk
      {"\"Recipe\".a", 9, 0, ""},   // beyond the last member
      {"\"Recipe\"", 0, 0, ""},     // no "."
      {".a", 0, 0, ""},             // "." first
      {"\"Other\".a", 0, 0, ""},    // no such block
  };
  for (const auto& c : cases) EXPECT_EQ(l.DataBlockBitName(c.block, c.byte, c.bit), c.want) << c.block << " " << c.byte << "." << c.bit;
  // The form with a number looks for the block named DB and that number; there is no DB6, so the
  // second call gives an empty text.
  EXPECT_EQ(l.DataBlockBitName(5, 0, 0), "\"DB5\".flag");
  EXPECT_EQ(l.DataBlockBitName(6, 0, 0), "");
}

// ---- type changes and help ---------------------------------------------------------------

TEST_F(LinkTest, ATypeChangeLocksTheCommentOfBlockTypedVariables) {
  Link& l = Open();
  ItemPtr v = Add(Stat().Get(), "Inner", "INT");
  v->put_Comment(Bstr("an instance"));
  const auto commentState = [&] {
    LONG state = 0;
    v->get_PropertyState(IFX_PROP_COMMENT, &state);
    return state;
  };
  // A block type turns the variable into a reference to the block's declaration. The sink then
  // empties and locks its comment; the change to DINT below only unlocks it.
  ASSERT_EQ(editor->UserSetType(v.Get(), Bstr("FB 12")), S_OK);
  EXPECT_EQ(Kind(v.Get()), IFX_KIND_DECLREF);
  EXPECT_EQ(Comment(v.Get()), "");
  EXPECT_EQ(commentState(), IFX_STATE_LOCKED);
  EXPECT_TRUE(l.SinkEnabled());  // the sink is on again after its own change

  ASSERT_EQ(editor->UserSetType(v.Get(), Bstr("DINT")), S_OK);
  EXPECT_EQ(commentState(), IFX_STATE_FREE);

  // A disabled sink leaves the item alone.
  v->put_Comment(Bstr("kept"));
  l.SinkOff();
  ASSERT_EQ(editor->UserSetType(v.Get(), Bstr("FB 12")), S_OK);
  EXPECT_EQ(Comment(v.Get()), "kept");
  EXPECT_EQ(commentState(), IFX_STATE_FREE);
}

TEST_F(LinkTest, HelpRequestsOfValueOneAskForTheEditorsHelp) {
  Link& l = Open();
  // The values 0 and 2 come first and must leave no entry, so the single help context recorded
  // belongs to value 1.
  for (LONG value : {0, 2, 1}) editor->UserHelp(value);
  EXPECT_EQ(ctx.helps, (std::vector<uint32_t>{98464}));
  l.SinkOff();
  editor->UserHelp(1);
  EXPECT_EQ(ctx.helps.size(), 1u);
}

}  // namespace
