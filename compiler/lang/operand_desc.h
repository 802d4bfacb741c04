// Operand descriptions for the editor: operand table, cross references,
// signal list and the online display.
#pragma once

#include <cstdint>
#include <string>

namespace tk::comp {

class Instance;

struct XrefDesc {
  int32_t area_kind = 0;
  int32_t size_class = 0;
  int32_t byte = 0;
  int32_t bit = 0;
  int32_t block = 0;
  std::string symbol;
};

struct SigliDesc {
  std::string text;
  std::string type_name;
  std::string second;
  std::string comment;
  bool data_block = false;
};

struct ActDesc {
  char area = '-';
  int32_t block = 0;
  int32_t byte = 0;
  int32_t bit_or_size = 0;
  int32_t type_code = 0;
  uint32_t value = 0;
};

class ParseService {
 public:
  explicit ParseService(const Instance& instance);

  // gc_parse_operand: normalised (up to 80) and alternative text.
  int32_t ParseOperand(const char* operand, const char* expected_type, std::string* normalised,
                       std::string* alternative) const;
  int32_t XrefDescription(const char* operand, XrefDesc* out) const;
  int32_t SigliDescription(const char* operand, bool want_comment, SigliDesc* out) const;
  int32_t ActDescription(const char* operand, ActDesc* out) const;

 private:
  const Instance& instance_;
};

}  // namespace tk::comp
