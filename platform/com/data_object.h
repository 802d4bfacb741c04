// Data transfer between objects: the data-object interface with its format
// and medium records, the movable memory blocks and metafile handles a
// medium holds, the enumerator over offered formats and the sink of data
// changes. One declaration for every module: a medium filled in one module
// (a control's picture, the condition server's clipboard data) is read and
// freed in another.
#pragma once

#include <cstddef>
#include <string>

#include "platform/base/types.h"
#include "platform/com/data_formats.h"
#include "platform/com/unknown.h"

struct DVTARGETDEVICE;  // the target device record of the hosting contract

using HGLOBAL = void*;

// A recorded drawing handed over as a handle: an enhanced metafile, or the
// same recording as a Windows metafile inside a metafile picture. The module
// that records makes the block; whoever holds the handle frees it with
// DeleteEnhMetaFile, which reaches the maker's destructor.
struct MetaFileBlock {
  virtual ~MetaFileBlock() = default;
};
using HENHMETAFILE = MetaFileBlock*;
using HMETAFILE = MetaFileBlock*;

struct FORMATETC {
  CLIPFORMAT cfFormat = 0;
  DVTARGETDEVICE* ptd = nullptr;
  DWORD dwAspect = DVASPECT_CONTENT;
  LONG lindex = -1;
  DWORD tymed = 0;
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
inline constexpr LONG MM_ANISOTROPIC_PICTURE = 8;  // the mapping mode of a metafile picture

struct STGMEDIUM {
  DWORD tymed = TYMED_NULL;
  union {
    HGLOBAL hGlobal = nullptr;
    HENHMETAFILE hEnhMetaFile;
  };
  IUnknown* pUnkForRelease = nullptr;
};

// The block of a CF_METAFILEPICT medium.
struct METAFILEPICT {
  LONG mm;
  LONG xExt;
  LONG yExt;
  HMETAFILE hMF;
};

// Movable memory blocks; a block is zero-filled. The flags are the usual
// GMEM_ ones and change nothing here. GlobalAlloc answers null when the
// memory is not there.
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GMEM_DDESHARE = 0x2000;
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
void* GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
std::size_t GlobalSize(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);  // null on success

void DeleteEnhMetaFile(HENHMETAFILE handle);
inline void DeleteMetaFile(HMETAFILE handle) { DeleteEnhMetaFile(handle); }

// Frees the medium's data (a metafile picture with its metafile), or
// releases pUnkForRelease when it is set (the data then belong to that
// object); the medium is empty afterwards.
void ReleaseStgMedium(STGMEDIUM* medium);

struct IEnumFORMATETC : IUnknown {
  TK_COM_INTERFACE(IEnumFORMATETC, IUnknown, "{00000103-0000-0000-C000-000000000046}")
  virtual HRESULT Next(ULONG celt, FORMATETC* rgelt, ULONG* pceltFetched) = 0;
  virtual HRESULT Skip(ULONG celt) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumFORMATETC** ppenum) = 0;
};

// The sink of view and data changes.
struct IAdviseSink : IUnknown {
  TK_COM_INTERFACE(IAdviseSink, IUnknown, "{0000010F-0000-0000-C000-000000000046}")
  virtual void OnDataChange(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual void OnViewChange(DWORD aspect, LONG index) = 0;
  virtual void OnRename(void* moniker) = 0;
  virtual void OnSave() = 0;
  virtual void OnClose() = 0;
};

// One data advise connection.
struct STATDATA {
  FORMATETC formatetc;
  DWORD advf;
  IAdviseSink* pAdvSink;
  DWORD dwConnection;
};

struct IEnumSTATDATA : IUnknown {
  TK_COM_INTERFACE(IEnumSTATDATA, IUnknown, "{00000105-0000-0000-C000-000000000046}")
  // Each STATDATA's pAdvSink is AddRef'd for the caller.
  virtual HRESULT Next(ULONG celt, STATDATA* rgelt, ULONG* pceltFetched) = 0;
  virtual HRESULT Skip(ULONG celt) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumSTATDATA** ppenum) = 0;
};

struct IDataObject : IUnknown {
  TK_COM_INTERFACE(IDataObject, IUnknown, "{0000010E-0000-0000-C000-000000000046}")
  virtual HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual HRESULT QueryGetData(FORMATETC* format) = 0;
  virtual HRESULT GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) = 0;
  virtual HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
  virtual HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) = 0;
  virtual HRESULT DAdvise(FORMATETC* format, DWORD advf, IAdviseSink* sink, DWORD* connection) = 0;
  virtual HRESULT DUnadvise(DWORD connection) = 0;
  virtual HRESULT EnumDAdvise(IEnumSTATDATA** out) = 0;
};

// The bytes of `format` that `data` holds in global memory (content
// aspect); E_UNEXPECTED for a medium of another kind, a block that cannot
// be locked or one larger than `limit`, else the data object's failure.
HRESULT ReadGlobalData(IDataObject* data, CLIPFORMAT format, std::string& bytes, std::size_t limit);
