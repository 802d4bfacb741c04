// The data a control hands out of itself (its picture, its text): the
// data-object interface with its format and medium records, the media a
// control fills (movable memory blocks, a metafile picture, a recorded
// metafile as an enhanced metafile handle), the enumerator over offered
// formats and the holder of data advise sinks.
//
// These live in tk::control: the condition model keeps its own records of
// the same shape for its clipboard data, and both may meet in one file.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/data_formats.h"
#include "platform/draw/targets.h"
#include "platform/ui/ole_control.h"

namespace tk::control {

using HGLOBAL = void*;
// A recorded drawing handed over as a handle: an enhanced metafile, or the
// same recording as a Windows metafile inside a metafile picture.
struct MetaFileBlock;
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
inline constexpr HRESULT DV_E_TYMED = hr_(0x80040069);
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

// Metafile handles. MakeEnhMetaFile answers null when the memory is not
// there; a Windows metafile made from an enhanced one is the same recording
// (the drawing layer keeps one kind of metafile).
HENHMETAFILE MakeEnhMetaFile(CMetaFile recording);
HMETAFILE WinMetaFileFromEnh(HENHMETAFILE source);
const CMetaFile* MetaFileOf(MetaFileBlock* handle);
void DeleteEnhMetaFile(HENHMETAFILE handle);
inline void DeleteMetaFile(HMETAFILE handle) { DeleteEnhMetaFile(handle); }

// Frees the medium's data (a metafile picture with its metafile), or
// releases pUnkForRelease when it is set; the medium is empty afterwards.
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

// An enumerator over its own copy of `formats`.
HRESULT CreateFormatEnumerator(const std::vector<FORMATETC>& formats, IEnumFORMATETC** out);

// The data advise sinks of a data object, in the order advised; the
// connection numbers start at 1 and are never reused.
class CDataAdviseHolder {
 public:
  HRESULT Advise(const FORMATETC* format, DWORD advf, IAdviseSink* sink, DWORD* connection);
  HRESULT Unadvise(DWORD connection);  // OLE_E_NOCONNECTION for an unknown one
  HRESULT EnumAdvise(IEnumSTATDATA** out) const;
  // Tells every sink that the data changed (no data are sent along).
  void SendOnDataChange();
  std::size_t Count() const { return entries_.size(); }

 private:
  struct Entry {
    FORMATETC format;
    DWORD advf;
    tk::com::ComPtr<IAdviseSink> sink;
    DWORD connection;
  };
  std::vector<Entry> entries_;
  DWORD next_ = 1;
};

inline constexpr HRESULT OLE_E_NOCONNECTION = hr_(0x80040004);

}  // namespace tk::control
