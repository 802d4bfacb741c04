/*
 * Wraps the interface editor's COM calls so that callers work with smart pointers, UTF-8 strings
 * and plain values. Failed look-ups come back as null, zero or empty results, and most helpers
 * take a null item, so look-ups can be chained without a test between them. Collections are read
 * through CountOf and ElementOf, with indexes from 0.
 */
#include "app/doc/ifx_items.h"

#include <algorithm>
#include <cctype>

#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"

using tk::com::Bstr;
using tk::com::ComPtr;
using tk::com::Variant;

namespace ifx_items {

// The type text of an elementary data type code of the compiler.
const char* TypeTextOfCode(int32_t code) {
  static constexpr const char* kTexts[] = {"",     "BOOL", "BYTE", "CHAR",        "WORD", "INT",   "DWORD",
                                           "DINT", "REAL", "DATE", "TIME_OF_DAY", "TIME", "Y4TIME"};
  // Code 0 gives null, not the empty text in its slot, which only keeps the index equal to the
  // code.
  return code > 0 && code < static_cast<int32_t>(std::size(kTexts)) ? kTexts[code] : nullptr;
}

ComPtr<IIfxItem> ItemOf(const VARIANT& value) {
  ComPtr<IIfxItem> item;
  if (value.vt == VT_DISPATCH && value.pdispVal)
    value.pdispVal->QueryInterface(IIfxItem::iid, reinterpret_cast<void**>(&item));
  return item;
}

LONG CountOf(IDispatch* collection) { return tk::ifx::IfxDispatch(collection).GetCount(); }

ComPtr<IIfxItem> ElementOf(IDispatch* collection, LONG index) {
  const ComPtr<IDispatch> element = tk::ifx::IfxDispatch(collection).GetItemByIndex(index);
  return ItemOf(Variant(element.Get()));
}

// The vector is a copy that holds its own references, so callers may delete children while walking
// it. Elements that are not items are skipped.
std::vector<ComPtr<IIfxItem>> ChildrenOf(IIfxItem* item) {
  std::vector<ComPtr<IIfxItem>> out;
  ComPtr<IDispatch> children;
  if (!item || FAILED(item->get_Children(&children))) return out;
  const LONG n = CountOf(children.Get());
  for (LONG i = 0; i < n; ++i)
    if (auto child = ElementOf(children.Get(), i)) out.push_back(child);
  return out;
}

ComPtr<IIfxItem> FirstOfKind(IIfxItem* item, LONG kind) {
  ComPtr<IDispatch> found;
  if (!item || FAILED(item->ItemsOfKind(1, Variant(static_cast<int>(kind)), 0, &found))) return {};
  return ElementOf(found.Get(), 0);
}

ComPtr<IIfxItem> FirstNamed(IIfxItem* item, const std::string& name) {
  ComPtr<IDispatch> found;
  if (!item || FAILED(item->ItemsNamed(Bstr(name), 0, &found))) return {};
  return ElementOf(found.Get(), 0);
}

LONG IdOf(IIfxItem* item) {
  LONG id = 0;
  if (!item || FAILED(item->get_Id(&id))) return 0;
  return id;
}

// Searches depth first, the item itself before its children. IdOf also gives 0 for an identity it
// cannot read, so 0 is no usable `id`.
ComPtr<IIfxItem> FindById(IIfxItem* item, LONG id) {
  if (!item) return {};
  if (IdOf(item) == id) return ComPtr<IIfxItem>(item);
  for (const ComPtr<IIfxItem>& child : ChildrenOf(item))
    if (ComPtr<IIfxItem> found = FindById(child.Get(), id)) return found;
  return {};
}

std::string NameOf(IIfxItem* item) {
  Bstr name;
  if (!item || FAILED(item->get_Name(&name))) return {};
  return name.ToUtf8();
}

LONG KindOf(IIfxItem* item) {
  LONG kind = 0;
  if (item) item->get_Kind(&kind);
  return kind;
}

bool SameName(const std::string& a, const std::string& b) {
  // The cast keeps bytes above 127 from reaching toupper as negative values, for which its
  // behaviour is undefined.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// Appends a child with a name; a kind (VT_I4) or a type text (VT_BSTR).
ComPtr<IIfxItem> AppendChild(IIfxItem* parent, const std::string& name, const Variant& type) {
  ComPtr<IIfxItem> child;
  if (!parent || FAILED(parent->InsertChild(-1, &child)) || !child) return {};
  child->put_Name(Bstr(name));
  LONG ignored = 0;
  child->SetType(type, Variant(), &ignored);
  return child;
}

// Deletes one child of `parent` through a one-element array.
bool DeleteChild(IIfxItem* parent, IIfxItem* child) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_DISPATCH, 0, 1);
  if (!array) return false;
  LONG at = 0;
  IDispatch* element = child;
  // The array takes its own reference to the child, which SafeArrayDestroy releases. `list` only
  // borrows the array and must not be cleared as well, or the array would be destroyed twice.
  HRESULT hr = SafeArrayPutElement(array, &at, element);
  if (SUCCEEDED(hr)) {
    VARIANT list;
    VariantInit(&list);
    list.vt = VT_ARRAY | VT_DISPATCH;
    list.parray = array;
    hr = parent->DeleteChildren(list);
  }
  SafeArrayDestroy(array);
  return SUCCEEDED(hr);
}

}  // namespace ifx_items
