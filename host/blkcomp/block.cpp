// Blocks in the project store: open blocks keep working copies of their
// sections and attributes; StoreBlock writes them in one transaction.
//
// A section is kept in the block attribute of the section's id:
//   "TKS1"  u32 state  u32 element count, per element u32 extra, u32 length, bytes
// (little-endian).
#include <cstdlib>
#include <cstring>

#include "host/blkcomp/core.h"

namespace tk::blkcomp {

// Keeps blocks of the project store open for editing: a shared table, reached through S() and
// guarded by its recursive lock, maps a block key to an OpenBlock holding working copies.
// OpenBlock must come first; later calls reach the entry through FindOpen, which takes no lock
// itself and relies on its callers for that. GetSection and GetAttr load a section or attribute on
// first use and cache it. Writers change only the copy and set a dirty flag, which StoreBlock
// turns into store writes. CloseBlock drops the copies, and with them whatever was not stored.
OpenBlock* FindOpen(HAUTOBJ object) {
  if (!object) return nullptr;
  // The handle the block was opened with (or last found by) names it
  // without asking the store: a handle names one object for its life.
  for (auto& [key, b] : S().blocks)
    if (b.object == object) return &b;
  if (AUTGetObjectType(object) == 0) {
    // The object is gone from the store: the block stays open under its
    // handle (found above), so that it can be closed.
    return nullptr;
  }
  // A second handle to the same object gets here: the handle comparison missed it, but its key
  // matches the entry.
  auto it = S().blocks.find(BlockKey(object));
  if (it == S().blocks.end()) return nullptr;
  it->second.object = object;  // the latest valid handle reads the store
  return &it->second;
}

namespace {

// Null stands for an attribute that is absent, empty or not readable in full; callers cannot tell
// these apart.
std::optional<std::vector<uint8_t>> StoredAttr(HAUTOBJ object, int attr) {
  int n = AUTGetLongBinaryAttributeSize(object, attr);
  if (n <= 0) return std::nullopt;
  std::vector<uint8_t> v(static_cast<size_t>(n));
  if (AUTGetLongBinaryAttribute(object, attr, v.data(), n) != n) return std::nullopt;
  return v;
}

void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Moves p only on success. The second test is needed because size() - p wraps when p lies beyond
// the end: size 10 and p 12 give a huge difference, not a negative one.
bool Get32(const std::vector<uint8_t>& b, size_t& p, uint32_t* v) {
  if (b.size() - p < 4 || p > b.size()) return false;
  *v = 0;
  for (int i = 0; i < 4; ++i) *v |= static_cast<uint32_t>(b[p + static_cast<size_t>(i)]) << (8 * i);
  p += 4;
  return true;
}

// Always writes the whole section. One element of 3 bytes gives 12 + 8 + 3 = 23 bytes, the same
// sum StoreBlock uses for its size check.
std::vector<uint8_t> EncodeSection(const Section& s) {
  std::vector<uint8_t> b = {'T', 'K', 'S', '1'};
  Put32(b, static_cast<uint32_t>(s.state));
  Put32(b, static_cast<uint32_t>(s.elements.size()));
  for (const Element& e : s.elements) {
    Put32(b, e.extra);
    Put32(b, static_cast<uint32_t>(e.bytes.size()));
    b.insert(b.end(), e.bytes.begin(), e.bytes.end());
  }
  return b;
}

// May leave s partly filled when it returns false, so the caller must discard it then, as
// GetSection does.
bool DecodeSection(const std::vector<uint8_t>& b, Section* s) {
  if (b.size() < 12 || std::memcmp(b.data(), "TKS1", 4) != 0) return false;
  size_t p = 4;
  uint32_t state, count;
  if (!Get32(b, p, &state) || !Get32(b, p, &count)) return false;
  // Each element takes at least 8 bytes, so a count the rest cannot hold is refused before the
  // loop: 100 bytes left allow at most 12 elements.
  if (count > (b.size() - p) / 8) return false;
  s->state = static_cast<int>(state);
  s->elements.clear();
  for (uint32_t i = 0; i < count; ++i) {
    Element e;
    uint32_t len;
    if (!Get32(b, p, &e.extra) || !Get32(b, p, &len) || len > b.size() - p) return false;
    e.bytes.assign(b.begin() + static_cast<long>(p), b.begin() + static_cast<long>(p + len));
    p += len;
    s->elements.push_back(std::move(e));
  }
  // Bytes left over after the last element also count as damage.
  return p == b.size();
}

// The section of an open block, loaded on first use.
BCRESULT GetSection(OpenBlock& b, int id, Section** out) {
  auto it = b.sections.find(id);
  // A section the store does not have becomes a new empty one. A damaged one is not cached, so
  // each later call reads it again and fails again. The pointer handed out refers into the map,
  // and GetBlockInfo holds one while it loads another section, so the container must keep
  // references valid across inserts.
  if (it == b.sections.end()) {
    Section s;
    std::optional<std::vector<uint8_t>> stored = StoredAttr(b.object, id);
    if (stored && !DecodeSection(*stored, &s)) return BC_E_DAMAGED;
    it = b.sections.emplace(id, std::move(s)).first;
  }
  *out = &it->second;
  return BC_OK;
}

}  // namespace

// A missing attribute is cached as null too, so the store is asked once. The caller may assign
// through the pointer but must then set dirtyAttrs itself, or StoreBlock will skip the change.
std::optional<std::vector<uint8_t>>* GetAttr(OpenBlock& b, int id) {
  auto it = b.attrs.find(id);
  if (it == b.attrs.end()) it = b.attrs.emplace(id, StoredAttr(b.object, id)).first;
  return &it->second;
}

namespace {

bool IsBlockType(int type) {
  return type == AUT_TYPE_FB || type == AUT_TYPE_FC || type == AUT_TYPE_DB || type == AUT_TYPE_SFB ||
         type == AUT_TYPE_BLOCK_OTHER || type == 1138950 /* data type */ || type == 1138951 /* system function */;
}

// Shorthand: lock, find the open block or answer.
#define OPEN_BLOCK(var, object)                              \
  std::lock_guard<std::recursive_mutex> guard_(S().lock);    \
  OpenBlock* var = FindOpen(object);                         \
  if (!var) return AUTGetObjectType(object) ? BC_E_NOT_OPEN : BC_E_HANDLE

}  // namespace

// For an open block this returns the working copy, including changes not yet stored; otherwise it
// reads the store.
std::optional<std::vector<uint8_t>> ReadBlockAttr(HAUTOBJ object, int attr) {
  std::lock_guard<std::recursive_mutex> g(S().lock);
  if (OpenBlock* b = FindOpen(object)) return *GetAttr(*b, attr);
  return StoredAttr(object, attr);
}

}  // namespace tk::blkcomp

using namespace tk::blkcomp;

extern "C" {

// Reads no content from the store; sections and attributes follow on first use.
BCRESULT blkcomp_OpenBlock(HAUTOBJ block, HBCSESSION session, int flags) {
  std::lock_guard<std::recursive_mutex> g(S().lock);
  if (!S().sessions.Get(session)) return BC_E_HANDLE;
  if (!block || AUTGetObjectType(block) == 0) return BC_E_HANDLE;
  if (!IsBlockType(AUTGetObjectType(block))) return BC_E_BLOCK_KIND;
  // The table is keyed by object, not by handle, so a second handle cannot open the same block
  // twice.
  auto key = BlockKey(block);
  if (S().blocks.count(key)) return BC_E_ALREADY_OPEN;
  OpenBlock b;
  b.object = block;
  b.session = reinterpret_cast<uintptr_t>(session);
  S().blocks.emplace(key, std::move(b));
  return BC_OK;
}

// Loads these sections ahead, so that damaged data shows up here and not in a later read. The
// first failure ends the call; sections loaded before it stay cached.
BCRESULT blkcomp_PrepareBlock(HAUTOBJ block) {
  OPEN_BLOCK(b, block);
  for (int id : {BC_SECTION_CODE, BC_SECTION_CODE_AUX, BC_SECTION_NETWORK_TEXT}) {
    Section* s;
    if (BCRESULT rc = GetSection(*b, id, &s)) return rc;
  }
  return BC_OK;
}

BCRESULT blkcomp_CloseBlock(HAUTOBJ block) {
  std::lock_guard<std::recursive_mutex> g(S().lock);
  OpenBlock* b = FindOpen(block);
  if (!b) return AUTGetObjectType(block) ? BC_E_NOT_OPEN : BC_E_HANDLE;
  // The entry is found by its address because BlockKey needs a live object, while a block whose
  // object is gone must still close. The loop has to stop after the erase, which invalidates the
  // iterator.
  for (auto it = S().blocks.begin(); it != S().blocks.end(); ++it) {
    if (&it->second == b) {
      S().blocks.erase(it);
      break;
    }
  }
  return BC_OK;
}

BCRESULT blkcomp_StoreBlock(HAUTOBJ block, int mode) {
  OPEN_BLOCK(b, block);
  b->storeError = 0;
  b->storeErrorText.clear();
  // Keeps the reason with the block for GetStoreError and also passes it to SetErrorInfo, whose
  // result is what the caller gets.
  auto reject = [&](int detail, const char* text, BCRESULT result = BC_E_STORE) {
    b->storeError = detail;
    b->storeErrorText = text;
    return SetErrorInfo(result, detail, 0, text);
  };
  // The size the block takes in the store once written: every section and
  // attribute, stored or changed.
  uint64_t total = 0;
  // Must agree with EncodeSection: a section with elements of 10 and 20 bytes counts 12 + 18 + 28
  // = 58. The check comes before the transaction, so a block that is too large leaves the store
  // untouched.
  for (auto& [id, v] : b->attrs) total += v ? v->size() : 0;
  for (auto& [id, sec] : b->sections) {
    total += 12;
    for (const Element& e : sec.elements) total += 8 + e.bytes.size();
  }
  if (total > BC_MAX_BLOCK_BYTES)
    return reject(BC_STORE_TOO_LARGE, "the block is too large", BC_E_TOO_SMALL);
  int rc = AUTReloadObject(b->object);
  if (rc != AUT_OK) return reject(rc, "the block no longer exists");
  unsigned char locked = 0;
  if (AUTGetByteAttribute(b->object, AUT_ATTR_WRITE_PROTECTED, &locked) == AUT_OK && locked)
    return reject(AUT_E_ARG, "the block is write-protected");
  rc = AUTBeginUpdate(b->object);
  if (rc != AUT_OK) return reject(rc, "the project cannot be changed");
  // After a failed write the remaining rounds of both loops do nothing, and rc keeps the first
  // error for the caller.
  for (auto& [id, dirty] : b->dirtyAttrs) {
    if (!dirty || rc != AUT_OK) continue;
    const auto& v = b->attrs[id];
    // Null and empty content both mean removal. The delete is issued only if the store reports a
    // size, so resetting an attribute that was never stored does not fail.
    if (v && !v->empty())
      rc = AUTSetLongBinaryAttribute(b->object, id, v->data(), static_cast<int>(v->size()));
    else if (AUTGetLongBinaryAttributeSize(b->object, id) >= 0)
      rc = AUTDeleteAttribute(b->object, id);
  }
  // A changed section without elements is still written, as its 12-byte header, so that its state
  // survives.
  for (auto& [id, s] : b->sections) {
    if (!s.dirty || rc != AUT_OK) continue;
    std::vector<uint8_t> bytes = EncodeSection(s);
    rc = AUTSetLongBinaryAttribute(b->object, id, bytes.data(), static_cast<int>(bytes.size()));
  }
  // All or nothing: a write that fails drops what the store already took.
  if (rc == AUT_OK)
    rc = AUTEndUpdate(b->object);
  else
    AUTAbortUpdate(b->object);
  // The dirty flags are still set here, so a later StoreBlock tries the same changes again.
  if (rc != AUT_OK) return reject(rc, "the project store refused the block");
  for (auto& [id, dirty] : b->dirtyAttrs) dirty = false;
  for (auto& [id, s] : b->sections) s.dirty = false;
  return BC_OK;
}

// Answers for the last StoreBlock call; after a successful one the detail is 0 and the text empty.
// A long text is cut to size - 1 bytes to leave room for the terminator.
BCRESULT blkcomp_GetStoreError(HAUTOBJ block, int* detail, char* text, uint32_t size) {
  OPEN_BLOCK(b, block);
  if (detail) *detail = b->storeError;
  if (text && size) {
    size_t n = std::min<size_t>(size - 1, b->storeErrorText.size());
    std::memcpy(text, b->storeErrorText.data(), n);
    text[n] = '\0';
  }
  return BC_OK;
}

BCRESULT blkcomp_GetBlockInfo(HAUTOBJ block, uint32_t info[10]) {
  if (!info) return BC_E_ARG;
  OPEN_BLOCK(b, block);
  std::memset(info, 0, 10 * sizeof(uint32_t));
  Section* code;
  Section* text;
  if (BCRESULT rc = GetSection(*b, BC_SECTION_CODE, &code)) return rc;
  if (BCRESULT rc = GetSection(*b, BC_SECTION_NETWORK_TEXT, &text)) return rc;
  short number = 0;
  // Without a numeric attribute the number comes from the text form. Base 10 is given explicitly
  // so that leading zeros do not mean octal: "00012" is 12, not 10.
  if (AUTGetShortAttribute(b->object, AUT_ATTR_BLOCK_NUMBER, &number) != AUT_OK) {
    char text[16] = "";
    if (AUTGetStringAttribute(b->object, AUT_ATTR_NUMBER_TEXT, text, sizeof text) == AUT_OK)
      number = static_cast<short>(std::strtol(text, nullptr, 10));
  }
  const auto& iface = *GetAttr(*b, BC_ATTR_INTERFACE);
  const auto& ifaceText = *GetAttr(*b, BC_ATTR_INTERFACE_TEXT);
  const auto& title = *GetAttr(*b, BC_ATTR_TITLE_RECORD);
  info[0] = static_cast<uint32_t>(AUTGetObjectType(b->object));
  // Numbers above 32767 are negative in a short; the cast to 16 bits unsigned restores them, so
  // -25536 becomes 40000.
  info[1] = static_cast<uint16_t>(number);
  info[2] = iface ? static_cast<uint32_t>(iface->size()) : 0;
  info[3] = static_cast<uint32_t>(code->elements.size());
  info[4] = static_cast<uint32_t>(text->elements.size());
  info[5] = ifaceText && !ifaceText->empty() ? 1 : 0;
  info[6] = !text->elements.empty() && title && !title->empty() ? 1 : 0;
  info[7] = static_cast<uint32_t>(b->language);
  return BC_OK;
}

// Needs no open block. With a null container only the kind of the object is checked.
BCRESULT blkcomp_CheckBlockKind(HAUTOBJ block, HAUTOBJ container) {
  int type = AUTGetObjectType(block);
  if (type == 0) return BC_E_HANDLE;
  if (!IsBlockType(type)) return BC_E_BLOCK_KIND;
  if (!container) return BC_OK;
  HAUTARRAY a = AUTObjectArrayCreate();
  if (!a) return BC_E_NOMEM;
  BCRESULT rc = BC_E_BLOCK_KIND;
  // The block must have exactly one parent; with none or several the answer stays BC_E_BLOCK_KIND.
  if (AUTGetLinkedObjects(block, AUT_LINK_PARENT, 0, a) == AUT_OK && AUTObjectArraySize(a) == 1) {
    HAUTOBJ parent = AUTObjectArrayGetAt(a, 0);
    // Type and ID are compared, not handles, since two handles may name the same object.
    if (AUTGetObjectType(parent) == AUTGetObjectType(container) && AUTGetObjectID(parent) == AUTGetObjectID(container))
      rc = BC_OK;
  }
  AUTObjectArrayDelete(a);
  return rc;
}

// The language lives only in the open entry: StoreBlock does not write it, and closing the block
// forgets it.
BCRESULT blkcomp_SetBlockLanguage(HAUTOBJ block, int language) {
  OPEN_BLOCK(b, block);
  b->language = language;
  return BC_OK;
}

BCRESULT blkcomp_SetSectionState(HAUTOBJ block, int section, int state) {
  OPEN_BLOCK(b, block);
  Section* s;
  // The section is loaded before the change because StoreBlock rewrites it whole; a bare new state
  // would wipe out the elements.
  if (BCRESULT rc = GetSection(*b, section, &s)) return rc;
  s->state = state;
  s->dirty = true;
  return BC_OK;
}

BCRESULT blkcomp_GetSectionState(HAUTOBJ block, int section, int* state) {
  if (!state) return BC_E_ARG;
  OPEN_BLOCK(b, block);
  Section* s;
  if (BCRESULT rc = GetSection(*b, section, &s)) return rc;
  *state = s->state;
  return BC_OK;
}

BCRESULT blkcomp_GetElementSize(HAUTOBJ block, int section, uint32_t index, uint32_t* size) {
  if (!size) return BC_E_ARG;
  OPEN_BLOCK(b, block);
  Section* s;
  if (BCRESULT rc = GetSection(*b, section, &s)) return rc;
  // Elements are numbered from 1, so index 0 is never found.
  if (index == 0 || index > s->elements.size()) return BC_E_NOT_FOUND;
  *size = static_cast<uint32_t>(s->elements[index - 1].bytes.size());
  return BC_OK;
}

BCRESULT blkcomp_ReadElement(HAUTOBJ block, int section, uint32_t index, uint32_t* size, void* buffer,
                             uint32_t* extra) {
  if (!size) return BC_E_ARG;
  OPEN_BLOCK(b, block);
  Section* s;
  if (BCRESULT rc = GetSection(*b, section, &s)) return rc;
  if (index == 0 || index > s->elements.size()) return BC_E_NOT_FOUND;
  const Element& e = s->elements[index - 1];
  // Calling with size 0 and no buffer asks for the length: the needed size comes back with
  // BC_E_TOO_SMALL. An empty element succeeds even without a buffer.
  if (*size < e.bytes.size() || (!buffer && !e.bytes.empty())) {
    *size = static_cast<uint32_t>(e.bytes.size());
    return BC_E_TOO_SMALL;
  }
  if (!e.bytes.empty()) std::memcpy(buffer, e.bytes.data(), e.bytes.size());
  *size = static_cast<uint32_t>(e.bytes.size());
  if (extra) *extra = e.extra;
  return BC_OK;
}

BCRESULT blkcomp_WriteSection(HAUTOBJ block, int section, uint32_t index, uint32_t size, const void* buffer,
                              uint32_t extra, int mode) {
  if (size && !buffer) return BC_E_ARG;
  OPEN_BLOCK(b, block);
  Section* s;
  if (BCRESULT rc = GetSection(*b, section, &s)) return rc;
  Element e;
  e.bytes.assign(static_cast<const uint8_t*>(buffer), static_cast<const uint8_t*>(buffer) + size);
  e.extra = extra;
  if (mode == BC_WRITE_APPEND) {
    s->elements.push_back(std::move(e));
  } else if (mode == BC_WRITE_REPLACE) {
    // Replacing one past the end appends: with 3 elements, index 4 adds a fourth and index 5 is
    // not found. Append mode ignores the index.
    if (index == 0 || index > s->elements.size() + 1) return BC_E_NOT_FOUND;
    if (index == s->elements.size() + 1) s->elements.push_back(std::move(e));
    else s->elements[index - 1] = std::move(e);
  } else {
    return BC_E_ARG;
  }
  // Reached only after a real change; the error returns above leave the elements and the flag as
  // they were.
  s->dirty = true;
  return BC_OK;
}

BCRESULT blkcomp_GetAttrSize(HAUTOBJ block, int attr, uint32_t* size) {
  if (!size) return BC_E_ARG;
  OPEN_BLOCK(b, block);
  // Size 0 covers both a missing and an empty attribute; ReadAttr tells them apart.
  const auto& v = *GetAttr(*b, attr);
  *size = v ? static_cast<uint32_t>(v->size()) : 0;
  return BC_OK;
}

BCRESULT blkcomp_ResetAttr(HAUTOBJ block, int attr, int flags, int reserved) {
  OPEN_BLOCK(b, block);
  *GetAttr(*b, attr) = std::nullopt;
  b->dirtyAttrs[attr] = true;
  // Dropped whichever attribute changed, so that no decoded interface outlives the bytes it came
  // from.
  b->decodedInterface.reset();
  return BC_OK;
}

BCRESULT blkcomp_WriteAttr(HAUTOBJ block, int attr, uint32_t size, const void* buffer, int flags) {
  if (size && !buffer) return BC_E_ARG;
  OPEN_BLOCK(b, block);
  const uint8_t* p = static_cast<const uint8_t*>(buffer);
  *GetAttr(*b, attr) = std::vector<uint8_t>(p, p + size);
  b->dirtyAttrs[attr] = true;
  b->decodedInterface.reset();
  return BC_OK;
}

BCRESULT blkcomp_ReadAttr(HAUTOBJ block, int attr, uint32_t* size, void* buffer) {
  if (!size) return BC_E_ARG;
  OPEN_BLOCK(b, block);
  const auto& v = *GetAttr(*b, attr);
  if (!v) return BC_E_NOT_FOUND;
  if (*size < v->size() || (!buffer && !v->empty())) {
    *size = static_cast<uint32_t>(v->size());
    return BC_E_TOO_SMALL;
  }
  if (!v->empty()) std::memcpy(buffer, v->data(), v->size());
  *size = static_cast<uint32_t>(v->size());
  return BC_OK;
}

BCRESULT blkcomp_ReleaseAttr(HAUTOBJ block, int attr, uint32_t size) {
  OPEN_BLOCK(b, block);
  return BC_OK;  // the content was dropped by ResetAttr
}

}  // extern "C"
