// The sequencer's standard items: input and output parameters and the
// statics up to SQ_FLAGS, with their attribute words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tk::comp::ifx {

// Attribute word bits.
constexpr int32_t kAttrStandard = 0x1;
constexpr int32_t kAttrPassed = 0x6;
constexpr int32_t kAttrSwitch = 0x8;    // initial value stays editable at level 5.0
constexpr int32_t kAttrPresent = 0x10;  // set at run time
constexpr int32_t kAttrFull = 0x20;     // not available with reduced step-state records
constexpr int32_t kAttrUser = 6;        // attribute word of the user's items

struct Row {
  int32_t number;  // -1 ends a table, 0 an empty row
  std::string name;
  std::string type;
  std::string initial;
  std::string comment;
  int32_t attributes;
};

// Copies of the built-in tables (the terminating row excluded).
std::vector<Row> InputRows();   // 29 rows and three empty ones
std::vector<Row> OutputRows();  // 32 rows
std::vector<Row> StaticRows();  // 60 rows

// Row position of a name (compared without regard to case) in a table; -1.
int RowOf(const std::vector<Row>& table, std::string_view name);
int InputRowOf(std::string_view name);
int OutputRowOf(std::string_view name);

// The standard parameter rows of an FB interface value (250 to 253).
struct ParameterSet {
  std::vector<int> inputs;
  std::vector<int> outputs;
};
ParameterSet StandardParameters(int32_t fbInterface, bool reduced);

// The names the sequencer declares in its statics (SWITCH .. Tq_ID1).
const std::vector<std::string>& ReservedStaticNames();

// Mode-switch default word: bit of a member of MOP, -1 when it has none.
int SwitchBit(std::string_view member);

bool EqualNoCase(std::string_view a, std::string_view b);
std::string UpperCase(std::string_view text);

}  // namespace tk::comp::ifx
