// A condition control as the property propagator sees it: a dispatch sink of
// the control's interface that logs every call it gets.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/com/com.h"

namespace condition_ui_test {

// The hosted condition control's dispatch interface, as its sinks answer it.
struct IControlSink : IDispatch {
  TK_COM_INTERFACE(IControlSink, IDispatch, "{AA2DE9EA-C001-4F2D-8D3B-6B708E902B12}")
};

struct SinkCall {
  int sink;
  DISPID id;
  WORD flags;
  std::string value;  // the put value as text
  bool operator==(const SinkCall&) const = default;
};

inline void PrintTo(const SinkCall& c, std::ostream* out) {
  *out << "{sink " << c.sink << ", id " << c.id << ", flags " << c.flags << ", \"" << c.value << "\"}";
}

class SinkDouble : public tk::com::ComObject<IControlSink> {
 public:
  struct Member {
    const char* name;
    DISPID id;
  };
  SinkDouble(int number, std::vector<SinkCall>* log, std::vector<Member> members)
      : number_(number), log_(log), members_(std::move(members)) {}

  HRESULT failWith = S_OK;  // the answer of Invoke
  int nameQueries = 0;

  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    ++nameQueries;
    if (count != 1) return DISP_E_UNKNOWNNAME;
    const std::string name = tk::Utf16ToUtf8(names[0]);
    for (const Member& m : members_) {
      if (tk::AnsiCompareNoCase(name, m.name) == 0) {
        ids[0] = m.id;
        return S_OK;
      }
    }
    ids[0] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                 UINT*) override {
    std::string value;
    if (params && params->cArgs > 0) {
      tk::com::Variant text(params->rgvarg[0]);
      if (SUCCEEDED(text.ChangeType(VT_BSTR))) value = tk::com::BstrToUtf8(text.bstrVal);
    }
    log_->push_back({number_, id, flags, value});
    if (result && SUCCEEDED(failWith)) {
      VariantClear(result);
      result->vt = VT_I4;
      result->lVal = number_;
    }
    return failWith;
  }

 private:
  int number_;
  std::vector<SinkCall>* log_;
  std::vector<Member> members_;
};

// The members of the control that the drawing info sets, with the
// control's dispatch ids.
inline std::vector<SinkDouble::Member> ControlMembers() {
  return {{"BackColor", -501}, {"ForeColor", -513}, {"Enabled", -514},  {"Locked", 15},
          {"LineWidth", 6},    {"ShowSymbols", 17}, {"InsertMode", 10}, {"LineBreakSigns", 41}};
}

}  // namespace condition_ui_test
