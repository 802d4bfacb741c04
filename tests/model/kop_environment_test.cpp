// Every condition of the model makes its condition object by class id. For
// the tests of this program the condition server's library serves the two
// classes of the earlier condition family from the process class table, as
// registered classes would; the registry store is a temporary one.
#include <gtest/gtest.h>

#include "tests/model/kop_support.h"

namespace kop_environment_test {

[[maybe_unused]] ::testing::Environment* const g_condition_classes =
    ::testing::AddGlobalTestEnvironment(new CConditionClassesEnvironment(PELMODEL_SERVER, "tk_model_cond"));

}  // namespace kop_environment_test
