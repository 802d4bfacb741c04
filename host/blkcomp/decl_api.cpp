// The declaration-list functions of the C interface.
#include <compare>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "host/blkcomp/core.h"

namespace tk::blkcomp {

namespace {

constexpr int kUdtType = 1138950;  // data type objects
// Limit for chains of types within types. InterfaceAt goes one level deeper for each nested type
// and also for the step from an instance data block to its owner. At level 8 TypeSize stops
// looking and reports the type as unresolved, so a chain that is too deep ends like a missing
// type.
constexpr int kMaxUdtDepth = 8;

// Clears the whole record first. The name is copied without a terminator and cut one byte short of
// the field, so the zero that ends it comes from that memset.
void FillItem(const DeclItem& it, BCDECLITEM* out) {
  std::memset(out, 0, sizeof *out);
  out->kind = it.kind;
  out->section = it.section;
  size_t n = std::min<size_t>(it.name.size(), sizeof out->name - 1);
  std::memcpy(out->name, it.name.data(), n);
  out->type = it.type;
  out->typeNumber = it.typeNumber;
  out->bitAddress = it.bitAddress;
  out->memberCount = it.memberCount;
  out->typeFlag = it.instance ? 1 : 0;
  // For a UDT or a multiple instance the value field carries the block number, and its sign tells
  // whether the type was found: UDT 20 reads as 20 when resolved and as -20 when not.
  if (it.type == BC_TYPE_UDT || it.instance)
    out->value = it.unresolved ? -static_cast<int32_t>(it.typeNumber) : it.typeNumber;
  else out->value = it.value;
}

bool ValidInsertType(uint8_t type) {
  return IsElementary(type) || type == BC_TYPE_ARRAY || type == BC_TYPE_STRUCT || type == BC_TYPE_STRING ||
         type == BC_TYPE_UDT;
}

// Owns one answer of blkcomp_DeclGetSysAttrs. head.items points into items, and those records
// point into texts, so neither vector may change once the pointers are taken. The texts are
// copies, which keeps the answer valid when the list changes or is freed.
struct SysAttrHolder {
  BCSYSATTRS head{};
  std::vector<std::string> texts;
  std::vector<BCSYSATTR> items;
};
// Keyed by the address the caller received, so that blkcomp_FreeSysAttrs can find the holder. The
// map is allocated once and not destroyed at exit. Both users hold S().lock when they touch it.
std::map<BCSYSATTRS*, std::unique_ptr<SysAttrHolder>>& SysAttrHolders() {
  static std::map<BCSYSATTRS*, std::unique_ptr<SysAttrHolder>>& holders = *new std::map<BCSYSATTRS*, std::unique_ptr<SysAttrHolder>>;
  return holders;
}

// Cuts the attribute at its first NUL, if there is one. A missing attribute gives the same empty
// string as an empty one, which InterfaceAt takes as no text form.
std::string AttrText(const std::optional<std::vector<uint8_t>>& v) {
  if (!v) return {};
  std::string s(v->begin(), v->end());
  size_t nul = s.find('\0');
  if (nul != std::string::npos) s.resize(nul);
  return s;
}

// Finds a block or type by number. The filter compares text, so the number must have exactly five
// digits: 20 is searched as "00020". The filter is destroyed before the result is returned.
HAUTOBJ FindTypeObject(HAUTOBJ near, uint16_t number, int kind) {
  char text[16];
  std::snprintf(text, sizeof text, "%05u", static_cast<unsigned>(number));
  HAUTFILTER f = AUTCreateFilter();
  if (!f) return nullptr;
  AUTAddFilterTextItem(f, 0, AUT_ATTR_NUMBER_TEXT, 0, text, 0, 1);
  HAUTOBJ env = near ? AUTGetEnvObject(near) : nullptr;
  HAUTOBJ found = AUTFindObject(kind, env, f);
  AUTDestroyFilter(f);
  return found;
}

// The types met while one interface resolves: each type is read once per
// depth, and a type that is still being resolved when it is met again names
// itself through its members and never resolves. Without this a stored type
// naming itself (or a wide tree of types) takes exponential time.
struct TypeKey {
  int kind;
  uint16_t number;
  int depth;
  auto operator<=>(const TypeKey&) const = default;
};
struct ResolveMemo {
  std::map<TypeKey, std::optional<uint32_t>> sizes;  // data bytes; nullopt: unresolved
  // The chain of types being resolved right now. Depth is left out of the key on purpose: a type
  // that names itself comes back one level deeper and must still be recognised.
  std::set<std::pair<int, uint16_t>> active;
};

BCRESULT InterfaceAt(HAUTOBJ object, std::unique_ptr<Decl>* out, uint8_t* flag, int depth, ResolveMemo& memo);

// Data size in bytes of a UDT or function block, nullopt if it cannot be told. It recurses through
// InterfaceAt and Resolve, so a type is unresolved as soon as a type inside its source text is: if
// UDT 1 holds UDT 2 and UDT 2 is missing, both are.
std::optional<uint32_t> TypeSize(HAUTOBJ near, int kind, uint16_t number, int depth, ResolveMemo& memo) {
  const TypeKey key{kind, number, depth};
  if (auto known = memo.sizes.find(key); known != memo.sizes.end()) return known->second;
  if (!memo.active.insert({kind, number}).second) return std::nullopt;  // names itself
  std::optional<uint32_t> size;
  HAUTOBJ type = near && depth < kMaxUdtDepth ? FindTypeObject(near, number, kind) : nullptr;
  std::unique_ptr<Decl> inner;
  uint8_t flag = 0;
  if (type && InterfaceAt(type, &inner, &flag, depth + 1, memo) == BC_OK) size = inner->Info().dataLength;
  // Taken out again once the type is done, so that a sibling member of the same type is not
  // mistaken for a type naming itself. Failures are remembered as well, which saves a second
  // search.
  memo.active.erase({kind, number});
  memo.sizes.emplace(key, size);
  return size;
}

// Looks up the size of each UDT and multiple instance, then lays the list out. The order matters,
// because Layout has to find udtBytes filled in. A missing type does not stop the loop: the other
// items are still resolved, the list stays usable and only the result code tells.
BCRESULT Resolve(Decl& decl, HAUTOBJ near, int depth, ResolveMemo& memo) {
  BCRESULT result = BC_OK;
  for (DeclItem& it : decl.items) {
    if (it.type != BC_TYPE_UDT && !it.instance) continue;
    int kind = it.type == BC_TYPE_UDT ? kUdtType : it.type == BC_TYPE_SFB ? AUT_TYPE_SFB : AUT_TYPE_FB;
    const std::optional<uint32_t> size = TypeSize(near, kind, it.typeNumber, depth, memo);
    it.unresolved = !size;
    if (size) {
      it.udtBytes = *size;
    } else {
      result = BC_E_TYPE_UNRESOLVED;
    }
  }
  decl.Layout();
  return result;
}

// The function block an instance data block belongs to (its interface
// attribute holds {10 FB / 11 SFB, number big-endian}), or null.
HAUTOBJ InstanceOwner(HAUTOBJ db, const std::vector<uint8_t>& kind) {
  // Example: the bytes {10, 0, 41} name FB 41, and {11, 1, 4} name SFB 260, since 1 << 8 | 4 is
  // 260. Any other length or first byte means that the attribute is not an owner reference.
  if (AUTGetObjectType(db) != AUT_TYPE_DB || kind.size() != 3 || (kind[0] != 10 && kind[0] != 11)) return nullptr;
  HAUTARRAY a = AUTObjectArrayCreate();
  if (!a) return nullptr;
  HAUTOBJ parent = nullptr;
  // Only a data block with exactly one parent has a definite place to search for its owner; with
  // none or several the answer is null. The parent is fetched before the array is deleted.
  if (AUTGetLinkedObjects(db, AUT_LINK_PARENT, 0, a) == AUT_OK && AUTObjectArraySize(a) == 1)
    parent = AUTObjectArrayGetAt(a, 0);
  AUTObjectArrayDelete(a);
  if (!parent) return nullptr;
  char text[16];
  std::snprintf(text, sizeof text, "%05u", static_cast<unsigned>(kind[1] << 8 | kind[2]));
  HAUTFILTER f = AUTCreateFilter();
  if (!f) return nullptr;
  AUTAddFilterTextItem(f, 0, AUT_ATTR_NUMBER_TEXT, 0, text, 0, 1);
  HAUTOBJ fb = AUTFindObject(kind[0] == 10 ? AUT_TYPE_FB : AUT_TYPE_SFB, parent, f);
  AUTDestroyFilter(f);
  return fb;
}

// Tries the sources in a fixed order: the owner of an instance data block, the binary form, the
// source text, and last an empty list. A binary form that cannot be read ends in BC_E_DAMAGED and
// does not fall back to the text. With BC_E_TYPE_UNRESOLVED *out is filled all the same.
BCRESULT InterfaceAt(HAUTOBJ object, std::unique_ptr<Decl>* out, uint8_t* flag, int depth, ResolveMemo& memo) {
  if (!object || AUTGetObjectType(object) == 0) return BC_E_HANDLE;
  if (flag) *flag = 0;
  std::optional<std::vector<uint8_t>> bin = ReadBlockAttr(object, BC_ATTR_INTERFACE);
  // Following an owner costs a level, so this recursion is bounded too. If no owner turns up, the
  // three bytes go on to DeclFromBytes, which refuses anything under seven bytes, and the result
  // is BC_E_DAMAGED.
  if (bin && depth < kMaxUdtDepth) {
    if (HAUTOBJ fb = InstanceOwner(object, *bin)) return InterfaceAt(fb, out, flag, depth + 1, memo);
  }
  bool stub = bin && IsStubInterface(bin->data(), bin->size());
  if (bin && !bin->empty() && !stub) {
    std::unique_ptr<Decl> d = DeclFromBytes(bin->data(), bin->size());
    if (!d) return BC_E_DAMAGED;
    *out = std::move(d);
    return BC_OK;
  }
  std::string text = AttrText(ReadBlockAttr(object, BC_ATTR_INTERFACE_TEXT));
  if (!text.empty()) {
    size_t pos = 0;
    std::unique_ptr<Decl> d = ParseDeclSource(text, &pos);
    if (!d) return BC_E_DAMAGED;
    // Only the text form is resolved here. The binary form brings its type sizes along in udtBytes
    // and is taken as stored.
    BCRESULT rc = Resolve(*d, object, depth, memo);
    *out = std::move(d);
    return rc;
  }
  // A stub and a block without any interface both give an empty list; the flag is what tells them
  // apart.
  if (flag) *flag = stub ? 1 : 0;
  *out = std::make_unique<Decl>();
  return BC_OK;
}

}  // namespace

// Starts with a fresh memo, so sizes are remembered within one call only and a type changed in the
// project is seen by the next call.
BCRESULT InterfaceOfObject(HAUTOBJ object, std::unique_ptr<Decl>* out, uint8_t* flag) {
  ResolveMemo memo;
  return InterfaceAt(object, out, flag, 0, memo);
}

// Read-only interface for callers inside the library, null on any failure. Unlike
// blkcomp_DeclFromBlock it also gives null for unresolved types. Only the list kept with an open
// block is frozen; one built at the end of this function has no lookup index.
std::shared_ptr<const Decl> SharedInterfaceOfObject(HAUTOBJ object) {
  std::lock_guard<std::recursive_mutex> g(S().lock);
  OpenBlock* open = FindOpen(object);
  if (open && open->decodedInterface) return open->decodedInterface;
  if (open) {
    // Only an interface of its own in binary form depends on nothing but
    // the working copy; an instance's owner and a text's types lie
    // elsewhere in the project and are read each time.
    const std::optional<std::vector<uint8_t>>& bin = *GetAttr(*open, BC_ATTR_INTERFACE);
    const bool instanceKind = bin && bin->size() == 3 && ((*bin)[0] == 10 || (*bin)[0] == 11);
    if (bin && !bin->empty() && !instanceKind && !IsStubInterface(bin->data(), bin->size())) {
      std::unique_ptr<Decl> decoded = DeclFromBytes(bin->data(), bin->size());
      // Freeze has to run while the list can still be changed, before it is shared as const. If
      // decoding fails, null is stored and returned, and the next call decodes again.
      if (decoded) decoded->Freeze();
      std::shared_ptr<const Decl> d = std::move(decoded);
      open->decodedInterface = d;
      return d;
    }
  } else if (AUTGetObjectType(object) == 0) {
    return nullptr;
  }
  std::unique_ptr<Decl> d;
  if (InterfaceOfObject(object, &d, nullptr) != BC_OK) return nullptr;
  return d;
}

BCRESULT ResolveUdts(Decl& decl, HAUTOBJ near, int depth) {
  ResolveMemo memo;
  return Resolve(decl, near, depth, memo);
}

}  // namespace tk::blkcomp

using namespace tk::blkcomp;

// Locks for the rest of the calling function and leaves it when the handle is unknown. It expands
// to several statements, so it must stand directly in the function body, once, and after the
// argument checks that need no lock.
#define DECL(var, list)                                   \
  std::lock_guard<std::recursive_mutex> guard_(S().lock); \
  Decl* var = FindDecl(list);                             \
  if (!var) return BC_E_HANDLE

// The same for calls that change items without reading addresses: a
// builder's run of such changes is laid out once, by the first call that
// reads (FindDecl).
#define UNLAID_DECL(var, list)                            \
  std::lock_guard<std::recursive_mutex> guard_(S().lock); \
  Decl* var = S().decls.Get(list);                        \
  if (!var) return BC_E_HANDLE

extern "C" {

// Parses source text into a new list. A syntax error gives no list, only the byte position. Types
// that are not found still give one: the result is BC_E_TYPE_UNRESOLVED, the error info names the
// first missing type, and the caller has a handle to free.
BCRESULT blkcomp_DeclFromSource(HBCCONTEXT context, const char* text, HBCDECL* list, uint32_t* errorPosition,
                                HAUTOBJ block) {
  if (!list || !text) return BC_E_ARG;
  *list = nullptr;
  size_t pos = 0;
  std::unique_ptr<Decl> d = ParseDeclSource(text, &pos);
  if (!d) {
    if (errorPosition) *errorPosition = static_cast<uint32_t>(pos);
    return SetErrorInfo(BC_E_SYNTAX, 0, static_cast<uint32_t>(pos),
                        "syntax error in the declaration at byte " + std::to_string(pos));
  }
  std::lock_guard<std::recursive_mutex> g(S().lock);
  BCRESULT rc = ResolveUdts(*d, block);
  if (rc == BC_E_TYPE_UNRESOLVED) {
    for (const DeclItem& it : d->items)
      if (it.unresolved) {
        std::string what = TypeName(it.type, it.typeNumber);
        SetErrorInfo(rc, it.typeNumber, 0, what + " not found in the project");
        break;
      }
  }
  *list = AddDecl(std::move(d));
  return rc;
}

// *size means two things on return. When the buffer is null or too small it is the space needed
// with the terminator, on success the text length without it: a text of 40 bytes asks for 41 and
// then reports 40.
BCRESULT blkcomp_DeclToBuffer(HBCCONTEXT context, HAUTOBJ source, HBCSESSION session, HBCDECL list, char* buffer,
                              uint32_t* size) {
  if (!size) return BC_E_ARG;
  DECL(d, list);
  std::string text = DeclToText(*d);
  if (!buffer || static_cast<uint64_t>(text.size()) + 1 > *size) {
    *size = static_cast<uint32_t>(text.size() + 1);
    return BC_E_TOO_SMALL;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  *size = static_cast<uint32_t>(text.size());
  return BC_OK;
}

// Like blkcomp_DeclToBuffer, but without a terminator, so *size is the same number whether it is
// asked for or filled in. The bytes are in the form of kBinaryVersion.
BCRESULT blkcomp_DeclToBinary(HBCDECL list, void* buffer, uint32_t* size, int format) {
  if (!size) return BC_E_ARG;
  DECL(d, list);
  std::vector<uint8_t> bytes = DeclToBytes(*d);
  if (!buffer || bytes.size() > *size) {
    *size = static_cast<uint32_t>(bytes.size());
    return BC_E_TOO_SMALL;
  }
  std::memcpy(buffer, bytes.data(), bytes.size());
  *size = static_cast<uint32_t>(bytes.size());
  return BC_OK;
}

BCRESULT blkcomp_DeclFromBinary(HBCDECL* list, HAUTOBJ block, uint8_t* flag, const void* buffer, uint32_t size,
                                int format) {
  if (!list || (!buffer && size)) return BC_E_ARG;
  *list = nullptr;
  if (flag) *flag = 0;
  const uint8_t* p = static_cast<const uint8_t*>(buffer);
  std::unique_ptr<Decl> d;
  // The stub has to be tested first: it lacks the leading mark DeclFromBytes looks for and would
  // count as damaged. A null buffer with size 0 passes the argument check and ends in
  // BC_E_DAMAGED.
  if (p && IsStubInterface(p, size)) {
    d = std::make_unique<Decl>();
    if (flag) *flag = 1;
  } else {
    d = DeclFromBytes(p, size);
    if (!d) return BC_E_DAMAGED;
  }
  std::lock_guard<std::recursive_mutex> g(S().lock);
  *list = AddDecl(std::move(d));
  return BC_OK;
}

BCRESULT blkcomp_DeclFromBlock(HBCDECL* list, HAUTOBJ block, uint8_t* flag) {
  if (!list) return BC_E_ARG;
  *list = nullptr;
  std::lock_guard<std::recursive_mutex> g(S().lock);
  std::unique_ptr<Decl> d;
  BCRESULT rc = InterfaceOfObject(block, &d, flag);
  // The handle is given out whenever a list exists, so the caller may have one to free even though
  // the result is BC_E_TYPE_UNRESOLVED.
  if (d) *list = AddDecl(std::move(d));
  return rc;
}

BCRESULT blkcomp_GetCalledInterface(HBCSESSION session, HAUTOBJ block, HBCDECL* list) {
  return blkcomp_DeclFromBlock(list, block, nullptr);
}

BCRESULT blkcomp_DeclFreeNext(HBCDECL list) {
  std::lock_guard<std::recursive_mutex> g(S().lock);
  return S().decls.Remove(list) ? BC_OK : BC_E_NOTHING_TO_FREE;
}

BCRESULT blkcomp_DeclGetInfo(HBCDECL list, BCDECLINFO* info) {
  if (!info) return BC_E_ARG;
  DECL(d, list);
  *info = d->Info();
  return BC_OK;
}

BCRESULT blkcomp_DeclGetItem(HBCDECL list, uint32_t index, BCDECLITEM* item, int flags) {
  if (!item) return BC_E_ARG;
  DECL(d, list);
  // Item numbers in this interface start at 1, while positions in items start at 0. The same test
  // and the same minus one recur in the functions below.
  if (index == 0 || index > d->items.size()) return BC_E_NOT_FOUND;
  FillItem(d->items[index - 1], item);
  return BC_OK;
}

BCRESULT blkcomp_DeclFind(HBCDECL list, const char* name, BCDECLITEM* item, uint32_t* index) {
  if (!name) return BC_E_ARG;
  DECL(d, list);
  std::optional<size_t> i = d->Find(name);
  if (!i) return BC_E_NOT_FOUND;
  if (item) FillItem(d->items[*i], item);
  if (index) *index = static_cast<uint32_t>(*i + 1);
  return BC_OK;
}

BCRESULT blkcomp_DeclFindByOffset(HBCDECL list, uint32_t element, uint32_t* index) {
  if (!index) return BC_E_ARG;
  DECL(d, list);
  std::optional<size_t> i = d->FindElement(element);
  if (!i) return BC_E_NOT_FOUND;
  *index = static_cast<uint32_t>(*i + 1);
  return BC_OK;
}

// The new item takes the place index, and what stood there moves back; a list of 5 items accepts 1
// to 6, where 6 appends. A STRUCT brings its END_STRUCT along and so adds two items.
BCRESULT blkcomp_DeclInsert(HBCDECL list, uint32_t index, const BCDECLITEM* item, int mode) {
  if (!item) return BC_E_ARG;
  std::lock_guard<std::recursive_mutex> guard_(S().lock);
  Decl* d = S().decls.Get(list);  // a run of inserts is laid out once, at its end
  if (!d) return BC_E_HANDLE;
  if (index == 0 || index > d->items.size() + 1) return BC_E_NOT_FOUND;
  if (item->section < BC_SECTION_IN || item->section > BC_SECTION_TEMP || !ValidInsertType(item->type))
    return BC_E_ARG;
  DeclItem it;
  it.section = item->section;
  it.type = item->type;
  // At most 79 bytes are read, so a name that fills its field without a terminator does not run on
  // into the next field.
  it.name.assign(item->name, strnlen(item->name, 79));
  it.typeNumber = item->typeNumber;
  if (it.type == BC_TYPE_STRING && it.typeNumber == 0) it.typeNumber = 254;
  // One element, 0..0, until blkcomp_DeclSetArrayBounds sets the real bounds. The element type is
  // an item of its own after the array and is not added here.
  if (it.type == BC_TYPE_ARRAY) it.dims = {Bounds{0, 0}};
  // Nothing is looked up in the project here, so the type stays marked as not found and
  // blkcomp_DeclGetItem reports its number as negative.
  if (it.type == BC_TYPE_UDT) it.unresolved = true;
  auto pos = d->items.begin() + static_cast<long>(index - 1);
  // The end goes in first and the head is then put in front of it at the same place. pos is taken
  // anew from the first insert, because growing the vector invalidates the old iterator.
  if (it.type == BC_TYPE_STRUCT) {
    DeclItem end;
    end.kind = BC_ITEM_END;
    end.section = it.section;
    end.type = BC_TYPE_STRUCT;
    pos = d->items.insert(pos, end);
  }
  d->items.insert(pos, std::move(it));
  if (mode == BC_INSERT_MORE) d->layoutPending = true;
  else d->Layout();
  return BC_OK;
}

BCRESULT blkcomp_DeclDelete(HBCDECL list, uint32_t index) {
  DECL(d, list);
  if (index == 0 || index > d->items.size()) return BC_E_NOT_FOUND;
  size_t i = index - 1;
  // An END_STRUCT cannot go alone, as its head would stay open. Deleting the head removes
  // everything up to the end: with i = 2 and last = 5 four items go.
  if (d->items[i].kind == BC_ITEM_END) return BC_E_ARG;
  size_t last = d->Extent(i);
  d->items.erase(d->items.begin() + static_cast<long>(i), d->items.begin() + static_cast<long>(last + 1));
  d->Layout();
  return BC_OK;
}

// For a scalar, value is the number itself. For an array it is the address of a chain of
// BCINITREC, and 0 is an empty chain that clears the entries.
BCRESULT blkcomp_DeclSetInitValue(HBCDECL list, uint32_t index, intptr_t value) {
  UNLAID_DECL(d, list);  // the value of an item needs no addresses
  if (index == 0 || index > d->items.size()) return BC_E_NOT_FOUND;
  size_t i = index - 1;
  DeclItem& it = d->items[i];
  if (it.type == BC_TYPE_ARRAY) {
    // The element type is the unnamed item right after the array. While there is none, the values
    // are treated as BYTE.
    uint8_t et = i + 1 < d->items.size() && d->items[i + 1].name.empty() ? d->items[i + 1].type : BC_TYPE_BYTE;
    if (!IsElementary(et)) return BC_E_ARG;
    std::vector<InitEntry> entries;
    std::set<const BCINITREC*> seen;
    std::vector<BCINITREC*> owned;
    for (auto* r = reinterpret_cast<BCINITREC*>(value); r; r = r->next) {
      // A record met twice means that the chain loops. Returning here leaves the item as it was
      // and no record taken over.
      if (!seen.insert(r).second || entries.size() > 0xFFFF) return BC_E_ARG;
      InitEntry e;
      e.repeat = r->repeat ? r->repeat : 1;
      uint32_t v = r->value;
      uint32_t bits = ElementaryBits(et, 0);
      // Cuts the value to the width of the element type: for BYTE, 0x1FF becomes 0xFF. Types of 32
      // bits skip this, as shifting by 32 is undefined.
      if (bits < 32) v &= (1u << bits) - 1;
      e.value = v;
      e.text = ValueText(et, static_cast<int32_t>(et == BC_TYPE_INT ? static_cast<int16_t>(v) : static_cast<int32_t>(v)));
      entries.push_back(std::move(e));
      if (IsAllocated(r)) owned.push_back(r);
    }
    // A second pass, after the whole chain has been checked: the loop above still had to read next
    // from each record, and on an error the records must stay with the caller.
    for (BCINITREC* r : owned) TakeOver(r);
    it.arrayInit = std::move(entries);
    return BC_OK;
  }
  if (!IsElementary(it.type) || it.type == BC_TYPE_DT || it.type == BC_TYPE_POINTER || it.type == BC_TYPE_ANY)
    return BC_E_ARG;
  uint32_t bits = ElementaryBits(it.type, 0);
  uint32_t v = static_cast<uint32_t>(value);
  if (bits < 32) v &= (1u << bits) - 1;
  // INT is sign-extended from 16 bits, so 0xFFFF is stored as -1. Value and text are set together
  // and must agree, because the binary form leaves the text out when it follows from the value.
  int32_t sv = it.type == BC_TYPE_INT ? static_cast<int16_t>(v) : static_cast<int32_t>(v);
  it.value = sv;
  it.initText = ValueText(it.type, sv);
  return BC_OK;
}

BCRESULT blkcomp_DeclGetInitValue(HBCDECL list, uint32_t index, intptr_t* value) {
  if (!value) return BC_E_ARG;
  DECL(d, list);
  if (index == 0 || index > d->items.size()) return BC_E_NOT_FOUND;
  size_t i = index - 1;
  // For an array the result is the address of a record that belongs to the list, so it must not be
  // used after the list is freed.
  if (d->items[i].type == BC_TYPE_ARRAY) *value = reinterpret_cast<intptr_t>(d->ArrayValue(i));
  else *value = d->items[i].value;
  return BC_OK;
}

BCRESULT blkcomp_DeclSetArrayBounds(HBCDECL list, uint32_t index, BCBOUNDS* bounds) {
  if (!bounds) return BC_E_ARG;
  UNLAID_DECL(d, list);
  if (index == 0 || index > d->items.size() || d->items[index - 1].type != BC_TYPE_ARRAY) return BC_E_NOT_FOUND;
  std::vector<Bounds> dims;
  std::vector<BCBOUNDS*> owned;
  for (BCBOUNDS* b = bounds; b; b = b->next) {
    // The limit of six dimensions also ends a chain that loops. A lower bound equal to the upper
    // one is allowed and means a single element. Nothing is changed before the whole chain has
    // passed.
    if (dims.size() >= 6 || b->lower > b->upper) return BC_E_ARG;
    dims.push_back(Bounds{b->lower, b->upper});
    if (IsAllocated(b)) owned.push_back(b);
  }
  for (BCBOUNDS* b : owned) TakeOver(b);
  d->items[index - 1].dims = std::move(dims);
  d->layoutPending = true;  // laid out by the next call that reads addresses
  return BC_OK;
}

BCRESULT blkcomp_DeclGetSysAttrs(HBCDECL list, uint32_t index, BCSYSATTRS** attrs) {
  if (!attrs) return BC_E_ARG;
  *attrs = nullptr;
  DECL(d, list);
  if (index == 0 || index > d->items.size()) return BC_E_NOT_FOUND;
  auto h = std::make_unique<SysAttrHolder>();
  // All texts go in before the first pointer is taken. A later push_back could move the strings
  // and leave earlier c_str pointers dangling.
  for (const auto& [n, v] : d->items[index - 1].sysAttrs) {
    h->texts.push_back(n);
    h->texts.push_back(v);
  }
  for (size_t k = 0; k + 1 < h->texts.size(); k += 2)
    h->items.push_back(BCSYSATTR{h->texts[k].c_str(), h->texts[k + 1].c_str()});
  h->head.count = static_cast<uint32_t>(h->items.size());
  h->head.items = h->items.empty() ? nullptr : h->items.data();
  *attrs = &h->head;
  // Moving the unique_ptr does not move the holder itself, so the address just given to the caller
  // stays valid until blkcomp_FreeSysAttrs.
  SysAttrHolders()[&h->head] = std::move(h);
  return BC_OK;
}

BCRESULT blkcomp_FreeSysAttrs(BCSYSATTRS* attrs) {
  if (!attrs) return BC_E_NOTHING_TO_FREE;
  std::lock_guard<std::recursive_mutex> g(S().lock);
  // The pointer serves only as a key and is not followed, so one that is unknown or already freed
  // gives BC_E_HANDLE.
  return SysAttrHolders().erase(attrs) ? BC_OK : BC_E_HANDLE;
}

BCRESULT blkcomp_GetTypeName(HBCCONTEXT context, int flags, const BCTYPEREC* type, char* text, uint32_t size) {
  if (!type || !text) return BC_E_ARG;
  std::string name = TypeName(type->type, type->number);
  if (name.empty()) return BC_E_NOT_FOUND;
  if (name.size() + 1 > size) return BC_E_TOO_SMALL;
  std::memcpy(text, name.c_str(), name.size() + 1);
  return BC_OK;
}

// Uses *length as blkcomp_DeclToBuffer uses *size: the space needed with the terminator when it is
// too small, the plain length on success.
BCRESULT blkcomp_GetTypeText(HBCCONTEXT context, const BCTYPEREC* type, char* text, uint32_t* length) {
  if (!type || !text || !length) return BC_E_ARG;
  std::string name = TypeName(type->type, type->number);
  if (name.empty()) return BC_E_NOT_FOUND;
  if (name.size() + 1 > *length) {
    *length = static_cast<uint32_t>(name.size() + 1);
    return BC_E_TOO_SMALL;
  }
  std::memcpy(text, name.c_str(), name.size() + 1);
  *length = static_cast<uint32_t>(name.size());
  return BC_OK;
}

}  // extern "C"
