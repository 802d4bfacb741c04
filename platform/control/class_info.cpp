/*
 * Answers ITypeInfo queries from a TypeDescription, covering the type's attributes, its name and
 * the interfaces it implements; member-level queries return E_NOTIMPL. A caller walks the
 * implemented types by index: GetRefTypeOfImplType turns the index into a reference number, and
 * GetRefTypeInfo turns that number into another type info object through CreateTypeInfo.
 */
#include "platform/control/class_info.h"

#include "platform/com/activation.h"

namespace tk::control {

namespace {

class CTypeInfo final : public tk::com::ComObject<ITypeInfo> {
 public:
  // Keeps a reference, not a copy, so the description and the types it lists must outlive this
  // object.
  explicit CTypeInfo(const TypeDescription& type) : type_(type) {}

  HRESULT GetTypeAttr(TYPEATTR** attr) override {
    if (attr == nullptr) return E_POINTER;
    *attr = static_cast<TYPEATTR*>(CoTaskMemAlloc(sizeof(TYPEATTR)));
    // The structure belongs to the caller from here on and goes back through ReleaseTypeAttr,
    // which frees it with the matching allocator.
    if (*attr == nullptr) return E_OUTOFMEMORY;
    **attr = TYPEATTR{type_.guid, 0, MEMBERID_NIL, MEMBERID_NIL, type_.kind, 0, 0,
                      static_cast<WORD>(type_.implemented.size()), 0, type_.majorVersion, type_.minorVersion};
    return S_OK;
  }
  void ReleaseTypeAttr(TYPEATTR* attr) override { CoTaskMemFree(attr); }

  HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* helpContext, BSTR* helpFile) override {
    // Only the type itself is documented. Each output is optional, and a returned name is a new
    // string the caller frees.
    if (id != MEMBERID_NIL) return TYPE_E_ELEMENTNOTFOUND;
    if (name != nullptr) {
      *name = tk::com::Utf8ToBstr(type_.name);
      if (*name == nullptr) return E_OUTOFMEMORY;
    }
    if (doc != nullptr) *doc = nullptr;
    if (helpContext != nullptr) *helpContext = 0;
    if (helpFile != nullptr) *helpFile = nullptr;
    return S_OK;
  }

  HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* ref) override {
    if (ref == nullptr) return E_POINTER;
    *ref = 0;
    if (index >= type_.implemented.size()) return TYPE_E_ELEMENTNOTFOUND;
    *ref = index + 1;  // 0 names no type
    return S_OK;
  }
  HRESULT GetImplTypeFlags(UINT index, INT* flags) override {
    if (flags == nullptr) return E_POINTER;
    *flags = 0;
    if (index >= type_.implemented.size()) return TYPE_E_ELEMENTNOTFOUND;
    *flags = type_.implemented[index].flags;
    return S_OK;
  }
  HRESULT GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) override {
    if (info == nullptr) return E_POINTER;
    *info = nullptr;
    if (ref == 0 || ref > type_.implemented.size()) return TYPE_E_ELEMENTNOTFOUND;
    // Each call creates a new object, and the caller receives its reference.
    return CreateTypeInfo(*type_.implemented[ref - 1].type, info);
  }

  // Not answered.
  HRESULT GetTypeComp(void** comp) override { return Null(comp); }
  HRESULT GetFuncDesc(UINT, void** desc) override { return Null(desc); }
  HRESULT GetVarDesc(UINT, void** desc) override { return Null(desc); }
  HRESULT GetNames(MEMBERID, BSTR*, UINT, UINT* count) override {
    if (count != nullptr) *count = 0;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(LPOLESTR*, UINT, MEMBERID*) override { return E_NOTIMPL; }
  HRESULT Invoke(void*, MEMBERID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
  HRESULT GetDllEntry(MEMBERID, int, BSTR*, BSTR*, WORD*) override { return E_NOTIMPL; }
  HRESULT AddressOfMember(MEMBERID, int, void** address) override { return Null(address); }
  HRESULT CreateInstance(IUnknown*, REFIID, void** object) override { return Null(object); }
  HRESULT GetMops(MEMBERID, BSTR* mops) override {
    if (mops != nullptr) *mops = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetContainingTypeLib(void** lib, UINT*) override { return Null(lib); }
  // Nothing to free, because GetFuncDesc and GetVarDesc hand out only null.
  void ReleaseFuncDesc(void*) override {}
  void ReleaseVarDesc(void*) override {}

 private:
  // Clears the output as well as failing, so a caller that ignores the result does not use a stale
  // pointer.
  static HRESULT Null(void** out) {
    if (out != nullptr) *out = nullptr;
    return E_NOTIMPL;
  }
  static constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = hr_(0x8002802B);

  const TypeDescription& type_;
};

}  // namespace

// On failure *out is null. On success the caller owns one reference and must release it.
HRESULT CreateTypeInfo(const TypeDescription& type, ITypeInfo** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  try {
    tk::com::ComPtr<CTypeInfo> info;
    const HRESULT hr = tk::com::CreateComObject(&info, type);
    if (FAILED(hr)) return hr;
    *out = info.Detach();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace tk::control
