// What a control adds to the data transfer of platform/com for the data it
// hands out of itself (its picture, its text): metafile handles made from
// its recordings, the enumerator over offered formats and the holder of
// data advise sinks.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/data_object.h"
#include "platform/draw/targets.h"
#include "platform/ui/ole_control.h"

namespace tk::control {

// Metafile handles. MakeEnhMetaFile answers null when the memory is not
// there; a Windows metafile made from an enhanced one is the same recording
// (the drawing layer keeps one kind of metafile).
HENHMETAFILE MakeEnhMetaFile(CMetaFile recording);
HMETAFILE WinMetaFileFromEnh(HENHMETAFILE source);
const CMetaFile* MetaFileOf(MetaFileBlock* handle);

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

}  // namespace tk::control
