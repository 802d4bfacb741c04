/*
 * Moves chart figures through a clipboard store or a drag, as copy, cut, paste and drop for a
 * selection set. Copy and StartDrag turn the selection into an extended selection, load it into a
 * description and write that as text; Paste and Drop read the text back, build objects in the same
 * description and let the selection set run the command. Description and selection are members
 * shared by these operations, so a scope object empties them at the end of each use. A single
 * active condition figure takes copy, cut and paste itself. During a drag the document carries the
 * source set and a handled flag, through which Drop tells StartDrag that the source is already
 * dealt with.
 */
#include "edit/clipboard/clip_manager.h"

#include <vector>

#include "edit/clipboard/clip_paste.h"
#include "edit/commands/cmd_paste_move.h"
#include "edit/edit_common.h"
#include "edit/selection/extended_selection.h"
#include "edit/selection/sel_view.h"
#include "edit/selection/view_sel_set.h"
#include "graphics/figures/gr_condition.h"
#include "graphics/figures/gr_op_list.h"
#include "model/model_doc.h"
#include "model/node.h"
#include "model/tq_view.h"
#include "platform/base/not_built.h"

namespace {

// Empties the description (deleting what no command took over) and the
// extended selection however the operation ends.
class CDescriptionScope {
 public:
  // Holds references only, so both objects must outlive the scope. Create it before filling either
  // of them, so that each early return below still empties both.
  CDescriptionScope(CModelDescription& description, CExtendedSelection& selection)
      : m_description(description), m_selection(selection) {}
  ~CDescriptionScope() {
    m_description.DiscardObjects();
    m_selection = CExtendedSelection();
  }
  CDescriptionScope(const CDescriptionScope&) = delete;
  CDescriptionScope& operator=(const CDescriptionScope&) = delete;

 private:
  CModelDescription& m_description;
  CExtendedSelection& m_selection;
};

using edit_detail::ObjectsOf;

// The selected step (transition) when exactly one is selected.
CGrObj* SoleFigureOfType(CViewSelSet& set, int type) {
  // Several selected figures of the type give null, as none does; other selected types don't
  // matter. Figures without a model object are skipped.
  if (set.CountOfType(type) != 1) return nullptr;
  for (CGrObj* figure : set.GetFigures()) {
    const CLObject* object = figure->GetModelObject();
    if (object != nullptr && object->GetType() == type) return figure;
  }
  return nullptr;
}

// The payload of a step (transition) holds exactly that: a single step
// (transition) whose content may replace the target's.
bool HoldsSingleOfItsFormat(CModelDescription& description, const CClipboardPayload& data) {
  std::string name;
  int number = 0;
  // The peek yields kind 0 for a step and 1 for a transition, and both format and kind must agree:
  // a step payload that peeks as kind 1 is rejected.
  const int kind = description.PeekSingleObject(&data, name, number);
  return (data.formatIndex == kXmlTypeStep && kind == 0) || (data.formatIndex == kXmlTypeTransition && kind == 1);
}

// Without a document there is no message service, so the refusal stays silent.
void Refuse(CModelDoc* doc) {
  if (doc != nullptr) doc->Services().Notices().ShowMessageBox(PasteRefusedMessage());
}

// Clears the document's drag state when the drag ends, however it ends.
class CDragScope {
 public:
  // The handled flag is reset here because Drop only ever sets it; a value left from an earlier
  // drag would make StartDrag skip EndDrag.
  CDragScope(IDragDocument* doc, CViewSelSet& set) : m_doc(doc), m_set(set) {
    if (m_doc != nullptr) {
      m_doc->SetDropHandled(false);
      m_doc->SetDragSourceSet(&set);
    }
  }
  ~CDragScope() {
    m_set.UnmarkDragged();
    // Once the source set is cleared, a later drop can't take this selection for the source of its
    // move.
    if (m_doc != nullptr) m_doc->SetDragSourceSet(nullptr);
  }
  CDragScope(const CDragScope&) = delete;
  CDragScope& operator=(const CDragScope&) = delete;

 private:
  IDragDocument* m_doc;
  CViewSelSet& m_set;
};

}  // namespace

// ---- the store in memory ----

bool CMemoryClipStore::Read(int formatIndex, std::string& bytes) {
  // When the format is absent, the caller's string keeps its old content.
  auto it = m_data.find(formatIndex);
  if (it == m_data.end()) return false;
  bytes = it->second;
  return true;
}

bool CMemoryClipStore::Write(int formatIndex, const std::string& text) {
  if (formatIndex < 0 || formatIndex >= kClipFormatCount) return false;
  // The store holds one format at a time, so a write replaces whatever was there. An index out of
  // range is turned down before this and leaves the old content in place.
  m_data.clear();
  m_data[formatIndex] = text;
  return true;
}

// A null document, or one that doesn't support dragging, gives null, so callers must check the
// result.
IDragDocument* DragDocumentOf(CModelDoc* doc) { return dynamic_cast<IDragDocument*>(doc); }

int ReadLinkTarget(const CClipboardPayload& payload, int& nodeNumber) {
  nodeNumber = 0;
  if (payload.formatIndex != kXmlTypeStep && payload.formatIndex != kXmlTypeTransition) return -1;
  // A local description is used for the peek, so a manager's own description stays untouched. On
  // every failure the result is -1 and the node number 0.
  CModelDescription description;
  std::string name;
  int number = 0;
  const int kind = description.PeekSingleObject(&payload, name, number);
  // A simultaneous branch closes below a step, an alternative one below a
  // transition.
  if (kind != 0 && kind != 1) return -1;
  nodeNumber = number;
  return kind == 0 ? 0 : 1;
}

// Falls back to another effect when the proposed one isn't offered. With copy proposed and move
// and link offered, the result is move; with only link offered, it is link. A proposed link has no
// substitute and gives none.
int MapDropEffect(int proposed, int offered) {
  if ((proposed & offered) != 0) return proposed & offered;
  if (proposed == kDragEffectCopy) {
    if (offered & kDragEffectMove) return kDragEffectMove;
    if (offered & kDragEffectLink) return kDragEffectLink;
  } else if (proposed == kDragEffectMove) {
    if (offered & kDragEffectCopy) return kDragEffectCopy;
    if (offered & kDragEffectLink) return kDragEffectLink;
  }
  return kDragEffectNone;
}

// ---- the manager ----

CClipboardManager::CClipboardManager(IClipboardStore* clipboard, IChartDragSource* drags)
    : m_clipboard(clipboard),
      m_drags(drags),
      m_selection(std::make_unique<CExtendedSelection>()),
      m_description(std::make_unique<CModelDescription>()) {}

CClipboardManager::~CClipboardManager() = default;

IClipboardStore* CClipboardManager::GetClipboard() const { return m_clipboard; }

CGrObj* CClipboardManager::ActiveCondition(CViewSelSet& set) const {
  // With two or more figures selected, no condition counts as active and the operation treats them
  // as chart figures.
  if (set.GetCount() != 1) return nullptr;
  CGrObj* figure = set.GetFirstInSet();
  return set.IsActiveCondition(figure) ? figure : nullptr;
}

int CClipboardManager::Copy(CViewSelSet& set) {
  if (CGrObj* active = ActiveCondition(set)) {
    auto* condition = dynamic_cast<CGrCondition*>(active);
    return condition != nullptr && condition->Copy() ? 1 : 0;
  }
  IClipboardStore* clipboard = GetClipboard();
  if (clipboard == nullptr) NotBuilt("the clipboard of the window layer");
  CDescriptionScope scope(*m_description, *m_selection);
  *m_selection = BuildExtendedSelection(set.GetFigures(), set.GetView());
  if (!m_description->AddObjects(*m_selection)) return 0;
  return WriteDescription(*m_description, *clipboard) ? 1 : 0;
}

int CClipboardManager::Cut(CViewSelSet& set, CModelDoc* doc) {
  if (CGrObj* active = ActiveCondition(set)) {
    auto* condition = dynamic_cast<CGrCondition*>(active);
    return condition != nullptr && condition->Cut() ? 1 : 0;
  }
  return set.Cut(doc, *this);
}

bool CClipboardManager::CanPaste(CViewSelSet& set, int& intoFlag) {
  // An active condition answers true without a look at the clipboard, and intoFlag is then left
  // unset.
  if (ActiveCondition(set) != nullptr) return true;
  return set.CanPaste(intoFlag);
}

// Sets the description's action mode from the view, and in the overview from the target's type. It
// must run before objects are built. Other view kinds, and overview targets in neither list, leave
// the mode as it was.
void CClipboardManager::SetPasteContext(CGrObj* target, CViewSelSet& set) {
  switch (set.GetViewKind()) {
    case ITqView::kSingleChain:
    case ITqView::kStepDetail:
      m_description->SetActionMode(1);
      break;
    case ITqView::kPermanent:
      m_description->SetActionMode(0);
      break;
    case ITqView::kOverview: {
      const CLObject* object = target != nullptr ? target->GetModelObject() : nullptr;
      // -1 marks a target without a model object; it matches no type in the range test, and the
      // null check sends it to mode 1.
      const int type = object != nullptr ? object->GetType() : -1;
      if (type == kTypeCall || type == kTypeCondition || type == kTypePermList)
        m_description->SetActionMode(0);
      else if (object == nullptr || type == kTypeActList || type == kTypeNetwork || (type >= 0 && type <= 9))
        m_description->SetActionMode(1);
      break;
    }
    default:
      break;
  }
}

int CClipboardManager::Paste(CViewSelSet& set, int intoFlag, CModelDoc* doc) {
  if (CGrObj* active = ActiveCondition(set)) {
    auto* condition = dynamic_cast<CGrCondition*>(active);
    return condition != nullptr && condition->Paste() ? 1 : 0;
  }
  if (doc == nullptr) return 0;
  CDescriptionScope scope(*m_description, *m_selection);
  SetPasteContext(set.GetFirstInSet(), set);
  CClipboardObj payload(GetClipboard());
  // Plain text can't become chart objects, so it is refused like an unreadable clipboard.
  if (!payload.ReadClipboard() || payload.GetFormatIndex() == kClipFormatText) {
    Refuse(doc);
    return 0;
  }
  const CClipboardPayload data = payload.GetPayload();
  const int format = data.formatIndex;
  const std::vector<CGrObj*> figures = set.GetFigures();
  // A step pasted on a single selected step, or a transition on a single transition, replaces that
  // node's content instead of inserting a new one. With no such sole figure, the code falls
  // through to the ordinary insertion.
  if (intoFlag == 0 && (format == kXmlTypeStep || format == kXmlTypeTransition)) {
    CGrObj* node = SoleFigureOfType(set, format == kXmlTypeStep ? kTypeStep : kTypeTransition);
    if (node != nullptr) {
      if (!HoldsSingleOfItsFormat(*m_description, data) ||
          !m_description->BuildFromText(static_cast<CNode*>(node->GetModelObject()), &data, doc)) {
        Refuse(doc);
        return 0;
      }
      return set.PasteContent(figures, format, doc, *m_description, true, true);
    }
  }
  if (!m_description->BuildFromXml(ObjectsOf(figures), 3, &data, doc)) {
    Refuse(doc);
    return 0;
  }
  // Position is 3 when pasting into the target or when the format lies between structure and
  // transition; a format outside that range with intoFlag 0 gives 2.
  const int position = intoFlag != 0 || (format >= kXmlTypeStructure && format <= kXmlTypeTransition) ? 3 : 2;
  return set.Paste(figures, format, doc, position, *m_description, true, true);
}

int CClipboardManager::Drop(CViewSelSet& set, CGrObj* target, CClipboardObj& payload, int effect, int position,
                            CModelDoc* doc, int x, int y) {
  if (doc == nullptr || target == nullptr) return 0;
  // Text is handled before the scope opens, because this path uses neither the description nor the
  // selection.
  if (payload.GetFormatIndex() == kClipFormatText) {
    // Operand text: the figure replaces the word under the point.
    if (payload.GetText().empty() && !payload.ReadClipboard()) return 0;
    return target->ReplaceTextAt(payload.GetText(), x, y, dynamic_cast<IGrView*>(set.GetView())) ? 1 : 0;
  }
  CDescriptionScope scope(*m_description, *m_selection);
  SetPasteContext(target, set);
  // The store is read only if the payload has no text yet, so a payload already read by the caller
  // is used as it is.
  if (payload.GetText().empty() && !payload.ReadClipboard()) {
    Refuse(doc);
    return 0;
  }
  const CClipboardPayload data = payload.GetPayload();
  const int format = data.formatIndex;

  // A link inserts no copied objects: it needs only the number and kind of the dragged node, and a
  // payload that isn't a step or transition is refused.
  if (effect == kDragEffectLink) {
    int number = 0;
    const int kind = ReadLinkTarget(data, number);
    if (kind < 0) {
      Refuse(doc);
      return 0;
    }
    return set.ExecuteDrop(target, doc, data.text, number, kind);
  }

  CLObject* object = target->GetModelObject();
  // Position 2 on a node means replacing its content, so target type, payload format and payload
  // kind must all match.
  if (position == 2 && (format == kXmlTypeStep || format == kXmlTypeTransition)) {
    if (object == nullptr || object->GetType() != (format == kXmlTypeStep ? kTypeStep : kTypeTransition) ||
        !HoldsSingleOfItsFormat(*m_description, data) ||
        !m_description->BuildFromText(static_cast<CNode*>(object), &data, doc)) {
      Refuse(doc);
      return 0;
    }
    // Only a move passes false for both flags; copy and other effects pass true.
    const bool keep = effect != kDragEffectMove;
    return set.PasteContent({target}, format, doc, *m_description, keep, keep);
  }

  // The targets: on a permanent list the entry the point falls after (or
  // the one before which it falls), else the figure itself.
  std::vector<CGrObj*> targets{target};
  // For a permanent list the caller's position is overwritten below: 3 puts the payload after the
  // chosen entry, 1 before it.
  int code = position;
  if (auto* list = dynamic_cast<CGrOpList*>(target)) {
    CGrObj* under = nullptr;
    CGrObj* after = nullptr;
    if (auto* view = dynamic_cast<IStrategyView*>(set.GetView())) {
      // The list itself tells which entry lies under the point.
      CLObject* item = nullptr;
      CLObject* neighbour = nullptr;
      if (view->GetListItemsAt(target, CPoint(x, y), item, neighbour)) {
        under = item != nullptr ? view->FindGrObj(item) : nullptr;
        after = neighbour != nullptr ? view->FindGrObj(neighbour) : nullptr;
      }
    } else {
      for (CGrObj* op : list->GetOperations()) {
        // Picks the lowest entry starting at or above the point, and the next line the nearest one
        // below it. With tops 10, 30 and 50 and y 35, these are 30 and 50, so the payload goes
        // after 30; with y 5 only 10 is found and it goes before that. An empty list stays the
        // target itself, with code 3.
        if (op->GetTop() <= y && (under == nullptr || op->GetTop() > under->GetTop())) under = op;
        if (op->GetTop() > y && (after == nullptr || op->GetTop() < after->GetTop())) after = op;
      }
    }
    if (under != nullptr) {
      targets = {under};
      code = 3;
    } else if (after != nullptr) {
      targets = {after};
      code = 1;
    } else {
      code = 3;
    }
  }
  IDragDocument* drag = DragDocumentOf(doc);
  CViewSelSet* source = drag != nullptr ? drag->GetDragSourceSet() : nullptr;
  // A known source set means the drag began in this document, so deletion and insertion go into
  // one move command. Without one, the payload is simply pasted, and the handled flag stays unset.
  if (effect == kDragEffectMove && source != nullptr) {
    std::unique_ptr<CTqCommand> del = source->CreateSourceDeleteCommand(doc);
    if (del == nullptr) return 0;
    auto move = std::make_unique<CCmdMove>(doc, std::move(del), ObjectsOf(targets), code, data);
    // The move command receives the raw payload, not the manager's description, so the chain
    // context chosen above has to be handed over separately.
    const int context = m_description->GetActionMode();
    if (context == 0 || context == 1) move->SetChainContext(context);
    if (!move->IsValid()) return 0;
    const int ran = set.ExecuteCommand(std::move(move), doc, true, true);
    // Set only after the command ran; it keeps StartDrag from ending the drag on a source whose
    // figures the move has already taken away.
    if (ran) drag->SetDropHandled(true);
    return ran;
  }
  if (!m_description->BuildFromXml(ObjectsOf(targets), code, &data, doc)) {
    Refuse(doc);
    return 0;
  }
  return set.Paste(targets, format, doc, code, *m_description, true, true);
}

int CClipboardManager::StartDrag(CViewSelSet& set, CModelDoc* doc) {
  IDragDocument* drag = DragDocumentOf(doc);
  // Opened before the early returns, so the document's drag state is cleared on those paths too.
  CDragScope scope(drag, set);
  if (ActiveCondition(set) != nullptr) return 0;
  const int effects = set.GetDragEffects();
  if (effects == 0 || doc == nullptr) return 0;
  if (m_drags == nullptr) NotBuilt("the drag and drop of the window layer");
  // The drag has its own store, so the clipboard's content survives it. The store must live until
  // DoDragDrop returns.
  CMemoryClipStore data;
  {
    // This inner scope has to close before DoDragDrop: a drop on this manager during that call
    // uses the same description and selection, and would otherwise find them filled.
    CDescriptionScope description(*m_description, *m_selection);
    *m_selection = BuildExtendedSelection(set.GetFigures(), set.GetView());
    if (m_description->AddObjects(*m_selection)) WriteDescription(*m_description, data);
  }
  if (data.IsEmpty()) return 0;
  set.MarkDragged();
  const int effect = m_drags->DoDragDrop(data, effects);
  // EndDrag is left to finish the source only when some effect took place and no move command in
  // this document has done so already.
  if (effect != kDragEffectNone && !(drag != nullptr && drag->IsDropHandled())) set.EndDrag(effect, doc);
  return effect != kDragEffectNone ? 1 : 0;
}
