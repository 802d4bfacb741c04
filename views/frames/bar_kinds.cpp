/*
 * Holds the fixed tables for tool bars and status panes, the byte form of a tool bar's stored
 * placement, and the numbering of help contexts. ToolBarKind searches kKinds, whose entries refer
 * to the command lists above it. Menu commands, status panes and popups each have a function that
 * makes a context number; HelpFileContext replaces certain numbers by others and passes the rest
 * through.
 */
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

// Kinds 3 and 4 share the name and the id 59411, so only `kind` tells them apart.
const CToolBarKind kKinds[] = {
    {0, "ToolBarStd", 187, 59408, 0x50402834, CBRS_ALIGN_ANY, kStandard},
    {1, "ToolBarView", 186, 59409, 0x50402834, CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM, kView},
    {2, "ToolBarNet", 138, 59410, 0x50401434, CBRS_ALIGN_ANY, kChain},
    {3, "ToolBarCondition", 137, 59411, 0x50401434, CBRS_ALIGN_ANY, kLad},
    {4, "ToolBarCondition", 201, 59411, 0x50400034, CBRS_ALIGN_ANY, kFbd},
};

// The position is the pane index that StatusPaneHelpContext takes, so reordering the entries
// changes the panes' help.
constexpr UINT kIndicators[] = {0, 50065, 50062, 50059, 50058, 57347, 50046, 50035, 50040, 57350};

// Low byte first whatever the machine's own order: 0x50402834 is stored as 34 28 40 50.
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
  // FromBytes reads these seven words at offsets 0 to 24 in the same order; change both together,
  // or stored records are misread.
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
  // Demanding the exact size keeps the fixed offsets below inside the data.
  if (!data || size != kSize) return std::nullopt;
  CToolBarRecord r;
  r.visible = static_cast<BOOL>(GetWord(data));
  r.style = GetWord(data + 4);
  r.rect = CRect(static_cast<int>(GetWord(data + 8)), static_cast<int>(GetWord(data + 12)),
                 static_cast<int>(GetWord(data + 16)), static_cast<int>(GetWord(data + 20)));
  r.dockBarId = GetWord(data + 24);
  return r;
}

// The order of the tests decides when several bits are set: CBRS_ALIGN_ANY holds all four and
// gives the top dock bar.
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
  // Pane 1 gives 0x10000 + 50065 = 0x1C391, which HelpFileContext turns into 0x500E0.
  return 0x10000 + kIndicators[index];
}

DWORD MenuCommandHelpContext(UINT id) {
  // A whole range shares the context of its first command: 57618 becomes 57616 and answers
  // 0x1E110.
  if (id >= 57617 && id <= 57619) id = 57616;  // the recent objects
  if (id == 61215) id = 57654;                 // the window list
  return 0x10000 + id;
}

DWORD PopupHelpContext(UINT firstCommand) {
  // A popup is recognised by its first command and its context is 65536 plus the position here:
  // 57634 gives 65537. An entry inserted in the middle would shift all contexts behind it. An
  // unlisted command answers 0.
  static constexpr UINT kPopupCommands[] = {32871, 57634, 57635, 32881, 57643, 32854, 32822, 32824,
                                            57600, 57666, 32789, 32905, 32793, 32785, 32850, 32791,
                                            32800, 32807, 32903, 32808, 32814, 57650, 57648};
  for (std::size_t i = 0; i < std::size(kPopupCommands); ++i)
    if (kPopupCommands[i] == firstCommand) return static_cast<DWORD>(66536 + i);
  return 0;
}

DWORD HelpFileContext(DWORD context) {
  switch (context) {
    // This is 0x10000 + 32777, the context MenuCommandHelpContext makes for the first command of
    // kView.
    case 0x18009:  // the zoom box
      return 0x1802D;
    case 0x18076:
      return 0x1E109;
    case 0x27008:
      return 0x20602;
    case 0x1C373:
    case 0x1C378:
    case 0x1C37E:
    case 0x1C38A:
    case 0x1C38B:
    case 0x1C38E:
    case 0x1C391:
    case 0x1E003:  // the status panes
      return 0x500E0;
    default:
      return context;
  }
}
