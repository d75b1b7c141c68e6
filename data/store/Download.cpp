/*
 * Fetches one document over HTTPS into a buffer the caller owns. getSeverDataSaveMemory checks the
 * address, prepares a libcurl handle for this call alone and blocks while callback_write_memory
 * appends each piece. The certificate file and the time limit are read during that preparation, so
 * changing them affects only later downloads. Bytes are added to what the buffer already holds, so
 * a reused buffer has to be emptied first.
 */
#include "data/store/Download.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>

#include "data/store/DataConfig.h"
#include "engine/base/Log.h"

namespace {
std::mutex g_settingsMutex;
std::string g_serverUrl = data_config::kEventServer;
std::string g_caFile = data_config::kCaFile;
}  // namespace

size_t callback_write_memory(void* ptr, size_t size, size_t nmemb, void* userdata) {
    auto* buf = static_cast<html_context_data*>(userdata);
    // The division finds an overflowing product before it is formed. Returning fewer bytes than
    // were offered makes libcurl abort the transfer.
    if (!buf || (nmemb != 0 && size > SIZE_MAX / nmemb)) return 0;
    size_t n = size * nmemb;
    if (n == 0) return 0;
    // The first test keeps the subtraction from wrapping below zero. With 8388600 bytes held, 8
    // more still fit and 9 stop the transfer.
    if (buf->size > kMaxDownloadBytes || n > kMaxDownloadBytes - buf->size) {
        ENG_WARN("download: answer larger than %zu bytes; stopped", kMaxDownloadBytes);
        return 0;
    }
    try {
        buf->data.resize(buf->size);  // keep the count and the bytes in step
        // Allocating here keeps a memory failure inside the try: the append below already has
        // room, and no exception passes through libcurl's C code.
        buf->data.reserve(buf->size + n + 1);
    } catch (const std::exception&) {
        // The buffer cannot grow: keep what arrived and stop the transfer.
        ENG_WARN("download: no memory for %zu more bytes; stopped", n);
        return 0;
    }
    buf->data.append(static_cast<const char*>(ptr), n);
    buf->size += n;
    return n;
}

void delSeverRevDataInfo(html_context_data* buffer) {
    if (!buffer) return;
    buffer->data.clear();
    // clear alone may keep the memory allocated; this asks for it to be given back.
    buffer->data.shrink_to_fit();
    buffer->size = 0;
}

std::string getEventServerBaseUrl() {
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    return g_serverUrl;
}
void setEventServerBaseUrl(const std::string& url) {
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    g_serverUrl = url;
}
std::string getDownloadCaFile() {
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    return g_caFile;
}
void setDownloadCaFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    g_caFile = path;
}

namespace {
std::atomic<long> g_downloadSeconds{kDefaultDownloadSeconds};
}
long getDownloadTimeLimit() { return g_downloadSeconds.load(); }
// Zero must not get through, because libcurl takes a time-out of 0 as no limit.
void setDownloadTimeLimit(long seconds) { g_downloadSeconds.store(seconds > 0 ? seconds : kDefaultDownloadSeconds); }

bool getSeverDataSaveMemory(html_context_data* buffer, const std::string& url) {
    if (!buffer) return false;
    if (url.rfind("https://", 0) != 0) {
        ENG_WARN("download: refused '%s' (only https is fetched)", url.substr(0, 80).c_str());
        return false;
    }
    static std::once_flag curlInit;
    // The global set-up runs once even when several threads start their first download together.
    std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    char urlBuf[512] = {};
    std::strncpy(urlBuf, url.c_str(), sizeof urlBuf - 1);
    std::string caFile = getDownloadCaFile();

    CURL* curl = curl_easy_init();
    if (!curl) return false;
    // The first option that fails skips the remaining ones and the transfer, yet control still
    // reaches the cleanup of the handle.
    bool ok = curl_easy_setopt(curl, CURLOPT_URL, urlBuf) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK;
    // Keeps libcurl from using signals for its time-outs, which is needed in a program with
    // several threads.
    ok = ok && curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 5L) == CURLE_OK;
    // A server that stops sending must not hold the worker for ever.
    ok = ok && curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK;
    // Less than 1 byte per second for 30 seconds ends the transfer. The default overall limit of
    // 20 seconds strikes earlier, so this matters once a limit above 30 is set.
    ok = ok && curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 30L) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_TIMEOUT, getDownloadTimeLimit()) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, callback_write_memory) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_WRITEDATA, buffer) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    if (ok && !caFile.empty()) ok = curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str()) == CURLE_OK;
    if (ok) {
        CURLcode rc = curl_easy_perform(curl);
        if (rc != CURLE_OK) {
            ENG_WARN("download: %s", curl_easy_strerror(rc));
            ok = false;
        }
    }
    long code = 0;
    if (ok) ok = curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK && code == 200;
    curl_easy_cleanup(curl);
    return ok;
}
