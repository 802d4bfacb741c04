/*
 * Turns one of the chart's two lists of permanent operations into networks. The first network
 * carries the entry label and the last one the way out, so the run falls through those in between.
 * Conditions go to the shared condition lines; block calls are analysed first and added only when
 * the analysis finds no error. The list is walked even when no code is produced, so its checks
 * still report.
 */
#include "compiler/gen/perm_net.h"

#include <string>
#include <vector>

#include "compiler/frame/message_numbers.h"
#include "compiler/gen/cond_net_lines.h"
#include "compiler/gen/emitter.h"
#include "compiler/gen/gen_common.h"
#include "compiler/gen/title_record.h"

namespace tk::comp::gen {

namespace {

constexpr int32_t kBadPermanent = 119;
using tk::comp::gen::detail::kRuntimeMachine;

void GenCallOperation(GenContext& ctx, const gc_perm_op& operation, int32_t location, NetListing* net) {
  const gc_statement* lines = operation.statements;
  if (EmptyStatements(lines)) return;
  std::vector<std::string> actuals;
  // The first line names the called block; of the rest only PARAM lines count as actual
  // parameters.
  for (const gc_statement* p = lines + 1; !StatementEnd(*p); ++p)
    if (UpperMnemonic(*p) == "PARAM") actuals.emplace_back(Operand(*p));
  CallAnalysis call;
  if (!AnalyseCall(ctx, Operand(*lines), actuals, &call)) {
    NetError(ctx, location, 0, 0, 0, msg::kOutOfMemory);
    return;
  }
  if (call.result != 0) {
    if (call.code != 0) NetError(ctx, location, operation.index, 0, 0, call.code);
    for (size_t p = 0; p < call.params.size(); ++p)
      if (call.params[p].code != 0)
        NetError(ctx, location, operation.index, 0, static_cast<int32_t>(p), call.params[p].code);
    return;
  }
  if (ctx.generate) AddCall(call, actuals.size(), net);
}

}  // namespace

void GenPermanent(GenContext& ctx, char selector) {
  if (selector != kPermanentBefore && selector != kPermanentAfter) {
    ctx.Error(msg::kAtChart, 0, 0, kBadPermanent);
    return;
  }
  const bool before = selector == kPermanentBefore;
  const int32_t location = before ? msg::kAtPermanentBefore : msg::kAtPermanentAfter;
  const char* entry = before ? "PREY" : "POSY";
  const char* back = before ? "PREX" : "POSX";
  const gc_perm_op* list = before ? ctx.chart.permanent_before : ctx.chart.permanent_after;
  // The criteria words of this list: PRE_CRIT, then POST_CRIT behind it.
  int32_t criteria = ctx.layout ? ctx.layout->pre_crit : 0;
  // Each operation has four bytes. With pre_crit at 200 and three operations before the sequencer,
  // the one with index 1 after it gets 200 + 12 + 4 = 216.
  if (!before) criteria += 4 * ctx.counts.permanent_before;
  for (const gc_perm_op* operation = list; operation; operation = operation->next) {
    NetListing net;
    if (ctx.generate && operation == list) {
      net.Op(op::kCLR);
      net.Label(entry);
    }
    if (operation->kind == 1) {
      ConditionLines how;
      how.location = location;
      how.number = operation->index;
      how.permanent = true;
      how.crit_byte = criteria + 4 * operation->index;
      AddConditionLines(ctx, operation->statements, how, &net, nullptr);
    } else if (operation->kind == 2) {
      GenCallOperation(ctx, *operation, location, &net);
    } else {
      NetError(ctx, location, operation->index, 0, 0, kBadPermanent);
    }
    if (ctx.generate && !operation->next) {
      // On the runtime machine this list was entered by command and the block ends here; otherwise
      // the inline body jumped in and goes on at PREX or POSX.
      if (ctx.options.target_machine == kRuntimeMachine) net.Op(op::kBEA);
      else net.Jump(op::kSPA, back);
    }
    EmitNetwork(ctx, net);
    if (ctx.titles) ctx.titles->WriteEmptyTitle(ctx.element);
    ++ctx.element;
  }
}

}  // namespace tk::comp::gen
