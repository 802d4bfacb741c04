// Shared by the selection tests: model objects and figures of a fixed type,
// and a view double whose figures can be rebuilt like a relayout does.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "edit/selection/sel_view.h"
#include "edit/selection/view_sel_set.h"
#include "graphics/figures/gr_obj.h"
#include "model/object.h"
#include "model/search_pos.h"

namespace seltest {

// A model object reduced to a type and a search kind; it has no owner node, and searches in it
// find nothing.
class CTestObject : public CLObject {
 public:
  explicit CTestObject(int type, int searchKind = 0)
      : CLObject(nullptr), m_type(type), m_searchKind(searchKind) {}
  int GetType() const override { return m_type; }
  CNode* GetOwnerNode() override { return nullptr; }
  void GetLocation(CLocation&) const override {}
  BOOL GetSearchText(int, std::string&, int) const override { return FALSE; }
  BOOL ReplaceSearchText(int, const std::string&) override { return FALSE; }
  // Writes the kind alone. The state test relies on this: the object in the position must then
  // come from the selection state.
  void GetSearchPos(CSearchPos& pos) override { pos.kind = m_searchKind; }

 private:
  int m_type;
  int m_searchKind;
};

class CTestFigure : public CGrObj {
 public:
  explicit CTestFigure(CLObject* object) : m_object(object) {}
  CLObject* GetModelObject() const override { return m_object; }
  int GetActivePart() const override { return m_part; }
  // The part lives in the figure, so a new figure starts at 0 and keeps the old part only if the
  // set hands it over.
  void SetActivePart(int part) override { m_part = part; }

 private:
  CLObject* m_object;
  int m_part = 0;
};

// A view that shows some model objects by figures it owns.
class CTestSelView : public ISelView {
 public:
  explicit CTestSelView(int kind = 2) : m_kind(kind) {}

  // Makes new figures for the objects; the old figures go, as in a relayout.
  void Layout(const std::vector<CLObject*>& objects) {
    // Old figures are destroyed before new ones are made, so an object missing from the list has
    // no figure afterwards and Fig gives null for it.
    m_figures.clear();
    for (CLObject* object : objects) m_figures[object] = std::make_unique<CTestFigure>(object);
  }
  CTestFigure* Fig(const CLObject* object) const {
    auto it = m_figures.find(object);
    return it == m_figures.end() ? nullptr : it->second.get();
  }

  int GetViewKind() const override { return m_kind; }
  // An object shows as itself unless a test enters another one for it in mapped.
  CLObject* MapToShownObject(CLObject* object) override {
    auto it = mapped.find(object);
    return it == mapped.end() ? object : it->second;
  }
  bool HasLayout() const override { return true; }
  CGrObj* FindGrObj(const CLObject* object) override { return Fig(object); }
  void ShowOrSwitch(CLObject* object) override { shown.push_back(object); }
  void ShowModelObject(CLObject* object, int mode) override { scrolled.push_back({object, mode}); }
  bool HasTextEdit() const override { return textEdit; }
  bool EndTextEdit(bool commit, int focusMode) override {
    // Counts refused attempts too. On a refusal textEdit stays set, as the edit is still open.
    ++endEdits;
    if (refuseCommit) return false;
    textEdit = false;
    return true;
  }
  bool IsActiveControl(const CGrObj* figure) const override { return figure == activeControl; }
  void DropActiveControl() override { activeControl = nullptr; }
  void ActivateControl(CGrObj* figure) override { activeControl = figure; }
  bool IsMarkedWhole(const CGrObj* figure) const override {
    for (const CGrObj* f : whole)
      if (f == figure) return true;
    return false;
  }
  void MarkWhole(CGrObj* figure, bool on) override {
    // Removing first keeps at most one entry per figure, so marking twice and clearing once leaves
    // it unmarked.
    std::erase(whole, figure);
    if (on) whole.push_back(figure);
  }
  void RedrawFigures(const std::vector<CGrObj*>& figures, bool invalidate) override {
    // Counts calls, not figures: one call with three figures adds 1 here and three entries to
    // redrawn.
    ++redrawPasses;
    redrawn.insert(redrawn.end(), figures.begin(), figures.end());
  }
  void CollectFigures(const CRect&, std::vector<CGrObj*>&) override {}

  // Key is the object asked for, value the object shown instead of it.
  std::map<CLObject*, CLObject*> mapped;
  std::vector<CLObject*> shown;
  std::vector<std::pair<CLObject*, int>> scrolled;
  std::vector<CGrObj*> whole;
  std::vector<CGrObj*> redrawn;
  CGrObj* activeControl = nullptr;
  bool textEdit = false;
  bool refuseCommit = false;
  int endEdits = 0;
  int redrawPasses = 0;

 private:
  int m_kind;
  // Owns the figures; the pointers that Fig and FindGrObj give out are good until the next Layout.
  std::map<const CLObject*, std::unique_ptr<CTestFigure>> m_figures;
};

// The model objects of the selected figures, in selection order.
inline std::vector<CLObject*> SelectedObjects(const CViewSelSet& set) {
  // Translates figures into model objects, which stay comparable between panes and across layouts
  // where figure pointers do not.
  std::vector<CLObject*> objects;
  for (CGrObj* figure : set.GetFigures()) objects.push_back(figure->GetModelObject());
  return objects;
}

}  // namespace seltest
