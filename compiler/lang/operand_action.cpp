/*
 * Sorts the operands of an action line into kinds, trying the narrowest reading first: the
 * all-steps word, then a defined step, then whatever the general checker accepts as writable or as
 * a value. Each result is reset before the analysis, so a refused operand leaves the flags false
 * and Fits() answers false.
 */
#include "compiler/lang/operand_action.h"

#include "compiler/frame/instance.h"
#include "compiler/lang/lang_common.h"
#include "compiler/lang/operand.h"

namespace tk::comp {

namespace {
using tk::comp::detail::kTextCapacity;
}

void AnalyseActOperand1(const Instance& instance, const char* operand, ActOperand1* out) {
  *out = ActOperand1{};
  std::string norm;
  if (!NormaliseOperand(operand, kTextCapacity, &norm) || norm.empty()) return;
  const SeqOperandResolver seq(instance);
  std::string text, name;
  if (seq.AllSteps(norm, &text)) {
    out->text = text;
    out->alternative = text;
    out->all_steps = true;
    return;
  }
  if (seq.Step(norm, &text, &name)) {
    out->text = text;
    out->alternative = name;
    out->reference = instance.steps.At(instance.steps.IndexOfName(name)).operand;
    out->step = true;
    return;
  }
  OperandInfo info;
  OperandMarks marks;
  // The checker gets the raw text, because norm has already lost a leading '#'.
  if (!OperandChecker(instance).WriteOperand(operand, &info, &marks)) return;
  out->text = info.normalised;
  out->alternative = info.alternative;
  out->reference = info.reference;
  out->boolean = marks.boolean;
  out->counter = marks.counter;
  out->timer = marks.timer;
}

void AnalyseActOperand2(const Instance& instance, const char* operand, ActOperand2* out) {
  *out = ActOperand2{};
  // raw is filled before the value check, so a caller can tell a missing operand (raw empty) from
  // a refused one.
  if (!NormaliseOperand(operand, kTextCapacity, &out->raw) || out->raw.empty()) return;
  OperandInfo info;
  OperandMarks marks;
  if (!OperandChecker(instance).ValueOperand(operand, &info, &marks)) return;
  out->text = info.normalised;
  out->alternative = info.alternative;
  out->reference = info.reference;
  out->time_value = marks.time_value;
  out->timer_value = marks.timer_value;
  out->counter_value = marks.counter_value;
}

}  // namespace tk::comp
