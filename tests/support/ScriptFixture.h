#pragma once
// A small command catalogue for the script tests, in the catalogue file's own form, and
// builders for catalogues and script files made from it.
#include "model/TscCommandInfo.h"

#include <memory>
#include <string>

namespace scripttest {

// Code, kind, dialog index, argument count, type letters, short name, description.
inline constexpr const char* kCatalogueText =
    "# test catalogue\n"
    "<MSG\t0\t0\t0\t----\tMeSsaGe\tOpen the text box\n"
    "<END\t0\t0\t0\t----\tEND\tEnd the event\n"
    "<NOD\t0\t0\t0\t----\tNOD\tWait for a key\n"
    "<WAI\t0\t0\t1\t.---\tWAIt\tPauses script for X ticks\n"
    "<FAC\t0\t0\t1\tf---\tFACe\tShow face X\n"
    "<EVE\t1\t0\t1\te---\tEVEnt\tJump to event X\n"
    "<YNJ\t1\t0\t1\te---\tYes/No Jump\tAsk, jump to X on no\n"
    "<FLJ\t1\t0\t2\tFe--\tFLag Jump\tJump to event Y if flag X is set\n"
    "<CMP\t0\t0\t3\txyt-\tChange MaP tile\tChange map coords X:Y to tile Z (with smoke)\n"
    "<TRA\t2\t1\t4\tmexy\tTRAnsport\tTransport to map X, run event Y and place player at coordinates Z:W\n";

// A catalogue holding exactly the fixture's commands.
inline std::unique_ptr<tolva::model::TscCommandInfo> makeCatalogue(const std::string& text = kCatalogueText)
{
    auto info = std::make_unique<tolva::model::TscCommandInfo>();
    info->count = tolva::model::ParseTscCatalogueText(text, info->entries.data(), tolva::model::kTscMaxCommands, 0).count;
    return info;
}

} // namespace scripttest
