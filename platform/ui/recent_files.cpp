#include "platform/ui/recent_files.h"

#include <algorithm>

namespace {

std::size_t Chars(const std::string& s) {
  return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace

namespace tk::ui {

std::string AbbreviatePath(const std::string& path, std::size_t maxChars) {
  if (Chars(path) <= maxChars) return path;
  const std::size_t lastSep = path.find_last_of('/');
  if (lastSep == std::string::npos) return path;  // only a file name
  const std::string name = path.substr(lastSep + 1);
  // Keep the leading folder ("/home" or "dir") and as many trailing folders as fit.
  const std::size_t firstSep = path.find('/', path[0] == '/' ? 1 : 0);
  if (firstSep == std::string::npos || firstSep >= lastSep) return path;  // one folder: nothing to drop
  const std::string head = path.substr(0, firstSep);
  std::string tail = "/" + name;
  std::size_t end = lastSep;
  while (end > firstSep) {
    const std::size_t prev = path.find_last_of('/', end - 1);
    if (prev == std::string::npos || prev < firstSep) break;
    const std::string more = path.substr(prev, end - prev) + tail;
    if (Chars(head) + 4 + Chars(more) > maxChars) break;
    tail = more;
    end = prev;
  }
  std::string shortened = head + "/..." + tail;
  if (Chars(shortened) > maxChars) shortened = ".../" + name;
  return shortened;
}

}  // namespace tk::ui

CRecentFileList::CRecentFileList(int maxSize) : maxSize_(std::clamp(maxSize, 1, 16)) {}

void CRecentFileList::Add(const std::string& path) {
  if (path.empty()) return;
  std::erase(entries_, path);
  entries_.insert(entries_.begin(), path);
  if (entries_.size() > static_cast<std::size_t>(maxSize_)) entries_.resize(static_cast<std::size_t>(maxSize_));
}

void CRecentFileList::Remove(int index) {
  if (index < 0 || index >= GetSize()) return;
  entries_.erase(entries_.begin() + index);
}

void CRecentFileList::SetEntries(const std::vector<std::string>& paths) {
  entries_.clear();
  for (const std::string& p : paths) {
    if (p.empty() || std::find(entries_.begin(), entries_.end(), p) != entries_.end()) continue;
    if (entries_.size() == static_cast<std::size_t>(maxSize_)) break;
    entries_.push_back(p);
  }
}

std::string CRecentFileList::GetMenuText(int index, std::size_t maxChars) const {
  if (index < 0 || index >= GetSize()) return {};
  std::string text;
  const int n = index + 1;
  if (n < 10) {
    text = "&" + std::to_string(n);
  } else if (n == 10) {
    text = "1&0";
  } else {
    text = std::to_string(n);
  }
  text += ' ';
  for (char c : tk::ui::AbbreviatePath(entries_[static_cast<std::size_t>(index)], maxChars)) {
    text += c;
    if (c == '&') text += '&';
  }
  return text;
}
