// Inside of the block-interface editor server: items, collections and the
// helper objects. The editor object itself is in editor.cpp.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/ifxeditor/ifxeditor.h"

namespace tk::ifx {

class Editor;
class Item;

// What the editor and its items share; outlives the editor while items are
// still referenced by clients.
struct Shared {
  Editor* editor = nullptr;
  std::map<LONG, Item*> items;  // every live item by id
  LONG nextId = 16;
  std::map<LONG, LONG> symbolRefs;  // references the symbol access object handed out
};

// Type codes as the symbol access object reports them.
int TypeCode(const std::string& typeText);
// Size in bits of an elementary type; 0 for others.
int TypeBits(const std::string& typeText);
std::string Upper(std::string text);

class Item final : public com::DispatchImpl<Item, com::ComObject<IIfxItem>> {
 public:
  Item(std::shared_ptr<Shared> shared, LONG kind);
  ~Item() override;

  static const std::vector<com::DispMember<Item>>& DispatchMembers();

  HRESULT get_EditState(LONG* state) override;
  HRESULT put_EditState(LONG state) override;
  HRESULT get_Protection(LONG* state) override;
  HRESULT put_Protection(LONG state) override;
  HRESULT get_Parent(IDispatch** parent) override;
  HRESULT get_Kind(LONG* kind) override;
  HRESULT get_Attribute(VARIANT* value) override;
  HRESULT put_Attribute(VARIANT value) override;
  HRESULT get_Children(IDispatch** collection) override;
  HRESULT get_SectionKind(LONG* kind) override;
  HRESULT get_Name(BSTR* name) override;
  HRESULT put_Name(BSTR name) override;
  HRESULT get_InitialValue(VARIANT* value) override;
  HRESULT put_InitialValue(VARIANT value) override;
  HRESULT get_SymbolicText(BSTR* text) override;
  HRESULT put_Comment(BSTR text) override;
  HRESULT get_Level(LONG* level) override;
  HRESULT get_BitAddress(LONG* bits) override;
  HRESULT get_Position(LONG* position) override;
  HRESULT DeleteChildren(VARIANT items) override;
  HRESULT InsertChild(LONG position, IIfxItem** item) override;
  HRESULT SetType(VARIANT type, VARIANT reserved, LONG* result) override;
  HRESULT ItemsOfKind(LONG mode, VARIANT kind, LONG reserved, IDispatch** collection) override;
  HRESULT ItemsNamed(BSTR name, LONG flag, IDispatch** collection) override;
  HRESULT ChildCollection(LONG mode, IDispatch** collection) override;
  HRESULT get_HasMembers(LONG* has) override;
  HRESULT get_ResolvedDecl(IIfxItem** decl) override;
  HRESULT put_PropertyState(LONG property, LONG state) override;
  HRESULT get_PropertyState(LONG property, LONG* state) override;
  HRESULT get_Comment(BSTR* text) override;
  HRESULT get_TypeText(BSTR* text) override;
  HRESULT get_Id(LONG* id) override;

  // For the editor.
  LONG id() const { return id_; }
  LONG kind() const { return kind_; }
  const std::string& name() const { return name_; }
  const std::string& typeText() const { return type_; }
  const std::string& comment() const { return comment_; }
  const com::Variant& initial() const { return initial_; }
  const com::Variant& attribute() const { return attribute_; }
  Item* parent() const { return parent_; }
  const std::vector<com::ComPtr<Item>>& children() const { return children_; }
  void SetName(std::string name) { name_ = std::move(name); }
  void SetTypeText(const std::string& text);
  // Inserts `child` (detached) at `position` (-1 or beyond: at the end).
  void Adopt(com::ComPtr<Item> child, LONG position);
  // Takes `child` out of this item's children; false when it is not one.
  bool Remove(Item* child);
  LONG SectionKind() const;
  LONG Level() const;
  bool IsSection() const;
  // Visits this item's descendants depth-first.
  template <class F>
  void ForEachDescendant(F&& f) {
    for (auto& c : children_) {
      f(c.Get());
      c->ForEachDescendant(f);
    }
  }
  // Drops the link to the editor state of the whole subtree.
  void DetachTree();

 private:
  std::shared_ptr<Shared> shared_;
  LONG id_ = 0;
  LONG kind_;
  std::string name_;
  std::string type_ = "BOOL";
  std::string comment_;
  com::Variant initial_;
  com::Variant attribute_{0};
  LONG editState_ = IFX_STATE_FREE;
  LONG protection_ = IFX_STATE_FREE;
  std::map<LONG, LONG> propertyStates_;
  Item* parent_ = nullptr;  // non-owning; the parent owns its children
  std::vector<com::ComPtr<Item>> children_;
};

// A collection over a snapshot of values (items as VT_DISPATCH).
class Collection final : public com::DispatchImpl<Collection, com::ComObject<IDispatch>> {
 public:
  explicit Collection(std::vector<com::Variant> values) : values_(std::move(values)) {}
  static const std::vector<com::DispMember<Collection>>& DispatchMembers();
  static HRESULT Make(const std::vector<com::ComPtr<Item>>& items, IDispatch** out);
  static HRESULT MakeValues(std::vector<com::Variant> values, IDispatch** out);

 private:
  std::vector<com::Variant> values_;
};

}  // namespace tk::ifx
