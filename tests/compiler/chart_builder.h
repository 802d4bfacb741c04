// Builds chart node networks for compile tests: the fixed heads, chains of
// steps and transitions, branches, jumps and chain ends.
#pragma once

#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "compiler/tkcomp.h"

namespace tkcomp_test {

class Chart {
 public:
  Chart() {
    s0_ = Add(GC_NODE_STEP, 0, "TqS_0");
    t0_ = Add(GC_NODE_TRANSITION, 0, "TqT_0");
    Link(s0_, t0_);
    record_.root = s0_;
  }
  Chart(const Chart&) = delete;
  Chart& operator=(const Chart&) = delete;

  gc_chart_node* Add(int32_t kind, int32_t number = 0, std::string name = "", int32_t initial = 0) {
    gc_chart_node& n = nodes_.emplace_back();
    n.kind = kind;
    n.number = number;
    std::strncpy(n.name, name.c_str(), sizeof n.name - 1);
    n.initial = initial;
    return &n;
  }
  gc_chart_node* Step(int32_t number, int32_t initial = 0) {
    return Add(GC_NODE_STEP, number, "S" + std::to_string(number) + "x", initial);
  }
  gc_chart_node* Trans(int32_t number) { return Add(GC_NODE_TRANSITION, number, "T" + std::to_string(number) + "x"); }

  // a above b.
  static void Link(gc_chart_node* a, gc_chart_node* b) {
    a->down = b;
    b->up = a;
  }
  // A vertical sequence.
  static void Column(std::initializer_list<gc_chart_node*> nodes) {
    gc_chart_node* prev = nullptr;
    for (gc_chart_node* n : nodes) {
      if (prev) Link(prev, n);
      prev = n;
    }
  }
  // Members of one group, left to right.
  static void Row(std::initializer_list<gc_chart_node*> nodes) {
    gc_chart_node* prev = nullptr;
    for (gc_chart_node* n : nodes) {
      if (prev) {
        prev->right = n;
        n->left = prev;
      }
      prev = n;
    }
  }
  // A new chain head, linked to TqT_0 (first) or right of the last head.
  gc_chart_node* Head() {
    gc_chart_node* h = Add(GC_NODE_CHAIN_HEAD);
    if (heads_.empty()) {
      Link(t0_, h);
    } else {
      heads_.back()->right = h;
      h->left = heads_.back();
    }
    heads_.push_back(h);
    return h;
  }
  // Head, then initial step `first`, and alternating transitions and steps
  // up to `last`, ending with a chain end. Returns the nodes below the head.
  std::vector<gc_chart_node*> Linear(int32_t first, int32_t last, bool jump_back = false) {
    gc_chart_node* head = Head();
    std::vector<gc_chart_node*> column;
    gc_chart_node* dest = nullptr;
    if (jump_back) {
      dest = Add(GC_NODE_JUMP_DEST);
      column.push_back(dest);
    }
    for (int32_t n = first; n <= last; ++n) {
      column.push_back(Step(n, n == first ? 1 : 0));
      column.push_back(Trans(n));
    }
    gc_chart_node* end = Add(jump_back ? GC_NODE_JUMP : GC_NODE_CHAIN_END);
    if (jump_back) end->right = dest;
    column.push_back(end);
    Link(head, column.front());
    for (size_t i = 1; i < column.size(); ++i) Link(column[i - 1], column[i]);
    return column;
  }

  gc_chart_record& Record() { return record_; }
  gc_chart_node* S0() { return s0_; }
  gc_chart_node* T0() { return t0_; }

 private:
  std::deque<gc_chart_node> nodes_;
  std::vector<gc_chart_node*> heads_;
  gc_chart_node* s0_;
  gc_chart_node* t0_;
  gc_chart_record record_{};
};

}  // namespace tkcomp_test
