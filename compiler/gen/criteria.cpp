/*
 * Splits a condition's statement list at its NOP line and codes both parts: AddressList reads the
 * lines before it, OperationList those after it. A contact's operand goes through Code, which
 * finds its address and hands it to AppendCriterionCode for packing. Both list methods first store
 * a fixed fallback list and replace it only when the new list is complete, so an early return on
 * an error still yields a well-formed list. Neither method needs the other's result, so their
 * order is free.
 */
#include "compiler/gen/criteria.h"

#include <cstring>
#include <string>
#include <string_view>

#include "compiler/frame/instance.h"
#include "compiler/frame/message_numbers.h"
#include "compiler/gen/cond_net_lines.h"
#include "compiler/lang/operand.h"
#include "host/blkcomp/stl/blkcomp_code.h"

namespace tk::comp::gen {

namespace {

constexpr int32_t kUnknownStatement = 11;
constexpr int32_t kListTooLong = 118;
constexpr int32_t kNotCodable = 422;
constexpr int32_t kNoOperationList = 1120;
constexpr int32_t kNoSeparator = 1121;
constexpr int32_t kNoLogicPart = 1123;
constexpr int32_t kNoAddressList = 1124;
constexpr int32_t kEmptyAddressList = 1125;
// The count has to fit into byte 0. For the address list it counts bytes, not operands.
constexpr size_t kMaxEntries = 255;

// Stands in for an operand that has no code, so that it still takes up a place in the address
// list.
void Unknown(std::vector<uint8_t>* out) {
  out->push_back(255);
  out->push_back(255);
}

uint8_t Byte(uint32_t v) { return static_cast<uint8_t>(v & 0xFF); }

}  // namespace

int32_t AppendCriterionCode(const CriterionAddress& a, int32_t instance_db, std::vector<uint8_t>* out) {
  if (a.area_kind == kAreaTimer || a.area_kind == kAreaCounter) {
    const uint32_t n = static_cast<uint32_t>(a.byte);
    const uint8_t mark = a.area_kind == kAreaTimer ? 0xD0 : 0xE0;
    // Numbers below 4096 need 12 bits and share the first byte with the mark: timer 300 is 0x12C
    // and gives 0xD1, 0x2C.
    if (n < 4096) {
      out->insert(out->end(), {static_cast<uint8_t>(mark | (n >> 8)), Byte(n)});
    } else {
      out->insert(out->end(), {251, mark, Byte(n >> 8), Byte(n)});
    }
    return 0;
  }
  // Only bits have an address code. Other types get 255, 255 but return 0, so the caller reports
  // nothing.
  if ((a.type_code & 0x0F) != kTypeBool) {
    Unknown(out);
    return 0;
  }
  if (a.bit < 0 || a.bit > 7 || a.byte < 0) {
    Unknown(out);
    return kNotCodable;
  }
  const uint32_t address = 8u * static_cast<uint32_t>(a.byte) + static_cast<uint32_t>(a.bit);
  // With a known number, a bit of the instance is coded like any data block bit; without one it
  // takes the instance entries of the tables below.
  const bool instance_block = a.area_kind == kAreaInstance && instance_db >= 1 && instance_db <= 65535;
  if (a.area_kind == kAreaDataBlock || instance_block) {
    const uint32_t d = static_cast<uint32_t>(instance_block ? instance_db : a.block);
    if (d == 0) {
      Unknown(out);
      return kNotCodable;
    }
    // Up to byte 8191 the bit address fits into 16 bits, as 8 * 8191 + 7 = 65535. Block 5, byte
    // 10, bit 3 has the address 83 and gives 248, 5, 0, 83.
    if (a.byte <= 8191) {
      if (d < 256) {
        out->insert(out->end(), {248, Byte(d), Byte(address >> 8), Byte(address)});
      } else {
        out->insert(out->end(), {249, Byte(d >> 8), Byte(d), Byte(address >> 8), Byte(address)});
      }
    } else {
      // The block number is spread over 3, 8 and 5 bits, and the top three address bits fill the
      // rest of the fourth byte. Block 300, byte 10000, bit 2 has the address 80002 (0x13882) and
      // gives 250, 0, 9, 0x61, 0x38, 0x82.
      out->insert(out->end(), {250, Byte((d >> 13) & 7), Byte(d >> 5), Byte((d << 3) | (address >> 16)),
                               Byte(address >> 8), Byte(address)});
    }
    return 0;
  }
  int index = -1;  // position in the tables below
  switch (a.area_kind) {
    case kAreaInputs: index = 0; break;
    case kAreaOutputs: index = 1; break;
    case kAreaMemory: index = 2; break;
    case kAreaInstance: index = 3; break;
    case kAreaLocal: index = 4; break;
    default: Unknown(out); return 0;
  }
  // The three tables share one index order. Below byte 512 the address has at most 12 bits and
  // fits beside the area's mark: memory byte 20, bit 5 is 165 and gives 0xA0, 0xA5. The 0 in
  // kMiddle is not used, because local bits skip that form.
  static constexpr uint8_t kShort[] = {0x80, 0x90, 0xA0, 0xC0, 0xB0};
  static constexpr uint8_t kMiddle[] = {240, 241, 242, 243, 0};
  static constexpr uint8_t kLong[] = {244, 245, 246, 247, 251};
  if (a.byte < 512) {
    out->insert(out->end(), {static_cast<uint8_t>(kShort[index] | (address >> 8)), Byte(address)});
  } else if (a.byte <= 8191 && a.area_kind != kAreaLocal) {
    out->insert(out->end(), {kMiddle[index], Byte(address >> 8), Byte(address)});
  } else {
    // Code 251 also opens the long timer and counter form. The second byte tells them apart: 0xD0
    // or 0xE0 there, at most 7 here for byte addresses up to 65535.
    out->insert(out->end(), {kLong[index], Byte(address >> 16), Byte(address >> 8), Byte(address)});
  }
  return 0;
}

// The instance and the message list are held by reference and have to outlive the coder.
CriteriaCoder::CriteriaCoder(const Instance& instance, MessageList& errors, int32_t instance_db, void* declarations)
    : instance_(instance), errors_(errors), instance_db_(instance_db), declarations_(declarations) {}

bool CriteriaCoder::Place(const std::string& text, CriterionAddress* out) const {
  if (!declarations_) return false;
  const HostLink& host = instance_.host;
  blkcomp_OperandRecord record{};
  uint8_t kind = 0;
  blkcomp_Operand* handle = nullptr;
  if (blkcomp_ParseOperand(host.context, text.c_str(), host.container, declarations_, host.program_session, &record,
                           &kind, &handle, nullptr) != 0)
    return false;
  // Only the record is read from here on, so the handle is released before the checks that may
  // return.
  blkcomp_ReleaseOperand(host.context, host.container, declarations_, host.program_session, kind, &handle);
  if (record.operand_class != 1 || record.type_code == 0) return false;
  out->area_kind = record.area & 0x1F;
  out->type_code = record.type_code;
  out->block = record.db_number;
  out->byte = static_cast<int32_t>(record.address & 0xFFFF);
  out->bit = record.bit;
  return true;
}

const std::vector<uint8_t>& CriteriaCoder::OperationList(const gc_statement* statements) {
  operations_.assign({1, 0});
  if (!statements) {
    errors_.Add(msg::kAtLibrary, 0, kNoOperationList, msg::kInternal);
    return operations_;
  }
  const gc_statement* line = statements;
  while (!StatementEnd(*line) && Mnemonic(*line) != "NOP") ++line;
  if (StatementEnd(*line)) {
    errors_.Add(msg::kAtLibrary, 0, kNoSeparator, msg::kInternal);
    return operations_;
  }
  ++line;
  if (StatementEnd(*line)) {
    errors_.Add(msg::kAtLibrary, 0, kNoLogicPart, msg::kInternal);
    return operations_;
  }
  std::vector<uint8_t> list{0};
  for (; !StatementEnd(*line); ++line) {
    const std::string op = UpperMnemonic(*line);
    const bool operand = !Operand(*line).empty();
    uint8_t code = kCritOpUnknown;
    if (op == "U" || op == "A") code = kCritOpAnd;
    else if (op == "UN" || op == "AN") code = kCritOpAndNot;
    else if (op == "O") code = operand ? kCritOpOrOperand : kCritOpOr;
    else if (op == "ON") code = kCritOpOrNot;
    else if (op == "U(" || op == "A(") code = kCritOpAndBracket;
    else if (op == "O(") code = kCritOpOrBracket;
    else if (op == ")") code = kCritOpClose;
    else errors_.Add(msg::kAtChart, 0, 0, kUnknownStatement);
    // An unknown statement is reported and still takes an entry, so entries and lines stay in
    // step. "U CRIT[0]" and "UN CRIT[1]" after the NOP give {2, 14, 6}.
    list.push_back(code);
  }
  if (list.size() - 1 > kMaxEntries) {
    errors_.Add(msg::kAtChart, 0, 0, kListTooLong);
    return operations_;
  }
  list[0] = static_cast<uint8_t>(list.size() - 1);
  operations_ = std::move(list);
  return operations_;
}

void CriteriaCoder::Code(const char* operand, std::vector<uint8_t>* out) {
  std::string text;
  if (!NormaliseOperand(operand, 256, &text) || text.empty()) {
    Unknown(out);
    return;
  }
  CriterionAddress a;
  ResolvedOperand r;
  // The declaration list is asked only when the operand checker cannot resolve the text. If both
  // fail, the operand is marked unknown without a message.
  if (OperandChecker(instance_).Resolve(text, true, &r)) {
    a.area_kind = r.area_kind;
    a.type_code = r.type_code;
    a.block = r.block;
    a.byte = r.byte;
    a.bit = r.bit;
  } else if (!Place(text, &a)) {
    Unknown(out);
    return;
  }
  if (AppendCriterionCode(a, instance_db_, out) != 0) errors_.Add(msg::kAtChart, 0, 0, kNotCodable);
}

const std::vector<uint8_t>& CriteriaCoder::AddressList(const gc_statement* statements) {
  addresses_.assign({2, 255, 255});
  if (!statements) {
    errors_.Add(msg::kAtLibrary, 0, kNoAddressList, msg::kInternal);
    return addresses_;
  }
  if (StatementEnd(*statements)) {
    errors_.Add(msg::kAtLibrary, 0, kEmptyAddressList, msg::kInternal);
    return addresses_;
  }
  std::vector<uint8_t> list{0};
  const gc_statement* line = statements;
  // Steps over up to n lines, never past the end record.
  auto advance = [&line](int n) {
    for (int i = 0; i < n && !StatementEnd(*line); ++i) ++line;
  };
  while (!StatementEnd(*line) && Mnemonic(*line) != "NOP") {
    const std::string op = UpperMnemonic(*line);
    if (op == "U" || op == "A") {
      const std::string operand(Operand(*line));
      Code(operand.c_str(), &list);
      // Steps over the contact and the line that stores its result in a criteria bit.
      advance(2);
    } else if (op == "L") {
      CriterionAddress local;
      local.area_kind = kAreaLocal;
      local.type_code = kTypeBool;
      // A comparison has no single bit to show, so each one gets the code of local byte 0, bit 0
      // (0xB0, 0), whatever it compares.
      AppendCriterionCode(local, instance_db_, &list);
      // Covers both loads, the comparator and the line that stores the result.
      advance(4);
    } else {
      errors_.Add(msg::kAtChart, 0, 0, kUnknownStatement);
      Unknown(&list);
      // Moves on by just one line, so a contact or load right after an unknown statement is still
      // coded.
      advance(1);
    }
  }
  if (list.size() - 1 > kMaxEntries) {
    errors_.Add(msg::kAtChart, 0, 0, kListTooLong);
    return addresses_;
  }
  list[0] = static_cast<uint8_t>(list.size() - 1);
  addresses_ = std::move(list);
  return addresses_;
}

}  // namespace tk::comp::gen
