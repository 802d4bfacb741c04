// Collections of figures: the plain list, the list that finds the figure of
// a model object, the seven drawing layers, the displayed list of a view or
// printed page, and the container figure. No collection owns its figures:
// they belong to the layout builder or the figure that made them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "graphics/figures/gr_obj.h"

namespace gr_nodes {
// The nodes of the figure collections, kept for reuse: a layout makes them
// by the thousand and drops them all at once. Nodes made one after another
// lie side by side, so that walking or dropping a collection touches few
// cache lines. Blocks of up to kLargest bytes; none is given back to the
// system. Safe from several threads. Under the address sanitizer every node
// is the allocator's own, so that it sees a node used after it went.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeep = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kKeep = false;
#else
constexpr bool kKeep = true;
#endif
#else
constexpr bool kKeep = true;
#endif
constexpr std::size_t kLargest = 64;
void* Take(std::size_t size);
void Give(void* node, std::size_t size) noexcept;
}  // namespace gr_nodes

// Allocates single nodes from the kept ones, anything else as usual.
template <class T>
struct CGrNodeAllocator {
  using value_type = T;
  CGrNodeAllocator() noexcept = default;
  template <class U>
  CGrNodeAllocator(const CGrNodeAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n == 1 && Kept()) return static_cast<T*>(gr_nodes::Take(sizeof(T)));
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n == 1 && Kept())
      gr_nodes::Give(p, sizeof(T));
    else
      std::allocator<T>().deallocate(p, n);
  }
  template <class U>
  bool operator==(const CGrNodeAllocator<U>&) const noexcept {
    return true;
  }

 private:
  static constexpr bool Kept() {
    return gr_nodes::kKeep && sizeof(T) <= gr_nodes::kLargest && alignof(T) <= alignof(std::max_align_t);
  }
};

// An ordered list of figures; duplicates allowed, insertion order kept.
using CGrList = std::list<CGrObj*, CGrNodeAllocator<CGrObj*>>;

// A figure list that also finds the figure showing a model object: the one
// added last for it.
class CGrListEx {
 public:
  using Position = CGrList::iterator;
  Position AddHead(CGrObj* figure);
  Position AddTail(CGrObj* figure);
  CGrObj* Lookup(const CLObject* object) const;
  void RemoveAll();

  const CGrList& List() const { return m_list; }
  std::size_t GetCount() const { return m_list.size(); }
  // Changes with every addition and emptying.
  std::uint64_t Stamp() const { return m_stamp; }

 private:
  CGrList m_list;
  std::uint64_t m_stamp = 0;
  std::unordered_map<const CLObject*, CGrObj*, std::hash<const CLObject*>, std::equal_to<>,
                     CGrNodeAllocator<std::pair<const CLObject* const, CGrObj*>>>
      m_map;
};

// Seven drawing layers: drawing runs from layer 0 up, hit testing from
// layer 6 down. A figure's layer must not change while it is in a layer.
class CGrLayers {
 public:
  static constexpr int kLayers = 7;

  CGrLayers() = default;
  virtual ~CGrLayers() = default;
  CGrLayers(const CGrLayers&) = delete;
  CGrLayers& operator=(const CGrLayers&) = delete;

  // Appends the figure to the layer of its number (0 to 6; another number
  // throws std::out_of_range).
  void Add(CGrObj* figure);
  // Removes the figure's first occurrence from its layer; with no figure,
  // empties every layer and answers true.
  bool Remove(CGrObj* figure);
  // The drawing operations make dc current in the drawing information for
  // their duration.
  void DrawObject(CGrObj* figure, CDC* dc, CGrDrawInfo* info, const CGrPrintContext* print);
  // Every layer from `firstLayer` up; with `area` (logical units) only the
  // figures whose ink may meet it.
  void DrawLayers(CDC* dc, CGrDrawInfo* info, const CGrPrintContext* print, int firstLayer,
                  const CRect* area = nullptr);
  // The figure, then the layers above it (with `area`, only their figures
  // that may meet it).
  void RedrawObject(CGrObj* figure, CDC* dc, CGrDrawInfo* info, const CGrPrintContext* print,
                    const CRect* area = nullptr);
  void RedrawObjects(const std::vector<CGrObj*>& figures, CDC* dc, CGrDrawInfo* info,
                     const CGrPrintContext* print);
  // The topmost figure hit at the point (logical units), or none.
  CGrObj* HitTest(int x, int y) const;

  const std::vector<CGrObj*>& Layer(int layer) const { return m_layers.at(static_cast<std::size_t>(layer)); }

 private:
  void Draw(CGrObj* figure, CDC* dc, CGrDrawInfo* info, const CGrPrintContext* print);
  void DrawFrom(int firstLayer, CDC* dc, CGrDrawInfo* info, const CGrPrintContext* print,
                const CRect* area = nullptr);

  std::vector<std::vector<CGrObj*>> m_layers{kLayers};
};

// What a view or a printed page shows now: its layers and its flat list.
// A figure is shown by at most one displayed list at a time.
class CGrDisplayedList : public CGrLayers {
 public:
  using Position = CGrList::iterator;
  CGrDisplayedList() = default;
  ~CGrDisplayedList() override;

  // The list position, or none (the end of the list) when the figure was
  // refused because a displayed list shows it already.
  Position AddHead(CGrObj* figure);
  Position AddTail(CGrObj* figure);
  bool Added(Position position) const { return position != m_list.end(); }
  CGrObj* RemoveHead();
  void RemoveAll();

  const CGrList& List() const { return m_list; }
  std::size_t GetCount() const { return m_list.size(); }

 private:
  bool Attach(CGrObj* figure);
  void Detach(CGrObj* figure);

  CGrList m_list;
};

// A figure whose content is a list of child figures. It is hit only where
// no child is, and is asked before and after each child is drawn.
class CGrContainer : public CGrObj {
 public:
  CGrContainer();
  CGrContainer(int left, int top);

  void AddChild(CGrObj* figure);
  // Adds every child (and the children of child containers right after
  // them) to the list; the number added at all depths, 0 without a list.
  int CollectChildren(CGrListEx* list) const;
  // The base passes the call on to its own parent; false without one.
  virtual bool BeginChildDraw(CGrObj* child, CDC* dc, CGrDrawInfo* info);
  virtual bool EndChildDraw(CGrObj* child, CDC* dc, CGrDrawInfo* info);
  BOOL HitTest(int x, int y, BOOL select) override;

  const CGrList& Children() const { return m_children; }

 private:
  CGrList m_children;
};
