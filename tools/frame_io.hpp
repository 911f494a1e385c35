#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Frames on a pipe, for the programs that play the browser: a 4-byte length in
// native byte order, then the body. Both continue short transfers and retry
// interrupted ones (whole_io.hpp).

// The frame of body: its length in 4 bytes, then body.
std::string encode_frame(const std::string &body);

// Gives false when the frame did not go out whole (errno tells why).
bool write_frame(int fd, const std::string &body);

// Gives false at the end of the input, also when it cuts a frame short, and
// when a read fails; *body then holds no whole frame.
bool read_frame(int fd, std::string *body);

// The frames among bytes that a pipe carried, read as read_frame reads them,
// for a reader that collected the bytes first (several programs at once).
struct frame_split {
    std::vector<std::string> bodies; // every whole frame, in order
    bool cut = false;                // the bytes end within a frame
    bool cut_in_length = false;      // ... within its 4-byte length
    uint32_t announced = 0;          // ... else its length, of which
    size_t came = 0;                 // only these bytes came
};
frame_split split_frames(const std::string &bytes);
