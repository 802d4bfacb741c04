// A small in-process server: a calculator with a dual interface, an event
// source and error information.
#include "tests/com/calc_server.h"

#include <new>
#include <stdexcept>

namespace {

using tk::com::Bstr;
using tk::com::ComObject;
using tk::com::DispCall;
using tk::com::DispMember;
using tk::com::Variant;

class Calc final
    : public tk::com::DispatchImpl<Calc, ComObject<ICalc, ISupportErrorInfo, IConnectionPointContainer>> {
 public:
  HRESULT Add(LONG a, LONG b, LONG* sum) override {
    return Guarded([&]() -> HRESULT {
      if (!sum) return E_POINTER;
      *sum = a + b;
      return S_OK;
    });
  }
  HRESULT get_Name(BSTR* name) override {
    return Guarded([&]() -> HRESULT {
      if (!name) return E_POINTER;
      *name = name_.Copy();
      return S_OK;
    });
  }
  HRESULT put_Name(BSTR name) override {
    return Guarded([&]() -> HRESULT {
      name_ = Bstr(tk::com::BstrView(name));
      events_.FireDispatch(DISPID_CALCEVENTS_NAMECHANGED, {Variant(name_)});
      return S_OK;
    });
  }
  HRESULT Divide(LONG a, LONG b, LONG* quotient) override {
    return Guarded([&]() -> HRESULT {
      if (!quotient) return E_POINTER;
      if (b == 0) return tk::com::ReportError(CLSID_TestCalc, "Division durch null", ICalc::iid, E_INVALIDARG);
      *quotient = a / b;
      return S_OK;
    });
  }
  HRESULT Throw(LONG kind, LONG* calls) override {
    return Guarded([&]() -> HRESULT {
      ++calls_;
      if (calls) *calls = calls_;
      switch (kind) {
        case kCalcThrowsBadAlloc: throw std::bad_alloc();
        case kCalcThrowsLogicError: throw std::logic_error("not built yet");
        case kCalcThrowsRuntimeError: throw std::runtime_error("the store went away");
        case kCalcThrowsInt: throw 42;
        default: return S_OK;
      }
    });
  }

  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
    return riid == ICalc::iid ? S_OK : S_FALSE;
  }

  HRESULT EnumConnectionPoints(IEnumConnectionPoints** pp) override {
    return tk::com::EnumConnectionPointsOf({&events_}, pp);
  }
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** pp) override {
    return tk::com::FindConnectionPointIn({&events_}, riid, pp);
  }

  static const std::vector<DispMember<Calc>>& DispatchMembers() {
    static const std::vector<DispMember<Calc>> members = {
        {"Add", DISPID_CALC_ADD, DISPATCH_METHOD, {VT_I4, VT_I4},
         [](Calc& c, DispCall& call) {
           LONG sum = 0;
           const HRESULT hr = c.Add(call.args[0].lVal, call.args[1].lVal, &sum);
           call.result = Variant(static_cast<int>(sum));
           return hr;
         }},
        {"Name", DISPID_CALC_NAME, DISPATCH_PROPERTYGET, {},
         [](Calc& c, DispCall& call) {
           call.result = Variant(c.name_);
           return S_OK;
         }},
        {"Name", DISPID_CALC_NAME, DISPATCH_PROPERTYPUT, {VT_BSTR},
         [](Calc& c, DispCall& call) { return c.put_Name(call.args[0].bstrVal); }},
        {"Throw", DISPID_CALC_THROW, DISPATCH_METHOD, {VT_I4},
         [](Calc& c, DispCall& call) {
           // Straight into the body, as a handler that does not go through
           // the vtable method would.
           if (call.args[0].lVal == kCalcThrowsRuntimeError) throw std::runtime_error("thrown by a handler");
           LONG calls = 0;
           const HRESULT hr = c.Throw(call.args[0].lVal, &calls);
           call.result = Variant(static_cast<int>(calls));
           return hr;
         }},
        {"Divide", DISPID_CALC_DIVIDE, DISPATCH_METHOD, {VT_I4, VT_I4},
         [](Calc& c, DispCall& call) {
           LONG q = 0;
           const HRESULT hr = c.Divide(call.args[0].lVal, call.args[1].lVal, &q);
           call.result = Variant(static_cast<int>(q));
           return hr;
         }},
    };
    return members;
  }

 private:
  template <class F>
  static HRESULT Guarded(F&& body) noexcept {
    return tk::com::CallGuarded(CLSID_TestCalc, ICalc::iid, std::forward<F>(body));
  }

  Bstr name_{"calc"};
  LONG calls_ = 0;
  tk::com::ConnectionPoint<IDispatch> events_{this, DIID_CalcEvents};
};

const tk::com::ServerClass kClasses[] = {
    {CLSID_TestCalc, kCalcProgId, kCalcViProgId, kCalcDescription, &tk::com::CreateComObjectFor<Calc>},
};

}  // namespace

TK_COM_SERVER_ENTRY_POINTS(kClasses)
