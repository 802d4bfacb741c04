// The reference data of a block in the host's project: for every operand
// use a 36-byte cross-reference record (which operand, which block uses it,
// where and how), call records for block calls and a header record per
// block. The writer replaces a saved block's records; the list reads them
// back through a filter, sorted.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/objbase/aut.h"
#include "platform/base/types.h"

class CBlock;
class CCallString;
class CCompiler;
class CKop;
class CLObject;

using CXRefRecord = std::array<uint8_t, 36>;

// Location kinds of a record.
enum : uint32_t {
  kXRefAction = 10,
  kXRefInterlock = 11,
  kXRefSupervision = 12,
  kXRefTransition = 20,
  kXRefPreCondition = 30,
  kXRefPreCall = 31,
  kXRefPostCondition = 40,
  kXRefPostCall = 41,
};

// The fields of a record.
struct CXRefFields {
  uint8_t area = 0, width = 0;
  uint16_t blockNumber = 0, byteAddress = 0;
  uint8_t bit = 0, usingKind = 0;
  uint16_t usingNumber = 0;
  uint8_t access = 0, language = 0;
  uint32_t location = 0, position = 0, element = 0, subElement = 0, mark = 0;

  static CXRefFields From(const CXRefRecord& record);
  CXRefRecord ToRecord() const;
};

// Host object type of a block kind (8 OB, 10 DB, 12 FC, 13 SFC, 14 FB,
// 15 SFB); -1 for others.
int BlockKindToHostObjectType(int kind);
// "FB12", " fb12 ": kind 14, number 12. OB, FC and FB always; SFB, SFC and
// DB only when all kinds are allowed.
BOOL ParseXRefBlockAddress(const std::string& text, int& kind, int& number, BOOL allowAll);
// The object linked with `object` by the link kind and of the type when it
// is the only one; else null.
HAUTOBJ FindSingleLinkedObject(HAUTOBJ object, int linkKind, int type);
// Removes every blank; the new length.
int RemoveBlanks(std::string& text);
// Record order: area and width, the data block for area 5, byte, bit, the
// using block's kind and number.
bool XRefRecordLess(const CXRefRecord& a, const CXRefRecord& b);

// The location libraries that describe where a block of a language uses
// an operand: ours (the host extension's module) for the sequence blocks;
// the libraries of the other block languages are not part of the system.
// Loaded from the given folder only (the program's), once; a language whose
// library does not load stays without texts.
BOOL InitXRefProviders(const std::string& folder);
void DeleteXRefProviders();

class CXRefEntry {
 public:
  explicit CXRefEntry(const CXRefRecord& record) : m_record(record) {}
  const CXRefRecord& GetRecord() const { return m_record; }
  CXRefFields Fields() const { return CXRefFields::From(m_record); }
  // "FB12" and the like, "??" for a kind without a name.
  std::string GetBlockName() const;
  // The texts of the location in the language of the letter; FALSE (and
  // the texts unchanged) without a provider for the record's block
  // language or when it fails.
  BOOL GetLocationText(char languageLetter, std::string& name, std::string& location) const;

 private:
  CXRefRecord m_record;
};

class CXRefFilter {
 public:
  CXRefFilter() = default;
  explicit CXRefFilter(std::string operand) : m_operand(std::move(operand)) {}
  void SetOperand(const std::string& text) {
    m_areas.clear();
    m_operand = text;
  }
  void SetBlock(const std::string& text) { m_block = text; }
  void SetAccess(char access) { m_access = access; }
  void SetAreas(std::vector<uint8_t> areas) { m_areas = std::move(areas); }
  // The host filter; null when an item does not make one (an operand the
  // front does not describe, an unknown access character or block text).
  HAUTFILTER CreateHostFilter(CCompiler* compiler) const;

 private:
  std::string m_operand;
  std::string m_block;
  char m_access = 0;
  std::vector<uint8_t> m_areas;
};

class CXRefList {
 public:
  // Reads the records of the block folder that pass the filter: the count,
  // -1 on a failure (what was read before it stays). compiler: the
  // document's front (a version-3 front).
  int Build(CCompiler* compiler, HAUTOBJ offlineContainer, const CXRefFilter& filter);
  const std::vector<CXRefEntry>& Entries() const { return m_entries; }
  bool IsSorted() const { return m_sorted; }

 private:
  std::vector<CXRefEntry> m_entries;
  bool m_sorted = false;
};

// Writes the reference data of one block after it was saved. The model
// stays locked from Collect until Unlock.
class CXRefStore {
 public:
  CXRefStore() = default;
  virtual ~CXRefStore() = default;
  CXRefStore(const CXRefStore&) = delete;
  CXRefStore& operator=(const CXRefStore&) = delete;

  // write: replace the block's records; otherwise only delete them. The
  // block's records are replaced as a whole: a write that fails part-way
  // leaves the records saved before. True when everything was written (or
  // deleted); a failure is reported (1077, 1080, 1081, 1083, 1084, 1085).
  bool Collect(CBlock& block, CCompiler* compiler, HAUTOBJ container, HAUTOBJ blockObject, int blockNumber,
               bool write);
  void Unlock();

 protected:
  // A new record object below its data object.
  virtual HAUTOBJ CreateRecordObject(int type, HAUTOBJ parent) { return AUTCreateObject(type, parent); }

 private:
  bool WriteHeader(HAUTOBJ blockObject);
  void WriteAll(CBlock& block);
  void WriteCondition(CKop* kop, CXRefFields record);
  void WriteActions(CLObject* list, CXRefFields record);
  void WriteCall(CLObject* call, const CCallString& callee, CXRefFields record);
  void WriteCallRecords(const CCallString& callee, const CXRefFields& record);
  void WriteReference(const CXRefFields& record, const CCallString* callee);
  HAUTOBJ NextObject(int which, int type, HAUTOBJ parent);
  void Fail(int error);

  std::unique_lock<std::recursive_mutex> m_modelLock;
  CCompiler* m_compiler = nullptr;
  HAUTOBJ m_headers = nullptr, m_references = nullptr, m_calls = nullptr;
  uint16_t m_number = 0;
  bool m_goOn = true;
  int m_error = 0;
  HAUTARRAY m_existing[2] = {};
  int m_used[2] = {};
};
