/*
 * Connects the compiler to two host libraries that are loaded at run time.
 * BindInstalledHostLibraries finds the folder of the running module, BindHostLibraries opens each
 * library there, and a Load method looks up its functions by name. Only when the required ones are
 * found is the wrapper object bound as the message server or text service. The wrappers then
 * translate between C++ strings and the fixed-size records and buffers of the C interfaces, with
 * negative results meaning failure.
 */
#include "compiler/lang/host_libraries.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "compiler/lang/alarm_services.h"
#include "host/mltexts/mltexts.h"
#include "host/msgserver/msgserver.h"
#include "host/objbase/aut.h"

namespace tk::comp::lang {

namespace {

// Looks up one function by name; false when the library lacks it.
template <typename F>
bool Get(void* library, const char* name, F*& slot) {
  // dlsym matches the name alone. The type comes from the slot, so the header's declaration must
  // agree with the loaded library; neither compiler nor loader checks this.
  slot = reinterpret_cast<F*>(dlsym(library, name));
  return slot != nullptr;
}

// Cuts the text to capacity - 1 bytes and terminates it: "ABCDE" in a field of 4 becomes "ABC".
// The capacity must be at least 1, since 0 - 1 would wrap to a huge size.
void CopyField(char* field, size_t capacity, const std::string& text) {
  const size_t n = std::min(text.size(), capacity - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// The methods call through their slots without testing them, so an object may be used only after
// Load returned true. GetData and SetData need HasDataFunctions as well, because Load succeeds
// without their slots.
class LoadedMessageServer : public MessageServer {
 public:
  bool Load(void* library) {
    // The lookup stops at the first missing name and leaves later slots null; BindHostLibraries
    // then does not bind the object.
    if (!(Get(library, "MSS_GetDataBase", get_database_) &&
          Get(library, "msgserver_CreateMessage", create_) &&
          Get(library, "msgserver_DeleteMessage", delete_) &&
          Get(library, "msgserver_GetTexts", get_texts_) && Get(library, "msgserver_SetTexts", set_texts_) &&
          Get(library, "msgserver_GetMessageNumber", number_)))
      return false;
    // The data functions are optional: without them the texts are used.
    Get(library, "MSS_GetData", get_data_);
    Get(library, "MSS_SetData", set_data_);
    return true;
  }

  bool GetDataBase(HAUTOBJ block, int32_t* form) override {
    int value = 0;
    // *form is written only on success, so the caller's value survives a failure.
    if (get_database_(block, &value) < 0) return false;
    *form = value;
    return true;
  }
  // Reading and writing belong together: a library that offers just one of the two counts as
  // having neither.
  bool HasDataFunctions() const override { return get_data_ && set_data_; }
  int32_t GetData(HAUTOBJ object, const std::string& class_name, AlarmData& data) override {
    // Names that are too long are rejected before the call, because CopyField would silently
    // shorten them and the record would name a different class.
    if (class_name.size() > MSS_MAX_CLASS) return AUT_E_ARG;
    // The braces zero the whole record, so fields not set below reach the library as 0 and not as
    // stack contents.
    MSS_DATA record{};
    record.kind = MSS_DATA_KIND;
    record.size = sizeof record;
    record.object = object;
    record.one = 1;
    CopyField(record.class_name, sizeof record.class_name, class_name);
    const int rc = get_data_(&record);
    // data is filled only after this test, so a failed read leaves it as it was.
    if (rc < 0) return rc;
    data.object = object;
    data.class_name = class_name;
    data.state = record.state;
    data.branches = record.branches;
    data.mode1 = record.mode1;
    data.mode2 = record.mode2;
    data.acknowledge = record.acknowledge;
    data.text.clear();  // unchanged unless the configuration sets it
    return rc;
  }
  int32_t SetData(HAUTOBJ object, const AlarmData& data) override {
    // Both lengths are tested up front: a text that is too long is an error and never stored in
    // part.
    if (data.class_name.size() > MSS_MAX_CLASS || data.text.size() > MSS_MAX_TEXT) return AUT_E_ARG;
    MSS_DATA record{};
    record.kind = MSS_DATA_KIND;
    record.size = sizeof record;
    record.object = object;
    record.one = 1;
    record.state = data.state;
    record.branches = data.branches;
    record.mode1 = data.mode1;
    record.mode2 = data.mode2;
    record.acknowledge = data.acknowledge;
    CopyField(record.class_name, sizeof record.class_name, data.class_name);
    CopyField(record.text, sizeof record.text, data.text);
    return set_data_(&record);
  }
  int32_t Create(HAUTOBJ object, const std::string& class_name, const std::string& type) override {
    return create_(0, object, class_name.c_str(), type.c_str(), 0);
  }
  int32_t Delete(HAUTOBJ object, const std::string& class_name, const std::string& type) override {
    return delete_(object, class_name.c_str(), type.c_str());
  }
  int32_t ReadTexts(HAUTOBJ object, const std::string& class_name, AlarmTexts& texts) override {
    MSS_TEXTS record{};
    record.size = sizeof record;
    record.kind = MSS_TEXTS_KIND;
    const int rc = get_texts_(object, class_name.c_str(), &record);
    // As in GetData, the caller's texts change only when the read succeeded.
    if (rc < 0) return rc;
    texts.no_switch = record.no_switch;
    texts.branches = record.branches;
    texts.text = record.text;
    texts.second = record.second;
    return rc;
  }
  int32_t Number(HAUTOBJ object, const std::string& class_name, int32_t* number) override {
    int value = 0;
    const int rc = number_(object, class_name.c_str(), &value);
    if (rc >= 0) *number = value;
    return rc;
  }
  int32_t WriteTexts(HAUTOBJ object, const std::string& class_name, const AlarmTexts& texts) override {
    // Either text being too long rejects the whole call, so one is never written without the
    // other.
    if (texts.text.size() > MSS_MAX_TEXT || texts.second.size() > MSS_MAX_TEXT) return AUT_E_ARG;
    MSS_TEXTS record{};
    record.size = sizeof record;
    record.kind = MSS_TEXTS_KIND;
    record.no_switch = texts.no_switch;
    record.branches = texts.branches;
    CopyField(record.text, sizeof record.text, texts.text);
    CopyField(record.second, sizeof record.second, texts.second);
    return set_texts_(object, class_name.c_str(), &record);
  }

 private:
  // The pointer types are derived from the header's declarations, so a changed prototype shows up
  // as a compile error at the calls above when the arguments no longer fit.
  decltype(MSS_GetDataBase)* get_database_ = nullptr;
  decltype(MSS_GetData)* get_data_ = nullptr;
  decltype(MSS_SetData)* set_data_ = nullptr;
  decltype(msgserver_CreateMessage)* create_ = nullptr;
  decltype(msgserver_DeleteMessage)* delete_ = nullptr;
  decltype(msgserver_GetTexts)* get_texts_ = nullptr;
  decltype(msgserver_SetTexts)* set_texts_ = nullptr;
  decltype(msgserver_GetMessageNumber)* number_ = nullptr;
};

class LoadedTextService : public TextService {
 public:
  // All nine functions are required here; nothing is optional as it is with the message server's
  // data functions.
  bool Load(void* library) {
    return Get(library, "MLT_CreateText", create_) && Get(library, "MLT_DeleteText", delete_) &&
           Get(library, "MLT_FindText", find_) && Get(library, "MLT_GetLanguage", language_) &&
           Get(library, "MLT_AddEntry", add_) && Get(library, "MLT_WriteEntry", write_) &&
           Get(library, "MLT_RemoveEntry", remove_) && Get(library, "MLT_GetEntries", entries_) &&
           Get(library, "MLT_GetEntry", entry_);
  }

  HAUTOBJ CreateText(HAUTOBJ parent, const std::string& name) override {
    return create_(parent, name.c_str());
  }
  int32_t DeleteText(HAUTOBJ text) override { return delete_(text); }
  int32_t Find(HAUTOBJ program, const std::string& name, HAUTOBJ* library) override {
    return find_(program, name.c_str(), library);
  }
  int32_t Language(HAUTOBJ environment, int32_t* language) override {
    int value = 0;
    const int rc = language_(environment, &value);
    if (rc >= 0) *language = value;
    return rc;
  }
  // Collects the entries through a temporary host array, which is deleted on success and failure
  // alike. If reading an entry fails, the loop ends and the result is negative, but entries keeps
  // those read before: with three entries and a failure at the second, it holds one.
  int32_t Entries(HAUTOBJ library, std::vector<TextEntry>& entries) override {
    entries.clear();
    HAUTARRAY array = AUTObjectArrayCreate();
    if (!array) return AUT_E_ARG;
    int rc = entries_(library, array);
    // The size is asked only if the array was filled; otherwise n is 0 and the error passes
    // straight to the return.
    for (int i = 0, n = rc < 0 ? 0 : AUTObjectArraySize(array); i < n && rc >= 0; ++i) {
      // Declared inside the loop, so each entry starts with a zeroed buffer and no text is left
      // over from the one before.
      char text[MLT_MAX_ENTRY + 1] = {};
      int number = 0;
      rc = entry_(AUTObjectArrayGetAt(array, i), &number, text, sizeof text);
      if (rc >= 0) entries.push_back(TextEntry{number, text});
    }
    AUTObjectArrayDelete(array);
    return rc;
  }
  int32_t Add(HAUTOBJ library, int32_t number, const std::string& text) override {
    return add_(library, number, text.c_str());
  }
  int32_t Write(HAUTOBJ library, int32_t language, int32_t number, const std::string& text) override {
    return write_(library, 1, language, number, text.c_str());
  }
  int32_t Remove(HAUTOBJ library, int32_t number) override { return remove_(library, 1, number); }

 private:
  decltype(MLT_CreateText)* create_ = nullptr;
  decltype(MLT_DeleteText)* delete_ = nullptr;
  decltype(MLT_FindText)* find_ = nullptr;
  decltype(MLT_GetLanguage)* language_ = nullptr;
  decltype(MLT_AddEntry)* add_ = nullptr;
  decltype(MLT_WriteEntry)* write_ = nullptr;
  decltype(MLT_RemoveEntry)* remove_ = nullptr;
  decltype(MLT_GetEntries)* entries_ = nullptr;
  decltype(MLT_GetEntry)* entry_ = nullptr;
};

void* Open(const std::string& folder, const char* name) {
  // Without this test an empty folder would yield "/" plus the name and search the root directory.
  if (folder.empty()) return nullptr;
  const std::string path = folder + "/" + name;
  // RTLD_NOW makes unresolved symbols fail here and not at a later call, RTLD_LOCAL keeps the
  // library's symbols out of the lookup of others, and RTLD_NODELETE keeps the code mapped, so the
  // stored function pointers stay valid. The path contains a slash, so dlopen does not use its
  // search path.
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}

// The loaded services are never destroyed: the bindings and the loaded
// libraries stay for the life of the process.
LoadedMessageServer& TheMessageServer() {
  static LoadedMessageServer& server = *new LoadedMessageServer;
  return server;
}
LoadedTextService& TheTextService() {
  static LoadedTextService& service = *new LoadedTextService;
  return service;
}

}  // namespace

// Asks the loader which file contains this very function, so the result is the folder of the
// module holding this code, which need not be that of the executable. A file name without a slash
// gives ".", and a failed lookup gives an empty string, with which Open loads nothing.
std::string InstallationFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&InstallationFolder), &info) == 0 || !info.dli_fname) return {};
  std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The two services are handled independently, so one may be bound while the other is missing. A
// service that is already bound is kept, and one that failed is tried again at the next direct
// call.
void BindHostLibraries(const std::string& folder) {
  if (!BoundMessageServer()) {
    void* library = Open(folder, kMessageServerLibrary);
    if (library && TheMessageServer().Load(library)) BindMessageServer(&TheMessageServer());
  }
  if (!BoundTextService()) {
    void* library = Open(folder, kTextServiceLibrary);
    if (library && TheTextService().Load(library)) BindTextService(&TheTextService());
  }
}

void BindInstalledHostLibraries() {
  static std::once_flag once;
  // Runs once per process, and concurrent callers wait until it is done. A missing library does
  // not count as a failure of the call, so later calls do not try again.
  std::call_once(once, [] { BindHostLibraries(InstallationFolder()); });
}

}  // namespace tk::comp::lang
