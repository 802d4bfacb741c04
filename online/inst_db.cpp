#include "online/inst_db.h"

#include <new>

#include "front/compiler_front.h"
#include "host/objbase/aut_ids.h"
#include "online/status_bytes.h"

int CInstDB::Decode(const BYTE* data, size_t length, int maxMark) {
  m_length = static_cast<long>(length);
  if (length == 0) return 3;
  const int r = tk::onl::DecodeSeqTrailer(data, length, m_trailer, maxMark);
  if (r) return r;
  m_areas.stepRecords = tk::onl::SeqAreasOf(m_trailer).stepRecords;
  return 0;
}

int CInstDB::Read() {
  short number = 0;
  int length = 0;
  if (AUTGetShortAttribute(m_object, AUT_ATTR_BLOCK_NUMBER, &number) != AUT_OK ||
      AUTGetLongAttribute(m_object, AUT_ATTR_DATA_LENGTH, &length) != AUT_OK)
    return 1;
  m_dbNumber = static_cast<WORD>(number);
  if (length <= 0) return 3;
  std::vector<BYTE> data;
  try {
    data.resize(static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    return 2;
  }
  if (AUTGetLongBinaryAttribute(m_object, AUT_ATTR_DATA, data.data(), length) != length) return 1;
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
    m_content = std::make_unique<CIDBContent>(*this, m_object);
    if (!m_content->Load()) m_content.reset();
  }
  return m_content.get();
}

bool CIDBContent::Load() {
  m_data.clear();
  int length = 0;
  if (!m_object || AUTReloadObject(m_object) != AUT_OK ||
      AUTGetLongAttribute(m_object, AUT_ATTR_DATA_LENGTH, &length) != AUT_OK || length <= 0)
    return false;
  std::vector<BYTE> data(static_cast<size_t>(length));
  if (AUTGetLongBinaryAttribute(m_object, AUT_ATTR_DATA, data.data(), length) != length) return false;
  m_data = std::move(data);
  return true;
}

DWORD CIDBContent::ReadDword(size_t offset) const {
  if (offset > m_data.size() || m_data.size() - offset < 4) return 0;
  return detail::ReadBE32(m_data.data() + offset);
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
  if (first != -1 && second != -1) return;
  CInstDB idb(instanceDB);
  if (idb.Read() != 0) return;
  front->SetStartAddresses(static_cast<WORD>(idb.TransitionRecords()), static_cast<WORD>(idb.StepRecords()));
}
