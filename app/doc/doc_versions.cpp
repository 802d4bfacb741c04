/*
 * Supplies the parts in which the two document versions differ: each makes its own compiler and
 * recompiler, while the CPU link is the same class for both. The version 3 document can also adopt
 * another document's state.
 */
#include "app/doc/doc_versions.h"

#include "app/doc/doc_app.h"
#include "app/doc/doc_cpu_link.h"
#include "front/compiler_front.h"
#include "online/recompile.h"

// ---- version 2 ----------------------------------------------------------------------

BOOL CTqDocV2::OpenBlock(std::unique_ptr<CBlockLink> link, int mode) {
  GetBlock()->GetSettings().RestrictToVersion2();
  return CTqDoc::OpenBlock(std::move(link), mode);
}

void CTqDocV2::CreateCpuLink() { SetCpuLink(std::make_unique<CDocCpuLink>(*this)); }

void CTqDocV2::CreateCompiler() { SetCompiler(std::make_unique<CCompilerV2>(ModelLock(), *this)); }
void CTqDocV2::CreateRecompiler() { SetRecompiler(std::make_unique<CVK2RecompilerV2>(this)); }

// ---- version 3 ----------------------------------------------------------------------

void CTqDocV3::CreateCpuLink() { SetCpuLink(std::make_unique<CDocCpuLink>(*this)); }

void CTqDocV3::CreateCompiler() { SetCompiler(std::make_unique<CCompilerV3>(ModelLock(), *this)); }
void CTqDocV3::CreateRecompiler() { SetRecompiler(std::make_unique<CVK2RecompilerV3>(this)); }

BOOL CTqDocV3::TakeOverDocument(CTqDoc& previous) {
  // Refused before any state moves.
  if (&previous == this) return FALSE;
  TakeOverState(previous);
  InitInterfaceServices();
  // The compiler and the CPU link are built with a reference to this document, so they are made
  // anew after the state has arrived and before the views are told of the new model.
  CreateCompiler();
  DefineChartNames();
  CreateCpuLink();
  UpdateTitle();
  UpdateAllViewsAndObservers(nullptr, kHintNewModel, nullptr);
  if (GetMessageList().GetErrorCount() + GetMessageList().GetWarningCount() > 0)
    if (auto& show = DocApp().showMessageBar) show();
  SetPathName({});
  return TRUE;
}
