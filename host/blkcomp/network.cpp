// Networks of the block library: the logic of one condition as a
// series-parallel graph of elements between a start and an end element.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "host/blkcomp/blkcomp.h"
#include "host/blkcomp/core.h"

namespace tk::blkcomp {
namespace {

// Links are ids, not pointers, and each link is stored at both ends: in down of one element and in
// up of the other. Every rewiring has to change both lists. For joints, partner ties the opening
// one (subKind 0) to the closing one (subKind 1); it stays 0 for other elements.
struct NetElement {
  uint16_t kind = 0;
  uint32_t subKind = 0;
  uint16_t type = 0;
  HBCNETELEM partner = 0;
  uint32_t owner[3] = {0, 0, 0};
  std::vector<HBCNETELEM> down;  // branch order
  std::vector<HBCNETELEM> up;
};

struct Network {
  HBCNETELEM start = 0;
  HBCNETELEM end = 0;
  std::map<HBCNETELEM, NetElement> elements;

  NetElement* Find(HBCNETELEM id) {
    auto it = elements.find(id);
    return it == elements.end() ? nullptr : &it->second;
  }
};

// One mutex guards the networks and both counters. Element ids are drawn from a single counter for
// all networks, which is what lets blkcomp_NetInsert move elements across without renumbering
// them.
struct NetState {
  std::mutex lock;
  std::map<uintptr_t, std::unique_ptr<Network>> nets;
  uintptr_t nextNet = 1;
  HBCNETELEM nextElement = 1;
};

// Created on first use and never destroyed, so calls made while the process shuts down still find
// a live mutex and map.
NetState& N() {
  static NetState& state = *new NetState;
  return state;
}

// Null for an unknown handle. The caller must hold the lock, and the pointer is good only until
// that network is erased.
Network* FindNet(HBCNET handle) {
  auto it = N().nets.find(reinterpret_cast<uintptr_t>(handle));
  return it == N().nets.end() ? nullptr : it->second.get();
}

// Zero means "no element" in partner and in results, so the counter skips it when it wraps. The
// caller must hold the lock.
HBCNETELEM NewId() {
  HBCNETELEM id = N().nextElement++;
  if (N().nextElement == 0) N().nextElement = 1;
  return id;
}

bool IsContactType(int type) { return type == BC_NET_TYPE_CONTACT || type == BC_NET_TYPE_NCONTACT; }
bool IsBoxType(int type) { return type >= BC_NET_TYPE_BOX_MIN && type <= BC_NET_TYPE_BOX_MAX; }
bool IsLogic(const NetElement& e) {
  return e.kind == BC_NET_CONTACT || e.kind == BC_NET_NCONTACT || e.kind == BC_NET_BOX;
}

// Swaps the id in place, so the branch keeps its position in the list; an id that is not there
// changes nothing.
void Replace(std::vector<HBCNETELEM>& list, HBCNETELEM from, HBCNETELEM to) {
  auto it = std::find(list.begin(), list.end(), from);
  if (it != list.end()) *it = to;
}

void RemoveOne(std::vector<HBCNETELEM>& list, HBCNETELEM id) {
  auto it = std::find(list.begin(), list.end(), id);
  if (it != list.end()) list.erase(it);
}

void SetOwner(NetElement& e, const uint32_t owner[3]) {
  if (owner) std::memcpy(e.owner, owner, sizeof e.owner);
}

// A list for the caller, freed with blkcomp_FreeArray; null for none.
BCRESULT HandOut(const std::vector<HBCNETELEM>& ids, BCNETELEMS** list) {
  *list = nullptr;
  // No elements is a success with a null list, not an error.
  if (ids.empty()) return BC_OK;
  void* memory = nullptr;
  // Header and ids share one block, the ids directly behind the header, so a single free releases
  // both.
  const BCRESULT r =
      blkcomp_Alloc(static_cast<uint32_t>(sizeof(BCNETELEMS) + ids.size() * sizeof(HBCNETELEM)), &memory);
  if (r != BC_OK) return r;
  auto* header = static_cast<BCNETELEMS*>(memory);
  header->count = static_cast<uint16_t>(ids.size());
  header->elements = reinterpret_cast<HBCNETELEM*>(header + 1);
  std::copy(ids.begin(), ids.end(), header->elements);
  *list = header;
  return BC_OK;
}

// The series path of logic elements that leads from the downstream element
// at index `branch` of from to `to`; empty when that branch does not.
std::vector<HBCNETELEM> SeriesPath(Network& net, const NetElement& from, size_t branch, HBCNETELEM to) {
  std::vector<HBCNETELEM> path;
  HBCNETELEM at = from.down[branch];
  // The step count ends the walk even if the links should form a loop. A branch that leads
  // straight to `to` never enters the loop and gives the same empty path as a failure.
  for (size_t steps = 0; at != to; ++steps) {
    const NetElement* e = net.Find(at);
    // A joint on the way ends the search, so a branch that contains a nested group does not count
    // as a series path.
    if (!e || !IsLogic(*e) || e->up.size() != 1 || e->down.size() != 1 || steps > net.elements.size()) return {};
    path.push_back(at);
    at = e->down[0];
  }
  return path;
}

}  // namespace
}  // namespace tk::blkcomp

using namespace tk::blkcomp;

extern "C" {

BCRESULT blkcomp_NetCreate(HBCNET* net, HBCNETELEM* start, HBCNETELEM* end) {
  if (!net) return BC_E_ARG;
  std::lock_guard<std::mutex> g(N().lock);
  auto network = std::make_unique<Network>();
  network->start = NewId();
  network->end = NewId();
  // An empty network is the start linked directly to the end; elements are then added by splitting
  // that link.
  NetElement& s = network->elements[network->start];
  s.kind = BC_NET_START;
  s.down = {network->end};
  NetElement& e = network->elements[network->end];
  e.kind = BC_NET_END;
  e.type = BC_NET_TYPE_END;
  e.up = {network->start};
  if (start) *start = network->start;
  if (end) *end = network->end;
  // The handle is a running number cast to the handle type and is never dereferenced. Numbers are
  // not reused after a free, so an old handle simply fails the lookup.
  const uintptr_t id = N().nextNet++;
  N().nets[id] = std::move(network);
  *net = reinterpret_cast<HBCNET>(id);
  return BC_OK;
}

BCRESULT blkcomp_NetFree(HBCNET net) {
  std::lock_guard<std::mutex> g(N().lock);
  return N().nets.erase(reinterpret_cast<uintptr_t>(net)) ? BC_OK : BC_E_NOTHING_TO_FREE;
}

BCRESULT blkcomp_NetCopy(HBCNET source, HBCNET* copy) {
  if (!copy) return BC_E_ARG;
  std::lock_guard<std::mutex> g(N().lock);
  Network* from = FindNet(source);
  if (!from) return BC_E_HANDLE;
  std::map<HBCNETELEM, HBCNETELEM> ids;
  // All new ids are assigned before any element is copied, because links can point to elements
  // that come later in the map.
  for (const auto& [id, e] : from->elements) ids[id] = NewId();
  // Zero stays zero, so an element without a partner has none in the copy either.
  auto mapped = [&](HBCNETELEM id) { return id ? ids[id] : 0; };
  auto network = std::make_unique<Network>();
  network->start = mapped(from->start);
  network->end = mapped(from->end);
  for (const auto& [id, e] : from->elements) {
    NetElement c = e;
    c.partner = mapped(e.partner);
    for (HBCNETELEM& d : c.down) d = mapped(d);
    for (HBCNETELEM& u : c.up) u = mapped(u);
    network->elements[ids[id]] = std::move(c);
  }
  const uintptr_t id = N().nextNet++;
  N().nets[id] = std::move(network);
  *copy = reinterpret_cast<HBCNET>(id);
  return BC_OK;
}

BCRESULT blkcomp_NetGetRoot(HBCNET net, BCNETROOT* root) {
  if (!root) return BC_E_ARG;
  std::lock_guard<std::mutex> g(N().lock);
  Network* n = FindNet(net);
  if (!n) return BC_E_HANDLE;
  const NetElement* end = n->Find(n->end);
  root->size = static_cast<uint32_t>(n->elements.size());
  root->start = n->start;
  root->end = n->end;
  // The element just before the end; in an empty network that is the start itself.
  root->current = end && !end->up.empty() ? end->up[0] : 0;
  return BC_OK;
}

BCRESULT blkcomp_NetGetElementInfo(HBCNET net, HBCNETELEM element, BCNETELEMINFO* info) {
  if (!info) return BC_E_ARG;
  std::lock_guard<std::mutex> g(N().lock);
  Network* n = FindNet(net);
  if (!n) return BC_E_HANDLE;
  const NetElement* e = n->Find(element);
  if (!e) return BC_E_NOT_FOUND;
  *info = BCNETELEMINFO{};
  info->element = element;
  info->partner = e->partner;
  info->subKind = e->subKind;
  info->kind = e->kind;
  info->type = e->type;
  std::memcpy(info->owner, e->owner, sizeof info->owner);
  return BC_OK;
}

BCRESULT blkcomp_NetGetElements(HBCNET net, HBCNETELEM element, int direction, BCNETELEMS** list) {
  if (!list || (direction != BC_NET_DOWNSTREAM && direction != BC_NET_UPSTREAM)) return BC_E_ARG;
  *list = nullptr;
  std::lock_guard<std::mutex> g(N().lock);
  Network* n = FindNet(net);
  if (!n) return BC_E_HANDLE;
  const NetElement* e = n->Find(element);
  if (!e) return BC_E_NOT_FOUND;
  return HandOut(direction == BC_NET_DOWNSTREAM ? e->down : e->up, list);
}

BCRESULT blkcomp_NetAddElement(HBCNET net, HBCNETELEM from, HBCNETELEM to, int type, const uint32_t owner[3],
                               int flags, HBCNETELEM* element, uint32_t* position) {
  (void)flags;
  if (!IsContactType(type) && !IsBoxType(type)) return BC_E_ARG;
  std::lock_guard<std::mutex> g(N().lock);
  Network* n = FindNet(net);
  if (!n) return BC_E_HANDLE;
  NetElement* a = n->Find(from);
  NetElement* b = n->Find(to);
  if (!a || !b) return BC_E_NOT_FOUND;
  // from and to must be direct neighbours: the new element splits this one link and takes over its
  // place among the branches of from.
  auto at = std::find(a->down.begin(), a->down.end(), to);
  if (at == a->down.end()) return BC_E_NOT_FOUND;
  if (n->elements.size() >= BC_NET_MAX_ELEMENTS) return BC_E_TOO_SMALL;
  const HBCNETELEM id = NewId();
  *at = id;
  // Counted from 1, so an element put into the first branch reports position 1.
  const uint32_t place = static_cast<uint32_t>(at - a->down.begin()) + 1;
  Replace(b->up, from, id);
  NetElement& e = n->elements[id];  // a and b stay valid: map nodes do not move
  e.kind = type == BC_NET_TYPE_CONTACT ? BC_NET_CONTACT : type == BC_NET_TYPE_NCONTACT ? BC_NET_NCONTACT : BC_NET_BOX;
  e.type = static_cast<uint16_t>(type);
  SetOwner(e, owner);
  e.up = {from};
  e.down = {to};
  if (element) *element = id;
  if (position) *position = place;
  return BC_OK;
}

// Places the content of part in parallel to a series path between from and to. All checks come
// before the first change, so a failure leaves both networks as they were; on success part is used
// up and its handle is no longer valid.
BCRESULT blkcomp_NetInsert(HBCNET net, HBCNETELEM from, HBCNETELEM to, HBCNET part) {
  std::lock_guard<std::mutex> g(N().lock);
  Network* n = FindNet(net);
  Network* p = FindNet(part);
  if (!n || !p || n == p) return BC_E_HANDLE;
  NetElement* a = n->Find(from);
  NetElement* b = n->Find(to);
  if (!a || !b) return BC_E_NOT_FOUND;
  NetElement* ps = p->Find(p->start);
  NetElement* pe = p->Find(p->end);
  // The part needs exactly one element behind its start and one before its end, and may not be
  // empty. Content that begins or ends with parallel branches meets this through its joints.
  if (!ps || !pe || ps->down.size() != 1 || pe->up.size() != 1 || ps->down[0] == p->end) return BC_E_ARG;
  size_t branch = 0;
  std::vector<HBCNETELEM> path;
  for (; branch < a->down.size() && path.empty(); ++branch) path = SeriesPath(*n, *a, branch, to);
  if (path.empty()) return BC_E_NOT_FOUND;
  // The loop still counts up after a hit: a path found in branch 0 leaves branch at 1, and this
  // brings it back to 0.
  --branch;
  // When from and to are the two joints of one group, the part becomes another branch of it and no
  // new joints are needed.
  const bool sameGroup = a->kind == BC_NET_JOINT && a->subKind == 0 && a->partner == to;
  // The part's start and end are not taken over, hence the 2 added to the limit. With 6 elements,
  // a part of 3 and a new group, the sum is 11 and the network ends up with 9.
  if (n->elements.size() + p->elements.size() + (sameGroup ? 0 : 2) > BC_NET_MAX_ELEMENTS + 2)
    return BC_E_TOO_SMALL;
  const HBCNETELEM first = ps->down[0];
  const HBCNETELEM last = pe->up[0];
  // The part's content moves over with its ids.
  for (auto& [id, e] : p->elements)
    if (id != p->start && id != p->end) n->elements[id] = std::move(e);
  // Looked up in the target network, as the elements have just moved there. With a part of one
  // element, f and l are the same element.
  NetElement& f = n->elements[first];
  NetElement& l = n->elements[last];
  if (sameGroup) {
    // A further branch behind the group's last one, in both joints' lists.
    a->down.push_back(first);
    b->up.push_back(last);
    Replace(f.up, p->start, from);
    Replace(l.down, p->end, to);
  } else {
    const HBCNETELEM open = NewId();
    const HBCNETELEM close = NewId();
    NetElement& o = n->elements[open];
    NetElement& c = n->elements[close];
    o.kind = c.kind = BC_NET_JOINT;
    o.subKind = 0;
    c.subKind = 1;
    o.partner = close;
    c.partner = open;
    a->down[branch] = open;
    o.up = {from};
    // The existing path stays the first branch and the inserted part becomes the second; c.up
    // below has to list them in the same order.
    o.down = {path.front(), first};
    n->elements[path.front()].up = {open};
    n->elements[path.back()].down = {close};
    c.up = {path.back(), last};
    c.down = {to};
    Replace(b->up, path.back(), close);
    Replace(f.up, p->start, open);
    Replace(l.down, p->end, close);
  }
  // Only now may the part go, since the rewiring above still reads its start and end ids.
  N().nets.erase(reinterpret_cast<uintptr_t>(part));
  return BC_OK;
}

BCRESULT blkcomp_NetDeleteElements(HBCNET net, uint32_t count, const HBCNETELEM* elements, BCNETELEMS** removed) {
  if (removed) *removed = nullptr;
  if (count == 0 || !elements) return BC_E_ARG;
  std::lock_guard<std::mutex> g(N().lock);
  Network* n = FindNet(net);
  if (!n) return BC_E_HANDLE;
  std::vector<HBCNETELEM> gone(elements, elements + count);
  for (uint32_t i = 0; i < count; ++i) {
    const NetElement* e = n->Find(elements[i]);
    if (!e) return BC_E_NOT_FOUND;
    // Joints cannot be deleted by id; they disappear when their group shrinks to one branch.
    if (!IsLogic(*e) || e->up.size() != 1 || e->down.size() != 1) return BC_E_ARG;
    // A repeated id is refused, because its second round below would look for an element that is
    // already erased.
    if (std::count(elements, elements + count, elements[i]) != 1) return BC_E_ARG;
  }
  for (HBCNETELEM x : gone) {
    NetElement& e = n->elements[x];
    // Both neighbours are copied out, as e is gone after the erase. They are read anew for each
    // id, so links changed by earlier rounds of this call are taken into account.
    const HBCNETELEM u = e.up[0];
    const HBCNETELEM d = e.down[0];
    NetElement& up = n->elements[u];
    NetElement& down = n->elements[d];
    Replace(up.down, x, d);
    Replace(down.up, x, u);
    n->elements.erase(x);
    if (up.kind == BC_NET_JOINT && up.subKind == 0 && up.partner == d) {
      // The branch is empty now: it goes, and a group of one branch left
      // is no group any more.
      RemoveOne(up.down, d);
      RemoveOne(down.up, u);
      // With branches A and B, deleting B leaves only A: the element before the group is linked to
      // A, A to the one after it, and both joints are erased.
      if (up.down.size() == 1 && down.up.size() == 1 && up.up.size() == 1 && down.down.size() == 1) {
        const HBCNETELEM before = up.up[0], after = down.down[0];
        const HBCNETELEM first = up.down[0], last = down.up[0];
        Replace(n->elements[before].down, u, first);
        Replace(n->elements[first].up, u, before);
        Replace(n->elements[last].down, d, after);
        Replace(n->elements[after].up, d, last);
        n->elements.erase(u);
        n->elements.erase(d);
      }
    }
  }
  // Lists the requested ids in the caller's order; joints that went with a group are not among
  // them.
  return removed ? HandOut(gone, removed) : BC_OK;
}

// Changes an element only within its family, contact to negated contact or box to box, and leaves
// its links alone. A null owner keeps the stored one.
BCRESULT blkcomp_NetSetElementType(HBCNET net, HBCNETELEM element, int type, const uint32_t owner[3], int flags) {
  (void)flags;
  std::lock_guard<std::mutex> g(N().lock);
  Network* n = FindNet(net);
  if (!n) return BC_E_HANDLE;
  NetElement* e = n->Find(element);
  if (!e) return BC_E_NOT_FOUND;
  const bool contact = e->kind == BC_NET_CONTACT || e->kind == BC_NET_NCONTACT;
  if (contact && IsContactType(type)) {
    e->kind = type == BC_NET_TYPE_CONTACT ? BC_NET_CONTACT : BC_NET_NCONTACT;
  } else if (!(e->kind == BC_NET_BOX && IsBoxType(type))) {
    return BC_E_ARG;
  }
  e->type = static_cast<uint16_t>(type);
  SetOwner(*e, owner);
  return BC_OK;
}

}  // extern "C"
