/*
 * Answers the edit and selection requests of a tree view by passing them to one of two inner
 * strategies, chosen by the class of the row a request concerns. StrategyFor makes that choice and
 * hands over this object's anchor before the forwarded call, because the inner strategies compare
 * figures with their own anchor. Both inner strategies work on the same selection set and view as
 * this one. Clicks run through the base class, which calls back into the overrides here, and
 * afterwards the focus is drawn into the marked row.
 */
#include "edit/selection/l_overview_strategy.h"

#include "edit/commands/tq_command.h"
#include "edit/selection/view_sel_set.h"
#include "graphics/figures/gr_condition.h"
#include "graphics/figures/gr_tree_row.h"
#include "model/object.h"

namespace {

// The outermost row that holds a figure, else the figure itself.
const CGrObj* OutermostRow(const CGrObj* figure) {
  // The walk starts at the figure itself and overwrites the result at each row it meets, so the
  // last one written is the outermost. With row R1 inside row R0, a figure in R1 gives R0. Null
  // stays null.
  const CGrObj* item = figure;
  for (const CGrObj* up = figure; up != nullptr; up = up->GetParent())
    if (dynamic_cast<const CGrListItem*>(up) != nullptr) item = up;
  return item;
}

}  // namespace

// The inner strategies are owned here, while the tree is a borrowed pointer that may be null,
// which is why its uses test it first.
CLOverviewStrategy::CLOverviewStrategy(CViewSelSet* set, IStrategyView* view, IGrTreeView* tree)
    : CSelStrategy(set, view),
      m_tree(tree),
      m_permanent(std::make_unique<CPermanentStrategy>(set, view)),
      m_structure(std::make_unique<CStructureStrategy>(set, view)) {}

CLOverviewStrategy::~CLOverviewStrategy() = default;

// May still end up null, with no figure, no selection and no marked row. GetFigureClass then
// answers kFigClassNone and StrategyFor finds no strategy.
const CGrObj* CLOverviewStrategy::Concerned(const CGrObj* figure) const {
  if (figure == nullptr && !Selected().empty()) figure = Selected().front();
  if (figure == nullptr && m_tree != nullptr) figure = m_tree->GetCurrentRow();
  return OutermostRow(figure);
}

// The pointer returned is borrowed from the members. Callers must handle null, which they turn
// into false, 0 or no command.
CSelStrategy* CLOverviewStrategy::StrategyFor(const CGrObj* figure) {
  CSelStrategy* strategy = nullptr;
  switch (GetFigureClass(Concerned(figure))) {
    case kFigClassCondition:
      strategy = m_permanent.get();
      break;
    case kFigClassStructure:
      strategy = m_structure.get();
      break;
    default:
      return nullptr;
  }
  // The gesture's anchor is kept here; the strategy judges by it.
  strategy->SetAnchor(GetAnchorObject());
  return strategy;
}

std::unique_ptr<CTqCommand> CLOverviewStrategy::CreateDeleteCommand(CModelDoc* doc) {
  CSelStrategy* strategy = StrategyFor(nullptr);
  return strategy != nullptr ? strategy->CreateDeleteCommand(doc) : nullptr;
}

bool CLOverviewStrategy::CanDelete() {
  CSelStrategy* strategy = StrategyFor(nullptr);
  return strategy != nullptr && strategy->CanDelete();
}

std::unique_ptr<CTqCommand> CLOverviewStrategy::CreateDeleteContentCommand(CModelDoc* doc) {
  CSelStrategy* strategy = StrategyFor(nullptr);
  return strategy != nullptr ? strategy->CreateDeleteContentCommand(doc) : nullptr;
}

bool CLOverviewStrategy::CanDeleteContent() {
  CSelStrategy* strategy = StrategyFor(nullptr);
  return strategy != nullptr && strategy->CanDeleteContent();
}

bool CLOverviewStrategy::CanCopy() {
  CSelStrategy* strategy = StrategyFor(nullptr);
  return strategy != nullptr && strategy->CanCopy();
}

bool CLOverviewStrategy::CanCut() {
  CSelStrategy* strategy = StrategyFor(nullptr);
  return strategy != nullptr && strategy->CanCut();
}

bool CLOverviewStrategy::CanPaste(int& intoFlag) {
  CSelStrategy* strategy = StrategyFor(nullptr);
  return strategy != nullptr && strategy->CanPaste(intoFlag);
}

int CLOverviewStrategy::CanDrop(CGrObj* figure, CClipboardObj* payload, DWORD keyState, int x, int y,
                                int allowedEffects) {
  CSelStrategy* strategy = StrategyFor(figure);
  return strategy != nullptr ? strategy->CanDrop(figure, payload, keyState, x, y, allowedEffects) : 0;
}

// Goes to m_structure without StrategyFor, so no anchor is handed over; that command is built from
// the figure, node number and branch kind alone.
std::unique_ptr<CTqCommand> CLOverviewStrategy::CreateDropCommand(CGrObj* figure, CModelDoc* doc,
                                                                  const std::string& description,
                                                                  int nodeNumber, int branchKind) {
  // A link drop closes a branch: always the chains' concern.
  return m_structure->CreateDropCommand(figure, doc, description, nodeNumber, branchKind);
}

std::unique_ptr<CTqCommand> CLOverviewStrategy::CreatePasteCommand(const std::vector<CGrObj*>& figures,
                                                                   int formatIndex, CModelDoc* doc, int mode,
                                                                   CModelDescription& objects) {
  // The first target figure decides for the whole paste. Without targets, StrategyFor falls back
  // to the selection and then to the marked row.
  CSelStrategy* strategy = StrategyFor(figures.empty() ? nullptr : figures.front());
  return strategy != nullptr ? strategy->CreatePasteCommand(figures, formatIndex, doc, mode, objects)
                             : nullptr;
}

std::unique_ptr<CTqCommand> CLOverviewStrategy::CreatePasteContentCommand(const std::vector<CGrObj*>& figures,
                                                                          int formatIndex, CModelDoc* doc,
                                                                          CModelDescription& objects) {
  CSelStrategy* strategy = StrategyFor(figures.empty() ? nullptr : figures.front());
  return strategy != nullptr ? strategy->CreatePasteContentCommand(figures, formatIndex, doc, objects)
                             : nullptr;
}

int CLOverviewStrategy::GetDragEffects() {
  CSelStrategy* strategy = StrategyFor(nullptr);
  return strategy != nullptr ? strategy->GetDragEffects() : 0;
}

void CLOverviewStrategy::OnSelectWithoutFocus(CGrObj* figure) {
  // The two steps are independent: a condition gets display mode 1 even when no strategy takes the
  // figure.
  if (CSelStrategy* strategy = StrategyFor(figure)) strategy->OnSelectWithoutFocus(figure);
  if (auto* condition = dynamic_cast<CGrCondition*>(figure)) condition->SetDisplayMode(1, GetSelectionSet());
}

bool CLOverviewStrategy::CanAddToSelection(CGrObj* figure) {
  CSelStrategy* strategy = StrategyFor(figure);
  if (strategy == nullptr) return false;
  // Only inside the marked row.
  if (m_tree != nullptr) {
    // Without a marked row the inner strategy alone decides.
    const CGrListItem* marked = m_tree->GetCurrentRow();
    if (marked != nullptr &&
        m_tree->IndexOfRoot(ModelOf(figure)) != m_tree->IndexOfRoot(marked->GetModelObject()))
      return false;
  }
  return strategy->CanAddToSelection(figure);
}

void CLOverviewStrategy::ExtendSelection(std::vector<CGrObj*>& figures) {
  if (CSelStrategy* strategy = StrategyFor(figures.empty() ? nullptr : figures.front()))
    strategy->ExtendSelection(figures);
}

// 5 is 1 + 4, toggle and replace; 7 is 1 + 2 + 4 and adds extend. Only the first selected figure
// is compared with the marked row.
int CLOverviewStrategy::AllowedSelectModes() const {
  const CGrListItem* marked = m_tree != nullptr ? m_tree->GetCurrentRow() : nullptr;
  const CGrObj* first = Selected().empty() ? nullptr : Selected().front();
  if (marked != nullptr && first != nullptr && ModelOf(first) == marked->GetModelObject()) return 5;
  return 7;
}

// The modes are read before the base click changes the selection. With Shift cleared, the base
// class treats the click as a toggle or a replacement. Focus and display mode come last because
// they depend on the resulting selection.
int CLOverviewStrategy::OnClick(CGrObj* figure, int flags, bool broadcast, bool ensureVisible) {
  // A range from the marked row itself would take in every row below it.
  if ((AllowedSelectModes() & 2) == 0) flags &= ~kSelShift;
  const int result = CSelStrategy::OnClick(figure, flags, broadcast, ensureVisible);
  FocusObject();
  SwitchConditionsToOverviewMode();
  return result;
}

CLObject* CLOverviewStrategy::FocusObject() {
  CViewSelSet* set = GetSelectionSet();
  CLObject* current = set->GetCurrentObject();
  const CGrListItem* marked = m_tree != nullptr ? m_tree->GetCurrentRow() : nullptr;
  if (marked == nullptr || marked->GetModelObject() == nullptr) return current;
  // Equal root indices mean that both objects lie under the same top row, so a current object deep
  // inside the marked row is kept.
  if (current != nullptr && m_tree->IndexOfRoot(current) == m_tree->IndexOfRoot(marked->GetModelObject()))
    return current;
  set->SetCurrentObject(marked->GetModelObject(), true, true, false);
  return marked->GetModelObject();
}

void CLOverviewStrategy::SwitchConditionsToOverviewMode() {
  for (CGrObj* figure : Selected())
    if (auto* condition = dynamic_cast<CGrCondition*>(figure))
      condition->SetDisplayMode(1, GetSelectionSet());
}
