// The conditions that a recompile rebuilds make their condition objects by
// class id: this test program serves the condition server's classes from
// its library.
#include <gtest/gtest.h>

#include "tests/model/kop_support.h"

namespace recompile_code_environment_test {

[[maybe_unused]] ::testing::Environment* const g_condition_classes =
    ::testing::AddGlobalTestEnvironment(new CConditionClassesEnvironment(PELMODEL_SERVER, "tk_online_cond"));

}  // namespace recompile_code_environment_test
