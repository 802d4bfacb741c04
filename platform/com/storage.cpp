/*
 * Keeps a tree of named streams and storages in memory and serves it through COM objects. The
 * contents live in StreamData and StorageData nodes, while CMemoryStream and CMemoryStorage are
 * short-lived handles that add an access mode and, for streams, a position. Creating or opening an
 * element checks the arguments, finds or makes the node and wraps it in a handle. The node's open
 * flag is shared state: a handle sets it when built and clears it when destroyed, so releasing the
 * last reference is what closes an element.
 */
#include "platform/com/storage.h"

#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "platform/com/object.h"

namespace tk::com {

namespace {

// The low two bits hold a number from 0 to 2, not separate flags, so they are compared as a whole.
// The value 3 has no meaning and is refused by CheckMode.
constexpr DWORD kAccessMask = 0x3;
constexpr DWORD kKnownModes = kAccessMask | STGM_SHARE_EXCLUSIVE | STGM_CREATE;
constexpr std::size_t kMaxNameChars = 31;

// Declared ahead because Element and StorageData refer to each other: a storage holds elements,
// and an element may be a storage.
struct StorageData;

struct StreamData {
  std::vector<BYTE> bytes;
  // True while a handle exists; it enforces exclusive sharing.
  bool open = false;
};

// One of the two pointers is set and the other stays null, which tells a stream from a storage.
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

// Read-write counts for both tests, since each rules out only the opposite single access.
bool CanRead(DWORD mode) { return (mode & kAccessMask) != STGM_WRITE; }
bool CanWrite(DWORD mode) { return (mode & kAccessMask) != STGM_READ; }

// STG_E_INVALIDFLAG for bits we do not know, a wrong access value, a
// missing exclusive share, or STGM_CREATE where nothing is created.
HRESULT CheckMode(DWORD mode, bool creating) {
  // For example 0x12 (read-write, exclusive) passes, 0x13 fails on the access value, and 0x02
  // fails below for the missing exclusive bit.
  if ((mode & ~kKnownModes) != 0 || (mode & kAccessMask) == kAccessMask) return STG_E_INVALIDFLAG;
  if ((mode & STGM_SHARE_EXCLUSIVE) == 0) return STG_E_INVALIDFLAG;
  if (!creating && (mode & STGM_CREATE) != 0) return STG_E_INVALIDFLAG;
  return S_OK;
}

// The key a name is found by, or empty when the name is not valid.
std::string NameKey(const char* name) {
  if (name == nullptr) return {};
  std::string key(name);
  // Counts characters, not bytes, by skipping UTF-8 continuation bytes (binary 10xxxxxx). The two
  // bytes C3 A9 count as one character.
  const auto chars = std::count_if(key.begin(), key.end(), [](char c) { return (c & 0xC0) != 0x80; });
  if (chars == 0 || static_cast<std::size_t>(chars) > kMaxNameChars) return {};
  if (key.find_first_of("/\\:!") != std::string::npos) return {};
  // Folds ASCII letters only, so "Data" and "DATA" share the key "data". Bytes of multi-byte
  // characters fall outside A to Z and stay unchanged.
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
    // With 10 bytes stored and the position at 8, a request for 4 gives n = 2, moves the position
    // to 10 and returns S_FALSE. A request for 0 bytes returns S_OK even at the end.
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
      // Grows the stream only when the write passes its end: 4 bytes at position 8 of 10 make it
      // 12 long. A shorter write overwrites in place and keeps the tail. If memory runs out,
      // contents and position are as before.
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
  // Shared with the parent's Element, so the bytes outlive the parent storage as long as this
  // handle does.
  std::shared_ptr<StreamData> data_;
  DWORD mode_;
  // Belongs to the handle, so each opening starts again at the first byte.
  std::size_t pos_ = 0;
};

// Serves both the root and nested storages. Streams and storages take the same two template paths,
// told apart by the Element member passed along.
class CMemoryStorage final : public ComObject<IStorage> {
 public:
  CMemoryStorage(std::shared_ptr<StorageData> data, DWORD mode) : data_(std::move(data)), mode_(mode) {
    data_->open = true;
  }
  ~CMemoryStorage() override { data_->open = false; }

  HRESULT CreateStream(const char* name, DWORD mode, IStream** stream) override {
    return CreateAs<CMemoryStream>(name, mode, stream, &Element::stream);
  }
  HRESULT OpenStream(const char* name, DWORD mode, IStream** stream) override {
    return OpenAs<CMemoryStream>(name, mode, stream, &Element::stream);
  }
  HRESULT CreateStorage(const char* name, DWORD mode, IStorage** storage) override {
    return CreateAs<CMemoryStorage>(name, mode, storage, &Element::storage);
  }
  HRESULT OpenStorage(const char* name, DWORD mode, IStorage** storage) override {
    return OpenAs<CMemoryStorage>(name, mode, storage, &Element::storage);
  }

  HRESULT DestroyElement(const char* name) override {
    const std::string key = NameKey(name);
    // NameKey gives an empty key for null as well as for a bad name, so the two are separated
    // here.
    if (key.empty()) return name == nullptr ? E_POINTER : STG_E_INVALIDNAME;
    if (!CanWrite(mode_)) return STG_E_ACCESSDENIED;
    const auto it = data_->elements.find(key);
    if (it == data_->elements.end()) return STG_E_FILENOTFOUND;
    // Looks at the element's own handle only; an open handle inside a closed storage keeps its
    // data alive by its shared_ptr.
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

  // Checks the arguments of a create or an open; `key` is the name's.
  template <class Out>
  HRESULT Prepare(const char* name, DWORD mode, bool creating, Out** out, std::string& key) const {
    // The out pointer is cleared before the other checks, so it is null on every later failure.
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (name == nullptr) return E_POINTER;
    if (const HRESULT hr = CheckMode(mode, creating); FAILED(hr)) return hr;
    key = NameKey(name);
    if (key.empty()) return STG_E_INVALIDNAME;
    // Creating needs a writable parent whatever the new mode is. A storage opened with STGM_READ
    // can therefore open streams for reading only.
    if ((creating || CanWrite(mode)) && !CanWrite(mode_)) return STG_E_ACCESSDENIED;
    return S_OK;
  }

  // A new element of the kind `member` names, replacing one of the same
  // name with STGM_CREATE.
  template <class Object, class Data, class Out>
  HRESULT CreateAs(const char* name, DWORD mode, Out** out, std::shared_ptr<Data> Element::*member) {
    std::string key;
    if (const HRESULT hr = Prepare(name, mode, true, out, key); FAILED(hr)) return hr;
    const auto it = data_->elements.find(key);
    if (it != data_->elements.end()) {
      // STGM_CREATE replaces an element of either kind, so a new stream can take the place of a
      // storage and all it holds.
      if ((mode & STGM_CREATE) == 0) return STG_E_FILEALREADYEXISTS;
      if (IsOpen(it->second)) return STG_E_ACCESSDENIED;
    }
    // The new element is complete before the map changes, so a failed allocation of its data
    // leaves the old one in place.
    Element element{name, nullptr, nullptr};
    auto data = std::make_shared<Data>();
    element.*member = data;
    data_->elements.insert_or_assign(key, std::move(element));
    return Hand<Object>(std::move(data), mode, out);
  }

  // An existing element of the kind `member` names, not open yet.
  template <class Object, class Data, class Out>
  HRESULT OpenAs(const char* name, DWORD mode, Out** out, std::shared_ptr<Data> Element::*member) {
    std::string key;
    if (const HRESULT hr = Prepare(name, mode, false, out, key); FAILED(hr)) return hr;
    const auto it = data_->elements.find(key);
    if (it == data_->elements.end()) return STG_E_FILENOTFOUND;
    const std::shared_ptr<Data>& data = it->second.*member;
    // A name that exists as the other kind is reported as not found.
    if (!data) return STG_E_FILENOTFOUND;
    if (data->open) return STG_E_ACCESSDENIED;
    return Hand<Object>(data, mode, out);
  }

  // Wraps a node in a handle, whose constructor marks it open, and passes the one reference to the
  // caller through Detach.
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

// The root has no parent Element, so its handle alone holds the node and releasing it gives up the
// tree. It is opened read-write because a read-only root could never gain an element.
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
