#include "platform/com/data_object.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

// A block: its size, then the bytes.
struct Block {
  std::size_t size;
  unsigned char* Bytes() { return reinterpret_cast<unsigned char*>(this + 1); }
};

}  // namespace

HGLOBAL GlobalAlloc(UINT, std::size_t bytes) {
  if (bytes > (std::size_t{1} << 40)) return nullptr;
  void* raw = ::operator new(sizeof(Block) + bytes, std::nothrow);
  if (raw == nullptr) return nullptr;
  auto* block = new (raw) Block{bytes};
  std::memset(block->Bytes(), 0, bytes);
  return block;
}

void* GlobalLock(HGLOBAL block) { return block ? static_cast<Block*>(block)->Bytes() : nullptr; }
BOOL GlobalUnlock(HGLOBAL block) { return block ? TRUE : FALSE; }
std::size_t GlobalSize(HGLOBAL block) { return block ? static_cast<Block*>(block)->size : 0; }

HGLOBAL GlobalFree(HGLOBAL block) {
  if (block) ::operator delete(block);
  return nullptr;
}

void DeleteEnhMetaFile(HENHMETAFILE handle) { std::unique_ptr<MetaFileBlock>{handle}; }

void ReleaseStgMedium(STGMEDIUM* medium) {
  if (medium == nullptr) return;
  if (medium->pUnkForRelease) {
    medium->pUnkForRelease->Release();
  } else if (medium->tymed == TYMED_HGLOBAL) {
    GlobalFree(medium->hGlobal);
  } else if (medium->tymed == TYMED_MFPICT) {
    if (auto* picture = static_cast<METAFILEPICT*>(GlobalLock(medium->hGlobal))) DeleteMetaFile(picture->hMF);
    GlobalFree(medium->hGlobal);
  } else if (medium->tymed == TYMED_ENHMF) {
    DeleteEnhMetaFile(medium->hEnhMetaFile);
  }
  medium->tymed = TYMED_NULL;
  medium->hGlobal = nullptr;
  medium->pUnkForRelease = nullptr;
}

HRESULT ReadGlobalData(IDataObject* data, CLIPFORMAT format, std::string& bytes, std::size_t limit) {
  bytes.clear();
  if (data == nullptr) return E_INVALIDARG;
  FORMATETC wanted;
  wanted.cfFormat = format;
  wanted.tymed = TYMED_HGLOBAL;
  STGMEDIUM medium;
  HRESULT hr = data->GetData(&wanted, &medium);
  if (FAILED(hr)) return hr;
  hr = E_UNEXPECTED;
  if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal != nullptr) {
    const std::size_t size = GlobalSize(medium.hGlobal);
    if (const auto* block = static_cast<const char*>(GlobalLock(medium.hGlobal))) {
      if (size <= limit) {
        bytes.assign(block, size);
        hr = S_OK;
      }
      GlobalUnlock(medium.hGlobal);
    }
  }
  ReleaseStgMedium(&medium);
  return hr;
}
