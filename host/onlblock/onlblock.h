// The host's online access to a controller: a connection along an online
// path (the controller's socket), reading data blocks, reading and writing
// operands, the operating state, and the block-status jobs that the online
// status display installs, activates and reads.
//
// Every call returns 0 or a host result code. Connecting, sending and
// waiting for an answer each have a deadline: a controller that is stopped
// answers kOnlTimeout, one that is gone kOnlUnreachable or kOnlLost, one
// that serves its most clients kOnlBusy. A connection whose peer went away,
// answered late or sent a bad frame is lost: each later call answers
// kOnlLost at once.
//
// Activating status jobs does not wait: the answers are read when they
// come, by Poll or by any later call on the connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The blocks of the status jobs, and the sequencer's instance data block
// they address.
#include "host/onlblock/seq_layout.h"
#include "host/onlblock/status_blocks.h"

namespace tk::onl {

inline constexpr uint32_t kOnlNoPath = 0xFFDE0060;       // no online path, or not a socket path
inline constexpr uint32_t kOnlUnreachable = 0xFFDE0061;  // nobody answers on the path
inline constexpr uint32_t kOnlLost = 0xFFDE0062;         // the connection broke
inline constexpr uint32_t kOnlRefused = 0xFFDE0063;      // the controller refused the request
inline constexpr uint32_t kOnlBadBlock = 0xFFDE0064;     // a job block that does not fit its service
inline constexpr uint32_t kOnlNoAnswer = 0xFFDE0074;     // no answer ready for the job
inline constexpr uint32_t kOnlNoJob = 0xFFDE0075;        // no job of that key or number
inline constexpr uint32_t kOnlTimeout = 0xFFDE0065;      // no answer in time: the controller is stopped or stuck
inline constexpr uint32_t kOnlBusy = 0xFFDE0066;         // the controller serves as many clients as it can

// How long a connection waits: for the controller to take the connection,
// and for an answer (sending included).
struct Deadlines {
  uint32_t connect_ms = 2000;
  uint32_t answer_ms = 5000;
};
// For connections used on a window's thread: a stopped controller holds
// the window only briefly (0.5 s to connect, 1 s for an answer). The
// answer's deadline may be set longer, up to a minute, by the environment's
// TK_WINDOW_ANSWER_MS: on a loaded machine a test tells a window that waits
// for a stopped controller from one that is merely slow by a longer one.
Deadlines WindowDeadlines();

// Services of Test.
inline constexpr int kServiceInstall = 2, kServiceActivate = 14, kServiceDelete = 15;

// Operand addresses as the block library numbers areas and sizes.
struct Address {
  uint8_t area = 0;
  uint32_t byte = 0;
  uint8_t size = 0;
  uint16_t db = 0;
  uint8_t bit = 0;
};

// The online path of a project's controller: its socket.
std::string ProjectOnlinePath(const std::string& projectFile);

class Connection {
 public:
  // Opens the connection: the path must be a socket of the user's own
  // controller. pdu: the largest status job the controller takes.
  static uint32_t Open(const std::string& path, std::unique_ptr<Connection>& out, uint16_t* pdu,
                       Deadlines deadlines = {});
  // Opens the connection without waiting for the controller: the greeting
  // goes out as the first request, and what is posted meanwhile is answered
  // after it. A controller that takes no connection now (stopped with its
  // queue of new connections full) answers kOnlTimeout at once.
  static uint32_t Begin(const std::string& path, std::unique_ptr<Connection>& out, Deadlines deadlines = {});
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool lost() const { return fd_ < 0; }
  // The descriptor the answers come on (-1 once lost): a loop that watches
  // it calls Poll when it can be read.
  int WaitHandle() const { return fd_; }
  // Milliseconds to wait for an answer before the connection counts as lost.
  void SetAnswerTimeout(uint32_t ms) { deadlines_.answer_ms = ms; }

  uint32_t ReadDataBlock(uint16_t db, std::vector<uint8_t>& bytes);
  uint32_t Read(const Address& a, uint32_t* value);
  uint32_t Write(const Address& a, uint32_t value);
  // A job's operands in one request: the controller writes all of them
  // between two cycles, or none (kOnlRefused, *refused the index of the
  // first refused operand).
  uint32_t Modify(const std::vector<std::pair<Address, uint32_t>>& operands, size_t* refused = nullptr);
  // Reads the operands in one request: per operand whether it was read.
  struct ReadResult {
    bool ok = false;
    uint32_t value = 0;
  };
  uint32_t ReadList(const std::vector<Address>& operands, std::vector<ReadResult>& results);
  uint32_t SetRun(bool run);
  // The force list of the inputs: `value` 0 or 1 forces the input bit to
  // it, -1 releases it; ForceState gives the number of forced bits.
  uint32_t Force(uint32_t byte, uint8_t bit, int value);
  uint32_t ForceState(uint32_t* forced);
  // Operating state (1 RUN, 0 STOP), cycles run and the last fault's text.
  uint32_t GetState(bool* run, uint64_t* cycles, std::string* fault);
  // Asks for the operating state without waiting: `done` gets it as Post
  // tells its answers.
  uint32_t AskState(std::function<void(uint32_t result, bool run)> done);
  // ReadDataBlock, Modify, ReadList and ForceState without waiting: `done`
  // gets the result (and what was read) as Post tells its answers.
  uint32_t PostReadDataBlock(uint16_t db, std::function<void(uint32_t result, const std::vector<uint8_t>& bytes)> done);
  uint32_t PostModify(const std::vector<std::pair<Address, uint32_t>>& operands,
                      std::function<void(uint32_t result)> done);
  uint32_t PostReadList(const std::vector<Address>& operands,
                        std::function<void(uint32_t result, const std::vector<ReadResult>& results)> done);
  uint32_t AskForceState(std::function<void(uint32_t result, uint32_t forced)> done);
  // Download without waiting: `done` gets the result and the controller's
  // reason for a refusal.
  uint32_t PostDownload(std::function<void(uint32_t result, const std::string& problem)> done);
  uint32_t Diagnostics(std::vector<std::string>& lines);
  // Loads the project's online blocks into the controller again.
  uint32_t Download(std::string* problem);
  uint32_t Shutdown();

  // Block-status jobs. Install (service 2): the request block of a job
  // (head and 6-byte items); the controller's job number is written to
  // *number. Activate (14) and delete (15) name the jobs by number in
  // their blocks. Each activation reads the jobs' data; their keys are then
  // ready (TakeReady) and Event copies the answer.
  uint32_t Test(int service, uint16_t key, const uint8_t* block, size_t length, uint8_t* number);
  uint32_t DeleteJob(uint16_t key);
  std::vector<uint16_t> TakeReady();
  // The receiver of the answer notices: with one set, every answer that
  // becomes ready is announced to it with its job's key (in place of
  // TakeReady, which then stays empty). The receiver must not call back
  // into the connection: it is told during the activation.
  void SetReadyNotice(std::function<void(uint16_t key)> notice) { notice_ = std::move(notice); }
  // Copies the ready answer of the job into the buffer (at most capacity
  // bytes; *length the answer's length).
  uint32_t Event(uint16_t key, uint8_t* buffer, size_t capacity, size_t* length);

  // Sends a request whose answer is not waited for: `done` gets it (the
  // result byte turned into 0 or a host code, and the data) when Poll or a
  // later call reads it, or kOnlLost when the connection breaks first.
  using AnswerHandler = std::function<void(uint32_t result, const std::vector<uint8_t>& data)>;
  uint32_t Post(const std::vector<uint8_t>& request, AnswerHandler done);
  // Reads the answers that have come, without waiting: 0, or kOnlLost
  // once the connection broke.
  uint32_t Poll();
  // Requests sent whose answers have not come yet.
  size_t Outstanding() const { return pending_.size(); }
  // Whether the oldest request has waited for its answer past the answer
  // deadline, asked without waiting: the controller is stopped or stuck.
  bool Overdue() const;
  // Poll for a caller that waits for nobody: once the oldest request is
  // overdue the connection is dropped and every request still waiting is
  // told kOnlTimeout (the result then), as a call that waited would be.
  uint32_t PollDue();

 private:
  Connection(int fd, Deadlines deadlines) : fd_(fd), deadlines_(deadlines) {}
  uint32_t Call(const std::vector<uint8_t>& request, std::vector<uint8_t>& answer);
  // Reads what has come; waits until `until` (monotonic ms) when `wait`.
  // False when the connection broke (dropped).
  bool Receive(uint64_t until, bool wait);
  void Drop(bool tell, uint32_t code = kOnlLost);
  // Connects the socket (until the monotonic ms `until`) to a controller of
  // the user's own: the descriptor, else the result.
  static uint32_t ConnectSocket(const std::string& path, uint64_t until, int& fd);
  // Whether the controller said it is busy before it closed.
  bool BusyNotice();

  struct Job {
    uint16_t key = 0;
    std::vector<uint8_t> items;  // the 6-byte request items
    std::vector<uint8_t> answer;
    uint32_t error = 0;  // the controller refused the last activation
    bool ready = false;
  };
  int fd_;
  Deadlines deadlines_;
  std::vector<uint8_t> in_;
  std::deque<AnswerHandler> pending_;  // the controller answers in order
  std::deque<uint64_t> sent_;          // when each of them was sent (monotonic ms)
  std::map<uint8_t, Job> jobs_;  // by job number
  uint8_t next_number_ = 1;
  std::deque<uint16_t> ready_;
  std::function<void(uint16_t)> notice_;
};

}  // namespace tk::onl
