/*
 * Packs every row's name and value back to back into one shared string; a row keeps only its
 * entity, an offset and two 8-bit lengths. Edits never move existing text: replaced and removed
 * texts become dead bytes counted in m_unused, and compact() rebuilds the buffer from the live
 * rows once those bytes exceed half the buffer and 4096, or when an append would overflow the
 * 32-bit offsets.
 */
#include "model/PropertyList.h"

#include "platform/console.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tolva::model {

namespace {
// Cutting texts to this length also keeps them within the Row's uint8_t lengths, so the casts in
// append and replaceText lose nothing.
constexpr size_t kFieldText = sizeof(EntityProperty::name) - 1;   // 255 characters

// Reads a fixed-size char field that may lack a terminator, stopping at the first null or at size.
std::string_view fieldOf(const char* field, size_t size) { return {field, strnlen(field, size)}; }
} // namespace

PropertyList::PropertyList(std::initializer_list<EntityProperty> rows)
{
    for (const EntityProperty& row : rows)
        push_back(row);
}

void PropertyList::clear()
{
    m_rows.clear();
    m_text.clear();
    m_unused = 0;
}

void PropertyList::append(int32_t entity, std::string_view name, std::string_view value)
{
    name = name.substr(0, std::min(name.size(), kFieldText));
    value = value.substr(0, std::min(value.size(), kFieldText));
    // Offsets are 32-bit, so the buffer may not grow past that; compacting first reclaims dead
    // bytes, and only when that is not enough is the row dropped with an error.
    if (m_text.size() + name.size() + value.size() > std::numeric_limits<uint32_t>::max())
        compact();
    if (m_text.size() + name.size() + value.size() > std::numeric_limits<uint32_t>::max()) {
        tolva::console::printf("ERROR: PropertyList::append() - No room for the property \"%.*s\" of entity %d\r\n",
                               int(name.size()), name.data(), int(entity));
        return;
    }
    Row row;
    row.entity = entity;
    row.offset = uint32_t(m_text.size());
    row.nameLength = uint8_t(name.size());
    row.valueLength = uint8_t(value.size());
    m_text.append(name);
    m_text.append(value);
    m_rows.push_back(row);
}

void PropertyList::push_back(const EntityProperty& row)
{
    append(row.entity, fieldOf(row.name, sizeof row.name), fieldOf(row.value, sizeof row.value));
}

EntityProperty PropertyList::operator[](size_t i) const
{
    EntityProperty p;
    p.entity = m_rows[i].entity;
    p.setName(name(i));
    p.setValue(value(i));
    return p;
}

PropertyList PropertyList::rowsOf(int32_t entity) const
{
    PropertyList rows;
    // Sized once: a list grown row by row would hold twice its rows while it grows.
    size_t count = 0, text = 0;
    for (const Row& row : m_rows)
        if (row.entity == entity) {
            ++count;
            text += size_t(row.nameLength) + row.valueLength;
        }
    rows.m_rows.reserve(count);
    rows.m_text.reserve(text);
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].entity == entity)
            rows.append(entity, name(i), value(i));
    return rows;
}

void PropertyList::appendRows(const PropertyList& rows, int32_t entity)
{
    // Appending from itself would read texts from a buffer that append reallocates, and the row
    // count would grow under the loop, so a copy is taken first.
    if (&rows == this) {
        const PropertyList copy = rows;
        appendRows(copy, entity);
        return;
    }
    m_rows.reserve(m_rows.size() + rows.size());
    m_text.reserve(m_text.size() + rows.m_text.size());
    for (size_t i = 0; i < rows.size(); ++i)
        append(entity, rows.name(i), rows.value(i));
}

void PropertyList::forget(const Row& row)
{
    m_unused += size_t(row.nameLength) + row.valueLength;
}

void PropertyList::replaceText(size_t i, std::string_view name, std::string_view value)
{
    // The new texts go at the end of the buffer; the old ones stay until a compaction. The
    // views may point into the buffer itself, so they are copied first.
    const std::string both = std::string(name.substr(0, std::min(name.size(), kFieldText))) +
                             std::string(value.substr(0, std::min(value.size(), kFieldText)));
    const size_t nameLength = std::min(name.size(), kFieldText);
    forget(m_rows[i]);
    // Zeroing the lengths before a possible compaction keeps the old text from being copied into
    // the rebuilt buffer, since forget has already counted it as unused.
    m_rows[i].nameLength = m_rows[i].valueLength = 0;
    if (m_unused > m_text.size() / 2 && m_unused > 4096)
        compact();
    if (m_text.size() + both.size() > std::numeric_limits<uint32_t>::max())
        compact();
    // When even a compacted buffer cannot hold the texts, the row is left with both texts empty
    // rather than its old ones.
    if (m_text.size() + both.size() > std::numeric_limits<uint32_t>::max())
        return;
    m_rows[i].offset = uint32_t(m_text.size());
    m_rows[i].nameLength = uint8_t(nameLength);
    // For example, a 300-character name and a 5-character value give both a length of 255 + 5 =
    // 260 bytes, so the name length is 255 and the value length is 5.
    m_rows[i].valueLength = uint8_t(both.size() - nameLength);
    m_text.append(both);
}

void PropertyList::setName(size_t i, std::string_view name) { replaceText(i, name, std::string(value(i))); }

void PropertyList::setValue(size_t i, std::string_view value) { replaceText(i, std::string(name(i)), value); }

void PropertyList::erase(size_t i)
{
    forget(m_rows[i]);
    m_rows.erase(m_rows.begin() + std::ptrdiff_t(i));
    if (m_unused > m_text.size() / 2 && m_unused > 4096)
        compact();
}

size_t PropertyList::eraseEntity(int32_t entity)
{
    const size_t before = m_rows.size();
    std::erase_if(m_rows, [&](const Row& row) {
        if (row.entity != entity)
            return false;
        forget(row);
        return true;
    });
    // The texts of removed rows stay until they are most of the buffer.
    if (m_unused > m_text.size() / 2 && m_unused > 4096)
        compact();
    return before - m_rows.size();
}

void PropertyList::shiftEntities(int32_t from, int32_t delta)
{
    // Only the entity numbers change; for example, with from 3 and delta -1, entities 3 and 7
    // become 2 and 6, while entities 0 to 2 stay as they are.
    for (Row& row : m_rows)
        if (row.entity >= from)
            row.entity += delta;
}

void PropertyList::compact()
{
    std::string text;
    text.reserve(m_text.size() - m_unused);
    for (Row& row : m_rows) {
        const uint32_t offset = uint32_t(text.size());
        text.append(m_text, row.offset, size_t(row.nameLength) + row.valueLength);
        row.offset = offset;
    }
    m_text = std::move(text);
    m_unused = 0;
}

bool PropertyList::operator==(const PropertyList& other) const
{
    // Compares texts rather than offsets, so lists with different buffer layouts or dead bytes
    // still compare equal.
    if (size() != other.size())
        return false;
    for (size_t i = 0; i < size(); ++i)
        if (entity(i) != other.entity(i) || name(i) != other.name(i) || value(i) != other.value(i))
            return false;
    return true;
}

bool operator==(const PropertyList& list, const std::vector<EntityProperty>& rows)
{
    if (list.size() != rows.size())
        return false;
    for (size_t i = 0; i < rows.size(); ++i)
        if (!(list[i] == rows[i]))
            return false;
    return true;
}

} // namespace tolva::model
