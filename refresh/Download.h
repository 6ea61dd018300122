// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <functional>

class QIODevice;

// Fetches a country file over HTTP(S) with libcurl. Certificates are always verified; the usual
// proxy variables (https_proxy, no_proxy, ...) are honoured; redirects are followed to https://
// addresses only.
class Download
{
public:
    struct Limits
    {
        qint64 maxBytes = 16 * 1024 * 1024; // a country file is about 0.4 MB
        int stallSeconds = 30;              // no byte for this long ends the download
    };

    // Told how many bytes arrived of how many (0 while the server has not said).
    using Progress = std::function<void(qint64 done, qint64 total)>;

    // Writes the body of url into target. Throws Error "cannot download URL: what happened".
    static void fetch(const QString &url, QIODevice &target, const Limits &limits, const Progress &progress = {});
};
