#include "res/Resources.h"

#include <QtGlobal>

int qInitResources_tolva_res();

void InitEmbeddedResources() { qInitResources_tolva_res(); }
