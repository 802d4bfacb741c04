// Alarm message classes of a sequencer block and its text library: the
// interlock and supervision classes at the message server for the block's
// instance data block, and the library of step texts that their message
// texts refer to.
#pragma once

#include <cstdint>
#include <string>

#include "compiler/tkcomp.h"

namespace tk::comp {
class MessageList;
class SymbolTable;
class Instance;
}  // namespace tk::comp

namespace tk::comp::lang {

inline constexpr char kInterlockClassName[] = "TAKRO_INTERLOCK_ERROR";
inline constexpr char kSupervisionClassName[] = "TAKRO_SUPERVISION_FAULT";
inline constexpr char kAlarmType[] = "alarm_s";

// What one compile pass keeps of its alarms.
struct AlarmPass {
  uint16_t fb_number = 0;
  uint16_t db_number = 0;
  int32_t interlock_number = 0;
  int32_t supervision_number = 0;
  bool interlock_created = false;
  bool supervision_created = false;
  bool library_off = false;
  bool library_filled = false;
};

// What the configuration reads and writes of its instance.
struct AlarmContext {
  MessageList& errors;
  MessageList& warnings;
  const SymbolTable& steps;
  int32_t message_use_bits;  // message use in bit form
  int32_t parallel_branches;
};

struct AlarmWishes {
  bool interlock = false;
  bool supervision = false;
};
// Which alarm classes a message use (either form) asks for.
AlarmWishes WishesOf(int32_t message_use);

// The message text of a class: the long form, or the short form without a
// library reference when `library` is empty and `allow_short`.
std::string AlarmText(const char* alarm_text, uint32_t fb, uint32_t db, const std::string& library,
                      bool allow_short);

// Registers, updates or removes the two classes as wished.
void ConfigureAlarms(AlarmPass& pass, const AlarmContext& context, const gc_chart_record& chart,
                     AlarmWishes wishes);

// The alarm stage of a generating compile after its checks: the classes as
// the instance's message use asks, then, when an alarm is wanted and no
// error exists, the text library.
void RunAlarmStage(Instance& instance, const gc_chart_record& chart, int32_t parallel_branches);

}  // namespace tk::comp::lang
