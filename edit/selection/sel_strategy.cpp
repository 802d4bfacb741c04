/*
 * Turns clicks and rubber bands into a selection, and a selection into answers and commands for
 * delete, copy, paste and drop. The base class collects candidate figures by mode (replace,
 * extend, toggle), and FilterSelection sends them through the virtual CanAddToSelection and
 * ExtendSelection before they reach the selection set. Three derived strategies supply the rules
 * for the step detail, permanent lists and chains. Anchor, pressed object, mode and band rectangle
 * carry state between these calls, so a band needs BeginTracking, then TrackRect, then
 * EndTracking. On the edit side, Can methods answer whether a request is possible and Create
 * methods build the command.
 */
#include "edit/selection/sel_strategy.h"

#include <algorithm>
#include <cmath>

#include "edit/clipboard/clip_manager.h"
#include "edit/clipboard/clip_payload.h"
#include "edit/commands/cmd_compound.h"
#include "edit/commands/cmd_content.h"
#include "edit/commands/cmd_document.h"
#include "edit/commands/cmd_insert.h"
#include "edit/commands/cmd_node_rules.h"
#include "edit/commands/cmd_paste_structure.h"
#include "edit/commands/cmd_selection.h"
#include "edit/commands/tq_command.h"
#include "edit/commands/undo_manager.h"
#include "edit/edit_common.h"
#include "edit/selection/view_sel_set.h"
#include "graphics/figures/gr_obj.h"
#include "model/act_list.h"
#include "model/block.h"
#include "model/chart_xml.h"
#include "model/model_doc.h"
#include "model/node.h"
#include "model/op_list.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "model/text_search.h"
#include "model/transition.h"
#include "platform/base/not_built.h"

namespace {

// The focus token chart views store in their selection set.
void* const kChartFocusToken = reinterpret_cast<void*>(1);

using edit_detail::kVkControl;
using edit_detail::kVkShift;
constexpr unsigned kVkMenu = 0x12;
using edit_detail::kVkRButton;

// The flag word of the last click, shared by every strategy of the program.
int g_lastClickFlags = 0;

// Where a figure is drawn (logical units).
RECT DrawnRect(const CGrObj& figure) {
  return RECT{figure.GetLeft(), figure.GetTop(), figure.GetRight(), figure.GetBottom()};
}

// Steps, transitions, jumps, jump targets and chain ends: the nodes a
// structure delete takes.
bool IsDeletableNodeType(int type) {
  return type == kTypeStep || type == kTypeTransition || type == kTypeJump || type == kTypeDestOfJump ||
         type == kTypeChainEnd;
}

// Ownership is released only after the cast succeeds. On a failed cast the argument still owns the
// command and destroys it, and the caller gets null, as it does for null input.
std::unique_ptr<CTqCommand> AsCommand(std::unique_ptr<ITqCommand> command) {
  if (auto* raw = dynamic_cast<CTqCommand*>(command.get())) {
    command.release();
    return std::unique_ptr<CTqCommand>(raw);
  }
  return nullptr;
}

// The model objects of figures, in figure order, without figures that show
// none.
using edit_detail::ObjectsOf;

// Normalized because the union and intersection of CRect need left not above right and top not
// above bottom.
CRect RectOf(const CGrObj* figure) {
  CRect rect(figure->GetTopLeft(), figure->GetSize());
  rect.NormalizeRect();
  return rect;
}

// The chain an object belongs to, as an index of the block; -1 for none.
int ChainIndexOf(CLObject* object) {
  if (object == nullptr) return -1;
  CModelDoc* doc = object->GetDocument();
  CBlock* block = doc != nullptr ? doc->GetBlock() : nullptr;
  if (block == nullptr) return -1;
  // A network object names its chain directly; other objects are traced through their owner node
  // to the chain's head. Two objects that both end at -1 compare as equal in
  // CStructureStrategy::CanAddToSelection.
  if (object->GetType() == kTypeNetwork) return block->IndexOf(static_cast<CTqNetwork*>(object)->GetChain());
  CNode* owner = object->GetOwnerNode();
  if (owner == nullptr) return -1;
  CNode* head = owner->FindChainHead();
  CTakroNet* chain = head != nullptr ? block->FindChainByHead(head) : nullptr;
  return chain != nullptr ? block->IndexOf(chain) : -1;
}

// The format index of what the clipboard offers; -1 nothing (or no
// clipboard).
int ClipboardFormat(IClipboardStore* store) {
  return store != nullptr ? CClipboardObj(store).GetFormatIndex() : -1;
}

}  // namespace

// ---- construction and helpers -------------------------------------------------------------

CSelStrategy::CSelStrategy(CViewSelSet* set, IStrategyView* view) : m_set(set), m_view(view) {}

CSelStrategy::~CSelStrategy() = default;

int CSelStrategy::GetLastClickFlags() { return g_lastClickFlags; }

CLObject* CSelStrategy::ModelOf(const CGrObj* figure) const {
  return figure != nullptr ? figure->GetModelObject() : nullptr;
}

// -2 stands for no figure or a figure without a model object. GetFigureClass sends it to
// kFigClassNone, so callers may pass null.
int CSelStrategy::TypeOf(const CGrObj* figure) const {
  const CLObject* object = ModelOf(figure);
  return object != nullptr ? object->GetType() : -2;
}

bool CSelStrategy::IsConditionFigure(const CGrObj* figure) const { return TypeOf(figure) == kTypeCondition; }

bool CSelStrategy::IsMarkedWhole(const CGrObj* figure) const {
  return IsConditionFigure(figure) && m_view->IsMarkedWhole(figure);
}

// The record in m_markedConditions matters as much as the mark: MarkConditions leaves a recorded
// condition marked where it would otherwise toggle or unmark it. FilterSelection empties the
// record before each new selection.
void CSelStrategy::MarkWholeCondition(CGrObj* figure) {
  m_view->MarkWhole(figure, true);
  if (!Contains(m_markedConditions, figure)) m_markedConditions.push_back(figure);
}

const std::vector<CGrObj*>& CSelStrategy::Selected() const { return m_set->GetFigures(); }

// Null means that the object is not shown or the view has no layout yet, so callers must test the
// result.
CGrObj* CSelStrategy::FigureOf(const CLObject* object) const {
  if (object == nullptr || !m_view->HasLayout()) return nullptr;
  return m_view->FindGrObj(object);
}

bool CSelStrategy::Contains(const std::vector<CGrObj*>& figures, const CGrObj* figure) {
  return std::find(figures.begin(), figures.end(), figure) != figures.end();
}

void CSelStrategy::Remove(std::vector<CGrObj*>& figures, const CGrObj* figure) { std::erase(figures, figure); }

bool CSelStrategy::AnyCanCopy() const {
  return std::any_of(Selected().begin(), Selected().end(), [](CGrObj* f) { return f->CanCopy() != FALSE; });
}

bool CSelStrategy::AnyCanCut() const {
  return std::any_of(Selected().begin(), Selected().end(), [](CGrObj* f) { return f->CanCut() != FALSE; });
}

// Permanent lists share the class of calls and conditions, which lets the overview choose a
// strategy by class alone. Branch begins and ends count as structure although IsDeletableNodeType
// leaves them out.
int CSelStrategy::GetFigureClass(const CGrObj* figure) const {
  switch (TypeOf(figure)) {
    case kTypeStep:
    case kTypeTransition:
    case kTypeSimBegin:
    case kTypeSimEnd:
    case kTypeAltBegin:
    case kTypeAltEnd:
    case kTypeJump:
    case kTypeDestOfJump:
    case kTypeChainEnd:
    case kTypeNetwork:
      return kFigClassStructure;
    case kTypeAction:
    case kTypeActList:
      return kFigClassAction;
    case kTypeCall:
    case kTypeCondition:
    case kTypePermList:
      return kFigClassCondition;
    case kTypeStepComment:
      return kFigClassComment;
    default:
      return kFigClassNone;
  }
}

// ---- clicks and keys ---------------------------------------------------------------------------

bool CSelStrategy::IsExtendGesture(int flags) const {
  // While Alt is held, the gesture counts as plain whatever the flags say.
  return !m_view->IsKeyDown(kVkMenu) && (flags & (0xFC | 0x100700)) != 0;
}

int CSelStrategy::OnClick(CGrObj* figure, int flags, bool broadcast, bool ensureVisible) {
  // Mode and band rectangle are reset first, since MarkConditions reads both and a rectangle left
  // from an earlier band could count a condition as covered.
  m_mode = kSelModeNone;
  m_trackRect = CRect();
  // A repeated click in a set without focus takes over the flags of the last click, which may have
  // come through another strategy.
  if ((flags & kSelFlagRepeat) != 0 && m_set->GetFocusObject() == nullptr)
    flags = g_lastClickFlags | kSelFlagRepeat;
  g_lastClickFlags = flags;
  bool extend = IsExtendGesture(flags);
  // The first click into a view without focus starts afresh: the old selection goes, and Shift or
  // Ctrl no longer extends anything.
  if (m_set->GetFocusObject() == nullptr && (flags & kSelFlagRepeat) == 0) {
    m_set->ClearSelection(true, true);
    m_set->SetFocusObject(kChartFocusToken);
    extend = false;
  }
  int result = 0;
  if (figure == nullptr) {
    // A click on empty space clears the selection unless Shift or Ctrl is extending it, so a near
    // miss does not lose what was gathered.
    if (!(extend && (flags & (kSelShift | kSelCtrl)) != 0)) {
      m_set->ClearSelection(broadcast, true);
      m_view->DropActiveControl();
    }
  } else {
    m_pressed = ModelOf(figure);
    if ((flags & kSelShift) != 0 && extend) {
      m_mode = kSelModeExtend;
      if (!CanAddToSelection(figure)) {
        m_view->Beep();
      } else {
        m_set->SetCurrentObject(m_pressed, broadcast, true, ensureVisible);
        // With the start selection empty, extend mode yields just the range from the anchor to the
        // figure. The anchor is left alone, so a further Shift click measures from the same place.
        ClearStartSelection();
        SelectBetween(GetAnchorFigure(), figure);
        // Set a second time so that the current object ends on the pressed one whatever the
        // selecting did to it. Filtering may also have changed m_pressed from an action to its
        // list.
        m_set->SetCurrentObject(m_pressed, broadcast, true, ensureVisible);
        result = 1;
      }
    } else if ((flags & kSelCtrl) != 0 && extend) {
      m_mode = kSelModeToggle;
      if (!CanAddToSelection(figure)) {
        m_view->Beep();
      } else {
        m_set->SetCurrentObject(m_pressed, broadcast, true, ensureVisible);
        result = 1;
        // Ctrl with an arrow key only moves the current object.
        if ((flags & (kSelLButton | kSelSpace | kSelFlagAlt)) != 0) {
          // A copy is edited because Selected() refers to the set's own list, which SelectFigures
          // is about to replace.
          std::vector<CGrObj*> figures = Selected();
          if (Contains(figures, figure))
            Remove(figures, figure);
          else
            figures.push_back(figure);
          FilterSelection(figures);
          m_set->SelectFigures(figures, broadcast, true);
          m_set->SetCurrentObject(m_pressed, broadcast, true, ensureVisible);
          // The anchor moves even when the click took the figure out of the selection, so the next
          // Shift range starts here.
          SetAnchor(m_pressed);
        }
      }
    } else {
      m_mode = kSelModeReplace;
      m_set->SetCurrentObject(m_pressed, broadcast, true, ensureVisible);
      std::vector<CGrObj*> figures;
      if (CGrObj* own = FigureOf(m_pressed)) figures.push_back(own);
      // The anchor must move before FilterSelection, because CanAddToSelection compares with it.
      // With the old anchor, CStructureStrategy would refuse a plain click on a node in another
      // chain.
      SetAnchorFigure(figures.empty() ? nullptr : figures.front());
      FilterSelection(figures);
      m_set->SelectFigures(figures, broadcast, true);
      // Looked up again because filtering may have changed m_pressed. A condition is activated
      // here, before the refresh; other figures wait until after it.
      CGrObj* own = FigureOf(m_pressed);
      if (m_pressed != nullptr && m_pressed->GetType() == kTypeCondition && own != nullptr && m_set->Contains(own))
        m_view->ActivateControl(own);
      SetAnchor(m_pressed);
      result = 1;
    }
    m_set->Refresh(true);
    CGrObj* own = FigureOf(m_pressed);
    if (own != nullptr) m_view->AfterClick(own);
    if (m_pressed != nullptr && m_pressed->GetType() != kTypeCondition && own != nullptr && m_set->Contains(own))
      m_view->ActivateControl(own);
  }
  // The set keeps the toggle flag after the click, while the mode itself ends with it.
  m_set->SetToggleFlag(m_mode == kSelModeToggle ? 1 : 0);
  m_mode = kSelModeNone;
  return result;
}

void CSelStrategy::SetAnchor(CLObject* object) { m_anchor = object; }

void CSelStrategy::SetAnchorFigure(CGrObj* figure) { m_anchor = ModelOf(figure); }

CGrObj* CSelStrategy::GetAnchorFigure() { return FigureOf(m_anchor); }

// Decides whether the control of a condition may take the input. Shift or Ctrl without the right
// button lets only an already active control through, so that the click otherwise counts as a
// selection gesture. The remaining cases move the anchor to the figure and ask CanAddToSelection.
bool CSelStrategy::CanActivateControl(CGrObj* figure) {
  if (figure == nullptr) return false;
  const bool shiftOrCtrl = m_view->IsKeyDown(kVkShift) || m_view->IsKeyDown(kVkControl);
  const bool active = m_view->IsActiveControl(figure);
  const bool wasMarked = IsMarkedWhole(figure);
  bool answer = false;
  // This refusal comes before any change of anchor or mark, so a right click leaves a wholly
  // marked, inactive condition as it is.
  if (m_view->IsKeyDown(kVkRButton) && ((wasMarked && !active) || shiftOrCtrl)) return false;
  if (shiftOrCtrl && !m_view->IsKeyDown(kVkRButton) && m_tracking == 0) {
    if (active) {
      m_view->MarkWhole(figure, false);
      answer = true;
    }
  } else {
    SetAnchorFigure(figure);
    answer = CanAddToSelection(figure);
    if (answer) m_view->MarkWhole(figure, false);
  }
  // Redraws only when the whole mark really changed.
  if (wasMarked != IsMarkedWhole(figure)) m_view->RedrawFigures({figure}, m_tracking == 0);
  return answer;
}

// ---- rubber band ---------------------------------------------------------------------------------

int CSelStrategy::BeginTracking() {
  m_mode = kSelModeNone;
  m_tracking = 1;
  m_set->SetCurrentObject(m_pressed, false, true, false);
  bool shift = m_view->IsKeyDown(kVkShift);
  bool ctrl = m_view->IsKeyDown(kVkControl);
  if (m_set->GetFocusObject() == nullptr) {
    m_set->ClearSelection(true, true);
    m_set->SetFocusObject(kChartFocusToken);
    shift = ctrl = false;
  }
  if (shift) {
    m_mode = kSelModeExtend;
    m_extending = 1;
    // The selection at the start is kept because each TrackRect step combines the current band
    // with it, not with the result of the step before.
    SaveStartSelection();
  } else if (ctrl) {
    m_mode = kSelModeToggle;
    m_extending = 1;
    SaveStartSelection();
  } else {
    m_mode = kSelModeReplace;
    m_extending = 0;
    ClearStartSelection();
  }
  // Stays off until EndTracking turns it on again, so the two calls must be paired.
  m_set->SetInvalidate(false);
  const int toggle = m_mode == kSelModeToggle ? 1 : 0;
  m_set->SetToggleFlag(toggle);
  return toggle;
}

int CSelStrategy::TrackRect(const CRect& device) {
  // A drag up or to the left gives swapped edges, so the rectangle is normalized before the
  // conversion.
  CRect rect = device;
  rect.NormalizeRect();
  m_view->DeviceToLogical(rect);
  m_set->SetCurrentObject(m_pressed, false, true, false);
  const int count = SelectInRect(rect);
  m_set->Refresh(true);
  return count;
}

int CSelStrategy::SelectInRect(const CRect& rect) {
  // Kept for MarkConditions, which compares each condition with it later in this same call,
  // through FilterSelection.
  m_trackRect = rect;
  std::vector<CGrObj*> figures;
  // An all-zero rectangle means no band and catches nothing.
  if (rect.left != 0 || rect.top != 0 || rect.right != 0 || rect.bottom != 0) m_view->CollectFigures(rect, figures);
  // The raw catch is kept apart because figures is combined with the start selection below, while
  // the count and the anchor depend on the catch alone.
  const std::vector<CGrObj*> caught = figures;
  const int count = static_cast<int>(caught.size());
  // In replace mode, a band that no longer holds the anchor figure gives the anchor up, and the
  // next test makes the first caught figure the new one. Otherwise CanAddToSelection would judge
  // by a figure outside the band.
  if (!Contains(caught, GetAnchorFigure()) && m_mode != kSelModeToggle && m_mode != kSelModeExtend) m_extending = 0;
  if (m_tracking != 0 && m_extending == 0 && count > 0) {
    m_extending = 1;
    SetAnchorFigure(caught.front());
  }
  if (m_mode == kSelModeExtend) {
    for (CGrObj* figure : m_startSelection)
      if (!Contains(figures, figure)) figures.push_back(figure);
    // Caught figures leave the start selection, so they drop out once the band shrinks away from
    // them. From {A, B}, a band over B and C gives {B, C, A}; when it then catches nothing, only A
    // remains.
    for (CGrObj* figure : caught) Remove(m_startSelection, figure);
  } else if (m_mode == kSelModeToggle) {
    // A band inside a single condition selects its elements, so the condition itself stays
    // selected instead of being toggled away.
    if (count == 1 && IsConditionFigure(caught.front()) && m_view->RequestedRubberBand(caught.front())) {
      figures = caught;
    } else {
      // Keeps what is in exactly one of the two sets: start {A, B} and band {B, C} give {C, A}.
      // The start selection stays unchanged, so moving the band back restores the earlier result.
      figures.clear();
      for (CGrObj* figure : caught)
        if (!Contains(m_startSelection, figure)) figures.push_back(figure);
      for (CGrObj* figure : m_startSelection)
        if (!Contains(caught, figure)) figures.push_back(figure);
    }
  }
  FilterSelection(figures);
  m_set->SelectFigures(figures, true, true);
  if (m_tracking != 0 && count == 0 && m_mode != kSelModeToggle && m_mode != kSelModeExtend) m_extending = 0;
  // Counts what the band caught, before the filter dropped or added figures.
  return count;
}

void CSelStrategy::EndTracking() {
  m_tracking = 0;
  m_extending = 0;
  m_set->SetInvalidate(true);
  CGrObj* onlyCondition = nullptr;
  int conditions = 0;
  for (CGrObj* figure : Selected())
    if (IsConditionFigure(figure)) {
      ++conditions;
      onlyCondition = figure;
    }
  // Only a sole condition gets the final call, which closes the element selection that
  // MarkConditions drove with kSeirIntermediate during the band.
  if (conditions == 1) m_view->SelectElementsInRect(onlyCondition, CRect(), 0, kSeirFinal);
  if (!Selected().empty()) {
    const CPoint cursor = m_view->GetCursorLogical();
    // The figure whose centre lies nearest to the cursor becomes the pressed and current object.
    // Distances are cut to whole units and the earlier figure wins a tie: 10.2 and 10.9 both count
    // as 10.
    CGrObj* nearest = nullptr;
    long best = 0;
    for (CGrObj* figure : Selected()) {
      const CRect rect = RectOf(figure);
      const double dx = (rect.left + rect.right) / 2.0 - cursor.x;
      const double dy = (rect.top + rect.bottom) / 2.0 - cursor.y;
      const long distance = static_cast<long>(std::sqrt(dx * dx + dy * dy));
      if (nearest == nullptr || distance < best) {
        nearest = figure;
        best = distance;
      }
    }
    if (ModelOf(nearest) != nullptr) m_pressed = ModelOf(nearest);
  }
  if (m_pressed != nullptr) m_set->SetCurrentObject(m_pressed, true, true, false);
  m_mode = kSelModeNone;
}

// The range is the rectangle around both figures, so it takes whatever the view collects there,
// not just figures on a path between them. Without an anchor figure it starts at the first figure
// of chain 0; without a target nothing happens.
void CSelStrategy::SelectBetween(CGrObj* from, CGrObj* to) {
  if (from == nullptr) from = m_view->GetFirstFigureOfChain(0);
  if (to == nullptr) return;
  CRect rect = RectOf(to);
  if (from != nullptr) rect.UnionRect(rect, RectOf(from));
  rect.NormalizeRect();
  SelectInRect(rect);
}

void CSelStrategy::ClearStartSelection() { m_startSelection.clear(); }

void CSelStrategy::SaveStartSelection() { m_startSelection = Selected(); }

// Figures without a model object must go first, since the ExtendSelection overrides use the
// objects unchecked. The record of marked conditions is emptied before they run because they fill
// it anew.
void CSelStrategy::FilterSelection(std::vector<CGrObj*>& figures) {
  std::erase_if(figures, [this](CGrObj* figure) { return ModelOf(figure) == nullptr || !CanAddToSelection(figure); });
  m_markedConditions.clear();
  ExtendSelection(figures);
}

// ---- what a selection grows into -----------------------------------------------------------------

void CSelStrategy::AbsorbActionItems(std::vector<CGrObj*>& figures) {
  // The lists are gathered before anything is erased, because erase_if moves the elements of
  // figures.
  const std::vector<CGrObj*> lists = [&] {
    std::vector<CGrObj*> found;
    for (CGrObj* figure : figures)
      if (TypeOf(figure) == kTypeActList) found.push_back(figure);
    return found;
  }();
  for (CGrObj* list : lists) {
    CLObject* listObject = ModelOf(list);
    std::erase_if(figures, [&](CGrObj* figure) {
      if (TypeOf(figure) != kTypeAction) return false;
      if (static_cast<CActItem*>(ModelOf(figure))->GetOwnerList() != listObject) return false;
      // The pressed action leaves the selection with its siblings, so its list takes over as the
      // pressed object; otherwise the current object would point at something not selected.
      if (ModelOf(figure) == m_pressed) m_pressed = listObject;
      return true;
    });
  }
}

// Lets a selection that spans several containers hold whole containers only. An action counts as
// its list; other contents count as themselves.
void CSelStrategy::GroupContainers(std::vector<CGrObj*>& figures) {
  std::vector<CLObject*> containers;
  for (CGrObj* figure : figures) {
    CLObject* container = nullptr;
    switch (TypeOf(figure)) {
      case kTypeAction:
        container = static_cast<CActItem*>(ModelOf(figure))->GetOwnerList();
        break;
      case kTypeActList:
      case kTypeCall:
      case kTypeCondition:
        container = ModelOf(figure);
        break;
      default:
        break;
    }
    if (container != nullptr && std::find(containers.begin(), containers.end(), container) == containers.end())
      containers.push_back(container);
  }
  // Within one container the finer selection stays, so single actions of one list remain
  // selectable.
  if (containers.size() < 2) return;
  // With action A of list L and condition C, the containers are L and C: the figure of L is added,
  // A is absorbed into it and C is marked whole.
  for (CLObject* container : containers) {
    if (container->GetType() != kTypeActList) continue;
    CGrObj* list = FigureOf(container);
    if (list != nullptr && !Contains(figures, list)) figures.push_back(list);
  }
  AbsorbActionItems(figures);
  for (CGrObj* figure : figures)
    if (IsConditionFigure(figure)) MarkWholeCondition(figure);
}

// ---- drops -------------------------------------------------------------------------------------------

int CSelStrategy::ChooseDropEffect(DWORD keyState, int allowed, int accepted) {
  const unsigned a = static_cast<unsigned>(allowed);
  const unsigned b = static_cast<unsigned>(accepted);
  // Scrolling on both sides yields no effect at all, even if copy or move would be possible.
  if ((a & kDropScroll) != 0 && (b & kDropScroll) != 0) return 0;
  const unsigned e = a & b & ~kDropScroll;
  // A single common effect is taken whatever keys are held.
  if (e == kDropCopy || e == kDropMove || e == kDropLink) return static_cast<int>(e);
  const bool shift = (keyState & kKeyShift) != 0;
  const bool ctrl = (keyState & kKeyControl) != 0;
  // Both keys ask for a link; if none is possible, the next tests treat the pair as Ctrl and then
  // as Shift. With copy and move common, Shift alone gives move and no key gives copy.
  if (shift && ctrl && (e & kDropLink) != 0) return kDropLink;
  if (ctrl && (e & kDropCopy) != 0) return kDropCopy;
  if (shift && (e & kDropMove) != 0) return kDropMove;
  for (unsigned effect : {kDropCopy, kDropMove, kDropLink})
    if ((e & effect) != 0) return static_cast<int>(effect);
  return 0;
}

// Answers 0 for no and 1 for yes; -1 means that the format is acceptable and the calling strategy
// must judge it by its own rules. Callers therefore return at once on any answer of 0 or more.
int CSelStrategy::PasteFormat(bool emptyAccepts, int& format) const {
  const std::vector<CGrObj*>& figures = Selected();
  format = ClipboardFormat(m_view != nullptr ? m_view->GetClipboardStore() : nullptr);
  if (format < 0) return 0;
  // One accepting figure is enough here; the callers check whether the rest of the selection fits.
  const bool accepted =
      std::any_of(figures.begin(), figures.end(), [format](CGrObj* f) { return f->AcceptsPasteType(format); });
  if (!accepted && !(emptyAccepts && figures.empty())) return 0;
  // A sole active condition takes the paste itself, so the rules by format are skipped.
  if (figures.size() == 1 && m_set->IsActiveCondition(figures.front())) return 1;
  return -1;
}

CSelStrategy::CDropPlace CSelStrategy::DropPlace(CGrObj* figure, CClipboardObj* payload, DWORD keyState, int x, int y,
                                                int allowedEffects, bool refuseLinkOnly) const {
  // The early returns hand back the place as constructed, and callers read position 0 as no drop.
  CDropPlace place;
  CLObject* object = ModelOf(figure);
  if (object == nullptr || payload == nullptr) return place;
  const int accepted = object->GetPasteType();
  if (accepted == 0 || (refuseLinkOnly && accepted == static_cast<int>(kDropLink))) return place;
  place.object = object;
  // The effect and format must be settled before the position, since the figure is asked for its
  // connector under both.
  place.effect = ChooseDropEffect(keyState, allowedEffects, accepted);
  place.format = payload->GetFormatIndex();
  place.position = figure->GetConnectorKindAt(x, y, place.format, static_cast<DWORD>(place.effect));
  return place;
}

std::unique_ptr<CTqCommand> CSelStrategy::CreateDropCommand(CGrObj*, CModelDoc*, const std::string&, int, int) {
  return nullptr;
}

std::unique_ptr<CTqCommand> CSelStrategy::CreatePasteCommand(const std::vector<CGrObj*>&, int, CModelDoc*, int,
                                                             CModelDescription&) {
  return nullptr;
}

std::unique_ptr<CTqCommand> CSelStrategy::CreatePasteContentCommand(const std::vector<CGrObj*>&, int, CModelDoc*,
                                                                    CModelDescription&) {
  return nullptr;
}

namespace {

// The close-branch test of the first pick, by the kind of end.
bool ClosesBranch(CLObject* object) {
  CNode* node = AsChainNode(object);
  return node != nullptr &&
         (CanCloseBranchFirst(node, kTypeAltEnd) != 0 || CanCloseBranchFirst(node, kTypeSimEnd) != 0);
}

}  // namespace

int CSelStrategy::GetDragEffects() {
  int effects = 0;
  if (CanCopy()) effects |= kDropCopy;
  if (CanCut()) effects |= kDropMove;
  // A link needs exactly one selected node from which an alternative or simultaneous branch can be
  // closed.
  if (Selected().size() == 1 && ClosesBranch(ModelOf(Selected().front()))) effects |= kDropLink;
  return effects;
}

// ---- the edit decisions the kinds share ------------------------------------------------------------

bool CSelStrategy::ContentHolderHasContent() const {
  // Steps, transitions and action lists decide first. Wholly marked conditions count only when
  // none of those is selected, so a full condition beside an empty step does not make the answer
  // true.
  std::vector<CGrObj*> holders;
  for (CGrObj* figure : Selected()) {
    const int type = TypeOf(figure);
    if (type == kTypeStep || type == kTypeTransition || type == kTypeActList) holders.push_back(figure);
  }
  if (holders.empty())
    for (CGrObj* figure : Selected())
      if (IsMarkedWhole(figure)) holders.push_back(figure);
  return std::any_of(holders.begin(), holders.end(), [](CGrObj* f) { return f->HasContent() != FALSE; });
}

std::unique_ptr<CTqCommand> CSelStrategy::DeleteContentCommand(CModelDoc* doc) const {
  const std::vector<CGrObj*>& figures = Selected();
  bool nodes = false;
  bool contents = false;
  for (CGrObj* figure : figures) {
    const int type = TypeOf(figure);
    if (type == kTypeStep || type == kTypeTransition) nodes = true;
    if (type == kTypeActList || IsMarkedWhole(figure)) contents = true;
  }
  // Nodes take precedence over lists and conditions, and either command receives the objects of
  // the whole selection.
  if (nodes) return std::make_unique<CCmdMakroDeleteContentStructure>(doc, ObjectsOf(figures));
  if (contents) return std::make_unique<CCmdMakroDeleteContentLupe>(doc, ObjectsOf(figures));
  return nullptr;
}

namespace {

// The paste of one condition's content (3) or of action lines (6, 7) at
// the figures; none for the other formats.
std::unique_ptr<CTqCommand> ContentPasteCommand(const std::vector<CGrObj*>& figures, int format, CModelDoc* doc,
                                                int mode, CModelDescription& objects) {
  // TakeLooseObjects is reached only where a command is built, so for other formats the
  // description keeps its objects.
  switch (format) {
    case 3:
      return std::make_unique<CCmdPasteOneZem>(doc, ObjectsOf(figures), TakeLooseObjects(objects));
    case 6:
    case 7:
      return std::make_unique<CCmdPasteAction>(doc, mode, ObjectsOf(figures), TakeLooseObjects(objects));
    default:
      return nullptr;
  }
}

}  // namespace

// ==== CDetailStrategy =================================================================================

namespace {

// The selected figures' targets of a paste in the step detail view: the
// first selected transition, else the first selected step, else the first
// figure.
CGrObj* DetailTarget(const std::vector<CGrObj*>& figures) {
  // The outer loop runs over the types, so a transition anywhere in the selection wins over a step
  // that stands before it.
  for (int type : {static_cast<int>(kTypeTransition), static_cast<int>(kTypeStep)})
    for (CGrObj* figure : figures)
      if (figure->GetModelObject() != nullptr && figure->GetModelObject()->GetType() == type) return figure;
  return figures.empty() ? nullptr : figures.front();
}

int CountType(const std::vector<CGrObj*>& figures, int type) {
  return static_cast<int>(std::count_if(figures.begin(), figures.end(), [type](CGrObj* f) {
    return f->GetModelObject() != nullptr && f->GetModelObject()->GetType() == type;
  }));
}

// Whether every figure is an action, or an action or action list.
bool AllOfTypes(const std::vector<CGrObj*>& figures, std::initializer_list<int> types) {
  // An empty selection answers false, although all_of alone would answer true.
  return !figures.empty() && std::all_of(figures.begin(), figures.end(), [&](CGrObj* f) {
           const CLObject* o = f->GetModelObject();
           return o != nullptr && std::find(types.begin(), types.end(), o->GetType()) != types.end();
         });
}

// The action list a figure of the action class belongs to.
CLObject* ActionListOf(const CGrObj* figure) {
  CLObject* object = figure != nullptr ? figure->GetModelObject() : nullptr;
  if (object == nullptr) return nullptr;
  if (object->GetType() == kTypeActList) return object;
  if (object->GetType() == kTypeAction) return static_cast<CActItem*>(object)->GetOwnerList();
  return nullptr;
}

}  // namespace

// Deletes either a selection made up of actions or the part selected inside the one active
// condition. Steps and transitions cannot be deleted here.
bool CDetailStrategy::CanDelete() {
  const std::vector<CGrObj*>& figures = Selected();
  if (AllOfTypes(figures, {kTypeAction})) return true;
  return figures.size() == 1 && m_set->IsActiveCondition(figures.front()) && m_view->CanDeleteInside(figures.front());
}

std::unique_ptr<CTqCommand> CDetailStrategy::CreateDeleteCommand(CModelDoc* doc) {
  const std::vector<CGrObj*>& figures = Selected();
  const bool actions = AllOfTypes(figures, {kTypeAction});
  const bool activeCondition =
      figures.size() == 1 && m_set->IsActiveCondition(figures.front()) && m_view->CanDeleteInside(figures.front());
  if (!actions && !activeCondition) return nullptr;
  // A single figure builds its own command, which may turn out null in AsCommand; several actions
  // go into one command.
  if (figures.size() == 1) return AsCommand(figures.front()->CreateDeleteCommand(doc, 0));
  return std::make_unique<CCmdMakroDeleteActitems>(doc, ObjectsOf(figures));
}

bool CDetailStrategy::CanDeleteContent() { return ContentHolderHasContent(); }

std::unique_ptr<CTqCommand> CDetailStrategy::CreateDeleteContentCommand(CModelDoc* doc) {
  return DeleteContentCommand(doc);
}

// One copyable figure is required, and then the selection must have a shape that can be copied: at
// least one node, actions and lists only, wholly marked conditions only, or the one active
// condition.
bool CDetailStrategy::CanCopy() {
  const std::vector<CGrObj*>& figures = Selected();
  if (!AnyCanCopy()) return false;
  if (CountType(figures, kTypeStep) + CountType(figures, kTypeTransition) > 0) return true;
  if (AllOfTypes(figures, {kTypeAction, kTypeActList})) return true;
  // all_of would accept an empty selection, but AnyCanCopy has already refused it above.
  if (std::all_of(figures.begin(), figures.end(), [this](CGrObj* f) { return IsMarkedWhole(f); })) return true;
  return figures.size() == 1 && m_set->IsActiveCondition(figures.front());
}

// A cut must also be able to remove what it copies, either as content or as whole objects.
bool CDetailStrategy::CanCut() { return AnyCanCut() && CanCopy() && (CanDeleteContent() || CanDelete()); }

bool CDetailStrategy::CanPaste(int& intoFlag) {
  const std::vector<CGrObj*>& figures = Selected();
  int format = -1;
  if (const int answer = PasteFormat(false, format); answer >= 0) return answer != 0;
  CGrObj* target = DetailTarget(figures);
  const int steps = CountType(figures, kTypeStep);
  const int transitions = CountType(figures, kTypeTransition);
  switch (format) {
    // Formats 1 and 2 mirror each other: 1 needs exactly one step and no transition, 2 exactly one
    // transition and no step. Only these two cases write intoFlag.
    case 1:
      if (GetFigureClass(target) == kFigClassStructure && steps == 1 && transitions == 0) {
        intoFlag = 0;
        return true;
      }
      return false;
    case 2:
      if (transitions == 1 && steps == 0) {
        intoFlag = 0;
        return true;
      }
      return false;
    case 3:
      return std::count_if(figures.begin(), figures.end(),
                           [this](CGrObj* f) { return GetFigureClass(f) == kFigClassCondition; }) == 1;
    case 6:
    case 7: {
      // DetailTarget prefers nodes, so a target of the action class also means that no step or
      // transition is selected. Several figures must then share one action list.
      if (GetFigureClass(target) != kFigClassAction) return false;
      if (figures.size() == 1) return true;
      CLObject* list = ActionListOf(target);
      return std::all_of(figures.begin(), figures.end(), [list](CGrObj* f) { return ActionListOf(f) == list; });
    }
    default:
      return false;
  }
}

int CDetailStrategy::CanDrop(CGrObj* figure, CClipboardObj* payload, DWORD keyState, int x, int y,
                             int allowedEffects) {
  const CDropPlace place = DropPlace(figure, payload, keyState, x, y, allowedEffects, true);
  if (place.position == 0) return 0;
  CLObject* object = place.object;
  const int effect = place.effect;
  const int format = place.format;
  const int position = place.position;
  switch (format) {
    // A fragment of format 1 or 2 may only fall on a node of its own kind at position 2. Formats
    // 3, 6, 7 and 8 are left to the CanPaste of the object.
    case 1:
      if (object->GetType() != kTypeStep || position != 2) return 0;
      break;
    case 2:
      if (object->GetType() != kTypeTransition || position != 2) return 0;
      break;
    case 3:
    case 6:
    case 7:
    case 8:
      break;
    default:
      return 0;
  }
  return object->CanPaste(format, effect, position) ? effect : 0;
}

// Builds commands for content formats 3, 6 and 7 only; formats 1 and 2 are served by
// CreatePasteContentCommand.
std::unique_ptr<CTqCommand> CDetailStrategy::CreatePasteCommand(const std::vector<CGrObj*>& figures, int formatIndex,
                                                                CModelDoc* doc, int mode,
                                                                CModelDescription& objects) {
  switch (formatIndex) {
    default:
      return ContentPasteCommand(figures, formatIndex, doc, mode, objects);
  }
}

std::unique_ptr<CTqCommand> CDetailStrategy::CreatePasteContentCommand(const std::vector<CGrObj*>& figures,
                                                                       int formatIndex, CModelDoc* doc,
                                                                       CModelDescription& objects) {
  // The counts come from the selection, while the figures passed in become the targets of the
  // command.
  const int steps = CountType(Selected(), kTypeStep);
  const int transitions = CountType(Selected(), kTypeTransition);
  if ((formatIndex == 1 && steps == 1 && transitions == 0) || (formatIndex == 2 && transitions == 1 && steps == 0))
    return std::make_unique<CCmdPasteStructureContent>(doc, ObjectsOf(figures), TakeLooseObjects(objects));
  return nullptr;
}

// Unlike the base version this one offers no link.
int CDetailStrategy::GetDragEffects() {
  int effects = 0;
  if (CanCopy()) effects |= kDropCopy;
  if (CanCut()) effects |= kDropMove;
  return effects;
}

// Falls back from the anchor to the current object and then to the object the view is bound to,
// and stores the outcome as the new anchor. If none of them is shown, the anchor becomes null.
CGrObj* CDetailStrategy::GetAnchorFigure() {
  CGrObj* figure = FigureOf(m_anchor);
  if (figure == nullptr) figure = FigureOf(m_set->GetCurrentObject());
  if (figure == nullptr) figure = FigureOf(m_view->GetBoundObject());
  SetAnchorFigure(figure);
  return figure;
}

// The rule works one way: a step comment needs a comment as anchor, while other figures may join
// whatever the anchor is.
bool CDetailStrategy::CanAddToSelection(CGrObj* figure) {
  return !(GetFigureClass(figure) == kFigClassComment && GetFigureClass(GetAnchorFigure()) != kFigClassComment);
}

// The order matters: actions are absorbed, contents give way to their nodes, several containers
// are made whole, and only then do the nodes bring their contents back in. An action selected
// beside its step S thus ends as S with its action list and conditions.
void CDetailStrategy::ExtendSelection(std::vector<CGrObj*>& figures) {
  AbsorbActionItems(figures);
  // Contents become owners while a node is selected.
  if (std::any_of(figures.begin(), figures.end(),
                  [this](CGrObj* f) { return GetFigureClass(f) == kFigClassStructure; })) {
    std::vector<CGrObj*> owners;
    for (CGrObj* figure : figures) {
      const int cls = GetFigureClass(figure);
      if (cls == kFigClassCondition || cls == kFigClassAction) {
        CNode* owner = ModelOf(figure)->GetOwnerNode();
        // Content whose owner has no figure drops out, and two contents of one node give that node
        // once.
        CGrObj* ownerFigure = FigureOf(owner);
        if (ownerFigure != nullptr && !Contains(owners, ownerFigure)) owners.push_back(ownerFigure);
      } else if (!Contains(owners, figure)) {
        owners.push_back(figure);
      }
    }
    figures = owners;
  }
  GroupContainers(figures);
  // Node contents are added.
  const std::vector<CGrObj*> nodes = figures;
  // Walks a copy because figures grows inside the loop.
  for (CGrObj* figure : nodes) {
    std::vector<CLObject*> contents;
    CLObject* object = ModelOf(figure);
    if (object->GetType() == kTypeStep) {
      auto* step = static_cast<CStep*>(object);
      if (FigureOf(step->GetActList()) != nullptr && !Contains(figures, FigureOf(step->GetActList())))
        figures.push_back(FigureOf(step->GetActList()));
      contents = {step->GetSupervision(), step->GetInterlock()};
    } else if (object->GetType() == kTypeTransition) {
      contents = {static_cast<CTransition*>(object)->GetCondition()};
    }
    for (CLObject* condition : contents) {
      CGrObj* conditionFigure = FigureOf(condition);
      // Covers both a missing condition and one that is not shown, since FigureOf answers null for
      // each.
      if (conditionFigure == nullptr) continue;
      if (!Contains(figures, conditionFigure)) figures.push_back(conditionFigure);
      // Marking also records the condition, which keeps MarkConditions from unmarking or
      // activating it afterwards.
      MarkWholeCondition(conditionFigure);
    }
  }
  MarkConditionsInRect(figures);
}

void CDetailStrategy::MarkConditionsInRect(std::vector<CGrObj*>& figures) { MarkConditions(figures, true); }

// Decides for selected conditions whether they are marked as a whole or opened for a selection of
// their elements. The choice depends on the mode, on whether a band is running and on how much of
// the condition the band covers.
void CSelStrategy::MarkConditions(std::vector<CGrObj*>& figures, bool detailRules) {
  std::vector<CGrObj*> conditions;
  for (CGrObj* figure : figures)
    if (IsConditionFigure(figure)) conditions.push_back(figure);
  int c = static_cast<int>(conditions.size());
  if (c == 0) return;
  // An action list counts as one more container, so a single condition beside it reaches 2 and is
  // marked whole.
  if (detailRules && CountType(figures, kTypeActList) > 0) ++c;
  for (CGrObj* figure : conditions) {
    const CRect rect = RectOf(figure);
    CRect covered;
    // Empty after a plain click, because OnClick has reset the band rectangle.
    covered.IntersectRect(rect, m_trackRect);
    const bool wasMarked = m_view->IsMarkedWhole(figure);
    const bool active = m_view->IsActiveControl(figure);
    // A fully covered condition is marked whole, as is each condition under the detail rules once
    // more than one container is selected.
    if (covered == rect || (detailRules && c > 1)) {
      MarkWholeCondition(figure);
      if (!wasMarked) m_view->RedrawFigures({figure}, m_tracking == 0);
    } else if (!Contains(m_markedConditions, figure) &&
               !(detailRules && m_tracking == 0 && ModelOf(figure) != m_pressed)) {
      bool invalidate = false;
      if (m_mode == kSelModeExtend && m_tracking == 0) {
        // The condition whose control is active keeps its element selection instead of being
        // marked whole.
        if (!active) MarkWholeCondition(figure);
      } else if (m_mode == kSelModeToggle && m_tracking == 0) {
        if (!active) {
          // A Ctrl click flips the whole mark of an inactive condition, and the record in
          // m_markedConditions follows it.
          if (wasMarked) {
            m_view->MarkWhole(figure, false);
            Remove(m_markedConditions, figure);
          } else {
            MarkWholeCondition(figure);
          }
        }
      } else if (m_mode == kSelModeExtend && covered.IsRectEmpty()) {
        // A Shift rubber band that does not reach the condition leaves it.
      } else if (m_mode == kSelModeToggle && covered.IsRectEmpty()) {
        // A Ctrl band that does not touch the condition still leaves it selected from before, so
        // it stays as a whole.
        MarkWholeCondition(figure);
      } else {
        // A plain click or a band that partly covers the condition opens it: the whole mark goes
        // and its control becomes active, ready for elements to be selected.
        m_view->MarkWhole(figure, false);
        Remove(m_markedConditions, figure);
        m_view->ActivateControl(figure);
        invalidate = true;
      }
      if (invalidate)
        m_view->RedrawFigures({figure}, true);
      else if (wasMarked != m_view->IsMarkedWhole(figure))
        m_view->RedrawFigures({figure}, false);
      if (m_tracking != 0) {
        // A copy is converted, since m_trackRect must stay in logical units for the next
        // condition.
        CRect device = m_trackRect;
        m_view->LogicalToDevice(device);
        // The elements follow the mode of the band: Shift adds to those selected, Ctrl flips them,
        // and a plain band selects just those inside.
        const int combine =
            m_mode == kSelModeExtend ? kSeirOr : (m_mode == kSelModeToggle ? kSeirXor : kSeirRectOnly);
        m_view->SelectElementsInRect(figure, device, combine, kSeirIntermediate);
      }
    }
    // Without the detail rules only the first condition is handled. With them, the loop goes on
    // when at least two containers were counted.
    if (!detailRules || c < 2) break;
  }
}

// ==== CPermanentStrategy ==============================================================================

namespace {

// The permanent list an object of a permanent list belongs to: 1 the list
// at the begin of the block, 0 the one at the end, -1 none.
int PermanentListOf(CLObject* object) {
  CModelDoc* doc = object != nullptr ? object->GetDocument() : nullptr;
  CBlock* block = doc != nullptr ? doc->GetBlock() : nullptr;
  if (block == nullptr) return -1;
  if (object->GetType() == kTypePermList) {
    if (object == block->GetPermanentList(TRUE)) return 1;
    if (object == block->GetPermanentList(FALSE)) return 0;
    return -1;
  }
  // Calls and conditions are looked up in the block, which reports the list they stand in through
  // atBegin. An object in neither list gives -1.
  BOOL atBegin = FALSE;
  int index = -1;
  if (!block->FindPermanentOp(object, atBegin, index)) return -1;
  return atBegin ? 1 : 0;
}

}  // namespace

bool CPermanentStrategy::CanDelete() {
  const std::vector<CGrObj*>& figures = Selected();
  // Only the first figure is tested for being a list, which suffices for selections built here,
  // because DropPermanentLists leaves a list only when it stands alone.
  if (figures.empty() || TypeOf(figures.front()) == kTypePermList) return false;
  if (figures.size() == 1 && m_set->IsActiveCondition(figures.front()))
    return m_view->CanDeleteInside(figures.front());
  return true;
}

std::unique_ptr<CTqCommand> CPermanentStrategy::CreateDeleteCommand(CModelDoc* doc) {
  const std::vector<CGrObj*>& figures = Selected();
  if (figures.empty()) return nullptr;
  if (figures.size() == 1) return AsCommand(figures.front()->CreateDeleteCommand(doc, 0));
  return std::make_unique<CCmdMakroDeletePermanent>(doc, ObjectsOf(figures));
}

bool CPermanentStrategy::CanDeleteContent() {
  const std::vector<CGrObj*>& figures = Selected();
  // If all selected figures are wholly marked conditions, one with content is enough. Otherwise
  // the first permanent list found decides alone.
  if (!figures.empty() && std::all_of(figures.begin(), figures.end(), [this](CGrObj* f) { return IsMarkedWhole(f); }))
    return std::any_of(figures.begin(), figures.end(), [](CGrObj* f) { return f->HasContent() != FALSE; });
  for (CGrObj* figure : figures)
    if (TypeOf(figure) == kTypePermList) return figure->HasContent() != FALSE;
  return false;
}

std::unique_ptr<CTqCommand> CPermanentStrategy::CreateDeleteContentCommand(CModelDoc* doc) {
  const std::vector<CGrObj*>& figures = Selected();
  if (!figures.empty() && std::all_of(figures.begin(), figures.end(), [this](CGrObj* f) { return IsMarkedWhole(f); }))
    return std::make_unique<CCmdMakroDeleteContentLupe>(doc, ObjectsOf(figures));
  // Emptying a permanent list uses the same command as deleting several of its objects, here with
  // the list itself among the objects.
  if (CountType(figures, kTypePermList) > 0) return std::make_unique<CCmdMakroDeletePermanent>(doc, ObjectsOf(figures));
  return nullptr;
}

bool CPermanentStrategy::CanCopy() { return !Selected().empty() && AnyCanCopy(); }

bool CPermanentStrategy::CanCut() { return !Selected().empty() && AnyCanCut(); }

bool CPermanentStrategy::CanPaste(int&) {
  const std::vector<CGrObj*>& figures = Selected();
  int format = -1;
  if (const int answer = PasteFormat(false, format); answer >= 0) return answer != 0;
  switch (format) {
    case 3:
    case 4:
    case 5:
    case 7: {
      // A single target needs no comparison. Several must all lie in the same permanent list, and
      // -1 for the first refuses the paste.
      if (figures.size() < 2) return true;
      const int list = PermanentListOf(ModelOf(figures.front()));
      return list >= 0 && std::all_of(figures.begin(), figures.end(),
                                      [list](CGrObj* f) { return PermanentListOf(f->GetModelObject()) == list; });
    }
    default:
      return false;
  }
}

int CPermanentStrategy::CanDrop(CGrObj* figure, CClipboardObj* payload, DWORD keyState, int x, int y,
                                int allowedEffects) {
  const CDropPlace place = DropPlace(figure, payload, keyState, x, y, allowedEffects, false);
  if (place.position == 0) return 0;
  CLObject* object = place.object;
  const int effect = place.effect;
  const int format = place.format;
  const int position = place.position;
  // A move into a list also looks at the item under the point and its neighbour, and a lock on
  // either refuses it. Other effects skip this check.
  if (effect == static_cast<int>(kDropMove) && object->GetType() == kTypePermList) {
    CLObject* item = nullptr;
    CLObject* neighbour = nullptr;
    if (m_view->GetListItemsAt(figure, CPoint(x, y), item, neighbour) &&
        ((item != nullptr && item->IsLocked()) ||
         (neighbour != nullptr && neighbour->IsLocked())))
      return 0;
  }
  return object->CanPaste(format, effect, position) ? effect : 0;
}

std::unique_ptr<CTqCommand> CPermanentStrategy::CreatePasteCommand(const std::vector<CGrObj*>& figures,
                                                                   int formatIndex, CModelDoc* doc, int mode,
                                                                   CModelDescription& objects) {
  switch (formatIndex) {
    case 3:
    case 4:
    case 5:
    case 7:
      return std::make_unique<CCmdPasteZemAndCall>(doc, mode, ObjectsOf(figures), TakeLooseObjects(objects));
    default:
      return nullptr;
  }
}

void CPermanentStrategy::OnSelectWithoutFocus(CGrObj* figure) {
  if (IsConditionFigure(figure)) m_view->MarkWhole(figure, true);
}

// Requires the class of the anchor, so calls, conditions and lists may be selected together,
// whereas structure figures and figures without a class stay out.
bool CPermanentStrategy::CanAddToSelection(CGrObj* figure) {
  const int cls = GetFigureClass(figure);
  return cls != kFigClassNone && cls == GetFigureClass(GetAnchorFigure()) && cls != kFigClassStructure;
}

void CPermanentStrategy::ExtendSelection(std::vector<CGrObj*>& figures) {
  // Grouping runs first so that several conditions are marked and recorded before
  // MarkConditionsInRect, which would otherwise open one of them. Lists are dropped last, once the
  // marking is done.
  GroupContainers(figures);
  MarkConditionsInRect(figures);
  DropPermanentLists(figures);
}

void CPermanentStrategy::DropPermanentLists(std::vector<CGrObj*>& figures) {
  // Stops at one figure, so a list selected alone survives: {list, condition} becomes {condition},
  // and two lists leave one.
  while (figures.size() > 1) {
    auto it = std::find_if(figures.begin(), figures.end(),
                           [](CGrObj* f) { return f->GetModelObject()->GetType() == kTypePermList; });
    if (it == figures.end()) break;
    figures.erase(it);
  }
}

// ==== CStructureStrategy ==============================================================================

bool CStructureStrategy::CanDelete() {
  const std::vector<CGrObj*>& figures = Selected();
  if (figures.empty()) return false;
  // Action lists and wholly marked conditions can only lose their content, so one of them blocks
  // deleting for the whole selection.
  for (CGrObj* figure : figures)
    if (TypeOf(figure) == kTypeActList || IsMarkedWhole(figure)) return false;
  if (figures.size() == 1) {
    CGrObj* figure = figures.front();
    if (m_set->IsActiveCondition(figure)) return m_view->CanDeleteInside(figure);
    if (TypeOf(figure) == kTypePermList) return false;
    if (TypeOf(figure) == kTypeNetwork) return m_view->CanDeleteInside(figure);
    return true;
  }
  // Among several nodes one deletable kind is enough; branch begins and ends alone are not.
  if (GetFigureClass(figures.front()) == kFigClassStructure)
    return std::any_of(figures.begin(), figures.end(), [this](CGrObj* f) { return IsDeletableNodeType(TypeOf(f)); });
  return true;
}

std::unique_ptr<CTqCommand> CStructureStrategy::CreateDeleteCommand(CModelDoc* doc) {
  const std::vector<CGrObj*>& figures = Selected();
  if (figures.empty()) return nullptr;
  for (CGrObj* figure : figures)
    if (TypeOf(figure) == kTypeActList || IsMarkedWhole(figure)) return nullptr;
  if (figures.size() == 1) return AsCommand(figures.front()->CreateDeleteCommand(doc, 0));
  // CanAddToSelection admits one class per selection, so the class of the first figure speaks for
  // the rest.
  const int cls = GetFigureClass(figures.front());
  if (cls == kFigClassAction) return std::make_unique<CCmdMakroDeleteActitems>(doc, ObjectsOf(figures));
  if (cls == kFigClassStructure &&
      std::any_of(figures.begin(), figures.end(), [this](CGrObj* f) { return IsDeletableNodeType(TypeOf(f)); }))
    return std::make_unique<CCmdMakroDeleteStructure>(doc, ObjectsOf(figures));
  return nullptr;
}

bool CStructureStrategy::CanDeleteContent() { return ContentHolderHasContent(); }

std::unique_ptr<CTqCommand> CStructureStrategy::CreateDeleteContentCommand(CModelDoc* doc) {
  return DeleteContentCommand(doc);
}

bool CStructureStrategy::CanCopy() { return !Selected().empty() && AnyCanCopy(); }

bool CStructureStrategy::CanCut() { return !Selected().empty() && AnyCanCut(); }

bool CStructureStrategy::CanPaste(int&) {
  const std::vector<CGrObj*>& figures = Selected();
  int format = -1;
  // Passing true lets an empty selection through, because formats 0 to 2 can be pasted without a
  // target; CreatePasteCommand then makes a new chain.
  if (const int answer = PasteFormat(true, format); answer >= 0) return answer != 0;
  CGrObj* target = figures.empty() ? nullptr : figures.front();
  switch (format) {
    case 0:
    case 1:
    case 2:
      // At most one target, which must be a structure figure if there is one.
      return (target == nullptr || GetFigureClass(target) == kFigClassStructure) && figures.size() <= 1;
    case 3:
      return std::count_if(figures.begin(), figures.end(),
                           [this](CGrObj* f) { return GetFigureClass(f) == kFigClassCondition; }) == 1;
    case 6:
    case 7: {
      // Also refuses an empty selection, since a null target has no class.
      if (GetFigureClass(target) != kFigClassAction) return false;
      if (figures.size() == 1) return true;
      CLObject* list = ActionListOf(target);
      return std::all_of(figures.begin(), figures.end(), [list](CGrObj* f) { return ActionListOf(f) == list; });
    }
    default:
      return false;
  }
}

namespace {

// The node a link drop describes: the step (simultaneous, kind 0) or
// transition (alternative, kind 1) with the number, and from it the last
// node of its chain segment. None when it is not found.
CNode* LinkSource(CModelDoc* doc, int nodeNumber, int branchKind) {
  if (doc == nullptr || (branchKind != 0 && branchKind != 1)) return nullptr;
  CTextSearch search(doc);
  search.SetScope(branchKind == 0 ? kScopeSteps : kScopeTransitions);
  search.BuildObjectList();
  CLObject* found = nullptr;
  const int answer = search.FindNumber(nodeNumber, found);
  // A hit after the search has wrapped to its start is as good as a direct one.
  if ((answer != kSearchFound && answer != kSearchBackAtStart) || found == nullptr) return nullptr;
  CNode* node = AsChainNode(found);
  CBlock* block = doc->GetBlock();
  // The walk is bounded by the node count plus one, so it ends even if the successors form a ring.
  // Without a block it does not move and the node found is returned.
  const size_t limit = block != nullptr ? block->GetNodeCount() + 1 : 0;
  for (size_t i = 0; node != nullptr && node->m_succ != nullptr && i < limit; ++i) node = node->m_succ;
  return node;
}

// The branch kind and node number a link drop's payload describes; -1
// when it describes none.
int LinkTargetOf(const CClipboardObj& payload, int& number) { return ReadLinkTarget(payload.GetPayload(), number); }

// Any kind other than 1 gives the simultaneous command; callers have already dropped kinds other
// than 0 and 1, for which LinkSource finds nothing.
std::unique_ptr<CCmdCloseBranch> NewCloseCommand(CModelDoc* doc, int branchKind) {
  if (branchKind == 1) return std::make_unique<CCmdCloseAltBranch>(doc);
  return std::make_unique<CCmdCloseSimBranch>(doc);
}

}  // namespace

int CStructureStrategy::CanDrop(CGrObj* figure, CClipboardObj* payload, DWORD keyState, int x, int y,
                                int allowedEffects) {
  const CDropPlace place = DropPlace(figure, payload, keyState, x, y, allowedEffects, false);
  if (place.position == 0) return 0;
  CLObject* object = place.object;
  const int effect = place.effect;
  const int format = place.format;
  const int position = place.position;
  switch (format) {
    case 0:
    case 1:
    case 2:
    case 6:
    case 7:
    case 8:
      break;
    case 3:
      // A single condition's content needs a target other than the permanent list itself.
      if (object->GetType() == kTypePermList) return 0;
      break;
    default:
      return 0;
  }
  // A link is tried out on a temporary command: it picks the source, is asked whether it could
  // apply to the target, and is discarded at the end of the call.
  if (effect == static_cast<int>(kDropLink)) {
    int number = 0;
    const int kind = LinkTargetOf(*payload, number);
    CNode* source = LinkSource(object->GetDocument(), number, kind);
    if (source == nullptr) return 0;
    std::unique_ptr<CCmdCloseBranch> trial = NewCloseCommand(object->GetDocument(), kind);
    if (!trial->Pick(source)) return 0;
    // The dragged path and the one it is dropped on join in either order.
    return trial->CanApplyToModel(object) != 0 ? effect : 0;
  }
  return object->CanPaste(format, effect, position) ? effect : 0;
}

// Builds the close-branch command with two picks, first the end of the dragged chain and then the
// drop target. Each step that fails returns null, which destroys the command begun so far.
std::unique_ptr<CTqCommand> CStructureStrategy::CreateDropCommand(CGrObj* figure, CModelDoc* doc,
                                                                  const std::string&, int nodeNumber,
                                                                  int branchKind) {
  CLObject* object = ModelOf(figure);
  if (object == nullptr || doc == nullptr) return nullptr;
  CNode* source = LinkSource(doc, nodeNumber, branchKind);
  if (source == nullptr) return nullptr;
  // The source must be shown in this view, because its drawn rectangle goes into the first pick.
  if (FigureOf(source) == nullptr) return nullptr;
  std::unique_ptr<CCmdCloseBranch> command = NewCloseCommand(doc, branchKind);
  const RECT sourceDrawn = DrawnRect(*FigureOf(source));
  if (!command->Pick(source, &sourceDrawn)) return nullptr;
  // With one pick the command records the selection before and stays a
  // tool: it does not run yet.
  ICmdDocument* cmdDoc = CmdDocumentOf(doc);
  CExtUndoManager* undo = cmdDoc != nullptr ? cmdDoc->GetCmdUndoManager() : nullptr;
  CCommandSelSet selection(*m_set);
  // Must come between the two picks, so that the selection before the change is recorded while the
  // command cannot yet run. Without an undo manager it gets a null list.
  command->DoWithSelection(undo != nullptr ? undo->GetCommandList() : nullptr, &selection);
  if (command->WasExecuted() || command->CanApplyToModel(object) == 0) return nullptr;
  const RECT targetDrawn = DrawnRect(*figure);
  if (!command->Pick(object, &targetDrawn)) return nullptr;
  return command;
}

std::unique_ptr<CTqCommand> CStructureStrategy::CreatePasteCommand(const std::vector<CGrObj*>& figures,
                                                                   int formatIndex, CModelDoc* doc, int mode,
                                                                   CModelDescription& objects) {
  switch (formatIndex) {
    case 0:
    case 1:
    case 2: {
      // Refused before the created objects are taken, so the description still holds them.
      if (figures.size() > 1) return nullptr;
      std::vector<CLObject*> created = objects.GetCreatedObjects();
      // Marks the description as taken over, since from here on the command receives the created
      // objects.
      objects.SetTakenOver(TRUE);
      // A fragment pasted without a target becomes a chain of its own.
      if (figures.empty()) return std::make_unique<CCmdInsertNet>(doc, std::move(created));
      return std::make_unique<CCmdPasteStructure>(doc, mode, ObjectsOf(figures), std::move(created));
    }
    default:
      return ContentPasteCommand(figures, formatIndex, doc, mode, objects);
  }
}

std::unique_ptr<CTqCommand> CStructureStrategy::CreatePasteContentCommand(const std::vector<CGrObj*>& figures,
                                                                          int formatIndex, CModelDoc* doc,
                                                                          CModelDescription& objects) {
  // The target is the first figure given (the drop target or the selection).
  const int first = figures.empty() ? -2 : TypeOf(figures.front());
  if ((formatIndex == 1 && first == kTypeStep) || (formatIndex == 2 && first == kTypeTransition))
    return std::make_unique<CCmdPasteStructureContent>(doc, ObjectsOf(figures), TakeLooseObjects(objects));
  return nullptr;
}

// When the anchor is gone or not shown, the first figure of the view takes its place and is
// stored, so later range selections start from the same figure.
CGrObj* CStructureStrategy::GetAnchorFigure() {
  CGrObj* figure = FigureOf(m_anchor);
  if (figure == nullptr) {
    figure = m_view->GetFirstFigure();
    SetAnchorFigure(figure);
  }
  return figure;
}

bool CStructureStrategy::CanAddToSelection(CGrObj* figure) {
  CGrObj* anchor = GetAnchorFigure();
  CLObject* object = ModelOf(figure);
  CLObject* anchorObject = ModelOf(anchor);
  // With no anchor figure at all, any figure that has a model object may start the selection.
  if (object == nullptr || anchorObject == nullptr) return object != nullptr && anchor == nullptr;
  // Comments skip the chain test but must still match the class of the anchor.
  const bool comment = object->GetType() == kTypeComment || anchorObject->GetType() == kTypeComment;
  if (!comment && ChainIndexOf(object) != ChainIndexOf(anchorObject)) return false;
  const int cls = GetFigureClass(figure);
  if (cls != GetFigureClass(anchor)) return false;
  // Nodes may be selected across the whole chain, but contents such as actions and conditions only
  // within one owner node.
  return cls == kFigClassStructure || object->GetOwnerNode() == anchorObject->GetOwnerNode();
}

// Adds no owners or contents, unlike the detail strategy: a selected step stays just the step.
void CStructureStrategy::ExtendSelection(std::vector<CGrObj*>& figures) {
  AbsorbActionItems(figures);
  MarkConditionsInRect(figures);
}

void CStructureStrategy::MarkConditionsInRect(std::vector<CGrObj*>& figures) { MarkConditions(figures, false); }
