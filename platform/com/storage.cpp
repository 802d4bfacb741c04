#include "platform/com/storage.h"

#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "platform/com/object.h"

namespace tk::com {

namespace {

constexpr DWORD kAccessMask = 0x3;
constexpr DWORD kKnownModes = kAccessMask | STGM_SHARE_EXCLUSIVE | STGM_CREATE;
constexpr std::size_t kMaxNameChars = 31;

struct StorageData;

struct StreamData {
  std::vector<BYTE> bytes;
  bool open = false;
};

struct Element {
  std::string name;  // as created
  std::shared_ptr<StreamData> stream;
  std::shared_ptr<StorageData> storage;
};

struct StorageData {
  std::map<std::string, Element> elements;  // by the name's key
  CLSID clsid = CLSID_NULL;
  bool open = false;
};

bool CanRead(DWORD mode) { return (mode & kAccessMask) != STGM_WRITE; }
bool CanWrite(DWORD mode) { return (mode & kAccessMask) != STGM_READ; }

// STG_E_INVALIDFLAG for bits we do not know, a wrong access value, a
// missing exclusive share, or STGM_CREATE where nothing is created.
HRESULT CheckMode(DWORD mode, bool creating) {
  if ((mode & ~kKnownModes) != 0 || (mode & kAccessMask) == kAccessMask) return STG_E_INVALIDFLAG;
  if ((mode & STGM_SHARE_EXCLUSIVE) == 0) return STG_E_INVALIDFLAG;
  if (!creating && (mode & STGM_CREATE) != 0) return STG_E_INVALIDFLAG;
  return S_OK;
}

// The key a name is found by, or empty when the name is not valid.
std::string NameKey(const char* name) {
  if (name == nullptr) return {};
  std::string key(name);
  const auto chars = std::count_if(key.begin(), key.end(), [](char c) { return (c & 0xC0) != 0x80; });
  if (chars == 0 || static_cast<std::size_t>(chars) > kMaxNameChars) return {};
  if (key.find_first_of("/\\:!") != std::string::npos) return {};
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

class CMemoryStream final : public ComObject<IStream> {
 public:
  CMemoryStream(std::shared_ptr<StreamData> data, DWORD mode) : data_(std::move(data)), mode_(mode) {
    data_->open = true;
  }
  ~CMemoryStream() override { data_->open = false; }

  HRESULT Read(void* buffer, ULONG size, ULONG* read) override {
    if (read != nullptr) *read = 0;
    if (buffer == nullptr && size > 0) return E_POINTER;
    if (!CanRead(mode_)) return STG_E_ACCESSDENIED;
    const std::vector<BYTE>& bytes = data_->bytes;
    const std::size_t n = pos_ < bytes.size() ? std::min<std::size_t>(size, bytes.size() - pos_) : 0;
    std::copy_n(bytes.data() + pos_, n, static_cast<BYTE*>(buffer));
    pos_ += n;
    if (read != nullptr) *read = static_cast<ULONG>(n);
    return n == size ? S_OK : S_FALSE;
  }

  HRESULT Write(const void* buffer, ULONG size, ULONG* written) override {
    if (written != nullptr) *written = 0;
    if (buffer == nullptr && size > 0) return E_POINTER;
    if (!CanWrite(mode_)) return STG_E_ACCESSDENIED;
    std::vector<BYTE>& bytes = data_->bytes;
    try {
      if (bytes.size() < pos_ + size) bytes.resize(pos_ + size);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    std::copy_n(static_cast<const BYTE*>(buffer), size, bytes.data() + pos_);
    pos_ += size;
    if (written != nullptr) *written = size;
    return S_OK;
  }

 private:
  std::shared_ptr<StreamData> data_;
  DWORD mode_;
  std::size_t pos_ = 0;
};

class CMemoryStorage final : public ComObject<IStorage> {
 public:
  CMemoryStorage(std::shared_ptr<StorageData> data, DWORD mode) : data_(std::move(data)), mode_(mode) {
    data_->open = true;
  }
  ~CMemoryStorage() override { data_->open = false; }

  HRESULT CreateStream(const char* name, DWORD mode, IStream** stream) override {
    std::shared_ptr<StreamData> data;
    const HRESULT hr = Create(name, mode, stream, [&](Element& e) { e.stream = data = std::make_shared<StreamData>(); });
    if (FAILED(hr)) return hr;
    return Hand<CMemoryStream>(data, mode, stream);
  }

  HRESULT OpenStream(const char* name, DWORD mode, IStream** stream) override {
    Element* element = nullptr;
    const HRESULT hr = Open(name, mode, stream, element);
    if (FAILED(hr)) return hr;
    if (!element->stream) return STG_E_FILENOTFOUND;
    if (element->stream->open) return STG_E_ACCESSDENIED;
    return Hand<CMemoryStream>(element->stream, mode, stream);
  }

  HRESULT CreateStorage(const char* name, DWORD mode, IStorage** storage) override {
    std::shared_ptr<StorageData> data;
    const HRESULT hr =
        Create(name, mode, storage, [&](Element& e) { e.storage = data = std::make_shared<StorageData>(); });
    if (FAILED(hr)) return hr;
    return Hand<CMemoryStorage>(data, mode, storage);
  }

  HRESULT OpenStorage(const char* name, DWORD mode, IStorage** storage) override {
    Element* element = nullptr;
    const HRESULT hr = Open(name, mode, storage, element);
    if (FAILED(hr)) return hr;
    if (!element->storage) return STG_E_FILENOTFOUND;
    if (element->storage->open) return STG_E_ACCESSDENIED;
    return Hand<CMemoryStorage>(element->storage, mode, storage);
  }

  HRESULT DestroyElement(const char* name) override {
    const std::string key = NameKey(name);
    if (key.empty()) return name == nullptr ? E_POINTER : STG_E_INVALIDNAME;
    if (!CanWrite(mode_)) return STG_E_ACCESSDENIED;
    const auto it = data_->elements.find(key);
    if (it == data_->elements.end()) return STG_E_FILENOTFOUND;
    if (IsOpen(it->second)) return STG_E_ACCESSDENIED;
    data_->elements.erase(it);
    return S_OK;
  }

  HRESULT SetClass(REFCLSID clsid) override {
    if (!CanWrite(mode_)) return STG_E_ACCESSDENIED;
    data_->clsid = clsid;
    return S_OK;
  }

  HRESULT GetClass(CLSID* clsid) override {
    if (clsid == nullptr) return E_POINTER;
    *clsid = data_->clsid;
    return S_OK;
  }

 private:
  static bool IsOpen(const Element& e) {
    return (e.stream && e.stream->open) || (e.storage && e.storage->open);
  }

  template <class Out, class Make>
  HRESULT Create(const char* name, DWORD mode, Out** out, Make make) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (name == nullptr) return E_POINTER;
    if (const HRESULT hr = CheckMode(mode, true); FAILED(hr)) return hr;
    const std::string key = NameKey(name);
    if (key.empty()) return STG_E_INVALIDNAME;
    if (!CanWrite(mode_)) return STG_E_ACCESSDENIED;
    const auto it = data_->elements.find(key);
    if (it != data_->elements.end()) {
      if ((mode & STGM_CREATE) == 0) return STG_E_FILEALREADYEXISTS;
      if (IsOpen(it->second)) return STG_E_ACCESSDENIED;
    }
    Element element{name, nullptr, nullptr};
    make(element);
    data_->elements.insert_or_assign(key, std::move(element));
    return S_OK;
  }

  template <class Out>
  HRESULT Open(const char* name, DWORD mode, Out** out, Element*& element) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (name == nullptr) return E_POINTER;
    if (const HRESULT hr = CheckMode(mode, false); FAILED(hr)) return hr;
    const std::string key = NameKey(name);
    if (key.empty()) return STG_E_INVALIDNAME;
    if (CanWrite(mode) && !CanWrite(mode_)) return STG_E_ACCESSDENIED;
    const auto it = data_->elements.find(key);
    if (it == data_->elements.end()) return STG_E_FILENOTFOUND;
    element = &it->second;
    return S_OK;
  }

  template <class Object, class Data, class Out>
  static HRESULT Hand(std::shared_ptr<Data> data, DWORD mode, Out** out) {
    ComPtr<Object> object;
    const HRESULT hr = CreateComObject(&object, std::move(data), mode);
    if (FAILED(hr)) return hr;
    *out = object.Detach();
    return S_OK;
  }

  std::shared_ptr<StorageData> data_;
  DWORD mode_;
};

}  // namespace

HRESULT CreateMemoryStorage(IStorage** storage) {
  if (storage == nullptr) return E_POINTER;
  *storage = nullptr;
  try {
    ComPtr<CMemoryStorage> object;
    const HRESULT hr =
        CreateComObject(&object, std::make_shared<StorageData>(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
    if (FAILED(hr)) return hr;
    *storage = object.Detach();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace tk::com
