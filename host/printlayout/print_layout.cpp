#include "host/printlayout/print_layout.h"

#include <utility>

int CPrintLayout::SetLongAttribute(int id, long value) {
  const auto it = m_long.find(id);
  if (it == m_long.end()) return kRefused;
  if (id == kOrientation && value != kPortrait && value != kLandscape) return kRefused;
  it->second = value;
  return kOk;
}

std::optional<long> CPrintLayout::GetLongAttribute(int id) const {
  const auto it = m_long.find(id);
  if (it == m_long.end()) return std::nullopt;
  return it->second;
}

void CPrintLayout::ApplyTo(int& width, int& height) const {
  if ((width > height) != IsLandscape()) std::swap(width, height);
}
