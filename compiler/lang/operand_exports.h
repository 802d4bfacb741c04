// The bodies of the operand exports (compiler/frame/exports.cpp forwards
// to them for a found instance). Every output is cleared first; text
// outputs hold up to 255 characters, comparator outputs up to 14.
#pragma once

#include <cstdint>

namespace tk::comp {

class Instance;

int32_t ExportCondOperand(const Instance& i, const char* operand, char* text, char* alternative);
int32_t ExportCondCoil(const Instance& i, const char* operand, char* text, char* alternative);
int32_t ExportCondComparator(const Instance& i, const char* operand, const char* comparator, char* text,
                             char* alternative);
// a1..a3 operand 1, operand 2, comparator; a4..a7 operand texts; a8, a9
// plain and typed comparator; a10..a12 the three codes (int32_t).
int32_t ExportCondComparatorFull(const Instance& i, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6,
                                 void* a7, void* a8, void* a9, void* a10, void* a11, void* a12);
int32_t ExportActOperand1(const Instance& i, const char* operand, char* text, char* alternative);
int32_t ExportActOperand2(const Instance& i, const char* operand, char* text, char* alternative);
// a1 operand; a2 area letter (char); a3 data block, a4 byte, a5 bit or
// size, a6 type code (int32_t); a7 constant value (uint32_t).
int32_t ExportActOperandDesc(const Instance& i, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6,
                             void* a7);
// a1 operand; a2 text, a3 type name, a4 second text, a5 comment or null
// (char[256]); a6 comment wanted (int32_t, may be null); a7 data block
// flag (uint8_t).
int32_t ExportSigliDesc(const Instance& i, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6, void* a7);
// expected: the expected type name; normalised up to 80 characters.
int32_t ExportParseOperand(const Instance& i, const char* operand, void* expected, void* normalised,
                           void* alternative, char* cleared);
// out1..out5: area kind, size class, byte, bit, data block (int32_t).
int32_t ExportXrefDesc(const Instance& i, const char* operand, void* out1, void* out2, void* out3, void* out4,
                       void* out5, char* symbol);

}  // namespace tk::comp
