/*
 * Checks object identity, reference counting and error reporting in the COM support code, using
 * the local classes Square and Failing next to the shared Probe. Many checks read a count straight
 * after a step, so the expected numbers depend on which pointers are still held at that line. The
 * error information tests share one slot through SetErrorInfo and GetErrorInfo, and the first of
 * them expects to find it empty. Both therefore take out or clear what they put there.
 */
#include <gtest/gtest.h>

#include "platform/com/com.h"
#include "tests/com/test_objects.h"

namespace {

using comtest::IProbe;
using comtest::Probe;
using comtest::RefCount;
using tk::com::ComObject;
using tk::com::ComPtr;
using tk::com::Variant;

// Comes from IDispatch while IColor comes straight from IUnknown, so a Square contains separate
// IUnknown bases and the identity checks have something to prove.
struct IShape : IDispatch {
  TK_COM_INTERFACE(IShape, IDispatch, "{A1B2C3D4-0001-4000-8000-000000000001}")
  virtual HRESULT Area(LONG* area) = 0;
};
struct IColor : IUnknown {
  TK_COM_INTERFACE(IColor, IUnknown, "{A1B2C3D4-0002-4000-8000-000000000002}")
  virtual HRESULT Rgb(COLORREF* rgb) = 0;
};

class Square final : public tk::com::DispatchImpl<Square, ComObject<IShape, IColor>> {
 public:
  HRESULT Area(LONG* area) override {
    *area = 4;
    return S_OK;
  }
  HRESULT Rgb(COLORREF* rgb) override {
    *rgb = RGB(1, 2, 3);
    return S_OK;
  }
  // The table is empty because the tests call Area through the vtable, never by name or id. It is
  // a local static so that the returned reference outlives the call.
  static const std::vector<tk::com::DispMember<Square>>& DispatchMembers() {
    static const std::vector<tk::com::DispMember<Square>> members;
    return members;
  }
};

TEST(ComObject, QueryInterfaceAnswersListedAndBaseInterfaces) {
  ComPtr<Square> square = tk::com::MakeComObject<Square>();
  ASSERT_TRUE(square);
  EXPECT_EQ(RefCount(square->GetUnknown()), 1u);
  struct Case {
    const IID& iid;
    HRESULT hr;
  };
  for (const Case& c : {Case{IUnknown::iid, S_OK}, Case{IShape::iid, S_OK}, Case{IDispatch::iid, S_OK},
                        Case{IColor::iid, S_OK}, Case{IProbe::iid, E_NOINTERFACE},
                        Case{IClassFactory::iid, E_NOINTERFACE}}) {
    SCOPED_TRACE(tk::com::GuidToString(c.iid));
    // Starts as a non-null dummy, so the null check after a refused query proves that
    // QueryInterface cleared the output.
    void* raw = reinterpret_cast<void*>(1);
    EXPECT_EQ(square->QueryInterface(c.iid, &raw), c.hr);
    if (c.hr == S_OK) {
      ASSERT_NE(raw, nullptr);
      // One reference belongs to square and one to raw. Releasing raw brings the count back to 1
      // for the next case.
      EXPECT_EQ(RefCount(square->GetUnknown()), 2u);
      static_cast<IUnknown*>(raw)->Release();
    } else {
      EXPECT_EQ(raw, nullptr);
    }
  }
  EXPECT_EQ(RefCount(square->GetUnknown()), 1u);
  EXPECT_EQ(square->QueryInterface(IUnknown::iid, nullptr), E_POINTER);

  // One identity whichever interface it is asked through.
  ComPtr<IColor> color = ComPtr<IShape>(square.Get()).As<IColor>();
  ASSERT_TRUE(color);
  // The two arguments point at different bases of one Square, so a plain comparison of addresses
  // could not be relied on here.
  EXPECT_TRUE(tk::com::IsSameObject(color.Get(), static_cast<IShape*>(square.Get())));
  ComPtr<IDispatch> dispatch = color.As<IDispatch>();
  LONG area = 0;
  EXPECT_EQ(dispatch.As<IShape>()->Area(&area), S_OK);
  EXPECT_EQ(area, 4);
  EXPECT_FALSE(tk::com::IsSameObject(color.Get(), tk::com::MakeComObject<Probe>()->GetUnknown()));
}

class Failing final : public ComObject<IProbe> {
 public:
  // The flags belong to the test, because the object is already gone when they are read.
  Failing(bool* released, bool* destroyed) : released_(released), destroyed_(destroyed) {}
  ~Failing() override { *destroyed_ = true; }
  HRESULT FinalConstruct() override { return E_ACCESSDENIED; }
  void FinalRelease() override { *released_ = true; }
  ULONG Count() override { return 0; }

 private:
  bool* released_;
  bool* destroyed_;
};

TEST(ComObject, FailedFinalConstructDestroysTheObject) {
  bool released = false, destroyed = false;
  ComPtr<Failing> obj;
  // A failure in FinalConstruct must still run FinalRelease and the destructor, pass the error
  // code on and leave obj empty.
  EXPECT_EQ(tk::com::CreateComObject(&obj, &released, &destroyed), E_ACCESSDENIED);
  EXPECT_FALSE(obj);
  EXPECT_TRUE(released);
  EXPECT_TRUE(destroyed);
}

TEST(ComObject, LiveObjectsLockTheModule) {
  // Compares with a starting value instead of zero, so locks held elsewhere in the process do not
  // disturb the result.
  const long before = tk::com::detail::ModuleLockCount();
  {
    ComPtr<Probe> a = tk::com::MakeComObject<Probe>();
    ComPtr<Probe> b = tk::com::MakeComObject<Probe>();
    EXPECT_EQ(tk::com::detail::ModuleLockCount(), before + 2);
  }
  EXPECT_EQ(tk::com::detail::ModuleLockCount(), before);
}

TEST(ComPtr, ManagesReferences) {
  bool destroyed = false;
  ComPtr<Probe> owner = tk::com::MakeComObject<Probe>(&destroyed);
  ComPtr<IProbe> copy = owner;  // converting copy takes a reference
  EXPECT_EQ(copy->Count(), 2u);
  // A move hands the reference over, so the count stays at 2 and copy ends up empty.
  ComPtr<IProbe> moved = std::move(copy);
  EXPECT_FALSE(copy);
  EXPECT_EQ(moved->Count(), 2u);

  IProbe* raw = moved.Detach();
  EXPECT_EQ(raw->Count(), 2u);
  ComPtr<IProbe> attached;
  // Detach gave up the pointer without releasing it, and Attach takes it over without adding a
  // reference. The count stays at 2 throughout.
  attached.Attach(raw);
  EXPECT_EQ(attached->Count(), 2u);

  IProbe** out = &attached;  // out parameter: releases first
  EXPECT_FALSE(attached);
  EXPECT_EQ(owner->Count(), 1u);
  *out = owner.Get();
  // Writing through out adds no reference, so this call supplies the one that attached will
  // release later.
  owner->AddRef();

  ComPtr<IUnknown> unk;
  EXPECT_EQ(attached.As(&unk), S_OK);
  EXPECT_EQ(owner->Count(), 3u);
  ComPtr<IDispatch> none;
  EXPECT_EQ(attached.As(&none), E_NOINTERFACE);
  EXPECT_FALSE(none);

  ComPtr<IProbe> viaVoid;
  EXPECT_EQ(unk->QueryInterface(IProbe::iid, viaVoid.PutVoid()), S_OK);
  // The four holders are owner, attached, unk and viaVoid; dropping the last three leaves 1.
  EXPECT_EQ(owner->Count(), 4u);
  viaVoid = nullptr;
  unk.Reset();
  attached.Reset();
  EXPECT_EQ(owner->Count(), 1u);
  owner = nullptr;
  EXPECT_TRUE(destroyed);
}

TEST(ErrorInfo, GetHandsTheObjectOverOnce) {
  IErrorInfo* none = reinterpret_cast<IErrorInfo*>(1);
  EXPECT_EQ(GetErrorInfo(0, &none), S_FALSE);
  EXPECT_EQ(none, nullptr);

  ComPtr<ICreateErrorInfo> create;
  ASSERT_EQ(CreateErrorInfo(&create), S_OK);
  create->SetSource(const_cast<LPOLESTR>(u"Source"));
  create->SetDescription(const_cast<LPOLESTR>(u"Beschreibung \u00e4"));
  create->SetHelpFile(const_cast<LPOLESTR>(u"help.chm"));
  create->SetHelpContext(42);
  create->SetGUID(IColor::iid);
  // The temporary IErrorInfo pointer dies with this statement, so the slot has to hold a reference
  // of its own.
  ASSERT_EQ(SetErrorInfo(0, create.As<IErrorInfo>().Get()), S_OK);

  ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  ASSERT_TRUE(info);
  tk::com::Bstr text;
  info->GetDescription(&text);
  EXPECT_EQ(text.ToUtf8(), "Beschreibung \xC3\xA4");
  info->GetSource(&text);
  EXPECT_EQ(text.ToUtf8(), "Source");
  info->GetHelpFile(&text);
  EXPECT_EQ(text.ToUtf8(), "help.chm");
  DWORD context = 0;
  info->GetHelpContext(&context);
  EXPECT_EQ(context, 42u);
  GUID guid{};
  info->GetGUID(&guid);
  EXPECT_EQ(guid, IColor::iid);
  ComPtr<IErrorInfo> again;
  // Reading the slot empties it, so a second read finds nothing and reports S_FALSE.
  EXPECT_EQ(GetErrorInfo(0, &again), S_FALSE);

  SetErrorInfo(0, info.Get());
  // Setting null discards the object stored just before.
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(GetErrorInfo(0, &again), S_FALSE);
}

TEST(ErrorInfo, ReportErrorNamesTheClassAndReturnsTheResult) {
  // No ProgID is registered for this id, so the error source falls back to the id in text form.
  const CLSID unregistered = tk::com::MakeGuid("{A1B2C3D4-0003-4000-8000-000000000003}");
  EXPECT_EQ(tk::com::ReportError(unregistered, "nicht gefunden", IColor::iid, E_INVALIDARG), E_INVALIDARG);
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  tk::com::Bstr text;
  info->GetSource(&text);
  EXPECT_EQ(text.ToUtf8(), "{A1B2C3D4-0003-4000-8000-000000000003}");
  info->GetDescription(&text);
  EXPECT_EQ(text.ToUtf8(), "nicht gefunden");
}

TEST(Enumerators, VariantEnumeratorWalksASnapshot) {
  ComPtr<IEnumVARIANT> e;
  ASSERT_EQ(tk::com::CreateEnumVariant({Variant(1), Variant("two"), Variant(3.0)}, &e), S_OK);
  VARIANT items[3];
  ULONG fetched = 99;
  ASSERT_EQ(e->Next(2, items, &fetched), S_OK);
  EXPECT_EQ(fetched, 2u);
  EXPECT_EQ(items[0].lVal, 1);
  EXPECT_EQ(tk::com::BstrToUtf8(items[1].bstrVal), "two");
  VariantClear(&items[0]);
  VariantClear(&items[1]);

  ComPtr<IEnumVARIANT> clone;
  // Cloned after two of three items, so both enumerators have just the 3.0 left, and reading one
  // must not advance the other.
  ASSERT_EQ(e->Clone(&clone), S_OK);
  // Asks for two with one left: the item is still delivered, fetched says 1 and the result is
  // S_FALSE.
  EXPECT_EQ(e->Next(2, items, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 1u);
  EXPECT_EQ(items[0].dblVal, 3.0);
  VariantClear(&items[0]);
  EXPECT_EQ(e->Next(1, items, nullptr), S_FALSE);

  // The clone kept the position it was made at.
  ASSERT_EQ(clone->Next(1, items, nullptr), S_OK);
  EXPECT_EQ(items[0].vt, VT_R8);
  VariantClear(&items[0]);

  EXPECT_EQ(e->Reset(), S_OK);
  EXPECT_EQ(e->Skip(2), S_OK);
  EXPECT_EQ(e->Skip(2), S_FALSE);
  EXPECT_EQ(e->Reset(), S_OK);
  // The count pointer may be null only when a single item is requested; otherwise the caller could
  // not tell how many arrived.
  EXPECT_EQ(e->Next(2, items, nullptr), E_INVALIDARG);
}

TEST(Enumerators, UnknownEnumeratorHandsOutReferences) {
  ComPtr<Probe> probe = tk::com::MakeComObject<Probe>();
  ComPtr<IEnumUnknown> e;
  ASSERT_EQ(tk::com::CreateEnumUnknown({ComPtr<IUnknown>(probe->GetUnknown())}, &e), S_OK);
  // The temporary ComPtr in the list is gone by now, so the two references are those of probe and
  // the enumerator.
  EXPECT_EQ(probe->Count(), 2u);
  IUnknown* item = nullptr;
  ASSERT_EQ(e->Next(1, &item, nullptr), S_OK);
  EXPECT_EQ(probe->Count(), 3u);
  item->Release();
  e = nullptr;
  EXPECT_EQ(probe->Count(), 1u);
}

}  // namespace
