// Sequencer bodies of small charts for the body's tests: the chart analysed,
// its topology and instance data layout, the interface items placed, the
// body's input; the interface as declaration text and the instance data
// with its initial values; statements assembled by the block library.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/frame/analyser.h"
#include "compiler/frame/messages.h"
#include "compiler/frame/options.h"
#include "compiler/frame/symbols.h"
#include "compiler/gen/seq_body.h"
#include "compiler/layout/items.h"
#include "compiler/layout/layout.h"
#include "host/blkcomp/stl/stl.h"
#include "tests/compiler/chart_builder.h"
#include "compiler/frame/topology.h"
#include <cstdio>
#include <gtest/gtest.h>

namespace seq_fixture {

using namespace tk::comp;
using layout::Item;

// Everything a test can vary about a Body. Within this header only `fb_interface` 250 is treated
// specially; the other numbers are handed on unchanged to the layout and the body's input. With
// the default 252 the parameters come from layout::StandardParameters.
struct Settings {
  tk::comp::layout::Level level{true, false, false, false};
  int32_t fb_interface = 252;
  int32_t ssb = 262;
  int32_t target_machine = 233;
  int32_t message_use = 240;
  bool save_switching = false;
  // Takes effect only when `save_switching` and `level.v51` are both set, because the matrix it
  // clears is built only then.
  bool forbid_parallel = false;  // switch memory: no two sequences together
  bool ack_req = true;
  bool sskip_on = true;
  // The layout gets both as numbers, while the body's input is told only whether each is above
  // zero.
  int32_t pre = 0, post = 0;
  // FB interface 250: the standard rows the block has.
  std::vector<int> inputs, outputs;
};

// Names steps "Step<n>" and transitions "Trans<n>" (the builder's "S1x"
// would meet the list S1X).
inline void Rename(const std::vector<gc_chart_node*>& nodes) {
  // Nodes of other kinds leave `name` empty and so keep the name they have. Body copies the names
  // while it is constructed, so renaming has to come first.
  for (gc_chart_node* n : nodes) {
    std::string name;
    if (n->kind == GC_NODE_STEP) name = "Step" + std::to_string(n->number);
    if (n->kind == GC_NODE_TRANSITION) name = "Trans" + std::to_string(n->number);
    if (!name.empty()) std::snprintf(n->name, sizeof n->name, "%s", name.c_str());
  }
}

// The constructor does all the work; the methods only read its results. Listing works from `in`,
// InstanceData from `items` and `layout`, and DeclarationText and Find from `items`. A later
// change to `layout_in` or `data` therefore reaches none of them.
class Body {
 public:
  Body(tkcomp_test::Chart& chart, const Settings& s);

  // Members are initialised in the order they are declared: `options` has to stand before the two
  // symbol tables that take it, and the tables, `counts` and `errors` before `analyser`, whose
  // constructor is given all four.
  tk::comp::Options options;
  tk::comp::SymbolTable steps{true, options};
  tk::comp::SymbolTable transitions{false, options};
  tk::comp::ChartCounts counts;
  tk::comp::MessageList errors;
  tk::comp::ChartAnalyser analyser;
  // Result of Analyse, 0 on success. The constructor carries on after any other value, so a test
  // should check this before it relies on the rest.
  int32_t analysis = 0;
  tk::comp::layout::LayoutInput layout_in;
  tk::comp::layout::Layout layout;
  tk::comp::layout::ItemInput data;
  std::vector<tk::comp::layout::Item> items;  // parameters and statics, placed
  tk::comp::gen::SeqInput in;

  // The body as a listing.
  std::vector<std::string> Listing() const;
  // The interface as declaration source text.
  std::string DeclarationText() const;
  // The instance data with the initial values of the items.
  std::vector<uint8_t> InstanceData() const;
  // Byte offset (and bit) of an item by dotted path ("MOP.INIT", "SAX").
  bool Find(const std::string& path, int32_t& byte, int32_t& bit) const;
};

// The body's statements assembled by the block library, the way the
// statement emitter hands them over: operation codes by their mnemonic,
// named bits by name, record bits as DIX [ARn,P#byte.bit].
class AsmSink : public tk::comp::gen::SeqSink {
 public:
  // The pointer is kept as given and never freed here, so the declarations must outlive the sink's
  // last statement. With null, names that stay unresolved are not reported.
  explicit AsmSink(void* declarations) : decl_(declarations) {}
  void Text(std::string_view text) override;
  void Call(std::string_view text, const std::vector<std::string>& params) override;
  void Op(int code) override;
  void Bit(int code, std::string_view name) override;
  void LocalBit(int code, std::string_view name) override;
  void IndirectBit(int code, int reg, int byte, int bit) override;
  void Jump(int code, std::string_view label) override;
  void Label(std::string_view label) override;

  tk::blkcomp::CodeList list;
  // Also receives the text of a call parameter that does not parse and, when declarations are
  // given, statements whose names are not found there. One statement can add several entries.
  std::vector<std::string> failures;  // statements the assembler refused

 private:
  void* decl_;
};

// One network of statement texts ("LABL: ..." for a label).
tk::blkcomp::CodeList AssembleNetwork(const std::vector<std::string>& lines, void* declarations,
                                      std::vector<std::string>& failures);




namespace detail {

// A null statement has no condition; otherwise a non-empty operation or a non-empty operand is
// enough.
inline bool HasCondition(const gc_statement* s) { return s && (s->operation[0] != 0 || s->operand[0] != 0); }

// Row types of the standard parameters.
inline Item Parameter(int32_t section, std::string_view name) {
  Item item;
  item.section = section;
  item.name = std::string(name);
  // BOOL holds unless the table below lists the exact name: "S_NO" becomes INT, while a name
  // missing from the table stays BOOL.
  item.type = layout::kBool;
  static const std::pair<const char*, int32_t> kTyped[] = {
      {"S_SEL", layout::kInt},       {"S_NO", layout::kInt},         {"T_NO", layout::kInt},
      {"S_TIME", layout::kTime},     {"S_TIMEOK", layout::kTime},    {"S_CRITLOC", layout::kDword},
      {"S_CRITLOCERR", layout::kDword}, {"S_CRITSUP", layout::kDword}, {"S_STATE", layout::kWord},
      {"T_CRIT", layout::kDword},    {"T_CRITOLD", layout::kDword},  {"T_CRITFLT", layout::kDword}};
  for (const auto& [n, t] : kTyped)
    if (name == n) item.type = t;
  return item;
}

const char* TypeText(int32_t type) {
  switch (type) {
    case layout::kBool: return "BOOL";
    case layout::kByte: return "BYTE";
    case layout::kWord: return "WORD";
    case layout::kInt: return "INT";
    case layout::kDword: return "DWORD";
    case layout::kTime: return "TIME";
    default: return "?";
  }
}

// Structures recurse, so nested members are written out in full at any depth. Array bounds start
// at 0: a count of 8 gives ARRAY [0..7].
inline void Declare(const Item& item, std::string& out) {
  out += item.name + " : ";
  if (item.type == layout::kArray) {
    out += "ARRAY [0.." + std::to_string(item.count - 1) + "] OF ";
    if (item.element_type == layout::kStruct) {
      out += "STRUCT\n";
      for (const Item& m : item.members) Declare(m, out);
      out += "END_STRUCT;\n";
    } else {
      out += std::string(TypeText(item.element_type)) + ";\n";
    }
  } else if (item.type == layout::kStruct) {
    out += "STRUCT\n";
    for (const Item& m : item.members) Declare(m, out);
    out += "END_STRUCT;\n";
  } else {
    out += std::string(TypeText(item.type)) + ";\n";
  }
}

// Writes the high byte first, whatever the host's byte order: 0x0102 with size 2 puts 01 at
// `offset` and 02 after it. Higher bits that do not fit in `size` are dropped. The caller must
// make sure `d` reaches offset + size.
inline void Put(std::vector<uint8_t>& d, int32_t offset, int32_t size, int64_t v) {
  for (int32_t i = 0; i < size; ++i)
    d[static_cast<size_t>(offset + i)] = static_cast<uint8_t>((v >> (8 * (size - 1 - i))) & 0xFF);
}

// BOOL would fall into the default and count as 4 bytes, so callers sort it out beforehand: Value
// returns early for it and InstanceData uses size 0.
inline int32_t ScalarSize(int32_t type) {
  switch (type) {
    case layout::kByte: return 1;
    case layout::kWord:
    case layout::kInt: return 2;
    default: return 4;
  }
}

inline void Value(std::vector<uint8_t>& d, int32_t type, int32_t offset, int32_t bit, const std::string& text) {
  if (type == layout::kBool) {
    // The bit is OR-ed in, so bits already set in the same byte survive. Text other than TRUE
    // writes nothing and relies on the buffer starting out as zeros.
    if (text == "TRUE") d[static_cast<size_t>(offset)] |= static_cast<uint8_t>(1u << bit);
    return;
  }
  // The text must start with a decimal number; std::stoll throws if it finds none.
  Put(d, offset, ScalarSize(type), std::stoll(text));
}

// Members of a structure placed from `base` (the host's rules inside).
inline void Members(std::vector<uint8_t>& d, const std::vector<Item>& members, int32_t base) {
  // Member offsets count from the start of their own structure, so each level adds its base: a
  // structure at 40 holding one at 6 with a member at 2 writes to byte 48.
  for (const Item& m : members) {
    if (m.type == layout::kStruct) {
      Members(d, m.members, base + m.offset);
    } else if (!m.init.empty()) {
      Value(d, m.type, base + m.offset, m.bit, m.init.front());
    }
  }
}

}  // namespace detail
using namespace detail;

inline Body::Body(tkcomp_test::Chart& chart, const Settings& s)
    : analyser(counts, errors, steps, transitions, s.save_switching) {
  // Each table is given the other's address before the analysis starts.
  steps.SetOther(&transitions);
  transitions.SetOther(&steps);
  analysis = analyser.Analyse(&chart.Record());
  if (analysis == 0) analyser.Publish(true);
  const auto& step_nodes = analyser.Steps();
  const auto& transition_nodes = analyser.Transitions();

  layout::LayoutInput& li = layout_in;
  li.level = s.level;
  li.fb_interface = s.fb_interface;
  li.ssb = s.ssb;
  li.target_machine = s.target_machine;
  li.message_use = s.message_use;
  li.crit_avail = false;
  li.ack_req = s.ack_req;
  li.sskip_on = s.sskip_on;
  li.save_switching = s.save_switching;
  // Entry 0 of each node list is not counted: a list of 4 step entries gives 3 steps. The loops
  // over steps further down treat entry 0 apart in the same way.
  li.steps = static_cast<int32_t>(step_nodes.size()) - 1;
  li.transitions = static_cast<int32_t>(transition_nodes.size()) - 1;
  li.max_sact = counts.parallel_branches;
  li.max_tval = counts.branches;
  li.pre = s.pre;
  li.post = s.post;
  li.chains = counts.chains;
  li.supervisions = counts.supervisions;
  li.interlocks = counts.interlocks;

  // Parameters.
  std::vector<Item> params;
  // For 250 the parameters are just the rows the test picked, inputs before outputs, and their
  // length, rounded by layout::Even, goes to the layout. Other interfaces take the standard set
  // and leave `user_param_length` alone.
  if (s.fb_interface == 250) {
    for (int r : s.inputs) params.push_back(Parameter(layout::kInput, gen::SeqInputName(r)));
    for (int r : s.outputs) params.push_back(Parameter(layout::kOutput, gen::SeqOutputName(r)));
    li.user_param_length = layout::Even(layout::Place(params, 0));
  } else {
    params = layout::StandardParameters(s.fb_interface);
    layout::Place(params, 0);
  }
  if (s.save_switching && s.level.v51) li.switch_sequences = static_cast<int32_t>(analyser.Sequences().size());

  Topology topo = BuildTopology(analyser, li.max_sact, errors);
  // Compute reads `layout_in`, so each field, including `user_param_length` and
  // `switch_sequences`, must be set by now.
  layout = layout::Compute(li);
  data.step_names.clear();
  for (size_t i = 0; i < step_nodes.size(); ++i) {
    data.step_names.push_back(step_nodes[i]->name);
    data.step_numbers.push_back(step_nodes[i]->number);
  }
  for (size_t i = 0; i < transition_nodes.size(); ++i) {
    data.transition_names.push_back(transition_nodes[i]->name);
    data.transition_numbers.push_back(transition_nodes[i]->number);
  }
  if (s.save_switching && s.level.v51) {
    // Entry 0: the number of sequences; then the sequence of each step.
    data.switch_table.push_back(static_cast<uint8_t>(li.switch_sequences));
    for (size_t i = 1; i < step_nodes.size(); ++i) {
      // A step without a sequence, whether past the end of the list or negative, is stored as 0.
      // With 2 sequences and steps in sequences 1, 1 and 2, the table reads 2, 1, 1, 2.
      int32_t seq = i < analyser.StepSequence().size() ? analyser.StepSequence()[i] : -1;
      data.switch_table.push_back(static_cast<uint8_t>(seq < 0 ? 0 : seq));
    }
    // Four bytes make one word, the first byte highest: 80 00 00 01 becomes 0x80000001. A
    // remainder of fewer than four bytes is left out.
    const std::vector<uint8_t>& parallel = analyser.ParallelSet();
    for (size_t k = 0; k + 3 < parallel.size(); k += 4)
      data.switch_matrix.push_back(uint32_t{parallel[k]} << 24 | uint32_t{parallel[k + 1]} << 16 |
                                   uint32_t{parallel[k + 2]} << 8 | parallel[k + 3]);
    // Clears the words but keeps their number, so the matrix has the same size as without the
    // setting.
    if (s.forbid_parallel) std::fill(data.switch_matrix.begin(), data.switch_matrix.end(), 0u);
  }
  // The tables are told apart by index alone, so swapping two of them would go unnoticed by the
  // compiler.
  data.topology[0] = topo.sini;
  data.topology[1] = topo.lstt;
  data.topology[2] = topo.ataj;
  data.topology[3] = topo.atab;
  data.topology[4] = topo.pstt;
  data.topology[5] = topo.nstt;
  data.topology[6] = topo.assj;
  data.topology[7] = topo.assb;
  data.topology[8] = topo.ptts;
  data.topology[9] = topo.ntts;
  items = params;
  // StaticItems takes `data`, so the names, switch tables and topology have to be filled in first.
  // The statics are then placed from the end of the parameters and appended after them, which
  // keeps the sections together for DeclarationText.
  std::vector<Item> statics = layout::StaticItems(li, layout, data);
  layout::Place(statics, layout.param_length);
  items.insert(items.end(), statics.begin(), statics.end());

  in.level = s.level;
  in.target_machine = s.target_machine;
  in.fb_interface = s.fb_interface;
  in.ssb = s.ssb;
  in.message_use = s.message_use;
  in.save_switching = s.save_switching;
  in.data_length = layout.length;
  in.layout = layout;
  for (const gc_chart_node* n : step_nodes) {
    in.step_numbers.push_back(n->number);
    // The head entry gets false for both conditions instead of being skipped, so index i means the
    // same step in `step_numbers`, `supervision` and `interlock`.
    bool head = n == step_nodes.front();
    in.supervision.push_back(!head && HasCondition(n->supervision));
    in.interlock.push_back(!head && HasCondition(n->interlock));
  }
  for (const gc_chart_node* n : transition_nodes) in.transition_numbers.push_back(n->number);
  in.permanent_before = s.pre > 0;
  in.permanent_after = s.post > 0;
  in.on_off_lines = counts.actions_on_step;
  in.off_all_lines = counts.actions_on_all;
  // Row numbers are used as indexes without a range check. They are marked here for any
  // `fb_interface`, though only 250 turns them into parameters.
  for (int r : s.inputs) in.inputs[static_cast<size_t>(r)] = true;
  for (int r : s.outputs) in.outputs[static_cast<size_t>(r)] = true;
}

inline std::vector<std::string> Body::Listing() const {
  // The body is built afresh on each call, so a test may alter `in` and list again.
  gen::SeqListing listing;
  gen::BuildSeqBody(in, listing);
  return listing.Lines();
}

inline std::string Body::DeclarationText() const {
  std::string out;
  int32_t section = -1;
  for (const Item& item : items) {
    // A block is closed and a new one opened whenever the section differs from the previous
    // item's; -1 stands for no block open yet. Without items the text is empty.
    if (item.section != section) {
      if (section != -1) out += "END_VAR\n";
      section = item.section;
      out += section == layout::kInput ? "VAR_INPUT\n" : section == layout::kOutput ? "VAR_OUTPUT\n" : "VAR\n";
    }
    Declare(item, out);
  }
  if (section != -1) out += "END_VAR\n";
  return out;
}

inline std::vector<uint8_t> Body::InstanceData() const {
  // Starts as zeros over the whole layout length, so whatever has no initial value reads as 0.
  std::vector<uint8_t> d(static_cast<size_t>(layout.length), 0);
  for (const Item& item : items) {
    if (item.type == layout::kStruct) {
      Members(d, item.members, item.offset);
    } else if (item.type == layout::kArray) {
      if (item.element_type == layout::kStruct) continue;  // array records carry no initial values
      // Size 0 makes the loop below skip BOOL arrays, which stay zero. For other types the
      // elements lie back to back: element 3 of a WORD array at offset 20 starts at byte 26.
      const int32_t size = item.element_type == layout::kBool ? 0 : ScalarSize(item.element_type);
      for (size_t i = 0; i < item.init.size() && size; ++i)
        Value(d, item.element_type, item.offset + static_cast<int32_t>(i) * size, 0, item.init[i]);
    } else if (!item.init.empty()) {
      Value(d, item.type, item.offset, item.bit, item.init.front());
    }
  }
  return d;
}

// Only the first dot splits the path, so a member is looked up one level deep and "A.B.C" would
// search A for a member named "B.C". If the item exists but the member does not, the result is
// false although `byte` and `bit` already hold the item's own position.
inline bool Body::Find(const std::string& path, int32_t& byte, int32_t& bit) const {
  size_t dot = path.find('.');
  const Item* item = layout::Find(items, path.substr(0, dot));
  if (!item) return false;
  byte = item->offset;
  bit = item->bit;
  if (dot == std::string::npos) return true;
  std::string member = path.substr(dot + 1);
  for (const Item& m : item->members)
    if (m.name == member) {
      // The member's offset is relative to its structure, so it is added, whereas its bit replaces
      // the structure's: an item at 40 with a member at 6 gives byte 46.
      byte += m.offset;
      bit = m.bit;
      return true;
    }
  return false;
}

// ---- assembling ------------------------------------------------------------------

namespace detail {

inline void AddStatement(tk::blkcomp::CodeList& list, const std::string& text, void* decl, std::vector<std::string>& failures,
                  const std::vector<std::string>& params = {}) {
  tk::blkcomp::Statement st;
  if (tk::blkcomp::AssembleText(text, tk::blkcomp::Mnemonics::German, st) != 0) {
    // A refused text is recorded and replaced by a NOP 0, so the list still gains one statement
    // per call and later positions do not shift.
    failures.push_back(text);
    st = tk::blkcomp::Statement{};
    st.op = tk::blkcomp::kOpNop0;
  }
  for (const std::string& p : params) {
    tk::blkcomp::CallParam cp;
    // A parameter that fails to parse is recorded but still appended, which keeps the parameter
    // count and order of the call.
    if (tk::blkcomp::ParseOperandText(p, tk::blkcomp::Mnemonics::German, cp.operand) != 0) failures.push_back(p);
    st.params.emplace_back(cp);
  }
  tk::blkcomp::ResolveNames(st, decl, nullptr);
  // A named operand that still has no size after ResolveNames was not found in the declarations.
  // Without declarations nothing could be found, so the check is left out.
  if (decl) {
    for (const auto& o : st.operands)
      if (o.kind == tk::blkcomp::OperandKind::Named && o.size == tk::blkcomp::kSizeNone)
        failures.push_back(text + " (name not in the interface)");
    for (const auto& p : st.params)
      if (p && p->operand.kind == tk::blkcomp::OperandKind::Named && p->operand.size == tk::blkcomp::kSizeNone)
        failures.push_back(text + " (parameter not in the interface)");
  }
  // Has to follow ResolveNames, since a named parameter may get its size only there.
  for (auto& p : st.params)
    if (p) p->bit_flag = p->operand.size == tk::blkcomp::kSizeBit ? 1 : 0;
  list.statements.push_back(std::move(st));
}

}  // namespace detail
using namespace detail;

inline void AsmSink::Text(std::string_view text) { AddStatement(list, std::string(text), decl_, failures); }
inline void AsmSink::Call(std::string_view text, const std::vector<std::string>& params) {
  AddStatement(list, std::string(text), decl_, failures, params);
}
// Op, Bit, LocalBit, IndirectBit and Jump all compose source text and pass it to Text, so each
// goes through the same parsing, name lookup and failure recording as handwritten statements.
inline void AsmSink::Op(int code) { Text(tk::comp::gen::SeqMnemonic(code)); }
inline void AsmSink::Bit(int code, std::string_view name) {
  Text(std::string(tk::comp::gen::SeqMnemonic(code)) + " " + std::string(name));
}
inline void AsmSink::LocalBit(int code, std::string_view name) {
  Text(std::string(tk::comp::gen::SeqMnemonic(code)) + " " + std::string(name));
}
inline void AsmSink::IndirectBit(int code, int reg, int byte, int bit) {
  char buf[64];
  // Register 1, byte 4 and bit 2 give "DIX [AR1,P#4.2]" after the mnemonic. The mnemonic is copied
  // into a std::string so that %s gets terminated text.
  std::snprintf(buf, sizeof buf, "%s DIX [AR%d,P#%d.%d]", std::string(tk::comp::gen::SeqMnemonic(code)).c_str(), reg,
                byte, bit);
  Text(buf);
}
inline void AsmSink::Jump(int code, std::string_view label) {
  Text(std::string(tk::comp::gen::SeqMnemonic(code)) + " " + std::string(label));
}
inline void AsmSink::Label(std::string_view label) {
  if (list.statements.size() > 1) list.statements.back().label = std::string(label);
}

inline tk::blkcomp::CodeList AssembleNetwork(const std::vector<std::string>& lines, void* declarations,
                                      std::vector<std::string>& failures) {
  tk::blkcomp::CodeList list;
  // Each line yields exactly one statement, refused ones included, so statement i belongs to line
  // i. New failures are appended to those the caller already holds.
  for (const std::string& line : lines) AddStatement(list, line, declarations, failures);
  return list;
}

}  // namespace seq_fixture
