// The block-interface editor's object model: the interface object, its
// items, collections, the document object, the symbol access object, the
// error collection and the outgoing events. Shared by the server library and
// its callers (the compiler's interface link).
//
// Callers know the calls by their position in the method table (the first own
// method of a dual interface is position 7). Our interfaces name the methods;
// the tables below say which position each one answers.
#pragma once

#include <string>
#include <vector>

#include "platform/com/com.h"

// Item kinds.
constexpr LONG IFX_KIND_ROOT = 1300;
constexpr LONG IFX_KIND_INPUT = 1311;
constexpr LONG IFX_KIND_OUTPUT = 1321;
constexpr LONG IFX_KIND_INOUT = 1331;
constexpr LONG IFX_KIND_STATIC = 1341;
constexpr LONG IFX_KIND_TEMP = 1352;
constexpr LONG IFX_KIND_BOOL = 1;        // a BOOL variable (also the kind of a new item)
constexpr LONG IFX_KIND_ELEMENTARY = 3;  // another elementary type
constexpr LONG IFX_KIND_STRUCT = 4;      // STRUCT
constexpr LONG IFX_KIND_END_STRUCT = 5;  // END_STRUCT marker (never stored)
constexpr LONG IFX_KIND_DECLREF = 17;    // a variable of a block or user type
constexpr LONG IFX_KIND_OBJECTS = 2000;  // the item of the editor's objects (position 77)
constexpr LONG IFX_KIND_DB = 2002;       // below it: the data blocks (each its own area from 0)
constexpr LONG IFX_KIND_FIXED1 = 15001;
constexpr LONG IFX_KIND_FIXED2 = 15002;
constexpr LONG IFX_KIND_FIXED4 = 15004;

// Edit, protection and property states.
constexpr LONG IFX_STATE_LOCKED = 2;
constexpr LONG IFX_STATE_FREE = 4;

// Properties of an item (property states).
constexpr LONG IFX_PROP_NAME = 0;
constexpr LONG IFX_PROP_TYPE = 1;
constexpr LONG IFX_PROP_ATTRIBUTE = 2;
constexpr LONG IFX_PROP_INITIAL = 3;
constexpr LONG IFX_PROP_COMMENT = 4;

// An item.
//
// | position | method              |
// |---|---|
// |  9 | get_EditState          |
// | 10 | put_EditState          |
// | 12 | get_Protection         |
// | 13 | put_Protection         |
// | 15 | get_Parent             |
// | 17 | get_Kind               |
// | 19 | get_Attribute          |
// | 20 | put_Attribute          |
// | 22 | get_Children           |
// | 23 | get_SectionKind        |
// | 24 | get_Name               |
// | 25 | put_Name               |
// | 26 | get_InitialValue       |
// | 27 | put_InitialValue       |
// | 28 | get_SymbolicText       |
// | 29 | put_Comment            |
// | 30 | get_Level              |
// | 33 | get_BitAddress         |
// | 45 | get_Position           |
// | 54 | DeleteChildren         |
// | 57 | InsertChild            |
// | 59 | SetType                |
// | 62 | ItemsOfKind            |
// | 63 | ItemsNamed             |
// | 65 | ChildCollection        |
// | 73 | get_HasMembers         |
// | 74 | get_ResolvedDecl       |
// | 84 | put_PropertyState      |
// | 85 | get_PropertyState      |
// get_Comment, get_TypeText and get_Id are our own additions.
struct IIfxItem : IDispatch {
  TK_COM_INTERFACE(IIfxItem, IDispatch, "{EAF479AF-9DCE-4CEE-A1AD-BDFF1E16C23A}")
  virtual HRESULT get_EditState(LONG* state) = 0;
  virtual HRESULT put_EditState(LONG state) = 0;
  virtual HRESULT get_Protection(LONG* state) = 0;
  virtual HRESULT put_Protection(LONG state) = 0;
  virtual HRESULT get_Parent(IDispatch** parent) = 0;  // null for a top item
  virtual HRESULT get_Kind(LONG* kind) = 0;
  virtual HRESULT get_Attribute(VARIANT* value) = 0;
  virtual HRESULT put_Attribute(VARIANT value) = 0;
  virtual HRESULT get_Children(IDispatch** collection) = 0;
  virtual HRESULT get_SectionKind(LONG* kind) = 0;  // 0 outside a section
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(BSTR name) = 0;
  virtual HRESULT get_InitialValue(VARIANT* value) = 0;  // VT_EMPTY when none
  virtual HRESULT put_InitialValue(VARIANT value) = 0;
  virtual HRESULT get_SymbolicText(BSTR* text) = 0;  // path of names from the data block
  virtual HRESULT put_Comment(BSTR text) = 0;
  virtual HRESULT get_Level(LONG* level) = 0;  // -1 detached, 0 section, 1 in a section, ...
  virtual HRESULT get_BitAddress(LONG* bits) = 0;
  virtual HRESULT get_Position(LONG* position) = 0;  // among its parent's children
  virtual HRESULT DeleteChildren(VARIANT items) = 0;  // VT_DISPATCH or VT_ARRAY|VT_DISPATCH
  virtual HRESULT InsertChild(LONG position, IIfxItem** item) = 0;  // -1: after the last
  virtual HRESULT SetType(VARIANT type, VARIANT reserved, LONG* result) = 0;  // text or kind
  virtual HRESULT ItemsOfKind(LONG mode, VARIANT kind, LONG reserved, IDispatch** collection) = 0;
  virtual HRESULT ItemsNamed(BSTR name, LONG flag, IDispatch** collection) = 0;
  virtual HRESULT ChildCollection(LONG mode, IDispatch** collection) = 0;
  virtual HRESULT get_HasMembers(LONG* has) = 0;
  virtual HRESULT get_ResolvedDecl(IIfxItem** decl) = 0;  // null when it cannot be resolved
  virtual HRESULT put_PropertyState(LONG property, LONG state) = 0;
  virtual HRESULT get_PropertyState(LONG property, LONG* state) = 0;
  // own
  virtual HRESULT get_Comment(BSTR* text) = 0;
  virtual HRESULT get_TypeText(BSTR* text) = 0;
  virtual HRESULT get_Id(LONG* id) = 0;
};

// The interface object.
//
// | position | method              |
// |---|---|
// | 10 | get_RootItem           |
// | 11 | get_Document           |
// | 15 | get_InputItems         |
// | 16 | get_OutputItems        |
// | 18 | get_StaticItems        |
// | 33 | CreateInterface        |
// | 39 | get_SymbolAccess       |
// | 41 | SetHostObject          |
// | 49 | get_Errors             |
// | 54 | ApplyMode              |
// | 55 | Discard                |
// | 59 | IsNameKnown            |
// | 65 | GetDeclarationText     |
// | 73 | Prepare                |
// | 75 | SetOption              |
// | 77 | get_ObjectsItem        |
// The User... methods are the edits of the window: each asks the sinks first
// (Can... events) and reports the done edit afterwards.
struct IIfxEditor : IDispatch {
  TK_COM_INTERFACE(IIfxEditor, IDispatch, "{3D1F6E52-7A40-4B8C-9E21-5C8A0F4B7D19}")
  virtual HRESULT get_RootItem(IIfxItem** root) = 0;  // null when there is no interface
  virtual HRESULT get_Document(IDispatch** document) = 0;
  virtual HRESULT get_InputItems(IDispatch** collection) = 0;
  virtual HRESULT get_OutputItems(IDispatch** collection) = 0;
  virtual HRESULT get_StaticItems(IDispatch** collection) = 0;
  virtual HRESULT CreateInterface(LONG mode) = 0;  // the root with its five sections
  virtual HRESULT get_SymbolAccess(IDispatch** access) = 0;
  virtual HRESULT SetHostObject(LONGLONG object) = 0;
  virtual HRESULT get_Errors(IDispatch** collection) = 0;
  virtual HRESULT ApplyMode(LONG mode, LONG* result) = 0;
  virtual HRESULT Discard() = 0;  // drops the interface
  virtual HRESULT IsNameKnown(BSTR name, LONG* known) = 0;
  virtual HRESULT GetDeclarationText(VARIANT full, BSTR* text) = 0;
  virtual HRESULT Prepare() = 0;
  virtual HRESULT SetOption(LONG option, LONG value, LONG* result) = 0;
  virtual HRESULT get_ObjectsItem(IIfxItem** item) = 0;
  // own
  virtual HRESULT get_HostObject(LONGLONG* object) = 0;
  virtual HRESULT AddError(VARIANT entry) = 0;
  virtual HRESULT UserInsert(IIfxItem* parent, LONG position, BSTR name, BSTR type, IIfxItem** item) = 0;
  virtual HRESULT UserDelete(IIfxItem* item) = 0;
  virtual HRESULT UserRename(IIfxItem* item, BSTR name) = 0;
  virtual HRESULT UserMove(IIfxItem* item, IIfxItem* target, LONG position) = 0;
  virtual HRESULT UserCommand(LONG value) = 0;
  virtual HRESULT UserAccessChange(LONG value) = 0;
  // S_OK done; S_FALSE refused (the refusal text and the sink's result are kept)
  virtual HRESULT get_LastRefusal(BSTR* text, LONG* result) = 0;
  // Changes the type of an item (asks CanChangeEx with kind 1, reports
  // Change with kind 1).
  virtual HRESULT UserSetType(IIfxItem* item, BSTR type) = 0;
  // The user asks for help (HelpRequest with the value).
  virtual HRESULT UserHelp(LONG value) = 0;
  // Replaces the items of the five sections with those of a declaration
  // text as GetDeclarationText writes it. An item named as one in the same
  // place now, or as one such a replacement or the user took out, is that
  // item again (with its id, attribute and states). E_INVALIDARG for a text
  // it cannot read (the interface is left as it was; *line and *message say
  // why), E_UNEXPECTED without an interface. No events.
  virtual HRESULT ReadDeclarationText(BSTR text, LONG* line, BSTR* message) = 0;
  // The interface was replaced (an undone or redone step): Change with
  // kind 0 for every item directly in a section, so that whoever follows
  // the interface looks at it anew.
  virtual HRESULT UserReplaced() = 0;
};

inline constexpr CLSID CLSID_IfxEditor = tk::com::MakeGuid("{759934F8-FB2D-478E-B025-6AFB5A690F4D}");
inline constexpr IID DIID_IfxEditorEvents = tk::com::MakeGuid("{890267EF-FA89-410C-84D0-D139A1C1FD8C}");
inline constexpr const char* kIfxEditorProgId = "Z9_Component_Interface_Editor_Server.Interface";

// Event ids of the outgoing interface.
enum IfxEventId : DISPID {
  IFXEV_CAN_INSERT = 1,
  IFXEV_CAN_DELETE = 2,
  IFXEV_CAN_CHANGE = 3,
  IFXEV_CAN_MOVE = 4,
  IFXEV_INSERT = 5,
  IFXEV_DELETE = 6,
  IFXEV_CHANGE = 7,
  IFXEV_MOVE = 8,
  IFXEV_COMMAND = 9,
  IFXEV_CHANGE_UDA = 10,
  IFXEV_DELETE_UDA = 11,
  IFXEV_INSERT_UDA = 12,
  IFXEV_CAN_CHANGE_EX = 13,
  IFXEV_ACCESS_CHANGE = 14,
  IFXEV_LAYOUT_CHANGE = 15,
  IFXEV_CONTEXT_MENU = 16,
  IFXEV_CONTEXT_MENU_ITEM = 17,
  IFXEV_HELP_REQUEST = 18,
};

// Collections (dispatch).
constexpr DISPID IFX_COLL_COUNT = 1;      // property get (also 3)
constexpr DISPID IFX_COLL_COUNT_ALT = 3;
constexpr DISPID IFX_COLL_BY_KEY = 2;     // VT_I4 position or a name
constexpr DISPID IFX_COLL_BY_INDEX = 6;   // from 0

// Document object (dispatch).
// The operand choice: the text to choose for, the sections and categories
// offered, a type list (list 1; a new section filter clears it) and the
// operand's range in the edited text. The choices are the names declared
// directly in an offered section that begin with the text, of a listed type
// when there is a type list, in section order.
constexpr DISPID IFX_DOC_NAME = 1;          // property put: text
constexpr DISPID IFX_DOC_SECTIONS = 2;      // VARIANT (array of codes) -> long: how many were taken
constexpr DISPID IFX_DOC_FILTER = 3;        // long list, VARIANT (array of type codes) -> long
constexpr DISPID IFX_DOC_RANGE = 4;         // long start, long end
constexpr DISPID IFX_DOC_CHOICES = 21;      // own: property get -> VT_ARRAY|VT_BSTR
constexpr DISPID IFX_DOC_HOLD = 8;          // BOOL
constexpr DISPID IFX_DOC_COMMAND = 10;      // long -> long
constexpr DISPID IFX_DOC_END_COMMAND = 11;  // long -> long
constexpr DISPID IFX_DOC_COMMAND_TEXT = 12; // long, text
constexpr DISPID IFX_DOC_LOG = 20;          // own: what was called, one line per call

// Symbol access object (dispatch).
constexpr DISPID IFX_SYM_RELEASE = 1;
constexpr DISPID IFX_SYM_FIND = 2;
constexpr DISPID IFX_SYM_NAME = 3;
constexpr DISPID IFX_SYM_EXISTS = 4;
constexpr DISPID IFX_SYM_REFS = 5;
constexpr DISPID IFX_SYM_TYPE = 6;
constexpr DISPID IFX_SYM_ACCESS = 7;
constexpr DISPID IFX_SYM_AT_ADDRESS = 9;
constexpr DISPID IFX_SYM_COMMENT = 11;
constexpr DISPID IFX_SYM_SECTION = 12;
constexpr DISPID IFX_SYM_OFFSET = 13;

namespace tk::ifx {

// A collection of the editor's items driven by its dispatch ids, for a
// caller that holds only its IDispatch: the count, an item by its key (a
// position or a name) and an item by its index from 0. A failed call
// answers 0 or null.
class IfxDispatch {
 public:
  explicit IfxDispatch(IDispatch* collection) : m_collection(collection) {}
  LONG GetCount() const {
    tk::com::Variant result, count;
    if (!m_collection || FAILED(tk::com::InvokeDispatch(m_collection, IFX_COLL_COUNT, DISPATCH_PROPERTYGET, {},
                                                        &result)))
      return 0;
    return SUCCEEDED(count.ChangeType(VT_I4, &result)) ? count.lVal : 0;
  }
  tk::com::ComPtr<IDispatch> GetItem(const tk::com::Variant& key) const { return Item(IFX_COLL_BY_KEY, key); }
  tk::com::ComPtr<IDispatch> GetItemByIndex(LONG index) const {
    return Item(IFX_COLL_BY_INDEX, tk::com::Variant(static_cast<int>(index)));
  }

 private:
  tk::com::ComPtr<IDispatch> Item(DISPID id, const tk::com::Variant& key) const {
    tk::com::Variant result;
    if (!m_collection || FAILED(tk::com::InvokeDispatch(m_collection, id, DISPATCH_METHOD, {key}, &result)) ||
        result.vt != VT_DISPATCH)
      return {};
    return tk::com::ComPtr<IDispatch>(result.pdispVal);
  }
  IDispatch* m_collection;
};

// The editor's document object driven by its dispatch ids, for the operand
// choice: the text to choose for, its range, the sections offered and a
// type list; then the names to choose from. Each call is one Invoke and
// answers its HRESULT (E_POINTER without an object).
class IfxDoc {
 public:
  explicit IfxDoc(IDispatch* document) : m_document(document) {}
  HRESULT SetName(const std::string& text) const {
    return Call(IFX_DOC_NAME, DISPATCH_PROPERTYPUT, {tk::com::Variant(text)});
  }
  HRESULT SetSectionFilter(const std::vector<LONG>& codes) const {
    return Call(IFX_DOC_SECTIONS, DISPATCH_METHOD, {CodeArray(codes)});
  }
  HRESULT SetFilterList(LONG list, const std::vector<LONG>& codes) const {
    return Call(IFX_DOC_FILTER, DISPATCH_METHOD, {tk::com::Variant(static_cast<int>(list)), CodeArray(codes)});
  }
  HRESULT SetTextRange(LONG start, LONG end) const {
    return Call(IFX_DOC_RANGE, DISPATCH_METHOD,
                {tk::com::Variant(static_cast<int>(start)), tk::com::Variant(static_cast<int>(end))});
  }
  // The names offered; empty when the call fails.
  std::vector<std::string> GetChoices() const {
    tk::com::Variant result;
    std::vector<std::string> names;
    if (FAILED(Call(IFX_DOC_CHOICES, DISPATCH_PROPERTYGET, {}, &result)) || result.vt != (VT_ARRAY | VT_BSTR) ||
        !result.parray || SafeArrayGetDim(result.parray) != 1)
      return names;
    LONG low = 0, high = -1;
    SafeArrayGetLBound(result.parray, 1, &low);
    SafeArrayGetUBound(result.parray, 1, &high);
    for (LONG i = low; i <= high; ++i) {
      BSTR name = nullptr;
      if (FAILED(SafeArrayGetElement(result.parray, &i, &name))) continue;
      names.push_back(tk::com::BstrToUtf8(name));
      SysFreeString(name);
    }
    return names;
  }

 private:
  static tk::com::Variant CodeArray(const std::vector<LONG>& codes) {
    tk::com::Variant value;
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(codes.size()));
    if (!array) return value;
    for (LONG i = 0; i < static_cast<LONG>(codes.size()); ++i) {
      LONG code = codes[static_cast<std::size_t>(i)];
      SafeArrayPutElement(array, &i, &code);
    }
    value.vt = VT_ARRAY | VT_I4;
    value.parray = array;
    return value;
  }
  HRESULT Call(DISPID id, WORD kind, const std::vector<tk::com::Variant>& args,
               tk::com::Variant* result = nullptr) const {
    if (!m_document) return E_POINTER;
    return tk::com::InvokeDispatch(m_document, id, kind, args, result);
  }
  IDispatch* m_document;
};

}  // namespace tk::ifx
