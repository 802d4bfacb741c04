// Instance data blocks: "DATA_BLOCK DB n FB m BEGIN END_DATA_BLOCK".
//
// The data block object gets: the block number (AUT_ATTR_BLOCK_NUMBER and
// AUT_ATTR_NUMBER_TEXT "%05d"), attribute 0x1200010 = 3 bytes {kind 10 for
// an FB instance or 11 for an SFB instance, the FB number big-endian}, the
// data length (AUT_ATTR_DATA_LENGTH) and the initial data image
// (AUT_ATTR_DATA, values most significant byte first) laid out by the
// function block's interface.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "host/blkcomp/core.h"

namespace tk::blkcomp {

namespace {

// Creates or refreshes an instance data block from a one-statement source text. ParseSource runs a
// Scanner over the text and fills a Source with the two block numbers. CompileSource then finds
// the function block in the container, takes its interface as a Decl, and DataImage lays out the
// initial values through WriteItem and the Put functions. Only with the finished image does it
// begin a transaction on the container, create the data block if needed and write its attributes;
// a failing step aborts the whole.
struct Source {
  uint32_t db = 0;
  uint32_t fb = 0;
  bool sfb = false;
};

// The position passes a token only once it has been read. After a failed read it rests behind the
// white space, at the character that did not fit.
class Scanner {
 public:
  explicit Scanner(std::string_view t) : t_(t) {}
  size_t Pos() const { return p_; }
  void Space() {
    while (p_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[p_]))) ++p_;
  }
  // Digits end a word, so "DB5" and "DB 5" read alike. Upper makes the keywords independent of
  // case.
  bool Word(std::string* w) {
    Space();
    size_t q = p_;
    while (q < t_.size() && (std::isalpha(static_cast<unsigned char>(t_[q])) || t_[q] == '_')) ++q;
    if (q == p_) return false;
    *w = Upper(t_.substr(p_, q - p_));
    p_ = q;
    return true;
  }
  // Stopping after 6 digits keeps v from overflowing; a seventh digit, like a letter directly
  // behind the number, makes the read fail.
  bool Number(uint32_t* n) {
    Space();
    size_t q = p_;
    uint32_t v = 0;
    while (q < t_.size() && std::isdigit(static_cast<unsigned char>(t_[q])) && q - p_ < 6) v = v * 10 + (t_[q++] - '0');
    if (q == p_ || v > 65535 || (q < t_.size() && std::isalnum(static_cast<unsigned char>(t_[q])))) return false;
    *n = v;
    p_ = q;
    return true;
  }
  bool AtEnd() {
    Space();
    return p_ == t_.size();
  }

 private:
  std::string_view t_;
  size_t p_ = 0;
};

// A wrong keyword has already been consumed when it is compared, so the error position lies behind
// it: "DATA_BLOCK DBX" reports byte 14.
bool ParseSource(std::string_view text, Source* s, size_t* error) {
  Scanner sc(text);
  std::string w;
  auto fail = [&] {
    *error = sc.Pos();
    return false;
  };
  if (!sc.Word(&w) || w != "DATA_BLOCK") return fail();
  if (!sc.Word(&w) || w != "DB" || !sc.Number(&s->db) || s->db == 0) return fail();
  if (!sc.Word(&w) || (w != "FB" && w != "SFB") || !sc.Number(&s->fb)) return fail();
  s->sfb = w == "SFB";
  if (!sc.Word(&w) || w != "BEGIN") return fail();
  if (!sc.Word(&w) || w != "END_DATA_BLOCK" || !sc.AtEnd()) return fail();
  return true;
}

// Blocks are matched by their five-digit number text, so 7 is searched as "00007". Null means no
// match or no filter.
HAUTOBJ FindBlock(HAUTOBJ container, int type, uint32_t number) {
  char text[16];
  std::snprintf(text, sizeof text, "%05u", number);
  HAUTFILTER f = AUTCreateFilter();
  if (!f) return nullptr;
  AUTAddFilterTextItem(f, 0, AUT_ATTR_NUMBER_TEXT, 0, text, 0, 1);
  HAUTOBJ found = AUTFindObject(type, container, f);
  AUTDestroyFilter(f);
  return found;
}

// Single bits count from the least significant bit of their byte. Whole bytes go in most
// significant first: 0x1234 with 16 bits at bit 16 puts 0x12 in byte 2 and 0x34 in byte 3. A value
// that would pass the end of the image is left out.
void PutBits(std::vector<uint8_t>& image, uint32_t bit, uint32_t bits, uint32_t value) {
  if (bits == 1) {
    if (bit / 8 < image.size() && (value & 1)) image[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
    return;
  }
  uint32_t bytes = bits / 8;
  uint32_t at = bit / 8;
  if (bytes > 4 || at + bytes > image.size()) return;
  for (uint32_t k = 0; k < bytes; ++k) image[at + k] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - k)));
}

// Layout is maximum length, actual length, characters. The loop leaves out the enclosing quotes,
// and a dollar sign makes the next character count as it stands: 'A$'B' yields A'B, with length 3.
void PutString(std::vector<uint8_t>& image, uint32_t bit, uint16_t max, const std::string& init) {
  uint32_t at = bit / 8;
  if (at + 2u + max > image.size()) return;
  std::string s;
  for (size_t i = 1; i + 1 < init.size(); ++i) {
    if (init[i] == '$' && i + 2 < init.size()) ++i;
    s += init[i];
  }
  if (s.size() > max) s.resize(max);
  image[at] = static_cast<uint8_t>(max);
  image[at + 1] = static_cast<uint8_t>(s.size());
  std::memcpy(image.data() + at + 2, s.data(), s.size());
}

void PutDateAndTime(std::vector<uint8_t>& image, uint32_t bit, const std::string& text) {
  uint8_t bytes[8];
  uint32_t at = bit / 8;
  if (at + 8 > image.size() || !DateAndTimeBytes(text, bytes)) return;
  std::memcpy(image.data() + at, bytes, 8);
}

void WriteItem(const Decl& d, size_t i, std::vector<uint8_t>& image) {
  const DeclItem& it = d.items[i];
  if (it.type == BC_TYPE_STRUCT) {
    size_t end = d.Extent(i);
    // Extent gives the index of the item that closes a nested structure, so adding 1 steps to the
    // next sibling; the recursion handles the inner members.
    for (size_t j = i + 1; j < end; j = d.Extent(j) + 1) WriteItem(d, j, image);
    return;
  }
  if (it.type == BC_TYPE_ARRAY) {
    if (i + 1 >= d.items.size() || !d.items[i + 1].name.empty() || !IsElementary(d.items[i + 1].type)) return;
    uint8_t et = d.items[i + 1].type;
    uint32_t ebits = ElementaryBits(et, 0);
    // Bits are packed, byte-sized elements take 8 bits, and larger ones are rounded up to whole
    // 16-bit words: 32 bits give 47 / 16 * 16 = 32.
    uint32_t step = ebits == 1 ? 1 : ebits <= 8 ? 8 : (ebits + 15) / 16 * 16;
    uint32_t bit = it.bitAddress;
    uint32_t end = it.bitAddress + it.sizeBits;
    // The position runs on across entries. For 16-bit elements from bit 32, an entry 5 repeated
    // twice fills bits 32 and 48, and the next entry goes to bit 64. Surplus values stop at the
    // end of the array.
    for (const InitEntry& e : it.arrayInit)
      for (uint32_t r = 0; r < e.repeat && bit + ebits <= end; ++r, bit += step) {
        if (et == BC_TYPE_DT) PutDateAndTime(image, bit, e.text);
        else PutBits(image, bit, ebits, e.value);
      }
    return;
  }
  if (it.type == BC_TYPE_DT) {
    if (!it.initText.empty()) PutDateAndTime(image, it.bitAddress, it.initText);
    return;
  }
  if (it.type == BC_TYPE_STRING) {
    if (!it.initText.empty()) PutString(image, it.bitAddress, it.typeNumber, it.initText);
    return;
  }
  if (IsElementary(it.type) && !it.initText.empty())
    PutBits(image, it.bitAddress, ElementaryBits(it.type, 0), static_cast<uint32_t>(it.value));
}

// Starts from zeros, so whatever has no initial value stays 0. Only top-level items are visited
// here; WriteItem descends into structures.
std::vector<uint8_t> DataImage(const Decl& d) {
  std::vector<uint8_t> image(d.Info().dataLength, 0);
  for (size_t i = 0; i < d.items.size(); i = d.Extent(i) + 1) {
    const DeclItem& it = d.items[i];
    if (it.kind == BC_ITEM_END || it.section == BC_SECTION_TEMP) continue;
    if (it.section == BC_SECTION_IN_OUT && !IsElementary(it.type)) continue;
    WriteItem(d, i, image);
  }
  return image;
}

}  // namespace

}  // namespace tk::blkcomp

using namespace tk::blkcomp;

extern "C" BCRESULT blkcomp_CompileSource(HBCCONTEXT context, const char* text, uint32_t length, HAUTOBJ container,
                                          HAUTOBJ program, int mode, uint32_t* error) {
  if (!text) return BC_E_ARG;
  if (!container || AUTGetObjectType(container) == 0) return BC_E_HANDLE;
  // The text ends at length or at the first zero byte, whichever comes first.
  std::string_view src(text, strnlen(text, length));
  Source s;
  size_t pos = 0;
  if (!ParseSource(src, &s, &pos)) {
    if (error) *error = static_cast<uint32_t>(pos);
    return SetErrorInfo(BC_E_SYNTAX, 0, static_cast<uint32_t>(pos),
                        "syntax error in the source at byte " + std::to_string(pos));
  }
  std::lock_guard<std::recursive_mutex> g(S().lock);
  HAUTOBJ fb = FindBlock(container, s.sfb ? AUT_TYPE_SFB : AUT_TYPE_FB, s.fb);
  if (!fb) return BC_E_NOT_FOUND;
  std::unique_ptr<Decl> iface;
  // An unresolved type does not stop the compile; the interface is used in that case too.
  if (BCRESULT rc = InterfaceOfObject(fb, &iface, nullptr); rc != BC_OK && rc != BC_E_TYPE_UNRESOLVED) return rc;
  // The data block holds the whole instance data: no larger than any block.
  if (iface->Info().dataLength > BC_MAX_BLOCK_BYTES)
    return SetErrorInfo(BC_E_TOO_SMALL, BC_STORE_TOO_LARGE, 0, "the data block is too large");
  std::vector<uint8_t> image = DataImage(*iface);
  HAUTOBJ db = FindBlock(container, AUT_TYPE_DB, s.db);
  // An open block keeps working copies that would not see the attributes written straight to the
  // store here.
  if (db && FindOpen(db)) return BC_E_ALREADY_OPEN;
  char number[16];
  std::snprintf(number, sizeof number, "%05u", s.db);
  int rc = AUTBeginUpdate(container);
  if (rc != AUT_OK) return BC_E_STORE;
  if (!db) {
    std::string name = "DB" + std::to_string(s.db);
    db = AUTCreateWithName(AUT_TYPE_DB, container, name.c_str(), 0);
    // Any failure to create the block is carried as this code; it skips the writes below and leads
    // to the abort.
    if (!db) rc = AUT_E_EXISTS;
  }
  // FB 300 gives the bytes 10, 1, 44.
  uint8_t kind[3] = {static_cast<uint8_t>(s.sfb ? 11 : 10), static_cast<uint8_t>(s.fb >> 8),
                     static_cast<uint8_t>(s.fb)};
  if (rc == AUT_OK) rc = AUTSetStringAttribute(db, AUT_ATTR_NUMBER_TEXT, number);
  if (rc == AUT_OK) rc = AUTSetShortAttribute(db, AUT_ATTR_BLOCK_NUMBER, static_cast<short>(s.db));
  if (rc == AUT_OK) rc = AUTSetLongBinaryAttribute(db, BC_ATTR_INTERFACE, kind, 3);
  if (rc == AUT_OK) rc = AUTSetLongAttribute(db, AUT_ATTR_DATA_LENGTH, static_cast<int>(image.size()));
  // An empty image removes an older data attribute, but only if there is one to delete.
  if (rc == AUT_OK)
    rc = image.empty() ? (AUTGetLongBinaryAttributeSize(db, AUT_ATTR_DATA) >= 0 ? AUTDeleteAttribute(db, AUT_ATTR_DATA) : AUT_OK)
                       : AUTSetLongBinaryAttribute(db, AUT_ATTR_DATA, image.data(), static_cast<int>(image.size()));
  // An instance data block carries the interface stamp of its FB: the
  // editor finds out by it whether the data block still fits the FB.
  unsigned char stamp[6];
  // A function block without a readable stamp is no error: the copy is skipped and rc stays
  // AUT_OK.
  if (rc == AUT_OK && AUTGetTimestampAttribute(fb, AUT_ATTR_IFACE_STAMP, stamp) == AUT_OK)
    rc = AUTSetTimestampAttribute(db, AUT_ATTR_IFACE_STAMP, stamp);
  if (rc == AUT_OK)
    rc = AUTEndUpdate(container);
  else
    AUTAbortUpdate(container);
  return rc == AUT_OK ? BC_OK : BC_E_STORE;
}
