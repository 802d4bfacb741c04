// Names of the block's interface resolved to the places of their items.
#include "host/blkcomp/stl/blkcomp_results.h"
#include "host/blkcomp/stl/interface_resolver.h"
#include "host/blkcomp/stl/stl.h"

namespace tk::blkcomp {

namespace {

void Place(Operand& o, const InterfacePlace& p) {
  o.area = p.area;
  o.size = p.size;
  o.address = p.address;
  o.bit = p.bit;
  o.item_type = p.type;
}

}  // namespace

Resolution ResolveOperand(Operand& o, const void* declarations, const void* block, bool* moved) {
  if (moved) *moved = false;
  InterfaceResolver* r = GetInterfaceResolver();
  if (o.kind != OperandKind::Named || r == nullptr) return Resolution::NoInterface;
  InterfacePlace p;
  Resolution res = r->Resolve(declarations, block, o.name, p);
  if (res != Resolution::Found) return res;
  if (moved)
    *moved = o.item_type != 0 && (o.area != p.area || o.size != p.size || o.address != p.address ||
                                  o.bit != p.bit || o.item_type != p.type);
  Place(o, p);
  return res;
}

void ResolveNames(Statement& st, const void* declarations, const void* block) {
  if (declarations == nullptr && block == nullptr) return;
  for (Operand& o : st.operands) ResolveOperand(o, declarations, block, nullptr);
  for (auto& p : st.params)
    if (p) ResolveOperand(p->operand, declarations, block, nullptr);
}

uint32_t CheckNames(CodeList& list, size_t first, size_t last, const void* block) {
  bool names = false, unresolved = false, moved = false, missing = false;
  auto check = [&](Operand& o) {
    if (o.kind != OperandKind::Named) return;
    names = true;
    bool m = false;
    switch (ResolveOperand(o, nullptr, block, &m)) {
      case Resolution::Found: moved = moved || m; break;
      case Resolution::NotFound: missing = true; break;
      case Resolution::NoInterface: unresolved = true; break;
    }
  };
  for (size_t i = first; i <= last && i < list.statements.size(); ++i) {
    Statement& st = list.statements[i];
    for (Operand& o : st.operands) check(o);
    for (auto& p : st.params)
      if (p) check(p->operand);
  }
  if (missing) return BLKCOMP_W_TYPE_UNRESOLVED;
  if (moved) return BLKCOMP_W_ADDRESS_MOVED;
  if (names && unresolved) return BLKCOMP_W_NO_INTERFACE;
  return BLKCOMP_OK;
}

}  // namespace tk::blkcomp
