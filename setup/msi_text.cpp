/*
 * Installer text is read through one template that runs a given call on a buffer of the caller's
 * size, so properties and record fields are cut and report errors in the same way. The number and
 * time helpers work without it.
 */
#include "setup/msi_text.h"

#include <cstdlib>
#include <ctime>
#include <vector>

namespace tk::setup::detail {

namespace {

template <typename Read>
std::string ReadText(std::size_t buffer, UINT& rc, Read read) {
  if (buffer == 0) {
    DWORD size = 0;
    char probe[1];
    rc = read(probe, &size);
    if (rc != ERROR_MORE_DATA && rc != ERROR_SUCCESS) return {};
    // The size reported to the probe leaves out the terminator: a value of 5 characters needs a
    // buffer of 6.
    buffer = static_cast<std::size_t>(size) + 1;
  }
  std::vector<char> buf(buffer, '\0');
  DWORD size = static_cast<DWORD>(buffer);
  rc = read(buf.data(), &size);
  // ERROR_MORE_DATA still returns the part that fitted, so only `rc` tells a caller about the cut.
  if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return {};
  return std::string(buf.data());
}

}  // namespace

std::string GetPropertyText(MSIHANDLE install, const std::string& name, std::size_t buffer, UINT& rc) {
  return ReadText(buffer, rc, [&](char* b, DWORD* n) { return MsiGetProperty(install, name.c_str(), b, n); });
}

std::string GetRecordText(MSIHANDLE record, UINT field, std::size_t buffer, UINT& rc) {
  return ReadText(buffer, rc, [&](char* b, DWORD* n) { return MsiRecordGetString(record, field, b, n); });
}

int DecimalOf(const std::string& text) { return std::atoi(text.c_str()); }

std::string TimeText(const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[64];
  return std::strftime(buf, sizeof buf, format, &tm) ? std::string(buf) : std::string();
}

}  // namespace tk::setup::detail
