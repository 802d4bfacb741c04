// The interaction strategy of the tree overview: its rows hold chains and
// permanent lists, so each request goes to the strategy of what it
// concerns, the permanent-instructions strategy for a list row's objects
// and the structure strategy for a chain row's. What a request concerns is
// the outermost row of its figure, else of the first selected figure, else
// the marked row. A selection and the focus stay inside the marked row.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "edit/selection/sel_strategy.h"

class IGrTreeView;

class CLOverviewStrategy : public CSelStrategy {
 public:
  CLOverviewStrategy(CViewSelSet* set, IStrategyView* view, IGrTreeView* tree);
  ~CLOverviewStrategy() override;

  std::unique_ptr<CTqCommand> CreateDeleteCommand(CModelDoc* doc) override;
  bool CanDelete() override;
  std::unique_ptr<CTqCommand> CreateDeleteContentCommand(CModelDoc* doc) override;
  bool CanDeleteContent() override;
  bool CanCopy() override;
  bool CanCut() override;
  bool CanPaste(int& intoFlag) override;
  int CanDrop(CGrObj* figure, CClipboardObj* payload, DWORD keyState, int x, int y,
              int allowedEffects) override;
  std::unique_ptr<CTqCommand> CreateDropCommand(CGrObj* figure, CModelDoc* doc,
                                                const std::string& description, int nodeNumber,
                                                int branchKind) override;
  std::unique_ptr<CTqCommand> CreatePasteCommand(const std::vector<CGrObj*>& figures, int formatIndex,
                                                 CModelDoc* doc, int mode,
                                                 CModelDescription& objects) override;
  std::unique_ptr<CTqCommand> CreatePasteContentCommand(const std::vector<CGrObj*>& figures, int formatIndex,
                                                        CModelDoc* doc, CModelDescription& objects) override;
  int GetDragEffects() override;
  void OnSelectWithoutFocus(CGrObj* figure) override;
  bool CanAddToSelection(CGrObj* figure) override;
  void ExtendSelection(std::vector<CGrObj*>& figures) override;
  int OnClick(CGrObj* figure, int flags, bool broadcast, bool ensureVisible) override;

  // The selection modes a gesture may take (bits of SelMode: toggle 1,
  // extend 2, replace 4): no range once the marked row itself is selected
  // first.
  int AllowedSelectModes() const;
  // The focus object: the set's current object while it lies in the marked
  // row, else the marked row's object, which then becomes current.
  CLObject* FocusObject();
  // Every selected condition takes the overview's display mode for this
  // view's selection set.
  void SwitchConditionsToOverviewMode();

  // The strategy a figure's request goes to (the first selected figure's,
  // else the marked row's without a figure); none for a row of neither
  // kind.
  CSelStrategy* StrategyFor(const CGrObj* figure);

 private:
  const CGrObj* Concerned(const CGrObj* figure) const;

  IGrTreeView* m_tree;
  std::unique_ptr<CPermanentStrategy> m_permanent;
  std::unique_ptr<CStructureStrategy> m_structure;
};
