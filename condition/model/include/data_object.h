// The data-object interface through which the condition server hands out
// clipboard and drag data: FORMATETC, STGMEDIUM, IDataObject, and the
// movable memory blocks (HGLOBAL) its media hold. Putting the data on the
// desktop's clipboard is the controls' business.
#pragma once

#include <cstddef>

#include "platform/base/types.h"
#include "platform/com/data_formats.h"
#include "platform/com/unknown.h"

using HGLOBAL = void*;

struct DVTARGETDEVICE;
struct IAdviseSink;
struct IEnumSTATDATA;

struct FORMATETC {
  CLIPFORMAT cfFormat;
  DVTARGETDEVICE* ptd;
  DWORD dwAspect;
  LONG lindex;
  DWORD tymed;
};

enum : DWORD {
  TYMED_NULL = 0,
  TYMED_HGLOBAL = 1,
  TYMED_FILE = 2,
  TYMED_ISTREAM = 4,
  TYMED_ISTORAGE = 8,
  TYMED_GDI = 16,
  TYMED_MFPICT = 32,
  TYMED_ENHMF = 64,
};

inline constexpr DWORD DATADIR_GET = 1;
inline constexpr DWORD DATADIR_SET = 2;

inline constexpr HRESULT DV_E_LINDEX = hr_(0x80040068);
inline constexpr HRESULT DV_E_TYMED = hr_(0x80040069);
inline constexpr HRESULT DV_E_DVASPECT = hr_(0x8004006B);
inline constexpr HRESULT DATA_S_SAMEFORMATETC = 0x00040130;
inline constexpr HRESULT STG_E_MEDIUMFULL = hr_(0x80030070);

struct STGMEDIUM {
  DWORD tymed;
  union {
    HGLOBAL hGlobal;
    void* handle;  // GDI, metafile picture, enhanced metafile
  };
  IUnknown* pUnkForRelease;
};

// Frees the medium's data, or releases pUnkForRelease when it is set (the
// data then belong to that object).
void ReleaseStgMedium(STGMEDIUM* medium);

// Movable memory blocks. The flags are accepted for compatibility; a block
// is always zero-filled.
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GMEM_DDESHARE = 0x2000;
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
void* GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
std::size_t GlobalSize(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);  // null on success

struct IEnumFORMATETC : IUnknown {
  TK_COM_INTERFACE(IEnumFORMATETC, IUnknown, "{00000103-0000-0000-C000-000000000046}")
  virtual HRESULT Next(ULONG celt, FORMATETC* rgelt, ULONG* pceltFetched) = 0;
  virtual HRESULT Skip(ULONG celt) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumFORMATETC** ppenum) = 0;
};

struct IDataObject : IUnknown {
  TK_COM_INTERFACE(IDataObject, IUnknown, "{0000010E-0000-0000-C000-000000000046}")
  virtual HRESULT GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) = 0;
  virtual HRESULT GetDataHere(FORMATETC* pformatetc, STGMEDIUM* pmedium) = 0;
  virtual HRESULT QueryGetData(FORMATETC* pformatetc) = 0;
  virtual HRESULT GetCanonicalFormatEtc(FORMATETC* pformatectIn, FORMATETC* pformatetcOut) = 0;
  virtual HRESULT SetData(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) = 0;
  virtual HRESULT EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) = 0;
  virtual HRESULT DAdvise(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink, DWORD* pdwConnection) = 0;
  virtual HRESULT DUnadvise(DWORD dwConnection) = 0;
  virtual HRESULT EnumDAdvise(IEnumSTATDATA** ppenumAdvise) = 0;
};
