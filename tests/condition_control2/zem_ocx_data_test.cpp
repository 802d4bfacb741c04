// The condition control's own data object: the formats it offers, the
// text, the picture as an enhanced metafile and as a metafile picture, the
// refusals, and the data advise sinks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/control/data_object.h"
#include "platform/draw/targets.h"
#include "tests/condition_control2/control2_test_support.h"

namespace zem_ocx_data_test {

namespace ctl = tk::control;
using control2_support::Placed;
using tk::com::ComPtr;

// A medium that is released when it goes.
struct Medium {
  STGMEDIUM m;
  ~Medium() { ReleaseStgMedium(&m); }
};

// Builds a request for the content aspect with no target device and index -1, which stands for the
// whole content. The tymed argument is a bit mask, so one request can accept several media at
// once.
FORMATETC Format(UINT format, DWORD tymed) {
  return FORMATETC{static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1, tymed};
}

// QueryInterface hands over a counted reference and the ComPtr releases it. A refusal records a
// test failure and gives back a null pointer.
ComPtr<IDataObject> DataOf(IUnknown* control) {
  ComPtr<IDataObject> data;
  EXPECT_EQ(control->QueryInterface(IDataObject::iid, data.PutVoid()), S_OK);
  return data;
}

// Matches part of a record's text, so "E 1.0" is also found inside a longer drawn string.
bool Contains(const CMetaFile& picture, const std::string& text) {
  for (const DrawRecord& r : picture.Records())
    if (r.text.find(text) != std::string::npos) return true;
  return false;
}

// Keeps the format of each data change in the order it arrives, so a test can check both which
// notices came and how many. The medium and the other notifications are ignored.
class CAdviseSink : public tk::com::ComObject<IAdviseSink> {
 public:
  void OnDataChange(FORMATETC* format, STGMEDIUM*) override { formats.push_back(format->cfFormat); }
  void OnViewChange(DWORD, LONG) override {}
  void OnRename(void*) override {}
  void OnSave() override {}
  void OnClose() override {}
  std::vector<CLIPFORMAT> formats;
};

TEST(ZemOcxData, TheThreeFormatsAreOfferedButNotAnnounced) {
  Placed<> placed;
  const ComPtr<IDataObject> data = DataOf(placed.ocx.Get());
  ASSERT_TRUE(data);
  ComPtr<IEnumFORMATETC> formats;
  ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
  // One slot more than the formats expected: asking for four and getting S_FALSE with three
  // fetched shows that the list ends there.
  FORMATETC got[4];
  ULONG fetched = 0;
  EXPECT_EQ(formats->Next(4, got, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 3u);
  // Compared index by index, so the order of the formats is checked as well as their media.
  const std::pair<UINT, DWORD> expected[] = {
      {CF_ENHMETAFILE, TYMED_ENHMF}, {CF_METAFILEPICT, TYMED_MFPICT}, {CF_TEXT, TYMED_HGLOBAL}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(got[i].cfFormat, expected[i].first);
    EXPECT_EQ(got[i].tymed, expected[i].second);
    EXPECT_EQ(got[i].dwAspect, DVASPECT_CONTENT);
    EXPECT_EQ(got[i].lindex, -1);
    EXPECT_EQ(got[i].ptd, nullptr);
  }
  ComPtr<IEnumFORMATETC> none;
  EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, &none), S_FALSE);
  EXPECT_FALSE(none);

  // QueryGetData refuses the very text format that the enumerator has just listed, and GetData
  // delivers it in the next test. A caller cannot use this answer to predict what GetData does.
  FORMATETC text = Format(CF_TEXT, TYMED_HGLOBAL);
  EXPECT_EQ(data->QueryGetData(&text), DV_E_FORMATETC);
  EXPECT_EQ(data->QueryGetData(nullptr), E_INVALIDARG);
  Medium medium;
  FORMATETC out;
  EXPECT_EQ(data->GetDataHere(&text, &medium.m), E_NOTIMPL);
  EXPECT_EQ(data->GetCanonicalFormatEtc(&text, &out), E_NOTIMPL);
  EXPECT_EQ(data->SetData(&text, &medium.m, FALSE), E_NOTIMPL);
}

TEST(ZemOcxData, TheTextNamesTheConditionAndWrongRequestsAreRefused) {
  Placed<> placed;
  placed.Activate();
  const ComPtr<IDataObject> data = DataOf(placed.ocx.Get());
  struct Case {
    const char* name;
    UINT format;
    DWORD tymed;
    HRESULT answer;
  };
  // The format is judged apart from the medium: an unknown format gives DV_E_FORMATETC, a known
  // one without its own medium in the mask gives DV_E_TYMED. In the first case the mask holds
  // memory and stream, and memory is what comes back.
  const Case cases[] = {
      {"text in memory", CF_TEXT, TYMED_HGLOBAL | TYMED_ISTREAM, S_OK},
      {"text in a stream", CF_TEXT, TYMED_ISTREAM, DV_E_TYMED},
      {"metafile picture as memory", CF_METAFILEPICT, TYMED_HGLOBAL, DV_E_TYMED},
      {"enhanced metafile as a metafile picture", CF_ENHMETAFILE, TYMED_MFPICT, DV_E_TYMED},
      {"a bitmap", 2, TYMED_GDI, DV_E_FORMATETC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FORMATETC format = Format(c.format, c.tymed);
    Medium medium;
    EXPECT_EQ(data->GetData(&format, &medium.m), c.answer);
    if (c.answer != S_OK) {
      // A refusal must leave the medium empty, because Medium's destructor releases it either way.
      EXPECT_EQ(medium.m.tymed, TYMED_NULL);
      continue;
    }
    ASSERT_EQ(medium.m.tymed, TYMED_HGLOBAL);
    // With no release object the receiver owns the memory, and ReleaseStgMedium frees it.
    EXPECT_EQ(medium.m.pUnkForRelease, nullptr);
    const std::string expected = "T1 : M 1.0 & E 2.0";
    // The block includes the terminating zero: 18 characters of text make 19 bytes.
    ASSERT_EQ(GlobalSize(medium.m.hGlobal), expected.size() + 1);
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(medium.m.hGlobal))), expected);
  }
  FORMATETC text = Format(CF_TEXT, TYMED_HGLOBAL);
  EXPECT_EQ(data->GetData(&text, nullptr), E_POINTER);
}

TEST(ZemOcxData, ThePictureComesAsEnhancedMetafileAndAsMetafilePicture) {
  // Without a site the control has no DC to render with.
  Placed<> unsited;
  const ComPtr<IDataObject> none = DataOf(unsited.ocx.Get());
  for (UINT format : {CF_ENHMETAFILE, CF_METAFILEPICT}) {
    // The mask accepts the medium of both formats, so the refusal cannot come from a wrong medium.
    FORMATETC request = Format(format, TYMED_ENHMF | TYMED_MFPICT);
    Medium medium;
    EXPECT_EQ(none->GetData(&request, &medium.m), E_UNEXPECTED) << format;
  }

  Placed<> placed;
  placed.Activate();
  const ComPtr<IDataObject> data = DataOf(placed.ocx.Get());
  FORMATETC enh = Format(CF_ENHMETAFILE, TYMED_ENHMF);
  Medium enhanced;
  ASSERT_EQ(data->GetData(&enh, &enhanced.m), S_OK);
  ASSERT_EQ(enhanced.m.tymed, TYMED_ENHMF);
  const CMetaFile* picture = ctl::MetaFileOf(enhanced.m.hEnhMetaFile);
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(Contains(*picture, "E 1.0"));
  // The length is given because the text holds zeros: 24 characters, a zero, the two of "T1" and
  // two closing zeros make 29. Without it the string would end at the first zero.
  EXPECT_EQ(placed.object->MetafileDescription(), std::string("Velumar Condition Editor\0T1\0\0", 29));

  FORMATETC mfp = Format(CF_METAFILEPICT, TYMED_MFPICT);
  Medium pictured;
  ASSERT_EQ(data->GetData(&mfp, &pictured.m), S_OK);
  ASSERT_EQ(pictured.m.tymed, TYMED_MFPICT);
  const auto* block = static_cast<const METAFILEPICT*>(GlobalLock(pictured.m.hGlobal));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->mm, 8);
  // Ten times the natural size, whatever the zoom.
  const CSize natural = placed.object->NaturalSize();
  EXPECT_EQ(block->xExt, natural.cx * 10);
  EXPECT_EQ(block->yExt, natural.cy * 10);
  // The picture is reached in two steps: the global memory holds the METAFILEPICT block, and its
  // hMF is the handle of the metafile.
  ASSERT_NE(ctl::MetaFileOf(block->hMF), nullptr);
  EXPECT_TRUE(Contains(*ctl::MetaFileOf(block->hMF), "M 2.0"));
}

TEST(ZemOcxData, DataAdviseSinksHearOfAChangedFontUntilTheyLeave) {
  Placed<> placed;
  placed.Activate();
  const ComPtr<IDataObject> data = DataOf(placed.ocx.Get());
  ComPtr<IEnumSTATDATA> list;
  EXPECT_EQ(data->EnumDAdvise(&list), E_FAIL);  // no holder before the first advise
  EXPECT_EQ(data->DUnadvise(1), OLE_E_NOCONNECTION);

  auto sink = tk::com::MakeComObject<CAdviseSink>();
  FORMATETC text = Format(CF_TEXT, TYMED_HGLOBAL);
  DWORD connection = 0;
  ASSERT_EQ(data->DAdvise(&text, 0, sink.Get(), &connection), S_OK);
  EXPECT_EQ(connection, 1u);
  ASSERT_EQ(data->EnumDAdvise(&list), S_OK);
  STATDATA stat[2];
  ULONG fetched = 0;
  EXPECT_EQ(list->Next(2, stat, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 1u);
  EXPECT_EQ(stat[0].dwConnection, 1u);
  EXPECT_EQ(stat[0].pAdvSink, static_cast<IAdviseSink*>(sink.Get()));
  // The enumerator returns the sink with a reference of its own, which the caller has to give
  // back.
  stat[0].pAdvSink->Release();

  ASSERT_EQ(placed.ocx->putref_Font(nullptr), S_OK);
  // Exactly one entry: connecting and changing the font together give a single notice, in the
  // format that was registered.
  EXPECT_EQ(sink->formats, std::vector<CLIPFORMAT>{CF_TEXT});
  ASSERT_EQ(data->DUnadvise(connection), S_OK);
  EXPECT_EQ(data->DUnadvise(connection), OLE_E_NOCONNECTION);
  // The same call that ended in a notice above; the count staying at one shows that the sink is
  // really disconnected.
  ASSERT_EQ(placed.ocx->putref_Font(nullptr), S_OK);
  EXPECT_EQ(sink->formats.size(), 1u);
}

}  // namespace zem_ocx_data_test
