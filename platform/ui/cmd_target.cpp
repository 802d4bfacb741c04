#include "platform/ui/cmd_target.h"

bool CCmdTarget::OnCmdMsg(UINT id, Query query, CCmdUI* ui) {
  for (const Entry& e : map_) {
    if (id < e.first || id > e.last) continue;
    if (query == Query::update && e.update) {
      ui->m_nID = id;
      e.update(ui);
      return true;
    }
    if (query == Query::execute && e.command) {
      e.command(id);
      return true;
    }
    if (query == Query::hasHandler && e.command) return true;
  }
  return false;
}

void CCmdTarget::MapCommand(UINT id, std::function<void()> handler) {
  map_.push_back(Entry{id, id, [h = std::move(handler)](UINT) { h(); }, {}});
}
void CCmdTarget::MapCommandRange(UINT first, UINT last, std::function<void(UINT)> handler) {
  map_.push_back(Entry{first, last, std::move(handler), {}});
}
void CCmdTarget::MapUpdateCommandUI(UINT id, std::function<void(CCmdUI*)> handler) {
  map_.push_back(Entry{id, id, {}, std::move(handler)});
}
void CCmdTarget::MapUpdateCommandUIRange(UINT first, UINT last, std::function<void(CCmdUI*)> handler) {
  map_.push_back(Entry{first, last, {}, std::move(handler)});
}

bool CCmdUI::DoUpdate(CCmdTarget* target, bool disableIfNoHandler) {
  m_bEnableChanged = false;
  if (target->OnCmdMsg(m_nID, CCmdTarget::Query::update, this)) return true;
  if (disableIfNoHandler && !m_bEnableChanged) {
    const bool hasCommand = target->OnCmdMsg(m_nID, CCmdTarget::Query::hasHandler, nullptr);
    Enable(hasCommand ? TRUE : FALSE);
    return hasCommand;
  }
  return false;
}
