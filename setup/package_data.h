// What every custom action of setupcomp needs: properties with a log line,
// files of the package written out, ini and registry values, property
// references expanded, file versions, folder trees deleted. Services that log
// write to the process-wide log (ProcessLog).
//
// Paths: the services that take the installer handle take the installation's
// (Windows) paths and change files under the session's root; the others take
// places on this machine (installer::Session::HostPath).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/installer/msi.h"
#include "platform/registry/registry.h"

namespace tk::setup {

int ReadProperty(MSIHANDLE install, const std::string& name, std::string& out);
std::string GetSupportDir(MSIHANDLE install);
std::string GetControlFilePath(MSIHANDLE install);

// The data of the Binary row `row` into the file `target`: 0, or -6 (query),
// -5 (execute), -4 (no such row), -3 / -2 (stream), -1 (file).
int StreamOutBinaryRow(MSIHANDLE install, const std::string& row, const std::string& target);
// Every row of `table` (file name, data) into a file of that name in
// `folder` (ending in a backslash); the same codes.
int StreamOutTableRows(MSIHANDLE install, const std::string& table, const std::string& folder);

// Replaces every "[NAME]" by the property's value: 0, -1 (an unclosed or
// empty reference: the text stops being expanded there), or the installer's
// error.
int ExpandProperties(MSIHANDLE install, std::string& text);

std::string InstallStateName(int state);

// The ini value (Windows-1252 file, read as UTF-8): its length, -1 when empty,
// -2 when it may have been cut (2046 characters or more).
int GetProfString(const std::filesystem::path& ini, const std::string& section, const std::string& key,
                  std::string& out);
// The section names of an ini file in file order.
std::vector<std::string> GetProfSectionNames(const std::filesystem::path& ini);

// 0, 1 (empty value), -2 (value unreadable), -3 (no key).
int ReadRegString(HKEY root, const std::string& key, const std::string& value, std::string& out);
bool GetCommonPath(std::string& out);
bool GetWindowsFolder(MSIHANDLE install, std::string& out);

// "a.b.c.d", "-1" for a file without version, "-2" for a missing file.
std::string GetFileVers(const std::filesystem::path& file);
// 0 when the folder is gone afterwards, -100 otherwise.
int DeleteDirectoryTree(const std::filesystem::path& folder);

// The place of an installation path under the session's root.
std::optional<std::filesystem::path> HostPath(MSIHANDLE install, const std::string& path);

// A relative path that stays in its folder: not empty, no drive, no leading
// backslash, no ".." part. Names from ini files and package rows are checked
// with it before they become paths.
bool StaysInFolder(const std::string& name);

}  // namespace tk::setup
