// The action-line compiler: checks the operator, the operands and the
// assignments of a step's action lines, for the editor and for the step
// action generator, which reads the analysis of the last line checked.
//
// It works on one instance's symbol tables, options and host link and
// changes nothing in the instance; make one where it is needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "compiler/frame/message_numbers.h"
#include "compiler/lang/action_operator.h"

namespace tk::comp {

class Instance;

// Buffers of the C interface: texts of up to 255 characters, operator texts
// of up to 21.
constexpr size_t kActTextBuffer = 256;
constexpr size_t kActOperatorBuffer = 22;
// Copies a text into a buffer of that size, cut to fit and NUL-terminated;
// a null buffer is left alone.
void CopyActText(char* buffer, const std::string& text, size_t size);

// Result codes of the line checks.
constexpr int32_t kLineOperandRefused = msg::kOperandRefused;
constexpr int32_t kLineNoStep = msg::kNotAStep;
constexpr int32_t kLineNoOperand = msg::kOperandMissing;
constexpr int32_t kLineNotBoolean = msg::kNotBoolean;
constexpr int32_t kLineNoTimeValue = msg::kNoTimeValue;
constexpr int32_t kLineAllStepsNeedsOff = msg::kAllStepsNeedsOff;
constexpr int32_t kLineAssignmentNeedsN = msg::kAssignmentNeedsN;
constexpr int32_t kLineNoTimer = msg::kNoTimer;
constexpr int32_t kLineNoTimerValue = msg::kNoTimerValue;
constexpr int32_t kLineNoCounter = msg::kNoCounter;
constexpr int32_t kLineNoCounterValue = msg::kNoCounterValue;
constexpr int32_t kLineNothingToDo = msg::kNothingToDo;

// Checked texts of one operand.
struct ActOperandTexts {
  std::string text;         // normalised
  std::string alternative;  // the other spelling, or the step's name
  std::string reference;    // what code addresses; empty for all steps
};

// One part of an assignment.
struct AssignPartTexts {
  std::string reference;
  std::string alternative;
  std::string normalised;
  // The reference when it begins with '#', else the alternative when not
  // empty, else the normalised text.
  const std::string& CodeText() const;
};

// The analysis of the last line checked.
struct ActState {
  ActOperandTexts op1;
  ActOperandTexts op2;
  std::string op2_raw;  // the second operand normalised; empty: none
  AssignPartTexts destination, first, second;
  uint8_t statement_code = 0;
  OperatorFlags op;
  bool op_valid = false;
  // Operand 1.
  bool all_steps = false, step = false, boolean = false, counter = false, timer = false;
  // Operand 2.
  bool time_value = false, timer_value = false, counter_value = false;
  // Assignment.
  bool assignment = false, simple = false, function_form = false, operator_form = false;
  int32_t assign_code = 0;
};

// What the full line check reports.
struct ActLineResult {
  int32_t code = 0;
  int32_t kind = 0;
  std::string op;
  std::string op1, op1_alternative;
  std::string op2, op2_alternative;
  int32_t op_code = 0, op1_code = 0, op2_code = 0;
};

// Copies the five texts of a line check into the C interface's buffers.
void CopyActLineTexts(const ActLineResult& r, char* op, char* op1, char* op1_alternative, char* op2,
                      char* op2_alternative);

class ActionCompiler {
 public:
  explicit ActionCompiler(const Instance& instance);

  // The operator check: parses with the block's format and keeps the flags.
  int32_t CheckOperator(std::string_view text, int32_t* kind, std::string* normalised);

  // The first-operand and second-operand analyses.
  void AnalyseOperand1(std::string_view text);
  void AnalyseOperand2(std::string_view text);

  // The assignment check: false when the text is no assignment (*code 449).
  bool CheckAssignment(std::string_view text, int32_t* code, std::string* normalised,
                       std::string* alternative);

  // The line check; the five texts are filled when the line is accepted,
  // the operand 1 texts also for an assignment.
  int32_t CheckLine(std::string_view op, std::string_view opd1, std::string_view opd2, ActLineResult* out);
  // The full line check with one code per part.
  void CheckLineFull(std::string_view op, std::string_view opd1, std::string_view opd2, ActLineResult* out);

  // For the generators and the chart analyser.
  const std::string& Operand1CodeText() const;
  const std::string& Operand2CodeText() const;
  const std::string& Operand1DisplayText() const;
  const std::string& Operand2DisplayText() const;
  bool IsAllSteps(std::string_view operand) const;
  bool IsStep(std::string_view operand) const;
  // Slot of the step named by the first operand; 255 when none.
  int StepOfOperand1() const;

  const ActState& State() const { return state_; }
  bool FormatV3() const { return v3_; }

 private:
  struct PartInfo;
  PartInfo AnalysePart(const std::string& text) const;

  const Instance& instance_;
  bool v3_;
  std::string operand1_;  // the first operand normalised
  ActState state_;
};

}  // namespace tk::comp
