/*
 * Holds a document's views as plain pointers it never deletes, and updates them from a copy, so
 * that the list may change during the round.
 */
#include "app/doc/doc_view_list.h"

#include <algorithm>

void CDocViewList::Add(ITqDocView* view) {
  if (view && std::find(m_views.begin(), m_views.end(), view) == m_views.end()) m_views.push_back(view);
}

void CDocViewList::Remove(ITqDocView* view) { std::erase(m_views, view); }

void CDocViewList::UpdateAllViews(ITqDocView* sender, LPARAM hint, void* hintObject) {
  const std::vector<ITqDocView*> views = m_views;
  for (ITqDocView* view : views)
    if (view != sender) view->OnUpdate(sender, hint, hintObject);
}
