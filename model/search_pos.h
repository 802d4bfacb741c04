// Where the text search stands: the kind of place, the object and its
// chain node, and the field and character inside the object.
#pragma once

class CLObject;
class CNode;

struct CSearchPos {
  int kind = 0;
  CLObject* object = nullptr;
  CNode* owner = nullptr;
  int field = 0;
  int character = -1;
  int index = 0;   // a chain entry's position among the block's chains
  int length = 0;  // length of a view's text selection
  int last = 0;    // set (to 0) by chain nodes and chain entries only
};

// Search kinds of the model's own texts.
enum : int {
  kSearchNode = 1,
  kSearchBlockComment = 2,
  kSearchStepComment = 3,
  kSearchStep = 4,
  kSearchInterlock = 6,
  kSearchSupervision = 7,
  kSearchAction = 8,
  kSearchTransition = 9,
  kSearchTransCondition = 11,
  kSearchPermanent = 17,
};
