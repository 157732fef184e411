// The built-in copy of the editor's script command catalogue (RCDATA 15), used when no
// TE_TSC_Info.txt lies in the start folder. One TAB-separated line per command: code, kind,
// editor dialog, argument count, four argument type letters, short name, description.
#include "res/ResourceGenerator.h"

#include <string>

using namespace tolva::res;

namespace {

// Each Row becomes one catalogue line, with its seven fields written in declaration order and
// separated by TABs. The string fields must not contain a TAB or a newline, or the line would
// break into the wrong fields.
struct Row {
    // This is the first field on the line. In kRows, each code is '<' followed by three
    // characters, for example "<AM+".
    const char* code;
    // Only <TRA and <TRN have kind 2 in kRows.
    int kind;         // 0 plain, 1 jumps to or calls an event, 2 transfers to a map
    // Only <TRA sets this to 1 in kRows; every other row has 0.
    int dialog;       // 1: the map-transfer command editor
    // This is written as a decimal number. In kRows it runs from 0 (for example <END) to 4 (for
    // example <MNP).
    int count;
    // Each string in kRows has four characters, one per argument slot, with '-' after the last
    // argument. For example, <ANP has count 3 and types "N#d-".
    const char* types;
    // This is the sixth field, written exactly as given.
    const char* shortName;
    // This is the last field on the line and is followed directly by the newline.
    const char* description;
};

// In code order; kind-1 commands always take an event ('e') argument.
const Row kRows[] = {
    {"<AE+", 0, 0, 0, "----", "Arms Energy +", "Refill the ammunition of every weapon the player carries"},
    {"<AM+", 0, 0, 2, "aA--", "ArMs +", "Give the player weapon X with Y rounds of ammunition"},
    {"<AM-", 0, 0, 1, "a---", "ArMs -", "Take weapon X away from the player"},
    {"<AMC", 0, 0, 2, "aA--", "AMmo Change", "Set the ammunition of weapon X to Y rounds"},
    {"<AMJ", 1, 0, 2, "ae--", "ArMs Jump", "Jump to event Y if the player carries weapon X"},
    {"<AMZ", 0, 0, 0, "----", "AMmo Zero", "Empty the ammunition of every weapon"},
    {"<ANP", 0, 0, 3, "N#d-", "Animate NPc", "Put every npc with event X into state Y, facing direction Z"},
    {"<ARD", 0, 0, 1, "a---", "ARms Default", "Make weapon X the selected weapon"},
    {"<BFR", 0, 0, 1, "#---", "Boss Fight Ready", "Show the health bar of boss X"},
    {"<BFS", 0, 0, 0, "----", "Boss Fight Stop", "Hide the boss health bar"},
    {"<BOA", 0, 0, 1, "#---", "BOss Action", "Put the map's boss into state X"},
    {"<BSL", 0, 0, 1, "N---", "Boss Select Life", "Show the health of npc X in the boss bar"},
    {"<CAT", 0, 0, 0, "----", "Content All Text", "Print the text that follows without typing it out"},
    {"<CEV", 1, 0, 1, "e---", "Call EVent", "Call event X (non-conditional)"},
    {"<CFN", 0, 0, 2, "N#--", "Change Flags of Npc", "Replace the flags of npc X with Y"},
    {"<CIL", 0, 0, 0, "----", "Clear ILlustration", "Take the illustration off the screen"},
    {"<CLO", 0, 0, 0, "----", "CLOse text box", "Close the text box"},
    {"<CLR", 0, 0, 0, "----", "CLeaR text", "Empty the text box"},
    {"<CMP", 0, 0, 3, "xyt-", "Change MaP tile", "Change map coords X:Y to tile Z (with smoke)"},
    {"<CMU", 0, 0, 1, "u---", "Change MUsic", "Start playing music X"},
    {"<CNM", 0, 0, 0, "----", "Clear NaMe", "Remove the speaker's name from the text box"},
    {"<CNP", 0, 0, 3, "Nnd-", "Change NPc", "Turn every npc with event X into type Y, facing direction Z"},
    {"<CO+", 0, 0, 1, "#---", "COins +", "Give the player X coins"},
    {"<CO-", 0, 0, 1, "#---", "COins -", "Take X coins from the player"},
    {"<COJ", 1, 0, 2, "#e--", "COin Jump", "Jump to event Y if the player owns at least X coins"},
    {"<CPS", 0, 0, 0, "----", "Cancel Propeller Sound", "Stop the looping engine sound"},
    {"<CRE", 0, 0, 0, "----", "CREdits", "Roll the closing credits"},
    {"<CSS", 0, 0, 0, "----", "Cancel Stream Sound", "Stop the looping stream sound"},
    {"<DMS", 0, 0, 1, "#---", "Dim MuSic", "Fade the music to volume X"},
    {"<DNA", 0, 0, 1, "n---", "Delete Npc (All)", "Remove every npc of type X"},
    {"<DNP", 0, 0, 1, "N---", "Delete NPc", "Remove every npc with event X"},
    {"<ECJ", 1, 0, 2, "Ne--", "Entity Check Jump", "Jump to event Y if an npc with event X exists"},
    {"<END", 0, 0, 0, "----", "END", "End the running event"},
    {"<EQ+", 0, 0, 1, "E---", "EQuip +", "Add the equipment bits X"},
    {"<EQ-", 0, 0, 1, "E---", "EQuip -", "Remove the equipment bits X"},
    {"<EQJ", 1, 0, 2, "Ee--", "EQuip Jump", "Jump to event Y if the equipment X is worn"},
    {"<ESC", 0, 0, 0, "----", "ESCape", "End the event and return to the title screen"},
    {"<EVE", 1, 0, 1, "e---", "EVEnt", "Go on with event X"},
    {"<FAC", 0, 0, 1, "f---", "FACe", "Show face X in the text box"},
    {"<FAI", 0, 0, 1, "d---", "FAde In", "Fade the screen in from direction X"},
    {"<FAO", 0, 0, 1, "d---", "FAde Out", "Fade the screen out toward direction X"},
    {"<FL+", 0, 0, 1, "F---", "FLag +", "Set flag X"},
    {"<FL-", 0, 0, 1, "F---", "FLag -", "Clear flag X"},
    {"<FLA", 0, 0, 0, "----", "FLAsh", "Flash the screen white"},
    {"<FLC", 0, 0, 2, "FF--", "FLag Copy", "Give flag Y the state of flag X"},
    {"<FLJ", 1, 0, 2, "Fe--", "FLag Jump", "Jump to event Y if flag X is set"},
    {"<FMU", 0, 0, 0, "----", "Fade MUsic", "Fade the music out"},
    {"<FOB", 0, 0, 2, "#.--", "Focus On Boss", "Move the view to boss part X over Y ticks"},
    {"<FOM", 0, 0, 1, ".---", "Focus On Me", "Move the view back to the player over X ticks"},
    {"<FON", 0, 0, 2, "N.--", "Focus On Npc", "Move the view to npc X over Y ticks"},
    {"<FRE", 0, 0, 0, "----", "FREe player", "Give the controls back to the player"},
    {"<FSH", 0, 0, 1, ".---", "Flash SHort", "Flash the screen for X ticks"},
    {"<GIT", 0, 0, 1, "g---", "Graphic ITem", "Show graphic X above the text box"},
    {"<HCO", 0, 0, 1, "#---", "Hud COunter", "Show counter X on the screen"},
    {"<HMC", 0, 0, 0, "----", "Hide My Character", "Make the player invisible"},
    {"<IMC", 0, 0, 2, "xy--", "IMage Centre", "Centre the illustration on screen point X:Y"},
    {"<IMF", 0, 0, 2, "l.--", "IMage Fade", "Fade illustration X in over Y ticks"},
    {"<IMG", 0, 0, 1, "l---", "IMaGe", "Show illustration X at once"},
    {"<INI", 0, 0, 0, "----", "INItialise", "Reset everything and begin a new game"},
    {"<INP", 1, 0, 1, "e---", "INPut jump", "Wait for any key, then jump to event X"},
    {"<IT+", 0, 0, 1, "i---", "ITem +", "Give the player item X"},
    {"<IT-", 0, 0, 1, "i---", "ITem -", "Take item X from the player"},
    {"<ITC", 0, 0, 2, "ii--", "ITem Change", "Swap item X for item Y"},
    {"<ITJ", 1, 0, 2, "ie--", "ITem Jump", "Jump to event Y if the player holds item X"},
    {"<KEY", 0, 0, 0, "----", "KEY lock", "Lock the controls but keep the status display"},
    {"<LDI", 0, 0, 1, "#---", "LoaD Inventory", "Restore the inventory stored as set X"},
    {"<LDP", 0, 0, 0, "----", "LoaD Profile", "Load the saved game"},
    {"<LI+", 0, 0, 1, "#---", "LIfe +", "Restore X points of health"},
    {"<LI-", 0, 0, 1, "#---", "LIfe -", "Take X points of health"},
    {"<LI=", 0, 0, 1, "#---", "LIfe =", "Set the player's health to X"},
    {"<LOB", 0, 0, 0, "----", "LOBby", "Send every player back to the lobby map"},
    {"<LOC", 0, 0, 0, "----", "LOCk", "Lock the controls and hide the status display"},
    {"<ML+", 0, 0, 1, "#---", "Max Life +", "Raise the maximum health by X"},
    {"<ML-", 0, 0, 1, "#---", "Max Life -", "Lower the maximum health by X"},
    {"<ML=", 0, 0, 1, "#---", "Max Life =", "Set the maximum health to X"},
    {"<MLP", 0, 0, 0, "----", "Map Layout Panel", "Show the plan of the current area"},
    {"<MM0", 0, 0, 0, "----", "My Motion 0", "Sets player horizontal motion to zero"},
    {"<MNA", 0, 0, 0, "----", "Map NAme", "Show the name of the current map"},
    {"<MNP", 0, 0, 4, "Nxyd", "Move NPc", "Place npc X at coordinates Y:Z facing direction W"},
    {"<MOV", 0, 0, 2, "xy--", "MOVe", "Place the player at coordinates X:Y"},
    {"<MP+", 0, 0, 1, "m---", "MaP +", "Mark map X as visited"},
    {"<MS2", 0, 0, 0, "----", "MeSsage 2", "Open a frameless text box at the top"},
    {"<MS3", 0, 0, 0, "----", "MeSsage 3", "Open a text box at the top"},
    {"<MSG", 0, 0, 0, "----", "MeSsaGe", "Open a text box at the bottom"},
    {"<MTN", 0, 0, 1, "N---", "Move To Npc", "Place the player beside npc X"},
    {"<MYB", 0, 0, 1, "d---", "MY Bump", "Knock the player back from direction X"},
    {"<MYD", 0, 0, 1, "d---", "MY Direction", "Turn the player toward direction X"},
    {"<NAJ", 1, 0, 2, "ne--", "Npc Alive Jump", "Jump to event Y if any npc of type X is alive"},
    {"<NCJ", 1, 0, 3, "n#e-", "Npc Count Jump", "Jump to event Z if at least Y npcs of type X exist"},
    {"<NDI", 0, 0, 2, "Nd--", "Npc DIrection", "Turn npc X toward direction Y"},
    {"<NFC", 0, 0, 2, "N#--", "Npc Flags Clear", "Clear the flag bits Y of npc X"},
    {"<NFL", 0, 0, 2, "N#--", "Npc FLags set", "Set the flag bits Y of npc X"},
    {"<NIJ", 1, 0, 3, "N#e-", "Npc In range Jump", "Jump to event Z if npc X is within Y tiles of the player"},
    {"<NNJ", 1, 0, 2, "Ne--", "No Npc Jump", "Jump to event Y if no npc with event X exists"},
    {"<NOD", 0, 0, 0, "----", "NOD", "Wait until the player presses a key"},
    {"<NOM", 0, 0, 0, "----", "NO Music", "Stop the music at once"},
    {"<NPJ", 1, 0, 2, "Ne--", "Npc Player Jump", "Jump to event Y while npc X touches the player"},
    {"<NPP", 0, 0, 1, "N---", "Npc to Player Position", "Place npc X where the player stands"},
    {"<NUM", 0, 0, 1, "#---", "NUMber", "Print the value of counter X in the text"},
    {"<PHY", 0, 0, 2, "##--", "PHYsics", "Set physics value X of the player to Y"},
    {"<PRI", 0, 0, 0, "----", "PRevent Input", "Freeze the game and lock the controls"},
    {"<PS+", 0, 0, 2, "#m--", "Portal Slot +", "Point teleporter slot X at map Y"},
    {"<QUA", 0, 0, 1, ".---", "QUAke", "Shake the screen for X ticks"},
    {"<RDS", 0, 0, 0, "----", "ReDraw Screen", "Draw the map around the player anew"},
    {"<REF", 0, 0, 0, "----", "REFill", "Restore the player's health to its maximum"},
    {"<RMU", 0, 0, 0, "----", "Resume MUsic", "Go back to the music that played before the last change"},
    {"<RND", 1, 0, 2, "ee--", "RaNDom event", "Jump to an event chosen at random from X to Y"},
    {"<RNJ", 1, 0, 2, "#e--", "RaNdom Jump", "Jump to event Y with a chance of X percent"},
    {"<SAT", 0, 0, 0, "----", "Speed-up All Text", "Print all further text of the event at once"},
    {"<SCO", 1, 0, 2, "#e--", "SCOre jump", "Jump to event Y if the score is at least X"},
    {"<SIL", 0, 0, 1, "l---", "Show ILlustration", "Slide illustration X onto the screen"},
    {"<SIS", 0, 0, 0, "----", "Show Item Screen", "Open the inventory screen"},
    {"<SK+", 0, 0, 1, "F---", "SKip flag +", "Set skip flag X"},
    {"<SK-", 0, 0, 1, "F---", "SKip flag -", "Clear skip flag X"},
    {"<SKJ", 1, 0, 2, "Fe--", "SKip flag Jump", "Jump to event Y if skip flag X is set"},
    {"<SLP", 0, 0, 0, "----", "Show Location Portals", "Open the teleporter menu"},
    {"<SMC", 0, 0, 0, "----", "Show My Character", "Make the player visible again"},
    {"<SMP", 0, 0, 2, "xy--", "Step MaP tile", "Step the tile at X:Y back by one (no smoke)"},
    {"<SNA", 0, 0, 0, "----", "Stop Npc Actions", "Freeze every npc until the event ends"},
    {"<SNE", 0, 0, 2, "Ne--", "Set Npc Event", "Give npc X the event number Y"},
    {"<SNP", 0, 0, 4, "nxyd", "Spawn NPc", "Create an npc of type X at coordinates Y:Z facing direction W"},
    {"<SOU", 0, 0, 1, "s---", "SOUnd", "Play sound X"},
    {"<SPC", 0, 0, 1, "#---", "Set Player Character", "Switch the player to character X"},
    {"<SPJ", 1, 0, 1, "e---", "Saved Profile Jump", "Jump to event X if a saved game exists"},
    {"<SPS", 0, 0, 0, "----", "Start Propeller Sound", "Start the looping engine sound"},
    {"<SPT", 0, 0, 1, "#---", "Set Player Team", "Put the player on team X"},
    {"<SSO", 0, 0, 1, "s---", "Stop SOund", "Stop the looping sound X"},
    {"<SSS", 0, 0, 1, "#---", "Start Stream Sound", "Start the looping stream sound at volume X"},
    {"<STC", 0, 0, 0, "----", "Store Time Counter", "Store the play timer"},
    {"<STF", 0, 0, 1, "F---", "Set Team Flag", "Set flag X for every player of the team"},
    {"<SV1", 0, 0, 0, "----", "SaVe 1", "Save the game without a message"},
    {"<SVI", 0, 0, 1, "#---", "SaVe Inventory", "Store the inventory as set X"},
    {"<SVJ", 1, 0, 3, "##e-", "Shared Value Jump", "Jump to event Z if shared value X equals Y"},
    {"<SVP", 0, 0, 0, "----", "SaVe Profile", "Save the game"},
    {"<TAM", 0, 0, 3, "aaA-", "Trade ArMs", "Replace weapon X by weapon Y with Z rounds"},
    {"<TAR", 1, 0, 2, "Ne--", "TARget jump", "Jump to event Y once npc X has reached its target"},
    {"<TEA", 0, 0, 1, "#---", "TEAm", "Move the player to team X"},
    {"<TEC", 0, 0, 0, "----", "TEam Clear", "Take the player out of any team"},
    {"<TEJ", 1, 0, 2, "#e--", "TEam Jump", "Jump to event Y if the player is on team X"},
    {"<TMT", 1, 0, 2, ".e--", "TiMer Trigger", "Run event Y once X ticks have passed"},
    {"<TRA", 2, 1, 4, "mexy", "TRAnsport", "Transport to map X, run event Y and place player at coordinates Z:W"},
    {"<TRN", 2, 0, 3, "meN-", "TRansport to Npc", "Transport to map X, run event Y and place player at npc Z"},
    {"<TTM", 0, 0, 1, ".---", "Team TiMer", "Set the team timer to X ticks"},
    {"<TUR", 0, 0, 0, "----", "Text UnRolled", "Print the text that follows at once"},
    {"<UNI", 0, 0, 1, "#---", "UNIt", "Set the player's movement mode to X"},
    {"<UNJ", 1, 0, 2, "#e--", "UNit Jump", "Jump to event Y if the movement mode is X"},
    {"<USE", 0, 0, 1, "i---", "USE item", "Let the player use item X"},
    {"<WAD", 0, 0, 0, "----", "WAit for Dwellers", "Wait until every player has arrived"},
    {"<WAI", 0, 0, 1, ".---", "WAIt", "Pauses script for X ticks"},
    {"<WAN", 0, 0, 1, "N---", "WAit for Npc", "Wait until npc X stands still"},
    {"<WAS", 0, 0, 0, "----", "WAit Standing", "Wait until the player stands on the ground"},
    {"<XX1", 0, 0, 1, "#---", "XX1", "Play closing sequence X"},
    {"<YNJ", 1, 0, 1, "e---", "Yes/No Jump", "Ask yes or no; on no, jump to event X"},
    {"<ZAM", 0, 0, 0, "----", "Zero ArMs level", "Return every weapon to its first level"},
};

// Builds the whole text in one string and returns it as bytes. Six header lines starting with '#'
// come first, then one line per row in kRows order. For example, the <AM+ row becomes "<AM+", TAB,
// "0", TAB, "0", TAB, "2", TAB, "aA--", TAB, "ArMs +", TAB and its description, then a newline.
std::vector<uint8_t> makeCatalogue()
{
    // Each header line starts with '#' and ends in a newline, so the first command line starts
    // right after the sixth.
    std::string out =
        "# Script command catalogue of TolvaEditor.\n"
        "# One command per line, fields separated by one TAB:\n"
        "#   code, kind (0 plain, 1 event jump or call, 2 map transfer), editor dialog,\n"
        "#   argument count, argument type letters, short name, description.\n"
        "# Argument types: -aAdefFglimuNnstxy#.E\n"
        "# Put a TE_TSC_Info.txt beside the editor to replace this list.\n";
    // Each row yields exactly one line, so the catalogue has one line per kRows entry plus the six
    // header lines.
    for (const Row& r : kRows) {
        out += r.code;
        out += '\t';
        // std::to_string writes the value in decimal; for example, kind 1 becomes "1".
        out += std::to_string(r.kind);
        out += '\t';
        out += std::to_string(r.dialog);
        out += '\t';
        out += std::to_string(r.count);
        out += '\t';
        out += r.types;
        out += '\t';
        out += r.shortName;
        out += '\t';
        out += r.description;
        // Each line, including the last, ends in a newline.
        out += '\n';
    }
    // The bytes are copied one per character, and no terminating zero is added.
    return std::vector<uint8_t>(out.begin(), out.end());
}

// This runs during static initialisation and appends the generator to RegisteredResources under
// type RCDATA and name "15". The shown code only stores makeCatalogue here and does not call it.
const ResourceRegistration kCatalogue("RCDATA", "15", &makeCatalogue);

} // namespace
