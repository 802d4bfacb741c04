/* The project object database: C interface.
 *
 * A project is one SQLite file. The process works on one project at a time:
 * AUTOpenProject(path, flags) opens it explicitly; otherwise the first call
 * that needs a project opens the file named by the environment variable
 * TK_PROJECT. Several processes may work on one project at once.
 *
 * Objects are named by six numbers: object type and id, unit type and id
 * (the parent), environment type and id (the project object at the root of
 * the object's tree; a root object is its own environment, and its unit
 * numbers are 0). The object id is the database's own row number.
 *
 * Handles are process-local ids (never addresses); a null handle means
 * failure or absence. Object handles belong to an object set: the set given
 * (AUTOS... calls) or the current set; without a current set they belong to
 * the process and stay valid until the project is closed. Closing a set
 * invalidates its handles.
 *
 * Every change is committed at once as one transaction. AUTBeginUpdate and
 * AUTEndUpdate bracket several changes into one transaction: a process that
 * dies inside the bracket leaves the state before it. Saving a set therefore
 * only confirms, and reloading re-reads nothing that could be stale.
 *
 * Results: 0 on success, an AUT_E_... code (negative) on failure, unless a
 * function says otherwise. Text getters copy at most size-1 bytes and a NUL;
 * a text that does not fit gives AUT_E_BUFFER (the cut text is still
 * stored). Texts are UTF-8. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "host/objbase/aut_ids.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct AUTObject_* HAUTOBJ;
typedef struct AUTSet_* HAUTSET;
typedef struct AUTArray_* HAUTARRAY;
typedef struct AUTFilter_* HAUTFILTER;
typedef struct AUTTrace_* HAUTTRACE;
typedef struct AUTEntry_* HAUTENTRY;
typedef struct AUTNotify_* HAUTNOTIFY;
typedef struct AUTWindow_* AUTWND; /* a window id of the window layer */

/* ---- project -------------------------------------------------------- */
#define AUT_OPEN_CREATE 1 /* create the project file when it is missing */
int AUTOpenProject(const char* path, int flags);
/* A failed open leaves no project open and says why in LastError(). */
int AUTCloseProject(void); /* rolls back an open update; frees every object, set and array handle */
/* The project (envType AUT_TYPE_PROJECT) of a project file: the project open
 * in the process when the path names its file; with none open, the file is
 * opened (never created). Null when the path names another project than the
 * open one, or no project file. */
HAUTOBJ AUTOpenEnvironment(int envType, const char* path);
int AUTRegisterApp(void);   /* opens the TK_PROJECT project when none is open */
int AUTUnregisterApp(void);

/* ---- object sets ---------------------------------------------------- */
HAUTSET AUTOpenObjectSet(int mode); /* AUT_SET_WORKING or AUT_SET_PROJECT */
int AUTOSCloseObjectSet(HAUTSET set);
int AUTCloseObjectSet(HAUTSET set);
int AUTSetCurrentObjectSet(HAUTSET set); /* null: no current set */
HAUTSET AUTGetCurrentObjectSet(void);
HAUTOBJ AUTOSEnterObjectSet(HAUTSET set, HAUTOBJ object);
HAUTOBJ AUTOSGetObject(HAUTSET set, int objType, int objId, int unitType, int unitId, int envType,
                       int envId);
HAUTOBJ AUTGetObject(int objType, int objId, int unitType, int unitId, int envType, int envId);
int AUTOSSaveObjectSet(HAUTSET set, int mode);
int AUTOSReloadObjectSet(HAUTSET set, int flags); /* fails when an object of the set is gone */
HAUTSET AUTGetObjectsObjectSet(HAUTOBJ object);

/* ---- identity (0 for an invalid handle) ------------------------------- */
int AUTGetObjectType(HAUTOBJ object);
int AUTGetObjectID(HAUTOBJ object);
int AUTGetUnitType(HAUTOBJ object);
int AUTGetUnitID(HAUTOBJ object);
int AUTGetEnvType(HAUTOBJ object);
int AUTGetEnvID(HAUTOBJ object);
HAUTOBJ AUTGetEnvObject(HAUTOBJ object);
int AUTGetName(HAUTOBJ object, char* buffer, int size);
int AUTSetName(HAUTOBJ object, const char* name); /* names are unique per type under a parent */
int AUTGetTypeName(int type, char* buffer, int size);
int AUTGetPath(HAUTOBJ object, char* buffer, int size); /* names from the root, joined by "/" */

/* ---- attributes ------------------------------------------------------
 * One value per attribute id and object, of the kind its setter gave it.
 * Byte, short and long values read through any of the three integer
 * getters when the value fits. Attribute 4097 is the object's name. */
int AUTGetByteAttribute(HAUTOBJ object, int id, unsigned char* value);
int AUTSetByteAttribute(HAUTOBJ object, int id, unsigned char value);
int AUTGetShortAttribute(HAUTOBJ object, int id, short* value);
int AUTSetShortAttribute(HAUTOBJ object, int id, short value);
int AUTGetLongAttribute(HAUTOBJ object, int id, int* value);
int AUTSetLongAttribute(HAUTOBJ object, int id, int value);
int AUTGetStringAttribute(HAUTOBJ object, int id, char* buffer, int size);
int AUTGetStringAttributeSize(HAUTOBJ object, int id); /* bytes with the NUL, or < 0 */
int AUTSetStringAttribute(HAUTOBJ object, int id, const char* value);
/* Time stamps are 6 bytes: milliseconds of the day (4 bytes, big-endian)
 * and days since 1 January 1984 (2 bytes, big-endian). */
int AUTGetTimestampAttribute(HAUTOBJ object, int id, unsigned char stamp[6]);
int AUTSetTimestampAttribute(HAUTOBJ object, int id, const unsigned char stamp[6]);
/* Reads at most size bytes; returns the bytes read, -1 on any failure. */
int AUTGetLongBinaryAttribute(HAUTOBJ object, int id, void* buffer, int size);
int AUTGetLongBinaryAttributeSize(HAUTOBJ object, int id); /* -1 on failure */
int AUTSetLongBinaryAttribute(HAUTOBJ object, int id, const void* data, int size);
/* Generic setter; type is an AUT_ATTRTYPE_... value. Texts take length =
 * characters + 1, numbers their size, arrays their size in bytes. */
int AUTSetAttr(HAUTOBJ object, int id, int type, int length, const void* value);
int AUTDeleteAttribute(HAUTOBJ object, int id);

int AUTGetUserAttribute(HAUTOBJ object, const char* name, char* buffer, int size);
int AUTGetUserAttributeSize(HAUTOBJ object, const char* name); /* bytes with the NUL, or < 0 */
int AUTSetUserAttribute(HAUTOBJ object, const char* name, const char* value);
int AUTDeleteUserAttribute(HAUTOBJ object, const char* name);

/* ---- links -----------------------------------------------------------
 * kind AUT_LINK_PARENT: the parent; AUT_LINK_ANY: parent, children and
 * objects linked by any kind in either direction; kind > 0: objects
 * linked by that kind in either direction. type 0 takes any type. The
 * array is emptied first. */
int AUTGetLinkedObjects(HAUTOBJ object, int kind, int type, HAUTARRAY array);
int AUTCreateLink(HAUTOBJ from, HAUTOBJ to, int kind);
int AUTDeleteLink(HAUTOBJ from, HAUTOBJ to, int kind);

/* ---- object arrays ---------------------------------------------------- */
HAUTARRAY AUTObjectArrayCreate(void);
int AUTObjectArrayAdd(HAUTARRAY array, HAUTOBJ object);
int AUTObjectArraySize(HAUTARRAY array); /* -1 for an invalid handle */
HAUTOBJ AUTObjectArrayGetAt(HAUTARRAY array, int index);
int AUTObjectArrayRemoveAll(HAUTARRAY array);
int AUTObjectArrayDelete(HAUTARRAY array);

/* ---- filters -----------------------------------------------------------
 * An item compares the text form of an attribute (integers in decimal)
 * with value: op 1 equal, 2 not equal, 3 begins with, 4 equal ignoring
 * case, 5 contains. maxLength > 0 compares only that many leading bytes of
 * both texts. combine 0 ANDs the item with those before it, 1 ORs it.
 * reserved must be 0. A missing attribute matches only op 2. */
HAUTFILTER AUTCreateFilter(void);
int AUTAddFilterTextItem(HAUTFILTER filter, int combine, int attribute, int maxLength,
                         const char* value, int reserved, int op);
int AUTDestroyFilter(HAUTFILTER filter);
/* Search the whole tree below container (every project when null) for
 * objects of type (0 any) that pass the filter (null: all). */
HAUTOBJ AUTFindObject(int type, HAUTOBJ container, HAUTFILTER filter);
int AUTGetObjectArray(int type, HAUTOBJ container, HAUTFILTER filter, int flags, HAUTARRAY array);

/* ---- block data records -------------------------------------------------
 * The reference data of the program's blocks: cross-reference records
 * (AUT_ATTR_XREF_RECORD, 36 bytes; the using block's kind at byte 7, its
 * number at bytes 8-9), call records (AUT_ATTR_CALL_RECORD, 32 bytes) and
 * block header records (AUT_ATTR_BLOCK_HEADER_RECORD, 24 bytes), each the
 * binary attribute of an object of its record type below its data object;
 * the last two carry the block's kind at byte 0 and number at bytes 2-3.
 * Numbers are little-endian. */
/* The record objects of `type` below parent that belong to the block. */
int AUTGetBlockObjectArray(int type, HAUTOBJ parent, int blockKind, int blockNumber, HAUTARRAY array);
/* Deletes every record object below parent that belongs to the block. */
int AUTDelBlockDataRecords(HAUTOBJ parent, int blockKind, int blockNumber);
/* The cross-reference records below object that pass the filter, whose
 * items name the record's fields (AUT_ATTR_XREF_AREA ..; decimal texts).
 * *buffer: *count pointers to 36-byte records in one block, null when none
 * passed; free it with AUTFreeDBRecords. */
int AUTReadDBRecords(HAUTOBJ object, HAUTFILTER filter, void** buffer, int* count);
void AUTFreeDBRecords(void* buffer);
/* The format version of an object type's data. */
int AUTGetVersion(int type);

/* ---- changes ---------------------------------------------------------- */
HAUTOBJ AUTCreateObject(int type, HAUTOBJ parent); /* null parent: a new root */
HAUTOBJ AUTCreateWithName(int type, HAUTOBJ parent, const char* name, int flags);
int AUTDeleteObject(HAUTOBJ object); /* with everything below it */
/* Copies object (with attributes, user attributes, links and everything
 * below it) under target. mode 1 replaces an object of the same type and
 * name there; mode 0 fails with AUT_E_EXISTS. */
HAUTOBJ AUTCopyObject(HAUTOBJ object, HAUTOBJ target, int mode);
int AUTCopyManyObjects(HAUTARRAY objects, HAUTARRAY copies, int* count, HAUTOBJ target);
/* Gives target the contents of source (attributes except the name, user
 * attributes, the objects below); answers target. */
HAUTOBJ AUTSaveObjectAs(HAUTOBJ source, HAUTOBJ target);
int AUTReloadObject(HAUTOBJ object); /* AUT_E_NOTFOUND when it is gone */
int AUTBeginUpdate(HAUTOBJ object);
int AUTEndUpdate(HAUTOBJ object);
/* Drops every change since the matching AUTBeginUpdate and closes the bracket. */
int AUTAbortUpdate(HAUTOBJ object);

/* ---- verbs -------------------------------------------------------------
 * Dispatched to the handlers registered through objbase.h. Without a
 * handler AUTDoVerb answers AUT_E_NOTOOL (the tool did not start) and
 * AUTDoTypeVerb answers 1 (nothing done). */
int AUTDoVerb(HAUTOBJ object, const char* verb, HAUTARRAY objects, const char* parameter,
              int openMode, const char* path, int flags);
int AUTDoTypeVerb(int type, int verb, int type2, int id, int flag, int reserved1, int reserved2);

/* ---- error service -----------------------------------------------------
 * A logged error is formatted from the message table (module, number; see
 * objbase.h), recorded in the active trace buffer and treated by the mode
 * of its class and kind (aut_ids.h). Shown errors go to the error box; with
 * none installed they go to stderr. Without an active trace buffer every
 * error also goes to stderr. Results: the box's answer for shown errors,
 * else 0. */
int AUTSetErrorTitle(const char* title); /* for the next shown error */
int AUTSetErrMode(int group, int kind, int mode); /* previous mode, -1 for bad arguments */
int AUTGetErrMode(int group, int kind);
int AUTLogError(const char* module, int number, int shown, int severity);
int AUTLogError0(const char* module, int number, int shown, int severity);
int AUTLogError1(const char* module, int number, int shown, int severity, const char* text1);
int AUTLogError2(const char* module, int number, int shown, int severity, const char* text1,
                 const char* text2);
int AUTLogErrorNumber(int code, int severity); /* a result code with its own text */
/* Shows the held-back entries of the entry's trace buffer (null: the active
 * buffer). 0 when some were shown, -1 when none were held. */
int AUTFlushDelayedError(HAUTENTRY entry, int flags);

/* ---- trace buffers ---------------------------------------------------- */
HAUTTRACE AUTCreateTraceBuffer(int capacity, int flags); /* capacity <= 0: unbounded */
int AUTDeleteTraceBuffer(HAUTTRACE buffer);
int AUTResetTraceBuffer(HAUTTRACE buffer);
int AUTSetActiveTraceBuffer(HAUTTRACE buffer); /* null: none */
HAUTTRACE AUTGetActiveTraceBuffer(void);
int AUTGetNumberOfTraceEntries(HAUTTRACE buffer); /* -1 for an invalid handle */
HAUTENTRY AUTGetTraceEntry(HAUTTRACE buffer, int index); /* a copy; release it */
HAUTENTRY AUTGetLastTraceEntry(HAUTTRACE buffer);
int AUTReleaseTraceEntry(HAUTENTRY entry);
/* Entry getters; a null entry reads the last entry of the active buffer. */
int AUTGetTraceErrGroup(HAUTENTRY entry); /* 1 error, 0 warning or note */
int AUTGetTraceText(HAUTENTRY entry, char* buffer, int size);
int AUTGetTraceHelpFile(HAUTENTRY entry, char* buffer, int size);
int AUTGetTraceHelpID(HAUTENTRY entry);
int AUTGetTraceErrorID(HAUTENTRY entry);
int AUTGetTraceServiceNumber(HAUTENTRY entry);

/* ---- notifications -----------------------------------------------------
 * A window registers for changes of objects of a type in an environment;
 * changes (of this and other processes) reach the window through the
 * notification sink of objbase.h with the kind and a notification handle
 * that is valid during the delivery. Changes of other processes arrive
 * when AUTPollNotifications is called. */
int AUTRegisterNotify(int type, HAUTOBJ environment, int code, AUTWND window);
int AUTUnRegisterNotify(int type, HAUTOBJ environment, int code, AUTWND window);
int AUTGetNotifyObject(HAUTNOTIFY notify, int* objType, int* objId, int* unitType, int* unitId,
                       int* envType, int* envId);
int AUTPollNotifications(void); /* number of notifications delivered */
/* A descriptor that becomes readable when the open project may have changed
 * (any process's commit): a program with an event loop waits for it and then
 * calls AUTPollNotifications, instead of polling; -1 when there is none. */
int AUTGetNotifyWaitHandle(void);

#ifdef __cplusplus
}
#endif
