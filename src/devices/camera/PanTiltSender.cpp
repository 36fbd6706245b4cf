/*
 * Turns each URL queued by send() into one HTTP request, performed in order on the command thread
 * by run(). The queue, ended_ and the condition variable are shared under mutex_. end() and the
 * thread's stop token both wake run() and, through the progress callback, abort the request in
 * progress. Each request uses a fresh curl handle limited by timeouts, protocol and answer size.
 * Its result only moves the succeeded and failed counters.
 */
#include "devices/camera/PanTiltSender.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace vespin {

namespace {

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

constexpr size_t kMaxBody = 64 * 1024;

struct Transfer {
    const std::stop_token* stop = nullptr;
    const std::stop_token* ended = nullptr;
    size_t received = 0;
};

size_t dropBody(char* /*data*/, size_t size, size_t count, void* opaque) {
    auto* transfer = static_cast<Transfer*>(opaque);
    // Once more than kMaxBody bytes have arrived in total, returning 0 makes curl abort the
    // transfer with a write error, so the request counts as failed.
    transfer->received += size * count;
    // An answer that does not end is cut off.
    return transfer->received > kMaxBody ? 0 : size * count;
}

int progress(void* opaque, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* transfer = static_cast<const Transfer*>(opaque);
    // Returning non-zero aborts the transfer. This is how a stop or end() interrupts a request
    // before its timeout runs out.
    return transfer->stop->stop_requested() || transfer->ended->stop_requested() ? 1 : 0;
}

}  // namespace

bool PanTiltSender::send(const QString& url) {
    {
        std::lock_guard lock(mutex_);
        // A full queue drops the new command rather than an older one, so commands already waiting
        // keep their order.
        if (waiting_.size() >= kMaxWaiting) {
            return false;
        }
        waiting_.push_back(url.toStdString());
    }
    // Notifying after the lock is released lets the woken thread take the mutex at once.
    changed_.notify_all();
    return true;
}

void PanTiltSender::end() {
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
        // Clearing the queue means commands still waiting are never sent once the camera goes
        // away.
        waiting_.clear();
    }
    // This reaches the progress callback of a request in progress through the token perform() was
    // given.
    endSource_.request_stop();
    changed_.notify_all();
}

void PanTiltSender::run(std::stop_token stop) {
    static std::once_flag curlReady;
    // curl_global_init is not meant to run alongside other curl calls, so it runs once per
    // process, before this thread's first handle.
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::stop_callback wakeOnStop(stop, [this] {
        { std::lock_guard lock(mutex_); }
        changed_.notify_all();
    });
    while (true) {
        std::string url;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this, &stop] {
                return stop.stop_requested() || ended_ || !waiting_.empty();
            });
            // The stop and end are checked before the queue, so commands left waiting at that
            // point are abandoned, not sent.
            if (stop.stop_requested() || ended_) {
                return;
            }
            url = std::move(waiting_.front());
            waiting_.pop_front();
        }
        if (perform(url, stop, endSource_.get_token())) {
            succeeded_.fetch_add(1, std::memory_order_acq_rel);
        } else {
            failed_.fetch_add(1, std::memory_order_acq_rel);
        }
    }
}

bool PanTiltSender::perform(const std::string& url, const std::stop_token& stop,
                            const std::stop_token& ended) {
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        return false;
    }
    Transfer transfer;
    transfer.stop = &stop;
    transfer.ended = &ended;
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    // Only http and https URLs are accepted; any other scheme fails the request.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // curl must not use signals for its timeouts, because it runs on a worker thread of a larger
    // process.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(kConnectTimeout.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(kRequestTimeout.count()));
    // Redirects are not followed: a 3xx answer ends the request and, being below 400, counts as
    // success.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &dropBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    // The transfer-info callback is only called when progress is enabled, and without it the stop
    // could not interrupt a request.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    if (curl_easy_perform(h) != CURLE_OK) {
        return false;
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // The status is 0 when no HTTP answer code was received. For example, 200 and 302 count as
    // success, and 401 and 500 count as failures.
    return status > 0 && status < 400;
}

}  // namespace vespin
