// Criteria lists of transition and interlock conditions for the online
// display: the logic operations of a condition and the addresses of its
// criteria operands, both as counted byte lists (byte 0 = number of entries).
//
// A condition's statement list holds the criteria part (each contact or
// comparator evaluated into a criteria bit), a "NOP" line, and the logic
// part over the criteria bits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/tkcomp.h"

namespace tk::comp {
class Instance;
class MessageList;
}  // namespace tk::comp

namespace tk::comp::gen {

// Codes of the operation list.
enum CriteriaOperation : uint8_t {
  kCritOpUnknown = 0,
  kCritOpOrNot = 4,      // ON
  kCritOpAndNot = 6,     // UN / AN
  kCritOpOr = 8,         // O without operand
  kCritOpOrBracket = 9,  // O(
  kCritOpClose = 10,     // )
  kCritOpAndBracket = 11,  // U( / A(
  kCritOpOrOperand = 12,   // O with operand
  kCritOpAnd = 14,         // U / A
};

// What the host tells of a criteria operand, as the address coder needs it.
struct CriterionAddress {
  int32_t area_kind = 0;  // kArea... of compiler/lang/operand.h
  int32_t type_code = 0;
  int32_t block = 0;      // data block number of a fully qualified bit
  int32_t byte = 0;       // byte address, or the timer or counter number
  int32_t bit = 0;
};

// Appends the address code (2 to 6 bytes) of one criteria operand.
// instance_db: the number of the block's instance data block (0: unknown).
// Returns the message number 422 when the address cannot be coded that way
// (then 255, 255 is appended), else 0.
int32_t AppendCriterionCode(const CriterionAddress& a, int32_t instance_db, std::vector<uint8_t>* out);

class CriteriaCoder {
 public:
  // declarations: the block's declaration list (HBCDECL) while the
  // interface is built, so that names of the block's interface are placed;
  // null: only addresses and symbols are coded.
  CriteriaCoder(const Instance& instance, MessageList& errors, int32_t instance_db, void* declarations = nullptr);

  // The counted operation-code list of the logic part; {1, 0} when there is
  // none. Valid until the next call.
  const std::vector<uint8_t>& OperationList(const gc_statement* statements);
  // The counted address list of the criteria part; {2, 255, 255} when there
  // is none. Valid until the next call.
  const std::vector<uint8_t>& AddressList(const gc_statement* statements);

 private:
  void Code(const char* operand, std::vector<uint8_t>* out);
  // A name of the block's interface placed by the declaration list.
  bool Place(const std::string& text, CriterionAddress* out) const;

  const Instance& instance_;
  MessageList& errors_;
  int32_t instance_db_;
  void* declarations_;
  std::vector<uint8_t> operations_;
  std::vector<uint8_t> addresses_;
};

}  // namespace tk::comp::gen
