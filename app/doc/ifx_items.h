// Small helpers over the interface editor's items: sections and items
// found by kind or name, children appended and deleted, type texts of the
// compiler's elementary type codes.
#pragma once

#include <string>
#include <vector>

#include "host/ifxeditor/ifxeditor.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace ifx_items {

// The type text of an elementary data type code of the compiler (1 BOOL ..
// 12 Y4TIME); null for any other code.
const char* TypeTextOfCode(int32_t code);
tk::com::ComPtr<IIfxItem> ItemOf(const VARIANT& value);
LONG CountOf(IDispatch* collection);
tk::com::ComPtr<IIfxItem> ElementOf(IDispatch* collection, LONG index);
std::vector<tk::com::ComPtr<IIfxItem>> ChildrenOf(IIfxItem* item);
// The first item of `kind` below `item` (null: none).
tk::com::ComPtr<IIfxItem> FirstOfKind(IIfxItem* item, LONG kind);
// The first item named `name` below `item`, compared without case.
tk::com::ComPtr<IIfxItem> FirstNamed(IIfxItem* item, const std::string& name);
std::string NameOf(IIfxItem* item);
LONG KindOf(IIfxItem* item);
bool SameName(const std::string& a, const std::string& b);
// Appends a child with a name; a kind (VT_I4) or a type text (VT_BSTR).
tk::com::ComPtr<IIfxItem> AppendChild(IIfxItem* parent, const std::string& name,
                                      const tk::com::Variant& type);
// Deletes one child of `parent` through a one-element array.
bool DeleteChild(IIfxItem* parent, IIfxItem* child);
// The item with identity `id` at or below `item` (null: none).
tk::com::ComPtr<IIfxItem> FindById(IIfxItem* item, LONG id);
LONG IdOf(IIfxItem* item);

}  // namespace ifx_items
