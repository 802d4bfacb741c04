#include "host/ifxeditor/model.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "host/ifxeditor/com_guard.h"
#include "host/ifxeditor/editor.h"

namespace tk::ifx {

using com::Bstr;
using com::ComPtr;
using com::Variant;

namespace {

struct TypeInfo {
  const char* name;
  int code;
  int bits;
};

constexpr TypeInfo kTypes[] = {
    {"BOOL", 1, 1},   {"BYTE", 2, 8},  {"CHAR", 3, 8},         {"WORD", 4, 16},
    {"INT", 5, 16},   {"DWORD", 6, 32}, {"DINT", 7, 32},       {"REAL", 8, 32},
    {"DATE", 9, 16},  {"TIME_OF_DAY", 10, 32}, {"TOD", 10, 32}, {"TIME", 11, 32},
    {"Y4TIME", 12, 16},
};

std::string ToUtf8(BSTR text) { return com::BstrToUtf8(text); }

bool IsStructType(const std::string& upper) {
  if (upper == "STRUCT") return true;
  return upper.rfind("ARRAY", 0) == 0 && upper.size() >= 6 &&
         upper.compare(upper.size() - 6, 6, "STRUCT") == 0;
}

int RoundUp(int value, int step) { return (value + step - 1) / step * step; }

// Bit addresses of the items below `top`: the parameter and static sections
// share one area in section order, the temporary section and each data block
// start their own at 0.
void Layout(Item* node, int& bits, std::map<LONG, LONG>& out) {
  for (const auto& c : node->children()) {
    Item* item = c.Get();
    if (item->kind() == IFX_KIND_TEMP || (node->kind() == IFX_KIND_DB)) {
      int own = 0;
      out[item->id()] = 0;
      Layout(item, own, out);
      continue;
    }
    if (item->IsSection() || item->kind() == IFX_KIND_OBJECTS || item->kind() == IFX_KIND_FIXED1 ||
        item->kind() == IFX_KIND_DB) {
      out[item->id()] = bits;
      Layout(item, bits, out);
      continue;
    }
    const int size = TypeBits(item->typeText());
    const bool structured = !item->children().empty() || item->kind() == IFX_KIND_STRUCT;
    if (structured) {
      bits = RoundUp(bits, 16);
      out[item->id()] = bits;
      Layout(item, bits, out);
      bits = RoundUp(bits, 16);
    } else if (size == 1) {
      out[item->id()] = bits;
      bits += 1;
    } else {
      bits = RoundUp(bits, size == 8 ? 8 : 16);
      out[item->id()] = bits;
      bits += size > 0 ? size : 16;
    }
  }
}

Item* TopOf(Item* item) {
  while (item->parent()) item = item->parent();
  return item;
}

}  // namespace

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

int TypeCode(const std::string& typeText) {
  const std::string upper = Upper(typeText);
  for (const auto& t : kTypes) {
    if (upper == t.name) return t.code;
  }
  return IsStructType(upper) ? 20 : 21;
}

int TypeBits(const std::string& typeText) {
  const std::string upper = Upper(typeText);
  for (const auto& t : kTypes) {
    if (upper == t.name) return t.bits;
  }
  return 0;
}

// ---- Item -------------------------------------------------------------------

Item::Item(std::shared_ptr<Shared> shared, LONG kind) : shared_(std::move(shared)), kind_(kind) {
  id_ = shared_->nextId;
  shared_->nextId += 16;
  shared_->items[id_] = this;
  if (kind_ != IFX_KIND_BOOL) type_.clear();
}

Item::~Item() {
  shared_->items.erase(id_);
  shared_->symbolRefs.erase(id_);
  for (auto& c : children_) c->parent_ = nullptr;
}

const std::vector<com::DispMember<Item>>& Item::DispatchMembers() {
  static const std::vector<com::DispMember<Item>>& members = *new std::vector<com::DispMember<Item>>;
  return members;
}

void Item::DetachTree() {
  for (auto& c : children_) c->DetachTree();
}

bool Item::IsSection() const {
  return kind_ == IFX_KIND_INPUT || kind_ == IFX_KIND_OUTPUT || kind_ == IFX_KIND_INOUT ||
         kind_ == IFX_KIND_STATIC || kind_ == IFX_KIND_TEMP;
}

LONG Item::SectionKind() const {
  for (const Item* p = this; p; p = p->parent_) {
    if (p->IsSection()) return p->kind_;
  }
  return 0;
}

LONG Item::Level() const {
  LONG level = 0;
  for (const Item* p = this; p; p = p->parent_) {
    if (p->IsSection()) return level;
    ++level;
  }
  return -1;
}

void Item::SetTypeText(const std::string& text) {
  type_ = text;
  const std::string upper = Upper(text);
  if (upper == "BOOL") {
    kind_ = IFX_KIND_BOOL;
  } else if (IsStructType(upper)) {
    kind_ = IFX_KIND_STRUCT;
  } else if (TypeBits(upper) > 0) {
    kind_ = IFX_KIND_ELEMENTARY;
  } else {
    kind_ = IFX_KIND_DECLREF;
  }
}

void Item::Adopt(ComPtr<Item> child, LONG position) {
  child->parent_ = this;
  if (position < 0 || static_cast<std::size_t>(position) >= children_.size()) {
    children_.push_back(std::move(child));
  } else {
    children_.insert(children_.begin() + position, std::move(child));
  }
}

bool Item::Remove(Item* child) {
  for (auto it = children_.begin(); it != children_.end(); ++it) {
    if (it->Get() == child) {
      ComPtr<Item> keep = *it;  // the caller may hold the last reference
      children_.erase(it);
      keep->parent_ = nullptr;
      return true;
    }
  }
  return false;
}

HRESULT Item::get_EditState(LONG* state) {
  return Guarded(IIfxItem::iid, [&]() -> HRESULT {
    if (!state) return E_POINTER;
    *state = editState_;
    return S_OK;
  });
}
HRESULT Item::put_EditState(LONG state) {
  return Guarded(IIfxItem::iid, [&]() -> HRESULT {
    editState_ = state;
    return S_OK;
  });
}
HRESULT Item::get_Protection(LONG* state) {
  return Guarded(IIfxItem::iid, [&]() -> HRESULT {
    if (!state) return E_POINTER;
    *state = protection_;
    return S_OK;
  });
}
HRESULT Item::put_Protection(LONG state) {
  return Guarded(IIfxItem::iid, [&]() -> HRESULT {
    protection_ = state;
    return S_OK;
  });
}
HRESULT Item::get_Parent(IDispatch** parent) {
  return Guarded(IIfxItem::iid, [&]() -> HRESULT {
    if (!parent) return E_POINTER;
    *parent = parent_ ? static_cast<IDispatch*>(static_cast<IIfxItem*>(parent_)) : nullptr;
    if (*parent) (*parent)->AddRef();
    return S_OK;
  });
}
HRESULT Item::get_Kind(LONG* kind) {
  return Guarded(IIfxItem::iid, [&]() -> HRESULT {
    if (!kind) return E_POINTER;
    *kind = kind_;
    return S_OK;
  });
}
HRESULT Item::get_Attribute(VARIANT* value) {
  return Guarded(IIfxItem::iid, [&]() -> HRESULT {
    if (!value) return E_POINTER;
    return VariantCopy(value, &attribute_);
  });
}
HRESULT Item::put_Attribute(VARIANT value) {
  return Guarded(IIfxItem::iid, [&]() -> HRESULT {
    attribute_ = value;
    return S_OK;
  });
}
HRESULT Item::get_Children(IDispatch** collection) {
  return Guarded(IIfxItem::iid, [&] { return Collection::Make(children_, collection); });
}
HRESULT Item::get_SectionKind(LONG* kind) {
  return Guarded(IIfxItem::iid, [&]() -> HRESULT {
    if (!kind) return E_POINTER;
    *kind = SectionKind();
    return S_OK;
  });
}
HRESULT Item::get_Name(BSTR* name) {
  return Guarded(IIfxItem::iid, [&]() -> HRESULT {
    if (!name) return E_POINTER;
    *name = Bstr(name_).Detach();
    return S_OK;
  });
}
HRESULT Item::put_Name(BSTR name) {
  return Guarded(IIfxItem::iid, [&]() -> HRESULT {
    name_ = ToUtf8(name);
    return S_OK;
  });
}
HRESULT Item::get_InitialValue(VARIANT* value) {
  return Guarded(IIfxItem::iid, [&]() -> HRESULT {
    if (!value) return E_POINTER;
    return VariantCopy(value, &initial_);
  });
}
HRESULT Item::put_InitialValue(VARIANT value) {
  return Guarded(IIfxItem::iid, [&]() -> HRESULT {
    initial_ = value;
    return S_OK;
  });
}
HRESULT Item::get_SymbolicText(BSTR* text) {
  return Guarded(IIfxItem::iid, [&]() -> HRESULT {
    if (!text) return E_POINTER;
    std::string path;
    for (const Item* p = this; p && p->kind_ != IFX_KIND_OBJECTS; p = p->parent_) {
      if (p->parent_ && p->parent_->kind_ == IFX_KIND_DB) {
        path = "\"" + p->name_ + "\"" + (path.empty() ? "" : ".") + path;
        break;
      }
      path = p->name_ + (path.empty() ? "" : ".") + path;
    }
    *text = Bstr(path).Detach();
    return S_OK;
  });
}
HRESULT Item::put_Comment(BSTR text) {
  return Guarded(IIfxItem::iid, [&]() -> HRESULT {
    comment_ = ToUtf8(text);
    return S_OK;
  });
}
HRESULT Item::get_Level(LONG* level) {
  return Guarded(IIfxItem::iid, [&]() -> HRESULT {
    if (!level) return E_POINTER;
    *level = Level();
    return S_OK;
  });
}
HRESULT Item::get_BitAddress(LONG* bits) {
  return Guarded(IIfxItem::iid, [&]() -> HRESULT {
    if (!bits) return E_POINTER;
    std::map<LONG, LONG> layout;
    int counter = 0;
    Layout(TopOf(this), counter, layout);
    auto it = layout.find(id_);
    *bits = it == layout.end() ? 0 : it->second;
    return S_OK;
  });
}
HRESULT Item::get_Position(LONG* position) {
  return Guarded(IIfxItem::iid, [&]() -> HRESULT {
    if (!position) return E_POINTER;
    *position = -1;
    if (!parent_) return S_OK;
    const auto& siblings = parent_->children_;
    for (std::size_t i = 0; i < siblings.size(); ++i) {
      if (siblings[i].Get() == this) *position = static_cast<LONG>(i);
    }
    return S_OK;
  });
}

HRESULT Item::DeleteChildren(VARIANT items) {
  return Guarded(IIfxItem::iid, [&]() -> HRESULT {
    std::vector<IDispatch*> list;
    if (items.vt == VT_DISPATCH) {
      list.push_back(items.pdispVal);
    } else if (items.vt == (VT_ARRAY | VT_DISPATCH) && items.parray) {
      LONG lo = 0, hi = -1;
      SafeArrayGetLBound(items.parray, 1, &lo);
      SafeArrayGetUBound(items.parray, 1, &hi);
      for (LONG i = lo; i <= hi; ++i) {
        IDispatch* d = nullptr;
        if (SUCCEEDED(SafeArrayGetElement(items.parray, &i, &d)) && d) {
          list.push_back(d);
          d->Release();  // the array still holds it
        }
      }
    } else {
      return E_INVALIDARG;
    }
    HRESULT hr = S_OK;
    for (IDispatch* d : list) {
      ComPtr<IIfxItem> wanted;
      if (!d || FAILED(d->QueryInterface(IIfxItem::iid, reinterpret_cast<void**>(&wanted)))) {
        hr = E_INVALIDARG;
        continue;
      }
      Item* found = nullptr;
      for (auto& c : children_) {
        if (static_cast<IIfxItem*>(c.Get()) == wanted.Get()) found = c.Get();
      }
      if (!found || !Remove(found)) hr = E_INVALIDARG;
    }
    return hr;
  });
}

HRESULT Item::InsertChild(LONG position, IIfxItem** item) {
  return Guarded(IIfxItem::iid, [&]() -> HRESULT {
    if (!item) return E_POINTER;
    *item = nullptr;
    auto child = com::MakeComObject<Item>(shared_, IFX_KIND_BOOL);
    if (!child) return E_OUTOFMEMORY;
    Adopt(child, position);
    *item = child.Detach();
    return S_OK;
  });
}

HRESULT Item::SetType(VARIANT type, VARIANT, LONG* result) {
  return Guarded(IIfxItem::iid, [&]() -> HRESULT {
    if (result) *result = 0;
    if (type.vt == VT_I4) {
      kind_ = type.lVal;
      return S_OK;
    }
    if (type.vt != VT_BSTR) return E_INVALIDARG;
    SetTypeText(ToUtf8(type.bstrVal));
    return S_OK;
  });
}

HRESULT Item::ItemsOfKind(LONG, VARIANT kind, LONG, IDispatch** collection) {
  return Guarded(IIfxItem::iid, [&]() -> HRESULT {
    if (kind.vt != VT_I4) return E_INVALIDARG;
    std::vector<ComPtr<Item>> found;
    ForEachDescendant([&](Item* i) {
      if (i->kind_ == kind.lVal) found.emplace_back(i);
    });
    return Collection::Make(found, collection);
  });
}

HRESULT Item::ItemsNamed(BSTR name, LONG flag, IDispatch** collection) {
  return Guarded(IIfxItem::iid, [&]() -> HRESULT {
    const std::string wanted = Upper(ToUtf8(name));
    std::vector<ComPtr<Item>> found;
    if (flag == 0) {
      for (auto& c : children_) {
        if (Upper(c->name_) == wanted) found.push_back(c);
      }
    } else {
      ForEachDescendant([&](Item* i) {
        if (Upper(i->name_) == wanted) found.emplace_back(i);
      });
    }
    return Collection::Make(found, collection);
  });
}

HRESULT Item::ChildCollection(LONG, IDispatch** collection) {
  return Guarded(IIfxItem::iid, [&] { return Collection::Make(children_, collection); });
}

HRESULT Item::get_HasMembers(LONG* has) {
  return Guarded(IIfxItem::iid, [&]() -> HRESULT {
    if (!has) return E_POINTER;
    *has = !children_.empty() || kind_ == IFX_KIND_STRUCT || kind_ == IFX_KIND_DB ||
           (parent_ && parent_->kind_ == IFX_KIND_DB);
    return S_OK;
  });
}

HRESULT Item::get_ResolvedDecl(IIfxItem** decl) {
  return Guarded(IIfxItem::iid, [&]() -> HRESULT {
    if (!decl) return E_POINTER;
    *decl = nullptr;
    if (kind_ != IFX_KIND_DECLREF) {
      *decl = this;
      AddRef();
      return S_OK;
    }
    // A variable of a block or user type resolves to the object of that name
    // the editor knows.
    std::string wanted = Upper(type_);
    wanted.erase(std::remove(wanted.begin(), wanted.end(), '"'), wanted.end());
    Editor* editor = shared_->editor;
    if (!editor) return S_OK;
    Item* objects = editor->objects();
    Item* hit = nullptr;
    objects->ForEachDescendant([&](Item* i) {
      if (!hit && i->kind_ != IFX_KIND_DECLREF && Upper(i->name_) == wanted) hit = i;
    });
    if (hit) {
      *decl = hit;
      hit->AddRef();
    }
    return S_OK;
  });
}

HRESULT Item::put_PropertyState(LONG property, LONG state) {
  return Guarded(IIfxItem::iid, [&]() -> HRESULT {
    propertyStates_[property] = state;
    return S_OK;
  });
}
HRESULT Item::get_PropertyState(LONG property, LONG* state) {
  return Guarded(IIfxItem::iid, [&]() -> HRESULT {
    if (!state) return E_POINTER;
    auto it = propertyStates_.find(property);
    *state = it == propertyStates_.end() ? IFX_STATE_FREE : it->second;
    return S_OK;
  });
}
HRESULT Item::get_Comment(BSTR* text) {
  return Guarded(IIfxItem::iid, [&]() -> HRESULT {
    if (!text) return E_POINTER;
    *text = Bstr(comment_).Detach();
    return S_OK;
  });
}
HRESULT Item::get_TypeText(BSTR* text) {
  return Guarded(IIfxItem::iid, [&]() -> HRESULT {
    if (!text) return E_POINTER;
    *text = Bstr(type_).Detach();
    return S_OK;
  });
}
HRESULT Item::get_Id(LONG* id) {
  return Guarded(IIfxItem::iid, [&]() -> HRESULT {
    if (!id) return E_POINTER;
    *id = id_;
    return S_OK;
  });
}

// ---- Collection ---------------------------------------------------------------

HRESULT Collection::Make(const std::vector<ComPtr<Item>>& items, IDispatch** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  try {
    std::vector<Variant> values;
    for (const auto& i : items) values.emplace_back(static_cast<IDispatch*>(static_cast<IIfxItem*>(i.Get())));
    return MakeValues(std::move(values), out);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT Collection::MakeValues(std::vector<Variant> values, IDispatch** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ComPtr<Collection> c;
  const HRESULT hr = com::CreateComObject(&c, std::move(values));
  if (FAILED(hr)) return hr;
  *out = static_cast<IDispatch*>(c.Detach());
  return S_OK;
}

const std::vector<com::DispMember<Collection>>& Collection::DispatchMembers() {
  auto count = [](Collection& c, com::DispCall& call) {
    call.result = Variant(static_cast<int>(c.values_.size()));
    return S_OK;
  };
  static const std::vector<com::DispMember<Collection>>& members = *new std::vector<com::DispMember<Collection>>{
      {"Count", IFX_COLL_COUNT, DISPATCH_PROPERTYGET, {}, count},
      {"Count", IFX_COLL_COUNT, DISPATCH_METHOD, {}, count},
      {"Length", IFX_COLL_COUNT_ALT, DISPATCH_PROPERTYGET, {}, count},
      {"Item", IFX_COLL_BY_INDEX, DISPATCH_METHOD, {VT_I4},
       [](Collection& c, com::DispCall& call) {
         const LONG i = call.args[0].lVal;
         if (i < 0 || static_cast<std::size_t>(i) >= c.values_.size()) return DISP_E_BADINDEX;
         call.result = c.values_[static_cast<std::size_t>(i)];
         return S_OK;
       }},
      {"ItemByKey", IFX_COLL_BY_KEY, DISPATCH_METHOD, {VT_VARIANT},
       [](Collection& c, com::DispCall& call) {
         const Variant& key = call.args[0];
         if (key.vt == VT_I4 || key.vt == VT_I2) {
           Variant pos;
           pos.ChangeType(VT_I4, &key);
           if (pos.lVal < 0 || static_cast<std::size_t>(pos.lVal) >= c.values_.size()) return DISP_E_BADINDEX;
           call.result = c.values_[static_cast<std::size_t>(pos.lVal)];
           return S_OK;
         }
         if (key.vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
         const std::string wanted = Upper(key.ToUtf8());
         for (const auto& v : c.values_) {
           if (v.vt != VT_DISPATCH || !v.pdispVal) continue;
           ComPtr<IIfxItem> item;
           if (FAILED(v.pdispVal->QueryInterface(IIfxItem::iid, reinterpret_cast<void**>(&item)))) continue;
           Bstr name;
           item->get_Name(&name);
           if (Upper(name.ToUtf8()) == wanted) {
             call.result = v;
             return S_OK;
           }
         }
         return DISP_E_BADINDEX;
       }},
  };
  return members;
}

}  // namespace tk::ifx
