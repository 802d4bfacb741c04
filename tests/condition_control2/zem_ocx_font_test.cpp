// The condition control's Font property, its device font, LineWidth in
// pixels through the control site's coordinate conversion, and the zoom of
// the draw cycle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/control/ole_font.h"
#include "platform/draw/targets.h"
#include "tests/condition_control2/control2_test_support.h"

namespace zem_ocx_font_test {

using control2_support::CCoordSite;
using control2_support::CSiteDouble;
using control2_support::Placed;
using pellegacy::CZemOcx;
using tk::com::Bstr;
using tk::com::ComPtr;
using tk::com::Variant;

ComPtr<IFont> MakeFont(const OLECHAR* name, LONGLONG size, bool italic = false) {
  FONTDESC d;
  d.lpstrName = name;
  d.cySize.int64 = size;
  d.fItalic = italic ? TRUE : FALSE;
  ComPtr<IFont> font;
  EXPECT_EQ(tk::control::OleCreateFontIndirect(d, IFont::iid, font.PutVoid()), S_OK);
  return font;
}

std::string NameOf(IFont* font) {
  Bstr name;
  if (font == nullptr || FAILED(font->get_Name(&name))) return "<none>";
  return name.ToUtf8();
}

LONGLONG SizeOf(IFont* font) {
  CY size{};
  if (font == nullptr || FAILED(font->get_Size(&size))) return -1;
  return size.int64;
}

// The fonts a drawing selects (not the DC's own at its start): face and
// height in device units.
std::vector<std::string> Fonts(const CRecordingDC& dc) {
  std::vector<std::string> fonts;
  for (const DrawRecord& r : dc.Records())
    if (r.op == "font" && !r.args.empty() && !r.text.empty()) fonts.push_back(r.text + " " + std::to_string(r.args[0]));
  return fonts;
}

TEST(ZemOcxFont, TheFirstSiteMakesTheFontFromTheDescription) {
  Placed<> placed;
  EXPECT_FALSE(placed.Font());  // no font object before a site
  placed.Activate();
  const ComPtr<IFont> font = placed.Font();
  ASSERT_TRUE(font);
  // The host's fixed font at 20 points.
  EXPECT_EQ(NameOf(font.Get()), pellegacy::GetHostDefaultFont(true).face);
  EXPECT_EQ(SizeOf(font.Get()), 200000);
  ComPtr<IFontDisp> disp;
  EXPECT_EQ(font.As(&disp), S_OK);
  // A second site keeps the font.
  ComPtr<IOleObject> ole;
  ASSERT_EQ(placed.ocx.As(&ole), S_OK);
  auto other = tk::com::MakeComObject<CSiteDouble>();
  ASSERT_EQ(ole->SetClientSite(static_cast<IOleClientSite*>(other.Get())), S_OK);
  EXPECT_EQ(placed.Font().Get(), font.Get());
}

TEST(ZemOcxFont, PutCopiesPutrefHoldsAndNullMakesANewFont) {
  Placed<> placed;
  placed.Activate();
  const ComPtr<IFont> first = placed.Font();
  const ComPtr<IFont> given = MakeFont(u"DejaVu Sans", 120000);
  ComPtr<IDispatch> givenDisp;
  ASSERT_EQ(given.As(&givenDisp), S_OK);

  struct Step {
    const char* name;
    bool byReference;
    IDispatch* font;
  };
  const Step steps[] = {{"put", false, givenDisp.Get()}, {"putref", true, givenDisp.Get()}, {"null", true, nullptr}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    ComPtr<IPersistStreamInit> persist;
    ASSERT_EQ(placed.ocx.As(&persist), S_OK);
    ASSERT_EQ(persist->InitNew(), S_OK);  // clean
    placed.notify->changed.clear();
    const ComPtr<IFont> before = placed.Font();
    const int rebuilds = placed.object->RebuildCount();
    ASSERT_EQ(s.byReference ? placed.ocx->putref_Font(s.font) : placed.ocx->put_Font(s.font), S_OK);
    const ComPtr<IFont> now = placed.Font();
    ASSERT_TRUE(now);
    EXPECT_EQ(placed.notify->changed, std::vector<DISPID>{kDispidFont});
    EXPECT_EQ(persist->IsDirty(), S_OK);
    EXPECT_EQ(placed.object->RebuildCount(), rebuilds + 1);
    if (s.font == nullptr) {
      EXPECT_EQ(NameOf(now.Get()), pellegacy::GetHostDefaultFont(true).face);
      EXPECT_EQ(SizeOf(now.Get()), 200000);
    } else {
      EXPECT_EQ(now.Get() == given.Get(), s.byReference);
      EXPECT_EQ(now->IsEqual(given.Get()), S_OK);
    }
    // The font held now is watched: its changes rebuild. The one before is not.
    ASSERT_EQ(before->put_Italic(TRUE), S_OK);
    ASSERT_EQ(before->put_Italic(FALSE), S_OK);
    EXPECT_EQ(placed.object->RebuildCount(), rebuilds + 1);
    ASSERT_EQ(now->put_Underline(TRUE), S_OK);
    EXPECT_EQ(placed.object->RebuildCount(), rebuilds + 2);
    ASSERT_EQ(now->put_Underline(FALSE), S_OK);
  }
  EXPECT_NE(placed.Font().Get(), first.Get());

  // Something that is no font is refused and changes nothing.
  const ComPtr<IFont> held = placed.Font();
  ComPtr<IDispatch> notAFont;
  ASSERT_EQ(placed.ocx.As(&notAFont), S_OK);
  EXPECT_EQ(placed.ocx->put_Font(notAFont.Get()), E_INVALIDARG);
  EXPECT_EQ(placed.ocx->putref_Font(notAFont.Get()), E_INVALIDARG);
  EXPECT_EQ(placed.Font().Get(), held.Get());

  // Through dispatch, as the editor gives its font.
  ASSERT_EQ(tk::com::InvokeDispatch(placed.ocx.Get(), kDispidFont, DISPATCH_PROPERTYPUTREF, {Variant(givenDisp.Get())}),
            S_OK);
  EXPECT_EQ(placed.Font().Get(), given.Get());
}

TEST(ZemOcxFont, TheControlDrawsWithItsFontAndKeepsADeviceCopy) {
  Placed<> placed;
  // The site's DC shows the container at twice the size.
  placed.site->dc.SetMapMode(MM_ANISOTROPIC);
  placed.site->dc.SetWindowExt(1, 1);
  placed.site->dc.SetViewportExt(2, 2);
  placed.Activate();

  const ComPtr<IFont> font = MakeFont(u"DejaVu Sans Mono", 90000, true);
  ComPtr<IDispatch> disp;
  ASSERT_EQ(font.As(&disp), S_OK);
  ASSERT_EQ(placed.ocx->putref_Font(disp.Get()), S_OK);
  // The device copy: the same face at the DC's scale.
  ASSERT_NE(placed.object->DeviceFont(), nullptr);
  EXPECT_EQ(NameOf(placed.object->DeviceFont()), "DejaVu Sans Mono");
  EXPECT_EQ(SizeOf(placed.object->DeviceFont()), 180000);

  CRecordingDC dc;
  placed.Draw(dc, CRect(0, 0, 400, 120));
  const std::vector<std::string> fonts = Fonts(dc);
  ASSERT_FALSE(fonts.empty()) << dc.Dump();
  for (const std::string& f : fonts) EXPECT_EQ(f.rfind("DejaVu Sans Mono ", 0), 0u) << f;
  EXPECT_NE(std::find(fonts.begin(), fonts.end(), "DejaVu Sans Mono -9"), fonts.end())
      << ::testing::PrintToString(fonts);

  // A change of the font itself reaches the drawing and the device copy.
  ASSERT_EQ(font->put_Size(CY{110000}), S_OK);
  EXPECT_EQ(SizeOf(placed.object->DeviceFont()), 220000);
  CRecordingDC after;
  placed.Draw(after, CRect(0, 0, 400, 120));
  const std::vector<std::string> changed = Fonts(after);
  EXPECT_NE(std::find(changed.begin(), changed.end(), "DejaVu Sans Mono -11"), changed.end())
      << ::testing::PrintToString(changed);
}

TEST(ZemOcxFont, TheFontIsSavedAndLoadedWithTheOtherProperties) {
  Placed<> source;
  source.Activate();
  const ComPtr<IFont> font = MakeFont(u"DejaVu Serif", 145000, true);
  ASSERT_EQ(font->put_Weight(800), S_OK);
  ComPtr<IDispatch> disp;
  ASSERT_EQ(font.As(&disp), S_OK);
  ASSERT_EQ(source.ocx->put_Font(disp.Get()), S_OK);

  std::vector<BYTE> bytes;
  ASSERT_EQ(source.object->SaveState(bytes), S_OK);
  Placed<> target;
  ASSERT_EQ(target.object->LoadState(bytes), S_OK);
  const ComPtr<IFont> loaded = target.Font();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->IsEqual(font.Get()), S_OK);
  // The site that comes later keeps the loaded font.
  target.Activate();
  EXPECT_EQ(target.Font().Get(), loaded.Get());

  // A font cut short is refused; the font stays.
  std::vector<BYTE> cut(bytes);
  for (std::size_t i = 0; i + 4 < cut.size(); ++i) {
    if (cut[i] == 0x00 && cut[i + 1] == 0xFE && cut[i + 2] == 0xFF && cut[i + 3] == 0xFF && cut[i + 4] == 4) {
      cut.resize(i + 5 + 4 + 3);  // the kind, the face's length and part of the face
      break;
    }
  }
  ASSERT_LT(cut.size(), bytes.size());
  EXPECT_EQ(target.object->LoadState(cut), E_FAIL);
  EXPECT_EQ(target.Font().Get(), loaded.Get());
}

TEST(ZemOcxLineWidth, PensTakeTheWidthTheSiteConvertsAndNoneWithoutConversion) {
  // Width of the first pen the graphic selects while drawing the network.
  auto penWidths = [](auto& placed) {
    std::vector<long> widths;
    CRecordingDC dc;
    placed.Draw(dc, CRect(0, 0, 400, 120));
    for (const DrawRecord& r : dc.Records())
      if (r.op == "pen" && r.args.size() >= 2) widths.push_back(r.args[1]);
    return widths;
  };
  Placed<CCoordSite> converting;
  converting.Activate();
  ASSERT_EQ(converting.ocx->put_LineWidth(3), S_OK);
  const std::vector<long> wide = penWidths(converting);
  ASSERT_FALSE(wide.empty());
  EXPECT_NE(std::find(wide.begin(), wide.end(), 6), wide.end()) << ::testing::PrintToString(wide);

  // A site without the conversion, and a control without a site: 0.
  Placed<> plain;
  plain.Activate();
  ASSERT_EQ(plain.ocx->put_LineWidth(3), S_OK);
  const std::vector<long> thin = penWidths(plain);
  EXPECT_EQ(std::find(thin.begin(), thin.end(), 6), thin.end()) << ::testing::PrintToString(thin);
  Placed<> unsited;
  ASSERT_EQ(unsited.ocx->put_LineWidth(3), S_OK);
  EXPECT_EQ(unsited.object->DrawSettings().lineWidth, 0);
  EXPECT_EQ(plain.object->DrawSettings().lineWidth, 0);
  EXPECT_EQ(converting.object->DrawSettings().lineWidth, 6);
}

TEST(ZemOcxZoom, TheDrawnSizeAgainstTheControlsOwnSize) {
  struct Case {
    const char* name;
    CSize bounds, reference;
    bool himetric;
    bool zoomed;
    CSize numerator, denominator;
  };
  const Case cases[] = {
      {"same size", {200, 100}, {200, 100}, false, false, {200, 100}, {200, 100}},
      {"twice", {400, 200}, {200, 100}, false, true, {400, 200}, {200, 100}},
      {"from HIMETRIC", {96, 96}, {2540, 5080}, true, true, {96, 96}, {96, 192}},
      {"empty bounds", {0, 100}, {200, 100}, false, false, {1, 1}, {1, 1}},
      {"no own size", {200, 100}, {200, 0}, false, false, {1, 1}, {1, 1}},
  };
  CRecordingDC screen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pellegacy::DrawZoom zoom = pellegacy::ZoomOf(c.bounds, c.reference, c.himetric, screen);
    EXPECT_EQ(zoom.zoomed, c.zoomed);
    EXPECT_EQ(zoom.numerator, c.numerator);
    EXPECT_EQ(zoom.denominator, c.denominator);
  }

  // A laid-out control drawn at twice its natural size is zoomed by two.
  Placed<> placed;
  placed.Activate();
  const CSize natural = placed.object->NaturalSize();
  ASSERT_GT(natural.cx, 0);
  CRecordingDC dc;
  placed.Draw(dc, CRect(0, 0, natural.cx * 2, natural.cy * 2));
  EXPECT_TRUE(placed.object->LastZoom().zoomed);
  EXPECT_EQ(placed.object->LastZoom().numerator, CSize(natural.cx * 2, natural.cy * 2));
  EXPECT_EQ(placed.object->LastZoom().denominator, natural);
  CRecordingDC same;
  placed.Draw(same, CRect(CPoint(0, 0), natural));
  EXPECT_FALSE(placed.object->LastZoom().zoomed);
}

}  // namespace zem_ocx_font_test
