// The download of the server's event document into memory (HTTPS through libcurl), with its
// settings: the event server's address and the certificate authority file.
#pragma once

#include <cstddef>
#include <string>

// Download buffer: the received bytes, always zero-terminated (std::string), and their count.
struct html_context_data {
    std::string data;
    size_t size = 0;
};
// The most a download may bring; a larger answer fails the download.
constexpr size_t kMaxDownloadBytes = size_t(8) << 20;

// HTTPS GET of url (at most 511 characters kept) into buffer: a 5-second connect time-out,
// an overall limit (getDownloadTimeLimit), peer and host certificate checks on, no
// redirects; an address that is not https is refused unsent. True only on status 200. A failed
// download may leave a partial body, which the caller discards.
bool getSeverDataSaveMemory(html_context_data* buffer, const std::string& url);
// The transfer's write function (userdata is the html_context_data).
size_t callback_write_memory(void* ptr, size_t size, size_t nmemb, void* userdata);
// Empties the buffer.
void delSeverRevDataInfo(html_context_data* buffer);

// Settings of the download: the event server's base address (scheme://host[:port]) and the
// certificate authority file ("" for the system's store). Defaults come from the build.
std::string getEventServerBaseUrl();
void setEventServerBaseUrl(const std::string& url);
std::string getDownloadCaFile();
void setDownloadCaFile(const std::string& path);
// The most seconds one download may take from start to end (a stalled server fails it).
constexpr long kDefaultDownloadSeconds = 20;
long getDownloadTimeLimit();
void setDownloadTimeLimit(long seconds);
