#include "runtime/online/inst_db.h"

#include <new>

#include "host/objbase/aut_ids.h"

namespace qor::online {

int CLayout::Decode(const uint8_t* data, size_t length, int maxMark) {
  *this = CLayout{};
  dataLength = static_cast<uint32_t>(length);
  if (length == 0) return kLayoutEmpty;
  if (!data || length < kTrailerBytes) return kLayoutNotSequencer;
  const uint8_t* t = data + length - kTrailerBytes;
  if (t[39] != 'T' || t[38] != 'q' || t[36] > maxMark) return kLayoutNotSequencer;
  mark = t[36];
  release = t[37];
  transitionEntries = t[6];
  stepEntries = t[7];
  transitionCount = t[9];
  stepCount = t[12];
  option = t[34];
  if (mark >= 30) {
    extra1 = BigEndian16(t);
    extra2 = BigEndian16(t + 2);
  }
  if (mark >= 50) {
    kind = t[25];
    layoutWord = BigEndian16(t + 28);
    compact = layoutWord == 0x109 || layoutWord == 0x10A;
    base = BigEndian16(t + 32);
  } else {
    kind = BigEndian16(t + 30);
    layoutWord = BigEndian16(t + 32);
    base = kind == 251 || kind == 252 ? 10 : kind == 253 ? 2 : 0;
  }
  stepRecords = base + static_cast<uint32_t>(transitionCount + 1) * TransitionRecordSize();
  return kind < 250 || kind > 253 ? kLayoutUnknownKind : kLayoutOk;
}

void CLayout::ComputeOffsets() {
  const uint32_t S = static_cast<uint32_t>(stepCount);
  const uint32_t a = EvenUp(static_cast<uint32_t>(transitionEntries)) + 2;
  const uint32_t b = EvenUp(static_cast<uint32_t>(stepEntries)) + 2;
  const uint32_t x = compact ? stepRecords + 8 * (S + 1)
                             : stepRecords + 32 * (S + 1) + 4 * static_cast<uint32_t>(extra1 + extra2);
  validTransitions = x;
  trueTransitions = x + a;
  switchOffList = x + 2 * a + 2 * b;
  switchOnList = x + 2 * a + 3 * b;
  activeSteps = x + 2 * a + 4 * b;
  faultySteps = x + 2 * a + 5 * b;
  positionWords = x + 2 * a + 5 * b + 4 * (EvenUp(S) + 2);
  parameterWord = positionWords + 10;
  cycleValue = positionWords + 22;
  const int64_t start = static_cast<int64_t>(dataLength) - (mark < 30 ? 36 : 40);
  activationList = start - 4 * static_cast<int64_t>(EvenUp(S + 1)) -
                   5 * static_cast<int64_t>(EvenUp(static_cast<uint32_t>(transitionCount) + 1)) -
                   static_cast<int64_t>(EvenUp(static_cast<uint32_t>(stepEntries) + 2));
}

uint32_t CLayout::ParameterMaskOf(int n, int mark) {
  if (n < 0 || n >= kParameterCount) return 0;
  if (mark >= 30) return n < 30 ? uint32_t{1} << n : 0;
  static constexpr uint32_t kModes[4] = {0x1, 0x8, 0x4, 0x2};
  if (n < 4) return kModes[n];
  if (n >= 8 && n <= 27) return uint32_t{1} << (n - 4);
  return 0;
}

bool CLayout::ParameterBit(int n, uint32_t& byte, int& bit) const {
  const uint32_t mask = ParameterMask(n);
  if (!mask) return false;
  const int index = __builtin_ctz(mask);
  byte = parameterWord + static_cast<uint32_t>(index / 8);
  bit = index % 8;
  return true;
}

bool CLayout::AreasInside() const {
  const uint32_t t = static_cast<uint32_t>(TransitionListLength()),
                 s = static_cast<uint32_t>(StepListLength());
  return Inside(validTransitions, t) && Inside(trueTransitions, t) && Inside(switchOffList, 2) &&
         Inside(switchOnList, 2) && Inside(activeSteps, s) && Inside(faultySteps, s) &&
         Inside(positionWords, 4) && Inside(parameterWord, 4) && Inside(cycleValue, 4) &&
         Inside(stepRecords, (static_cast<uint32_t>(stepCount) + 1) * StepRecordSize());
}

bool CIDBContent::Load(HAUTOBJ object) {
  m_data.clear();
  int length = 0;
  if (!object || AUTReloadObject(object) != AUT_OK ||
      AUTGetLongAttribute(object, AUT_ATTR_DATA_LENGTH, &length) != AUT_OK || length <= 0)
    return false;
  std::vector<uint8_t> data(static_cast<size_t>(length));
  if (AUTGetLongBinaryAttribute(object, AUT_ATTR_DATA, data.data(), length) != length) return false;
  m_data = std::move(data);
  return true;
}

uint32_t CIDBContent::Value32(uint32_t offset) const {
  if (offset > m_data.size() || m_data.size() - offset < 4) return 0;
  return ParameterWordOf(m_data.data() + offset);
}

const uint8_t* CIDBContent::TransitionRecord(const CLayout& layout, int n) const {
  if (n < 0) return nullptr;
  const uint64_t at = layout.base + static_cast<uint64_t>(n) * layout.TransitionRecordSize();
  if (at + layout.TransitionRecordSize() > m_data.size()) return nullptr;
  return m_data.data() + at;
}

int CInstDB::Read() {
  short number = 0;
  int length = 0;
  if (AUTGetShortAttribute(m_object, AUT_ATTR_BLOCK_NUMBER, &number) != AUT_OK ||
      AUTGetLongAttribute(m_object, AUT_ATTR_DATA_LENGTH, &length) != AUT_OK)
    return kLayoutReadFailed;
  m_number = static_cast<uint16_t>(number);
  if (length <= 0) return kLayoutEmpty;
  std::vector<uint8_t> data;
  try {
    data.resize(static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    return kLayoutNoMemory;
  }
  if (AUTGetLongBinaryAttribute(m_object, AUT_ATTR_DATA, data.data(), length) != length)
    return kLayoutReadFailed;
  return m_layout.Decode(data.data(), data.size());
}

}  // namespace qor::online
