#pragma once
// NPC table files (npc.tbl) of each form built in code: headerless (16-bit flags), PNT2
// (32-bit flags), PNT3 (+ dirty masks) and PNT4 (+ transmit masks), column by column.
#include "model/NpcNameTable.h"

#include <string>
#include <vector>

namespace npctbl {

enum class Form { Headerless, Pnt2, Pnt3, Pnt4 };

// The file's bytes for the rows; declaredRows, when not negative, is the row count the
// header states (a file can claim more rows than it holds).
std::string build(Form form, const std::vector<tolva::model::NpcTblRecord>& rows, long long declaredRows = -1);

// A row whose every field differs from the others and from its neighbours' (i varies it).
tolva::model::NpcTblRecord sampleRow(int i);

} // namespace npctbl
