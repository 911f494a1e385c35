"""Every name that appears in a directory, however briefly, through inotify:
a save through a temporary file beside the file (gedit's
.goutputstream-XXXXXX) lives for a few milliseconds, far too short for a
look at the directory now and then to see it."""

import ctypes
import ctypes.util
import os
import struct

IN_MOVED_TO = 0x00000080
IN_CREATE = 0x00000100
IN_Q_OVERFLOW = 0x00004000
EVENT = struct.Struct("iIII")  # wd, mask, cookie, len; then the name

_libc = ctypes.CDLL(ctypes.util.find_library("c") or "libc.so.6", use_errno=True)


class NameWatch:
    """Notes the names created in, or moved into, one directory. The kernel
    queues the events; names() reads those queued so far, without waiting."""

    def __init__(self, directory):
        self.fd = _libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self.fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        if _libc.inotify_add_watch(self.fd, os.fsencode(directory), IN_CREATE | IN_MOVED_TO) < 0:
            error = ctypes.get_errno()
            os.close(self.fd)
            raise OSError(error, f"inotify_add_watch {directory}")
        self.seen = set()
        self.overflowed = False

    def names(self):
        """Every name seen so far."""
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                return self.seen
            offset = 0
            while offset < len(data):
                _, mask, _, length = EVENT.unpack_from(data, offset)
                offset += EVENT.size
                name = data[offset:offset + length].rstrip(b"\0")
                offset += length
                if mask & IN_Q_OVERFLOW:
                    self.overflowed = True
                elif name:
                    self.seen.add(os.fsdecode(name))

    def close(self):
        if self.fd >= 0:
            os.close(self.fd)
            self.fd = -1
