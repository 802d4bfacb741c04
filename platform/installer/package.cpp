// The package database through libmsi: views with parameters, records with
// numbers, texts and streams.
#include <dirent.h>
#include <libmsi.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/installer/handles.h"

namespace tk::installer {

namespace {

// Owns a GLib object reference.
struct GObjectUnref {
  void operator()(void* object) const {
    if (object) g_object_unref(object);
  }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
  void operator()(GError* e) const {
    if (e) g_error_free(e);
  }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

// The installer result for a failed libmsi call.
UINT ResultOf(const GError* e) {
  if (!e) return ERROR_FUNCTION_FAILED;
  // Error codes are numbered per domain, so the same number from GLib or GIO would mean something
  // else here.
  if (e->domain == LIBMSI_RESULT_ERROR) {
    switch (e->code) {
      case LIBMSI_RESULT_BAD_QUERY_SYNTAX:
        return ERROR_BAD_QUERY_SYNTAX;
      case LIBMSI_RESULT_INVALID_PARAMETER:
        return ERROR_INVALID_PARAMETER;
      case LIBMSI_RESULT_DATATYPE_MISMATCH:
        return ERROR_DATATYPE_MISMATCH;
      default:
        break;
    }
  }
  return ERROR_FUNCTION_FAILED;
}

// A short read is not the end: 20000 bytes may come as 8192, 8192 and 3616, and the loop stops at
// the 0 after them.
std::string ReadAll(GInputStream* in) {
  std::string bytes;
  char chunk[8192];
  for (;;) {
    gssize n = g_input_stream_read(in, chunk, sizeof chunk, nullptr, nullptr);
    if (n <= 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  return bytes;
}

// The descriptors of this process open on `file`.
std::set<int> DescriptorsOf(const struct stat& file) {
  std::set<int> fds;
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return fds;
  // The listing has its own descriptor among the entries; it is left out because closedir ends it.
  const int own = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    // Skips "." and "..", where strtol finds no digits.
    if (*end != '\0' || end == entry->d_name || fd == own) continue;
    struct stat st {};
    // Device and inode together identify the file, whatever path it was opened by.
    if (::fstat(static_cast<int>(fd), &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino)
      fds.insert(static_cast<int>(fd));
  }
  ::closedir(dir);
  return fds;
}

// Closes those of `fds` that are still open on `file`.
void CloseDescriptors(const std::vector<int>& fds, const struct stat& file) {
  for (const int fd : fds) {
    struct stat st {};
    // The number may have been closed and given to another file since it was noted, so its
    // identity is checked again before closing.
    if (::fstat(fd, &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino) ::close(fd);
  }
}

}  // namespace

std::shared_ptr<Package> Package::Open(const std::string& path, std::string* error) {
  struct stat file {};
  const bool known = ::stat(path.c_str(), &file) == 0;
  // Taken before libmsi opens the file, so that descriptors already open on it elsewhere in the
  // process are not counted as libmsi's. With 5 open before and 5 and 9 after, the package takes
  // over 9.
  const std::set<int> before = known ? DescriptorsOf(file) : std::set<int>();
  GError* raw = nullptr;
  LibmsiDatabase* db = libmsi_database_new(path.c_str(), LIBMSI_DB_FLAGS_READONLY, nullptr, &raw);
  ErrorPtr e(raw);
  std::vector<int> opened;
  if (known)
    for (const int fd : DescriptorsOf(file))
      if (!before.count(fd)) opened.push_back(fd);
  if (!db) {
    // A failed open may leave descriptors behind too, and there is no Package to close them later.
    CloseDescriptors(opened, file);
    if (error) *error = e ? e->message : "cannot open " + path;
    return nullptr;
  }
  auto package = std::make_shared<Package>();
  package->db_ = db;
  package->files_ = std::move(opened);
  package->file_ = file;
  return package;
}

Package::~Package() {
  // The database goes first, since libmsi may still use its descriptors until then; what remains
  // open afterwards is closed here.
  if (db_) g_object_unref(db_);
  CloseDescriptors(files_, file_);
}

View::~View() {
  // The query is closed before its reference is dropped. The member package_ is destroyed after
  // this body, so the database outlives the query.
  Close();
  if (query_) g_object_unref(query_);
}

UINT View::Execute(const Record* params) {
  auto* q = static_cast<LibmsiQuery*>(query_);
  // A view can be executed again; the earlier result is ended first.
  if (executed_) Close();
  GPtr<LibmsiRecord> rec;
  if (params) {
    // Field 0 holds no parameter: a record with fields 0 to 2 supplies two, at the same numbers 1
    // and 2 in libmsi's record.
    const guint count = params->fields.empty() ? 0 : static_cast<guint>(params->fields.size() - 1);
    rec.reset(libmsi_record_new(count));
    for (guint i = 1; i <= count; ++i) {
      const Field& f = params->fields[i];
      if (f.kind == Field::Kind::kInt)
        libmsi_record_set_int(rec.get(), i, f.number);
      else if (f.kind == Field::Kind::kString)
        libmsi_record_set_string(rec.get(), i, f.text.c_str());
    }
  }
  GError* raw = nullptr;
  if (!libmsi_query_execute(q, rec.get(), &raw)) {
    ErrorPtr e(raw);
    return ResultOf(e.get());
  }
  executed_ = true;
  types_.clear();
  GError* info_error = nullptr;
  GPtr<LibmsiRecord> types(libmsi_query_get_column_info(q, LIBMSI_COL_INFO_TYPES, &info_error));
  ErrorPtr info_e(info_error);
  if (types) {
    const guint n = libmsi_record_get_field_count(types.get());
    for (guint i = 1; i <= n; ++i) {
      gchar* t = libmsi_record_get_string(types.get(), i);
      // The first letter of a column type gives the kind and its case tells nullability: "I2"
      // becomes 'i'. "L64", a localizable text, becomes 's', as does a column without a type.
      char kind = t && *t ? static_cast<char>(g_ascii_tolower(t[0])) : 's';
      types_.push_back(kind == 'l' ? 's' : kind);
      g_free(t);
    }
  }
  return ERROR_SUCCESS;
}

UINT View::Fetch(Record& out) {
  if (!executed_) return ERROR_FUNCTION_FAILED;
  GError* raw = nullptr;
  GPtr<LibmsiRecord> rec(libmsi_query_fetch(static_cast<LibmsiQuery*>(query_), &raw));
  ErrorPtr e(raw);
  // No record and no error means the rows are used up.
  if (!rec) return e ? ResultOf(e.get()) : ERROR_NO_MORE_ITEMS;
  const guint n = libmsi_record_get_field_count(rec.get());
  // One more than the column count, so columns keep their numbers from 1. Assigning fresh fields
  // also clears what an earlier row left in a reused record.
  out.fields.assign(n + 1, Field{});
  for (guint i = 1; i <= n; ++i) {
    Field& f = out.fields[i];
    // Columns count from 1, types_ from 0. A column without a known type is read as text.
    const char kind = i - 1 < types_.size() ? types_[i - 1] : 's';
    if (kind == 'v') {
      GPtr<GInputStream> in(libmsi_record_get_stream(rec.get(), i));
      // Leaves the field null, as it was assigned above.
      if (!in) continue;
      f.kind = Field::Kind::kStream;
      f.text = ReadAll(in.get());
    } else if (libmsi_record_is_null(rec.get(), i)) {
      continue;
    } else if (kind == 'i') {
      f.kind = Field::Kind::kInt;
      f.number = libmsi_record_get_int(rec.get(), i);
    } else {
      gchar* s = libmsi_record_get_string(rec.get(), i);
      f.kind = Field::Kind::kString;
      f.text = s ? s : "";
      g_free(s);
    }
  }
  return ERROR_SUCCESS;
}

void View::Close() {
  // Makes closing twice, or closing a view that was not executed, harmless to callers such as the
  // destructor and Execute.
  if (!executed_) return;
  executed_ = false;
  GError* raw = nullptr;
  libmsi_query_close(static_cast<LibmsiQuery*>(query_), &raw);
  ErrorPtr e(raw);
}

// A view of the package: the query is checked when it is opened.
UINT OpenView(const std::shared_ptr<Package>& package, const char* sql, std::shared_ptr<View>& out) {
  if (!package || !sql) return ERROR_INVALID_PARAMETER;
  GError* raw = nullptr;
  LibmsiQuery* q = libmsi_query_new(static_cast<LibmsiDatabase*>(package->Database()), sql, &raw);
  ErrorPtr e(raw);
  if (!q) return e ? ResultOf(e.get()) : ERROR_BAD_QUERY_SYNTAX;
  // The view shares ownership of the package, which therefore stays open while the view exists. On
  // the error paths `out` is left untouched.
  out = std::make_shared<View>(package, q);
  return ERROR_SUCCESS;
}

}  // namespace tk::installer
