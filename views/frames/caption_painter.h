// The caption painter: the host's caption library draws the captions of the
// main window and of every block window and asks each window for its texts
// ("AUT_CAPTIONTEXT", "AUT_ONLINE"); a painter is the editor's handle on
// one such installation. The library is loaded from the program's own
// folder only; without it (or without one of its functions) every painter
// stays inert and the captions are the window system's.
#pragma once

#include <string>

#include "platform/ui/messages.h"

// The file of a library that the program loads by name: `name` in the
// program's own folder (empty when that folder is unknown).
std::string OwnFolderLibrary(const std::string& name);

class CCaptionPainter {
 public:
  CCaptionPainter();
  virtual ~CCaptionPainter();
  CCaptionPainter(const CCaptionPainter&) = delete;
  CCaptionPainter& operator=(const CCaptionPainter&) = delete;

  // Installs the painter once (the library usable, not installed yet).
  void Install(HWND window, HWND owner, HWND mdiClient, const std::string& title, COLORREF colour1,
               COLORREF colour2);
  void Uninstall();
  bool IsInstalled() const { return m_installation != 0; }
  // Posts "AUT_REFRESHCAPTION" to the painted window.
  void PostRefresh() const;
  HWND Window() const { return m_window; }

  // Whether the caption library is loaded and has all three functions.
  static bool LibraryUsable();
  // The file name the library is loaded from in the program's folder.
  static constexpr const char* kLibraryName = "captionlib.so";

 private:
  DWORD m_installation = 0;
  HWND m_window = 0;
};

// A painter in the program-wide list, so that all captions can be told to
// refresh at once.
class CCaptionPainterEx : public CCaptionPainter {
 public:
  CCaptionPainterEx();
  ~CCaptionPainterEx() override;
  static void PostToAll();
};
