// The operand analyses of an action line: the first operand (all steps, a
// step, or an operand that may be written) and the second operand (a time,
// timer or counter value).
#pragma once

#include <string>

namespace tk::comp {

class Instance;

struct ActOperand1 {
  std::string text;         // normalised
  std::string alternative;  // other spelling; the step's name for a step
  std::string reference;    // how code addresses it; empty for all steps
  bool all_steps = false;
  bool step = false;
  bool boolean = false;
  bool counter = false;
  bool timer = false;
  bool Fits() const { return all_steps || step || boolean || counter || timer; }
};

struct ActOperand2 {
  std::string raw;  // the operand normalised; empty: no second operand
  std::string text;
  std::string alternative;
  std::string reference;
  bool time_value = false;   // DWORD or TIME
  bool timer_value = false;  // Y4TIME or WORD
  bool counter_value = false;
  bool Fits() const { return time_value || timer_value || counter_value; }
};

void AnalyseActOperand1(const Instance& instance, const char* operand, ActOperand1* out);
void AnalyseActOperand2(const Instance& instance, const char* operand, ActOperand2* out);

}  // namespace tk::comp
