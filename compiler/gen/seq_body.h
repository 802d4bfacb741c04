// The sequencer body: network 0 of a compiled block. Inline for the FB
// interfaces 250 to 253 (cycle frame, operating modes, time base, step and
// transition processing, display, outputs and the body's subroutines), or,
// with target machine 235, the dispatcher through which the runtime function
// calls back into the block for each piece of user code.
//
// The body is written to a SeqSink: the compile writes it through the
// statement emitter (GenSequencerBody), tests read it as a listing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/layout/layout.h"

namespace tk::comp::gen {

struct GenContext;

// Where the statements of the body go; the operations of the statement
// emitter.
class SeqSink {
 public:
  virtual ~SeqSink() = default;
  virtual void Text(std::string_view text) = 0;
  virtual void Call(std::string_view text, const std::vector<std::string>& params) = 0;
  virtual void Op(int code) = 0;
  virtual void Bit(int code, std::string_view name) = 0;
  virtual void LocalBit(int code, std::string_view name) = 0;
  virtual void IndirectBit(int code, int register_number, int byte, int bit) = 0;
  virtual void Jump(int code, std::string_view label) = 0;
  // Marks the statement appended last.
  virtual void Label(std::string_view label) = 0;
};

// The body as a listing, one line per statement: "LABEL: statement" or
// "statement". Statements given by operation code are written with their
// German mnemonic ("U SQ_FLAGS.CYC_OP", "S [AR1,P#1.6]", "SPB CYC0");
// texts stand as given.
class SeqListing : public SeqSink {
 public:
  void Text(std::string_view text) override;
  void Call(std::string_view text, const std::vector<std::string>& params) override;
  void Op(int code) override;
  void Bit(int code, std::string_view name) override;
  void LocalBit(int code, std::string_view name) override;
  void IndirectBit(int code, int register_number, int byte, int bit) override;
  void Jump(int code, std::string_view label) override;
  void Label(std::string_view label) override;

  const std::vector<std::string>& Lines() const { return lines_; }
  // Labels in the order they were set (a label set twice is listed twice).
  const std::vector<std::string>& Labels() const { return labels_; }

 private:
  void Add(std::string line);
  std::vector<std::string> lines_;
  std::vector<std::string> statements_;  // without label
  std::vector<std::string> labels_;
};

// German mnemonic of an operation code the body uses ("" when unknown).
std::string_view SeqMnemonic(int code);

// Everything the body depends on.
struct SeqInput {
  layout::Level level;
  int32_t target_machine = 233;
  int32_t fb_interface = 252;
  int32_t ssb = 262;
  int32_t message_use = 240;  // code or bit form
  bool save_switching = false;
  int32_t runtime_block = 72;
  int32_t data_length = 0;    // the instance data length (E)
  // Per step index 0..S-1 and transition index 0..T-1 (index 0: the fixed
  // heads): the numbers, and whether a step has a supervision / interlock.
  std::vector<int32_t> step_numbers;
  std::vector<int32_t> transition_numbers;
  std::vector<bool> supervision;
  std::vector<bool> interlock;
  bool permanent_before = false;
  bool permanent_after = false;
  int32_t on_off_lines = 0;     // ON and OFF action lines on steps (returns Y2, Y3, ...)
  int32_t off_all_lines = 0;    // OFF "S_ALL" lines (returns X0, X1, ...)
  // FB interface 250: the standard inputs (rows 0..28) and outputs (rows
  // 0..31) the block has.
  std::array<bool, 29> inputs{};
  std::array<bool, 32> outputs{};
  // Byte offsets of the instance data.
  layout::Layout layout;
};

// Result of building the body: 0 built; otherwise the message
// (location, element, detail, number) that refuses it.
struct SeqRefusal {
  int32_t location = 0;
  int32_t element = 0;
  int32_t detail = 0;
  int32_t number = 0;
  bool refused() const { return number != 0; }
};

// The variant checks; nothing is written when the body is refused.
SeqRefusal CheckSeqVariant(const SeqInput& in);
// Writes network 0 to the sink (after CheckSeqVariant passed).
SeqRefusal BuildSeqBody(const SeqInput& in, SeqSink& sink);

// The standard input and output names by row.
std::string_view SeqInputName(int row);
std::string_view SeqOutputName(int row);

// gc_seq_gen: emits network 0 of the compile. Nothing when the error list
// holds errors; refusals and emitter failures go to the error list.
void GenSequencerBody(GenContext& ctx);
// The body's input taken from a compile's context (its layout must exist).
SeqInput SeqInputOf(GenContext& ctx);

}  // namespace tk::comp::gen
