// A local test server: serves one dispatch class from its own process while
// clients are connected. Started by the tests' CoCreateInstance with
// "-Embedding".
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/com/com.h"
#include "platform/com/local_server.h"
#include "tests/com/local_calc_server.h"

namespace {

using tk::com::Bstr;
using tk::com::ComObject;
using tk::com::DispCall;
using tk::com::DispMember;
using tk::com::Variant;

class LocalCalc final : public tk::com::DispatchImpl<LocalCalc, ComObject<IDispatch>> {
 public:
  static const std::vector<DispMember<LocalCalc>>& DispatchMembers() {
    static const std::vector<DispMember<LocalCalc>>& members = *new std::vector<DispMember<LocalCalc>>{
        {"Add", 1, DISPATCH_METHOD, {VT_I4, VT_I4},
         [](LocalCalc&, DispCall& call) {
           call.result = Variant(static_cast<int>(call.args[0].lVal + call.args[1].lVal));
           return S_OK;
         }},
        // Pair(out long, out string): 42 and "zweiundvierzig ä".
        {"Pair", 2, DISPATCH_METHOD, {VT_VARIANT, VT_VARIANT},
         [](LocalCalc&, DispCall& call) {
           VARIANT* args = call.params->rgvarg;  // reverse order
           if (args[1].vt != (VT_BYREF | VT_I4) || args[0].vt != (VT_BYREF | VT_BSTR)) return DISP_E_TYPEMISMATCH;
           *args[1].plVal = 42;
           SysFreeString(*args[0].pbstrVal);
           *args[0].pbstrVal = tk::com::Utf8ToBstr("zweiundvierzig \xC3\xA4");
           call.result = Variant(true);
           return S_OK;
         }},
        {"Fail", 3, DISPATCH_METHOD, {},
         [](LocalCalc&, DispCall&) {
           return tk::com::ReportError(CLSID_TestLocalCalc, "Baustein nicht gefunden", GUID_NULL, E_INVALIDARG);
         }},
        // Ends the process in the middle of a call.
        {"Crash", 4, DISPATCH_METHOD, {},
         [](LocalCalc&, DispCall&) -> HRESULT { ::_exit(3); }},
        {"Pid", 5, DISPATCH_PROPERTYGET, {},
         [](LocalCalc&, DispCall& call) {
           call.result = Variant(static_cast<int>(::getpid()));
           return S_OK;
         }},
        {"Echo", 6, DISPATCH_METHOD, {VT_BSTR},
         [](LocalCalc&, DispCall& call) {
           call.result = Variant(Bstr(tk::com::BstrView(call.args[0].bstrVal)));
           return S_OK;
         }},
    };
    return members;
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Started as a server only.
  if (argc < 2 || std::strcmp(argv[1], "-Embedding") != 0) return 2;
  tk::com::ComPtr<IClassFactory> factory;
  if (FAILED(tk::com::CreateClassFactory(&tk::com::CreateComObjectFor<LocalCalc>, &factory))) return 1;
  DWORD cookie = 0;
  if (FAILED(CoRegisterClassObject(CLSID_TestLocalCalc, factory.Get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                                   &cookie)))
    return 1;
  int status = 0;
  {
    tk::com::LocalServer server;
    const CLSID classes[] = {CLSID_TestLocalCalc};
    if (FAILED(server.Listen(classes))) {
      status = 1;
    } else {
      server.Run(10000);
      // A server that takes its time to end after its last client and goes
      // on pumping meanwhile (as the editor closing its windows):
      // TK_COM_TEST_SLOW_END_MS.
      if (const char* slow = std::getenv("TK_COM_TEST_SLOW_END_MS")) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atoi(slow));
        while (std::chrono::steady_clock::now() < end) server.Pump(10);
      }
    }
  }
  CoRevokeClassObject(cookie);
  return status;
}
