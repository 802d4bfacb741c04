// Operand texts of a recompiled block. Operands that address the block's own
// instance area come back from the block library as texts of the block
// interface: with a symbolic interface as members of the step and transition
// records (#TqS[3].X), with a binary interface as generated element names
// (STAT12.STAT15). The chart shows them by step and transition number
// (S012.X) or by the member name of one of the sequencer's fixed structures;
// ResolveInstanceOperand rewrites them so. Also the data type texts of block
// call parameters.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "host/blkcomp/blkcomp.h"

// What the rewriting needs to know of the block being rebuilt.
struct CRecoOperandLayout {
  bool fromBinary = false;      // the interface came from its binary form
  int release = 0;              // Tq_RELEASE
  bool namedRecords = false;    // one structure per step and per transition
  bool reducedRecords = false;  // the reduced step-state records
  int paramCount = 0;           // elements before the generated statics (binary form)
  bool saveSwitching = false;   // three switch-memory elements stand first
  int transitionCount = 0;
  int stepCount = 0;
  int preCount = 0;
  int postCount = 0;
  // The number of the step (transition = false) or transition at a table
  // index; -1 when the index has no node. Unset: no number is known.
  std::function<int(bool transition, int index)> numberOf;
};

// Element sizes of one transition and one step record (the structure and
// its members).
int RecoTransitionRecordSize(const CRecoOperandLayout& layout);
int RecoStepRecordSize(const CRecoOperandLayout& layout);
// The member name at a 1-based position of a record; null beyond the table.
const char* RecoRecordMemberName(const CRecoOperandLayout& layout, bool transition, int position);

// Rewrites an instance operand text into the chart's form; any text it does
// not recognise (or whose record or member it cannot name) stays unchanged.
void ResolveInstanceOperand(std::string& text, const CRecoOperandLayout& layout);

// "T%03d." or "S%03d." with the number of the record's node, then the member
// name (only the prefix for a release of 70 or more). False, text unchanged,
// when the record has no node or the member no name.
bool InstanceMemberName(std::string& text, const CRecoOperandLayout& layout, bool transition, int record,
                        int member);

// The three forms of generated element names, each with an optional leading
// '#': "STAT"n; "STAT"o".STAT"t; "STAT"o"["k"].STAT"t.
bool ParseStatName(const std::string& text, int* n);
bool ParseStatMember(const std::string& text, int* o, int* t);
bool ParseStatArrayMember(const std::string& text, int* o, int* k, int* t);

// The characters of a text except blanks, tabs, CR and LF; false when the
// capacity is 1 or less or the rest does not fit into capacity - 1.
bool CopyWithoutBlanks(const std::string& text, size_t capacity, std::string* out);

// The type name of a call parameter ("INT", "STRING[30]", "UDT5"): false
// with "TYPE???" when the library does not know it, with "UDT???" or
// "STRING???" when the compacted name needs more than 31 characters.
bool GetTypeNameText(HBCCONTEXT context, const BCTYPEREC& type, std::string* text);
// The full type text of an interface item: empty for a multiple instance;
// false with "???" when the library gives none (at most 80 characters).
bool GetTypeText(HBCCONTEXT context, const BCDECLITEM& item, std::string* text);
