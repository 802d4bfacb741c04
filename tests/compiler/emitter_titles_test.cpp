// The block title record and the network text elements, byte by byte, and
// the network titles a compile writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/gen/title_record.h"
#include "tests/compiler/chart_builder.h"
#include "tests/compiler/gen_test_support.h"

namespace emitter_titles_test {

using tk::comp::gen::BlockTitleRecord;
using Bytes = std::vector<uint8_t>;

Bytes Of(std::initializer_list<int> values) {
  Bytes b;
  for (int v : values) b.push_back(static_cast<uint8_t>(v));
  return b;
}
void Append(Bytes& b, const std::string& text) { b.insert(b.end(), text.begin(), text.end()); }

TEST(GenTitleRecordTest, TitleRecordBytes) {
  EXPECT_EQ(Of({3, 5, 0, 'T', 0, 'a', '\n', 'b', 0}), BlockTitleRecord::TitleRecordBytes("T", "a\r\nb"));
  EXPECT_EQ(Of({3, 4, 0, 0, 0}), BlockTitleRecord::TitleRecordBytes("", ""));
}

TEST(GenTitleRecordTest, ElementEntriesAndState) {
  BlockTitleRecord r(nullptr);
  EXPECT_EQ(0xFFDE000Du, r.AddEntry(2, "x", 1));  // nothing started
  ASSERT_EQ(0u, r.StartElement());
  EXPECT_EQ(Of({6, 7, 0, 8, 0, 6, 0, 0}), r.ElementBytes());
  ASSERT_EQ(0u, r.AddEntry(2, "ABCDEFG", 40));
  Bytes expected = Of({6, 7, 0, 8, 0, 6, 0, 0, 7, 0, 1, 0, 0x80, 40});
  Append(expected, "ABCDEFG");
  EXPECT_EQ(expected, r.ElementBytes());

  // Type 0 counts and adds nothing, type 3 neither counts nor adds; a type-1
  // entry numbers one less than its count and has no flag.
  ASSERT_EQ(0u, r.AddEntry(0, "", 0));
  ASSERT_EQ(0u, r.AddEntry(3, "", 0));
  ASSERT_EQ(0u, r.AddEntry(1, "XY", 5));
  Bytes more = Of({2, 0, 1, 0, 0, 5});
  Append(more, "XY");
  expected.insert(expected.end(), more.begin(), more.end());
  EXPECT_EQ(expected, r.ElementBytes());
  EXPECT_EQ(0xFFDE0004u, r.AddEntry(2, "", 1));
  // Title and comment only right after the start.
  EXPECT_EQ(0xFFDE000Du, r.AddTitleAndComment("t", "c"));
  ASSERT_EQ(0u, r.StartElement());
  EXPECT_EQ(0u, r.AddTitleAndComment("Ti", "a\r\nb"));
  EXPECT_EQ(0xFFDE000Du, r.AddTitleAndComment("Ti", "a\r\nb"));
  EXPECT_EQ(Of({6, 9, 0, 13, 0, 6, 'T', 'i', 0, 'a', '\n', 'b', 0}), r.ElementBytes());
}

// A text longer than the buffer and its next step of 1024 bytes: the buffer
// grows until it fits.
TEST(GenTitleRecordTest, BufferGrowsUntilTheAdditionFits) {
  BlockTitleRecord r(nullptr);
  ASSERT_EQ(0u, r.StartElement());
  const std::string comment(7000, 'c');
  ASSERT_EQ(0u, r.AddTitleAndComment("title", comment));
  const std::string entry(3000, 'e');
  ASSERT_EQ(0u, r.AddEntry(2, entry, 40));
  // Comment at 7 + 5, first entry at 8 + 5 + 7000.
  Bytes expected = Of({6, 12, 0, 7013 & 0xFF, 7013 >> 8, 6});
  Append(expected, "title");
  expected.push_back(0);
  Append(expected, comment);
  expected.push_back(0);
  Bytes head = Of({3000 & 0xFF, 3000 >> 8, 1, 0, 0x80, 40});
  expected.insert(expected.end(), head.begin(), head.end());
  Append(expected, entry);
  EXPECT_EQ(expected, r.ElementBytes());
  EXPECT_GE(r.Capacity(), expected.size());
  EXPECT_EQ(0u, r.Capacity() % 1024);
}

class GenNetTitlesTest : public gen_test::GenProject {
 protected:
  gen_test::ScopedStages stages_;
};

// A compile writes an empty title for network 0 and the generators a title
// entry " <name> <number>" with the comment for theirs.
TEST_F(GenNetTitlesTest, NetworkTitlesOfACompile) {
  const int32_t h = OpenBound();
  tkcomp_test::Chart chart;
  chart.Linear(1, 2);
  Bind(chart);
  gen_test::Slots().transitions = [](gen_test::GenContext& ctx) {
    ctx.titles->WriteNetworkTitle(1, 7, "Fill", "c\r\nd");
    ctx.titles->WriteNetworkTitle(2, 12, "", "");
  };
  ASSERT_EQ(0, gc_com_compile_code(h, &chart.Record(), 1) & 2);
  auto element = [&](uint32_t index) {
    uint32_t size = 0;
    blkcomp_GetElementSize(block_, BC_SECTION_NETWORK_TEXT, index, &size);
    Bytes b(size);
    blkcomp_ReadElement(block_, BC_SECTION_NETWORK_TEXT, index, &size, b.data(), nullptr);
    return b;
  };
  EXPECT_EQ(Of({6, 7, 0, 8, 0, 6, 0, 0}), element(1));
  Bytes first = Of({6, 7, 0, 11, 0, 6, 0, 'c', '\n', 'd', 0, 10, 0, 1, 0, 0x80, 40});
  Append(first, " Fill 0007");
  EXPECT_EQ(first, element(2));
  Bytes second = Of({6, 7, 0, 8, 0, 6, 0, 0, 9, 0, 1, 0, 0x80, 40});
  Append(second, " ??? 0012");
  EXPECT_EQ(second, element(3));
}

}  // namespace emitter_titles_test
