// Our stand-in for the operator-screen system's coupling library: it hands
// the jump to the operator-screen system over a Unix socket of the user's
// and reports what it answers. Nothing answering there is an error of its
// own (VISKEL_E_NO_ANSWER with the reason), never a success.
#include "host/viskel/viskel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The packed fields add up to 4 + 6 + 2 + 1 + 1 + 1 + 39 bytes. A changed field or lost packing
// would shift what callers pass, so the build stops here instead.
static_assert(sizeof(VISKEL_CONNECTION) == 54, "the connection record has 54 bytes");
static_assert(sizeof(VISKEL_OPERAND) == 7, "the operand record has 7 bytes");

namespace {

// Limits one wait for data, not the whole exchange: an answer that comes in pieces starts a new
// wait after each piece.
constexpr int kAnswerTimeoutMs = 3000;
constexpr size_t kMaxAnswer = 512;

// The caller may pass no error record. A longer text is cut to 255 characters and still ends with
// a zero.
void Report(VISKEL_ERROR* error, uint32_t number, const std::string& text) {
  if (error == nullptr) return;
  error->dwError1 = number;
  std::snprintf(error->szErrorText, sizeof error->szErrorText, "%s", text.c_str());
}

// A variable that is set but empty counts as unset. An empty result makes Exchange fail before it
// opens a socket.
std::string SocketPath() {
  if (const char* path = std::getenv("TK_NUVEX_SOCKET"); path != nullptr && *path != '\0') return path;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return {};
  return std::string(runtime) + "/tk-nuvex/pdl.sock";
}

// Two digits per byte, without separators, so the six address bytes form one 12-character word of
// the request line: bytes 0a 01 become "0a01".
std::string Hex(const uint8_t* bytes, size_t count) {
  std::string out;
  char part[4];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(part, sizeof part, "%02x", bytes[i]);
    out += part;
  }
  return out;
}

// The request line of a jump; empty when a record holds what no controller
// or operand can be.
std::string Request(const VISKEL_CONNECTION* c, const VISKEL_OPERAND* o) {
  if (c == nullptr && o == nullptr) return "OPEN\n";
  // One record without the other names no place, so it is refused; both null was the plain opening
  // above.
  if (c == nullptr || o == nullptr) return {};
  if (c->type < VISKEL_CPT_W6 || c->type > VISKEL_CPT_IP) return {};
  if (o->access < 1 || o->access > 5 || o->bitAddress > 7) return {};
  // Twelve hex digits and numbers of at most five digits keep the longest line well below this
  // size.
  char line[256];
  std::snprintf(line, sizeof line, "PDL %u %s %u %u %u %u %u %u %u %u %u\n", static_cast<unsigned>(c->type),
                Hex(c->address, sizeof c->address).c_str(), static_cast<unsigned>(c->subnet),
                static_cast<unsigned>(c->rack), static_cast<unsigned>(c->slot),
                static_cast<unsigned>(c->resource), static_cast<unsigned>(o->type),
                static_cast<unsigned>(o->access), static_cast<unsigned>(o->byteAddress),
                static_cast<unsigned>(o->bitAddress), static_cast<unsigned>(o->dbNumber));
  return line;
}

// Sends the line and reads the one-line answer; false with the reason.
bool Exchange(const std::string& path, const std::string& request, std::string& answer, std::string& why) {
  sockaddr_un address{};
  // A path that fills sun_path exactly is refused too: the copy below brings no terminator and
  // relies on one zero byte left over from the initialisation.
  if (path.empty() || path.size() >= sizeof address.sun_path) {
    why = "kein Socket des Bedienbildsystems";
    return false;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size());
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (!ok) why = path + ": " + std::strerror(errno);
  // A stream socket may take part of the data, so the rest is sent again from `sent`. MSG_NOSIGNAL
  // turns a closed peer into an error return; otherwise SIGPIPE could end the host process.
  for (size_t sent = 0; ok && sent < request.size();) {
    const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      why = std::strerror(errno);
      ok = false;
    } else {
      sent += static_cast<size_t>(n);
    }
  }
  while (ok && answer.find('\n') == std::string::npos) {
    pollfd wait{fd, POLLIN, 0};
    // A timeout (0) and a failed poll (negative) get the same reason.
    if (::poll(&wait, 1, kAnswerTimeoutMs) <= 0) {
      why = "keine Antwort";
      ok = false;
      break;
    }
    char buffer[128];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // Zero means that the peer closed before the line end, so an answer without a newline counts
    // as a failure.
    if (n <= 0) {
      why = "Verbindung beendet";
      ok = false;
      break;
    }
    answer.append(buffer, static_cast<size_t>(n));
    if (answer.size() > kMaxAnswer) {
      why = "Antwort zu lang";
      ok = false;
    }
  }
  ::close(fd);
  // Cuts the newline and whatever came after it, so that the caller can compare the bare line.
  if (ok) answer.resize(answer.find('\n'));
  return ok;
}

}  // namespace

// Returns 1 when the operator screens took the jump and 0 otherwise, with the reason in the error
// record. The request is checked before a socket is touched.
extern "C" __attribute__((visibility("default"))) int VISKELGetPDL(void*, const VISKEL_CONNECTION* connection,
                                                                   const VISKEL_OPERAND* operand, void*,
                                                                   VISKEL_ERROR* error) {
  const std::string request = Request(connection, operand);
  if (request.empty()) {
    Report(error, VISKEL_E_BAD_RECORD, "Verbindung oder Operand ungueltig");
    return 0;
  }
  std::string answer, why;
  if (!Exchange(SocketPath(), request, answer, why)) {
    Report(error, VISKEL_E_NO_ANSWER, "Bedienbildsystem antwortet nicht: " + why);
    return 0;
  }
  if (answer == "OK") {
    Report(error, 0, "");
    return 1;
  }
  unsigned number = 0;
  int used = 0;
  // %n does not count in the result of sscanf and gives the offset behind the blank. For "ERR 13
  // nicht da" it is 3, so the text starts at 4 + 3 = 7. Number 0 is turned away here because it
  // stands for success in the record.
  if (answer.rfind("ERR ", 0) == 0 && std::sscanf(answer.c_str() + 4, "%u %n", &number, &used) == 1 &&
      number != 0) {
    Report(error, number, answer.substr(4 + static_cast<size_t>(used)));
    return 0;
  }
  Report(error, VISKEL_E_NO_ANSWER, "unverstaendliche Antwort: " + answer);
  return 0;
}
