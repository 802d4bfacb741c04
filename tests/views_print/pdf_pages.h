// A PDF file as cairo writes it, read as text: its pages and their sizes.
#pragma once

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace pdftest {

inline std::string ReadPdf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

inline int PdfPages(const std::string& path) {
  const std::string text = ReadPdf(path);
  const std::regex page("/Type\\s*/Page[^s]");
  return static_cast<int>(
      std::distance(std::sregex_iterator(text.begin(), text.end(), page), std::sregex_iterator()));
}

// Each page's width and height in points.
inline std::vector<std::pair<int, int>> PdfPageSizes(const std::string& path) {
  const std::string text = ReadPdf(path);
  const std::regex box("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)\\s*\\]");
  std::vector<std::pair<int, int>> sizes;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), box); it != std::sregex_iterator(); ++it)
    sizes.emplace_back(static_cast<int>(std::stod((*it)[1])), static_cast<int>(std::stod((*it)[2])));
  return sizes;
}

}  // namespace pdftest
