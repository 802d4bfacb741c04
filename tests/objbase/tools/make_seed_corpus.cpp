// Writes seeds of the project file fuzz target into the folder given as
// argument: a good project file, the hostile files the tests make (each as
// a file and as the SQL that makes it), compacted to 512-byte pages to stay
// small. Run by hand when the file layout changes.
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/objbase/objbase.h"
#include "tests/objbase/hostile_files.h"

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

bool Good(const std::string& path) {
  if (AUTOpenProject(path.c_str(), AUT_OPEN_CREATE) != AUT_OK) return false;
  HAUTOBJ project = AUTCreateWithName(AUT_TYPE_PROJECT, nullptr, "Plant", 0);
  HAUTOBJ program = AUTCreateWithName(AUT_TYPE_PROGRAM, project, "Program", 0);
  HAUTOBJ blocks = AUTCreateWithName(AUT_TYPE_OFFLINE_CONTAINER, program, "Blocks", 0);
  HAUTOBJ sources = AUTCreateWithName(AUT_TYPE_SOURCE_CONTAINER, program, "Sources", 0);
  HAUTOBJ fb = AUTCreateWithName(AUT_TYPE_FB, blocks, "FB5", 0);
  HAUTOBJ main = AUTCreateWithName(AUT_TYPE_SOURCE, sources, "Main", 0);
  AUTSetShortAttribute(fb, AUT_ATTR_BLOCK_NUMBER, 5);
  AUTSetStringAttribute(fb, AUT_ATTR_NUMBER_TEXT, "00005");
  AUTSetUserAttribute(fb, "Z9_merok", "true");
  AUTSetStringAttribute(main, AUT_ATTR_SOURCE_BODY, "FUNCTION_BLOCK FB5\nEND_FUNCTION_BLOCK\n");
  AUTCreateLink(fb, main, 4);
  return AUTCloseProject() == AUT_OK;
}

// Small pages and no log, so that a seed is a few kilobytes.
void Compact(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) == SQLITE_OK)
    sqlite3_exec(db, "PRAGMA journal_mode = DELETE; PRAGMA page_size = 512; VACUUM;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  const std::string work = out + "/.work";
  std::filesystem::create_directories(work);
  int failures = 0;
  const std::string good = work + "/good.tkp";
  if (!Good(good)) return 1;
  Compact(good);
  Write(out + "/valid_v2.tkp", Read(good));
  for (const objbase_test::HostileChange& change : objbase_test::HostileChanges()) {
    std::string path = work + "/" + change.name + ".tkp";
    std::filesystem::copy_file(good, path, std::filesystem::copy_options::overwrite_existing);
    std::string error = objbase_test::Alter(path, change.sql);
    if (!error.empty()) {
      std::fprintf(stderr, "%s: %s\n", change.name, error.c_str());
      ++failures;
      continue;
    }
    Compact(path);
    Write(out + "/" + change.name + ".tkp", Read(path));
    Write(out + "/sql_" + change.name, std::string("tkp-sql\n") + change.sql + "\n");
  }
  std::filesystem::remove_all(work);
  return failures == 0 ? 0 : 1;
}
