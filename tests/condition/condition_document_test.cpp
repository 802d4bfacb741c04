// Condition3 through its public interfaces: creation by CLSID, properties
// and their checks, events in order on both connection points, the undo
// manager, commands that fail cleanly.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "condition/model/document/condition.h"
#include "condition/model/include/zem_interfaces.h"
#include "platform/com/com.h"
#include "tests/condition/condition_test_support.h"

namespace zem {
namespace {

using tk::com::Bstr;
using tk::com::ComObject;
using tk::com::ComPtr;

using test::kServerPath;

using test::CallServerExport;

// Drives a Condition3 object through its interfaces and compares results, error texts and event
// logs. One fixture creates it by CLSID from the registered server; the other makes a CCondition
// in the test's own process so that commands can be handed to it. A vtable sink and a dispatch
// sink write into one shared vector, with "v:" and "d:" prefixes, so the log shows how the two
// event interfaces interleave. Error texts come from the thread's error information, which reading
// also clears, so a text has to be read right after the call that set it.
std::string LastErrorText() {
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, &info) != S_OK || !info) return "<none>";
  Bstr text;
  info->GetDescription(&text);
  return tk::com::BstrToUtf8(text);
}

// Records every event of both interfaces in one log.
class EventLog final : public ComObject<_IConditionEvents3> {
 public:
  // The log is borrowed: the vector belongs to the fixture and must outlive the time this sink
  // stays advised.
  explicit EventLog(std::vector<std::string>* log) : log_(log) {}
  HRESULT ContentChanged() override { return Add("v:Content"); }
  HRESULT LanguageChanged() override { return Add("v:Language"); }
  HRESULT OnlineStateChanged() override { return Add("v:Online"); }
  HRESULT SyntaxCheckFinished() override { return Add("v:Syntax"); }
  // Problem type 2 with an empty text and detail 0 becomes "v:Problem 2 '' 0". The quotes keep an
  // empty text visible in the log.
  HRESULT ReportProblem(ProblemType t, BSTR info, LONG l) override {
    return Add("v:Problem " + std::to_string(t) + " '" + tk::com::BstrToUtf8(info) + "' " + std::to_string(l));
  }
  HRESULT BeforeCmdExecution() override { return Add("v:Before"); }
  HRESULT AfterCmdExecution() override { return Add("v:After"); }
  HRESULT ObjectDeleted(LONG id) override { return Add("v:Deleted " + std::to_string(id)); }
  HRESULT CanceledCmdExecution() override { return Add("v:Canceled"); }

 private:
  HRESULT Add(std::string s) {
    log_->push_back(std::move(s));
    return S_OK;
  }
  std::vector<std::string>* log_;
};

// The late-bound counterpart of EventLog. It offers no type information and resolves no names, so
// events are told apart purely by the DISPID that reaches Invoke.
class DispEventLog final : public ComObject<IDispatch> {
 public:
  explicit DispEventLog(std::vector<std::string>* log) : log_(log) {}
  HRESULT GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override {
    std::string entry = "d:" + std::to_string(id);
    // DISPPARAMS holds the arguments in reverse order.
    for (UINT i = p->cArgs; i-- > 0;) {
      const VARIANT& v = p->rgvarg[i];
      // Strings are quoted and other types are read as a 32-bit integer. For the arguments 2, ''
      // and 0 the array holds 0, '', 2, and walking it from the end gives "d:5 2 '' 0", the same
      // order as in the vtable sink's entry.
      entry += v.vt == VT_BSTR ? " '" + tk::com::BstrToUtf8(v.bstrVal) + "'" : " " + std::to_string(v.lVal);
    }
    log_->push_back(entry);
    return S_OK;
  }

 protected:
  // A dispatch sink answers the event dispinterface's IID.
  HRESULT QueryOtherInterface(REFIID riid, void** ppv) override {
    // The object implements plain IDispatch, so a query for the event interface's own IID has to
    // be answered here; other IIDs are refused.
    if (riid != _DIConditionEvents3::iid) return E_NOINTERFACE;
    *ppv = static_cast<IDispatch*>(this);
    // The pointer handed out counts as a reference that the caller will release.
    AddRef();
    return S_OK;
  }

 private:
  std::vector<std::string>* log_;
};

// A command whose work the test chooses.
class TestCommand final : public CCmdZem {
 public:
  // With canExecute false the command refuses to run; with succeed false it agrees to run but
  // reports failure from DoExecute. The ids in `deleted` stand for elements the command claims to
  // have removed.
  TestCommand(CCondition* c, bool canExecute, bool succeed, std::vector<LONG> deleted = {})
      : CCmdZem(c, 0), canExecute_(canExecute), succeed_(succeed), deleted_(std::move(deleted)) {}
  // The two escaped bytes are a single non-ASCII letter in UTF-8, so a description that loses its
  // encoding on the way through a BSTR shows up in the comparison.
  std::string GetDescription() const override { return "Test command \xC3\xA4"; }
  bool CanExecute() override { return canExecute_; }

 protected:
  void DoExecute() override {
    // Ids are recorded before the failure is set, so a failing command also has ids that must not
    // be reported.
    for (LONG id : deleted_) RecordDeletedId(id);
    if (!succeed_) SetFailed();
  }

 private:
  bool canExecute_;
  bool succeed_;
  std::vector<LONG> deleted_;
};

// Fixture for tests that reach the condition as a client does, by CLSID. Tests that look at events
// call Listen themselves; the others run without sinks.
class ConditionDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registration has to come first, because creation by CLSID looks the server up by its
    // registration.
    ASSERT_EQ(CallServerExport("DllRegisterServer"), S_OK);
    ASSERT_EQ(tk::com::CreateInstance(CLSID_Condition3, &condition), S_OK);
  }
  void TearDown() override {
    // The sinks write into `log`, which is destroyed before `condition`, so they are disconnected
    // while both still exist. Without a call to Listen the loop has nothing to do.
    for (auto& [point, cookie] : advised) point->Unadvise(cookie);
    advised.clear();
    // The test's reference to the condition goes before the server is unregistered.
    condition = nullptr;
    CallServerExport("DllUnregisterServer");
  }

  // Advises one vtable and one dispatch sink on `target`.
  void Listen(IUnknown* target) {
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(target->QueryInterface(IConnectionPointContainer::iid, reinterpret_cast<void**>(&container)),
              S_OK);
    // Both sinks share the same log. In the expected logs the "v:" entry of an event comes
    // directly before its "d:" entry.
    for (const IID& iid : {_IConditionEvents3::iid, _DIConditionEvents3::iid}) {
      ComPtr<IConnectionPoint> point;
      ASSERT_EQ(container->FindConnectionPoint(iid, &point), S_OK);
      ComPtr<IUnknown> sink;
      if (iid == _IConditionEvents3::iid) {
        sink = ComPtr<IUnknown>(tk::com::MakeComObject<EventLog>(&log)->GetUnknown());
      } else {
        sink = ComPtr<IUnknown>(tk::com::MakeComObject<DispEventLog>(&log)->GetUnknown());
      }
      DWORD cookie = 0;
      ASSERT_EQ(point->Advise(sink.Get(), &cookie), S_OK);
      // The cookie is meaningful just for the point that issued it, so the two are kept together
      // for TearDown.
      advised.emplace_back(point, cookie);
    }
  }

  ComPtr<ICondition3> condition;
  std::vector<std::string> log;
  std::vector<std::pair<ComPtr<IConnectionPoint>, DWORD>> advised;
};

TEST_F(ConditionDocument, NewConditionHasItsInitialState) {
  ConditionConstants language{};
  WorkModeConstants mode{};
  // The variables start with values other than the expected ones, such as -1 for a lock of 0 and 0
  // for a length of 80, so a getter that succeeds without writing its result is noticed.
  LONG lock = -1, maxLen = 0;
  VARIANT_BOOL empty = VARIANT_FALSE, online = VARIANT_TRUE, editableTarget = VARIANT_FALSE;
  EXPECT_EQ(condition->get_Language(&language), S_OK);
  EXPECT_EQ(language, zemKOP);
  EXPECT_EQ(condition->get_WorkMode(&mode), S_OK);
  EXPECT_EQ(mode, zemEdit);
  EXPECT_EQ(condition->get_Lock(&lock), S_OK);
  EXPECT_EQ(lock, 0);
  EXPECT_EQ(condition->get_MaxOperandLength(&maxLen), S_OK);
  EXPECT_EQ(maxLen, 80);
  EXPECT_EQ(condition->get_IsExpressionEmpty(&empty), S_OK);
  EXPECT_EQ(empty, VARIANT_TRUE);
  EXPECT_EQ(condition->get_OnlineValid(&online), S_OK);
  EXPECT_EQ(online, VARIANT_FALSE);
  EXPECT_EQ(condition->get_EditableTarget(&editableTarget), S_OK);
  EXPECT_EQ(editableTarget, VARIANT_TRUE);
  Bstr text;
  EXPECT_EQ(condition->get_DefaultBinOpndText(&text), S_OK);
  EXPECT_EQ(tk::com::BstrToUtf8(text), "??.?");
  ComPtr<IConditionElement> start;
  // S_FALSE is a success code: having no start element is a normal answer with a null pointer, not
  // an error.
  EXPECT_EQ(condition->get_StartElement(&start), S_FALSE);
  EXPECT_FALSE(start);
  // An empty condition has neither text nor XML.
  Bstr xml;
  EXPECT_EQ(condition->GetXmlString(static_cast<StringOptionsConstants>(0), &xml), E_FAIL);
  EXPECT_EQ(LastErrorText(), "Cannot retrieve the bool string!");
  EXPECT_EQ(tk::com::BstrToUtf8(xml), "");
}

TEST_F(ConditionDocument, PutsCheckTheirValues) {
  struct Case {
    const char* what;
    std::function<HRESULT(ICondition3*)> put;
    HRESULT expected;
    const char* error;  // nullptr: no error text expected
  };
  // The cases run in order on one condition, and the reads after the loop check what the accepted
  // values left behind. The last two cases pass the condition itself as an object that lacks the
  // wanted interface.
  const Case cases[] = {
      {"work mode 3", [](ICondition3* c) { return c->put_WorkMode(static_cast<WorkModeConstants>(3)); },
       E_INVALIDARG, "Invalid WorkMode!"},
      {"work mode online", [](ICondition3* c) { return c->put_WorkMode(zemOnline); }, S_OK, nullptr},
      {"work mode edit", [](ICondition3* c) { return c->put_WorkMode(zemEdit); }, S_OK, nullptr},
      {"language 0", [](ICondition3* c) { return c->put_Language(static_cast<ConditionConstants>(0)); },
       E_INVALIDARG, nullptr},
      {"language 3", [](ICondition3* c) { return c->put_Language(static_cast<ConditionConstants>(3)); },
       E_INVALIDARG, nullptr},
      {"online valid 1", [](ICondition3* c) { return c->put_OnlineValid(1); }, E_INVALIDARG,
       "Invalid value for property OnlineValid to set!"},
      {"online valid 2", [](ICondition3* c) { return c->put_OnlineValid(2); }, S_OK, nullptr},
      {"max operand length 4", [](ICondition3* c) { return c->put_MaxOperandLength(4); }, E_INVALIDARG,
       "Invalid value (smaller than minimum value)!"},
      {"max operand length 5", [](ICondition3* c) { return c->put_MaxOperandLength(5); }, S_OK, nullptr},
      {"max element count -1", [](ICondition3* c) { return c->put_MaxElementCount(-1); }, DISP_E_EXCEPTION,
       "Property value must not be negative."},
      {"default text naming a type",
       [](ICondition3* c) { return c->put_DefaultOpndText(Bstr("Kop Contact Element")); }, E_FAIL, nullptr},
      {"default text", [](ICondition3* c) { return c->put_DefaultOpndText(Bstr("<?>")); }, S_OK, nullptr},
      {"lock", [](ICondition3* c) { return c->put_Lock(zemLockStructure | zemLockAllOperands); }, S_OK, nullptr},
      {"checker without interface", [](ICondition3* c) { return c->putref_OperandChecker2(c); }, E_NOINTERFACE,
       "Null pointer assignment!"},
      {"object set without interface", [](ICondition3* c) { return c->putref_ZemSetDescription(c); }, E_FAIL,
       "Null pointer assignment!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case left, so that an old error text cannot satisfy this case's
    // comparison.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(c.put(condition.Get()), c.expected);
    // Cases with nullptr are checked by their result code alone.
    if (c.error) {
      EXPECT_EQ(LastErrorText(), c.error);
    }
  }
  VARIANT_BOOL online = VARIANT_FALSE;
  condition->get_OnlineValid(&online);
  // The accepted value 2 reads back as VARIANT_TRUE, which is -1, so the property answers a
  // normalized truth value and not the number that was put.
  EXPECT_EQ(online, VARIANT_TRUE);
  LONG maxLen = 0, lock = 0;
  condition->get_MaxOperandLength(&maxLen);
  condition->get_Lock(&lock);
  // The minimum itself is allowed: 4 was refused and 5 was stored.
  EXPECT_EQ(maxLen, 5);
  EXPECT_EQ(lock, zemLockStructure | zemLockAllOperands);
  Bstr text;
  condition->get_DefaultOpndText(&text);
  EXPECT_EQ(tk::com::BstrToUtf8(text), "<?>");
}

TEST_F(ConditionDocument, ObjectSetIsAttachedAndReleased) {
  ComPtr<IZemSetDescription> set;
  ASSERT_EQ(tk::com::CreateInstance(CLSID_ZemObjectTypes, &set), S_OK);
  Listen(condition.Get());
  EXPECT_EQ(condition->putref_ZemSetDescription(set.Get()), S_OK);
  ComPtr<IUnknown> held;
  EXPECT_EQ(condition->get_ZemSetDescription(&held), S_OK);
  EXPECT_TRUE(held);
  EXPECT_EQ(condition->putref_ZemSetDescription(nullptr), S_OK);
  // Drops the reference from the first read so that the second read starts with an empty pointer.
  held = nullptr;
  // Reading a detached set gives S_OK with a null pointer, unlike get_StartElement, which answers
  // S_FALSE for nothing.
  EXPECT_EQ(condition->get_ZemSetDescription(&held), S_OK);
  EXPECT_FALSE(held);
  // Each attach rewrites the content.
  EXPECT_EQ(log, (std::vector<std::string>{"v:Content", "d:1", "v:Content", "d:1"}));
}

TEST_F(ConditionDocument, StateChangesFireOnBothPointsInOrder) {
  Listen(condition.Get());
  struct Case {
    const char* what;
    std::function<HRESULT(ICondition3*)> act;
    std::vector<std::string> events;
  };
  // Each case starts from the state the one before it left, so the order matters. "Same language"
  // is silent because FUP was just set, and the text cases work in KOP because "language while
  // online" switched back. Moving or removing a case changes the events of later ones.
  const Case cases[] = {
      {"language of an empty condition", [](ICondition3* c) { return c->put_Language(zemFUP); },
       {"v:Content", "d:1", "v:Language", "d:2"}},
      {"same language", [](ICondition3* c) { return c->put_Language(zemFUP); }, {}},
      {"work mode", [](ICondition3* c) { return c->put_WorkMode(zemOnline); }, {"v:Online", "d:3"}},
      {"language while online", [](ICondition3* c) { return c->put_Language(zemKOP); },
       {"v:Content", "d:1", "v:Language", "d:2", "v:Online", "d:3"}},
      {"online valid while online", [](ICondition3* c) { return c->put_OnlineValid(VARIANT_TRUE); },
       {"v:Online", "d:3"}},
      {"online valid unchanged", [](ICondition3* c) { return c->put_OnlineValid(VARIANT_TRUE); }, {}},
      {"text input while online", [](ICondition3* c) { return c->SetBoolString(Bstr("E1")); }, {}},
      {"back to edit", [](ICondition3* c) { return c->put_WorkMode(zemEdit); }, {"v:Online", "d:3"}},
      {"empty text", [](ICondition3* c) { return c->SetBoolString(Bstr("")); }, {"v:Content", "d:1"}},
      {"text", [](ICondition3* c) { return c->SetBoolString(Bstr("E1")); }, {"v:Content", "d:1"}},
      {"text that does not read", [](ICondition3* c) { return c->SetBoolString(Bstr("E1 AND")); },
       {"v:Problem 2 '' 0", "d:5 2 '' 0", "v:Content", "d:1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the log but not the condition, whose state carries over to the next case.
    log.clear();
    // The result code is dropped here, since the table is about events. Refused input, such as
    // text while online, shows as an empty log.
    c.act(condition.Get());
    EXPECT_EQ(log, c.events);
  }
}

TEST_F(ConditionDocument, LockAndOnlineRefuseInput) {
  EXPECT_EQ(condition->put_WorkMode(zemOnline), S_OK);
  EXPECT_EQ(condition->SetXmlString(static_cast<StringOptionsConstants>(0), Bstr("<DC/>")), E_FAIL);
  EXPECT_EQ(LastErrorText(), "Condition is in online state and therefore read only!");
  // Leaves the online state first, so that the next refusal comes from the lock and carries the
  // lock's own message.
  EXPECT_EQ(condition->put_WorkMode(zemEdit), S_OK);
  EXPECT_EQ(condition->put_Lock(zemLockStructure), S_OK);
  EXPECT_EQ(condition->SetBoolString(Bstr("E1")), E_FAIL);
  EXPECT_EQ(LastErrorText(), "Structure of Condition is locked and therefore read only!");
  VARIANT none;
  VariantInit(&none);
  // An empty VARIANT under a structure lock gives the success code S_FALSE, not a failure.
  EXPECT_EQ(condition->RemoveMany(none), S_FALSE);
  // The structure lock does not stop a language change. The switch to FUP also sets up the next
  // check, where the text form is refused for that language.
  EXPECT_EQ(condition->put_Language(zemFUP), S_OK);
  BSTR text = nullptr;
  EXPECT_EQ(condition->GetBoolString(static_cast<StringOptionsConstants>(0), &text), E_FAIL);
  EXPECT_EQ(LastErrorText(), "Language does not support the ASCII string representation!");
  // SysFreeString accepts null, so this holds whether or not the failed call wrote a string.
  SysFreeString(text);
}

TEST_F(ConditionDocument, DispatchSideServesPropertiesByName) {
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(condition->QueryInterface(IDispatch::iid, reinterpret_cast<void**>(&dispatch)), S_OK);
  EXPECT_EQ(tk::com::PutProperty(dispatch.Get(), "Name", tk::com::Variant("Step 4")), S_OK);
  tk::com::Variant value;
  // The property was put as "Name" and is read as "name": lookup by name ignores case.
  EXPECT_EQ(tk::com::GetProperty(dispatch.Get(), "name", &value), S_OK);
  EXPECT_EQ(tk::com::BstrToUtf8(value.bstrVal), "Step 4");
  // A refused value comes back through the dispatch helper with the same result code and text as
  // from the direct call, not as a general dispatch exception.
  EXPECT_EQ(tk::com::PutProperty(dispatch.Get(), "WorkMode", tk::com::Variant(7)), E_INVALIDARG);
  EXPECT_EQ(LastErrorText(), "Invalid WorkMode!");
  DISPID id = 0;
  EXPECT_EQ(tk::com::GetDispId(dispatch.Get(), "EnableKopPreConnection", &id), S_OK);
  // Clients may store a DISPID instead of asking for it by name, so the number is part of the
  // interface and must stay the same.
  EXPECT_EQ(id, 55);
}

TEST_F(ConditionDocument, UndoManagerIsTheConditionsOwnAndChecksPositions) {
  ComPtr<IZemUndoManager> first, second;
  ASSERT_EQ(condition->get_UndoManager(&first), S_OK);
  ASSERT_EQ(condition->get_UndoManager(&second), S_OK);
  EXPECT_EQ(first.Get(), second.Get());
  // No command has run yet, so even position 0 lies outside the list, as do -1 and 1.
  for (LONG position : {-1L, 0L, 1L}) {
    SCOPED_TRACE(position);
    Bstr text;
    EXPECT_EQ(first->get_Description(position, &text), E_INVALIDARG);
    EXPECT_EQ(LastErrorText(), "Invalid index!");
    EXPECT_EQ(first->Undo(position), E_INVALIDARG);
    EXPECT_EQ(first->Redo(position), E_INVALIDARG);
  }
  // Of the values tried, 1 and VARIANT_TRUE (-1) disable the manager, while 2 and 0 leave it
  // enabled. The expected reads alternate, so a put that had no effect would be seen at the next
  // read.
  for (auto [put, read] : {std::pair<VARIANT_BOOL, VARIANT_BOOL>{2, VARIANT_FALSE}, {1, VARIANT_TRUE},
                           {0, VARIANT_FALSE}, {VARIANT_TRUE, VARIANT_TRUE}}) {
    EXPECT_EQ(first->put_Disable(put), S_OK);
    VARIANT_BOOL disabled = 0;
    EXPECT_EQ(first->get_Disable(&disabled), S_OK);
    EXPECT_EQ(disabled, read) << put;
  }
  // The manager outlives its condition but no longer works.
  condition = nullptr;
  // `first` and `second` still hold the manager, so the call reaches a live object, which reports
  // that its condition is gone.
  EXPECT_EQ(first->Clear(), E_FAIL);
  EXPECT_EQ(LastErrorText(), "UndoManager already released!");
}

// Commands run inside the server; these use the server code linked into the
// test.
class ConditionCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // Creates the object directly in this process, so no registration is needed and the cast to
    // the class below is valid.
    ASSERT_EQ(CCondition::Create(ICondition3::iid, reinterpret_cast<void**>(&iface)), S_OK);
    // A plain pointer without a reference of its own; `iface` keeps the object alive for as long
    // as the test uses it.
    object = static_cast<CCondition*>(iface.Get());
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(iface->QueryInterface(IConnectionPointContainer::iid, reinterpret_cast<void**>(&container)), S_OK);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(_IConditionEvents3::iid, &point), S_OK);
    auto sink = tk::com::MakeComObject<EventLog>(&log);
    ASSERT_EQ(point->Advise(sink->GetUnknown(), &cookie), S_OK);
    ASSERT_EQ(container->FindConnectionPoint(_DIConditionEvents3::iid, &dispPoint), S_OK);
    auto dsink = tk::com::MakeComObject<DispEventLog>(&log);
    ASSERT_EQ(dispPoint->Advise(dsink->GetUnknown(), &dispCookie), S_OK);
    // The local variable hides the member of the same name, hence the explicit `this`. TearDown
    // needs the member to disconnect the sink.
    this->point = point;
  }
  void TearDown() override {
    // Members are destroyed in reverse order, so `log` goes before `iface`. Disconnecting here
    // keeps the condition from calling a sink whose log no longer exists.
    point->Unadvise(cookie);
    dispPoint->Unadvise(dispCookie);
  }

  ComPtr<ICondition3> iface;
  CCondition* object = nullptr;
  std::vector<std::string> log;
  ComPtr<IConnectionPoint> point, dispPoint;
  DWORD cookie = 0, dispCookie = 0;
};

TEST_F(ConditionCommands, ExecutedCommandFiresInOrderAndIsRecorded) {
  ComPtr<IZemUndoManager> undo;
  ASSERT_EQ(iface->get_UndoManager(&undo), S_OK);
  EXPECT_TRUE(object->ExecuteCommand(std::make_unique<TestCommand>(object, true, true, std::vector<LONG>{7, -2})));
  // The deleted ids follow the content event and come in ascending order: 7 and -2 were recorded,
  // -2 is reported first. The closing event comes after them.
  EXPECT_EQ(log, (std::vector<std::string>{"v:Before", "d:6", "v:Content", "d:1", "v:Deleted -2", "d:8 -2",
                                           "v:Deleted 7", "d:8 7", "v:After", "d:7"}));
  Bstr text;
  EXPECT_EQ(undo->get_Description(0, &text), S_OK);
  EXPECT_EQ(tk::com::BstrToUtf8(text), "Test command \xC3\xA4");
  // Snapshots of an empty condition restore to an empty condition.
  EXPECT_EQ(undo->Undo(0), S_OK);
  EXPECT_EQ(undo->Redo(0), S_OK);
}

TEST_F(ConditionCommands, RefusedOrFailingCommandIsCanceledAndNotRecorded) {
  ComPtr<IZemUndoManager> undo;
  ASSERT_EQ(iface->get_UndoManager(&undo), S_OK);
  // The first pair refuses in CanExecute; the second agrees to run and fails in DoExecute.
  for (auto [canExecute, succeed] : {std::pair{false, true}, std::pair{true, false}}) {
    SCOPED_TRACE(canExecute);
    log.clear();
    EXPECT_FALSE(object->ExecuteCommand(std::make_unique<TestCommand>(object, canExecute, succeed,
                                                                      std::vector<LONG>{3})));
    // Both ways give the same log: the opening event still fires, then the cancel event takes the
    // place of the closing one. Neither a content change nor the deletion of id 3 is reported.
    EXPECT_EQ(log, (std::vector<std::string>{"v:Before", "d:6", "v:Canceled", "d:9"}));
  }
  Bstr text;
  // Position 0 is still invalid after both attempts, so neither left a step behind.
  EXPECT_EQ(undo->get_Description(0, &text), E_INVALIDARG);
}

TEST_F(ConditionCommands, DisabledManagerDropsCommandsAndKeepsPositions) {
  ComPtr<IZemUndoManager> undo;
  ASSERT_EQ(iface->get_UndoManager(&undo), S_OK);
  ASSERT_TRUE(object->ExecuteCommand(std::make_unique<TestCommand>(object, true, true)));
  ASSERT_EQ(undo->put_Disable(VARIANT_TRUE), S_OK);
  // The command still runs and returns true while the manager is disabled; it just leaves no undo
  // step.
  ASSERT_TRUE(object->ExecuteCommand(std::make_unique<TestCommand>(object, true, true)));
  ASSERT_EQ(undo->put_Disable(VARIANT_FALSE), S_OK);
  ASSERT_TRUE(object->ExecuteCommand(std::make_unique<TestCommand>(object, true, true)));
  Bstr text;
  // Three commands ran and the middle one was dropped, so positions 0 and 1 exist and 2 does not.
  // The step recorded before disabling was kept.
  EXPECT_EQ(undo->get_Description(1, &text), S_OK);
  EXPECT_EQ(undo->get_Description(2, &text), E_INVALIDARG);
  EXPECT_EQ(undo->Clear(), S_OK);
  EXPECT_EQ(undo->get_Description(0, &text), E_INVALIDARG);
}

TEST_F(ConditionCommands, UndoThatCannotRestoreFailsAndChangesNothing) {
  ComPtr<IZemUndoManager> undo;
  ASSERT_EQ(iface->get_UndoManager(&undo), S_OK);
  // Recorded while the condition is unlocked and in edit mode, so that a step exists and the
  // failures below come from the state and not from a missing position.
  ASSERT_TRUE(object->ExecuteCommand(std::make_unique<TestCommand>(object, true, true)));
  struct Case {
    const char* what;
    LONG lock;
    WorkModeConstants mode;
  };
  // Each case sets a single obstacle, either the lock or the online mode, so that each is shown to
  // block the undo by itself.
  for (const Case& c : {Case{"structure locked", zemLockStructure, zemEdit}, Case{"online", 0, zemOnline}}) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(iface->put_Lock(c.lock), S_OK);
    ASSERT_EQ(iface->put_WorkMode(c.mode), S_OK);
    // Cleared after the puts because a work mode change fires events of its own.
    log.clear();
    EXPECT_EQ(undo->Undo(0), E_FAIL);
    EXPECT_EQ(LastErrorText(), "Undo failed: the condition is unchanged.");
    EXPECT_EQ(undo->Redo(0), E_FAIL);
    ConditionConstants language{};
    iface->get_Language(&language);
    EXPECT_EQ(language, zemKOP);
    // A failed undo or redo must be silent as well: listeners get neither a content nor a language
    // event.
    EXPECT_TRUE(log.empty());
    // Takes the obstacle away again so that the next case meets just its own.
    ASSERT_EQ(iface->put_Lock(0), S_OK);
    ASSERT_EQ(iface->put_WorkMode(zemEdit), S_OK);
  }
}

TEST_F(ConditionCommands, ElementIndexHandsOutNegativeIds) {
  // The first id on a new condition is -1.
  EXPECT_EQ(object->NextNegativeID(), -1);
  ComPtr<IConditionElement> none;
  // Id 0 is refused as an argument, whereas 5 is a possible id that no element has, which gives
  // the success code S_FALSE.
  EXPECT_EQ(iface->LookUp(0, &none), E_INVALIDARG);
  EXPECT_EQ(iface->LookUp(5, &none), S_FALSE);
}

}  // namespace
}  // namespace zem
