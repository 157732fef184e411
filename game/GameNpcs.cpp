// The game's default NPCs. Each changes its position or its sprite rectangle so that the
// editor's preview has something to redraw; the collision flags they react to are set by
// whoever ticks them (the game, or the editor's preview) before the act runs.
#include "game/GameNpcs.h"

#include "game/StandIns.h"
#include "modhost/abi/GameApi.h"

namespace tolva::game {

namespace {

using namespace tolva::abi;
using namespace standin;

} // namespace

void gameActWalker(NpChar* n)
{
    // Turn at a wall: a wall on the left sends it right, one on the right sends it left.
    if (n->direct == 0 && (n->flag & kHitLeftWall))
        n->direct = 2;
    else if (n->direct != 0 && (n->flag & kHitRightWall))
        n->direct = 0;
    n->xm = n->direct != 0 ? kWalkSpeed : -kWalkSpeed;
    n->x += n->xm;
    fall(n);
    // Two walking frames, eight ticks each, on the game's clock.
    n->ani_no = int32_t((GetTicks() / 8) % 2);
    setRect(n, n->ani_no * 16, n->direct != 0 ? 16 : 0);
}

void gameActFaller(NpChar* n)
{
    fall(n);
    setRect(n, (n->flag & kHitFloor) ? 48 : 32, 0);
}

void gameActSpawner(NpChar* n)
{
    if (++n->act_wait < kSpawnInterval) {
        setRect(n, 64, 0);
        return;
    }
    n->act_wait = 0;
    NpChar* spawned = nullptr;
    SetNpChar(kGameFaller, n->x, n->y, 0, 0, n->direct != 0 ? 2 : 0, 0, 0x100, &spawned, false);
    if (spawned)
        spawned->ym = -kGravity * 8;  // a small hop out of the spawner
    setRect(n, 80, 0);
}

} // namespace tolva::game
