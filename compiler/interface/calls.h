// Thin calls on the interface editor's items, collections and dispatch
// objects. A call that yields no object gives an empty result; callers test
// for it.
#pragma once

#include <string>
#include <vector>

#include "host/ifxeditor/ifxeditor.h"

namespace tk::comp::ifx {

using ItemPtr = com::ComPtr<IIfxItem>;

// The item interface of an object; empty when it has none.
ItemPtr AsItem(IUnknown* object);
ItemPtr AsItem(const VARIANT& value);  // VT_DISPATCH

// Collections: the count (DISPID 1), the item by index (DISPID 6).
LONG CollectionCount(IDispatch* collection);
ItemPtr CollectionItem(IDispatch* collection, LONG index);
std::vector<ItemPtr> CollectionItems(IDispatch* collection);
std::vector<com::Variant> CollectionValues(IDispatch* collection);

// The children of an item (position 65 with mode); empty without any.
std::vector<ItemPtr> Children(IIfxItem* item, LONG mode = 1);
// The collection itself (null when the item gives none).
com::ComPtr<IDispatch> ChildCollection(IIfxItem* item, LONG mode = 1);

std::string NameOf(IIfxItem* item);
LONG KindOf(IIfxItem* item);
LONG SectionKindOf(IIfxItem* item);
LONG LevelOf(IIfxItem* item);
// The attribute word when it is a 32-bit integer; -1 otherwise.
LONG AttributeOf(IIfxItem* item);
// An item whose attribute is a 32-bit integer with bit 0x1.
bool IsStandardItem(IIfxItem* item);
ItemPtr ParentOf(IIfxItem* item);

void SetName(IIfxItem* item, const std::string& name);
void SetComment(IIfxItem* item, const std::string& comment);
void SetInitial(IIfxItem* item, const std::string& value);
void SetAttribute(IIfxItem* item, LONG word);
// The initial value as text; false when it is not text.
bool InitialText(IIfxItem* item, std::string* text);

// Dispatch calls; a failure gives an empty result.
com::Variant Call(IDispatch* object, DISPID id, const std::vector<com::Variant>& args = {});

}  // namespace tk::comp::ifx
