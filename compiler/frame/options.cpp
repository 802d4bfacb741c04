/*
 * Checks and stores the compile options and derives the version flags from them. A setter that
 * refuses a value returns false before it changes anything. Setters whose option bears on the
 * version then call RecomputeVersion, which tests the highest version first and stops at the first
 * one needed. On the way it rewrites message_use, into bits where a test succeeds and into one of
 * five codes where the last test fails.
 */
#include "compiler/frame/options.h"

namespace tk::comp {

namespace {
bool Flag(int32_t v) { return v == 0 || v == 1; }
}  // namespace

bool IsMessageUseCode(int32_t v) { return v == 240 || v == 241 || v == 242 || v == 245 || v == 246; }

int32_t MessageUseToBits(int32_t v) {
  switch (v) {
    case 240: return 0;
    case 241: return 0x0404;
    case 242: return 0x0202;
    case 245: return 0x0101;
    case 246: return 0x8181;
    default: return v;
  }
}

int32_t MessageUseToCode(int32_t v) {
  if (IsMessageUseCode(v)) return v;
  auto has = [v](int32_t bits) { return (v & bits) == bits; };
  // 0x8181 contains 0x0101 and so must be tested first, or 246 would come back as 245. Extra bits
  // are ignored: 0x0181 gives 245.
  if (has(0x8181)) return 246;
  if (has(0x0101)) return 245;
  if (has(0x0202)) return 242;
  if (has(0x0404)) return 241;
  return 240;
}

bool Options::SetRuntimeBlock(int32_t v) {
  if (v < 0 || v > 65535) return false;
  runtime_block = v;
  return true;
}
bool Options::SetWarningLevel(int32_t v) {
  if (v < 210 || v > 213) return false;
  warning_level = v;
  return true;
}
bool Options::SetConditionEditor(int32_t v) {
  if (v < 220 || v > 227) return false;
  condition_editor = v;
  return true;
}
bool Options::SetTargetMachine(int32_t v) {
  if (v < 230 || v > 235) return false;
  target_machine = v;
  RecomputeVersion(3);
  return true;
}
bool Options::SetMessageUse(int32_t v) {
  if (!IsMessageUseCode(v)) {
    // Each of the five codes has bits outside 0x8787, so no code can be taken for a pattern. A
    // pattern may set at most one of the three low bits in each byte: 0x0102 passes, 0x0300 does
    // not.
    if ((v & ~0x8787) != 0) return false;
    auto one = [v](int32_t a, int32_t b, int32_t c) {
      return ((v & a) ? 1 : 0) + ((v & b) ? 1 : 0) + ((v & c) ? 1 : 0) <= 1;
    };
    if (!one(0x01, 0x02, 0x04) || !one(0x0100, 0x0200, 0x0400)) return false;
  }
  message_use = v;
  RecomputeVersion(3);
  return true;
}
bool Options::SetFbInterface(int32_t v) {
  if (v < 250 || v > 253) return false;
  fb_interface = v;
  // ack_req must be 0 with 253, and SetAckReq refuses 1 while it is selected. Leaving 253 does not
  // restore the earlier value.
  if (v == 253) ack_req = 0;
  RecomputeVersion(2);
  return true;
}
bool Options::SetSsbLevel(int32_t v) {
  if (v < 260 || v > 266) return false;
  ssb_level = v;
  RecomputeVersion(1);
  return true;
}
bool Options::SetCritAvail(int32_t v) {
  if (!Flag(v) || (Reduced() && v != 0)) return false;
  crit_avail = v;
  return true;
}
bool Options::SetSskipAvail(int32_t v) {
  if (!Flag(v) || (Reduced() && v != 0)) return false;
  sskip_avail = v;
  return true;
}
bool Options::SetSskipOn(int32_t v) {
  if (!Flag(v) || ((Reduced() || sskip_avail == 0) && v != 0)) return false;
  sskip_on = v;
  return true;
}
bool Options::SetAckReq(int32_t v) {
  if (!Flag(v) || (fb_interface == 253 && v != 0)) return false;
  ack_req = v;
  return true;
}
bool Options::SetSyncAvail(int32_t v) {
  if (!Flag(v)) return false;
  sync_avail = v;
  RecomputeVersion(3);
  return true;
}
bool Options::SetPermIlMan(int32_t v) {
  if (!Flag(v)) return false;
  perm_il_man = v;
  RecomputeVersion(3);
  return true;
}
bool Options::SetSwmLock(int32_t v) {
  if (!Flag(v)) return false;
  swm_lock = v;
  RecomputeVersion(2);
  return true;
}
bool Options::SetV5Actions(int32_t v) {
  if (!Flag(v)) return false;
  v5_actions = v;
  RecomputeVersion(2);
  return true;
}
bool Options::SetPlcOpen(int32_t v) {
  if (!Flag(v)) return false;
  plc_open = v;
  return true;
}
bool Options::SetSaveSwitching(int32_t v) {
  if (!Flag(v)) return false;
  save_switching = v;
  RecomputeVersion(1);
  return true;
}

// Steps 1, 2 and 3 decide v51, v50 and v4, and a failed test falls through to the next step. A
// start at step 3 leaves v51 and v50 as they were.
void Options::RecomputeVersion(int step) {
  if (step <= 1) {
    if (Reduced() || save_switching == 1) {
      version.v51 = version.v50 = version.v4 = version.v3 = true;
      message_use = MessageUseToBits(message_use);
      return;
    }
    version.v51 = false;
  }
  if (step <= 2) {
    if (fb_interface == 250 || swm_lock == 1 || v5_actions == 1) {
      version.v50 = version.v4 = version.v3 = true;
      message_use = MessageUseToBits(message_use);
      return;
    }
    version.v50 = false;
  }
  int32_t bits = MessageUseToBits(message_use);
  // No code stands for a pattern that sets just one of 0x02 and 0x0200, such as 0x0102, so it
  // needs v4. 0x0202 sets both and can become 242.
  bool needs_v4 = !IsMessageUseCode(message_use) && (((bits & 0x02) != 0) != ((bits & 0x0200) != 0));
  if (target_machine == 235 || sync_avail == 1 || perm_il_man == 1 || needs_v4) {
    version.v4 = true;
    message_use = bits;
    return;
  }
  version.v4 = false;
  message_use = MessageUseToCode(message_use);
}

}  // namespace tk::comp
