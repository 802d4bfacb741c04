// The instance data block of a sequencer block in the project or the
// controller: its trailer and areas (the block layout the online access
// shares with the runtime monitor), and a copy of the data with its step
// and transition records.
//
// The data come from the controller or the project: every count and offset
// taken from them is checked against the bytes at hand before it is used.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "host/objbase/aut.h"
#include "host/onlblock/onlblock.h"
#include "platform/base/types.h"

// The highest format mark taken from a controller's copy of a block. The
// compiler writes marks up to 60; the project's own instance data blocks
// are read below 69 only (kMaxStoredFormatMark), the controller's copy
// up to 69.
inline constexpr int kMaxFormatMark = 69;
inline constexpr int kMaxStoredFormatMark = 68;

using CTrailer = tk::onl::SeqTrailer;

class CInstDB;

// A copy of the instance data block's bytes.
class CIDBContent {
 public:
  CIDBContent(const CInstDB& owner, HAUTOBJ object) : m_owner(owner), m_object(object) {}
  // Reloads the object and reads its data; false (and no data) when the
  // whole length could not be read.
  bool Load();
  // Takes data received otherwise (from the controller).
  void Assign(std::vector<BYTE> data) { m_data = std::move(data); }
  // The four bytes at offset as a word of bits (the mode word: bit k is
  // bit k mod 8 of byte k / 8), or 0 when they do not fit in the data.
  DWORD ReadBitWord(size_t offset) const;
  // Step and transition records by index, or null when the record does not
  // fit in the data.
  const BYTE* GetTransitionRecord(int index) const;
  const BYTE* GetStepRecord(int index) const;
  const std::vector<BYTE>& Data() const { return m_data; }

 private:
  const BYTE* Record(long offset, int size) const;
  const CInstDB& m_owner;
  HAUTOBJ m_object;
  std::vector<BYTE> m_data;
};

class CInstDB {
 public:
  explicit CInstDB(HAUTOBJ object) : m_object(object) {}
  // Reads the block's number and data from the project and decodes the
  // trailer: 0, 1 an attribute cannot be read, 2 short memory, 3 no data,
  // 4 not a sequencer trailer, 5 an unknown interface option.
  int Read();
  // Decodes data at hand (from the controller): the codes of Read.
  int Decode(const BYTE* data, size_t length, int maxMark = kMaxFormatMark);
  void ComputeOffsets();
  // The bit mask of a MOP/MOPEDGE member by its index (0 AUTO ... 28
  // IL_PERM, 29 T_PERM) for this block's format mark; 0 for a member the
  // format does not have.
  DWORD ModeMask(int index) const;
  static DWORD ModeMask(int index, int formatMark);
  // The content, loaded again when asked or when there is none; null when
  // loading failed.
  CIDBContent* GetContent(bool reload);

  const CTrailer& Trailer() const { return m_trailer; }
  WORD DbNumber() const { return m_dbNumber; }
  long DataLength() const { return m_length; }
  bool Reduced() const { return m_trailer.reduced; }
  int TransitionRecords() const { return m_trailer.addrT0; }
  int StepRecords() const { return m_areas.stepRecords; }
  int Sax() const { return m_areas.activeSteps; }
  int Serrx() const { return m_areas.faultySteps; }
  int Soffx() const { return m_areas.switchOff; }
  int Sonx() const { return m_areas.switchOn; }
  int SDisplay() const { return m_areas.display; }
  int MopEdge() const { return m_areas.modeEdge; }
  int Mop() const { return m_areas.mode; }
  int Ticks() const { return m_areas.ticks; }
  int SqFlags() const { return m_areas.sqFlags; }
  long Sini() const { return m_sini; }

 private:
  std::unique_ptr<CIDBContent> m_content;
  HAUTOBJ m_object;
  WORD m_dbNumber = 0;
  CTrailer m_trailer;
  long m_length = 0;
  // The record starts from Decode, the other areas from ComputeOffsets.
  tk::onl::SeqAreas m_areas;
  long m_sini = 0;
};

class CCompiler;

// Lets the compiler front know where the transition and step records of
// the instance data block start, when it does not know yet: read from the
// block object with CInstDB. Nothing without a front or a block object.
void EnsureStartAddress(CCompiler* front, HAUTOBJ instanceDB);
