/*
 * Stores pending commands at two levels, one per view and one shared by the views of a document.
 * Join attaches a chain to a reference-counted link found through a process-wide table. The table
 * holds weak references, so only the joined chains keep a link and its command alive.
 */
#include "views/chart_core/tool_chain.h"

#include <algorithm>
#include <map>
#include <vector>

#include "edit/selection/selection_state.h"

// The document's link: its shared command and the views that joined it.
struct CToolChain::CDocumentLink {
  const CModelDoc* doc = nullptr;
  std::unique_ptr<CTqCommand> command;
  std::vector<CToolChain*> members;
};

namespace {

// The documents' links, one per document while a view has joined it. The
// table lives for the whole process; links go with their last view.
std::map<const CModelDoc*, std::weak_ptr<void>>& Links() {
  // The entries are untyped because the link type is private to CToolChain and cannot be named
  // here.
  static auto& links = *new std::map<const CModelDoc*, std::weak_ptr<void>>;
  return links;
}

}  // namespace

CToolChain::CToolChain() = default;

CToolChain::~CToolChain() { Join(nullptr); }

void CToolChain::Join(CModelDoc* doc) {
  if (m_shared != nullptr) {
    // Joining the same document again must not enter this view twice.
    if (m_shared->doc == doc) return;
    auto& members = m_shared->members;
    members.erase(std::remove(members.begin(), members.end(), this), members.end());
    const CModelDoc* left = m_shared->doc;
    // Our reference has to go before the expiry test below, or the link would still count as
    // alive. The document pointer was copied first since the last view's reset destroys the link.
    m_shared.reset();
    auto& links = Links();
    if (auto found = links.find(left); found != links.end() && found->second.expired()) links.erase(found);
  }
  if (doc == nullptr) return;
  auto& links = Links();
  // For a new document the lookup adds an empty entry, whose lock gives null.
  std::shared_ptr<void> existing = links[doc].lock();
  if (existing != nullptr) {
    m_shared = std::static_pointer_cast<CDocumentLink>(existing);
  } else {
    m_shared = std::make_shared<CDocumentLink>();
    m_shared->doc = doc;
    links[doc] = m_shared;
  }
  m_shared->members.push_back(this);
}

CTqCommand* CToolChain::get() const {
  if (m_own != nullptr) return m_own.get();
  return m_shared != nullptr ? m_shared->command.get() : nullptr;
}

int CToolChain::Home() const {
  if (m_own != nullptr) return kHomeView;
  return m_shared != nullptr && m_shared->command != nullptr ? kHomeDocument : 0;
}

void CToolChain::Set(std::unique_ptr<CTqCommand> command, int home) {
  // A document command set by a view that has not joined lands in the view's own link.
  if (home == kHomeDocument && m_shared != nullptr)
    m_shared->command = std::move(command);
  else
    m_own = std::move(command);
}

std::unique_ptr<CTqCommand> CToolChain::Take() {
  // The view's own command goes first; a document command behind it stays pending.
  if (m_own != nullptr) return std::move(m_own);
  if (m_shared != nullptr) return std::move(m_shared->command);
  return nullptr;
}

void CToolChain::reset(CTqCommand* command) {
  if (command != nullptr) {
    m_own.reset(command);
    return;
  }
  Take().reset();
}

void CToolChain::NotifyOthers(const CSelectionState* selection) const {
  if (m_shared == nullptr) return;
  // A listener may end or arm tools: the members as they are now.
  const std::vector<CToolChain*> members = m_shared->members;
  for (CToolChain* member : members) {
    if (member == this || member->m_listener == nullptr) continue;
    if (std::find(m_shared->members.begin(), m_shared->members.end(), member) == m_shared->members.end())
      continue;
    member->m_listener(selection);
  }
}
