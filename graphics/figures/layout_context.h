// What the layout hands through the chart model to the figures it has the
// model create: the drawing information of the view being laid out, and
// for condition figures the view that hosts their controls.
#pragma once

#include <functional>
#include <memory>

#include "platform/base/types.h"

class CGrDrawInfo;
class CGrObj;
class CLObject;
class IConditionControlHost;
class IConditionDeleteCommands;
class IGrTreeView;

class CLayoutContext {
 public:
  explicit CLayoutContext(CGrDrawInfo* info) : m_info(info) {}
  CGrDrawInfo* GetDrawInfo() const { return m_info; }

  // The view that gives condition figures their controls (none: the
  // figures draw only their frames) and the delete commands it hands down.
  void SetConditionHost(IConditionControlHost* host, IConditionDeleteCommands* commands = nullptr) {
    m_host = host;
    m_commands = commands;
  }
  IConditionControlHost* GetConditionHost() const { return m_host; }
  IConditionDeleteCommands* GetDeleteCommands() const { return m_commands; }

  // Set while laying out the permanent-instructions view: permanent lists
  // get their frame and title there.
  void SetPermanentView(BOOL permanent) { m_permanent = permanent; }
  BOOL IsPermanentView() const { return m_permanent; }

  // The tree overview whose rows are being made (none: rows keep their
  // expanded state themselves).
  void SetTreeView(IGrTreeView* tree) { m_tree = tree; }
  IGrTreeView* GetTreeView() const { return m_tree; }

  // Makes the figure of a permanent condition at (x, y) as the view lays
  // conditions out (none: a list row holding a condition does not open).
  using ConditionFigureMaker =
      std::function<std::unique_ptr<CGrObj>(CLObject* condition, int x, int y, CGrDrawInfo* info)>;
  void SetConditionFigures(ConditionFigureMaker maker) { m_conditions = std::move(maker); }
  const ConditionFigureMaker& GetConditionFigures() const { return m_conditions; }

 private:
  CGrDrawInfo* m_info;
  IConditionControlHost* m_host = nullptr;
  IConditionDeleteCommands* m_commands = nullptr;
  BOOL m_permanent = FALSE;
  IGrTreeView* m_tree = nullptr;
  ConditionFigureMaker m_conditions;
};
