/* Numbers of the project object database that callers rely on: object
 * types, attribute ids, link kinds, error modes and notification kinds.
 * Plain C so that the C interface (aut.h) and C++ callers share them. */
#pragma once

/* ---- object types ----------------------------------------------------- */
#define AUT_TYPE_PROJECT            1122305 /* 0x112001: project (environment) */
#define AUT_TYPE_SOURCE_CONTAINER   1122308 /* 0x112004: block sources folder */
#define AUT_TYPE_SOURCE             1122311 /* 0x112007: block source */
#define AUT_TYPE_SYMBOL_TABLE       1126401 /* 0x113001: symbol table */
#define AUT_TYPE_OFFLINE_CONTAINER  1138689 /* 0x116001: offline block folder */
#define AUT_TYPE_ONLINE_CONTAINER   1138690 /* 0x116002: online block folder */
#define AUT_TYPE_ONLINE_UNIT_3      1138691 /* 0x116003 */
#define AUT_TYPE_ONLINE_UNIT_4      1138692 /* 0x116004 */
#define AUT_TYPE_FB                 1138945 /* 0x116101: function block */
#define AUT_TYPE_FC                 1138946 /* 0x116102: function */
#define AUT_TYPE_DB                 1138947 /* 0x116103: data block */
#define AUT_TYPE_BLOCK_OTHER        1138949 /* 0x116105 */
#define AUT_TYPE_SFC                1138951 /* 0x116107: system function */
#define AUT_TYPE_SFB                1138952 /* 0x116108: system function block */
#define AUT_TYPE_PAGE_LAYOUT        1150992 /* 0x119010: page layout of a project */
#define AUT_TYPE_XREF_DATA 1187841          /* 0x122001: reference data of a block folder */
#define AUT_TYPE_XREF_RECORD 1187842        /* 0x122002: one cross-reference record */
#define AUT_TYPE_CALL_DATA 1187844          /* 0x122004: call data of a block folder */
#define AUT_TYPE_CALL_RECORD 1187845        /* 0x122005: one call record */
#define AUT_TYPE_BLOCK_HEADER_DATA 1187846  /* 0x122006: block headers of a block folder */
#define AUT_TYPE_BLOCK_HEADER_RECORD 1187847 /* 0x122007: one block header record */
#define AUT_TYPE_PROGRAM            1327361 /* 0x144001: program */
#define AUT_TYPE_CPU_MODULE         1327363 /* 0x144003 */
#define AUT_TYPE_CPU_MODULE_2       1327366 /* 0x144006 */
#define AUT_TYPE_DIAG_CRITERION     1446151 /* 0x161107 */
#define AUT_TYPE_DIAG_MESSAGE       1446152 /* 0x161108 */

/* ---- attribute ids ---------------------------------------------------- */
#define AUT_ATTR_PROGRAM_REF        24       /* 4-byte object reference */
#define AUT_ATTR_LAYOUT_LONG        57
#define AUT_ATTR_LAYOUT_CREATED     68
#define AUT_ATTR_LAYOUT_MODIFIED    69
#define AUT_ATTR_LAYOUT_TYPE_NAME   70
#define AUT_ATTR_LAYOUT_PRINT       71
#define AUT_ATTR_ONLINE_PATH        121      /* online-path record */
#define AUT_ATTR_XREF_AREA 321               /* the fields of a cross-reference record (filters) */
#define AUT_ATTR_XREF_WIDTH 322
#define AUT_ATTR_XREF_BYTE 323
#define AUT_ATTR_XREF_BIT 324
#define AUT_ATTR_XREF_DB 325
#define AUT_ATTR_XREF_BLOCK_KIND 326
#define AUT_ATTR_XREF_BLOCK_NUMBER 327
#define AUT_ATTR_XREF_ACCESS 328
#define AUT_ATTR_XREF_RECORD 385             /* binary: cross-reference record */
#define AUT_ATTR_XREF_TEXT 289               /* string: its text */
#define AUT_ATTR_CALL_RECORD 897             /* binary: call record */
#define AUT_ATTR_BLOCK_HEADER_RECORD 1153    /* binary: block header record */
#define AUT_ATTR_NAME               4097     /* string: the object's name */
#define AUT_ATTR_CREATED            4099     /* time stamp */
#define AUT_ATTR_MODIFIED           4100     /* time stamp */
#define AUT_ATTR_FORMAT             4104     /* long: low bits 3 = version 3 */
#define AUT_ATTR_NAME_TEXT          4106     /* string: symbolic name */
#define AUT_ATTR_SOURCE_MADE        4110     /* long */
#define AUT_ATTR_SOURCE_ATTR        32769    /* string: a source's attribute text */
#define AUT_ATTR_SOURCE_BODY        0x1200100 /* string: the text of a block source */
#define AUT_ATTR_DIAG_KIND          397321
#define AUT_ATTR_LAYOUT_LINK        0x700BC5 /* long of an offline container */
#define AUT_ATTR_DATA_LENGTH        0x1200004
#define AUT_ATTR_DATA               0x1200007
#define AUT_ATTR_BLOCK_NUMBER       0x1200008 /* short */
#define AUT_ATTR_NO_RECOMPILE       0x120000A
#define AUT_ATTR_PARAM_SIZE         0x120000C
#define AUT_ATTR_INTERFACE          0x1200010
#define AUT_ATTR_IFACE_STAMP        0x1200012
#define AUT_ATTR_CODE_STAMP         0x1200014
#define AUT_ATTR_LANGUAGE           0x120001A /* string: creating language */
#define AUT_ATTR_INTERFACE_STAMP    0x1200076
#define AUT_ATTR_WRITE_PROTECTED    0x1200BBA
#define AUT_ATTR_NUMBER_TEXT        0x1200FA8 /* string: block number "%05d" */
#define AUT_ATTR_SYMBOL_ADDRESS     0xFF0002
#define AUT_ATTR_SYMBOL_TEXT        0xFF0004
#define AUT_ATTR_HEADER_STAMP       18874388
#define AUT_ATTR_HEADER_SHORT       18874380

/* ---- link kinds (AUTGetLinkedObjects) ---------------------------------- */
#define AUT_LINK_PARENT        (-1) /* the object's parent */
#define AUT_LINK_ANY           0    /* parent, children and links of any kind */
#define AUT_LINK_PROGRAM       4
#define AUT_LINK_FOLDER        29
#define AUT_LINK_BLOCK_FOLDER  30
#define AUT_LINK_PROGRAM_OF    31
#define AUT_LINK_UNIT          36
#define AUT_LINK_CPU           37
#define AUT_LINK_XREF_DATA 68      /* block folder - its reference data */
#define AUT_LINK_CALL_DATA 70      /* block folder - its call data */
#define AUT_LINK_BLOCK_HEADERS 122 /* block folder - its block headers */

/* ---- object sets ------------------------------------------------------ */
#define AUT_SET_WORKING 1
#define AUT_SET_PROJECT 3

/* ---- error modes (AUTSetErrMode) --------------------------------------
 * Error classes (group): 0 errors (severity 3 and above), 1 warnings
 * (severity 2), 2 information and questions (severity 0 and 1).
 * Error kinds: 0 logged by a caller (AUTLogError...), 1 a host code logged
 * with its own text (AUTLogErrorNumber), 2 raised inside the database. */
#define AUT_ERRMODE_QUIET     0 /* only recorded in the active trace buffer */
#define AUT_ERRMODE_SHOW      3 /* shown at once in the error box */
#define AUT_ERRMODE_DELAY     4 /* recorded and held back for AUTFlushDelayedError */
#define AUT_ERRMODE_ASK       6 /* shown at once as a question; the answer is returned */

/* Answers of the error box. */
#define AUT_ANSWER_OK  1
#define AUT_ANSWER_YES 6
#define AUT_ANSWER_NO  7

/* ---- notifications ---------------------------------------------------- */
#define AUT_NOTIFY_CODE_ALL 15 /* the registration code callers pass */
#define AUT_NOTIFY_CREATED  1
#define AUT_NOTIFY_CHANGED  2
#define AUT_NOTIFY_RENAMED  3
#define AUT_NOTIFY_DELETED  4

/* ---- verbs ------------------------------------------------------------ */
#define AUT_TYPEVERB_REFRESH       6    /* re-read a project's objects */
#define AUT_TYPEVERB_PROJECT_CHECK 8202 /* check a project before use */

/* ---- generic setter types (AUTSetAttr) -------------------------------- */
#define AUT_ATTRTYPE_TEXT        1
#define AUT_ATTRTYPE_BYTE        4          /* ours: one byte */
#define AUT_ATTRTYPE_SHORT       5
#define AUT_ATTRTYPE_LONG        6
#define AUT_ATTRTYPE_ADDRESS     0x2000001
#define AUT_ATTRTYPE_BYTES       0x10004
#define AUT_ATTRTYPE_SHORTS      0x10005

/* ---- result codes ----------------------------------------------------- */
#define AUT_OK                0
#define AUT_E_HANDLE          ((int)0xFFDE0001) /* invalid or closed handle */
#define AUT_E_NOTFOUND        ((int)0xFFDE0002) /* object does not exist */
#define AUT_E_NOATTR          ((int)0xFFDE0003) /* attribute not set */
#define AUT_E_ATTRTYPE        ((int)0xFFDE0004) /* attribute has another type */
#define AUT_E_ARG             ((int)0xFFDE0005) /* invalid argument */
#define AUT_E_BUFFER          ((int)0xFFDE0006) /* buffer too small */
#define AUT_E_NOPROJECT       ((int)0xFFDE0007) /* no project is open */
#define AUT_E_BADPROJECT      ((int)0xFFDE0008) /* not a project file or damaged */
#define AUT_E_IO              ((int)0xFFDE0009) /* the project file cannot be read or written */
#define AUT_E_BUSY            ((int)0xFFDE000A) /* another process holds the project */
#define AUT_E_NOTOOL          ((int)0xFFDE000B) /* no tool handles the verb */
#define AUT_E_EXISTS          ((int)0xFFDE000C) /* an object of that name exists */
#define AUT_E_UPDATE          ((int)0xFFDE000D) /* begin/end of update out of step */
