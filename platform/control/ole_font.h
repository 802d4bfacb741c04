// Font objects as controls and their containers hand them to each other:
// the font interface (by vtable and by dispatch), the description a font is
// made from, and the platform's font object. A font tells the sinks advised
// on its IPropertyNotifySink connection point about every property that
// changes; its drawing form is the drawing layer's LOGFONT, its height in
// the logical units its ratio says (SetRatio).
#pragma once

#include <string>

#include "platform/com/com.h"
#include "platform/com/connection.h"
#include "platform/draw/gdi.h"
#include "platform/ui/ole_control.h"

// What a font is made from. The size is in ten-thousandths of a point.
struct FONTDESC {
  UINT cbSizeofstruct = sizeof(FONTDESC);
  LPCOLESTR lpstrName = nullptr;
  CY cySize{0};
  SHORT sWeight = 400;
  SHORT sCharset = 0;
  BOOL fItalic = FALSE;
  BOOL fUnderline = FALSE;
  BOOL fStrikethrough = FALSE;
};

// Dispatch ids of a font's properties.
inline constexpr DISPID DISPID_FONT_NAME = 0;
inline constexpr DISPID DISPID_FONT_SIZE = 2;
inline constexpr DISPID DISPID_FONT_BOLD = 3;
inline constexpr DISPID DISPID_FONT_ITALIC = 4;
inline constexpr DISPID DISPID_FONT_UNDER = 5;
inline constexpr DISPID DISPID_FONT_STRIKE = 6;
inline constexpr DISPID DISPID_FONT_WEIGHT = 7;
inline constexpr DISPID DISPID_FONT_CHARSET = 8;

struct IFont : IUnknown {
  TK_COM_INTERFACE(IFont, IUnknown, "{BEF6E002-A874-101A-8BBA-00AA00300CAB}")
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(BSTR name) = 0;  // an empty or null name is refused (E_INVALIDARG)
  virtual HRESULT get_Size(CY* size) = 0;
  virtual HRESULT put_Size(CY size) = 0;  // a negative size is refused (E_INVALIDARG)
  virtual HRESULT get_Bold(BOOL* bold) = 0;
  virtual HRESULT put_Bold(BOOL bold) = 0;  // weight 700 or 400
  virtual HRESULT get_Italic(BOOL* italic) = 0;
  virtual HRESULT put_Italic(BOOL italic) = 0;
  virtual HRESULT get_Underline(BOOL* underline) = 0;
  virtual HRESULT put_Underline(BOOL underline) = 0;
  virtual HRESULT get_Strikethrough(BOOL* strikethrough) = 0;
  virtual HRESULT put_Strikethrough(BOOL strikethrough) = 0;
  virtual HRESULT get_Weight(SHORT* weight) = 0;
  virtual HRESULT put_Weight(SHORT weight) = 0;
  virtual HRESULT get_Charset(SHORT* charset) = 0;
  virtual HRESULT put_Charset(SHORT charset) = 0;
  // The font for drawing: a LOGFONT whose height (negative: the character
  // height) is the size in the logical units of the ratio.
  virtual HRESULT GetLogFont(LOGFONT* font) = 0;
  // A new font with the same properties and ratio and no sinks.
  virtual HRESULT Clone(IFont** clone) = 0;
  // S_OK when the other font has the same properties, else S_FALSE.
  virtual HRESULT IsEqual(IFont* other) = 0;
  // cyLogical logical units are cyHimetric hundredths of a millimetre; by
  // default 96 and 2540 (96 dpi pixels). Both must be positive.
  virtual HRESULT SetRatio(LONG cyLogical, LONG cyHimetric) = 0;
};

// The same font through its dispatch interface (Name, Size, Bold, Italic,
// Underline, Strikethrough, Weight, Charset by name and by DISPID_FONT_*).
struct IFontDisp : IDispatch {
  TK_COM_INTERFACE(IFontDisp, IDispatch, "{BEF6E003-A874-101A-8BBA-00AA00300CAB}")
};

namespace tk::control {

// The character height of a font size (ten-thousandths of a point) in
// logical units of the ratio, rounded to the nearest unit.
LONG FontHeight(LONGLONG size, LONG cyLogical, LONG cyHimetric);

// The platform's font object.
class COleFontObject : public tk::com::DispatchImpl<COleFontObject,
                                                    tk::com::ComObject<IFont, IFontDisp, IConnectionPointContainer>> {
 public:
  static const std::vector<tk::com::DispMember<COleFontObject>>& DispatchMembers();

  // Arial, 20 points, weight 400, character set 0.
  COleFontObject();
  explicit COleFontObject(const FONTDESC& description);

  // ---- IFont
  HRESULT get_Name(BSTR* name) override;
  HRESULT put_Name(BSTR name) override;
  HRESULT get_Size(CY* size) override;
  HRESULT put_Size(CY size) override;
  HRESULT get_Bold(BOOL* bold) override;
  HRESULT put_Bold(BOOL bold) override;
  HRESULT get_Italic(BOOL* italic) override;
  HRESULT put_Italic(BOOL italic) override;
  HRESULT get_Underline(BOOL* underline) override;
  HRESULT put_Underline(BOOL underline) override;
  HRESULT get_Strikethrough(BOOL* strikethrough) override;
  HRESULT put_Strikethrough(BOOL strikethrough) override;
  HRESULT get_Weight(SHORT* weight) override;
  HRESULT put_Weight(SHORT weight) override;
  HRESULT get_Charset(SHORT* charset) override;
  HRESULT put_Charset(SHORT charset) override;
  HRESULT GetLogFont(LOGFONT* font) override;
  HRESULT Clone(IFont** clone) override;
  HRESULT IsEqual(IFont* other) override;
  HRESULT SetRatio(LONG cyLogical, LONG cyHimetric) override;

  // ---- IConnectionPointContainer: one point, IPropertyNotifySink
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** out) override;
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** out) override;

  // The properties as plain values (for the owner of the object).
  const std::string& Name() const { return name_; }
  LONGLONG Size() const { return size_; }
  SHORT Weight() const { return weight_; }

 private:
  // Stores a changed value and tells the sinks; S_OK either way.
  template <class T>
  HRESULT Change(T& field, T value, DISPID id);

  std::string name_ = "Arial";
  LONGLONG size_ = 200000;
  SHORT weight_ = 400;
  SHORT charset_ = 0;
  bool italic_ = false;
  bool underline_ = false;
  bool strikethrough_ = false;
  LONG cyLogical_ = 96;
  LONG cyHimetric_ = 2540;
  tk::com::ConnectionPoint<IPropertyNotifySink> notify_;
};

// Makes a font from a description and answers its interface `riid`
// (IFont, IFontDisp, IDispatch); E_INVALIDARG for a description without a
// name or with a negative size.
HRESULT OleCreateFontIndirect(const FONTDESC& description, REFIID riid, void** ppv);

// The properties of any font, read through its interface; false when one
// cannot be read.
struct FontProperties {
  std::string name;
  LONGLONG size = 0;  // ten-thousandths of a point
  SHORT weight = 0;
  SHORT charset = 0;
  bool italic = false;
  bool underline = false;
  bool strikethrough = false;
  bool operator==(const FontProperties&) const = default;
};
bool ReadFont(IFont* font, FontProperties* out);

// The font's properties read through its interface as a LOGFONT at the
// given ratio (the font's own ratio is left as it is); false when a
// property cannot be read.
bool LogFontOf(IFont* font, LONG cyLogical, LONG cyHimetric, LOGFONT* out);

}  // namespace tk::control
