// Networks through the library's C interface: building a condition's logic
// element by element, copying, deleting, and what the walk of a caller sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "host/blkcomp/blkcomp.h"

namespace network_test {

// The elements downstream (or upstream) of an element, the list freed.
std::vector<HBCNETELEM> Connected(HBCNET net, HBCNETELEM e, int direction) {
  // An empty result comes back as a null list, not as an array with count 0, so only a non-null
  // list is copied and freed.
  BCNETELEMS* list = nullptr;
  EXPECT_EQ(BC_OK, blkcomp_NetGetElements(net, e, direction, &list));
  std::vector<HBCNETELEM> out;
  if (list) {
    out.assign(list->elements, list->elements + list->count);
    EXPECT_EQ(BC_OK, blkcomp_FreeArray(list));
  }
  return out;
}

BCNETELEMINFO Info(HBCNET net, HBCNETELEM e) {
  BCNETELEMINFO info{};
  EXPECT_EQ(BC_OK, blkcomp_NetGetElementInfo(net, e, &info));
  return info;
}

// The network as text: contacts and boxes by the label in their first owner
// word ('N' prefix for a negated contact, '#' and the type for a box),
// groups as "(branch|branch)". Checks on the way that every downstream link
// has its upstream link back.
std::string Render(HBCNET net, HBCNETELEM from, HBCNETELEM stop, int budget = 200) {
  // The walk stops in front of `stop` without printing it, which lets a nested call render just
  // one branch. "S-(a|b)-c-E" comes from the start, an opening joint whose two branches are
  // rendered by nested calls, then c and the end.
  std::string out;
  auto put = [&out](const std::string& token) { out += (out.empty() ? "" : "-") + token; };
  HBCNETELEM at = from;
  // The budget bounds the walk if broken links form a cycle, so a faulty network gives a wrong
  // text instead of a hang. Nested calls get what is left of it by value.
  while (at != stop && budget-- > 0) {
    const BCNETELEMINFO info = Info(net, at);
    std::vector<HBCNETELEM> down = Connected(net, at, BC_NET_DOWNSTREAM);
    for (HBCNETELEM d : down) {
      std::vector<HBCNETELEM> up = Connected(net, d, BC_NET_UPSTREAM);
      EXPECT_NE(up.end(), std::find(up.begin(), up.end(), at)) << "no link back to " << at;
    }
    // A joint with subKind 0 opens a group and its partner closes it. Each branch is rendered up
    // to the partner, then the walk resumes at the element behind the partner, so the closing
    // joint adds no token of its own.
    if (info.kind == BC_NET_JOINT && info.subKind == 0) {
      std::string group = "(";
      for (size_t i = 0; i < down.size(); ++i) group += (i ? "|" : "") + Render(net, down[i], info.partner, budget);
      put(group + ")");
      at = Connected(net, info.partner, BC_NET_DOWNSTREAM).at(0);
      continue;
    }
    if (info.kind == BC_NET_CONTACT) put(std::string(1, static_cast<char>(info.owner[0])));
    if (info.kind == BC_NET_NCONTACT) put(std::string("N") + static_cast<char>(info.owner[0]));
    if (info.kind == BC_NET_BOX) put(static_cast<char>(info.owner[0]) + std::string("#") + std::to_string(info.type));
    if (info.kind == BC_NET_START) put("S");
    if (info.kind == BC_NET_END) {
      put("E");
      return out;
    }
    // Outside an opening joint exactly one way on is expected. A dead end or an unexpected fork
    // prints "?" and ends the text, which makes the comparison in the test fail visibly.
    if (down.size() != 1) {
      put("?");
      return out;
    }
    at = down[0];
  }
  return out;
}

// Each test starts with a network of just a start and an end, freed again in TearDown. Networks
// that a test creates or copies besides net_ are its own to free.
class NetworkTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(BC_OK, blkcomp_NetCreate(&net_, &start_, &end_)); }
  void TearDown() override {
    if (net_) {
      EXPECT_EQ(BC_OK, blkcomp_NetFree(net_));
    }
  }
  // 0 is no element's id, so the walk is not cut short and runs through to the end element.
  std::string Text() { return Render(net_, start_, 0); }
  // The label goes into the first owner word, where Render reads it back. `from` and `to` must be
  // directly connected, as the new element is put into that link; without `net` it goes into the
  // fixture's network.
  HBCNETELEM Add(HBCNETELEM from, HBCNETELEM to, char label, int type = BC_NET_TYPE_CONTACT, HBCNET net = nullptr) {
    const uint32_t owner[3] = {static_cast<uint32_t>(label), 0, 0};
    HBCNETELEM e = 0;
    EXPECT_EQ(BC_OK, blkcomp_NetAddElement(net ? net : net_, from, to, type, owner, 0, &e, nullptr));
    return e;
  }
  // Puts a new contact in parallel to the path from -> ... -> to.
  HBCNETELEM Parallel(HBCNETELEM from, HBCNETELEM to, char label) {
    // The library inserts whole networks, so the contact is first built between the start and end
    // of a network of its own. After a successful insert the part is not freed here, and the id of
    // the contact stays usable in net_.
    HBCNET part = nullptr;
    HBCNETELEM s = 0, e = 0;
    EXPECT_EQ(BC_OK, blkcomp_NetCreate(&part, &s, &e));
    HBCNETELEM c = Add(s, e, label, BC_NET_TYPE_CONTACT, part);
    EXPECT_EQ(BC_OK, blkcomp_NetInsert(net_, from, to, part));
    return c;
  }
  BCNETROOT Root() {
    BCNETROOT root{};
    EXPECT_EQ(BC_OK, blkcomp_NetGetRoot(net_, &root));
    return root;
  }

  HBCNET net_ = nullptr;
  HBCNETELEM start_ = 0, end_ = 0;
};

TEST_F(NetworkTest, NewNetworkJoinsStartAndEnd) {
  EXPECT_EQ("S-E", Text());
  const BCNETROOT root = Root();
  // The size counts the start and end elements too, so an empty network has 2.
  EXPECT_EQ(2u, root.size);
  EXPECT_EQ(start_, root.start);
  EXPECT_EQ(end_, root.end);
  EXPECT_EQ(start_, root.current);
  EXPECT_EQ(BC_NET_END, Info(net_, end_).kind);
  EXPECT_EQ(BC_NET_TYPE_END, Info(net_, end_).type);
  EXPECT_EQ(BC_NET_START, Info(net_, start_).kind);
}

TEST_F(NetworkTest, SeriesParallelAndNestedGroups) {
  HBCNETELEM a = Add(start_, end_, 'a');
  HBCNETELEM c = Add(a, end_, 'c');
  EXPECT_EQ("S-a-c-E", Text());
  // b in parallel to a makes a group; d parallel to b joins that group
  // behind b, not a group of its own.
  HBCNETELEM b = Parallel(start_, c, 'b');
  EXPECT_EQ("S-(a|b)-c-E", Text());
  // The only element upstream of b is the opening joint. It and the closing joint name each other
  // as partner, and the steps below use the pair as the ends of a whole branch.
  std::vector<HBCNETELEM> up = Connected(net_, b, BC_NET_UPSTREAM);
  ASSERT_EQ(1u, up.size());
  const BCNETELEMINFO open = Info(net_, up[0]);
  EXPECT_EQ(BC_NET_JOINT, open.kind);
  EXPECT_EQ(0u, open.subKind);
  EXPECT_EQ(1u, Info(net_, open.partner).subKind);
  EXPECT_EQ(up[0], Info(net_, open.partner).partner);
  Parallel(up[0], open.partner, 'x');  // a whole branch: x joins the group as its last branch
  EXPECT_EQ("S-(a|b|x)-c-E", Text());
  // Placed between b and the closing joint, e makes the branch b-e. The path from the opening
  // joint to e then covers b alone, which is only part of a branch, so f opens an inner group.
  HBCNETELEM e = Add(b, open.partner, 'e');
  Parallel(up[0], e, 'f');  // b is not a whole branch any more: a new group around it
  EXPECT_EQ("S-(a|(b|f)-e|x)-c-E", Text());
  // The element upstream of e is now the closing joint of the inner group (b|f). The path from
  // there to the outer closing joint holds only e, so g forms a second inner group behind the
  // first.
  Parallel(Connected(net_, e, BC_NET_UPSTREAM).at(0), open.partner, 'g');
  EXPECT_EQ("S-(a|(b|f)-(e|g)|x)-c-E", Text());
  // The current element is still c, the one just before the end, although e was added inside the
  // group later.
  EXPECT_EQ(c, Root().current);
}

TEST_F(NetworkTest, TypesOwnersAndPlaces) {
  const uint32_t owner[3] = {'a', 7, 9};
  HBCNETELEM a = 0;
  uint32_t place = 0;
  ASSERT_EQ(BC_OK, blkcomp_NetAddElement(net_, start_, end_, BC_NET_TYPE_CONTACT, owner, 0, &a, &place));
  EXPECT_EQ(1u, place);
  EXPECT_EQ(7u, Info(net_, a).owner[1]);
  const uint32_t other[3] = {'a', 1, 2};
  // Owner words passed along with a new type replace the old ones. With null they are kept, which
  // is why the box still prints its label q after its type becomes 104.
  ASSERT_EQ(BC_OK, blkcomp_NetSetElementType(net_, a, BC_NET_TYPE_NCONTACT, other, 0));
  EXPECT_EQ("S-Na-E", Text());
  EXPECT_EQ(2u, Info(net_, a).owner[2]);
  HBCNETELEM box = Add(a, end_, 'q', BC_NET_TYPE_BOX);
  ASSERT_EQ(BC_OK, blkcomp_NetSetElementType(net_, box, 104, nullptr, 0));
  EXPECT_EQ("S-Na-q#104-E", Text());
  // A contact stays a contact, a box a box.
  struct Case {
    HBCNETELEM element;
    int type;
    BCRESULT result;
  } cases[] = {{a, 104, BC_E_ARG},         {box, BC_NET_TYPE_CONTACT, BC_E_ARG}, {end_, 144, BC_E_ARG},
               {start_, 144, BC_E_ARG},    {box, 95, BC_E_ARG},                  {box, 114, BC_E_ARG},
               {a, BC_NET_TYPE_CONTACT, BC_OK}, {12345678, 144, BC_E_NOT_FOUND}};
  // The cases run in order on the same network. The one accepted change turns the negated contact
  // back into a plain one, so the text afterwards shows "a" where it showed "Na" before.
  for (const Case& k : cases)
    EXPECT_EQ(k.result, blkcomp_NetSetElementType(net_, k.element, k.type, nullptr, 0)) << k.element << " " << k.type;
  EXPECT_EQ("S-a-q#104-E", Text());
}

TEST_F(NetworkTest, RefusedAdditionsChangeNothing) {
  HBCNETELEM a = Add(start_, end_, 'a');
  struct Case {
    HBCNETELEM from, to;
    int type;
    BCRESULT result;
  } cases[] = {
      {start_, end_, 144, BC_E_NOT_FOUND},  // no direct connection any more
      {a, start_, 144, BC_E_NOT_FOUND},     // against the direction
      {start_, a, 2, BC_E_ARG},             // not a contact or box type
      {start_, a, 192, BC_E_ARG},
      {99999999, a, 144, BC_E_NOT_FOUND},
  };
  // Adding a has replaced the direct link from start to end, so that pair is refused now. The size
  // of 3 checked below, start, a and end, shows that no refused call left an element behind.
  for (const Case& k : cases) {
    HBCNETELEM e = 0;
    EXPECT_EQ(k.result, blkcomp_NetAddElement(net_, k.from, k.to, k.type, nullptr, 0, &e, nullptr));
  }
  EXPECT_EQ("S-a-E", Text());
  EXPECT_EQ(3u, Root().size);
  HBCNETELEM e = 0;
  EXPECT_EQ(BC_E_HANDLE, blkcomp_NetAddElement(nullptr, start_, a, 144, nullptr, 0, &e, nullptr));
  // A path with a group in it is no series path.
  Parallel(start_, end_, 'b');
  // The same part is tried twice: first with only its start and end, refused as empty, then with
  // contact z in it, so that the second refusal can only be due to the group on the path.
  HBCNET part = nullptr;
  HBCNETELEM ps = 0, pe = 0;
  ASSERT_EQ(BC_OK, blkcomp_NetCreate(&part, &ps, &pe));
  EXPECT_EQ(BC_E_ARG, blkcomp_NetInsert(net_, start_, end_, part)) << "an empty part";
  Add(ps, pe, 'z', 144, part);
  EXPECT_EQ(BC_E_NOT_FOUND, blkcomp_NetInsert(net_, start_, end_, part));
  EXPECT_EQ(BC_E_HANDLE, blkcomp_NetInsert(net_, start_, end_, net_));
  EXPECT_EQ("S-(a|b)-E", Text());
  // A refused insert leaves the part with the caller, who still has to free it.
  EXPECT_EQ(BC_OK, blkcomp_NetFree(part));
}

TEST_F(NetworkTest, DeletingJoinsNeighboursAndDissolvesGroups) {
  // Each case starts from "S-(a|b)-c-d-E". Removing a leaves a single branch, so the joints vanish
  // as well and b stands in series; removing both a and b takes the whole group away.
  struct Case {
    const char* name;
    std::vector<char> remove;
    const char* after;
  } cases[] = {
      {"series", {'c'}, "S-(a|b)-d-E"},
      {"one of two branches", {'a'}, "S-b-c-d-E"},
      {"two of a group", {'a', 'b'}, "S-c-d-E"},
      {"all", {'a', 'b', 'c', 'd'}, "S-E"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    HBCNET net = nullptr;
    HBCNETELEM s = 0, e = 0;
    ASSERT_EQ(BC_OK, blkcomp_NetCreate(&net, &s, &e));
    // Add, Parallel and Text work on the fixture's members, so the case's network is swapped in
    // for them. The second swap puts the fixture's own network back for TearDown and leaves the
    // case's network in `net` to be freed.
    std::swap(net, net_);
    std::swap(s, start_);
    std::swap(e, end_);
    std::map<char, HBCNETELEM> ids;
    ids['a'] = Add(start_, end_, 'a');
    ids['c'] = Add(ids['a'], end_, 'c');
    ids['d'] = Add(ids['c'], end_, 'd');
    ids['b'] = Parallel(start_, ids['c'], 'b');
    std::vector<HBCNETELEM> list;
    for (char r : k.remove) list.push_back(ids[r]);
    BCNETELEMS* removed = nullptr;
    ASSERT_EQ(BC_OK, blkcomp_NetDeleteElements(net_, static_cast<uint32_t>(list.size()), list.data(), &removed));
    ASSERT_NE(nullptr, removed);
    // The removed ids come back in the order they were asked for, in an array that the caller
    // frees.
    EXPECT_EQ(list, std::vector<HBCNETELEM>(removed->elements, removed->elements + removed->count));
    EXPECT_EQ(BC_OK, blkcomp_FreeArray(removed));
    EXPECT_EQ(k.after, Text());
    std::swap(net, net_);
    std::swap(s, start_);
    std::swap(e, end_);
    EXPECT_EQ(BC_OK, blkcomp_NetFree(net));
  }
}

TEST_F(NetworkTest, RefusedDeletionsDeleteNothing) {
  HBCNETELEM a = Add(start_, end_, 'a');
  HBCNETELEM b = Parallel(start_, end_, 'b');
  const HBCNETELEM open = Connected(net_, b, BC_NET_UPSTREAM).at(0);
  // A deletion is all or nothing: one bad entry, be it a start, end, joint, duplicate or unknown
  // id, also keeps the valid ones in the list from being deleted, and no result array is handed
  // out.
  struct Case {
    std::vector<HBCNETELEM> list;
    BCRESULT result;
  } cases[] = {{{a, start_}, BC_E_ARG}, {{end_}, BC_E_ARG}, {{open}, BC_E_ARG},
               {{a, a}, BC_E_ARG},      {{b, 77777777}, BC_E_NOT_FOUND}};
  for (const Case& k : cases) {
    BCNETELEMS* removed = nullptr;
    EXPECT_EQ(k.result, blkcomp_NetDeleteElements(net_, static_cast<uint32_t>(k.list.size()), k.list.data(), &removed));
    EXPECT_EQ(nullptr, removed);
  }
  EXPECT_EQ("S-(a|b)-E", Text());
}

TEST_F(NetworkTest, CopyKeepsStructureWithNewIds) {
  HBCNETELEM a = Add(start_, end_, 'a');
  HBCNETELEM box = Add(a, end_, 'q', 100);
  Parallel(start_, box, 'b');
  HBCNET copy = nullptr;
  ASSERT_EQ(BC_OK, blkcomp_NetCopy(net_, &copy));
  BCNETROOT root{};
  ASSERT_EQ(BC_OK, blkcomp_NetGetRoot(copy, &root));
  EXPECT_EQ(Root().size, root.size);
  EXPECT_NE(start_, root.start);
  EXPECT_EQ(Text(), Render(copy, root.start, 0));
  // Changing the copy leaves the original alone.
  Add(root.start, Connected(copy, root.start, BC_NET_DOWNSTREAM).at(0), 'z', 144, copy);
  EXPECT_EQ("S-(a|b)-q#100-E", Text());
  EXPECT_EQ("S-z-(a|b)-q#100-E", Render(copy, root.start, 0));
  EXPECT_EQ(BC_OK, blkcomp_NetFree(copy));
  // The variable still holds the old handle value after the free. The library recognises it as no
  // longer valid: a second free and other calls return distinct errors.
  EXPECT_EQ(BC_E_NOTHING_TO_FREE, blkcomp_NetFree(copy));
  HBCNET none = nullptr;
  EXPECT_EQ(BC_E_HANDLE, blkcomp_NetCopy(copy, &none));
  EXPECT_EQ(BC_E_HANDLE, blkcomp_NetGetRoot(copy, &root));
}

TEST_F(NetworkTest, ConnectedElementsArgumentsAndEmptyLists) {
  // The pointer starts as a non-null dummy, so the null check proves that the call itself writes
  // null for an empty list.
  BCNETELEMS* list = reinterpret_cast<BCNETELEMS*>(1);
  EXPECT_EQ(BC_OK, blkcomp_NetGetElements(net_, start_, BC_NET_UPSTREAM, &list));
  EXPECT_EQ(nullptr, list);
  EXPECT_EQ(BC_E_ARG, blkcomp_NetGetElements(net_, start_, 3, &list));
  EXPECT_EQ(BC_E_NOT_FOUND, blkcomp_NetGetElements(net_, 4242424, BC_NET_DOWNSTREAM, &list));
  BCNETELEMINFO info{};
  EXPECT_EQ(BC_E_NOT_FOUND, blkcomp_NetGetElementInfo(net_, 0, &info));
}

TEST_F(NetworkTest, SizeIsBounded) {
  HBCNETELEM last = start_;
  BCRESULT r = BC_OK;
  uint32_t added = 0;
  // Contacts are chained one behind the other until the library refuses. The bound on `added` ends
  // the loop even if it never does, and then r is still BC_OK and the check below fails.
  while (r == BC_OK && added <= BC_NET_MAX_ELEMENTS) {
    HBCNETELEM e = 0;
    r = blkcomp_NetAddElement(net_, last, end_, 144, nullptr, 0, &e, nullptr);
    if (r == BC_OK) last = e, ++added;
  }
  EXPECT_EQ(BC_E_TOO_SMALL, r);
  // The limit includes the start and end elements, so two fewer contacts than the maximum fit.
  EXPECT_EQ(BC_NET_MAX_ELEMENTS, Root().size);
}

}  // namespace network_test
