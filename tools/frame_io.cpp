/*
 * Builds and parses frames: a 4-byte native-order length, then the body. encode_frame and
 * write_frame yield the same bytes, while read_frame and split_frames undo them.
 */
#include "frame_io.hpp"

#include "whole_io.hpp"

#include <cstdint>
#include <cstring>

std::string encode_frame(const std::string &body)
{
    auto length = static_cast<uint32_t>(body.size());
    std::string frame(sizeof length, '\0');
    memcpy(frame.data(), &length, sizeof length);
    return frame + body;
}

bool write_frame(int fd, const std::string &body)
{
    uint32_t length = static_cast<uint32_t>(body.size());
    return write_fully(fd, &length, sizeof length) && write_fully(fd, body.data(), body.size());
}

bool read_frame(int fd, std::string *body)
{
    uint32_t length = 0;
    if (!read_fully(fd, &length, sizeof length, interrupted_read::is_retried))
        return false;
    // Sizing the string first gives data() room for length bytes; if the read then fails, body
    // keeps a partial frame.
    body->resize(length);
    return read_fully(fd, body->data(), length, interrupted_read::is_retried);
}

frame_split split_frames(const std::string &bytes)
{
    frame_split split;
    size_t at = 0;
    while (at < bytes.size()) {
        uint32_t length = 0;
        if (bytes.size() - at < sizeof length) {
            // For example, two leftover bytes set both flags and leave announced and came at zero.
            split.cut = split.cut_in_length = true;
            break;
        }
        memcpy(&length, bytes.data() + at, sizeof length);
        at += sizeof length;
        // Comparing the remainder rather than at plus length keeps a huge announced length from
        // overflowing.
        if (bytes.size() - at < length) {
            split.cut = true;
            split.announced = length;
            split.came = bytes.size() - at;
            break;
        }
        split.bodies.push_back(bytes.substr(at, length));
        at += length;
    }
    return split;
}
