/*
 * Recycles list nodes and holds the figure collections built on them: lists, drawing layers, the
 * displayed list and the container figure. Showing a figure goes through Attach, which marks it
 * displayed, files it under its layer number and brings its owner figure along. Drawing walks the
 * layers upwards and hit testing walks them downwards; a figure inside a container is drawn
 * between two calls to its parent. The collections hold bare pointers, so a figure must outlive
 * its stay in them.
 */
#include "graphics/figures/gr_list.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <new>
#include <stdexcept>

// ---- kept nodes -----------------------------------------------------------------------------

namespace gr_nodes {
namespace {

constexpr std::size_t kGrain = alignof(std::max_align_t);
constexpr std::size_t kClasses = kLargest / kGrain;
constexpr std::size_t kPerChunk = 1024;

struct Free {
  Free* next;
};

struct Pool {
  std::mutex mutex;
  std::array<Free*, kClasses> free{};
};

Pool& Nodes() {
  static Pool* pool = new Pool;  // lives as long as the process: nodes may go back at any time
  return *pool;
}

// Rounds up to whole grains, with room for at least the Free link. With a grain of 16, size 24
// gives (24 + 15) / 16 - 1 = 1, the class of 32-byte blocks. Sizes above kLargest would index past
// the array; CGrNodeAllocator sends those elsewhere.
std::size_t ClassOf(std::size_t size) { return (std::max(size, sizeof(Free)) + kGrain - 1) / kGrain - 1; }

}  // namespace

void* Take(std::size_t size) {
  const std::size_t c = ClassOf(size);
  const std::size_t bytes = (c + 1) * kGrain;
  Pool& pool = Nodes();
  std::lock_guard lock(pool.mutex);
  if (pool.free[c] == nullptr) {
    // A chunk of nodes side by side, handed out front to back.
    auto* chunk = static_cast<unsigned char*>(::operator new(bytes * kPerChunk));
    // Linked from the last block to the first, so that the first one ends up on top of the free
    // list and the next calls get rising addresses.
    for (std::size_t i = kPerChunk; i-- > 0;) {
      auto* node = reinterpret_cast<Free*>(chunk + i * bytes);
      node->next = pool.free[c];
      pool.free[c] = node;
    }
  }
  Free* node = pool.free[c];
  pool.free[c] = node->next;
  return node;
}

// The size must be the one passed to Take: it selects the free list, and a block filed under a
// larger class would later be handed out too short.
void Give(void* node, std::size_t size) noexcept {
  if (node == nullptr) return;
  const std::size_t c = ClassOf(size);
  Pool& pool = Nodes();
  std::lock_guard lock(pool.mutex);
  auto* free = static_cast<Free*>(node);
  free->next = pool.free[c];
  pool.free[c] = free;
}

}  // namespace gr_nodes

// ---- CGrListEx ----------------------------------------------------------------------------

CGrListEx::Position CGrListEx::AddHead(CGrObj* figure) {
  ++m_stamp;
  // A later figure for the same object replaces the earlier one in the map, while the list keeps
  // both.
  m_map[figure ? figure->GetModelObject() : nullptr] = figure;
  m_list.push_front(figure);
  return m_list.begin();
}

CGrListEx::Position CGrListEx::AddTail(CGrObj* figure) {
  ++m_stamp;
  m_map[figure ? figure->GetModelObject() : nullptr] = figure;
  return m_list.insert(m_list.end(), figure);
}

CGrObj* CGrListEx::Lookup(const CLObject* object) const {
  const auto it = m_map.find(object);
  return it == m_map.end() ? nullptr : it->second;
}

void CGrListEx::RemoveAll() {
  ++m_stamp;
  m_list.clear();
  m_map.clear();
}

// ---- CGrLayers ------------------------------------------------------------------------------

namespace {

std::size_t LayerOf(const CGrObj* figure) {
  const int layer = figure->GetLayer();
  if (layer < 0 || layer >= CGrLayers::kLayers) throw std::out_of_range("figure layer out of range");
  return static_cast<std::size_t>(layer);
}

// Makes a DC current in the drawing information for one drawing operation.
class CLayerPass {
 public:
  CLayerPass(CGrDrawInfo* info, CDC* dc) : info_(info) {
    if (info_) info_->PushDC(dc);
  }
  // Pops also when drawing throws; the same null test guards push and pop, so the two stay paired.
  ~CLayerPass() {
    if (info_) info_->PopDC();
  }
  CLayerPass(const CLayerPass&) = delete;
  CLayerPass& operator=(const CLayerPass&) = delete;

 private:
  CGrDrawInfo* info_;
};

}  // namespace

void CGrLayers::Add(CGrObj* figure) {
  if (figure) m_layers[LayerOf(figure)].push_back(figure);
}

bool CGrLayers::Remove(CGrObj* figure) {
  if (!figure) {
    for (auto& layer : m_layers) layer.clear();
    return true;
  }
  auto& layer = m_layers[LayerOf(figure)];
  const auto it = std::find(layer.begin(), layer.end(), figure);
  if (it == layer.end()) return false;
  layer.erase(it);
  return true;
}

void CGrLayers::Draw(CGrObj* figure, CDC* dc, CGrDrawInfo* info, const CGrPrintContext* print) {
  CGrContainer* parent = figure->GetParent();
  if (parent) parent->BeginChildDraw(figure, dc, info);
  figure->Draw(dc, info, print);
  if (parent) parent->EndChildDraw(figure, dc, info);
}

void CGrLayers::DrawFrom(int firstLayer, CDC* dc, CGrDrawInfo* info, const CGrPrintContext* print,
                         const CRect* area) {
  for (int layer = std::max(firstLayer, 0); layer < kLayers; ++layer)
    for (CGrObj* figure : m_layers[static_cast<std::size_t>(layer)]) {
      if (!figure) continue;
      if (area != nullptr) {
        CRect meet;
        const CRect ink = figure->GetDrawnExtent();
        if (!meet.IntersectRect(&ink, area)) continue;
      }
      Draw(figure, dc, info, print);
    }
}

void CGrLayers::DrawObject(CGrObj* figure, CDC* dc, CGrDrawInfo* info, const CGrPrintContext* print) {
  if (!figure) return;
  CLayerPass pass(info, dc);
  Draw(figure, dc, info, print);
}

void CGrLayers::DrawLayers(CDC* dc, CGrDrawInfo* info, const CGrPrintContext* print, int firstLayer,
                           const CRect* area) {
  CLayerPass pass(info, dc);
  DrawFrom(firstLayer, dc, info, print, area);
}

void CGrLayers::RedrawObject(CGrObj* figure, CDC* dc, CGrDrawInfo* info, const CGrPrintContext* print,
                             const CRect* area) {
  if (!figure) return;
  CLayerPass pass(info, dc);
  // Without a print context CGrObj::Draw erases the figure's background, unless in online display.
  // That wipes what lay above the figure, which is why the higher layers follow.
  Draw(figure, dc, info, nullptr);
  if (figure->GetLayer() < kLayers - 1) DrawFrom(figure->GetLayer() + 1, dc, info, print, area);
}

void CGrLayers::RedrawObjects(const std::vector<CGrObj*>& figures, CDC* dc, CGrDrawInfo* info,
                              const CGrPrintContext* print) {
  CLayerPass pass(info, dc);
  // For figures in layers 2 and 4 lowest becomes 2: those in layer 2 are drawn one by one, and
  // layer 4 is left to the pass from layer 3 up. Without figures lowest stays 6 and nothing is
  // drawn.
  int lowest = kLayers - 1;
  for (const CGrObj* figure : figures)
    if (figure) lowest = std::min(lowest, figure->GetLayer());
  for (CGrObj* figure : figures)
    if (figure && figure->GetLayer() == lowest) Draw(figure, dc, info, nullptr);
  if (lowest < kLayers - 1) DrawFrom(lowest + 1, dc, info, print);
}

CGrObj* CGrLayers::HitTest(int x, int y) const {
  // Within one layer the figure added first wins. The test passes FALSE, so that looking for a
  // figure does not select it.
  for (int layer = kLayers - 1; layer >= 0; --layer)
    for (CGrObj* figure : m_layers[static_cast<std::size_t>(layer)])
      if (figure && figure->HitTest(x, y, FALSE)) return figure;
  return nullptr;
}

// ---- CGrDisplayedList --------------------------------------------------------------------------

CGrDisplayedList::~CGrDisplayedList() { RemoveAll(); }

bool CGrDisplayedList::Attach(CGrObj* figure) {
  if (!figure || figure->IsDisplayed()) return false;
  LayerOf(figure);  // refuses a figure outside the layers before anything changes
  // The flag is set before the owner is looked at, which ends the recursion even if owners refer
  // back to each other. The caller inserts the figure after Attach returns, so a newly shown owner
  // is in the list by then, at its tail even for AddHead.
  figure->SetDisplayed(TRUE);
  Add(figure);
  CGrObj* owner = figure->GetOwnerFigure();
  if (owner && !owner->IsDisplayed()) AddTail(owner);
  return true;
}

void CGrDisplayedList::Detach(CGrObj* figure) {
  figure->SetDisplayed(FALSE);
  Remove(figure);
}

CGrDisplayedList::Position CGrDisplayedList::AddHead(CGrObj* figure) {
  if (!Attach(figure)) return m_list.end();
  m_list.push_front(figure);
  return m_list.begin();
}

CGrDisplayedList::Position CGrDisplayedList::AddTail(CGrObj* figure) {
  if (!Attach(figure)) return m_list.end();
  return m_list.insert(m_list.end(), figure);
}

CGrObj* CGrDisplayedList::RemoveHead() {
  if (m_list.empty()) return nullptr;
  CGrObj* figure = m_list.front();
  m_list.pop_front();
  Detach(figure);
  return figure;
}

void CGrDisplayedList::RemoveAll() {
  // Clears the flags while the list still names the figures; a flag left set would make Attach
  // refuse the figure from then on. The destructor comes here too, so the figures must still exist
  // at that time.
  for (CGrObj* figure : m_list) figure->SetDisplayed(FALSE);
  m_list.clear();
  Remove(nullptr);
}

// ---- CGrContainer ---------------------------------------------------------------------------------

CGrContainer::CGrContainer() = default;

CGrContainer::CGrContainer(int left, int top) : CGrObj(left, top) {}

void CGrContainer::AddChild(CGrObj* figure) {
  if (!figure) return;
  figure->SetParent(this);
  m_children.push_back(figure);
}

// Depth first, parents before their children: for children A and container B holding B1 and B2 the
// list gets A, B, B1, B2 and the result is 4.
int CGrContainer::CollectChildren(CGrListEx* list) const {
  if (!list) return 0;
  int added = 0;
  for (CGrObj* child : m_children) {
    list->AddTail(child);
    ++added;
    if (const auto* container = dynamic_cast<const CGrContainer*>(child)) added += container->CollectChildren(list);
  }
  return added;
}

bool CGrContainer::BeginChildDraw(CGrObj* child, CDC* dc, CGrDrawInfo* info) {
  CGrContainer* parent = GetParent();
  return parent ? parent->BeginChildDraw(child, dc, info) : false;
}

bool CGrContainer::EndChildDraw(CGrObj* child, CDC* dc, CGrDrawInfo* info) {
  CGrContainer* parent = GetParent();
  return parent ? parent->EndChildDraw(child, dc, info) : false;
}

BOOL CGrContainer::HitTest(int x, int y, BOOL select) {
  // Tests the own area without selecting, since whether this figure is selected depends on the
  // children. A miss leaves the selection as it was.
  if (!CGrObj::HitTest(x, y, FALSE)) return FALSE;
  if (m_children.empty() && select) {
    SetSelected(TRUE);
    return TRUE;
  }
  bool childHit = false;
  for (CGrObj* child : m_children)
    if (child && child->HitTest(x, y, select)) {
      childHit = true;
      break;
    }
  if (select) SetSelected(childHit ? FALSE : TRUE);
  return childHit ? FALSE : TRUE;
}
