/*
 * Wraps metafile recordings in handles, enumerates offered formats and keeps the advise sinks of a
 * data object. Both enumerators work on their own copies, each with a traits struct that says how
 * an item is handed out and given back. Allocation failures in the enumerators and in Advise
 * become E_OUTOFMEMORY instead of leaving as exceptions.
 */
#include "platform/control/data_object.h"

#include <cstring>
#include <memory>
#include <new>

namespace tk::control {

using tk::com::ComPtr;

// ---- metafile handles -------------------------------------------------------------------------

namespace {

// MetaFileOf casts a MetaFileBlock straight to this type without a check, so a handle of any other
// origin must not be passed to it.
struct RecordedMetaFile : MetaFileBlock {
  explicit RecordedMetaFile(CMetaFile r) : recording(std::move(r)) {}
  CMetaFile recording;
};

}  // namespace

HENHMETAFILE MakeEnhMetaFile(CMetaFile recording) {
  // The handle owns the block until DeleteEnhMetaFile.
  auto block = std::unique_ptr<RecordedMetaFile>(new (std::nothrow) RecordedMetaFile{std::move(recording)});
  return block.release();
}

HMETAFILE WinMetaFileFromEnh(HENHMETAFILE source) {
  const CMetaFile* recording = MetaFileOf(source);
  // The recording is copied into a new block, so the two handles are deleted independently.
  return recording ? MakeEnhMetaFile(*recording) : nullptr;
}

// Every block that reaches a control came from MakeEnhMetaFile.
const CMetaFile* MetaFileOf(MetaFileBlock* handle) {
  return handle ? &static_cast<RecordedMetaFile*>(handle)->recording : nullptr;
}

// ---- enumerators --------------------------------------------------------------------------------

namespace {

struct FormatTraits {
  using Item = FORMATETC;
  using Stored = FORMATETC;
  static HRESULT CopyOut(const Stored& from, Item* to) {
    *to = from;
    return S_OK;
  }
  static void Discard(Item*) {}
};

// The sink's reference is kept in the ComPtr, while pAdvSink in the stored STATDATA stays null.
// CopyOut gives the receiver a reference of its own, and Discard releases one that was handed out.
struct StatTraits {
  using Item = STATDATA;
  using Stored = std::pair<STATDATA, ComPtr<IAdviseSink>>;
  static HRESULT CopyOut(const Stored& from, Item* to) {
    *to = from.first;
    to->pAdvSink = nullptr;
    return from.second.CopyTo(&to->pAdvSink);
  }
  static void Discard(Item* item) {
    if (item->pAdvSink) item->pAdvSink->Release();
    item->pAdvSink = nullptr;
  }
};

}  // namespace

HRESULT CreateFormatEnumerator(const std::vector<FORMATETC>& formats, IEnumFORMATETC** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  try {
    // The copy is made inside the try block because it can itself run out of memory.
    return tk::com::CreateEnumOnVector<IEnumFORMATETC, FormatTraits>(std::vector<FORMATETC>(formats), out);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// ---- data advise holder ----------------------------------------------------------------------

HRESULT CDataAdviseHolder::Advise(const FORMATETC* format, DWORD advf, IAdviseSink* sink, DWORD* connection) {
  if (connection == nullptr) return E_POINTER;
  *connection = 0;
  if (sink == nullptr || format == nullptr) return E_INVALIDARG;
  try {
    // next_ moves on only after the entry is stored, so a failed Advise uses up no number: the
    // first success gets 1, the next 2.
    entries_.push_back({*format, advf, ComPtr<IAdviseSink>(sink), next_});
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  *connection = next_++;
  return S_OK;
}

HRESULT CDataAdviseHolder::Unadvise(DWORD connection) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->connection == connection) {
      // The release may run the sink's own code, which may call this holder again; entries_ is
      // consistent by then.
      const ComPtr<IAdviseSink> released = std::move(it->sink);  // let go after the entry is gone
      entries_.erase(it);
      return S_OK;
    }
  }
  return OLE_E_NOCONNECTION;
}

HRESULT CDataAdviseHolder::EnumAdvise(IEnumSTATDATA** out) const {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  try {
    std::vector<StatTraits::Stored> items;
    // Each item holds its own reference to the sink, so a later Unadvise does not disturb an
    // enumeration under way.
    for (const Entry& e : entries_) items.push_back({STATDATA{e.format, e.advf, nullptr, e.connection}, e.sink});
    return tk::com::CreateEnumOnVector<IEnumSTATDATA, StatTraits>(std::move(items), out);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

void CDataAdviseHolder::SendOnDataChange() {
  // On a copy: a sink may unadvise while it is told.
  std::vector<Entry> entries = entries_;
  // A sink removed during the round is still told and is kept alive by the copy; one added during
  // it waits for the next change.
  for (Entry& e : entries) {
    STGMEDIUM none;
    e.sink->OnDataChange(&e.format, &none);
  }
}

}  // namespace tk::control
