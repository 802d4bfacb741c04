// The host's object browser dialogs as the block link calls them: opening
// an existing block or source, naming a new one and choosing the object a
// block is saved under. The program installs the browser (DocApp); the
// editor settings keep the object the browsers chose last.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "host/objbase/aut.h"

// The six numbers that name an object of the host project.
using CHostObjectId = std::array<int, 6>;
CHostObjectId HostObjectIdOf(HAUTOBJ object);

// One page of the object browser: its kind, the object types it lists and
// its title (empty: the host's).
struct CBrowserPage {
  int kind = 0;
  std::vector<int> types;
  std::string title;
};

// What the object browser is asked: where it starts, the open mode passed
// through it, its pages and the creating language its objects must have
// (attribute 0x120001A; an empty attribute passes too).
struct CBrowserRequest {
  HAUTOBJ start = nullptr;
  int openMode = 0;
  std::vector<CBrowserPage> pages;
  std::string language;
};

// What the user chose: the objects with their path ids, and the host path
// of the first.
struct CBrowserResult {
  std::vector<HAUTOBJ> objects;
  std::vector<int> pathIds;
  std::string path;
};

class IHostBrowser {
 public:
  virtual ~IHostBrowser() = default;
  // The browser over existing objects: -1 when the user cancelled.
  virtual int ObjectBrowser(const CBrowserRequest& request, CBrowserResult& result) = 0;
  // A new object of one of `types` (the list begins with -1): the browser
  // creates it in the current object set; `object` is the start in and the
  // new object out, `openMode` and `path` likewise. Non-zero when cancelled.
  virtual int NewBrowser(const std::vector<int>& types, HAUTOBJ& object, int& openMode,
                         std::string& path) = 0;
  // The object to save under: an existing one of `types`, or a new one it
  // creates. Non-zero when cancelled.
  virtual int SaveAsBrowser(const std::vector<int>& types, HAUTOBJ& object, int& openMode,
                            std::string& path) = 0;
};

// The last object the browsers chose, with its path id, as the editor
// settings keep it.
class IBrowseSettings {
 public:
  virtual ~IBrowseSettings() = default;
  virtual CHostObjectId GetLastObject() = 0;
  virtual int GetLastPathId() = 0;
  virtual void SetLastObject(const CHostObjectId& object, int pathId) = 0;
};
