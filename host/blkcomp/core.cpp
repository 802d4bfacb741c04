// Sessions, contexts, start-up and shut-down, memory handed to callers and
// the symbol cache.
#include <cstdlib>
#include <cstring>

#include "host/blkcomp/core.h"
#include "host/symtable/symtable.h"

#if defined(__has_include)
#if __has_include("host/blkcomp/stl/symbol_resolver.h")
#include "host/blkcomp/stl/symbol_resolver.h"
#define TK_BLKCOMP_HAS_RESOLVER 1
#endif
#endif

namespace tk::blkcomp {

State& S() {
  // The object is created on first use and not destroyed at exit, so calls made while other
  // statics are torn down still find a valid state.
  static State& state = *new State;
  return state;
}

Decl* FindDecl(HBCDECL list) {
  Decl* d = S().decls.Get(list);
  // Layout clears layoutPending, so the cost falls on the first lookup after the flag was set and
  // later lookups return at once.
  if (d && d->layoutPending) d->Layout();
  return d;
}

HBCDECL AddDecl(std::unique_ptr<Decl> decl) {
  return reinterpret_cast<HBCDECL>(S().decls.Add(std::move(decl)));
}

bool IsAllocated(const void* memory) {
  return S().allocations.count(const_cast<void*>(memory)) != 0;
}

// Looks the pointer up before freeing it, so one that blkcomp_Alloc did not record is left alone.
// Taking the lock is up to the caller, as in blkcomp_FreeArray.
void TakeOver(void* memory) {
  auto it = S().allocations.find(memory);
  if (it == S().allocations.end()) return;
  S().allocations.erase(it);
  std::free(memory);
}

std::string NormaliseAddress(std::string_view absolute) { return tk::symtable::NormaliseAddress(absolute); }

// The maps are emptied first, so a program without a symbol table leaves the session with no
// symbols rather than with old ones. When two names differ in case alone, the later one replaces
// the earlier address, because the key is in upper case; toSymbol keeps the name as spelled.
void LoadSymbolCache(Session& session) {
  session.toAbsolute.clear();
  session.toSymbol.clear();
  session.comments.clear();
  HAUTOBJ table = SymtabOfProgram(session.program, 0);
  if (!table) return;
  for (const tk::symtable::Symbol& s : tk::symtable::List(table)) {
    session.toAbsolute[Upper(s.name)] = s.address;
    session.toSymbol[NormaliseAddress(s.address)] = s.name;
    session.comments[Upper(s.name)] = s.comment;
  }
}

namespace {

// One record per thread, so an error on one thread does not overwrite the details another is about
// to read, and no lock is needed.
thread_local std::optional<BCERRORINFO> g_errorInfo;

}  // namespace

BCRESULT SetErrorInfo(BCRESULT result, int32_t detail, uint32_t position, std::string_view text) {
  BCERRORINFO e{};
  e.result = result;
  e.detail = detail;
  e.position = position;
  // One byte stays free: e was zeroed, so text cut to fit still ends in a zero byte.
  size_t n = std::min(text.size(), sizeof e.text - 1);
  std::memcpy(e.text, text.data(), n);
  g_errorInfo = e;
  return result;
}

namespace {

Session* ActiveSession();

#ifdef TK_BLKCOMP_HAS_RESOLVER
// Symbolic operands resolve through the symbols of the active session.
class SessionResolver : public SymbolResolver {
 public:
  bool SymbolToAbsolute(std::string_view symbol, std::string& absolute) override {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    Session* s = ActiveSession();
    if (!s) return false;
    auto it = s->toAbsolute.find(Upper(symbol));
    if (it == s->toAbsolute.end()) return false;
    absolute = it->second;
    return true;
  }
  bool AbsoluteToSymbol(std::string_view absolute, std::string& symbol) override {
    std::lock_guard<std::recursive_mutex> g(S().lock);
    Session* s = ActiveSession();
    if (!s) return false;
    auto it = s->toSymbol.find(NormaliseAddress(absolute));
    if (it == s->toSymbol.end()) return false;
    symbol = it->second;
    return true;
  }
};
SessionResolver& Resolver() {
  static SessionResolver& r = *new SessionResolver;
  return r;
}
#endif

// Zero means no session; it cannot clash with a real one because HandleTable numbers from 1.
uintptr_t g_active = 0;  // the session whose symbols resolve operands

Session* ActiveSession() { return g_active ? S().sessions.Get(reinterpret_cast<void*>(g_active)) : nullptr; }

void SetActive(uintptr_t id) {
  g_active = id;
#ifdef TK_BLKCOMP_HAS_RESOLVER
  SetSymbolResolver(id ? &Resolver() : nullptr);
#endif
}

// Session 0 matches every open block. Erasing a block drops its working copy, changed sections and
// attributes included; nothing is written to the store here. erase returns the next entry, so the
// loop must not step on after it.
void CloseBlocksOf(uintptr_t session) {
  auto& blocks = S().blocks;
  for (auto it = blocks.begin(); it != blocks.end();) {
    if (session == 0 || it->second.session == session) it = blocks.erase(it);
    else ++it;
  }
}

}  // namespace

}  // namespace tk::blkcomp

using namespace tk::blkcomp;

extern "C" {

// The start calls have nothing to set up, since S() builds the state on first use.
BCRESULT blkcomp_StartSessions(void) { return BC_OK; }
BCRESULT blkcomp_StartBlocks(void) { return BC_OK; }
BCRESULT blkcomp_StartDeclarations(void) { return BC_OK; }
BCRESULT blkcomp_StartCode(void) { return BC_OK; }
BCRESULT blkcomp_StartNetworks(void) { return BC_OK; }
BCRESULT blkcomp_StartCompiler(void) { return BC_OK; }
BCRESULT blkcomp_StopCompiler(void) { return BC_OK; }
BCRESULT blkcomp_StopNetworks(void) { return BC_OK; }
BCRESULT blkcomp_StopCode(void) { return BC_OK; }

BCRESULT blkcomp_StopDeclarations(void) {
  std::lock_guard<std::recursive_mutex> g(S().lock);
  S().decls.Clear();
  return BC_OK;
}

BCRESULT blkcomp_StopBlocks(void) {
  std::lock_guard<std::recursive_mutex> g(S().lock);
  CloseBlocksOf(0);
  return BC_OK;
}

BCRESULT blkcomp_StopSessions(void) {
  std::lock_guard<std::recursive_mutex> g(S().lock);
  // Blocks go first because they name their session by id, and the resolver is withdrawn before
  // the sessions it reads. Clear does not reset the id counter, so a handle from before the stop
  // does not match a session opened later.
  CloseBlocksOf(0);
  SetActive(0);
  S().sessions.Clear();
  S().contexts.Clear();
  return BC_OK;
}

BCRESULT blkcomp_OpenSession(HBCSESSION* session, HAUTOBJ program) {
  if (!session) return BC_E_ARG;
  *session = nullptr;
  if (program && AUTGetObjectType(program) == 0) return BC_E_HANDLE;
  std::lock_guard<std::recursive_mutex> g(S().lock);
  auto s = std::make_unique<Session>();
  s->program = program;
  LoadSymbolCache(*s);
  uintptr_t id = S().sessions.Add(std::move(s));
  *session = reinterpret_cast<HBCSESSION>(id);
  SetActive(id);
  return BC_OK;
}

BCRESULT blkcomp_CloseSession(HBCSESSION session) {
  std::lock_guard<std::recursive_mutex> g(S().lock);
  if (!S().sessions.Get(session)) return BC_E_HANDLE;
  CloseBlocksOf(reinterpret_cast<uintptr_t>(session));
  // Closing the active session leaves none active; another open session does not take over by
  // itself.
  if (g_active == reinterpret_cast<uintptr_t>(session)) SetActive(0);
  S().sessions.Remove(session);
  return BC_OK;
}

BCRESULT blkcomp_SetSessionState(HBCSESSION session, int state) {
  std::lock_guard<std::recursive_mutex> g(S().lock);
  Session* s = S().sessions.Get(session);
  if (!s) return BC_E_HANDLE;
  s->state = state;
  uintptr_t id = reinterpret_cast<uintptr_t>(session);
  if (state == BC_SESSION_ACTIVE) SetActive(id);
  else if (g_active == id) SetActive(0);
  return BC_OK;
}

BCRESULT blkcomp_SaveSession(HBCSESSION session, int flags, int* changed) {
  std::lock_guard<std::recursive_mutex> g(S().lock);
  Session* s = S().sessions.Get(session);
  if (!s) return BC_E_HANDLE;
  // The old addresses are kept for the comparison below, as LoadSymbolCache empties the maps. Only
  // symbol and address pairs count as a change: an edited comment, or a name respelled in another
  // case, leaves changed at 0.
  auto before = s->toAbsolute;
  LoadSymbolCache(*s);
  if (changed) *changed = before != s->toAbsolute ? 1 : 0;
  return BC_OK;
}

namespace {

// Mode 0 asks for no reload (a recompile loads for every network without the
// host's reload flag): the session keeps the symbols it read when it was
// opened or last reloaded. Any other mode reads them again.
BCRESULT LoadSymbolsInMode(HBCSESSION session, int mode) {
  if (mode != 0) return blkcomp_SaveSession(session, mode, nullptr);
  std::lock_guard<std::recursive_mutex> g(S().lock);
  return S().sessions.Get(session) ? BC_OK : BC_E_HANDLE;
}

}  // namespace

BCRESULT blkcomp_LoadSymbols(HBCSESSION session, HAUTOBJ, int mode) {
  return LoadSymbolsInMode(session, mode);
}

BCRESULT symtab_vars_load_symbols(HBCSESSION session, HBCDECL, HAUTOBJ, int mode) {
  return LoadSymbolsInMode(session, mode);
}

BCRESULT blkcomp_CreateContext(HBCCONTEXT* context, uint32_t flags, intptr_t value, BCCALLBACK callback,
                               void* user, HAUTTRACE trace, intptr_t reserved) {
  if (!context) return BC_E_ARG;
  std::lock_guard<std::recursive_mutex> g(S().lock);
  auto c = std::make_unique<Context>();
  c->flags = flags;
  c->value = value;
  c->callback = callback;
  c->user = user;
  c->trace = trace;
  *context = reinterpret_cast<HBCCONTEXT>(S().contexts.Add(std::move(c)));
  return BC_OK;
}

BCRESULT blkcomp_DeleteContext(HBCCONTEXT context) {
  std::lock_guard<std::recursive_mutex> g(S().lock);
  return S().contexts.Remove(context) ? BC_OK : BC_E_HANDLE;
}

int blkcomp_ContextMnemonics(void* context) {
  std::lock_guard<std::recursive_mutex> g(S().lock);
  Context* c = S().contexts.Get(context);
  return c && (c->flags & BC_CONTEXT_INTERNATIONAL) ? 1 : 0;
}

BCRESULT blkcomp_Alloc(uint32_t size, void** memory) {
  if (!memory) return BC_E_ARG;
  *memory = std::calloc(size ? size : 1, 1);
  if (!*memory) return BC_E_NOMEM;
  std::lock_guard<std::recursive_mutex> g(S().lock);
  // The requested size is recorded, so a request for 0 bytes is noted as 0 though one byte was
  // allocated to get a distinct, non-null pointer.
  S().allocations[*memory] = size;
  return BC_OK;
}

BCRESULT blkcomp_FreeArray(void* memory) {
  if (!memory) return BC_E_NOTHING_TO_FREE;
  std::lock_guard<std::recursive_mutex> g(S().lock);
  // A second release of the same pointer ends here, as the first one removed its entry, unless
  // blkcomp_Alloc has since handed out the address again.
  if (!IsAllocated(memory)) return BC_E_HANDLE;
  TakeOver(memory);
  return BC_OK;
}

BCRESULT blkcomp_GetErrorInfo(const BCERRORINFO** info) {
  // The caller gets the thread's own record, not a copy: the next SetErrorInfo on this thread
  // overwrites it, and blkcomp_FreeErrorInfo ends its life.
  if (!info) return BC_E_ARG;
  *info = g_errorInfo ? &*g_errorInfo : nullptr;
  return g_errorInfo ? BC_OK : BC_E_NOT_FOUND;
}

BCRESULT blkcomp_FreeErrorInfo(void) {
  g_errorInfo.reset();
  return BC_OK;
}

}  // extern "C"
