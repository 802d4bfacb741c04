// The views of a document: they enter and leave the list themselves, and
// the document updates them all through it.
#pragma once

#include <vector>

#include "app/doc/doc_view.h"
#include "platform/base/types.h"

class CDocViewList {
 public:
  // A view enters at most once.
  void Add(ITqDocView* view);
  void Remove(ITqDocView* view);
  const std::vector<ITqDocView*>& Views() const { return m_views; }
  // The framework's update of every view but the sender; a view may leave
  // while the others update.
  void UpdateAllViews(ITqDocView* sender, LPARAM hint, void* hintObject);

 private:
  std::vector<ITqDocView*> m_views;
};
