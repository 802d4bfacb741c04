// The pending command of a chart view as a chain of two links: the view's
// own command (an in-place edit, a tool of this view alone) and the
// document's, which every chart view of the document that joined it sees
// pending (a shared tool). Reading gives the view's own command, else the
// document's; a command goes to the link of its home level; clearing
// clears both. The chain owns what it holds: taking a command out hands
// its ownership to the caller.
#pragma once

#include <functional>
#include <memory>

#include "edit/commands/tq_command.h"

class CModelDoc;

// Home levels of a pending command.
inline constexpr int kHomeDocument = 1;  // pending in every chart view of the document
inline constexpr int kHomeView = 2;      // the view's own

class CToolChain {
 public:
  CToolChain();
  ~CToolChain();
  CToolChain(const CToolChain&) = delete;
  CToolChain& operator=(const CToolChain&) = delete;

  // Joins the document's link (null: the view keeps its commands to itself).
  void Join(CModelDoc* doc);
  bool Joined() const { return m_shared != nullptr; }

  CTqCommand* get() const;
  CTqCommand* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  // The home level of the pending command (0: none).
  int Home() const;

  // Sets a command at the link of its home level (the document's only
  // when the view joined it); the link's previous command is deleted.
  void Set(std::unique_ptr<CTqCommand> command, int home = kHomeView);
  CToolChain& operator=(std::unique_ptr<CTqCommand> command) {
    Set(std::move(command));
    return *this;
  }
  // Takes the pending command out of its link.
  std::unique_ptr<CTqCommand> Take();
  // Deletes the pending command, or sets one at the view's link.
  void reset(CTqCommand* command = nullptr);
  CTqCommand* release() { return Take().release(); }
  // What a view that joined the document's link is told when another
  // view changed or ended the shared command: the selection the ending
  // left behind, or null.
  using Listener = std::function<void(const CSelectionState*)>;
  void SetListener(Listener listener) { m_listener = std::move(listener); }
  // Tells every other view that joined the document's link.
  void NotifyOthers(const CSelectionState* selection = nullptr) const;

 private:
  struct CDocumentLink;
  std::unique_ptr<CTqCommand> m_own;
  std::shared_ptr<CDocumentLink> m_shared;
  Listener m_listener;
};
