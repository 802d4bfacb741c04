// Result codes of the block library: 0 for success, else 0xFFDE00nn.
#pragma once

#include <stdint.h>

#define BLKCOMP_OK 0u
#define BLKCOMP_RESULT(nn) (0xFFDE0000u | (uint32_t)(nn))

#define BLKCOMP_E_GENERAL        BLKCOMP_RESULT(0x01)  // general failure, no memory
#define BLKCOMP_E_BAD_ARGUMENT   BLKCOMP_RESULT(0x02)  // missing or invalid argument
#define BLKCOMP_E_NOTHING_TO_FREE BLKCOMP_RESULT(0x0B) // nothing left to free
#define BLKCOMP_E_TOO_SMALL      BLKCOMP_RESULT(0x0D)  // buffer too small or block too large
#define BLKCOMP_E_NOT_FOUND      BLKCOMP_RESULT(0x15)  // no such element
#define BLKCOMP_E_SYNTAX         BLKCOMP_RESULT(0x1C)  // syntax error
#define BLKCOMP_E_ALREADY_OPEN   BLKCOMP_RESULT(0x27)  // block already open (left open)
#define BLKCOMP_E_ERROR_INFO     BLKCOMP_RESULT(0x2B)  // error details to free
#define BLKCOMP_E_STORE_REJECTED BLKCOMP_RESULT(0x2D)  // store rejected (details: GetStoreError)
#define BLKCOMP_E_BAD_CODE       BLKCOMP_RESULT(0x2E)  // damaged or truncated machine code
#define BLKCOMP_E_LABEL          BLKCOMP_RESULT(0x31)  // label defined twice in one code list
#define BLKCOMP_E_NO_ITEM        BLKCOMP_RESULT(0x55)  // no item at that address
// Warnings of CodeGetNetwork: the network is usable.
#define BLKCOMP_W_NO_INTERFACE   BLKCOMP_RESULT(0x22)  // interface names not checked: no block interface
#define BLKCOMP_W_TYPE_UNRESOLVED BLKCOMP_RESULT(0x3A) // an interface name the block no longer has
#define BLKCOMP_W_ADDRESS_MOVED  BLKCOMP_RESULT(0xA9)  // an interface item moved; the operand follows it
#define BLKCOMP_E_NO_SYMBOL      BLKCOMP_RESULT(0xAC)  // operand has no symbolic name
