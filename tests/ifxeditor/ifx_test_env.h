// Test support for the block-interface editor server: a temporary registry
// with the server library registered, editors created by ProgID, and small
// helpers over the object model.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/ifxeditor/ifxeditor.h"
#include "platform/registry/store.h"

namespace ifxtest {

using tk::com::Bstr;
using tk::com::ComPtr;
using tk::com::Variant;
using ItemPtr = ComPtr<IIfxItem>;

// Every test of the executable runs against a temporary registry in which
// the server library is registered; at the end no object of the server and
// no registry handle may be left.
class RegisteredServer : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "tk_ifx_test_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ::setenv("TK_REGISTRY", (dir_ / "registry.db").c_str(), 1);
    tk::registry::ResetDefaultStore();
    void* lib = ::dlopen(TK_IFXEDITOR_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    auto reg = reinterpret_cast<HRESULT (*)()>(::dlsym(lib, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
    ::dlclose(lib);
  }
  void TearDown() override {
    // Every editor, item and registry handle of the tests was let go.
    EXPECT_EQ(tk::com::detail::ModuleLockCount(), 0) << "COM objects of the tests left alive";
    if (void* lib = ::dlopen(TK_IFXEDITOR_MODULE, RTLD_NOW | RTLD_NOLOAD)) {
      auto canUnload = reinterpret_cast<HRESULT (*)()>(::dlsym(lib, "DllCanUnloadNow"));
      ASSERT_NE(canUnload, nullptr);
      EXPECT_EQ(canUnload(), S_OK) << "objects of the editor server left alive";
      ::dlclose(lib);
    }
    EXPECT_EQ(tk::registry::DefaultStore().OpenHandleCount(), 0u) << "registry handles left open";
    tk::registry::ResetDefaultStore();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

 private:
  std::filesystem::path dir_;
};

inline ComPtr<IIfxEditor> NewEditor() {
  CLSID clsid{};
  EXPECT_EQ(tk::com::ClsidFromProgId(kIfxEditorProgId, &clsid), S_OK);
  ComPtr<IIfxEditor> editor;
  EXPECT_EQ(tk::com::CreateInstance(clsid, &editor, CLSCTX_INPROC_SERVER), S_OK);
  return editor;
}

inline ItemPtr Item(IDispatch* d) {
  ItemPtr item;
  if (d) d->QueryInterface(IIfxItem::iid, reinterpret_cast<void**>(&item));
  return item;
}

inline LONG Count(IDispatch* collection) {
  Variant v;
  EXPECT_EQ(tk::com::InvokeDispatch(collection, IFX_COLL_COUNT, DISPATCH_PROPERTYGET, {}, &v), S_OK);
  return v.lVal;
}

inline ItemPtr At(IDispatch* collection, LONG index) {
  Variant v;
  if (FAILED(tk::com::InvokeDispatch(collection, IFX_COLL_BY_INDEX, DISPATCH_METHOD, {Variant(static_cast<int>(index))}, &v)))
    return {};
  return v.vt == VT_DISPATCH ? Item(v.pdispVal) : ItemPtr();
}

inline std::vector<ItemPtr> Kids(IIfxItem* item) {
  ComPtr<IDispatch> c;
  item->ChildCollection(1, &c);
  std::vector<ItemPtr> out;
  for (LONG i = 0, n = Count(c.Get()); i < n; ++i) out.push_back(At(c.Get(), i));
  return out;
}

inline std::string Name(IIfxItem* item) {
  Bstr b;
  item->get_Name(&b);
  return b.ToUtf8();
}
inline std::string Comment(IIfxItem* item) {
  Bstr b;
  item->get_Comment(&b);
  return b.ToUtf8();
}
inline std::string Type(IIfxItem* item) {
  Bstr b;
  item->get_TypeText(&b);
  return b.ToUtf8();
}
inline std::string Initial(IIfxItem* item) {
  Variant v;
  item->get_InitialValue(&v);
  return v.ToUtf8();
}
inline LONG Attribute(IIfxItem* item) {
  Variant v;
  item->get_Attribute(&v);
  return v.vt == VT_I4 ? v.lVal : -1;
}
inline LONG Kind(IIfxItem* item) {
  LONG k = 0;
  item->get_Kind(&k);
  return k;
}

inline std::vector<std::string> Names(IIfxItem* item) {
  std::vector<std::string> out;
  for (auto& k : Kids(item)) out.push_back(Name(k.Get()));
  return out;
}

inline ItemPtr Section(IIfxEditor* editor, LONG kind) {
  ItemPtr root;
  editor->get_RootItem(&root);
  if (!root) return {};
  for (auto& s : Kids(root.Get())) {
    if (Kind(s.Get()) == kind) return s;
  }
  return {};
}

// Adds a variable the way a caller of the item interface does.
inline ItemPtr Add(IIfxItem* parent, const std::string& name, const std::string& type, LONG position = -1) {
  ItemPtr item;
  EXPECT_EQ(parent->InsertChild(position, &item), S_OK);
  item->put_Name(Bstr(name));
  LONG r = 0;
  item->SetType(Variant(type), Variant(), &r);
  return item;
}

}  // namespace ifxtest
