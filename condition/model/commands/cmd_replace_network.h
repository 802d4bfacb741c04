// Replaces the whole network of a condition by the one a condition XML text
// describes, as one undoable edit (paste into an empty condition, cut of
// the whole condition).
#pragma once

#include <string>

#include "condition/model/commands/cmd_zem.h"

namespace zem {

class CCmdReplaceNetwork final : public CCmdZem {
 public:
  // `readOptions`: the string options the text is read with; an empty text
  // empties the condition.
  CCmdReplaceNetwork(CCondition* condition, LONG origin, std::string xml, LONG readOptions,
                     std::string description)
      : CCmdZem(condition, origin),
        xml_(std::move(xml)),
        readOptions_(readOptions),
        description_(std::move(description)) {}

  std::string GetDescription() const override { return description_; }
  bool CanExecute() override;

 protected:
  void DoExecute() override;

 private:
  std::string xml_;
  LONG readOptions_;
  std::string description_;
};

}  // namespace zem
