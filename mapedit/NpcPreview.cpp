/*
 * Keeps the installed preview in a file-local pointer, falling back to a do-nothing default while
 * none is installed.
 */
#include "mapedit/NpcPreview.h"

namespace tolva::mapedit {

namespace {
NpcPreview g_noCode;
NpcPreview* g_preview = nullptr;
} // namespace

NpcPreview& npcPreview() { return g_preview ? *g_preview : g_noCode; }

NpcPreview* setNpcPreview(NpcPreview* preview)
{
    NpcPreview* previous = g_preview;
    g_preview = preview;
    return previous;
}

} // namespace tolva::mapedit
