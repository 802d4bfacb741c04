// Whether a local server of a class listens on its socket now, as a client
// that connects would find it (tests and benchmarks that start programs).
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/com/local_server.h"

namespace local_server_probe {

inline bool LocalServerListening(REFCLSID clsid) {
  std::string path;
  if (FAILED(tk::com::LocalServerSocketPath(clsid, &path))) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  const bool listening = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return listening;
}

}  // namespace local_server_probe
