/*
 * Drives one libcurl easy handle through a multi handle, so a request can be waited on in short
 * polls that a stop token can wake. open attaches the handle and pumps the transfer until the
 * final headers arrive or it ends, then returns an HttpResponse that shares the session's Impl.
 * The write callback keeps at most one body block in Impl's buffer and pauses the transfer while
 * that block is unread. read copies from the block, resumes the transfer once it is empty and
 * pumps again when nothing waits. The response's destructor detaches the handle, which frees the
 * session for its next open.
 */
#include "devices/common/HttpSession.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "devices/common/RequestUrl.h"

namespace vespin {

namespace {

// Upper bound of one wait in pump; the stop callback's wakeup and arriving data both end the wait
// sooner.
constexpr int kPollMs = 1000;  // a stop or a byte wakes the poll earlier

// Whether the transfer ended because libcurl would not send the URL itself (not
// because the device could not be reached): a malformed URL, or a scheme other than
// http and https. A redirection's own URL does not count.
bool refusesUrl(CURL* easy, CURLcode result) {
    if (result != CURLE_URL_MALFORMAT && result != CURLE_UNSUPPORTED_PROTOCOL) {
        return false;
    }
    long redirects = 0;
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_COUNT, &redirects);
    return redirects == 0;
}

void globalInit() {
    static std::once_flag once;
    // Global initialisation runs once per process, for whichever session is built first, on
    // whatever thread.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

struct HttpSession::Impl {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* headers = nullptr;
    HttpTimeouts timeouts;

    // The transfer in progress (one at a time).
    bool attached = false;     // the easy handle is in the multi handle
    bool headersDone = false;  // the final answer's headers have arrived
    bool done = false;
    CURLcode result = CURLE_OK;
    bool paused = false;
    std::vector<char> buffer;  // one block of the body, not yet read
    // begin..end is the unread part of buffer; begin == end means the buffer is empty.
    size_t begin = 0;
    size_t end = 0;
    std::stop_token stop;
    long connections = 0;
    // While a transfer is attached, a stop request runs this callback on the requesting thread to
    // wake the poll.
    std::optional<std::stop_callback<std::function<void()>>> onStop;

    static size_t onBody(char* data, size_t size, size_t count, void* self) {
        return static_cast<Impl*>(self)->takeBody(data, size * count);
    }
    static size_t onHeader(char* data, size_t size, size_t count, void* self) {
        static_cast<Impl*>(self)->takeHeader(data, size * count);
        return size * count;
    }
    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<Impl*>(self)->stop.stop_requested() ? 1 : 0;
    }

    // A body byte means the final headers are over. While the previous block is still unread, the
    // new block is refused with the pause code, and libcurl offers it again once curl_easy_pause
    // resumes the transfer. Otherwise the block is copied in whole, growing the buffer when
    // needed.
    size_t takeBody(const char* data, size_t n) {
        headersDone = true;
        if (begin < end) {
            paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        if (buffer.size() < n) {
            buffer.resize(n);
        }
        std::memcpy(buffer.data(), data, n);
        begin = 0;
        end = n;
        return n;
    }

    void takeHeader(const char* data, size_t n) {
        // The blank line that ends a header block; a redirection followed by libcurl
        // brings another block.
        if (n > 2 || (n == 2 && std::memcmp(data, "\r\n", 2) != 0) || (n == 1 && data[0] != '\n')) {
            return;
        }
        long code = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        // A 3xx with a Location that libcurl will follow is not the final answer; the headers of
        // the next block are awaited.
        if (code >= 300 && code < 400) {
            char* location = nullptr;
            curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
            if (location != nullptr) {
                return;
            }
        }
        // 1xx interim answers are skipped; a zero code also counts as final.
        if (code >= 200 || code == 0) {
            headersDone = true;
        }
    }

    // Moves the transfer on and waits up to kPollMs for something to happen.
    void pump() {
        int running = 0;
        curl_multi_perform(multi, &running);
        collectDone();
        // No poll once the transfer has ended or a block waits to be read: a paused transfer would
        // otherwise sit in the poll for the full kPollMs.
        if (done || (begin < end)) {
            return;
        }
        curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
        curl_multi_perform(multi, &running);
        collectDone();
    }

    void collectDone() {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                done = true;
                result = message->data.result;
            }
        }
    }

    void abort() {
        done = true;
        result = CURLE_ABORTED_BY_CALLBACK;
    }

    void detach() {
        onStop.reset();  // waits for a callback running on another thread
        if (attached) {
            long opened = 0;
            // The connections this transfer opened are read before the handle leaves the multi
            // handle, and added to the total that connectionsOpened returns.
            curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &opened);
            connections += opened;
            curl_multi_remove_handle(multi, easy);
            attached = false;
        }
        begin = end = 0;
        paused = false;
        // An empty token, so a later stop of this request's token no longer reaches the session.
        stop = {};
    }
};

HttpSession::HttpSession(HttpTimeouts timeouts) : impl_(std::make_unique<Impl>()) {
    globalInit();
    Impl& d = *impl_;
    d.timeouts = timeouts;
    d.easy = curl_easy_init();
    d.multi = curl_multi_init();
    // Sized for the largest block libcurl hands the write callback at once, so takeBody does not
    // normally need to grow it.
    d.buffer.resize(CURL_MAX_WRITE_SIZE);
    d.headers = curl_slist_append(d.headers, "Cache-Control: no-cache");
    d.headers = curl_slist_append(d.headers, "Pragma: no-cache");
    // Without an easy handle the session cannot be used: every open returns null.
    if (d.easy == nullptr) {
        return;
    }
    CURL* e = d.easy;
    // No signals, since the session may run on a worker thread.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_USERAGENT, userAgent());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, d.headers);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    // The path as written: "/./" and "/../" in a text are the device's business.
    curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(timeouts.connect.count()));
    // Fewer than 1 byte per second for stall seconds ends the transfer.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, long(timeouts.stall.count()));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(timeouts.total.count()));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &d);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &d);
    // Progress callbacks must be on for onProgress to run; it aborts the transfer once the stop is
    // requested.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Impl::onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &d);
}

HttpSession::~HttpSession() {
    Impl& d = *impl_;
    d.detach();
    if (d.easy != nullptr) {
        curl_easy_cleanup(d.easy);
    }
    if (d.multi != nullptr) {
        curl_multi_cleanup(d.multi);
    }
    curl_slist_free_all(d.headers);
}

long HttpSession::connectionsOpened() const {
    return impl_->connections;
}

const char* HttpSession::userAgent() {
    return "Vespin/" VESPIN_VERSION_TEXT;
}

std::unique_ptr<HttpResponse> HttpSession::open(const QString& url, std::stop_token stop) {
    Impl& d = *impl_;
    // Null at once when a handle is missing, a response is still attached, the URL is empty or the
    // stop has already been requested.
    if (d.easy == nullptr || d.multi == nullptr || d.attached || url.isEmpty() ||
        stop.stop_requested()) {
        return nullptr;
    }
    // Bytes of the URL as written (ISO-8859-1, like every text sent to a device),
    // with what cannot stand in a URL percent-encoded.
    QString refusal;
    const QByteArray bytes = requestUrlBytes(url, &refusal);
    if (bytes.isEmpty()) {
        reportUnsentUrl(url, refusal);
        return nullptr;
    }
    if (const CURLcode set = curl_easy_setopt(d.easy, CURLOPT_URL, bytes.constData());
        set != CURLE_OK) {
        reportUnsentUrl(url, QString::fromLatin1(curl_easy_strerror(set)));
        return nullptr;
    }
    d.headersDone = false;
    d.done = false;
    d.result = CURLE_OK;
    d.begin = d.end = 0;
    d.paused = false;
    d.stop = stop;
    // On failure nothing is attached, so the session stays free for the next open.
    if (curl_multi_add_handle(d.multi, d.easy) != CURLM_OK) {
        d.stop = {};
        return nullptr;
    }
    d.attached = true;
    CURLM* multi = d.multi;
    // From here on, a stop request from any thread interrupts curl_multi_poll at once instead of
    // waiting out kPollMs.
    d.onStop.emplace(stop, std::function<void()>([multi] { curl_multi_wakeup(multi); }));

    while (!d.headersDone && !d.done) {
        if (stop.stop_requested()) {
            d.abort();
            break;
        }
        d.pump();
    }
    // No final headers, and the transfer was stopped or failed: there is nothing to read. A
    // transfer that ended cleanly without final headers still gives a response, whose body is
    // empty.
    if (!d.headersDone && (!d.done || d.result != CURLE_OK)) {
        if (d.done && refusesUrl(d.easy, d.result)) {
            reportUnsentUrl(url, QString::fromLatin1(curl_easy_strerror(d.result)));
        }
        d.detach();
        return nullptr;
    }
    // Headers arrived but the transfer failed with no byte left to read. When a block is still
    // buffered, the response is returned anyway: read gives those bytes, then -1.
    if (d.done && d.result != CURLE_OK && d.begin == d.end) {
        d.detach();
        return nullptr;
    }
    return std::unique_ptr<HttpResponse>(new HttpResponse(d));
}

HttpResponse::~HttpResponse() {
    session_.detach();
}

qint64 HttpResponse::read(char* buffer, qint64 maxBytes) {
    HttpSession::Impl& d = session_;
    if (maxBytes <= 0) {
        return 0;
    }
    for (;;) {
        if (d.begin < d.end) {
            const size_t n = std::min<size_t>(size_t(maxBytes), d.end - d.begin);
            std::memcpy(buffer, d.buffer.data() + d.begin, n);
            d.begin += n;
            if (d.begin == d.end) {
                d.begin = d.end = 0;
                // The transfer was paused on a block that did not fit; resuming lets libcurl offer
                // that block again, possibly from inside this call into takeBody.
                if (d.paused && !d.done) {
                    d.paused = false;
                    // May hand the next block over at once.
                    curl_easy_pause(d.easy, CURLPAUSE_CONT);
                }
            }
            return qint64(n);
        }
        // done stays set once the transfer ends, so every later call returns the same 0 or -1.
        if (d.done) {
            return d.result == CURLE_OK ? 0 : -1;
        }
        if (d.stop.stop_requested()) {
            // Aborting marks the transfer done with an error, so the next turn of the loop returns
            // any buffered bytes first and then -1.
            d.abort();
            continue;
        }
        d.pump();
    }
}

long HttpResponse::statusCode() const {
    long code = 0;
    curl_easy_getinfo(session_.easy, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

std::unique_ptr<HttpResponse> openUrl(HttpSession& session, const QString& url,
                                      std::stop_token stop) {
    return session.open(url, stop);
}

// Reads in 4096-byte blocks until the end or a failure; the bytes are discarded.
bool drainResponse(HttpResponse& response) {
    char block[4096];
    for (;;) {
        const qint64 n = response.read(block, sizeof block);
        if (n == 0) {
            return true;
        }
        if (n < 0) {
            return false;
        }
    }
}

}  // namespace vespin
