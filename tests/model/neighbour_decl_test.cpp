// Declared neighbours: the blank normalising that is built, and the
// operations that are not built yet failing loudly.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "edit/commands/cmd_numbers.h"
#include "edit/normalize_blanks.h"
#include "model/model_doc.h"

TEST(NormalizeBlanksTest, Table) {
  struct Case {
    const char* in;
    bool collapse;
    const char* out;
  } cases[] = {
      {"Fill\ttank\r\nnow", false, "Filltanknow"}, {"a  b  ", false, "a  b  "},
      {"  a \t b  ", true, " a b"},                 {"S1   N  ", true, "S1 N"},
      {"\t\n", true, ""},                           {"", false, ""},
      {"Ä \tÖ", true, "Ä Ö"},
  };
  for (const Case& c : cases) {
    std::string text = c.in;
    NormalizeBlanks(text, c.collapse);
    EXPECT_EQ(c.out, text) << '"' << c.in << "\" collapse " << c.collapse;
  }
}

namespace {
// A document with nothing but what every document must answer.
class CBareDoc : public CModelDoc {
 public:
  CBlock* GetBlock() override { return nullptr; }
};
}  // namespace

TEST(UnbuiltNeighbourTest, OperationsThrowInsteadOfAnsweringQuietly) {
  CCmdNumbers numbers(nullptr, nullptr, TRUE);
  CBareDoc doc;
  const std::function<void()> calls[] = {
      [&] { doc.Services().Commands().RunCommand(numbers); },
      // A document that hands nothing down.
      [&] { DeleteCommandsOf(&doc); },
      [&] { FiguresOf(&doc); },
      [&] { MainFrameOf(&doc); },
      [&] { MainFrameOf(nullptr); },
  };
  for (const auto& call : calls) EXPECT_THROW(call(), CNotBuiltError);
}
