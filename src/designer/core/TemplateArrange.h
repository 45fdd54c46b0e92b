#pragma once

#include "TemplateEdits.h"

#include <vector>

// Steps that line objects up: to the first object given (the one selected
// first), by their places in their bands.

enum class TAlignment { Left, Right, Top, Bottom, HorizontalCentres, VerticalCentres };
TCommand AlignObjects(TTemplateDocument& document, const std::vector<TXmlNode*>& objects,
                      TAlignment alignment);

// The first object's width or height for all.
TCommand SameSize(TTemplateDocument& document, const std::vector<TXmlNode*>& objects,
                  Qt::Orientation across);

// Equal gaps between objects, the outermost two staying where they are.
TCommand DistributeObjects(TTemplateDocument& document, const std::vector<TXmlNode*>& objects,
                           Qt::Orientation across);
