// The platform's font object: made from a description, read and changed by
// vtable and by dispatch name or id, copied, compared, its drawing form at
// a ratio, and the changes it tells its advised sinks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/control/ole_font.h"

namespace ole_font_test {

using tk::com::Bstr;
using tk::com::ComPtr;
using tk::com::Variant;

FONTDESC Description(const OLECHAR* name, LONGLONG size) {
  FONTDESC d;
  d.lpstrName = name;
  d.cySize.int64 = size;
  d.sWeight = 700;
  d.sCharset = 2;
  d.fItalic = TRUE;
  d.fUnderline = FALSE;
  d.fStrikethrough = TRUE;
  return d;
}

ComPtr<IFont> Make(const FONTDESC& d) {
  ComPtr<IFont> font;
  EXPECT_EQ(tk::control::OleCreateFontIndirect(d, IFont::iid, font.PutVoid()), S_OK);
  return font;
}

class CChanges : public tk::com::ComObject<IPropertyNotifySink> {
 public:
  HRESULT OnChanged(DISPID id) override {
    changed.push_back(id);
    return S_OK;
  }
  HRESULT OnRequestEdit(DISPID) override { return S_OK; }
  std::vector<DISPID> changed;
};

DWORD Advise(IUnknown* font, IUnknown* sink, ComPtr<IConnectionPoint>& point) {
  ComPtr<IConnectionPointContainer> points;
  EXPECT_EQ(font->QueryInterface(IConnectionPointContainer::iid, points.PutVoid()), S_OK);
  EXPECT_EQ(points->FindConnectionPoint(IPropertyNotifySink::iid, &point), S_OK);
  DWORD cookie = 0;
  EXPECT_EQ(point->Advise(sink, &cookie), S_OK);
  return cookie;
}

TEST(OleFontObject, ADescriptionGivesTheFontReadByVtableAndByDispatch) {
  const ComPtr<IFont> font = Make(Description(u"DejaVu Sans", 125000));
  ASSERT_TRUE(font);
  Bstr name;
  ASSERT_EQ(font->get_Name(&name), S_OK);
  EXPECT_EQ(name.ToUtf8(), "DejaVu Sans");
  CY size{};
  ASSERT_EQ(font->get_Size(&size), S_OK);
  EXPECT_EQ(size.int64, 125000);
  BOOL flag = FALSE;
  ASSERT_EQ(font->get_Bold(&flag), S_OK);
  EXPECT_TRUE(flag);
  ASSERT_EQ(font->get_Strikethrough(&flag), S_OK);
  EXPECT_TRUE(flag);
  ASSERT_EQ(font->get_Underline(&flag), S_OK);
  EXPECT_FALSE(flag);

  // Every property by its dispatch id and by its name.
  ComPtr<IFontDisp> disp;
  ASSERT_EQ(font.As(&disp), S_OK);
  struct Case {
    const char* name;
    DISPID id;
    Variant expected;
  };
  Variant cy;
  cy.vt = VT_CY;
  cy.cyVal.int64 = 125000;
  const Case cases[] = {
      {"Name", DISPID_FONT_NAME, Variant("DejaVu Sans")}, {"Size", DISPID_FONT_SIZE, cy},
      {"Bold", DISPID_FONT_BOLD, Variant(true)},           {"Italic", DISPID_FONT_ITALIC, Variant(true)},
      {"Underline", DISPID_FONT_UNDER, Variant(false)},    {"Strikethrough", DISPID_FONT_STRIKE, Variant(true)},
      {"Weight", DISPID_FONT_WEIGHT, Variant(700)},        {"Charset", DISPID_FONT_CHARSET, Variant(2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DISPID id = 99;
    ASSERT_EQ(tk::com::GetDispId(disp.Get(), c.name, &id), S_OK);
    EXPECT_EQ(id, c.id);
    Variant value;
    ASSERT_EQ(tk::com::InvokeDispatch(disp.Get(), c.id, DISPATCH_PROPERTYGET, {}, &value), S_OK);
    EXPECT_EQ(value.Type(), c.expected.Type());
    EXPECT_EQ(value.ToUtf8(), c.expected.ToUtf8());
  }

  // A description without a name or with a negative size makes nothing.
  ComPtr<IFont> none;
  EXPECT_EQ(tk::control::OleCreateFontIndirect(Description(u"", 10000), IFont::iid, none.PutVoid()),
            E_INVALIDARG);
  EXPECT_EQ(tk::control::OleCreateFontIndirect(Description(u"Arial", -1), IFont::iid, none.PutVoid()),
            E_INVALIDARG);
  EXPECT_FALSE(none);
}

TEST(OleFontObject, TheDrawingFontHasTheSizeInLogicalUnitsOfItsRatio) {
  const ComPtr<IFont> font = Make(Description(u"Courier New", 120000));  // 12 points
  struct Case {
    LONG logical, himetric;
    LONG height;
  };
  const Case cases[] = {
      {96, 2540, -16},   // the default: 96 dpi pixels
      {72, 2540, -12},   // points
      {192, 2540, -32},  // twice the resolution
      {1, 1, -423},      // HIMETRIC (12 × 2540 / 72, rounded)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logical);
    ASSERT_EQ(font->SetRatio(c.logical, c.himetric), S_OK);
    LOGFONT lf;
    ASSERT_EQ(font->GetLogFont(&lf), S_OK);
    EXPECT_EQ(lf.lfHeight, c.height);
    EXPECT_EQ(lf.lfFaceName, "Courier New");
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfStrikeOut, 1);
    EXPECT_EQ(lf.lfCharSet, 2);
    LOGFONT read;
    ASSERT_TRUE(tk::control::LogFontOf(font.Get(), c.logical, c.himetric, &read));
    EXPECT_EQ(read.lfHeight, c.height);
  }
  EXPECT_EQ(font->SetRatio(0, 2540), E_INVALIDARG);
  EXPECT_EQ(font->SetRatio(96, -1), E_INVALIDARG);
}

TEST(OleFontObject, EveryChangeReachesTheAdvisedSinksOnceAndTheCloneStandsApart) {
  const ComPtr<IFont> font = Make(Description(u"Arial", 100000));
  auto sink = tk::com::MakeComObject<CChanges>();
  ComPtr<IConnectionPoint> point;
  const DWORD cookie = Advise(font.Get(), sink->GetUnknown(), point);

  ASSERT_EQ(font->put_Name(Bstr("Arial").Get()), S_OK);  // unchanged: no notice
  ASSERT_EQ(font->put_Name(Bstr("Courier New").Get()), S_OK);
  ASSERT_EQ(font->put_Size(CY{90000}), S_OK);
  ASSERT_EQ(font->put_Bold(TRUE), S_OK);  // already bold (700): no notice
  ASSERT_EQ(font->put_Bold(FALSE), S_OK);
  ASSERT_EQ(font->put_Italic(FALSE), S_OK);
  ASSERT_EQ(font->put_Underline(TRUE), S_OK);
  ASSERT_EQ(font->put_Strikethrough(FALSE), S_OK);
  ASSERT_EQ(font->put_Weight(900), S_OK);
  ASSERT_EQ(font->put_Charset(0), S_OK);
  EXPECT_EQ(sink->changed,
            (std::vector<DISPID>{DISPID_FONT_NAME, DISPID_FONT_SIZE, DISPID_FONT_BOLD, DISPID_FONT_ITALIC,
                                 DISPID_FONT_UNDER, DISPID_FONT_STRIKE, DISPID_FONT_WEIGHT, DISPID_FONT_CHARSET}));
  // Refusals change nothing and tell nobody.
  EXPECT_EQ(font->put_Name(Bstr("").Get()), E_INVALIDARG);
  EXPECT_EQ(font->put_Size(CY{-5}), E_INVALIDARG);
  EXPECT_EQ(sink->changed.size(), 8u);

  // A put through dispatch is the same change.
  ComPtr<IDispatch> disp;
  ASSERT_EQ(font.As(&disp), S_OK);
  ASSERT_EQ(tk::com::PutProperty(disp.Get(), "Size", Variant(14)), S_OK);  // points, as a number
  CY size{};
  ASSERT_EQ(font->get_Size(&size), S_OK);
  EXPECT_EQ(size.int64, 140000);
  EXPECT_EQ(sink->changed.back(), DISPID_FONT_SIZE);

  // The clone has the same properties and ratio, and no sinks of its own.
  ASSERT_EQ(font->SetRatio(72, 2540), S_OK);
  ComPtr<IFont> clone;
  ASSERT_EQ(font->Clone(&clone), S_OK);
  EXPECT_EQ(clone->IsEqual(font.Get()), S_OK);
  LOGFONT lf;
  ASSERT_EQ(clone->GetLogFont(&lf), S_OK);
  EXPECT_EQ(lf.lfHeight, -14);
  const std::size_t before = sink->changed.size();
  ASSERT_EQ(clone->put_Italic(TRUE), S_OK);
  EXPECT_EQ(sink->changed.size(), before);
  EXPECT_EQ(clone->IsEqual(font.Get()), S_FALSE);

  // An unadvised sink hears nothing more.
  ASSERT_EQ(point->Unadvise(cookie), S_OK);
  ASSERT_EQ(font->put_Italic(TRUE), S_OK);
  EXPECT_EQ(sink->changed.size(), before);
}

}  // namespace ole_font_test
