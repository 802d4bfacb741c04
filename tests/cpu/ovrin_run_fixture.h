// A project with three assembled functions for `ovrin run` and the
// running controller, and ovrin called as a user calls it.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/blkcomp/blkcomp.h"
#include "host/ovrin/ovrin.h"
#include "tests/blkcomp/fixture.h"
#include "tests/cpu/cpu_test_support.h"

namespace ovrin_run_test {

class OvrinRunTest : public blkcomp_test::ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    // FC 1 counts cycles in MW 10 and copies E 0.0 to A 0.0 and EW 2 to AW 2.
    Store(AUT_TYPE_FC, "FC1", 1, "L MW 10\nL 1\n+I\nT MW 10\nU E 0.0\n= A 0.0\nL EW 2\nT AW 2");
    Store(AUT_TYPE_FC, "FC2", 2, "L 1\nT MW 2047");
    Store(AUT_TYPE_FC, "FC3", 3, "L 7\nT MW 10");
    blkcomp_CloseSession(session_);
    session_ = nullptr;
    AUTCloseProject();
  }
  void Store(int type, const char* name, int number, const char* code) {
    HAUTOBJ b = NewBlock(type, name, number);
    ASSERT_EQ(BC_OK, blkcomp_OpenBlock(b, session_, 0));
    for (const auto& n : cpu_test::Assemble(code))
      ASSERT_EQ(BC_OK, blkcomp_WriteSection(b, BC_SECTION_CODE, 0, static_cast<uint32_t>(n.size()), n.data(),
                                            0, BC_WRITE_APPEND));
    ASSERT_EQ(BC_OK, blkcomp_StoreBlock(b, 2));
    ASSERT_EQ(BC_OK, blkcomp_CloseBlock(b));
  }
  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--project", path_, "--tsv"});
    out_.str("");
    err_.str("");
    return tk::ovrin::Run(args, out_, err_);
  }
  std::ostringstream out_, err_;
};

}  // namespace ovrin_run_test
