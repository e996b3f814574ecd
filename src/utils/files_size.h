#pragma once

#include <QString>
#include <optional>

class HttpClient;

// The two ways of learning a download's total size in bytes. Both give no value when the answer
// carries none (a status other than 200, a missing or malformed size); a request that cannot be
// completed (network, certificate, redirect policy, stop) throws HttpClient::Error.

// HEAD on the download address itself: the final response's Content-Length.
std::optional<qint64> get_downloading_filesize(const QString &url);
std::optional<qint64> get_downloading_filesize(const QString &url, const HttpClient &client);

// GET on a size address of the storage service: the member "fileSize" of its JSON object, a
// JSON integer or a string of decimal digits.
std::optional<qint64> get_downloading_filesize_from_bus(const QString &url);
std::optional<qint64> get_downloading_filesize_from_bus(const QString &url, const HttpClient &client);
