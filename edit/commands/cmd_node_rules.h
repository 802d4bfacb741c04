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
// First and second pick of a branch closing of the end kind (3 or 5); the
// second is tested against the node of the first pick.
BOOL CanCloseBranchFirst(CNode* x, int endKind);
BOOL CanCloseBranchSecond(CNode* p, CNode* q, int endKind);
