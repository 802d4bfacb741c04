// The host's requests that go to places of a block and into the status
// display, as the host sends them to the running editor (`ovrin editor
// edit FB1 --options ...`): a step number shows the step in the step detail
// view, a cross-reference location scrolls the transition into the chain
// view, a missing step leaves the window as it is, a comparison opens the
// second block beside the first; a block the host opens
// online starts the status display. Pictures
// <build>/artifacts/editor_navigation_*.png.
#include <algorithm>
#include <sstream>

#include "tests/app_main/editor_screen.h"

namespace frames_test {

TEST_F(FramesTest, TheHostsRequestsGoToPlacesOfTheBlockAndIntoTheStatusDisplay) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  Result started;
  std::unique_ptr<Controller> controller;
  ASSERT_NO_FATAL_FAILURE(StartLinearController(started, controller));
  Child editor = StartEditor("editor1");
  // The editor's boxes on the way are answered; how many came.
  auto edit = [&](const std::vector<std::string>& more, const std::string& stem) {
    std::vector<std::string> args{"editor", "edit", "FB1"};
    args.insert(args.end(), more.begin(), more.end());
    std::vector<std::string> boxes;
    const Result r = OvrinAnsweringBoxes(screen, args, stem, &boxes);
    EXPECT_EQ(0, r.code) << stem << ": " << r.err;
    Settle();
    return boxes.size();
  };
  // Step 3 (Heat) in the step detail view.
  edit({"--options", "SNR 3"}, "snr");
  const Window main = WaitForWindow(screen, "Z9-TAKRO");
  ASSERT_NE(0u, main);
  const XWindowAttributes at = screen.Attributes(main);
  // The chart's part of the window.
  auto chart = [&] { return screen.DarkPixels(at.x + 280, at.y + 95, at.width - 290, 470); };
  EXPECT_TRUE(screen.Save(Artifact("navigation_step_detail")));
  const int detail = chart();

  // The condition of transition 4 (Empty) in the chain view, scrolled to.
  edit({"--options", "XREF 20 4 1 0 0"}, "xref");
  EXPECT_TRUE(screen.Save(Artifact("navigation_transition")));
  const int transition = chart();
  EXPECT_NE(detail, transition) << "the window still shows the step detail view";

  // A step that is not there: nothing moves.
  EXPECT_EQ(1u, edit({"--options", "XREF 10 9 1 0 0"}, "missing")) << "the user is not told";
  EXPECT_EQ(transition, chart());

  // The comparison with the block's source: the source opens beside the
  // block, whose window comes back to the top.
  std::string numbers;
  std::istringstream identity(Identity("Linear"));
  for (std::string word; identity >> word;) numbers += std::to_string(std::stoll(word, nullptr, 0)) + " ";
  const Result compare = Ovrin({"editor", "show_compare", "FB1", "--options", numbers + "0"}, "compare");
  EXPECT_EQ(0, compare.code) << compare.err;
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("navigation_compare")));
  // Side by side, each window's panes laid out in its half: a chart in
  // either half, and on a row through both charts each chart view ends
  // with its vertical scroll bar (the first wide run that is not the
  // views' white) at its half's right end.
  {
    const int half = at.width / 2;
    EXPECT_GT(screen.DarkPixels(at.x + 280, at.y + 95, half - 290, 470), 300) << "no chart on the left";
    EXPECT_GT(screen.DarkPixels(at.x + half + 240, at.y + 95, half - 250, 470), 300) << "no chart on the right";
    const int from = at.x + 100;
    const std::vector<unsigned long> row = screen.Pixels(from, at.y + 300, at.width - 100, 1);
    std::vector<int> bars;  // where runs of 12 or more pixels that are not white start
    for (int i = 0, run = 0; i < static_cast<int>(row.size()); ++i) {
      run = (row[i] & 0xFFFFFF) == 0xFFFFFF ? 0 : run + 1;
      if (run == 12) bars.push_back(from + i - 11);
    }
    const auto barNear = [&](int edge) {
      return std::any_of(bars.begin(), bars.end(), [&](int x) { return x >= edge - 40 && x <= edge; });
    };
    EXPECT_TRUE(barNear(at.x + half)) << "the left window's view does not end at the middle";
    EXPECT_TRUE(barNear(at.x + at.width - 10)) << "the right window's view does not end at the right";
  }
  CloseEditor(screen, main, editor);

  // Opened online by the host in a new editor on step 1 (Start): the
  // status display starts and the active step shows in the active colour.
  editor = StartEditor("editor2");
  edit({"--open-mode", "1", "--options", "SNR 1"}, "online");
  const Window online = WaitForWindow(screen, "Z9-TAKRO");
  ASSERT_NE(0u, online);
  constexpr unsigned long kActive = 0x00FF00;
  int row = -1;
  for (int i = 0; i < 300 && row < 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    row = screen.FirstRowWith(kActive, 20);
  }
  EXPECT_TRUE(screen.Save(Artifact("navigation_online")));
  EXPECT_LE(0, row) << "the status display did not start";
  CloseEditor(screen, online, editor);
}

}  // namespace frames_test
