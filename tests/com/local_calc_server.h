// The class the local test server serves, shared by the server and the tests.
#pragma once

#include "platform/com/com.h"

inline constexpr CLSID CLSID_TestLocalCalc = tk::com::MakeGuid("{5D0C2B7A-6E41-4F83-9A2D-7C1E8B3F5A60}");
inline constexpr const char* kLocalCalcProgId = "TkTest.LocalCalc.1";
