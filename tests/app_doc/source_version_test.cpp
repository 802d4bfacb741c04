// The settings version a block's source is written with: a block whose
// actions use the extended set (events beginning with T or C, assignments)
// is written as version 5000, a plain one as 3000 or 4000, and the document
// answers the writer's question without a compile session as "no".
#include <gtest/gtest.h>

#include <sstream>

#include "app/doc/doc_versions.h"
#include "host/symtable/symtable.h"
#include "model/block.h"
#include "tests/app_doc/source_fixture.h"
#include "tests/reference/reference_charts.h"

namespace source_version_test {

using doc_open_fixture::CSourceDoc;
using doc_open_fixture::SourceTest;

class SourceVersionTest : public SourceTest {
 protected:
  // The chart's text as the document writes it.
  static std::string Written(CTqDoc& doc) {
    std::ostringstream out;
    EXPECT_TRUE(doc.GetBlock()->WriteSource(out, 0));
    return out.str();
  }
};

TEST_F(SourceVersionTest, ExtendedActionsAndTheModeSwitchLockAskForVersion5000) {
  ASSERT_EQ(AUT_OK, SymtabAdd(symbols, "Linear", "FB 1", "FB1", ""));
  ASSERT_EQ(AUT_OK, SymtabAdd(symbols, "Actions", "FB 2", "FB2", ""));
  auto check = [](CTqDoc& doc, bool extended) {
    EXPECT_EQ(extended, doc.Services().SourceWriter().UsesExtendedActions() != FALSE);
    const std::string text = Written(doc);
    EXPECT_EQ(extended, text.find("Z9Takro-Version: 5000") != std::string::npos) << text.substr(0, 300);
  };
  // Sources of the block format that holds settings beyond version 2000.
  auto source = [this](const std::string& name, const std::string& chart) {
    HAUTOBJ made = Source(name, tk::reference::ReadReferenceChartFile(chart));
    EXPECT_EQ(AUT_OK, AUTSetLongAttribute(made, 4104, 3));
    return made;
  };
  BOOL opened = FALSE;
  auto linear = Open<CSourceDoc>(source("Linear", "linear"), opened);
  ASSERT_TRUE(opened);
  ASSERT_NE(nullptr, linear->GetCompiler());
  {
    SCOPED_TRACE("plain actions");
    check(*linear, false);
  }
  {
    SCOPED_TRACE("mode switches locked");
    linear->GetBlock()->GetSettings().modeSwitchLock = 1;
    check(*linear, true);
  }
  linear.reset();
  auto actions = Open<CSourceDoc>(source("Actions", "actions"), opened);
  ASSERT_TRUE(opened);
  SCOPED_TRACE("events of the extended set");
  check(*actions, true);
}

}  // namespace source_version_test
