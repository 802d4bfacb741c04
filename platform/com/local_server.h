// Local servers: COM objects that live in another process of the same user,
// reached through IDispatch over a Unix socket.
//
// The serving program registers its class objects with CoRegisterClassObject
// (CLSCTX_LOCAL_SERVER) and serves them with a `LocalServer`. A client's
// CoCreateInstance / CoGetClassObject with CLSCTX_LOCAL_SERVER finds the class
// under HKEY_CLASSES_ROOT\CLSID\{clsid}\LocalServer32 (default value: the
// program's absolute path), connects to the class's socket, and starts the
// program with the argument "-Embedding" when nobody listens yet. The object
// the client gets is a proxy that answers IUnknown and IDispatch; every
// IDispatch call goes to the object in the serving process and back.
//
// One connection carries one object: the proxy's last Release closes it, and
// the server releases its object. Calls are synchronous and run in the server
// on the thread that pumps the `LocalServer`.
//
// Who may connect: the socket lies in a directory that only the user can
// enter ($TK_COM_RUNTIME_DIR, else $XDG_RUNTIME_DIR/tk-com, else
// /tmp/tk-com-<uid>; created with mode 0700, refused when it belongs to
// somebody else or others may enter it), and the server accepts a peer only
// when its user id (SO_PEERCRED) is its own.
//
// Arguments and results: the scalar types, BSTR, VT_ERROR and by-reference
// scalars and BSTRs (out arguments come back). Object references and arrays
// are not passed (DISP_E_TYPEMISMATCH in the client, before anything is sent).
// A connection that ends before its object was made (a server that was
// ending) is tried again: the client looks the server up, or starts one,
// afresh, a few times. A server that goes away during a call answers
// RPC_E_DISCONNECTED; one that
// does not answer within the call time-out (it may be stopped) answers
// RPC_E_TIMEOUT. Either way the proxy lets the connection go.
//
// The server reads every connection without blocking: a client that stops
// in the middle of a request holds nobody else up, and is let go when its
// request is not complete within ten seconds. When it cannot take more
// connections (no file descriptors left) it stops listening for a moment
// rather than trying again at once.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "platform/com/activation.h"
#include "platform/com/dispatch.h"

constexpr HRESULT RPC_E_DISCONNECTED = hr_(0x80010108);
constexpr HRESULT RPC_E_INVALID_DATA = hr_(0x8001010F);
constexpr HRESULT RPC_E_TIMEOUT = hr_(0x8001011F);
constexpr HRESULT CO_E_APPNOTFOUND = hr_(0x800401F5);

namespace tk::com {

// The directory of the sockets (created when missing) and the socket of a
// class; E_ACCESSDENIED when the directory is not the user's alone.
HRESULT LocalServerDirectory(std::string* dir);
HRESULT LocalServerSocketPath(REFCLSID clsid, std::string* path);

// Registration of a local server class under HKEY_CLASSES_ROOT:
//   CLSID\{clsid}                  (default) = description
//   CLSID\{clsid}\LocalServer32    (default) = program (an absolute path)
//   CLSID\{clsid}\ProgID           (default) = ProgID
//   <ProgID>                       (default) = description; \CLSID = {clsid}
HRESULT RegisterLocalServer(REFCLSID clsid, const char* progId, const char* description,
                            const std::string& program) noexcept;

// How long a client waits for a server it started (milliseconds);
// TK_COM_SERVER_START_MS overrides it.
int LocalServerStartTimeoutMs() noexcept;
// How long a client waits for the answer to one call (milliseconds);
// TK_COM_CALL_TIMEOUT_MS overrides it.
int LocalServerCallTimeoutMs() noexcept;

class LocalServer {
 public:
  LocalServer();
  ~LocalServer();
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  // Listens for the given classes, whose class objects are (or will be)
  // registered with CoRegisterClassObject. CO_E_SERVER_EXEC_FAILURE when
  // another process serves one of them already.
  HRESULT Listen(std::span<const CLSID> classes);

  // Handles what has arrived, waiting at most `timeoutMs` (0: does not wait).
  void Pump(int timeoutMs);
  // For a caller with an event loop of its own: a descriptor that is
  // readable while Pump(0) has something to do (a connection to take, a
  // request to read, an answer to send), -1 before Listen; and the
  // milliseconds until Pump(0) must run though nothing arrived (a stalled
  // transfer to end, listening to resume), -1 when there is no such time.
  int WaitHandle() const;
  int NextDeadlineMs() const;
  // Pumps until a client has come and the last one has gone, or until no
  // client came within `firstClientMs`. A client is a connection that made
  // an object; a peer that only connects keeps nobody waiting. Listening
  // has ended when it returns.
  void Run(int firstClientMs);

  int Connections() const;  // the connections holding an object
  bool HadClient() const;
  // Ends listening before the server ends: the class's socket goes and
  // the class is free for another server, so that a client that comes now
  // starts a new one; connections that made no object yet are let go
  // (their clients look for a server again). Connections holding an
  // object are served on.
  void StopListening();
  // Ends listening and every connection (their objects are released).
  void Close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

namespace detail {
// The class factory a client gets for a local server class (activation.cpp).
HRESULT GetLocalServerClassObject(REFCLSID clsid, REFIID riid, void** ppv);
}  // namespace detail

}  // namespace tk::com
