/*
 * Reads resources compiled into the program through Qt's resource system. ResourcePath builds the
 * ":/type/name" path and readResource opens it and reads it whole. LoadRcData and
 * CreateResourceStream then copy those bytes into a raw zero-padded buffer or into a vector.
 */
#include "model/EmbeddedResources.h"

#include "platform/console.h"

#include <QFile>
#include <cstring>

namespace tolva::model {

std::string ResourcePath(std::string_view name, std::string_view type)
{
    // For example, name "logo" and type "PNG" give ":/PNG/logo".
    return ":/" + std::string(type) + "/" + std::string(name);
}

namespace {
std::optional<QByteArray> readResource(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    // A path with no compiled-in resource fails to open, and the caller gets no value rather than
    // an empty array.
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}
} // namespace

std::unique_ptr<uint8_t[]> LoadRcData(std::string_view id, size_t& length)
{
    // This is set first so that the failing path leaves length at 0.
    length = 0;
    auto bytes = readResource(tolva::model::ResourcePath(id, "RCDATA"));
    if (!bytes) {
        tolva::console::write("Failed to load resource.\n");
        return nullptr;
    }
    // The buffer is two bytes longer than the data, and both extra bytes are zeroed; length counts
    // only the resource's own bytes.
    auto out = std::make_unique<uint8_t[]>(static_cast<size_t>(bytes->size()) + 2);
    std::memcpy(out.get(), bytes->constData(), static_cast<size_t>(bytes->size()));
    out[bytes->size()] = 0;
    out[bytes->size() + 1] = 0;
    length = static_cast<size_t>(bytes->size());
    return out;
}

std::optional<std::vector<uint8_t>> CreateResourceStream(std::string_view name, std::string_view type)
{
    auto bytes = readResource(tolva::model::ResourcePath(name, type));
    if (!bytes)
        return std::nullopt;
    return std::vector<uint8_t>(bytes->begin(), bytes->end());
}

} // namespace tolva::model
