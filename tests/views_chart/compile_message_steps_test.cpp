// The chart view's next and previous compile message (32780, 32781): enabled
// while there is a message in that direction, each goes to that message of
// the document's list from the view; 32833 (the background check's end)
// updates every view of the document with hint 4.
#include <gtest/gtest.h>

#include <vector>

#include "tests/views_chart/chart_view_fixture.h"
#include "views/chart/tq_view.h"

namespace compile_message_steps_test {

class MessageList : public IViewCompileMessages {
 public:
  int MessageCount() override { return count; }
  int SelectedMessage() override { return selected; }
  void GoToMessage(int index, CTqView* view) override {
    selected = index;
    visited.push_back(index);
    from = view;
  }
  int count = 0;
  int selected = 0;
  std::vector<int> visited;
  CTqView* from = nullptr;
};

class CompileMessageSteps : public chart_view_test::ChartView {};

TEST_F(CompileMessageSteps, NextAndPreviousFollowTheListAndTheCheckEndUpdatesTheViews) {
  Open("chains", ITqView::kSingleChain);
  auto list = std::make_shared<MessageList>();
  view->compileMessages = list;
  std::vector<LPARAM> hints;
  view->updateAllViews = [&](LPARAM hint) { hints.push_back(hint); };
  auto enabled = [&](UINT id) {
    CCmdUI ui;
    ui.m_nID = id;
    EXPECT_TRUE(view->OnCmdMsg(id, CCmdTarget::Query::update, &ui)) << id;
    return ui.enabled();
  };
  struct Case {
    int count, selected;
    bool next, previous;
  };
  for (const Case c : {Case{0, 0, false, false}, Case{1, 0, false, false}, Case{3, 0, true, false},
                       Case{3, 1, true, true}, Case{3, 2, false, true}}) {
    list->count = c.count;
    list->selected = c.selected;
    EXPECT_EQ(c.next, enabled(32780)) << c.count << " " << c.selected;
    EXPECT_EQ(c.previous, enabled(32781)) << c.count << " " << c.selected;
  }

  list->count = 3;
  list->selected = 0;
  EXPECT_TRUE(view->Execute(32780));
  EXPECT_TRUE(view->Execute(32780));
  EXPECT_TRUE(view->Execute(32780));  // past the last: nothing
  EXPECT_TRUE(view->Execute(32781));
  EXPECT_EQ((std::vector<int>{1, 2, 1}), list->visited);
  EXPECT_EQ(view.get(), list->from);

  EXPECT_TRUE(enabled(32833));
  EXPECT_TRUE(view->Execute(32833));
  EXPECT_EQ((std::vector<LPARAM>{4}), hints);

  // Without the document's list the steps are off.
  view->compileMessages.reset();
  EXPECT_FALSE(enabled(32780));
  EXPECT_FALSE(enabled(32781));
}

}  // namespace compile_message_steps_test
