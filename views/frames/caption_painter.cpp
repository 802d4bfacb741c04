/*
 * Loads a caption library when the first painter is constructed, closes it when the last one is
 * destroyed, and lets each painter hold one installation in it. The painters share one
 * process-wide record with the library's entry points and their own count. Install keeps the
 * number the library returns, and Uninstall hands that number back. Painters of the derived class
 * also enter a shared list, through which one call posts a refresh to those that have a window.
 */
#include "views/frames/caption_painter.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/messages.h"
#include "platform/ui/registered_names.h"

namespace {

using InstallFn = DWORD (*)(HWND, HWND, HWND, BSTR*, COLORREF, COLORREF);
using DestroyFn = void (*)(DWORD);
using OnlineColoursFn = void (*)(COLORREF, COLORREF);

struct Library {
  void* handle = nullptr;
  InstallFn install = nullptr;
  DestroyFn destroy = nullptr;
  int painters = 0;
};
// Process-wide, never destroyed.
Library& Lib() {
  static Library& lib = *new Library;
  return lib;
}
std::vector<CCaptionPainterEx*>& Painters() {
  static std::vector<CCaptionPainterEx*>& list = *new std::vector<CCaptionPainterEx*>;
  return list;
}

void Load() {
  Library& lib = Lib();
  const std::string path = OwnFolderLibrary(CCaptionPainter::kLibraryName);
  if (path.empty()) return;
  lib.handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib.handle) return;
  lib.install = reinterpret_cast<InstallFn>(::dlsym(lib.handle, "Z9aCaptionInstall"));
  lib.destroy = reinterpret_cast<DestroyFn>(::dlsym(lib.handle, "Z9aCaptionDestroy"));
  const bool colours = ::dlsym(lib.handle, "Z9aCaptionSetOnlineColors") != nullptr;
  if (!lib.install || !lib.destroy || !colours) {
    ::dlclose(lib.handle);
    // The count is kept because the constructor has already raised it. Later painters do not try
    // the load again until the count has gone back to 0.
    lib = Library{nullptr, nullptr, nullptr, lib.painters};
  }
}

}  // namespace

std::string OwnFolderLibrary(const std::string& name) {
  char buffer[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from n. A name with a slash is
  // refused to keep the result in the program's folder: "x.so" for /opt/app/editor gives
  // /opt/app/x.so.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0 || name.empty() || name.find('/') != std::string::npos) return {};
  std::string path(buffer, static_cast<std::size_t>(n));
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash + 1) + name;
}

CCaptionPainter::CCaptionPainter() {
  if (Lib().painters++ == 0) Load();
}

CCaptionPainter::~CCaptionPainter() {
  // Uninstall calls into the library, so it has to come before the dlclose below.
  Uninstall();
  Library& lib = Lib();
  if (--lib.painters == 0 && lib.handle) {
    ::dlclose(lib.handle);
    lib = Library{};
  }
}

bool CCaptionPainter::LibraryUsable() { return Lib().handle != nullptr; }

void CCaptionPainter::Install(HWND window, HWND owner, HWND mdiClient, const std::string& title,
                              COLORREF colour1, COLORREF colour2) {
  Library& lib = Lib();
  if (m_installation != 0 || !lib.handle) return;
  m_window = window;
  tk::com::Bstr text(title);
  BSTR bstr = text.Get();
  m_installation = lib.install(window, owner, mdiClient, &bstr, colour1, colour2);
}

void CCaptionPainter::Uninstall() {
  if (m_installation == 0) return;
  if (Lib().destroy) Lib().destroy(m_installation);
  m_installation = 0;
  m_window = 0;
}

void CCaptionPainter::PostRefresh() const {
  if (m_window) ::PostMessage(m_window, RegisterWindowMessage("AUT_REFRESHCAPTION"), 0, 0);
}

CCaptionPainterEx::CCaptionPainterEx() { Painters().push_back(this); }

CCaptionPainterEx::~CCaptionPainterEx() {
  auto& list = Painters();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void CCaptionPainterEx::PostToAll() {
  for (CCaptionPainterEx* p : Painters())
    if (p->Window()) p->PostRefresh();
}
