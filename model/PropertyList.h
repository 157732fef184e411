#pragma once
// The entity property rows of a map, held compactly. A row of the property file takes as
// little as six bytes (an entity and two empty texts); held as an EntityProperty it would
// take 516, so a property file of many small rows would take the machine's memory. Here a
// row takes twelve bytes plus its texts' own bytes, in one shared buffer.
#include "model/MapFileFormats.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolva::model {

class PropertyList {
public:
    PropertyList() = default;
    PropertyList(std::initializer_list<EntityProperty> rows);

    size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    void clear();
    void reserve(size_t rows) { m_rows.reserve(rows); }
    // The memory the rows and their texts take.
    size_t heapBytes() const { return m_rows.capacity() * sizeof(Row) + m_text.capacity(); }

    // Appends a row; each text is cut to the field's 255 characters.
    void append(int32_t entity, std::string_view name, std::string_view value);
    void push_back(const EntityProperty& row);

    int32_t entity(size_t i) const { return m_rows[i].entity; }
    void setEntity(size_t i, int32_t entity) { m_rows[i].entity = entity; }
    std::string_view name(size_t i) const { return {m_text.data() + m_rows[i].offset, m_rows[i].nameLength}; }
    std::string_view value(size_t i) const
    {
        return {m_text.data() + m_rows[i].offset + m_rows[i].nameLength, m_rows[i].valueLength};
    }
    // A copy of row i as a record.
    EntityProperty operator[](size_t i) const;

    // The rows of one entity, in order, as a list of their own (as compact as this one).
    PropertyList rowsOf(int32_t entity) const;
    // Appends a copy of every row of `rows`, each given the entity.
    void appendRows(const PropertyList& rows, int32_t entity);
    // Row i takes another name or value (cut to the field's 255 characters).
    void setName(size_t i, std::string_view name);
    void setValue(size_t i, std::string_view value);
    void swapRows(size_t i, size_t j) { std::swap(m_rows[i], m_rows[j]); }
    // Removes row i; later rows move up one place.
    void erase(size_t i);
    // Removes every row of the entity, keeping the others in order; how many went.
    size_t eraseEntity(int32_t entity);
    // The rows of entities at or after `from` move by delta places (an entity inserted or
    // removed before them).
    void shiftEntities(int32_t from, int32_t delta);

    // Rows in order, each handed out as a copy.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = EntityProperty;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = EntityProperty;
        const_iterator() = default;
        const_iterator(const PropertyList* list, size_t i) : m_list(list), m_i(i) {}
        EntityProperty operator*() const { return (*m_list)[m_i]; }
        const_iterator& operator++()
        {
            ++m_i;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++m_i;
            return old;
        }
        bool operator==(const const_iterator& other) const { return m_i == other.m_i; }

    private:
        const PropertyList* m_list = nullptr;
        size_t m_i = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_rows.size()}; }

    bool operator==(const PropertyList& other) const;
    friend bool operator==(const PropertyList& list, const std::vector<EntityProperty>& rows);

private:
    struct Row {
        int32_t entity = 0;
        uint32_t offset = 0;   // of the name in m_text; the value follows it
        uint8_t nameLength = 0, valueLength = 0;
    };
    void compact();
    void replaceText(size_t i, std::string_view name, std::string_view value);
    void forget(const Row& row);

    std::vector<Row> m_rows;
    std::string m_text;
    size_t m_unused = 0;   // bytes of m_text no row uses any more
};

} // namespace tolva::model
