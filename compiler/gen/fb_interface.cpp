/*
 * Builds the declaration of a function block, its parameters followed by the static data derived
 * from chart and options, and has it stored. The constructor does the whole job through Declare,
 * so the context must already hold the finished analysis and counts. Sizes and switches go into a
 * LayoutInput and contents into an ItemInput; the layout functions turn both into placed items,
 * which DeclareItem writes in order. A pass that does not generate still computes the layout,
 * because the offsets are needed there too.
 */
#include "compiler/gen/fb_interface.h"

#include <cstdlib>
#include <string>

#include "compiler/frame/message_numbers.h"
#include "compiler/frame/topology.h"

namespace tk::comp::gen {

namespace {

constexpr int32_t kDataTooLong = 108;
// The host placed the declared interface elsewhere than the layout says.
constexpr int32_t kDetailPlacement = 1045;

// Only the first statement is looked at: a null pointer and a record with neither operation nor
// operand both mean that there is no condition.
bool HasStatements(const gc_statement* s) { return s && (s->operation[0] || s->operand[0]); }

// A byte string with its length in the leading byte, as the criteria cache
// keeps it; longer lists are cut at 255 bytes.
std::vector<uint8_t> Counted(const std::vector<uint8_t>& bytes) {
  // Three bytes give 3 followed by those bytes; 300 bytes give 255 followed by the first 255.
  std::vector<uint8_t> r;
  const size_t n = bytes.size() < 255 ? bytes.size() : 255;
  r.push_back(static_cast<uint8_t>(n));
  r.insert(r.end(), bytes.begin(), bytes.begin() + static_cast<long>(n));
  return r;
}

// Reading as a 64-bit number keeps the full unsigned range, so 4294967295 survives, and -1 becomes
// 0xFFFFFFFF. Text without a leading number gives 0.
uint32_t Value(const std::string& text) {
  if (text == "TRUE") return 1;
  if (text == "FALSE") return 0;
  return static_cast<uint32_t>(std::strtoll(text.c_str(), nullptr, 10));
}

}  // namespace

IfaceBuilder::IfaceBuilder(GenContext& ctx, int32_t fb_number, int32_t db_number, CriteriaFn coder)
    : ctx_(ctx), coder_(coder), generate_(ctx.generate), fb_number_(fb_number), db_number_(db_number) {
  // The link's refresh may report the editor's errors and the switch checks.
  if (ctx.instance.ifx) {
    // Errors found by the refresh show only in the error list, so a changed count is taken as the
    // sign of failure.
    const int32_t before = ctx.errors.Count();
    ctx.instance.ifx->Refresh();
    if (ctx.errors.Count() != before) ctx.failed = true;
  }
  // Must stand before the writers are made, since they are given generate_ at construction.
  if (ctx.HasErrors()) generate_ = false;
  writer_ = std::make_unique<DeclWriter>(ctx, generate_);
  text_writer_ = std::make_unique<DeclTextWriter>(ctx, generate_);
  Declare();
}

IfaceBuilder::~IfaceBuilder() {
  text_writer_.reset();
  writer_.reset();
}

// Fills the criteria sizes in the layout input and their bytes in the item input, both indexed
// like the analyser's lists. A size of -1 marks an element without stored criteria.
void IfaceBuilder::CriteriaArea(layout::LayoutInput& in, layout::ItemInput& data) {
  const Options& o = ctx_.options;
  const auto& transitions = ctx_.analyser.Transitions();
  const auto& steps = ctx_.analyser.Steps();
  in.transition_criteria.assign(transitions.size(), -1);
  in.interlock_criteria.assign(steps.size(), -1);
  data.transition_criteria.assign(transitions.size(), {});
  data.interlock_criteria.assign(steps.size(), {});
  // The vectors already have their full length here, so a checking or reduced pass leaves -1 for
  // each transition and step.
  if (!generate_ || o.Reduced()) return;
  if (!coder_) {
    ctx_.Error(msg::kAtLibrary, 0, msg::kDetailNotBuilt, msg::kInternal);
    return;
  }
  auto code = [&](char kind, size_t index, const gc_statement* statements, std::vector<int32_t>& counts,
                  std::vector<std::vector<uint8_t>>& contents) {
    if (!HasStatements(statements)) return;
    std::vector<uint8_t> codes, addresses;
    // The coder has reported its failure itself; this entry stays at -1 and the remaining
    // conditions are still coded.
    if (!coder_(ctx_, kind, static_cast<int32_t>(index), statements, codes, addresses)) return;
    const std::vector<uint8_t> first = Counted(codes);
    const std::vector<uint8_t> second = Counted(addresses);
    // The cache is filled before crit_avail is tested, so it receives the criteria even when the
    // block itself will not hold them.
    ctx_.instance.criteria.Store(kind, static_cast<int>(index), first.data(), second.data());
    if (!o.crit_avail) return;
    // The two length bytes are dropped and the lists joined, then padded to an even size: 3 code
    // bytes and 4 address bytes give 7, stored as 8. As each list is cut at 255, the result is at
    // most 510 bytes.
    std::vector<uint8_t> joined(first.begin() + 1, first.end());
    joined.insert(joined.end(), second.begin() + 1, second.end());
    if (joined.size() & 1) joined.push_back(0);
    counts[index] = static_cast<int32_t>(joined.size());
    contents[index] = std::move(joined);
  };
  // Entry 0 is skipped in both lists; Declare likewise takes one off the step and transition
  // counts.
  for (size_t t = 1; t < transitions.size(); ++t)
    code('T', t, transitions[t]->condition, in.transition_criteria, data.transition_criteria);
  for (size_t s = 1; s < steps.size(); ++s)
    code('L', s, steps[s]->interlock, in.interlock_criteria, data.interlock_criteria);
}

void IfaceBuilder::SetInit(const layout::Item& item, int32_t type) {
  if (item.init.empty()) return;
  const uint32_t v = Value(item.init.front());
  // A BOOL starting as FALSE gets no explicit value, whereas a zero of another type is written.
  if (type == layout::kBool && v == 0) return;
  writer_->SetValue(type, v);
}

// Nesting comes from the order of calls: the members of a structure are declared between its
// insertion and EndStruct, and the function calls itself for inner structures.
void IfaceBuilder::DeclareItem(const layout::Item& item, bool last) {
  if (item.type == layout::kArray) {
    writer_->InsertArray(item.element_type, item.name, item.count);
    // The members are declared once, for the element type, however many elements the array has.
    if (item.element_type == layout::kStruct) {
      for (const layout::Item& m : item.members) DeclareItem(m, false);
      writer_->EndStruct();
    }
    const int e = item.element_type;
    // Initial values are written for arrays of bytes, words and double words; other element types
    // get none here.
    if (!item.init.empty() && (e == layout::kByte || e == layout::kWord || e == layout::kDword)) {
      std::vector<uint32_t> values;
      values.reserve(item.init.size());
      for (const std::string& v : item.init) values.push_back(Value(v));
      writer_->SetArrayValues(e, values);
    }
    return;
  }
  writer_->Insert(item.section, item.type, item.name, last);
  if (item.type == layout::kStruct) {
    for (const layout::Item& m : item.members) DeclareItem(m, false);
    writer_->EndStruct();
    return;
  }
  SetInit(item, item.type);
}

// Works in a fixed order: parameters, options and counts, contents, criteria, layout, declaration,
// storing. An unsupported interface or level returns before the layout is computed, so layout_ and
// items_ are not filled and nothing is stored.
void IfaceBuilder::Declare() {
  const Options& o = ctx_.options;
  const VersionFlags& v = o.version;
  std::vector<layout::Item> params;
  layout::LayoutInput in;
  in.level = layout::LevelOf(v.v3, v.v4, v.v50, v.v51);
  in.fb_interface = o.fb_interface;
  switch (o.fb_interface) {
    case 252:
    case 253:
      params = layout::StandardParameters(o.fb_interface);
      break;
    case 251:
      if (!v.v3) return ctx_.Error(0, 0, 1021, 49);
      params = layout::StandardParameters(251);
      break;
    case 250: {
      if (!v.v50) return ctx_.Error(0, 0, 1022, 49);
      // This value is not used further; the switch defaults are read by a second call below.
      uint32_t switches = 0;
      const char* text = ctx_.instance.ifx ? ctx_.instance.ifx->GetAsciiIfx(&switches) : "";
      writer_->ReadUserInterface(text ? text : "");
      // The lengths are known only after the text was read, and the layout needs them to place its
      // own data behind the user's. params stays empty in this case, as the writer already holds
      // the user's declarations.
      in.user_param_length = writer_->ParamLength();
      in.user_static_length = writer_->StaticLength();
      break;
    }
    default:
      return ctx_.Error(0, 0, 1020, 49);
  }
  // Level 260 is refused with two messages of its own. Levels 261 to 266 go on, and others end in
  // the internal error 1023.
  if (o.ssb_level == 260) {
    ctx_.Error(100, 0, 0, 32);
    ctx_.Error(100, 0, 0, 120);
    return;
  }
  if (o.ssb_level < 261 || o.ssb_level > 266) return ctx_.Error(0, 0, 1023, 49);

  const ChartCounts& c = ctx_.counts;
  in.ssb = o.ssb_level;
  in.target_machine = o.target_machine;
  in.condition_editor = o.condition_editor;
  in.warning_level = o.warning_level;
  in.message_use = o.message_use;
  in.crit_avail = o.crit_avail != 0;
  in.sskip_avail = o.sskip_avail != 0;
  in.sskip_on = o.sskip_on != 0;
  in.ack_req = o.ack_req != 0;
  in.sync_avail = o.sync_avail != 0;
  in.perm_il_man = o.perm_il_man != 0;
  in.swm_lock = o.swm_lock != 0;
  in.save_switching = o.save_switching != 0;
  // The counts include entry 0, so a count of 10 means 9 steps; an empty chart stays at 0 instead
  // of going negative.
  in.steps = c.steps > 0 ? c.steps - 1 : 0;
  in.transitions = c.transitions > 0 ? c.transitions - 1 : 0;
  in.max_sact = c.parallel_branches;
  in.max_tval = c.branches;
  in.pre = c.permanent_before;
  in.post = c.permanent_after;
  in.chains = c.chains;
  in.supervisions = c.supervisions;
  in.interlocks = c.interlocks;
  in.generating = generate_;
  in.criteria_bit_limit = ctx_.instance.limits.criteria_bits;
  in.switch_sequences = static_cast<int32_t>(ctx_.analyser.Sequences().size());
  if (ctx_.instance.ifx) {
    in.input_presence = ctx_.instance.ifx->InputMask();
    in.output_presence = ctx_.instance.ifx->OutputMask();
  }

  layout::ItemInput data;
  // The switching table: entry 0 the number of sequences (the row length of
  // the switch matrix), then per step index its sequence.
  for (const gc_chart_node* s : ctx_.analyser.Steps()) {
    data.step_names.emplace_back(s->name);
    data.step_numbers.push_back(s->number);
    // The size before the push is the index of the current step. With 3 sequences and steps 1 and
    // 2 in sequences 1 and 3, the table begins 3, 1, 3. A step without a sequence is entered as 0.
    const size_t index = data.switch_table.size();
    const int32_t seq = index == 0 ? static_cast<int32_t>(ctx_.analyser.Sequences().size())
                        : ctx_.analyser.StepSequence().size() > index ? ctx_.analyser.StepSequence()[index]
                                                                      : -1;
    data.switch_table.push_back(static_cast<uint8_t>(seq < 0 ? 0 : seq));
  }
  for (const gc_chart_node* t : ctx_.analyser.Transitions()) {
    data.transition_names.emplace_back(t->name);
    data.transition_numbers.push_back(t->number);
  }
  const std::vector<uint8_t>& parallel = ctx_.analyser.ParallelSet();
  // Four bytes form one double word, the first byte highest: 80 00 00 01 gives 0x80000001.
  for (size_t k = 0; k + 3 < parallel.size(); k += 4)
    data.switch_matrix.push_back(uint32_t{parallel[k]} << 24 | uint32_t{parallel[k + 1]} << 16 |
                                 uint32_t{parallel[k + 2]} << 8 | parallel[k + 3]);
  data.block_number = fb_number_;
  data.runtime_block = o.runtime_block;
  data.interlock_message = ctx_.interlock_message;
  data.supervision_message = ctx_.supervision_message;
  if (v.v50 && ctx_.instance.ifx) {
    // Starts from the existing default, so that value remains if the call does not set the
    // switches.
    uint32_t switches = data.switch_defaults;
    ctx_.instance.ifx->GetAsciiIfx(&switches);
    data.switch_defaults = switches;
  }
  if (o.fb_interface == 250) {
    // The bit position is turned into a byte offset: bit 16 gives 2. Without an output the offset
    // is -1.
    data.user_output_offset = writer_->FirstOutputBit() >= 0 ? writer_->FirstOutputBit() / 8 : -1;
    data.user_list_word5 = writer_->ListWord5();
  }
  // The topology tables are walked for a block that is generated; a check
  // declares nothing and needs only the offsets.
  Topology topology;
  if (generate_) {
    const int32_t before = ctx_.errors.Count();
    // Uses in.max_sact, so the options and counts must have been copied before this point.
    topology = BuildTopology(ctx_.analyser, in.max_sact, ctx_.errors);
    if (ctx_.errors.Count() != before) ctx_.failed = true;
  }
  data.topology[0] = topology.sini;
  data.topology[1] = topology.lstt;
  data.topology[2] = topology.ataj;
  data.topology[3] = topology.atab;
  data.topology[4] = topology.pstt;
  data.topology[5] = topology.nstt;
  data.topology[6] = topology.assj;
  data.topology[7] = topology.assb;
  data.topology[8] = topology.ptts;
  data.topology[9] = topology.ntts;
  // Has to run before Compute, because the criteria sizes it enters in the layout input take part
  // in the layout.
  CriteriaArea(in, data);

  layout_ = layout::Compute(in);
  items_ = std::move(params);
  // Parameters are placed from offset 0 and the statics from static_start. The statics are then
  // appended, so items_ keeps the order in which the loop below declares them.
  layout::Place(items_, 0);
  std::vector<layout::Item> statics = layout::StaticItems(in, layout_, data);
  layout::Place(statics, layout_.static_start);
  for (layout::Item& s : statics) items_.push_back(std::move(s));

  for (size_t k = 0; k < items_.size(); ++k) {
    const layout::Item& item = items_[k];
    // The last flag goes by name, not by position in items_, and only an outermost item can get
    // it; members are declared with false.
    DeclareItem(item, item.name == "RETURN2" || item.name == "Tq_ID1");
  }

  // An instance data block holds at most 65535 bytes: a larger one cannot
  // be generated, whatever the warning level.
  if (layout_.length > ctx_.instance.limits.large1) ctx_.Error(100, 0, 0, kDataTooLong);

  if (ctx_.instance.ifx) {
    // The editor shows the sequencer's statics behind the user's own ones.
    ctx_.instance.ifx->SetParameterOffsets(layout_.s_display - layout_.static_start);
    // The step addresses are handed on only by a generating pass, the parameter offsets above by a
    // check as well.
    if (generate_) ctx_.instance.ifx->SetStAddress(layout_.addr_t0, layout_.step_records);
  }

  if (writer_->Enabled() && writer_->List()) {
    BCDECLINFO info;
    // Compares the total data length the host arrived at with the computed one. If they differ,
    // the offsets in layout_ cannot be relied on for the declared block.
    if (blkcomp_DeclGetInfo(writer_->List(), &info) == BC_OK && static_cast<int32_t>(info.dataLength) != layout_.length)
      ctx_.Error(0, 0, kDetailPlacement, 49);
  }
  // Errors from any step above, the length checks included, keep the declaration from being
  // stored.
  if (generate_ && !ctx_.HasErrors()) {
    text_writer_->Write();
    const int32_t ssb = o.ssb_level;
    // The argument is true for levels 261, 262 and 265 and false for 263, 264 and 266.
    writer_->Store(!(ssb == 263 || ssb == 264 || ssb == 266));
  }
  (void)db_number_;
}

}  // namespace tk::comp::gen
