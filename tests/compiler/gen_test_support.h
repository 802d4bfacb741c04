// Support for the tests of the code generation: a project with the system
// functions a generating compile needs, chart records bound to an
// instance's block, stages of a compile run by test code, a double of the
// interface link that records the progress messages, and listings of the
// networks a compile stored.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "compiler/frame/ifx_link.h"
#include "compiler/frame/instance.h"
#include "compiler/gen/driver.h"
#include "compiler/gen/emitter.h"
#include "compiler/tkcomp.h"
#include "host/blkcomp/blkcomp.h"
#include "host/objbase/aut.h"
#include "tests/compiler/chart_builder.h"
#include "tests/compiler/tkcomp_fixture.h"

namespace gen_test {

using tk::comp::gen::GenContext;
using tk::comp::gen::Stages;

constexpr int kAutTypeSfc = 1138951;

// ---- stages run by test code -----------------------------------------------------------------

using StageFn = std::function<void(GenContext&)>;
struct StageSlots {
  StageFn sequencer, transitions, supervisions, interlocks, actions;
  std::function<void(GenContext&, int32_t)> permanent;
  std::vector<std::string> order;  // the stages as they ran ("seq", "trans", ..., "perm80")
};
inline StageSlots& Slots() {
  static StageSlots& slots = *new StageSlots;
  return slots;
}
inline void RunSlot(const char* name, const StageFn& fn, GenContext& ctx) {
  Slots().order.emplace_back(name);
  if (fn) fn(ctx);
}
inline Stages SlotStages() {
  Stages s;
  s.sequencer = [](GenContext& c) { RunSlot("seq", Slots().sequencer, c); };
  s.transitions = [](GenContext& c) { RunSlot("trans", Slots().transitions, c); };
  s.supervisions = [](GenContext& c) { RunSlot("sup", Slots().supervisions, c); };
  s.interlocks = [](GenContext& c) { RunSlot("il", Slots().interlocks, c); };
  s.actions = [](GenContext& c) { RunSlot("act", Slots().actions, c); };
  s.check_transitions = [](GenContext& c) { RunSlot("check-trans", Slots().transitions, c); };
  s.check_actions = [](GenContext& c) { RunSlot("check-act", Slots().actions, c); };
  s.permanent = [](GenContext& c, int32_t kind) {
    Slots().order.push_back("perm" + std::to_string(kind));
    if (Slots().permanent) Slots().permanent(c, kind);
  };
  s.criteria = [](GenContext&, char, int32_t, const gc_statement*, std::vector<uint8_t>& codes,
                  std::vector<uint8_t>& addresses) {
    codes = {1};
    addresses = {0};
    return true;
  };
  return s;
}

// Installs stages for one test; the built ones come back at its end.
class ScopedStages {
 public:
  explicit ScopedStages(const Stages& stages) : stages_(stages) {
    Slots() = StageSlots{};
    tk::comp::gen::SetStagesForTesting(&stages_);
  }
  ScopedStages() : ScopedStages(SlotStages()) {}
  ~ScopedStages() {
    tk::comp::gen::SetStagesForTesting(nullptr);
    Slots() = StageSlots{};
  }
  ScopedStages(const ScopedStages&) = delete;
  ScopedStages& operator=(const ScopedStages&) = delete;

 private:
  Stages stages_;
};

// ---- the interface link double: progress messages ---------------------------------------------

inline std::vector<std::pair<uintptr_t, intptr_t>>& Sent() {
  static auto& sent = *new std::vector<std::pair<uintptr_t, intptr_t>>;
  return sent;
}

class RecordingLink final : public tk::comp::IfxLink {
 public:
  bool IsItemName(std::string_view) const override { return false; }
  bool RefusesName(std::string_view) const override { return false; }
  const char* GetAsciiIfx(uint32_t*) override { return ""; }
  void SinkOn() override {}
  void SinkOff() override {}
  uint8_t InterfaceType(int32_t*) override { return 0; }
  void GetStAddress(int32_t* a, int32_t* b) override {
    if (a) *a = first_;
    if (b) *b = second_;
  }
  void SetStAddress(int32_t a, int32_t b) override {
    first_ = a;
    second_ = b;
  }
  int32_t KeepIfx() override { return 0; }
  int32_t UpdateDone(int32_t) override { return 0; }
  int32_t CreateItem(int32_t) override { return 0; }
  intptr_t Send(uintptr_t wparam, intptr_t lparam) override {
    Sent().emplace_back(wparam, lparam);
    return 0;
  }

 private:
  int32_t first_ = 0;
  int32_t second_ = 0;
};

// Instances opened while it lives get the recording link.
class ScopedRecordingLink {
 public:
  ScopedRecordingLink() : previous_(tk::comp::GetIfxLinkFactory()) {
    Sent().clear();
    tk::comp::SetIfxLinkFactory([](tk::comp::Instance&, const gc_open_record&, int32_t* reason) {
      *reason = 0;
      return std::unique_ptr<tk::comp::IfxLink>(std::make_unique<RecordingLink>());
    });
  }
  ~ScopedRecordingLink() { tk::comp::SetIfxLinkFactory(previous_); }
  ScopedRecordingLink(const ScopedRecordingLink&) = delete;
  ScopedRecordingLink& operator=(const ScopedRecordingLink&) = delete;

 private:
  tk::comp::IfxLinkFactory previous_;
};

// ---- the project --------------------------------------------------------------------------------

// A system function of the block folder (type, name and number text).
inline HAUTOBJ AddSystemFunction(HAUTOBJ folder, int number) {
  char name[16];
  std::snprintf(name, sizeof name, "SFC%d", number);
  HAUTOBJ f = AUTCreateWithName(kAutTypeSfc, folder, name, 0);
  char text[16];
  std::snprintf(text, sizeof text, "%05d", number);
  AUTSetStringAttribute(f, AUT_ATTR_NUMBER_TEXT, text);
  AUTSetShortAttribute(f, AUT_ATTR_BLOCK_NUMBER, static_cast<short>(number));
  return f;
}
// The system functions a generating compile makes sure of.
inline void AddSystemFunctions(HAUTOBJ folder) {
  for (int n : {64, 52, 17, 18}) AddSystemFunction(folder, n);
}

// The record names the host objects of instance h, as the editor's does.
inline gc_chart_record& Bound(int32_t h, gc_chart_record& record) {
  if (const tk::comp::Instance* i = tk::comp::InstanceTable::Get()->Find(h)) {
    record.program = i->host.program;
    record.container = i->host.container;
    record.block = i->host.block;
  }
  return record;
}

struct Msg {
  int32_t location, element, detail, number;
  bool operator==(const Msg&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Msg& m) {
  return os << "(" << m.location << ", " << m.element << ", " << m.detail << ", " << m.number << ")";
}

class GenProject : public tkcomp_test::ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    AddSystemFunctions(blocks_);
  }

  // Opens an instance on a new block and remembers its block.
  int32_t OpenBound(int32_t version = 60) {
    block_ = NewBlock(next_block_++);
    gc_open_record r = Record(block_, version);
    gc_open_result result{};
    EXPECT_EQ(0, gc_com_open(&r, &result));
    if (result.handle > 0) handles_.push_back(result.handle);
    return result.handle;
  }

  // The chart record names the instance's host objects, as the editor's does.
  void Bind(tkcomp_test::Chart& chart) {
    gc_chart_record& r = chart.Record();
    r.program = program_;
    r.container = blocks_;
    r.block = block_;
    r.change_bits = 0x01;
  }

  static std::vector<Msg> Errors(int32_t h) {
    const gc_message* m = nullptr;
    const int32_t n = gc_res_get_err(h, &m);
    std::vector<Msg> out;
    for (int32_t i = 0; i < n; ++i) out.push_back({m[i].location, m[i].element, m[i].detail, m[i].number});
    return out;
  }

  static tk::comp::Instance& InstanceOf(int32_t h) { return *tk::comp::InstanceTable::Get()->Find(h); }

  // The statements of code element `element` (0: network 0) as the block
  // holds them, German mnemonics, labels in front.
  std::vector<std::string> Listing(int element) const {
    std::vector<std::string> out;
    uint32_t size = 0;
    if (blkcomp_GetElementSize(block_, BC_SECTION_CODE, static_cast<uint32_t>(element) + 1, &size) != 0) return out;
    std::vector<uint8_t> code(size);
    uint32_t extra = 0;
    if (blkcomp_ReadElement(block_, BC_SECTION_CODE, static_cast<uint32_t>(element) + 1, &size, code.data(),
                            &extra) != 0)
      return out;
    blkcomp_CodeList* list = nullptr;
    if (blkcomp_CodeFromMachineCode(code.data(), size, 0, nullptr, block_, &list) != 0) return out;
    blkcomp_CodeInfo info{};
    blkcomp_CodeGetInfo(list, &info);
    for (uint32_t i = 1; i < info.statement_count; ++i) {
      blkcomp_StatementRecord r{};
      char text[256] = "";
      if (blkcomp_CodeGetStatement(list, i, &r) == 0 &&
          blkcomp_DisassembleStatement(nullptr, &r, nullptr, nullptr, 0, text, sizeof text) == 0)
        out.emplace_back(text);
      else
        out.emplace_back("?");
    }
    blkcomp_CodeFree(&list);
    return out;
  }

  uint32_t CodeElements() const {
    uint32_t info[10] = {};
    blkcomp_GetBlockInfo(block_, info);
    return info[3];
  }

  HAUTOBJ block_ = nullptr;
};

}  // namespace gen_test
