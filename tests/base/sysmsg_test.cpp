#include "platform/base/sysmsg.h"

#include <gtest/gtest.h>

#include <set>

namespace tk {
namespace {

TEST(SystemMessage, KnownCodesHaveTheirTexts) {
  EXPECT_EQ(SystemMessageText(ERROR_FILE_NOT_FOUND), "The system cannot find the file specified.");
  EXPECT_EQ(SystemMessageText(ERROR_MORE_DATA), "More data is available.");
  EXPECT_EQ(SystemMessageText(ERROR_NO_MORE_ITEMS), "No more data is available.");

  const LONG all[] = {
      ERROR_SUCCESS, ERROR_INVALID_FUNCTION, ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
      ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE, ERROR_NOT_ENOUGH_MEMORY, ERROR_BAD_FORMAT,
      ERROR_INVALID_DATA, ERROR_OUTOFMEMORY, ERROR_WRITE_FAULT, ERROR_READ_FAULT,
      ERROR_NOT_SUPPORTED, ERROR_FILE_EXISTS, ERROR_INVALID_PARAMETER,
      ERROR_CALL_NOT_IMPLEMENTED, ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_NAME,
      ERROR_MOD_NOT_FOUND, ERROR_PROC_NOT_FOUND, ERROR_ALREADY_EXISTS, ERROR_ENVVAR_NOT_FOUND,
      ERROR_FILENAME_EXCED_RANGE, ERROR_FILE_TOO_LARGE, ERROR_MORE_DATA,
      ERROR_NO_MORE_ITEMS, ERROR_CANTOPEN, ERROR_CANTREAD, ERROR_CANTWRITE,
      ERROR_REGISTRY_RECOVERED, ERROR_REGISTRY_CORRUPT, ERROR_REGISTRY_IO_FAILED,
      ERROR_NOT_REGISTRY_FILE, ERROR_KEY_DELETED, ERROR_KEY_HAS_CHILDREN, ERROR_BADKEY,
      ERROR_PRIVILEGE_NOT_HELD,
  };
  std::set<std::string> seen;
  for (LONG code : all) {
    SCOPED_TRACE(code);
    const std::string text = SystemMessageText(code);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '.');
    EXPECT_TRUE(seen.insert(text).second) << "text shared with another code: " << text;
  }
}

TEST(SystemMessage, UnknownCodesGiveEmptyText) {
  for (LONG code : {4, 9999, -1, 0x7FFFFFFF}) EXPECT_EQ(SystemMessageText(code), "") << code;
}

}  // namespace
}  // namespace tk
