#include "platform/ui/dock_state.h"

namespace {

bool validSide(UINT side) { return side >= AFX_IDW_DOCKBAR_TOP && side <= AFX_IDW_DOCKBAR_FLOAT; }

void store(CArchive& ar, const CControlBarInfo& b) {
  ar << static_cast<DWORD>(b.m_nBarID) << b.m_strName;
  ar << static_cast<BYTE>((b.m_bVisible ? 1 : 0) | (b.m_bFloating ? 2 : 0));
  ar << static_cast<DWORD>(b.m_nDockBarID) << static_cast<LONG>(b.m_nRow) << static_cast<LONG>(b.m_nPosInRow);
  ar << b.m_pointPos.x << b.m_pointPos.y << b.m_size.cx << b.m_size.cy;
}

CControlBarInfo load(CArchive& ar) {
  CControlBarInfo b;
  DWORD id = 0, side = 0;
  BYTE flags = 0;
  LONG row = 0, pos = 0;
  ar >> id >> b.m_strName >> flags >> side >> row >> pos;
  ar >> b.m_pointPos.x >> b.m_pointPos.y >> b.m_size.cx >> b.m_size.cy;
  if ((flags & ~3u) != 0 || !validSide(side) || row < 0 || pos < 0 || b.m_size.cx < 0 || b.m_size.cy < 0)
    throw CArchiveException(CArchiveException::badSchema, "dock state: bad bar record");
  b.m_nBarID = id;
  b.m_bVisible = (flags & 1) != 0;
  b.m_bFloating = (flags & 2) != 0;
  b.m_nDockBarID = side;
  b.m_nRow = row;
  b.m_nPosInRow = pos;
  return b;
}

}  // namespace

const CControlBarInfo* CDockState::Find(UINT barId) const {
  for (const auto& b : m_arrBarInfo)
    if (b.m_nBarID == barId) return &b;
  return nullptr;
}

void CDockState::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << kVersion << static_cast<DWORD>(m_arrBarInfo.size());
    for (const auto& b : m_arrBarInfo) store(ar, b);
    return;
  }
  DWORD version = 0, count = 0;
  ar >> version >> count;
  if (version != kVersion)
    throw CArchiveException(CArchiveException::badSchema, "dock state: unknown version");
  std::vector<CControlBarInfo> bars;  // grows per record read, never from the count alone
  for (DWORD i = 0; i < count; ++i) bars.push_back(load(ar));
  m_arrBarInfo = std::move(bars);
}
