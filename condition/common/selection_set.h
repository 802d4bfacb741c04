// The figures selected in a condition control, in the order they were added
// (so that results built from the set are repeatable). Each member carries
// its selected mark; the set owns no figure and must not be kept across a
// rebuild of the graphic.
#pragma once

#include <cstddef>
#include <vector>

#include "condition/common/graphic.h"
#include "platform/com/variant.h"

namespace pel {

// Where the controls' sets differ.
struct SelectionRules {
  // Refuse elements locked against selection; a member covers the figures
  // of its parts (an owner's figure in the set keeps them out, adding an
  // owner takes them out).
  bool ownerAndLockRules = true;
  // AddElement falls back to the owner (or what a connection leads to) when
  // the element has no figure of its own.
  bool ownerFallback = true;
  // The selection VARIANT holds IDispatch pointers instead of IUnknown.
  bool dispatchVariant = false;
};

class CSelectionSet {
 public:
  explicit CSelectionSet(const IElementAccess& access, SelectionRules rules = {});
  // Same members; marks are not touched.
  CSelectionSet(const CSelectionSet& other) = default;
  CSelectionSet& operator=(const CSelectionSet& other);
  // Leaves the members' marks alone: copies and the results of the set
  // algebra share members with other sets, and the figures may be gone.
  virtual ~CSelectionSet();

  // Adds under the rules; a null figure or a member changes nothing.
  void Add(CGraphicObj* figure);
  // Adds the figure that shows the element in the graphic (see the rules).
  void AddElement(IUnknown* element, const CGraphic& graphic);
  // Removes the element's figure when it is a member, else adds it.
  void Toggle(IUnknown* element, const CGraphic& graphic);
  void Toggle(CGraphicObj* figure);
  // Clears the mark and takes the figure out; answers 0 or 1.
  std::size_t Remove(CGraphicObj* figure);
  void Clear();
  bool Contains(const CGraphicObj* figure) const;
  std::size_t GetCount() const { return members_.size(); }
  bool IsEmpty() const { return members_.empty(); }
  CGraphicObj* GetFirstObject() const { return members_.empty() ? nullptr : members_.front(); }
  IUnknown* GetFirstElement() const;
  // The union of the members' rectangles; empty for an empty set.
  CRect GetBounds() const;
  // Marks change, membership does not.
  void MarkAll();
  void UnmarkAll();
  // Adds every figure of the graphic whose rectangle test hits the
  // normalised rectangle, in list order; an empty rectangle adds nothing.
  void SelectInRect(const CGraphic& graphic, int left, int top, int right, int bottom, bool clearFirst);

  // New sets from two (members compared by identity; order: this set's
  // members first, then the other's).
  CSelectionSet Union(const CSelectionSet& other) const;
  CSelectionSet Intersection(const CSelectionSet& other) const;
  CSelectionSet SymmetricDifference(const CSelectionSet& other) const;

  // VT_EMPTY for an empty set; VT_UNKNOWN for one member with an element;
  // else a one-dimensional VT_UNKNOWN array in set order (null for a member
  // without element). VT_DISPATCH in both forms under dispatchVariant (an
  // element without IDispatch counts as none).
  HRESULT GetSelectionVariant(VARIANT* out) const;

  std::vector<CGraphicObj*>::const_iterator begin() const { return members_.begin(); }
  std::vector<CGraphicObj*>::const_iterator end() const { return members_.end(); }

 private:
  CGraphicObj* FigureForElement(IUnknown* element, const CGraphic& graphic) const;

  const IElementAccess* access_;
  SelectionRules rules_;
  std::vector<CGraphicObj*> members_;
};

}  // namespace pel
