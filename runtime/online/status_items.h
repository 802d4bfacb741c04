// The items of the block-status request: each names one area of the
// monitored instance data block by a 6-byte address and turns that area's
// bytes into calls on the block's steps and transitions or into state of
// the monitor manager.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "host/onlblock/onlblock.h"

namespace qor::online {

class CTqcpu;
struct CStatusRequest;

// One entry of an answer: its data (behind the 4 header bytes), checked to
// lie inside the answer. A missing entry has no data.
struct CAnswerEntry {
  const uint8_t* data = nullptr;
  uint32_t length = 0;
};

using CItemKey = std::array<uint8_t, 3>;

// Item classes and area kinds.
enum : uint8_t { kClassUnit = 1, kClassStepFlags = 7 };
enum : uint16_t {
  kUnitActiveSteps = 1,
  kUnitFaultySteps = 2,
  kUnitValidTransitions = 3,
  kUnitTrueTransitions = 4,
  kUnitCycle = 8,
  kUnitParameter = 10,
  kUnitWord26 = 11,
  kUnitPosition = 16,
  kKeyStepFlags = 13,
};

class CStatusItem {
 public:
  CStatusItem();
  virtual ~CStatusItem() = default;
  CStatusItem(const CStatusItem&) = delete;
  CStatusItem& operator=(const CStatusItem&) = delete;

  virtual void Evaluate(const CAnswerEntry& entry, const CAnswerEntry& old, const CItemKey& key, CTqcpu& cpu,
                        CStatusRequest& request) = 0;
  // Computes the address; false when the item has none.
  virtual bool BuildAddress(const CTqcpu& cpu) = 0;
  virtual bool IsActive() const { return !suppressed && active; }
  virtual bool GetKey(CItemKey& key) const = 0;
  void Dispatch(const CAnswerEntry& entry, const CAnswerEntry& old, const CItemKey& key, CTqcpu& cpu,
                CStatusRequest& request);

  uint16_t id = 0;
  uint8_t itemClass = 0, group = 0;
  uint32_t flag = 0;
  bool suppressed = false, active = true, dispatchAlways = false, noChaining = false, hasAddress = false;
  CStatusItem* chained = nullptr;
  tk::onl::StatusItemAddress address{};

  uint8_t Count() const { return address[1]; }
  uint16_t Db() const { return static_cast<uint16_t>(address[2] << 8 | address[3]); }
  uint16_t Offset() const { return static_cast<uint16_t>(address[4] << 8 | address[5]); }

 protected:
  void SetAddress(uint8_t code, uint32_t count, uint16_t db, uint32_t offset);
};

// An area of the block: lists, cycle value, parameter word, position.
class CStatusReqUnit final : public CStatusItem {
 public:
  explicit CStatusReqUnit(uint16_t kind) : unitKind(kind) {}
  void Evaluate(const CAnswerEntry& entry, const CAnswerEntry& old, const CItemKey& key, CTqcpu& cpu,
                CStatusRequest& request) override;
  bool BuildAddress(const CTqcpu& cpu) override;
  bool IsActive() const override { return true; }
  bool GetKey(CItemKey& key) const override;
  uint16_t unitKind;
};

// The first bytes of one step's record.
class CStatusStepFlags final : public CStatusItem {
 public:
  explicit CStatusStepFlags(int step) : stepId(step) {}
  void Evaluate(const CAnswerEntry& entry, const CAnswerEntry& old, const CItemKey& key, CTqcpu& cpu,
                CStatusRequest& request) override;
  bool BuildAddress(const CTqcpu& cpu) override;
  bool GetKey(CItemKey& key) const override;
  int stepId;
};

class CStatusReqList {
 public:
  void Add(std::unique_ptr<CStatusItem> item, uint8_t itemClass, uint8_t group, uint32_t flag);
  CStatusItem* Find(uint16_t id) const;
  void Clear();
  void Sort();
  void LinkDuplicates();
  const std::vector<std::unique_ptr<CStatusItem>>& Items() const { return m_items; }

 private:
  std::vector<std::unique_ptr<CStatusItem>> m_items;
  std::map<uint16_t, CStatusItem*> m_byId;
};

// The defaults of step-flag items.
struct CStatusParamBlock {
  uint32_t flag = 1;
  uint8_t group = 0;
};

}  // namespace qor::online
