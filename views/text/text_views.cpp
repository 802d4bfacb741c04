#include "views/text/text_views.h"

#include "views/text/bse_view.h"
#include "views/text/comp_opt_view.h"
#include "views/text/vw_ifx.h"

tk::ui::WndPtr<CTqTextView> MakeTextView(int kind) {
  switch (kind) {
    case CBseView::kViewKind:
      return tk::ui::MakeWnd<CBseView>();
    case CCompOptView::kViewKind:
      return tk::ui::MakeWnd<CCompOptView>();
    case CVwIfx::kViewKind:
      return tk::ui::MakeWnd<CVwIfx>();
    default:
      return nullptr;
  }
}
