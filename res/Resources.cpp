/*
 * Forwards to Qt's generated initialiser for the tolva_res resource bundle.
 */
#include "res/Resources.h"

#include <QtGlobal>

int qInitResources_tolva_res();

namespace tolva::res {

void InitEmbeddedResources() { qInitResources_tolva_res(); }

} // namespace tolva::res
