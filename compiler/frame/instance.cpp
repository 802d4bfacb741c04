#include "compiler/frame/instance.h"

#include <new>

namespace tk::comp {

namespace {

IfxLinkFactory g_ifx_factory = nullptr;

int NotifyNothing(intptr_t, intptr_t) { return 0; }

void Fail(gc_open_result* result, int32_t reason) {
  result->session = nullptr;
  result->context = nullptr;
  result->handle = -1;
  result->reason = reason;
}

}  // namespace

void SetIfxLinkFactory(IfxLinkFactory factory) { g_ifx_factory = factory; }
IfxLinkFactory GetIfxLinkFactory() { return g_ifx_factory; }

// ---- criteria cache ------------------------------------------------------

void CriteriaCache::Store(char kind, int index, const uint8_t* first, const uint8_t* second) {
  if (index < 0 || index >= kSlots || !first || !second) return;
  auto& slots = kind == 'T' ? transitions_ : interlocks_;
  if (kind != 'T' && kind != 'L') return;
  std::vector<uint8_t>& slot = slots[static_cast<size_t>(index)];
  slot.clear();
  slot.insert(slot.end(), first + 1, first + 1 + first[0]);
  slot.insert(slot.end(), second + 1, second + 1 + second[0]);
}

const uint8_t* CriteriaCache::Get(char kind, int index, int32_t* count) const {
  if ((kind != 'T' && kind != 'L') || index < 0 || index >= kSlots) {
    if (count) *count = 0;
    return nullptr;
  }
  const std::vector<uint8_t>& slot = (kind == 'T' ? transitions_ : interlocks_)[static_cast<size_t>(index)];
  if (count) *count = static_cast<int32_t>(slot.size());
  return slot.empty() ? nullptr : slot.data();
}

// ---- host link -------------------------------------------------------------

bool HostLink::Open(const gc_open_record& record) {
  uint32_t flags = record.mnemonic_set == 'I' ? 0x11u : 0x10u;
  if (blkcomp_CreateContext(&context, flags, 1, &NotifyNothing, nullptr, nullptr, 0) != BC_OK) {
    context = nullptr;
    return false;
  }
  if (blkcomp_OpenSession(&free_session, nullptr) != BC_OK) {
    free_session = nullptr;
    return false;
  }
  HBCSESSION session = nullptr;
  if (record.program && blkcomp_OpenSession(&session, record.program) == BC_OK) {
    program = record.program;
  } else if (blkcomp_OpenSession(&session, nullptr) != BC_OK) {
    return false;
  }
  program_session = session;
  if (blkcomp_SetSessionState(program_session, BC_SESSION_ACTIVE) != BC_OK) return false;
  if (!record.container) return false;
  container = record.container;
  if (!record.block || blkcomp_OpenBlock(record.block, program_session, 0) != BC_OK) return false;
  block = record.block;
  return true;
}

void HostLink::Release() {
  if (context) blkcomp_DeleteContext(context);
  if (block) blkcomp_CloseBlock(block);
  if (program_session) blkcomp_CloseSession(program_session);
  if (free_session) blkcomp_CloseSession(free_session);
  *this = HostLink{};
}

// ---- instance ----------------------------------------------------------------

Instance::Instance(const gc_open_record& record) {
  editor_window = record.editor_window;
  open_flags = {record.read_only, record.source_or_unsaved, record.unsaved_flag1,
                record.unsaved_flag2, record.link_flag};
  german_mnemonics = record.mnemonic_set != 'I';
  int32_t v = record.chart_source_version;
  options.version.v3 = v >= 30;
  options.version.v4 = v >= 40;
  options.version.v50 = v >= 50;
  options.version.v51 = v >= 60;
}

Instance::~Instance() {
  host.Release();
  steps.SetLink(nullptr);
  transitions.SetLink(nullptr);
  ifx.reset();
}

bool Instance::Open(const gc_open_record& record, gc_open_result* result) {
  steps.SetOther(&transitions);
  transitions.SetOther(&steps);
  if (!host.Open(record)) {
    Fail(result, GC_E_HOST);
    return false;
  }
  options.SetFbInterface(record.fb_interface);
  if (IfxLinkFactory factory = GetIfxLinkFactory()) {
    int32_t reason = 0;
    std::unique_ptr<IfxLink> link;
    try {
      link = factory(*this, record, &reason);
    } catch (const std::bad_alloc&) {
      reason = GC_E_MEMORY;
    }
    if (reason != 0) {
      Fail(result, reason);
      return false;
    }
    ifx = std::move(link);
  }
  steps.SetLink(ifx.get());
  transitions.SetLink(ifx.get());
  result->session = host.free_session;
  result->context = host.context;
  result->handle = 0;
  result->reason = 0;
  return true;
}

bool Instance::Refresh(const gc_open_record& record, gc_open_result* result) {
  host.Release();
  if (!host.Open(record) || result->reason != 0) {
    host.Release();
    result->session = nullptr;
    result->context = nullptr;
    result->reason = GC_E_HOST;
    return false;
  }
  result->session = host.free_session;
  result->context = host.context;
  return true;
}

// ---- table ---------------------------------------------------------------------

InstanceTable* InstanceTable::Get() {
  // Made on first use and never destroyed: instances hold sessions and
  // blocks of the block library, which must not be closed while the process
  // goes down. Whoever opens an instance closes it.
  static InstanceTable* const table = new InstanceTable();
  return table;
}

int InstanceTable::OpenCount() const {
  int count = 0;
  for (const auto& slot : slots_) count += slot ? 1 : 0;
  return count;
}

Instance* InstanceTable::Find(int32_t handle) const {
  if (handle < 1 || handle >= kSlots) return nullptr;
  return slots_[static_cast<size_t>(handle)].get();
}

int32_t InstanceTable::Open(const gc_open_record* record, gc_open_result* result) {
  if (!record || !result) return GC_E_NO_TABLE;
  int slot = 0;
  for (int i = 1; i < kSlots && slot == 0; ++i)
    if (!slots_[static_cast<size_t>(i)]) slot = i;
  if (slot == 0) return GC_E_NO_INSTANCE;
  std::unique_ptr<Instance> instance;
  try {
    instance = std::make_unique<Instance>(*record);
  } catch (const std::bad_alloc&) {
    return GC_E_MEMORY;
  }
  bool opened = false;
  try {
    opened = instance->Open(*record, result);
  } catch (const std::bad_alloc&) {
    Fail(result, GC_E_MEMORY);
  }
  if (!opened || result->handle == -1) return GC_E_NO_INSTANCE;
  slots_[static_cast<size_t>(slot)] = std::move(instance);
  result->handle = slot;
  return 0;
}

int32_t InstanceTable::Close(int32_t handle) {
  if (handle < 0 || handle >= kSlots) return GC_E_NO_TABLE;
  auto& slot = slots_[static_cast<size_t>(handle)];
  if (!slot) return GC_E_NO_INSTANCE;
  slot.reset();
  return 0;
}

int32_t InstanceTable::Refresh(const gc_open_record* record, gc_open_result* result) {
  if (!result || !record) return GC_E_NO_TABLE;
  if (Instance* instance = Find(result->handle)) {
    bool ok = false;
    try {
      ok = instance->Refresh(*record, result);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
    if (ok) return 0;
    Close(result->handle);
  }
  return Open(record, result);
}

}  // namespace tk::comp
