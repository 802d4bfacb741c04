// The block-interface editor's object model, driven through its COM
// interfaces after registration in a temporary registry.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/ifxeditor/ifx_test_env.h"

namespace {

using namespace ifxtest;

[[maybe_unused]] ::testing::Environment* const g_server =
    ::testing::AddGlobalTestEnvironment(new RegisteredServer);

class ObjectModel : public ::testing::Test {
 protected:
  void SetUp() override {
    editor = NewEditor();
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->CreateInterface(1), S_OK);
    in = Section(editor.Get(), IFX_KIND_INPUT);
    stat = Section(editor.Get(), IFX_KIND_STATIC);
    temp = Section(editor.Get(), IFX_KIND_TEMP);
  }
  ComPtr<IIfxEditor> editor;
  ItemPtr in, stat, temp;
};

TEST(ObjectModelCreation, ByProgIdWithoutInterfaceUntilCreated) {
  auto editor = NewEditor();
  ASSERT_TRUE(editor);
  ItemPtr root;
  ASSERT_EQ(editor->get_RootItem(&root), S_OK);
  EXPECT_FALSE(root);
  // The editor's objects hold the fixed entry for a new interface.
  ItemPtr objects;
  ASSERT_EQ(editor->get_ObjectsItem(&objects), S_OK);
  ComPtr<IDispatch> fixed;
  ASSERT_EQ(objects->ItemsOfKind(1, Variant(static_cast<int>(IFX_KIND_FIXED1)), 0, &fixed), S_OK);
  EXPECT_EQ(Count(fixed.Get()), 1);

  ASSERT_EQ(editor->CreateInterface(1), S_OK);
  ASSERT_EQ(editor->get_RootItem(&root), S_OK);
  ASSERT_TRUE(root);
  const auto sections = Kids(root.Get());
  const LONG kinds[] = {IFX_KIND_INPUT, IFX_KIND_OUTPUT, IFX_KIND_INOUT, IFX_KIND_STATIC, IFX_KIND_TEMP};
  ASSERT_EQ(sections.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(Kind(sections[i].Get()), kinds[i]);
    LONG level = -2, sectionKind = 0;
    sections[i]->get_Level(&level);
    sections[i]->get_SectionKind(&sectionKind);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(sectionKind, kinds[i]);
  }
  ASSERT_EQ(editor->Discard(), S_OK);
  ASSERT_EQ(editor->get_RootItem(&root), S_OK);
  EXPECT_FALSE(root);
}

TEST_F(ObjectModel, ItemsKeepTheirPropertiesAndPlaces) {
  struct Case {
    const char* name;
    const char* type;
    LONG kind;
  };
  const Case cases[] = {
      {"a", "BOOL", IFX_KIND_BOOL},      {"n", "INT", IFX_KIND_ELEMENTARY},
      {"s", "STRUCT", IFX_KIND_STRUCT},  {"arr", "ARRAY [0..3] OF STRUCT", IFX_KIND_STRUCT},
      {"motor", "FB12", IFX_KIND_DECLREF},
  };
  for (const auto& c : cases) {
    auto item = Add(stat.Get(), c.name, c.type);
    EXPECT_EQ(Kind(item.Get()), c.kind) << c.name;
    EXPECT_EQ(Type(item.Get()), c.type);
  }
  EXPECT_EQ(Names(stat.Get()), (std::vector<std::string>{"a", "n", "s", "arr", "motor"}));

  // A new item is a BOOL until typed; inserting at 0 and in the middle.
  ItemPtr first, middle;
  ASSERT_EQ(stat->InsertChild(0, &first), S_OK);
  EXPECT_EQ(Kind(first.Get()), IFX_KIND_BOOL);
  first->put_Name(Bstr("first"));
  ASSERT_EQ(stat->InsertChild(2, &middle), S_OK);
  middle->put_Name(Bstr("middle"));
  EXPECT_EQ(Names(stat.Get()), (std::vector<std::string>{"first", "a", "middle", "n", "s", "arr", "motor"}));
  LONG position = -1;
  middle->get_Position(&position);
  EXPECT_EQ(position, 2);

  // Values, comment, attribute word, states.
  middle->put_InitialValue(Variant("TRUE"));
  middle->put_Comment(Bstr("a comment"));
  middle->put_Attribute(Variant(0x17));
  middle->put_EditState(IFX_STATE_LOCKED);
  middle->put_Protection(IFX_STATE_LOCKED);
  middle->put_PropertyState(IFX_PROP_INITIAL, IFX_STATE_LOCKED);
  EXPECT_EQ(Initial(middle.Get()), "TRUE");
  EXPECT_EQ(Comment(middle.Get()), "a comment");
  EXPECT_EQ(Attribute(middle.Get()), 0x17);
  LONG state = 0;
  middle->get_EditState(&state);
  EXPECT_EQ(state, IFX_STATE_LOCKED);
  middle->get_Protection(&state);
  EXPECT_EQ(state, IFX_STATE_LOCKED);
  middle->get_PropertyState(IFX_PROP_INITIAL, &state);
  EXPECT_EQ(state, IFX_STATE_LOCKED);
  middle->get_PropertyState(IFX_PROP_COMMENT, &state);
  EXPECT_EQ(state, IFX_STATE_FREE);

  // Nesting: levels, section and parent.
  auto s = Kids(stat.Get())[4];
  ASSERT_EQ(Name(s.Get()), "s");
  auto member = Add(s.Get(), "m", "INT");
  LONG level = 0, section = 0;
  member->get_Level(&level);
  member->get_SectionKind(&section);
  EXPECT_EQ(level, 2);
  EXPECT_EQ(section, IFX_KIND_STATIC);
  ComPtr<IDispatch> parent;
  member->get_Parent(&parent);
  EXPECT_EQ(Name(Item(parent.Get()).Get()), "s");
  LONG has = 0;
  s->get_HasMembers(&has);
  EXPECT_NE(has, 0);

  // Deleting one and several children.
  ASSERT_EQ(stat->DeleteChildren(Variant(static_cast<IDispatch*>(first.Get()))), S_OK);
  SAFEARRAY* array = SafeArrayCreateVector(VT_DISPATCH, 0, 2);
  LONG i0 = 0, i1 = 1;
  IDispatch* d0 = middle.Get();
  IDispatch* d1 = s.Get();
  SafeArrayPutElement(array, &i0, d0);  // an interface goes in as the pointer itself
  SafeArrayPutElement(array, &i1, d1);
  Variant both;
  both.vt = VT_ARRAY | VT_DISPATCH;
  both.parray = array;
  ASSERT_EQ(stat->DeleteChildren(both), S_OK);
  EXPECT_EQ(Names(stat.Get()), (std::vector<std::string>{"a", "n", "arr", "motor"}));
  member->get_Level(&level);
  EXPECT_EQ(level, -1);  // its structure is gone
  EXPECT_EQ(stat->DeleteChildren(Variant(static_cast<IDispatch*>(member.Get()))), E_INVALIDARG);
}

TEST_F(ObjectModel, CollectionsByIndexKeyAndCount) {
  for (const char* n : {"Alpha", "Beta", "Gamma"}) Add(in.Get(), n, "BOOL");
  ComPtr<IDispatch> c;
  ASSERT_EQ(editor->get_InputItems(&c), S_OK);
  EXPECT_EQ(Count(c.Get()), 3);
  Variant alt;
  ASSERT_EQ(tk::com::InvokeDispatch(c.Get(), IFX_COLL_COUNT_ALT, DISPATCH_PROPERTYGET, {}, &alt), S_OK);
  EXPECT_EQ(alt.lVal, 3);
  EXPECT_EQ(Name(At(c.Get(), 1).Get()), "Beta");
  Variant out;
  EXPECT_EQ(tk::com::InvokeDispatch(c.Get(), IFX_COLL_BY_INDEX, DISPATCH_METHOD, {Variant(3)}, &out), DISP_E_BADINDEX);

  struct Key {
    Variant key;
    const char* expected;  // null: no item
  };
  const Key keys[] = {{Variant(2), "Gamma"}, {Variant("beta"), "Beta"}, {Variant("Delta"), nullptr}, {Variant(-1), nullptr}};
  for (const auto& k : keys) {
    Variant v;
    const HRESULT hr = tk::com::InvokeDispatch(c.Get(), IFX_COLL_BY_KEY, DISPATCH_METHOD, {k.key}, &v);
    if (k.expected) {
      ASSERT_EQ(hr, S_OK);
      EXPECT_EQ(Name(Item(v.pdispVal).Get()), k.expected);
    } else {
      EXPECT_EQ(hr, DISP_E_BADINDEX);
    }
  }

  ComPtr<IDispatch> named;
  ASSERT_EQ(in->ItemsNamed(Bstr("GAMMA"), 0, &named), S_OK);
  EXPECT_EQ(Count(named.Get()), 1);
  ComPtr<IDispatch> statics;
  ASSERT_EQ(editor->get_StaticItems(&statics), S_OK);
  EXPECT_EQ(Count(statics.Get()), 0);

  // The same through the collection driver the editor's callers use: a
  // key or an index past the end gives no item, a missing collection none.
  const tk::ifx::IfxDispatch driver(c.Get());
  EXPECT_EQ(driver.GetCount(), 3);
  EXPECT_EQ(Name(Item(driver.GetItemByIndex(2).Get()).Get()), "Gamma");
  EXPECT_EQ(Name(Item(driver.GetItem(Variant("alpha")).Get()).Get()), "Alpha");
  EXPECT_EQ(Name(Item(driver.GetItem(Variant(1)).Get()).Get()), "Beta");
  EXPECT_FALSE(driver.GetItemByIndex(3));
  EXPECT_FALSE(driver.GetItem(Variant("Delta")));
  EXPECT_EQ(tk::ifx::IfxDispatch(statics.Get()).GetCount(), 0);
  EXPECT_EQ(tk::ifx::IfxDispatch(nullptr).GetCount(), 0);
  EXPECT_FALSE(tk::ifx::IfxDispatch(nullptr).GetItemByIndex(0));
}

// The operand choice through the document object as the editor's chooser
// reaches it: the text, its range, the sections offered and a type list,
// then the names to choose from.
TEST_F(ObjectModel, TheDocumentOffersTheDeclaredNamesForAnOperand) {
  const auto out = Section(editor.Get(), IFX_KIND_OUTPUT);
  Add(in.Get(), "Start", "BOOL");
  Add(in.Get(), "Sollwert", "INT");
  Add(out.Get(), "Stoerung", "BOOL");
  Add(stat.Get(), "Schritt", "DINT");
  Add(temp.Get(), "Summe", "REAL");
  Add(stat.Get(), "Motor", "BOOL");
  ComPtr<IDispatch> document;
  ASSERT_EQ(editor->get_Document(&document), S_OK);
  const tk::ifx::IfxDoc chooser(document.Get());
  const std::vector<LONG> all = {IFX_KIND_INPUT, IFX_KIND_OUTPUT, IFX_KIND_INOUT, IFX_KIND_STATIC, IFX_KIND_TEMP};
  struct Case {
    const char* text;
    std::vector<LONG> sections;
    std::vector<LONG> types;  // empty: no type list
    std::vector<std::string> offered;
  };
  const Case cases[] = {
      // Case does not matter; section order, then declaration order.
      {"s", all, {}, {"Start", "Sollwert", "Stoerung", "Schritt", "Summe"}},
      {"", {IFX_KIND_STATIC}, {}, {"Schritt", "Motor"}},
      {"sto", all, {}, {"Stoerung"}},
      // Codes of categories the editor holds no names for offer nothing.
      {"S", {2000, 3007, IFX_KIND_FIXED2}, {}, {}},
      // A type list: the BOOL names only, then the numbers.
      {"S", all, {1, 29, 28}, {"Start", "Stoerung"}},
      {"", all, {2, 5, 7, 8, 29, 4, 11, 6}, {"Sollwert", "Schritt", "Summe"}},
      {"X", all, {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chooser.SetName(c.text), S_OK);
    EXPECT_EQ(chooser.SetTextRange(3, 3 + static_cast<LONG>(std::string(c.text).size())), S_OK);
    EXPECT_EQ(chooser.SetSectionFilter(c.sections), S_OK);
    if (!c.types.empty()) {
      EXPECT_EQ(chooser.SetFilterList(1, c.types), S_OK);
    }
    EXPECT_EQ(chooser.GetChoices(), c.offered) << c.text;
  }
  // A new section filter drops the type list of the choice before.
  chooser.SetName("s");
  chooser.SetSectionFilter({IFX_KIND_INPUT});
  EXPECT_EQ(chooser.GetChoices(), (std::vector<std::string>{"Start", "Sollwert"}));

  // Bad arguments are refused and change nothing; no object: E_POINTER.
  tk::com::Variant answer;
  EXPECT_EQ(tk::com::InvokeDispatch(document.Get(), IFX_DOC_SECTIONS, DISPATCH_METHOD, {Variant(1311)}, &answer),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(chooser.SetFilterList(2, {1}), E_INVALIDARG);
  EXPECT_EQ(chooser.SetTextRange(5, 2), E_INVALIDARG);
  EXPECT_EQ(chooser.GetChoices(), (std::vector<std::string>{"Start", "Sollwert"}));
  EXPECT_EQ(tk::ifx::IfxDoc(nullptr).SetName("s"), E_POINTER);
  EXPECT_TRUE(tk::ifx::IfxDoc(nullptr).GetChoices().empty());
}

TEST_F(ObjectModel, BitAddressesFollowTypesAndSections) {
  struct Var {
    IIfxItem* section;
    const char* name;
    const char* type;
    LONG bits;
  };
  auto out = Section(editor.Get(), IFX_KIND_OUTPUT);
  // Inputs from 0: BOOLs packed, a BYTE at the next byte, an INT and a
  // DWORD at the next even byte; outputs follow; temporaries start at 0.
  const Var vars[] = {
      {in.Get(), "a", "BOOL", 0},      {in.Get(), "b", "BOOL", 1},   {in.Get(), "c", "BYTE", 8},
      {in.Get(), "d", "INT", 16},      {in.Get(), "e", "BOOL", 32},  {in.Get(), "f", "DWORD", 48},
      {out.Get(), "g", "BOOL", 80},    {temp.Get(), "t1", "BOOL", 0}, {temp.Get(), "t2", "INT", 16},
  };
  std::vector<ItemPtr> items;
  for (const auto& v : vars) items.push_back(Add(v.section, v.name, v.type));
  for (std::size_t i = 0; i < items.size(); ++i) {
    LONG bits = -1;
    items[i]->get_BitAddress(&bits);
    EXPECT_EQ(bits, vars[i].bits) << vars[i].name;
  }
}

TEST_F(ObjectModel, DeclarationTextOfTheSections) {
  auto a = Add(in.Get(), "start", "BOOL");
  a->put_Comment(Bstr("go"));
  auto n = Add(stat.Get(), "count", "INT");
  n->put_InitialValue(Variant("5"));
  auto s = Add(stat.Get(), "rec", "STRUCT");
  Add(s.Get(), "x", "BOOL");
  Add(temp.Get(), "tmp", "WORD");
  Bstr text;
  ASSERT_EQ(editor->GetDeclarationText(Variant(true), &text), S_OK);
  EXPECT_EQ(text.ToUtf8(),
            "VAR_INPUT\r\n  start : BOOL; //go\r\nEND_VAR\r\n"
            "VAR\r\n  count : INT := 5;\r\n  rec : STRUCT\r\n    x : BOOL;\r\n  END_STRUCT;\r\nEND_VAR\r\n"
            "VAR_TEMP\r\n  tmp : WORD;\r\nEND_VAR\r\n");
  editor->Discard();
  ASSERT_EQ(editor->GetDeclarationText(Variant(true), &text), S_OK);
  EXPECT_EQ(text.ToUtf8(), "");
}

TEST_F(ObjectModel, SymbolAccessAnswersByIdNameAndAddress) {
  auto flag = Add(temp.Get(), "pad", "BYTE");
  Add(temp.Get(), "pad2", "WORD");
  auto t = Add(temp.Get(), "tflag", "BOOL");  // bit 32
  auto count = Add(stat.Get(), "Count", "INT");
  count->put_Comment(Bstr("how many"));
  ComPtr<IDispatch> sym;
  ASSERT_EQ(editor->get_SymbolAccess(&sym), S_OK);
  auto call = [&](DISPID id, std::vector<Variant> args) {
    Variant r;
    EXPECT_EQ(tk::com::InvokeDispatch(sym.Get(), id, DISPATCH_METHOD, args, &r), S_OK) << id;
    return r;
  };
  const LONG id = call(IFX_SYM_FIND, {Variant("COUNT")}).lVal;
  ASSERT_NE(id, 0);
  EXPECT_EQ(call(IFX_SYM_FIND, {Variant("nothing")}).lVal, 0);
  EXPECT_EQ(call(IFX_SYM_NAME, {Variant(static_cast<int>(id))}).ToUtf8(), "Count");
  EXPECT_EQ(call(IFX_SYM_EXISTS, {Variant(static_cast<int>(id))}).boolVal, VARIANT_TRUE);
  EXPECT_EQ(call(IFX_SYM_TYPE, {Variant(static_cast<int>(id))}).lVal, 5);
  EXPECT_EQ(call(IFX_SYM_COMMENT, {Variant(static_cast<int>(id))}).ToUtf8(), "how many");
  EXPECT_EQ(call(IFX_SYM_ACCESS, {Variant(static_cast<int>(id))}).vt, VT_EMPTY);
  EXPECT_EQ(call(IFX_SYM_REFS, {Variant(static_cast<int>(id))}).lVal, 1);
  call(IFX_SYM_RELEASE, {Variant(static_cast<int>(id))});
  EXPECT_EQ(call(IFX_SYM_REFS, {Variant(static_cast<int>(id))}).lVal, 0);

  LONG section = 0, other = 0;
  Variant outSection, outOther;
  outSection.vt = VT_BYREF | VT_I4;
  outSection.plVal = &section;
  outOther.vt = VT_BYREF | VT_I4;
  outOther.plVal = &other;
  call(IFX_SYM_SECTION, {Variant(static_cast<int>(id)), outSection, outOther});
  EXPECT_EQ(section, IFX_KIND_STATIC);

  LONG tid = 0;
  t->get_Id(&tid);
  EXPECT_EQ(call(IFX_SYM_AT_ADDRESS, {Variant(32), Variant(0), Variant(0), Variant(0), Variant(0),
                                      Variant(static_cast<int>(0xC0000000u))}).lVal, tid);
  EXPECT_EQ(call(IFX_SYM_AT_ADDRESS, {Variant(32), Variant(0), Variant(0), Variant(0), Variant(0),
                                      Variant(static_cast<int>(0x80000000u))}).lVal, 0);
  LONG parts[2] = {};
  SHORT shorts[3] = {7, 7, 7};
  std::vector<Variant> args = {Variant(static_cast<int>(tid))};
  for (auto* p : {&parts[0], &parts[1]}) {
    Variant v;
    v.vt = VT_BYREF | VT_I4;
    v.plVal = p;
    args.push_back(v);
  }
  for (auto* p : {&shorts[0], &shorts[1], &shorts[2]}) {
    Variant v;
    v.vt = VT_BYREF | VT_I2;
    v.piVal = p;
    args.push_back(v);
  }
  call(IFX_SYM_OFFSET, args);
  EXPECT_EQ(parts[0] + parts[1], 32);
  EXPECT_EQ(shorts[0], 0);
  EXPECT_EQ(shorts[2], 0);

  // An item taken out of the interface no longer exists for the table.
  LONG fid = 0;
  flag->get_Id(&fid);
  temp->DeleteChildren(Variant(static_cast<IDispatch*>(flag.Get())));
  EXPECT_EQ(call(IFX_SYM_EXISTS, {Variant(static_cast<int>(fid))}).boolVal, VARIANT_FALSE);
}

TEST_F(ObjectModel, ErrorsDocumentAndResolvedDeclarations) {
  ComPtr<IDispatch> errors;
  ASSERT_EQ(editor->get_Errors(&errors), S_OK);
  EXPECT_EQ(Count(errors.Get()), 0);
  editor->AddError(Variant(17));
  ASSERT_EQ(editor->get_Errors(&errors), S_OK);
  EXPECT_EQ(Count(errors.Get()), 1);

  ComPtr<IDispatch> doc;
  ASSERT_EQ(editor->get_Document(&doc), S_OK);
  Variant r;
  ASSERT_EQ(tk::com::InvokeDispatch(doc.Get(), IFX_DOC_HOLD, DISPATCH_METHOD, {Variant(true)}, &r), S_OK);
  ASSERT_EQ(tk::com::InvokeDispatch(doc.Get(), IFX_DOC_COMMAND, DISPATCH_METHOD, {Variant(9)}, &r), S_OK);
  EXPECT_EQ(r.lVal, 9);
  ASSERT_EQ(tk::com::InvokeDispatch(doc.Get(), IFX_DOC_LOG, DISPATCH_PROPERTYGET, {}, &r), S_OK);
  EXPECT_EQ(r.ToUtf8(), "8:1\n10:9\n");

  // A variable of a block type resolves only to a block the editor knows.
  auto motor = Add(stat.Get(), "motor", "FB12");
  ItemPtr decl;
  ASSERT_EQ(motor->get_ResolvedDecl(&decl), S_OK);
  EXPECT_FALSE(decl);
  ItemPtr objects;
  editor->get_ObjectsItem(&objects);
  Add(objects.Get(), "FB12", "STRUCT");
  ASSERT_EQ(motor->get_ResolvedDecl(&decl), S_OK);
  EXPECT_TRUE(decl);
  LONG known = 0;
  editor->IsNameKnown(Bstr("fb12"), &known);
  EXPECT_EQ(known, 1);
}

// Records the events and answers the "Can..." ones with a fixed result.
class EventSink final : public tk::com::ComObject<IDispatch> {
 public:
  bool throws = false;  // a faulty client: every event throws
  LONG answer = 0;
  std::string refusal;
  std::vector<std::string> log;

  HRESULT GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT QueryOtherInterface(REFIID riid, void** ppv) override {
    if (riid != DIID_IfxEditorEvents) return E_NOINTERFACE;
    *ppv = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT* result, EXCEPINFO*, UINT*) override {
    if (throws) throw std::runtime_error("sink gave up");
    std::string line = std::to_string(id);
    LONG r = 0;
    const bool asking = id == IFXEV_CAN_INSERT || id == IFXEV_CAN_DELETE || id == IFXEV_CAN_MOVE || id == IFXEV_CAN_CHANGE_EX;
    for (UINT i = p->cArgs; i-- > 0;) {
      VARIANT& a = p->rgvarg[i];
      if (a.vt == VT_DISPATCH) {
        ItemPtr item = Item(a.pdispVal);
        line += ":" + (item ? Name(item.Get()) : std::string("-"));
      } else if (a.vt == (VT_BYREF | VT_VARIANT)) {
        line += ":@" + Variant(*a.pvarVal).ToUtf8();
        if (asking && answer != 0) {
          VariantClear(a.pvarVal);
          a.pvarVal->vt = VT_BSTR;
          a.pvarVal->bstrVal = Bstr(refusal).Detach();
        }
      } else {
        line += ":" + Variant(a).ToUtf8();
      }
    }
    if (asking) r = answer;
    log.push_back(line);
    if (result) {
      result->vt = VT_I4;
      result->lVal = r;
    }
    return S_OK;
  }
};

// A sink advised on an editor's events for as long as it lives.
class AdvisedSink {
 public:
  explicit AdvisedSink(IIfxEditor* editor) : sink(tk::com::MakeComObject<EventSink>()) {
    ComPtr<IConnectionPointContainer> container;
    if (editor->QueryInterface(IConnectionPointContainer::iid, reinterpret_cast<void**>(&container)) == S_OK &&
        container->FindConnectionPoint(DIID_IfxEditorEvents, &point_) == S_OK)
      advised_ = point_->Advise(static_cast<IDispatch*>(sink.Get()), &cookie_) == S_OK;
  }
  ~AdvisedSink() {
    if (advised_) {
      EXPECT_EQ(point_->Unadvise(cookie_), S_OK);
    }
  }
  AdvisedSink(const AdvisedSink&) = delete;
  AdvisedSink& operator=(const AdvisedSink&) = delete;
  bool ok() const { return advised_; }
  EventSink* operator->() const { return sink.Get(); }
  ComPtr<EventSink> sink;

 private:
  ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
  bool advised_ = false;
};

TEST_F(ObjectModel, EditsOfTheWindowAskTheSinksFirst) {
  AdvisedSink sink(editor.Get());
  ASSERT_TRUE(sink.ok());

  ItemPtr a, b;
  ASSERT_EQ(editor->UserInsert(in.Get(), 0, Bstr("a"), Bstr("INT"), &a), S_OK);
  ASSERT_EQ(editor->UserInsert(in.Get(), -1, Bstr("b"), Bstr(""), &b), S_OK);
  EXPECT_EQ(Type(b.Get()), "BOOL");
  ASSERT_EQ(editor->UserRename(a.Get(), Bstr("a2")), S_OK);
  ASSERT_EQ(editor->UserMove(a.Get(), stat.Get(), 0), S_OK);
  ASSERT_EQ(editor->UserDelete(b.Get()), S_OK);
  ASSERT_EQ(editor->UserCommand(12), S_OK);
  ASSERT_EQ(editor->UserAccessChange(3), S_OK);
  EXPECT_EQ(sink->log, (std::vector<std::string>{
                           "1:a:IN:@0", "5:a", "1:b:IN:@-1", "5:b",
                           "13:a:0:a2::::IN:@", "7:a2:0", "7:a2:4",
                           "4:a2:IN:STAT:@0", "8:a2",
                           "2:b:IN:@", "6:b",
                           "9:12", "14:3"}));
  EXPECT_EQ(Names(stat.Get()), std::vector<std::string>{"a2"});
  EXPECT_TRUE(Names(in.Get()).empty());

  // A refusal leaves the interface as it was and keeps the text.
  sink->answer = 1;
  sink->refusal = "not here";
  sink->log.clear();
  ItemPtr c;
  EXPECT_EQ(editor->UserInsert(stat.Get(), 0, Bstr("c"), Bstr("BOOL"), &c), S_FALSE);
  EXPECT_FALSE(c);
  EXPECT_EQ(editor->UserRename(a.Get(), Bstr("zz")), S_FALSE);
  EXPECT_EQ(editor->UserDelete(a.Get()), S_FALSE);
  EXPECT_EQ(editor->UserMove(a.Get(), in.Get(), 0), S_FALSE);
  EXPECT_EQ(Names(stat.Get()), std::vector<std::string>{"a2"});
  Bstr text;
  LONG result = 0;
  editor->get_LastRefusal(&text, &result);
  EXPECT_EQ(text.ToUtf8(), "not here");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(sink->log.size(), 4u);  // only the questions

}

// A declaration text read over the interface (an undone or redone step)
// takes the items it names again, those there now and those the user or
// an earlier text took out, with their ids, attributes and states; a
// follower of the interface then hears of every item in a section.
TEST_F(ObjectModel, AReadTextKeepsTheItemsItNamesAgain) {
  ItemPtr flags = Add(stat.Get(), "SQ_FLAGS", "INT");
  ASSERT_EQ(flags->put_Attribute(Variant(1)), S_OK);
  ASSERT_EQ(flags->put_PropertyState(IFX_PROP_INITIAL, IFX_STATE_LOCKED), S_OK);
  ItemPtr go = Add(in.Get(), "Go", "BOOL");
  LONG flagsId = 0, goId = 0;
  flags->get_Id(&flagsId);
  go->get_Id(&goId);
  Bstr whole;
  ASSERT_EQ(editor->GetDeclarationText(Variant(true), &whole), S_OK);
  const auto read = [&](const std::string& text) {
    LONG line = 0;
    Bstr message;
    return editor->ReadDeclarationText(Bstr(text), &line, &message);
  };
  const auto idOf = [](const ItemPtr& item) {
    LONG id = 0;
    if (item) item->get_Id(&id);
    return id;
  };

  // Deleted by the user, named again by the text: the same item.
  ASSERT_EQ(editor->UserDelete(go.Get()), S_OK);
  ASSERT_EQ(read(whole.ToUtf8()), S_OK);
  ASSERT_EQ(Kids(in.Get()).size(), 1u);
  EXPECT_EQ(idOf(Kids(in.Get())[0]), goId);

  // Taken out by a text, brought back by the next one, retyped by a third:
  // the sequencer's item with its mark and its locked value all along.
  ASSERT_EQ(read("VAR_INPUT\r\n  Go : BOOL;\r\nEND_VAR\r\n"), S_OK);
  EXPECT_TRUE(Names(stat.Get()).empty());
  ASSERT_EQ(read(whole.ToUtf8()), S_OK);
  ASSERT_EQ(read("VAR_INPUT\r\n  Go : BOOL;\r\nEND_VAR\r\nVAR\r\n  sq_flags : DINT := 3;\r\nEND_VAR\r\n"), S_OK);
  ASSERT_EQ(Kids(stat.Get()).size(), 1u);
  const ItemPtr back = Kids(stat.Get())[0];
  EXPECT_EQ(idOf(back), flagsId);
  EXPECT_EQ(Attribute(back.Get()), 1);
  EXPECT_EQ(Name(back.Get()), "sq_flags");
  EXPECT_EQ(Type(back.Get()), "DINT");
  EXPECT_EQ(Initial(back.Get()), "3");
  LONG state = 0;
  back->get_PropertyState(IFX_PROP_INITIAL, &state);
  EXPECT_EQ(state, IFX_STATE_LOCKED);

  AdvisedSink sink(editor.Get());
  ASSERT_TRUE(sink.ok());
  ASSERT_EQ(editor->UserReplaced(), S_OK);
  ASSERT_EQ(sink->log.size(), 1u);
  EXPECT_EQ(sink->log[0].rfind("7:", 0), 0u) << sink->log[0];
  EXPECT_EQ(sink->log[0].substr(sink->log[0].size() - 2), ":0") << sink->log[0];
}

// An exception inside a method of an editor created by its class id (here
// thrown by a faulty sink the method asks) comes out as a failure result
// with error information; the editor goes on working.
TEST_F(ObjectModel, ExceptionsInsideMethodsBecomeFailuresWithErrorInformation) {
  ComPtr<IIfxEditor> byClsid;
  ASSERT_EQ(tk::com::CreateInstance(CLSID_IfxEditor, &byClsid, CLSCTX_INPROC_SERVER), S_OK);
  ASSERT_EQ(byClsid->CreateInterface(1), S_OK);
  ItemPtr input = Section(byClsid.Get(), IFX_KIND_INPUT);
  ASSERT_TRUE(input);
  AdvisedSink sink(byClsid.Get());
  ASSERT_TRUE(sink.ok());

  sink->throws = true;
  ItemPtr a;
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(byClsid->UserInsert(input.Get(), 0, Bstr("a"), Bstr("INT"), &a), E_FAIL);
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  Bstr text;
  info->GetDescription(&text);
  EXPECT_EQ(text.ToUtf8(), "sink gave up");
  info->GetSource(&text);
  EXPECT_EQ(text.ToUtf8(), kIfxEditorProgId);
  GUID guid{};
  info->GetGUID(&guid);
  EXPECT_EQ(guid, IIfxEditor::iid);

  sink->throws = false;
  ASSERT_EQ(byClsid->UserInsert(input.Get(), 0, Bstr("b"), Bstr("INT"), &a), S_OK);
  EXPECT_EQ(Names(input.Get()), std::vector<std::string>{"b"});
}

}  // namespace
