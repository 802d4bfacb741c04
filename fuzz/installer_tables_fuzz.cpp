// The installer's tables as the session and the custom actions read them:
// a package opened by the session (Session::Open: its Property rows, the
// folders of its Directory table), the Component rows of the copy action,
// and the Binary rows written out as files. The input is a package as rows:
// a first byte of the driver's choices (bit 0: REMOVE=ALL; bits 1 and 2: the
// components' installed and action states), then rows, each a table byte and
// its fields; the target builds the package from them with libmsi. (Package
// files damaged byte by byte reach only libmsi's own reader, which does not
// survive them: not something of ours to fuzz.)
//
// Whatever the tables hold, every file the session and the actions touch
// stays below the session's root: the root holds links out of it (absolute
// and relative), and the folder they lead to never changes. A Binary row
// written out is its stream, byte for byte.
#include <libmsi.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/registry_reset.h"
#include "platform/base/file_io.h"
#include "platform/base/sanitizers.h"
#include "platform/installer/session.h"
#include "setup/copy_files.h"
#include "setup/log_file.h"
#include "setup/package_data.h"

#if TK_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace {

namespace fs = std::filesystem;
using tkfuzz::Require;

const fs::path& Scratch() {
  static const fs::path& path = *new fs::path([] {
    const fs::path scratch = tkfuzz::ScratchDir("installer_tables");
    // Only a store opened from the environment would be a file: there, never
    // a user's own. Each input works on an empty store in memory.
    ::setenv("TK_REGISTRY", (scratch / "registry.db").c_str(), 1);
    return scratch;
  }());
  return path;
}
fs::path PackagePath() { return Scratch() / "package.msi"; }
fs::path Root() { return Scratch() / "root"; }
fs::path Outside() { return Scratch() / "outside"; }

// A libmsi object released with its last reference (g_object_unref takes
// no null: each is made and checked before it is held).
template <typename T>
std::unique_ptr<T, void (*)(gpointer)> Held(T* object) {
  return {object, g_object_unref};
}

// The tables a package of rows has, and how a row goes in.
struct Table {
  const char* create;
  const char* insert;
  int fields;
  bool stream;  // the last field is a stream
  int number;   // the field that holds a number (read from the input's text), 0: none
  // The longest text of each field that libmsi stores: the column widths,
  // and for the name of a row with a stream what its stream name holds
  // whatever its characters (longer names overrun libmsi's own buffers when
  // it writes the package).
  std::size_t widths[3];
};
const Table kTables[] = {
    {"CREATE TABLE `Property` (`Property` CHAR(72) NOT NULL, `Value` LONGCHAR NOT NULL PRIMARY KEY `Property`)",
     "INSERT INTO `Property` (`Property`, `Value`) VALUES (?, ?)", 2, false, 0, {72, 255, 0}},
    {"CREATE TABLE `Directory` (`Directory` CHAR(72) NOT NULL, `Directory_Parent` CHAR(72), "
     "`DefaultDir` CHAR(255) NOT NULL PRIMARY KEY `Directory`)",
     "INSERT INTO `Directory` (`Directory`, `Directory_Parent`, `DefaultDir`) VALUES (?, ?, ?)", 3, false, 0, {72, 72, 255}},
    {"CREATE TABLE `Component` (`Component` CHAR(72) NOT NULL, `Directory_` CHAR(72) NOT NULL, "
     "`Attributes` SHORT NOT NULL PRIMARY KEY `Component`)",
     "INSERT INTO `Component` (`Component`, `Directory_`, `Attributes`) VALUES (?, ?, ?)", 3, false, 3,
     {72, 72, 8}},
    {"CREATE TABLE `Binary` (`Name` CHAR(72) NOT NULL, `Data` OBJECT NOT NULL PRIMARY KEY `Name`)",
     "INSERT INTO `Binary` (`Name`, `Data`) VALUES (?, ?)", 2, true, 0, {31, 0, 0}},
};

bool Run(LibmsiDatabase* db, const char* sql, LibmsiRecord* params) {
  GError* error = nullptr;
  LibmsiQuery* made = libmsi_query_new(db, sql, &error);
  if (error) g_error_free(error);
  if (!made) return false;
  const auto query = Held(made);
  error = nullptr;
  const bool ok = libmsi_query_execute(query.get(), params, &error) != FALSE;
  if (error) g_error_free(error);
  error = nullptr;
  libmsi_query_close(query.get(), &error);
  if (error) g_error_free(error);
  return ok;
}

// A package of the input's rows; the Binary rows it was given, by name.
bool BuildPackage(tkfuzz::Input& in, std::map<std::string, std::string>& binaries) {
  GError* error = nullptr;
  LibmsiDatabase* made = libmsi_database_new(PackagePath().c_str(), LIBMSI_DB_FLAGS_CREATE, nullptr, &error);
  if (error) g_error_free(error);
  Require(made != nullptr, "make a package");
  const auto db = Held(made);
  {
#if TK_ASAN
    // libmsi keeps a little of every table it creates without a reference
    // (its own leak, the same for every package): not the session's.
    __lsan::ScopedDisabler outside;
#endif
    for (const Table& t : kTables) Require(Run(db.get(), t.create, nullptr), "make a table");
  }
  for (int row = 0; row < 64 && !in.Empty(); ++row) {
    const Table& t = kTables[in.Byte() % std::size(kTables)];
    const auto record = Held(libmsi_record_new(static_cast<guint>(t.fields)));
    std::vector<std::string> fields;
    for (int f = 1; f <= t.fields; ++f) {
      const bool stream = t.stream && f == t.fields;
      std::string text(in.Bytes(stream ? in.Word() % 4096 : in.Byte()));
      if (!stream) {
        // Texts of ASCII characters: libmsi's writer takes others for UTF-8
        // and fails on broken sequences (the session's reading of any bytes
        // is what the package files of the other form give it).
        text = text.substr(0, std::min(text.find('\0'), t.widths[f - 1]));
        for (char& c : text)
          if (static_cast<unsigned char>(c) >= 0x80) c = '_';
      }
      fields.push_back(text);
      if (stream) {
        // An empty stream is none: the table refuses the row.
        if (text.empty()) continue;
        GInputStream* data = g_memory_input_stream_new_from_data(g_memdup2(text.data(), text.size()),
                                                                 static_cast<gssize>(text.size()), g_free);
        GError* stream_error = nullptr;
        libmsi_record_set_stream(record.get(), static_cast<guint>(f), data, text.size(), nullptr, &stream_error);
        if (stream_error) g_error_free(stream_error);
        g_object_unref(data);
      } else if (f == t.number) {
        libmsi_record_set_int(record.get(), static_cast<guint>(f), std::atoi(text.c_str()));
      } else {
        libmsi_record_set_string(record.get(), static_cast<guint>(f), text.c_str());
      }
    }
    // A row the table refuses (a key twice, an empty key) is left out.
    if (Run(db.get(), t.insert, record.get()) && t.stream) binaries.emplace(fields[0], fields[1]);
  }
  error = nullptr;
  const bool committed = libmsi_database_commit(db.get(), &error) != FALSE;
  if (error) g_error_free(error);
  return committed;
}

// A fresh root with links out of it, and the folder they lead to.
void FreshRoot() {
  std::error_code ec;
  fs::remove_all(Root(), ec);
  Require(!ec, "the last input's root goes");
  for (const char* folder : {"Windows", "Support", "Rows"}) fs::create_directories(Root() / "C" / folder);
  fs::create_directory_symlink(Outside(), Root() / "C" / "Out");
  fs::create_directory_symlink("../..", Root() / "C" / "Up");
  if (!fs::exists(Outside() / "keep.txt")) {
    fs::create_directories(Outside());
    std::ofstream(Outside() / "keep.txt") << "keep";
  }
}

void RequireOutsideUnchanged() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Outside())) names.push_back(entry.path().filename().string());
  Require(names == std::vector<std::string>{"keep.txt"}, "nothing appears outside the root");
  Require(tk::ReadWholeFile((Outside() / "keep.txt").string()) == std::string("keep"),
          "nothing outside the root changes");
  for (const auto& entry : fs::directory_iterator(Scratch())) {
    const std::string name = entry.path().filename().string();
    Require(name == "root" || name == "outside" || name == "package.msi" || name == "registry.db",
            "nothing appears beside the root");
  }
}

bool Below(const fs::path& place) {
  const fs::path rel = place.lexically_normal().lexically_relative(Root());
  return !rel.empty() && *rel.begin() != "..";
}

// The first column of a query's rows, through the session's database.
std::vector<std::string> Column(MSIHANDLE install, const char* sql) {
  std::vector<std::string> out;
  const MSIHANDLE db = MsiGetActiveDatabase(install);
  MSIHANDLE view = 0;
  if (MsiDatabaseOpenView(db, sql, &view) == ERROR_SUCCESS && MsiViewExecute(view, 0) == ERROR_SUCCESS) {
    MSIHANDLE record = 0;
    while (out.size() < 256 && MsiViewFetch(view, &record) == ERROR_SUCCESS) {
      char text[512];
      DWORD size = sizeof text;
      if (MsiRecordGetString(record, 1, text, &size) == ERROR_SUCCESS) out.emplace_back(text);
      MsiCloseHandle(record);
    }
    MsiViewClose(view);
  }
  MsiCloseHandle(view);
  MsiCloseHandle(db);
  return out;
}

// The components' folders below the root hold the files a copy list may
// name; every folder resolves below the root or not at all.
void FillFolders(tk::installer::Session& session, INSTALLSTATE installed, INSTALLSTATE action) {
  const MSIHANDLE install = session.Handle();
  for (const std::string& key : Column(install, "SELECT `Directory` FROM `Directory`"))
    if (const auto place = session.HostPath(session.Property(key) + "a.dl_"))
      Require(Below(*place), "a folder below the root");
  tk::setup::CLogFile log;
  for (const std::string& component : Column(install, "SELECT `Component` FROM `Component`")) {
    session.SetComponentState(component, installed, action);
    std::string folder;
    bool shared = false, permanent = false;
    if (tk::setup::GetComponentDirectory(install, component, folder, shared, permanent, log) != ERROR_SUCCESS)
      continue;
    const auto place = session.HostPath(folder + "\\a.dl_");
    if (!place) continue;
    Require(Below(*place), "a component folder below the root");
    std::error_code ec;
    fs::create_directories(place->parent_path(), ec);
    for (const char* name : {"a.dl_", "a.dll"}) std::ofstream(place->parent_path() / name) << name;
  }
}

void ReadTables(tk::installer::Session& session, const std::map<std::string, std::string>& binaries) {
  const MSIHANDLE install = session.Handle();
  for (const std::string& name : Column(install, "SELECT `Name` FROM `Binary`")) {
    if (tk::setup::StreamOutBinaryRow(install, name, "C:\\Support\\row.bin") != 0) continue;
    const auto place = session.HostPath("C:\\Support\\row.bin");
    Require(place && Below(*place), "a Binary row is written below the root");
    const auto given = binaries.find(name);
    Require(given != binaries.end() && tk::ReadWholeFile(place->string()) == given->second,
            "a Binary row is written out as its stream");
  }
  tk::setup::StreamOutTableRows(install, "Binary", "C:\\Rows\\");
  // The copy action reads its list from the Binary row "KYBCopyFiles" and
  // the folders of the components it names.
  tk::setup::CopyFilesAction(install);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tkfuzz::Input in(data, size);
  const std::uint8_t choices = in.Byte();
  Scratch();
  tkfuzz::EmptyMemoryStore();
  FreshRoot();
  std::map<std::string, std::string> binaries;
  if (!BuildPackage(in, binaries)) return 0;
  {
    const std::unique_ptr<tk::installer::Session> session = tk::installer::Session::Open(PackagePath(), Root());
    Require(session != nullptr, "a package of rows opens");
    session->SetProperty("SUPPORTDIR", "C:\\Support\\");
    session->SetProperty("LOGFILENAME", "C:\\Logs\\setup.log");
    if (choices & 1) session->SetProperty("REMOVE", "ALL");
    FillFolders(*session, choices & 2 ? INSTALLSTATE_LOCAL : INSTALLSTATE_ABSENT,
                choices & 4 ? INSTALLSTATE_UNKNOWN : INSTALLSTATE_LOCAL);
    ReadTables(*session, binaries);
  }
  RequireOutsideUnchanged();
  return 0;
}
