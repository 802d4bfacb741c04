/*
 * Supports condition controls with the work that needs no knowledge of the concrete control class:
 * zoom, fonts, saved state, data transfer and scrolling. Apart from the font sink, these are free
 * functions that keep no control state and hand results back by value or through out parameters.
 * EncodeState and DecodeState are two halves of one byte layout and must change together. The
 * medium builders fill a STGMEDIUM only once they have succeeded, and the handle in it then
 * belongs to whoever receives the medium.
 */
#include "condition/common/cond_control_base.h"

#include <cstring>
#include <iterator>

#include "platform/base/codepage.h"
#include "platform/draw/gdi.h"

namespace pel {

using tk::com::Bstr;
using tk::com::ComPtr;
using tk::com::Variant;

HRESULT CFontNotifySink::OnChanged(DISPID) {
  // The link is null once Detach has run, so a late notification from a font that still holds the
  // sink does nothing.
  if (control_ != nullptr) control_->OnFontChanged();
  return S_OK;
}

DrawZoom ZoomOf(CSize bounds, CSize reference, bool referenceInHimetric, const CDC& dc) {
  if (referenceInHimetric) {
    // A DC that reports no resolution counts as 96 dpi. HIMETRIC has 2540 units to the inch, so an
    // extent of 5080 becomes 192 pixels at 96 dpi.
    const int dpiX = dc.GetDeviceCaps(LOGPIXELSX) > 0 ? dc.GetDeviceCaps(LOGPIXELSX) : 96;
    const int dpiY = dc.GetDeviceCaps(LOGPIXELSY) > 0 ? dc.GetDeviceCaps(LOGPIXELSY) : 96;
    reference = CSize(MulDiv(reference.cx, dpiX, 2540), MulDiv(reference.cy, dpiY, 2540));
  }
  DrawZoom zoom;
  // Tested after the conversion because a tiny extent can round to 0 pixels: 10 HIMETRIC at 96 dpi
  // does. The untouched 1:1 zoom keeps zeros out of the denominator.
  if (bounds.cx == 0 || bounds.cy == 0 || reference.cx == 0 || reference.cy == 0) return zoom;
  zoom.numerator = bounds;
  zoom.denominator = reference;
  zoom.zoomed = bounds != reference;
  return zoom;
}

namespace control_detail {

ComPtr<IFont> MakeFont(const FontDescription& d) {
  // Owns the string that lpstrName points to, so it has to outlive the create call.
  const Bstr face(d.face);
  FONTDESC description;
  description.lpstrName = face.Get();
  // CY counts ten-thousandths, so 8 points are stored as 80000.
  description.cySize.int64 = static_cast<LONGLONG>(d.size) * 10000;
  description.sWeight = FW_NORMAL;
  description.sCharset = static_cast<SHORT>(d.charset);
  ComPtr<IFont> font;
  if (FAILED(tk::control::OleCreateFontIndirect(description, IFont::iid, font.PutVoid()))) font.Reset();
  return font;
}

namespace {

ComPtr<IConnectionPoint> FontNotifyPoint(IFont* font) {
  ComPtr<IConnectionPointContainer> points;
  ComPtr<IConnectionPoint> point;
  if (font == nullptr || FAILED(ComPtr<IFont>(font).As(&points)) ||
      FAILED(points->FindConnectionPoint(IPropertyNotifySink::iid, &point)))
    return nullptr;
  return point;
}

}  // namespace

// Returns the cookie that UnadviseFont needs later, together with the same font. 0 stands for no
// connection, whether the font, its connection point or the sink was missing or Advise failed.
DWORD AdviseFont(IFont* font, IPropertyNotifySink* sink) {
  const ComPtr<IConnectionPoint> point = FontNotifyPoint(font);
  DWORD cookie = 0;
  if (!point || sink == nullptr || FAILED(point->Advise(sink, &cookie))) return 0;
  return cookie;
}

void UnadviseFont(IFont* font, DWORD cookie) {
  if (const ComPtr<IConnectionPoint> point = FontNotifyPoint(font)) point->Unadvise(cookie);
}

// Works on a clone, so the font the control exposes as its property keeps its own size and sends
// no change notification for the scaling.
ComPtr<IFont> DeviceFontOf(IFont* font, CDC* dc) {
  if (font == nullptr || dc == nullptr) return nullptr;
  ComPtr<IFont> clone;
  CY size{};
  if (FAILED(font->Clone(&clone)) || !clone || FAILED(font->get_Size(&size))) return nullptr;
  // The size taken as logical units of the DC, converted to device units.
  CSize height(0, static_cast<int>(tk::control::FontHeight(size.int64, 72, 2540)));
  // LPtoDP applies the DC's current mapping, so the result fits only the mapping mode and extents
  // set at the time of the call.
  dc->LPtoDP(&height);
  // The height can come out negative when the mapping flips the y axis, hence the absolute value.
  // A device height of 13 is stored as 130000.
  clone->put_Size(CY{static_cast<LONGLONG>(std::abs(height.cy)) * 10000});
  return clone;
}

// Entry i of map names entry i of values, so map must be at least as long as values. On failure
// bytes keeps the records written so far and must not be used.
HRESULT EncodeState(const std::vector<DISPID>& map, const std::vector<Variant>& values,
                    std::vector<BYTE>& bytes) {
  auto put32 = [&](uint32_t v) {
    // Lowest byte first, whatever the machine's order: the id -512 is written as 00 FE FF FF.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  for (std::size_t i = 0; i < values.size(); ++i) {
    put32(static_cast<uint32_t>(map[i]));
    const Variant& v = values[i];
    switch (v.Type()) {
      case VT_I4:
        bytes.push_back(1);
        put32(static_cast<uint32_t>(v.lVal));
        break;
      case VT_BOOL:
        bytes.push_back(2);
        bytes.push_back(static_cast<BYTE>(v.boolVal & 0xFF));
        bytes.push_back(static_cast<BYTE>((v.boolVal >> 8) & 0xFF));
        break;
      case VT_BSTR: {
        const std::string text = v.ToUtf8();
        bytes.push_back(3);
        put32(static_cast<uint32_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        break;
      }
      case VT_DISPATCH: {
        // A null object, one that is not a font and a font that cannot be read all end in E_FAIL,
        // which abandons the whole state rather than dropping one property.
        ComPtr<IFont> font;
        if (v.pdispVal != nullptr && FAILED(v.pdispVal->QueryInterface(IFont::iid, font.PutVoid())))
          font.Reset();
        tk::control::FontProperties f;
        if (!font || !tk::control::ReadFont(font.Get(), &f)) return E_FAIL;
        bytes.push_back(4);
        put32(static_cast<uint32_t>(f.name.size()));
        bytes.insert(bytes.end(), f.name.begin(), f.name.end());
        // The 64-bit size goes out as its low half, then its high half; DecodeState joins them in
        // that order.
        put32(static_cast<uint32_t>(static_cast<uint64_t>(f.size)));
        put32(static_cast<uint32_t>(static_cast<uint64_t>(f.size) >> 32));
        bytes.push_back(static_cast<BYTE>(f.weight & 0xFF));
        bytes.push_back(static_cast<BYTE>((f.weight >> 8) & 0xFF));
        bytes.push_back(static_cast<BYTE>(f.charset & 0xFF));
        bytes.push_back(static_cast<BYTE>((f.charset >> 8) & 0xFF));
        bytes.push_back(
            static_cast<BYTE>((f.italic ? 1 : 0) | (f.underline ? 2 : 0) | (f.strikethrough ? 4 : 0)));
        break;
      }
      default:
        // Any other type keeps its id but loses its value, and is read back as an empty Variant.
        bytes.push_back(0);
        break;
    }
  }
  return S_OK;
}

// Records are read until the bytes run out, so an empty state succeeds with no values. Values are
// appended as they are read: after E_FAIL the earlier ones are still in the list, and the caller
// has to ignore them. A repeated id is not refused and yields one entry per record.
HRESULT DecodeState(const std::vector<DISPID>& map, const std::vector<BYTE>& bytes,
                    std::vector<std::pair<DISPID, Variant>>& values) {
  std::size_t at = 0;
  auto get32 = [&](uint32_t& v) {
    // `at` never passes the end, so the unsigned subtraction cannot wrap. Comparing what is left,
    // instead of adding a length to `at`, also keeps a huge stored length from overflowing.
    if (bytes.size() - at < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
    at += 4;
    return true;
  };
  while (at < bytes.size()) {
    uint32_t id = 0;
    // A kind byte must follow the id, so a state that ends right after an id is refused.
    if (!get32(id) || at >= bytes.size()) return E_FAIL;
    // An id outside the control's persisted properties fails the whole load, since map is the list
    // of what may be set.
    if (std::find(map.begin(), map.end(), static_cast<DISPID>(id)) == map.end()) return E_FAIL;
    const BYTE kind = bytes[at++];
    Variant value;
    uint32_t n = 0;
    switch (kind) {
      case 0:
        break;
      case 1:
        if (!get32(n)) return E_FAIL;
        value = Variant(static_cast<int>(n));
        break;
      case 2:
        if (bytes.size() - at < 2) return E_FAIL;
        // Sign-extended through int16_t: VARIANT_TRUE, stored as FF FF, becomes -1 in an integer
        // Variant.
        value = Variant(static_cast<int>(static_cast<int16_t>(bytes[at] | (bytes[at + 1] << 8))));
        at += 2;
        break;
      case 3:
        if (!get32(n) || bytes.size() - at < n) return E_FAIL;
        value = Variant(std::string_view(reinterpret_cast<const char*>(bytes.data() + at), n));
        at += n;
        break;
      case 4: {
        if (!get32(n) || bytes.size() - at < n) return E_FAIL;
        const std::string face(reinterpret_cast<const char*>(bytes.data() + at), n);
        at += n;
        uint32_t low = 0, high = 0;
        // The 5 bytes are weight (2), character set (2) and flags (1), checked at once so that the
        // indexing below needs no further test.
        if (!get32(low) || !get32(high) || bytes.size() - at < 5) return E_FAIL;
        const Bstr name(face);
        FONTDESC description;
        description.lpstrName = name.Get();
        description.cySize.int64 = static_cast<LONGLONG>((static_cast<uint64_t>(high) << 32) | low);
        description.sWeight = static_cast<SHORT>(bytes[at] | (bytes[at + 1] << 8));
        description.sCharset = static_cast<SHORT>(bytes[at + 2] | (bytes[at + 3] << 8));
        const BYTE flags = bytes[at + 4];
        at += 5;
        description.fItalic = (flags & 1) ? TRUE : FALSE;
        description.fUnderline = (flags & 2) ? TRUE : FALSE;
        description.fStrikethrough = (flags & 4) ? TRUE : FALSE;
        ComPtr<IDispatch> font;
        if (FAILED(tk::control::OleCreateFontIndirect(description, IDispatch::iid, font.PutVoid())))
          return E_FAIL;
        value = Variant(font.Get());
        break;
      }
      default:
        return E_FAIL;
    }
    values.emplace_back(static_cast<DISPID>(id), std::move(value));
  }
  return S_OK;
}

const std::vector<FORMATETC>& DataFormats() {
  // Allocated once and never freed, so the reference stays valid even while other static objects
  // are destroyed at exit.
  static const std::vector<FORMATETC>& formats = *new std::vector<FORMATETC>{
      {static_cast<CLIPFORMAT>(CF_ENHMETAFILE), nullptr, DVASPECT_CONTENT, -1, TYMED_ENHMF},
      {static_cast<CLIPFORMAT>(CF_METAFILEPICT), nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT},
      {CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL},
  };
  return formats;
}

HRESULT TextMedium(const std::string& utf8, STGMEDIUM* medium) {
  // Converted first, because the block is sized by the code page text, whose length can differ
  // from the UTF-8 one. The extra byte holds the terminator CF_TEXT requires.
  const std::string text = tk::Utf8ToCp1252(utf8);
  const HGLOBAL block = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, text.size() + 1);
  if (block == nullptr) return STG_E_MEDIUMFULL;
  std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
  GlobalUnlock(block);
  medium->tymed = TYMED_HGLOBAL;
  medium->hGlobal = block;
  return S_OK;
}

HRESULT MetafilePictMedium(std::optional<CMetaFile> picture, bool haveReferenceDC, CSize size,
                           STGMEDIUM* medium) {
  HMETAFILE converted = nullptr;
  if (picture) {
    const HENHMETAFILE enh = tk::control::MakeEnhMetaFile(std::move(*picture));
    if (haveReferenceDC) converted = tk::control::WinMetaFileFromEnh(enh);
    // The enhanced metafile is only an intermediate and is deleted whether or not the conversion
    // worked; the converted one is a separate handle.
    DeleteEnhMetaFile(enh);
  }
  // Covers a missing picture, a missing reference DC and a failed conversion alike.
  if (converted == nullptr) return E_UNEXPECTED;
  const HGLOBAL block = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, sizeof(METAFILEPICT));
  if (block == nullptr) {
    // Nothing owns the metafile until it is stored in the block, so it has to be deleted here.
    DeleteMetaFile(converted);
    return STG_E_MEDIUMFULL;
  }
  // The extents are multiplied back to HIMETRIC: a size of 508 gives 5080.
  auto* mfp = static_cast<METAFILEPICT*>(GlobalLock(block));
  *mfp = METAFILEPICT{MM_ANISOTROPIC_PICTURE, size.cx * 10, size.cy * 10, converted};
  GlobalUnlock(block);
  medium->tymed = TYMED_MFPICT;
  medium->hGlobal = block;
  return S_OK;
}

HRESULT EnhMetafileMedium(std::optional<CMetaFile> picture, STGMEDIUM* medium) {
  if (!picture) return E_UNEXPECTED;
  const HENHMETAFILE enh = tk::control::MakeEnhMetaFile(std::move(*picture));
  if (enh == nullptr) return E_OUTOFMEMORY;
  medium->tymed = TYMED_ENHMF;
  medium->hEnhMetaFile = enh;
  return S_OK;
}

// count receives the full number even when capacity is smaller, so a caller can ask with a null
// array and capacity 0, then allocate. With capacity 1 only the condition XML format is written,
// yet count is 2.
HRESULT TransferFormats(UINT* formats, ULONG capacity, ULONG* count) {
  if (count == nullptr || (formats == nullptr && capacity > 0)) return E_POINTER;
  const UINT named[] = {ConditionXmlFormat(), CF_TEXT};
  *count = static_cast<ULONG>(std::size(named));
  for (ULONG i = 0; i < capacity && i < *count; ++i) formats[i] = named[i];
  return S_OK;
}

}  // namespace control_detail

CSize ScrollShift(const CRect& rect, const CRect& client) {
  CSize shift(0, 0);
  // A rectangle that fits can stick out on one side only, so a single shift per axis is enough.
  // With a right edge at 120 and the client's at 100 the shift is -20.
  if (rect.Width() <= client.Width()) {
    if (rect.right > client.right)
      shift.cx = client.right - rect.right;
    else if (rect.left < client.left)
      shift.cx = client.left - rect.left;
  }
  if (rect.Height() <= client.Height()) {
    if (rect.top < client.top)
      shift.cy = client.top - rect.top;
    else if (rect.bottom > client.bottom)
      shift.cy = client.bottom - rect.bottom;
  }
  return shift;
}

}  // namespace pel
