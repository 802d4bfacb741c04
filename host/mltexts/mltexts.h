/* The multilingual text service: a text object (a text library) holds
 * entries under numbers. A text object is a project object of type
 * MLT_TYPE_TEXT below its parent; each entry is an object of type
 * MLT_TYPE_ENTRY below it with its number (MLT_ATTR_KEY), its text and the
 * language it was last written in.
 *
 * Results: 0 or more on success, a negative AUT_E_... code or
 * MLT_E_NO_ENTRY on failure. No function throws; every argument is checked
 * before it is used. */
#pragma once

#include "host/objbase/aut.h"

#ifdef __cplusplus
extern "C" {
#endif

#define MLT_TYPE_TEXT 1458182  /* 0x163F06: text object */
#define MLT_TYPE_ENTRY 1458183 /* 0x163F07: one entry */
#define MLT_ATTR_TOUCH 7001    /* long: changed when the texts change */
#define MLT_ATTR_KEY 7121      /* long: the entry's number */
#define MLT_ATTR_TEXT 7122     /* string: the entry's text */
#define MLT_ATTR_LANGUAGE 7123 /* long: entry: language of its text; environment: project language */
#define MLT_DEFAULT_LANGUAGE 1
#define MLT_MAX_NAME 64    /* bytes of a text object's name */
#define MLT_MAX_ENTRY 1024 /* bytes of an entry's text */
#define MLT_E_NO_ENTRY (-6006)

/* A text object below parent; null when the name is bad or taken. */
HAUTOBJ MLT_CreateText(HAUTOBJ parent, const char* name);
int MLT_DeleteText(HAUTOBJ text);
/* Looks for the text object of that name anywhere below container: 0 and
 * the object, 1 when there is none. */
int MLT_FindText(HAUTOBJ container, const char* name, HAUTOBJ* text);
/* The project language kept at the environment object (MLT_DEFAULT_LANGUAGE
 * when none is set). */
int MLT_GetLanguage(HAUTOBJ environment, int* language);
/* Adds an entry; AUT_E_EXISTS when the number is taken. */
int MLT_AddEntry(HAUTOBJ text, int number, const char* entry);
/* Rewrites an entry; MLT_E_NO_ENTRY when the number has none. flags: 1. */
int MLT_WriteEntry(HAUTOBJ text, int flags, int language, int number, const char* entry);
/* Removes an entry; MLT_E_NO_ENTRY when there is none. flags: 1. */
int MLT_RemoveEntry(HAUTOBJ text, int flags, int number);
/* The entries in ascending number order. */
int MLT_GetEntries(HAUTOBJ text, HAUTARRAY entries);
/* An entry's number and text. */
int MLT_GetEntry(HAUTOBJ entry, int* number, char* buffer, int size);

#ifdef __cplusplus
}
#endif
