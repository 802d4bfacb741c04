/*
 * Shows a block as a chart that can be scrolled and zoomed, inside a COM control, and passes
 * commands on to that block. A new block comes in through putref_DisplayedBlock or OpenNew, which
 * leave the old block first, have Refresh(1) rebuild the chart and connect the event sink. The
 * block's events return through CVisuBlockEvents, and window messages are tried as scrolling, then
 * by the interactor, then as keys. Scroll offset and range are kept in pixels while chart figures
 * use logical units, so PixelsPerUnit stands between the two and the range must be worked out
 * again after each change of zoom. Colours, font and extent go to and from a byte stream of named
 * entries.
 */
#include "runtime/visu/takro_visu.h"

#include <algorithm>
#include <cstring>

#include "platform/com/activation.h"
#include "platform/com/connection.h"
#include "platform/com/errorinfo.h"
#include "platform/control/class_info.h"
#include "platform/draw/targets.h"
#include "platform/ui/key_state.h"
#include "runtime/visu/stock_pages.h"

namespace qor::visu {

namespace {

// The saved state: "TQVS", a version, then named entries (name length,
// name, kind, value), each a property of the control.
constexpr char kVisuStateMagic[4] = {'T', 'Q', 'V', 'S'};
// LoadState accepts exactly this version, so a change in the layout of the entries needs a new
// number here.
constexpr BYTE kVisuStateVersion = 1;
constexpr BYTE kVisuEntryNumber = 1;
constexpr BYTE kVisuEntryText = 2;
// The longest font text LoadState accepts, in bytes: 256 still passes, 257 fails the whole load.
constexpr std::size_t kVisuMaxFontText = 256;
// The dialog codes the window answers: it wants the arrow keys and characters.
constexpr LRESULT kVisuDialogCodes = 0x0001 | 0x0080;

// Writes the lowest byte first whatever the machine's byte order: 0x01020304 becomes 04 03 02 01.
// CVisuStateReader::U32 is the inverse and must change with it.
void VisuPutU32(std::vector<BYTE>& out, DWORD v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// Walks forward through a saved state. It keeps a reference to the vector, not a copy, so the
// vector must outlive the reader and stay unchanged while pointers from Bytes are in use.
class CVisuStateReader {
 public:
  explicit CVisuStateReader(const std::vector<BYTE>& bytes) : m_bytes(bytes) {}
  bool Bytes(std::size_t n, const BYTE** at) {
    // m_pos never passes the size, so this subtraction cannot wrap, while m_pos + n could for a
    // huge n. A read that does not fit leaves the position where it was; a read of 0 bytes
    // succeeds even at the end.
    if (m_bytes.size() - m_pos < n) return false;
    *at = m_bytes.data() + m_pos;
    m_pos += n;
    return true;
  }
  bool U32(DWORD* v) {
    const BYTE* p = nullptr;
    // The top byte is widened to DWORD before its shift by 24, because as an int a value of 0x80
    // or more would reach the sign bit.
    if (!Bytes(4, &p)) return false;
    *v = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24);
    return true;
  }
  bool AtEnd() const { return m_pos == m_bytes.size(); }

 private:
  const std::vector<BYTE>& m_bytes;
  std::size_t m_pos = 0;
};

}  // namespace

CTakroVisu::CTakroVisu()
    : CControl(CLSID_TakroVisu, DIID__ITakroVisuEvents),
      m_sink(tk::com::MakeComObject<CVisuBlockEvents>()),
      m_tools(*this),
      m_navigation(*this),
      m_interactor(*this),
      m_notify(this) {
  // The sink points back to the control without owning it, which avoids a reference cycle.
  // FinalRelease clears the pointer again.
  if (m_sink) m_sink->owner = this;
}

// After the control is released owner is null, and an event that still arrives is answered with
// S_OK.
HRESULT CVisuBlockEvents::OnlineStateChanged() { return owner ? owner->OnlineStateChanged() : S_OK; }

HRESULT CVisuBlockEvents::TypedEvent(LONG type, LONG data1, LONG data2) {
  return owner ? owner->TypedEvent(type, data1, data2) : S_OK;
}

CTakroVisu::~CTakroVisu() = default;

// The order matters: monitoring and the event connection are ended through m_block, so that comes
// before m_block is cleared. The owner pointer is cut because the block may still hold a reference
// to the sink, and the selection is dropped before the chart is destroyed.
void CTakroVisu::FinalRelease() {
  StopMonitoringAndDisconnect();
  if (m_sink) m_sink->owner = nullptr;
  m_interactor.Selection().Drop();
  m_chart.reset();
  m_block = nullptr;
  CControl::FinalRelease();
}

// ---- refresh -------------------------------------------------------------------

void CTakroVisu::Refresh(int level) {
  // Level 1 rebuilds the chart from the block and returns to the origin, level 2 resets the
  // drawing tools, level 3 also makes them inactive, and other levels such as 0 just repaint.
  if (level == 1) {
    // The selection is let go of while the old chart still exists; only then are the figures
    // destroyed and built anew.
    m_interactor.Selection().Clear();
    m_tools.Reset();
    m_interactor.Selection().Drop();
    m_chart.reset();
    if (m_block) m_chart = m_factory.Build(m_block.Get());
    m_scroll = CPoint(0, 0);
    const CSize extent = m_chart ? m_chart->Extent() : CSize(0, 0);
    // The scroll range is the chart's size in pixels at the present zoom. Without a chart it is 0
    // by 0, which makes ScrollTo hold the offset at the origin.
    m_range = CSize(static_cast<int>(extent.cx * PixelsPerUnit()), static_cast<int>(extent.cy * PixelsPerUnit()));
    m_interactor.Behavior().FocusFirst();
    UpdateScrollBars();
  } else if (level == 2 || level == 3) {
    m_tools.Reset();
    if (level == 3) m_tools.active = false;
  }
  Invalidate();
}

// ---- colours, font and options -------------------------------------------------

OLE_COLOR CTakroVisu::GetColor(DISPID id) const {
  // An id without a case of its own reads the activation colour. PutColor maps ids in the same
  // way, so a new colour needs a case in both.
  switch (id) {
    case dispidVisuBackColor:
      return m_backColor;
    case dispidVisuForeColor:
      return m_foreColor;
    case dispidVisuSelectionColor:
      return m_selectionColor;
    case dispidVisuStepColor:
      return m_stepColor;
    default:
      return m_activationColor;
  }
}

// Only stores the value. Asking the sinks and announcing the change are left to PutStockColor.
void CTakroVisu::PutColor(DISPID id, OLE_COLOR color) {
  switch (id) {
    case dispidVisuBackColor:
      m_backColor = color;
      break;
    case dispidVisuForeColor:
      m_foreColor = color;
      break;
    case dispidVisuSelectionColor:
      m_selectionColor = color;
      break;
    case dispidVisuStepColor:
      m_stepColor = color;
      break;
    default:
      m_activationColor = color;
      break;
  }
}

COLORREF CTakroVisu::AmbientFore() const { return Site() ? AmbientForeColor() : kNoAmbientColor; }
COLORREF CTakroVisu::AmbientBack() const { return Site() ? AmbientBackColor() : kNoAmbientColor; }
// A font of the control's own wins over the ambient one; setting a null font therefore brings the
// ambient font back.
std::string CTakroVisu::FontDescription() const { return m_font ? FontText(m_font.Get()) : AmbientFont(); }

// Asks the property sinks whether the change may happen. The first S_FALSE is a veto, after which
// the remaining sinks are no longer asked; an error code from a sink does not count as a veto.
HRESULT CTakroVisu::RequestEdit(DISPID id) {
  HRESULT answer = S_OK;
  m_notify.ForEachSink([&](IPropertyNotifySink* sink) {
    if (answer == S_OK && sink->OnRequestEdit(id) == S_FALSE) answer = S_FALSE;
  });
  return answer;
}

void CTakroVisu::Changed(DISPID id) {
  m_notify.ForEachSink([&](IPropertyNotifySink* sink) { sink->OnChanged(id); });
}

// Runs after the new value is stored, so that sinks reading the property back in OnChanged see the
// new value. Refresh(2) resets the drawing tools for the repaint.
void CTakroVisu::StockChanged(DISPID id) {
  SetModified();
  Changed(id);
  Refresh(2);
  m_dataAdvise.SendOnDataChange();
}

HRESULT CTakroVisu::PutStockColor(DISPID id, OLE_COLOR c) {
  // The question comes before the value is touched: after a veto nothing is stored and no sink is
  // told of a change.
  if (RequestEdit(id) == S_FALSE) return S_FALSE;
  PutColor(id, c);
  StockChanged(id);
  return S_OK;
}

// A null font is valid and removes the control's own font. With copy set the control keeps a
// clone, so later changes to the caller's font object do not reach it; without it both share one
// object.
HRESULT CTakroVisu::PutFont(IFontDisp* font, bool copy) {
  ComPtr<IFont> taken;
  if (font != nullptr) {
    ComPtr<IFont> given;
    const HRESULT asked = font->QueryInterface(IFont::iid, given.PutVoid());
    if (FAILED(asked) || !given) return E_INVALIDARG;
    if (!copy) {
      taken = given;
    } else if (const HRESULT cloned = given->Clone(&taken); FAILED(cloned)) {
      return cloned;
    }
  }
  // The sinks are asked only once the new font is in hand, so a font that cannot be used or cloned
  // fails without troubling them.
  if (RequestEdit(dispidVisuFont) == S_FALSE) return S_FALSE;
  m_font = std::move(taken);
  StockChanged(dispidVisuFont);
  return S_OK;
}

HRESULT CTakroVisu::putref_Font(IFontDisp* font) { return PutFont(font, false); }
HRESULT CTakroVisu::put_Font(IFontDisp* font) { return PutFont(font, true); }

HRESULT CTakroVisu::get_Font(IFontDisp** font) {
  if (font == nullptr) return E_POINTER;
  *font = nullptr;
  // The caller receives a reference of its own to release. With no own font the answer is a null
  // pointer and S_OK.
  return m_font ? m_font->QueryInterface(IFontDisp::iid, reinterpret_cast<void**>(font)) : S_OK;
}

HRESULT CTakroVisu::GetPages(CAUUID* pages) {
  static constexpr GUID kVisuPages[] = {CLSID_StockColorPage, CLSID_StockFontPage};
  return tk::com::NamePropertyPages(pages, kVisuPages);
}

namespace {

// The types of the control's type library that its class names.
struct VisuTypes {
  using T = tk::control::TypeDescription;
  T visu2{ITakroVisu2::iid, TKIND_DISPATCH, "ITakroVisu2", 1, 0, {}};
  T events{DIID__ITakroVisuEvents, TKIND_DISPATCH, "_ITakroVisuEvents", 1, 0, {}};
  // The class entry stores the addresses of the two members above it, so the object must stay in
  // place: a copy would still point into the original.
  T takroVisu{CLSID_TakroVisu,
              TKIND_COCLASS,
              "TakroVisu",
              1,
              0,
              {{&visu2, IMPLTYPEFLAG_FDEFAULT}, {&events, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}}};
};

// Made once and kept for the process: the type information refers to it.
const VisuTypes& TheVisuTypes() {
  // Allocated and never deleted, so no destructor runs at process exit while type information may
  // still refer to it. If the allocation throws, the static stays uninitialised and the next call
  // tries again.
  static const VisuTypes& types = *new VisuTypes;
  return types;
}

}  // namespace

HRESULT CTakroVisu::GetClassInfo(ITypeInfo** info) {
  if (info == nullptr) return E_POINTER;
  *info = nullptr;
  // An allocation failure is turned into a result code, since a C++ exception must not leave a COM
  // method.
  try {
    return tk::control::CreateTypeInfo(TheVisuTypes().takroVisu, info);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CTakroVisu::GetGUID(DWORD kind, GUID* guid) {
  if (guid == nullptr) return E_POINTER;
  // The default event interface is the one kind of GUID this method can name.
  if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
  *guid = DIID__ITakroVisuEvents;
  return S_OK;
}

HRESULT CTakroVisu::get_SelectionColor(OLE_COLOR* c) {
  if (c == nullptr) {
    // Besides the error code, the caller's thread gets an error object with source and text. If
    // that object cannot be made, E_POINTER is returned all the same.
    ComPtr<ICreateErrorInfo> create;
    if (SUCCEEDED(CreateErrorInfo(&create))) {
      create->SetSource(tk::com::Bstr::FromUtf8("TakroVisu").Get());
      create->SetGUID(ITakroVisu::iid);
      create->SetDescription(tk::com::Bstr::FromUtf8("Null pointer assignment!").Get());
      ComPtr<IErrorInfo> info;
      create->QueryInterface(IErrorInfo::iid, info.PutVoid());
      if (info) SetErrorInfo(0, info.Get());
    }
    return E_POINTER;
  }
  *c = m_selectionColor;
  return S_OK;
}

HRESULT CTakroVisu::put_SelectionColor(OLE_COLOR c) {
  if (RequestEdit(dispidVisuSelectionColor) == S_FALSE) return S_FALSE;
  // An equal colour ends here with S_OK: the control is not marked as modified, and neither a
  // repaint nor OnChanged follows. PutStockColor, in contrast, announces equal values too.
  if (c != m_selectionColor) {
    m_selectionColor = c;
    SetModified();
    Refresh(2);
    Changed(dispidVisuSelectionColor);
    Refresh(0);
  }
  return S_OK;
}

// ---- connection points and the data object ------------------------------------------------

HRESULT CTakroVisu::EnumConnectionPoints(IEnumConnectionPoints** out) {
  // Two connection points are offered, the control's events and the property notifications.
  // FindConnectionPoint must search the same list.
  return tk::com::EnumConnectionPointsOf({&EventsPoint(), &m_notify}, out);
}

HRESULT CTakroVisu::FindConnectionPoint(REFIID riid, IConnectionPoint** out) {
  return tk::com::FindConnectionPointIn({&EventsPoint(), &m_notify}, riid, out);
}

namespace {

const FORMATETC kVisuPicture{static_cast<CLIPFORMAT>(CF_ENHMETAFILE), nullptr, DVASPECT_CONTENT, -1, TYMED_ENHMF};

// Reports the first mismatch, in the order format, aspect, medium. The medium is a bit mask, so a
// caller offering TYMED_ENHMF | TYMED_GDI passes because one of its bits fits.
HRESULT CheckPictureFormat(const FORMATETC* format) {
  if (format == nullptr) return E_INVALIDARG;
  if (format->cfFormat != kVisuPicture.cfFormat) return DV_E_FORMATETC;
  if (format->dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  return (format->tymed & TYMED_ENHMF) ? S_OK : DV_E_TYMED;
}

}  // namespace

// Draws the control into a metafile and hands the picture to the caller. The medium is cleared
// before the format is checked, so a refused request leaves it empty; its null pUnkForRelease
// means the caller owns the picture and frees it with ReleaseStgMedium.
HRESULT CTakroVisu::GetData(FORMATETC* format, STGMEDIUM* medium) {
  if (medium == nullptr) return E_POINTER;
  *medium = STGMEDIUM{};
  if (const HRESULT checked = CheckPictureFormat(format); checked != S_OK) return checked;
  try {
    // The control's extent in HIMETRIC, drawn at screen resolution.
    const CSize size(m_extent.cx * 96 / 2540, m_extent.cy * 96 / 2540);
    CMetaFileDC metafile;
    // OnDraw changes the mapping mode, origins and text settings of the context; the saved state
    // takes them back before the recording is closed.
    const int saved = metafile.SaveDC();
    const CRect bounds(0, 0, size.cx, size.cy);
    OnDraw(metafile, bounds);
    metafile.RestoreDC(saved);
    const HENHMETAFILE picture = tk::control::MakeEnhMetaFile(metafile.Close());
    if (picture == nullptr) return E_OUTOFMEMORY;
    medium->tymed = TYMED_ENHMF;
    medium->hEnhMetaFile = picture;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT CTakroVisu::QueryGetData(FORMATETC* format) { return CheckPictureFormat(format); }

HRESULT CTakroVisu::EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // Only formats to be read can be listed, as the control offers its picture but takes no data
  // through this enumerator.
  if (direction != DATADIR_GET) return E_NOTIMPL;
  try {
    return tk::control::CreateFormatEnumerator({kVisuPicture}, out);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CTakroVisu::DAdvise(FORMATETC* format, DWORD advf, IAdviseSink* sink, DWORD* connection) {
  // Adding a connection may need memory, so a failed allocation is caught here and becomes a
  // result code.
  try {
    return m_dataAdvise.Advise(format, advf, sink, connection);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CTakroVisu::DUnadvise(DWORD connection) { return m_dataAdvise.Unadvise(connection); }

// ---- quick activation -------------------------------------------------------------

HRESULT CTakroVisu::QuickActivate(QACONTAINER* container, QACONTROL* control) {
  if (container == nullptr || control == nullptr) return E_POINTER;
  // The sizes are checked before other fields are used, so a caller with a shorter structure is
  // refused. A longer one is accepted.
  if (container->cbSize < sizeof(QACONTAINER) || control->cbSize < sizeof(QACONTROL)) return E_INVALIDARG;
  // Zero stands for no connection, so the container can tell from each cookie whether its sink was
  // connected.
  control->dwEventCookie = control->dwPropNotifyCookie = 0;
  const HRESULT sited = SetClientSite(container->pClientSite);
  if (FAILED(sited)) return sited;
  if (container->pPropertyNotifySink != nullptr) {
    const HRESULT hr = m_notify.Advise(container->pPropertyNotifySink, &control->dwPropNotifyCookie);
    if (FAILED(hr)) return hr;
  }
  if (container->pUnkEventSink != nullptr) {
    const HRESULT hr = EventsPoint().Advise(container->pUnkEventSink, &control->dwEventCookie);
    if (FAILED(hr)) {
      // Either both sinks end up connected or neither: when the event sink is refused, the
      // property sink connected just before is taken off again and its cookie returns to 0.
      if (control->dwPropNotifyCookie) m_notify.Unadvise(control->dwPropNotifyCookie);
      control->dwPropNotifyCookie = 0;
      return hr;
    }
  }
  control->dwMiscStatus = kVisuMiscStatus;
  control->dwViewStatus = 0;
  control->dwPointerActivationPolicy = 0;
  return S_OK;
}

HRESULT CTakroVisu::SetContentExtent(SIZE* extent) {
  if (extent == nullptr) return E_POINTER;
  // Neither side may be zero or negative, so a refused size leaves the old extent in place.
  if (extent->cx <= 0 || extent->cy <= 0) return E_INVALIDARG;
  m_extent = *extent;
  SetModified();
  return S_OK;
}

HRESULT CTakroVisu::GetContentExtent(SIZE* extent) { return GetValue(extent, m_extent); }

HRESULT CTakroVisu::EnumDAdvise(IEnumSTATDATA** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  return m_dataAdvise.EnumAdvise(out);
}

HRESULT CTakroVisu::put_StepColor(OLE_COLOR c) {
  // The step and activation colours are not written by SaveState, so setting them here repaints
  // without marking the control as modified.
  m_stepColor = c;
  Refresh(2);
  return S_OK;
}

HRESULT CTakroVisu::put_ActivationColor(OLE_COLOR c) {
  m_activationColor = c;
  Refresh(2);
  return S_OK;
}

// The field is passed by reference, so each setter names the member it stores to and shares the
// repaint.
HRESULT CTakroVisu::PutAndRefresh(LONG& field, LONG value) {
  field = value;
  Refresh(2);
  return S_OK;
}

// A level of 0 is stored as 1; other values are taken as given.
HRESULT CTakroVisu::put_DetailLevel(LONG level) { return PutAndRefresh(m_detailLevel, level == 0 ? 1 : level); }
HRESULT CTakroVisu::put_DrawOptions(LONG options) { return PutAndRefresh(m_drawOptions, options); }

// ---- the displayed block -------------------------------------------------------

void CTakroVisu::StopMonitoringAndDisconnect() {
  // Must run while m_block is still the old block, since both the monitoring and the connection
  // are reached through it. Without a block there is nothing to end.
  if (!m_block) return;
  LONG mode = TqStopMonitoring;
  if (SUCCEEDED(m_block->get_MonitorMode(&mode)) && mode == TqCyclic) {
    m_block->Monitor(TqStopMonitoring);
    m_tools.monitoring = false;
  }
  // A cookie of 0 means not connected. It is cleared even when the connection point can no longer
  // be found, so a second call does nothing.
  if (m_cookie != 0) {
    if (ComPtr<IConnectionPoint> point = BlockEvents()) point->Unadvise(m_cookie);
    m_cookie = 0;
  }
}

// Gives null when there is no block or the block offers no such events; Connect and
// StopMonitoringAndDisconnect both test for that.
ComPtr<IConnectionPoint> CTakroVisu::BlockEvents() const {
  ComPtr<IConnectionPointContainer> container;
  if (!m_block || FAILED(m_block->QueryInterface(IConnectionPointContainer::iid, container.PutVoid())))
    return nullptr;
  ComPtr<IConnectionPoint> point;
  if (!container || FAILED(container->FindConnectionPoint(ITqBlock_Events::iid, &point))) return nullptr;
  return point;
}

void CTakroVisu::Connect() {
  // Without a sink the block is still shown, just without its events. The cookie received here is
  // what later decides whether there is a connection to end.
  if (!m_sink) return;
  if (ComPtr<IConnectionPoint> point = BlockEvents()) point->Advise(m_sink->GetUnknown(), &m_cookie);
}

HRESULT CTakroVisu::get_DisplayedBlock(ITqBlock** block) {
  if (block == nullptr) return E_POINTER;
  *block = nullptr;
  // QueryInterface adds a reference that the caller must release. With no block the answer is a
  // null pointer and S_OK.
  if (m_block) return m_block->QueryInterface(ITqBlock::iid, reinterpret_cast<void**>(block));
  return S_OK;
}

HRESULT CTakroVisu::putref_DisplayedBlock(ITqBlock* block) {
  // The old block is left before m_block changes. Null is accepted and leaves the control empty,
  // as Connect and Refresh(1) both cope with it.
  StopMonitoringAndDisconnect();
  m_block = block;
  Connect();
  // Comes before Refresh(1), because that sets the focus to the first element of the new chart;
  // forgetting it afterwards would undo this.
  m_interactor.Behavior().ForgetFocusAndAnchor();
  Refresh(1);
  return S_OK;
}

// Creates a block and lets the caller's function fill it. When open fails, the new block stays in
// place, is drawn and connected as usual, and the failure is returned.
HRESULT CTakroVisu::OpenNew(const std::function<HRESULT(ITqBlock*)>& open) {
  StopMonitoringAndDisconnect();
  ComPtr<ITqBlock> block;
  const HRESULT created = CoCreateInstance(CLSID_TqBlock, nullptr, kQorClassContext, ITqBlock::iid, block.PutVoid());
  m_block = SUCCEEDED(created) ? block : nullptr;
  if (FAILED(created)) return created;
  m_interactor.Behavior().ForgetFocusAndAnchor();
  const HRESULT opened = open(m_block.Get());
  Refresh(1);
  // Connected last, so events the block raises while it is being opened do not reach the control.
  Connect();
  return opened;
}

HRESULT CTakroVisu::DisplayObject(LONG ObjType, LONG ObjID, LONG UnitType, LONG UnitID, LONG EnvType, LONG EnvID) {
  return OpenNew(
      [&](ITqBlock* b) { return b->OpenFromOvrin(ObjType, ObjID, UnitType, UnitID, EnvType, EnvID); });
}

HRESULT CTakroVisu::DisplayObjectByPath(LONG ObjType, LONG ObjID, LONG UnitType, LONG UnitID, BSTR path) {
  return OpenNew([&](ITqBlock* b) { return b->OpenFromOvrinPath(ObjType, ObjID, UnitType, UnitID, path); });
}

// ---- monitoring and block events -----------------------------------------------

HRESULT CTakroVisu::Monitor(LONG mode) {
  if (!m_block) return S_OK;
  LONG current = TqStopMonitoring;
  m_block->get_MonitorMode(&current);
  HRESULT hr = S_OK;
  // The block is called only when the request changes something: a stop goes out if cyclic
  // monitoring is running, a start if it is not. The tools show monitoring only after a start has
  // succeeded.
  if (mode != TqCyclic) {
    if (current == TqCyclic) hr = m_block->Monitor(mode);
    m_tools.monitoring = false;
  } else if (current != TqCyclic) {
    hr = m_block->Monitor(TqCyclic);
    if (SUCCEEDED(hr)) m_tools.monitoring = true;
  }
  Refresh(0);
  return hr;
}

HRESULT CTakroVisu::OnlineStateChanged() {
  if (!m_block) return S_OK;
  LONG mode = TqStopMonitoring;
  // The mode is read back from the block instead of being tracked here, so a start or stop made
  // elsewhere is picked up as well.
  m_block->get_MonitorMode(&mode);
  m_tools.monitoring = mode == TqCyclic;
  Refresh(0);
  return S_OK;
}

HRESULT CTakroVisu::TypedEvent(LONG type, LONG data1, LONG data2) {
  if (!m_block) return S_OK;
  // Steps reported by the block move the focus only in follow mode. Errors are queued and passed
  // on as an event in either case.
  if (type == TEGotoStepID && m_follow) {
    GoToNode(&ITqBlock::GetStepByID, data1);
  } else if (type == TEErrorEvent) {
    // The queue is flat, number and data side by side, so entries are added and removed in twos.
    // kMaxQueuedErrors counts single values, and when it is exceeded the oldest pair goes first.
    m_errors.push_back(data1);
    m_errors.push_back(data2);
    while (m_errors.size() > kMaxQueuedErrors) m_errors.erase(m_errors.begin(), m_errors.begin() + 2);
    FireEvent(kDispidTakroVisuErrorEvent, {tk::com::Variant(static_cast<int>(data1)),
                                           tk::com::Variant(static_cast<int>(data2))});
  }
  return S_OK;
}

HRESULT CTakroVisu::GetLastError(LONG* errNum, LONG* errData) {
  if (errNum == nullptr || errData == nullptr) return E_POINTER;
  *errNum = *errData = 0;
  // Hands out the oldest queued pair and removes it, so repeated calls empty the queue in order of
  // arrival. After errors (5, 1) and (7, 2) the first call gives 5 and 1, the second 7 and 2, the
  // third zeros with S_OK.
  if (m_errors.size() >= 2) {
    *errNum = m_errors[0];
    *errData = m_errors[1];
    m_errors.erase(m_errors.begin(), m_errors.begin() + 2);
  }
  return S_OK;
}

HRESULT CTakroVisu::put_FollowMode(VARIANT_BOOL follow) {
  // Only VARIANT_TRUE, which is -1, switches following on; a plain 1 switches it off. Without a
  // block the setting stays as it was.
  if (m_block) m_follow = follow == VARIANT_TRUE;
  return S_OK;
}

// ---- forwarded members ---------------------------------------------------------

HRESULT CTakroVisu::CheckWriteAccess() const {
  // Without an access-rights server the host enforces no rights. Asking
  // one for the block's rights is not built: a host that has one gets no
  // write to its controller through this control.
  ComPtr<IUnknown> rights;
  if (FAILED(CoCreateInstance(CLSID_HostAccessRights, nullptr, 7, tk::com::IidOf<IUnknown>(), rights.PutVoid()))) return S_OK;
  return E_ACCESSDENIED;
}

// Common path of the members handed to the block. Without a block the answer is S_OK and call is
// not run; with writes set, the access check comes first and its failure keeps the call from the
// block.
template <class Call>
HRESULT CTakroVisu::Forward(bool writes, Call&& call) {
  if (!m_block) return S_OK;
  if (writes) {
    const HRESULT access = CheckWriteAccess();
    if (FAILED(access)) return access;
  }
  return call(*m_block.Get());
}

HRESULT CTakroVisu::get_TqMode(LONG* mode) {
  if (mode == nullptr) return E_POINTER;
  return Forward(false, [&](ITqBlock& b) { return b.get_TqMode(mode); });
}
HRESULT CTakroVisu::put_TqMode(LONG mode) {
  return Forward(true, [&](ITqBlock& b) { return b.put_TqMode(mode); });
}
HRESULT CTakroVisu::get_SyncMode(VARIANT_BOOL* mode) {
  if (mode == nullptr) return E_POINTER;
  return Forward(false, [&](ITqBlock& b) { return b.get_SyncMode(mode); });
}
HRESULT CTakroVisu::put_SyncMode(VARIANT_BOOL mode) {
  return Forward(true, [&](ITqBlock& b) { return b.put_SyncMode(mode); });
}
HRESULT CTakroVisu::put_MonitorDelay(LONG delay) {
  // Passed as no write, so the access check is skipped. The mode setters, Activate and the Tq
  // commands pass true and go through it.
  return Forward(false, [&](ITqBlock& b) { return b.put_MonitorDelay(delay); });
}
HRESULT CTakroVisu::ClearActivationList() {
  return Forward(false, [](ITqBlock& b) { return b.ClearActivationList(); });
}
HRESULT CTakroVisu::OnIdle() {
  return Forward(false, [](ITqBlock& b) { return b.OnIdle(); });
}
HRESULT CTakroVisu::RefreshSyncPoints() {
  return Forward(false, [](ITqBlock& b) { return b.RefreshSyncPoints(); });
}
HRESULT CTakroVisu::Activate() {
  return Forward(true, [](ITqBlock& b) { return b.Activate(); });
}
HRESULT CTakroVisu::Tq_Init_SQ() {
  return Forward(true, [](ITqBlock& b) { return b.Tq_Init_SQ(); });
}
HRESULT CTakroVisu::Tq_Off_SQ() {
  return Forward(true, [](ITqBlock& b) { return b.Tq_Off_SQ(); });
}
HRESULT CTakroVisu::Tq_T_Push() {
  return Forward(true, [](ITqBlock& b) { return b.Tq_T_Push(); });
}
HRESULT CTakroVisu::Tq_Ack_EF() {
  return Forward(true, [](ITqBlock& b) { return b.Tq_Ack_EF(); });
}
HRESULT CTakroVisu::IsSyncDone(VARIANT_BOOL* done, LONG* count, LONG* stepId) {
  return Forward(false, [&](ITqBlock& b) { return b.IsSyncDone(done, count, stepId); });
}

// Runs one block method for each selected step of the chart. The local pointer holds a reference
// of its own, so the block lives until the loop is over.
HRESULT CTakroVisu::ForSelectedSteps(HRESULT (ITqBlock::*call)(LONG)) {
  ComPtr<ITqBlock> block;
  get_DisplayedBlock(&block);
  if (!block || !m_chart) return S_OK;
  // Adding to the activation list writes nothing to the controller yet.
  if (call != &ITqBlock::AddToActivationList) {
    const HRESULT access = CheckWriteAccess();
    if (FAILED(access)) return access;
  }
  HRESULT result = S_OK;
  for (const auto& f : m_chart->Figures()) {
    // Transitions and other elements may be selected as well; they are passed over.
    if (!f->selected || f->ElementType() != tqStep) continue;
    LONG id = 0;
    f->Node()->GetNodeID(&id);
    const HRESULT hr = (block.Get()->*call)(id);
    // One failure does not stop the rest. If the second of three steps fails, the third is still
    // called and the second's code is returned; with several failures the first is kept.
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  return result;
}

HRESULT CTakroVisu::AddToActivationList() { return ForSelectedSteps(&ITqBlock::AddToActivationList); }
HRESULT CTakroVisu::Tq_S_On() { return ForSelectedSteps(&ITqBlock::Tq_S_On); }
HRESULT CTakroVisu::Tq_S_Off() { return ForSelectedSteps(&ITqBlock::Tq_S_Off); }
HRESULT CTakroVisu::Tq_S_OnOff_Toggle() { return ForSelectedSteps(&ITqBlock::Tq_S_OnOff_Toggle); }

// ---- navigation and focus ------------------------------------------------------

void CTakroVisu::FocusOn(ITqNodeNavigator* node) {
  // Null means no target, and the focus then stays where it is. This lets Go and FocusOnNode pass
  // on their result untested.
  if (node) m_interactor.Behavior().FocusAndSelect(node, true, false, true);
}

template <class Node>
void CTakroVisu::FocusOnNode(HRESULT hr, Node* node) {
  if (FAILED(hr) || !node) return;
  ComPtr<ITqNodeNavigator> navigator;
  node->QueryInterface(ITqNodeNavigator::iid, navigator.PutVoid());
  FocusOn(navigator.Get());
}

HRESULT CTakroVisu::Go(UINT key, LONG mode) {
  if (!m_block) return S_OK;
  // The object returned by Navigate lives until the end of the statement, so its raw pointer is
  // valid during FocusOn.
  FocusOn(m_navigation.Navigate(key, mode, m_interactor.Behavior().FocusElement()).Get());
  return S_OK;
}

// Node is deduced from the lookup method, so steps and transitions share this code. A key that
// finds nothing leaves the focus alone and still gives S_OK.
template <class Node>
HRESULT CTakroVisu::GoToNode(HRESULT (ITqBlock::*find)(LONG, Node**), LONG key) {
  if (!m_block) return S_OK;
  ComPtr<Node> node;
  const HRESULT found = (m_block.Get()->*find)(key, &node);
  FocusOnNode(found, node.Get());
  return S_OK;
}

HRESULT CTakroVisu::GotoStepByNumber(LONG number) { return GoToNode(&ITqBlock::GetStepByNum, number); }
HRESULT CTakroVisu::GotoStepByID(LONG id) { return GoToNode(&ITqBlock::GetStepByID, id); }
HRESULT CTakroVisu::GotoTransitionByNumber(LONG number) {
  return GoToNode(&ITqBlock::GetTransitionByNum, number);
}
HRESULT CTakroVisu::GotoTransitionByID(LONG id) { return GoToNode(&ITqBlock::GetTransitionByID, id); }

HRESULT CTakroVisu::GetFocusObjectInfo(LONG* type, LONG* number, LONG* id, BSTR* name, BSTR* extension) {
  if (type == nullptr || number == nullptr || id == nullptr || name == nullptr || extension == nullptr)
    return E_POINTER;
  *type = *number = *id = 0;
  ITqNodeNavigator* focus = m_interactor.Behavior().FocusElement();
  // Without a block or a focused element the three numbers stay 0 and the result is S_OK.
  if (!m_block || !focus) return S_OK;
  LONG kind = tqUnknown;
  focus->GetElementType(&kind);
  // The type is written after the other values, so it stays 0 when the element does not provide
  // the expected interface. The extension is filled for steps only.
  if (kind == tqStep) {
    ComPtr<ITqStep> step;
    if (FAILED(focus->QueryInterface(ITqStep::iid, step.PutVoid()))) return S_OK;
    step->get_StepName(name);
    step->get_StepNumber(number);
    step->get_LongName(extension);
    focus->GetNodeID(id);
    *type = tqStep;
  } else if (kind == tqTransition) {
    ComPtr<ITqTransition> transition;
    if (FAILED(focus->QueryInterface(ITqTransition::iid, transition.PutVoid()))) return S_OK;
    transition->get_TransitionName(name);
    transition->get_TransitionNumber(number);
    focus->GetNodeID(id);
    *type = tqTransition;
  }
  return S_OK;
}

// ---- zoom and scrolling --------------------------------------------------------

CSize CTakroVisu::ClientSize() const {
  const CRect& pos = Position();
  return CSize(pos.Width(), pos.Height());
}

HRESULT CTakroVisu::ChangeZoom(LONG zoom) {
  if (!m_block) return S_OK;
  switch (zoom) {
    case TqZoomToFit: {
      // The standard zoom is set first so that PixelsPerUnit measures the chart at that zoom. The
      // smaller ratio then lets both sides fit: 800 by 300 pixels in a 400 by 300 window gives
      // half the standard zoom, from the width.
      m_zoom = kStandardZoom;
      m_scroll = CPoint(0, 0);
      const CSize extent = m_chart ? m_chart->Extent() : CSize(0, 0);
      const int w = static_cast<int>(extent.cx * PixelsPerUnit()), h = static_cast<int>(extent.cy * PixelsPerUnit());
      const CSize client = ClientSize();
      if (w > 0 && h > 0) m_zoom = std::min(client.cx * kStandardZoom / w, client.cy * kStandardZoom / h);
      break;
    }
    case TqZoomStandard:
      m_zoom = kStandardZoom;
      break;
    case TqZoomIn:
      // Zooming in and out are not exact opposites: from 100, one step in gives 120, and one step
      // out then gives 96.
      m_zoom = m_zoom * 120 / 100;
      break;
    case TqZoomOut:
      m_zoom = m_zoom * 80 / 100;
      break;
    default:
      break;
  }
  // Holds for the fitted zoom too, so a very large chart may still exceed the window. Refresh(1)
  // must follow, because the scroll range depends on the zoom; it also returns to the origin.
  m_zoom = std::clamp(m_zoom, kMinZoom, kMaxZoom);
  Refresh(1);
  return S_OK;
}

void CTakroVisu::ScrollTo(CPoint offset) {
  const CSize client = ClientSize();
  // Callers may pass an offset beyond either end. With a range of 1000 and a window of 300 the
  // offset stays within 0 to 700; a chart smaller than the window is held at 0.
  offset.x = std::clamp<LONG>(offset.x, 0, std::max<LONG>(0, m_range.cx - client.cx));
  offset.y = std::clamp<LONG>(offset.y, 0, std::max<LONG>(0, m_range.cy - client.cy));
  const bool moved = offset != m_scroll;
  m_scroll = offset;
  // The bars are updated even when the offset is unchanged, because WM_SIZE comes here with the
  // old offset and a new window size.
  UpdateScrollBars();
  if (moved) Invalidate();
}

namespace {

// Positions of a bar's thumb are 16 bits in its messages: a longer range is
// shown in steps of this many pixels.
int VisuBarStep(LONG range) { return static_cast<int>(range / 0x8000 + 1); }

}  // namespace

void CTakroVisu::UpdateScrollBars() {
  const CSize client = ClientSize();
  const LONG ranges[2] = {m_range.cx, m_range.cy}, pages[2] = {client.cx, client.cy},
             offsets[2] = {m_scroll.x, m_scroll.y};
  // SB_HORZ is 0 and SB_VERT is 1, so the bar also serves as index into the arrays above.
  for (const int bar : {static_cast<int>(SB_HORZ), static_cast<int>(SB_VERT)}) {
    // A range of 100000 gives 100000 / 32768 + 1 = 4 pixels a step, and a largest position of
    // 99999 / 4 = 24999, which fits into 16 bits. Ranges below 32768 keep a step of 1.
    const int step = VisuBarStep(ranges[bar]);
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // The maximum of a scroll bar is inclusive, hence range - 1.
    info.nMax = std::max<LONG>(0, ranges[bar] - 1) / step;
    info.nPage = static_cast<UINT>(std::max<LONG>(0, pages[bar]) / step);
    info.nPos = offsets[bar] / step;
    SetScrollBar(bar, info);  // no window yet: the bars come with it
  }
}

void CTakroVisu::OnScrollBar(int bar, UINT code, int thumb) {
  const LONG range = bar == static_cast<int>(SB_HORZ) ? m_range.cx : m_range.cy;
  // A line is a hundredth of the range and a page a tenth, but at least one pixel, so that short
  // ranges still move.
  const LONG line = std::max<LONG>(1, range / 100), page = std::max<LONG>(1, range / 10);
  LONG at = bar == static_cast<int>(SB_HORZ) ? m_scroll.x : m_scroll.y;
  switch (code) {
    case SB_LINEUP:
      at -= line;
      break;
    case SB_LINEDOWN:
      at += line;
      break;
    case SB_PAGEUP:
      at -= page;
      break;
    case SB_PAGEDOWN:
      at += page;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      // Turns the thumb position back into pixels with the same step UpdateScrollBars divided by;
      // the two must agree. Position 500 at a step of 4 is offset 2000.
      at = static_cast<LONG>(thumb) * VisuBarStep(range);
      break;
    case SB_TOP:
      at = 0;
      break;
    case SB_BOTTOM:
      // This lies past the last valid offset; ScrollTo brings it back to the end.
      at = range;
      break;
    default:
      return;
  }
  ScrollTo(bar == static_cast<int>(SB_HORZ) ? CPoint(at, m_scroll.y) : CPoint(m_scroll.x, at));
}

void CTakroVisu::OnWheel(int delta) {
  // Three lines a notch, down the chart, or across it when it fits the height.
  constexpr int kNotch = 120, kLinesPerNotch = 3;
  // Fine wheels send less than a notch at a time, so the rest is kept. Deltas of 50 and 80 add up
  // to 130: one notch, with 10 left over. Division rounds toward zero, so turning backwards works
  // alike.
  m_wheelDelta += delta;
  const int notches = m_wheelDelta / kNotch;
  m_wheelDelta -= notches * kNotch;
  const int bar = m_range.cy > ClientSize().cy ? static_cast<int>(SB_VERT) : static_cast<int>(SB_HORZ);
  for (int i = 0; i < std::abs(notches) * kLinesPerNotch; ++i)
    OnScrollBar(bar, notches > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
}

HRESULT CTakroVisu::Scrolling(LONG mode) {
  const int pageX = std::max<int>(1, m_range.cx / 10), pageY = std::max<int>(1, m_range.cy / 10);
  switch (mode) {
    case TqVScrollTop:
      ScrollTo(CPoint(m_scroll.x, 0));
      break;
    case TqVScrollBottom:
      // The full range is more than the largest offset, and ScrollTo reduces it to the bottom
      // position.
      ScrollTo(CPoint(m_scroll.x, m_range.cy));
      break;
    case TqVScrollPageUp:
      ScrollTo(CPoint(m_scroll.x, m_scroll.y - pageY));
      break;
    case TqVScrollPageDown:
      ScrollTo(CPoint(m_scroll.x, m_scroll.y + pageY));
      break;
    case TqVScrollPageLeft:
      ScrollTo(CPoint(m_scroll.x - pageX, m_scroll.y));
      break;
    case TqVScrollPageRight:
      ScrollTo(CPoint(m_scroll.x + pageX, m_scroll.y));
      break;
    default:
      break;
  }
  return S_OK;
}

// Takes a rectangle in the chart's logical units and moves as little as needed to show it. With
// offset 0 and a window 300 wide, a right edge at pixel 450 gives an offset of 150.
void CTakroVisu::ScrollIntoView(const CRect& rect) {
  const double k = PixelsPerUnit();
  const CRect r(static_cast<int>(rect.left * k), static_cast<int>(rect.top * k), static_cast<int>(rect.right * k),
                static_cast<int>(rect.bottom * k));
  const CSize client = ClientSize();
  if (client.cx <= 0 || client.cy <= 0) return;  // no window area yet: nothing to scroll
  CPoint to = m_scroll;
  // The right and bottom edges are tested first, so a figure that overhangs on both sides is
  // aligned with its far edge.
  if (r.right > m_scroll.x + client.cx)
    to.x = r.right - client.cx;
  else if (r.left < m_scroll.x)
    to.x = r.left;
  if (r.bottom > m_scroll.y + client.cy)
    to.y = r.bottom - client.cy;
  else if (r.top < m_scroll.y)
    to.y = r.top;
  ScrollTo(to);
}

CPoint CTakroVisu::ToLogical(CPoint device) const {
  // The inverse of the drawing: the scroll offset is added in pixels before dividing by the scale.
  // It must stay in step with PrepareMapping, or clicks would miss the figures.
  const double k = PixelsPerUnit();
  return CPoint(static_cast<int>((device.x + m_scroll.x) / k), static_cast<int>((device.y + m_scroll.y) / k));
}

// The high bit means the key is held; the low bit is the toggle state and is masked out.
bool CTakroVisu::IsKeyDown(UINT vk) const { return (GetKeyState(static_cast<int>(vk)) & 0x8000) != 0; }

HRESULT CTakroVisu::ActivateUI() {
  const HRESULT hr = TakeFocus();
  if (SUCCEEDED(hr)) m_uiActive = true;
  return hr;
}

// ---- drawing and messages ------------------------------------------------------

void CTakroVisu::PrepareMapping(CDC& dc, const CRect* drawing) const {
  // The extents set below take effect only in a mode with free scaling. Both are positive, so y
  // grows downwards as on the screen.
  dc.SetMapMode(MM_ANISOTROPIC);
  dc.SetWindowExt(25400, 25400);
  // At 96 dpi and a zoom of 100, 25400 units span 9600 pixels, so 254 units make 96 pixels, or one
  // inch.
  dc.SetViewportExt(dc.GetDeviceCaps(LOGPIXELSX) * m_zoom, dc.GetDeviceCaps(LOGPIXELSY) * m_zoom);
  dc.SetWindowOrg(0, 0);
  const CPoint origin = drawing ? CPoint(drawing->left, drawing->top) : CPoint(0, 0);
  // The viewport origin is in pixels, which is why the scroll offset is subtracted here unscaled.
  dc.SetViewportOrg(origin.x - m_scroll.x, origin.y - m_scroll.y);
}

void CTakroVisu::OnDraw(CDC& dc, const CRect& bounds) {
  // A picture can be asked for through GetData before a window, and so WM_CREATE, has built the
  // tools.
  if (!m_tools.IsBuilt()) m_tools.Reset();
  // Filled before PrepareMapping, while bounds still are in the units of the context as it was
  // handed in.
  dc.FillSolidRect(&bounds, m_tools.Color(m_uiActive ? 4 : 3));
  if (AmbientUserMode() && m_chart) {
    PrepareMapping(dc, &bounds);
    // Only what meets the control's rectangle, and of a paint clipped to
    // its damage what meets that, is drawn.
    CRect area = bounds;
    // Needs the mapping set above. The clip box is reported in logical units as well, so the two
    // rectangles can be intersected.
    dc.DPtoLP(&area);
    area.NormalizeRect();
    CRgn region;
    CRect clip;
    if (dc.GetClipRgn(&region) && dc.GetClipBox(&clip) != ERROR) {
      clip.NormalizeRect();
      area.IntersectRect(&area, &clip);
    }
    m_chart->Draw(dc, m_tools, CRect(0, 0, 0, 0), &area);
    return;
  }
  // Outside user mode, or without a chart, a centred text stands in for the chart.
  dc.SetTextAlign(TA_CENTER | TA_BASELINE);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(m_tools.Color(0));
  const CPoint centre = bounds.CenterPoint();
  dc.TextOut(centre.x, centre.y, "Z9 Takro Visualisation");
}

bool CTakroVisu::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // Returning true means the message is answered with result; false leaves it to further
  // processing, which is why the focus, create and size cases do their work and still return
  // false.
  result = 0;
  switch (message) {
    case WM_SETFOCUS:
      m_uiActive = true;
      Refresh(2);
      return false;
    case WM_KILLFOCUS:
      m_uiActive = false;
      Refresh(3);
      return false;
    case WM_CREATE:
      m_tools.Reset();
      return false;
    case WM_GETDLGCODE:
      result = kVisuDialogCodes;
      return true;
    case WM_ERASEBKGND:
      // Claims the background as erased without painting, since OnDraw fills the whole rectangle
      // itself; a separate erase would flicker.
      result = 1;
      return true;
    case WM_SIZE:
      ScrollTo(m_scroll);  // the offset stays within the range, the bars follow the size
      return false;
    case WM_HSCROLL:
    case WM_VSCROLL:
      OnScrollBar(message == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wParam), HIWORD(wParam));
      return true;
    case WM_MOUSEWHEEL:
      // The high word holds a signed number, so the cast to short is needed: 0xFF88 is -120, not
      // 65416.
      OnWheel(static_cast<short>(HIWORD(wParam)));
      return true;
    default:
      break;
  }
  // The interactor comes before the keys below, so a key it handles neither scrolls nor zooms.
  if (m_interactor.ProcessMessage(message, wParam, lParam)) return true;
  if (message != WM_KEYDOWN) return false;
  const bool ctrl = IsKeyDown(VK_CONTROL);
  const int lineX = std::max<int>(1, m_range.cx / 100), lineY = std::max<int>(1, m_range.cy / 100);
  switch (wParam) {
    case VK_PRIOR:
      Scrolling(TqVScrollPageUp);
      return true;
    case VK_NEXT:
      Scrolling(TqVScrollPageDown);
      return true;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      // Arrows scroll only with Ctrl held. Without it they are still reported as handled, so they
      // go no further.
      if (ctrl) {
        const int dx = wParam == VK_LEFT ? -lineX : wParam == VK_RIGHT ? lineX : 0;
        const int dy = wParam == VK_UP ? -lineY : wParam == VK_DOWN ? lineY : 0;
        ScrollTo(CPoint(m_scroll.x + dx, m_scroll.y + dy));
      }
      return true;
    case VK_ADD:
      ChangeZoom(TqZoomIn);
      return true;
    case VK_SUBTRACT:
      ChangeZoom(TqZoomOut);
      return true;
    default:
      return false;
  }
}

// ---- saved state ---------------------------------------------------------------

HRESULT CTakroVisu::SaveState(std::vector<BYTE>& bytes) {
  // Replaces whatever the vector held. A number entry such as _cx = 5080 is written as 03, the
  // three characters of the name, 01, then D8 13 00 00.
  bytes.assign(std::begin(kVisuStateMagic), std::end(kVisuStateMagic));
  bytes.push_back(kVisuStateVersion);
  const auto name = [&](const char* n, BYTE kind) {
    // The length takes one byte, so a name may have at most 255 characters.
    bytes.push_back(static_cast<BYTE>(std::strlen(n)));
    bytes.insert(bytes.end(), n, n + std::strlen(n));
    bytes.push_back(kind);
  };
  const auto number = [&](const char* n, DWORD v) {
    name(n, kVisuEntryNumber);
    VisuPutU32(bytes, v);
  };
  number("_cx", static_cast<DWORD>(m_extent.cx));
  number("_cy", static_cast<DWORD>(m_extent.cy));
  number("BackColor", m_backColor);
  const std::string font = FontText(m_font.Get());
  name("Font", kVisuEntryText);
  // A text entry carries its length in the place where a number entry has its value, followed by
  // the characters without a terminator.
  VisuPutU32(bytes, static_cast<DWORD>(font.size()));
  bytes.insert(bytes.end(), font.begin(), font.end());
  number("ForeColor", m_foreColor);
  number("SelectionColor", m_selectionColor);
  return S_OK;
}

HRESULT CTakroVisu::LoadState(const std::vector<BYTE>& bytes) {
  // Everything is read into locals and stored only at the end, so a state that fails anywhere
  // leaves the control as it was.
  CVisuStateReader in(bytes);
  const BYTE* p = nullptr;
  if (!in.Bytes(5, &p) || std::memcmp(p, kVisuStateMagic, 4) != 0 || p[4] != kVisuStateVersion) return E_FAIL;
  // The locals start from the present values, so a property without an entry keeps its setting.
  SIZE extent = m_extent;
  OLE_COLOR back = m_backColor, fore = m_foreColor, selection = m_selectionColor;
  std::string font = FontText(m_font.Get());
  while (!in.AtEnd()) {
    const BYTE* length = nullptr;
    const BYTE* text = nullptr;
    const BYTE* kind = nullptr;
    if (!in.Bytes(1, &length) || !in.Bytes(*length, &text) || !in.Bytes(1, &kind)) return E_FAIL;
    const std::string key(reinterpret_cast<const char*>(text), *length);
    DWORD value = 0;
    // Both kinds have four bytes here: the value itself for a number, the length for a text.
    if (!in.U32(&value)) return E_FAIL;
    if (*kind == kVisuEntryText) {
      const BYTE* chars = nullptr;
      if (value > kVisuMaxFontText || !in.Bytes(value, &chars)) return E_FAIL;
      // Entries with an unknown name are read and passed over, for text and numbers alike, so
      // extra properties do not spoil the load.
      if (key == "Font") font.assign(reinterpret_cast<const char*>(chars), value);
      continue;
    }
    // An unknown kind must fail, because the reader cannot tell where such an entry ends.
    if (*kind != kVisuEntryNumber) return E_FAIL;
    if (key == "_cx") extent.cx = static_cast<LONG>(value);
    if (key == "_cy") extent.cy = static_cast<LONG>(value);
    if (key == "BackColor") back = value;
    if (key == "ForeColor") fore = value;
    if (key == "SelectionColor") selection = value;
  }
  ComPtr<IFont> loaded;
  // An empty text means no font of its own: loaded stays null and the ambient font applies.
  if (!font.empty()) {
    // The text is a name, a blank and a size. Splitting at the last blank keeps blanks in the
    // name: "Courier New 10" gives "Courier New" and 10.
    const std::size_t blank = font.rfind(' ');
    if (blank == std::string::npos) return E_FAIL;
    const std::string size = font.substr(blank + 1);
    // One to four digits and nothing else, so std::stoi below can neither throw nor overflow.
    if (size.empty() || size.size() > 4 || size.find_first_not_of("0123456789") != std::string::npos)
      return E_FAIL;
    ComPtr<IFontDisp> made;
    if (FAILED(NewFont(font.substr(0, blank), std::stoi(size), &made))) return E_FAIL;
    const HRESULT asked = made->QueryInterface(IFont::iid, loaded.PutVoid());
    if (FAILED(asked) || !loaded) return E_FAIL;
  }
  // From here on nothing can fail before all values are stored, so they change together.
  m_extent = extent;
  m_backColor = back;
  m_foreColor = fore;
  m_selectionColor = selection;
  m_font = std::move(loaded);
  Refresh(2);
  return S_OK;
}

// 5080 HIMETRIC units are two inches, so a new control starts as a square of that size.
void CTakroVisu::InitState() { m_extent = SIZE{5080, 5080}; }

}  // namespace qor::visu
