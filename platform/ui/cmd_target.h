// Command routing with update-UI. A command target holds handlers for
// command ids (and ranges); a target that passes commands on (frame to view
// to document to application) overrides OnCmdMsg and asks the next targets
// before itself or after, as it needs.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/messages.h"

// The state a menu item, tool button or status pane shows for one command.
class CCmdUI {
 public:
  virtual ~CCmdUI() = default;
  UINT m_nID = 0;
  UINT m_nIndex = 0;
  bool m_bEnableChanged = false;

  virtual void Enable(BOOL on = TRUE) { m_bEnableChanged = true; m_enabled = on != FALSE; }
  virtual void SetCheck(int check = 1) { m_check = check; }
  virtual void SetRadio(BOOL on = TRUE) { m_check = on ? 1 : 0; }
  virtual void SetText(const std::string& text) { m_text = text; m_textSet = true; }
  // The text the item shows now (a menu item's own text until one is set).
  virtual std::string GetItemText() const { return m_text; }

  // Asks `target` for the state. With no update handler the item stays as
  // it is, unless `disableIfNoHandler` and no command handler exists either:
  // then it is disabled. True when some handler answered.
  bool DoUpdate(class CCmdTarget* target, bool disableIfNoHandler);

  bool enabled() const { return m_enabled; }
  int check() const { return m_check; }
  const std::string& text() const { return m_text; }
  bool textSet() const { return m_textSet; }

 private:
  bool m_enabled = true;
  int m_check = 0;
  std::string m_text;
  bool m_textSet = false;
};

class CCmdTarget {
 public:
  virtual ~CCmdTarget() = default;

  enum class Query { execute, update, hasHandler };
  // Routes one command. execute: runs the command handler; update: runs the
  // update handler with `ui`; hasHandler: only reports whether a command
  // handler exists. True when handled.
  virtual bool OnCmdMsg(UINT id, Query query, CCmdUI* ui);

  bool Execute(UINT id) { return OnCmdMsg(id, Query::execute, nullptr); }

 protected:
  void MapCommand(UINT id, std::function<void()> handler);
  void MapCommandRange(UINT first, UINT last, std::function<void(UINT)> handler);
  void MapUpdateCommandUI(UINT id, std::function<void(CCmdUI*)> handler);
  void MapUpdateCommandUIRange(UINT first, UINT last, std::function<void(CCmdUI*)> handler);

 private:
  struct Entry {
    UINT first;
    UINT last;
    std::function<void(UINT)> command;
    std::function<void(CCmdUI*)> update;
  };
  std::vector<Entry> map_;
};
