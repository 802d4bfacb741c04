// The hints a document's update of its views carries: what changed.
#pragma once

enum CViewUpdateHint : int {
  kHintAll = 0,       // anything: the views redraw
  kHintNewModel = 2,  // the model was rebuilt or replaced: the views lay it out anew
  kHintChecked = 4,   // a check ended: the views show its marks
  kHintReload = 6,    // the block was read again
};
