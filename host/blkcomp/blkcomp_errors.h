/* Result codes of the block library: 0 for success, else 0xFFDE00nn. The
 * statement-list code names the same codes BLKCOMP_E_... (stl/blkcomp_results.h). */
#pragma once

#include <stdint.h>

typedef uint32_t BCRESULT;

#define BC_OK                 0u
#define BC_E_HANDLE           0xFFDE0003u /* invalid or closed handle */
#define BC_E_ARG              0xFFDE0002u /* missing or invalid argument */
#define BC_E_NOMEM            0xFFDE0001u /* general failure, out of memory */
#define BC_E_NOTHING_TO_FREE  0xFFDE000Bu /* nothing left to free */
#define BC_E_TOO_SMALL        0xFFDE000Du /* buffer too small, or block too large */
#define BC_E_NOT_FOUND        0xFFDE0015u /* no such element, item, section or symbol */
#define BC_E_BLOCK_KIND       0xFFDE0019u /* not a block, or not in that container */
#define BC_E_SYNTAX           0xFFDE001Cu /* syntax error in a text */
#define BC_E_ALREADY_OPEN     0xFFDE0027u /* block already open (it stays open) */
#define BC_E_NOT_OPEN         0xFFDE0028u /* block not open */
#define BC_E_ERROR_INFO       0xFFDE002Bu /* failed; error details to free */
#define BC_E_STORE            0xFFDE002Du /* the store rejected the block (details: GetStoreError) */
#define BC_E_DAMAGED          0xFFDE002Eu /* stored data damaged or not of our format */
#define BC_E_TYPE_UNRESOLVED  0xFFDE003Au /* a referenced type cannot be resolved */
#define BC_E_PARAM_TYPE       0xFFDE0041u /* actual parameter of another type */
#define BC_E_NO_ITEM_AT       0xFFDE0055u /* no item at that address */
