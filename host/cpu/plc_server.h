// The controller simulator as a running controller: a process that keeps
// running the cyclic program of its controller and answers the online
// protocol (online_protocol.h) on a Unix socket in the user's private
// runtime folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/cpu/cpu.h"

namespace tk::cpu {

struct ServerOptions {
  std::string socket_path;
  uint32_t cycle_ms = 10;   // time between two cycles while in RUN
  size_t max_clients = 16;  // further connections are closed at once
  uint32_t send_timeout_ms = 2000;
  // Loads the blocks into the controller (in STOP); false with the reason.
  std::function<bool(Cpu&, std::string&)> download;
  // Asked between cycles; true ends the server.
  std::function<bool()> should_stop;
  // Told once the socket listens (the starter waits for it).
  std::function<void()> listening;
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
