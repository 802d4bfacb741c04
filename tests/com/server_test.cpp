// The test server library end to end: registration, activation, calls
// through its vtable and IDispatch, events, error information, unloading.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/com/com.h"
#include "platform/registry/registry.h"
#include "tests/com/calc_server.h"
#include "tests/com/test_objects.h"
#include "tests/support/error_info.h"
#include "tests/support/registry_value.h"

namespace {

using tk::com::ComObject;
using tk::com::ComPtr;
using tk::com::Variant;

// Used to load the library directly and also compared with the path that registration writes, so
// both must be spelled alike.
const std::string kServerPath = TK_COM_TEST_SERVER;
const std::string kClsidKey = "CLSID\\" + tk::com::GuidToString(CLSID_TestCalc);

// A null name reads the key's default value. An empty optional means that nothing could be read,
// which stays distinct from an empty string.
std::optional<std::string> ReadValue(const std::string& subkey, const char* name = nullptr) {
  return tk::testing::ReadRegistryValue(HKEY_CLASSES_ROOT, subkey, name);
}

// Creates the key if needed and sets its default value. It returns void because the ASSERT macros
// demand it; a failure leaves just this helper, and the calling test goes on.
void WriteValue(const std::string& subkey, const std::string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, subkey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The size passed includes the terminating zero, as REG_SZ data requires.
  ASSERT_EQ(RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// A key counts as present when its default value can be read; the key itself is not opened
// separately.
bool KeyExists(const std::string& subkey) { return ReadValue(subkey).has_value(); }

// Calls one of the library's exported functions, loading it only for the call.
HRESULT CallServerExport(const char* name) {
  void* lib = ::dlopen(kServerPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(lib, nullptr) << ::dlerror();
  if (!lib) return E_FAIL;
  auto fn = reinterpret_cast<HRESULT (*)()>(::dlsym(lib, name));
  EXPECT_NE(fn, nullptr) << name;
  // The function lives in the library, so it has to run before dlclose. A missing export yields
  // E_FAIL instead of a call through null.
  const HRESULT hr = fn ? fn() : E_FAIL;
  ::dlclose(lib);
  return hr;
}

bool ServerLoaded() {
  // RTLD_NOLOAD returns a handle only if the library is already loaded. That handle counts as a
  // reference too, so without the dlclose the question itself would keep the library in memory.
  void* lib = ::dlopen(kServerPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!lib) return false;
  ::dlclose(lib);
  return true;
}

// Records NameChanged events.
class NameSink final : public ComObject<IDispatch> {
 public:
  // The log is borrowed and must outlive any event delivered to the sink. The tag tells the
  // entries of several sinks apart.
  NameSink(std::string tag, std::vector<std::string>* log) : tag_(std::move(tag)), log_(log) {}
  HRESULT GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Events arrive by id alone, so there are no names to resolve.
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override {
    if (id != DISPID_CALCEVENTS_NAMECHANGED || p->cArgs != 1) return DISP_E_MEMBERNOTFOUND;
    // Builds entries such as "1:x" from the tag and the event's single argument.
    log_->push_back(tag_ + ":" + Variant(p->rgvarg[0]).ToUtf8());
    return S_OK;
  }

 protected:
  // Answers the event interface's id with the sink's plain IDispatch, since events are delivered
  // through Invoke. The pointer handed out carries a reference for the caller, as with any
  // QueryInterface answer.
  HRESULT QueryOtherInterface(REFIID riid, void** ppv) override {
    if (riid != DIID_CalcEvents) return E_NOINTERFACE;
    *ppv = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }

 private:
  std::string tag_;
  std::vector<std::string>* log_;
};

// Registers the server before each test and unregisters it afterwards. Pointers local to a test
// body are released before TearDown runs, which is why the library can be expected to unload
// there. A test that keeps an object or a server lock alive fails at that point.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CallServerExport("DllRegisterServer"), S_OK); }
  void TearDown() override {
    EXPECT_EQ(CallServerExport("DllUnregisterServer"), S_OK);
    // Every object of the server was released: it unloads.
    CoFreeUnusedLibraries();
    EXPECT_FALSE(ServerLoaded()) << "objects of the test server left alive";
  }

  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. Callers must
  // check the pointer before using it, as it is empty after a failure.
  ComPtr<ICalc> Create() {
    ComPtr<ICalc> calc;
    EXPECT_EQ(tk::com::CreateInstance(CLSID_TestCalc, &calc, CLSCTX_INPROC_SERVER), S_OK);
    return calc;
  }
};

TEST_F(ServerTest, RegistrationWritesTheClassKeys) {
  const std::string clsid = tk::com::GuidToString(CLSID_TestCalc);
  struct Case {
    std::string key;
    const char* value;
    std::string expected;
  };
  const Case cases[] = {
      {kClsidKey, nullptr, kCalcDescription},
      {kClsidKey + "\\InprocServer32", nullptr, kServerPath},
      {kClsidKey + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {kClsidKey + "\\ProgID", nullptr, kCalcProgId},
      {kClsidKey + "\\VersionIndependentProgID", nullptr, kCalcViProgId},
      {kCalcProgId, nullptr, kCalcDescription},
      {std::string(kCalcProgId) + "\\CLSID", nullptr, clsid},
      {std::string(kCalcViProgId) + "\\CLSID", nullptr, clsid},
      {std::string(kCalcViProgId) + "\\CurVer", nullptr, kCalcProgId},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Comparing the optional directly makes a missing value an ordinary mismatch.
    EXPECT_EQ(ReadValue(c.key, c.value), c.expected);
  }
  // A relative path would depend on the current directory of whichever process activates the
  // class.
  EXPECT_TRUE(std::filesystem::path(*ReadValue(kClsidKey + "\\InprocServer32")).is_absolute());
}

TEST_F(ServerTest, CreatesByClsidAndByProgId) {
  ComPtr<ICalc> calc = Create();
  ASSERT_TRUE(calc);
  LONG sum = 0;
  ASSERT_EQ(calc->Add(2, 40, &sum), S_OK);
  EXPECT_EQ(sum, 42);

  // Both the versioned and the version-independent name lead to the same class, and
  // CLSIDFromString accepts a ProgID as well as an id in braces.
  for (const char16_t* progId : {u"TkTest.Calc.1", u"TkTest.Calc"}) {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_TestCalc);
    ASSERT_EQ(CLSIDFromString(progId, &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_TestCalc);
  }
  LPOLESTR progId = nullptr;
  // The reverse lookup gives the versioned name, in memory that the caller frees with
  // CoTaskMemFree.
  ASSERT_EQ(ProgIDFromCLSID(CLSID_TestCalc, &progId), S_OK);
  EXPECT_EQ(std::u16string_view(progId), u"TkTest.Calc.1");
  CoTaskMemFree(progId);

  CLSID byName{};
  ASSERT_EQ(tk::com::ClsidFromProgId("TkTest.Calc", &byName), S_OK);
  ComPtr<IDispatch> viaProgId;
  ASSERT_EQ(tk::com::CreateInstance(byName, &viaProgId), S_OK);
  EXPECT_FALSE(tk::com::IsSameObject(viaProgId.Get(), calc.Get()));  // a new object each time

  // Every interface of the object is reachable.
  for (const IID* iid : {&IUnknown::iid, &IDispatch::iid, &ICalc::iid, &ISupportErrorInfo::iid,
                         &IConnectionPointContainer::iid}) {
    ComPtr<IUnknown> p;
    EXPECT_EQ(calc->QueryInterface(*iid, p.PutVoid()), S_OK) << tk::com::GuidToString(*iid);
  }

  ComPtr<IUnknown> aggregated;
  // Passing calc as the outer object asks for aggregation. IUnknown is the one interface allowed
  // in such a request, so the refusal is about aggregation and not about the interface.
  EXPECT_EQ(CoCreateInstance(CLSID_TestCalc, calc.Get(), CLSCTX_INPROC_SERVER, IUnknown::iid,
                             aggregated.PutVoid()),
            CLASS_E_NOAGGREGATION);
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(CLSID_TestCalc, CLSCTX_INPROC_SERVER, nullptr, IClassFactory::iid,
                             factory.PutVoid()),
            S_OK);
  // The same refusal must come from the factory itself when it is called directly.
  EXPECT_EQ(factory->CreateInstance(calc.Get(), IUnknown::iid, aggregated.PutVoid()), CLASS_E_NOAGGREGATION);
  ComPtr<ICalc> fromFactory;
  EXPECT_EQ(factory->CreateInstance(nullptr, ICalc::iid, fromFactory.PutVoid()), S_OK);

  // An unknown name, an empty one and one with a backslash, which would otherwise be taken as a
  // path into the CLSID key.
  for (const char16_t* unknown : {u"TkTest.Nothing", u"", u"CLSID\\x"}) {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(unknown, &clsid), CO_E_CLASSSTRING);
  }
}

TEST_F(ServerTest, DispatchesByIdAndByName) {
  ComPtr<ICalc> calc = Create();
  ASSERT_TRUE(calc);
  // Invoke takes arguments last first, so args[1] = 7 is the first parameter. The string "5" is
  // converted to a number, giving 7 + 5 = 12.
  Variant args[2] = {Variant("5"), Variant(7)};  // reverse order: Add(7, "5")
  DISPPARAMS params{args, nullptr, 2, 0};
  Variant result;
  ASSERT_EQ(calc->Invoke(DISPID_CALC_ADD, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.lVal, 12);

  // Names are matched without regard to case: "ADD" here and "name" below reach the same members
  // as "Add" and "Name".
  ASSERT_EQ(tk::com::CallMethod(calc.Get(), "ADD", {1, 2}, &result), S_OK);
  EXPECT_EQ(result.lVal, 3);
  ASSERT_EQ(tk::com::PutProperty(calc.Get(), "name", Variant("Rechner")), S_OK);
  ASSERT_EQ(tk::com::GetProperty(calc.Get(), "Name", &result), S_OK);
  EXPECT_EQ(result.ToUtf8(), "Rechner");
  tk::com::Bstr direct;
  // Reads through the vtable what was set through IDispatch, showing that both routes work on the
  // same state.
  ASSERT_EQ(calc->get_Name(&direct), S_OK);
  EXPECT_EQ(direct.ToUtf8(), "Rechner");

  DISPID id = 0;
  EXPECT_EQ(tk::com::GetDispId(calc.Get(), "Multiply", &id), DISP_E_UNKNOWNNAME);
  // A failed lookup overwrites the 0 that id started with, so a caller cannot mistake it for a
  // real id.
  EXPECT_EQ(id, DISPID_UNKNOWN);
  EXPECT_EQ(calc->Invoke(99, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
}

TEST_F(ServerTest, ErrorInformationCrossesTheLibrary) {
  ComPtr<ICalc> calc = Create();
  ASSERT_TRUE(calc);
  ComPtr<ISupportErrorInfo> support = calc.As<ISupportErrorInfo>();
  ASSERT_TRUE(support);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(ICalc::iid), S_OK);
  // Support is answered for each interface separately: ICalc promises error information, IDispatch
  // does not.
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IDispatch::iid), S_FALSE);

  LONG q = 0;
  EXPECT_EQ(calc->Divide(1, 0, &q), E_INVALIDARG);
  ComPtr<IErrorInfo> info;
  // The library sets the error and the test reads it, so both sides must share one slot.
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  tk::com::Bstr text;
  info->GetDescription(&text);
  EXPECT_EQ(text.ToUtf8(), "Division durch null");
  info->GetSource(&text);
  // The class is registered, so the source is its ProgID and not the bare class id.
  EXPECT_EQ(text.ToUtf8(), kCalcProgId);
  GUID guid{};
  info->GetGUID(&guid);
  EXPECT_EQ(guid, ICalc::iid);

  // Arguments are given in call order here, dividend first; swapped, this would be 0 / 1 and would
  // not fail.
  EXPECT_EQ(tk::com::CallMethod(calc.Get(), "Divide", {1, 0}), E_INVALIDARG);
  // The slot was emptied by the earlier read, so S_OK proves that the IDispatch route set the
  // error again.
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  info->GetDescription(&text);
  EXPECT_EQ(text.ToUtf8(), "Division durch null");
}

// An exception inside a method, called on an object created by its class
// id, comes out as a failure result with error information; the object goes
// on working.
TEST_F(ServerTest, ExceptionsInsideMethodsBecomeFailuresWithErrorInformation) {
  ComPtr<ICalc> calc = Create();
  ASSERT_TRUE(calc);
  const struct {
    LONG kind;
    HRESULT hr;
    const char* description;
  } cases[] = {
      {kCalcThrowsBadAlloc, E_OUTOFMEMORY, "Out of memory"},
      {kCalcThrowsLogicError, E_UNEXPECTED, "not built yet"},
      {kCalcThrowsRuntimeError, E_FAIL, "the store went away"},
      {kCalcThrowsInt, E_UNEXPECTED, "Unexpected exception"},
  };
  // Receives the object's running count of Throw calls, which shows further down which calls
  // actually reached the method.
  LONG calls = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    // Clears the slot so that a description left by an earlier case cannot satisfy the check.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(calc->Throw(c.kind, &calls), c.hr);
    tk::testing::ExpectErrorInfo(c.description, kCalcProgId, ICalc::iid);
    LONG sum = 0;
    EXPECT_EQ(calc->Add(20, 22, &sum), S_OK);
    EXPECT_EQ(sum, 42);
  }
  EXPECT_EQ(calc->Throw(kCalcThrowsNothing, &calls), S_OK);
  // Four throwing calls and this successful one make 5, so a call is counted even when it ends in
  // an exception.
  EXPECT_EQ(calls, 5);

  // Through IDispatch: a method that throws, and a handler that throws
  // before it reaches the method.
  Variant result;
  EXPECT_EQ(tk::com::CallMethod(calc.Get(), "Throw", {static_cast<int>(kCalcThrowsLogicError)}, &result),
            E_UNEXPECTED);
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  tk::com::Bstr text;
  info->GetDescription(&text);
  EXPECT_EQ(text.ToUtf8(), "not built yet");
  // The same kind gave "the store went away" through the vtable. The different text shows that the
  // handler threw first, before the method was entered.
  EXPECT_EQ(tk::com::CallMethod(calc.Get(), "Throw", {static_cast<int>(kCalcThrowsRuntimeError)}, &result),
            E_FAIL);
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  info->GetDescription(&text);
  EXPECT_EQ(text.ToUtf8(), "thrown by a handler");
  ASSERT_EQ(tk::com::CallMethod(calc.Get(), "Throw", {static_cast<int>(kCalcThrowsNothing)}, &result), S_OK);
  // The count goes from 5 to 6 with the logic error and to 7 with this call; the one stopped in
  // the handler adds nothing.
  EXPECT_EQ(result.lVal, 7);
}

// A ProgID is one key name: a zero inside it would cut the registry path
// short and find whatever the part before it names.
TEST_F(ServerTest, ProgIdsWithAZeroAreRefused) {
  WriteValue("TkTest.Alias", tk::com::GuidToString(CLSID_TestCalc));
  CLSID clsid{};
  // The explicit length carries the zero into the view. Cut at the zero, the name would be
  // TkTest.Alias, a key that does exist.
  EXPECT_EQ(tk::com::ClsidFromProgId(std::string_view("TkTest.Alias\0.1", 14), &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(clsid, CLSID_NULL);
  // A zero at the very end is refused too. The next call passes the same eleven characters without
  // it and succeeds, so the zero alone makes the difference.
  EXPECT_EQ(tk::com::ClsidFromString(std::string_view("TkTest.Calc\0", 12), &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(tk::com::ClsidFromString(std::string_view("TkTest.Calc", 11), &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_TestCalc);
  // The alias is not one of the server's own keys, so the test removes it itself.
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "TkTest.Alias"), ERROR_SUCCESS);
}

TEST_F(ServerTest, EventsReachEverySinkInAdviseOrder) {
  ComPtr<ICalc> calc = Create();
  ASSERT_TRUE(calc);
  ComPtr<IConnectionPointContainer> container = calc.As<IConnectionPointContainer>();
  ASSERT_TRUE(container);
  ComPtr<IConnectionPoint> cp;
  ASSERT_EQ(container->FindConnectionPoint(DIID_CalcEvents, &cp), S_OK);
  EXPECT_EQ(container->FindConnectionPoint(ICalc::iid, &cp), CONNECT_E_NOCONNECTION);
  // Taking the address of cp for the failed search released the connection point found before, so
  // it has to be fetched again.
  ASSERT_EQ(container->FindConnectionPoint(DIID_CalcEvents, &cp), S_OK);

  // Declared before the two sink pointers, so it is destroyed after them.
  std::vector<std::string> log;
  ComPtr<NameSink> first = tk::com::MakeComObject<NameSink>("1", &log);
  ComPtr<NameSink> second = tk::com::MakeComObject<NameSink>("2", &log);
  DWORD c1 = 0, c2 = 0;
  ASSERT_EQ(cp->Advise(first->GetUnknown(), &c1), S_OK);
  ASSERT_EQ(cp->Advise(second->GetUnknown(), &c2), S_OK);
  // Cookies are handed out counting up from 1.
  EXPECT_EQ(c1, 1u);
  EXPECT_EQ(c2, 2u);

  ASSERT_EQ(tk::com::PutProperty(calc.Get(), "Name", Variant("x")), S_OK);
  tk::com::Bstr viaVtable("y");
  ASSERT_EQ(calc->put_Name(viaVtable.Get()), S_OK);
  // Both ways of setting the name raise the event, and for each change the sinks are called in the
  // order they were advised.
  EXPECT_EQ(log, (std::vector<std::string>{"1:x", "2:x", "1:y", "2:y"}));

  ASSERT_EQ(cp->Unadvise(c1), S_OK);
  log.clear();
  ASSERT_EQ(tk::com::PutProperty(calc.Get(), "Name", Variant("z")), S_OK);
  EXPECT_EQ(log, (std::vector<std::string>{"2:z"}));
  // A cookie is spent once it has been unadvised; using it again reports that no such connection
  // exists.
  EXPECT_EQ(cp->Unadvise(c1), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(cp->Unadvise(c2), S_OK);
}

TEST_F(ServerTest, LibraryUnloadsOnlyWhenUnused) {
  ComPtr<ICalc> calc = Create();
  ASSERT_TRUE(calc);
  ASSERT_TRUE(ServerLoaded());
  // The call may unload only idle libraries, and calc still keeps this one busy.
  CoFreeUnusedLibraries();
  EXPECT_TRUE(ServerLoaded());  // an object lives

  ComPtr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(CLSID_TestCalc, CLSCTX_INPROC_SERVER, nullptr, IClassFactory::iid,
                             factory.PutVoid()),
            S_OK);
  // The lock belongs to the library and not to this factory pointer, so it remains after both
  // factory and calc are released.
  ASSERT_EQ(factory->LockServer(TRUE), S_OK);
  factory = nullptr;
  calc = nullptr;
  CoFreeUnusedLibraries();
  EXPECT_TRUE(ServerLoaded());  // locked

  ASSERT_EQ(CoGetClassObject(CLSID_TestCalc, CLSCTX_INPROC_SERVER, nullptr, IClassFactory::iid,
                             factory.PutVoid()),
            S_OK);
  // A newly fetched factory can undo the lock taken through the earlier one. With that lock gone
  // and the factory released, nothing holds the library.
  ASSERT_EQ(factory->LockServer(FALSE), S_OK);
  factory = nullptr;
  CoFreeUnusedLibraries();
  EXPECT_FALSE(ServerLoaded());

  // Unloading left the registration in place, so activation can load the library afresh.
  calc = Create();  // loads it again
  ASSERT_TRUE(calc);
  LONG sum = 0;
  EXPECT_EQ(calc->Add(1, 1, &sum), S_OK);
  EXPECT_EQ(sum, 2);
}

TEST_F(ServerTest, UnregistrationRemovesExactlyItsKeys) {
  // A foreign subkey under the class key: unregistering must remove the server's entries and still
  // leave this one readable.
  WriteValue(kClsidKey + "\\Extra", "someone else's");
  // TearDown unregisters once more and expects S_OK, so the export must also succeed when its keys
  // are already gone.
  ASSERT_EQ(CallServerExport("DllUnregisterServer"), S_OK);
  for (const std::string& key : {kClsidKey + "\\InprocServer32", kClsidKey + "\\ProgID",
                                 kClsidKey + "\\VersionIndependentProgID", std::string(kCalcProgId),
                                 std::string(kCalcViProgId)}) {
    EXPECT_FALSE(KeyExists(key)) << key;
  }
  EXPECT_EQ(ReadValue(kClsidKey + "\\Extra"), "someone else's");

  ComPtr<ICalc> calc;
  EXPECT_EQ(tk::com::CreateInstance(CLSID_TestCalc, &calc), REGDB_E_CLASSNOTREG);
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(u"TkTest.Calc", &clsid), CO_E_CLASSSTRING);
  LPOLESTR progId = nullptr;
  EXPECT_EQ(ProgIDFromCLSID(CLSID_TestCalc, &progId), REGDB_E_CLASSNOTREG);
  // The server leaves this key alone, so the test has to delete it.
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, (kClsidKey + "\\Extra").c_str()), ERROR_SUCCESS);

  // A ProgID that meanwhile names another class is left alone.
  ASSERT_EQ(CallServerExport("DllRegisterServer"), S_OK);
  // Hands the version-independent name to another class after registration, as a different product
  // installed later might do.
  WriteValue(std::string(kCalcViProgId) + "\\CLSID", "{11111111-2222-3333-4444-555555555555}");
  ASSERT_EQ(CallServerExport("DllUnregisterServer"), S_OK);
  EXPECT_EQ(ReadValue(std::string(kCalcViProgId) + "\\CLSID"), "{11111111-2222-3333-4444-555555555555}");
  EXPECT_FALSE(KeyExists(kCalcProgId));
  // Subkeys go before their parent, because RegDeleteKey does not remove a key that still has
  // some.
  RegDeleteKey(HKEY_CLASSES_ROOT, (std::string(kCalcViProgId) + "\\CLSID").c_str());
  RegDeleteKey(HKEY_CLASSES_ROOT, (std::string(kCalcViProgId) + "\\CurVer").c_str());
  RegDeleteKey(HKEY_CLASSES_ROOT, kCalcViProgId);
}

TEST(Activation, FailuresNameTheirCause) {
  // Puts the file beside the one named by TK_REGISTRY. That variable must be set, since a path
  // cannot be built from null.
  const std::filesystem::path notALibrary =
      std::filesystem::path(getenv("TK_REGISTRY")).parent_path() / "not_a_library.so";
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // anything tries to load it.
  std::ofstream(notALibrary) << "plain text";
  struct Case {
    const char* clsid;
    std::optional<std::string> server;  // InprocServer32 default value; nothing: no key
    HRESULT hr;
  };
  const Case cases[] = {
      {"{A1B2C3D4-0020-4000-8000-000000000001}", std::nullopt, REGDB_E_CLASSNOTREG},
      {"{A1B2C3D4-0020-4000-8000-000000000002}", "", REGDB_E_CLASSNOTREG},
      {"{A1B2C3D4-0020-4000-8000-000000000003}", "/nonexistent/dir/libnothing.so", CO_E_DLLNOTFOUND},
      {"{A1B2C3D4-0020-4000-8000-000000000004}", notALibrary.string(), CO_E_ERRORINDLL},
      {"{A1B2C3D4-0020-4000-8000-000000000005}", std::string(TK_COM_RT_LIBRARY), CO_E_ERRORINDLL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clsid);
    // An empty string still creates the key, which separates the case of a missing key from that
    // of a key with no server path.
    if (c.server) WriteValue(std::string("CLSID\\") + c.clsid + "\\InprocServer32", *c.server);
    ComPtr<IUnknown> obj;
    EXPECT_EQ(CoCreateInstance(tk::com::ParseGuid(c.clsid).value(), nullptr, CLSCTX_ALL, IUnknown::iid, obj.PutVoid()),
              c.hr);
    EXPECT_FALSE(obj);
    ComPtr<IErrorInfo> info;
    // An unregistered class has no library to report. The other failures must name the path they
    // tried, so the user can see which file is at fault.
    if (c.hr != REGDB_E_CLASSNOTREG) {
      ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
      tk::com::Bstr text;
      info->GetDescription(&text);
      EXPECT_NE(text.ToUtf8().find(*c.server), std::string::npos) << text.ToUtf8();
    }
  }
}

TEST(Activation, ClassTableComesBeforeTheRegistry) {
  const CLSID clsid = tk::com::MakeGuid("{A1B2C3D4-0030-4000-8000-000000000001}");
  ComPtr<IClassFactory> factory;
  // Builds a factory for Probe inside the test program, so no registry entry or library is
  // involved.
  ASSERT_EQ(tk::com::CreateClassFactory(&tk::com::CreateComObjectFor<comtest::Probe>, &factory), S_OK);

  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(clsid, factory.Get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
  ComPtr<comtest::IProbe> probe;
  // The factory was registered for local server use only, so an in-process request passes it by
  // and finds nothing in the registry either.
  EXPECT_EQ(tk::com::CreateInstance(clsid, &probe, CLSCTX_INPROC_SERVER), REGDB_E_CLASSNOTREG);
  ASSERT_EQ(tk::com::CreateInstance(clsid, &probe, CLSCTX_ALL), S_OK);
  ASSERT_EQ(tk::com::CreateInstance(clsid, &probe, CLSCTX_LOCAL_SERVER), S_OK);
  // The probe pointer is the only holder; neither the factory nor the class table keeps a
  // reference to what was created.
  EXPECT_EQ(probe->Count(), 1u);
  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
  EXPECT_EQ(tk::com::CreateInstance(clsid, &probe), REGDB_E_CLASSNOTREG);

  // A single-use registration serves one creation and then stops matching. Its cookie stays valid,
  // though, and still has to be revoked.
  ASSERT_EQ(CoRegisterClassObject(clsid, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_SINGLEUSE, &cookie), S_OK);
  EXPECT_EQ(tk::com::CreateInstance(clsid, &probe), S_OK);
  EXPECT_EQ(tk::com::CreateInstance(clsid, &probe), REGDB_E_CLASSNOTREG);  // used up
  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  // Only the test's own reference is left, so both revocations gave back the one held by the class
  // table.
  EXPECT_EQ(comtest::RefCount(factory.Get()), 1u);
}

TEST(Activation, InitialisationIsCountedPerThread) {
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  // The thread is already initialised, so this reports S_FALSE, even with a different mode. It
  // still counts and needs its own CoUninitialize.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
  CoUninitialize();
  CoUninitialize();
  CoUninitialize();  // one too many: harmless
  // S_OK again means that the thread counts as uninitialised and that the surplus call did not
  // push the count below zero.
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  CoUninitialize();
}

}  // namespace
