// Places of interface names for the statement-list code: the declaration
// list of a handle, or the interface stored with a block.
#include <cctype>

#include "host/blkcomp/core.h"

#if defined(__has_include) && __has_include("host/blkcomp/stl/interface_resolver.h")
#include "host/blkcomp/stl/interface_resolver.h"
#include "host/blkcomp/stl/stl.h"

namespace tk::blkcomp {

namespace {

// "NAME" or "NAME[i,j]"; false for a malformed index.
bool SplitSegment(std::string_view seg, std::string_view* name, std::vector<int>* index) {
  index->clear();
  size_t open = seg.find('[');
  *name = seg.substr(0, open);
  if (open == std::string_view::npos) return true;
  if (seg.back() != ']') return false;
  std::string_view list = seg.substr(open + 1, seg.size() - open - 2);
  while (true) {
    size_t comma = list.find(',');
    std::string_view n = list.substr(0, comma);
    bool neg = !n.empty() && n[0] == '-';
    if (neg) n.remove_prefix(1);
    if (n.empty() || n.size() > 6) return false;
    int v = 0;
    for (char c : n) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
      v = v * 10 + (c - '0');
    }
    index->push_back(neg ? -v : v);
    if (comma == std::string_view::npos) return true;
    list.remove_prefix(comma + 1);
  }
}

uint8_t SizeOf(const DeclItem& it) {
  if (it.instance || !IsElementary(it.type) || it.type == BC_TYPE_STRING) return kSizeNone;
  switch (ElementaryBits(it.type, it.typeNumber)) {
    case 1: return kSizeBit;
    case 8: return kSizeByte;
    case 16: return kSizeWord;
    case 32: return kSizeDword;
    default: return kSizeNone;
  }
}

// Walks a dotted path with constant indexes. Members of array elements (and
// of complex in/out parameters) carry addresses relative to their element,
// so the walk keeps the offset they count from.
Resolution Walk(const Decl& d, std::string_view path, InterfacePlace& place) {
  if (!path.empty() && path[0] == '#') path.remove_prefix(1);
  std::optional<size_t> cur;
  uint64_t offset = 0;  // added to the addresses of the items looked at
  uint64_t bit = 0;
  std::vector<int> index;
  bool first = true;
  const DeclLookup* lookup = d.Lookup();
  auto extent = [&](size_t i) { return lookup ? lookup->extent[i] : d.Extent(i); };
  while (true) {
    size_t dot = path.find('.');
    std::string_view name;
    if (!SplitSegment(path.substr(0, dot), &name, &index)) return Resolution::NotFound;
    if (first) {
      if (lookup) {
        const auto at = lookup->top.find(Upper(name));
        if (at != lookup->top.end()) cur = at->second;
      } else {
        for (size_t i = 0; i < d.items.size(); i = d.Extent(i) + 1)
          if (d.items[i].kind == BC_ITEM_TOP && EqualsNoCase(d.items[i].name, name)) {
            cur = i;
            break;
          }
      }
      first = false;
    } else {
      size_t s = *cur;
      if (d.items[s].type != BC_TYPE_STRUCT) return Resolution::NotFound;
      std::optional<size_t> found;
      const size_t end = extent(s);
      for (size_t j = s + 1; j < end; j = extent(j) + 1)
        if (EqualsNoCase(d.items[j].name, name)) {
          found = j;
          break;
        }
      cur = found;
    }
    if (!cur) return Resolution::NotFound;
    const DeclItem* it = &d.items[*cur];
    // Members of a UDT or of a multiple instance are not known here.
    if ((it->type == BC_TYPE_UDT || it->instance) && (dot != std::string_view::npos || !index.empty()))
      return Resolution::NoInterface;
    bool pointer = it->section == BC_SECTION_IN_OUT && it->kind == BC_ITEM_TOP && SizeOf(*it) == kSizeNone;
    if (pointer && (dot != std::string_view::npos || !index.empty())) return Resolution::NoInterface;
    bit = offset + it->bitAddress;
    if (!index.empty()) {
      if (it->type != BC_TYPE_ARRAY || index.size() != it->dims.size() || *cur + 1 >= d.items.size())
        return Resolution::NotFound;
      uint64_t linear = 0;
      for (size_t k = 0; k < index.size(); ++k) {
        const Bounds& b = it->dims[k];
        if (index[k] < b.lower || index[k] > b.upper) return Resolution::NotFound;
        linear = linear * static_cast<uint64_t>(b.upper - b.lower + 1) + static_cast<uint64_t>(index[k] - b.lower);
      }
      const DeclItem& e = d.items[*cur + 1];
      uint64_t stride = e.type == BC_TYPE_BOOL ? 1 : e.sizeBits <= 8 ? 8 : EvenBits(e.sizeBits);
      bit += linear * stride;
      offset = bit;  // the element's members count from its start
      cur = *cur + 1;
      it = &e;
    }
    if (dot == std::string_view::npos) {
      if (bit / 8 > 65535) return Resolution::NotFound;
      place.area = it->section == BC_SECTION_TEMP ? kAreaLocal : kAreaInstance;
      place.size = pointer ? static_cast<uint8_t>(kSizeNone) : SizeOf(*it);
      place.address = static_cast<uint32_t>(bit / 8);
      place.bit = place.size == kSizeBit ? static_cast<uint8_t>(bit % 8) : 0;
      place.type = it->type;
      return Resolution::Found;
    }
    path.remove_prefix(dot + 1);
  }
}

class DeclResolver : public InterfaceResolver {
 public:
  Resolution Resolve(const void* declarations, const void* block, std::string_view path,
                     InterfacePlace& place) override {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    const Decl* d = declarations ? FindDecl(static_cast<HBCDECL>(const_cast<void*>(declarations))) : nullptr;
    std::shared_ptr<const Decl> stored;
    if (!d && block) {
      stored = SharedInterfaceOfObject(static_cast<HAUTOBJ>(const_cast<void*>(block)));
      if (!stored) return Resolution::NoInterface;
      d = stored.get();
    }
    if (!d) return Resolution::NoInterface;
    return Walk(*d, path, place);
  }
};

// Registered when the library is loaded and never taken back: operands are
// resolved for as long as the process runs.
[[maybe_unused]] const bool g_registered = [] {
  SetInterfaceResolver(new DeclResolver);
  return true;
}();

}  // namespace

}  // namespace tk::blkcomp
#endif
