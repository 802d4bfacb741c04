// What a copy or a drag takes of a view's selection: the selected figures
// turned into the ordered list of model objects (the nodes a selected chain
// or branch implies, without the parts their owners already bring), with
// the objects the selection itself names marked as selected.
#pragma once

#include <vector>

#include "model/chart_xml.h"

class CGrObj;
class ISelView;

// Builds the extended selection of `figures` shown in `view`.
CExtendedSelection BuildExtendedSelection(const std::vector<CGrObj*>& figures, ISelView* view);
