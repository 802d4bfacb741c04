// Windows-style base types, result codes and helper macros used throughout
// the system. Sizes match the 32-bit layouts that stored and exchanged
// records rely on: LONG and DWORD are 32 bits wide on every platform.
#pragma once

#include <cstddef>
#include <cstdint>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using QWORD = std::uint64_t;
using CHAR = char;
using WCHAR = char16_t;
using OLECHAR = char16_t;
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using PLONG = LONG*;
using UINT_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using COLORREF = DWORD;
using HRESULT = std::int32_t;
using SCODE = std::int32_t;
using LCID = DWORD;
using VARIANT_BOOL = std::int16_t;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// ---- HRESULT ------------------------------------------------------------

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
constexpr int HRESULT_CODE(HRESULT hr) { return hr & 0xFFFF; }
constexpr int HRESULT_FACILITY(HRESULT hr) { return (hr >> 16) & 0x1FFF; }
constexpr int HRESULT_SEVERITY(HRESULT hr) { return (hr >> 31) & 1; }
constexpr HRESULT MAKE_HRESULT(unsigned sev, unsigned fac, unsigned code) {
  return static_cast<HRESULT>((static_cast<std::uint32_t>(sev) << 31) |
                              (static_cast<std::uint32_t>(fac) << 16) |
                              static_cast<std::uint32_t>(code));
}

constexpr unsigned FACILITY_NULL = 0;
constexpr unsigned FACILITY_RPC = 1;
constexpr unsigned FACILITY_DISPATCH = 2;
constexpr unsigned FACILITY_STORAGE = 3;
constexpr unsigned FACILITY_ITF = 4;
constexpr unsigned FACILITY_WIN32 = 7;
constexpr unsigned FACILITY_WINDOWS = 8;
constexpr unsigned FACILITY_CONTROL = 10;

constexpr HRESULT HRESULT_FROM_WIN32(long code) {
  return code <= 0 ? static_cast<HRESULT>(code)
                   : MAKE_HRESULT(1, FACILITY_WIN32, static_cast<unsigned>(code) & 0xFFFF);
}

constexpr HRESULT hr_(std::uint32_t v) { return static_cast<HRESULT>(v); }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_UNEXPECTED = hr_(0x8000FFFF);
constexpr HRESULT E_NOTIMPL = hr_(0x80004001);
constexpr HRESULT E_OUTOFMEMORY = hr_(0x8007000E);
constexpr HRESULT E_INVALIDARG = hr_(0x80070057);
constexpr HRESULT E_NOINTERFACE = hr_(0x80004002);
constexpr HRESULT E_POINTER = hr_(0x80004003);
constexpr HRESULT E_HANDLE = hr_(0x80070006);
constexpr HRESULT E_ABORT = hr_(0x80004004);
constexpr HRESULT E_FAIL = hr_(0x80004005);
constexpr HRESULT E_ACCESSDENIED = hr_(0x80070005);
constexpr HRESULT E_PENDING = hr_(0x8000000A);

constexpr HRESULT CLASS_E_NOAGGREGATION = hr_(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = hr_(0x80040111);
constexpr HRESULT REGDB_E_CLASSNOTREG = hr_(0x80040154);
constexpr HRESULT REGDB_E_READREGDB = hr_(0x80040150);
constexpr HRESULT REGDB_E_WRITEREGDB = hr_(0x80040151);
constexpr HRESULT REGDB_E_KEYMISSING = hr_(0x80040152);
constexpr HRESULT CO_E_CLASSSTRING = hr_(0x800401F3);
constexpr HRESULT CO_E_DLLNOTFOUND = hr_(0x800401F8);
constexpr HRESULT CO_E_ERRORINDLL = hr_(0x800401F9);
constexpr HRESULT CO_E_NOTINITIALIZED = hr_(0x800401F0);
constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = hr_(0x80080005);
constexpr HRESULT OLE_E_NOCONNECTION = hr_(0x80040004);
constexpr HRESULT CONNECT_E_NOCONNECTION = hr_(0x80040200);
constexpr HRESULT CONNECT_E_ADVISELIMIT = hr_(0x80040201);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = hr_(0x80040202);
constexpr HRESULT CONNECT_E_OVERRIDDEN = hr_(0x80040203);
constexpr HRESULT SELFREG_E_CLASS = hr_(0x80040201);

constexpr HRESULT DISP_E_UNKNOWNINTERFACE = hr_(0x80020001);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = hr_(0x80020003);
constexpr HRESULT DISP_E_PARAMNOTFOUND = hr_(0x80020004);
constexpr HRESULT DISP_E_TYPEMISMATCH = hr_(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = hr_(0x80020006);
constexpr HRESULT DISP_E_NONAMEDARGS = hr_(0x80020007);
constexpr HRESULT DISP_E_BADVARTYPE = hr_(0x80020008);
constexpr HRESULT DISP_E_EXCEPTION = hr_(0x80020009);
constexpr HRESULT DISP_E_OVERFLOW = hr_(0x8002000A);
constexpr HRESULT DISP_E_BADINDEX = hr_(0x8002000B);
constexpr HRESULT DISP_E_UNKNOWNLCID = hr_(0x8002000C);
constexpr HRESULT DISP_E_ARRAYISLOCKED = hr_(0x8002000D);
constexpr HRESULT DISP_E_BADPARAMCOUNT = hr_(0x8002000E);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = hr_(0x8002000F);
constexpr HRESULT DISP_E_NOTACOLLECTION = hr_(0x80020011);
constexpr HRESULT DISP_E_DIVBYZERO = hr_(0x80020012);
constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = hr_(0x8002802B);

// ---- Win32 error codes ----------------------------------------------------

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_INVALID_FUNCTION = 1;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_PATH_NOT_FOUND = 3;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr LONG ERROR_BAD_FORMAT = 11;
constexpr LONG ERROR_INVALID_DATA = 13;
constexpr LONG ERROR_OUTOFMEMORY = 14;
constexpr LONG ERROR_WRITE_FAULT = 29;
constexpr LONG ERROR_READ_FAULT = 30;
constexpr LONG ERROR_NOT_SUPPORTED = 50;
constexpr LONG ERROR_FILE_EXISTS = 80;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_CALL_NOT_IMPLEMENTED = 120;
constexpr LONG ERROR_INSUFFICIENT_BUFFER = 122;
constexpr LONG ERROR_INVALID_NAME = 123;
constexpr LONG ERROR_MOD_NOT_FOUND = 126;
constexpr LONG ERROR_PROC_NOT_FOUND = 127;
constexpr LONG ERROR_ALREADY_EXISTS = 183;
constexpr LONG ERROR_ENVVAR_NOT_FOUND = 203;
constexpr LONG ERROR_FILENAME_EXCED_RANGE = 206;
constexpr LONG ERROR_FILE_TOO_LARGE = 223;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_CANTOPEN = 1011;
constexpr LONG ERROR_CANTREAD = 1012;
constexpr LONG ERROR_CANTWRITE = 1013;
constexpr LONG ERROR_REGISTRY_RECOVERED = 1014;
constexpr LONG ERROR_REGISTRY_CORRUPT = 1015;
constexpr LONG ERROR_REGISTRY_IO_FAILED = 1016;
constexpr LONG ERROR_NOT_REGISTRY_FILE = 1017;
constexpr LONG ERROR_KEY_DELETED = 1018;
constexpr LONG ERROR_KEY_HAS_CHILDREN = 1020;
constexpr LONG ERROR_BADKEY = 1010;
constexpr LONG ERROR_PRIVILEGE_NOT_HELD = 1314;

// ---- colours --------------------------------------------------------------

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
         (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

// ---- word helpers ---------------------------------------------------------

constexpr WORD LOWORD(DWORD_PTR v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(DWORD_PTR v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(DWORD_PTR v) { return static_cast<BYTE>(v & 0xFF); }
constexpr BYTE HIBYTE(DWORD_PTR v) { return static_cast<BYTE>((v >> 8) & 0xFF); }
constexpr DWORD MAKELONG(WORD lo, WORD hi) {
  return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16);
}
constexpr WORD MAKEWORD(BYTE lo, BYTE hi) {
  return static_cast<WORD>(lo | (static_cast<WORD>(hi) << 8));
}

// ---- plain geometry records (the C++ wrappers are in geometry.h) ----------

struct POINT {
  LONG x = 0;
  LONG y = 0;
};
struct SIZE {
  LONG cx = 0;
  LONG cy = 0;
};
struct RECT {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
};
using LPPOINT = POINT*;
using LPSIZE = SIZE*;
using LPRECT = RECT*;
using LPCRECT = const RECT*;

// Window placement record: 44 bytes, stored as is in the registry.
struct WINDOWPLACEMENT {
  UINT length = sizeof(WINDOWPLACEMENT);
  UINT flags = 0;
  UINT showCmd = 0;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
};
static_assert(sizeof(WINDOWPLACEMENT) == 44);

constexpr UINT SW_HIDE = 0;
constexpr UINT SW_SHOWNORMAL = 1;
constexpr UINT SW_SHOWMINIMIZED = 2;
constexpr UINT SW_SHOWMAXIMIZED = 3;
constexpr UINT SW_SHOW = 5;
constexpr UINT SW_MINIMIZE = 6;
constexpr UINT SW_RESTORE = 9;

struct FILETIME {
  DWORD dwLowDateTime = 0;
  DWORD dwHighDateTime = 0;
};
using PFILETIME = FILETIME*;
