// What the chart view kinds add to the common core: the object each kind
// shows for another one, the permanent view's two lists and the arrow keys
// across them, the step detail view's step by step moves, the titles and
// the operand table the table view shows.
#include <algorithm>
#include <iterator>

#include "graphics/figures/gr_op_list.h"
#include "graphics/figures/gr_operand_table.h"
#include "graphics/figures/gr_step.h"
#include "graphics/figures/gr_transition.h"
#include "model/act_list.h"
#include "model/block.h"
#include "model/comment.h"
#include "model/kop.h"
#include "model/model_doc.h"
#include "model/net_iterator.h"
#include "model/node.h"
#include "model/op_list.h"
#include "model/operand_table.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "model/tq_view.h"
#include "model/transition.h"
#include "views/chart_core/chart_view_core.h"
#include "views/chart_core/position_locator.h"

namespace {

// The Windows virtual key codes VK_LEFT to VK_DOWN; PermanentMoveByKey compares its key with them.
constexpr unsigned kArrowLeft = 0x25;
constexpr unsigned kArrowUp = 0x26;
constexpr unsigned kArrowRight = 0x27;
constexpr unsigned kArrowDown = 0x28;

// The titles of the view kinds (the resource texts begin with "%s: ",
// where the block window puts the block name).
constexpr UINT IDS_TITLE_OVERVIEW = 50105;
constexpr UINT IDS_TITLE_PERMANENT = 50111;
constexpr UINT IDS_TITLE_CHAIN = 50444;
constexpr UINT IDS_TITLE_STEP = 50104;
constexpr UINT IDS_TITLE_OPERANDS = 50024;
constexpr UINT IDS_TITLE_CHAIN_OVERVIEW = 50428;

// Cuts the first four characters without looking at them, so each text passed here has to begin
// with the "%s: " prefix: "%s: Kette %d" becomes "Kette %d". A text of four characters or fewer
// gives an empty title.
std::string TitleText(UINT id, const char* german) {
  std::string text = ModelResourceText(id, german);
  return text.size() > 4 ? text.substr(4) : std::string();
}

std::string Formatted(const std::string& format, int number) {
  // One number at the first %d; a text without it stays as it is.
  const size_t at = format.find("%d");
  if (at == std::string::npos) return format;
  // The 2 skips the placeholder itself. "Kette %d" with 3 has its %d at 6, so "Kette ", "3" and
  // the empty rest from 8 on make "Kette 3".
  return format.substr(0, at) + std::to_string(number) + format.substr(at + 2);
}

// A range test: it holds as long as the node types are numbered without a gap or a stranger
// between kTypeStep and kTypeChainEnd.
bool IsNodeType(int type) { return type >= kTypeStep && type <= kTypeChainEnd; }

// The cast is unchecked, so callers test for kTypeNetwork first. Null when the network has no
// chain.
CNode* ChainHead(CLObject* object) {
  CTakroNet* chain = static_cast<CTqNetwork*>(object)->GetChain();
  return chain != nullptr ? chain->GetHead() : nullptr;
}

// The block's steps in chain order.
std::vector<CNode*> StepsOf(CBlock* block) {
  const CNetIterator steps(block, kFilterSteps, kModeColumnFirst, nullptr);
  return std::vector<CNode*>(steps.begin(), steps.end());
}

}  // namespace

// Finds the object that stands for the given one in this kind of view. Returning the object itself
// means that no other one stands for it; null means that the view has nothing for it. The tree is
// asked before the null test, so TreeMapToShownObject has to cope with null.
CLObject* CChartViewCore::MapToShownObject(CLObject* object) {
  if (m_tree != nullptr) return TreeMapToShownObject(object);
  if (object == nullptr) return nullptr;
  const int type = object->GetType();
  switch (m_kind) {
    case ITqView::kSingleChain:
      if (type == kTypeCondition) {
        const int role = static_cast<CKop*>(object)->GetRole();
        // Supervision and interlock conditions lead to the node they belong to. Conditions of
        // roles not named here fall through to the last return and stand for themselves.
        if (role == kKopSupervision || role == kKopInterlock) return object->GetOwnerNode();
        if (role == kKopPermanent) return nullptr;
      }
      if (type == kTypeNetwork) return ChainHead(object);
      return object;
    case ITqView::kOverview: {
      if (IsNodeType(type) || type == kTypeComment || type == kTypePermList) return object;
      if (type == kTypeNetwork) return ChainHead(object);
      CBlock* block = m_doc != nullptr ? m_doc->GetBlock() : nullptr;
      BOOL atBegin = FALSE;
      int index = -1;
      // Asked before the owner node, so that an entry of a permanent list stands for itself and is
      // not replaced by an owner.
      if (block != nullptr && block->FindPermanentOp(object, atBegin, index)) return object;
      CNode* owner = object->GetOwnerNode();
      return owner != nullptr ? owner : object;
    }
    case ITqView::kPermanent:
      return MapToPermanentList(object);
    case ITqView::kStepDetail:
      if (type == kTypeAction) {
        CActList* list = static_cast<CActItem*>(object)->GetOwnerList();
        // The action list stands for its actions; an action without a list stands for itself.
        return list != nullptr ? static_cast<CLObject*>(list) : object;
      }
      return object;
    default:
      return object;
  }
}

// Leaves an object alone if it is a permanent list, has a figure here or is an entry of either
// list. Any other object is replaced by the first candidate found: the first entry of the list at
// the beginning, that of the list at the end, the object of the builder's first network, and last
// the list at the beginning itself. The object must not be null; MapToShownObject has ruled that
// out.
CLObject* CChartViewCore::MapToPermanentList(CLObject* object) {
  CBlock* block = m_doc != nullptr ? m_doc->GetBlock() : nullptr;
  if (block == nullptr || object->GetType() == kTypePermList || GetGrObjOf(object) != nullptr) return object;
  BOOL atBegin = FALSE;
  int index = -1;
  if (block->FindPermanentOp(object, atBegin, index)) return object;
  for (BOOL begin : {TRUE, FALSE})
    if (CLObject* first = block->GetPermanentOp(0, begin)) return first;
  if (CGrObj* figure = m_builder != nullptr ? m_builder->GetNetwork(0) : nullptr)
    if (figure->GetModelObject() != nullptr) return figure->GetModelObject();
  return block->GetPermanentList(TRUE);
}

// ---- the permanent view's lists ---------------------------------------------------------

int CChartViewCore::GetPermanentSelector() const {
  // The selector is read from the builder and not kept a second time in the view. With no builder,
  // or one of another kind, the cast gives null and the result is -1, which differs from both list
  // selectors, 0 and 1.
  const auto* builder = dynamic_cast<const CGridFactoryPermanentView*>(m_builder.get());
  return builder != nullptr ? builder->GetSelector() : -1;
}

// Accepts a list or one of its entries. FindPermanentOp reports through atBegin which list holds
// the entry; null means that the object belongs to neither.
COpList* CChartViewCore::PermanentListOf(CLObject* object) const {
  CBlock* block = m_doc != nullptr ? m_doc->GetBlock() : nullptr;
  if (block == nullptr || object == nullptr) return nullptr;
  if (object->GetType() == kTypePermList) return static_cast<COpList*>(object);
  BOOL atBegin = FALSE;
  int index = -1;
  return block->FindPermanentOp(object, atBegin, index) ? block->GetPermanentList(atBegin) : nullptr;
}

// Replaces the builder by one for the given list. It does nothing if the list is already shown, so
// selection and layout survive a repeated call. Mode 1 updates through the window, any other mode
// lays out directly.
void CChartViewCore::ShowPermanentList(CLObject* list, int mode) {
  if (m_kind != ITqView::kPermanent || m_doc == nullptr || list == nullptr ||
      list->GetType() != kTypePermList)
    return;
  // Selector 0 is the list at the end of the block, 1 the one at the beginning.
  // ShowOrSwitchPermanent uses the same mapping, and the two have to agree.
  const int selector = static_cast<COpList*>(list)->IsAtEnd() ? 0 : 1;
  if (selector == GetPermanentSelector()) return;
  // Selection, active control and displayed figures are let go while the old builder still exists.
  // The assignment below releases it, and nothing here may go on pointing to what it built.
  m_selection->ClearSelection(false, false);
  m_selection->SetCurrentObject(nullptr, false, false, false);
  m_activeControl = nullptr;
  m_whole.clear();
  m_displayed.RemoveAll();
  m_builder = std::make_unique<CGridFactoryPermanentView>(m_doc, nullptr, selector);
  m_builder->SetLayoutFigures(&m_layoutFigures);
  m_layoutDirty = true;
  if (mode == 1) {
    m_window.UpdateWithHint(kHintDisplayOption);
    // A window that keeps the empty default of UpdateWithHint leaves the layout dirty, and the
    // core then runs the update itself. If the window has done it, the flag is clear and the work
    // is not done twice.
    if (m_layoutDirty) OnUpdate(kHintDisplayOption, nullptr);
  } else {
    // Laid out at once, at the zoom the view has.
    RecalcLayout();
    m_placeDirty = true;
  }
  m_window.TitleChanged();
}

// False means that nothing was changed: the object is in neither list, or its list is the one
// already shown.
bool CChartViewCore::ShowOrSwitchPermanent(CLObject* object) {
  COpList* list = PermanentListOf(object);
  if (list == nullptr) return false;
  const int selector = list->IsAtEnd() ? 0 : 1;
  if (selector == GetPermanentSelector()) return false;
  ShowPermanentList(list, 1);
  // Looked up only after the switch, because the figures come from the new builder.
  if (CGrObj* figure = GetGrObjOf(object)) {
    SelectFigure(figure, kSelectPlain);
    ScrollToObject(figure, 0, true);
  }
  return true;
}

// True means that the key was used up here. False leaves it to the caller: another kind of view,
// no focus, another key, no neighbour, or a neighbour that this method does not handle.
bool CChartViewCore::PermanentMoveByKey(unsigned key, int mode) {
  if (m_kind != ITqView::kPermanent) return false;
  CGrObj* focus = GetFocusFigure();
  if (focus == nullptr) return false;
  // An entry's neighbours above and below are those of its list; the list
  // leads on to the other list from its ends.
  const auto* list = dynamic_cast<const CGrOpList*>(focus->GetParent());
  CLObject* neighbour = nullptr;
  switch (key) {
    case kArrowLeft:
      neighbour = focus->GetLeftLink();
      break;
    case kArrowUp:
      neighbour = list != nullptr ? list->GetChildUpLink(focus) : focus->GetUpLink();
      break;
    case kArrowRight:
      neighbour = focus->GetRightLink();
      break;
    case kArrowDown:
      neighbour = list != nullptr ? list->GetChildDownLink(focus) : focus->GetDownLink();
      break;
    default:
      return false;
  }
  if (neighbour == nullptr) return false;
  // A neighbour this view shows: the entry above or below in the list.
  if (GetGrObjOf(neighbour) != nullptr) {
    // Between figures outside a list, a move inside the view is not made here.
    if (list == nullptr) return false;
    ShowAndSelect(neighbour, key == kArrowUp ? 1 : 2, mode);
    return true;
  }
  // One of the other list, which this view does not show.
  COpList* other = PermanentListOf(neighbour);
  if (other == nullptr) return false;
  CLObject* target = neighbour;
  // The link can lead to the other list itself instead of an entry. The target is then the entry
  // nearest to where the focus came from: index 0 for the list at the end, the last one for the
  // list at the beginning, so index 2 of 3 entries. An empty list stays the target itself.
  if (neighbour == other && other->GetCount() > 0)
    target = other->GetAt(other->IsAtEnd() ? 0 : other->GetCount() - 1);
  // After this call focus and list point to figures of the replaced builder and must not be used.
  // The neighbour and the target are model objects and stay valid.
  ShowPermanentList(other, 1);
  if (m_layoutDirty) RecalcLayout();
  CGrObj* figure = GetGrObjOf(target);
  // The list has been switched by now, so the key counts as used even if the target has no figure.
  if (figure == nullptr) return true;
  ScrollToObject(figure, key == kArrowUp ? 2 : 1, true);
  SelectFigure(figure, mode);
  return true;
}

// ---- the step detail view ------------------------------------------------------------

CStep* CChartViewCore::GetCurrentStep() const {
  // The node shown need not be a step. The next step after it is taken then, and failing that the
  // one before it; null if neither exists or the view is of another kind.
  CNode* shown = m_kind == ITqView::kStepDetail ? m_shownChain : nullptr;
  if (shown == nullptr) return nullptr;
  if (shown->IsStep()) return static_cast<CStep*>(shown);
  if (CStep* next = shown->FindNextStep()) return next;
  return shown->FindPrevStep();
}

bool CChartViewCore::ShowNeighbourStep(bool next) {
  CStep* current = GetCurrentStep();
  CBlock* block = m_doc != nullptr ? m_doc->GetBlock() : nullptr;
  if (current == nullptr || block == nullptr) return false;
  const std::vector<CNode*> steps = StepsOf(block);
  for (size_t i = 0; i < steps.size(); ++i) {
    if (steps[i] != current) continue;
    // Nothing past the ends: the view stays on its step.
    if (next ? i + 1 >= steps.size() : i == 0) return false;
    // With three steps and the current one at index 1, next leads to index 2 and previous to 0.
    // The test above keeps i - 1 from wrapping round at index 0, as i is unsigned.
    SetCurrentObject(steps[next ? i + 1 : i - 1]);
    return true;
  }
  return false;
}

// ---- titles and tables ---------------------------------------------------------------

std::string CChartViewCore::GetViewTitle() const {
  // Asked before the kind, because this pane has its own title whatever kind the view is.
  if (m_pane == kPaneChainOverview) return TitleText(IDS_TITLE_CHAIN_OVERVIEW, "%s: ChainView");
  switch (m_kind) {
    case ITqView::kOverview:
    case ITqView::kSingleChain: {
      CBlock* block = m_doc != nullptr ? m_doc->GetBlock() : nullptr;
      // As long as no chain is taken, a single chain view bears the overview's title too.
      if (m_shownChain == nullptr || block == nullptr) return TitleText(IDS_TITLE_OVERVIEW, "%s: Übersicht");
      // The index counts from 0 and the title from 1: the chain at index 0 is "Kette 1".
      return Formatted(TitleText(IDS_TITLE_CHAIN, "%s: Kette %d"), block->FindNetIndex(m_shownChain) + 1);
    }
    case ITqView::kOperandTable:
      return TitleText(IDS_TITLE_OPERANDS, "%s: Operandentabelle");
    case ITqView::kStepDetail: {
      const CStep* step = GetCurrentStep();
      if (step == nullptr) return "no step";
      return Formatted(TitleText(IDS_TITLE_STEP, "%s: Schritt S%d"), step->GetNumber());
    }
    case ITqView::kPermanent:
      return TitleText(IDS_TITLE_PERMANENT, "%s: Permanente Operationen");
    default:
      return std::string();
  }
}

void CChartViewCore::RefillOperandTable() {
  // The table view shows the block's operands as they are now.
  CBlock* block = m_kind == ITqView::kOperandTable && m_doc != nullptr ? m_doc->GetBlock() : nullptr;
  if (block == nullptr) return;
  COperandTable* table = block->GetBlockOperandTable(m_doc);
  if (table != nullptr) table->FillFromBlock(block, m_doc);
  // Only marks the layout; the figures follow with the next RecalcLayout, so the caller has to see
  // to an update.
  m_layoutDirty = true;
}

// ---- the kinds' own commands ---------------------------------------------------------

namespace {

constexpr UINT kCmdNextStep = 32840;
constexpr UINT kCmdPreviousStep = 32842;

// Commands a kind of view does not offer.
bool DisabledIn(int kind, UINT id) {
  static constexpr UINT kOverviewOff[] = {32883, 32814, 32913, 32854};
  static constexpr UINT kPermanentOff[] = {32785, 32786, 32787, 32788, 32790, 32792, 32815, 32883};
  if (kind == ITqView::kOverview)
    return std::find(std::begin(kOverviewOff), std::end(kOverviewOff), id) != std::end(kOverviewOff);
  if (kind == ITqView::kPermanent)
    return std::find(std::begin(kPermanentOff), std::end(kPermanentOff), id) != std::end(kPermanentOff);
  return false;
}

}  // namespace

bool CChartViewCore::CanOpenNumbering() {
  if (m_kind != ITqView::kOverview && m_kind != ITqView::kSingleChain) return false;
  if (m_doc == nullptr || IsReadOnly()) return false;
  CGrObj* focus = GetFocusFigure();
  // Without a focus both casts give null, so the answer is no.
  return dynamic_cast<CGrStep*>(focus) != nullptr || dynamic_cast<CGrTransition*>(focus) != nullptr;
}

// True means handled, not done: a command the kind does not offer is swallowed here, so that the
// caller does not run it after all.
bool CChartViewCore::ExecuteViewKindCommand(UINT id) {
  if (DisabledIn(m_kind, id)) return true;
  if (m_kind == ITqView::kStepDetail && (id == kCmdNextStep || id == kCmdPreviousStep)) {
    // The result is dropped on purpose: at the first or last step nothing moves, but the command
    // is still this view's own.
    ShowNeighbourStep(id == kCmdNextStep);
    return true;
  }
  return false;
}

bool CChartViewCore::GetViewKindCommandState(UINT id, CChartCommandState& state) const {
  if (DisabledIn(m_kind, id)) {
    state = CChartCommandState();
    return true;
  }
  if (m_kind == ITqView::kStepDetail && (id == kCmdNextStep || id == kCmdPreviousStep)) {
    state = CChartCommandState();
    // Depends on there being a step, not on a neighbour: on the last step the next command stays
    // enabled and leaves the view where it is.
    state.enabled = GetCurrentStep() != nullptr;
    return true;
  }
  return false;
}

// Gives a main pane that has no chain yet its first one. It returns at once when a chain is set,
// so repeated calls do not change the user's choice.
void CChartViewCore::TakeInitialChain() {
  if ((m_kind != ITqView::kOverview && m_kind != ITqView::kSingleChain) || m_pane != kPaneMain ||
      m_shownChain != nullptr || m_doc == nullptr || m_doc->GetBlock() == nullptr || m_builder == nullptr ||
      m_drawing.info == nullptr)
    return;
  // The search below goes through the builder's figures, which have to match the model first.
  if (m_layoutDirty) RecalcLayout();
  // The chain of the selected node, else of the first step laid out.
  CLObject* from = m_selection->GetCurrentObject();
  if (from == nullptr || !IsNodeType(from->GetType())) {
    from = nullptr;
    for (CGrObj* figure : m_builder->GetFigures().List())
      if (figure->GetModelObject() != nullptr && figure->GetModelObject()->GetType() == kTypeStep) {
        from = figure->GetModelObject();
        break;
      }
  }
  CBlock* block = m_doc->GetBlock();
  CNode* owner = from != nullptr ? from->GetOwnerNode() : nullptr;
  const int index = owner != nullptr ? block->FindNetIndex(owner) : -1;
  CTakroNet* chain = index >= 0 ? block->GetChain(static_cast<size_t>(index)) : nullptr;
  CLObject* head = chain != nullptr ? chain->GetHead() : nullptr;
  // A chain can begin with a node other than a step. If no step is found for it either,
  // m_shownChain stays null and a later call tries again.
  if (head != nullptr && head->GetType() != kTypeStep) head = GetContextStep(head);
  if (head != nullptr && head->GetType() == kTypeStep) {
    m_shownChain = static_cast<CNode*>(head);
    m_window.TitleChanged();
  }
}

bool CChartViewCore::ClickOperandTable(CPoint device) {
  if (m_kind != ITqView::kOperandTable || m_builder == nullptr) return false;
  if (m_layoutDirty) RecalcLayout();
  const CPoint units = m_coords.DeviceToLogical(device);
  // Figures of other types fail the cast and are passed over; the first table hit ends the search.
  // Without a hit the result is false and the click is still unused.
  for (CGrObj* figure : m_builder->GetFigures().List()) {
    auto* table = dynamic_cast<CGrOperandTable*>(figure);
    // A click on the header of the address or the symbol column sorts by
    // it: the rows are drawn again in the new order.
    if (table == nullptr || !table->HitTest(units.x, units.y, TRUE)) continue;
    m_window.Invalidate(nullptr, false);
    return true;
  }
  return false;
}
