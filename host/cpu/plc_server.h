// The controller simulator as a running controller: a process that keeps
// running the cyclic program of its controller and answers the online
// protocol (online_protocol.h) on a Unix socket in the user's private
// runtime folder.
//
// The cycle keeps its own time whatever the clients do: every client's
// answers are queued and sent as the client reads them, a client that
// leaves more than a bound of answers unread is disconnected, each turn of
// the loop serves only a few requests of each client (one download at
// most), and a cycle that falls due runs between two clients' turns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/cpu/cpu.h"

namespace tk::cpu {

struct ServerOptions {
  std::string socket_path;
  uint32_t cycle_ms = 10;   // time between two cycles while in RUN
  size_t max_clients = 16;  // further connections are told kErrBusy and closed
  // Answer bytes a client may leave unread; past it the client is dropped.
  size_t max_unread = 256 * 1024;
  // Requests of one client served in one turn of the loop.
  size_t requests_per_turn = 8;
  // Loads the project's blocks into a new controller and starts it; null
  // with the reason. The running controller goes on meanwhile and is
  // replaced only by a loaded one.
  std::function<std::unique_ptr<Cpu>(std::string& problem)> download;
  // Asked between cycles; true ends the server.
  std::function<bool()> should_stop;
  // Told once the socket listens (the starter waits for it).
  std::function<void()> listening;
};

// The protocol's side of the controller, without sockets: answers the
// requests of its clients on the controller it runs.
class Controller {
 public:
  Controller(Cpu& cpu, const ServerOptions& options) : cpu_(&cpu), o_(options) {}

  // Takes the complete request frames at the front of `in`, at most
  // `limit` and none after a download (it reads the whole project), and
  // appends their answer frames to `out`. False when the
  // connection must end: a frame longer than kMaxFrame, empty, or one that
  // does not fit its operation.
  bool Serve(std::vector<uint8_t>& in, std::vector<uint8_t>& out, size_t limit);
  // Whether `in` holds a complete frame.
  static bool HasFrame(const std::vector<uint8_t>& in);
  // One request's answer (result byte and data); false as for Serve.
  bool Handle(const uint8_t* data, size_t size, std::vector<uint8_t>& answer);
  // Runs one cycle in RUN (counted).
  void Cycle();

  Cpu& cpu() { return *cpu_; }
  uint64_t cycles() const { return cycles_; }
  bool shutdown() const { return shutdown_; }

 private:
  bool Status(const uint8_t* data, size_t size, std::vector<uint8_t>& out);
  bool Modify(const uint8_t* data, size_t size, std::vector<uint8_t>& out);
  bool ReadList(const uint8_t* data, size_t size, std::vector<uint8_t>& out);
  bool Download(std::vector<uint8_t>& out);
  bool Write(uint8_t area, uint32_t byte, uint8_t size, uint16_t db, uint8_t bit, uint32_t value);
  bool ItemData(uint8_t code, uint8_t count, uint16_t db, uint32_t start, std::vector<uint8_t>& data);

  Cpu* cpu_;
  std::unique_ptr<Cpu> loaded_;  // the controller of the last download
  const ServerOptions& o_;
  uint64_t cycles_ = 0;
  bool shutdown_ = false;
};

// The folder of a socket path, made private to the user when missing;
// false with the reason when it exists but is not a folder of the user's
// own that no one else may enter.
bool PreparePrivateFolder(const std::string& socket_path, std::string& problem);

// The default socket of a project's controller: in $XDG_RUNTIME_DIR (or
// /tmp/tkeditor-<uid>) under tkeditor/, named after the project file.
std::string DefaultSocketPath(const std::string& project_file);

// Runs the server until a shutdown request or should_stop: cycles the
// controller in RUN and serves every client. 0 after a regular end, else
// 1 with the reason (the socket could not be made, another server listens).
int Serve(Cpu& cpu, const ServerOptions& options, std::string& problem);

}  // namespace tk::cpu
