// Every test of this executable runs against a temporary registry store.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/registry/store.h"

namespace {

class TempRegistry : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "tk_condition_test_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ::setenv("TK_REGISTRY", (dir_ / "registry.db").c_str(), 1);
    tk::registry::ResetDefaultStore();
  }
  void TearDown() override {
    tk::registry::ResetDefaultStore();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

 private:
  std::filesystem::path dir_;
};

[[maybe_unused]] ::testing::Environment* const g_registry =
    ::testing::AddGlobalTestEnvironment(new TempRegistry);

}  // namespace
