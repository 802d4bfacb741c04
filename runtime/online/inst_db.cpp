/*
 * Decodes the trailer at the end of a sequencer's instance data block and turns it into byte
 * offsets and bit masks for the rest of the monitor. Decode must run before ComputeOffsets, which
 * derives the areas from the trailer that Decode stored; CInstDB::Read only decodes, so its caller
 * computes the offsets itself. CIDBContent holds a separate copy of the bytes and looks values up
 * at those offsets.
 */
#include "runtime/online/inst_db.h"

#include "host/objbase/aut_ids.h"
#include "host/objbase/objbase.h"

namespace qor::online {

int CLayout::Decode(const uint8_t* data, size_t length, int maxMark) {
  *this = CLayout{};
  dataLength = static_cast<uint32_t>(length);
  if (length == 0) return kLayoutEmpty;
  tk::onl::SeqTrailer t;
  const int result = tk::onl::DecodeSeqTrailer(data, length, t, maxMark);
  if (result == tk::onl::kSeqNotSequencer) return kLayoutNotSequencer;
  mark = t.formatMark;
  release = t.release;
  transitionEntries = t.maxTval;
  stepEntries = t.maxSact;
  transitionCount = t.tCnt;
  stepCount = t.sCnt;
  option = t.flagBits >> 8;
  extra1 = t.preCnt;
  extra2 = t.postCnt;
  kind = t.fbIf;
  layoutWord = t.ssb;
  // The monitor takes the compact records from the newer trailer only.
  compact = mark >= 50 && t.reduced;
  // The flag is written back before the trailer is stored, so that the areas match the record
  // sizes of this layout. A trailer of mark 49 with the flag set is thus treated as having 32-byte
  // step records.
  t.reduced = compact;
  trailer = t;
  base = static_cast<uint32_t>(t.addrT0);
  stepRecords = static_cast<uint32_t>(tk::onl::SeqAreasOf(t).stepRecords);
  return result == tk::onl::kSeqUnknownInterface ? kLayoutUnknownKind : kLayoutOk;
}

void CLayout::ComputeOffsets() {
  const tk::onl::SeqAreas a = tk::onl::SeqAreasOf(trailer);
  validTransitions = static_cast<uint32_t>(a.validTransitions);
  trueTransitions = static_cast<uint32_t>(a.trueTransitions);
  switchOffList = static_cast<uint32_t>(a.switchOff);
  switchOnList = static_cast<uint32_t>(a.switchOn);
  activeSteps = static_cast<uint32_t>(a.activeSteps);
  faultySteps = static_cast<uint32_t>(a.faultySteps);
  positionWords = static_cast<uint32_t>(a.display);
  parameterWord = static_cast<uint32_t>(a.mode);
  cycleValue = static_cast<uint32_t>(a.cycle);
  activationList = tk::onl::SeqActivationList(trailer, dataLength);
}

uint32_t CLayout::ParameterMaskOf(int n, int mark) { return tk::onl::SeqModeMask(n, mark); }

bool CLayout::ParameterBit(int n, uint32_t& byte, int& bit) const {
  const uint32_t mask = ParameterMask(n);
  if (!mask) return false;
  // A zero mask has to be turned away first, as __builtin_ctz is undefined for 0. Mask 0x400 gives
  // index 10, which is bit 2 of the byte at parameterWord + 1.
  const int index = __builtin_ctz(mask);
  byte = parameterWord + static_cast<uint32_t>(index / 8);
  bit = index % 8;
  return true;
}

bool CLayout::AreasInside() const {
  const uint32_t t = static_cast<uint32_t>(TransitionListLength()),
                 s = static_cast<uint32_t>(StepListLength());
  // The two switch lists need 2 bytes each, a length byte and one step. Step records are counted
  // with one extra: 5 compact steps need 6 * 8 = 48 bytes.
  return Inside(validTransitions, t) && Inside(trueTransitions, t) && Inside(switchOffList, 2) &&
         Inside(switchOnList, 2) && Inside(activeSteps, s) && Inside(faultySteps, s) &&
         Inside(positionWords, 4) && Inside(parameterWord, 4) && Inside(cycleValue, 4) &&
         Inside(stepRecords, (static_cast<uint32_t>(stepCount) + 1) * StepRecordSize());
}

bool CIDBContent::Load(HAUTOBJ object) {
  m_data.clear();
  return object && AUTReloadObject(object) == AUT_OK &&
         tk::objbase::ReadBlockData(object, m_data) == tk::objbase::BlockDataResult::Ok;
}

uint32_t CIDBContent::Value32(uint32_t offset) const {
  // Comparing the offset first keeps the subtraction from wrapping. With 10 bytes, offset 6 still
  // fits and offset 7 gives 0.
  if (offset > m_data.size() || m_data.size() - offset < 4) return 0;
  return tk::onl::SeqBitWord(m_data.data() + offset);
}

const uint8_t* CIDBContent::TransitionRecord(const CLayout& layout, int n) const {
  if (n < 0) return nullptr;
  const uint64_t at = layout.base + static_cast<uint64_t>(n) * layout.TransitionRecordSize();
  if (at + layout.TransitionRecordSize() > m_data.size()) return nullptr;
  return m_data.data() + at;
}

int CInstDB::Read() {
  short number = 0;
  if (AUTGetShortAttribute(m_object, AUT_ATTR_BLOCK_NUMBER, &number) != AUT_OK) return kLayoutReadFailed;
  // The attribute is a signed short, so block 40000 arrives as -25536 and the cast restores it.
  m_number = static_cast<uint16_t>(number);
  std::vector<uint8_t> data;
  switch (tk::objbase::ReadBlockData(m_object, data)) {
    case tk::objbase::BlockDataResult::Ok:
      return m_layout.Decode(data.data(), data.size());
    case tk::objbase::BlockDataResult::NoMemory:
      return kLayoutNoMemory;
    case tk::objbase::BlockDataResult::Empty:
      return kLayoutEmpty;
    default:
      return kLayoutReadFailed;
  }
}

}  // namespace qor::online
