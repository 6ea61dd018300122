// SPDX-License-Identifier: MIT
#include "Download.h"

#include "Error.h"

#include <QIODevice>
#include <QUrl>

#include <curl/curl.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// State that the two libcurl callbacks share through their user pointer. After the transfer, fetch
// reads tooLarge and writeFailed to tell a refused body from other write errors.
struct Transfer
{
    QIODevice *target = nullptr;
    qint64 maxBytes = 0;
    qint64 received = 0;
    bool tooLarge = false;
    bool writeFailed = false;
    const Download::Progress *progress = nullptr;
};

// libcurl's write callback. Returning anything other than size * count makes curl stop with a
// write error. received is counted before the check, so with maxBytes of 4 MiB and 16 KiB chunks,
// the 256th chunk reaches exactly 4 MiB and is kept, and the 257th is refused.
size_t receive(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<Transfer *>(user);
    const qint64 bytes = qint64(size * count);
    transfer->received += bytes;
    if (transfer->received > transfer->maxBytes) {
        transfer->tooLarge = true;
        return 0; // ends the transfer
    }
    if (transfer->target->write(data, bytes) != bytes) {
        transfer->writeFailed = true;
        return 0;
    }
    return size_t(bytes);
}

// libcurl's transfer-info callback. It gets the download total and done counts first and the
// upload counts last, which are ignored. An empty Progress is skipped, and returning 0 lets the
// transfer go on.
int reportProgress(void *user, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t)
{
    const auto *transfer = static_cast<Transfer *>(user);
    if (*transfer->progress)
        (*transfer->progress)(qint64(done), qint64(total));
    return 0;
}

// Three significant digits: 1572864 bytes gives "1.5 MiB".
QString megabytes(qint64 bytes)
{
    return u"%1 MiB"_s.arg(double(bytes) / (1024 * 1024), 0, 'g', 3);
}

class Handle
{
public:
    // If global initialisation failed, m_curl stays null, and fetch then reports that libcurl
    // cannot start.
    Handle()
    {
        // Once per process, before the first handle; the command line runs one thread.
        static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
        if (initialised == CURLE_OK)
            m_curl.reset(curl_easy_init());
    }
    CURL *get() const { return m_curl.get(); }

private:
    // The unique_ptr's deleter, so the easy handle is cleaned up whenever a Handle leaves scope,
    // including when fail throws.
    struct Cleanup
    {
        void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
    };
    std::unique_ptr<CURL, Cleanup> m_curl;
};

} // namespace

void Download::fetch(const QString &url, QIODevice &target, const Limits &limits, const Progress &progress)
{
    // fail always throws, so each check below that calls it ends fetch.
    const auto fail = [&](const QString &what) { throw Error(u"cannot download %1: %2"_s.arg(url, what)); };
    const QString scheme = QUrl(url).scheme().toLower();
    // The scheme is checked before libcurl is started, so any other address fails with this
    // message rather than a libcurl one.
    if (scheme != u"https"_s && scheme != u"http"_s)
        fail(u"only https:// and http:// addresses can be fetched"_s);

    Handle handle;
    CURL *curl = handle.get();
    if (!curl)
        fail(u"libcurl cannot start"_s);

    Transfer transfer{&target, limits.maxBytes, 0, false, false, &progress};
    // libcurl writes its error text here. The buffer stays zeroed when no text was given, which
    // the last fallback tests.
    char detail[CURL_ERROR_SIZE] = {};
    const QByteArray address = url.toUtf8();
    const QByteArray agent = QByteArrayLiteral("prefixbook-cli/" PREFIXBOOK_VERSION);
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The first request may use http or https, but redirects are followed only to https, and at
    // most five of them.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // HTTP answers of 400 and above end the transfer as CURLE_HTTP_RETURNED_ERROR instead of being
    // written into target.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    // An empty string offers every encoding libcurl supports and has libcurl decode the body, so
    // target gets the plain file.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    // Refuses a declared size over the limit up front. receive catches bodies whose size was not
    // declared.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.maxBytes));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(limits.stallSeconds));
    // A transfer that stays below 1 byte per second for stallSeconds ends as
    // CURLE_OPERATION_TIMEDOUT.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(limits.stallSeconds));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, reportProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    const char *effective = nullptr;
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
    long redirects = 0;
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_COUNT, &redirects);

    // The flags are tested first, because receive's refusal reaches curl as a generic write error.
    if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
        fail(u"the file is larger than %1, too large for a country file"_s.arg(megabytes(limits.maxBytes)));
    if (transfer.writeFailed)
        fail(u"cannot write the download: %1"_s.arg(target.errorString()));
    if (result == CURLE_OPERATION_TIMEDOUT)
        fail(u"no data arrived for %1 s"_s.arg(limits.stallSeconds));
    if (result == CURLE_HTTP_RETURNED_ERROR)
        fail(u"the server answered HTTP %1"_s.arg(status));
    // A refused redirect shows up as an unsupported protocol, and the effective address then names
    // where the redirect pointed.
    if (result == CURLE_UNSUPPORTED_PROTOCOL && redirects > 0)
        fail(u"refused a redirect to %1: redirects are followed to https:// addresses only"_s.arg(
            QString::fromUtf8(effective)));
    if (result != CURLE_OK)
        fail(QString::fromUtf8(detail[0] ? detail : curl_easy_strerror(result)));
    // A successful transfer with another status, such as 204, still fails: only 200 is taken as
    // the file.
    if (status != 200)
        fail(u"the server answered HTTP %1, not the file"_s.arg(status));
}
