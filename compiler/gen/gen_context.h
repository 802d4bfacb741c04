// What every generator of a compile gets: the instance with its options and
// message lists, the chart and its analysis, the host handles of the block,
// the offsets of the instance data, the element counter of the networks,
// the block-wide jump labels and the title writer.
//
// A generator is a function of the context, e.g.
//   void GenTransitions(GenContext& ctx);
// It emits code only while ctx.generate is set (otherwise it checks and
// reports), reports errors through ctx.Error (never straight into the list:
// a message the list cannot take must still fail the compile), and opens
// one StatementEmitter (emitter.h) per network at ctx.element.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/frame/analyser.h"
#include "compiler/frame/instance.h"
#include "compiler/frame/messages.h"
#include "compiler/frame/options.h"
#include "compiler/layout/items.h"
#include "compiler/layout/layout.h"
#include "compiler/tkcomp.h"

namespace tk::comp::gen {

class NetTitles;
class IfaceBuilder;
struct GenContext;

// The criteria coder: the operation codes and the operand addresses of a
// transition ('T') or interlock ('L') condition of index `index`; false
// when it failed (it has reported why).
using CriteriaFn = bool (*)(GenContext& ctx, char kind, int32_t index, const gc_statement* statements,
                               std::vector<uint8_t>& codes, std::vector<uint8_t>& addresses);

// The host objects every statement and declaration call needs.
struct HostHandles {
  HBCCONTEXT context = nullptr;
  HAUTOBJ container = nullptr;
  HAUTOBJ block = nullptr;
  HBCSESSION session = nullptr;     // the program session of the compile
  HBCDECL declarations = nullptr;   // the block's declaration list while the interface is built
};

// Jump labels of one block. Labels are block-wide (a network jumps into
// another by label) and the host takes at most four characters; a name the
// host cannot take as it stands (longer, or not a label's characters) gets
// an alias of its own, so two names never share a host label, however many
// there are. Every use of a name, in any network of the block, gives the
// same host label.
class LabelTable {
 public:
  // The host label of a name; empty for an empty name.
  std::string HostLabel(std::string_view name);
  // Notes that the name marks a statement; false when it marks one already.
  bool Define(std::string_view name);
  // Whether a text is a label the host takes as it stands.
  static bool HostForm(std::string_view text);
  size_t Size() const { return names_.size(); }

 private:
  std::string NextAlias();

  std::map<std::string, std::string, std::less<>> names_;  // name -> host label
  std::set<std::string, std::less<>> taken_;               // host labels handed out
  std::set<std::string, std::less<>> defined_;
  uint32_t next_alias_ = 0;
};

struct GenContext {
  GenContext(Instance& instance, const gc_chart_record& chart, ChartCounts& counts, ChartAnalyser& analyser,
             bool generate);
  GenContext(const GenContext&) = delete;
  GenContext& operator=(const GenContext&) = delete;

  Instance& instance;
  const gc_chart_record& chart;
  ChartCounts& counts;
  ChartAnalyser& analyser;
  MessageList& errors;
  MessageList& warnings;
  const Options& options;

  // Code is produced; cleared by the driver and by generators after an error.
  bool generate;
  // Next network element (0 is the sequencer body). A generator passes it to
  // the emitter of a network and counts it up after the network's title.
  int32_t element = 1;
  int32_t fb_number = 0;
  int32_t db_number = 0;
  // Message numbers of the interlock and supervision alarm classes.
  int32_t interlock_message = 0;
  int32_t supervision_message = 0;

  HostHandles host;
  // Null when the driver could not make them (then skip what needs them).
  NetTitles* titles = nullptr;
  IfaceBuilder* iface = nullptr;
  // The instance data layout: offsets of the statics, records and tables;
  // null while the interface builder has not run.
  const layout::Layout* layout = nullptr;
  LabelTable labels;

  // Set by every error that goes through Error, kept even when the list
  // could not take the message.
  bool failed = false;
  // The instance data length for the block's attribute; written with the
  // stored block (-1: not known).
  int32_t data_length = -1;

  // Records (location, element, detail, number) in the error list.
  void Error(int32_t location, int32_t element, int32_t detail, int32_t number);
  void Warning(int32_t location, int32_t element, int32_t detail, int32_t number);
  // An error exists (listed, or lost on the way).
  bool HasErrors() const { return failed || errors.Count() != 0; }
};

}  // namespace tk::comp::gen
