// The recent-file list shown on a frame's file menu. The caller owns the
// entries (the editor keeps them in its own registry values) and hands them
// over; the list orders, shortens and numbers them for the menu. The menu
// holds an item ID_FILE_MRU_FILE1 where the entries go (CFrameWnd::
// SetRecentFileList); choosing entry i sends ID_FILE_MRU_FILE1 + i.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/base/types.h"

constexpr UINT ID_FILE_MRU_FILE1 = 0xE110;
constexpr UINT ID_FILE_MRU_LAST = 0xE11F;  // at most 16 entries

class CRecentFileList {
 public:
  // `maxSize` is cut to 1..16.
  explicit CRecentFileList(int maxSize = 4);

  // Puts `path` first; an entry with the same path moves up instead of
  // appearing twice; the last entry falls off a full list. Empty paths are ignored.
  void Add(const std::string& path);
  void Remove(int index);  // out of range: nothing
  int GetSize() const { return static_cast<int>(entries_.size()); }
  int GetMaxSize() const { return maxSize_; }
  const std::string& operator[](int index) const { return entries_.at(static_cast<std::size_t>(index)); }
  // Replaces the entries (first = most recent; empty and repeated paths are
  // dropped, the rest cut to the size).
  void SetEntries(const std::vector<std::string>& paths);
  const std::vector<std::string>& GetEntries() const { return entries_; }

  // Menu text of entry `index`: "&<n> <path>" (n = index + 1, "1&0" for the
  // tenth, no mnemonic beyond), '&' in the path doubled, the path shortened
  // to at most `maxChars` characters by putting "..." for folders in the
  // middle (the file name always stays). "" for an index out of range.
  std::string GetMenuText(int index, std::size_t maxChars = 40) const;

 private:
  int maxSize_;
  std::vector<std::string> entries_;
};

namespace tk::ui {
// `path` shortened to `maxChars` characters (UTF-8 characters), "..."
// standing for the dropped folders; the file name is never cut.
std::string AbbreviatePath(const std::string& path, std::size_t maxChars);
}  // namespace tk::ui
