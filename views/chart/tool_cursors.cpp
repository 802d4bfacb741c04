/*
 * Answers a tool kind's cursor from two tables filled on the first request. Each entry tries the
 * system cursors, then the program's resources, then a stock cursor, so a missing picture is
 * reported while loading and not on each lookup.
 */
#include "views/chart/tool_cursors.h"

#include <array>
#include <cstdio>

#include "edit/commands/tq_command.h"
#include "platform/ui/wnd.h"

namespace {

struct CursorTables {
  bool loaded = false;
  std::array<HCURSOR, kToolKindCount> allowed{};
  std::array<HCURSOR, kToolKindCount> refused{};
};

CursorTables& Tables() {
  // Never freed, so the tables stay usable while static objects are destroyed at exit.
  static CursorTables& tables = *new CursorTables;
  return tables;
}

HCURSOR LoadToolCursor(int kind, bool allowed) {
  const UINT id = ToolCursorId(kind, allowed ? 1 : 0);
  if (const HCURSOR system = ::LoadCursor(id); system != 0) return system;
  if (const HCURSOR own = LoadResourceCursor(id); own != 0) return own;
  std::fprintf(stderr, "tkeditor: the tool cursor %u has no picture; the system cursor stands in\n", id);
  return ::LoadCursor(allowed ? IDC_CROSS : IDC_NO);
}

}  // namespace

void LoadCommandCursors() {
  CursorTables& tables = Tables();
  if (tables.loaded) return;
  tables.loaded = true;
  for (int kind = 0; kind < kToolKindCount; ++kind) {
    tables.allowed[kind] = LoadToolCursor(kind, true);
    tables.refused[kind] = LoadToolCursor(kind, false);
  }
}

HCURSOR CommandCursor(int toolKind, bool allowed) {
  // Checked before the tables are indexed, so a bad kind does not load them either.
  if (toolKind < 0 || toolKind >= kToolKindCount) return ::LoadCursor(allowed ? IDC_CROSS : IDC_NO);
  LoadCommandCursors();
  const CursorTables& tables = Tables();
  return allowed ? tables.allowed[toolKind] : tables.refused[toolKind];
}
