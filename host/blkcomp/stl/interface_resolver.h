// Process-wide hook through which names of a block's interface
// ("SQ_FLAGS.CYC_OP", "#S_IDX") resolve to the place of the item: the
// session library implements it on its declaration lists.
#pragma once

#include <cstdint>
#include <string_view>

namespace tk::blkcomp {

struct InterfacePlace {
  uint8_t area = 0;      // kAreaInstance (parameters, statics) or kAreaLocal (temporaries)
  uint8_t size = 0;      // kSizeBit .. kSizeDword; kSizeNone for items no single access reaches
  uint32_t address = 0;  // byte
  uint8_t bit = 0;
  uint8_t type = 0;      // the item's type code
};

enum class Resolution : uint8_t {
  Found,
  NotFound,     // the interface has no such item
  NoInterface,  // neither a declaration list nor a block interface to look in
};

class InterfaceResolver {
 public:
  virtual ~InterfaceResolver() = default;
  // declarations: a declaration list handle, else the interface of block
  // (a project object) is read; both may be null.
  virtual Resolution Resolve(const void* declarations, const void* block, std::string_view path,
                             InterfacePlace& place) = 0;
};

struct Operand;
// Places a Named operand (leaves others alone); *moved (may be null) gets
// true when it held another place before.
Resolution ResolveOperand(Operand& operand, const void* declarations, const void* block, bool* moved);

// May be null: names stay unresolved. The resolver must outlive its
// registration.
void SetInterfaceResolver(InterfaceResolver* resolver);
InterfaceResolver* GetInterfaceResolver();

}  // namespace tk::blkcomp
