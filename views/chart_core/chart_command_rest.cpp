// The chart view's remaining commands: deleting the contents of the
// selection and going to the next or previous chain of the block.
#include <algorithm>

#include "model/block.h"
#include "model/model_doc.h"
#include "model/node.h"
#include "model/takro_net.h"
#include "views/chart_core/chart_view_core.h"

namespace {

// Status bar idle text of a content delete the selection does not allow.
constexpr UINT IDS_DELETE_CONTENTS_REFUSED = 50272;

}  // namespace

bool CChartViewCore::DeleteSelectionContents() {
  if (m_doc == nullptr || IsReadOnly() || m_pending != nullptr || m_editOpen || m_selection->IsEmpty() ||
      !m_selection->CanDeleteContent()) {
    m_window.Beep(kBeepRefused);
    m_window.SetIdleText(IDS_DELETE_CONTENTS_REFUSED);
    return false;
  }
  const int builds = m_builds;
  if (m_selection->DeleteContent(m_doc) == 0) return false;
  UpdateAfterChange(builds);
  return true;
}

bool CChartViewCore::ShowNeighbourChain(bool next) {
  CBlock* block = m_doc != nullptr ? m_doc->GetBlock() : nullptr;
  CNode* node = FocusNode();
  if (block == nullptr || node == nullptr) return false;
  CTakroNet* chain = block->FindChainByHead(node->FindChainHead());
  const int index = chain != nullptr ? block->IndexOf(chain) : -1;
  if (index < 0) return false;
  const int count = static_cast<int>(block->GetChainCount());
  // Before the first chain the first stays; past the last nothing moves.
  const int target = next ? index + 1 : std::max(0, index - 1);
  if (target >= count) return false;
  CTakroNet* shown = block->GetNet(target);
  CNode* head = shown != nullptr ? shown->GetHead() : nullptr;
  if (head == nullptr || !CancelToolAndEdit(true)) return false;
  if (m_layoutDirty) RecalcLayout();
  if (GetGrObjOf(head) == nullptr) SetCurrentObject(head);
  CGrObj* figure = GetGrObjOf(head);
  if (figure == nullptr) return false;
  ShowModelObject(head, 0);
  SelectFigure(figure, kSelectNextChain);
  return true;
}

bool CChartViewCore::ExecuteRestCommand(UINT id) {
  switch (id) {
    case kCmdDeleteContents:
      DeleteSelectionContents();
      return true;
    case kCmdNextChain:
    case kCmdPreviousChain:
      ShowNeighbourChain(id == kCmdNextChain);
      return true;
    default:
      return false;
  }
}

bool CChartViewCore::GetRestCommandState(UINT id, CChartCommandState& state) const {
  switch (id) {
    case kCmdDeleteContents:
      state.enabled = m_doc != nullptr && !IsReadOnly() && !m_editOpen && !m_selection->IsEmpty() &&
                      m_selection->CanDeleteContent();
      return true;
    case kCmdNextChain:
    case kCmdPreviousChain:
      state.enabled = true;
      return true;
    default:
      return false;
  }
}
