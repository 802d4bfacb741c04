// Timers of every kind and counters across clock steps: the simulated clock
// is stepped between runs, and status and remaining time are checked after
// each run against tables worked out by hand.
#include <gtest/gtest.h>

#include "tests/cpu/cpu_test_support.h"

namespace timer_counter_test {

using namespace tk::blkcomp;

struct TimerStep {
  uint64_t advance_ms;  // clock step before the run
  uint32_t inputs;      // M 0.0 start, M 0.1 reset, M 0.2 enable
  bool q;
  uint32_t units;       // L T 1: remaining time in units of 10 ms
};

struct TimerCase {
  const char* kind;  // German mnemonic
  std::vector<TimerStep> steps;
};

const TimerCase kTimers[] = {
    {"SE",  // on delay
     {{0, 1, false, 100}, {500, 1, false, 50}, {500, 1, true, 0}, {0, 0, false, 0}, {0, 1, false, 100},
      {400, 0, false, 0}, {700, 0, false, 0}, {0, 1, false, 100}, {1000, 3, false, 0}}},
    {"SI",  // pulse
     {{0, 1, true, 100}, {500, 1, true, 50}, {600, 1, false, 0}, {0, 0, false, 0}, {0, 1, true, 100},
      {100, 0, false, 0}}},
    {"SV",  // extended pulse
     {{0, 1, true, 100}, {100, 0, true, 90}, {0, 1, true, 100}, {900, 0, true, 10}, {100, 0, false, 0}}},
    {"SS",  // retentive on delay
     {{0, 1, false, 100}, {500, 0, false, 50}, {600, 0, true, 0}, {0, 1, true, 100}, {0, 2, false, 0}}},
    {"SA",  // off delay
     {{0, 1, true, 0}, {0, 0, true, 100}, {500, 0, true, 50}, {600, 0, false, 0}, {0, 1, true, 0},
      {0, 0, true, 100}, {200, 1, true, 0}, {0, 0, true, 100}}},
    {"SE",  // an enable edge restarts a timer whose start condition holds
     {{0, 1, false, 100}, {1000, 1, true, 0}, {0, 5, true, 0}, {0, 1, false, 100}}},
};

std::string International(std::string kind) {
  if (kind == "SE") return "SD";
  if (kind == "SI") return "SP";
  if (kind == "SV") return "SE";
  if (kind == "SA") return "SF";
  return kind;
}

TEST(CpuTimers, EveryKindAcrossClockSteps) {
  for (Mnemonics m : {Mnemonics::German, Mnemonics::International}) {
    for (const TimerCase& c : kTimers) {
      std::string kind = m == Mnemonics::German ? c.kind : International(c.kind);
      std::string u = m == Mnemonics::German ? "U" : "A";
      std::string text = u + " M 0.0\nL Y4T#1s\n" + kind + " T 1\n" + u + " M 0.2\nFR T 1\n" + u +
                         " M 0.1\nR T 1\n" + u + " T 1\n= M 1.0\nL T 1\nT MW 2";
      cpu_test::Rig rig;
      ASSERT_TRUE(rig.Load(text, m)) << text;
      int n = 0;
      for (const TimerStep& s : c.steps) {
        ++n;
        rig.cpu.AdvanceClock(s.advance_ms);
        rig.cpu.Write(kAreaMemory, 0, kSizeByte, s.inputs);
        ASSERT_TRUE(rig.RunFc()) << rig.LastDiag();
        EXPECT_EQ(s.q, rig.M(1, 0)) << kind << " step " << n;
        EXPECT_EQ(s.units, rig.MW(2)) << kind << " step " << n;
      }
    }
  }
}

TEST(CpuTimers, TimeBaseAndBcdValue) {
  cpu_test::Rig rig;
  ASSERT_TRUE(rig.Load("SET\nL Y4T#20s\nSV T 3\nLC T 3\nT MW 0\nL T 3\nT MW 2"));
  ASSERT_TRUE(rig.RunFc());
  EXPECT_EQ(0x1200u, rig.MW(0));  // 100 ms base, 200 units
  rig.cpu.AdvanceClock(5000);
  ASSERT_TRUE(rig.RunFc());
  EXPECT_EQ(0x1150u, rig.MW(0));
  EXPECT_EQ(150u, rig.MW(2));
  EXPECT_EQ(150u, *rig.cpu.TimerValue(3));
  EXPECT_TRUE(*rig.cpu.TimerState(3));
}

TEST(CpuTimers, TimeValueThatIsNoBcdStops) {
  cpu_test::Rig rig;
  ASSERT_TRUE(rig.Load("SET\nL W#16#00AF\nSE T 1"));
  EXPECT_FALSE(rig.RunFc());
  EXPECT_EQ(tk::cpu::Fault::BcdError, rig.cpu.fault());
  EXPECT_EQ(3u, rig.cpu.diagnostics().back().statement);
}

TEST(CpuTimers, ClockSourceDrivesTimersAndSystemTime) {
  cpu_test::Rig rig;
  uint64_t source = 5000;
  rig.cpu.SetClockSource([&source] { return source; });
  ASSERT_TRUE(rig.Load("SET\nL Y4T#1s\nSE T 1\nU T 1\n= M 1.0\nCALL SFC 64 | MD 4"));
  ASSERT_TRUE(rig.RunFc());
  EXPECT_EQ(5000u, rig.MD(4));
  source = 5999;
  ASSERT_TRUE(rig.RunFc());
  EXPECT_FALSE(rig.M(1, 0));
  source = 6000;
  ASSERT_TRUE(rig.RunFc());
  EXPECT_TRUE(rig.M(1, 0));
  source = 10;  // never back in time
  ASSERT_TRUE(rig.RunFc());
  EXPECT_EQ(6000u, rig.MD(4));
}

struct CounterStep {
  uint32_t inputs;  // M 0.0 up, M 0.1 down, M 0.2 set, M 0.3 reset
  uint16_t value;
};

TEST(CpuCounters, UpDownSetResetOnEdges) {
  const CounterStep steps[] = {{1, 1}, {1, 1}, {0, 1}, {1, 2}, {2, 1}, {4, 5}, {8, 0}, {0, 0}, {2, 0}, {1, 1}};
  for (Mnemonics m : {Mnemonics::German, Mnemonics::International}) {
    bool g = m == Mnemonics::German;
    std::string u = g ? "U" : "A", z = g ? "Z" : "C";
    std::string text = u + " M 0.0\n" + (g ? "ZV" : "CU") + " " + z + " 1\n" + u + " M 0.1\n" + (g ? "ZR" : "CD") +
                       " " + z + " 1\n" + u + " M 0.2\nL C#5\nS " + z + " 1\n" + u + " M 0.3\nR " + z + " 1\n" + u +
                       " " + z + " 1\n= M 1.0\nL " + z + " 1\nT MW 2\nLC " + z + " 1\nT MW 4";
    cpu_test::Rig rig;
    ASSERT_TRUE(rig.Load(text, m)) << text;
    int n = 0;
    for (const CounterStep& s : steps) {
      ++n;
      rig.cpu.Write(kAreaMemory, 0, kSizeByte, s.inputs);
      ASSERT_TRUE(rig.RunFc()) << rig.LastDiag();
      EXPECT_EQ(s.value, rig.MW(2)) << "step " << n;
      EXPECT_EQ(s.value != 0, rig.M(1, 0)) << "step " << n;
      EXPECT_EQ(s.value, rig.MW(4)) << "step " << n;  // values below 10 read the same in BCD
    }
  }
}

TEST(CpuCounters, LimitsAndEnable) {
  cpu_test::Rig rig;
  ASSERT_TRUE(rig.Load("U M 0.2\nL C#999\nS Z 2\nU M 0.0\nZV Z 2\nU M 0.3\nFR Z 2\nLC Z 2\nT MW 4"));
  rig.cpu.Write(kAreaMemory, 0, kSizeByte, 4);
  ASSERT_TRUE(rig.RunFc());
  rig.cpu.Write(kAreaMemory, 0, kSizeByte, 1);
  ASSERT_TRUE(rig.RunFc());
  EXPECT_EQ(0x999u, rig.MW(4));  // no step beyond 999
  // An enable edge lets a held set condition set again.
  ASSERT_TRUE(rig.Load("U M 0.2\nL C#12\nS Z 2\nU M 0.0\nZR Z 2\nU M 0.3\nFR Z 2\nL Z 2\nT MW 4"));
  for (uint32_t in : {4u, 5u, 4u, 12u, 4u}) {
    rig.cpu.Write(kAreaMemory, 0, kSizeByte, in);
    ASSERT_TRUE(rig.RunFc());
  }
  EXPECT_EQ(12u, rig.MW(4));
  EXPECT_EQ(12u, *rig.cpu.CounterValue(2));
}

}  // namespace timer_counter_test
