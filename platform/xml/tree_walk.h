// Iterative pre-order walk over a pugixml subtree (internal to tk_xml).
// Never recurses, so arbitrarily deep trees are safe.
#pragma once

#include <pugixml.hpp>

namespace tk::xml {

// Calls fn(node, depth) for every descendant of `root` in document order,
// depth 1 for its children. fn returns false to skip the node's subtree.
template <typename Fn>
void WalkDescendants(pugi::xml_node root, Fn&& fn) {
  pugi::xml_node cur = root.first_child();
  int depth = 1;
  while (cur) {
    bool descend = fn(cur, depth);
    if (descend && cur.first_child()) {
      cur = cur.first_child();
      ++depth;
      continue;
    }
    while (cur != root && !cur.next_sibling()) {
      cur = cur.parent();
      --depth;
    }
    if (cur == root) break;
    cur = cur.next_sibling();
  }
}

}  // namespace tk::xml
