// The structure tests that the insert and delete commands, the model's
// delete-command factories and the views ask before a chain is changed.
// They only read links and marks.
#pragma once

#include "platform/base/types.h"

class CNode;
class CLObject;
class CBlock;

// The node when the object is a chain node, else null.
CNode* AsChainNode(CLObject* object);
// Whether a node of kind `below` may follow one of kind `above`.
bool MayFollow(const CNode* above, int below);
bool IsBeginOfKind(const CNode* node, int kind);
bool IsEndOfKind(const CNode* node, int kind);
CNode* Rightmost(CNode* node);
CNode* Leftmost(CNode* node);
// The steps of the whole block (transitions with kind 1), each once.
int CountNodes(CBlock* block, int kind);

// Delete tests.
BOOL CanRemoveNodePair(CNode* upper, CNode* lower);
BOOL CanDeleteStepOrTransition(CNode* node);
// The branch-begin piece above the path of the node when deleting the node
// would leave that path without a live node; null otherwise.
CNode* FindBranchBeginOf(CNode* node);
BOOL CanDeleteBranchAt(CNode* begin);
BOOL CanDeleteEnd(CNode* node, int endKind);
BOOL HasJumpPartner(CNode* node);
BOOL CanDeleteChainOf(CLObject* object);

// Insert tests (object X is where the new node goes below).
BOOL CanInsertStepBelow(CNode* x);
BOOL CanInsertTransitionBelow(CNode* x);
BOOL CanInsertStepAndTransitionBelow(CNode* x);
BOOL CanInsertJumpBelow(CNode* x);
BOOL CanInsertChainEndBelow(CNode* x);
BOOL CanInsertAltBeginBelow(CNode* x);
BOOL CanInsertSimBeginBelow(CNode* x);
BOOL CanInsertAltEndBelow(CNode* x);
BOOL CanInsertSimEndBelow(CNode* x);
BOOL CanOpenBranchBelow(CNode* x, int beginKind);
// The closing of two paths by ends of the kind (3 or 5). A node whose
// next node is an end of the kind stands for that end.
CNode* CloseCandidate(CNode* x, int endKind);
// The first pick: the open end of a path of a branch (the first column
// included), or a piece of an end row right of others.
BOOL CanCloseBranchFirst(CNode* x, int endKind);
// Where the left end of a join of the paths P (left) and Q (right, open)
// goes: below P, or at the piece of P's end row next to Q's path; null
// when the two may not be joined: when the insert table forbids the result
// (an alternative end above a jump, paths of one kind in an end row of the
// other), or when the end row would cut across a path left open between
// them.
CNode* CloseJoinPlace(CNode* p, CNode* q, int endKind);
// How two picks join, whichever of the two paths was picked first: the
// place of the left end (null when they may not be joined) and whether
// the first pick is the right path.
struct CCloseJoin {
  CNode* left = nullptr;
  bool firstIsRight = false;
};
CCloseJoin FindCloseJoin(CNode* first, CNode* second, int endKind);
