// The declaration items of a compiled sequencer block's interface: names,
// types, array sizes, members and initial values in declaration order, and
// their placement by the host's layout rules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/layout/layout.h"

namespace tk::comp::layout {

enum Section : int32_t { kInput = 1, kOutput = 2, kStatic = 4, kTemp = 5 };
enum Type : int32_t {
  kBool = 1,
  kByte = 2,
  kWord = 4,
  kInt = 5,
  kDword = 6,
  kTime = 11,
  kArray = 16,
  kStruct = 17,
  kUserType = 31,
};

struct Item {
  int32_t section = kStatic;
  std::string name;
  int32_t type = kBool;
  int32_t element_type = 0;          // ARRAY: type of the elements
  int32_t count = 0;                 // ARRAY: elements 0..count-1
  std::vector<Item> members;         // STRUCT, or the element structure of an ARRAY OF STRUCT
  std::vector<std::string> init;     // initial values: one, or per array element
  // Placement (byte offset from the start of the instance data; bit for BOOL).
  int32_t offset = 0;
  int32_t bit = 0;
  int32_t size = 0;                  // bytes
};

// What the items need beyond the layout input.
struct ItemInput {
  // Names and numbers by step / transition index 0..S-1 / 0..T-1.
  std::vector<std::string> step_names;
  std::vector<int32_t> step_numbers;
  std::vector<std::string> transition_names;
  std::vector<int32_t> transition_numbers;
  int32_t block_number = 0;
  int32_t runtime_block = 72;
  int32_t interlock_message = 0;     // M_EVIL
  int32_t supervision_message = 0;   // M_EVSV
  uint32_t switch_defaults = 0x1131; // MOP at level 5.0; bit per member
  int32_t user_output_offset = -1;   // FB interface 250: first output or static item
  int32_t user_list_word5 = 0;       // FB interface 250: M_SNO at level 5.0
  std::vector<uint32_t> switch_matrix;   // SWITCH (w words)
  std::vector<uint8_t> switch_table;     // SW_SQTS (S entries)
  std::vector<std::vector<uint8_t>> transition_criteria;  // LOG_T<t> contents by index
  std::vector<std::vector<uint8_t>> interlock_criteria;   // LOG_L<s> contents by index
  std::vector<uint8_t> topology[10]; // SINI, LSTT, ATAJ, ATAB, PSTT, NSTT, ASSJ, ASSB, PTTS, NTTS
};

// The standard parameters of FB interface 251, 252 or 253 (none for 250).
std::vector<Item> StandardParameters(int32_t fb_interface);
// The static items from the switch memory to the trailer, unplaced.
std::vector<Item> StaticItems(const LayoutInput& in, const Layout& layout, const ItemInput& data);
// Places items from `start` by the layout rules; returns the end offset.
int32_t Place(std::vector<Item>& items, int32_t start);
// Index of a top-level item counted from the last one (0 = the last), -1.
int32_t FromEnd(const std::vector<Item>& items, const std::string& name);
const Item* Find(const std::vector<Item>& items, const std::string& name);

}  // namespace tk::comp::layout
