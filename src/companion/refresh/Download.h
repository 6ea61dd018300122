// SPDX-License-Identifier: MIT
#pragma once

#include "Provenance.h"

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
        // Less than minBytesPerSecond in any stallSeconds ends the download (no byte at all is
        // told apart), and so does a download not done in deadlineFactor times stallSeconds: a
        // server that trickles a byte a second would otherwise hold a refresh for days.
        int stallSeconds = 30;
        qint64 minBytesPerSecond = 1024;
        int deadlineFactor = 10;

        qint64 deadlineSeconds() const { return qint64(stallSeconds) * deadlineFactor; }
    };

    // Told how many bytes arrived of how many (0 while the server has not said).
    using Progress = std::function<void(qint64 done, qint64 total)>;

    struct Answer
    {
        bool notModified = false;  // the server answered 304 to the conditions: nothing was written
        HttpValidators validators; // of the file sent, when the server gave them
    };

    // Writes the body of url into target; with conditions (validators of an earlier answer from
    // url), asks for it only if it changed since. Throws Error "cannot download URL: what happened".
    static Answer fetch(const QString &url, QIODevice &target, const Limits &limits,
                        const HttpValidators &conditions = {}, const Progress &progress = {});
};
