/*
 * Wraps the COM calls on interface items so that the rest of the link can work with strings,
 * numbers and smart pointers. A null item or object is tested before the call, and a failure
 * becomes a default value or is dropped, so calls can be chained and the final result tested. The
 * collection functions build on each other: the count bounds the loop, each index goes through
 * Call, and AsItem asks the returned object for its item interface.
 */
#include "compiler/interface/calls.h"

namespace tk::comp::ifx {

using com::Bstr;
using com::ComPtr;
using com::Variant;

ItemPtr AsItem(IUnknown* object) {
  ItemPtr item;
  if (object) object->QueryInterface(IIfxItem::iid, reinterpret_cast<void**>(&item));
  return item;
}

ItemPtr AsItem(const VARIANT& value) {
  if (value.vt != VT_DISPATCH || !value.pdispVal) return {};
  return AsItem(value.pdispVal);
}

Variant Call(IDispatch* object, DISPID id, const std::vector<Variant>& args) {
  Variant result;
  if (object) com::InvokeDispatch(object, id, DISPATCH_METHOD, args, &result);
  return result;
}

LONG CollectionCount(IDispatch* collection) {
  if (!collection) return 0;
  Variant result;
  if (FAILED(com::InvokeDispatch(collection, IFX_COLL_COUNT, DISPATCH_PROPERTYGET, {}, &result))) return 0;
  Variant count;
  // The count may arrive in another variant type, so it is converted first. A failure at either
  // step counts as an empty collection, and the loops below then do nothing.
  if (FAILED(count.ChangeType(VT_I4, &result))) return 0;
  return count.lVal;
}

std::vector<Variant> CollectionValues(IDispatch* collection) {
  std::vector<Variant> out;
  const LONG n = CollectionCount(collection);
  for (LONG i = 0; i < n; ++i) out.push_back(Call(collection, IFX_COLL_BY_INDEX, {Variant(static_cast<int>(i))}));
  return out;
}

ItemPtr CollectionItem(IDispatch* collection, LONG index) {
  return AsItem(Call(collection, IFX_COLL_BY_INDEX, {Variant(static_cast<int>(index))}));
}

std::vector<ItemPtr> CollectionItems(IDispatch* collection) {
  std::vector<ItemPtr> out;
  const LONG n = CollectionCount(collection);
  // Keeps one entry per index, also where the object gives no item, so positions match the
  // editor's and callers have to test each entry.
  for (LONG i = 0; i < n; ++i) out.push_back(CollectionItem(collection, i));
  return out;
}

ComPtr<IDispatch> ChildCollection(IIfxItem* item, LONG mode) {
  ComPtr<IDispatch> collection;
  if (item) item->ChildCollection(mode, &collection);
  return collection;
}

std::vector<ItemPtr> Children(IIfxItem* item, LONG mode) {
  auto collection = ChildCollection(item, mode);
  return CollectionItems(collection.Get());
}

std::string NameOf(IIfxItem* item) {
  if (!item) return {};
  Bstr name;
  item->get_Name(&name);
  return name.ToUtf8();
}

LONG KindOf(IIfxItem* item) {
  LONG kind = 0;
  if (item) item->get_Kind(&kind);
  return kind;
}

LONG SectionKindOf(IIfxItem* item) {
  LONG kind = 0;
  if (item) item->get_SectionKind(&kind);
  return kind;
}

LONG LevelOf(IIfxItem* item) {
  LONG level = -1;
  if (item) item->get_Level(&level);
  return level;
}

LONG AttributeOf(IIfxItem* item) {
  if (!item) return -1;
  Variant value;
  if (FAILED(item->get_Attribute(&value)) || value.vt != VT_I4) return -1;
  return value.lVal;
}

bool IsStandardItem(IIfxItem* item) {
  const LONG word = AttributeOf(item);
  // The -1 test is needed because -1 has all bits set and would pass the test of bit 0x1; 0x5
  // gives true, 0x4 false.
  return word != -1 && (word & 0x1) != 0;
}

ItemPtr ParentOf(IIfxItem* item) {
  if (!item) return {};
  ComPtr<IDispatch> parent;
  item->get_Parent(&parent);
  return AsItem(parent.Get());
}

void SetName(IIfxItem* item, const std::string& name) {
  if (item) item->put_Name(Bstr(name));
}

void SetComment(IIfxItem* item, const std::string& comment) {
  if (item) item->put_Comment(Bstr(comment));
}

void SetInitial(IIfxItem* item, const std::string& value) {
  if (item) item->put_InitialValue(Variant(value));
}

void SetAttribute(IIfxItem* item, LONG word) {
  if (item) item->put_Attribute(Variant(static_cast<int>(word)));
}

bool InitialText(IIfxItem* item, std::string* text) {
  if (!item) return false;
  Variant value;
  // *text is written only on success, so the caller's string keeps its old content when false is
  // returned.
  if (FAILED(item->get_InitialValue(&value)) || value.vt != VT_BSTR) return false;
  *text = value.ToUtf8();
  return true;
}

}  // namespace tk::comp::ifx
