// Docking state of a frame's control bars as records: which bar is where,
// visible or not, floating or docked, and at what size. A frame fills a
// CDockState from its bars and applies one back; the state serialises through
// CArchive so that it can be stored with the window layout.
#pragma once

#include <string>
#include <vector>

#include "platform/base/archive.h"
#include "platform/base/geometry.h"
#include "platform/ui/messages.h"

// Dock bar ids of the four frame sides.
constexpr UINT AFX_IDW_DOCKBAR_TOP = 59419;
constexpr UINT AFX_IDW_DOCKBAR_LEFT = 59420;
constexpr UINT AFX_IDW_DOCKBAR_RIGHT = 59421;
constexpr UINT AFX_IDW_DOCKBAR_BOTTOM = 59422;
constexpr UINT AFX_IDW_DOCKBAR_FLOAT = 59423;

struct CControlBarInfo {
  UINT m_nBarID = 0;
  std::string m_strName;  // the bar's pane name in the frame
  bool m_bVisible = true;
  bool m_bFloating = false;
  UINT m_nDockBarID = AFX_IDW_DOCKBAR_TOP;  // side while docked
  int m_nRow = 0;                           // row on that side, 0 = next to the frame edge
  int m_nPosInRow = 0;
  CPoint m_pointPos;  // floating: screen position of the bar
  CSize m_size;       // docked or floating size

  bool operator==(const CControlBarInfo&) const = default;
};

class CDockState : public CObject {
 public:
  static constexpr DWORD kVersion = 1;

  std::vector<CControlBarInfo> m_arrBarInfo;

  void Clear() { m_arrBarInfo.clear(); }
  const CControlBarInfo* Find(UINT barId) const;

  // Storing writes the records; loading replaces them only when the whole
  // state was read (a bad or cut record throws CArchiveException and leaves
  // the state as it was).
  void Serialize(CArchive& ar) override;
};
