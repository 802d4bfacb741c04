// A stand-in operator-screen system for the tests of the jump to the
// operator screens: it listens on a socket of the test, answers each
// request line with the next of its answers ("OK" when they ran out) and
// keeps the requests.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tk::testing {

class OperatorScreens {
 public:
  explicit OperatorScreens(std::string path) : path_(std::move(path)) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path_.c_str());
    ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd_, 4) == 0;
    thread_ = std::thread([this] { Serve(); });
  }
  ~OperatorScreens() {
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
    ::unlink(path_.c_str());
  }
  OperatorScreens(const OperatorScreens&) = delete;
  OperatorScreens& operator=(const OperatorScreens&) = delete;

  bool ok() const { return ok_; }
  void Answer(std::string line) {
    std::lock_guard<std::mutex> g(lock_);
    answers_.push_back(std::move(line));
  }
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> g(lock_);
    return requests_;
  }

 private:
  void Serve() {
    for (;;) {
      const int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) return;
      std::string line;
      char c = 0;
      while (::recv(client, &c, 1, 0) == 1 && c != '\n') line += c;
      std::string answer = "OK";
      {
        std::lock_guard<std::mutex> g(lock_);
        requests_.push_back(line);
        if (!answers_.empty()) {
          answer = answers_.front();
          answers_.erase(answers_.begin());
        }
      }
      answer += "\n";
      ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
      ::close(client);
    }
  }

  std::string path_;
  int fd_ = -1;
  bool ok_ = false;
  std::thread thread_;
  std::mutex lock_;
  std::vector<std::string> answers_;
  std::vector<std::string> requests_;
};

}  // namespace tk::testing
