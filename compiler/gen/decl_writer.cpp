/*
 * Builds the interface declaration of the block being compiled and stores it as block attributes.
 * DeclWriter takes a declaration list from the host, or replaces it with one read from source
 * text, and publishes the handle in the context. Items are then appended through a running index
 * that the value setters also rely on, so call order decides which item receives a value. Store
 * turns the list into the binary attribute, while DeclTextWriter renders the published list as
 * text and therefore has to run while the list is alive.
 */
#include "compiler/gen/decl_writer.h"

#include <cstring>
#include <memory>
#include <vector>

#include "compiler/registry/z9reg.h"
#include "host/objbase/aut.h"

namespace tk::comp::gen {

namespace {

constexpr int32_t kBadArgument = 120;
constexpr int32_t kOutOfMemory = 6;
constexpr uint32_t kInterfaceCapacity = 0x203FF;
constexpr int kBinaryFormat = 72;
constexpr uint8_t kStubInterface[8] = {6, 0, 0, 0, 0, 0, 0, 0};
constexpr uint32_t kTextStep = 32768;
constexpr int kTextAttempts = 20;

// Builds a zeroed host item, so fields not set here start at zero. An empty view skips the copy
// because its data pointer may be null; array elements are made this way and carry no name.
BCDECLITEM ItemRecord(int section, int type, std::string_view name) {
  BCDECLITEM item;
  std::memset(&item, 0, sizeof item);
  item.section = static_cast<uint8_t>(section);
  item.type = static_cast<uint8_t>(type);
  const size_t n = name.size() < sizeof item.name ? name.size() : sizeof item.name;
  if (n) std::memcpy(item.name, name.data(), n);
  item.name[sizeof item.name - 1] = '\0';  // at most 79 characters
  return item;
}

}  // namespace

// A context that already has errors leaves the writer disabled, so no list is requested. If the
// host flags the first list as a stub, that list is freed and requested once more; a second stub,
// or a failing call, ends in error 1030 with list_ null.
DeclWriter::DeclWriter(GenContext& ctx, bool enabled) : ctx_(ctx), enabled_(enabled && !ctx.HasErrors()) {
  if (!enabled_) return;
  uint8_t stub = 0;
  BCRESULT rc = blkcomp_DeclFromBlock(&list_, ctx.host.block, &stub);
  if (rc == BC_OK && stub) {
    FreeList();
    stub = 0;
    rc = blkcomp_DeclFromBlock(&list_, ctx.host.block, &stub);
  }
  if (rc != BC_OK || stub) {
    if (rc == BC_OK) FreeList();
    list_ = nullptr;
    Fail(1030);
    return;
  }
  ctx.host.declarations = list_;
}

DeclWriter::~DeclWriter() {
  FreeList();
  if (ctx_.host.declarations == list_) ctx_.host.declarations = nullptr;
}

// The host frees the list piece by piece, so the loop runs until the call stops returning BC_OK.
// BC_E_NOTHING_TO_FREE is the expected end, and other codes are reported as 1031. The context's
// handle is cleared too when it refers to this list, so nobody keeps using a freed one.
void DeclWriter::FreeList() {
  if (!list_) return;
  BCRESULT rc = BC_OK;
  while ((rc = blkcomp_DeclFreeNext(list_)) == BC_OK) {
  }
  if (rc != BC_E_NOTHING_TO_FREE) ctx_.Error(0, 0, 1031, 49);
  if (ctx_.host.declarations == list_) ctx_.host.declarations = nullptr;
  list_ = nullptr;
}

void DeclWriter::Fail(int32_t number, int32_t location) {
  // Bad argument, out of memory and errors with a location are reported under their own number.
  // The others travel as the detail of message 49, e.g. Fail(1039) becomes Error(0, 0, 1039, 49).
  if (number == kBadArgument || number == kOutOfMemory || location != 0)
    ctx_.Error(location, 0, 0, number);
  else
    ctx_.Error(0, 0, number, 49);
  enabled_ = false;
}

void DeclWriter::ReadUserInterface(std::string_view text) {
  if (!enabled_) return;
  FreeList();
  if (!enabled_) return;
  const std::string source(text);
  uint32_t position = 0;
  HBCDECL list = nullptr;
  const BCRESULT rc = blkcomp_DeclFromSource(ctx_.host.context, source.c_str(), &list, &position, ctx_.host.block);
  // A failed read can still leave a partial list. It is freed here because list_ does not own it
  // yet.
  if (rc != BC_OK) {
    if (list) {
      while (blkcomp_DeclFreeNext(list) == BC_OK) {
      }
    }
    Fail(1033);
    return;
  }
  list_ = list;
  ctx_.host.declarations = list_;
  // Host items count from 1, and the scan stops at the first TEMP item or at the end of the list.
  // With three user items and TEMP at 4, index_ becomes 3, so the next Insert lands at 4 and
  // pushes in ahead of TEMP.
  uint32_t index = 1;
  for (;; ++index) {
    BCDECLITEM item;
    if (blkcomp_DeclGetItem(list_, index, &item, 1) != BC_OK || item.section == BC_SECTION_TEMP) break;
    if (item.type == BC_TYPE_UDT) user_type_ = true;
    if (first_output_bit_ < 0 && (item.section == BC_SECTION_OUT || item.section == BC_SECTION_STAT))
      first_output_bit_ = static_cast<int32_t>(item.bitAddress);
  }
  index_ = static_cast<uint16_t>(index - 1);
  BCDECLINFO info;
  if (blkcomp_DeclGetInfo(list_, &info) != BC_OK) {
    Fail(1032);
    FreeList();
    return;
  }
  list_word5_ = info.statCount;
  user_static_length_ =
      info.dataLength > info.paramLength ? static_cast<int32_t>(info.dataLength - info.paramLength) : 0;
  // With no OUT or STAT item, the first output position is taken as the end of the parameters: 6
  // parameter bytes give bit 48.
  if (first_output_bit_ < 0) first_output_bit_ = 8 * info.paramLength;
}

int32_t DeclWriter::ParamLength() {
  if (!enabled_) return 0;
  BCDECLINFO info;
  if (blkcomp_DeclGetInfo(list_, &info) != BC_OK) {
    Fail(1035);
    return 0;
  }
  return info.paramLength;
}

void DeclWriter::Insert(int section, int type, std::string_view name, bool last) {
  if (!enabled_) return;
  const bool section_ok = section == 1 || section == 2 || section == 4;
  const bool type_ok = type == 1 || type == 2 || type == 4 || type == 5 || type == 6 || type == 11 || type == 17;
  if (!section_ok || !type_ok) return Fail(kBadArgument);
  // The index moves before the host call, so after a successful insert index_ names the new item,
  // which is what SetValue addresses.
  ++index_;
  const BCDECLITEM item = ItemRecord(section, type, name);
  if (blkcomp_DeclInsert(list_, index_, &item, last ? BC_INSERT_LAST : BC_INSERT_MORE) != BC_OK) Fail(1039);
}

void DeclWriter::InsertArray(int element_type, std::string_view name, int32_t count) {
  if (!enabled_) return;
  const bool type_ok = element_type == 1 || element_type == 2 || element_type == 4 || element_type == 6 ||
                       element_type == 17;
  // 32768 elements is the limit because bounds start at 0 and the upper bound is an int16_t: 32768
  // gives 32767.
  if (!type_ok || count <= 0 || count > 32768) return Fail(kBadArgument);
  ++index_;
  // An array takes two items, the array itself and then its element type. The array's position is
  // kept because index_ moves on to the element, while bounds and initial values belong to the
  // array.
  array_index_ = index_;
  const BCDECLITEM array = ItemRecord(BC_SECTION_STAT, BC_TYPE_ARRAY, name);
  if (blkcomp_DeclInsert(list_, index_, &array, BC_INSERT_MORE) != BC_OK) return Fail(1040);
  void* memory = nullptr;
  if (blkcomp_Alloc(sizeof(BCBOUNDS), &memory) != BC_OK || !memory) return Fail(kOutOfMemory);
  auto* bounds = static_cast<BCBOUNDS*>(memory);
  bounds->lower = 0;
  bounds->upper = static_cast<int16_t>(count - 1);
  bounds->next = nullptr;
  if (blkcomp_DeclSetArrayBounds(list_, array_index_, bounds) != BC_OK) return Fail(1041);
  ++index_;
  const BCDECLITEM element = ItemRecord(BC_SECTION_STAT, element_type, {});
  if (blkcomp_DeclInsert(list_, index_, &element, BC_INSERT_MORE) != BC_OK) Fail(1042);
}

void DeclWriter::SetValue(int type, uint32_t value) {
  if (!enabled_) return;
  // The value is cut to the width of the type, so 0x1FF for type 2 becomes 0xFF. Types that Insert
  // accepts but this switch lacks, such as 17, fail as a bad argument.
  uint32_t v = 0;
  switch (type) {
    case 1:
    case 2: v = value & 0xFF; break;
    case 4:
    case 5: v = value & 0xFFFF; break;
    case 6:
    case 11: v = value; break;
    default: return Fail(kBadArgument);
  }
  if (blkcomp_DeclSetInitValue(list_, index_, static_cast<intptr_t>(v)) != BC_OK) Fail(1043);
}

void DeclWriter::SetArrayValues(int element_type, const std::vector<uint32_t>& values) {
  if (!enabled_) return;
  if (element_type != 2 && element_type != 4 && element_type != 6) return Fail(kBadArgument);
  // Builds a linked list in the order of the values, one record per value with a repeat of 1, and
  // passes its head to the host as an integer. An empty vector passes a null head.
  BCINITREC* first = nullptr;
  BCINITREC* last = nullptr;
  for (uint32_t value : values) {
    void* memory = nullptr;
    if (blkcomp_Alloc(sizeof(BCINITREC), &memory) != BC_OK || !memory) {
      for (BCINITREC* r = first; r;) {
        // The successor is read before the record is freed.
        BCINITREC* next = r->next;
        blkcomp_FreeArray(r);
        r = next;
      }
      return Fail(kOutOfMemory);
    }
    auto* record = static_cast<BCINITREC*>(memory);
    record->type = static_cast<uint8_t>(element_type);
    record->kind = BC_INIT_VALUE;
    record->repeat = 1;
    record->value = element_type == 2 ? (value & 0xFF) : element_type == 4 ? (value & 0xFFFF) : value;
    record->next = nullptr;
    (last ? last->next : first) = record;
    last = record;
  }
  if (blkcomp_DeclSetInitValue(list_, array_index_, reinterpret_cast<intptr_t>(first)) != BC_OK) Fail(1044);
}

// Without a user-defined type the stub is always allowed. Otherwise the settings key must open and
// hold the value; only its existence counts, its data is not read.
bool DeclWriter::UserTypeAllowsStub() const {
  if (!user_type_) return true;
  HKEY key = nullptr;
  if (Z9RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Korvath\\Ovrin\\2.0\\Applications\\Z9-TAKRO\\settings", 0,
                     0x20019, &key) != ERROR_SUCCESS)
    return false;
  DWORD type = 0;
  DWORD size = 0;
  const bool exists = Z9RegQueryValueEx(key, "UDTLock", nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
  Z9RegCloseKey(key);
  return exists;
}

void DeclWriter::Store(bool full) {
  if (!enabled_ || !ctx_.host.block || !list_) return;
  std::vector<uint8_t> buffer(kInterfaceCapacity);
  uint32_t size = kInterfaceCapacity;
  // The conversion runs even when the stub will replace its result, so a list that cannot be
  // converted fails in both forms.
  if (blkcomp_DeclToBinary(list_, buffer.data(), &size, kBinaryFormat) != BC_OK) return Fail(110, 100);
  if (!full && UserTypeAllowsStub()) {
    std::memcpy(buffer.data(), kStubInterface, sizeof kStubInterface);
    size = sizeof kStubInterface;
  }
  if (blkcomp_WriteAttr(ctx_.host.block, BC_ATTR_INTERFACE, size, buffer.data(), 1) != BC_OK) return Fail(1036);
  BCDECLINFO info;
  // The length comes from the list, not from the stored bytes, so it is the real data length even
  // with the stub. The driver writes it to the block when finishing.
  if (blkcomp_DeclGetInfo(list_, &info) != BC_OK) return Fail(1037);
  // The short attribute goes to the project with the stored block.
  ctx_.data_length = static_cast<int32_t>(info.dataLength);
}

// ---- declaration text ---------------------------------------------------------------------

void DeclTextWriter::Fail(int32_t number, int32_t location) {
  if (location != 0)
    ctx_.Error(location, 0, 0, number);
  else
    ctx_.Error(0, 0, number, 49);
  enabled_ = false;
}

void DeclTextWriter::Write() {
  if (!enabled_ || ctx_.HasErrors()) return;
  const HostHandles& h = ctx_.host;
  if (!h.context || !h.block || !h.session || !h.declarations) return Fail(1070);
  // The needed size is not known beforehand, so the buffer grows by 32768 bytes per attempt, up to
  // 655360 at the twentieth. Only BC_E_TOO_SMALL leads to another attempt; running out of attempts
  // gives error 109.
  for (int k = 1; k <= kTextAttempts; ++k) {
    std::vector<char> text(static_cast<size_t>(k) * kTextStep, '\0');
    // One byte is held back for the terminator, which is stored with the text as size + 1 bytes.
    uint32_t size = static_cast<uint32_t>(text.size()) - 1;
    const BCRESULT rc = blkcomp_DeclToBuffer(h.context, h.block, h.session, h.declarations, text.data(), &size);
    if (rc == BC_E_TOO_SMALL) continue;
    if (rc != BC_OK || size >= text.size()) return Fail(1070);
    text[size] = '\0';
    if (blkcomp_WriteAttr(h.block, BC_ATTR_INTERFACE_TEXT, size + 1, text.data(), 1) != BC_OK) Fail(1070);
    return;
  }
  Fail(109, 100);
}

}  // namespace tk::comp::gen
