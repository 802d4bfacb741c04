// The block's text library in the host's text service: one entry per step,
// under the step number, that the alarm message texts refer to.
#include "compiler/lang/textlib.h"

#include <deque>
#include <set>
#include <vector>

#include "compiler/frame/message_numbers.h"
#include "compiler/frame/messages.h"
#include "compiler/frame/symbols.h"
#include "compiler/lang/alarm_services.h"
#include "host/objbase/aut.h"

namespace tk::comp::lang {

namespace {

constexpr int kProgramType = 1327361;
constexpr int kProgramType2 = 1327362;
constexpr int kTouchedLibraryType = 1458182;
constexpr int kTouchAttribute = 7001;
// The search for the program object stops after this many objects.
constexpr size_t kSearchLimit = 4096;

// A step's entry: with diagnostic structures the comment's part before its
// first "@" when there is one and it is not empty, else the step's name.
std::string EntryText(const SymbolTable::Entry& step, bool diagnostic) {
  if (diagnostic) {
    const size_t at = step.text.find('@');
    if (at != std::string::npos && at > 0) return step.text.substr(0, at);
  }
  return step.name;
}

// Brings an existing library into line with the step table: each used step is written or added,
// then entries whose number no step has are removed. The first failing call ends it with that
// negative code, and what was written by then stays written.
int32_t UpdateLibrary(TextService& service, HAUTOBJ library, HAUTOBJ environment, const AlarmContext& context,
                      bool diagnostic) {
  int32_t language = 0;
  int32_t r = service.Language(environment, &language);
  if (r < 0) return r;
  // The entries as they were before the writes below; both the test for a changed text and the
  // removal of leftovers work from this snapshot.
  std::vector<TextEntry> listed;
  r = service.Entries(library, listed);
  if (r < 0) return r;
  bool changed = false;
  std::set<int32_t> steps;
  for (int i = 1; i < SymbolTable::kEntries; ++i) {
    const SymbolTable::Entry& step = context.steps.At(i);
    if (step.number == -1) continue;
    steps.insert(step.number);
    const std::string text = EntryText(step, diagnostic);
    const TextEntry* old = nullptr;
    for (const TextEntry& e : listed) {
      if (e.number == step.number) old = &e;
    }
    if (!old || old->text != text) changed = true;
    // A text that is already equal is written again as well; `changed` only decides on the touch
    // at the end.
    r = service.Write(library, language, step.number, text);
    // Add's result replaces kNoSuchEntry, so a step that is new to the library does not count as a
    // failure.
    if (r == kNoSuchEntry) r = service.Add(library, step.number, text);
    if (r < 0) return r;
  }
  for (const TextEntry& e : listed) {
    if (steps.count(e.number) != 0) continue;
    changed = true;
    r = service.Remove(library, e.number);
    if (r < 0) return r;
  }
  // The attribute is read and set back to the same value, so only the act of setting it matters;
  // when the read fails the touch is left out and the update still succeeds.
  if (changed && AUTGetObjectType(library) == kTouchedLibraryType) {
    int value = 0;
    if (AUTGetLongAttribute(library, kTouchAttribute, &value) == AUT_OK)
      AUTSetLongAttribute(library, kTouchAttribute, value);
  }
  return 0;
}

}  // namespace

HAUTOBJ ProgramOf(HAUTOBJ block) {
  const auto is_program = [](HAUTOBJ o) {
    const int type = AUTGetObjectType(o);
    return type == kProgramType || type == kProgramType2;
  };
  if (!block) return nullptr;
  if (is_program(block)) return block;
  // Breadth first over the linked objects: the parent first, then the others.
  std::deque<HAUTOBJ> queue{block};
  // IDs of the objects met so far, the block's included. Links can lead back to where the search
  // came from, and without this set the same objects would be queued again.
  std::set<int> seen{AUTGetObjectID(block)};
  ObjectArray linked;
  if (!linked.get()) return nullptr;
  // The limit is tested between objects, so the set can grow past it by the links of one object.
  while (!queue.empty() && seen.size() < kSearchLimit) {
    HAUTOBJ object = queue.front();
    queue.pop_front();
    for (int kind : {AUT_LINK_PARENT, AUT_LINK_ANY}) {
      if (AUTGetLinkedObjects(object, kind, 0, linked.get()) != AUT_OK) continue;
      for (int i = 0, n = linked.Size(); i < n; ++i) {
        HAUTOBJ o = linked.At(i);
        if (!o || !seen.insert(AUTGetObjectID(o)).second) continue;
        if (is_program(o)) return o;
        queue.push_back(o);
      }
    }
  }
  return nullptr;
}

// Two flags in the pass carry state between calls: library_off makes later calls return an empty
// name, library_filled makes them return the name without another lookup. Without `create` the
// name is returned whether or not the library exists.
std::string TextLibrary(AlarmPass& pass, const AlarmContext& context, bool create,
                        const gc_chart_record& chart) {
  if (pass.library_off) return {};
  const std::string name = kLibraryPrefix + std::to_string(pass.fb_number);
  if (!create || pass.library_filled) return name;
  TextService* service = BoundTextService();
  HAUTOBJ program = ProgramOf(chart.block);
  HAUTOBJ library = nullptr;
  // Stays negative without a service or a program, so both cases end in the same warning as a
  // failed lookup.
  int32_t found = -1;
  if (service) {
    if (HAUTOBJ dummy = service->CreateText(chart.block, "Dummy")) service->DeleteText(dummy);
    if (program) found = service->Find(program, name, &library);
  }
  if (found < 0) {
    context.warnings.Add(0, 0, 0, msg::kTextLibraryMissing);
    pass.library_off = true;
    return {};
  }
  const bool diagnostic = chart.diagnostic_structures != 0;
  if (found == 0 && library) {
    HAUTOBJ environment = AUTGetEnvObject(program);
    // Leaving here, or after a failed update below, keeps library_filled unset, so the next call
    // with `create` tries again.
    if (!environment) {
      context.errors.Add(0, 0, 0, msg::kTextLibraryFailed);
      return {};
    }
    if (UpdateLibrary(*service, library, environment, context, diagnostic) < 0) return {};
  } else {
    library = service->CreateText(chart.block, name);
    if (!library) {
      context.errors.Add(0, 0, 0, msg::kTextLibraryFailed);
    } else {
      for (int i = 1; i < SymbolTable::kEntries; ++i) {
        const SymbolTable::Entry& step = context.steps.At(i);
        if (step.number == -1) continue;
        service->Add(library, step.number, EntryText(step, diagnostic));
      }
    }
  }
  pass.library_filled = true;
  return name;
}

}  // namespace tk::comp::lang
