/* The message server: alarm message classes of an object (an instance data
 * block). A class is a project object of type MSS_TYPE_CLASS below the
 * object, named by the class name, with its message type, a message number
 * unique in the project, the message texts and the message data as
 * attributes, so that a block's classes live and travel with the project.
 *
 * Results: 0 or more on success, a negative AUT_E_... code on failure. No
 * function throws; every record and text is checked before it is used. */
#pragma once

#include <stdint.h>

#include "host/objbase/aut.h"

#ifdef __cplusplus
extern "C" {
#endif

#define MSS_TYPE_CLASS 1458177    /* 0x163F01: one message class */
#define MSS_ATTR_TYPE 7501        /* string: message type ("alarm_s") */
#define MSS_ATTR_NUMBER 7502      /* long: message number */
#define MSS_ATTR_STATE 7503       /* long */
#define MSS_ATTR_BRANCHES 7504    /* long: parallel branches plus one */
#define MSS_ATTR_MODE1 7505       /* long */
#define MSS_ATTR_MODE2 7506       /* long */
#define MSS_ATTR_ACKNOWLEDGE 7507 /* long: acknowledgeable message */
#define MSS_ATTR_NO_SWITCH 7508   /* long */
#define MSS_ATTR_TEXT 7509        /* string: message text */
#define MSS_ATTR_SECOND 7510      /* string: second text */

#define MSS_MAX_CLASS 64 /* bytes of a class name or message type */
#define MSS_MAX_TEXT 511 /* bytes of a message text */

#define MSS_DATA_KIND 7517       /* the message data record */
#define MSS_DATA_KIND_FLAGS 7518 /* the same record, read for its flags */
#define MSS_TEXTS_KIND 6

/* The message database form of a block: 1, the classes keep message data
 * records (MSS_GetData, MSS_SetData). */
#define MSS_FORM_DATA 1

typedef struct MSS_DATA {
  int32_t kind;   /* MSS_DATA_KIND or MSS_DATA_KIND_FLAGS */
  int32_t size;   /* sizeof(MSS_DATA) */
  HAUTOBJ object; /* the object that owns the class */
  int32_t one;    /* 1 */
  int32_t state;
  int32_t branches;
  int32_t mode1;
  int32_t mode2;
  int32_t acknowledge;
  char class_name[MSS_MAX_CLASS + 1];
  /* read: the stored text; write: the new text, or empty to keep it */
  char text[MSS_MAX_TEXT + 1];
} MSS_DATA;

typedef struct MSS_TEXTS {
  int32_t size; /* sizeof(MSS_TEXTS) */
  int32_t kind; /* MSS_TEXTS_KIND */
  int32_t no_switch;
  int32_t branches;
  char text[MSS_MAX_TEXT + 1];
  char second[MSS_MAX_TEXT + 1];
} MSS_TEXTS;

/* The message database form of the block's classes. */
int MSS_GetDataBase(HAUTOBJ block, int* form);
/* Reads the data record of the class record->class_name of record->object. */
int MSS_GetData(MSS_DATA* record);
/* Writes it back; the class must exist. */
int MSS_SetData(const MSS_DATA* record);

/* Creates a class; AUT_E_EXISTS when the object has one of that name.
 * flags and reserved must be 0. */
int msgserver_CreateMessage(int flags, HAUTOBJ object, const char* class_name, const char* type,
                            int reserved);
/* Removes a class of that message type; AUT_E_NOTFOUND when there is none. */
int msgserver_DeleteMessage(HAUTOBJ object, const char* class_name, const char* type);
int msgserver_GetTexts(HAUTOBJ object, const char* class_name, MSS_TEXTS* texts);
int msgserver_SetTexts(HAUTOBJ object, const char* class_name, const MSS_TEXTS* texts);
/* 0 and the class's message number; AUT_E_NOTFOUND when the object has no
 * such class. */
int msgserver_GetMessageNumber(HAUTOBJ object, const char* class_name, int* number);

#ifdef __cplusplus
}
#endif
