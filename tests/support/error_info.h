// Checks this thread's COM error information after a failed call.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/errorinfo.h"

namespace tk::testing {

inline void ExpectErrorInfo(const std::string& description, const std::string& source, REFIID iid) {
  tk::com::ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK) << "no error information";
  tk::com::Bstr text;
  info->GetDescription(&text);
  EXPECT_EQ(text.ToUtf8(), description);
  info->GetSource(&text);
  EXPECT_EQ(text.ToUtf8(), source);
  GUID guid{};
  info->GetGUID(&guid);
  EXPECT_EQ(guid, iid);
}

}  // namespace tk::testing
