/*
 * Caches what the editor's symbol access object reports about interface variables, one record per
 * item id. Lookups by name or address get an id from the driver and pass it to Fill, which does
 * all the reading and stores the record; a name lookup tries the cache first. The refresh methods
 * run Fill again for known items. Each record has a spelling for display and a separate upper-case
 * key for searching, and the two are updated at different times.
 */
#include "compiler/interface/access.h"

#include <cstdio>

#include "compiler/interface/calls.h"

namespace tk::comp::ifx {

using com::Variant;

namespace {

// A value that can't be converted counts as 0, which the lookups take as "no such item" and
// ReleaseAll as no references.
int32_t AsLong(const Variant& v) {
  Variant out;
  if (v.vt == VT_I4) return v.lVal;
  if (FAILED(out.ChangeType(VT_I4, &v))) return 0;
  return out.lVal;
}

const char* SectionText(LONG code) {
  switch (code) {
    case IFX_KIND_INPUT: return "IN";
    case IFX_KIND_OUTPUT: return "OUT";
    case IFX_KIND_INOUT: return "IN_OUT";
    case IFX_KIND_STATIC: return "STAT";
    case IFX_KIND_TEMP: return "TEMP";
    default: return "???";
  }
}

// The variant only points at the target, so the target must outlive the call that fills it.
Variant OutLong(LONG* target) {
  Variant v;
  v.vt = VT_BYREF | VT_I4;
  v.plVal = target;
  return v;
}
Variant OutShort(SHORT* target) {
  Variant v;
  v.vt = VT_BYREF | VT_I2;
  v.piVal = target;
  return v;
}

}  // namespace

AccessTable::AccessTable(IIfxEditor* editor, bool* hasDriver) {
  // Without an editor or a symbol access object driver_ stays null, and the lookups then return
  // false.
  if (editor) editor->get_SymbolAccess(&driver_);
  if (hasDriver) *hasDriver = static_cast<bool>(driver_);
}

AccessTable::~AccessTable() { ReleaseAll(); }

std::string AccessTable::FormatFor(const std::string& section, int32_t type) {
  const bool temp = section == "TEMP";
  switch (type) {
    case 1: return temp ? "L%u.%u" : "DIX%u.%u";
    case 2: case 3: return temp ? "LB%u" : "DIB%u";
    case 4: case 5: case 9: case 12: return temp ? "LW%u" : "DIW%u";
    case 6: case 7: case 8: case 10: case 11: return temp ? "LD%u" : "DID%u";
    default: return "X%u";
  }
}

std::string AccessTable::AddressText(const AccessRecord& r) {
  if (r.bitOffset < 0 || r.format.empty()) return {};
  // Bit offset 83 is byte 10, bit 3: type 1 in STAT gives "DIX10.3". Negative offsets, which Fill
  // uses for "no address", returned an empty text above.
  const unsigned byte = static_cast<unsigned>(r.bitOffset) / 8;
  const unsigned bit = static_cast<unsigned>(r.bitOffset) % 8;
  // The formats come only from FormatFor.
  const std::string format = FormatFor(r.section, r.type);
  char text[64] = {};
  // The dot tells whether the format takes a bit number as well as the byte.
  if (format.find('.') != std::string::npos) {
    std::snprintf(text, sizeof text, format.c_str(), byte, bit);
  } else {
    std::snprintf(text, sizeof text, format.c_str(), byte);
  }
  return text;
}

void AccessTable::Fill(int32_t id) {
  auto it = records_.find(id);
  AccessRecord rec;
  if (it != records_.end()) {
    // A known record keeps its keyName even when the driver now reports another name; only
    // RenameRefresh changes the key.
    rec = it->second;
  } else {
    rec.keyName = UpperCase(Call(driver_.Get(), IFX_SYM_NAME, {Variant(id)}).ToUtf8());
    rec.itemId = id;
  }
  const Variant present = Call(driver_.Get(), IFX_SYM_EXISTS, {Variant(id)});
  rec.present = present.vt == VT_BOOL ? present.boolVal != VARIANT_FALSE : AsLong(present) != 0;
  rec.name = Call(driver_.Get(), IFX_SYM_NAME, {Variant(id)}).ToUtf8();
  rec.type = AsLong(Call(driver_.Get(), IFX_SYM_TYPE, {Variant(id)}));
  const Variant access = Call(driver_.Get(), IFX_SYM_ACCESS, {Variant(id)});
  // An empty answer becomes 6, any other type that isn't a long becomes 0.
  rec.access = access.vt == VT_I4 ? access.lVal : access.vt == VT_EMPTY ? 6 : 0;
  LONG parts[2] = {};
  SHORT shorts[3] = {};
  Call(driver_.Get(), IFX_SYM_OFFSET,
       {Variant(id), OutLong(&parts[0]), OutLong(&parts[1]), OutShort(&shorts[0]), OutShort(&shorts[1]),
        OutShort(&shorts[2])});
  // Either of these two shorts being nonzero means there is no usable offset. Otherwise the bit
  // offset is the sum of both parts.
  rec.bitOffset = (shorts[0] & 0xFFFF) != 0 || (shorts[2] & 0xFFFF) != 0 ? -1 : parts[0] + parts[1];
  LONG section = 0;
  LONG unused = 0;
  Call(driver_.Get(), IFX_SYM_SECTION, {Variant(id), OutLong(&section), OutLong(&unused)});
  rec.section = SectionText(section);
  rec.format = FormatFor(rec.section, rec.type);
  rec.comment = Call(driver_.Get(), IFX_SYM_COMMENT, {Variant(id)}).ToUtf8();
  records_[id] = std::move(rec);
}

bool AccessTable::FindByName(const std::string& name, AccessRecord* out) {
  // Saved first, because the next line clears the caller's record.
  const std::string given = out->name;
  *out = AccessRecord{};
  if (!driver_) return false;
  for (const auto& [id, rec] : records_) {
    // A variable the interface no longer holds is looked for again: its
    // name may belong to another item by now.
    if (rec.keyName == name && rec.present) {
      *out = rec;
      return true;
    }
  }
  const int32_t id = AsLong(Call(driver_.Get(), IFX_SYM_FIND, {Variant(name)}));
  if (id == 0) return false;
  Fill(id);
  // Has to follow Fill, which overwrites the name with the driver's spelling. A later Fill of this
  // item replaces it again.
  if (!given.empty()) records_[id].name = given;
  *out = records_[id];
  return true;
}

bool AccessTable::FindByAddress(char area, int32_t bitOffset, AccessRecord* out) {
  *out = AccessRecord{};
  if (!driver_) return false;
  const int code = area == 'L' ? static_cast<int>(0xC0000000u) : static_cast<int>(0x80000000u);
  const int32_t id = AsLong(Call(driver_.Get(), IFX_SYM_AT_ADDRESS,
                                 {Variant(bitOffset), Variant(0), Variant(0), Variant(0), Variant(0), Variant(code)}));
  if (id == 0) return false;
  Fill(id);
  *out = records_[id];
  // Changes only the caller's copy; the cached record keeps its type, and the result is still
  // true.
  if (!out->present) out->type = 0;
  return true;
}

void AccessTable::RefreshItem(int32_t itemId) {
  if (driver_ && itemId != 0) Fill(itemId);
}

void AccessTable::RefreshAll() {
  if (!driver_) return;
  // Ids are collected first so that the loop doesn't walk the map while Fill writes to it.
  std::vector<int32_t> ids;
  ids.reserve(records_.size());
  for (const auto& [id, rec] : records_) ids.push_back(id);
  for (int32_t id : ids) Fill(id);
}

void AccessTable::RenameRefresh(int32_t itemId) {
  auto it = records_.find(itemId);
  // Uses the cached name without asking the driver, so RefreshItem must run first. After a rename
  // from "Old" to "New" it sets name to "New", and this then moves the key from "OLD" to "NEW".
  if (it != records_.end()) it->second.keyName = UpperCase(it->second.name);
}

void AccessTable::RefreshByName(const std::string& name) {
  if (!driver_) return;
  for (auto& [id, rec] : records_) {
    if (EqualNoCase(rec.keyName, name)) {
      // The id is asked for again because the name may now belong to another item. Fill can then
      // insert a record and invalidate the loop's iterators, hence the return right after it.
      const int32_t fresh = AsLong(Call(driver_.Get(), IFX_SYM_FIND, {Variant(name)}));
      if (fresh != 0) Fill(fresh);
      return;
    }
  }
}

void AccessTable::ReleaseAll() {
  if (driver_) {
    for (const auto& [id, rec] : records_) {
      // The count is read once per item, then that many references are given back. This needs the
      // cached ids, so the records are cleared last; later lookups can fill the table again.
      const int32_t refs = AsLong(Call(driver_.Get(), IFX_SYM_REFS, {Variant(id)}));
      for (int32_t i = 0; i < refs; ++i) Call(driver_.Get(), IFX_SYM_RELEASE, {Variant(id)});
    }
  }
  records_.clear();
}

}  // namespace tk::comp::ifx
