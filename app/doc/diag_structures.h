// The diagnostic structures of a sequence block for the host's process
// diagnostics: below the block's instance data block a tree of host
// objects, one for the block (the unit), one per step and per transition,
// and the criteria (interlock, supervision, transition condition) with
// their messages, each with the message numbers, instance data addresses
// and condition texts the diagnostics read. Written when a block of format
// version 3 is saved with the setting on; deleted otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "host/objbase/aut.h"

class CBlock;
class CBlockLink;
class CCompiler;
class CKop;
class CStep;
class CTransition;

// Host object types of the structures.
enum CDiagObjectType : int {
  kDiagLink = 1446144,  // the link kind below the instance data block
  kDiagUnit = 1446145,
  kDiagStep = 1446148,
  kDiagTransition = 1446149,
  kDiagCriterion = 1446151,
  kDiagMessage = 1446152,
};

// Where the sequencer's data lie in the instance data block, as the
// structures address them: the error flag (byte A + a, bit a'), the
// acknowledge switch (byte B + b, bit b'), the work lists of active steps
// (C) and of steps in error (D), the double word of a step record (S) and
// of its interlock criteria (I), of a transition record (T) and of its
// criteria (C2), and the block's format mark (U).
struct CDiagLayout {
  int u = 0;
  int a = 0, aOffset = 0, aBit = 0;
  int b = 0, bOffset = 0, bBit = 0;
  int c = 0, d = 0;
  int s = 0, i = 0, t = 0, c2 = 0;
  int stepBase = 0, stepSize = 32;
  int transitionBase = 0, transitionSize = 16;
};

// What the writer needs beyond the block: the compiler front (the
// condition descriptions), the settings and where its notes go.
struct CDiagEnvironment {
  CCompiler* compiler = nullptr;
  bool nameExtension = false;
  // A step name used twice (message 7640 at the step's number).
  std::function<void(int stepNumber)> duplicateName;
  // Progress 0..100.
  std::function<void(int)> progress;
};

// The attributes of the structures.
enum : int {
  kDiagAttrName = 4097,
  kDiagAttrComment = 4102,
  kDiagAttrDbName = 4106,
  kDiagAttrMarker = 397469,
};

class CDiagStructureWriter {
 public:
  // The largest number of steps and of transitions a block may have here.
  static constexpr int kMaxNodes = 250;

  CDiagStructureWriter() = default;
  ~CDiagStructureWriter();
  CDiagStructureWriter(const CDiagStructureWriter&) = delete;
  CDiagStructureWriter& operator=(const CDiagStructureWriter&) = delete;

  // Takes the model lock and makes the link's working set current.
  void Begin(CBlockLink& link);
  // 1 when written. Errors are reported (1099 a structure not written,
  // 1101 no instance data block or no message numbers).
  int Write(CBlock& block, const CDiagEnvironment& env);
  // Deletes the block's structures and the marker user attribute.
  void Delete();
  // Whether Delete found structures to delete.
  bool DeletedSomething() const { return m_deleted; }
  // Leaves the model lock.
  void End();

 private:
  std::unique_lock<std::recursive_mutex> m_lock;
  CBlockLink* m_link = nullptr;
  HAUTOBJ m_db = nullptr;
  bool m_deleted = false;
};

// The layout values read from an instance data block; false when it cannot
// be read.
bool ReadDiagLayout(HAUTOBJ instanceDB, CDiagLayout& layout);
