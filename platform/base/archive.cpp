/*
 * Stores numbers and texts as little-endian bytes in a memory file and loads them back. The stream
 * operators turn each value into an unsigned integer of the same size and pass it to Put or Get,
 * which move the bytes through CArchive::Write and Read to the CMemFile. Those two check the open
 * state and the direction on each call. The file's position is shared state: it stays where the
 * last transfer ended, so SeekToBegin is needed before reading back what was just written.
 */
#include "platform/base/archive.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

void CObject::Serialize(CArchive&) {}

// ---- CMemFile ---------------------------------------------------------------

CMemFile::CMemFile(UINT growBytes) : grow_(growBytes == 0 ? 1024 : growBytes) {}

CMemFile::CMemFile(const BYTE* data, std::size_t size) : grow_(1024) {
  if (data && size > 0) data_.assign(data, data + size);
}

void CMemFile::Write(const void* p, std::size_t n) {
  if (n == 0) return;
  if (!p) throw std::invalid_argument("CMemFile::Write: no data");
  // Tested by subtraction, because pos_ + n itself could wrap round and pass as a small size.
  if (n > std::numeric_limits<std::size_t>::max() - pos_)
    throw std::length_error("CMemFile::Write: file too large");
  const std::size_t end = pos_ + n;
  if (end > data_.capacity()) {
    // Round the new buffer size up to a whole number of grow steps.
    const std::size_t steps = end / grow_ + (end % grow_ != 0 ? 1 : 0);
    // With a grow size of 1024, an end at 1500 needs 2 steps and reserves 2048 bytes. Only the
    // capacity is rounded; the file length becomes exactly the end of the data.
    data_.reserve(steps * grow_);
  }
  if (end > data_.size()) data_.resize(end);
  std::memcpy(data_.data() + pos_, p, n);
  pos_ = end;
}

std::size_t CMemFile::Read(void* p, std::size_t n) {
  const std::size_t avail = pos_ < data_.size() ? data_.size() - pos_ : 0;
  // A request beyond the end is cut to what is left, unlike CArchive::Read, which refuses it.
  const std::size_t k = n < avail ? n : avail;
  if (k == 0) return 0;
  if (!p) throw std::invalid_argument("CMemFile::Read: no buffer");
  std::memcpy(p, data_.data() + pos_, k);
  pos_ += k;
  return k;
}

// ---- CArchive ---------------------------------------------------------------

CArchive::CArchive(CMemFile* file, Mode mode, int /*bufSize*/) : file_(file), mode_(mode) {
  if (!file_) throw CArchiveException(CArchiveException::genericException, "archive without a file");
}

CArchive::~CArchive() { Close(); }

void CArchive::Check(Mode wanted) const {
  // The closed state is tested first, so a closed archive reports that and not a wrong direction.
  if (!file_) throw CArchiveException(CArchiveException::genericException, "archive is closed");
  if (mode_ != wanted) {
    if (wanted == store)
      throw CArchiveException(CArchiveException::readOnly, "cannot write to an archive that loads");
    throw CArchiveException(CArchiveException::writeOnly, "cannot read from an archive that stores");
  }
}

void CArchive::Write(const void* p, std::size_t n) {
  Check(store);
  if (n > 0 && !p) throw CArchiveException(CArchiveException::genericException, "no data to write");
  file_->Write(p, n);
}

void CArchive::Read(void* p, std::size_t n) {
  Check(load);
  if (n == 0) return;
  if (!p) throw CArchiveException(CArchiveException::genericException, "no buffer to read into");
  // Cannot wrap below zero: the position moves only over bytes that exist, so it is at most the
  // length. Testing before the read means a failed load leaves the position and the caller's
  // buffer untouched.
  const std::size_t left = file_->GetLength() - file_->GetPosition();
  if (n > left) throw CArchiveException(CArchiveException::endOfFile, "unexpected end of archive data");
  file_->Read(p, n);
}

void CArchive::Flush() {}

void CArchive::Close() { file_ = nullptr; }

template <typename U>
void CArchive::Put(U v) {
  BYTE b[sizeof(U)];
  // The lowest byte goes first whatever the byte order of the machine: the WORD 0x1234 is stored
  // as 34 12.
  for (std::size_t i = 0; i < sizeof(U); ++i) b[i] = static_cast<BYTE>(v >> (8 * i));
  Write(b, sizeof b);
}

template <typename U>
U CArchive::Get() {
  BYTE b[sizeof(U)];
  Read(b, sizeof b);
  U v = 0;
  // The inner cast widens the byte before the shift; a 64-bit value shifts by up to 56 bits, too
  // far for an int.
  for (std::size_t i = 0; i < sizeof(U); ++i) v |= static_cast<U>(static_cast<U>(b[i]) << (8 * i));
  return v;
}

CArchive& CArchive::operator<<(BYTE v) { Put<std::uint8_t>(v); return *this; }
CArchive& CArchive::operator<<(WORD v) { Put<std::uint16_t>(v); return *this; }
CArchive& CArchive::operator<<(DWORD v) { Put<std::uint32_t>(v); return *this; }
CArchive& CArchive::operator<<(LONG v) { Put(static_cast<std::uint32_t>(v)); return *this; }
CArchive& CArchive::operator<<(short v) { Put(static_cast<std::uint16_t>(v)); return *this; }
CArchive& CArchive::operator<<(float v) { Put(std::bit_cast<std::uint32_t>(v)); return *this; }
CArchive& CArchive::operator<<(double v) { Put(std::bit_cast<std::uint64_t>(v)); return *this; }

CArchive& CArchive::operator<<(const std::string& v) {
  Check(store);
  const std::size_t n = v.size();
  // 0xFF and 0xFFFF are kept free as marks for a longer prefix, hence the strict comparisons. A
  // text of 300 bytes gets the prefix FF 2C 01, one of 255 bytes FF FF 00, and an empty text the
  // single byte 00.
  if (n < 0xFF) {
    Put(static_cast<std::uint8_t>(n));
  } else if (n < 0xFFFF) {
    Put<std::uint8_t>(0xFF);
    Put(static_cast<std::uint16_t>(n));
  } else if (n < 0xFFFFFFFFull) {
    Put<std::uint8_t>(0xFF);
    Put<std::uint16_t>(0xFFFF);
    Put(static_cast<std::uint32_t>(n));
  } else {
    throw CArchiveException(CArchiveException::genericException, "text too long to store");
  }
  Write(v.data(), n);
  return *this;
}

CArchive& CArchive::operator>>(BYTE& v) { v = Get<std::uint8_t>(); return *this; }
CArchive& CArchive::operator>>(WORD& v) { v = Get<std::uint16_t>(); return *this; }
CArchive& CArchive::operator>>(DWORD& v) { v = Get<std::uint32_t>(); return *this; }
CArchive& CArchive::operator>>(LONG& v) { v = static_cast<LONG>(Get<std::uint32_t>()); return *this; }
CArchive& CArchive::operator>>(short& v) { v = static_cast<short>(Get<std::uint16_t>()); return *this; }
CArchive& CArchive::operator>>(float& v) { v = std::bit_cast<float>(Get<std::uint32_t>()); return *this; }
CArchive& CArchive::operator>>(double& v) { v = std::bit_cast<double>(Get<std::uint64_t>()); return *this; }

CArchive& CArchive::operator>>(std::string& v) {
  std::size_t n = Get<std::uint8_t>();
  if (n == 0xFF) {
    n = Get<std::uint16_t>();
    if (n == 0xFFFF) n = Get<std::uint32_t>();
  }
  if (n > file_->GetLength() - file_->GetPosition())
    throw CArchiveException(CArchiveException::endOfFile, "text length exceeds the archive data");
  // Loading into a local string leaves v as it was when an exception is thrown.
  std::string s(n, '\0');
  Read(s.data(), n);
  v = std::move(s);
  return *this;
}
