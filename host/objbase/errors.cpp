// Error service, trace buffers, verbs and message texts.
#include <cstdio>
#include <cstring>

#include "host/objbase/state.h"
#include "platform/resources/message_file.h"

namespace tk::objbase::detail {

State& S() {
  static State& state = *new State;
  return state;
}

Id NewSlot(Slot slot) {
  Id id = S().next++;
  S().slots.emplace(id, std::move(slot));
  return id;
}

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

std::string Str(const char* p) { return p ? std::string(p) : std::string(); }

// Error class of a severity: 0 errors, 1 warnings, 2 notes and questions.
// The error classes of the modes: 2 errors (severity 3 and above), 1
// messages (severity 2, a compile's and those held while the host drives),
// 0 notes.
int ClassOf(int severity) { return severity >= 3 ? 2 : severity == 2 ? 1 : 0; }

std::string Format(const std::string& module, int number, int shown, const std::string& t1,
                   const std::string& t2, const MessageText** found) {
  auto it = S().messages.find({module, number});
  *found = it == S().messages.end() ? nullptr : &it->second;
  std::string text;
  bool used1 = false, used2 = false;
  if (*found) {
    // A blank after an insertion goes when the text so far ends in one (the
    // insertion ended in a blank, or was empty after one); blanks at either
    // end of the result go.
    const std::string& pattern = (*found)->text;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == '1' || pattern[i + 1] == '2')) {
        bool first = pattern[i + 1] == '1';
        text += first ? t1 : t2;
        (first ? used1 : used2) = true;
        ++i;
        if (!text.empty() && text.back() == ' ' && i + 1 < pattern.size() && pattern[i + 1] == ' ') ++i;
      } else {
        text += pattern[i];
      }
    }
    const std::size_t begin = text.find_first_not_of(' ');
    text = begin == std::string::npos ? std::string()
                                      : text.substr(begin, text.find_last_not_of(' ') + 1 - begin);
  }
  // Without a text, or with one that comes out blank, the module and the
  // number stand for it.
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
    text = (module.empty() ? std::string() : module + " ") + std::to_string(shown);
    if (!t1.empty() || !t2.empty()) text += ":";
    used1 = used2 = false;
  }
  if (!used1 && !t1.empty()) text += " " + t1;
  if (!used2 && !t2.empty()) text += " " + t2;
  return text;
}

int Show(const TraceEntry& e, bool question) {
  State& s = S();
  if (s.box) {
    ErrorBox box{e.title, e.text, e.severity, question, e.buttons};
    try {
      return s.box(box);
    } catch (...) {
      // A failing box must not lose the error.
    }
  }
  std::fprintf(stderr, "%s%s%s\n", e.title.c_str(), e.title.empty() ? "" : ": ", e.text.c_str());
  return question ? AUT_ANSWER_NO : AUT_ANSWER_OK;
}

void Record(Id buffer, TraceEntry entry) {
  TraceSlot* t = Get<TraceSlot>(buffer);
  if (!t) return;
  t->entries.push_back(std::move(entry));
  while (t->capacity > 0 && t->entries.size() > static_cast<std::size_t>(t->capacity)) t->entries.pop_front();
}

const TraceEntry* EntryOf(HAUTENTRY h) {
  Id id = reinterpret_cast<Id>(h);
  if (id == 0) {
    TraceSlot* t = Get<TraceSlot>(S().activeTrace);
    return t && !t->entries.empty() ? &t->entries.back() : nullptr;
  }
  EntrySlot* e = Get<EntrySlot>(id);
  return e ? &e->entry : nullptr;
}

}  // namespace

int CopyOut(const std::string& text, char* buffer, int size) {
  if (!buffer || size <= 0) return AUT_E_ARG;
  std::size_t n = text.size();
  bool cut = false;
  if (n >= static_cast<std::size_t>(size)) {
    n = static_cast<std::size_t>(size - 1);
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;  // whole characters
    cut = true;
  }
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return cut ? AUT_E_BUFFER : AUT_OK;
}

int LogErrorImpl(const std::string& module, int number, int shown, int severity,
                 const std::string& text1, const std::string& text2, int kind) {
  State& s = S();
  if (shown == -1) shown = number;
  const MessageText* m = nullptr;
  TraceEntry e;
  e.text = Format(module, number, shown, text1, text2, &m);
  e.group = m && m->group >= 0 ? m->group : (severity >= 3 ? 1 : 0);
  if (m) {
    e.buttons = m->buttons;
    e.helpFile = m->helpFile;
    e.helpId = m->helpId;
    e.service = m->service;
  }
  e.errorId = number;
  e.severity = severity;
  int mode = s.modes[ClassOf(severity)][kind];
  bool shownNow = mode != AUT_ERRMODE_QUIET && mode != AUT_ERRMODE_DELAY;
  if (shownNow || mode == AUT_ERRMODE_DELAY) {
    e.title = s.title;
    s.title.clear();
  }
  e.held = mode == AUT_ERRMODE_DELAY;
  bool traced = Get<TraceSlot>(s.activeTrace) != nullptr;
  if (traced) Record(s.activeTrace, e);
  if (shownNow) return Show(e, mode == AUT_ERRMODE_ASK);
  if (!traced) std::fprintf(stderr, "%s\n", e.text.c_str());
  return 0;
}

}  // namespace tk::objbase::detail

using namespace tk::objbase::detail;

#define AUT_GUARD_BEGIN \
  try {                 \
    Lock lock(S().mutex);
#define AUT_GUARD_END(fail) \
  }                         \
  catch (...) {             \
    return fail;            \
  }

extern "C" {

int AUTSetErrorTitle(const char* title) {
  AUT_GUARD_BEGIN
  S().title = Str(title);
  return AUT_OK;
  AUT_GUARD_END(AUT_E_ARG)
}

int AUTSetErrMode(int group, int kind, int mode) {
  AUT_GUARD_BEGIN
  if (group < 0 || group > 2 || kind < 0 || kind > 2) return -1;
  int old = S().modes[group][kind];
  S().modes[group][kind] = mode;
  return old;
  AUT_GUARD_END(-1)
}

int AUTGetErrMode(int group, int kind) {
  AUT_GUARD_BEGIN
  if (group < 0 || group > 2 || kind < 0 || kind > 2) return -1;
  return S().modes[group][kind];
  AUT_GUARD_END(-1)
}

int AUTLogError(const char* module, int number, int shown, int severity) {
  return AUTLogError2(module, number, shown, severity, nullptr, nullptr);
}

int AUTLogError0(const char* module, int number, int shown, int severity) {
  return AUTLogError2(module, number, shown, severity, nullptr, nullptr);
}

int AUTLogError1(const char* module, int number, int shown, int severity, const char* text1) {
  return AUTLogError2(module, number, shown, severity, text1, nullptr);
}

int AUTLogError2(const char* module, int number, int shown, int severity, const char* text1,
                 const char* text2) {
  AUT_GUARD_BEGIN
  return LogErrorImpl(Str(module), number, shown, severity, Str(text1), Str(text2), 0);
  AUT_GUARD_END(0)
}

int AUTLogErrorNumber(int code, int severity) {
  AUT_GUARD_BEGIN
  int number = code & 0xFFFF;
  std::string module = "AUT";
  if (S().messages.count({module, number}))
    return LogErrorImpl(module, number, number, severity, "", "", 1);
  // No table entry: our own code texts, else the code in hexadecimal.
  std::string text = tk::objbase::ResultText(code);
  tk::objbase::MessageText m;
  m.text = text;
  S().messages[{module, number}] = m;
  int r = LogErrorImpl(module, number, number, severity, "", "", 1);
  S().messages.erase({module, number});
  return r;
  AUT_GUARD_END(0)
}

int AUTFlushDelayedError(HAUTENTRY entry, int flags) {
  AUT_GUARD_BEGIN
  State& s = S();
  Id buffer = s.activeTrace;
  if (entry) {
    EntrySlot* e = Get<EntrySlot>(reinterpret_cast<Id>(entry));
    if (!e) return AUT_E_HANDLE;
    buffer = e->buffer;
  }
  TraceSlot* t = Get<TraceSlot>(buffer);
  if (!t) return -1;
  bool any = false;
  for (std::size_t i = 0; i < t->entries.size(); ++i) {
    if (!t->entries[i].held) continue;
    t->entries[i].held = false;
    TraceEntry copy = t->entries[i];
    Show(copy, false);
    any = true;
    t = Get<TraceSlot>(buffer);  // the box may have changed the buffers
    if (!t) break;
  }
  return any ? 0 : -1;
  AUT_GUARD_END(AUT_E_ARG)
}

HAUTTRACE AUTCreateTraceBuffer(int capacity, int flags) {
  AUT_GUARD_BEGIN
  TraceSlot t;
  t.capacity = capacity;
  t.flags = flags;
  return reinterpret_cast<HAUTTRACE>(NewSlot(std::move(t)));
  AUT_GUARD_END(nullptr)
}

int AUTDeleteTraceBuffer(HAUTTRACE buffer) {
  AUT_GUARD_BEGIN
  Id id = reinterpret_cast<Id>(buffer);
  if (!Get<TraceSlot>(id)) return AUT_E_HANDLE;
  S().slots.erase(id);
  if (S().activeTrace == id) S().activeTrace = 0;
  return AUT_OK;
  AUT_GUARD_END(AUT_E_ARG)
}

int AUTResetTraceBuffer(HAUTTRACE buffer) {
  AUT_GUARD_BEGIN
  TraceSlot* t = Get<TraceSlot>(reinterpret_cast<Id>(buffer));
  if (!t) return AUT_E_HANDLE;
  t->entries.clear();
  return AUT_OK;
  AUT_GUARD_END(AUT_E_ARG)
}

int AUTSetActiveTraceBuffer(HAUTTRACE buffer) {
  AUT_GUARD_BEGIN
  Id id = reinterpret_cast<Id>(buffer);
  if (id && !Get<TraceSlot>(id)) return AUT_E_HANDLE;
  S().activeTrace = id;
  return AUT_OK;
  AUT_GUARD_END(AUT_E_ARG)
}

HAUTTRACE AUTGetActiveTraceBuffer(void) {
  AUT_GUARD_BEGIN
  return reinterpret_cast<HAUTTRACE>(S().activeTrace);
  AUT_GUARD_END(nullptr)
}

int AUTGetNumberOfTraceEntries(HAUTTRACE buffer) {
  AUT_GUARD_BEGIN
  TraceSlot* t = Get<TraceSlot>(reinterpret_cast<Id>(buffer));
  return t ? static_cast<int>(t->entries.size()) : -1;
  AUT_GUARD_END(-1)
}

HAUTENTRY AUTGetTraceEntry(HAUTTRACE buffer, int index) {
  AUT_GUARD_BEGIN
  Id id = reinterpret_cast<Id>(buffer);
  TraceSlot* t = Get<TraceSlot>(id);
  if (!t || index < 0 || static_cast<std::size_t>(index) >= t->entries.size()) return nullptr;
  EntrySlot e{t->entries[static_cast<std::size_t>(index)], id};
  return reinterpret_cast<HAUTENTRY>(NewSlot(std::move(e)));
  AUT_GUARD_END(nullptr)
}

HAUTENTRY AUTGetLastTraceEntry(HAUTTRACE buffer) {
  AUT_GUARD_BEGIN
  TraceSlot* t = Get<TraceSlot>(reinterpret_cast<Id>(buffer));
  if (!t || t->entries.empty()) return nullptr;
  return AUTGetTraceEntry(buffer, static_cast<int>(t->entries.size() - 1));
  AUT_GUARD_END(nullptr)
}

int AUTReleaseTraceEntry(HAUTENTRY entry) {
  AUT_GUARD_BEGIN
  Id id = reinterpret_cast<Id>(entry);
  if (!Get<EntrySlot>(id)) return AUT_E_HANDLE;
  S().slots.erase(id);
  return AUT_OK;
  AUT_GUARD_END(AUT_E_ARG)
}

int AUTGetTraceErrGroup(HAUTENTRY entry) {
  AUT_GUARD_BEGIN
  const TraceEntry* e = EntryOf(entry);
  return e ? e->group : 0;
  AUT_GUARD_END(0)
}

int AUTGetTraceText(HAUTENTRY entry, char* buffer, int size) {
  AUT_GUARD_BEGIN
  const TraceEntry* e = EntryOf(entry);
  if (!e) return AUT_E_HANDLE;
  return CopyOut(e->text, buffer, size);
  AUT_GUARD_END(AUT_E_ARG)
}

int AUTGetTraceHelpFile(HAUTENTRY entry, char* buffer, int size) {
  AUT_GUARD_BEGIN
  const TraceEntry* e = EntryOf(entry);
  if (!e) return AUT_E_HANDLE;
  return CopyOut(e->helpFile, buffer, size);
  AUT_GUARD_END(AUT_E_ARG)
}

int AUTGetTraceHelpID(HAUTENTRY entry) {
  AUT_GUARD_BEGIN
  const TraceEntry* e = EntryOf(entry);
  return e ? e->helpId : 0;
  AUT_GUARD_END(0)
}

int AUTGetTraceErrorID(HAUTENTRY entry) {
  AUT_GUARD_BEGIN
  const TraceEntry* e = EntryOf(entry);
  return e ? e->errorId : 0;
  AUT_GUARD_END(0)
}

int AUTGetTraceServiceNumber(HAUTENTRY entry) {
  AUT_GUARD_BEGIN
  const TraceEntry* e = EntryOf(entry);
  return e ? e->service : 0;
  AUT_GUARD_END(0)
}

int AUTDoTypeVerb(int type, int verb, int type2, int id, int flag, int reserved1, int reserved2) {
  tk::objbase::TypeVerbHandler handler;
  try {
    Lock lock(S().mutex);
    auto it = S().typeVerbs.find({type, verb});
    if (it == S().typeVerbs.end()) return 1;
    handler = it->second;
  } catch (...) {
    return 1;
  }
  try {
    return handler(tk::objbase::TypeVerbCall{type, verb, type2, id, flag});
  } catch (...) {
    return AUT_E_NOTOOL;
  }
}

}  // extern "C"

namespace tk::objbase {

void RegisterVerb(const std::string& verb, VerbHandler handler) {
  Lock lock(S().mutex);
  std::string key;
  for (char c : verb) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (handler)
    S().verbs[key] = std::move(handler);
  else
    S().verbs.erase(key);
}

void RegisterTypeVerb(int type, int verb, TypeVerbHandler handler) {
  Lock lock(S().mutex);
  if (handler)
    S().typeVerbs[{type, verb}] = std::move(handler);
  else
    S().typeVerbs.erase({type, verb});
}

void SetErrorBox(ErrorBoxFunction box) {
  Lock lock(S().mutex);
  S().box = std::move(box);
}

void SetNotifySink(NotifySink* sink) {
  Lock lock(S().mutex);
  S().sink = sink;
}

void AddMessageText(const std::string& module, int number, MessageText text) {
  Lock lock(S().mutex);
  S().messages[{module, number}] = std::move(text);
}

void ClearMessageTexts() {
  Lock lock(S().mutex);
  S().messages.clear();
}

MessageTextsLoad LoadMessageTexts(char language, const std::vector<std::string>& directories,
                                  char defaultLanguage) {
  MessageTextsLoad out;
  std::string error;
  std::optional<tk::resources::MessageTable> texts =
      tk::resources::ParseMessageFile(BuiltinMessageFile(), 'a', "built-in message texts", &error);
  if (!texts) {
    out.problems.push_back(std::move(error));
    texts.emplace();
  }
  tk::resources::MessageFiles files = tk::resources::LoadMessageFiles(language, directories, defaultLanguage);
  for (auto& [key, entry] : files.texts) texts->insert_or_assign(key, std::move(entry));
  out.language = files.language;
  out.problems.insert(out.problems.end(), files.problems.begin(), files.problems.end());
  Lock lock(S().mutex);
  for (auto& [key, entry] : *texts) {
    MessageText message;
    message.text = std::move(entry.text);
    message.group = entry.group;
    message.buttons = entry.buttons;
    S().messages.insert_or_assign(key, std::move(message));
  }
  return out;
}

std::string TraceText(HAUTENTRY entry) {
  Lock lock(S().mutex);
  const TraceEntry* e = EntryOf(entry);
  return e ? e->text : std::string();
}

std::string ResultText(int code) {
  switch (code) {
    case AUT_OK: return "no error";
    case AUT_E_HANDLE: return "invalid or closed handle";
    case AUT_E_NOTFOUND: return "the object does not exist";
    case AUT_E_NOATTR: return "the attribute is not set";
    case AUT_E_ATTRTYPE: return "the attribute has another type";
    case AUT_E_ARG: return "invalid argument";
    case AUT_E_BUFFER: return "the text does not fit into the buffer";
    case AUT_E_NOPROJECT: return "no project is open";
    case AUT_E_BADPROJECT: return "not a project file, or the project file is damaged";
    case AUT_E_IO: return "the project file cannot be read or written";
    case AUT_E_BUSY: return "the project is locked by another process";
    case AUT_E_NOTOOL: return "no tool handles this verb";
    case AUT_E_EXISTS: return "an object of that type and name exists already";
    case AUT_E_UPDATE: return "end of update without a begin";
    default: {
      char buf[32];
      std::snprintf(buf, sizeof buf, "host error 0x%08X", static_cast<unsigned>(code));
      return buf;
    }
  }
}

}  // namespace tk::objbase
