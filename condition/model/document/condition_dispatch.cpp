// Condition3's dispatch side, built from the one member table: the members
// that scripting clients use most are served; the rest answer clearly that
// they are reached through the vtable interface only.
#include <functional>
#include <map>

#include "condition/model/document/condition.h"
#include "condition/model/include/condition3_members.h"

namespace zem {

using tk::com::DispCall;
using tk::com::DispMember;
using tk::com::Variant;

namespace {

using Handler = std::function<HRESULT(CCondition&, DispCall&)>;

// The handlers read call.args through a fixed union field without testing the type, so params must
// name the type that belongs to it: VT_I4 for lVal, VT_I2 for iVal, VT_BOOL for boolVal, VT_BSTR
// for bstrVal.
struct Served {
  std::vector<VARTYPE> params;
  Handler handler;
};

// T is deduced from the getter, so enum and integer properties share this wrapper. When the getter
// fails, call.result stays untouched and its HRESULT goes back unchanged.
template <class T>
Handler GetLong(HRESULT (CCondition::*get)(T*)) {
  return [get](CCondition& c, DispCall& call) {
    T value{};
    const HRESULT hr = (c.*get)(&value);
    if (SUCCEEDED(hr)) call.result = Variant(static_cast<int>(value));
    return hr;
  };
}

template <class T>
Handler PutLong(HRESULT (CCondition::*put)(T)) {
  // Needs args[0], so an entry using this wrapper must declare one parameter. No range check
  // happens here; put_Language, for one, rejects unknown values itself.
  return [put](CCondition& c, DispCall& call) { return (c.*put)(static_cast<T>(call.args[0].lVal)); };
}

Handler GetBool(HRESULT (CCondition::*get)(VARIANT_BOOL*)) {
  return [get](CCondition& c, DispCall& call) {
    VARIANT_BOOL value = VARIANT_FALSE;
    const HRESULT hr = (c.*get)(&value);
    // VARIANT_TRUE is -1, and only that exact value becomes true.
    if (SUCCEEDED(hr)) call.result = Variant(value == VARIANT_TRUE);
    return hr;
  };
}

Handler PutBool(HRESULT (CCondition::*put)(VARIANT_BOOL)) {
  return [put](CCondition& c, DispCall& call) { return (c.*put)(call.args[0].boolVal); };
}

Handler GetText(HRESULT (CCondition::*get)(BSTR*)) {
  return [get](CCondition& c, DispCall& call) {
    BSTR value = nullptr;
    const HRESULT hr = (c.*get)(&value);
    if (SUCCEEDED(hr)) {
      call.result = Variant(tk::com::BstrToUtf8(value));
    }
    // The getter hands over ownership of the string, so it is freed here once converted, and on
    // failure too; SysFreeString accepts null.
    SysFreeString(value);
    return hr;
  };
}

Handler PutText(HRESULT (CCondition::*put)(BSTR)) {
  // By COM's rule for input strings the setter only borrows this BSTR and must copy what it keeps.
  return [put](CCondition& c, DispCall& call) { return (c.*put)(call.args[0].bstrVal); };
}

Handler WriteString(HRESULT (CCondition::*write)(StringOptionsConstants, BSTR*)) {
  return [write](CCondition& c, DispCall& call) {
    BSTR value = nullptr;
    const HRESULT hr = (c.*write)(static_cast<StringOptionsConstants>(call.args[0].lVal), &value);
    if (SUCCEEDED(hr)) call.result = Variant(tk::com::BstrToUtf8(value));
    SysFreeString(value);
    return hr;
  };
}

// The key pairs name and kind, so the get and the put of one property are separate entries and
// either may be left out. The map is allocated once and kept until the process ends, so no
// destructor runs at exit while a late call might still use it.
const std::map<std::pair<std::string, WORD>, Served>& ServedMembers() {
  static const std::map<std::pair<std::string, WORD>, Served>& served =
      *new std::map<std::pair<std::string, WORD>, Served>{
          {{"Language", DISPATCH_PROPERTYGET}, {{}, GetLong(&CCondition::get_Language)}},
          {{"Language", DISPATCH_PROPERTYPUT}, {{VT_I4}, PutLong(&CCondition::put_Language)}},
          {{"WorkMode", DISPATCH_PROPERTYGET}, {{}, GetLong(&CCondition::get_WorkMode)}},
          {{"WorkMode", DISPATCH_PROPERTYPUT}, {{VT_I4}, PutLong(&CCondition::put_WorkMode)}},
          {{"Lock", DISPATCH_PROPERTYGET}, {{}, GetLong(&CCondition::get_Lock)}},
          {{"Lock", DISPATCH_PROPERTYPUT}, {{VT_I4}, PutLong(&CCondition::put_Lock)}},
          {{"MnemonicMode", DISPATCH_PROPERTYGET}, {{}, GetLong(&CCondition::get_MnemonicMode)}},
          {{"MnemonicMode", DISPATCH_PROPERTYPUT}, {{VT_I4}, PutLong(&CCondition::put_MnemonicMode)}},
          {{"MaxOperandLength", DISPATCH_PROPERTYGET}, {{}, GetLong(&CCondition::get_MaxOperandLength)}},
          {{"MaxOperandLength", DISPATCH_PROPERTYPUT}, {{VT_I4}, PutLong(&CCondition::put_MaxOperandLength)}},
          {{"MaxElementCount", DISPATCH_PROPERTYGET}, {{}, GetLong(&CCondition::get_MaxElementCount)}},
          {{"MaxElementCount", DISPATCH_PROPERTYPUT},
           {{VT_I2}, [](CCondition& c, DispCall& call) { return c.put_MaxElementCount(call.args[0].iVal); }}},
          {{"OnlineValid", DISPATCH_PROPERTYGET}, {{}, GetBool(&CCondition::get_OnlineValid)}},
          {{"OnlineValid", DISPATCH_PROPERTYPUT}, {{VT_BOOL}, PutBool(&CCondition::put_OnlineValid)}},
          {{"IsExpressionEmpty", DISPATCH_PROPERTYGET}, {{}, GetBool(&CCondition::get_IsExpressionEmpty)}},
          {{"Name", DISPATCH_PROPERTYGET}, {{}, GetText(&CCondition::get_Name)}},
          {{"Name", DISPATCH_PROPERTYPUT}, {{VT_BSTR}, PutText(&CCondition::put_Name)}},
          {{"GetXmlString", DISPATCH_METHOD}, {{VT_I4}, WriteString(&CCondition::GetXmlString)}},
          {{"GetBoolString", DISPATCH_METHOD}, {{VT_I4}, WriteString(&CCondition::GetBoolString)}},
      };
  return served;
}

}  // namespace

const std::vector<DispMember<CCondition>>& CCondition::DispatchMembers() {
  static const std::vector<DispMember<CCondition>>& members = *new std::vector<DispMember<CCondition>>([] {
    std::vector<DispMember<CCondition>> out;
    for (const auto& m : kCondition3Members) {
      // This match is case-sensitive: a key spelled differently from the member table is not
      // found, and that member silently gets the E_NOTIMPL handler below.
      const auto it = ServedMembers().find({m.name, m.kind});
      if (it != ServedMembers().end()) {
        out.push_back({m.name, m.id, m.kind, it->second.params, it->second.handler});
        continue;
      }
      // Takes any arguments (all optional) and answers that the member is
      // served through ICondition3 only.
      std::string name = m.name;
      // The handler holds its own copy of the name because it lives on in the static list after
      // this loop pass ends. The closing 3 equals the number of VT_VARIANT parameters; change both
      // together.
      out.push_back({m.name,
                     m.id,
                     m.kind,
                     {VT_VARIANT, VT_VARIANT, VT_VARIANT},
                     [name](CCondition&, DispCall&) {
                       return tk::com::ReportError(
                           CLSID_Condition3, name + " is served through ICondition3 only in this version",
                           ICondition3::iid, E_NOTIMPL);
                     },
                     3});
    }
    return out;
  }());
  return members;
}

}  // namespace zem
