// The binary form of a block interface (the block attribute 0x1200010, and
// what DeclToBinary / DeclFromBinary exchange). Texts in Windows-1252;
// fixed-size numbers little-endian.
//
// Version 2 (written): numbers in variable length (seven bits a byte, low
// first, top bit set when more follow; signed ones zigzag-coded), texts as
// a length in that form and the bytes.
//
//   header   "TKDI"  u8 version (2)  u8 0  item count
//   item     u8 section  u8 type  flags  name
//            then, as the flags say: type number (2), UDT / instance data bytes
//            (0x100), scalar initial value (4, signed), comment (0x10),
//            initial text (8); for an ARRAY head its dimensions (count, per
//            dimension signed lower and upper); array entries (0x200: count,
//            per entry repeat, value, text); system attributes (0x400:
//            count, per attribute name and value)
//            flags 1 END_STRUCT, 0x40 unresolved UDT or function block, 0x80
//            multiple instance, 0x20 repeat
//   repeat   a STRUCT head whose member list (everything up to and including
//            its END_STRUCT) equals that of an earlier, closed STRUCT ends
//            with the distance back to that STRUCT's head, counted in items;
//            its members are not written again. The item count counts the
//            members a repeat stands for.
//
// Version 1 (read, for interfaces stored before):
//
//   header   "TKDI"  u8 version (1)  u8 0  u16 item count  u32 bytes that follow
//   item     u8 section  u8 type  u8 flags (1 END_STRUCT, 2 unresolved UDT or
//            function block, 4 multiple instance)  u8 0
//            u16 type number  u32 UDT / instance data bytes  i32 scalar initial value
//            u8 name length, name  u16 comment length, comment
//            u16 initial text length, initial text
//            u8 dimensions, per dimension i16 lower, i16 upper
//            u16 array entries, per entry u16 repeat, u32 value, u16 length, text
//            u8 system attributes, per attribute u8 length, name, u16 length, value
//
// The stub form is 8 bytes: 06 and seven zeros (an interface not kept).
#pragma once
