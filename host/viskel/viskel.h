/* The coupling library of the operator-screen system: the jump from an
 * operand of a controller to the operator screen that shows it. The library
 * is loaded at run time from the operator-screen installation and bound by
 * the name of its one entry point.
 *
 * VISKELGetPDL(0, connection, operand, 0, error): shows the place of the
 * operand on the controller of the connection; with both records null the
 * operator screens open without a place. error->dwError1 is 0 on success;
 * 13 to 15 say that the place was not found. Records are little-endian and
 * packed. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Connection types. */
#define VISKEL_CPT_W6 1
#define VISKEL_CPT_VCX 2
#define VISKEL_CPT_SLOT_PLC 3
#define VISKEL_CPT_W4 4
#define VISKEL_CPT_IP 5

#pragma pack(push, 1)
typedef struct VISKEL_CONNECTION {
  uint32_t type;
  uint8_t address[6]; /* 16-bit station (VCX, W6, slot PLC), 6 bytes (W4), 4 bytes (IP) */
  uint16_t subnet;
  uint8_t rack;
  uint8_t slot;
  uint8_t resource;
  uint8_t reserved[39];
} VISKEL_CONNECTION;

typedef struct VISKEL_OPERAND {
  uint16_t dbNumber; /* only for operand type 5 */
  uint8_t type;      /* area code 1, 2, 3, 4, 5, 8 or 9 */
  uint8_t access;    /* width 1 to 5 */
  uint16_t byteAddress;
  uint8_t bitAddress;
} VISKEL_OPERAND;
#pragma pack(pop)

typedef struct VISKEL_ERROR {
  uint32_t dwError1;
  char szErrorText[256];
} VISKEL_ERROR;

/* Place not found (13 to 15), the system does not answer, a record it refuses. */
#define VISKEL_E_NOT_FOUND 13
#define VISKEL_E_NO_ANSWER 20
#define VISKEL_E_BAD_RECORD 21

typedef int (*VISKELGetPDLProc)(void* reserved1, const VISKEL_CONNECTION* connection,
                                const VISKEL_OPERAND* operand, void* reserved2, VISKEL_ERROR* error);
#define VISKEL_ENTRY_NAME "VISKELGetPDL"

/* The socket the library hands the jump to: $TK_NUVEX_SOCKET, else
 * $XDG_RUNTIME_DIR/tk-nuvex/pdl.sock. One request line, one answer line:
 * "OK" or "ERR <number> <text>". */

#ifdef __cplusplus
}
#endif
