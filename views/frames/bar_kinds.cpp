#include "views/frames/bar_kinds.h"

#include "platform/ui/dock_state.h"

namespace {

constexpr unsigned kStandard[] = {57600, 57601, 57603, 0,     32868, 0, 57643, 57644,
                                  0,     57635, 57634, 57637, 57636, 0, 32771, 32800,
                                  0,     32807, 0,     32781, 32780, 0, 57669};
constexpr unsigned kView[] = {32777, 0, 32808, 32810, 32865, 0,     32814, 32815,
                              32809, 0, 32895, 32885, 0,     32811, 32812, 32897};
constexpr unsigned kChain[] = {32887, 0, 32863, 32786, 32787, 32788, 0,     32789, 32790, 32791,
                               32792, 0, 32915, 32914, 32858, 0,     32850, 32851, 0,     32785};
constexpr unsigned kLad[] = {32793, 32794, 32795, 32796, 32797};
constexpr unsigned kFbd[] = {32905, 32906, 32907, 32908, 32909};

const CToolBarKind kKinds[] = {
    {0, "ToolBarStd", 187, 59408, 0x50402834, CBRS_ALIGN_ANY, kStandard},
    {1, "ToolBarView", 186, 59409, 0x50402834, CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM, kView},
    {2, "ToolBarNet", 138, 59410, 0x50401434, CBRS_ALIGN_ANY, kChain},
    {3, "ToolBarCondition", 137, 59411, 0x50401434, CBRS_ALIGN_ANY, kLad},
    {4, "ToolBarCondition", 201, 59411, 0x50400034, CBRS_ALIGN_ANY, kFbd},
};

constexpr UINT kIndicators[] = {0, 50065, 50062, 50059, 50058, 57347, 50046, 50035, 50040, 57350};

void PutWord(BYTE* at, DWORD value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>(value >> (8 * i));
}
DWORD GetWord(const BYTE* at) {
  DWORD value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<DWORD>(at[i]) << (8 * i);
  return value;
}

}  // namespace

const CToolBarKind* ToolBarKind(int kind) {
  for (const CToolBarKind& k : kKinds)
    if (k.kind == kind) return &k;
  return nullptr;
}

std::array<BYTE, CToolBarRecord::kSize> CToolBarRecord::ToBytes() const {
  std::array<BYTE, kSize> bytes{};
  const DWORD words[7] = {static_cast<DWORD>(visible),
                          style,
                          static_cast<DWORD>(rect.left),
                          static_cast<DWORD>(rect.top),
                          static_cast<DWORD>(rect.right),
                          static_cast<DWORD>(rect.bottom),
                          dockBarId};
  for (int i = 0; i < 7; ++i) PutWord(bytes.data() + 4 * i, words[i]);
  return bytes;
}

std::optional<CToolBarRecord> CToolBarRecord::FromBytes(const BYTE* data, std::size_t size) {
  if (!data || size != kSize) return std::nullopt;
  CToolBarRecord r;
  r.visible = static_cast<BOOL>(GetWord(data));
  r.style = GetWord(data + 4);
  r.rect = CRect(static_cast<int>(GetWord(data + 8)), static_cast<int>(GetWord(data + 12)),
                 static_cast<int>(GetWord(data + 16)), static_cast<int>(GetWord(data + 20)));
  r.dockBarId = GetWord(data + 24);
  return r;
}

UINT DockBarOfStyle(DWORD style) {
  if (style & CBRS_ALIGN_TOP) return AFX_IDW_DOCKBAR_TOP;
  if (style & CBRS_ALIGN_BOTTOM) return AFX_IDW_DOCKBAR_BOTTOM;
  if (style & CBRS_ALIGN_LEFT) return AFX_IDW_DOCKBAR_LEFT;
  if (style & CBRS_ALIGN_RIGHT) return AFX_IDW_DOCKBAR_RIGHT;
  return 0;
}

std::span<const UINT> StatusIndicators() { return kIndicators; }

DWORD StatusPaneHelpContext(int index) {
  if (index <= 0 || index >= static_cast<int>(std::size(kIndicators))) return 0x500E0;
  return 0x10000 + kIndicators[index];
}
