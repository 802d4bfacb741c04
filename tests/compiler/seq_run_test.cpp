// Inline sequencer bodies run in the controller simulator: the body of a
// small chart with condition and action networks of the shapes the other
// generators give, downloaded with its instance data block and run cycle
// by cycle with inputs set by the test.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include "host/blkcomp/blkcomp.h"
#include "host/blkcomp/stl/vk2.h"
#include "host/cpu/cpu.h"
#include "host/cpu/download.h"
#include "tests/compiler/seq_fixture.h"

namespace seq_run_test {

using seq_fixture::Body;
using seq_fixture::Settings;
using tk::blkcomp::kAreaData;
using tk::blkcomp::kAreaMemory;
using tk::blkcomp::kSizeBit;
using tk::blkcomp::kSizeByte;
using tk::blkcomp::kSizeDword;
using tkcomp_test::Chart;

// Block numbers under which Build loads the function block and its instance data. Reads and writes
// of instance data pass kDb, and the first test expects its value, 20, to be added to M_FBDB.
constexpr uint16_t kFb = 10, kDb = 20;

// Body with its networks: transition t true while M 0.t, supervision of a
// step true while M 1.0, interlock while M 1.1; the action of step s
// "= M 10.s" while it is active.
class Rig;
// Further action lines per step number, given the rig (for step indexes).
using ExtraActions = std::function<std::map<int, std::vector<std::string>>(const Rig&)>;

// The constructor compiles, loads and starts the program, so a test only sets inputs, runs cycles
// and reads state. Steps are named by number at the test's side and by index inside the body;
// Index() converts the one to the other.
class Rig {
 public:
  // supervised and interlocked hold step numbers, not indexes. The order below matters: the body
  // must exist before extra is called, because the callback uses Index() and Record(), and the
  // flags and line counts must be set before Build() generates code from them.
  Rig(Chart& chart, const Settings& s, std::vector<int> supervised = {}, std::vector<int> interlocked = {},
      const ExtraActions& extra = {})
      : sup_(supervised), il_(interlocked) {
    std::snprintf(sup_line_[0].operation, sizeof sup_line_[0].operation, "U");
    std::snprintf(il_line_[0].operation, sizeof il_line_[0].operation, "U");
    std::snprintf(sup_line_[0].operand, sizeof sup_line_[0].operand, "M 1.0");
    std::snprintf(il_line_[0].operand, sizeof il_line_[0].operand, "M 1.1");
    body = std::make_unique<Body>(chart, s);
    // Entry 0 is no step: the step and transition arrays are used from index 1 on, here and in the
    // loops of Build().
    for (size_t i = 1; i < body->in.step_numbers.size(); ++i) {
      int n = body->in.step_numbers[i];
      body->in.supervision[i] = std::count(sup_.begin(), sup_.end(), n) > 0;
      body->in.interlock[i] = std::count(il_.begin(), il_.end(), n) > 0;
    }
    // An empty std::function throws when called, and the default argument is an empty one, hence
    // the test.
    if (extra) extra_ = extra(*this);
    for (const auto& [step, lines] : extra_)
      for (const auto& l : lines) {
        // The generator gets the number of switching lines through body->in, so the extra lines
        // are counted before Build(). A line with SPB SEIN or SPB SAUS adds one to on_off_lines; a
        // line with SPB RSX adds one to off_all_lines instead.
        if (l.find("SPB SEIN") != std::string::npos || l.find("SPB SAUS") != std::string::npos)
          ++body->in.on_off_lines;
        if (l.find("SPB RSX") != std::string::npos) ++body->in.off_all_lines;
      }
    Build();
  }
  // decl_ is still null when Build() gave up before a declaration was made.
  ~Rig() {
    if (decl_) blkcomp_DeclFreeNext(decl_);
  }

  // A separate void function because the ASSERT macros return from the function they stand in. A
  // failure here ends Build() but not the constructor, so a test has to check HasFatalFailure()
  // before it uses the rig. The networks are laid down in the order body, transitions,
  // supervisions and interlocks, step actions.
  void Build() {
    std::string text = body->DeclarationText();
    uint32_t pos = 0;
    ASSERT_EQ(BC_OK, blkcomp_DeclFromSource(nullptr, text.c_str(), &decl_, &pos, nullptr));
    std::vector<std::string> failures;
    std::vector<tk::blkcomp::CodeList> lists;
    {
      // The sink lives only in this scope: its failures are copied and its list is moved out, and
      // the networks assembled later add to the same two vectors.
      seq_fixture::AsmSink sink(decl_);
      ASSERT_FALSE(tk::comp::gen::BuildSeqBody(body->in, sink).refused());
      failures = sink.failures;
      lists.push_back(std::move(sink.list));
    }
    const bool v51 = body->in.level.v51;
    // Puts the jump label in front of a network. For label T2 level 5.1 gives "T2: U M 0.2", the
    // other levels give "T2: NOP 0" followed by "U M 0.2". lines must not be empty, since front()
    // is changed in place.
    auto labelled = [&](const std::string& label, std::vector<std::string> lines) {
      if (v51) lines.front() = label + ": " + lines.front();
      else lines.insert(lines.begin(), label + ": NOP 0");
      return lines;
    };
    // The label carries the index and the operand carries the number of the transition. The number
    // is used as a bit address, so a chart for this rig can only have transition numbers from 0 to
    // 7. The condition's result is left for the body at TRET.
    for (size_t t = 1; t < body->in.transition_numbers.size(); ++t)
      lists.push_back(seq_fixture::AssembleNetwork(
          labelled("T" + std::to_string(t), {"U M 0." + std::to_string(body->in.transition_numbers[t]), "SPA TRET"}),
          decl_, failures));
    // Only steps marked in the constructor get a V or an L network. All supervised steps share M
    // 1.0 and all interlocked ones M 1.1, so a test picks the step concerned by making it the
    // active one.
    for (size_t s = 1; s < body->in.step_numbers.size(); ++s) {
      if (body->in.supervision[s])
        lists.push_back(seq_fixture::AssembleNetwork(
            labelled("V" + std::to_string(s), {"U M 1.0", "SPA VRET", "L " + std::to_string(s)}), decl_, failures));
      if (body->in.interlock[s])
        lists.push_back(seq_fixture::AssembleNetwork(
            labelled("L" + std::to_string(s), {"U M 1.1", "SPA LRET", "L " + std::to_string(s)}), decl_, failures));
    }
    // A loop of its own, so that every condition network comes before the first action network.
    for (size_t s = 1; s < body->in.step_numbers.size(); ++s) {
      std::string record = Record(s);
      std::string bit = "M 10." + std::to_string(body->in.step_numbers[s]);
      // The action copies the step's X bit to M 10.n, n being the step number. As this is an
      // assignment, the bit goes back to 0 only when the network runs once more after the step was
      // left.
      std::vector<std::string> lines = {"S" + std::to_string(s) + ": U " + record + ".X", "= " + bit};
      // Extra lines are looked up by step number and must stand before the jump to SRET, which
      // would otherwise skip them.
      if (auto it = extra_.find(body->in.step_numbers[s]); it != extra_.end())
        lines.insert(lines.end(), it->second.begin(), it->second.end());
      lines.push_back("SPA SRET");
      lists.push_back(seq_fixture::AssembleNetwork(lines, decl_, failures));
    }
    // Assembly failures are reported together and do not stop the build, so one run shows all of
    // them.
    for (const auto& f : failures) ADD_FAILURE() << f;
    std::vector<std::vector<uint8_t>> networks;
    // Each list is linked before it is encoded and becomes one network of the block. The order of
    // the lists is therefore the order of the networks, which a diagnostic's network number refers
    // to.
    for (auto& l : lists) {
      ASSERT_EQ(0u, tk::blkcomp::LinkList(l));
      std::vector<uint8_t> code;
      ASSERT_EQ(0u, tk::blkcomp::vk2::Encode(l, code));
      networks.push_back(std::move(code));
    }
    tk::cpu::BlockInterface ifc;
    ASSERT_TRUE(tk::cpu::InterfaceFromDecl(decl_, ifc));
    ASSERT_EQ(tk::cpu::LoadResult::Ok, cpu.LoadBlock(tk::cpu::BlockType::FB, kFb, networks, ifc));
    // The block and its instance data are both loaded before the cyclic program names them as a
    // pair and the controller is started.
    ASSERT_EQ(tk::cpu::LoadResult::Ok, cpu.LoadDataBlock(kDb, body->InstanceData()));
    cpu.SetCyclicProgram({{tk::cpu::BlockType::FB, kFb, kDb}});
    ASSERT_TRUE(cpu.Start());
  }

  // Name of the step's structure as action lines write it, from the step index. With ssb 261 or
  // 263 the steps are elements of an array, so index 2 gives "TqS[2]"; otherwise each step has a
  // structure with its own name.
  std::string Record(size_t s) const {
    if (body->in.ssb == 261 || body->in.ssb == 263) return "TqS[" + std::to_string(s) + "]";
    return body->data.step_names[s];
  }
  // Step index of a step number.
  size_t Index(int number) const {
    for (size_t i = 1; i < body->in.step_numbers.size(); ++i)
      if (body->in.step_numbers[i] == number) return i;
    // 0 stands for "no such step", which cannot be mistaken for a step because indexes start at 1.
    return 0;
  }

  // The clock is moved on before the run, so the cycle already sees ms as elapsed time. When the
  // run fails, the newest diagnostic is added to the test output with block, network and
  // statement; callers that ignore the result still get that entry.
  bool Cycle(uint64_t ms = 100) {
    cpu.AdvanceClock(ms);
    bool ok = cpu.RunCycle();
    if (!ok && !cpu.diagnostics().empty()) {
      const auto& d = cpu.diagnostics().back();
      ADD_FAILURE() << d.block << " " << d.network << ":" << d.statement << " " << d.text;
    }
    return ok;
  }
  // The result of the read is dereferenced directly, so the offset must lie inside the instance
  // data block. The same holds for DbDword().
  uint8_t DbByte(int32_t offset) const { return *cpu.Read(kAreaData, static_cast<uint32_t>(offset), kSizeByte, kDb); }
  uint32_t DbDword(int32_t offset) const {
    return *cpu.Read(kAreaData, static_cast<uint32_t>(offset), kSizeDword, kDb);
  }
  // A bit of the instance by path ("MOP.MAN", "SQ_FLAGS.ERR_FLT", "ERR_FLT").
  bool Flag(const std::string& path) const {
    int32_t byte = 0, bit = 0;
    // EXPECT instead of ASSERT, because a function that returns a value cannot use ASSERT.
    // SetFlag() returns nothing and can stop at an unknown path.
    EXPECT_TRUE(body->Find(path, byte, bit)) << path;
    return *cpu.Read(kAreaData, static_cast<uint32_t>(byte), kSizeBit, kDb, static_cast<uint8_t>(bit)) != 0;
  }
  void SetFlag(const std::string& path, bool v) {
    int32_t byte = 0, bit = 0;
    ASSERT_TRUE(body->Find(path, byte, bit)) << path;
    ASSERT_TRUE(cpu.Write(kAreaData, static_cast<uint32_t>(byte), kSizeBit, v ? 1 : 0, kDb, static_cast<uint8_t>(bit)));
  }
  // One rising edge of an input: set for a cycle, then cleared for one.
  void Pulse(const std::string& input) {
    // A pulse takes two cycles, 200 ms of simulated time. What a test reads afterwards is the
    // state after the second cycle, with the input already low, so signals that last for one cycle
    // cannot be checked this way.
    SetFlag(input, true);
    Cycle();
    SetFlag(input, false);
    Cycle();
  }
  // Memory bits by byte and bit: byte 0 holds the transition conditions, byte 1 supervision and
  // interlock, byte 10 the step actions. The conditions keep their value until the test clears
  // them, and a transition left true may switch again in a later cycle.
  void M(uint32_t byte, int bit, bool v) {
    ASSERT_TRUE(cpu.Write(kAreaMemory, byte, kSizeBit, v ? 1 : 0, 0, static_cast<uint8_t>(bit)));
  }
  bool M(uint32_t byte, int bit) const {
    return *cpu.Read(kAreaMemory, byte, kSizeBit, 0, static_cast<uint8_t>(bit)) != 0;
  }
  // Step records are 32 bytes long and slot 0 is not used for a step: the record of index 2 begins
  // 64 bytes after step_records.
  int32_t StepRecord(int number) const { return body->layout.step_records + 32 * static_cast<int32_t>(Index(number)); }
  // Bit 0 of the record's second byte is X, the same bit the action network reads.
  bool Active(int number) const { return (DbByte(StepRecord(number) + 1) & 0x01) != 0; }
  // Entries of a work list.
  std::vector<int> List(int32_t offset) const {
    // The first byte of a work list is the next free position, not the number of entries. A 3
    // there means entries at offset + 1 and offset + 2, and a 1 means an empty list. Entries are
    // step indexes and are returned as step numbers, in list order.
    std::vector<int> out;
    for (int i = 1; i < DbByte(offset); ++i) out.push_back(body->in.step_numbers[DbByte(offset + i)]);
    return out;
  }
  std::vector<int> ActiveList() const { return List(body->layout.sax); }

  std::unique_ptr<Body> body;
  tk::cpu::Cpu cpu;

 private:
  std::vector<int> sup_, il_;
  // Kept as a member because the constructor counts the lines and Build() assembles them later.
  std::map<int, std::vector<std::string>> extra_;
  gc_statement sup_line_[2] = {}, il_line_[2] = {};
  // Owned by the rig: made in Build(), freed in the destructor.
  HBCDECL decl_ = nullptr;
};

// A chain of steps 1 to 3 with transitions T1 to T3, where T3 leads back to step 1.
struct Loop {
  Chart chart;
  Loop() { seq_fixture::Rename(chart.Linear(1, 3, true)); }
};

TEST(SeqRunTest, InitialStepActiveAfterTheFirstCycleAndTransitionsStep) {
  struct Case {
    const char* what;
    Settings s;
  };
  Settings base;
  base.level = {false, false, false, false};
  Settings v3;
  Settings arrays;
  arrays.level = {true, true, false, false};
  arrays.ssb = 261;
  Settings v51;
  v51.level = {true, true, true, true};
  Settings minimum;
  minimum.fb_interface = 253;
  minimum.ack_req = false;
  // The same run is made for each setting, so the switching behaviour must not depend on the
  // level, the way steps are stored or the interface.
  for (const Case& c : {Case{"base level", base}, Case{"level 3", v3}, Case{"level 4 arrays", arrays},
                        Case{"level 5.1", v51}, Case{"minimum interface", minimum}}) {
    SCOPED_TRACE(c.what);
    Loop chart;
    Rig rig(chart.chart, c.s);
    // Ends the whole test: without a program built, the later cases would only repeat the error.
    if (HasFatalFailure()) return;
    // The first cycle adds the instance data block's number (L DINO) to
    // the block identifier of the user messages.
    int32_t fbdb = 0, bit = 0;
    ASSERT_TRUE(rig.body->Find("M_FBDB", fbdb, bit));
    // Read before the first cycle, because that cycle changes the value. With kDb = 20 an
    // identifier n must become n + 20.
    const uint32_t identifier = rig.DbDword(fbdb);
    ASSERT_TRUE(rig.Cycle());
    EXPECT_EQ(identifier + kDb, rig.DbDword(fbdb));
    EXPECT_TRUE(rig.Active(1));
    EXPECT_FALSE(rig.Active(2));
    EXPECT_EQ(std::vector<int>{1}, rig.ActiveList());
    EXPECT_TRUE(rig.M(10, 1));  // the action of step 1
    ASSERT_TRUE(rig.Cycle());
    EXPECT_TRUE(rig.Active(1));
    // T1 true: step 2 takes over in one cycle; the action of step 1 is
    // reset by the pass over the steps left in the cycle before.
    rig.M(0, 1, true);
    // Only T1 is true. If T2 were true as well, step skipping would carry the chain on past step 2
    // in this cycle.
    ASSERT_TRUE(rig.Cycle());
    rig.M(0, 1, false);
    EXPECT_FALSE(rig.Active(1));
    EXPECT_TRUE(rig.Active(2));
    EXPECT_EQ(std::vector<int>{2}, rig.ActiveList());
    // The list of steps left holds step 1 for the next cycle. M 10.1 is not checked here since the
    // action of step 1 is reset only when that list is worked off.
    EXPECT_EQ(std::vector<int>{1}, rig.List(rig.body->layout.s00x));
    EXPECT_TRUE(rig.M(10, 2));
    ASSERT_TRUE(rig.Cycle());
    EXPECT_FALSE(rig.M(10, 1));
    EXPECT_TRUE(rig.M(10, 2));
    // T2 and T3 true together: with step skipping the chain runs through
    // step 3 to the jump and back to step 1 in one cycle.
    rig.M(0, 2, true);
    rig.M(0, 3, true);
    // Path of this cycle: step 2, T2, step 3, T3, jump, step 1. It ends there because T1 was
    // cleared above; with all three true there would be no step to stop at.
    ASSERT_TRUE(rig.Cycle());
    rig.M(0, 2, false);
    rig.M(0, 3, false);
    EXPECT_TRUE(rig.Active(1));
    EXPECT_FALSE(rig.Active(2));
    EXPECT_FALSE(rig.Active(3));
    EXPECT_EQ(std::vector<int>{1}, rig.ActiveList());
    // With no transition true, the lists must stay the same over many cycles and no run-time
    // failure may be flagged.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(rig.Cycle());
    EXPECT_EQ(std::vector<int>{1}, rig.ActiveList());
    EXPECT_FALSE(rig.Flag("SQ_FLAGS.RT_FAIL"));
  }
}

// Instance word as a signed 16-bit value. The bit that Find() gives is not needed for a word.
int16_t Word(const Rig& rig, const std::string& path) {
  int32_t byte = 0, bit = 0;
  EXPECT_TRUE(rig.body->Find(path, byte, bit)) << path;
  return static_cast<int16_t>(*rig.cpu.Read(kAreaData, static_cast<uint32_t>(byte), tk::blkcomp::kSizeWord, kDb));
}

void SetWord(Rig& rig, const std::string& path, int16_t v) {
  int32_t byte = 0, bit = 0;
  ASSERT_TRUE(rig.body->Find(path, byte, bit)) << path;
  ASSERT_TRUE(rig.cpu.Write(kAreaData, static_cast<uint32_t>(byte), tk::blkcomp::kSizeWord, static_cast<uint16_t>(v), kDb));
}

TEST(SeqRunTest, ManualModeSelectsAndSwitchesStepsByNumber) {
  Loop chart;
  Rig rig(chart.chart, Settings{});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(rig.Cycle());
  EXPECT_TRUE(rig.Flag("AUTO_ON"));
  // From here on the chain is switched by S_SEL with S_ON and S_OFF alone, until SW_AUTO further
  // down.
  rig.Pulse("SW_MAN");
  EXPECT_TRUE(rig.Flag("MOP.MAN"));
  EXPECT_FALSE(rig.Flag("MOP.AUTO"));
  EXPECT_TRUE(rig.Flag("MAN_ON"));
  EXPECT_FALSE(rig.Flag("AUTO_ON"));
  // Without display inputs manual mode displays all steps.
  EXPECT_TRUE(rig.Flag("MOP.SALL_DISP"));
  EXPECT_FALSE(rig.Flag("MOP.SACT_DISP"));
  // No transition switches in manual mode.
  rig.M(0, 1, true);
  ASSERT_TRUE(rig.Cycle());
  ASSERT_TRUE(rig.Cycle());
  rig.M(0, 1, false);
  EXPECT_EQ(std::vector<int>{1}, rig.ActiveList());
  // A changed S_SEL selects the step for display; S_OFF switches it off.
  SetWord(rig, "S_SEL", 1);
  // It is a change of S_SEL that selects, so this test writes a different number each time: 1, 3,
  // 2, then 7. The cycle is needed for the body to see the new value before S_ON or S_OFF is
  // pulsed.
  ASSERT_TRUE(rig.Cycle());
  EXPECT_EQ(1, Word(rig, "S_NO"));
  EXPECT_TRUE(rig.Flag("S_ACTIVE"));
  rig.Pulse("S_OFF");
  EXPECT_TRUE(rig.ActiveList().empty());
  EXPECT_FALSE(rig.Flag("S_ACTIVE"));
  // S_ON switches the displayed step on.
  SetWord(rig, "S_SEL", 3);
  ASSERT_TRUE(rig.Cycle());
  EXPECT_EQ(3, Word(rig, "S_NO"));
  rig.Pulse("S_ON");
  EXPECT_EQ(std::vector<int>{3}, rig.ActiveList());
  EXPECT_TRUE(rig.Flag("S_ACTIVE"));
  // Checked while still false, to show that the later SA_OFL comes from the second step and not
  // from switching on step 3.
  EXPECT_FALSE(rig.Flag("SQ_FLAGS.SA_OFL"));
  // One chain holds one active step: a second one is dropped.
  SetWord(rig, "S_SEL", 2);
  ASSERT_TRUE(rig.Cycle());
  // Step 2 is displayed but step 3 is active. In a linear chain the two cannot be active together,
  // so the new step is refused and the old one stays.
  rig.Pulse("S_ON");
  EXPECT_EQ(std::vector<int>{3}, rig.ActiveList());
  EXPECT_FALSE(rig.Active(2));
  EXPECT_TRUE(rig.Flag("SQ_FLAGS.SA_OFL"));
  // A number that no step has: NO_SNO, nothing switched.
  SetWord(rig, "S_SEL", 7);
  ASSERT_TRUE(rig.Cycle());
  EXPECT_TRUE(rig.Flag("SQ_FLAGS.NO_SNO"));
  EXPECT_EQ(std::vector<int>{3}, rig.ActiveList());
  // Back to automatic: T3 steps on through the jump.
  rig.Pulse("SW_AUTO");
  EXPECT_TRUE(rig.Flag("MOP.SACT_DISP"));
  // The step switched on by hand is a full starting point for automatic mode: T3 leads from step 3
  // to step 1, and T1 is false, so the chain stops there.
  rig.M(0, 3, true);
  ASSERT_TRUE(rig.Cycle());
  rig.M(0, 3, false);
  EXPECT_EQ(std::vector<int>{1}, rig.ActiveList());
  // INIT_SQ clears the run-time flags.
  rig.Pulse("INIT_SQ");
  EXPECT_FALSE(rig.Flag("SQ_FLAGS.NO_SNO"));
  EXPECT_EQ(std::vector<int>{1}, rig.ActiveList());
}

TEST(SeqRunTest, TapModeSwitchesOnThePushButtonOnly) {
  Loop chart;
  Rig rig(chart.chart, Settings{});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(rig.Cycle());
  rig.Pulse("SW_TAP");
  EXPECT_TRUE(rig.Flag("TAP_ON"));
  // T1 stays true for three cycles without switching, which shows that a true condition alone is
  // not enough in this mode.
  rig.M(0, 1, true);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(rig.Cycle());
  EXPECT_EQ(std::vector<int>{1}, rig.ActiveList());
  // The rising edge of T_PUSH releases the waiting switch in the same cycle.
  rig.SetFlag("T_PUSH", true);
  ASSERT_TRUE(rig.Cycle());
  EXPECT_EQ(std::vector<int>{2}, rig.ActiveList());
  // One push, one switch: T2 true does not switch while T_PUSH is held.
  rig.M(0, 2, true);
  ASSERT_TRUE(rig.Cycle());
  EXPECT_EQ(std::vector<int>{2}, rig.ActiveList());
  rig.SetFlag("T_PUSH", false);
  rig.M(0, 1, false);
  rig.M(0, 2, false);
}

TEST(SeqRunTest, OffAndInitRestartTheChain) {
  Loop chart;
  Rig rig(chart.chart, Settings{});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(rig.Cycle());
  rig.M(0, 1, true);
  ASSERT_TRUE(rig.Cycle());
  rig.M(0, 1, false);
  EXPECT_EQ(std::vector<int>{2}, rig.ActiveList());
  // The pulse runs two cycles, so the pass that resets the action of the step switched off has run
  // by the time M 10.2 is read.
  rig.Pulse("OFF_SQ");
  EXPECT_TRUE(rig.ActiveList().empty());
  EXPECT_FALSE(rig.M(10, 2));
  rig.Pulse("INIT_SQ");
  EXPECT_EQ(std::vector<int>{1}, rig.ActiveList());
  EXPECT_TRUE(rig.M(10, 1));
}

TEST(SeqRunTest, StepTimesAddTheCycleTimeAndSkipLongCycles) {
  Loop chart;
  Rig rig(chart.chart, Settings{});
  ASSERT_FALSE(HasFatalFailure());
  // The step time is a double word at byte 4 of the record, the undisturbed time the one at byte
  // 8.
  const int32_t t = rig.StepRecord(1) + 4;
  ASSERT_TRUE(rig.Cycle(100));  // first cycle: the clock starts
  ASSERT_TRUE(rig.Cycle(100));
  // Later values are compared with this one, so the test does not depend on what the first two
  // cycles add. From a start value b, the cycles of 250, 5000 and 40 ms give b + 250, b + 250 and
  // b + 290.
  uint32_t before = rig.DbDword(t);
  ASSERT_TRUE(rig.Cycle(250));
  EXPECT_EQ(before + 250, rig.DbDword(t));
  EXPECT_EQ(before + 250, rig.DbDword(t + 4));  // undisturbed time
  ASSERT_TRUE(rig.Cycle(5000));                 // too long a cycle adds nothing
  EXPECT_EQ(before + 250, rig.DbDword(t));
  ASSERT_TRUE(rig.Cycle(40));
  EXPECT_EQ(before + 290, rig.DbDword(t));
  // A step activated again starts from 0.
  rig.M(0, 1, true);
  ASSERT_TRUE(rig.Cycle(40));
  rig.M(0, 1, false);
  // The 40 ms of the switching cycle do not count for the step just activated.
  EXPECT_EQ(0u, rig.DbDword(rig.StepRecord(2) + 4));
}

TEST(SeqRunTest, SupervisionFaultsStayUntilAcknowledged) {
  for (bool ack : {true, false}) {
    SCOPED_TRACE(ack ? "acknowledgement required" : "without acknowledgement");
    Loop chart;
    Settings s;
    s.ack_req = ack;
    // Only step 2 is supervised, and it is made active before M 1.0 is set, so the fault can be
    // tied to that step.
    Rig rig(chart.chart, s, {2});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(rig.Cycle());
    rig.M(0, 1, true);
    ASSERT_TRUE(rig.Cycle());
    rig.M(0, 1, false);
    EXPECT_FALSE(rig.Flag("ERR_FLT"));
    rig.M(1, 0, true);  // the supervision condition holds: fault
    ASSERT_TRUE(rig.Cycle());
    EXPECT_TRUE(rig.Flag("ERR_FLT"));
    EXPECT_TRUE(rig.Flag("SQ_FLAGS.FAULT"));
    EXPECT_EQ(std::vector<int>{2}, rig.List(rig.body->layout.serrx));
    // A faulty step does not hand on.
    rig.M(0, 2, true);
    ASSERT_TRUE(rig.Cycle());
    rig.M(0, 2, false);
    EXPECT_EQ(std::vector<int>{2}, rig.ActiveList());
    rig.M(1, 0, false);
    ASSERT_TRUE(rig.Cycle());
    // The condition is gone. With acknowledgement the fault must still stand, without it the fault
    // must have cleared by itself, so the expected flag equals ack.
    EXPECT_EQ(ack, rig.Flag("ERR_FLT"));
    rig.Pulse("ACK_EF");
    EXPECT_FALSE(rig.Flag("ERR_FLT"));
    EXPECT_TRUE(rig.List(rig.body->layout.serrx).empty());
    // The same T2 that was held back above now switches, so the fault was the only thing in the
    // way.
    rig.M(0, 2, true);
    ASSERT_TRUE(rig.Cycle());
    rig.M(0, 2, false);
    EXPECT_EQ(std::vector<int>{3}, rig.ActiveList());
  }
}

TEST(SeqRunTest, InterlockErrorsFollowTheConditionWhileTheStepIsActive) {
  Loop chart;
  Rig rig(chart.chart, Settings{}, {}, {2});
  ASSERT_FALSE(HasFatalFailure());
  // An interlock works the other way round from a supervision: the error comes when the condition
  // is false. It is set before step 2 becomes active so that the step starts without an error.
  rig.M(1, 1, true);  // the interlock holds
  ASSERT_TRUE(rig.Cycle());
  rig.M(0, 1, true);
  ASSERT_TRUE(rig.Cycle());
  rig.M(0, 1, false);
  EXPECT_FALSE(rig.Flag("SQ_FLAGS.ERROR"));
  rig.M(1, 1, false);
  ASSERT_TRUE(rig.Cycle());
  const int32_t rec = rig.StepRecord(2);
  EXPECT_TRUE(rig.Flag("SQ_FLAGS.ERROR"));
  EXPECT_NE(0, rig.DbByte(rec + 1) & 0x02);  // LA
  EXPECT_NE(0, rig.DbByte(rec) & 0x02);      // L1 for one cycle
  EXPECT_EQ(std::vector<int>{2}, rig.List(rig.body->layout.serrx));
  EXPECT_TRUE(rig.Flag("SQ_FLAGS.RT_FAIL"));
  // LA describes the state and stays, while L1 marks only the cycle in which the error came and
  // must be gone in the next one.
  ASSERT_TRUE(rig.Cycle());
  EXPECT_EQ(0, rig.DbByte(rec) & 0x02);
  // The error goes as soon as the condition holds again, with no pulse of ACK_EF. L0 marks that
  // change as L1 marked the other.
  rig.M(1, 1, true);
  ASSERT_TRUE(rig.Cycle());
  EXPECT_FALSE(rig.Flag("SQ_FLAGS.ERROR"));
  EXPECT_NE(0, rig.DbByte(rec) & 0x40);  // L0
  EXPECT_TRUE(rig.List(rig.body->layout.serrx).empty());
}

TEST(SeqRunTest, HaltToggledByEachRisingEdge) {
  Loop chart;
  Settings s;
  s.fb_interface = 251;
  Rig rig(chart.chart, s);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(rig.Cycle());
  rig.SetFlag("HALT_SQ", true);
  ASSERT_TRUE(rig.Cycle());
  EXPECT_TRUE(rig.Flag("MOP.HALT"));
  EXPECT_TRUE(rig.Flag("SQ_HALTED"));
  ASSERT_TRUE(rig.Cycle());  // held: no further change
  EXPECT_TRUE(rig.Flag("MOP.HALT"));
  // T1 is left true from here on, so the switch is pending when the halt is lifted.
  rig.M(0, 1, true);
  ASSERT_TRUE(rig.Cycle());
  EXPECT_EQ(std::vector<int>{1}, rig.ActiveList());  // halted: no switching
  rig.SetFlag("HALT_SQ", false);
  ASSERT_TRUE(rig.Cycle());
  // The second rising edge lifts the halt. The pending T1 switches in that same cycle, which gives
  // step 2.
  rig.SetFlag("HALT_SQ", true);
  ASSERT_TRUE(rig.Cycle());
  EXPECT_FALSE(rig.Flag("MOP.HALT"));
  EXPECT_EQ(std::vector<int>{2}, rig.ActiveList());
  rig.M(0, 1, false);
}

TEST(SeqRunTest, InterruptedCycleRepairedFromTheActiveList) {
  Loop chart;
  Rig rig(chart.chart, Settings{});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(rig.Cycle());
  rig.M(0, 1, true);
  ASSERT_TRUE(rig.Cycle());
  rig.M(0, 1, false);
  // A cycle cut short while the lists were changed.
  rig.SetFlag("SQ_FLAGS.SQ_BUSY", true);
  const int32_t rec = rig.StepRecord(3);
  ASSERT_TRUE(rig.cpu.Write(kAreaData, static_cast<uint32_t>(rec + 1), kSizeByte, 0x01, kDb));  // stray X
  ASSERT_TRUE(rig.Cycle());
  EXPECT_FALSE(rig.Flag("SQ_FLAGS.SQ_BUSY"));
  EXPECT_EQ(std::vector<int>{2}, rig.ActiveList());
  EXPECT_FALSE(rig.Active(3));
  // Step 3 must still be usable after the repair, so the chain is switched to it in the normal
  // way.
  rig.M(0, 2, true);
  ASSERT_TRUE(rig.Cycle());
  rig.M(0, 2, false);
  EXPECT_EQ(std::vector<int>{3}, rig.ActiveList());
}

// S1 T1 < S2 | S3 > T2 S4 T3, jump back to S1.
struct SimLoop {
  Chart chart;
  SimLoop() {
    gc_chart_node* head = chart.Head();
    gc_chart_node *dest = chart.Add(GC_NODE_JUMP_DEST), *s1 = chart.Step(1, 1), *t1 = chart.Trans(1),
                  *b1 = chart.Add(GC_NODE_SIM_BEGIN), *b2 = chart.Add(GC_NODE_SIM_BEGIN), *s2 = chart.Step(2),
                  *s3 = chart.Step(3), *e1 = chart.Add(GC_NODE_SIM_END), *e2 = chart.Add(GC_NODE_SIM_END),
                  *t2 = chart.Trans(2), *s4 = chart.Step(4), *t3 = chart.Trans(3), *jump = chart.Add(GC_NODE_JUMP);
    // The first column is the main path and includes the first branch with S2; the second holds
    // only S3 between its own begin and end nodes. The rows tie the begin nodes and the end nodes
    // together, so T2 after the join belongs to both branches.
    Chart::Column({head, dest, s1, t1, b1, s2, e1, t2, s4, t3, jump});
    Chart::Column({b2, s3, e2});
    Chart::Row({b1, b2});
    Chart::Row({e1, e2});
    // The jump refers to its target through right, which closes the loop to S1.
    jump->right = dest;
    seq_fixture::Rename({s1, s2, s3, s4, t1, t2, t3});
  }
};

// S1 < T1 S2 T3 | T2 S3 T4 > S4 T5, jump back to S1.
struct AltLoop {
  Chart chart;
  AltLoop() {
    gc_chart_node* head = chart.Head();
    gc_chart_node *dest = chart.Add(GC_NODE_JUMP_DEST), *s1 = chart.Step(1, 1), *a1 = chart.Add(GC_NODE_ALT_BEGIN),
                  *a2 = chart.Add(GC_NODE_ALT_BEGIN), *t1 = chart.Trans(1), *s2 = chart.Step(2), *t3 = chart.Trans(3),
                  *z1 = chart.Add(GC_NODE_ALT_END), *t2 = chart.Trans(2), *s3 = chart.Step(3), *t4 = chart.Trans(4),
                  *z2 = chart.Add(GC_NODE_ALT_END), *s4 = chart.Step(4), *t5 = chart.Trans(5),
                  *jump = chart.Add(GC_NODE_JUMP);
    // Each branch begins and ends with a transition of its own, T1 and T3 around S2, T2 and T4
    // around S3. Which way is taken is thus decided by T1 and T2 directly after S1.
    Chart::Column({head, dest, s1, a1, t1, s2, t3, z1, s4, t5, jump});
    Chart::Column({a2, t2, s3, t4, z2});
    Chart::Row({a1, a2});
    Chart::Row({z1, z2});
    jump->right = dest;
    seq_fixture::Rename({s1, s2, s3, s4, t1, t2, t3, t4, t5});
  }
};

// For comparing sets of active steps, where the order in the work list does not matter.
std::vector<int> Sorted(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(SeqRunTest, SimultaneousBranchesSplitAndJoin) {
  SimLoop chart;
  Rig rig(chart.chart, Settings{});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(rig.Cycle());
  EXPECT_EQ(std::vector<int>{1}, rig.ActiveList());
  rig.M(0, 1, true);
  ASSERT_TRUE(rig.Cycle());
  rig.M(0, 1, false);
  EXPECT_EQ((std::vector<int>{2, 3}), Sorted(rig.ActiveList()));
  EXPECT_TRUE(rig.M(10, 2));
  EXPECT_TRUE(rig.M(10, 3));
  // T2 follows the join: with S2 and S3 both active, one cycle leaves both and activates S4.
  rig.M(0, 2, true);
  ASSERT_TRUE(rig.Cycle());
  rig.M(0, 2, false);
  EXPECT_EQ(std::vector<int>{4}, rig.ActiveList());
  // The join waits for both branches: switch one branch off by hand first.
  rig.M(0, 3, true);
  ASSERT_TRUE(rig.Cycle());
  rig.M(0, 3, false);
  EXPECT_EQ(std::vector<int>{1}, rig.ActiveList());
  rig.M(0, 1, true);
  ASSERT_TRUE(rig.Cycle());
  rig.M(0, 1, false);
  rig.Pulse("SW_MAN");
  SetWord(rig, "S_SEL", 3);
  ASSERT_TRUE(rig.Cycle());
  // Leaves S2 active without its partner S3, a state that T1 alone cannot produce.
  rig.Pulse("S_OFF");
  EXPECT_EQ(std::vector<int>{2}, rig.ActiveList());
  rig.Pulse("SW_AUTO");
  rig.M(0, 2, true);
  // T2 is true for three cycles, but the join needs S3 too, so S2 must neither be left nor flagged
  // as a failure.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(rig.Cycle());
  rig.M(0, 2, false);
  EXPECT_EQ(std::vector<int>{2}, rig.ActiveList());
  EXPECT_FALSE(rig.Flag("SQ_FLAGS.RT_FAIL"));
}

TEST(SeqRunTest, AlternativeBranchesTakeOneWay) {
  AltLoop chart;
  Rig rig(chart.chart, Settings{});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(rig.Cycle());
  // T2 alone is true, so the way through S3 is taken, and T4 and T5 then lead by S4 back to S1.
  rig.M(0, 2, true);
  ASSERT_TRUE(rig.Cycle());
  rig.M(0, 2, false);
  EXPECT_EQ(std::vector<int>{3}, rig.ActiveList());
  rig.M(0, 4, true);
  ASSERT_TRUE(rig.Cycle());
  rig.M(0, 4, false);
  EXPECT_EQ(std::vector<int>{4}, rig.ActiveList());
  rig.M(0, 5, true);
  ASSERT_TRUE(rig.Cycle());
  rig.M(0, 5, false);
  EXPECT_EQ(std::vector<int>{1}, rig.ActiveList());
  // Both ways true: one of them is taken.
  rig.M(0, 1, true);
  rig.M(0, 2, true);
  ASSERT_TRUE(rig.Cycle());
  rig.M(0, 1, false);
  rig.M(0, 2, false);
  // The test does not fix which branch wins, only that exactly one does and that no step had to be
  // dropped for it.
  auto active = rig.ActiveList();
  ASSERT_EQ(1u, active.size());
  EXPECT_TRUE(active[0] == 2 || active[0] == 3);
  EXPECT_FALSE(rig.Flag("SQ_FLAGS.SA_OFL"));
}

TEST(SeqRunTest, SupervisionFaultsSendTheirMessages) {
  {
    SCOPED_TRACE("user messages");
    Loop chart;
    Settings s;
    s.message_use = 245;
    Rig rig(chart.chart, s, {2});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(rig.Cycle());
    rig.SetFlag("SQ_FLAGS.AS_MSG", true);
    rig.M(0, 1, true);
    ASSERT_TRUE(rig.Cycle());
    rig.M(0, 1, false);
    // With this setting the messages appear among the controller's diagnostics, which may already
    // hold entries, so the test counts from here.
    size_t before = rig.cpu.diagnostics().size();
    rig.M(1, 0, true);
    ASSERT_TRUE(rig.Cycle());
    ASSERT_EQ(before + 1, rig.cpu.diagnostics().size());
    EXPECT_EQ(0x9162, rig.cpu.diagnostics().back().event);
    EXPECT_EQ(2u, rig.cpu.diagnostics().back().info1);  // the step number
    rig.M(1, 0, false);
    rig.Pulse("ACK_EF");
    ASSERT_EQ(before + 2, rig.cpu.diagnostics().size());
    // The coming and the going message differ only in the second hex digit of the event: 0x9162
    // and 0x9062.
    EXPECT_EQ(0x9062, rig.cpu.diagnostics().back().event);
  }
  {
    SCOPED_TRACE("acknowledgeable alarms");
    Loop chart;
    Settings s;
    s.message_use = 242;
    // Two steps are supervised by the same bit, but only step 2 is active, so exactly one message
    // may come.
    Rig rig(chart.chart, s, {2, 3});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(rig.Cycle());
    rig.SetFlag("SQ_FLAGS.AS_MSG", true);
    rig.M(0, 1, true);
    ASSERT_TRUE(rig.Cycle());
    rig.M(0, 1, false);
    rig.M(1, 0, true);
    ASSERT_TRUE(rig.Cycle());
    ASSERT_EQ(1u, rig.cpu.messages().size());
    EXPECT_TRUE(rig.cpu.messages().back().coming);
    EXPECT_TRUE(rig.cpu.messages().back().acknowledge);
    EXPECT_EQ(1u << 21, rig.cpu.messages().back().event_id);  // slot 1
    // Byte 26 of the step record holds the message slot in use. It must be 1 here, matching the
    // event above, and 0 again once the going message is sent.
    EXPECT_EQ(1, rig.DbByte(rig.StepRecord(2) + 26));
    rig.M(1, 0, false);
    rig.Pulse("ACK_EF");
    ASSERT_EQ(2u, rig.cpu.messages().size());
    EXPECT_FALSE(rig.cpu.messages().back().coming);
    EXPECT_EQ(0, rig.DbByte(rig.StepRecord(2) + 26));
  }
}

TEST(SeqRunTest, UserDefinedInterfaceRunsWithEveryParameter) {
  Loop chart;
  Settings s;
  s.fb_interface = 250;
  s.level = {true, true, true, false};
  // Selects inputs 0 to 28 and outputs 0 to 31, so the generator has to handle all these
  // parameters in one body.
  for (int i = 0; i < 29; ++i) s.inputs.push_back(i);
  for (int i = 0; i < 32; ++i) s.outputs.push_back(i);
  Rig rig(chart.chart, s);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(rig.Cycle());
  EXPECT_EQ(std::vector<int>{1}, rig.ActiveList());
  EXPECT_EQ(1, Word(rig, "S_NO"));
  EXPECT_TRUE(rig.Flag("S_ACTIVE"));
  EXPECT_FALSE(rig.Flag("SQ_ISOFF"));
  EXPECT_TRUE(rig.Flag("AUTO_ON"));
  EXPECT_TRUE(rig.Flag("SACT_DISP"));
  rig.M(0, 1, true);
  ASSERT_TRUE(rig.Cycle());
  rig.M(0, 1, false);
  EXPECT_EQ(std::vector<int>{2}, rig.ActiveList());
  EXPECT_EQ(2, Word(rig, "S_NO"));
  // T_NO is read one cycle after the switch, while S_NO is already checked in the switching cycle.
  ASSERT_TRUE(rig.Cycle());
  EXPECT_EQ(2, Word(rig, "T_NO"));  // the valid transition after step 2
  rig.Pulse("OFF_SQ");
  EXPECT_TRUE(rig.Flag("SQ_ISOFF"));
  EXPECT_EQ(0, Word(rig, "S_NO"));
  // Display of all steps, stepped forward with S_NEXT.
  rig.Pulse("DISP_SALL");
  EXPECT_TRUE(rig.Flag("SALL_DISP"));
  EXPECT_EQ(1, Word(rig, "S_NO"));
  // Three pulses in all move the display from 1 to 2, to 3 and back to 1. The chain is off
  // meanwhile, so the display does not depend on active steps.
  rig.Pulse("S_NEXT");
  EXPECT_EQ(2, Word(rig, "S_NO"));
  rig.Pulse("S_NEXT");
  rig.Pulse("S_NEXT");
  EXPECT_EQ(1, Word(rig, "S_NO"));  // wraps after the last step
  EXPECT_FALSE(rig.Flag("SQ_FLAGS.RT_FAIL"));
}

// ON and OFF action lines hand their step to SEIN and SAUS, OFF "S_ALL"
// to RSX; the switching takes effect in the next cycle.
TEST(SeqRunTest, StepSwitchingActionsActInTheNextCycle) {
  {
    SCOPED_TRACE("S2: S1 OFF S3");
    SimLoop chart;
    // The callback runs before the code is built but after the body exists, so it can ask the rig
    // for record names and indexes. The lines need the step index, which the chart's step number
    // need not equal.
    Rig rig(chart.chart, Settings{}, {}, {}, [](const Rig& r) {
      const std::string rec = r.Record(r.Index(2));
      return std::map<int, std::vector<std::string>>{
          {2, {"U " + rec + ".S1", "L " + std::to_string(r.Index(3)), "L 2", "NOP 0", "SPB SAUS", "Y2: NOP 0"}}};
    });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(rig.Cycle());
    rig.M(0, 1, true);
    // Step 2 is activated here and its action requests S3 off, yet S3 is still in the list at the
    // end of this cycle. The request is worked off in the next one.
    ASSERT_TRUE(rig.Cycle());
    rig.M(0, 1, false);
    EXPECT_EQ((std::vector<int>{2, 3}), Sorted(rig.ActiveList()));
    ASSERT_TRUE(rig.Cycle());
    EXPECT_EQ(std::vector<int>{2}, rig.ActiveList());
    ASSERT_TRUE(rig.Cycle());
    EXPECT_EQ(std::vector<int>{2}, rig.ActiveList());
  }
  {
    SCOPED_TRACE("S3: S1 OFF S_ALL, S4: S1 ON S1");
    SimLoop chart;
    // OFF "S_ALL" hands over the index of step 3 itself, and that step is the one expected to
    // remain. ON in step 4 hands over the index of step 1.
    Rig rig(chart.chart, Settings{}, {}, {}, [](const Rig& r) {
      const std::string rec3 = r.Record(r.Index(3)), rec4 = r.Record(r.Index(4));
      return std::map<int, std::vector<std::string>>{
          {3, {"U " + rec3 + ".S1", "L " + std::to_string(r.Index(3)), "L 0", "SPB RSX", "X0: NOP 0"}},
          {4, {"U " + rec4 + ".S1", "L " + std::to_string(r.Index(1)), "L 2", "NOP 1", "SPB SEIN", "Y2: NOP 0"}}};
    });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(rig.Cycle());
    rig.M(0, 1, true);
    ASSERT_TRUE(rig.Cycle());
    rig.M(0, 1, false);
    ASSERT_TRUE(rig.Cycle());
    EXPECT_EQ(std::vector<int>{3}, rig.ActiveList());
    // S3 and S2 are gone; by hand: S2 on again, both on, join to S4.
    rig.Pulse("SW_MAN");
    SetWord(rig, "S_SEL", 2);
    ASSERT_TRUE(rig.Cycle());
    rig.Pulse("S_ON");
    // Unlike in the linear chain, a second step is accepted by hand, because S2 and S3 are in
    // simultaneous branches.
    EXPECT_EQ((std::vector<int>{2, 3}), Sorted(rig.ActiveList()));
    rig.Pulse("SW_AUTO");
    rig.M(0, 2, true);
    // S2 and S3 are both active again, so the join can switch to S4. T3 stays false, which keeps
    // S4 active for the next check.
    ASSERT_TRUE(rig.Cycle());
    rig.M(0, 2, false);
    EXPECT_EQ(std::vector<int>{4}, rig.ActiveList());
    ASSERT_TRUE(rig.Cycle());  // S4's ON S1 takes effect
    // The ON action adds step 1 without leaving step 4; neither step was reached through a
    // transition between them.
    EXPECT_EQ((std::vector<int>{1, 4}), Sorted(rig.ActiveList()));
    EXPECT_FALSE(rig.Flag("SQ_FLAGS.NF_OFL"));
  }
}

// Level 4: permanent transitions and interlocks are evaluated for every
// transition and step, without switching or errors of inactive steps.
TEST(SeqRunTest, PermanentTransitionsAndInterlocksAreEvaluatedEverywhere) {
  Loop chart;
  Settings s;
  s.level = {true, true, false, false};
  Rig rig(chart.chart, s, {}, {3});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(rig.Cycle());
  rig.SetFlag("MOP.T_PERM", true);
  rig.SetFlag("MOP.IL_PERM", true);
  // Transition records are 16 bytes long and, like step records, are counted from index 1: T2
  // begins 32 bytes after addr_t0.
  const int32_t t2 = rig.body->layout.addr_t0 + 16 * 2, s3 = rig.StepRecord(3);
  rig.M(0, 2, true);
  rig.M(1, 1, true);
  // Step 1 is active, so T2 is not valid and step 3 is not active. Their conditions must be
  // evaluated all the same, because T_PERM and IL_PERM are set.
  ASSERT_TRUE(rig.Cycle());
  EXPECT_NE(0, rig.DbByte(t2) & 0x02);       // TT of the transition that is not valid
  EXPECT_EQ(0, rig.DbByte(t2) & 0x01);       // not valid
  EXPECT_NE(0, rig.DbByte(s3 + 1) & 0x40);   // LS of the inactive step
  rig.M(1, 1, false);
  ASSERT_TRUE(rig.Cycle());
  EXPECT_EQ(0, rig.DbByte(s3 + 1) & 0x40);
  EXPECT_EQ(0, rig.DbByte(s3 + 1) & 0x02);   // no error while inactive
  // T2 was true for two cycles and has not switched anything, as step 2 before it was never
  // active.
  EXPECT_EQ(std::vector<int>{1}, rig.ActiveList());
  rig.M(0, 2, false);
}

// Standard interface: S_PREV and S_NEXT step through the active steps
// only; in manual mode (all steps) one step per request.
TEST(SeqRunTest, DisplayStepsThroughTheSteps) {
  SimLoop chart;
  Rig rig(chart.chart, Settings{});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(rig.Cycle());
  rig.M(0, 1, true);
  ASSERT_TRUE(rig.Cycle());
  rig.M(0, 1, false);
  ASSERT_TRUE(rig.Cycle());
  EXPECT_TRUE(rig.Flag("S_MORE"));
  const int16_t first = Word(rig, "S_NO");
  // Either of the two active steps may be displayed first; the checks below work with whichever it
  // was.
  EXPECT_TRUE(first == 2 || first == 3);
  // The request stays until a step that fits: the outputs meanwhile keep
  // their values.
  rig.Pulse("S_NEXT");
  // The request bit is cleared when a fitting step has been found. The limit of five cycles keeps
  // the test from hanging if that never happens.
  for (int i = 0; i < 5 && rig.Flag("MOP.S_NEXT"); ++i) ASSERT_TRUE(rig.Cycle());
  const int16_t second = Word(rig, "S_NO");
  EXPECT_EQ(first == 2 ? 3 : 2, second);
  EXPECT_TRUE(rig.Flag("S_ACTIVE"));
  rig.Pulse("S_PREV");
  for (int i = 0; i < 5 && rig.Flag("MOP.S_PREV"); ++i) ASSERT_TRUE(rig.Cycle());
  EXPECT_EQ(first, Word(rig, "S_NO"));
  rig.Pulse("SW_MAN");
  // Manual mode displays all steps, so step 4 can be selected although it is not active.
  SetWord(rig, "S_SEL", 4);
  ASSERT_TRUE(rig.Cycle());
  EXPECT_EQ(4, Word(rig, "S_NO"));
  EXPECT_FALSE(rig.Flag("S_ACTIVE"));
  // From the last step, forward gives 1, and back from 1 gives 4. One pulse is enough for each,
  // since no inactive step has to be passed over.
  rig.Pulse("S_NEXT");
  EXPECT_EQ(1, Word(rig, "S_NO"));  // all steps, wrapping
  rig.Pulse("S_PREV");
  EXPECT_EQ(4, Word(rig, "S_NO"));
}

// Level 5.1 with the switch memory: a step activated beside one of a
// sequence it may not run with switches that one off.
TEST(SeqRunTest, SwitchMemoryKeepsOnlyStepsThatMayRunTogether) {
  for (bool forbid : {false, true}) {
    SCOPED_TRACE(forbid ? "no sequences together" : "the analyser's matrix");
    SimLoop chart;
    Settings s;
    s.level = {true, true, true, true};
    s.save_switching = true;
    s.forbid_parallel = forbid;
    Rig rig(chart.chart, s);
    ASSERT_FALSE(HasFatalFailure());
    // Set before the first cycle, so that switching memory is on from the first activation.
    rig.SetFlag("GC_FLAGS.SAVE_SW", true);
    ASSERT_TRUE(rig.Cycle());
    rig.M(0, 1, true);
    ASSERT_TRUE(rig.Cycle());
    rig.M(0, 1, false);
    // T1 activates S2 and S3 in the same cycle. With parallel sequences forbidden one of them is
    // switched off again, and the test leaves open which; with the analyser's matrix both may
    // stay.
    if (forbid) {
      EXPECT_EQ(1u, rig.ActiveList().size());
    } else {
      EXPECT_EQ((std::vector<int>{2, 3}), Sorted(rig.ActiveList()));
    }
  }
}

}  // namespace seq_run_test
