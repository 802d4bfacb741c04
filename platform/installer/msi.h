// The installer's calling contract as custom actions see it: handles to the
// running installation, its package database, views and records; properties,
// component and feature states, conditions and the message stream. Texts are
// UTF-8; sizes of text buffers count bytes of it.
//
// Behaviour in detail:
// - Handles are numbers of a process-wide table; 0 is no handle. Every handle
//   a call hands out is closed by its receiver (MsiCloseHandle); a closed or
//   unknown handle is ERROR_INVALID_HANDLE.
// - Text out (MsiGetProperty, MsiRecordGetString): *pcch holds the buffer size
//   in; on success it is set to the length without the terminator. A buffer
//   too small (or null) gets as much as fits with a terminator and the call
//   answers ERROR_MORE_DATA (success for a null buffer) with *pcch the length
//   needed without the terminator.
// - An undefined property reads as "" (success). Setting "" removes it.
// - Views run the package's SQL dialect; "?" marks a parameter that
//   MsiViewExecute takes from the fields 1, 2, ... of its record. The package
//   is opened for reading: custom actions change no table.
// - MsiViewFetch answers ERROR_NO_MORE_ITEMS after the last row. Stream
//   columns are read into the record whole; MsiRecordReadStream with a null
//   buffer answers the remaining size.
// - MsiProcessMessage hands the message's text to the session's sink: field 0
//   is the template in which "[n]" is replaced by field n and "[NAME]" by the
//   property NAME; other characters, braces included, stay as they are.
#pragma once

#include <cstdint>

#include "platform/base/types.h"

using MSIHANDLE = std::uint32_t;

// Install and action states of components and features.
using INSTALLSTATE = int;
constexpr INSTALLSTATE INSTALLSTATE_NOTUSED = -7;
constexpr INSTALLSTATE INSTALLSTATE_BADCONFIG = -6;
constexpr INSTALLSTATE INSTALLSTATE_INCOMPLETE = -5;
constexpr INSTALLSTATE INSTALLSTATE_SOURCEABSENT = -4;
constexpr INSTALLSTATE INSTALLSTATE_MOREDATA = -3;
constexpr INSTALLSTATE INSTALLSTATE_INVALIDARG = -2;
constexpr INSTALLSTATE INSTALLSTATE_UNKNOWN = -1;
constexpr INSTALLSTATE INSTALLSTATE_BROKEN = 0;
constexpr INSTALLSTATE INSTALLSTATE_ADVERTISED = 1;
constexpr INSTALLSTATE INSTALLSTATE_REMOVED = 1;
constexpr INSTALLSTATE INSTALLSTATE_ABSENT = 2;
constexpr INSTALLSTATE INSTALLSTATE_LOCAL = 3;
constexpr INSTALLSTATE INSTALLSTATE_SOURCE = 4;
constexpr INSTALLSTATE INSTALLSTATE_DEFAULT = 5;

// Message kinds of MsiProcessMessage.
using INSTALLMESSAGE = int;
constexpr INSTALLMESSAGE INSTALLMESSAGE_FATALEXIT = 0x00000000;
constexpr INSTALLMESSAGE INSTALLMESSAGE_ERROR = 0x01000000;
constexpr INSTALLMESSAGE INSTALLMESSAGE_WARNING = 0x02000000;
constexpr INSTALLMESSAGE INSTALLMESSAGE_USER = 0x03000000;
constexpr INSTALLMESSAGE INSTALLMESSAGE_INFO = 0x04000000;
constexpr INSTALLMESSAGE INSTALLMESSAGE_ACTIONSTART = 0x08000000;
constexpr INSTALLMESSAGE INSTALLMESSAGE_ACTIONDATA = 0x09000000;

// Results of MsiEvaluateCondition.
using MSICONDITION = int;
constexpr MSICONDITION MSICONDITION_FALSE = 0;
constexpr MSICONDITION MSICONDITION_TRUE = 1;
constexpr MSICONDITION MSICONDITION_NONE = 2;
constexpr MSICONDITION MSICONDITION_ERROR = 3;

// Result codes of the installer not in types.h.
constexpr UINT ERROR_INSTALL_FAILURE = 1603;
constexpr UINT ERROR_UNKNOWN_COMPONENT = 1607;
constexpr UINT ERROR_UNKNOWN_FEATURE = 1606;
constexpr UINT ERROR_BAD_QUERY_SYNTAX = 1615;
constexpr UINT ERROR_FUNCTION_FAILED = 1627;
constexpr UINT ERROR_DATATYPE_MISMATCH = 1629;
constexpr UINT ERROR_INVALID_HANDLE_STATE = 1609;
constexpr UINT ERROR_INVALID_DATATYPE = 1804;
constexpr UINT ERROR_DIRECTORY = 267;

extern "C" {
UINT MsiCloseHandle(MSIHANDLE hAny);

UINT MsiGetProperty(MSIHANDLE hInstall, LPCSTR szName, LPSTR szValueBuf, DWORD* pcchValueBuf);
UINT MsiSetProperty(MSIHANDLE hInstall, LPCSTR szName, LPCSTR szValue);
UINT MsiGetComponentState(MSIHANDLE hInstall, LPCSTR szComponent, INSTALLSTATE* piInstalled,
                          INSTALLSTATE* piAction);
UINT MsiGetFeatureState(MSIHANDLE hInstall, LPCSTR szFeature, INSTALLSTATE* piInstalled,
                        INSTALLSTATE* piAction);
// Sets the requested (action) state of a feature.
UINT MsiSetFeatureState(MSIHANDLE hInstall, LPCSTR szFeature, INSTALLSTATE iState);
// The folder of a directory of the Directory table (ending in a backslash);
// ERROR_DIRECTORY for a name the table does not have. Setting it changes the
// directory's property; a backslash is appended when missing.
UINT MsiGetTargetPath(MSIHANDLE hInstall, LPCSTR szFolder, LPSTR szPathBuf, DWORD* pcchPathBuf);
UINT MsiSetTargetPath(MSIHANDLE hInstall, LPCSTR szFolder, LPCSTR szFolderPath);
MSICONDITION MsiEvaluateCondition(MSIHANDLE hInstall, LPCSTR szCondition);
int MsiProcessMessage(MSIHANDLE hInstall, INSTALLMESSAGE eMessageType, MSIHANDLE hRecord);
MSIHANDLE MsiGetActiveDatabase(MSIHANDLE hInstall);

UINT MsiDatabaseOpenView(MSIHANDLE hDatabase, LPCSTR szQuery, MSIHANDLE* phView);
UINT MsiViewExecute(MSIHANDLE hView, MSIHANDLE hRecord);
UINT MsiViewFetch(MSIHANDLE hView, MSIHANDLE* phRecord);
UINT MsiViewClose(MSIHANDLE hView);

MSIHANDLE MsiCreateRecord(UINT cParams);
UINT MsiRecordGetFieldCount(MSIHANDLE hRecord);
BOOL MsiRecordIsNull(MSIHANDLE hRecord, UINT iField);
UINT MsiRecordSetString(MSIHANDLE hRecord, UINT iField, LPCSTR szValue);
UINT MsiRecordSetInteger(MSIHANDLE hRecord, UINT iField, int iValue);
UINT MsiRecordGetString(MSIHANDLE hRecord, UINT iField, LPSTR szValueBuf, DWORD* pcchValueBuf);
int MsiRecordGetInteger(MSIHANDLE hRecord, UINT iField);  // MSI_NULL_INTEGER when no number
UINT MsiRecordReadStream(MSIHANDLE hRecord, UINT iField, char* szDataBuf, DWORD* pcbDataBuf);
}

constexpr int MSI_NULL_INTEGER = static_cast<int>(0x80000000u);
