// The test server library's classes, shared by the library and the tests.
#pragma once

#include "platform/com/com.h"

struct ICalc : IDispatch {
  TK_COM_INTERFACE(ICalc, IDispatch, "{6B1E2A10-3C4D-4E5F-8A9B-0C1D2E3F4A5B}")
  virtual HRESULT Add(LONG a, LONG b, LONG* sum) = 0;
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(BSTR name) = 0;  // fires NameChanged(name)
  virtual HRESULT Divide(LONG a, LONG b, LONG* quotient) = 0;  // b == 0: error information
  // Counts the call, then throws what `kind` names (see CalcThrows) inside
  // the method's body.
  virtual HRESULT Throw(LONG kind, LONG* calls) = 0;
};

// What ICalc::Throw throws.
enum CalcThrows : LONG {
  kCalcThrowsNothing = 0,
  kCalcThrowsBadAlloc = 1,
  kCalcThrowsLogicError = 2,
  kCalcThrowsRuntimeError = 3,
  kCalcThrowsInt = 4,
};

inline constexpr CLSID CLSID_TestCalc = tk::com::MakeGuid("{0F3A5C7E-91B2-4D64-A8E1-3B5C7D9F1A2C}");
inline constexpr IID DIID_CalcEvents = tk::com::MakeGuid("{0F3A5C7F-91B2-4D64-A8E1-3B5C7D9F1A2C}");
inline constexpr const char* kCalcProgId = "TkTest.Calc.1";
inline constexpr const char* kCalcViProgId = "TkTest.Calc";
inline constexpr const char* kCalcDescription = "Test calculator";

constexpr DISPID DISPID_CALC_ADD = 1;
constexpr DISPID DISPID_CALC_NAME = 2;
constexpr DISPID DISPID_CALC_DIVIDE = 3;
constexpr DISPID DISPID_CALC_THROW = 4;
constexpr DISPID DISPID_CALCEVENTS_NAMECHANGED = 1;
