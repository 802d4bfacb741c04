// What the controls' command strategies share: the drop effect chosen from
// the keys and both sides' effects, and condition data read as data.
#include "condition/common/cmd_strategy.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

#include "platform/com/bstr.h"

namespace cmd_strategy_test {

using namespace pel;

TEST(CmdStrategy, TheDropEffectFollowsTheKeysBothSidesAndThePreference) {
  constexpr std::array<DWORD, 3> moveFirst{kDropMove, kDropCopy, kDropLink};
  constexpr std::array<DWORD, 3> copyFirst{kDropCopy, kDropMove, kDropLink};
  constexpr DWORD all = kDropCopy | kDropMove | kDropLink;
  struct Case {
    DWORD keys, source, target, preferred;
    bool copyOrder;
    DWORD effect;
  } const cases[] = {
      {0, kDropCopy, all, 0, false, kDropCopy},  // the one shared effect, whatever the keys
      {kDragKeyShift, kDropCopy, all, 0, false, kDropCopy},
      {kDragKeyShift | kDragKeyControl, all, all, 0, false, kDropLink},
      {kDragKeyControl, kDropCopy | kDropMove, kDropCopy | kDropMove, 0, false, kDropCopy},
      {kDragKeyShift, kDropCopy | kDropMove, kDropCopy | kDropMove, 0, false, kDropMove},
      {0, kDropCopy | kDropMove, kDropCopy | kDropMove, kDropCopy, false, kDropCopy},
      {0, kDropCopy | kDropMove, kDropCopy | kDropMove, 0, false, kDropMove},
      {0, kDropCopy | kDropMove, kDropCopy | kDropMove, 0, true, kDropCopy},
      {0, kDropMove | kDropLink, kDropMove | kDropLink, 0, true, kDropMove},
      {0, kDropLink | kDropScroll, kDropLink | kDropScroll, 0, false, kDropNone},  // both scroll
      {0, kDropCopy, kDropMove, 0, false, kDropNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.keys << " " << c.source << " " << c.target << " " << c.preferred);
    EXPECT_EQ(
        ChooseDropEffect(c.keys, c.source, c.target,
                         c.copyOrder ? std::span<const DWORD>(copyFirst) : std::span<const DWORD>(moveFirst),
                         c.preferred),
        c.effect);
  }
}

// Condition data are read from their data formats only, the condition XML
// first; text is an operand cut to the operand length.
TEST(CmdStrategy, ConditionDataAreReadAsDataXmlFirstAndTextCut) {
  std::map<CLIPFORMAT, std::string> offered{{CF_TEXT, std::string(100, 'x')}};
  const FormatReader read = [&](CLIPFORMAT f, std::string& bytes) -> HRESULT {
    const auto it = offered.find(f);
    if (it == offered.end()) return DV_E_FORMATETC;
    bytes = it->second + '\0' + "after the end";
    return S_OK;
  };
  tk::com::Variant data;
  LONG format = -1;
  ASSERT_EQ(ReadConditionData(read, ConditionXmlFormat(), 80, &data, &format), S_OK);
  EXPECT_EQ(format, CF_TEXT);
  ASSERT_EQ(data.vt, VT_BSTR);
  EXPECT_EQ(tk::com::BstrToUtf8(data.bstrVal), std::string(80, 'x'));

  offered[ConditionXmlFormat()] = "<DC/>";
  data.Clear();
  ASSERT_EQ(ReadConditionData(read, ConditionXmlFormat(), 80, &data, &format), S_OK);
  EXPECT_EQ(format, ConditionXmlFormat());
  EXPECT_EQ(tk::com::BstrToUtf8(data.bstrVal), "<DC/>");

  offered.clear();
  data.Clear();
  EXPECT_EQ(ReadConditionData(read, ConditionXmlFormat(), 80, &data, &format), DV_E_FORMATETC);
  EXPECT_EQ(format, 0);
  EXPECT_EQ(data.vt, VT_EMPTY);
}

}  // namespace cmd_strategy_test
