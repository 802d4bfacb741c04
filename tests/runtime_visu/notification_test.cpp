// The control created by its class id, as a container sees it: the
// property-change sinks on its connection point are asked before a stock
// property changes and told after it, and the data advise sinks hear of
// every change; its picture comes as an enhanced metafile.
#include <gtest/gtest.h>

#include <vector>

#include "platform/com/activation.h"
#include "platform/com/data_object.h"
#include "tests/runtime_visu/visu_fixture.h"

namespace visu_notification_test {

using tk::com::ComPtr;

// Keeps the ids it was asked about and told of, in order of arrival, so that tests can compare
// whole lists and catch a missing or doubled call.
class CPropertySink final : public tk::com::ComObject<IPropertyNotifySink> {
 public:
  HRESULT OnChanged(DISPID id) override {
    changed.push_back(id);
    return S_OK;
  }
  // Returning S_FALSE vetoes the change. The id is recorded before the answer, so a refused
  // request still shows up in `asked`.
  HRESULT OnRequestEdit(DISPID id) override {
    asked.push_back(id);
    return refuse ? S_FALSE : S_OK;
  }
  std::vector<DISPID> asked, changed;
  bool refuse = false;
};

// Counts data changes only; the other notifications are accepted and ignored.
class CDataSink final : public tk::com::ComObject<IAdviseSink> {
 public:
  void OnDataChange(FORMATETC*, STGMEDIUM*) override { ++changes; }
  void OnViewChange(DWORD, LONG) override {}
  void OnRename(void*) override {}
  void OnSave() override {}
  void OnClose() override {}
  int changes = 0;
};

// Creates a fresh control for each test with one property sink and one data sink already advised,
// so that a test only sets values and reads what the sinks recorded.
class VisuNotification : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(visu_test::RegisterVisuModule());
    ASSERT_EQ(CoCreateInstance(CLSID_TakroVisu, nullptr, CLSCTX_INPROC_SERVER, ITakroVisu::iid, visu.PutVoid()),
              S_OK);
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(visu->QueryInterface(IConnectionPointContainer::iid, container.PutVoid()), S_OK);
    ASSERT_EQ(container->FindConnectionPoint(IPropertyNotifySink::iid, &point), S_OK);
    ASSERT_EQ(point->Advise(properties->GetUnknown(), &propertyCookie), S_OK);
    ASSERT_EQ(visu->QueryInterface(IDataObject::iid, data.PutVoid()), S_OK);
    // No particular clipboard format and no medium: the wildcard that asks to hear of every data
    // change.
    FORMATETC any{0, nullptr, DVASPECT_CONTENT, -1, TYMED_NULL};
    ASSERT_EQ(data->DAdvise(&any, 0, dataSink.Get(), &dataCookie), S_OK);
    ASSERT_EQ(visu->QueryInterface(IPersistStreamInit::iid, persist.PutVoid()), S_OK);
    // Runs after both sinks are advised and leaves the control clean, which the first IsDirty
    // check relies on. It must not notify the property sink, as the selection colour test compares
    // the full lists.
    ASSERT_EQ(persist->InitNew(), S_OK);
  }
  // The pointers are tested because SetUp may have stopped at a failed assertion before filling
  // them.
  void TearDown() override {
    if (point) point->Unadvise(propertyCookie);
    if (data) data->DUnadvise(dataCookie);
  }

  ComPtr<ITakroVisu> visu;
  ComPtr<IConnectionPoint> point;
  ComPtr<IDataObject> data;
  ComPtr<IPersistStreamInit> persist;
  ComPtr<CPropertySink> properties = tk::com::MakeComObject<CPropertySink>();
  ComPtr<CDataSink> dataSink = tk::com::MakeComObject<CDataSink>();
  // Each cookie is the only handle for ending its connection; TearDown passes both back.
  DWORD propertyCookie = 0, dataCookie = 0;
};

// Takes each property through a refused write and then an accepted one with the same value, so the
// only difference between the two passes is the sink's answer.
TEST_F(VisuNotification, StockPropertiesAskTheSinksAndTellThemAndTheDataSinks) {
  struct Case {
    const char* name;
    DISPID id;
    // `put` writes the new value and hands back the control's result; `taken` reads the property
    // again and tells whether it now holds that value.
    std::function<HRESULT()> put;
    std::function<bool()> taken;
  };
  // Shared by the colour lambdas, which capture it by reference, so it has to outlive the table.
  OLE_COLOR c = 0;
  const Case cases[] = {
      {"BackColor", dispidVisuBackColor, [&] { return visu->put_BackColor(RGB(1, 2, 3)); },
       [&] { return visu->get_BackColor(&c) == S_OK && c == RGB(1, 2, 3); }},
      {"ForeColor", dispidVisuForeColor, [&] { return visu->put_ForeColor(RGB(4, 5, 6)); },
       [&] { return visu->get_ForeColor(&c) == S_OK && c == RGB(4, 5, 6); }},
      {"Font", dispidVisuFont, [&] { return visu->put_Font(visu_test::MakeVisuFont("DejaVu Sans", 12).Get()); },
       [&] { return visu_test::VisuFontText(visu.Get()) == "DejaVu Sans 12"; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Refused: nothing changes, nobody hears of it.
    properties->refuse = true;
    // The sinks are shared by all cases, so the records of the previous case have to go first.
    properties->asked.clear();
    properties->changed.clear();
    dataSink->changes = 0;
    // The refusal reaches the caller as S_FALSE, which is a success code: a SUCCEEDED test would
    // not notice that nothing was set.
    EXPECT_EQ(k.put(), S_FALSE);
    EXPECT_EQ(properties->asked, std::vector<DISPID>{k.id});
    EXPECT_TRUE(properties->changed.empty());
    EXPECT_EQ(dataSink->changes, 0);
    EXPECT_FALSE(k.taken());
    EXPECT_EQ(persist->IsDirty(), S_FALSE);

    properties->refuse = false;
    EXPECT_EQ(k.put(), S_OK);
    EXPECT_TRUE(k.taken());
    // Only `changed` is compared here, because `asked` still holds the request from the refused
    // pass.
    EXPECT_EQ(properties->changed, std::vector<DISPID>{k.id});
    EXPECT_EQ(dataSink->changes, 1);
    EXPECT_EQ(persist->IsDirty(), S_OK);
    // Clears the dirty flag again; otherwise the next case would fail its check that a refused
    // write leaves the control clean.
    persist->InitNew();
  }
}

TEST_F(VisuNotification, TheSelectionColourIsAskedForAndToldOnlyWhenItChanges) {
  properties->refuse = true;
  EXPECT_EQ(visu->put_SelectionColor(RGB(7, 8, 9)), S_FALSE);
  OLE_COLOR c = 0;
  visu->get_SelectionColor(&c);
  // The refused colour was not stored: the property still reads as unset.
  EXPECT_EQ(c, kOleColorUnset);
  properties->refuse = false;
  EXPECT_EQ(visu->put_SelectionColor(RGB(7, 8, 9)), S_OK);
  EXPECT_EQ(visu->put_SelectionColor(RGB(7, 8, 9)), S_OK);  // the same again: no news
  // Three writes give three requests: the refused one, the accepted one and the repeat. The sink
  // is asked before the value is compared, so even the repeat asks, but only the accepted write is
  // told.
  EXPECT_EQ(properties->asked, (std::vector<DISPID>{dispidVisuSelectionColor, dispidVisuSelectionColor,
                                                    dispidVisuSelectionColor}));
  EXPECT_EQ(properties->changed, std::vector<DISPID>{dispidVisuSelectionColor});
  EXPECT_EQ(dataSink->changes, 0);  // not a stock property
}

TEST_F(VisuNotification, ThePictureAndTheAdviseConnections) {
  FORMATETC picture{static_cast<CLIPFORMAT>(CF_ENHMETAFILE), nullptr, DVASPECT_CONTENT, -1, TYMED_ENHMF};
  EXPECT_EQ(data->QueryGetData(&picture), S_OK);
  STGMEDIUM medium;
  ASSERT_EQ(data->GetData(&picture, &medium), S_OK);
  EXPECT_EQ(medium.tymed, static_cast<DWORD>(TYMED_ENHMF));
  EXPECT_NE(medium.hEnhMetaFile, nullptr);
  // The caller owns the medium GetData filled and must free the metafile through it.
  ReleaseStgMedium(&medium);
  FORMATETC text{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  EXPECT_EQ(data->QueryGetData(&text), DV_E_FORMATETC);
  EXPECT_EQ(data->GetData(&text, &medium), DV_E_FORMATETC);
  FORMATETC wrongMedium = picture;
  wrongMedium.tymed = TYMED_HGLOBAL;
  // A known format on the wrong medium gets its own error, distinct from the unknown format above.
  EXPECT_EQ(data->GetData(&wrongMedium, &medium), DV_E_TYMED);

  ComPtr<IEnumSTATDATA> advised;
  ASSERT_EQ(data->EnumDAdvise(&advised), S_OK);
  STATDATA one{};
  ULONG fetched = 0;
  // The fixture's data sink is the only connection, so the first entry must carry its cookie.
  ASSERT_EQ(advised->Next(1, &one, &fetched), S_OK);
  EXPECT_EQ(one.dwConnection, dataCookie);
  // The enumerator hands out the sink with a reference that the caller has to release.
  if (one.pAdvSink) one.pAdvSink->Release();

  // After the unadvise the sink hears nothing more.
  ASSERT_EQ(data->DUnadvise(dataCookie), S_OK);
  // The cookie is spent after the first call, so a second one finds no connection.
  EXPECT_EQ(data->DUnadvise(dataCookie), OLE_E_NOCONNECTION);
  // Keeps TearDown from passing the spent cookie again.
  dataCookie = 0;
  visu->put_BackColor(RGB(9, 9, 9));
  EXPECT_EQ(dataSink->changes, 0);
}

// A container's quick activation advises both of its sinks in the one
// call, and each can be let go again by its cookie.
TEST_F(VisuNotification, QuickActivationAdvisesTheContainersSinks) {
  ComPtr<IQuickActivate> quick;
  ASSERT_EQ(visu->QueryInterface(IQuickActivate::iid, quick.PutVoid()), S_OK);
  // A second sink beside the fixture's, so that its record shows only what came through the quick
  // activation.
  ComPtr<CPropertySink> second = tk::com::MakeComObject<CPropertySink>();
  ComPtr<visu_test::CErrorSink> events = tk::com::MakeComObject<visu_test::CErrorSink>();
  QACONTAINER container;
  container.pPropertyNotifySink = second.Get();
  container.pUnkEventSink = events->GetUnknown();
  QACONTROL control;
  EXPECT_EQ(quick->QuickActivate(nullptr, &control), E_POINTER);
  // Differs from the good container in its size field alone, so the refusal can only come from
  // that.
  QACONTAINER small = container;
  small.cbSize = 8;
  EXPECT_EQ(quick->QuickActivate(&small, &control), E_INVALIDARG);
  ASSERT_EQ(quick->QuickActivate(&container, &control), S_OK);
  EXPECT_EQ(control.dwMiscStatus, qor::visu::kVisuMiscStatus);
  EXPECT_NE(control.dwPropNotifyCookie, 0u);
  EXPECT_NE(control.dwEventCookie, 0u);

  visu->put_BackColor(RGB(1, 1, 1));
  EXPECT_EQ(second->changed, std::vector<DISPID>{dispidVisuBackColor});
  // The cookie is taken by the ordinary connection point, so quick activation and Advise share one
  // set of connections.
  EXPECT_EQ(point->Unadvise(control.dwPropNotifyCookie), S_OK);
  ComPtr<IConnectionPointContainer> points;
  ASSERT_EQ(visu->QueryInterface(IConnectionPointContainer::iid, points.PutVoid()), S_OK);
  ComPtr<IConnectionPoint> eventPoint;
  ASSERT_EQ(points->FindConnectionPoint(DIID__ITakroVisuEvents, &eventPoint), S_OK);
  EXPECT_EQ(eventPoint->Unadvise(control.dwEventCookie), S_OK);

  SIZE extent{};
  ASSERT_EQ(quick->GetContentExtent(&extent), S_OK);
  // Extents are in hundredths of a millimetre: 5080 is 50.8 mm, or two inches, each way.
  EXPECT_EQ(extent.cx, 5080);
  EXPECT_EQ(extent.cy, 5080);
  SIZE wider{7620, 2540};
  EXPECT_EQ(quick->SetContentExtent(&wider), S_OK);
  ASSERT_EQ(quick->GetContentExtent(&extent), S_OK);
  EXPECT_EQ(extent.cx, 7620);
  // One zero side is enough for a refusal, although the height is positive.
  SIZE none{0, 10};
  EXPECT_EQ(quick->SetContentExtent(&none), E_INVALIDARG);
}

// The font is an object: by reference the container's own, by value a
// copy; a changed copy leaves the control's font as it was.
TEST_F(VisuNotification, TheFontIsAFontObject) {
  ComPtr<IFontDisp> given = visu_test::MakeVisuFont("DejaVu Sans", 12);
  ASSERT_TRUE(given);
  ComPtr<IFontDisp> held;
  EXPECT_EQ(visu->get_Font(&held), S_OK);
  EXPECT_FALSE(held);  // none: the container's

  ASSERT_EQ(visu->putref_Font(given.Get()), S_OK);
  ASSERT_EQ(visu->get_Font(&held), S_OK);
  // The same pointer comes back: putref keeps the container's object itself.
  EXPECT_EQ(held.Get(), given.Get());

  ASSERT_EQ(visu->put_Font(given.Get()), S_OK);
  // Lets go of the earlier font, so that the comparison below sees only what the next get_Font
  // returns.
  held = nullptr;
  ASSERT_EQ(visu->get_Font(&held), S_OK);
  EXPECT_NE(held.Get(), given.Get());
  ComPtr<IFont> original;
  ASSERT_EQ(given->QueryInterface(IFont::iid, original.PutVoid()), S_OK);
  // Changes the container's object after it was passed by value; the control's text and its own
  // font object must both stay as they were.
  original->put_Bold(TRUE);
  EXPECT_EQ(visu_test::VisuFontText(visu.Get()), "DejaVu Sans 12");
  ComPtr<IFont> copy;
  ASSERT_EQ(held->QueryInterface(IFont::iid, copy.PutVoid()), S_OK);
  // Starts as TRUE, so a get_Bold that wrote nothing would fail the check.
  BOOL bold = TRUE;
  copy->get_Bold(&bold);
  EXPECT_FALSE(bold);

  // Any object that is no font is refused.
  EXPECT_EQ(visu->put_Font(reinterpret_cast<IFontDisp*>(properties->GetUnknown())), E_INVALIDARG);
  // A null reference is accepted and takes the control back to having no font of its own, as at
  // the start of the test.
  EXPECT_EQ(visu->putref_Font(nullptr), S_OK);
  held = nullptr;
  EXPECT_EQ(visu->get_Font(&held), S_OK);
  EXPECT_FALSE(held);
}

}  // namespace visu_notification_test
