// A gtest environment that runs every test of an executable against a
// temporary registry store: TK_REGISTRY points into a fresh folder, which is
// removed afterwards. Register it once per test executable with
// TK_TEMP_REGISTRY_ENVIRONMENT("name"). At the end no handle of the store
// may be left open.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/registry/store.h"

namespace tk::testing {

class TempRegistry : public ::testing::Environment {
 public:
  explicit TempRegistry(std::string prefix) : prefix_(std::move(prefix)) {}
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("tk_" + prefix_ + "_test_XXXXXX")).string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ::setenv("TK_REGISTRY", (dir_ / "registry.db").c_str(), 1);
    tk::registry::ResetDefaultStore();
  }
  void TearDown() override {
    // The tests closed every registry handle they opened.
    EXPECT_EQ(tk::registry::DefaultStore().OpenHandleCount(), 0u) << "registry handles left open";
    tk::registry::ResetDefaultStore();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

 private:
  std::string prefix_;
  std::filesystem::path dir_;
};

}  // namespace tk::testing

#define TK_TEMP_REGISTRY_ENVIRONMENT(prefix)                         \
  [[maybe_unused]] static ::testing::Environment* const g_tk_registry = \
      ::testing::AddGlobalTestEnvironment(new ::tk::testing::TempRegistry(prefix))
