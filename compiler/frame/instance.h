// One open compiler instance and the process-wide table of instances.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "compiler/frame/ifx_link.h"
#include "compiler/frame/messages.h"
#include "compiler/frame/options.h"
#include "compiler/frame/symbols.h"
#include "compiler/tkcomp.h"

namespace tk::comp {

// Fixed limits of an instance.
struct Limits {
  int32_t steps = kMaxElements + 1;        // the fixed head included
  int32_t transitions = kMaxElements + 1;
  std::array<int32_t, 8> counts = {250, 250, 250, 250, 250, 250, 250, 250};  // last: initial steps
  int32_t criteria_bits = 32;
  int32_t permanent = 250;
  int32_t large1 = 65535;
  int32_t large2 = 65535;
};

// Criteria lists per transition ('T') and interlock ('L') index 0..251.
class CriteriaCache {
 public:
  static constexpr int kSlots = 252;
  // Two byte strings, each with its length in the leading byte; kept back to
  // back. An index above 251 or a missing string is ignored.
  void Store(char kind, int index, const uint8_t* first, const uint8_t* second);
  // The slot's bytes, or null with *count 0 for another kind or index.
  const uint8_t* Get(char kind, int index, int32_t* count) const;

 private:
  std::array<std::vector<uint8_t>, kSlots> transitions_;
  std::array<std::vector<uint8_t>, kSlots> interlocks_;
};

// The instance's host state.
struct HostLink {
  HAUTOBJ container = nullptr;
  HAUTOBJ block = nullptr;
  HAUTOBJ program = nullptr;           // when a session could be opened for it
  HBCSESSION program_session = nullptr;
  HBCSESSION free_session = nullptr;   // the session without program
  HBCCONTEXT context = nullptr;

  // Opens in the documented order; false on the first failure (what was
  // opened stays recorded for Release).
  bool Open(const gc_open_record& record);
  void Release();
};

class Instance {
 public:
  explicit Instance(const gc_open_record& record);
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // The open steps after construction; fills the result. false: the
  // result's handle is -1.
  bool Open(const gc_open_record& record, gc_open_result* result);
  // Reopens only the host state; false when it cannot be opened.
  bool Refresh(const gc_open_record& record, gc_open_result* result);

  Limits limits;
  Options options;
  SymbolTable steps{true, options};
  SymbolTable transitions{false, options};
  CriteriaCache criteria;
  HostLink host;
  std::unique_ptr<IfxLink> ifx;
  MessageList errors;
  MessageList warnings;

  std::array<uint8_t, 5> open_flags{};  // open-record fields 13..17
  bool german_mnemonics = true;
  void* editor_window = nullptr;

  bool ReadOnly() const { return open_flags[0] != 0; }
  // Warning count as the editor sees it (0 at warning level 210).
  int32_t VisibleWarnings() const { return options.warning_level == 210 ? 0 : warnings.Count(); }
};

// The table of instances; slot 0 is never used.
class InstanceTable {
 public:
  static constexpr int kSlots = 18;
  // The process-wide table, made on first use and never destroyed.
  static InstanceTable* Get();
  // Instances open now.
  int OpenCount() const;

  Instance* Find(int32_t handle) const;
  int32_t Open(const gc_open_record* record, gc_open_result* result);
  int32_t Close(int32_t handle);
  int32_t Refresh(const gc_open_record* record, gc_open_result* result);

 private:
  std::array<std::unique_ptr<Instance>, kSlots> slots_;
};

}  // namespace tk::comp
