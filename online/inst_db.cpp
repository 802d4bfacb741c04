#include "online/inst_db.h"

#include <new>

#include "front/compiler_front.h"
#include "host/objbase/aut_ids.h"
#include "online/status_bytes.h"

namespace {

using detail::EvenUp;
int BE16(const BYTE* p) { return static_cast<int>(detail::ReadBE16(p)); }

}  // namespace

int DecodeTrailer(const BYTE* data, size_t length, CTrailer& out, int maxMark) {
  out = CTrailer{};
  if (!data || length < 40) return kTrailerNotSequencer;
  const BYTE* t = data + length - 40;
  if (t[39] != 'T' || t[38] != 'q' || t[36] > maxMark) return kTrailerNotSequencer;
  out.formatMark = t[36];
  out.release = t[37];
  out.sCnt = t[12];
  out.tCnt = t[9];
  out.maxTval = t[6];
  out.sqCnt = t[13];
  out.lockCnt = t[11];
  out.maxSact = t[7];
  out.flagBits = static_cast<WORD>(t[34] << 8 | t[35]);
  if (out.formatMark < 50) {
    out.asMsg = BE16(t + 28);
    out.fbIf = BE16(t + 30);
    out.ssb = BE16(t + 32);
  } else {
    out.asMsg = BE16(t + 26);
    out.fbIf = t[25];
    out.ssb = BE16(t + 28);
    out.addrT0 = BE16(t + 32);
  }
  out.reduced = out.ssb == 265 || out.ssb == 266;
  if (out.formatMark >= 30) {
    out.preCnt = BE16(t);
    out.postCnt = BE16(t + 2);
  }
  if (out.fbIf < 250 || out.fbIf > 253) return kTrailerUnknownInterface;
  if (out.formatMark < 50) out.addrT0 = out.fbIf == 251 || out.fbIf == 252 ? 10 : out.fbIf == 253 ? 2 : 0;
  return kTrailerOk;
}

int CInstDB::Decode(const BYTE* data, size_t length, int maxMark) {
  m_length = static_cast<long>(length);
  if (length == 0) return 3;
  const int r = DecodeTrailer(data, length, m_trailer, maxMark);
  if (r) return r;
  m_stepRecords = m_trailer.addrT0 + (m_trailer.tCnt + 1) * (m_trailer.reduced ? 2 : 16);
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
  const CTrailer& t = m_trailer;
  const int S = t.sCnt + 1;
  const int d = m_stepRecords + (t.reduced ? S * 8 : S * 32 + 4 * t.preCnt + 4 * t.postCnt);
  m_soffx = d + 2 * (EvenUp(t.maxTval) + 2) + 2 * (EvenUp(t.maxSact) + 2);
  m_sonx = m_soffx + EvenUp(t.maxSact) + 2;
  m_sax = m_sonx + EvenUp(t.maxSact) + 2;
  m_serrx = m_sax + EvenUp(t.maxSact) + 2;
  m_sDisplay = m_sax + EvenUp(t.maxSact) + 2 + 4 * (EvenUp(t.sCnt) + 2);
  m_mopEdge = m_sDisplay + 6;
  m_mop = m_mopEdge + 4;
  m_ticks = m_mopEdge + 8;
  m_sqFlags = m_mopEdge + 20;
  m_sini = m_length - 50 - t.maxSact - (t.maxSact % 2) - 5 * EvenUp(t.tCnt + 1) - 4 * t.sCnt +
           4 * (t.sCnt % 2) + (t.formatMark < 30 ? 4 : 0);
}

DWORD CInstDB::ModeMask(int index) const { return ModeMask(index, m_trailer.formatMark); }

DWORD CInstDB::ModeMask(int index, int formatMark) {
  if (index < 0 || index > 29) return 0;
  if (formatMark >= 30) return DWORD{1} << index;
  static constexpr DWORD kBase[4] = {1, 8, 4, 2};  // AUTO, MAN, TAP, TOP at the base level
  if (index < 4) return kBase[index];
  if (index < 8 || index > 27) return 0;
  return DWORD{1} << (index - 4);
}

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
