// SPDX-License-Identifier: MIT
#include "Download.h"

#include "Error.h"
#include "Provenance.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QLibrary>
#include <QUrl>

#include <curl/curl.h>

#include <memory>
#include <type_traits>

using namespace Qt::Literals::StringLiterals;

namespace {

// State shared by the three libcurl callbacks through their user pointer. It lives on fetch's
// stack for the whole of perform.
struct Transfer
{
    QIODevice *target = nullptr;
    // The most body bytes accepted. received is counted against it before any chunk is written.
    qint64 maxBytes = 0;
    qint64 received = 0;
    // Set by receive when it ends the transfer, so that fetch can tell its own refusals apart from
    // the generic write error libcurl then reports.
    bool tooLarge = false;
    bool writeFailed = false;
    // Points at fetch's own argument. The function it holds may be empty.
    const Download::Progress *progress = nullptr;
    // Derived in fetch from Limits as stallSeconds × 1000 and deadlineSeconds() × 1000; with the
    // defaults these are 30000 and 300000.
    qint64 stallMs = 0;
    qint64 windowMinBytes = 0; // what must arrive in every stallMs
    qint64 deadlineMs = 0;
    QElapsedTimer sinceStart;
    QElapsedTimer sinceData;   // since the last byte arrived, or the transfer began
    QElapsedTimer sinceWindow; // the window of stallMs now measured
    qint64 windowStartBytes = 0;
    // Which of reportProgress's checks ended the transfer; No while none has.
    enum class Ended { No, Stalled, Slow, Deadline } ended = Ended::No;
    qint64 windowBytes = 0;    // what arrived in the window that was too slow
    HttpValidators validators; // of the last response's headers (a redirect's are dropped)
};

// libcurl calls this once per header line of every response, status lines included. Returning
// anything but the full length would abort the transfer.
size_t receiveHeader(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<Transfer *>(user);
    // trimmed drops the CR LF, so the blank line that ends the headers becomes empty and matches
    // neither branch.
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        transfer->validators = {}; // a new response begins: after a redirect, the file's own
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        // Header names are case-insensitive, so the name is compared in lower case. For example,
        // 'ETag: "x"' sets etag to "x" with its quotes kept, and it goes back that way as a
        // condition.
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QString value = QString::fromLatin1(line.mid(colon + 1).trimmed());
        if (name == "last-modified")
            transfer->validators.lastModified = value;
        else if (name == "etag")
            transfer->validators.etag = value;
    }
    return size * count;
}

// libcurl's write callback for body bytes. These arrive already decoded from any content encoding
// that CURLOPT_ACCEPT_ENCODING allowed.
size_t receive(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<Transfer *>(user);
    const qint64 bytes = qint64(size * count);
    // Counted before the check, so a chunk that would pass the limit is refused whole. With
    // maxBytes 100 and 90 received, a chunk of 20 makes 110, and none of it is written.
    transfer->received += bytes;
    // Only real data restarts the stall clock that reportProgress reads.
    if (bytes > 0)
        transfer->sinceData.restart();
    if (transfer->received > transfer->maxBytes) {
        transfer->tooLarge = true;
        return 0; // ends the transfer
    }
    // A short write (a disk that fills up) is written on until the device reports why it fails.
    for (qint64 written = 0; written < bytes;) {
        const qint64 more = transfer->target->write(data + written, bytes - written);
        if (more <= 0) {
            transfer->writeFailed = true;
            return 0;
        }
        written += more;
    }
    return size_t(bytes);
}

// libcurl's transfer-info callback, called while data flows and about once a second when it does
// not. A nonzero return aborts perform with CURLE_ABORTED_BY_CALLBACK, which fetch maps back to a
// message through ended.
int reportProgress(void *user, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t)
{
    auto *transfer = static_cast<Transfer *>(user);
    // The std::function is empty when fetch was given none.
    if (*transfer->progress)
        (*transfer->progress)(qint64(done), qint64(total));
    // Measured here rather than by libcurl's low-speed limit, which averages over a window of
    // seconds and lets a server that sent a few bytes stall for several seconds more.
    if (transfer->sinceData.elapsed() >= transfer->stallMs) {
        transfer->ended = Transfer::Ended::Stalled;
        return 1; // ends the transfer
    }
    // Checked after the stall, so a silent server is reported as stalled even when the deadline
    // has also passed.
    if (transfer->sinceStart.elapsed() >= transfer->deadlineMs) {
        transfer->ended = Transfer::Ended::Deadline;
        return 1;
    }
    // Each window of stallMs must bring windowMinBytes. With the defaults, 30 s must bring 30720
    // bytes; 20000 bytes ends the transfer as Slow, and 20000 is kept for the message.
    if (transfer->sinceWindow.elapsed() >= transfer->stallMs) {
        const qint64 bytes = transfer->received - transfer->windowStartBytes;
        if (bytes < transfer->windowMinBytes) {
            transfer->ended = Transfer::Ended::Slow;
            transfer->windowBytes = bytes;
            return 1;
        }
        // A window that passed starts the next one from the bytes received so far.
        transfer->windowStartBytes = transfer->received;
        transfer->sinceWindow.restart();
    }
    return 0;
}

// Uses three significant digits: 16777216 bytes reads "16 MiB" and 400000 bytes reads "0.381 MiB".
QString megabytes(qint64 bytes)
{
    return u"%1 MiB"_s.arg(double(bytes) / (1024 * 1024), 0, 'g', 3);
}

// libcurl, loaded when the first download starts rather than with the program: with the TLS,
// Kerberos, LDAP and other libraries under it, loading it costs every start of the command line
// more than resolve spends reading its table.
struct Curl
{
    // Pointers to the libcurl functions used, typed from curl.h's own declarations and filled in
    // by load.
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_setopt) setopt = nullptr;
    decltype(&curl_easy_perform) perform = nullptr;
    decltype(&curl_easy_getinfo) getinfo = nullptr;
    decltype(&curl_easy_strerror) strerror = nullptr;
    decltype(&curl_easy_cleanup) cleanup = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;

    // Null when the library, one of its functions or its start is missing. Once per process,
    // before the first handle; the command line runs one thread.
    static const Curl *loaded()
    {
        // A function-local static, so load runs on the first call only. A null result is kept as
        // well, and later calls do not retry.
        static const Curl *const curl = load();
        return curl;
    }

private:
    static const Curl *load()
    {
        // Asks for the library by name with major version 4 (libcurl.so.4 on Unix). It is static,
        // so it stays loaded for the life of the process.
        static QLibrary library(u"curl"_s, 4);
        static Curl curl;
        const auto resolve = [](auto &function, const char *name) {
            // QLibrary::resolve returns an untyped function pointer, which is cast to the member's
            // own pointer type.
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
            return function != nullptr;
        };
        // Short-circuit order means curl_global_init runs only once every function has resolved.
        if (!library.load() || !resolve(curl.globalInit, "curl_global_init")
            || !resolve(curl.easyInit, "curl_easy_init") || !resolve(curl.setopt, "curl_easy_setopt")
            || !resolve(curl.perform, "curl_easy_perform") || !resolve(curl.getinfo, "curl_easy_getinfo")
            || !resolve(curl.strerror, "curl_easy_strerror") || !resolve(curl.cleanup, "curl_easy_cleanup")
            || !resolve(curl.slistAppend, "curl_slist_append") || !resolve(curl.slistFreeAll, "curl_slist_free_all")
            || curl.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            return nullptr;
        return &curl;
    }
};

class Handle
{
public:
    // m_library is declared before m_curl, so it is already set when the deleter copies it. A null
    // m_library leaves m_curl null, and easyInit is never called.
    Handle() : m_library(Curl::loaded()), m_curl(nullptr, Cleanup{m_library})
    {
        if (m_library)
            m_curl.reset(m_library->easyInit());
    }
    CURL *get() const { return m_curl.get(); }
    const Curl &library() const { return *m_library; } // once get() is not null

private:
    struct Cleanup
    {
        const Curl *library;
        // unique_ptr calls this only for a non-null handle, and such a handle exists only when the
        // library loaded.
        void operator()(CURL *curl) const { library->cleanup(curl); }
    };
    const Curl *m_library;
    std::unique_ptr<CURL, Cleanup> m_curl;
};

// The request's extra header lines, freed with the list.
class HeaderList
{
public:
    explicit HeaderList(const Curl &library) : m_library(library) {}
    ~HeaderList()
    {
        if (m_list)
            m_library.slistFreeAll(m_list);
    }
    // Copies are deleted so that the list is freed exactly once.
    HeaderList(const HeaderList &) = delete;
    HeaderList &operator=(const HeaderList &) = delete;
    bool append(const QByteArray &line)
    {
        // curl_slist_append returns null on failure and leaves the old list as it was. m_list is
        // therefore kept, and the destructor still frees it.
        curl_slist *longer = m_library.slistAppend(m_list, line.constData());
        if (longer)
            m_list = longer;
        return longer != nullptr;
    }
    curl_slist *get() const { return m_list; }

private:
    const Curl &m_library;
    curl_slist *m_list = nullptr;
};

} // namespace

// The steps run in this order: scrubbing is set up, the scheme is checked, a handle is made,
// options are set and perform runs. The outcome is then turned into one message, with this code's
// own callback flags tested before libcurl's result codes.
Download::Answer Download::fetch(const QString &url, QIODevice &target, const Limits &limits,
                                 const HttpValidators &conditions, const Progress &progress)
{
    // The address without "user:password@", in every message; libcurl's own texts scrubbed of it too.
    const QString shown = withoutUserInfo(url);
    const QString userInfo = url.mid(url.indexOf(u"://"_s) + 3, url.size() - shown.size()).chopped(1);
    const QString password = userInfo.section(u':', 1);
    const auto scrubbed = [&](QString text) {
        if (userInfo.isEmpty())
            return text;
        text.replace(url, shown).replace(userInfo, QString());
        // The password is masked both as written in the address and percent-decoded, for example
        // "p%40ss" and "p@ss".
        for (const QString &secret : {password, QUrl::fromPercentEncoding(password.toUtf8())}) {
            if (!secret.isEmpty())
                text.replace(secret, u"***"_s);
        }
        return text;
    };
    // fail always throws, so no code after a call to it runs.
    const auto fail = [&](const QString &what) { throw Error(u"cannot download %1: %2"_s.arg(shown, scrubbed(what))); };
    const QString scheme = QUrl(url).scheme().toLower();
    // Checked before the handle is made, so a wrong scheme never loads libcurl.
    if (scheme != u"https"_s && scheme != u"http"_s)
        fail(u"only https:// and http:// addresses can be fetched"_s);

    Handle handle;
    CURL *curl = handle.get();
    if (!curl)
        fail(u"libcurl cannot start"_s);
    // Valid only once curl is not null, which the check above ensures.
    const Curl &library = handle.library();

    Transfer transfer;
    transfer.target = &target;
    transfer.maxBytes = limits.maxBytes;
    transfer.progress = &progress;
    transfer.stallMs = qint64(limits.stallSeconds) * 1000;
    // The bytes each window must bring: 1024 × 30 = 30720 with the defaults.
    transfer.windowMinBytes = limits.minBytesPerSecond * limits.stallSeconds;
    transfer.deadlineMs = limits.deadlineSeconds() * 1000;
    // libcurl writes its own error text here. If it stays empty, strerror's generic text is used
    // instead.
    char detail[CURL_ERROR_SIZE] = {};
    const QByteArray address = url.toUtf8();
    const QByteArray agent = QByteArrayLiteral("prefixbook-cli/" PREFIXBOOK_VERSION);
    library.setopt(curl, CURLOPT_URL, address.constData());
    library.setopt(curl, CURLOPT_USERAGENT, agent.constData());
    library.setopt(curl, CURLOPT_ERRORBUFFER, detail);
    // Keeps libcurl from using signals for its timeouts and name lookups.
    library.setopt(curl, CURLOPT_NOSIGNAL, 1L);
    library.setopt(curl, CURLOPT_PROTOCOLS_STR, "https,http");
    library.setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // The first address may be http or https, but redirects may go to https only. A redirect to
    // http fails with CURLE_UNSUPPORTED_PROTOCOL, which is mapped below.
    library.setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // More than five redirects fail with libcurl's own error text.
    library.setopt(curl, CURLOPT_MAXREDIRS, 5L);
    library.setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    library.setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // A status of 400 or above ends the transfer with CURLE_HTTP_RETURNED_ERROR, and no body is
    // written.
    library.setopt(curl, CURLOPT_FAILONERROR, 1L);
    // An empty string offers every encoding libcurl supports, and libcurl then decodes the body
    // itself.
    library.setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    // Refuses up front a file whose announced size is over the limit (CURLE_FILESIZE_EXCEEDED).
    // receive catches a file whose size was not announced.
    library.setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.maxBytes));
    // A connection not made within stallSeconds fails with CURLE_OPERATION_TIMEDOUT.
    library.setopt(curl, CURLOPT_CONNECTTIMEOUT, long(limits.stallSeconds));
    library.setopt(curl, CURLOPT_WRITEFUNCTION, receive);
    library.setopt(curl, CURLOPT_WRITEDATA, &transfer);
    library.setopt(curl, CURLOPT_XFERINFOFUNCTION, reportProgress);
    library.setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    // Without this, libcurl never calls reportProgress, and the stall, slow and deadline checks
    // would not run.
    library.setopt(curl, CURLOPT_NOPROGRESS, 0L);
    library.setopt(curl, CURLOPT_HEADERFUNCTION, receiveHeader);
    library.setopt(curl, CURLOPT_HEADERDATA, &transfer);
    // The validators go back as the server sent them; one it cannot take as a header line (a line
    // break in it) is not asked with.
    HeaderList headers(library);
    // An empty value sends no header. A failed append ends the download the same way a failed
    // start does.
    const auto condition = [&](const char *name, const QString &value) {
        if (!value.isEmpty() && !value.contains(u'\r') && !value.contains(u'\n')
            && !headers.append(QByteArray(name) + ": " + value.toLatin1()))
            fail(u"libcurl cannot start"_s);
    };
    condition("If-None-Match", conditions.etag);
    condition("If-Modified-Since", conditions.lastModified);
    // Set only when a condition went in. headers.get() also tells the code below whether a 304 was
    // asked for.
    if (headers.get())
        library.setopt(curl, CURLOPT_HTTPHEADER, headers.get());

    // The clocks start just before perform, so option setup does not count, but connecting does.
    transfer.sinceStart.start();
    transfer.sinceData.start();
    transfer.sinceWindow.start();
    const CURLcode result = library.perform(curl);
    long status = 0;
    // status stays 0 when no response came.
    library.getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    const char *effective = nullptr;
    library.getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
    long redirects = 0;
    library.getinfo(curl, CURLINFO_REDIRECT_COUNT, &redirects);

    // Checked first, because libcurl reports receive's refusal only as a plain write error.
    if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
        fail(u"the file is larger than %1, too large for a country file"_s.arg(megabytes(limits.maxBytes)));
    if (transfer.writeFailed)
        fail(u"cannot write the download: %1"_s.arg(target.errorString()));
    if (result == CURLE_ABORTED_BY_CALLBACK && transfer.ended == Transfer::Ended::Stalled)
        fail(u"no data arrived within %1 s"_s.arg(limits.stallSeconds));
    if (result == CURLE_ABORTED_BY_CALLBACK && transfer.ended == Transfer::Ended::Slow)
        fail(u"%1 bytes arrived within %2 s, slower than the least a download may take (%3 bytes a second)"_s.arg(
            QString::number(transfer.windowBytes), QString::number(limits.stallSeconds),
            QString::number(limits.minBytesPerSecond)));
    if (result == CURLE_ABORTED_BY_CALLBACK && transfer.ended == Transfer::Ended::Deadline)
        fail(u"not done within %1 s, the longest a download may take"_s.arg(limits.deadlineSeconds()));
    if (result == CURLE_OPERATION_TIMEDOUT)
        fail(u"no connection within %1 s"_s.arg(limits.stallSeconds));
    if (result == CURLE_HTTP_RETURNED_ERROR)
        fail(u"the server answered HTTP %1"_s.arg(status));
    // Only a redirect can reach an unsupported protocol here, since the first address's scheme was
    // checked above.
    if (result == CURLE_UNSUPPORTED_PROTOCOL && redirects > 0)
        fail(u"refused a redirect to %1: redirects are followed to https:// addresses only"_s.arg(
            withoutUserInfo(QString::fromUtf8(effective))));
    if (result != CURLE_OK)
        fail(QString::fromUtf8(detail[0] ? detail : library.strerror(result)));
    // A 304 counts as not modified only when conditions were sent. Its validators are those in the
    // 304's own headers.
    if (status == 304 && headers.get())
        return Answer{true, transfer.validators};
    // Any other status libcurl let through, such as 204 or a 304 that was not asked for, is not
    // the file.
    if (status != 200)
        fail(u"the server answered HTTP %1, not the file"_s.arg(status));
    return Answer{false, transfer.validators};
}
