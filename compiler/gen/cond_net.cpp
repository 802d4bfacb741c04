/*
 * Generates one network for each transition and for each step with a supervision or interlock
 * condition. A network is collected in a NetListing: label, condition lines, then the return to
 * the sequencer body. EmitNetwork takes it, and a title call follows that also advances
 * ctx.element. Without ctx.generate no network is emitted, but the conditions still pass through
 * AddConditionLines and the element count still advances.
 */
#include "compiler/gen/cond_net.h"

#include <string>

#include "compiler/frame/message_numbers.h"
#include "compiler/gen/cond_net_lines.h"
#include "compiler/gen/emitter.h"
#include "compiler/gen/gen_common.h"
#include "compiler/gen/title_record.h"

namespace tk::comp::gen {

namespace {

constexpr int32_t kNoCondition = 251;
constexpr int32_t kConditionEmpty = 551;
using tk::comp::gen::detail::kRuntimeMachine;

// The network's end: the return to the sequencer body.
void Return(GenContext& ctx, NetListing* net, const char* label) {
  // BEA ends the block unconditionally and needs no label; other targets jump to the label given
  // by the caller.
  if (ctx.options.target_machine == kRuntimeMachine) net->Op(op::kBEA);
  else net->Jump(op::kSPA, label);
}

// The label of a network: on its first statement from version 5.1 on,
// before that on a NOP 0 that opens the network. Returns the label still
// pending.
std::string Entry(GenContext& ctx, NetListing* net, std::string label) {
  if (ctx.options.version.v51) return label;
  net->Op(op::kNOP0);
  // The label is set after the statement it belongs to; the empty result tells the caller that
  // none is pending.
  net->Label(std::move(label));
  return {};
}

void Title(GenContext& ctx, int32_t number, const std::string& name) {
  if (ctx.titles) ctx.titles->WriteNetworkTitle(ctx.element, number, name, {});
  // Advances even when no titles are written, so that the count does not depend on ctx.titles.
  ++ctx.element;
}

void EmptyTitle(GenContext& ctx) {
  if (ctx.titles) ctx.titles->WriteEmptyTitle(ctx.element);
  ++ctx.element;
}

int32_t TransitionNumber(const GenContext& ctx, size_t t) {
  // Reduced step-state levels keep no transition numbers in the instance:
  // the index stands for the number.
  if (ctx.options.Reduced()) return static_cast<int32_t>(t);
  return ctx.analyser.Transitions()[t]->number;
}

void WarnEmpty(GenContext& ctx, int32_t number) {
  ctx.Warning(msg::kAtTransition, number, 0, kNoCondition);
  ctx.Warning(msg::kAtTransitionCondition, number, -1, kConditionEmpty);
}

// The supervision ('V') or interlock ('L') networks.
void GenStepConditions(GenContext& ctx, char kind) {
  const bool supervision = kind == 'V';
  const int32_t location = supervision ? msg::kAtSupervision : msg::kAtInterlock;
  const char* back = supervision ? "VRET" : "LRET";
  const auto& steps = ctx.analyser.Steps();
  for (size_t s = 1; s < steps.size(); ++s) {
    const gc_chart_node* node = steps[s];
    const gc_statement* lines = supervision ? node->supervision : node->interlock;
    // A step without a condition gets no network and uses up no element, unlike a transition,
    // which gets a network in any case.
    if (EmptyStatements(lines)) continue;
    NetListing net;
    // Labels carry the table index, not the step's number: the step at index 3 gets V3 or L3 even
    // if it is numbered 40.
    std::string label = std::string(1, kind) + std::to_string(s);
    if (ctx.generate) label = Entry(ctx, &net, std::move(label));
    ConditionLines how;
    how.location = location;
    how.number = node->number;
    AddConditionLines(ctx, lines, how, &net, &label);
    if (ctx.generate) {
      Return(ctx, &net, back);
      // Never executed: marks the step of the network for the recompile.
      net.Text("L " + std::to_string(s));
      EmitNetwork(ctx, net);
    }
    EmptyTitle(ctx);
  }
}

}  // namespace

// Gives the same warnings as GenTransitions for empty conditions, but emits nothing and leaves
// ctx.element alone.
void CheckTransitions(GenContext& ctx) {
  const auto& transitions = ctx.analyser.Transitions();
  for (size_t t = 1; t < transitions.size(); ++t)
    if (EmptyStatements(transitions[t]->condition)) WarnEmpty(ctx, TransitionNumber(ctx, t));
}

void GenTransitions(GenContext& ctx) {
  const auto& transitions = ctx.analyser.Transitions();
  if (ctx.generate) {
    NetListing head;
    // The head transition at index 0 has no condition of its own; its network just clears the
    // result of logic operation.
    head.Op(op::kCLR);
    EmitNetwork(ctx, head);
    const SymbolTable::Entry& e = ctx.instance.transitions.At(0);
    Title(ctx, 0, e.name);
  }
  for (size_t t = 1; t < transitions.size(); ++t) {
    const gc_chart_node* node = transitions[t];
    const int32_t number = TransitionNumber(ctx, t);
    NetListing net;
    std::string label = "T" + std::to_string(t);
    if (ctx.generate) label = Entry(ctx, &net, std::move(label));
    if (EmptyStatements(node->condition)) {
      WarnEmpty(ctx, number);
      if (ctx.generate) {
        // An empty condition counts as fulfilled: SET makes the result 1. From version 5.1 on the
        // label is still pending and goes on this statement; before that it already sits on the
        // NOP 0.
        net.Op(op::kSET);
        if (!label.empty()) net.Label(label);
      }
    } else {
      ConditionLines how;
      how.location = msg::kAtTransitionCondition;
      how.number = number;
      AddConditionLines(ctx, node->condition, how, &net, &label);
    }
    if (ctx.generate) {
      Return(ctx, &net, "TRET");
      EmitNetwork(ctx, net);
    }
    // The chart index t also serves as the index into the symbol table, so both must list the
    // transitions in the same order.
    Title(ctx, number, ctx.instance.transitions.At(static_cast<int>(t)).name);
  }
}

void GenSupervisions(GenContext& ctx) { GenStepConditions(ctx, 'V'); }
void GenInterlocks(GenContext& ctx) { GenStepConditions(ctx, 'L'); }

}  // namespace tk::comp::gen
