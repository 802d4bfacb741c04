// A small in-process server: a calculator with a dual interface, an event
// source and error information.
#include "tests/com/calc_server.h"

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
    if (!sum) return E_POINTER;
    *sum = a + b;
    return S_OK;
  }
  HRESULT get_Name(BSTR* name) override {
    if (!name) return E_POINTER;
    *name = name_.Copy();
    return S_OK;
  }
  HRESULT put_Name(BSTR name) override {
    name_ = Bstr(tk::com::BstrView(name));
    events_.FireDispatch(DISPID_CALCEVENTS_NAMECHANGED, {Variant(name_)});
    return S_OK;
  }
  HRESULT Divide(LONG a, LONG b, LONG* quotient) override {
    if (!quotient) return E_POINTER;
    if (b == 0) return tk::com::ReportError(CLSID_TestCalc, "Division durch null", ICalc::iid, E_INVALIDARG);
    *quotient = a / b;
    return S_OK;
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
  Bstr name_{"calc"};
  tk::com::ConnectionPoint<IDispatch> events_{this, DIID_CalcEvents};
};

const tk::com::ServerClass kClasses[] = {
    {CLSID_TestCalc, kCalcProgId, kCalcViProgId, kCalcDescription, &tk::com::CreateComObjectFor<Calc>},
};

}  // namespace

TK_COM_SERVER_ENTRY_POINTS(kClasses)
