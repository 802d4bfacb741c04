// Whole-file reading and crash-safe file replacement.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tk {

// Replaces the file at `path` with `bytes` so that a crash or an error never
// leaves a half-written file: the bytes go to a new file with a unique name in
// the same folder, which is flushed to disk and renamed over the target; then
// the folder itself is flushed. An existing target keeps its permission bits;
// a symbolic link at `path` is replaced by a regular file.
// On failure the temporary file is removed, the target is left as it was, the
// result is false and `error` (when given) tells what went wrong. Should only
// the final flush of the folder fail, the new content is in place but may not
// survive a power loss; that is reported as a failure too.
bool WriteFileAtomically(const std::string& path, std::string_view bytes,
                         std::string* error = nullptr);

// Writes all of `bytes` to the descriptor, again where a signal came
// between; false with `err` set when the descriptor fails.
bool WriteAll(int fd, std::string_view bytes, int& err);

// Makes the missing folders of `folder` with mode 0700: what the system
// makes is the user's only. False with `error` set when one cannot be made.
bool MakePrivateFolders(const std::string& folder, std::string* error = nullptr);

// Makes the file at `path` empty with mode 0600 before a writer that opens
// it by name fills it: an existing regular file of the user's is emptied and
// loses the rights of others; anything else in its place is refused. False
// with `error` set.
bool PreparePrivateFile(const std::string& path, std::string* error = nullptr);

// The whole content of a file, or nullopt with `error` set.
std::optional<std::string> ReadWholeFile(const std::string& path, std::string* error = nullptr);

}  // namespace tk
