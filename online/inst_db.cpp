/*
 * Turns a data block's bytes into a decoded trailer and bounds-checked step and transition
 * records. Read or Decode has to succeed first: it fills the trailer and the two record starts, on
 * which ComputeOffsets and the record getters of CIDBContent build. The content refers to its
 * CInstDB and must not outlive it, and it loads its bytes separately from those that Read decoded.
 */
#include "online/inst_db.h"

#include "front/compiler_front.h"
#include "host/objbase/aut_ids.h"
#include "host/objbase/objbase.h"

namespace {

// The codes of CInstDB::Read for a block's data that could not be read.
int ReadCode(tk::objbase::BlockDataResult r) {
  switch (r) {
    case tk::objbase::BlockDataResult::Ok:
      return 0;
    case tk::objbase::BlockDataResult::NoMemory:
      return 2;
    case tk::objbase::BlockDataResult::Empty:
      return 3;
    default:
      return 1;
  }
}

}  // namespace

int CInstDB::Decode(const BYTE* data, size_t length, int maxMark) {
  m_length = static_cast<long>(length);
  if (length == 0) return 3;
  const int r = tk::onl::DecodeSeqTrailer(data, length, m_trailer, maxMark);
  if (r) return r;
  // Only the step start is taken here; Sax, Mop and the other areas keep their earlier values
  // until ComputeOffsets runs.
  m_areas.stepRecords = tk::onl::SeqAreasOf(m_trailer).stepRecords;
  return 0;
}

int CInstDB::Read() {
  short number = 0;
  if (AUTGetShortAttribute(m_object, AUT_ATTR_BLOCK_NUMBER, &number) != AUT_OK) return 1;
  m_dbNumber = static_cast<WORD>(number);
  std::vector<BYTE> data;
  if (const int r = ReadCode(tk::objbase::ReadBlockData(m_object, data))) return r;
  return Decode(data.data(), data.size(), kMaxStoredFormatMark);
}

void CInstDB::ComputeOffsets() {
  m_areas = tk::onl::SeqAreasOf(m_trailer);
  m_sini = static_cast<long>(tk::onl::SeqActivationList(m_trailer, static_cast<size_t>(m_length)));
}

DWORD CInstDB::ModeMask(int index) const { return ModeMask(index, m_trailer.formatMark); }

DWORD CInstDB::ModeMask(int index, int formatMark) { return tk::onl::SeqModeMask(index, formatMark); }

CIDBContent* CInstDB::GetContent(bool reload) {
  if (reload || !m_content) {
    // A reload replaces the object, so content and record pointers handed out earlier are no
    // longer valid, whether or not loading succeeds.
    m_content = std::make_unique<CIDBContent>(*this, m_object);
    if (!m_content->Load()) m_content.reset();
  }
  return m_content.get();
}

bool CIDBContent::Load() {
  m_data.clear();
  return m_object && AUTReloadObject(m_object) == AUT_OK &&
         tk::objbase::ReadBlockData(m_object, m_data) == tk::objbase::BlockDataResult::Ok;
}

DWORD CIDBContent::ReadBitWord(size_t offset) const {
  // The offset is compared first, as the unsigned subtraction would wrap otherwise. With 10 bytes,
  // offset 6 is the last that fits and offset 7 gives 0.
  if (offset > m_data.size() || m_data.size() - offset < 4) return 0;
  return tk::onl::SeqBitWord(m_data.data() + offset);
}

const BYTE* CIDBContent::Record(long offset, int size) const {
  if (offset < 0 || static_cast<size_t>(offset) > m_data.size() ||
      m_data.size() - static_cast<size_t>(offset) < static_cast<size_t>(size))
    return nullptr;
  return m_data.data() + offset;
}

const BYTE* CIDBContent::GetTransitionRecord(int index) const {
  if (index < 0) return nullptr;
  const int size = m_owner.Reduced() ? 2 : 16;
  // In the full format index 3 lies 16 * 3 = 48 bytes after the start, in the reduced one 2 * 3 =
  // 6.
  return Record(static_cast<long>(m_owner.TransitionRecords()) + static_cast<long>(size) * index, size);
}

const BYTE* CIDBContent::GetStepRecord(int index) const {
  if (index < 0) return nullptr;
  const int size = m_owner.Reduced() ? 8 : 32;
  return Record(static_cast<long>(m_owner.StepRecords()) + static_cast<long>(size) * index, size);
}

void EnsureStartAddress(CCompiler* front, HAUTOBJ instanceDB) {
  if (!front || !instanceDB) return;
  int32_t first = 0, second = 0;
  front->GetStartAddresses(first, second);
  // One unknown address (-1) is enough for both to be read from the block and set.
  if (first != -1 && second != -1) return;
  CInstDB idb(instanceDB);
  if (idb.Read() != 0) return;
  front->SetStartAddresses(static_cast<WORD>(idb.TransitionRecords()), static_cast<WORD>(idb.StepRecords()));
}
