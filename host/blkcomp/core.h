// Process-wide state of the block library: handle tables of sessions,
// contexts and declaration lists, and the open blocks. One lock guards all.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/blkcomp/blkcomp.h"
#include "host/blkcomp/decl.h"

namespace tk::blkcomp {

template <typename T>
class HandleTable {
 public:
  uintptr_t Add(std::unique_ptr<T> value) {
    uintptr_t id = next_++;
    map_[id] = std::move(value);
    return id;
  }
  T* Get(const void* handle) const {
    auto it = map_.find(reinterpret_cast<uintptr_t>(handle));
    return it == map_.end() ? nullptr : it->second.get();
  }
  bool Remove(const void* handle) { return map_.erase(reinterpret_cast<uintptr_t>(handle)) != 0; }
  void Clear() { map_.clear(); }
  std::map<uintptr_t, std::unique_ptr<T>>& All() { return map_; }

 private:
  uintptr_t next_ = 1;
  std::map<uintptr_t, std::unique_ptr<T>> map_;
};

struct Session {
  HAUTOBJ program = nullptr;
  int state = BC_SESSION_ACTIVE;
  // Symbol cache: upper-case symbol -> absolute text, normalised absolute -> symbol.
  std::unordered_map<std::string, std::string> toAbsolute;
  std::unordered_map<std::string, std::string> toSymbol;
  std::unordered_map<std::string, std::string> comments;  // by upper-case symbol
};

struct Context {
  uint32_t flags = 0;
  intptr_t value = 0;
  BCCALLBACK callback = nullptr;
  void* user = nullptr;
  HAUTTRACE trace = nullptr;
};

struct Element {
  std::vector<uint8_t> bytes;
  uint32_t extra = 0;
};

struct Section {
  int state = 0;
  std::vector<Element> elements;
  bool dirty = false;
};

struct OpenBlock {
  HAUTOBJ object = nullptr;  // the handle it was opened with
  uintptr_t session = 0;
  int language = 0;
  std::map<int, Section> sections;  // loaded on first use
  // Working copies of attributes: loaded on first use; nullopt = empty.
  std::map<int, std::optional<std::vector<uint8_t>>> attrs;
  std::map<int, bool> dirtyAttrs;
  // The interface decoded from the working copy's binary attribute, made on
  // first use and dropped whenever an attribute of the working copy
  // changes: names resolve against it without decoding it again.
  std::shared_ptr<const Decl> decodedInterface;
  int storeError = 0;
  std::string storeErrorText;
};

struct State {
  std::recursive_mutex lock;
  HandleTable<Session> sessions;
  HandleTable<Context> contexts;
  HandleTable<Decl> decls;
  std::map<std::pair<int, int>, OpenBlock> blocks;  // by (type, id)
  std::map<void*, size_t> allocations;              // blkcomp_Alloc
};

State& S();

inline std::pair<int, int> BlockKey(HAUTOBJ object) {
  return {AUTGetObjectType(object), AUTGetObjectID(object)};
}
// The open block of an object, or null.
OpenBlock* FindOpen(HAUTOBJ object);

// The declaration list of a handle, or null.
Decl* FindDecl(HBCDECL list);
HBCDECL AddDecl(std::unique_ptr<Decl> decl);

// Reads an attribute of a block: the open working copy, else the store.
std::optional<std::vector<uint8_t>> ReadBlockAttr(HAUTOBJ object, int attr);
// The working copy of an open block's attribute, loaded on first use.
std::optional<std::vector<uint8_t>>* GetAttr(OpenBlock& block, int attr);

// Records the calling thread's error details (blkcomp_GetErrorInfo);
// returns result.
BCRESULT SetErrorInfo(BCRESULT result, int32_t detail, uint32_t position, std::string_view text);

// Releases memory from blkcomp_Alloc that the library took over.
void TakeOver(void* memory);
bool IsAllocated(const void* memory);

// Symbol cache of a session from its program's symbol table.
void LoadSymbolCache(Session& session);
std::string NormaliseAddress(std::string_view absolute);

// The interface of a block or type object (binary attribute, else text).
// flag gets 1 for a stub without text.
BCRESULT InterfaceOfObject(HAUTOBJ object, std::unique_ptr<Decl>* out, uint8_t* flag);
// The same interface for reading only: an open block's binary interface is
// decoded once and shared until its working copy changes. Null when the
// object has none that can be read (BC_OK with an empty list as above).
std::shared_ptr<const Decl> SharedInterfaceOfObject(HAUTOBJ object);
// Resolves the UDT items of a list against the project (the types lie
// anywhere in the project of near); BC_E_TYPE_UNRESOLVED when one is missing.
BCRESULT ResolveUdts(Decl& decl, HAUTOBJ near, int depth = 0);

}  // namespace tk::blkcomp
