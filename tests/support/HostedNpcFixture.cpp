#include "tests/support/HostedNpcFixture.h"

#include "model/EditorMod.h"
#include "platform/console.h"
#include "tests/support/GameRoots.h"

#include "game/StandIns.h"

#include <cstdio>
#include <cstring>

using namespace tolva;

void HostedNpcFixture::SetUp()
{
    ASSERT_TRUE(gameroots::layOut(fixture.dir.path(), "Mod"));
    auto& npcs = model::g_OpenMod.config.npcs;
    npcs.resize(12);
    for (size_t i = 0; i < npcs.size(); ++i) {
        model::QVMOD_NPC_STRUCT& r = npcs[i];
        std::snprintf(r.name, sizeof r.name, "Type %zu", i);
        r.hitBoxLeft = r.hitBoxRight = r.hitBoxTop = r.hitBoxBottom = 8;
        r.displayBoxLeft = r.displayBoxRight = r.displayBoxTop = r.displayBoxBottom = 8;
        r.surface = 21;
        r.spriteRight = r.spriteBottom = 16;   // what the editor draws without code
    }
    gfx::Bitmap sheet(256, 64, 32);
    gfx::fillRect(sheet, sheet.rect(), kSheet);
    ASSERT_TRUE(sheet.savePng(fixture.modPath + "/Npc/NpcOne.png"));
    std::strcpy(npcs[game::standin::kModFaulty].name, "Faulty");
    host = std::make_unique<modhost::ModCodeHost>();
    preview = std::make_unique<mapedit::HostNpcPreview>(*host);
    mapedit::setNpcPreview(preview.get());
    // Console output during loading is captured so that it appears only in the failure message.
    console::Capture quiet;
    ASSERT_TRUE(host->LoadModCode(fixture.modPath, true)) << quiet.text();
}

void HostedNpcFixture::TearDown()
{
    // The tabs go first because they may draw through the preview. The preview is unregistered
    // before the host it refers to is destroyed.
    tabs.reset();
    mapedit::setNpcPreview(nullptr);
    host.reset();
}
