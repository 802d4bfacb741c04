// The type information a condition control gives of its class: the class
// of its version, its name, and the default and default source interfaces
// it names, as a container looks for the events to sink.
#include <gtest/gtest.h>

#include <string>

#include "platform/com/type_info.h"
#include "tests/condition_control2/control2_test_support.h"

namespace zem_ocx_class_info_test {

using pellegacy::CZemOcx;
using tk::com::Bstr;
using tk::com::ComPtr;

GUID GuidOf(ITypeInfo* info, TYPEKIND* kind = nullptr, WORD* implemented = nullptr) {
  TYPEATTR* attr = nullptr;
  EXPECT_EQ(info->GetTypeAttr(&attr), S_OK);
  if (attr == nullptr) return GUID_NULL;
  const GUID guid = attr->guid;
  if (kind) *kind = attr->typekind;
  if (implemented) *implemented = attr->cImplTypes;
  info->ReleaseTypeAttr(attr);
  return guid;
}

std::string NameOf(ITypeInfo* info) {
  Bstr name;
  EXPECT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
  return name.ToUtf8();
}

// The interface a class names with exactly these flags; null for none.
ComPtr<ITypeInfo> Named(ITypeInfo* coclass, WORD count, int flags) {
  for (UINT i = 0; i < count; ++i) {
    INT f = -1;
    HREFTYPE ref = 0;
    EXPECT_EQ(coclass->GetImplTypeFlags(i, &f), S_OK);
    EXPECT_EQ(coclass->GetRefTypeOfImplType(i, &ref), S_OK);
    if (f != flags) continue;
    ComPtr<ITypeInfo> type;
    EXPECT_EQ(coclass->GetRefTypeInfo(ref, &type), S_OK);
    return type;
  }
  return {};
}

TEST(ZemOcxClassInfo, EachVersionDescribesItsClassWithItsDefaultAndSourceInterfaces) {
  struct Case {
    int version;
    CLSID clsid;
    const char* name;
    IID defaultInterface;
    IID defaultSource;
    WORD implemented;
  };
  const Case cases[] = {
      {1, CLSID_ZemOcx, "ZemOcx", IZemOcx::iid, DIID__DIZemOcxEvents, 3},
      {2, CLSID_ZemOcx2, "ZemOcx2", IZemOcx2::iid, DIID__DIZemOcxEvents2, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    ComPtr<IZemOcx2> ocx;  // a version-1 object answers the version-2 interface too
    ASSERT_EQ(CZemOcx::CreateVersion(c.version, IZemOcx2::iid, ocx.PutVoid()), S_OK);
    ComPtr<IProvideClassInfo> plain;
    ASSERT_EQ(ocx.As(&plain), S_OK);
    ComPtr<IProvideClassInfo2> info2;
    ASSERT_EQ(ocx.As(&info2), S_OK);
    ComPtr<ITypeInfo> coclass;
    ASSERT_EQ(plain->GetClassInfo(&coclass), S_OK);
    TYPEKIND kind{};
    WORD count = 0;
    EXPECT_EQ(GuidOf(coclass.Get(), &kind, &count), c.clsid);
    EXPECT_EQ(kind, TKIND_COCLASS);
    EXPECT_EQ(count, c.implemented);
    EXPECT_EQ(NameOf(coclass.Get()), c.name);

    const ComPtr<ITypeInfo> primary = Named(coclass.Get(), count, IMPLTYPEFLAG_FDEFAULT);
    ASSERT_TRUE(primary);
    EXPECT_EQ(GuidOf(primary.Get()), c.defaultInterface);
    const ComPtr<ITypeInfo> events = Named(coclass.Get(), count, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
    ASSERT_TRUE(events);
    GUID source{};
    ASSERT_EQ(info2->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
    EXPECT_EQ(GuidOf(events.Get(), &kind), source);
    EXPECT_EQ(source, c.defaultSource);
    EXPECT_EQ(kind, TKIND_DISPATCH);

    // Beyond the named interfaces, and what the description does not hold.
    HREFTYPE ref = 0;
    EXPECT_TRUE(FAILED(coclass->GetRefTypeOfImplType(count, &ref)));
    ComPtr<ITypeInfo> none;
    EXPECT_TRUE(FAILED(coclass->GetRefTypeInfo(0, &none)));
    void* desc = &ref;
    EXPECT_EQ(coclass->GetFuncDesc(0, &desc), E_NOTIMPL);
    EXPECT_EQ(desc, nullptr);
    EXPECT_EQ(plain->GetClassInfo(nullptr), E_POINTER);
  }
}

}  // namespace zem_ocx_class_info_test
