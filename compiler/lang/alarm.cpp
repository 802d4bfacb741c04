/*
 * Registers, updates or deletes the interlock and supervision message classes of an instance data
 * block at the bound message server. RunAlarmStage gathers block numbers and wishes, binds the
 * host libraries and calls ConfigureAlarms, which chooses between the data functions and the text
 * functions. Both paths walk the same two AlarmClass entries, whose references carry numbers and
 * created marks back into the AlarmPass. The server and text service pointers are process-wide
 * state, so they have to be bound before a configuration starts. Failures go to the instance's
 * error list, and the text library is requested a second time only if that list is empty.
 */
#include "compiler/lang/alarm.h"

#include <cstdio>
#include <vector>

#include "compiler/frame/instance.h"
#include "compiler/frame/message_numbers.h"
#include "compiler/frame/options.h"
#include "compiler/lang/alarm_services.h"
#include "compiler/lang/host_libraries.h"
#include "compiler/lang/object_sets.h"
#include "compiler/lang/textlib.h"
#include "host/objbase/aut.h"

namespace tk::comp::lang {

namespace {

MessageServer* g_server = nullptr;
TextService* g_texts = nullptr;

constexpr int kBlockNumberAttribute = 0x1200008;
constexpr int kMarkLink = 88;
constexpr int kMarkType = 17960961;
constexpr int kMarkAttribute = 7023;
// Also written as the state of message data records in ConfigureWithData, so a change here affects
// both uses.
constexpr int kMarkValue = 514;

// Gives 0 for a null object or a failed read. The attribute is a signed short, and the cast brings
// back numbers above 32767: -25536 becomes 40000.
uint16_t BlockNumber(HAUTOBJ object) {
  short number = 0;
  if (!object || AUTGetShortAttribute(object, kBlockNumberAttribute, &number) != AUT_OK) return 0;
  return static_cast<uint16_t>(number);
}

// The instance data block's single linked object of the marking type gets
// the mark that its alarm classes are configured.
void MarkInstanceBlock(HAUTOBJ db) {
  ObjectArray linked;
  if (!linked.get() || AUTGetLinkedObjects(db, kMarkLink, kMarkType, linked.get()) != AUT_OK) return;
  // With no linked object, or with several, nothing is marked and no error is reported.
  if (linked.Size() == 1) AUTSetLongAttribute(linked.At(0), kMarkAttribute, kMarkValue);
}

// One of the two classes as the configuration sees it.
struct AlarmClass {
  const char* name;
  bool wanted;
  int32_t alarm_switch;
  int32_t ack_bit;
  const char* alarm_text;
  int32_t error;
  // Refers into the AlarmPass, as does `created`, so an entry must not outlive the pass it was
  // made from.
  int32_t& number;
  bool& created;
};

std::vector<AlarmClass> ClassesOf(AlarmPass& pass, const gc_chart_record& chart, AlarmWishes wishes) {
  return {
      {kInterlockClassName, wishes.interlock, chart.interlock_alarm_switch, 0x02, chart.interlock_alarm_text,
       msg::kInterlockClass, pass.interlock_number, pass.interlock_created},
      {kSupervisionClassName, wishes.supervision, chart.supervision_alarm_switch, 0x0200,
       chart.supervision_alarm_text, msg::kSupervisionClass, pass.supervision_number,
       pass.supervision_created},
  };
}

// The data functions; false when the server lacks them.
bool ConfigureWithData(MessageServer& server, AlarmPass& pass, const AlarmContext& context,
                       const gc_chart_record& chart, AlarmWishes wishes, const std::string& library) {
  // This is the sole false result, and it sends ConfigureAlarms on to the text functions. Later
  // failures still return true, so the classes are not configured twice.
  if (!server.HasDataFunctions()) return false;
  if (!chart.instance_db) return true;
  OwnedSet set;
  if (!set.get()) return true;
  AUTSetCurrentObjectSet(set.get());
  HAUTOBJ db = AUTOSEnterObjectSet(set.get(), chart.instance_db);
  if (!db) db = chart.instance_db;
  bool configured = false;
  for (AlarmClass& c : ClassesOf(pass, chart, wishes)) {
    int32_t number = 0;
    // Presence and wish give four cases: absent and unwanted is skipped, absent and wanted is
    // created, present and unwanted is deleted, present and wanted is updated below.
    const bool present = server.Number(db, c.name, &number) >= 0;
    if (!present) {
      if (!c.wanted) continue;
      // Create: the message, its number, its record with the message text.
      AlarmData data;
      // The steps form a chain in which the first negative result stops the rest. The record has
      // to be read before it is written so that the server's other fields are kept.
      int32_t r = server.Create(db, c.name, kAlarmType);
      if (r >= 0) r = server.Number(db, c.name, &number);
      if (r >= 0) r = server.GetData(db, c.name, data);
      if (r >= 0) {
        data.state = kMarkValue;
        data.text = AlarmText(c.alarm_text, pass.fb_number, pass.db_number, library, false);
        r = server.SetData(db, data);
      }
      if (r < 0) {
        context.errors.Add(0, 0, 0, c.error);
        continue;
      }
      c.number = number;
      c.created = true;
    } else if (!c.wanted) {
      c.number = 0;
      server.Delete(db, c.name, kAlarmType);
      continue;
    } else {
      c.number = number;
    }
    AlarmData data;
    // A class just created is read again here, so new and existing classes share the update that
    // follows.
    if (server.GetData(db, c.name, data) < 0) {
      context.errors.Add(0, 0, 0, c.error);
      continue;
    }
    data.state = kMarkValue;
    data.branches = context.parallel_branches + 1;
    const bool one = c.alarm_switch == 1;
    // The modes are rewritten when the class is new or its acknowledge value has to flip; an
    // existing class that already matches keeps its modes. A new class with the bit set and an
    // alarm switch other than 1 gets modes 7 and 10, and with the switch at 1 it gets 1 and 1.
    if (context.message_use_bits & c.ack_bit) {
      if (c.created || data.acknowledge == 0) {
        data.mode1 = one ? 1 : 7;
        data.mode2 = one ? 1 : 10;
        data.acknowledge = 1;
      }
    } else if (c.created || data.acknowledge == 1) {
      data.mode1 = one ? 1 : 8;
      data.mode2 = one ? 1 : 10;
      data.acknowledge = 0;
    }
    if (server.SetData(db, data) < 0) {
      context.errors.Add(0, 0, 0, c.error);
      continue;
    }
    configured = true;
  }
  AUTSetCurrentObjectSet(set.get());
  if (configured) MarkInstanceBlock(db);
  // The save does not depend on `configured`, so it also runs after a pass that merely deleted
  // classes.
  AUTOSSaveObjectSet(set.get(), 0);
  return true;
}

void ConfigureWithTexts(MessageServer* server, AlarmPass& pass, const AlarmContext& context,
                        const gc_chart_record& chart, AlarmWishes wishes, const std::string& library) {
  if (!chart.instance_db) return;
  OwnedSet set;
  HAUTOBJ db = nullptr;
  if (set.get()) {
    AUTSetCurrentObjectSet(set.get());
    db = AUTOSEnterObjectSet(set.get(), chart.instance_db);
  }
  // Second try: if the data block could not be entered in a set of its own, the object set of the
  // sequencer block is used.
  if (!db && chart.block) {
    if (HAUTSET block_set = AUTGetObjectsObjectSet(chart.block)) {
      AUTSetCurrentObjectSet(block_set);
      db = AUTOSEnterObjectSet(block_set, chart.instance_db);
    }
  }
  if (!db) {
    context.errors.Add(msg::kAtChart, 0, 0, msg::kAlarmObjectSet);
    return;
  }
  bool configured = false;
  for (AlarmClass& c : ClassesOf(pass, chart, wishes)) {
    int32_t number = 0;
    const bool present = server && server->Number(db, c.name, &number) >= 0;
    if (!c.wanted) {
      if (present) {
        c.number = 0;
        server->Delete(db, c.name, kAlarmType);
      }
      continue;
    }
    // Without a server an unwanted class needs no work, but a wanted one is an error.
    if (!server) {
      context.errors.Add(0, 0, 0, c.error);
      continue;
    }
    AlarmTexts texts;
    int32_t r = 0;
    if (!present) {
      r = server->Create(db, c.name, kAlarmType);
      if (r >= 0) r = server->Number(db, c.name, &number);
      if (r >= 0) r = server->ReadTexts(db, c.name, texts);
      if (r >= 0) texts.text = AlarmText(c.alarm_text, pass.fb_number, pass.db_number, library, true);
    } else {
      // An existing class keeps its message text; the switch and branch fields are renewed for
      // both cases below.
      r = server->ReadTexts(db, c.name, texts);
    }
    if (r >= 0) {
      texts.no_switch = c.alarm_switch == 1 ? 0 : 1;
      texts.branches = context.parallel_branches + 1;
      r = server->WriteTexts(db, c.name, texts);
    }
    if (r < 0) {
      context.errors.Add(0, 0, 0, c.error);
      continue;
    }
    // Reached after a successful write, so a failure leaves the number and created mark in the
    // pass as they were.
    c.number = number;
    if (!present) c.created = true;
    configured = true;
  }
  if (configured) MarkInstanceBlock(db);
  if (set.get()) AUTOSSaveObjectSet(set.get(), 0);
}

}  // namespace

void BindMessageServer(MessageServer* server) { g_server = server; }
void BindTextService(TextService* service) { g_texts = service; }
MessageServer* BoundMessageServer() { return g_server; }
TextService* BoundTextService() { return g_texts; }

AlarmWishes WishesOf(int32_t message_use) {
  // The interlock class is wanted when bit 0x02 or 0x04 is set, the supervision class when 0x0200
  // or 0x0400 is. Bits 0x0204 therefore ask for both.
  const int32_t bits = MessageUseToBits(message_use);
  return {(bits & 0x06) != 0, (bits & 0x0600) != 0};
}

std::string AlarmText(const char* alarm_text, uint32_t fb, uint32_t db, const std::string& library,
                      bool allow_short) {
  const char* text = alarm_text ? alarm_text : "";
  // The precisions 220 and 64 cap the two texts, so the longest result fits the buffer. Doubled
  // percent signs leave literal placeholders: "Fault", FB 10, DB 20 and library "Lib" give "Fault
  // FB10, DB20, S@1W%03u@  @1W%t#Lib@".
  char buffer[512];
  if (library.empty() && allow_short)
    std::snprintf(buffer, sizeof buffer, "%.220sFB%u, DB%u, S@1W%%03u@", text, fb, db);
  else
    std::snprintf(buffer, sizeof buffer, "%.220s FB%u, DB%u, S@1W%%03u@  @1W%%t#%.64s@", text, fb, db,
                  library.c_str());
  return buffer;
}

void ConfigureAlarms(AlarmPass& pass, const AlarmContext& context, const gc_chart_record& chart,
                     AlarmWishes wishes) {
  CurrentSetGuard guard;
  if (chart.block) {
    if (HAUTSET block_set = AUTGetObjectsObjectSet(chart.block)) AUTSetCurrentObjectSet(block_set);
  }
  const std::string library = TextLibrary(pass, context, false, chart);
  MessageServer* server = g_server;
  int32_t form = 0;
  if (server && server->GetDataBase(chart.block, &form)) {
    // Form 0 with no wish means nothing to do. Otherwise the form is asked for again after the
    // Number call, and the new value decides the path.
    if (form == 0) {
      if (!wishes.interlock && !wishes.supervision) return;
      int32_t number = 0;
      if (server->Number(chart.block, kInterlockClassName, &number) >= 0) pass.interlock_number = number;
      server->GetDataBase(chart.block, &form);
    }
    // A form other than 1, a server without GetDataBase or one without data functions ends in the
    // text path, as does a null server.
    if (form == 1 && ConfigureWithData(*server, pass, context, chart, wishes, library)) return;
  }
  ConfigureWithTexts(server, pass, context, chart, wishes, library);
}

void RunAlarmStage(Instance& instance, const gc_chart_record& chart, int32_t parallel_branches) {
  AlarmPass pass;
  pass.fb_number = BlockNumber(chart.block);
  pass.db_number = BlockNumber(chart.instance_db);
  const AlarmContext context{instance.errors, instance.warnings, instance.steps,
                             MessageUseToBits(instance.options.message_use), parallel_branches};
  const AlarmWishes wishes = WishesOf(instance.options.message_use);
  // Has to precede ConfigureAlarms, which reads the bound server pointer at its start.
  BindInstalledHostLibraries();
  ConfigureAlarms(pass, context, chart, wishes);
  // Errors added by ConfigureAlarms count here too, so a failed class prevents this second
  // TextLibrary call.
  if ((wishes.interlock || wishes.supervision) && instance.errors.Count() == 0)
    TextLibrary(pass, context, true, chart);
}

}  // namespace tk::comp::lang
