// The binary form of a block interface (the block attribute 0x1200010, and
// what DeclToBinary / DeclFromBinary exchange). All numbers little-endian;
// texts in Windows-1252.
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
