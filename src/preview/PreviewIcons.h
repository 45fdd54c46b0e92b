#pragma once

#include <QIcon>

// The preview's tool bar pictures: the desktop theme's icon where there is
// one, else a simple drawing of our own.
enum class PreviewIcon { Print, Export, Find, ZoomIn, ZoomOut, First, Prior, Next, Last };

QIcon PreviewIconFor(PreviewIcon icon);
