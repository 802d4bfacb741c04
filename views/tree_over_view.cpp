#include "views/tree_over_view.h"

CTreeOverView::~CTreeOverView() = default;
