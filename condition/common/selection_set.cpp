/*
 * Keeps an ordered list of selected figures in step with the selected mark on each of them.
 * Figures from an element, a toggle or a rectangle all enter through Add, where the owner and lock
 * rules apply. Copying and the set operations work on the list alone, so a caller that swaps sets,
 * as CRubberBand does, unmarks the old members and marks the new ones itself. GetSelectionVariant
 * hands the members' elements out as COM pointers.
 */
#include "condition/common/selection_set.h"

#include <algorithm>

#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"

namespace pel {

using tk::com::ComPtr;
using tk::com::IsSameObject;

namespace {
constexpr LONG kLockNoSelect = 2;
constexpr LONG kFupConnect = 15;
constexpr LONG kKopConnect = 21;

// The element as the VARIANT carries it: its own IUnknown (its COM
// identity), or its IDispatch.
ComPtr<IUnknown> Identity(IUnknown* p, bool dispatch) {
  if (!p) return nullptr;
  if (dispatch) {
    ComPtr<IDispatch> disp;
    ComPtr<IUnknown>(p).As(&disp);
    return ComPtr<IUnknown>(disp.Get());
  }
  ComPtr<IUnknown> unknown;
  ComPtr<IUnknown>(p).As(&unknown);
  return unknown;
}
}  // namespace

// Only the address of the access object is kept, and copies and set results take it over, so it
// must outlive them all.
CSelectionSet::CSelectionSet(const IElementAccess& access, SelectionRules rules)
    : access_(&access), rules_(rules) {}

CSelectionSet& CSelectionSet::operator=(const CSelectionSet& other) {
  if (this != &other) {
    access_ = other.access_;
    rules_ = other.rules_;
    members_ = other.members_;
  }
  return *this;
}

CSelectionSet::~CSelectionSet() = default;

bool CSelectionSet::Contains(const CGraphicObj* figure) const {
  return figure && std::find(members_.begin(), members_.end(), figure) != members_.end();
}

void CSelectionSet::Add(CGraphicObj* figure) {
  if (!figure || Contains(figure)) return;
  IUnknown* element = figure->Element();
  if (rules_.ownerAndLockRules && element) {
    // A bit test: lock options of 2 or 3 refuse the figure, 1 does not.
    if (access_->LockOptionsOf(element) & kLockNoSelect) return;
    ComPtr<IUnknown> owner = access_->OwnerOf(element);
    if (owner)
      for (CGraphicObj* m : members_)
        if (IsSameObject(m->Element(), owner.Get())) return;
    // The reverse case: the new element may own members already in the set. Each such part loses
    // its mark inside the predicate, because after the erase the set no longer reaches it.
    std::erase_if(members_, [&](CGraphicObj* m) {
      if (!m->Element()) return false;
      ComPtr<IUnknown> memberOwner = access_->OwnerOf(m->Element());
      if (!memberOwner || !IsSameObject(memberOwner.Get(), element)) return false;
      m->SetSelected(false);
      return true;
    });
  }
  figure->SetSelected(true);
  members_.push_back(figure);
}

CGraphicObj* CSelectionSet::FigureForElement(IUnknown* element, const CGraphic& graphic) const {
  if (!element) return nullptr;
  if (CGraphicObj* f = graphic.FindFigure(element)) return f;
  if (!rules_.ownerFallback) return nullptr;
  ComPtr<IUnknown> owner = access_->OwnerOf(element);
  if (!owner) return nullptr;
  const LONG type = access_->TypeOf(owner.Get());
  // For an owner of a connection type the search goes on to the connection's target; without a
  // target nothing is found.
  if (type == kFupConnect || type == kKopConnect) {
    ComPtr<IUnknown> target = access_->ConnectionTarget(owner.Get());
    return target ? graphic.FindFigure(target.Get()) : nullptr;
  }
  return graphic.FindFigure(owner.Get());
}

void CSelectionSet::AddElement(IUnknown* element, const CGraphic& graphic) {
  Add(FigureForElement(element, graphic));
}

void CSelectionSet::Toggle(IUnknown* element, const CGraphic& graphic) {
  Toggle(FigureForElement(element, graphic));
}

void CSelectionSet::Toggle(CGraphicObj* figure) {
  if (!figure) return;
  if (Contains(figure))
    Remove(figure);
  else
    Add(figure);
}

std::size_t CSelectionSet::Remove(CGraphicObj* figure) {
  auto it = std::find(members_.begin(), members_.end(), figure);
  if (!figure || it == members_.end()) return 0;
  figure->SetSelected(false);
  members_.erase(it);
  return 1;
}

void CSelectionSet::Clear() {
  for (CGraphicObj* m : members_) m->SetSelected(false);
  members_.clear();
}

IUnknown* CSelectionSet::GetFirstElement() const {
  return members_.empty() ? nullptr : members_.front()->Element();
}

CRect CSelectionSet::GetBounds() const {
  CRect bounds;
  bool first = true;
  for (const CGraphicObj* m : members_) TakeIntoUnion(bounds, m->GetRect(), first);
  return bounds;
}

void CSelectionSet::MarkAll() {
  for (CGraphicObj* m : members_) m->SetSelected(true);
}

void CSelectionSet::UnmarkAll() {
  for (CGraphicObj* m : members_) m->SetSelected(false);
}

void CSelectionSet::SelectInRect(const CGraphic& graphic, int left, int top, int right, int bottom,
                                 bool clearFirst) {
  if (clearFirst) Clear();
  CRect rc(left, top, right, bottom);
  // Must come before the emptiness test: a band dragged up and left, such as (50, 40, 10, 20),
  // would count as empty, but becomes (10, 20, 50, 40). A band of zero width or height still ends
  // here.
  rc.NormalizeRect();
  if (rc.IsRectEmpty()) return;
  for (const auto& f : graphic.Figures())
    if (f->IntersectsRect(rc)) Add(f.get());
}

CSelectionSet CSelectionSet::Union(const CSelectionSet& other) const {
  CSelectionSet result(*access_, rules_);
  result.members_ = members_;
  // Appends directly instead of through Add, so no mark changes and the rules are not applied
  // again. {A, B} with {B, C} gives A, B, C.
  for (CGraphicObj* m : other.members_)
    if (!Contains(m)) result.members_.push_back(m);
  return result;
}

CSelectionSet CSelectionSet::Intersection(const CSelectionSet& other) const {
  CSelectionSet result(*access_, rules_);
  for (CGraphicObj* m : members_)
    if (other.Contains(m)) result.members_.push_back(m);
  return result;
}

CSelectionSet CSelectionSet::SymmetricDifference(const CSelectionSet& other) const {
  CSelectionSet result(*access_, rules_);
  for (CGraphicObj* m : members_)
    if (!other.Contains(m)) result.members_.push_back(m);
  for (CGraphicObj* m : other.members_)
    if (!Contains(m)) result.members_.push_back(m);
  return result;
}

HRESULT CSelectionSet::GetSelectionVariant(VARIANT* out) const {
  if (!out) return E_POINTER;
  // Initialises without releasing, so the caller must not pass a VARIANT that still owns
  // something. It also leaves VT_EMPTY behind for the empty set and for the failures below.
  VariantInit(out);
  if (members_.empty()) return S_OK;
  const bool dispatch = rules_.dispatchVariant;
  const VARTYPE kind = dispatch ? VT_DISPATCH : VT_UNKNOWN;
  if (members_.size() == 1 && members_.front()->Element()) {
    ComPtr<IUnknown> identity = Identity(members_.front()->Element(), dispatch);
    out->vt = kind;
    // Detach passes the reference on to the VARIANT; the caller releases it with VariantClear.
    out->punkVal = identity.Detach();
    return S_OK;
  }
  SAFEARRAY* array = SafeArrayCreateVector(kind, 0, static_cast<ULONG>(members_.size()));
  if (!array) return E_UNEXPECTED;
  for (std::size_t i = 0; i < members_.size(); ++i) {
    LONG index = static_cast<LONG>(i);
    ComPtr<IUnknown> identity = Identity(members_[i]->Element(), dispatch);
    // The array takes its own reference, and identity drops its own at the end of each pass. On
    // failure, destroying the array releases the elements stored so far.
    const HRESULT hr = SafeArrayPutElement(array, &index, identity.Get());
    if (FAILED(hr)) {
      SafeArrayDestroy(array);
      return hr;
    }
  }
  out->vt = VT_ARRAY | kind;
  out->parray = array;
  return S_OK;
}

}  // namespace pel
