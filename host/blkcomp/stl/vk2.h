// VK2, the machine code of one network: a compact, self-checking byte
// encoding of a linked code list. Every instruction carries its operation
// and its operand in full, so that a controller can execute it without the
// statement text. All numbers are little-endian.
//
//   header   "VK2" (3 bytes), version 1 (u8), statement count N (u16),
//            reserved (u16, 0)
//   N statements (the list head, statement 0, is implicit):
//            op (u8)
//            flags (u8): 0x01 label, 0x02 jump target, 0x04 comparator,
//                        0x08 operand is a name of the block's interface,
//                        0x10 call parameters, bits 5..6 operand count (0..2)
//            [comparator (u8)]           16 ==, 17 <>, 18 >=, 19 >, 20 <=, 21 <
//            [label: length (u8, 1..4), characters]
//            [target: length (u8, 1..4), characters,
//                     index (i16): the statement it jumps to, -1 outside the network]
//            operands
//            [parameters: count n (u8), then per parameter 1..n:
//                     present (u8 0/1), [bit flag (u8), operand]]
//   trailer  FNV-1a 32-bit hash of every byte before it (u32)
//
// Operand: kind (u8: 1 address, 2 [ARn,P#b.b], 3 memory-indirect,
//          4 timer/counter, 5 constant, 6 interface name, 7 block),
//          area (u8: 2 E, 3 A, 4 M, 5 DB, 6 DI, 7 L, 8 T, 9 Z, 10 constant,
//                11 SDB, 12 FC, 13 FB, 14 SFC, 15 SFB, 16 PE, 17 PA),
//          size (u8: 1 bit, 2 byte, 3 word, 4 double word, 5 block),
//          register (u8: 1/2 for [AR1]/[AR2]; 1 marks "#name"),
//          data block (u16; an interface name: the type code of its item, 0
//          while the name is not placed), address (u32: byte, timer, counter
//          or block number), bit (u8), then by kind:
//          constant: form (u8, tk::blkcomp::ConstForm), value (i64), text
//          memory-indirect: inner area (u8), inner address (u32), text
//          interface name: text; once placed in the block's interface its
//          area (6 DI for parameters and statics, 7 L for temporaries),
//          size, address and bit tell where the item lies, so that the
//          instruction can run without the interface
//          timer/counter numbered by a word (T [MW 10]): kind 3 with area
//          8 or 9, size 3, the word in inner area/address or the text
//          text = length (u8) and characters.
//
// Decoding checks every field: truncated, altered or unknown contents fail
// with BLKCOMP_E_BAD_CODE and leave nothing behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/blkcomp/stl/stl.h"

namespace tk::blkcomp::vk2 {

inline constexpr uint8_t kVersion = 1;
inline constexpr size_t kHeaderSize = 8;
inline constexpr size_t kTrailerSize = 4;

// Encodes a code list; fails with BLKCOMP_E_TOO_SMALL when it holds more
// statements or parameters than the format counts.
uint32_t Encode(const CodeList& list, std::vector<uint8_t>& out);
uint32_t Decode(const uint8_t* data, size_t size, CodeList& out);

}  // namespace tk::blkcomp::vk2
