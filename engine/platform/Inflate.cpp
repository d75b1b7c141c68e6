/*
 * Feeds one input block through zlib in steps of at most 16 KB of output, appending each step to
 * the caller's vector until the stream ends, fails or would pass maxOut. The last return code then
 * picks the status, and the vector is emptied unless that status is Ok.
 */
#include "engine/platform/Inflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace eng {

InflateResult inflateBytes(const uint8_t* data, size_t size, InflateFormat format, size_t maxOut,
                           std::vector<uint8_t>* out) {
    InflateResult result;
    out->clear();
    z_stream zs{};
    // 15 is the largest window, so a stream made with a smaller one fits too; zlib takes 16 more
    // as gzip only and 32 more as detection by header.
    const int windowBits = format == InflateFormat::Zlib ? 15 : format == InflateFormat::Gzip ? 15 + 16 : 15 + 32;
    if (inflateInit2(&zs, windowBits) != Z_OK) {
        result.message = "cannot start the decompressor";
        return result;
    }
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(std::min<size_t>(size, UINT_MAX));
    uint8_t buf[16384];
    int rc = Z_OK;
    bool tooLong = false;
    while (rc == Z_OK) {
        zs.next_out = buf;
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        const size_t produced = sizeof buf - zs.avail_out;
        // Tested before the append, so the subtraction cannot wrap: with maxOut 20000 and 16384
        // bytes held, a step of 3617 is refused.
        if (produced > maxOut - out->size()) {
            tooLong = true;
            break;
        }
        out->insert(out->end(), buf, buf + produced);
        // With fresh room each turn, no progress means the input ran out before the stream.
        if (rc == Z_BUF_ERROR) break;
    }
    if (tooLong) {
        result.status = InflateStatus::TooLong;
    } else if (rc == Z_STREAM_END) {
        result.status = InflateStatus::Ok;
    } else if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_STREAM_ERROR || rc == Z_MEM_ERROR) {
        result.status = InflateStatus::Corrupt;
        if (zs.msg) result.message = zs.msg;
    } else {
        result.status = InflateStatus::Truncated;
    }
    inflateEnd(&zs);
    if (!result.ok()) out->clear();
    return result;
}

}  // namespace eng
