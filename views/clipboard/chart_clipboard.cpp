/*
 * Carries chart data as text through the Windows clipboard and through drag and drop. Both ways
 * turn a format index into a Windows format id and wrap the text as bytes. The drop target decides
 * afresh on each move and once more at the drop, leaving the figure and connector position in its
 * members for the drop manager. Leaving, dropping or failing resets them.
 */
#include "views/clipboard/chart_clipboard.h"

#include <exception>
#include <vector>

#include "edit/selection/view_sel_set.h"
#include "graphics/figures/gr_obj.h"
#include "model/model_doc.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/registered_names.h"

UINT ChartClipFormatId(int formatIndex) {
  if (formatIndex == kClipFormatText) return CF_TEXT;
  const std::string name = ClipFormatName(formatIndex);
  // Registering a name again gives the same id, so nothing needs caching. Zero means no usable
  // format, and callers test for it before touching the clipboard or a data object.
  return name.empty() ? 0 : RegisterClipboardFormat(name);
}

namespace {

std::vector<BYTE> BytesOf(const std::string& text) {
  std::vector<BYTE> bytes(text.begin(), text.end());
  // CF_TEXT data must end with a zero byte; \"abc\" becomes four bytes.
  bytes.push_back(0);
  return bytes;
}

std::string TextOf(const std::vector<BYTE>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Closes the clipboard however the scope is left.
class CClipboardOpen {
 public:
  explicit CClipboardOpen(HWND owner) : m_open(OpenClipboard(owner) != FALSE) {}
  ~CClipboardOpen() {
    // A clipboard that could not be opened belongs to someone else at the moment and must not be
    // closed here.
    if (m_open) CloseClipboard();
  }
  CClipboardOpen(const CClipboardOpen&) = delete;
  CClipboardOpen& operator=(const CClipboardOpen&) = delete;
  bool IsOpen() const { return m_open; }
  bool Close() {
    // The flag is cleared first so that the destructor does not close a second time. Closing by
    // hand lets Write report a failed close.
    m_open = false;
    return CloseClipboard() != FALSE;
  }

 private:
  bool m_open;
};

// The keys that choose a drop effect: Ctrl a copy, Shift a move, both a
// link.
DWORD KeyStateOf(int effect) {
  // Only a single effect matches: a copy gives MK_CONTROL, while none or a combination of effects
  // gives 0.
  switch (effect) {
    case kDragEffectCopy:
      return MK_CONTROL;
    case kDragEffectMove:
      return MK_SHIFT;
    case kDragEffectLink:
      return MK_SHIFT | MK_CONTROL;
    default:
      return 0;
  }
}

}  // namespace

// ---- the clipboard ----

bool CChartClipboard::Offers(int formatIndex) {
  const UINT id = ChartClipFormatId(formatIndex);
  return id != 0 && IsClipboardFormatAvailable(id) != FALSE;
}

bool CChartClipboard::Read(int formatIndex, std::string& bytes) {
  const UINT id = ChartClipFormatId(formatIndex);
  if (id == 0) return false;
  CClipboardOpen open(m_owner);
  std::vector<BYTE> data;
  // The caller's string is changed only after the data has been read.
  if (!open.IsOpen() || !GetClipboardData(id, data)) return false;
  bytes = TextOf(data);
  return true;
}

bool CChartClipboard::Write(int formatIndex, const std::string& text) {
  const UINT id = ChartClipFormatId(formatIndex);
  if (id == 0) return false;
  CClipboardOpen open(m_owner);
  // The order matters: emptying makes the opener the clipboard's owner, which must happen before
  // data is set. If setting then fails, the earlier contents are already gone.
  if (!open.IsOpen() || !EmptyClipboard() || !SetClipboardData(id, BytesOf(text))) return false;
  return open.Close();
}

CChartClipboard& CChartClipboard::Instance() {
  static CChartClipboard& clipboard = *new CChartClipboard;  // never destroyed
  return clipboard;
}

// ---- drag ----

void FillDataSource(const CMemoryClipStore& data, COleDataSource& source) {
  for (const auto& [format, text] : data.GetData())
    if (const UINT id = ChartClipFormatId(format)) source.CacheData(id, BytesOf(text));
}

int CChartDragSource::DoDragDrop(const CMemoryClipStore& data, int allowedEffects) {
  COleDataSource source;
  FillDataSource(data, source);
  // The call returns only when the drag has ended, so the local source lives long enough. The
  // result is the effect that was carried out.
  return static_cast<int>(source.DoDragDrop(static_cast<DROPEFFECT>(allowedEffects)));
}

bool CDropDataStore::Offers(int formatIndex) {
  const UINT id = ChartClipFormatId(formatIndex);
  return m_data != nullptr && id != 0 && m_data->IsDataAvailable(id) != FALSE;
}

bool CDropDataStore::Read(int formatIndex, std::string& bytes) {
  const UINT id = ChartClipFormatId(formatIndex);
  std::vector<BYTE> data;
  if (m_data == nullptr || id == 0 || !m_data->GetData(id, data)) return false;
  bytes = TextOf(data);
  return true;
}

// ---- drop target ----

int CChartDropTarget::Decide(COleDataObject* data, DWORD keyState, CPoint point, CPoint& logical) {
  m_figure = m_site.FigureAt(point, logical);
  // Reset before deciding, so that a refused place does not keep the position of an earlier move.
  m_position = 0;
  const int effect = m_figure != nullptr ? DecideOver(data, keyState, logical) : kDragEffectNone;
  if (effect == kDragEffectNone) m_site.ShowDropFeedback(nullptr, logical, 0, 0);
  return effect;
}

int CChartDropTarget::DecideOver(COleDataObject* data, DWORD keyState, CPoint logical) {
  CDropDataStore store(data);
  CClipboardObj payload(&store);
  // A negative index means that the dragged data has no format the payload knows.
  if (payload.GetFormatIndex() < 0) return kDragEffectNone;
  const int effect = MapDropEffect(
      m_site.GetDropSelSet().CanDrop(m_figure, &payload, keyState, logical.x, logical.y, m_offered), m_offered);
  if (effect == kDragEffectNone) return kDragEffectNone;
  // The connector kind depends on the effect, so it is asked for only once the effect is settled.
  // Zero refuses the place even though the selection set agreed to the drop.
  m_position = m_figure->GetConnectorKindAt(logical.x, logical.y, payload.GetFormatIndex(),
                                            static_cast<DWORD>(effect));
  if (m_position == 0) return kDragEffectNone;
  m_site.ShowDropFeedback(m_figure, logical, payload.GetFormatIndex(), static_cast<DWORD>(effect));
  return effect;
}

DROPEFFECT CChartDropTarget::OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) {
  m_site.DragEntered();
  // Entering is decided like a move, so the first effect is known at once.
  return OnDragOver(wnd, data, keyState, point);
}

DROPEFFECT CChartDropTarget::OnDragOver(CWnd*, COleDataObject* data, DWORD keyState, CPoint point) {
  m_site.DragMoved(point, true);
  // An exception must not escape into the drag loop that calls this; it becomes a refusal.
  try {
    CPoint logical;
    return static_cast<DROPEFFECT>(Decide(data, keyState, point, logical));
  } catch (const std::exception&) {
    // A view kind whose strategy cannot decide takes no drops.
    m_figure = nullptr;
    m_position = 0;
    m_site.ShowDropFeedback(nullptr, CPoint(0, 0), 0, 0);
    return DROPEFFECT_NONE;
  }
}

void CChartDropTarget::OnDragLeave(CWnd*) {
  m_site.DragMoved(CPoint(0, 0), false);
  m_figure = nullptr;
  m_position = 0;
  m_site.ShowDropFeedback(nullptr, CPoint(0, 0), 0, 0);
}

BOOL CChartDropTarget::OnDrop(CWnd*, COleDataObject* data, DROPEFFECT dropEffect, CPoint point) {
  m_site.DragMoved(point, false);
  // Fetched outside the try block because the handler needs it to show the message.
  CModelDoc* doc = m_site.GetDropDocument();
  BOOL dropped = FALSE;
  try {
    CPoint logical;
    // The effect the drag settled on, not the keys as they are now: the
    // button and the modifier may be up already.
    const int effect = Decide(data, KeyStateOf(static_cast<int>(dropEffect)), point, logical);
    // Decide has just shown the feedback again, so it is removed before the drop changes the
    // chart.
    m_site.ShowDropFeedback(nullptr, logical, 0, 0);
    if (effect != kDragEffectNone) {
      // The payload used for deciding ended with DecideOver, so the data is wrapped anew.
      CDropDataStore store(data);
      CClipboardObj payload(&store);
      dropped = m_site.GetDropManager().Drop(m_site.GetDropSelSet(), m_figure, payload, effect, m_position, doc,
                                             logical.x, logical.y) != 0
                    ? TRUE
                    : FALSE;
      // The views are updated only when the manager reports a drop that was carried out.
      if (dropped && doc != nullptr) doc->Services().Notices().UpdateAllViews();
    }
  } catch (const std::exception& e) {
    if (doc != nullptr) doc->Services().Notices().ShowMessageBox(e.what());
    dropped = FALSE;
  }
  // Reached after success, refusal and a reported exception alike, so the site hears of the end in
  // each case.
  m_figure = nullptr;
  m_position = 0;
  m_site.DropEnded();
  return dropped;
}
