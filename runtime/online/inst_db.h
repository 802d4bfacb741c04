// The instance data block of a compiled sequencer as the monitor reads it:
// its trailer and areas in the monitor's terms (the block layout is the
// online access's, shared with the editor's online test), the parameter
// bits, and a snapshot of its data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/objbase/aut.h"
#include "host/onlblock/onlblock.h"

namespace qor::online {

// Results of reading a layout.
enum : int {
  kLayoutOk = 0,
  kLayoutReadFailed = 1,
  kLayoutNoMemory = 2,
  kLayoutEmpty = 3,
  kLayoutNotSequencer = 4,
  kLayoutUnknownKind = 5,
};

inline constexpr size_t kTrailerBytes = tk::onl::kSeqTrailerBytes;
inline constexpr int kParameterCount = 36;
// Parameters the system uses.
enum : int {
  kParamAuto = 0,
  kParamManual = 1,
  kParamTap = 2,
  kParamTop = 3,
  kParamOff = 12,
  kParamInit = 13,
  kParamPush = 25,
  kParamAck = 27,
  kParamFlag28 = 28,
  kParamSync = 29,
};

inline uint32_t EvenUp(uint32_t x) { return x + (x & 1); }
inline uint16_t BigEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// The values of the trailer and the areas they give. Offsets are byte
// offsets inside the data block.
struct CLayout {
  int mark = 0, release = 0;
  int stepCount = 0, transitionCount = 0;
  int transitionEntries = 0, stepEntries = 0;  // trailer bytes 6 and 7
  int extra1 = 0, extra2 = 0;
  int option = 0, kind = 0, layoutWord = 0;
  bool compact = false;
  uint32_t base = 0, stepRecords = 0;
  uint32_t dataLength = 0;
  // The areas (ComputeOffsets).
  uint32_t validTransitions = 0, trueTransitions = 0;
  uint32_t switchOffList = 0, switchOnList = 0, activeSteps = 0, faultySteps = 0;
  uint32_t positionWords = 0, parameterWord = 0, cycleValue = 0;
  int64_t activationList = 0;
  // The trailer as decoded, its records compact as above: the areas come from it.
  tk::onl::SeqTrailer trailer;

  int TransitionListLength() const { return transitionEntries + 2; }
  int StepListLength() const { return stepEntries + 2; }
  uint32_t StepRecordSize() const { return compact ? 8 : 32; }
  uint32_t TransitionRecordSize() const { return compact ? 2 : 16; }
  bool SyncAvailable() const { return (option & 0x10) != 0; }

  // Reads the trailer at the end of `data` (kLayout...); marks above
  // maxMark are refused. Compact records are taken from a trailer of
  // mark 50 or later only.
  int Decode(const uint8_t* data, size_t length, int maxMark = 0x44);
  void ComputeOffsets();
  // The mask of parameter n in the 32-bit parameter word (0 when the
  // block has no such parameter).
  uint32_t ParameterMask(int n) const { return ParameterMaskOf(n, mark); }
  static uint32_t ParameterMaskOf(int n, int mark);
  // Byte and bit of parameter n: false when the block has none.
  bool ParameterBit(int n, uint32_t& byte, int& bit) const;
  // Whether n bytes at offset lie inside the block.
  bool Inside(int64_t offset, uint32_t n) const {
    return offset >= 0 && static_cast<uint64_t>(offset) + n <= dataLength;
  }
  // Every area the status request and the commands address lies inside the block.
  bool AreasInside() const;
};

// A copy of the data block's bytes.
class CIDBContent {
 public:
  void Assign(std::vector<uint8_t> data) { m_data = std::move(data); }
  // From the host object's data attribute; false when unreadable or short.
  bool Load(HAUTOBJ object);
  const std::vector<uint8_t>& Data() const { return m_data; }
  // The parameter word as delivered (byte order of the block); 0 when the
  // 4 bytes do not fit.
  uint32_t Value32(uint32_t offset) const;
  // A transition record of the layout, null when outside the data.
  const uint8_t* TransitionRecord(const CLayout& layout, int n) const;

 private:
  std::vector<uint8_t> m_data;
};

// The layout of a host object: its number, length and data.
class CInstDB {
 public:
  explicit CInstDB(HAUTOBJ object) : m_object(object) {}
  int Read();
  void ComputeOffsets() { m_layout.ComputeOffsets(); }
  const CLayout& Layout() const { return m_layout; }
  uint16_t Number() const { return m_number; }
  uint32_t ParameterMask(int n) const { return m_layout.ParameterMask(n); }
  HAUTOBJ Object() const { return m_object; }

 private:
  HAUTOBJ m_object;
  uint16_t m_number = 0;
  CLayout m_layout;
};

}  // namespace qor::online
