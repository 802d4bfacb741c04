// Model visitors: an object's Accept calls the visit of its own class.
#pragma once

// Lets an operation be added to the model's classes without changing them. An object's Accept,
// such as CTransition::Accept, calls the one visit method that fits its class, so the visitor gets
// the exact type without a cast. The visits return nothing, so a visitor keeps its results in its
// own members. Forward declarations are enough here, as only pointers are passed; a visitor that
// uses the objects needs their headers.
class CActItem;
class CActList;
class CBlockComment;
class CStepComment;
class CFunctionCall;
class CKop;
class CPermanentKop;
class CAltBranchBegin;
class CAltBranchEnd;
class CDestOfJump;
class CJump;
class CPitTransition;
class CSimBranchBegin;
class CSimBranchEnd;
class CStep;
class CTransition;
class COpList;
class CTqNetwork;

// Each visit is pure virtual, so a class derived directly from this one must handle every kind of
// object before it can be created.
class CModelVisitor {
 public:
  virtual ~CModelVisitor() = default;

  virtual void VisitActItem(CActItem* item) = 0;
  virtual void VisitActList(CActList* list) = 0;
  virtual void VisitBlockComment(CBlockComment* comment) = 0;
  virtual void VisitStepComment(CStepComment* comment) = 0;
  virtual void VisitFunctionCall(CFunctionCall* call) = 0;
  virtual void VisitKop(CKop* kop) = 0;
  virtual void VisitPermanentKop(CPermanentKop* kop) = 0;
  virtual void VisitAltBranchBegin(CAltBranchBegin* node) = 0;
  virtual void VisitAltBranchEnd(CAltBranchEnd* node) = 0;
  virtual void VisitDestOfJump(CDestOfJump* node) = 0;
  virtual void VisitJump(CJump* node) = 0;
  virtual void VisitPitTransition(CPitTransition* node) = 0;
  virtual void VisitSimBranchBegin(CSimBranchBegin* node) = 0;
  virtual void VisitSimBranchEnd(CSimBranchEnd* node) = 0;
  virtual void VisitStep(CStep* step) = 0;
  virtual void VisitTransition(CTransition* trans) = 0;
  virtual void VisitOpList(COpList* list) = 0;
  virtual void VisitNetwork(CTqNetwork* entry) = 0;
};

// Visits nothing; concrete visitors override what they need.
class CEmptyModelVisitor : public CModelVisitor {
 public:
  // Keep an empty body here for each pure visit above; a missing one would make this class and the
  // visitors that rely on its defaults abstract.
  void VisitActItem(CActItem*) override {}
  void VisitActList(CActList*) override {}
  void VisitBlockComment(CBlockComment*) override {}
  void VisitStepComment(CStepComment*) override {}
  void VisitFunctionCall(CFunctionCall*) override {}
  void VisitKop(CKop*) override {}
  void VisitPermanentKop(CPermanentKop*) override {}
  void VisitAltBranchBegin(CAltBranchBegin*) override {}
  void VisitAltBranchEnd(CAltBranchEnd*) override {}
  void VisitDestOfJump(CDestOfJump*) override {}
  void VisitJump(CJump*) override {}
  void VisitPitTransition(CPitTransition*) override {}
  void VisitSimBranchBegin(CSimBranchBegin*) override {}
  void VisitSimBranchEnd(CSimBranchEnd*) override {}
  void VisitStep(CStep*) override {}
  void VisitTransition(CTransition*) override {}
  void VisitOpList(COpList*) override {}
  void VisitNetwork(CTqNetwork*) override {}
};
