// An installer session: a running installation of one package, as its custom
// actions see it through msi.h. The session reads the package database (a real
// installer package, opened for reading), starts its properties from the
// package's Property table and resolves the folders of its Directory table
// into properties. Component and feature states are set by whoever drives the
// installation (the tests) and default to "installed: absent, action: none".
//
// File changes of the actions happen under the session's root folder: a
// Windows path "C:\a\b" names <root>/C/a/b. Paths that leave the root are
// refused: "..", and symbolic links whose target lies outside it (links that
// stay inside are followed). Messages go to the session's sink.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/installer/msi.h"

namespace tk::installer {

// Receives what MsiProcessMessage sends; the answer is the call's result.
class IMessageSink {
 public:
  virtual ~IMessageSink() = default;
  virtual int OnMessage(INSTALLMESSAGE kind, const std::string& text) = 0;
};

class Package;

class Session {
 public:
  // Opens `package` for reading; nullptr with `error` set when it cannot be
  // read as an installer package.
  static std::unique_ptr<Session> Open(const std::filesystem::path& package,
                                       const std::filesystem::path& root, std::string* error = nullptr);
  struct OpenToken {
   private:
    friend class Session;
    OpenToken() = default;
  };
  explicit Session(OpenToken) {}
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The installer handle that custom actions get.
  MSIHANDLE Handle() const { return handle_; }
  const std::filesystem::path& Root() const { return root_; }

  std::string Property(const std::string& name) const;
  void SetProperty(const std::string& name, const std::string& value);

  // False when the package has no such component or feature.
  bool SetComponentState(const std::string& component, INSTALLSTATE installed, INSTALLSTATE action);
  bool SetFeatureState(const std::string& feature, INSTALLSTATE installed, INSTALLSTATE action);

  // nullptr: messages are answered with 0 and dropped.
  void SetMessageSink(IMessageSink* sink) { sink_ = sink; }

  // The place of a Windows path under the root, with the links on its way
  // followed; nothing for a path that leaves the root (by ".." or by a link)
  // or names no file (empty, a drive alone).
  std::optional<std::filesystem::path> HostPath(const std::string& windows_path) const;

 private:
  friend struct SessionAccess;
  struct States {
    INSTALLSTATE installed = INSTALLSTATE_ABSENT;
    INSTALLSTATE action = INSTALLSTATE_UNKNOWN;
  };
  void ResolveDirectories();

  MSIHANDLE handle_ = 0;
  std::filesystem::path root_;
  std::shared_ptr<Package> package_;
  std::map<std::string, std::string> properties_;
  std::map<std::string, States> components_;
  std::map<std::string, States> features_;
  std::set<std::string> directories_;  // the keys of the Directory table
  IMessageSink* sink_ = nullptr;
};

// The session of an installer handle (nullptr for any other handle). The
// session layer's own services (files, restart operations) use it.
Session* SessionOf(MSIHANDLE install);

// Loads the custom-action library `library` and calls its export `action`
// with the session's handle; the action's result, or ERROR_INSTALL_FAILURE
// with `error` set when the library or the export cannot be found.
UINT RunCustomAction(Session& session, const std::filesystem::path& library, const std::string& action,
                     std::string* error = nullptr);

}  // namespace tk::installer
