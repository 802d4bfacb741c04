// The documents of the two block format versions. They differ in the
// compiler front, recompiler and CPU link they make, in what a version-2
// document does to the block's compile options before it reads the block,
// and in how a document is saved under another name; a version-2 block
// saved into a version-3 target continues as a version-3 document that
// takes over the version-2 document.
#pragma once

#include <memory>

#include "app/doc/tq_doc.h"

class CTqDocV2 : public CTqDoc {
 public:
  // Restricts the block's compile options to what version 2 holds, then
  // opens as every document does (also when the open then fails).
  BOOL OpenBlock(std::unique_ptr<CBlockLink> link, int mode) override;
  // The CPU link of the online test (CDocCpuLink).
  void CreateCpuLink() override;
  // The status receiver detached: the status display goes off.
  void DetachStatusReceiver() override { SwitchStatusDisplayOff(); }
  // A version-2 front (chart source 24) on the document's compile session.
  void CreateCompiler() override;
  void CreateRecompiler() override;
  // Save As (57604): without the block interface; into a version-3 object
  // the block continues in a version-3 document that takes this one over
  // (doc_save_as.cpp).
  BOOL OnFileSaveAs() override;
};

class CTqDocV3 : public CTqDoc {
 public:
  void CreateCpuLink() override;
  void DetachStatusReceiver() override { SwitchStatusDisplayOff(); }
  // A version-3 front (chart source 34).
  void CreateCompiler() override;
  void CreateRecompiler() override;
  // Adopts a version-2 document: its model, block link, flags and change
  // counters; its undo history stays behind. The window layout is copied
  // by the window layer. TRUE when taken over.
  virtual BOOL TakeOverDocument(CTqDoc& previous);
};
