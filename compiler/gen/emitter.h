// The statement emitter: the one road from a generator to the block's code.
// One emitter builds one network (one element of the code section): each
// statement is assembled from its text or built from an operation code into
// the host's statement record and appended to the network's code list;
// labels and call parameters go to the statement appended last; Finish
// links, generates the machine code and writes the network. The first
// failure is recorded in the compile's error list and switches the emitter
// off, so one bad statement gives one message and no code for its network.
//
// Labels are names of the block (LabelTable): any length, the same name
// reaching the same statement from every network.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <set>
#include <string_view>

#include "compiler/gen/gen_context.h"
#include "compiler/gen/title_record.h"
#include "host/blkcomp/blkcomp.h"

namespace tk::comp::gen {

// Operation codes of the host statement record (German mnemonics).
namespace op {
constexpr int kU = 1, kUN = 2, kO = 3, kON = 4, kX = 5, kS = 7, kR = 8, kAssign = 9, kFP = 11, kFN = 12;
constexpr int kSPA = 112, kSPB = 113, kSPZ = 115, kSPP = 116, kSPBN = 119, kLOOP = 128, kSPL = 129;
constexpr int kAddAR1 = 143, kAddAR2 = 144, kOD = 151, kUBracket = 153, kUNBracket = 154, kOBracket = 155;
constexpr int kNEGD = 179, kAddI = 210, kSubI = 211, kAddD = 214, kSubD = 215, kMulD = 216;
constexpr int kTAK = 227, kSET = 231, kCLR = 233, kClose = 235, kSAVE = 237, kBEA = 238, kNOP0 = 239, kNOP1 = 240;
}  // namespace op

// Highest element index of a network.
constexpr int32_t kMaxElement = 998;

class StatementEmitter {
 public:
  explicit StatementEmitter(GenContext& ctx);
  // Frees the code list; a network not finished is not written.
  ~StatementEmitter();
  StatementEmitter(const StatementEmitter&) = delete;
  StatementEmitter& operator=(const StatementEmitter&) = delete;

  // Opens the network of an element (0..998). Stays off when the compile has
  // errors already.
  void Open(int32_t element);
  // One statement as text: "[LABEL:] mnemonic [operand]"; a label or a jump
  // target in the text is a block label name like those of Jump and Label.
  void Text(std::string_view text);
  // printf form of Text.
  void TextF(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // A block call ("call SFC 64") with its actual parameters 1..n.
  void Call(std::string_view text, std::initializer_list<std::string_view> params);
  // A statement without operand.
  void Op(int code);
  // Bit operation on a named bit of the instance ("MOP.OFF").
  void Bit(int code, std::string_view name);
  // Bit operation on a local bit ("L0.0").
  void LocalBit(int code, std::string_view name);
  // Bit operation on the instance bit at [AR1,P#byte.bit] or [AR2,P#byte.bit].
  void IndirectBit(int code, int register_number, int byte, int bit);
  // Jump (SPA, SPB, SPBN, SPZ, SPP, LOOP, SPL) to a label.
  void Jump(int code, std::string_view label);
  // The label marks the statement appended last.
  void Label(std::string_view label);
  // Actual parameter n (from 1) of the call appended last.
  void CallParam(uint32_t n, std::string_view operand);
  // Links, generates and writes the network; releases the list.
  void Finish();

  bool Ok() const { return ok_; }
  bool IsOpen() const { return list_ != nullptr; }
  int32_t Element() const { return element_; }
  // Statements appended so far.
  uint32_t Count() const { return count_; }

 private:
  void Fail(int32_t detail, int32_t number = 49, int32_t location = 0);
  bool Append(int32_t failure_detail);
  void ReleaseOperand(uint32_t kind, blkcomp_Operand** operand, int32_t failure_detail, bool declarations = true);
  std::string MapText(std::string_view text);
  void Assemble(std::string_view text, int32_t assemble_detail, int32_t assemble_number, int32_t location,
                int32_t append_detail);
  void BitForm(int form, int code, std::string_view text, int register_number);

  GenContext& ctx_;
  bool ok_ = false;
  blkcomp_CodeList* list_ = nullptr;
  int32_t element_ = 0;
  uint16_t position_ = 0;
  uint32_t count_ = 0;
  std::set<uint16_t> labelled_;  // positions that carry a label
  blkcomp_StatementRecord record_{};
};

}  // namespace tk::comp::gen
