/*
 * Learns a download's size in two ways: from the Content-Length of a HEAD answer, or from a JSON
 * document whose fileSize member is checked before use. Each overload without a client builds a
 * fresh HttpClient for its one request.
 */
#include "utils/files_size.h"

#include "utils/network/http_client.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace {

// A size answer is a few dozen bytes; anything much larger is not one.
constexpr qsizetype max_size_document = 64 * 1024;

// Accepts only whole, non-negative sizes. A JSON number may be at most 9.0e15, which stays below
// 2^53 so the double holds it exactly; a string must have 1 to 15 digits. The string "007" gives
// 7, while -1, 1.5 or the string "1e3" give nothing.
std::optional<qint64> size_from_json(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (number < 0 || number != std::floor(number) || number > 9.0e15)
            return std::nullopt;
        return value.toInteger();
    }
    if (value.isString()) {
        const QString text = value.toString();
        if (text.isEmpty() || text.size() > 15)
            return std::nullopt;
        for (QChar c : text) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
        }
        return text.toLongLong();
    }
    return std::nullopt;
}

} // namespace

std::optional<qint64> get_downloading_filesize(const QString &url, const HttpClient &client)
{
    const HttpClient::Head head = client.head(url);
    // A status other than 200 gives nothing even when a length came. With 200, an absent or
    // malformed length still gives nothing.
    if (head.status != 200)
        return std::nullopt;
    return head.content_length;
}

std::optional<qint64> get_downloading_filesize(const QString &url)
{
    return get_downloading_filesize(url, HttpClient());
}

std::optional<qint64> get_downloading_filesize_from_bus(const QString &url, const HttpClient &client)
{
    const HttpClient::Document answer = client.get_document(url, max_size_document);
    // A body larger than max_size_document is cut short and marked truncated, so it is refused
    // rather than parsed.
    if (answer.status != 200 || answer.truncated)
        return std::nullopt;
    const QJsonDocument json = QJsonDocument::fromJson(answer.body);
    if (!json.isObject())
        return std::nullopt;
    return size_from_json(json.object().value(QLatin1StringView("fileSize")));
}

std::optional<qint64> get_downloading_filesize_from_bus(const QString &url)
{
    return get_downloading_filesize_from_bus(url, HttpClient());
}
