/*
 * Holds the figures of one layout, answers queries about them and cuts them into pages. Ownership
 * and listing are separate: Adopt stores a figure in `m_owned`, while look-ups, hit tests and
 * paging go through the bare pointers in `m_figures`. PlaceObjects and SetPageSize both find the
 * figures of a rectangle through CollectForRect and its cached bands. Paging needs the figure list
 * and the totals in place first; SetPageSize then finds the breaks and fills the pages,
 * NumberPages numbers them and adds the page references, and FillPage hands one page out.
 */
#include "graphics/layout/grid_factory.h"

#include <algorithm>
#include <stdexcept>

#include "model/block.h"
#include "model/model_doc.h"
#include "model/node.h"
#include "model/takro_net.h"
#include "platform/base/not_built.h"
#include "platform/draw/dc.h"

int CPrPage::Neighbour(PageSide side) const {
  switch (side) {
    case PageSide::kAbove: return above;
    case PageSide::kBelow: return below;
    case PageSide::kLeft: return left;
    case PageSide::kRight: return right;
  }
  return 0;
}

// A neighbour below 1 means there is none and gives an empty text; with offset 10, neighbour 3
// gives "13".
std::string CPrPage::NeighbourText(PageSide side, int offset) const {
  const int n = Neighbour(side);
  return n < 1 ? std::string() : std::to_string(offset + n);
}

CGridFactory::CGridFactory(CModelDoc* doc, CWnd* view) : m_doc(doc), m_view(view) {}

CGridFactory::~CGridFactory() = default;

CGrObj* CGridFactory::Adopt(std::unique_ptr<IGrObj> figure) {
  if (!figure) return nullptr;
  // The cast comes before release(): if it fails, `figure` still owns the object and destroys it
  // as the exception leaves.
  auto* chart = dynamic_cast<CGrObj*>(figure.get());
  if (!chart) throw std::logic_error("layout: the figure factory made a figure that is no chart figure");
  figure.release();
  return Adopt(std::unique_ptr<CGrObj>(chart));
}

// Takes ownership only; entering the figure in `m_figures` is a separate step. The returned
// pointer survives growth of `m_owned`, because the vector moves the unique_ptrs and not the
// figures.
CGrObj* CGridFactory::Adopt(std::unique_ptr<CGrObj> figure) {
  if (!figure) return nullptr;
  m_owned.push_back(std::move(figure));
  return m_owned.back().get();
}

// Removes the figure from `m_owned` alone, so it must no longer be in `m_figures` or on a page,
// where its pointer would dangle. A figure not owned here is ignored.
void CGridFactory::Discard(CGrObj* figure) {
  auto it = std::find_if(m_owned.begin(), m_owned.end(), [&](const auto& p) { return p.get() == figure; });
  if (it != m_owned.end()) m_owned.erase(it);
}

// This builder now decides how long the figures live, so it must not destroy them while the list
// of `other` is still in use.
void CGridFactory::TakeFigures(CGridFactory& other) {
  for (auto& owned : other.m_owned) m_owned.push_back(std::move(owned));
  other.m_owned.clear();
  for (CGrObj* f : other.m_figures.List()) m_figures.AddTail(f);
}

ILayoutFigures& CGridFactory::LayoutFigures(const char* what) const {
  if (!m_layoutFigures) NotBuilt(what);
  return *m_layoutFigures;
}

void CGridFactory::Clear(bool destroy) {
  m_figures.RemoveAll();
  m_pages.clear();
  // A count of zero makes the next SetPageSize paginate again even when the size is unchanged.
  m_pageCount = 0;
  m_pagesAcross = 0;
  m_pagesDown = 0;
  // Without `destroy` the figures stay alive until the next destroying
  // clear, so that lists still holding them do not dangle.
  if (destroy) m_owned.clear();
}

// ---- look-up ---------------------------------------------------------------------------------

namespace {

bool IsConditionKind(int kind) {
  return kind == kFigTransitionCondition || kind == kFigInterlock || kind == kFigSupervision ||
         kind == kFigPermanent;
}

// The vertical overlap rule of conditions and action lists.
bool OverlapsVertically(const CGrObj& f, const CRect& r) {
  // The last clause also accepts a figure that merely touches the top edge: for rows 100 to 200, a
  // figure from 50 to 100 counts, but one starting at 200 does not.
  const int top = f.GetTop();
  const int bottom = f.GetBottom();
  return (top > r.top && top < r.bottom) || (bottom > r.top && top < r.bottom) || (top <= r.top && bottom >= r.top);
}

// Strict on all four sides, so figures that only share an edge with the rectangle are out.
// Whatever passes here also passes OverlapsVertically.
bool Intersects(const CGrObj& f, const CRect& r) {
  return f.GetLeft() < r.right && f.GetRight() > r.left && f.GetTop() < r.bottom && f.GetBottom() > r.top;
}

}  // namespace

// Rebuilds the cache only when the list stamp or the geometry generation differs from the stored
// one. The result is a flat index: the members of band i lie in `members` from `starts[i]` up to,
// but not including, `starts[i + 1]`.
const CGridFactory::CBands& CGridFactory::Bands() const {
  CBands& b = m_bands;
  const std::uint64_t geometry = CGrCoordinate::Generation();
  if (b.listStamp == m_figures.Stamp() && b.geometry == geometry) return b;
  b.listStamp = m_figures.Stamp();
  b.geometry = geometry;
  b.figures.assign(m_figures.List().begin(), m_figures.List().end());
  b.starts.clear();
  b.members.clear();
  if (b.figures.empty()) return b;
  // A figure's rows: from its top to its bottom, both included (a height
  // below zero turns them round).
  std::vector<std::pair<long long, long long>> rows;
  rows.reserve(b.figures.size());
  for (const CGrObj* f : b.figures) {
    const long long top = f->GetTop(), bottom = f->GetBottom();
    rows.emplace_back(std::min(top, bottom), std::max(top, bottom));
  }
  long long low = rows.front().first, high = rows.front().second;
  for (const auto& [top, bottom] : rows) {
    low = std::min(low, top);
    high = std::max(high, bottom);
  }
  // Bands of about five centimetres, at most a few thousand of them; each
  // figure in every band its rows meet.
  constexpr long long kBandHeight = 512, kMostBands = 4096;
  b.origin = low;
  // The + 1 rounds the height up, which keeps the count within kMostBands. Rows 0 to 5119 give
  // height 512 and ten bands; a figure from 500 to 1100 then falls into bands 0, 1 and 2.
  b.height = std::max(kBandHeight, (high - low) / kMostBands + 1);
  for (auto& [top, bottom] : rows) {
    top = (top - low) / b.height;
    bottom = (bottom - low) / b.height;
  }
  const std::size_t count = static_cast<std::size_t>((high - low) / b.height + 1);
  // Counts are stored one slot late, so that the running sum turns them into start positions:
  // bands with 2, 1 and 3 members give 0, 2, 3, 6.
  b.starts.assign(count + 1, 0);
  for (const auto& [first, last] : rows)
    for (long long i = first; i <= last; ++i) ++b.starts[static_cast<std::size_t>(i) + 1];
  for (std::size_t i = 1; i <= count; ++i) b.starts[i] += b.starts[i - 1];
  b.members.resize(b.starts[count]);
  // `fill` is the next free slot of each band, a copy because `starts` must keep its values.
  // Taking figures by rising index leaves each band in list order.
  std::vector<std::uint32_t> fill(b.starts.begin(), b.starts.end() - 1);
  for (std::uint32_t n = 0; n < rows.size(); ++n)
    for (long long i = rows[n].first; i <= rows[n].second; ++i)
      b.members[fill[static_cast<std::size_t>(i)]++] = n;
  return b;
}

void CGridFactory::CollectForRect(CGrList& out, const CRect& rect) const {
  // Only the figures whose rows meet the rectangle's can overlap it: those
  // of the bands it meets, in list order.
  const CBands& bands = Bands();
  std::vector<std::uint32_t> candidates;
  // Without figures `starts` is empty, and `last` would fall below zero, an invalid upper limit
  // for the clamp.
  if (!bands.figures.empty()) {
    const long long last = static_cast<long long>(bands.starts.size()) - 2;
    auto band = [&](long long y) {
      // A row outside the layout is clamped to the nearest band; the exact tests below reject what
      // does not belong there.
      return static_cast<std::size_t>(std::clamp((y - bands.origin) / bands.height, 0LL, last));
    };
    const long long top = std::min<long long>(rect.top, rect.bottom);
    const long long bottom = std::max<long long>(rect.top, rect.bottom);
    for (std::size_t i = band(top); i <= band(bottom); ++i)
      candidates.insert(candidates.end(), bands.members.begin() + bands.starts[i],
                        bands.members.begin() + bands.starts[i + 1]);
    // A figure spanning several bands was gathered once per band. Sorting the indexes restores
    // list order and brings the duplicates together for unique.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  }
  for (std::uint32_t n : candidates) {
    CGrObj* f = bands.figures[n];
    // Whatever meets the rect shares its rows: most figures of a long
    // chart end here, before their kind and owner are asked for.
    if (!OverlapsVertically(*f, rect)) continue;
    if (Intersects(*f, rect)) {
      out.push_back(f);
      continue;
    }
    const int kind = f->GetFigureKind();
    const bool condition = IsConditionKind(kind);
    if (!condition && kind != kFigActions) continue;
    CLObject* model = f->GetModelObject();
    CNode* owner = model ? model->GetOwnerNode() : nullptr;
    CGrObj* node = owner ? m_figures.Lookup(owner) : nullptr;
    if (!node) continue;
    if (condition) {
      // The span from the condition's left edge to its node's right edge has to cross the
      // rectangle. For columns 300 to 600, a condition at 0 to 200 with its node at 700 to 800 is
      // taken, though neither lies inside.
      if (f->GetLeft() >= rect.right || node->GetRight() <= rect.left) continue;
    } else {
      // The mirrored case: the span runs from the node's left edge to the action list's right
      // edge.
      if (f->GetRight() <= rect.left || node->GetLeft() >= rect.right) continue;
    }
    out.push_back(f);
  }
}

int CGridFactory::PlaceObjects(CGrDisplayedList& list, const CRect& rect) {
  CGrList collected;
  CollectForRect(collected, rect);
  for (CGrObj* f : collected) {
    if (f->GetFigureKind() == kFigActions) {
      CLObject* model = f->GetModelObject();
      CNode* owner = model ? model->GetOwnerNode() : nullptr;
      // The step goes into the list ahead of its actions unless it is displayed already. The owner
      // figure is asked only when the model names no owner node.
      CGrObj* step = owner ? m_figures.Lookup(owner) : f->GetOwnerFigure();
      if (step && !step->IsDisplayed()) list.AddTail(step);
    }
    list.AddTail(f);
  }
  // Counts the collected figures, not the steps added on their account.
  return static_cast<int>(collected.size());
}

// Asks each figure's own IntersectsRect, without the bands or the wider rule for conditions and
// actions, and appends to whatever `list` holds.
int CGridFactory::CollectObjects(CGrList& list, const CRect& rect) const {
  int n = 0;
  for (CGrObj* f : m_figures.List())
    if (f->IntersectsRect(rect)) {
      list.push_back(f);
      ++n;
    }
  return n;
}

CGrObj* CGridFactory::FindGrObj(const CLObject* object) const {
  return object ? m_figures.Lookup(object) : nullptr;
}

CGrObj* CGridFactory::FindByControlWindow(const void* window) const {
  // A null window would otherwise match the first figure whose condition object is null.
  if (!window) return nullptr;
  for (CGrObj* f : m_figures.List())
    if (f->GetConditionObject() == window) return f;
  return nullptr;
}

CGrObj* CGridFactory::GetNetwork(int index) const {
  CBlock* block = m_doc ? m_doc->GetBlock() : nullptr;
  if (!block || block->GetChainCount() == 0) return nullptr;
  // A negative index must not reach the cast, which would turn it into a huge chain number; it
  // falls back to chain 0 below.
  CTakroNet* chain = index >= 0 ? block->GetChain(static_cast<size_t>(index)) : nullptr;
  if (!chain) chain = block->GetChain(0);
  return chain ? FindGrObj(chain->GetHead()) : nullptr;
}

CGrObj* CGridFactory::HitTest(int x, int y) const {
  for (CGrObj* f : m_figures.List())
    if (f->HitTest(x, y, FALSE)) return f;
  return nullptr;
}

void CGridFactory::MoveFigures(const CGrList& list, int dx, int dy) {
  for (CGrObj* f : list) f->Offset(dx, dy);
}

CRect CGridFactory::GetExtent(const CGrList& list) {
  CRect r(0, 0, 0, 0);
  for (const CGrObj* f : list) {
    r.right = std::max<LONG>(r.right, f->GetRight());
    r.bottom = std::max<LONG>(r.bottom, f->GetBottom());
  }
  return r;
}

// ---- pages -------------------------------------------------------------------------------------

int CGridFactory::FindHorzPageBreak(int left, int top, int right, int bottom) {
  // Starts at the full page width and lets each figure that straddles the current break move it.
  // Later figures are tested against the moved break, in a single pass.
  int brk = right;
  for (CGrObj* f : m_figures.List()) {
    if (f->GetRight() > brk && f->GetLeft() < brk && f->GetRight() > left + 100) {
      const int answer = f->AdjustHorzPageBreak(left, brk);
      // An answer at or before the page's left edge is refused, as the column loop in SetPageSize
      // would stop advancing.
      if (answer > left) brk = answer;
      // A figure that moved to the next page widens the layout.
      m_totalWidth = std::max(m_totalWidth, static_cast<int>(f->GetRight()));
    }
  }
  return brk;
}

// Repeats the pass because a moved break can cut a figure that was already checked. It ends when
// no figure straddles the break or the last one asked leaves it in place; the pass limit stops
// figures that keep moving it.
int CGridFactory::FindVertPageBreak(int left, int top, int right, int bottom) {
  int brk = bottom;
  for (int pass = 0; pass < 1000; ++pass) {
    bool lastDiffered = false;
    for (CGrObj* f : m_figures.List()) {
      if (f->GetBottom() > brk && f->GetTop() < brk && f->GetTop() > top + 100) {
        const int answer = f->AdjustVertPageBreak(nullptr, brk);
        lastDiffered = answer != brk;
        if (answer > top) brk = answer;
      }
    }
    if (!lastDiffered) break;
  }
  // A break in the upper half of the page is dropped for the full height: on a page from 0 to
  // 2000, 900 becomes 2000 while 1000 stands.
  if (brk < top + (bottom - top) / 2) return bottom;
  return brk;
}

void CGridFactory::SetPageSize(int width, int height) {
  if (width == m_pageWidth && height == m_pageHeight && m_pageCount != 0) return;
  m_pageWidth = width;
  m_pageHeight = height;
  m_pages.clear();
  m_pagesAcross = 0;
  m_pagesDown = 0;
  std::vector<int> rows;
  std::vector<int> columns;
  // `rows` and `columns` collect the far edge of each page. The loops end only because every break
  // lies beyond its start, which needs a positive size.
  for (int y = 0; y < m_totalHeight;) {
    y = FindVertPageBreak(0, y, m_totalWidth, y + height);
    rows.push_back(y);
    ++m_pagesDown;
  }
  for (int x = 0; x < m_totalWidth;) {
    x = FindHorzPageBreak(x, 0, x + width, m_totalHeight);
    columns.push_back(x);
    ++m_pagesAcross;
  }
  // Pages are stored row by row, the order NumberPages relies on to find neighbours. Each page
  // starts one unit after the previous break: breaks at 1900 and 3800 make the second row 1901 to
  // 3800.
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < columns.size(); ++c) {
      const int left = c == 0 ? 0 : columns[c - 1] + 1;
      const int top = r == 0 ? 0 : rows[r - 1] + 1;
      m_pages.push_back(std::make_unique<CPrPage>(CRect(left, top, columns[c], rows[r])));
    }
  m_pageCount = m_pagesAcross * m_pagesDown;
  // All pages are filled before numbering starts, since NumberPages looks ahead to later pages and
  // appends its references to the same list that is searched here.
  for (auto& page : m_pages) {
    auto list = std::make_unique<CGrList>();
    CollectForRect(*list, page->GetRect());
    page->SetFigures(std::move(list));
  }
  NumberPages(1);
}

// The reference joins both the page, so that FillPage delivers it, and the builder's list;
// `m_owned` keeps it alive.
void CGridFactory::AppendPageReference(CPrPage& page) {
  CGrObj* ref = Adopt(LayoutFigures("CGrArrow").CreatePageReference(&page, m_doc));
  if (!ref) return;
  page.Figures().push_back(ref);
  m_figures.AddTail(ref);
}

void CGridFactory::NumberPages(int first) {
  if (!m_job.blockPrint) first = 1;
  m_emptyPages = 0;
  const int count = static_cast<int>(m_pages.size());
  const int n = m_pagesAcross;
  auto has = [&](int i) { return i >= 0 && i < count && m_pages[static_cast<size_t>(i)]->HasFigures(); };
  // Counts the filled pages from `from` to `to`, both included.
  auto countWith = [&](int from, int to) {
    int k = 0;
    for (int j = from; j <= to; ++j) k += has(j) ? 1 : 0;
    return k;
  };
  for (int i = 0; i < count; ++i) {
    CPrPage& page = *m_pages[static_cast<size_t>(i)];
    const int c = first + i;
    if (!page.HasFigures()) {
      ++m_emptyPages;
      continue;
    }
    // Empty pages take no number: if the second of three pages is empty, the others become 1 and
    // 2.
    page.number = c - m_emptyPages;
    // Counting from 1, `c % n` is 1 in the first column and 0 in the last. A single column needs
    // the `n > 1` test, because `c % 1` is never 1.
    page.left = (n > 1 && c % n != 1 && has(i - 1)) ? page.number - 1 : 0;
    page.right = (n > 1 && c % n != 0 && has(i + 1)) ? page.number + 1 : 0;
    // The number above is found by counting back over the filled pages between. With three columns
    // and only index 1 empty, index 3 has number 3; indexes 2 and 3 are filled, so the page above
    // is 3 - 2 = 1.
    page.above = (i >= n && has(i - n)) ? page.number - countWith(i - n + 1, i) : 0;
    page.below = has(i + n) ? page.number + countWith(i, i + n - 1) : 0;
    AppendPageReference(page);
  }
}

CPrPage* CGridFactory::GetPage(int page) const {
  if (m_pages.empty()) return nullptr;
  // Numbers below 1 give the first page and numbers past the end the last. The max comes before
  // the cast, so a negative number cannot wrap round.
  const size_t i = std::min<size_t>(static_cast<size_t>(std::max(page, 1)) - 1, m_pages.size() - 1);
  return m_pages[i].get();
}

CRect CGridFactory::GetPageRect(int page) const {
  CPrPage* p = GetPage(page);
  return p ? p->GetRect() : CRect();
}

CPoint CGridFactory::GetPageOrigin(int page) const {
  const CRect r = GetPageRect(page);
  return CPoint(r.left, r.top);
}

int CGridFactory::FillPage(CGrDisplayedList& list, int page) {
  // Every number is a page number: none is cut to 16 bits.
  if (page < 1 || m_pages.empty()) return 0;
  CPrPage* p = GetPage(page);
  if (!p->HasFigures()) return 0;
  for (CGrObj* f : p->Figures()) list.AddTail(f);
  // The count covers the whole list, including figures that were in it before the call.
  return static_cast<int>(list.GetCount());
}

CSize CGridFactory::DeviceToLayout(CDC* dc, int zoom, int width, int height) {
  // Pixels per centimetre of the device, from its pixels per inch.
  const double cmX = dc->GetDeviceCaps(LOGPIXELSX) / 2.54;
  const double cmY = dc->GetDeviceCaps(LOGPIXELSY) / 2.54;
  // A zoom of zero or less counts as 100 percent. At 96 pixels per inch, 378 pixels are 1000 units
  // at 100 percent and 500 at 200 percent.
  const double z = (zoom > 0 ? zoom : 100) / 100.0;
  return CSize(static_cast<LONG>(width * 100 / (cmX * z)), static_cast<LONG>(height * 100 / (cmY * z)));
}
