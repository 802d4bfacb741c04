// The compiler options of an instance and the block version derived from them.
#pragma once

#include <cstdint>

namespace tk::comp {

// The four block-version flags; the required version is the highest set.
struct VersionFlags {
  bool v3 = false;
  bool v4 = false;
  bool v50 = false;
  bool v51 = false;
};

class Options {
 public:
  int32_t runtime_block = 72;
  int32_t warning_level = 213;
  int32_t condition_editor = 227;
  int32_t target_machine = 233;
  int32_t message_use = 240;
  int32_t fb_interface = 252;
  int32_t ssb_level = 262;
  int32_t crit_avail = 1;
  int32_t sskip_avail = 1;
  int32_t sskip_on = 1;
  int32_t ack_req = 1;
  int32_t sync_avail = 0;
  int32_t perm_il_man = 0;
  int32_t swm_lock = 0;
  int32_t v5_actions = 0;
  int32_t plc_open = 0;
  int32_t save_switching = 0;

  // Setters: true when the value was taken; they recompute `version` from
  // their own step.
  bool SetRuntimeBlock(int32_t v);
  bool SetWarningLevel(int32_t v);
  bool SetConditionEditor(int32_t v);
  bool SetTargetMachine(int32_t v);
  bool SetMessageUse(int32_t v);
  bool SetFbInterface(int32_t v);
  bool SetSsbLevel(int32_t v);
  bool SetCritAvail(int32_t v);
  bool SetSskipAvail(int32_t v);
  bool SetSskipOn(int32_t v);
  bool SetAckReq(int32_t v);
  bool SetSyncAvail(int32_t v);
  bool SetPermIlMan(int32_t v);
  bool SetSwmLock(int32_t v);
  bool SetV5Actions(int32_t v);
  bool SetPlcOpen(int32_t v);
  bool SetSaveSwitching(int32_t v);

  bool Reduced() const { return ssb_level == 265 || ssb_level == 266; }
  bool IndividualRecords() const { return ssb_level == 262 || ssb_level == 264; }

  // Recomputes the version flags from step 1, 2 or 3 on.
  void RecomputeVersion(int step);

  VersionFlags version;
};

// Message use in bit form and back.
int32_t MessageUseToBits(int32_t value);
int32_t MessageUseToCode(int32_t value);
bool IsMessageUseCode(int32_t value);

}  // namespace tk::comp
