// The application's queue of status services: head order, one entry per
// service, one serve per idle pass and service, closing services skipped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/doc/status_queue.h"

namespace {

struct Service : IStatusService {
  Service(std::string n, std::vector<std::string>& l) : name(std::move(n)), log(l) {}
  bool IsClosing() const override { return closing; }
  void ServeQueued() override {
    log.push_back(name);
    if (requeue) requeue->AddRecentJob(this);
  }
  std::string name;
  std::vector<std::string>& log;
  bool closing = false;
  CStatusQueue* requeue = nullptr;
};

TEST(StatusQueue, ServesEachServiceOncePerIdlePassFromTheHead) {
  std::vector<std::string> log;
  Service a("a", log), b("b", log), c("c", log);
  CStatusQueue q;
  q.AddRecentJob(&a);
  q.AddRecentJob(&b);
  q.AddRecentJob(&a);  // held already: stays where it is
  q.AddRecentJob(&c);
  c.closing = true;
  q.ServeIdle(true);
  EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));
  EXPECT_TRUE(q.IsEmpty());

  // A service that queues itself while it is served is not served twice.
  log.clear();
  a.requeue = &q;
  q.AddRecentJob(&a);
  q.ServeIdle(true);
  EXPECT_EQ(log, std::vector<std::string>{"a"});
  EXPECT_TRUE(q.IsEmpty());
}

TEST(StatusQueue, APassWithoutMoreIdleTimeDropsTheHeadAndAClosedServiceLeaves) {
  std::vector<std::string> log;
  Service a("a", log), b("b", log);
  CStatusQueue q;
  q.AddRecentJob(&a);
  q.AddRecentJob(&b);
  q.ServeIdle(false);
  EXPECT_FALSE(q.Holds(&b));
  EXPECT_TRUE(q.Holds(&a));
  EXPECT_TRUE(log.empty());
  q.RemoveRecentJob(&a);
  EXPECT_TRUE(q.IsEmpty());
  q.ServeIdle(false);  // an empty queue: nothing
  EXPECT_TRUE(log.empty());
}

}  // namespace
