/*
 * Tests the built-in resources. The mod resource is parsed as a complete mod file and its map, NPC
 * and area counts are checked. Its NPC names must differ from the built-in default NPC names. Each
 * named PNG resource must decode to a picture with the expected width and height.
 */
#include "model/EmbeddedResources.h"
#include "model/ModFile.h"
#include "model/TolvaBitMap.h"
#include "platform/console.h"

#include <gtest/gtest.h>

using namespace tolva::model;

TEST(EmbeddedResources, BaseModIsAWholeModFile)
{
    size_t length = 0;
    // LoadRcData sets length to the byte count, and the buffer and length together form the span
    // given to the parser.
    auto data = LoadRcData("5", length);
    ASSERT_TRUE(data);
    ModConfigResource mod;
    std::string problem;
    // On failure, the parser's explanation in problem is printed with the assertion.
    ASSERT_EQ(tolva::model::ParseModFile({data.get(), length}, "data", mod, &problem), tolva::model::ModFileStatus::Ok) << problem;
    EXPECT_EQ(mod.maps.size(), 110u);
    EXPECT_EQ(mod.npcs.size(), 408u);
    EXPECT_EQ(mod.areas.size(), 15u);
    EXPECT_STREQ(mod.maps[0].file, "Plaza");
    // Its NPC names are the base game's own, not the built-in defaults.
    EXPECT_NE(std::string(mod.npcs[1].name), std::string(GetDefaultNpc(1)->name));
}

TEST(EmbeddedResources, PicturesHaveTheirSizes)
{
    struct Case {
        const char* name;
        int width, height;
    } cases[] = {{"10", 488, 128}, {"2", 168, 110}, {"6", 256, 256}, {"7", 224, 32}};
    for (const Case& c : cases) {
        auto bytes = CreateResourceStream(c.name, "PNG");
        ASSERT_TRUE(bytes) << c.name;
        TolvaBitMap picture;
        // The resource's bytes are read from the stream, then the decoded size is compared per
        // name.
        ASSERT_TRUE(picture.LoadFromStream(*bytes)) << c.name;
        EXPECT_EQ(picture.GetWidth(), c.width) << c.name;
        EXPECT_EQ(picture.GetHeight(), c.height) << c.name;
    }
}
