/*
 * Implements a font object whose properties are reached through IFont or through a dispatch table
 * that leads to the same setters. Those setters go through Change, which stores a value and tells
 * the connected property sinks only when it differs. Sizes are held in ten-thousandths of a point
 * and become a logical height only when a LOGFONT is asked for, by way of DrawingFont and
 * FontHeight. ReadFont collects the properties of any IFont through its getters, which lets
 * IsEqual and LogFontOf work with fonts of another implementation.
 */
#include "platform/control/ole_font.h"

#include <cmath>

namespace tk::control {

using tk::com::Bstr;
using tk::com::ComPtr;
using tk::com::DispCall;
using tk::com::DispMember;
using tk::com::Variant;

namespace {

constexpr SHORT kBoldWeight = 700;
constexpr SHORT kNormalWeight = 400;
// Weights from here on count as bold.
constexpr SHORT kBoldFrom = 600;

// Bold is not stored but derived from the weight: 599 is not bold, 600 is.
bool IsBold(SHORT weight) { return weight >= kBoldFrom; }

}  // namespace

namespace {

LOGFONT DrawingFont(const FontProperties& p, LONG cyLogical, LONG cyHimetric) {
  LOGFONT font;
  // A negative lfHeight asks for the character height; a positive one would mean the cell height,
  // which includes the internal leading.
  font.lfHeight = -FontHeight(p.size, cyLogical, cyHimetric);
  font.lfWeight = p.weight;
  font.lfItalic = p.italic ? 1 : 0;
  font.lfUnderline = p.underline ? 1 : 0;
  font.lfStrikeOut = p.strikethrough ? 1 : 0;
  font.lfCharSet = static_cast<BYTE>(p.charset);
  font.lfFaceName = p.name;
  return font;
}

}  // namespace

LONG FontHeight(LONGLONG size, LONG cyLogical, LONG cyHimetric) {
  // Points are 2540/72 hundredths of a millimetre.
  const long double himetric = static_cast<long double>(size) * 2540.0L / (72.0L * 10000.0L);
  // Rounds to the nearest unit: 8 points at 96 to 2540 come to 10.67 and give 11.
  return static_cast<LONG>(std::llround(himetric * cyLogical / cyHimetric));
}

COleFontObject::COleFontObject() : notify_(this) {}

// Takes the description without checking it; OleCreateFontIndirect refuses a missing name or a
// negative size beforehand. The fields are set directly instead of through Change, since no sink
// can be connected yet.
COleFontObject::COleFontObject(const FONTDESC& d) : notify_(this) {
  name_ = tk::com::detail::OleToUtf8(d.lpstrName);
  size_ = d.cySize.int64;
  weight_ = d.sWeight;
  charset_ = d.sCharset;
  // A BOOL may hold any nonzero value for true; reducing it to bool keeps the later comparisons in
  // Change and IsEqual right.
  italic_ = d.fItalic != FALSE;
  underline_ = d.fUnderline != FALSE;
  strikethrough_ = d.fStrikethrough != FALSE;
}

// All setters that alter a property end here. An equal value is accepted without a notification,
// and a new one is stored before the sinks are told, so a sink that reads the font back from
// OnChanged gets the new value.
template <class T>
HRESULT COleFontObject::Change(T& field, T value, DISPID id) {
  if (field == value) return S_OK;
  field = std::move(value);
  notify_.ForEachSink([id](IPropertyNotifySink* sink) { sink->OnChanged(id); });
  return S_OK;
}

// ---- IFont -------------------------------------------------------------------------------

HRESULT COleFontObject::get_Name(BSTR* name) {
  if (name == nullptr) return E_POINTER;
  *name = tk::com::Utf8ToBstr(name_);
  // Utf8ToBstr reports a failed allocation as null, which is passed on as E_OUTOFMEMORY.
  return *name != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT COleFontObject::put_Name(BSTR name) {
  // A null BSTR stands for an empty string by convention, so both forms are refused alike and the
  // face name cannot be emptied.
  if (name == nullptr || SysStringLen(name) == 0) return E_INVALIDARG;
  try {
    return Change(name_, tk::com::BstrToUtf8(name), DISPID_FONT_NAME);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT COleFontObject::get_Size(CY* size) {
  if (size == nullptr) return E_POINTER;
  size->int64 = size_;
  return S_OK;
}

HRESULT COleFontObject::put_Size(CY size) {
  // Zero is let through; only negative sizes are refused.
  if (size.int64 < 0) return E_INVALIDARG;
  return Change(size_, size.int64, DISPID_FONT_SIZE);
}

HRESULT COleFontObject::get_Bold(BOOL* bold) {
  if (bold == nullptr) return E_POINTER;
  *bold = IsBold(weight_) ? TRUE : FALSE;
  return S_OK;
}

HRESULT COleFontObject::put_Bold(BOOL bold) {
  const SHORT weight = bold ? kBoldWeight : kNormalWeight;
  // A weight already on the wanted side is kept: 900 stays 900 when bold is set, and 300 stays 300
  // when it is cleared. Only a real switch stores 700 or 400.
  if (IsBold(weight_) == (bold != FALSE)) return S_OK;
  return Change(weight_, weight, DISPID_FONT_BOLD);
}

HRESULT COleFontObject::get_Italic(BOOL* italic) {
  if (italic == nullptr) return E_POINTER;
  *italic = italic_ ? TRUE : FALSE;
  return S_OK;
}
// Comparing with FALSE first makes 1 and any other nonzero value the same, so setting italic twice
// notifies once.
HRESULT COleFontObject::put_Italic(BOOL italic) { return Change(italic_, italic != FALSE, DISPID_FONT_ITALIC); }

HRESULT COleFontObject::get_Underline(BOOL* underline) {
  if (underline == nullptr) return E_POINTER;
  *underline = underline_ ? TRUE : FALSE;
  return S_OK;
}
HRESULT COleFontObject::put_Underline(BOOL underline) {
  return Change(underline_, underline != FALSE, DISPID_FONT_UNDER);
}

HRESULT COleFontObject::get_Strikethrough(BOOL* strikethrough) {
  if (strikethrough == nullptr) return E_POINTER;
  *strikethrough = strikethrough_ ? TRUE : FALSE;
  return S_OK;
}
HRESULT COleFontObject::put_Strikethrough(BOOL strikethrough) {
  return Change(strikethrough_, strikethrough != FALSE, DISPID_FONT_STRIKE);
}

HRESULT COleFontObject::get_Weight(SHORT* weight) {
  if (weight == nullptr) return E_POINTER;
  *weight = weight_;
  return S_OK;
}
HRESULT COleFontObject::put_Weight(SHORT weight) { return Change(weight_, weight, DISPID_FONT_WEIGHT); }

HRESULT COleFontObject::get_Charset(SHORT* charset) {
  if (charset == nullptr) return E_POINTER;
  *charset = charset_;
  return S_OK;
}
HRESULT COleFontObject::put_Charset(SHORT charset) { return Change(charset_, charset, DISPID_FONT_CHARSET); }

// The height follows this object's own ratio, so the same font gives another lfHeight after
// SetRatio.
HRESULT COleFontObject::GetLogFont(LOGFONT* font) {
  if (font == nullptr) return E_POINTER;
  try {
    *font = DrawingFont({name_, size_, weight_, charset_, italic_, underline_, strikethrough_}, cyLogical_,
                        cyHimetric_);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// Copies the properties and the ratio but not the connected sinks: the copy starts with an empty
// connection point. Detach hands its reference to the caller, who must release it.
HRESULT COleFontObject::Clone(IFont** clone) {
  if (clone == nullptr) return E_POINTER;
  *clone = nullptr;
  try {
    ComPtr<COleFontObject> copy = tk::com::MakeComObject<COleFontObject>();
    if (!copy) return E_OUTOFMEMORY;
    copy->name_ = name_;
    copy->size_ = size_;
    copy->weight_ = weight_;
    copy->charset_ = charset_;
    copy->italic_ = italic_;
    copy->underline_ = underline_;
    copy->strikethrough_ = strikethrough_;
    copy->cyLogical_ = cyLogical_;
    copy->cyHimetric_ = cyHimetric_;
    *clone = static_cast<IFont*>(copy.Detach());
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT COleFontObject::IsEqual(IFont* other) {
  if (other == nullptr) return E_POINTER;
  FontProperties theirs;
  // The other font is read through its interface, never cast to this class, so a font of any
  // implementation can be compared.
  if (!ReadFont(other, &theirs)) return E_UNEXPECTED;
  const FontProperties mine{name_, size_, weight_, charset_, italic_, underline_, strikethrough_};
  // The ratio takes no part, so two equal fonts scaled differently still match. S_FALSE is a
  // success code; callers must compare with S_OK.
  return theirs == mine ? S_OK : S_FALSE;
}

HRESULT COleFontObject::SetRatio(LONG cyLogical, LONG cyHimetric) {
  // Both must be positive, as cyHimetric becomes a divisor in FontHeight. Changing the ratio
  // alters no property, so no sink is told.
  if (cyLogical <= 0 || cyHimetric <= 0) return E_INVALIDARG;
  cyLogical_ = cyLogical;
  cyHimetric_ = cyHimetric;
  return S_OK;
}

// ---- connection point ------------------------------------------------------------------

HRESULT COleFontObject::EnumConnectionPoints(IEnumConnectionPoints** out) {
  return tk::com::EnumConnectionPointsOf({&notify_}, out);
}

HRESULT COleFontObject::FindConnectionPoint(REFIID riid, IConnectionPoint** out) {
  return tk::com::FindConnectionPointIn({&notify_}, riid, out);
}

// ---- the dispatch table -----------------------------------------------------------------

namespace {

using Member = DispMember<COleFontObject>;

// Wraps a getter as a dispatch entry; the result is filled in only when the getter succeeds.
Member BoolGet(const char* name, DISPID id, HRESULT (COleFontObject::*get)(BOOL*)) {
  return {name, id, DISPATCH_PROPERTYGET, {}, [get](COleFontObject& f, DispCall& call) {
            BOOL v = FALSE;
            const HRESULT hr = (f.*get)(&v);
            if (SUCCEEDED(hr)) call.result = Variant(v != FALSE);
            return hr;
          }};
}

Member BoolPut(const char* name, DISPID id, HRESULT (COleFontObject::*put)(BOOL)) {
  return {name, id, DISPATCH_PROPERTYPUT, {VT_BOOL}, [put](COleFontObject& f, DispCall& call) {
            // True is -1 in a VARIANT but 1 as a BOOL, so the value is translated instead of being
            // passed on.
            return (f.*put)(call.args[0].boolVal != 0 ? TRUE : FALSE);
          }};
}

Member ShortGet(const char* name, DISPID id, HRESULT (COleFontObject::*get)(SHORT*)) {
  return {name, id, DISPATCH_PROPERTYGET, {}, [get](COleFontObject& f, DispCall& call) {
            SHORT v = 0;
            const HRESULT hr = (f.*get)(&v);
            if (SUCCEEDED(hr)) call.result = Variant(static_cast<int>(v));
            return hr;
          }};
}

Member ShortPut(const char* name, DISPID id, HRESULT (COleFontObject::*put)(SHORT)) {
  return {name, id, DISPATCH_PROPERTYPUT, {VT_I2}, [put](COleFontObject& f, DispCall& call) {
            // Reads iVal directly and so depends on the VT_I2 declared for the argument.
            return (f.*put)(call.args[0].iVal);
          }};
}

}  // namespace

const std::vector<DispMember<COleFontObject>>& COleFontObject::DispatchMembers() {
  // Built once, on the first call, and deliberately never destroyed, so it stays usable while the
  // process shuts down. A property appears twice under one name and id; the get or put flag tells
  // the entries apart.
  static const std::vector<Member>& members = *new std::vector<Member>{
      {"Name", DISPID_FONT_NAME, DISPATCH_PROPERTYGET, {},
       [](COleFontObject& f, DispCall& call) {
         call.result = Variant(f.name_);
         return S_OK;
       }},
      {"Name", DISPID_FONT_NAME, DISPATCH_PROPERTYPUT, {VT_BSTR},
       [](COleFontObject& f, DispCall& call) { return f.put_Name(call.args[0].bstrVal); }},
      {"Size", DISPID_FONT_SIZE, DISPATCH_PROPERTYGET, {},
       [](COleFontObject& f, DispCall& call) {
         // The size travels as a currency value, whose scale of 10000 matches size_: 12 points are
         // 120000, which a script reads as 12.
         Variant v;
         v.vt = VT_CY;
         v.cyVal.int64 = f.size_;
         call.result = std::move(v);
         return S_OK;
       }},
      {"Size", DISPID_FONT_SIZE, DISPATCH_PROPERTYPUT, {VT_CY},
       [](COleFontObject& f, DispCall& call) { return f.put_Size(call.args[0].cyVal); }},
      BoolGet("Bold", DISPID_FONT_BOLD, &COleFontObject::get_Bold),
      BoolPut("Bold", DISPID_FONT_BOLD, &COleFontObject::put_Bold),
      BoolGet("Italic", DISPID_FONT_ITALIC, &COleFontObject::get_Italic),
      BoolPut("Italic", DISPID_FONT_ITALIC, &COleFontObject::put_Italic),
      BoolGet("Underline", DISPID_FONT_UNDER, &COleFontObject::get_Underline),
      BoolPut("Underline", DISPID_FONT_UNDER, &COleFontObject::put_Underline),
      BoolGet("Strikethrough", DISPID_FONT_STRIKE, &COleFontObject::get_Strikethrough),
      BoolPut("Strikethrough", DISPID_FONT_STRIKE, &COleFontObject::put_Strikethrough),
      ShortGet("Weight", DISPID_FONT_WEIGHT, &COleFontObject::get_Weight),
      ShortPut("Weight", DISPID_FONT_WEIGHT, &COleFontObject::put_Weight),
      ShortGet("Charset", DISPID_FONT_CHARSET, &COleFontObject::get_Charset),
      ShortPut("Charset", DISPID_FONT_CHARSET, &COleFontObject::put_Charset),
  };
  return members;
}

HRESULT OleCreateFontIndirect(const FONTDESC& description, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  // These checks must come before the object is made, because its constructor uses the description
  // as it is.
  if (description.lpstrName == nullptr || description.lpstrName[0] == 0 || description.cySize.int64 < 0)
    return E_INVALIDARG;
  try {
    ComPtr<COleFontObject> font;
    const HRESULT hr = tk::com::CreateComObject(&font, description);
    if (FAILED(hr)) return hr;
    // The local pointer gives up its reference on return, so on success the caller's is the one
    // that keeps the font, and when riid is refused the font goes away.
    return font->QueryInterface(riid, ppv);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// Stops at the first getter that fails and writes to out only when all have succeeded, so a caller
// never sees a half-read font.
bool ReadFont(IFont* font, FontProperties* out) {
  if (font == nullptr || out == nullptr) return false;
  Bstr name;
  CY size{};
  SHORT weight = 0, charset = 0;
  BOOL italic = FALSE, underline = FALSE, strike = FALSE;
  if (FAILED(font->get_Name(&name)) || FAILED(font->get_Size(&size)) || FAILED(font->get_Weight(&weight)) ||
      FAILED(font->get_Charset(&charset)) || FAILED(font->get_Italic(&italic)) ||
      FAILED(font->get_Underline(&underline)) || FAILED(font->get_Strikethrough(&strike)))
    return false;
  *out = FontProperties{name.ToUtf8(), size.int64, weight, charset, italic != FALSE, underline != FALSE,
                        strike != FALSE};
  return true;
}

// Does what GetLogFont does, but for any IFont and with the caller's ratio, leaving the font's own
// ratio alone. A null font is caught by ReadFont.
bool LogFontOf(IFont* font, LONG cyLogical, LONG cyHimetric, LOGFONT* out) {
  FontProperties p;
  if (out == nullptr || cyLogical <= 0 || cyHimetric <= 0 || !ReadFont(font, &p)) return false;
  *out = DrawingFont(p, cyLogical, cyHimetric);
  return true;
}

}  // namespace tk::control
