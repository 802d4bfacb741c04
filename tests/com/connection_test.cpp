#include <gtest/gtest.h>

#include <functional>

#include "platform/com/com.h"
#include "tests/com/test_objects.h"

namespace {

using tk::com::ComObject;
using tk::com::ComPtr;
using tk::com::ConnectionPoint;
using tk::com::Variant;

constexpr IID kEvents = tk::com::MakeGuid("{A1B2C3D4-0010-4000-8000-000000000010}");
constexpr IID kOther = tk::com::MakeGuid("{A1B2C3D4-0011-4000-8000-000000000011}");

// An event sink for kEvents that logs each call; `during` runs inside the
// next event, once.
class Sink final : public ComObject<IDispatch> {
 public:
  Sink(std::string name, std::vector<std::string>* log, bool* destroyed = nullptr)
      : name_(std::move(name)), log_(log), destroyed_(destroyed) {}
  ~Sink() override {
    if (destroyed_) *destroyed_ = true;
  }
  std::function<void()> during;

  HRESULT GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override {
    std::string entry = name_ + ":" + std::to_string(id);
    for (UINT i = p->cArgs; i > 0; --i) entry += ":" + Variant(p->rgvarg[i - 1]).ToUtf8();
    log_->push_back(entry);
    if (auto action = std::exchange(during, nullptr)) action();
    return S_OK;
  }

 protected:
  HRESULT QueryOtherInterface(REFIID riid, void** ppv) override {
    if (riid != kEvents) return E_NOINTERFACE;
    *ppv = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }

 private:
  std::string name_;
  std::vector<std::string>* log_;
  bool* destroyed_;
};

class Source final : public ComObject<IConnectionPointContainer> {
 public:
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** pp) override {
    return tk::com::EnumConnectionPointsOf({&events, &probes}, pp);
  }
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** pp) override {
    return tk::com::FindConnectionPointIn({&events, &probes}, riid, pp);
  }
  ConnectionPoint<IDispatch> events{this, kEvents};
  ConnectionPoint<comtest::IProbe> probes{this};
};

class ConnectionTest : public ::testing::Test {
 protected:
  ComPtr<Source> source_ = tk::com::MakeComObject<Source>();
  std::vector<std::string> log_;

  ComPtr<Sink> NewSink(const std::string& name, bool* destroyed = nullptr) {
    return tk::com::MakeComObject<Sink>(name, &log_, destroyed);
  }
  ComPtr<IConnectionPoint> Point(REFIID iid) {
    ComPtr<IConnectionPoint> cp;
    EXPECT_EQ(source_->FindConnectionPoint(iid, &cp), S_OK);
    return cp;
  }
};

TEST_F(ConnectionTest, ContainerFindsAndListsItsPoints) {
  ComPtr<IConnectionPoint> cp = Point(kEvents);
  ASSERT_TRUE(cp);
  IID iid{};
  ASSERT_EQ(cp->GetConnectionInterface(&iid), S_OK);
  EXPECT_EQ(iid, kEvents);
  ComPtr<IConnectionPointContainer> back;
  ASSERT_EQ(cp->GetConnectionPointContainer(&back), S_OK);
  EXPECT_TRUE(tk::com::IsSameObject(back.Get(), source_->GetUnknown()));
  EXPECT_EQ(Point(comtest::IProbe::iid).Get(), static_cast<IConnectionPoint*>(&source_->probes));

  ComPtr<IConnectionPoint> missing;
  EXPECT_EQ(source_->FindConnectionPoint(kOther, &missing), CONNECT_E_NOCONNECTION);
  EXPECT_FALSE(missing);

  ComPtr<IEnumConnectionPoints> points;
  ASSERT_EQ(source_->EnumConnectionPoints(&points), S_OK);
  IConnectionPoint* listed[3] = {};
  ULONG fetched = 0;
  EXPECT_EQ(points->Next(3, listed, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  EXPECT_EQ(listed[0], static_cast<IConnectionPoint*>(&source_->events));
  listed[0]->Release();
  listed[1]->Release();
}

TEST_F(ConnectionTest, AdviseHandsOutFreshCookiesAndChecksTheSink) {
  ComPtr<IConnectionPoint> cp = Point(kEvents);
  ComPtr<Sink> a = NewSink("a"), b = NewSink("b"), c = NewSink("c");
  DWORD ca = 0, cb = 0, cc = 0;
  ASSERT_EQ(cp->Advise(a->GetUnknown(), &ca), S_OK);
  ASSERT_EQ(cp->Advise(b->GetUnknown(), &cb), S_OK);
  EXPECT_EQ(ca, 1u);
  EXPECT_EQ(cb, 2u);
  ASSERT_EQ(cp->Unadvise(cb), S_OK);
  EXPECT_EQ(cp->Unadvise(cb), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(cp->Unadvise(0), CONNECT_E_NOCONNECTION);
  ASSERT_EQ(cp->Advise(c->GetUnknown(), &cc), S_OK);
  EXPECT_EQ(cc, 3u);  // cookies are not reused

  // A sink without the point's interface cannot connect.
  ComPtr<comtest::Probe> probe = tk::com::MakeComObject<comtest::Probe>();
  DWORD cookie = 7;
  EXPECT_EQ(cp->Advise(probe->GetUnknown(), &cookie), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(cookie, 0u);
  EXPECT_EQ(cp->Advise(nullptr, &cookie), E_POINTER);

  ComPtr<IEnumConnections> connections;
  ASSERT_EQ(cp->EnumConnections(&connections), S_OK);
  CONNECTDATA data[3] = {};
  ULONG fetched = 0;
  EXPECT_EQ(connections->Next(3, data, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  EXPECT_EQ(data[0].dwCookie, 1u);
  EXPECT_EQ(data[1].dwCookie, 3u);
  EXPECT_TRUE(tk::com::IsSameObject(data[1].pUnk, c->GetUnknown()));
  data[0].pUnk->Release();
  data[1].pUnk->Release();
}

TEST_F(ConnectionTest, FiresInAdviseOrderOverASnapshot) {
  ComPtr<IConnectionPoint> cp = Point(kEvents);
  ComPtr<Sink> a = NewSink("a"), b = NewSink("b"), c = NewSink("c");
  DWORD ca = 0, cb = 0, cc = 0;
  ASSERT_EQ(cp->Advise(a->GetUnknown(), &ca), S_OK);
  ASSERT_EQ(cp->Advise(b->GetUnknown(), &cb), S_OK);
  // During the first event, a drops b and itself and brings in c.
  a->during = [&] {
    EXPECT_EQ(cp->Unadvise(cb), S_OK);
    EXPECT_EQ(cp->Unadvise(ca), S_OK);
    EXPECT_EQ(cp->Advise(c->GetUnknown(), &cc), S_OK);
  };
  ASSERT_EQ(source_->events.FireDispatch(9, {Variant(1), Variant("x")}), S_OK);
  EXPECT_EQ(log_, (std::vector<std::string>{"a:9:1:x", "b:9:1:x"}));
  log_.clear();
  source_->events.FireDispatch(10);
  EXPECT_EQ(log_, (std::vector<std::string>{"c:10"}));
}

TEST_F(ConnectionTest, SinksLiveAsLongAsTheirConnection) {
  bool destroyed = false;
  {
    ComPtr<IConnectionPoint> cp = Point(kEvents);
    DWORD cookie = 0;
    ASSERT_EQ(cp->Advise(NewSink("gone", &destroyed)->GetUnknown(), &cookie), S_OK);
    EXPECT_FALSE(destroyed);
    // The point's references are the container's.
    EXPECT_EQ(comtest::RefCount(source_->GetUnknown()), 2u);
  }
  EXPECT_FALSE(destroyed);
  source_ = nullptr;
  EXPECT_TRUE(destroyed);
}

}  // namespace
